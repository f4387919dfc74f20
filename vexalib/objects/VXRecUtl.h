// VXRecUtl: reading and writing the values of a record block — little-endian integers
// and date-times at byte offsets, the short text of a record name, and the 40-byte record
// header as a whole (offsets in VXRecTyp).
//
// The byte order is little-endian whatever the host's. The plain accessors take the
// caller's word that the block holds the bytes they touch; the short-text accessors get
// the block size and never read or write past it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vexalib/objects/VXRecTyp.h"

namespace vexa::VXRecUtl {

int32_t GetRecInt32(const uint8_t* Rec, int Offset) noexcept;
void SetRecInt32(uint8_t* Rec, int Offset, int32_t Value) noexcept;
uint32_t GetRecUInt32(const uint8_t* Rec, int Offset) noexcept;
void SetRecUInt32(uint8_t* Rec, int Offset, uint32_t Value) noexcept;
// An 8-byte IEEE double (the date-times of the header).
double GetRecDouble(const uint8_t* Rec, int Offset) noexcept;
void SetRecDouble(uint8_t* Rec, int Offset, double Value) noexcept;

// The short text at Offset (length byte, then the characters) of a block of RecSize
// bytes; a length reaching past the block is cut at its end; "" when Offset is outside.
std::string GetRecShortStr(const uint8_t* Rec, int RecSize, int Offset);
// Writes AText as a short text of at most MaxLen (1..255) characters at Offset, cut so
// that it ends inside the block; nothing when not even the length byte fits. Returns the
// number of characters written.
int SetRecShortStr(uint8_t* Rec, int RecSize, int Offset, std::string_view AText, int MaxLen = 255) noexcept;

// The record header, decoded.
struct TVXRecHeader {
  VXRecTyp::TVXRecID RecID = 0;
  int32_t RecLen = 0;
  uint32_t Flags = 0;
  double CreateTime = 0;
  double ChangeTime = 0;
  int32_t DataLen = 0;
  int32_t FieldsLen = 0;
  int32_t Options = 0;
  friend bool operator==(const TVXRecHeader&, const TVXRecHeader&) = default;
};

// Decodes the 40 header bytes at Rec.
TVXRecHeader ReadVXRecHeader(const uint8_t* Rec) noexcept;
// Encodes AHeader into the 40 bytes at Rec.
void WriteVXRecHeader(uint8_t* Rec, const TVXRecHeader& AHeader) noexcept;

}  // namespace vexa::VXRecUtl
