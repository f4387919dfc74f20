/*
 * Checks the conversions of the binary/hex edit first as plain functions, then the control itself
 * on a test form. The control tests put a value and a caret in place, send simulated keys, clicks,
 * paste messages or focus changes, and compare the resulting text, selection or reports. Message
 * boxes are answered by a scripted provider, whose recorded questions show whether a box was asked
 * for. The last test draws the edit and counts dark pixels.
 */
#include "vexalib/controls/PBBinHexEdit.h"

#include <gtest/gtest.h>

#include "vexalib/controls/internal/ControlsTestKit.h"
#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/Interaction.h"

namespace {

using namespace vexa;
using namespace vexa::PBBinHexEdit;

// The binary text of -1. The round brackets matter: with braces this would be a string of two
// characters.
const std::string AllOnes(32, '1');

TEST(PBBinHexFormat, ValuesInTheThreeBases) {
  struct {
    int32_t V;
    TBaseFormat Base;
    std::string Text;
  } cases[] = {
      {-1, Binary, AllOnes},       {0, Binary, "0"},           {5, Binary, "101"},
      {INT32_MIN, Binary, "1" + std::string(31, '0')},         {10, HexaDecimal, "$0000000A"},
      {-2, HexaDecimal, "$FFFFFFFE"}, {-7, Number, "-7"},       {INT32_MAX, Number, "2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FormatValue(c.V, c.Base), c.Text);
  }
}

// The row with a 1 and 32 zeros has 33 digits; its only 1 lies beyond the 32nd, so it reads as 0.
// With one zero fewer the 1 falls on the sign bit and gives INT32_MIN.
TEST(PBBinHexFormat, BinaryTextReadsWithTheSignBitAndRefusesOtherDigits) {
  struct {
    std::string Text;
    int32_t V;
  } cases[] = {{"102", 0}, {"", 0}, {AllOnes, -1}, {"101", 5}, {"1" + std::string(32, '0'), 0},
               {"1" + std::string(31, '0'), INT32_MIN}, {"0101", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(BinToInt(c.Text), c.V);
  }
}

class PBBinHexEditTest : public ControlsTestKit::TFormFixture {
 protected:
  PBBinHexEditTest() : Edit(Add<TPBBinHexEdit>("Reg1")) {}

  // Sends characters one at a time, so each meets the text and caret the one before it left.
  void Type(const std::string& Keys) {
    for (char c : Keys) Controls::SimulateChar(Edit, c);
  }
  // The base comes first because SetAsInteger formats in the current one, and the caret last
  // because it counts into the finished text.
  void Start(TBaseFormat Base, int32_t V, int Caret) {
    Edit->SetBaseFormat(Base);
    Edit->SetAsInteger(V);
    Edit->SetSelStart(Caret);
  }

  TPBBinHexEdit* Edit;
};

TEST_F(PBBinHexEditTest, StartsAsHexZeroWithItsDefaults) {
  EXPECT_EQ(Edit->Text(), "$00000000");
  EXPECT_EQ(Edit->Width(), 100);
  EXPECT_EQ(Edit->Alignment(), StdCtrls::taCenter);
  EXPECT_EQ(Edit->BaseFormat(), HexaDecimal);
  Edit->SetVersion("1");
  EXPECT_EQ(Edit->Version(), "2.00.00.00");
}

// SetAsHex and SetAsBin both work while the edit shows binary: each parses its own notation, then
// the value is formatted in the current base. So "$FF" appears as eight ones.
TEST_F(PBBinHexEditTest, SwitchingTheBaseReformatsTheValue) {
  Edit->SetAsInteger(10);
  EXPECT_EQ(Edit->Text(), "$0000000A");
  Edit->SetBaseFormat(Number);
  EXPECT_EQ(Edit->Text(), "10");
  Edit->SetAsInteger(-1);
  Edit->SetBaseFormat(Binary);
  EXPECT_EQ(Edit->Text(), AllOnes);
  EXPECT_EQ(Edit->AsInteger(), -1);
  Edit->SetAsHex("$FF");
  EXPECT_EQ(Edit->Text(), "11111111");
  EXPECT_EQ(Edit->AsHex(), "$000000FF");
  Edit->SetAsBin("1010");
  EXPECT_EQ(Edit->AsInteger(), 10);
}

// In the first row seven backspaces cut "$00000000" down to "$0", and the eighth restores the 0 as
// a selected digit. The "a" therefore replaces it, and "b" and "9" follow, giving "$AB9". Each row
// also reads its text back, which covers edge results such as "-0" and "$0".
TEST_F(PBBinHexEditTest, KeysKeepTheTextANumberOfItsBase) {
  struct {
    const char* What;
    TBaseFormat Base;
    int32_t Start;
    int Caret;
    std::string Keys;
    std::string Text;
  } cases[] = {
      {"hex: digits and letters, upper-cased", HexaDecimal, 0, 9, "\b\b\b\b\b\b\b\bab9", "$AB9"},
      {"hex: other letters are dropped", HexaDecimal, 0, 9, "g-1", "$00000000"},
      {"hex: nine characters at most", HexaDecimal, 0, 9, "5", "$00000000"},
      {"hex: $ starts again from $0", HexaDecimal, 255, 4, "$", "$0"},
      {"hex: backspace at the start starts again", HexaDecimal, 255, 1, "\b", "$0"},
      {"hex: backspace before the $ starts again", HexaDecimal, 0, 0, "\b", "$0"},
      {"binary: only 0 and 1", Binary, 1, 1, "2a01", "101"},
      {"binary: 32 digits at most", Binary, -1, 32, "1", AllOnes},
      {"number: minus toggles the sign", Number, 42, 2, "-", "-42"},
      {"number: minus again removes it", Number, -42, 3, "-", "42"},
      {"number: a digit past the 32-bit range is refused", Number, 214748364, 9, "8", "214748364"},
      {"number: the lowest value is reached", Number, -214748364, 10, "8", "-2147483648"},
      {"number: no more than ten digits", Number, 1000000000, 10, "0", "1000000000"},
      {"number: the caret stays after the sign", Number, -5, 0, "3", "-35"},
      {"number: letters are dropped", Number, 7, 1, "x", "7"},
      {"number: deleting the last digit leaves 0", Number, 5, 1, "\b", "0"},
      {"number: and -0 for a negative number", Number, -5, 2, "\b", "-0"},
      {"hex: deleting the last digit leaves $0", HexaDecimal, 0, 9, "\b\b\b\b\b\b\b\b", "$0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Start(c.Base, c.Start, c.Caret);
    Type(c.Keys);
    EXPECT_EQ(Edit->Text(), c.Text);
    EXPECT_NO_THROW(Edit->AsInteger());
  }
}

// Both Delete and backspace are tried in each base. The final 1 proves the selection matters:
// typed beside an unselected 0 in decimal, it would give 10 or 01 instead of replacing the digit.
TEST_F(PBBinHexEditTest, DeletingEverythingResetsToZeroWithTheDigitSelected) {
  struct {
    TBaseFormat Base;
    const char* Text;
  } cases[] = {{HexaDecimal, "$0"}, {Number, "0"}, {Binary, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    for (bool del : {false, true}) {
      Start(c.Base, 123, 0);
      Edit->SelectAll();
      if (del)
        Controls::SimulateKeyDown(Edit, Controls::VK_DELETE);
      else
        Type("\b");
      EXPECT_EQ(Edit->Text(), c.Text);
      EXPECT_EQ(Edit->SelText(), "0");
      Type("1");
      EXPECT_EQ(Edit->AsInteger(), 1);
    }
  }
}

TEST_F(PBBinHexEditTest, PastingTypesThroughTheFilter) {
  Start(HexaDecimal, 0, 0);
  Edit->SelectAll();
  // The "$" restarts at "$0", "1" replaces the selected 0, "f" is upper-cased, "-" and "x" are
  // dropped, and "2" is added.
  Clipbrd::Clipboard()->SetAsText("$1f-x2");
  Edit->Perform(Messages::WM_PASTE);
  EXPECT_EQ(Edit->Text(), "$1F2");
  // A digit typed with the caret before the "$" goes after it.
  Edit->SetText("$1");
  Edit->SetSelStart(0);
  Type("7");
  EXPECT_EQ(Edit->Text(), "$71");
  Edit->SetText("$1F2");
  // Read-only must stop both routes into the filter, the paste message and the typed key, even
  // with the whole text selected.
  Edit->SetReadOnly(true);
  Edit->SelectAll();
  Edit->Perform(Messages::WM_PASTE);
  Type("5");
  EXPECT_EQ(Edit->Text(), "$1F2");
}

TEST_F(PBBinHexEditTest, TheLimitsRefuseValuesOnTheWrongSideOfEachOther) {
  // The maximum goes first, as a minimum of 10 would be refused while the maximum is still 0.
  // Later 5 is refused for lying below 10, and 30 for lying above 20.
  Edit->SetMaxValue(20);
  Edit->SetMinValue(10);
  Edit->SetMaxValue(5);
  EXPECT_EQ(Edit->MaxValue(), 20);
  Edit->SetMinValue(30);
  EXPECT_EQ(Edit->MinValue(), 10);
}

// Both limits are non-zero, which the check on leaving needs. The second edit exists only to take
// the focus away.
TEST_F(PBBinHexEditTest, AValueOutOfRangeIsReportedWhenFocusLeaves) {
  auto* other = Add<TPBBinHexEdit>("Reg2", 8, 40);
  Edit->SetMaxValue(100);
  Edit->SetMinValue(10);
  Edit->SetBaseFormat(Number);
  Edit->SetAsInteger(500);
  {
    Interaction::TScriptedProvider provider;
    provider.AnswerMessageBox(Interaction::IDOK);
    Interaction::TProviderScope scope(provider);
    Edit->SetFocus();
    other->SetFocus();
    ASSERT_EQ(provider.Questions().size(), 1u);
    const auto q = provider.Questions()[0];
    EXPECT_EQ(q.Text, "Value out of range!");
    EXPECT_EQ(q.Caption, "Invalid Entry");
    EXPECT_EQ(q.MessageBox.Icon, Interaction::MB_ICONWARNING);
  }
  EXPECT_EQ(Edit->Text(), "500");
  // The handler replaces the box; a value in range reports nothing.
  ControlsTestKit::TNotifyCounter invalid;
  Edit->OnInvalidEntry = invalid.Event();
  // This provider gets no answers; its empty list at the end shows that the handler took the place
  // of the box. The count stays 1 because leaving with 500 reports and leaving with 50 does not.
  Interaction::TScriptedProvider none;
  Interaction::TProviderScope scope(none);
  Edit->SetFocus();
  other->SetFocus();
  Edit->SetAsInteger(50);
  Edit->SetFocus();
  other->SetFocus();
  EXPECT_EQ(invalid.Count, 1);
  EXPECT_TRUE(none.Questions().empty());
}

TEST_F(PBBinHexEditTest, EnterClicksTheDefaultButtonAndComesBack) {
  ControlsTestKit::TNotifyCounter clicks;
  auto* ok = Add<StdCtrls::TButton>("OK", 200, 8);
  ok->SetDefault(true);
  ok->OnClick = clicks.Event();
  Edit->SetFocus();
  Controls::SimulateKey(Form.get(), Controls::VK_RETURN);
  EXPECT_EQ(clicks.Count, 1);
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->SelLength(), static_cast<int>(Edit->Text().size()));  // AutoSelect
  // Without a default button the beep sounds.
  ok->SetDefault(false);
  // The beep counter is compared with its earlier reading, so beeps from before this step don't
  // matter.
  const int beeps = SysUtils::BeepCount();
  Controls::SimulateKey(Form.get(), Controls::VK_RETURN);
  EXPECT_EQ(SysUtils::BeepCount(), beeps + 1);
  EXPECT_EQ(clicks.Count, 1);
}

TEST_F(PBBinHexEditTest, EnteringByAClickSelectsAll) {
  // The focus starts on another edit, because only a press that brings the focus selects the text.
  Add<TPBBinHexEdit>("Reg2", 8, 60)->SetFocus();
  Controls::SimulateClick(Form.get(), 20, 14);
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->SelText(), "$00000000");
}

// The two empty strips lie 4 to 14 pixels from either side of the 120 pixel wide edit, so text
// pushed to one side would show up in one of them.
TEST_F(PBBinHexEditTest, RendersItsTextCentred) {
  Edit->SetAsInteger(0x2A);
  Edit->SetWidth(120);
  auto png = RenderPNG(Edit, "binhex-edit");
  const int h = Edit->Height();
  EXPECT_GT(CountDark(png.get(), Graphics::Rect(20, 2, 100, h - 2)), 30);
  EXPECT_EQ(CountDark(png.get(), Graphics::Rect(4, 4, 14, h - 4)), 0);
  EXPECT_EQ(CountDark(png.get(), Graphics::Rect(106, 4, 116, h - 4)), 0);
}

}  // namespace
