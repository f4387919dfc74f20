#include "vexalib/objects/VXRecUtl.h"

#include <algorithm>
#include <cstring>

namespace vexa::VXRecUtl {

using namespace VXRecTyp;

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
