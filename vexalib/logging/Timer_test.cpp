#include "vexalib/logging/Timer.h"

#include <gtest/gtest.h>
#include <time.h>

namespace vexa::Timer {
namespace {

// The CPU time of the calling thread: the work of other threads (a sanitizer's, the
// machine's) does not count.
uint32_t ThreadCpuMs() {
  timespec Ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Ts);
  return static_cast<uint32_t>(Ts.tv_sec * 1000 + Ts.tv_nsec / 1000000);
}

uint32_t FixedSource() { return 0xFFFFFFF0u; }

// Each reading one more than the last.
uint32_t GReadings = 0;
uint32_t CountingSource() { return ++GReadings; }

TEST(TimerTest, MstimeFollowsTheMonotonicClockInMilliseconds) {
  timespec Ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &Ts);
  const uint32_t Expected = static_cast<uint32_t>(static_cast<uint64_t>(Ts.tv_sec) * 1000u + Ts.tv_nsec / 1000000);
  const uint32_t Got = mstime();
  EXPECT_LE(Got - Expected, 1000u);  // unsigned difference: correct across the wrap too
}

TEST(TimerTest, MsdelayWaitsAtLeastTheTimeAndSleepsInsteadOfSpinning) {
  const uint32_t Cpu0 = ThreadCpuMs();
  const uint32_t T0 = mstime();
  const uint32_t Last = msdelay(120);
  const uint32_t Passed = Last - T0;
  EXPECT_GE(Passed, 120u);
  EXPECT_LT(Passed, 60000u);
  // A spinning wait burns the CPU of the whole wait (as much as it is given); a sleeping
  // one next to none.
  EXPECT_LT(ThreadCpuMs() - Cpu0, Passed / 4);
}

TEST(TimerTest, ASourceReplacesTheCounterAndMsdelayStillReturns) {
  SetMsTimeSource(&FixedSource);
  EXPECT_EQ(mstime(), 0xFFFFFFF0u);
  EXPECT_EQ(msdelay(5), 0xFFFFFFF0u);
  // What msdelay gives is a reading taken after the wait: the last one.
  SetMsTimeSource(&CountingSource);
  const uint32_t Before = GReadings;
  const uint32_t Last = msdelay(2);
  EXPECT_GT(Last, Before);
  EXPECT_EQ(Last, GReadings);
  SetMsTimeSource(nullptr);
  EXPECT_NE(mstime(), 0xFFFFFFF0u);
}

}  // namespace
}  // namespace vexa::Timer
