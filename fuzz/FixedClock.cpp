#include "FixedClock.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace vexa::Fuzz {

namespace {

const bool Enabled = [] {
  const char* v = std::getenv("VEXALIB_FUZZ_FIXED_CLOCK");
  return v && *v && *v != '0';
}();
bool Frozen = false;
constexpr time_t FixedSeconds = 1767614400;  // 2026-01-05 12:00:00 UTC

}  // namespace

TFixedClock::TFixedClock() { Frozen = Enabled; }
TFixedClock::~TFixedClock() { Frozen = false; }

}  // namespace vexa::Fuzz

// Every call of the process (the libraries under test, libFuzzer, the C++ library) comes
// here; the system call answers unless the clock stands still.
extern "C" int clock_gettime(clockid_t Clock, struct timespec* Ts) noexcept {
  if (Clock == CLOCK_REALTIME && vexa::Fuzz::Frozen) {
    Ts->tv_sec = vexa::Fuzz::FixedSeconds;
    Ts->tv_nsec = 0;
    return 0;
  }
  return static_cast<int>(::syscall(SYS_clock_gettime, Clock, Ts));
}
