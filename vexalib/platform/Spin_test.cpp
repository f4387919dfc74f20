#include "vexalib/platform/Spin.h"

#include <gtest/gtest.h>

#include "vexalib/platform/Forms.h"

namespace {

using namespace vexa;
using namespace vexa::Spin;
using Controls::SimulateKey;

struct TCounter {
  int Count = 0;
  void Notify(System::TObject*) { ++Count; }
};

class SpinTest : public ::testing::Test {
 protected:
  SpinTest() : Form(Forms::TForm::Create(nullptr)) {
    Form->SetBounds(0, 0, 300, 200);
    Spin = TSpinEdit::Create(Form.get());
    Spin->SetParent(Form.get());
    Other = StdCtrls::TEdit::Create(Form.get());
    Other->SetParent(Form.get());
    Other->SetTop(50);
  }
  System::TOwned<Forms::TForm> Form;
  TSpinEdit* Spin;
  StdCtrls::TEdit* Other;
};

TEST_F(SpinTest, ArrowsStepByIncrementWithinTheLimits) {
  EXPECT_EQ(Spin->Text(), "0");
  Spin->SetMinValue(-5);
  Spin->SetMaxValue(12);
  Spin->SetIncrement(5);
  TCounter changes;
  Spin->OnChange = System::MakeEvent<&TCounter::Notify>(&changes);
  Spin->SetFocus();
  std::vector<int> seen;
  for (uint16_t key : {Controls::VK_UP, Controls::VK_UP, Controls::VK_UP, Controls::VK_DOWN, Controls::VK_DOWN,
                       Controls::VK_DOWN, Controls::VK_DOWN, Controls::VK_DOWN}) {
    SimulateKey(Form.get(), key);
    seen.push_back(Spin->Value());
  }
  EXPECT_EQ(seen, (std::vector<int>{5, 10, 12, 7, 2, -3, -5, -5}));
  EXPECT_EQ(changes.Count, 7);
  // Equal limits mean no limits.
  Spin->SetMinValue(0);
  Spin->SetMaxValue(0);
  Spin->SetValue(1000);
  EXPECT_EQ(Spin->Value(), 1000);
}

TEST_F(SpinTest, TypingTakesOnlyNumbersAndLeavingPutsTheValueInRange) {
  Spin->SetMinValue(1);
  Spin->SetMaxValue(50);
  Spin->SetValue(3);
  Spin->SetFocus();
  Spin->SelectAll();
  Controls::SimulateTyping(Form.get(), "7a9x");
  EXPECT_EQ(Spin->Text(), "79");
  Other->SetFocus();
  EXPECT_EQ(Spin->Text(), "50");
  Spin->SetText("junk");
  EXPECT_EQ(Spin->Value(), 1);  // no number: MinValue
  Spin->SetEditorEnabled(false);
  Spin->SetValue(4);
  Spin->SetFocus();
  Controls::SimulateTyping(Form.get(), "8");
  EXPECT_EQ(Spin->Value(), 4);
  SimulateKey(Form.get(), Controls::VK_UP);
  EXPECT_EQ(Spin->Value(), 5);  // the arrows still work
}

TEST_F(SpinTest, ClicksOnTheButtonsStepUpAndDown) {
  Spin->SetValue(10);
  const Graphics::TRect b = Spin->ButtonRect();
  Controls::SimulateClick(Form.get(), Spin->Left() + b.Left + 3, Spin->Top() + b.Top + 2);
  EXPECT_EQ(Spin->Value(), 11);
  Controls::SimulateClick(Form.get(), Spin->Left() + b.Left + 3, Spin->Top() + b.Bottom - 2);
  Controls::SimulateClick(Form.get(), Spin->Left() + b.Left + 3, Spin->Top() + b.Bottom - 2);
  EXPECT_EQ(Spin->Value(), 9);
  // The text stays clear of the buttons.
  EXPECT_LE(Spin->EditRect().Right, b.Left);
  Spin->SetReadOnly(true);
  SimulateKey(Form.get(), Controls::VK_UP);
  EXPECT_EQ(Spin->Value(), 9);
}

}  // namespace
