#include "vexalib/util/Compareu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace vexa::Compareu;
using Bytes = std::vector<uint8_t>;

TEST(CompareuCompareRec, LastByteDecidesFirstAndBytesAreUnsigned) {
  struct Case {
    Bytes A, B;
    int Expected;
  };
  const Case Cases[] = {
      {{0x01, 0x02}, {0x02, 0x01}, 1},    // the last byte decides first
      {{0x02, 0x01}, {0x01, 0x02}, -1},
      {{0xFF, 0x00}, {0x00, 0x01}, -1},   // a large first byte does not outweigh the last
      {{0x05, 0x07}, {0x06, 0x07}, -1},   // equal last bytes: the one before decides
      {{0x80}, {0x7F}, 1},                // unsigned: 0x80 is 128, not -128
      {{0x00}, {0xFF}, -1},
      {{1, 2, 3}, {1, 2, 3}, 0},
      {{}, {}, 0},                        // Size 0: equal
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(CompareRec(C.A.data(), C.B.data(), static_cast<uint16_t>(C.A.size())), C.Expected)
        << ::testing::PrintToString(C.A) << " vs " << ::testing::PrintToString(C.B);
  }
}

TEST(CompareuCompareRec, OnlySizeBytesCount) {
  const Bytes A = {1, 2, 9};
  const Bytes B = {1, 2, 0};
  EXPECT_EQ(CompareRec(A.data(), B.data(), 2), 0);
  EXPECT_EQ(CompareRec(A.data(), B.data(), 3), 1);
}

TEST(CompareuCompareRec, LittleEndianUnsignedNumbersCompareByValue) {
  const uint32_t Values[] = {0, 1, 255, 256, 0x00FF00FF, 0x01000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  for (uint32_t X : Values)
    for (uint32_t Y : Values) {
      uint8_t A[4], B[4];
      for (int I = 0; I < 4; ++I) {  // little-endian whatever the host's order
        A[I] = static_cast<uint8_t>(X >> (8 * I));
        B[I] = static_cast<uint8_t>(Y >> (8 * I));
      }
      EXPECT_EQ(CompareRec(A, B, 4), (X > Y) - (X < Y)) << X << " vs " << Y;
    }
}

TEST(CompareuHasAllBytesEqualTo, Cases) {
  struct Case {
    Bytes Buf;
    uint16_t Count;
    uint8_t Value;
    bool Expected;
  };
  const Case Cases[] = {
      {{}, 0, 0x00, true},                    // Count 0: true
      {{7}, 0, 0x00, true},
      {{0, 0, 0}, 3, 0x00, true},
      {{0xFF, 0xFF}, 2, 0xFF, true},
      {{0, 0, 1}, 3, 0x00, false},            // the last byte counts
      {{1, 0, 0}, 3, 0x00, false},            // and the first
      {{0, 0, 1}, 2, 0x00, true},             // bytes beyond Count do not
      {{0x7F}, 1, 0xFF, false},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(HasAllBytesEqualTo(C.Buf.data(), C.Count, C.Value), C.Expected)
        << ::testing::PrintToString(C.Buf) << " count " << C.Count << " value " << int(C.Value);
}

TEST(CompareuHasAllBytesEqualTo, CountsUpTo65535Bytes) {
  std::vector<uint8_t> Buf(65535, 0xAA);
  EXPECT_TRUE(HasAllBytesEqualTo(Buf.data(), 65535, 0xAA));
  Buf.back() = 0;
  EXPECT_FALSE(HasAllBytesEqualTo(Buf.data(), 65535, 0xAA));
  EXPECT_TRUE(HasAllBytesEqualTo(Buf.data(), 65534, 0xAA));
}

}  // namespace
