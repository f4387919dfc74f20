/*
 * Checks the numeric edit through what a user or a form does to it: keys, clipboard messages,
 * focus changes and property writes, followed by a look at the resulting text, caret, value or
 * picture. The fixture puts one edit on a form, and Play turns a string into simulated keys, so
 * that a case reads as start value, keys and result. Unless a test sets something else, it works
 * with two decimals and a "." separator.
 */
#include "vexalib/controls/FnpNumericEdit.h"

#include <gtest/gtest.h>

#include "vexalib/controls/internal/ControlsTestKit.h"
#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/SysUtils.h"

namespace {

using namespace vexa;
using FnpNumericEdit::TFnpNumericEdit;

class FnpNumericEditTest : public ControlsTestKit::TFormFixture {
 protected:
  FnpNumericEditTest() : Edit(Add<TFnpNumericEdit>("Num1")) {}
  // The separator is a global setting; a test that changes it to "," would otherwise spoil the
  // expected texts of those run after it.
  ~FnpNumericEditTest() override { SysUtils::FormatSettings.DecimalSeparator = '.'; }

  // Plays keys into the edit: characters are typed, "<BS>" is Backspace, "<DEL>" Delete.
  void Play(const std::string& Keys) {
    // The loop header has no step because each branch advances i by what it consumed: 4 for
    // "<BS>", 5 for "<DEL>", otherwise 1.
    for (std::size_t i = 0; i < Keys.size();) {
      if (Keys.compare(i, 4, "<BS>") == 0) {
        Controls::SimulateChar(Edit, '\b');
        i += 4;
      } else if (Keys.compare(i, 5, "<DEL>") == 0) {
        Controls::SimulateKeyDown(Edit, Controls::VK_DELETE);
        i += 5;
      } else {
        Controls::SimulateChar(Edit, Keys[i++]);
      }
    }
  }

  TFnpNumericEdit* Edit;
};

TEST_F(FnpNumericEditTest, StartsAsAFormattedZeroWithItsDefaults) {
  EXPECT_EQ(Edit->Text(), "0.00");
  EXPECT_EQ(Edit->Width(), 73);
  EXPECT_EQ(Edit->Alignment(), StdCtrls::taRightJustify);
  EXPECT_TRUE(Edit->AutoSelect());
  Edit->SetVersion("9.9");
  EXPECT_EQ(Edit->Version(), "1.00.01");
}

TEST_F(FnpNumericEditTest, DecimalsAreKeptWithinZeroToNineAndReformatAtOnce) {
  struct {
    int8_t Asked;
    int8_t Kept;
    const char* Text;
  } cases[] = {{12, 9, "3.500000000"}, {-1, 0, "4"}, {3, 3, "3.500"}, {0, 0, "4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Asked));
    // Back to two decimals first: after the case with -1 the edit has none, so SetValue(3.5) would
    // store "4" and the next case would show "4.000".
    Edit->SetDecimals(2);
    Edit->SetValue(3.5);
    Edit->SetDecimals(c.Asked);
    EXPECT_EQ(Edit->Decimals(), c.Kept);
    // 3.5 with no decimals rounds to even: "4".
    EXPECT_EQ(Edit->Text(), c.Text);
  }
}

TEST_F(FnpNumericEditTest, KeysKeepTheTextAValidNumber) {
  struct {
    const char* What;
    double Start;
    int Decimals;
    int Caret;
    const char* Keys;
    const char* Text;
    int CaretAfter;
  } cases[] = {
      {"a digit replaces the leading zero", 0, 2, 0, "5", "5.00", 1},
      {"the separator jumps to the fraction, digits overwrite", 0, 2, 0, "5.2", "5.20", 3},
      {"before the separator the integer part grows", 5.2, 2, 1, "3", "53.20", 2},
      {"inside the fraction a digit overwrites", 5.2, 2, 2, "7", "5.70", 3},
      {"a digit at the very end is dropped", 1.25, 2, 4, "3", "1.25", 4},
      {"backspace in the fraction shifts it left and refills it", 5.2, 2, 3, "<BS>", "5.00", 2},
      {"delete in the fraction shifts it left", 5.27, 2, 2, "<DEL>", "5.70", 2},
      {"backspace on the separator only moves the caret", 5.2, 2, 2, "<BS>", "5.20", 1},
      {"delete on the separator moves past it", 5.2, 2, 1, "<DEL>", "5.20", 2},
      {"deleting the only integer digit leaves 0", 7, 2, 0, "<DEL>", "0.00", 1},
      {"deleting the only digit of a negative number leaves -0", -7.5, 2, 2, "<BS>", "-0.50", 1},
      {"deleting one of several integer digits removes it", 73, 2, 1, "<BS>", "3.00", 0},
      {"minus toggles the sign on", 5.2, 2, 2, "-", "-5.20", 3},
      {"minus toggles the sign off", -5.2, 2, 3, "-", "5.20", 2},
      {"the caret never stays before the sign", -5.2, 2, 0, "9", "-9.20", 2},
      {"other keys are dropped", 5.2, 2, 2, "a+ ", "5.20", 2},
      {"no decimals: digits are inserted", 0, 0, 1, "42", "42", 2},
      {"no decimals: the separator is dropped", 4, 0, 1, ".5", "45", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // The decimals come first because SetValue formats with them, and the caret last because it is
    // a position in the finished text. For -7.5 and caret 2 the text is "-7.50" with the caret
    // just behind the 7, which Backspace then turns into 0.
    Edit->SetDecimals(static_cast<int8_t>(c.Decimals));
    Edit->SetValue(c.Start);
    Edit->SetSelStart(c.Caret);
    Play(c.Keys);
    EXPECT_EQ(Edit->Text(), c.Text);
    EXPECT_EQ(Edit->CaretPosition(), c.CaretAfter);
    EXPECT_EQ(Edit->SelLength(), 0);
  }
}

TEST_F(FnpNumericEditTest, MinusTwiceGivesTheNumberBack) {
  Edit->SetValue(5.2);
  Play("--");
  EXPECT_EQ(Edit->Text(), "5.20");
  Play("-");
  EXPECT_EQ(Edit->Text(), "-5.20");
  EXPECT_DOUBLE_EQ(Edit->Value(), -5.2);
}

TEST_F(FnpNumericEditTest, TypingOverASelectionDeletesItTheNumericWayFirst) {
  Edit->SetValue(5.2);
  Edit->SelectAll();
  // The selection is first deleted down to "0.00" with the caret at 1, where the 8 replaces the
  // zero.
  Play("8");
  EXPECT_EQ(Edit->Text(), "8.00");
  // The separator only drops the selection.
  Edit->SetValue(12.34);
  Edit->Select(0, 2);
  // The caret goes to 5 - 2 = 3, before the first fraction digit, and "12" survives although it
  // was selected.
  Play(".");
  EXPECT_EQ(Edit->Text(), "12.34");
  EXPECT_EQ(Edit->CaretPosition(), 3);
  // Backspace with a selection deletes only the selection.
  Edit->Select(3, 5);
  Play("<BS>");
  EXPECT_EQ(Edit->Text(), "12.00");
}

TEST_F(FnpNumericEditTest, PastingTypesEachCharacterThroughTheRules) {
  Clipbrd::Clipboard()->SetAsText("1a2");
  Edit->SelectAll();
  // Once the old text is deleted, "1" replaces the zero, "a" is dropped, and "2", typed just
  // before the separator, is inserted.
  Edit->Perform(Messages::WM_PASTE);
  EXPECT_EQ(Edit->Text(), "12.00");
  // Ctrl+V takes the same way.
  Edit->SetValue(0);
  Edit->SetSelStart(0);
  Controls::SimulateKeyDown(Edit, 'V', Controls::TShiftState{Controls::ssCtrl});
  EXPECT_EQ(Edit->Text(), "12.00");
}

TEST_F(FnpNumericEditTest, CutCopiesAndDeletesTheNumericWay) {
  Edit->SetValue(5.27);
  Edit->Select(2, 4);
  // Two Backspaces from the end: "5.27", "5.20", "5.00".
  Edit->Perform(Messages::WM_CUT);
  EXPECT_EQ(Clipbrd::Clipboard()->AsText(), "27");
  EXPECT_EQ(Edit->Text(), "5.00");
}

TEST_F(FnpNumericEditTest, AReadOnlyEditTakesNoKeys) {
  Edit->SetValue(5.2);
  Edit->SetReadOnly(true);
  Edit->SetSelStart(0);
  Play("9-<BS><DEL>");
  EXPECT_EQ(Edit->Text(), "5.20");
}

TEST_F(FnpNumericEditTest, TheCurrentDecimalSeparatorIsUsed) {
  // Set before SetValue, since the separator enters the text when it is formatted. Later "7"
  // overwrites the 3, "," moves the caret to 2 and "1" overwrites the 5.
  SysUtils::FormatSettings.DecimalSeparator = ',';
  Edit->SetValue(3.5);
  EXPECT_EQ(Edit->Text(), "3,50");
  Edit->SetSelStart(0);
  Play("7,1");
  EXPECT_EQ(Edit->Text(), "7,10");
  EXPECT_DOUBLE_EQ(Edit->Value(), 7.1);
}

TEST_F(FnpNumericEditTest, IntegerAndCurrencyViewsReadTheSameNumber) {
  Edit->SetValue(-2.75);
  // Truncation gives -2 where rounding down would give -3. The currency counts ten-thousandths,
  // hence -27500 here, and 12345 further down is 1.2345, shown with two decimals.
  EXPECT_EQ(Edit->AsInteger(), -2);
  EXPECT_DOUBLE_EQ(Edit->AsFloat(), -2.75);
  EXPECT_EQ(Edit->AsCurrency().Scaled, -27500);
  Edit->SetAsInteger(7);
  EXPECT_EQ(Edit->Text(), "7.00");
  Edit->SetAsCurrency(System::Currency::FromScaled(12345));
  EXPECT_EQ(Edit->Text(), "1.23");
}

TEST_F(FnpNumericEditTest, RendersItsNumberRightAligned) {
  Edit->SetValue(42.5);
  Edit->SetWidth(120);
  auto png = RenderPNG(Edit, "numeric-edit");
  const int h = Edit->Height();
  // Both areas keep at least 3 pixels from the edit's edges, to leave its border out of the count.
  EXPECT_GT(CountDark(png.get(), Graphics::Rect(80, 3, 117, h - 3)), 20);
  EXPECT_EQ(CountDark(png.get(), Graphics::Rect(4, 3, 60, h - 3)), 0);
}

TEST_F(FnpNumericEditTest, EnteringSelectsAllExceptByAClick) {
  auto* other = Add<TFnpNumericEdit>("Num2", 8, 60);
  Edit->SetValue(12.5);
  Edit->SetFocus();
  EXPECT_EQ(Edit->SelText(), "12.50");
  // Focus has to leave first, or the click would not be an entry.
  other->SetFocus();
  Controls::SimulateClick(Form.get(), Edit->Left() + 5, Edit->Top() + 5);
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->SelLength(), 0);
}

TEST_F(FnpNumericEditTest, LeavingWithAValueOutOfRangeCallsOnInvalidEntry) {
  ControlsTestKit::TNotifyCounter invalid;
  Edit->OnInvalidEntry = invalid.Event();
  auto* other = Add<TFnpNumericEdit>("Num2", 8, 40);
  // The pair 3 and 3 shows that equal limits switch the check off, not just 0 and 0.
  struct {
    double Min, Max, Value;
    int Calls;
  } cases[] = {{1, 10, 5, 0}, {1, 10, 11, 1}, {1, 10, 0.5, 1}, {0, 0, 99, 0}, {3, 3, 99, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    invalid.Count = 0;
    Edit->SetMinValue(c.Min);
    Edit->SetMaxValue(c.Max);
    Edit->SetValue(c.Value);
    // Focus enters first, so that moving it to the other edit is an exit and runs DoExit.
    Edit->SetFocus();
    other->SetFocus();
    EXPECT_EQ(invalid.Count, c.Calls);
    EXPECT_DOUBLE_EQ(Edit->Value(), c.Value);  // the text stays
  }
}

}  // namespace
