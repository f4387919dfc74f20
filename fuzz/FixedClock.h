// The wall clock while a fuzzer's input runs. The code under test reads it (creation
// times, the decode of the local time once a second), so with a moving clock the same
// input can take other paths and a fuzzing run from a fixed seed goes elsewhere each time.
// With VEXALIB_FUZZ_FIXED_CLOCK set in the environment (the smoke run), CLOCK_REALTIME
// reads 2026-01-05 12:00:00 UTC as long as a TFixedClock lives; other clocks, and every
// clock outside it, are the system's. (libFuzzer's own timeout reads the same clock and
// cannot work while it stands still: the smoke run turns it off and bounds each fuzzer
// from outside.)
#pragma once

namespace vexa::Fuzz {

class TFixedClock {
 public:
  TFixedClock();
  ~TFixedClock();
  TFixedClock(const TFixedClock&) = delete;
  TFixedClock& operator=(const TFixedClock&) = delete;
};

}  // namespace vexa::Fuzz
