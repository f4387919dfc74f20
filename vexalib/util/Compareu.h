// Compareu: byte-wise comparison of records.
//
// CompareRec reads the blocks from the last byte towards the first, so blocks that hold
// little-endian unsigned numbers compare by value.
#pragma once

#include <cstdint>

namespace vexa::Compareu {

// -1, 0 or 1 as the Size bytes at A are smaller than, equal to or larger than those at
// B, compared as unsigned bytes from the last one towards the first.
int CompareRec(const void* A, const void* B, uint16_t Size);
// True when each of the Count bytes at Buf equals Value; true for Count 0.
bool HasAllBytesEqualTo(const void* Buf, uint16_t Count, uint8_t Value);

}  // namespace vexa::Compareu
