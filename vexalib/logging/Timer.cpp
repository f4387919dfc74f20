#include "vexalib/logging/Timer.h"

#include <time.h>

#include <cerrno>

namespace vexa::Timer {

namespace {

uint32_t MonotonicMs() {
  timespec Ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &Ts);
  // Unsigned arithmetic: the count wraps at 2^32 like the counter it stands for.
  return static_cast<uint32_t>(static_cast<uint64_t>(Ts.tv_sec) * 1000u + static_cast<uint64_t>(Ts.tv_nsec) / 1000000u);
}

TMsTimeSource Source = nullptr;

void SleepMs(uint32_t Ms) {
  timespec Req{static_cast<time_t>(Ms / 1000u), static_cast<long>(Ms % 1000u) * 1000000L};
  timespec Rem{};
  while (::nanosleep(&Req, &Rem) != 0 && errno == EINTR) Req = Rem;
}

}  // namespace

uint32_t mstime() { return Source ? Source() : MonotonicMs(); }

uint32_t msdelay(uint32_t Ms) {
  // Waits on the real clock whatever the source of mstime is, so a fixed test source
  // cannot make it wait forever.
  const uint32_t Start = MonotonicMs();
  for (;;) {
    const uint32_t Passed = MonotonicMs() - Start;
    if (Passed >= Ms) break;
    SleepMs(Ms - Passed);
  }
  return mstime();
}

void SetMsTimeSource(TMsTimeSource ASource) { Source = ASource; }

}  // namespace vexa::Timer
