// TypInfo: run-time type information of published properties.
//
// A class publishes properties with a static DeclareProps function, one line each:
//
//   class TSample : public Classes::TComponent {
//     VX_CLASS(TSample, Classes::TComponent);
//    public:
//     int32_t FA = 0;
//     static void DeclareProps(TypInfo::TPropDecl<TSample>& p) {
//       p.Prop<&TSample::FA>("A");                              // a data member
//       p.Prop<&TSample::GetB, &TSample::SetB>("B");            // a getter/setter pair
//       p.Method<&TSample::BClick>("BClick");                     // a published method
//     }
//   };
//
// The kind and the type details are deduced from the member's C++ type. Every accessor is
// resolved at registration into a plain function pointer, so reading or writing a
// property costs one indirect call. A class's list holds the inherited properties first,
// then its own in declaration order; an entry keeps the same index in every descendant.
// Published methods are the handlers that event properties can be bound to by name (form
// files name them); TClassInfo::MethodAddress / MethodName look them up.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "vexalib/platform/System.h"

namespace vexa::TypInfo {

using System::TClass;
using System::TMethod;
using System::TObject;

// Type kinds; the numbers appear in error messages and must not change.
enum TTypeKind : uint8_t {
  tkUnknown = 0,
  tkInteger = 1,
  tkChar = 2,
  tkEnumeration = 3,
  tkFloat = 4,
  tkString = 5,
  tkSet = 6,
  tkClass = 7,
  tkMethod = 8,
  tkWChar = 9,
  tkLString = 10,
  tkWString = 11,
  tkVariant = 12,
  tkArray = 13,
  tkRecord = 14,
  tkInterface = 15,
  tkInt64 = 16,
  tkDynArray = 17,
};

// Ordinal widths.
enum TOrdType : uint8_t { otSByte = 0, otUByte = 1, otSWord = 2, otUWord = 3, otSLong = 4 };

// Float types.
enum TFloatType : uint8_t { ftSingle = 0, ftDouble = 1, ftExtended = 2, ftComp = 3, ftCurr = 4 };

// The type details of a property.
struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  std::string Name;
  // Ordinal kinds: width and value range. Enumerations: the value names, lowest first.
  TOrdType OrdType = otSLong;
  int32_t MinValue = 0;
  int32_t MaxValue = 0;
  std::vector<std::string> EnumNames;
  // Sets: the element type (an enumeration or an integer subrange).
  const TTypeInfo* CompType = nullptr;
  // Floats.
  TFloatType FloatType = ftDouble;
  // Short strings: the capacity N of string[N].
  uint8_t MaxLength = 0;
  // Classes: the class of the referenced object.
  TClass ClassType = nullptr;
};
using PTypeInfo = const TTypeInfo*;

// The entry of one published property. Only the accessors of its kind are set.
struct TPropInfo {
  std::string Name;
  PTypeInfo PropType = nullptr;
  int Index = 0;               // position in the property list of its class and descendants
  TClass DeclaringClass = nullptr;
  int32_t (*GetOrd)(const TObject*) = nullptr;
  void (*SetOrd)(TObject*, int32_t) = nullptr;
  // Writes the ordinal value at the pointer as 4 bytes, little-endian; the binary form of a
  // narrower type is the first 1 or 2 of them.
  void (*GetOrdBinary)(const TObject*, uint8_t*) = nullptr;
  long double (*GetFloat)(const TObject*) = nullptr;
  void (*SetFloat)(TObject*, long double) = nullptr;
  // Sets a float from its binary form (4, 8 or 10 bytes, the 8-byte integer of comp and
  // the scaled 8-byte integer of currency, little-endian) straight into the member's type.
  void (*SetFloatBinary)(TObject*, const uint8_t*) = nullptr;
  // The mirror of SetFloatBinary: writes the float's binary form at the pointer straight
  // from the member's type, without a long double between.
  void (*GetFloatBinary)(const TObject*, uint8_t*) = nullptr;
  std::string (*GetStr)(const TObject*) = nullptr;
  // The characters of a text field in place, without a copy (a field of std::string or a
  // short string); null for other text properties, which GetStr reads.
  std::string_view (*GetStrView)(const TObject*) = nullptr;
  // Writes a short string's binary form at the pointer (the length byte, the characters
  // and zero filler: N + 1 bytes) without a std::string between; set for every short-string
  // property, a getter that returns its value included.
  void (*GetShortStrBinary)(const TObject*, uint8_t*) = nullptr;
  void (*SetStr)(TObject*, const std::string&) = nullptr;
  // The mirror of GetShortStrBinary: sets a short string from its N + 1 bytes (a length
  // byte above N takes N characters) without a std::string between.
  void (*SetShortStrBinary)(TObject*, const uint8_t*) = nullptr;
  // Sets a text field of std::string from characters in place, copied once into the
  // member; null for other text properties, which SetStr sets.
  void (*SetStrView)(TObject*, std::string_view) = nullptr;
  TMethod (*GetMethod)(const TObject*) = nullptr;
  void (*SetMethod)(TObject*, const TMethod&) = nullptr;
  TObject* (*GetObject)(const TObject*) = nullptr;
  void (*SetObject)(TObject*, TObject*) = nullptr;

  TTypeKind Kind() const noexcept { return PropType->Kind; }
  bool Writable() const noexcept { return SetOrd || SetFloat || SetStr || SetMethod || SetObject; }
};
using PPropInfo = const TPropInfo*;

// Raised when a property is used through an accessor of another kind, or written when it
// is read-only.
VX_EXCEPTION(EPropertyError, System::Exception);

// A published method: a member function of the class that an event property can be bound
// to by its name (a form's handlers, found when a form file is read).
struct TMethodInfo {
  std::string Name;
  System::TCodePtr Code = nullptr;   // the event thunk of the member function
  PTypeInfo EventType = nullptr;     // the type info of the event the thunk serves
  void* (*Data)(TObject*) = nullptr;  // the object as the thunk expects it
  TClass DeclaringClass = nullptr;
  // The event of this method bound to AObject (an instance of DeclaringClass).
  TMethod Bind(TObject* AObject) const { return TMethod{Code, Data(AObject)}; }
};
using PMethodInfo = const TMethodInfo*;

// A class's full property list.
class TPropList {
 public:
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  PPropInfo operator[](int AIndex) const noexcept { return FItems[static_cast<std::size_t>(AIndex)]; }
  // The entry at AIndex, or null when AIndex is outside the list.
  PPropInfo At(int AIndex) const noexcept {
    return AIndex >= 0 && AIndex < Count() ? FItems[static_cast<std::size_t>(AIndex)] : nullptr;
  }
  // The entry named exactly AName, or null.
  PPropInfo Find(std::string_view AName) const noexcept;
  // The index of the entry named exactly AName, or -1.
  int IndexOf(std::string_view AName) const noexcept;
  auto begin() const noexcept { return FItems.begin(); }
  auto end() const noexcept { return FItems.end(); }

  // Published methods, inherited first.
  int MethodCount() const noexcept { return static_cast<int>(FMethods.size()); }
  PMethodInfo Method(int AIndex) const noexcept { return FMethods[static_cast<std::size_t>(AIndex)]; }
  // The method named AName (ignoring ASCII case; a descendant's hides an ancestor's), or null.
  PMethodInfo FindMethod(std::string_view AName) const noexcept;
  // The method whose event code is ACode, or null.
  PMethodInfo FindMethod(System::TCodePtr ACode) const noexcept;

 private:
  friend struct System::TClassInfo;
  friend class TPropDeclBase;
  std::vector<PPropInfo> FItems;
  std::unordered_map<std::string_view, int> FByName;
  std::deque<TPropInfo> FOwn;  // the entries the class declares itself
  std::vector<PMethodInfo> FMethods;
  std::deque<TMethodInfo> FOwnMethods;
};

// The property list of a class or of an object's class.
inline const TPropList& GetPropList(TClass AClass) { return AClass->Props(); }
inline const TPropList& GetPropList(const TObject* AObject) { return AObject->ClassType()->Props(); }
inline int GetPropCount(const TObject* AObject) { return GetPropList(AObject).Count(); }
inline PPropInfo GetPropInfo(const TObject* AObject, std::string_view AName) {
  return GetPropList(AObject).Find(AName);
}
inline PPropInfo GetPropInfo(TClass AClass, std::string_view AName) { return AClass->Props().Find(AName); }
inline bool IsPublishedProp(const TObject* AObject, std::string_view AName) {
  return GetPropInfo(AObject, AName) != nullptr;
}

[[noreturn]] void RaiseWrongKind(PPropInfo AProp, const char* AAccess);
[[noreturn]] void RaiseReadOnly(PPropInfo AProp);

// Typed access. Each raises EPropertyError when the property is not of the accessor's kind.
inline int32_t GetOrdProp(const TObject* AObject, PPropInfo AProp) {
  if (!AProp->GetOrd) RaiseWrongKind(AProp, "ordinal");
  return AProp->GetOrd(AObject);
}
inline void SetOrdProp(TObject* AObject, PPropInfo AProp, int32_t AValue) {
  if (!AProp->SetOrd) AProp->GetOrd ? RaiseReadOnly(AProp) : RaiseWrongKind(AProp, "ordinal");
  AProp->SetOrd(AObject, AValue);
}
inline long double GetFloatProp(const TObject* AObject, PPropInfo AProp) {
  if (!AProp->GetFloat) RaiseWrongKind(AProp, "float");
  return AProp->GetFloat(AObject);
}
inline void SetFloatProp(TObject* AObject, PPropInfo AProp, long double AValue) {
  if (!AProp->SetFloat) AProp->GetFloat ? RaiseReadOnly(AProp) : RaiseWrongKind(AProp, "float");
  AProp->SetFloat(AObject, AValue);
}
inline std::string GetStrProp(const TObject* AObject, PPropInfo AProp) {
  if (!AProp->GetStr) RaiseWrongKind(AProp, "string");
  return AProp->GetStr(AObject);
}
inline void SetStrProp(TObject* AObject, PPropInfo AProp, const std::string& AValue) {
  if (!AProp->SetStr) AProp->GetStr ? RaiseReadOnly(AProp) : RaiseWrongKind(AProp, "string");
  AProp->SetStr(AObject, AValue);
}
inline TMethod GetMethodProp(const TObject* AObject, PPropInfo AProp) {
  if (!AProp->GetMethod) RaiseWrongKind(AProp, "method");
  return AProp->GetMethod(AObject);
}
inline void SetMethodProp(TObject* AObject, PPropInfo AProp, const TMethod& AValue) {
  if (!AProp->SetMethod) AProp->GetMethod ? RaiseReadOnly(AProp) : RaiseWrongKind(AProp, "method");
  AProp->SetMethod(AObject, AValue);
}
inline TObject* GetObjectProp(const TObject* AObject, PPropInfo AProp) {
  if (!AProp->GetObject) RaiseWrongKind(AProp, "class");
  return AProp->GetObject(AObject);
}
// Raises EPropertyError when AValue is not of the property's class.
void SetObjectProp(TObject* AObject, PPropInfo AProp, TObject* AValue);

// The name of an enumeration value, or "" when out of range.
std::string GetEnumName(PTypeInfo AType, int AValue);
// The value of an enumeration name (exact), or -1.
int GetEnumValue(PTypeInfo AType, std::string_view AName);

// Builds the type info of an enumeration from its name list "a, b, c" (for VX_ENUM).
const TTypeInfo* MakeEnumTypeInfo(const char* AName, const char* ANameList);

// ---------------------------------------------------------------------------------------
// Deducing kinds from C++ types

using WideString = std::u16string;

namespace detail {

const TTypeInfo* MakeOrdinalType(TTypeKind AKind, const char* AName, TOrdType AOrd, int32_t AMin, int32_t AMax);
const TTypeInfo* MakeSetType(const char* AName, const TTypeInfo* AElement);
const TTypeInfo* MakeSubrangeType(int32_t AMin, int32_t AMax);
const TTypeInfo* MakeFloatType(const char* AName, TFloatType AFloat);
const TTypeInfo* MakeShortStringType(uint8_t AMaxLength);
const TTypeInfo* MakeSimpleType(TTypeKind AKind, const char* AName);
const TTypeInfo* MakeClassType(TClass AClass);
const TTypeInfo* BooleanType();

template <class T>
struct TKindOf;  // no specialisation: the type cannot be published

template <class T, TTypeKind K, TOrdType O, int32_t Min, int32_t Max>
struct TIntegerKind {
  static constexpr TTypeKind Kind = K;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeOrdinalType(K, K == tkChar ? "Char" : K == tkWChar ? "WideChar" : "Integer", O, Min, Max);
    return info;
  }
  static int32_t ToOrd(T v) noexcept { return static_cast<int32_t>(v); }
  static T FromOrd(int32_t v) noexcept { return static_cast<T>(v); }
};

template <> struct TKindOf<int8_t> : TIntegerKind<int8_t, tkInteger, otSByte, -128, 127> {};
template <> struct TKindOf<uint8_t> : TIntegerKind<uint8_t, tkInteger, otUByte, 0, 255> {};
template <> struct TKindOf<int16_t> : TIntegerKind<int16_t, tkInteger, otSWord, -32768, 32767> {};
template <> struct TKindOf<uint16_t> : TIntegerKind<uint16_t, tkInteger, otUWord, 0, 65535> {};
template <> struct TKindOf<int32_t> : TIntegerKind<int32_t, tkInteger, otSLong, INT32_MIN, INT32_MAX> {};
template <> struct TKindOf<char> : TIntegerKind<char, tkChar, otUByte, 0, 255> {
  static int32_t ToOrd(char v) noexcept { return static_cast<uint8_t>(v); }
};
template <> struct TKindOf<char16_t> : TIntegerKind<char16_t, tkWChar, otUWord, 0, 65535> {};

template <>
struct TKindOf<bool> {
  static constexpr TTypeKind Kind = tkEnumeration;
  static const TTypeInfo* Info() { return BooleanType(); }
  static int32_t ToOrd(bool v) noexcept { return v ? 1 : 0; }
  static bool FromOrd(int32_t v) noexcept { return v != 0; }
};

template <class E>
  requires std::is_enum_v<E>
struct TKindOf<E> {
  static constexpr TTypeKind Kind = tkEnumeration;
  static const TTypeInfo* Info() { return vxEnumTypeInfo(static_cast<E*>(nullptr)); }
  static int32_t ToOrd(E v) noexcept { return static_cast<int32_t>(v); }
  static E FromOrd(int32_t v) noexcept {
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(v));
  }
};

template <class E>
struct TSetElemInfo {
  static const TTypeInfo* Info() { return TKindOf<E>::Info(); }
};
template <int Lo, int Hi>
struct TSetElemInfo<System::TSubrange<Lo, Hi>> {
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeSubrangeType(Lo, Hi);
    return info;
  }
};

template <class E>
struct TKindOf<System::TSet<E>> {
  static constexpr TTypeKind Kind = tkSet;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeSetType("Set", TSetElemInfo<E>::Info());
    return info;
  }
  static int32_t ToOrd(System::TSet<E> v) noexcept { return static_cast<int32_t>(v.Mask()); }
  static System::TSet<E> FromOrd(int32_t v) noexcept {
    return System::TSet<E>::FromMask(static_cast<uint32_t>(v));
  }
};

template <class T, TFloatType F>
struct TFloatKind {
  static constexpr TTypeKind Kind = tkFloat;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeFloatType(F == ftSingle ? "Single" : F == ftDouble ? "Double" : "Extended", F);
    return info;
  }
  static long double ToFloat(T v) noexcept { return static_cast<long double>(v); }
  static T FromFloat(long double v) noexcept { return static_cast<T>(v); }
  // The 4, 8 or 10 bytes of the binary form (the x86 layouts of float, double and the
  // 80-bit extended type).
  static T FromBinary(const uint8_t* b) noexcept {
    T v{};
    std::memcpy(&v, b, F == ftSingle ? 4 : F == ftDouble ? 8 : 10);
    return v;
  }
  // From the member's bytes (taken by reference: an extended value is not loaded and
  // stored again on its way).
  static void ToBinary(const T& v, uint8_t* b) noexcept { std::memcpy(b, &v, F == ftSingle ? 4 : F == ftDouble ? 8 : 10); }
};
// The little-endian 8-byte integer at b.
inline int64_t Int64FromBinary(const uint8_t* b) noexcept {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, b, 8);
  } else {
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
  }
  return static_cast<int64_t>(v);
}
// The 8-byte integer v at b, little-endian.
inline void Int64ToBinary(int64_t v, uint8_t* b) noexcept {
  const auto u = static_cast<uint64_t>(v);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(b, &u, 8);
  } else {
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  }
}
template <> struct TKindOf<float> : TFloatKind<float, ftSingle> {};
template <> struct TKindOf<double> : TFloatKind<double, ftDouble> {};
template <> struct TKindOf<long double> : TFloatKind<long double, ftExtended> {};

// Rounds half to even into a 64-bit integer, saturating at the ends of the range.
int64_t RoundToInt64(long double AValue) noexcept;

template <>
struct TKindOf<System::Comp> {
  static constexpr TTypeKind Kind = tkFloat;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeFloatType("Comp", ftComp);
    return info;
  }
  static long double ToFloat(System::Comp v) noexcept { return static_cast<long double>(v.Value); }
  static System::Comp FromFloat(long double v) noexcept { return System::Comp(RoundToInt64(v)); }
  static System::Comp FromBinary(const uint8_t* b) noexcept { return System::Comp(Int64FromBinary(b)); }
  static void ToBinary(const System::Comp& v, uint8_t* b) noexcept { Int64ToBinary(v.Value, b); }
};
template <>
struct TKindOf<System::Currency> {
  static constexpr TTypeKind Kind = tkFloat;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeFloatType("Currency", ftCurr);
    return info;
  }
  static long double ToFloat(System::Currency v) noexcept { return v.Value(); }
  static System::Currency FromFloat(long double v) noexcept {
    return System::Currency::FromScaled(RoundToInt64(v * 10000.0L));
  }
  static System::Currency FromBinary(const uint8_t* b) noexcept {
    return System::Currency::FromScaled(Int64FromBinary(b));
  }
  // The scaled integer itself: the value times 10000 with nothing to round.
  static void ToBinary(const System::Currency& v, uint8_t* b) noexcept { Int64ToBinary(v.Scaled, b); }
};

template <int N>
struct TKindOf<System::ShortString<N>> {
  static constexpr TTypeKind Kind = tkString;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeShortStringType(static_cast<uint8_t>(N));
    return info;
  }
  static std::string ToStr(const System::ShortString<N>& v) { return v.Str(); }
  static System::ShortString<N> FromStr(const std::string& v) { return System::ShortString<N>(v); }
  // The bytes after a short string's text are zero, so its N + 1 bytes go as they are.
  static void ToBinary(const System::ShortString<N>& v, uint8_t* b) noexcept {
    b[0] = static_cast<uint8_t>(v.Length());
    std::memcpy(b + 1, v.Data(), N);
  }
  // The same from the characters a getter lends (see TMethodAccess), cut to N.
  static std::string_view Cut(std::string_view v) noexcept { return v.size() > std::size_t(N) ? v.substr(0, N) : v; }
  static std::string ToStr(std::string_view v) { return std::string(Cut(v)); }
  static void ToBinary(std::string_view v, uint8_t* b) noexcept {
    v = Cut(v);
    b[0] = static_cast<uint8_t>(v.size());
    std::memcpy(b + 1, v.data(), v.size());
    std::memset(b + 1 + v.size(), 0, N - v.size());
  }
  // From the N + 1 bytes of the binary form; a length byte above N takes N characters.
  static System::ShortString<N> FromBinary(const uint8_t* b) noexcept {
    const std::size_t n = b[0] < N ? b[0] : std::size_t(N);
    return System::ShortString<N>(std::string_view(reinterpret_cast<const char*>(b + 1), n));
  }
};
template <>
struct TKindOf<std::string> {
  static constexpr TTypeKind Kind = tkLString;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeSimpleType(tkLString, "string");
    return info;
  }
  static const std::string& ToStr(const std::string& v) noexcept { return v; }
  static const std::string& FromStr(const std::string& v) noexcept { return v; }
};
// Wide strings are exchanged as 8-bit text: each character keeps its low byte.
template <>
struct TKindOf<WideString> {
  static constexpr TTypeKind Kind = tkWString;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeSimpleType(tkWString, "WideString");
    return info;
  }
  static std::string ToStr(const WideString& v) {
    std::string r(v.size(), '\0');
    for (std::size_t i = 0; i < v.size(); ++i) r[i] = static_cast<char>(v[i] & 0xFF);
    return r;
  }
  static WideString FromStr(const std::string& v) {
    WideString r(v.size(), u'\0');
    for (std::size_t i = 0; i < v.size(); ++i) r[i] = static_cast<char16_t>(static_cast<uint8_t>(v[i]));
    return r;
  }
};

template <class Sig>
struct TKindOf<System::TEvent<Sig>> {
  static constexpr TTypeKind Kind = tkMethod;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeSimpleType(tkMethod, "Event");
    return info;
  }
  static TMethod ToMethod(const System::TEvent<Sig>& v) noexcept { return v.Method(); }
  static System::TEvent<Sig> FromMethod(const TMethod& v) noexcept { return System::TEvent<Sig>(v); }
};
template <>
struct TKindOf<TMethod> {
  static constexpr TTypeKind Kind = tkMethod;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeSimpleType(tkMethod, "TMethod");
    return info;
  }
  static TMethod ToMethod(const TMethod& v) noexcept { return v; }
  static TMethod FromMethod(const TMethod& v) noexcept { return v; }
};

template <class C>
  requires std::is_base_of_v<TObject, C>
struct TKindOf<C*> {
  static constexpr TTypeKind Kind = tkClass;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeClassType(C::StaticClass());
    return info;
  }
  static TObject* ToObject(C* v) noexcept { return v; }
  static C* FromObject(TObject* v) noexcept { return static_cast<C*>(v); }
};

// 64-bit integers can be declared, but no accessor of this layer handles them.
template <>
struct TKindOf<int64_t> {
  static constexpr TTypeKind Kind = tkInt64;
  static const TTypeInfo* Info() {
    static const TTypeInfo* info = MakeSimpleType(tkInt64, "Int64");
    return info;
  }
};

constexpr bool IsOrdinalKind(TTypeKind K) {
  return K == tkInteger || K == tkChar || K == tkEnumeration || K == tkSet || K == tkWChar;
}
constexpr bool IsStringKind(TTypeKind K) { return K == tkString || K == tkLString || K == tkWString; }

// Value access through a data member or through a getter/setter pair.
template <class M>
struct TMemberPtr;
template <class C, class T>
struct TMemberPtr<T C::*> {
  using Class = C;
  using Value = T;
};

template <auto Member>
struct TFieldAccess {
  using C = typename TMemberPtr<decltype(Member)>::Class;
  using T = typename TMemberPtr<decltype(Member)>::Value;
  static const T& Get(const TObject* o) noexcept { return static_cast<const C*>(o)->*Member; }
  template <class V>
  static void Set(TObject* o, V&& v) {
    static_cast<C*>(o)->*Member = std::forward<V>(v);
  }
  static constexpr bool CanSet = true;
  static constexpr bool IsMember = true;  // Set assigns to the member itself
};

template <class G>
struct TGetterPtr;
template <class C, class R>
struct TGetterPtr<R (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct TGetterPtr<R (C::*)() const noexcept> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
};

template <class S>
struct TSetterArg;
template <class SC, class R, class A>
struct TSetterArg<R (SC::*)(A)> {
  using Type = std::remove_cvref_t<A>;
};
template <class SC, class R, class A>
struct TSetterArg<R (SC::*)(A) noexcept> {
  using Type = std::remove_cvref_t<A>;
};

// The value type of a getter/setter pair: the getter's, or the setter's where the getter
// lends the characters of a short string (returns std::string_view) instead of a copy.
template <class G, auto Setter>
struct TPairValue {
  using Type = G;
};
template <auto Setter>
struct TPairValue<std::string_view, Setter> {
  using Type = typename TSetterArg<decltype(Setter)>::Type;
};

template <auto Getter, auto Setter>
struct TMethodAccess {
  using C = typename TGetterPtr<decltype(Getter)>::Class;
  using T = typename TPairValue<typename TGetterPtr<decltype(Getter)>::Value, Setter>::Type;
  static decltype(auto) Get(const TObject* o) { return (static_cast<const C*>(o)->*Getter)(); }
  template <class V>
  static void Set(TObject* o, V&& v) {
    if constexpr (!std::is_null_pointer_v<decltype(Setter)>) {
      using SC = typename TMemberFnClass<decltype(Setter)>::Class;
      (static_cast<SC*>(o)->*Setter)(std::forward<V>(v));
    }
  }
  template <class S>
  struct TMemberFnClass;
  template <class SC, class R, class A>
  struct TMemberFnClass<R (SC::*)(A)> {
    using Class = SC;
  };
  template <class SC, class R, class A>
  struct TMemberFnClass<R (SC::*)(A) noexcept> {
    using Class = SC;
  };
  static constexpr bool CanSet = !std::is_null_pointer_v<decltype(Setter)>;
  static constexpr bool IsMember = false;
};

template <class Acc>
void FillAccessors(TPropInfo& AInfo) {
  using T = typename Acc::T;
  using K = TKindOf<T>;
  AInfo.PropType = K::Info();
  constexpr TTypeKind kind = K::Kind;
  if constexpr (IsOrdinalKind(kind)) {
    AInfo.GetOrd = [](const TObject* o) -> int32_t { return K::ToOrd(Acc::Get(o)); };
    AInfo.GetOrdBinary = [](const TObject* o, uint8_t* b) {
      const auto v = static_cast<uint32_t>(K::ToOrd(Acc::Get(o)));
      for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    };
    if constexpr (Acc::CanSet) AInfo.SetOrd = [](TObject* o, int32_t v) { Acc::Set(o, K::FromOrd(v)); };
  } else if constexpr (kind == tkFloat) {
    AInfo.GetFloat = [](const TObject* o) -> long double { return K::ToFloat(Acc::Get(o)); };
    if constexpr (Acc::CanSet) {
      AInfo.SetFloat = [](TObject* o, long double v) { Acc::Set(o, K::FromFloat(v)); };
      AInfo.SetFloatBinary = [](TObject* o, const uint8_t* b) { Acc::Set(o, K::FromBinary(b)); };
    }
    AInfo.GetFloatBinary = [](const TObject* o, uint8_t* b) { K::ToBinary(Acc::Get(o), b); };
  } else if constexpr (IsStringKind(kind)) {
    AInfo.GetStr = [](const TObject* o) -> std::string { return K::ToStr(Acc::Get(o)); };
    if constexpr (kind == tkString)
      AInfo.GetShortStrBinary = [](const TObject* o, uint8_t* b) { K::ToBinary(Acc::Get(o), b); };
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(Acc::Get(nullptr))>, std::string_view>) {
      static_assert(kind == tkString, "a getter lends the characters of a short string only");
      AInfo.GetStrView = [](const TObject* o) -> std::string_view { return K::Cut(Acc::Get(o)); };
    } else if constexpr (std::is_lvalue_reference_v<decltype(Acc::Get(nullptr))>) {
      if constexpr (std::is_same_v<T, std::string>)
        AInfo.GetStrView = [](const TObject* o) -> std::string_view { return Acc::Get(o); };
      else if constexpr (requires(const T& v) { v.Data(); v.Length(); })
        AInfo.GetStrView = [](const TObject* o) -> std::string_view {
          const T& v = Acc::Get(o);
          return std::string_view(v.Data(), static_cast<std::size_t>(v.Length()));
        };
    }
    if constexpr (Acc::CanSet) {
      AInfo.SetStr = [](TObject* o, const std::string& v) { Acc::Set(o, K::FromStr(v)); };
      if constexpr (kind == tkString)
        AInfo.SetShortStrBinary = [](TObject* o, const uint8_t* b) { Acc::Set(o, K::FromBinary(b)); };
      // A member of std::string takes the characters straight; a setter's parameter would
      // be a std::string made first.
      if constexpr (std::is_same_v<T, std::string> && Acc::IsMember)
        AInfo.SetStrView = [](TObject* o, std::string_view v) { Acc::Set(o, v); };
    }
  } else if constexpr (kind == tkMethod) {
    AInfo.GetMethod = [](const TObject* o) -> TMethod { return K::ToMethod(Acc::Get(o)); };
    if constexpr (Acc::CanSet) AInfo.SetMethod = [](TObject* o, const TMethod& v) { Acc::Set(o, K::FromMethod(v)); };
  } else if constexpr (kind == tkClass) {
    AInfo.GetObject = [](const TObject* o) -> TObject* { return K::ToObject(Acc::Get(o)); };
    if constexpr (Acc::CanSet) AInfo.SetObject = [](TObject* o, TObject* v) { Acc::Set(o, K::FromObject(v)); };
  }
}

}  // namespace detail

// Collects the entries a class declares; see TPropDecl.
class TPropDeclBase {
 public:
  TPropDeclBase(TPropList& AOut, TClass AClass) : FOut(AOut), FClass(AClass) {}
  TPropDeclBase(const TPropDeclBase&) = delete;
  TPropDeclBase& operator=(const TPropDeclBase&) = delete;

 protected:
  TPropInfo& NewEntry(std::string_view AName);
  TMethodInfo& NewMethod(std::string_view AName);

 private:
  TPropList& FOut;
  TClass FClass;
};

// The declaration of a class's own published properties, in order.
template <class C>
class TPropDecl : public TPropDeclBase {
 public:
  using TPropDeclBase::TPropDeclBase;

  // A property kept in a data member: Prop<&C::FValue>("Value").
  template <auto Member>
  void Prop(std::string_view AName) {
    detail::FillAccessors<detail::TFieldAccess<Member>>(NewEntry(AName));
  }
  // A property read by a const getter and written by a setter (nullptr: read-only). A
  // short string's getter may lend its characters as a std::string_view (valid until the
  // object changes); the setter's parameter then gives the type.
  template <auto Getter, auto Setter>
  void Prop(std::string_view AName) {
    detail::FillAccessors<detail::TMethodAccess<Getter, Setter>>(NewEntry(AName));
  }
  // A published method that event properties can be bound to by name:
  // Method<&C::ButtonClick>("ButtonClick").
  template <auto Member>
  void Method(std::string_view AName) {
    using F = System::detail::TMemberFn<decltype(Member)>;
    using E = typename F::Event;
    using MC = std::remove_const_t<typename F::Class>;
    static_assert(std::is_base_of_v<MC, C> || std::is_base_of_v<C, MC>, "a method of the class or an ancestor");
    TMethodInfo& m = NewMethod(AName);
    m.Code = reinterpret_cast<System::TCodePtr>(System::detail::TThunkOf<Member, MC, E>::Value);
    m.EventType = detail::TKindOf<E>::Info();
    m.Data = [](TObject* o) -> void* { return static_cast<MC*>(o); };
  }
};

namespace detail {
template <class C>
void DeclareOwnProps(TPropList& AOut, TClass AClass) {
  if constexpr (requires(TPropDecl<C>& d) { C::DeclareProps(d); }) {
    TPropDecl<C> decl(AOut, AClass);
    C::DeclareProps(decl);
  } else {
    (void)AOut;
    (void)AClass;
  }
}
}  // namespace detail

}  // namespace vexa::TypInfo

namespace vexa::System::detail {
template <class C>
TObject* NewOf(TObject* AOwner) {
  if constexpr (std::is_abstract_v<C>) {
    (void)AOwner;
    return nullptr;
  } else if constexpr (std::is_void_v<typename C::TOwnerArg>) {
    (void)AOwner;
    if constexpr (TAccess::Constructible<C>)
      return TAccess::New<C>();
    else
      return nullptr;
  } else {
    using A = typename C::TOwnerArg;
    if constexpr (TAccess::Constructible<C, A>) {
      A owner = nullptr;
      if (AOwner) {
        owner = dynamic_cast<A>(AOwner);
        if (!owner) throw Exception(std::string("Invalid owner for ") + C::StaticClass()->Name);
      }
      return TAccess::New<C>(owner);
    } else {
      return nullptr;
    }
  }
}
}  // namespace vexa::System::detail
