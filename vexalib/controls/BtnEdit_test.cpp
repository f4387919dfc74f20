/*
 * Tests the button edit on a form that is shown: where the button sits, who a press names as
 * sender, and what Escape and Delete do to the text. The fixture builds a new form for each of its
 * tests, with the edit under test and a second edit that can take the focus away. Simulated keys
 * go in through the form, so a test gives the edit the focus before it sends them. The last test
 * needs no form; it works on the process-wide palette and clears it before and after.
 */
#include "vexalib/controls/BtnEdit.h"

#include <gtest/gtest.h>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Forms.h"

namespace {

using namespace vexa;
using BtnEdit::TBtnEdit;

// Keeps the senders in call order, so a test can check both how often the event ran and with whom.
struct TClicks {
  std::vector<System::TObject*> Senders;
  void Click(System::TObject* Sender) { Senders.push_back(Sender); }
};

class BtnEditTest : public ::testing::Test {
 protected:
  BtnEditTest() : Form(Forms::TForm::Create(nullptr)) {
    Form->SetBounds(0, 0, 300, 120);
    Edit = TBtnEdit::Create(Form.get());
    Edit->SetParent(Form.get());
    // The button exists by now: its width came from the edit's height at creation, not from the 21
    // given here.
    Edit->SetBounds(10, 10, 150, 21);
    Other = StdCtrls::TEdit::Create(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(10, 50, 150, 21);
    Form->Show();
  }
  System::TOwned<Forms::TForm> Form;
  // Both edits are owned by Form and are freed with it, so plain pointers are enough.
  TBtnEdit* Edit;
  StdCtrls::TEdit* Other;
};

TEST_F(BtnEditTest, TheButtonSitsInsideTheRightEndAndTheTextStopsBeforeIt) {
  Buttons::TSpeedButton* b = Edit->Button();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Name(), "Button");
  EXPECT_EQ(b->Caption(), "...");
  EXPECT_EQ(b->Owner(), Edit);
  EXPECT_EQ(b->Parent(), Edit);
  EXPECT_EQ(b->Width(), 21);  // the edit's height when it was made
  // With a width of 150 the button spans 126 to 147 and the text area ends at 124.
  EXPECT_EQ(b->Left() + b->Width(), Edit->Width() - 3);
  EXPECT_EQ(b->Height(), Edit->Height() - 5);
  EXPECT_EQ(Edit->EditRect().Right, b->Left() - 2);
  // A wider edit takes the button along.
  Edit->SetWidth(200);
  EXPECT_EQ(b->Left() + b->Width(), 197);
  EXPECT_EQ(Edit->EditRect().Right, b->Left() - 2);
  // Without a border the button stands at the right edge.
  Edit->SetBorderStyle(Forms::bsNone);
  // Going from 200 to 201 is a resize, so the layout runs with the borderless offsets.
  Edit->SetWidth(201);
  EXPECT_EQ(b->Left() + b->Width(), 201);
  EXPECT_EQ(b->Top(), 1);
  EXPECT_EQ(b->Height(), Edit->Height() - 3);
}

TEST_F(BtnEditTest, PressingTheButtonRunsOnBtnClickWithTheButtonAsSender) {
  TClicks clicks;
  Edit->OnBtnClick = System::MakeEvent<&TClicks::Click>(&clicks);
  Controls::ClickControl(Edit->Button());
  ASSERT_EQ(clicks.Senders.size(), 1u);
  EXPECT_EQ(clicks.Senders[0], Edit->Button());
  // A disabled edit disables its button: the click goes nowhere.
  Edit->SetEnabled(false);
  EXPECT_FALSE(Edit->Button()->Enabled());
  Controls::ClickControl(Edit->Button());
  EXPECT_EQ(clicks.Senders.size(), 1u);
}

TEST_F(BtnEditTest, EscapeRestoresTheTextOfEnteringAndThenGoesToTheForm) {
  Edit->SetText("run1");
  // The focus leaves and comes back so that the edit is entered after SetText; the text to restore
  // is taken on entry.
  Other->SetFocus();
  Edit->SetFocus();
  EXPECT_EQ(Edit->EnterText(), "run1");
  // End drops a selection that entering may have made; otherwise the typing could replace "run1"
  // instead of extending it.
  Controls::SimulateKey(Form.get(), Controls::VK_END);
  Controls::SimulateTyping(Form.get(), "xy");
  EXPECT_EQ(Edit->Text(), "run1xy");
  Controls::SimulateKey(Form.get(), Controls::VK_ESCAPE);
  EXPECT_EQ(Edit->Text(), "run1");
  // Nothing typed since entering: Escape is not the edit's.
  bool cancelled = false;
  auto* cancel = StdCtrls::TButton::Create(Form.get());
  cancel->SetParent(Form.get());
  cancel->SetTop(80);
  cancel->SetCancel(true);
  struct TFlag {
    bool* F;
    void Set(System::TObject*) { *F = true; }
  } flag{&cancelled};
  cancel->OnClick = System::MakeEvent<&TFlag::Set>(&flag);
  Controls::SimulateKey(Form.get(), Controls::VK_ESCAPE);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(Edit->Text(), "run1");
}

TEST_F(BtnEditTest, DeleteEmptiesAReadOnlyEditOnlyWhenEmptyIsAllowed) {
  Edit->SetText("M1");
  Edit->SetReadOnly(true);
  Edit->SetFocus();
  // EmptyAllowed is false by default, so this first Delete must leave the text alone.
  Controls::SimulateKey(Form.get(), Controls::VK_DELETE);
  EXPECT_EQ(Edit->Text(), "M1");
  Edit->SetEmptyAllowed(true);
  Controls::SimulateKey(Form.get(), Controls::VK_DELETE);
  EXPECT_EQ(Edit->Text(), "");
}

TEST(BtnEditRegister, RegisterPutsTheEditOnTheLumivexaPage) {
  Classes::ClearPalette();
  EXPECT_EQ(Classes::PalettePageOf(TBtnEdit::StaticClass()), "");  // nothing at load
  BtnEdit::Register();
  EXPECT_EQ(Classes::PalettePageOf(TBtnEdit::StaticClass()), "Lumivexa");
  EXPECT_EQ(Classes::GetClass("TBtnEdit"), TBtnEdit::StaticClass());
  Classes::ClearPalette();
}

}  // namespace
