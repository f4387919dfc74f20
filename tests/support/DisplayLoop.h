// The application's loop for tests on a display: run it until a condition holds, or until
// it has nothing left to do.
#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include "vexalib/platform/ExtCtrls.h"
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

// Runs a step once from the application's loop, 50 ms after it is made: inside the modal
// run (a dialog, a popup menu) that the test starts next.
class TOnce {
 public:
  explicit TOnce(std::function<void()> AStep) : FStep(std::move(AStep)), FTimer(vexa::ExtCtrls::TTimer::Create(nullptr)) {
    FTimer->SetInterval(50);
    FTimer->SetOnTimer(vexa::System::MakeEvent<&TOnce::Fire>(this));
    FTimer->SetEnabled(true);
  }
  ~TOnce() { FTimer->Free(); }
  TOnce(const TOnce&) = delete;
  TOnce& operator=(const TOnce&) = delete;
  void Fire(vexa::System::TObject*) {
    FTimer->SetEnabled(false);
    FStep();
  }

 private:
  std::function<void()> FStep;
  vexa::ExtCtrls::TTimer* FTimer;
};

}  // namespace vexa_test
