#include "vexalib/util/BinHex.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "vexalib/platform/SysUtils.h"

namespace {

using namespace vexa;
using namespace vexa::BinHex;

// Runs F and checks that it raises the platform's range error.
template <class F>
void ExpectRangeError(F&& Fn) {
  try {
    Fn();
    ADD_FAILURE() << "no range error";
  } catch (const SysUtils::ERangeError& E) {
    EXPECT_EQ(E.Message(), "Range check error");
  }
}

TEST(BinHexText, HexCharsAreDigitsAndBothLetterCases) {
  std::string All;
  for (int C = 0; C < 256; ++C)
    if (IsHexChar(static_cast<char>(C))) All += static_cast<char>(C);
  EXPECT_EQ(All, "0123456789ABCDEFabcdef");
}

TEST(BinHexText, NumbersAreWrittenWithFixedUpperCaseDigits) {
  EXPECT_EQ(ByteToHex(0x0A), "0A");
  EXPECT_EQ(ByteToHex(0xFF), "FF");
  EXPECT_EQ(wordtohex(0x00AB), "00AB");
  EXPECT_EQ(wordtohex(0xBEEF), "BEEF");
  EXPECT_EQ(longtohex(0x12AB00CD), "12AB00CD");
  EXPECT_EQ(longtohex(-1), "FFFFFFFF");
  EXPECT_EQ(longtohex(INT32_MIN), "80000000");
}

TEST(BinHexText, HexTextIsReadAndCutToTheWidth) {
  struct Case {
    const char* Text;
    int32_t Long;
    uint16_t Word;
  };
  const Case Cases[] = {
      {"0", 0, 0},
      {"ff", 255, 255},
      {"  1aB  ", 0x1AB, 0x1AB},
      {"\t7F\r\n", 0x7F, 0x7F},
      {"12345", 0x12345, 0x2345},
      {"FFFFFFFF", -1, 0xFFFF},
      {"80000000", INT32_MIN, 0},
      {"000000000000001", 1, 1},  // leading zeros add no bits
      // Not hex numbers: 0.
      {"", 0, 0},
      {"   ", 0, 0},
      {"G1", 0, 0},
      {"1 2", 0, 0},
      {"$10", 0, 0},
      {"-1", 0, 0},
      {"+1", 0, 0},
      {"0x10", 0, 0},
      {"100000000", 0, 0},  // more than 32 bits
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(hextolong(C.Text), C.Long);
    EXPECT_EQ(hextoword(C.Text), C.Word);
    std::string H = C.Text;
    if (H.size() <= 8) {
      EXPECT_EQ(hextobyte(H), static_cast<uint8_t>(C.Long));
    }
  }
}

TEST(BinHexText, HexToByteTrimsItsArgumentAndReadsOnlyEightCharacters) {
  std::string H = " 1F ";
  EXPECT_EQ(hextobyte(H), 0x1F);
  EXPECT_EQ(H, "1F");
  H = "0000000123";  // the first eight characters are "00000001"
  EXPECT_EQ(hextobyte(H), 1);
  EXPECT_EQ(H, "00000001");
  H = "1FF";
  EXPECT_EQ(hextobyte(H), 0xFF);
}

TEST(BinHexText, StringToHexAndBackRoundTripsEveryByte) {
  EXPECT_EQ(StringToHex("abc"), "616263");
  EXPECT_EQ(StringToHex(""), "");
  std::string All;
  for (int C = 0; C < 255; ++C) All += static_cast<char>(C + 1);
  All[10] = '\0';
  const std::string Hex = StringToHex(All);
  ASSERT_EQ(Hex.size(), 510u);
  EXPECT_EQ(Hex.substr(0, 6), "010203");
  EXPECT_EQ(Hex.substr(20, 2), "00");
  EXPECT_EQ(Hex.substr(508), "FF");
  EXPECT_EQ(HexToString(Hex), All);
}

TEST(BinHexText, HexToStringDecodesPairsIgnoresAnOddDigitAndReadsBadPairsAsZero) {
  EXPECT_EQ(HexToString("41424"), "AB");
  EXPECT_EQ(HexToString("4a6B"), "Jk");
  EXPECT_EQ(HexToString("4"), "");
  EXPECT_EQ(HexToString(""), "");
  EXPECT_EQ(HexToString("41ZZ42"), std::string("A\0B", 3));
  EXPECT_EQ(HexToString(" 1"), "\x01");  // a pair is trimmed before it is read
}

TEST(BinHexText, TextLimitsRaiseRangeErrors) {
  EXPECT_EQ(StringToHex(std::string(255, 'x')).size(), 510u);
  ExpectRangeError([] { StringToHex(std::string(256, 'x')); });

  // 255 pairs, with or without a final odd digit, decode; 256 pairs do not.
  EXPECT_EQ(HexToString(std::string(510, '4')), std::string(255, 'D'));
  EXPECT_EQ(HexToString(std::string(511, '4')), std::string(255, 'D'));
  ExpectRangeError([] { HexToString(std::string(512, '4')); });

  std::array<unsigned char, 300> Rec{};
  Rec.fill(0x5A);
  ExpectRangeError([&] { HexToRec(std::string(512, '4'), Rec.data(), 300); });
  EXPECT_EQ(Rec[0], 0x5A);  // nothing written
  ExpectRangeError([&] { HexToRec("41", Rec.data(), -1); });
  ExpectRangeError([&] { RecToHex(Rec.data(), 256); });
  ExpectRangeError([&] { RecToHex(Rec.data(), -1); });
}

TEST(BinHexRecords, RecToHexWritesTheFirstSizeBytes) {
  const unsigned char Rec[] = {0x00, 0x7F, 0x80, 0xFF, 0x12};
  EXPECT_EQ(RecToHex(Rec, 4), "007F80FF");
  EXPECT_EQ(RecToHex(Rec, 0), "");
  EXPECT_EQ(RecToHex(nullptr, 0), "");
  std::array<unsigned char, 255> Big{};
  Big[254] = 0xAB;
  const std::string Hex = RecToHex(Big.data(), 255);
  EXPECT_EQ(Hex.size(), 510u);
  EXPECT_EQ(Hex.substr(506), "00AB");
}

TEST(BinHexRecords, HexToRecCopiesAtMostSizeBytesAndLeavesTheRest) {
  struct Case {
    const char* Hex;
    int32_t Size;
    std::array<unsigned char, 4> Expected;
  };
  const Case Cases[] = {
      {"0102", 4, {0x01, 0x02, 0xEE, 0xEE}},   // shorter text: the rest untouched
      {"01020304", 2, {0x01, 0x02, 0xEE, 0xEE}},  // shorter size: cut
      {"0102030", 4, {0x01, 0x02, 0x03, 0xEE}},  // odd digit ignored
      {"01020304", 0, {0xEE, 0xEE, 0xEE, 0xEE}},
      {"", 4, {0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Hex);
    std::array<unsigned char, 4> Rec;
    Rec.fill(0xEE);
    EXPECT_TRUE(HexToRec(C.Hex, Rec.data(), C.Size));
    EXPECT_EQ(Rec, C.Expected);
  }
}

TEST(BinHexBits, BinaryTextIsMostSignificantFirst) {
  EXPECT_EQ(bin(0), "00000000");
  EXPECT_EQ(bin(0x81), "10000001");
  EXPECT_EQ(bin(0x0A), "00001010");
  EXPECT_EQ(LongToBin(5, 3), "101");
  EXPECT_EQ(LongToBin(5, 1), "1");
  EXPECT_EQ(LongToBin(0x1F0, 4), "0000");
  EXPECT_EQ(LongToBin(-1, 32), std::string(32, '1'));
  EXPECT_EQ(LongToBin(INT32_MIN, 0), "1" + std::string(31, '0'));  // 0 means 32
  ExpectRangeError([] { LongToBin(1, 33); });
  ExpectRangeError([] { LongToBin(1, -1); });
}

TEST(BinHexBits, SingleBitsOfAByte) {
  for (int32_t Bit = 0; Bit < 8; ++Bit) {
    SCOPED_TRACE(Bit);
    const auto Mask = static_cast<uint8_t>(1u << Bit);
    uint8_t B = 0;
    SetBitInByte(B, Bit, true);
    EXPECT_EQ(B, Mask);
    EXPECT_TRUE(GetBitInByte(B, Bit));
    EXPECT_TRUE(BitOn(Bit, B));
    EXPECT_FALSE(GetBitInByte(B, (Bit + 1) % 8));
    B = 0xFF;
    SetBitInByte(B, Bit, false);
    EXPECT_EQ(B, static_cast<uint8_t>(~Mask));
    EXPECT_FALSE(BitOn(Bit, B));

    // SetBit sets only for the value 1.
    B = 0;
    SetBit(Bit, 1, B);
    EXPECT_EQ(B, Mask);
    SetBit(Bit, 2, B);
    EXPECT_EQ(B, 0);
    B = 0xFF;
    SetBit(Bit, 0, B);
    EXPECT_EQ(B, static_cast<uint8_t>(~Mask));
  }
}

TEST(BinHexBits, BitNumbersOutsideTheByteRaiseAndChangeNothing) {
  for (int32_t Bit : {8, 31, 32, -1}) {
    SCOPED_TRACE(Bit);
    uint8_t B = 0x5A;
    ExpectRangeError([&] { SetBit(Bit, 1, B); });
    ExpectRangeError([&] { SetBitInByte(B, Bit, false); });
    ExpectRangeError([&] { BitOn(Bit, B); });
    ExpectRangeError([&] { GetBitInByte(B, Bit); });
    EXPECT_EQ(B, 0x5A);
  }
}

TEST(BinHexBits, SetBitsInByteReplacesOnlyTheMaskedBits) {
  uint8_t B = 0b1010'1010;
  SetBitsInByte(B, 0b0000'1111, 0b1111'0101);
  EXPECT_EQ(B, 0b1010'0101);
  SetBitsInByte(B, 0, 0xFF);
  EXPECT_EQ(B, 0b1010'0101);
  SetBitsInByte(B, 0xFF, 0x3C);
  EXPECT_EQ(B, 0x3C);
}

TEST(BinHexBits, BitsOfAByteArrayCountFromTheFirstByte) {
  std::array<uint8_t, 8192> Buf{};
  SetBitInByteArray(Buf.data(), 0, true);
  SetBitInByteArray(Buf.data(), 9, true);
  SetBitInByteArray(Buf.data(), 65535, true);
  EXPECT_EQ(Buf[0], 0x01);
  EXPECT_EQ(Buf[1], 0x02);
  EXPECT_EQ(Buf[8191], 0x80);
  EXPECT_TRUE(GetBitInByteArray(Buf.data(), 9));
  EXPECT_FALSE(GetBitInByteArray(Buf.data(), 8));
  EXPECT_TRUE(GetBitInByteArray(Buf.data(), 65535));
  SetBitInByteArray(Buf.data(), 9, false);
  EXPECT_EQ(Buf[1], 0x00);
  ExpectRangeError([&] { SetBitInByteArray(Buf.data(), 65536, true); });
  ExpectRangeError([&] { GetBitInByteArray(Buf.data(), -1); });
}

TEST(BinHexFlags, FlagsSetClearTestAndToggle) {
  uint16_t Flags = 0x0101;
  SetFlag(0x8002, Flags, true);
  EXPECT_EQ(Flags, 0x8103);
  SetFlag(0x0103, Flags, false);
  EXPECT_EQ(Flags, 0x8000);
  EXPECT_TRUE(IsFlagSet(Flags, 0x8001));  // any of the bits
  EXPECT_FALSE(IsFlagSet(Flags, 0x0001));
  EXPECT_FALSE(IsFlagSet(Flags, 0));
  ToggleFlag(0x8001, Flags);
  EXPECT_EQ(Flags, 0x0001);
  ToggleFlag(0x8001, Flags);
  EXPECT_EQ(Flags, 0x8000);
}

}  // namespace
