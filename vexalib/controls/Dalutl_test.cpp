/*
 * Tests the touch ID helpers as plain functions: reading and writing the text form, checking and
 * normalising typed text, counting up and comparing. The expected values pin the byte order, in
 * which the first pair of digits is byte 6 and the last is byte 0. Only the error test touches
 * shared state, by putting its own message procedure in place of the box and taking it out again.
 */
#include "vexalib/controls/Dalutl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/util/Msgu.h"

namespace vexa::Dalutl {
namespace {

TEST(DalutlTest, TextFormRunsFromByte6DownToTheFamilyByte) {
  TTouchID id{};
  SetTouchIDStr("1A", id);
  EXPECT_EQ(id, (TTouchID{0x1A, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(GetTouchIDStr(id), "0000000000001A");

  SetTouchIDStr("0102030405060C", id);
  // All seven bytes differ, so a swapped or shifted pair would show up here.
  EXPECT_EQ(id, (TTouchID{0x0C, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(GetTouchIDStr(id), "0102030405060C");
  // Longer text keeps its last 14 characters; lower case reads too.
  SetTouchIDStr("0000ab02030405060c", id);
  EXPECT_EQ(GetTouchIDStr(id), "AB02030405060C");
}

TEST(DalutlTest, ValidTextHasAtMost14DigitsOnceLeadingZerosAreGone) {
  // Each row pairs a text with the expected verdict; the loop below prints the text of a row that
  // fails.
  struct {
    const char* Text;
    bool Valid;
  } cases[] = {
      {"00000000000000000001", true},
      {"FFFFFFFFFFFFFF", true},
      {"0", true},
      {"000000000000000000", true},
      {"12G4", false},
      {"", false},
      {" 1A", false},
      // 15 digits with a zero among them: a mistyped ID, not one whose first digit is cut.
      {"120000012345670", false},
      {"0120000012345670", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidTouchIDStr(c.Text, false), c.Valid) << c.Text;
}

TEST(DalutlTest, InvalidTextIsShownAsAnErrorOnlyWhenAsked) {
  std::vector<std::pair<std::string, int32_t>> shown;
  // Collects the messages instead of showing a box, which would wait for a user.
  Msgu::SetMsgProc(Msgu::mpShowMessage, Msgu::TShowMessageProc([&](const std::string& T, int32_t Kind, int32_t) {
                     shown.emplace_back(T, Kind);
                     return Msgu::rcOK;
                   }));
  EXPECT_FALSE(IsValidTouchIDStr("12G4", false));
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(IsValidTouchIDStr("12G4", true));
  // Filled beforehand to show that a failed fix leaves the output as it was.
  std::string out = "kept";
  EXPECT_FALSE(FixTouchIDStr("120000012345670", out, true));
  // Removed before the checks, because the procedure refers to the local list and must not outlive
  // it.
  Msgu::SetMsgProc(Msgu::mpShowMessage, nullptr);
  EXPECT_EQ(out, "kept");
  // One message comes from the direct check and one through FixTouchIDStr; the call with ShowError
  // false added none.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, std::string(sInvalidMediumNumber) + " 12G4");
  EXPECT_EQ(shown[0].second, Msgu::mkError);
  EXPECT_EQ(shown[1].first, std::string(sInvalidMediumNumber) + " 120000012345670");
}

TEST(DalutlTest, FixTrimsAndNormalises) {
  std::string out;
  EXPECT_TRUE(FixTouchIDStr("  1a2b\t", out, false));
  EXPECT_EQ(out, "00000000001A2B");
  EXPECT_TRUE(FixTouchIDStr("00000000000000000001", out, false));
  EXPECT_EQ(out, "00000000000001");
}

TEST(DalutlTest, IncrementCountsBytes1To6AndLeavesTheFamily) {
  TTouchID id{0x0C, 0xFF, 0xFF, 0, 0, 0, 0};
  TouchIDInc(id);
  EXPECT_EQ(id, (TTouchID{0x0C, 0, 0, 1, 0, 0, 0}));
  // With bytes 1 to 6 all FF the carry runs off the end: the counter restarts at 0 and the family
  // byte stays 0C.
  TTouchID top{0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  TouchIDInc(top);
  EXPECT_EQ(top, (TTouchID{0x0C, 0, 0, 0, 0, 0, 0}));
}

TEST(DalutlTest, CompareLetsTheLastByteDecideFirst) {
  // Byte 0 alone would order these the other way round, so the result shows that byte 6 decides.
  const TTouchID low{0xFF, 0, 0, 0, 0, 0, 1}, high{0x00, 0, 0, 0, 0, 0, 2};
  EXPECT_EQ(TouchIDCmp(low, high), -1);
  EXPECT_EQ(TouchIDCmp(high, low), 1);
  EXPECT_EQ(TouchIDCmp(low, low), 0);
  TTouchID a = low, b = high;
  TouchIDSwap(a, b);
  EXPECT_EQ(a, high);
  EXPECT_EQ(b, low);
  EXPECT_TRUE(IsEmptyTouchID(TTouchID{}));
  EXPECT_FALSE(IsEmptyTouchID(low));
  EXPECT_TRUE(IsMemTouchID(TTouchID{12, 1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(IsMemTouchID(low));
}

}  // namespace
}  // namespace vexa::Dalutl
