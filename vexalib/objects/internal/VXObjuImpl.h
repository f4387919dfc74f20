// VXObjuImpl: what the files of the object core (VXObju*.cpp) share and nobody else sees:
// the per-class layout cache, the module's hidden globals and small conversions.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "vexalib/objects/VXObju.h"
#include "vexalib/objects/VXRecUtl.h"
#include "vexalib/platform/TypInfo.h"
#include "vexalib/util/Links.h"

namespace vexa::VXObju::Impl {

inline std::string Txt(const std::string& S) { return Links::GetTxt(S); }

// What the core keeps of a class's property list: where its fields start, its record
// length and its long-text fields. Built once per class.
struct TClassLayout {
  int FirstPropIndex = 0;
  int32_t MinRecLen = VXRecTyp::VXRecHeaderLen;
  std::vector<TypInfo::PPropInfo> LongStrings;
};
const TClassLayout& LayoutOf(System::TClass AClass);

// Pending record ID of a clone made through the class's factory (Clone sets it, the
// constructor takes it).
extern TVXRecID GPendingID;
extern bool GHasPendingID;

// The entry of an unregistered user while the users list is walked.
extern System::TObject GRemovedUser;

extern TVXObjUi* GUi;
extern TVXFKeeper* GKeeper;

// The handle table (never destroyed: objects that outlive the statics of this module may
// still go away).
std::unordered_map<int32_t, TVXObj*>& Handles();

// The place of a child with sort text Key among the first N children of List (in sort
// order): before the first whose GetSortStr is greater, else N. The search gallops from the
// front (FromEnd false) or from the back, so a place near that end costs a few comparisons.
std::size_t SortedPlace(const std::vector<TVXObj*>& List, std::size_t N, const std::string& Key, bool FromEnd);

// Reports the exception in flight through SysError, never throwing.
void ReportException(const char* AWhere) noexcept;

// The first file object (VXF) from From upwards, or none.
TVXObj* NearestFileObj(TVXObj* From);

// The shortest text that reads back as the same double, with the current decimal
// separator and the platform's exponent form ("1.5", "434.99999999999994", "1E20").
std::string ShortestFloatText(double X);

// The stored text of property PropIndex ("" when it cannot be read).
std::string StoredText(const System::TObject* Obj, int PropIndex);

inline bool IsOrdinalKind(TypInfo::TTypeKind K) {
  return K == TypInfo::tkInteger || K == TypInfo::tkChar || K == TypInfo::tkEnumeration || K == TypInfo::tkSet ||
         K == TypInfo::tkWChar;
}
inline bool IsTextKind(TypInfo::TTypeKind K) {
  return K == TypInfo::tkString || K == TypInfo::tkLString || K == TypInfo::tkWString;
}

// The header's values, little-endian at their offsets.
template <class T>
T LoadLE(const uint8_t* P) noexcept {
  if constexpr (std::is_same_v<T, int32_t>)
    return VXRecUtl::GetRecInt32(P, 0);
  else if constexpr (std::is_same_v<T, uint32_t>)
    return VXRecUtl::GetRecUInt32(P, 0);
  else
    return VXRecUtl::GetRecDouble(P, 0);
}

template <class T>
void StoreLE(uint8_t* P, T V) noexcept {
  if constexpr (std::is_same_v<T, int32_t>)
    VXRecUtl::SetRecInt32(P, 0, V);
  else if constexpr (std::is_same_v<T, uint32_t>)
    VXRecUtl::SetRecUInt32(P, 0, V);
  else
    VXRecUtl::SetRecDouble(P, 0, V);
}

}  // namespace vexa::VXObju::Impl
