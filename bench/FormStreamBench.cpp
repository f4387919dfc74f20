// The component stream: reading a form file of 1,000 components (panels holding labels and
// edits, a few properties each) and writing it, against building the same form in code.
// Targets: reading at most 3 times, writing at most 2 times the cost of building it.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchRatio.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"

namespace {

using namespace vexa;

// Panels of three labels and three edits: 7 components a panel.
int64_t PanelCount() { return vexa_bench::Size(1000) < 7 ? 1 : vexa_bench::Size(1000) / 7; }
// The division rounds down: a measured run has 1000 / 7 = 142 panels and so 994 components, a
// smoke run one panel and 7.
int64_t ComponentCount() { return PanelCount() * 7; }

// Every component is created with the form as its owner, while labels and edits have their panel
// as parent, so one form carries the whole count that Check compares. The caller must free the
// form.
Forms::TForm* BuildInCode() {
  Forms::TForm* form = Forms::TForm::Create(nullptr);
  form->SetName("Layout");
  form->SetCaption("Report layout");
  const int64_t panels = PanelCount();
  std::string name;
  for (int64_t i = 0; i < panels; ++i) {
    auto* panel = ExtCtrls::TPanel::Create(form);
    name = "Band" + std::to_string(i);
    panel->SetName(name);
    panel->SetParent(form);
    panel->SetBounds(0, static_cast<int32_t>(i * 60), 600, 56);
    panel->SetCaption("");
    for (int j = 0; j < 3; ++j) {
      auto* label = StdCtrls::TLabel::Create(form);
      label->SetName(name + "Label" + std::to_string(j));
      label->SetParent(panel);
      label->SetBounds(8 + j * 190, 4, 60, 13);
      label->SetCaption("Field " + std::to_string(j));
      auto* edit = StdCtrls::TEdit::Create(form);
      edit->SetName(name + "Edit" + std::to_string(j));
      edit->SetParent(panel);
      edit->SetBounds(8 + j * 190, 24, 120, 21);
      edit->SetText("Value " + std::to_string(i));
    }
  }
  return form;
}

// Built on the first call and kept, so its size is fixed then: "--smoke" must have been taken out
// of the arguments before. The benchmarks call it ahead of their loops to keep this work out of
// the timing.
const std::string& FormText() {
  static const std::string text = [] {
    System::TOwned<Forms::TForm> form(BuildInCode());
    return Classes::ComponentToText(form.get());
  }();
  return text;
}

void Check(benchmark::State& State, Forms::TForm* Form) {
  if (Form->ComponentCount() != ComponentCount()) State.SkipWithError("the form has the wrong number of components");
}

// Freeing the form falls inside the timed loop, as it does in Read_ours.
void Build(benchmark::State& State) {
  for (auto _ : State) {
    System::TOwned<Forms::TForm> form(BuildInCode());
    Check(State, form.get());
    benchmark::DoNotOptimize(form.get());
  }
}

void Read_ours(benchmark::State& State) {
  const std::string& text = FormText();
  for (auto _ : State) {
    // A new, empty form each time, so that the count checked is that of a single reading.
    System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
    Classes::TextToComponent(text, form.get());
    Check(State, form.get());
    benchmark::DoNotOptimize(form.get());
  }
}

void Write_ours(benchmark::State& State) {
  // One form serves all iterations, leaving the writing and the comparison as the timed work.
  System::TOwned<Forms::TForm> form(BuildInCode());
  const std::string& expected = FormText();
  for (auto _ : State) {
    std::string text = Classes::ComponentToText(form.get());
    if (text != expected) State.SkipWithError("the text written differs");
    benchmark::DoNotOptimize(text.data());
  }
}

BENCHMARK(Read_ours)->Name("Read/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Build)->Name("Read/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(Write_ours)->Name("Write/ours")->Unit(benchmark::kMillisecond);
// Build is registered a second time because a case is paired by name: "Write/ours" looks for
// "Write/reference".
BENCHMARK(Build)->Name("Write/reference")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Forms::RegisterFormClasses();
  // A ratio equal to its target passes: reading in 6 ms against building in 2 ms gives 3.0.
  return vexa_bench::RunWithRatios(argc, argv, {{"reference", 3.0, "Read"}, {"reference", 2.0, "Write"}});
}
