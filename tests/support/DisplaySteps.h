// Scripted input for tests on a display: steps run from the application's loop in turn,
// each once its condition holds, so that a test can drive one modal form or popup after
// another while the code under test runs its own loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Interaction.h"

namespace vexa_test {

// The conditions are checked every 50 ms. When the steps are not all done after 30 s, the
// active form is cancelled, so that a lost key fails the test instead of leaving a modal
// run waiting for ever.
class TSteps {
 public:
  struct TStep {
    std::function<bool()> When;
    std::function<void()> Do;
  };
  explicit TSteps(std::vector<TStep> ASteps)
      : FSteps(std::move(ASteps)), FTimer(vexa::ExtCtrls::TTimer::Create(nullptr)) {
    FTimer->SetInterval(50);
    FTimer->SetOnTimer(vexa::System::MakeEvent<&TSteps::Tick>(this));
    FTimer->SetEnabled(true);
  }
  ~TSteps() { FTimer->Free(); }
  TSteps(const TSteps&) = delete;
  TSteps& operator=(const TSteps&) = delete;

  // How many steps have run.
  std::size_t Done() const noexcept { return FNext; }
  bool AllRan() const noexcept { return FNext == FSteps.size(); }

 private:
  void Tick(vexa::System::TObject*) {
    if (!AllRan() && FSteps[FNext].When()) FSteps[FNext++].Do();
    if (AllRan()) {
      FTimer->SetEnabled(false);  // the loop may settle
      return;
    }
    if (std::chrono::steady_clock::now() - FStart > std::chrono::seconds(30))
      if (vexa::Forms::TForm* f = vexa::Forms::Screen()->ActiveForm()) f->SetModalResult(vexa::Interaction::mrCancel);
  }

  std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
  std::vector<TStep> FSteps;
  std::size_t FNext = 0;
  vexa::ExtCtrls::TTimer* FTimer;
};

}  // namespace vexa_test
