#include "vexalib/platform/TypInfo.h"

#include <cmath>
#include <mutex>

namespace vexa::System {

const TypInfo::TPropList& TClassInfo::BuildProps() const {
  std::call_once(FPropsOnce, [this] {
    auto list = std::make_unique<TypInfo::TPropList>();
    if (Parent) {
      const TypInfo::TPropList& inherited = Parent->Props();
      list->FItems = inherited.FItems;
      list->FByName = inherited.FByName;
      list->FMethods = inherited.FMethods;
    }
    if (Declare) Declare(*list, this);
    for (TypInfo::TPropInfo& p : list->FOwn) {
      if (list->FByName.count(p.Name))
        throw TypInfo::EPropertyError("Duplicate published property " + p.Name + " in " + Name);
      p.Index = list->Count();
      list->FByName.emplace(p.Name, p.Index);
      list->FItems.push_back(&p);
    }
    for (TypInfo::TMethodInfo& m : list->FOwnMethods) list->FMethods.push_back(&m);
    FProps = std::move(list);
    FPropsReady.store(FProps.get(), std::memory_order_release);
  });
  return *FProps;
}

TClassInfo::TCode TClassInfo::MethodAddress(std::string_view AName) const {
  TypInfo::PMethodInfo m = Props().FindMethod(AName);
  return m ? m->Code : nullptr;
}

std::string TClassInfo::MethodName(TCode ACode) const {
  TypInfo::PMethodInfo m = Props().FindMethod(ACode);
  return m ? m->Name : std::string();
}

}  // namespace vexa::System

namespace vexa::TypInfo {

PPropInfo TPropList::Find(std::string_view AName) const noexcept {
  auto it = FByName.find(AName);
  return it == FByName.end() ? nullptr : FItems[static_cast<std::size_t>(it->second)];
}

int TPropList::IndexOf(std::string_view AName) const noexcept {
  auto it = FByName.find(AName);
  return it == FByName.end() ? -1 : it->second;
}

namespace {
bool SameAsciiText(std::string_view A, std::string_view B) noexcept {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}
}  // namespace

PMethodInfo TPropList::FindMethod(std::string_view AName) const noexcept {
  for (auto it = FMethods.rbegin(); it != FMethods.rend(); ++it)
    if (SameAsciiText((*it)->Name, AName)) return *it;
  return nullptr;
}

PMethodInfo TPropList::FindMethod(System::TCodePtr ACode) const noexcept {
  if (!ACode) return nullptr;
  for (auto it = FMethods.rbegin(); it != FMethods.rend(); ++it)
    if ((*it)->Code == ACode) return *it;
  return nullptr;
}

TMethodInfo& TPropDeclBase::NewMethod(std::string_view AName) {
  TMethodInfo& m = FOut.FOwnMethods.emplace_back();
  m.Name = std::string(AName);
  m.DeclaringClass = FClass;
  return m;
}

TPropInfo& TPropDeclBase::NewEntry(std::string_view AName) {
  TPropInfo& p = FOut.FOwn.emplace_back();
  p.Name = std::string(AName);
  p.DeclaringClass = FClass;
  return p;
}

namespace {
const char* KindName(TTypeKind AKind) {
  static const char* const names[] = {"unknown", "integer", "character", "enumeration", "float",
                                      "short string", "set", "class", "method", "wide character",
                                      "long string", "wide string", "variant", "array", "record",
                                      "interface", "64-bit integer", "dynamic array"};
  return AKind <= tkDynArray ? names[AKind] : "unknown";
}
}  // namespace

void RaiseWrongKind(PPropInfo AProp, const char* AAccess) {
  throw EPropertyError("Property " + AProp->Name + " is of kind " + KindName(AProp->Kind()) + ", not " +
                       AAccess);
}

void RaiseReadOnly(PPropInfo AProp) { throw EPropertyError("Property " + AProp->Name + " is read-only"); }

void SetObjectProp(TObject* AObject, PPropInfo AProp, TObject* AValue) {
  if (!AProp->SetObject) AProp->GetObject ? RaiseReadOnly(AProp) : RaiseWrongKind(AProp, "class");
  if (AValue && AProp->PropType->ClassType && !AValue->InheritsFrom(AProp->PropType->ClassType))
    throw EPropertyError("Invalid property value: " + AValue->ClassName() + " is not a " +
                         AProp->PropType->ClassType->Name);
  AProp->SetObject(AObject, AValue);
}

std::string GetEnumName(PTypeInfo AType, int AValue) {
  if (AType->Kind != tkEnumeration || AValue < AType->MinValue || AValue > AType->MaxValue) return "";
  return AType->EnumNames[static_cast<std::size_t>(AValue - AType->MinValue)];
}

int GetEnumValue(PTypeInfo AType, std::string_view AName) {
  if (AType->Kind != tkEnumeration) return -1;
  for (std::size_t i = 0; i < AType->EnumNames.size(); ++i)
    if (AType->EnumNames[i] == AName) return AType->MinValue + static_cast<int>(i);
  return -1;
}

namespace {
// Type infos live as long as the process; they are kept here so that they are released
// in one place at exit.
std::deque<TTypeInfo>& TypeStore() {
  static std::deque<TTypeInfo> store;
  return store;
}
std::mutex& TypeStoreLock() {
  static std::mutex lock;
  return lock;
}
TTypeInfo& NewType(TTypeKind AKind, std::string AName) {
  std::lock_guard<std::mutex> guard(TypeStoreLock());
  TTypeInfo& t = TypeStore().emplace_back();
  t.Kind = AKind;
  t.Name = std::move(AName);
  return t;
}

TOrdType OrdTypeForCount(std::size_t ACount) {
  return ACount <= 256 ? otUByte : ACount <= 65536 ? otUWord : otSLong;
}
}  // namespace

const TTypeInfo* MakeEnumTypeInfo(const char* AName, const char* ANameList) {
  std::vector<std::string> names;
  std::string cur;
  auto flush = [&] {
    std::size_t b = cur.find_first_not_of(" \t\r\n");
    std::size_t e = cur.find_last_not_of(" \t\r\n");
    if (b != std::string::npos) names.push_back(cur.substr(b, e - b + 1));
    cur.clear();
  };
  for (const char* p = ANameList; *p; ++p) {
    if (*p == ',')
      flush();
    else
      cur += *p;
  }
  flush();
  TTypeInfo& t = NewType(tkEnumeration, AName);
  t.OrdType = OrdTypeForCount(names.size());
  t.MinValue = 0;
  t.MaxValue = static_cast<int32_t>(names.size()) - 1;
  t.EnumNames = std::move(names);
  return &t;
}

namespace detail {

const TTypeInfo* MakeOrdinalType(TTypeKind AKind, const char* AName, TOrdType AOrd, int32_t AMin, int32_t AMax) {
  TTypeInfo& t = NewType(AKind, AName);
  t.OrdType = AOrd;
  t.MinValue = AMin;
  t.MaxValue = AMax;
  return &t;
}

const TTypeInfo* MakeSubrangeType(int32_t AMin, int32_t AMax) {
  TOrdType ord = AMin >= 0 ? (AMax <= 255 ? otUByte : AMax <= 65535 ? otUWord : otSLong)
                           : (AMin >= -128 && AMax <= 127 ? otSByte : AMin >= -32768 && AMax <= 32767 ? otSWord : otSLong);
  return MakeOrdinalType(tkInteger, "Subrange", ord, AMin, AMax);
}

const TTypeInfo* MakeSetType(const char* AName, const TTypeInfo* AElement) {
  TTypeInfo& t = NewType(tkSet, AName);
  int64_t count = int64_t(AElement->MaxValue) - AElement->MinValue + 1;
  t.OrdType = count <= 8 ? otUByte : count <= 16 ? otUWord : otSLong;
  t.CompType = AElement;
  return &t;
}

const TTypeInfo* MakeFloatType(const char* AName, TFloatType AFloat) {
  TTypeInfo& t = NewType(tkFloat, AName);
  t.FloatType = AFloat;
  return &t;
}

const TTypeInfo* MakeShortStringType(uint8_t AMaxLength) {
  TTypeInfo& t = NewType(tkString, "string[" + std::to_string(AMaxLength) + "]");
  t.MaxLength = AMaxLength;
  return &t;
}

const TTypeInfo* MakeSimpleType(TTypeKind AKind, const char* AName) { return &NewType(AKind, AName); }

const TTypeInfo* MakeClassType(TClass AClass) {
  TTypeInfo& t = NewType(tkClass, AClass->Name);
  t.ClassType = AClass;
  return &t;
}

const TTypeInfo* BooleanType() {
  static const TTypeInfo* info = MakeEnumTypeInfo("Boolean", "False, True");
  return info;
}

int64_t RoundToInt64(long double AValue) noexcept {
  if (std::isnan(AValue)) return 0;
  if (AValue >= 9223372036854775807.0L) return INT64_MAX;
  if (AValue <= -9223372036854775808.0L) return INT64_MIN;
  return std::llrint(AValue);  // the current rounding mode (by default halves to even); in range here
}

}  // namespace detail
}  // namespace vexa::TypInfo
