#include "vexalib/objects/PropUtl.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/BinHex.h"
#include "vexalib/util/Stru.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::PropUtl {

using namespace vexa::TypInfo;

namespace {

const TPropList& PropsOf(const TObject* Obj) { return GetPropList(Obj); }

int OrdSize(TOrdType AOrd) {
  switch (AOrd) {
    case otSByte:
    case otUByte:
      return 1;
    case otSWord:
    case otUWord:
      return 2;
    case otSLong:
      return 4;
  }
  throw EUnsupportedOrdType("GetTypeSize " + std::to_string(int(AOrd)));
}

bool IsOrdinal(TTypeKind K) {
  return K == tkInteger || K == tkChar || K == tkEnumeration || K == tkSet || K == tkWChar;
}

// Keeps an ordinal read from outside within the type's range: false for an enumeration
// value the type does not have.
bool OrdinalInRange(PTypeInfo AType, int32_t AValue) {
  if (AType->Kind != tkEnumeration) return true;
  return AValue >= AType->MinValue && AValue <= AType->MaxValue;
}

void PutLE(uint8_t* AOut, uint64_t AValue, int ASize) {
  for (int i = 0; i < ASize; ++i) AOut[i] = static_cast<uint8_t>(AValue >> (8 * i));
}

uint64_t GetLE(const uint8_t* AIn, int ASize) {
  uint64_t v = 0;
  for (int i = 0; i < ASize; ++i) v |= uint64_t(AIn[i]) << (8 * i);
  return v;
}

// The 80-bit extended value in its 10 little-endian bytes.
void PutExtended(uint8_t* AOut, long double AValue) {
  static_assert(sizeof(long double) >= 10, "long double must hold the 80-bit extended type");
  std::memcpy(AOut, &AValue, 10);
}

long double GetExtended(const uint8_t* AIn) {
  long double v = 0;
  std::memset(&v, 0, sizeof v);
  std::memcpy(&v, AIn, 10);
  return v;
}

// A float's binary form as a long double.
long double FloatFromBinary(TFloatType AType, const uint8_t* AIn) {
  switch (AType) {
    case ftSingle: {
      float f;
      std::memcpy(&f, AIn, 4);
      return f;
    }
    case ftDouble: {
      double d;
      std::memcpy(&d, AIn, 8);
      return d;
    }
    case ftExtended:
      return GetExtended(AIn);
    case ftComp:
      return static_cast<long double>(static_cast<int64_t>(GetLE(AIn, 8)));
    case ftCurr:
      return static_cast<long double>(static_cast<int64_t>(GetLE(AIn, 8))) / 10000.0L;
  }
  return 0;
}

// Halves to even (the default rounding mode), saturating at the ends of the range: the
// rounding of TypInfo::detail::RoundToInt64, through llrint, which leaves the rounding
// mode alone and so costs a single conversion.
int64_t RoundComp(long double AValue) {
  if (std::isnan(AValue)) return 0;
  if (AValue >= 9223372036854775807.0L) return INT64_MAX;
  if (AValue <= -9223372036854775808.0L) return INT64_MIN;
  return std::llrint(AValue);
}

}  // namespace

int GetTypeSize(PTypeInfo AType) {
  switch (AType->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
    case tkWChar:
      return OrdSize(AType->OrdType);
    case tkFloat:
      switch (AType->FloatType) {
        case ftSingle:
          return 4;
        case ftDouble:
          return 8;
        case ftExtended:
          return 10;
        case ftComp:
        case ftCurr:
          return 8;
      }
      throw EUnsupportedFloatType("GetTypeSize " + std::to_string(int(AType->FloatType)));
    case tkString:
      return AType->MaxLength + 1;
    case tkMethod:
      return 8;
    case tkLString:
    case tkWString:
      return 4;
    default:
      throw EUnsupportedTypeKind("GetTypeSize " + std::to_string(int(AType->Kind)));
  }
}

// Lookup -----------------------------------------------------------------------------------

int GetPropIndex(const TObject* Obj, std::string_view Name) { return PropsOf(Obj).IndexOf(Name); }

bool ClassGetPropInfo(const TObject* Obj, std::string_view Name, PPropInfo& Info) {
  Info = PropsOf(Obj).Find(Name);
  return Info != nullptr;
}

bool FillPropNames(const TObject* Obj, std::string_view StartName, int& Pos, Classes::TStrings* Names) {
  if (!Names) return false;
  Names->Clear();
  Pos = 0;
  const TPropList& list = PropsOf(Obj);
  int from = 0;
  if (!StartName.empty()) {
    int start = list.IndexOf(StartName);
    if (start < 0) return true;
    from = start + 1;
    Pos = from;
  }
  for (int i = from; i < list.Count(); ++i) Names->Add(list[i]->Name);
  return true;
}

// Value names ------------------------------------------------------------------------------

bool FillEnumNames(PPropInfo Info, Classes::TStrings* Names) {
  if (!Info || !Names || Info->Kind() != tkEnumeration) return false;
  Names->Clear();
  for (const std::string& n : Info->PropType->EnumNames) Names->Add(n);
  return true;
}

bool FillEnumNames(const TObject* Obj, std::string_view Name, Classes::TStrings* Names) {
  return FillEnumNames(PropsOf(Obj).Find(Name), Names);
}

bool FillSetEnumNames(PPropInfo Info, Classes::TStrings* Names) {
  if (!Info || !Names || Info->Kind() != tkSet) return false;
  PTypeInfo elem = Info->PropType->CompType;
  Names->Clear();
  for (int32_t v = elem->MinValue; v <= elem->MaxValue; ++v)
    Names->Add(elem->Kind == tkEnumeration ? GetEnumName(elem, v) : std::to_string(v));
  return false;
}

bool FillSetEnumNames(const TObject* Obj, std::string_view Name, Classes::TStrings* Names) {
  return FillSetEnumNames(PropsOf(Obj).Find(Name), Names);
}

std::string SetToStr(int32_t Value, const Classes::TStrings* Names) {
  std::string r;
  if (!Names) return r;
  const uint32_t bits = static_cast<uint32_t>(Value);
  for (int i = 0; i < 32 && i < Names->Count(); ++i) {
    if (!((bits >> i) & 1u)) continue;
    if (!r.empty()) r += ',';
    r += Names->Strings(i);
  }
  return r;
}

int32_t StrToSet(const std::string& Text, const Classes::TStrings* Names) {
  if (!Names) return 0;
  const std::string text = "," + Text + ",";
  uint32_t bits = 0;
  for (int i = 0; i < 32 && i < Names->Count(); ++i)
    if (text.find("," + Names->Strings(i) + ",") != std::string::npos) bits |= 1u << i;
  return static_cast<int32_t>(bits);
}

// Values as text ---------------------------------------------------------------------------

namespace {

std::string PropText(const TObject* Obj, PPropInfo P) {
  std::string Text;
  GetPropText(Obj, P, Text);
  return Text;
}

int SetPropText(TObject* Obj, PPropInfo P, const std::string& Text) {
  const int size = GetTypeSize(P->PropType);  // raises for kinds without a binary form
  switch (P->Kind()) {
    case tkInteger:
    case tkSet:
      if (P->SetOrd) P->SetOrd(Obj, Stru::StrToInt(Text));
      break;
    case tkEnumeration: {
      int v = GetEnumValue(P->PropType, Text);
      if (v >= 0 && P->SetOrd) P->SetOrd(Obj, v);  // a name the type lacks changes nothing
      break;
    }
    case tkFloat:
      if (P->SetFloat) P->SetFloat(Obj, SysUtils::StrToFloat(Text));
      break;
    case tkString:
    case tkLString:
      if (P->SetStr) P->SetStr(Obj, Text);
      break;
    default:
      break;
  }
  return P->Kind() == tkLString ? size + 4 : size;
}

}  // namespace

void GetPropText(const TObject* Obj, PPropInfo P, std::string& Text) {
  switch (P->Kind()) {
    case tkInteger:
    case tkSet: {
      char buf[16];
      const auto r = std::to_chars(buf, buf + sizeof buf, P->GetOrd(Obj));
      Text.assign(buf, r.ptr);
      return;
    }
    case tkEnumeration:
      Text = GetEnumName(P->PropType, P->GetOrd(Obj));
      return;
    case tkFloat:
      Text = Stru::FloatToRoundStr(P->GetFloat(Obj), 6, 0);
      return;
    case tkString:
    case tkLString:
      if (P->GetStrView)
        Text.assign(P->GetStrView(Obj));
      else
        Text = P->GetStr(Obj);
      return;
    default:
      Text.clear();
      return;
  }
}

bool ClassGetPropStr(const TObject* Obj, int Index, std::string& Text) {
  PPropInfo p = PropsOf(Obj).At(Index);
  if (!p) return false;
  GetPropText(Obj, p, Text);
  return true;
}

bool ClassGetPropNameAndValue(const TObject* Obj, int Index, std::string& Name, std::string& Value, int MaxLen) {
  PPropInfo p = PropsOf(Obj).At(Index);
  if (!p) return false;
  Name = p->Name.substr(0, MaxLen < 0 ? 0 : static_cast<std::size_t>(MaxLen));
  Value = PropText(Obj, p);
  return true;
}

int ClassSetPropStr(TObject* Obj, int Index, const std::string& Text) {
  PPropInfo p = PropsOf(Obj).At(Index);
  return p ? SetPropText(Obj, p, Text) : 0;
}

int ClassSetPropStr(TObject* Obj, std::string_view Name, const std::string& Text) {
  PPropInfo p = PropsOf(Obj).Find(Name);
  return p ? SetPropText(Obj, p, Text) : 0;
}

// Methods ----------------------------------------------------------------------------------

namespace {
bool GetMethodOf(const TObject* Obj, PPropInfo P, TMethod& Method) {
  if (!P || P->Kind() != tkMethod || !P->GetMethod) return false;
  Method = P->GetMethod(Obj);
  return true;
}
bool SetMethodOf(TObject* Obj, PPropInfo P, const TMethod& Method) {
  if (!P || P->Kind() != tkMethod || !P->SetMethod) return false;
  P->SetMethod(Obj, Method);
  return true;
}
}  // namespace

bool ClassGetMethod(const TObject* Obj, int Index, TMethod& Method) {
  return GetMethodOf(Obj, PropsOf(Obj).At(Index), Method);
}
bool ClassGetMethod(const TObject* Obj, std::string_view Name, TMethod& Method) {
  return GetMethodOf(Obj, PropsOf(Obj).Find(Name), Method);
}
bool ClassSetMethod(TObject* Obj, int Index, const TMethod& Method) {
  return SetMethodOf(Obj, PropsOf(Obj).At(Index), Method);
}
bool ClassSetMethod(TObject* Obj, std::string_view Name, const TMethod& Method) {
  return SetMethodOf(Obj, PropsOf(Obj).Find(Name), Method);
}

// Binary form ------------------------------------------------------------------------------

namespace {

// How a property's value is written: its kind, size and float type resolved.
// FloatBinary and ShortStrBinary take the bytes from the property's own binary getter;
// Single to Curr and ShortStr are for a property made by hand without one.
enum class TWriteOp : uint8_t { Unsupported, Ord1, Ord2, Ord4, OrdN, FloatBinary, Single, Double, Extended, Comp, Curr,
                                ShortStrBinary, ShortStr, LongStr, Method };

// What the binary form needs of one property, worked out once per class.
struct TFieldStep {
  PPropInfo Prop = nullptr;
  TTypeKind Kind = tkUnknown;
  int Size = 0;  // the binary size; -1 for a kind without a binary form
  TWriteOp Op = TWriteOp::Unsupported;
  // The property's own binary getter of a fixed-size field (ordinal, float, short string),
  // or null; an ordinal's writes 4 bytes, of which the first Size are the field's.
  void (*Binary)(const TObject*, uint8_t*) = nullptr;
};

TWriteOp WriteOpOf(const TFieldStep& Step) {
  const TTypeKind kind = Step.Kind;
  if (Step.Size < 0) return TWriteOp::Unsupported;
  if (IsOrdinal(kind)) {
    switch (Step.Size) {
      case 1:
        return TWriteOp::Ord1;
      case 2:
        return TWriteOp::Ord2;
      case 4:
        return TWriteOp::Ord4;
      default:
        return TWriteOp::OrdN;
    }
  }
  switch (kind) {
    case tkFloat:
      if (Step.Prop->GetFloatBinary) return TWriteOp::FloatBinary;
      switch (Step.Prop->PropType->FloatType) {
        case ftSingle:
          return TWriteOp::Single;
        case ftDouble:
          return TWriteOp::Double;
        case ftExtended:
          return TWriteOp::Extended;
        case ftComp:
          return TWriteOp::Comp;
        case ftCurr:
          return TWriteOp::Curr;
      }
      return TWriteOp::Unsupported;
    case tkString:
      return Step.Prop->GetShortStrBinary ? TWriteOp::ShortStrBinary : TWriteOp::ShortStr;
    case tkLString:
      return TWriteOp::LongStr;
    case tkMethod:
      return TWriteOp::Method;
    default:
      return TWriteOp::Unsupported;
  }
}

// Little-endian bytes of fixed size.
template <class T>
void PutLEAs(uint8_t* AOut, T AValue) {
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(AOut, &AValue, sizeof AValue);
  else
    PutLE(AOut, static_cast<uint64_t>(AValue), sizeof AValue);
}

// The little-endian value of fixed size at AIn.
template <class T>
T GetLEAs(const uint8_t* AIn) {
  if constexpr (std::endian::native == std::endian::little) {
    T v;
    std::memcpy(&v, AIn, sizeof v);
    return v;
  } else {
    return static_cast<T>(GetLE(AIn, sizeof(T)));
  }
}

// How a property's value is read, the mirror of TWriteOp. Ord1 to Ord4 set values within
// [Min, Max] (an enumeration's range; the whole int32 range for other ordinals); Skip
// takes the bytes of a field that is not set (no setter, a method); FloatBinary,
// ShortStrBinary and LongStrView hand the bytes in place to the property's own binary
// setter; FloatValue, ShortStr and LongStr are for a property made by hand without one.
enum class TReadOp : uint8_t { Unsupported, Skip, Ord1, Ord2, Ord4, FloatBinary, FloatValue, ShortStrBinary, ShortStr,
                               LongStrView, LongStr };

// What reading needs of one property, worked out once per class: the setter of its op
// copied out of the property entry, so the loop touches only the plan.
struct TReadStep {
  TReadOp Op = TReadOp::Unsupported;
  TFloatType FloatType = ftDouble;  // FloatValue
  uint8_t MaxLength = 0;            // ShortStr
  int Size = 0;                     // the fixed bytes taken (a long string's 4-byte length)
  int32_t Min = INT32_MIN, Max = INT32_MAX;
  union {
    void (*SetOrd)(TObject*, int32_t);
    void (*SetBinary)(TObject*, const uint8_t*);
    void (*SetFloat)(TObject*, long double);
    void (*SetStr)(TObject*, const std::string&);
    void (*SetView)(TObject*, std::string_view);
  } Set{nullptr};
  PPropInfo Prop = nullptr;
};

TReadStep ReadStepOf(const TFieldStep& Step) {
  TReadStep r;
  r.Prop = Step.Prop;
  r.Size = Step.Size;
  if (Step.Size < 0) return r;
  PPropInfo p = Step.Prop;
  const TTypeKind kind = Step.Kind;
  if (IsOrdinal(kind)) {
    if (!p->SetOrd) {
      r.Op = TReadOp::Skip;
      return r;
    }
    r.Op = Step.Size == 1 ? TReadOp::Ord1 : Step.Size == 2 ? TReadOp::Ord2 : TReadOp::Ord4;
    r.Set.SetOrd = p->SetOrd;
    if (kind == tkEnumeration) {
      r.Min = p->PropType->MinValue;
      r.Max = p->PropType->MaxValue;
    }
    return r;
  }
  switch (kind) {
    case tkFloat:
      if (p->SetFloatBinary) {
        r.Op = TReadOp::FloatBinary;
        r.Set.SetBinary = p->SetFloatBinary;
      } else if (p->SetFloat) {
        r.Op = TReadOp::FloatValue;
        r.FloatType = p->PropType->FloatType;
        r.Set.SetFloat = p->SetFloat;
      } else {
        r.Op = TReadOp::Skip;
      }
      return r;
    case tkString:
      if (p->SetShortStrBinary) {
        r.Op = TReadOp::ShortStrBinary;
        r.Set.SetBinary = p->SetShortStrBinary;
      } else if (p->SetStr) {
        r.Op = TReadOp::ShortStr;
        r.MaxLength = p->PropType->MaxLength;
        r.Set.SetStr = p->SetStr;
      } else {
        r.Op = TReadOp::Skip;
      }
      return r;
    case tkMethod:
      r.Op = TReadOp::Skip;
      return r;
    case tkLString:
    case tkWString:
      if (p->SetStrView) {
        r.Op = TReadOp::LongStrView;
        r.Set.SetView = p->SetStrView;
      } else {
        r.Op = TReadOp::LongStr;
        r.Set.SetStr = p->SetStr;  // may be null: the text is taken and dropped
      }
      return r;
    default:
      return r;
  }
}

struct TFieldPlan {
  std::vector<TFieldStep> Steps;  // one per property of the list
  std::vector<TReadStep> Reads;   // the same properties as read
  std::vector<int> FixedFrom;     // the fixed bytes (sizes) of the steps from i on
  std::vector<int> LongStrings;   // the indexes of the long-string steps
  // The end of the run of fixed-size fields from i on: the index of the next long string
  // or property without a binary form at or after i, or the count.
  std::vector<int> RunEnd;
};

// An ordinal's binary getter writes 4 bytes however narrow the field: a buffer made for
// fields holds this many bytes beyond them.
constexpr std::size_t OrdSlack = 3;

void (*BinaryGetterOf(const TFieldStep& Step))(const TObject*, uint8_t*) {
  switch (Step.Op) {
    case TWriteOp::Ord1:
    case TWriteOp::Ord2:
    case TWriteOp::Ord4:
      return Step.Prop->GetOrdBinary;
    case TWriteOp::FloatBinary:
      return Step.Prop->GetFloatBinary;
    case TWriteOp::ShortStrBinary:
      return Step.Prop->GetShortStrBinary;
    default:
      return nullptr;
  }
}

// The plan of a property list. A list never changes once built, so its plan is kept for
// the life of the thread.
const TFieldPlan& PlanOf(const TPropList& List) {
  thread_local const TPropList* lastList = nullptr;
  thread_local const TFieldPlan* lastPlan = nullptr;
  if (&List == lastList) return *lastPlan;
  thread_local std::unordered_map<const TPropList*, TFieldPlan> plans;
  auto it = plans.find(&List);
  if (it == plans.end()) {
    TFieldPlan plan;
    for (PPropInfo p : List) {
      TFieldStep step;
      step.Prop = p;
      step.Kind = p->Kind();
      try {
        step.Size = GetTypeSize(p->PropType);
      } catch (const System::Exception&) {
        step.Size = -1;  // raised again when the property is reached
      }
      step.Op = WriteOpOf(step);
      step.Binary = BinaryGetterOf(step);
      if (step.Op == TWriteOp::LongStr) plan.LongStrings.push_back(static_cast<int>(plan.Steps.size()));
      plan.Steps.push_back(step);
      plan.Reads.push_back(ReadStepOf(step));
    }
    plan.FixedFrom.assign(plan.Steps.size() + 1, 0);
    for (std::size_t i = plan.Steps.size(); i-- > 0;)
      plan.FixedFrom[i] = plan.FixedFrom[i + 1] + std::max(plan.Steps[i].Size, 0);
    plan.RunEnd.assign(plan.Steps.size() + 1, static_cast<int>(plan.Steps.size()));
    for (std::size_t i = plan.Steps.size(); i-- > 0;) {
      const TReadOp op = plan.Reads[i].Op;
      const bool fixed = op != TReadOp::Unsupported && op != TReadOp::LongStr && op != TReadOp::LongStrView;
      plan.RunEnd[i] = fixed ? plan.RunEnd[i + 1] : static_cast<int>(i);
    }
    it = plans.emplace(&List, std::move(plan)).first;
  }
  lastList = &List;
  lastPlan = &it->second;
  return it->second;
}

// The size of a step, raising for a kind without a binary form as GetTypeSize does.
int StepSize(const TFieldStep& Step) { return Step.Size >= 0 ? Step.Size : GetTypeSize(Step.Prop->PropType); }

// The field bytes a read takes: a piece held in memory (the field area, read ahead from
// the stream here or already taken from it by the caller), from which the fields are
// decoded in place; what lies past it comes from the stream as it is needed. Finish puts
// the stream back behind the bytes consumed, so its position, the fields set and the
// errors raised are those of reading field by field.
class TFieldSource {
 public:
  // Up to 512 bytes read ahead from the stream. A short read (the stream ends) is no error
  // here: the field that needs the missing bytes raises it.
  TFieldSource(Classes::TStream& AStream, int64_t AReadAhead) : FStream(AStream), FIn(FData) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(AReadAhead, sizeof FData));
    if (n > 0) FLen = static_cast<std::size_t>(std::max(FStream.Read(FData, n), 0));
  }
  // The ALen bytes at AIn, which the caller has taken from the stream already.
  TFieldSource(Classes::TStream& AStream, const uint8_t* AIn, std::size_t ALen)
      : FStream(AStream), FIn(AIn), FLen(ALen) {}
  TFieldSource(const TFieldSource&) = delete;
  TFieldSource& operator=(const TFieldSource&) = delete;

  // The next Count bytes (at most the 256 of the largest fixed-size field).
  const uint8_t* Take(std::size_t Count) {
    if (Count > FLen - FPos) return Fetch(Count);
    const uint8_t* r = FIn + FPos;
    FPos += Count;
    return r;
  }
  // The next Count bytes in place when they are held, consumed; else null, nothing consumed.
  const uint8_t* TakeHeldBytes(std::size_t Count) {
    if (Count > FLen - FPos) return nullptr;
    const uint8_t* r = FIn + FPos;
    FPos += Count;
    return r;
  }
  const char* TakeHeld(std::size_t Count) { return reinterpret_cast<const char*>(TakeHeldBytes(Count)); }
  // The next Count bytes into Dest: the part held, then the rest straight from the stream.
  void TakeInto(char* Dest, std::size_t Count) {
    const std::size_t held = std::min(FLen - FPos, Count);
    if (held > 0) std::memcpy(Dest, FIn + FPos, held);
    FPos += held;
    if (Count > held) {
      FStream.ReadBuffer(Dest + held, static_cast<int32_t>(Count - held));
      FBefore += static_cast<int64_t>(Count - held);
    }
  }
  // The bytes after the consumed ones: those held and those the stream still holds.
  int64_t Left() { return FStream.Size() - FStream.Position() + static_cast<int64_t>(FLen - FPos); }
  int64_t Consumed() const noexcept { return FBefore + static_cast<int64_t>(FPos); }
  // Puts the stream back behind the consumed bytes (a field area longer than the fields);
  // returns their number.
  int Finish() {
    if (FLen > FPos) FStream.Seek(-static_cast<int64_t>(FLen - FPos), Classes::soCurrent);
    FBefore += static_cast<int64_t>(FPos);
    FPos = FLen = 0;
    return static_cast<int>(FBefore);
  }

 private:
  // The held rest moved to the own buffer and what is missing read from the stream behind it.
  const uint8_t* Fetch(std::size_t Count) {
    const std::size_t rest = FLen - FPos;
    if (rest > 0) std::memmove(FData, FIn + FPos, rest);
    FBefore += static_cast<int64_t>(FPos);
    FIn = FData;
    FPos = 0;
    FLen = rest;
    FStream.ReadBuffer(FData + rest, static_cast<int32_t>(Count - rest));
    FLen = Count;
    FPos = Count;
    return FData;
  }

  Classes::TStream& FStream;
  const uint8_t* FIn;
  std::size_t FLen = 0;   // bytes held at FIn
  std::size_t FPos = 0;   // bytes of those consumed
  int64_t FBefore = 0;    // bytes consumed before those held
  uint8_t FData[512];
};

// The text a long-text field is read into: one string per thread that keeps its memory
// from field to field, or a string of its own where a setter reads fields in turn.
class TTextScratch {
 public:
  TTextScratch() : FShared(!InUse()) {
    if (FShared) InUse() = true;
  }
  ~TTextScratch() {
    if (!FShared) return;
    InUse() = false;
    // A very long text does not keep its memory.
    if (Shared().capacity() > 4096) std::string().swap(Shared());
  }
  TTextScratch(const TTextScratch&) = delete;
  TTextScratch& operator=(const TTextScratch&) = delete;
  std::string& Text() {
    std::string& t = FShared ? Shared() : FOwn;
    t.clear();
    return t;
  }

 private:
  static bool& InUse() {
    thread_local bool inUse = false;
    return inUse;
  }
  static std::string& Shared() {
    thread_local std::string text;
    return text;
  }
  bool FShared;
  std::string FOwn;
};

}  // namespace

namespace {

// The bytes the fields from First on take when every text lends its characters in place
// (GetStrView); SIZE_MAX when one is read as a copy.
std::size_t LentRoom(const TFieldPlan& Plan, const TObject* Obj, int First) {
  std::size_t room = static_cast<std::size_t>(Plan.FixedFrom[static_cast<std::size_t>(First)]);
  for (int i : Plan.LongStrings) {
    if (i < First) continue;
    PPropInfo p = Plan.Steps[static_cast<std::size_t>(i)].Prop;
    if (!p->GetStrView) return SIZE_MAX;
    room += p->GetStrView(Obj).size();
  }
  return room;
}

// Writes the fields from At on at Out, which holds Room bytes and OrdSlack more; Pos
// counts the bytes made. Every field writes all of its bytes (an ordinal's getter 4, into
// the next field or the slack), so Out needs no clearing. False with At and Pos at a text
// that is read as a copy or does not fit in Room; a field without a binary form raises
// with Pos after the fields before it.
bool WriteFieldsAt(const TFieldPlan& Plan, const TObject* Obj, uint8_t* Out, std::size_t Room, std::size_t& Pos,
                   int& At) {
  // Kept in locals across the getters' calls, given back on every way out.
  std::size_t pos = Pos;
  int at = At;
  struct TGiveBack {
    std::size_t& Pos;
    int& At;
    const std::size_t& pos;
    const int& at;
    ~TGiveBack() {
      Pos = pos;
      At = at;
    }
  } giveBack{Pos, At, pos, at};
  const TFieldStep* const steps = Plan.Steps.data();
  const int* const fixedFrom = Plan.FixedFrom.data();
  const int count = static_cast<int>(Plan.Steps.size());
  for (; at < count; ++at) {
    const TFieldStep& step = steps[at];
    uint8_t* buf = Out + pos;
    if (step.Binary) {
      step.Binary(Obj, buf);
      pos += static_cast<std::size_t>(step.Size);
      continue;
    }
    PPropInfo p = step.Prop;
    switch (step.Op) {
      case TWriteOp::Unsupported:
        StepSize(step);
        throw EUnsupportedTypeKind("ClassWritePropsToStream " + std::to_string(int(step.Kind)));
      case TWriteOp::Ord1:
        buf[0] = static_cast<uint8_t>(p->GetOrd(Obj));
        break;
      case TWriteOp::Ord2:
        PutLEAs(buf, static_cast<uint16_t>(p->GetOrd(Obj)));
        break;
      case TWriteOp::Ord4:
        PutLEAs(buf, static_cast<uint32_t>(p->GetOrd(Obj)));
        break;
      case TWriteOp::OrdN:
        PutLE(buf, static_cast<uint32_t>(p->GetOrd(Obj)), step.Size);
        break;
      case TWriteOp::FloatBinary:
        p->GetFloatBinary(Obj, buf);
        break;
      case TWriteOp::Single: {
        const float f = static_cast<float>(p->GetFloat(Obj));
        std::memcpy(buf, &f, 4);
        break;
      }
      case TWriteOp::Double: {
        const double d = static_cast<double>(p->GetFloat(Obj));
        std::memcpy(buf, &d, 8);
        break;
      }
      case TWriteOp::Extended:
        PutExtended(buf, p->GetFloat(Obj));
        break;
      case TWriteOp::Comp:
        PutLEAs(buf, static_cast<uint64_t>(RoundComp(p->GetFloat(Obj))));
        break;
      case TWriteOp::Curr:
        PutLEAs(buf, static_cast<uint64_t>(RoundComp(p->GetFloat(Obj) * 10000.0L)));
        break;
      case TWriteOp::ShortStrBinary:
        p->GetShortStrBinary(Obj, buf);
        break;
      case TWriteOp::ShortStr: {
        const std::string s = p->GetStr(Obj);
        const int n = p->PropType->MaxLength;
        const int len = static_cast<int>(s.size() < std::size_t(n) ? s.size() : std::size_t(n));
        std::memset(buf, 0, static_cast<std::size_t>(n) + 1);
        buf[0] = static_cast<uint8_t>(len);
        std::memcpy(buf + 1, s.data(), static_cast<std::size_t>(len));
        break;
      }
      case TWriteOp::LongStr: {
        if (!p->GetStrView) return false;
        const std::string_view s = p->GetStrView(Obj);
        // The fixed bytes of the fields after this one need their room too.
        if (pos + 4 + s.size() + static_cast<std::size_t>(fixedFrom[at + 1]) > Room) return false;
        PutLEAs(buf, static_cast<uint32_t>(s.size()));
        if (!s.empty()) std::memcpy(buf + 4, s.data(), s.size());
        pos += 4 + s.size();
        continue;
      }
      case TWriteOp::Method:
        std::memset(buf, 0, 8);
        break;
    }
    pos += static_cast<std::size_t>(step.Size);
  }
  return true;
}

// The fields of this size and less are made on the stack by ClassWritePropsToStream.
constexpr std::size_t StackRoom = 1024;

}  // namespace

int ClassWritePropsToBuffer(const TObject* Obj, int FirstIndex, std::string& Out) {
  const TPropList& list = PropsOf(Obj);
  if (FirstIndex < 0 || FirstIndex >= list.Count()) return 0;
  const TFieldPlan& plan = PlanOf(list);
  const std::size_t start = Out.size();
  // Room made once for the fixed-size bytes and the texts lent in place; a text read as a
  // copy, or one longer than counted, grows the buffer.
  std::size_t room = LentRoom(plan, Obj, FirstIndex);
  if (room == SIZE_MAX) room = static_cast<std::size_t>(plan.FixedFrom[static_cast<std::size_t>(FirstIndex)]);
  Out.resize(start + room + OrdSlack);
  std::size_t pos = 0;
  int at = FirstIndex;
  try {
    while (!WriteFieldsAt(plan, Obj, reinterpret_cast<uint8_t*>(Out.data() + start), room, pos, at)) {
      PPropInfo p = plan.Steps[static_cast<std::size_t>(at)].Prop;
      std::string copy;
      const std::string_view s = p->GetStrView ? p->GetStrView(Obj) : std::string_view(copy = p->GetStr(Obj));
      const std::size_t rest = LentRoom(plan, Obj, at + 1);
      room = pos + 4 + s.size() +
             (rest == SIZE_MAX ? static_cast<std::size_t>(plan.FixedFrom[std::size_t(at) + 1]) : rest);
      Out.resize(start + room + OrdSlack);
      auto* buf = reinterpret_cast<uint8_t*>(Out.data() + start + pos);
      PutLEAs(buf, static_cast<uint32_t>(s.size()));
      if (!s.empty()) std::memcpy(buf + 4, s.data(), s.size());
      pos += 4 + s.size();
      ++at;
    }
  } catch (...) {
    Out.resize(start + pos);
    throw;
  }
  Out.resize(start + pos);
  return static_cast<int>(pos);
}

int ClassWritePropsToMemory(const TObject* Obj, int FirstIndex, uint8_t* Out, std::size_t Room) {
  const TPropList& list = PropsOf(Obj);
  if (FirstIndex < 0 || FirstIndex >= list.Count()) return 0;
  const TFieldPlan& plan = PlanOf(list);
  if (Room < OrdSlack || static_cast<std::size_t>(plan.FixedFrom[static_cast<std::size_t>(FirstIndex)]) > Room - OrdSlack)
    return -1;
  std::size_t pos = 0;
  int at = FirstIndex;
  return WriteFieldsAt(plan, Obj, Out, Room - OrdSlack, pos, at) ? static_cast<int>(pos) : -1;
}

int ClassWritePropsToStream(const TObject* Obj, int FirstIndex, Classes::TStream& Stream) {
  const TPropList& list = PropsOf(Obj);
  if (FirstIndex < 0 || FirstIndex >= list.Count()) return 0;
  // Fields that fit are made on the stack and go out in one write.
  const TFieldPlan& plan = PlanOf(list);
  const std::size_t room = LentRoom(plan, Obj, FirstIndex);
  if (room <= StackRoom) {
    uint8_t buf[StackRoom + OrdSlack];
    std::size_t pos = 0;
    int at = FirstIndex;
    bool done = false;
    try {
      done = WriteFieldsAt(plan, Obj, buf, room, pos, at);
    } catch (...) {
      // The properties before the offending one go out as they would one by one.
      if (pos > 0) Stream.WriteBuffer(buf, static_cast<int32_t>(pos));
      throw;
    }
    if (done) {
      if (pos > 0) Stream.WriteBuffer(buf, static_cast<int32_t>(pos));
      return static_cast<int>(pos);
    }
    // A text grew while it was read: the buffer below makes them all again.
  }
  // Otherwise one buffer per thread that keeps its memory from call to call (a buffer of
  // its own where a getter writes properties in turn).
  thread_local bool inUse = false;
  thread_local std::string shared;
  if (inUse) {
    std::string own;
    return ClassWritePropsToStream(Obj, FirstIndex, Stream, own);
  }
  inUse = true;
  System::TScopeExit release([] {
    inUse = false;
    if (shared.capacity() > 65536) std::string().swap(shared);  // a very long text does not keep its memory
  });
  shared.clear();
  return ClassWritePropsToStream(Obj, FirstIndex, Stream, shared);
}

int ClassWritePropsToStream(const TObject* Obj, int FirstIndex, Classes::TStream& Stream, std::string& Buf) {
  int written = 0;
  try {
    written = ClassWritePropsToBuffer(Obj, FirstIndex, Buf);
  } catch (...) {
    // The properties before the offending one go out as they would one by one.
    if (!Buf.empty()) Stream.WriteBuffer(Buf.data(), static_cast<int32_t>(Buf.size()));
    throw;
  }
  if (!Buf.empty()) Stream.WriteBuffer(Buf.data(), static_cast<int32_t>(Buf.size()));
  return written;
}

namespace {

// Sets the fixed-size field of Step from its bytes at In.
inline void ReadFixed(const TReadStep& Step, TObject* Obj, const uint8_t* In) {
  int32_t v;
  switch (Step.Op) {
    case TReadOp::Ord1:
      v = In[0];
      break;
    case TReadOp::Ord2:
      v = GetLEAs<uint16_t>(In);
      break;
    case TReadOp::Ord4:
      v = static_cast<int32_t>(GetLEAs<uint32_t>(In));
      break;
    case TReadOp::FloatBinary:
    case TReadOp::ShortStrBinary:
      Step.Set.SetBinary(Obj, In);
      return;
    case TReadOp::FloatValue:
      Step.Set.SetFloat(Obj, FloatFromBinary(Step.FloatType, In));
      return;
    case TReadOp::ShortStr: {
      const int len = In[0] < Step.MaxLength ? In[0] : Step.MaxLength;
      TTextScratch scratch;
      std::string& s = scratch.Text();
      s.assign(reinterpret_cast<const char*>(In + 1), static_cast<std::size_t>(len));
      Step.Set.SetStr(Obj, s);
      return;
    }
    default:  // Skip
      return;
  }
  if (v >= Step.Min && v <= Step.Max) Step.Set.SetOrd(Obj, v);
}

// Reads the long-string field of Step.
void ReadLongStr(const TReadStep& Step, TObject* Obj, TFieldSource& Src) {
  const auto len = static_cast<int32_t>(GetLEAs<uint32_t>(Src.Take(4)));
  const std::size_t n = len > 0 ? static_cast<std::size_t>(len) : 0;
  // The characters in place when they are held: a setter of its own takes them from there.
  if (Step.Op == TReadOp::LongStrView) {
    if (const char* held = Src.TakeHeld(n)) {
      Step.Set.SetView(Obj, std::string_view(held, n));
      return;
    }
  }
  // The length comes from outside: check it against what the stream holds before taking
  // memory for it.
  if (n > 0 && len > Src.Left()) throw SysUtils::EReadError("Stream read error");
  TTextScratch scratch;
  std::string& s = scratch.Text();
  s.resize(n);
  Src.TakeInto(s.data(), n);
  if (Step.Op == TReadOp::LongStrView)
    Step.Set.SetView(Obj, s);
  else if (Step.Set.SetStr)
    Step.Set.SetStr(Obj, s);
}

// Reads the fields from First on out of Src. A positive Limit stops the read after the
// whole field that reaches it (Limit less the sizes read falls below 1); a negative one
// reads to the end of the list. Returns the bytes consumed.
//
// A run of fixed-size fields whose bytes are all held, and inside which the Limit does not
// stop the read, is decoded in one pass from those bytes; a field alone otherwise.
int ReadFields(const TFieldPlan& Plan, TObject* Obj, int First, int Limit, TFieldSource& Src) {
  const int64_t stop = Limit > 0 ? Limit : INT64_MAX;
  const TReadStep* const steps = Plan.Reads.data();
  const int* const fixedFrom = Plan.FixedFrom.data();
  const int* const runEnd = Plan.RunEnd.data();
  const int count = static_cast<int>(Plan.Reads.size());
  int i = First;
  while (i < count) {
    const int end = runEnd[i];
    if (end > i) {
      const auto bytes = static_cast<std::size_t>(fixedFrom[i] - fixedFrom[end]);
      const int lastSize = steps[end - 1].Size;
      if (Src.Consumed() + static_cast<int64_t>(bytes) - lastSize < stop) {
        if (const uint8_t* in = Src.TakeHeldBytes(bytes)) {
          for (; i < end; ++i) {
            ReadFixed(steps[i], Obj, in);
            in += steps[i].Size;
          }
          if (Src.Consumed() >= stop) break;
          continue;
        }
      }
    }
    const TReadStep& step = steps[i];
    if (step.Op == TReadOp::Unsupported) {
      StepSize(Plan.Steps[static_cast<std::size_t>(i)]);
      throw EUnsupportedTypeKind("ClassReadPropsFromStream " + std::to_string(int(step.Prop->Kind())));
    }
    if (step.Op == TReadOp::LongStr || step.Op == TReadOp::LongStrView)
      ReadLongStr(step, Obj, Src);
    else
      ReadFixed(step, Obj, Src.Take(static_cast<std::size_t>(step.Size)));
    ++i;
    if (Src.Consumed() >= stop) break;
  }
  return Src.Finish();
}

}  // namespace

int ClassReadPropsFromStream(TObject* Obj, int FirstIndex, int Limit, Classes::TStream& Stream) {
  const TPropList& list = PropsOf(Obj);
  if (Limit == 0 || FirstIndex < 0 || FirstIndex >= list.Count()) return 0;
  // A positive Limit is the field area's length (the last field may reach past it): that
  // is read ahead. Without one, the fields' fixed-size bytes, which they consume at least.
  const TFieldPlan& plan = PlanOf(list);
  TFieldSource src(Stream, Limit > 0 ? Limit : plan.FixedFrom[static_cast<std::size_t>(FirstIndex)]);
  return ReadFields(plan, Obj, FirstIndex, Limit, src);
}

int ClassReadPropsFromMemory(TObject* Obj, int FirstIndex, int Limit, const uint8_t* In, std::size_t Len,
                             Classes::TStream& Stream) {
  TFieldSource src(Stream, In, Len);
  const TPropList& list = PropsOf(Obj);
  if (Limit == 0 || FirstIndex < 0 || FirstIndex >= list.Count()) return src.Finish();
  return ReadFields(PlanOf(list), Obj, FirstIndex, Limit, src);
}

int ClassSumStringLength(const TObject* Obj) {
  int sum = 0;
  for (PPropInfo p : PropsOf(Obj))
    if (p->Kind() == tkLString)
      sum += static_cast<int>(p->GetStrView ? p->GetStrView(Obj).size() : p->GetStr(Obj).size());
  return sum;
}

int ClassWritePropsToFile(const TObject* Obj, int FirstIndex, const std::string& FileName) {
  Classes::TMemoryStream mem;
  int n = ClassWritePropsToStream(Obj, FirstIndex, mem);
  FileSys::AtomicWriteFile(FileName, std::string_view(static_cast<const char*>(mem.Memory()),
                                                      static_cast<std::size_t>(mem.Size())));
  return n;
}

int ClassReadPropsFromFile(TObject* Obj, int FirstIndex, int Limit, const std::string& FileName) {
  Classes::TFileStream file(FileName, Classes::fmOpenRead | Classes::fmShareDenyWrite);
  return ClassReadPropsFromStream(Obj, FirstIndex, Limit, file);
}

// INI files ---------------------------------------------------------------------------------

namespace {

constexpr std::size_t MaxIniText = 255;
// The default text that tells an absent key from any value a user can write.
const std::string AbsentKey = "#@#x$%$$x.";
constexpr std::size_t DefaultPCharCapacity = 256;

std::string Cut255(std::string S) {
  if (S.size() > MaxIniText) S.resize(MaxIniText);
  return S;
}

// Integer text as far as it goes: blanks, a sign, then decimal digits or hex digits after
// '$' or "0x". The value of the digits before the first character that is not one (0 when
// there is none); digits that would leave the 32-bit range end the number as well.
int64_t LeadingInteger(std::string_view S) {
  std::size_t i = 0;
  while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) ++i;
  bool negative = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  int base = 10;
  if (i < S.size() && S[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  const int64_t limit = base == 16 ? int64_t(0xFFFFFFFF) : (negative ? int64_t(1) << 31 : INT32_MAX);
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    const char c = S[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    const int64_t next = v * base + d;
    if (next > limit) break;
    v = next;
  }
  if (base == 16) v = static_cast<int32_t>(static_cast<uint32_t>(v));  // the bit pattern
  return negative ? -v : v;
}

// Float text as far as it goes: blanks, a sign, digits with '.' (or the current decimal
// separator) and an exponent; plain and scientific notation alike. 0 when no digit leads.
long double LeadingFloat(std::string_view S) {
  std::size_t i = 0;
  while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) ++i;
  std::string text;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) text += S[i++];
  auto digits = [&] {
    std::size_t n = 0;
    while (i < S.size() && S[i] >= '0' && S[i] <= '9') {
      text += S[i++];
      ++n;
    }
    return n;
  };
  std::size_t mantissa = digits();
  if (i < S.size() && (S[i] == '.' || S[i] == SysUtils::FormatSettings.DecimalSeparator)) {
    ++i;
    text += '.';
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  if (i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exp = "e";
    if (j < S.size() && (S[j] == '+' || S[j] == '-')) exp += S[j++];
    std::size_t start = j;
    while (j < S.size() && S[j] >= '0' && S[j] <= '9' && j - start < 6) exp += S[j++];
    if (j > start) text += exp;
  }
  // The text now holds only a sign, digits, one "." and an exponent: the C parse fits.
  long double v = std::strtold(text.c_str(), nullptr);
  return v;
}

// The scientific text of a real with enough digits to read back as the same double.
std::string RealText(long double Value) { return SysUtils::Trim(SysUtils::StrReal(Value, 25, -1)); }

bool KnownLetter(char Letter) { return std::strchr("bcdrghiwlps", Letter) != nullptr && Letter != '\0'; }

void StrToVar(const std::string& Text, void* Var, char Letter, std::size_t Capacity) {
  switch (Letter) {
    case 'b':
      *static_cast<uint8_t*>(Var) = static_cast<uint8_t>(LeadingInteger(Text));
      break;
    case 'c':
      if (!Text.empty()) *static_cast<char*>(Var) = Text[0];
      break;
    case 'd':
    case 'r':
      *static_cast<double*>(Var) = static_cast<double>(LeadingFloat(Text));
      break;
    case 'g':
      *static_cast<float*>(Var) = static_cast<float>(LeadingFloat(Text));
      break;
    case 'h':
      *static_cast<uint16_t*>(Var) = BinHex::hextoword(Text);
      break;
    case 'i':
      *static_cast<int16_t*>(Var) = static_cast<int16_t>(static_cast<uint16_t>(LeadingInteger(Text)));
      break;
    case 'w':
      *static_cast<uint16_t*>(Var) = static_cast<uint16_t>(LeadingInteger(Text));
      break;
    case 'l':
      *static_cast<int32_t*>(Var) = static_cast<int32_t>(LeadingInteger(Text));
      break;
    case 'p': {
      if (Capacity == 0) break;
      const std::size_t n = std::min(Text.size(), Capacity - 1);
      std::memcpy(Var, Text.data(), n);
      static_cast<char*>(Var)[n] = '\0';
      break;
    }
    case 's':
      *static_cast<System::ShortString<255>*>(Var) = Text;
      break;
    default:
      throw System::Exception("PropUtl.StrToVar invalid PropType");
  }
}

std::string VarToStr(const void* Var, char Letter, std::size_t Capacity) {
  switch (Letter) {
    case 'b':
      return std::to_string(*static_cast<const uint8_t*>(Var));
    case 'c':
      return std::string(1, *static_cast<const char*>(Var));
    case 'd':
    case 'r':
      return RealText(*static_cast<const double*>(Var));
    case 'g':
      return RealText(*static_cast<const float*>(Var));
    case 'h':
      return BinHex::wordtohex(*static_cast<const uint16_t*>(Var));
    case 'i':
      return std::to_string(*static_cast<const int16_t*>(Var));
    case 'w':
      return std::to_string(*static_cast<const uint16_t*>(Var));
    case 'l':
      return std::to_string(*static_cast<const int32_t*>(Var));
    case 'p': {
      const char* p = static_cast<const char*>(Var);
      return std::string(p, strnlen(p, Capacity));
    }
    case 's':
      return static_cast<const System::ShortString<255>*>(Var)->Str();
    default:
      throw System::Exception("PropUtl.VarToStr invalid PropType");
  }
}

// A float text in the current decimal separator: the first '.' becomes ',' when that is
// the separator, else the first ',' becomes the separator.
std::string LocalFloatText(std::string Text) {
  const char sep = SysUtils::FormatSettings.DecimalSeparator;
  const char from = sep == ',' ? '.' : ',';
  const std::size_t at = Text.find(from);
  if (at != std::string::npos) Text[at] = sep;
  return Text;
}

void ReadPropFromIni(Classes::TComponent* C, PPropInfo P, const std::string& Text) {
  switch (P->Kind()) {
    case tkInteger:
    case tkSet:
      if (P->SetOrd) P->SetOrd(C, SysUtils::StrToInt(Text));
      break;
    case tkEnumeration: {
      const int32_t v = SysUtils::StrToInt(Text);
      if (P->SetOrd && OrdinalInRange(P->PropType, v)) P->SetOrd(C, v);  // values the type lacks change nothing
      break;
    }
    case tkFloat:
      if (P->SetFloat) P->SetFloat(C, SysUtils::StrToFloat(LocalFloatText(Text)));
      break;
    case tkString:
    case tkLString:
      if (P->SetStr) P->SetStr(C, Text);
      break;
    default:
      break;
  }
}

std::string PropIniText(const Classes::TComponent* C, PPropInfo P) {
  switch (P->Kind()) {
    case tkInteger:
    case tkEnumeration:
    case tkSet:
      return P->GetOrd ? std::to_string(P->GetOrd(C)) : std::string();
    case tkFloat:
      return P->GetFloat ? SysUtils::FloatToStr(P->GetFloat(C)) : std::string();
    case tkString:
    case tkLString:
      return P->GetStr ? P->GetStr(C) : std::string();
    default:
      return {};
  }
}

}  // namespace

void ClassReadWriteIniFile(Classes::TComponent* Component, int FirstIndex, const std::string& FileName, bool Read) {
  if (!Component) return;
  const std::string file =
      FileSys::ChangeFileExt(FileName.empty() ? FileSys::GetModuleFileName() : FileName, ".INI");
  const std::string section = Component->Name().empty() ? std::string(Component->ClassName()) : Component->Name();
  IniFiles::TIniFile ini(file);
  const TPropList& props = PropsOf(Component);
  for (int i = FirstIndex < 0 ? 0 : FirstIndex; i < props.Count(); ++i) {
    PPropInfo p = props[i];
    if (Read) {
      const std::string text = Cut255(ini.ReadString(section, p->Name, ""));
      if (!text.empty()) ReadPropFromIni(Component, p, text);
    } else {
      const std::string text = Cut255(PropIniText(Component, p));
      if (!text.empty()) ini.WriteString(section, p->Name, text);
    }
  }
  if (!Read) ini.UpdateFile();
}

void ConfigReadWriteValue(IniFiles::TCustomIniFile* IniFile, UtlType::TReadWrite Direction, const std::string& Section,
                          const std::string& Key, void* VarAddress, char TypeLetter) {
  ConfigReadWriteValue(IniFile, Direction, Section, Key, VarAddress, TypeLetter, DefaultPCharCapacity);
}

void ConfigReadWriteValue(IniFiles::TCustomIniFile* IniFile, UtlType::TReadWrite Direction, const std::string& Section,
                          const std::string& Key, void* VarAddress, char TypeLetter, std::size_t Capacity) {
  if (Direction == UtlType::rwWriteFlush) return;
  if (!KnownLetter(TypeLetter))
    throw System::Exception(Direction == UtlType::rwRead ? "PropUtl.StrToVar invalid PropType"
                                                         : "PropUtl.VarToStr invalid PropType");
  if (!IniFile) {
    IniFiles::TIniFile ini(WinUtl::FindIniFile());
    ConfigReadWriteValue(&ini, Direction, Section, Key, VarAddress, TypeLetter, Capacity);
    if (Direction == UtlType::rwWrite) ini.UpdateFile();
    return;
  }
  if (Direction == UtlType::rwRead) {
    const std::string text = IniFile->ReadString(Section, Key, AbsentKey);
    if (text != AbsentKey) StrToVar(SysUtils::Trim(text), VarAddress, TypeLetter, Capacity);
  } else {
    IniFile->WriteString(Section, Key, VarToStr(VarAddress, TypeLetter, Capacity));
  }
}

void ConfigReadWriteValue(IniFiles::TCustomIniFile* IniFile, UtlType::TReadWrite Direction, const std::string& Section,
                          const std::string& Key, bool& Var) {
  // Through a byte: a bool may hold only 0 and 1.
  uint8_t b = Var ? 1 : 0;
  ConfigReadWriteValue(IniFile, Direction, Section, Key, &b, 'b');
  if (Direction == UtlType::rwRead && b <= 1) Var = b == 1;
}

}  // namespace vexa::PropUtl
