#include "vexalib/objects/VXRecTyp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vexa::VXRecTyp;
using namespace std::string_literals;

TEST(VXRecTypTest, RecordIDKeepsTheFirstCharacterInTheLowestByte) {
  EXPECT_EQ(StrToVXRecID("A"), 0x41);
  EXPECT_EQ(StrToVXRecID("SMP"), 0x504D53);
  EXPECT_EQ(StrToVXRecID("ABCDE"), StrToVXRecID("ABCD"));
  EXPECT_EQ(StrToVXRecID(""), 0);
  static_assert(VXFRecID == 0x465856);
  // A character above 127 in the top byte still round-trips.
  const TVXRecID high = StrToVXRecID("AB\xE9\xFF");
  EXPECT_LT(high, 0);
  EXPECT_EQ(VXRecIDToStr(high), "AB\xE9\xFF");
}

TEST(VXRecTypTest, TextFormsAndDefaultFileNames) {
  struct Case {
    std::string Text;
    std::string Str, Strip, Ext, FileName;
  };
  const Case cases[] = {
      {"SMP", "SMP\0"s, "SMP", ".SMP", "SMP.SMP"},
      {"VXF", "VXF\0"s, "VXF", ".VXF", "VXF.VXF"},
      {"ABCD", "ABCD", "ABCD", ".ABC", "ABCD.ABC"},
      // Only one zero byte is stripped.
      {"AB", "AB\0\0"s, "AB\0"s, ".AB\0"s, "AB\0.AB\0"s},
      {"", "\0\0\0\0"s, "\0\0\0"s, ".\0\0\0"s, "\0\0\0.\0\0\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const TVXRecID id = StrToVXRecID(c.Text);
    EXPECT_EQ(VXRecIDToStr(id), c.Str);
    EXPECT_EQ(VXRecIDToStrStrip(id), c.Strip);
    EXPECT_EQ(VXRecDefFileExt(id), c.Ext);
    EXPECT_EQ(VXRecDefFileName(id), c.FileName);
  }
}

}  // namespace
