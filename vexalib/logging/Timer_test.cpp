#include "vexalib/logging/Timer.h"

#include <gtest/gtest.h>
#include <time.h>

namespace vexa::Timer {
namespace {

uint32_t ProcessCpuMs() {
  timespec Ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Ts);
  return static_cast<uint32_t>(Ts.tv_sec * 1000 + Ts.tv_nsec / 1000000);
}

uint32_t FixedSource() { return 0xFFFFFFF0u; }

TEST(TimerTest, MstimeFollowsTheMonotonicClockInMilliseconds) {
  timespec Ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &Ts);
  const uint32_t Expected = static_cast<uint32_t>(static_cast<uint64_t>(Ts.tv_sec) * 1000u + Ts.tv_nsec / 1000000);
  const uint32_t Got = mstime();
  EXPECT_LE(Got - Expected, 1000u);  // unsigned difference: correct across the wrap too
}

TEST(TimerTest, MsdelayWaitsAtLeastTheTimeAndSleepsInsteadOfSpinning) {
  const uint32_t Cpu0 = ProcessCpuMs();
  const uint32_t T0 = mstime();
  const uint32_t Last = msdelay(120);
  const uint32_t Passed = Last - T0;
  EXPECT_GE(Passed, 120u);
  EXPECT_LT(Passed, 2000u);
  EXPECT_LE(mstime() - Last, 50u);        // Last is a fresh reading of the counter
  EXPECT_LT(ProcessCpuMs() - Cpu0, 60u);  // a spinning wait would burn about 120 ms
}

TEST(TimerTest, ASourceReplacesTheCounterAndMsdelayStillReturns) {
  SetMsTimeSource(&FixedSource);
  EXPECT_EQ(mstime(), 0xFFFFFFF0u);
  EXPECT_EQ(msdelay(5), 0xFFFFFFF0u);
  SetMsTimeSource(nullptr);
  EXPECT_NE(mstime(), 0xFFFFFFF0u);
}

}  // namespace
}  // namespace vexa::Timer
