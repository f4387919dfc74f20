#include "vexalib/objects/VXRecUtl.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vexa::VXRecUtl {

using namespace VXRecTyp;

namespace {

uint64_t GetLE(const uint8_t* P, int Count) noexcept {
  uint64_t v = 0;
  for (int i = Count - 1; i >= 0; --i) v = (v << 8) | P[i];
  return v;
}

void SetLE(uint8_t* P, int Count, uint64_t Value) noexcept {
  for (int i = 0; i < Count; ++i) {
    P[i] = static_cast<uint8_t>(Value & 0xFFu);
    Value >>= 8;
  }
}

}  // namespace

int32_t GetRecInt32(const uint8_t* Rec, int Offset) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(GetLE(Rec + Offset, 4)));
}

void SetRecInt32(uint8_t* Rec, int Offset, int32_t Value) noexcept {
  SetLE(Rec + Offset, 4, static_cast<uint32_t>(Value));
}

uint32_t GetRecUInt32(const uint8_t* Rec, int Offset) noexcept {
  return static_cast<uint32_t>(GetLE(Rec + Offset, 4));
}

void SetRecUInt32(uint8_t* Rec, int Offset, uint32_t Value) noexcept { SetLE(Rec + Offset, 4, Value); }

double GetRecDouble(const uint8_t* Rec, int Offset) noexcept {
  return std::bit_cast<double>(GetLE(Rec + Offset, 8));
}

void SetRecDouble(uint8_t* Rec, int Offset, double Value) noexcept {
  SetLE(Rec + Offset, 8, std::bit_cast<uint64_t>(Value));
}

std::string GetRecShortStr(const uint8_t* Rec, int RecSize, int Offset) {
  if (!Rec || Offset < 0 || Offset >= RecSize) return {};
  const int len = std::min<int>(Rec[Offset], RecSize - Offset - 1);
  return std::string(reinterpret_cast<const char*>(Rec + Offset + 1), static_cast<std::size_t>(len));
}

int SetRecShortStr(uint8_t* Rec, int RecSize, int Offset, std::string_view AText, int MaxLen) noexcept {
  if (!Rec || Offset < 0 || Offset >= RecSize) return 0;
  MaxLen = std::clamp(MaxLen, 1, 255);
  const int len = std::min({static_cast<int>(std::min<std::size_t>(AText.size(), 255)), MaxLen, RecSize - Offset - 1});
  Rec[Offset] = static_cast<uint8_t>(len);
  if (len > 0) std::memcpy(Rec + Offset + 1, AText.data(), static_cast<std::size_t>(len));
  return len;
}

TVXRecHeader ReadVXRecHeader(const uint8_t* Rec) noexcept {
  TVXRecHeader h;
  h.RecID = GetRecInt32(Rec, rhRecID);
  h.RecLen = GetRecInt32(Rec, rhRecLen);
  h.Flags = GetRecUInt32(Rec, rhFlags);
  h.CreateTime = GetRecDouble(Rec, rhCreateTime);
  h.ChangeTime = GetRecDouble(Rec, rhChangeTime);
  h.DataLen = GetRecInt32(Rec, rhDataLen);
  h.FieldsLen = GetRecInt32(Rec, rhFieldsLen);
  h.Options = GetRecInt32(Rec, rhOptions);
  return h;
}

void WriteVXRecHeader(uint8_t* Rec, const TVXRecHeader& AHeader) noexcept {
  SetRecInt32(Rec, rhRecID, AHeader.RecID);
  SetRecInt32(Rec, rhRecLen, AHeader.RecLen);
  SetRecUInt32(Rec, rhFlags, AHeader.Flags);
  SetRecDouble(Rec, rhCreateTime, AHeader.CreateTime);
  SetRecDouble(Rec, rhChangeTime, AHeader.ChangeTime);
  SetRecInt32(Rec, rhDataLen, AHeader.DataLen);
  SetRecInt32(Rec, rhFieldsLen, AHeader.FieldsLen);
  SetRecInt32(Rec, rhOptions, AHeader.Options);
}

}  // namespace vexa::VXRecUtl
