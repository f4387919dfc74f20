// VXRecUtl: reading and writing the values of a record block — little-endian integers
// and date-times at byte offsets, the short text of a record name, and the 40-byte record
// header as a whole (offsets in VXRecTyp).
//
// The byte order is little-endian whatever the host's. The plain accessors take the
// caller's word that the block holds the bytes they touch; the short-text accessors get
// the block size and never read or write past it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "vexalib/objects/VXRecTyp.h"

namespace vexa::VXRecUtl {

namespace detail {

// Little-endian loads and stores of whole words; on a little-endian host a plain copy.
template <class T>
T LoadLE(const uint8_t* P) noexcept {
  T v;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, P, sizeof v);
  } else {
    uint64_t u = 0;
    for (int i = int(sizeof(T)) - 1; i >= 0; --i) u = (u << 8) | P[i];
    if constexpr (sizeof(T) == 8)
      v = std::bit_cast<T>(u);
    else
      v = static_cast<T>(u);
  }
  return v;
}

template <class T>
void StoreLE(uint8_t* P, T Value) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(P, &Value, sizeof Value);
  } else {
    uint64_t u;
    if constexpr (sizeof(T) == 8)
      u = std::bit_cast<uint64_t>(Value);
    else
      u = static_cast<std::make_unsigned_t<T>>(Value);
    for (std::size_t i = 0; i < sizeof(T); ++i, u >>= 8) P[i] = static_cast<uint8_t>(u & 0xFFu);
  }
}

}  // namespace detail

inline int32_t GetRecInt32(const uint8_t* Rec, int Offset) noexcept { return detail::LoadLE<int32_t>(Rec + Offset); }
inline void SetRecInt32(uint8_t* Rec, int Offset, int32_t Value) noexcept { detail::StoreLE(Rec + Offset, Value); }
inline uint32_t GetRecUInt32(const uint8_t* Rec, int Offset) noexcept { return detail::LoadLE<uint32_t>(Rec + Offset); }
inline void SetRecUInt32(uint8_t* Rec, int Offset, uint32_t Value) noexcept { detail::StoreLE(Rec + Offset, Value); }
// An 8-byte IEEE double (the date-times of the header).
inline double GetRecDouble(const uint8_t* Rec, int Offset) noexcept { return detail::LoadLE<double>(Rec + Offset); }
inline void SetRecDouble(uint8_t* Rec, int Offset, double Value) noexcept { detail::StoreLE(Rec + Offset, Value); }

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
