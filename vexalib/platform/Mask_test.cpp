#include "vexalib/platform/Mask.h"

#include <gtest/gtest.h>

#include <string>

#include "vexalib/platform/Forms.h"

namespace {

using namespace vexa;
using namespace vexa::Mask;

class MaskTest : public ::testing::Test {
 protected:
  MaskTest() : Form(Forms::TForm::Create(nullptr)) {
    Form->SetBounds(0, 0, 300, 200);
    Edit = TMaskEdit::Create(Form.get());
    Edit->SetParent(Form.get());
    Other = StdCtrls::TEdit::Create(Form.get());
    Other->SetParent(Form.get());
    Other->SetTop(40);
  }
  void Type(const std::string& Keys) {
    for (char c : Keys) {
      if (c == '<')
        Controls::SimulateKey(Form.get(), Controls::VK_BACK);
      else if (c == '~')
        Controls::SimulateKey(Form.get(), Controls::VK_DELETE);
      else
        Controls::SimulateTyping(Form.get(), std::string(1, c));
    }
  }
  System::TOwned<Forms::TForm> Form;
  TMaskEdit* Edit;
  StdCtrls::TEdit* Other;
};

TEST_F(MaskTest, TypingFillsInputPositionsAroundTheLiterals) {
  struct TCase {
    const char* Mask;
    const char* Keys;  // '<' Backspace, '~' Delete
    const char* EditText;
    const char* Text;
  };
  const TCase cases[] = {
      {"99/99/00;1;_", "1224", "12/24/__", "12/24/  "},
      {"99/99/00;0;_", "1224", "12/24/__", "1224  "},
      {"99/99/00;1;_", "12/3", "12/3_/__", "12/3 /  "},  // typing a literal moves past it
      {"000-0000;1;*", "55x5z1", "555-1***", "555-1   "},  // refused characters are skipped
      {">LL<ll", "abCD", "ABcd", "ABcd"},
      {"\\A99;1;_", "A12", "A12", "A12"},  // an escaped literal, typed over
      {"(999) 000;0;_", "12345<<", "(123) ___", "123   "},
      {"9999;1;_", "1234<<<", "1___", "1   "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mask + std::string(" ") + c.Keys);
    Edit->SetText("");  // unchanged, so leaving does not validate
    Other->SetFocus();
    Edit->SetEditMask(c.Mask);
    Edit->SetText("");
    Edit->SetFocus();
    Edit->SetSelStart(0);
    Type(c.Keys);
    EXPECT_EQ(Edit->EditText(), c.EditText);
    EXPECT_EQ(Edit->Text(), c.Text);
  }
}

TEST_F(MaskTest, TextIsLaidIntoTheMaskWithOrWithoutItsLiterals) {
  Edit->SetEditMask("!99:99;1;_");
  Edit->SetText("12:34");
  EXPECT_EQ(Edit->EditText(), "12:34");
  Edit->SetText("0930");
  EXPECT_EQ(Edit->EditText(), "09:30");
  Edit->SetText("9");
  EXPECT_EQ(Edit->EditText(), "9_:__");
  Edit->SetEditMask("!99:99;0;_");
  EXPECT_EQ(Edit->Text(), "9   ");
  EXPECT_EQ(FormatMaskText("!(999)000-0000;0;_", "5551234567"), "(555)123-4567");
  EXPECT_EQ(FormatMaskText("000;0;_", "4"), "4  ");
  // Without a mask it is a plain edit.
  Edit->SetEditMask("");
  Edit->SetText("free text");
  EXPECT_EQ(Edit->EditText(), "free text");
  EXPECT_FALSE(Edit->IsMasked());
}

TEST_F(MaskTest, ValidateEditRefusesMissingRequiredPositions) {
  Edit->SetEditMask("00-99;1;_");
  Edit->SetText("1");
  try {
    Edit->ValidateEdit();
    FAIL() << "no error";
  } catch (const EDBEditError& e) {
    EXPECT_EQ(std::string(e.Message()), "Invalid input value");
  }
  EXPECT_EQ(Edit->CaretPosition(), 1);  // at the first empty required position
  Edit->SetText("12");
  EXPECT_NO_THROW(Edit->ValidateEdit());  // the optional positions may stay empty

  // Leaving after a change that left a gap keeps the focus and raises.
  Edit->SetText("");
  Edit->SetFocus();
  Type("7");
  EXPECT_THROW(Other->SetFocus(), EDBEditError);
  EXPECT_TRUE(Edit->Focused());
  // Escape gives back the text the edit had when it was entered.
  Controls::SimulateKey(Form.get(), Controls::VK_ESCAPE);
  EXPECT_EQ(Edit->EditText(), "__-__");
  EXPECT_FALSE(Edit->Modified());
  Other->SetFocus();
  EXPECT_TRUE(Other->Focused());
}

}  // namespace
