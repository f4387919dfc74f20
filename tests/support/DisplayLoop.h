// The application's loop for tests on a display: run it until a condition holds, or until
// it has nothing left to do.
#pragma once

#include <chrono>
#include <functional>

#include "vexalib/platform/Messages.h"

namespace vexa_test {

// Runs the application loop until Done holds, for at most 10 s; false when it never did.
inline bool PumpUntil(const std::function<bool()>& Done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    vexa::Messages::Application()->HandleMessage(50);
  }
  return true;
}

// Runs the loop until it has been idle (nothing handled) for a while: what was
// invalidated is on the screen.
inline void Settle() {
  for (int quiet = 0; quiet < 3;) quiet = vexa::Messages::Application()->HandleMessage(30) ? 0 : quiet + 1;
}

}  // namespace vexa_test
