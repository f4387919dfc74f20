/*
 * Checks what the spin edit adds to the platform's control: its starting state, the Enter key,
 * text alignment and selecting on entry. Each test puts its own controls on the fixture's form and
 * drives them with simulated keys and clicks or draws them to an image.
 */
#include "vexalib/controls/PBSpinEdit.h"

#include <gtest/gtest.h>

#include "vexalib/controls/internal/ControlsTestKit.h"
#include "vexalib/platform/SysUtils.h"

namespace {

using namespace vexa;
using PBSpinEdit::TPBSpinEdit;

using PBSpinEditTest = ControlsTestKit::TFormFixture;

TEST_F(PBSpinEditTest, StartsEmptyWithItsDefaults) {
  auto* spin = Add<TPBSpinEdit>("Spin1");
  EXPECT_EQ(spin->Text(), "");
  EXPECT_EQ(spin->Width(), 100);
  EXPECT_EQ(spin->Alignment(), StdCtrls::taLeftJustify);
  EXPECT_TRUE(spin->AutoSelect());
  spin->SetVersion("x");
  EXPECT_EQ(spin->Version(), "2.00.00.00");
}

TEST_F(PBSpinEditTest, EnterClicksTheDefaultButtonThenTheSpinEditSeesTheKey) {
  struct TSink {
    std::vector<std::string> Log;
    // The handler logs a word on each click, so comparing the whole log proves the button was
    // clicked exactly once.
    void Click(System::TObject*) { Log.push_back("click"); }
  } sink;
  auto* spin = Add<TPBSpinEdit>("Spin1");
  auto* ok = Add<StdCtrls::TButton>("OK", 200, 8);
  ok->SetDefault(true);
  ok->OnClick = System::MakeEvent<&TSink::Click>(&sink);
  spin->SetValue(5);
  spin->SetFocus();
  Controls::SimulateKey(Form.get(), Controls::VK_RETURN);
  EXPECT_EQ(sink.Log, std::vector<std::string>{"click"});
  EXPECT_TRUE(spin->Focused());
  // The arrows still step the value.
  Controls::SimulateKey(Form.get(), Controls::VK_UP);
  EXPECT_EQ(spin->Value(), 6);
  // With the button gone the form has no default button, and Enter then gives one beep.
  ok->Free();
  const int beeps = SysUtils::BeepCount();
  Controls::SimulateKey(Form.get(), Controls::VK_RETURN);
  EXPECT_EQ(SysUtils::BeepCount(), beeps + 1);
}

// The same area, 3 to 40 pixels from the left, is tested twice: it holds the digits at first and
// must be empty once the text is aligned right.
TEST_F(PBSpinEditTest, RendersItsTextAtTheLeftAndItsButtons) {
  auto* spin = Add<TPBSpinEdit>("Spin1");
  spin->SetValue(250);
  auto png = RenderPNG(spin, "spin-edit");
  const Graphics::TRect buttons = spin->ButtonRect();
  EXPECT_GT(CountDark(png.get(), Graphics::Rect(3, 3, 40, spin->Height() - 3)), 15);
  EXPECT_EQ(CountDark(png.get(), Graphics::Rect(45, 4, buttons.Left - 2, spin->Height() - 4)), 0);
  spin->SetAlignment(StdCtrls::taRightJustify);
  auto right = RenderPNG(spin, "spin-edit-right");
  EXPECT_EQ(CountDark(right.get(), Graphics::Rect(3, 3, 40, spin->Height() - 3)), 0);
}

TEST_F(PBSpinEditTest, EnteringByAClickSelectsAll) {
  auto* spin = Add<TPBSpinEdit>("Spin1", 8, 8);
  // Spin2 takes the focus first, so that the click on Spin1 is an entering one.
  Add<TPBSpinEdit>("Spin2", 8, 60)->SetFocus();
  spin->SetValue(1234);
  Controls::SimulateClick(Form.get(), 20, 14);
  EXPECT_TRUE(spin->Focused());
  EXPECT_EQ(spin->SelText(), "1234");
  // A click into the focused edit only moves the caret.
  Controls::SimulateClick(Form.get(), 14, 14);
  EXPECT_EQ(spin->SelLength(), 0);
}

}  // namespace
