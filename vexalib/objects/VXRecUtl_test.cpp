#include "vexalib/objects/VXRecUtl.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using namespace vexa::VXRecTyp;
using namespace vexa::VXRecUtl;

TEST(VXRecUtlTest, HeaderIsLittleEndianAtItsOffsets) {
  std::array<uint8_t, 40> rec{};
  TVXRecHeader h;
  h.RecID = StrToVXRecID("SMP");
  h.RecLen = 0x01020304;
  h.Flags = 0x80400002u;
  h.CreateTime = 1.5;   // 0x3FF8000000000000
  h.ChangeTime = -2.0;  // 0xC000000000000000
  h.DataLen = -1;
  h.FieldsLen = 0x0A0B0C0D;
  h.Options = 0x11223344;
  WriteVXRecHeader(rec.data(), h);
  const std::array<uint8_t, 40> expected = {
      'S',  'M',  'P',  0,                                  // RecID
      0x04, 0x03, 0x02, 0x01,                               // RecLen
      0x02, 0x00, 0x40, 0x80,                               // Flags
      0,    0,    0,    0,    0,    0,    0xF8, 0x3F,       // CreateTime
      0,    0,    0,    0,    0,    0,    0x00, 0xC0,       // ChangeTime
      0xFF, 0xFF, 0xFF, 0xFF,                               // DataLen
      0x0D, 0x0C, 0x0B, 0x0A,                               // FieldsLen
      0x44, 0x33, 0x22, 0x11};                              // Options
  EXPECT_EQ(rec, expected);
  EXPECT_EQ(ReadVXRecHeader(rec.data()), h);
  EXPECT_EQ(GetRecInt32(rec.data(), rhDataLen), -1);
  EXPECT_EQ(GetRecUInt32(rec.data(), rhFlags), 0x80400002u);
  EXPECT_EQ(GetRecDouble(rec.data(), rhChangeTime), -2.0);
}

TEST(VXRecUtlTest, SingleValuesTouchOnlyTheirBytes) {
  std::array<uint8_t, 16> rec;
  rec.fill(0xAA);
  SetRecInt32(rec.data(), 4, 0x01020304);
  SetRecDouble(rec.data(), 8, 1.0);
  const std::array<uint8_t, 16> expected = {0xAA, 0xAA, 0xAA, 0xAA, 0x04, 0x03, 0x02, 0x01,
                                            0,    0,    0,    0,    0,    0,    0xF0, 0x3F};
  EXPECT_EQ(rec, expected);
}

TEST(VXRecUtlTest, ShortTextStaysInsideTheBlock) {
  struct Case {
    const char* What;
    int RecSize, Offset;
    std::string Text;
    int MaxLen;
    int Written;
    std::string ReadBack;
  };
  const Case cases[] = {
      {"fits", 50, 40, "abc", 255, 3, "abc"},
      {"cut at the block end", 50, 40, "0123456789ABCDEF", 255, 9, "012345678"},
      {"cut at MaxLen", 50, 40, "0123456789", 4, 4, "0123"},
      {"only the length byte fits", 41, 40, "abc", 255, 0, ""},
      {"offset past the block", 40, 40, "abc", 255, 0, ""},
      {"negative offset", 50, -1, "abc", 255, 0, ""},
      {"more than 255 characters", 400, 0, std::string(300, 'x'), 255, 255, std::string(255, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<uint8_t> rec(static_cast<std::size_t>(c.RecSize) + 8, 0xEE);  // guard bytes after the block
    EXPECT_EQ(SetRecShortStr(rec.data(), c.RecSize, c.Offset, c.Text, c.MaxLen), c.Written);
    EXPECT_EQ(GetRecShortStr(rec.data(), c.RecSize, c.Offset), c.ReadBack);
    for (std::size_t i = static_cast<std::size_t>(c.RecSize); i < rec.size(); ++i) EXPECT_EQ(rec[i], 0xEE);
  }
}

TEST(VXRecUtlTest, ShortTextWithALengthPastTheBlockIsCutOnReading) {
  std::array<uint8_t, 44> rec{};
  rec[40] = 200;  // claims 200 characters, 3 are there
  rec[41] = 'a';
  rec[42] = 'b';
  rec[43] = 'c';
  EXPECT_EQ(GetRecShortStr(rec.data(), 44, 40), "abc");
  EXPECT_EQ(GetRecShortStr(nullptr, 44, 40), "");
}

}  // namespace
