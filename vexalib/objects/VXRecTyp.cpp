#include "vexalib/objects/VXRecTyp.h"

namespace vexa::VXRecTyp {

std::string VXRecIDToStr(TVXRecID AID) {
  const auto id = static_cast<uint32_t>(AID);
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((id >> (8 * i)) & 0xFFu);
  return s;
}

std::string VXRecIDToStrStrip(TVXRecID AID) {
  std::string s = VXRecIDToStr(AID);
  if (s.back() == '\0') s.pop_back();
  return s;
}

std::string VXRecDefFileExt(TVXRecID AID) { return "." + VXRecIDToStrStrip(AID).substr(0, 3); }

std::string VXRecDefFileName(TVXRecID AID) { return VXRecIDToStrStrip(AID) + VXRecDefFileExt(AID); }

}  // namespace vexa::VXRecTyp
