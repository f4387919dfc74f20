#include "vexalib/objects/VXObjASC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TypInfo.h"
#include "vexalib/util/BinHex.h"
#include "vexalib/util/Links.h"

namespace vexa::VXObjASC {

using namespace vexa::VXObju;
using VXObjVXF::TStreamOptions;
using VXRecTyp::TVXRecID;

namespace {

constexpr int32_t MaxLine = 255;
constexpr int DataChunk = 36;  // bytes per hex line: 72 digits

// The error Code of the object framework for X (the object being read): always raises.
[[noreturn]] void RaiseError(const TVXObj* X, int Code, const std::string& Text) {
  RaiseVXObjError(X->GetRecID(), Code, Text);
}

bool IsWritten(const TVXObj* Child, uint32_t Options) {
  const uint32_t f = Child->GetFlags();
  if (f & ofNotSaved) return false;
  return !(Options & VXObjVXF::soSelectedOnly) || (f & ofSelected);
}

bool IsStringProp(TypInfo::TTypeKind K) {
  return K == TypInfo::tkString || K == TypInfo::tkLString || K == TypInfo::tkWString;
}

bool HasLineBreak(const std::string& Text) { return Text.find_first_of("\r\n") != std::string::npos; }

// The lines of a memo text: split at CR LF, LF or a lone CR.
std::vector<std::string> MemoLines(const std::string& Text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// ---------------------------------------------------------------------------------------
// Writing: lines are built in one buffer that goes to the stream in large writes.

constexpr std::size_t FlushAt = 64 * 1024;

class TLineWriter {
 public:
  // Room for FlushAt bytes and one more line of at most MaxLine characters and CR LF.
  explicit TLineWriter(Classes::TStream& AStream)
      : FStream(AStream), FBuf(new char[FlushAt + std::size_t(MaxLine) + 2]) {}
  // Appends Indent, the parts and CR LF; the line (without CR LF) cut to 255 characters.
  void Line(std::string_view Indent, std::string_view A, std::string_view B = {}, std::string_view C = {}) {
    char* out = FBuf.get() + FLen;
    std::size_t room = MaxLine;
    for (const std::string_view part : {Indent, A, B, C}) {
      const std::size_t k = std::min(part.size(), room);
      if (k == 0) continue;  // an empty part may have no data pointer
      std::memcpy(out, part.data(), k);
      out += k;
      room -= k;
    }
    out[0] = '\r';
    out[1] = '\n';
    FLen = static_cast<std::size_t>(out + 2 - FBuf.get());
    if (FLen >= FlushAt) Flush();
  }
  void Flush() {
    if (FLen == 0) return;
    FStream.WriteBuffer(FBuf.get(), static_cast<int32_t>(FLen));
    FLen = 0;
  }

 private:
  Classes::TStream& FStream;
  std::unique_ptr<char[]> FBuf;
  std::size_t FLen = 0;
};

// The field descriptor of property index Index of X, or none.
const VXObjDes::TVXObjFldDesc* FieldOf(const VXObjDes::TVXObjDesc* Desc, int Index) {
  if (!Desc) return nullptr;
  const int k = Index - Desc->GetFirstPropIndex();
  if (k < 0) return nullptr;
  if (k < Desc->GetFieldCount()) {
    const VXObjDes::TVXObjFldDesc* f = Desc->GetField(k);
    if (f && f->GetPropIndex() == Index) return f;
  }
  return Desc->GetFields().FindByPropIndex(Index);
}

// A line may lose only the end of a text value to the 255-character cut: a line whose
// indentation and structure (ID and " begin", "end", "name=", a continuation prefix, hex
// digits) or whose whole text for a value that is not text does not fit is written by no
// tree that reads back. Such a tree is nested too deep for the form: error 4017 with the
// level of X (a block at the start of a line is level 1).
void CheckRoom(const TVXObj* X, std::size_t Level, std::size_t Length) {
  if (Length <= std::size_t(MaxLine)) return;
  RaiseError(X, erAscFormat, "Invalid ASC format - nesting too deep to write. Depth " + std::to_string(Level));
}

void WriteDataBlock(TVXObj* X, TLineWriter& W, const std::string& Indent) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  Classes::TStream* data = X->GetData();
  const std::string inner = Indent + "  ";
  CheckRoom(X, Indent.size() / 2, inner.size() + 2 * std::size_t(std::min<int64_t>(data->Size(), DataChunk)));
  W.Line(Indent, "Data begin");
  const int64_t keep = data->Position();
  data->SetPosition(0);
  unsigned char chunk[DataChunk];
  char hex[2 * DataChunk];
  for (;;) {
    const int32_t n = data->Read(chunk, DataChunk);
    if (n <= 0) break;
    for (int32_t i = 0; i < n; ++i) {
      hex[2 * i] = Digits[chunk[i] >> 4];
      hex[2 * i + 1] = Digits[chunk[i] & 15];
    }
    W.Line(inner, std::string_view(hex, std::size_t(2 * n)));
  }
  data->SetPosition(keep);
  W.Line(Indent, "end");
}

// A float's six significant digits in the plain text Plain ("-0.000123457",
// "123457000", "1.5" with the current decimal separator) as "-1.23457E-4", "1.23457E8",
// "1.5E0": for a value whose plain text its line cannot hold. Text without a nonzero
// digit ("0", "INF", "NAN") comes back as it is.
std::string ScientificText(const std::string& Plain) {
  const char sep = SysUtils::FormatSettings.DecimalSeparator;
  const bool minus = !Plain.empty() && Plain[0] == '-';
  std::string digits;
  std::ptrdiff_t intDigits = -1;  // digits before the separator
  for (std::size_t i = minus ? 1 : 0; i < Plain.size(); ++i) {
    const char c = Plain[i];
    if (c >= '0' && c <= '9')
      digits += c;
    else if (c == sep && intDigits < 0)
      intDigits = static_cast<std::ptrdiff_t>(digits.size());
    else
      return Plain;
  }
  if (intDigits < 0) intDigits = static_cast<std::ptrdiff_t>(digits.size());
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return Plain;
  const std::size_t last = digits.find_last_not_of('0');
  std::string out = minus ? "-" : "";
  out += digits[first];
  if (last > first) out.append(1, sep).append(digits, first + 1, last - first);
  return out + "E" + std::to_string(intDigits - 1 - static_cast<std::ptrdiff_t>(first));
}

void WriteBlock(TVXObj* X, TLineWriter& W, TStreamOptions& O) {
  if (X->GetRecLen() < X->GetMinRecLen()) X->SetRecLen(X->GetMinRecLen());
  const std::string id = VXRecTyp::VXRecIDToStrStrip(X->GetRecID());
  CheckRoom(X, O.Indent.size() / 2 + 1, O.Indent.size() + id.size() + 6);
  W.Line(O.Indent, id, " begin");
  O.Indent += "  ";
  const TypInfo::TPropList& props = TypInfo::GetPropList(X);
  const VXObjDes::TVXObjDesc* desc = X->GetObjDesc();
  std::string value;
  for (int i = 0; i < props.Count(); ++i) {
    const TypInfo::TPropInfo* p = props[i];
    const std::string_view name = std::string_view(p->Name).substr(0, MaxLine);
    PropUtl::GetPropText(X, p, value);
    // A text field that holds line breaks goes over continuation lines like a memo, so
    // that no part of it stands on a line of its own.
    const VXObjDes::TVXObjFldDesc* fld = FieldOf(desc, i);
    const bool memo = fld && fld->GetIsMemo();
    if (!memo && !(fld && fld->GetProp() && IsStringProp(fld->GetProp()->Kind()) && HasLineBreak(value))) {
      // A float whose plain digits the line would cut (from about 1e240 and below 1e-240)
      // keeps its six digits in scientific notation, which the reader takes as well.
      if (p->Kind() == TypInfo::tkFloat && O.Indent.size() + name.size() + 1 + value.size() > std::size_t(MaxLine))
        value = ScientificText(value);
      const std::size_t kept = IsStringProp(p->Kind()) ? 0 : value.size();  // a text may lose its end
      CheckRoom(X, O.Indent.size() / 2, O.Indent.size() + name.size() + 1 + kept);
      W.Line(O.Indent, name, "=", value);
      continue;
    }
    if (value.empty()) continue;
    const std::vector<std::string> lines = MemoLines(value);
    CheckRoom(X, O.Indent.size() / 2, O.Indent.size() + name.size() + 1);
    W.Line(O.Indent, name, "=", lines[0]);
    const std::string prefix = O.Indent + std::string(name.size() + 1, ' ');
    for (std::size_t k = 1; k < lines.size(); ++k) W.Line(prefix, lines[k]);
  }
  switch (X->GetChildType()) {
    case ctDataChild:
      // No stream is made for an object without data (the VXF form does the same).
      if (X->GetDataLen() > 0) WriteDataBlock(X, W, O.Indent);
      break;
    case ctObjChildren:
      for (TVXObj* c : X->GetChildList())
        if (IsWritten(c, O.Options)) WriteBlock(c, W, O);
      break;
    default:
      break;
  }
  O.Indent.resize(O.Indent.size() - 2);
  W.Line(O.Indent, "end");
}

// ---------------------------------------------------------------------------------------
// Reading: lines are taken from a block buffer; the stream is put back after the last
// line taken when the read ends, however it ends.

class TLineReader {
 public:
  static constexpr std::size_t BlockSize = 64 * 1024;

  explicit TLineReader(Classes::TStream& AStream) : FStream(AStream), FBuf(new char[BlockSize]) {}
  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;
  // The bytes read ahead go back to the stream: its position is just after the last line taken.
  ~TLineReader() {
    if (FEnd == FPos) return;
    try {
      FStream.Seek(-static_cast<int64_t>(FEnd - FPos), Classes::soCurrent);
    } catch (const System::Exception&) {
      // a stream that cannot seek back keeps its position at the end of the block
    }
  }

  // One line as StreamReadln (limit 255) reads it: up to LF, CR dropped, the characters
  // after the 255th lost; a last line without LF counts when it keeps something. L stays
  // valid until the next call.
  bool ReadLine(std::string_view& L) {
    if (FPos == FEnd && !Fill()) return false;
    const char* from = FBuf.get() + FPos;
    const std::size_t avail = FEnd - FPos;
    if (const void* lf = std::memchr(from, '\n', avail)) {
      // The common line: inside the block, ending with CR LF or LF, no other CR, short.
      std::size_t n = std::size_t(static_cast<const char*>(lf) - from);
      const std::size_t next = FPos + n + 1;
      if (n > 0 && from[n - 1] == '\r') --n;
      if (n <= std::size_t(MaxLine) && !std::memchr(from, '\r', n)) {
        FPos = next;
        L = std::string_view(from, n);
        return true;
      }
    }
    FLine.clear();
    for (;;) {
      if (FPos == FEnd && !Fill()) {
        L = FLine;
        return !FLine.empty();
      }
      const char* part = FBuf.get() + FPos;
      const std::size_t left = FEnd - FPos;
      const void* lf = std::memchr(part, '\n', left);
      const std::size_t n = lf ? std::size_t(static_cast<const char*>(lf) - part) : left;
      Append(FLine, part, n);
      FPos += lf ? n + 1 : n;
      if (lf) {
        L = FLine;
        return true;
      }
    }
  }
  // True when no byte is left in the buffer or the stream.
  bool AtEnd() { return FPos == FEnd && !Fill(); }

 private:
  // Keeps the bytes of Part that are not CR while L holds fewer than 255.
  static void Append(std::string& L, const char* Part, std::size_t N) {
    while (N > 0 && L.size() < std::size_t(MaxLine)) {
      const void* cr = std::memchr(Part, '\r', N);
      const std::size_t run = cr ? std::size_t(static_cast<const char*>(cr) - Part) : N;
      L.append(Part, std::min(run, std::size_t(MaxLine) - L.size()));
      if (!cr) return;
      Part += run + 1;
      N -= run + 1;
    }
  }
  bool Fill() {
    const int32_t n = FStream.Read(FBuf.get(), static_cast<int32_t>(BlockSize));
    FPos = 0;
    FEnd = n > 0 ? std::size_t(n) : 0;
    return FEnd > 0;
  }

  Classes::TStream& FStream;
  std::unique_ptr<char[]> FBuf;
  std::size_t FPos = 0;
  std::size_t FEnd = 0;
  std::string FLine;  // a line that needs its CRs taken out or its tail cut
};

bool ReadLine(TLineReader& R, TStreamOptions& O, std::string_view& L) {
  if (!R.ReadLine(L)) return false;
  ++O.LineNo;
  return true;
}

std::string LineNoText(const TStreamOptions& O) { return std::to_string(O.LineNo); }

std::size_t LeadingBlanks(std::string_view L) {
  std::size_t n = 0;
  while (n < L.size() && L[n] == ' ') ++n;
  return n;
}

// L, which starts with Lead blanks, starts with Prefix; an empty prefix starts nothing.
bool StartsWith(std::string_view L, std::size_t Lead, const std::string& Prefix) {
  if (Prefix.empty()) return false;
  // L has no blank at Lead where the prefix (normally all blanks) has one.
  if (Lead < Prefix.size() && Prefix[Lead] == ' ') return false;
  return L.substr(0, Prefix.size()) == Prefix;
}

// L without the characters up to blank at both ends (as SysUtils::Trim cuts).
std::string_view Trimmed(std::string_view L) {
  std::size_t a = 0, b = L.size();
  while (a < b && static_cast<unsigned char>(L[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(L[b - 1]) <= ' ') --b;
  return L.substr(a, b - a);
}

bool IsBlank(std::string_view L) { return Trimmed(L).empty(); }

void PopIndent(TStreamOptions& O) { O.Indent.resize(O.Indent.size() >= 2 ? O.Indent.size() - 2 : 0); }

// The values a float field writes for infinity and not-a-number ("INF", "-INF", "NAN",
// FloatToRoundStr's texts), in either case of letters.
bool NonFiniteValue(std::string_view T, long double& Value) {
  const bool minus = !T.empty() && T[0] == '-';
  if (!T.empty() && (T[0] == '-' || T[0] == '+')) {
    T.remove_prefix(1);
    if (SysUtils::SameText(T, "INF")) {
      Value = minus ? -std::numeric_limits<long double>::infinity() : std::numeric_limits<long double>::infinity();
      return true;
    }
    return false;
  }
  if (SysUtils::SameText(T, "INF")) {
    Value = std::numeric_limits<long double>::infinity();
    return true;
  }
  if (SysUtils::SameText(T, "NAN")) {
    Value = std::numeric_limits<long double>::quiet_NaN();
    return true;
  }
  return false;
}

bool HoldsNonFinite(const TypInfo::TPropInfo* P) {
  const TypInfo::TFloatType t = P->PropType->FloatType;
  return t == TypInfo::ftSingle || t == TypInfo::ftDouble || t == TypInfo::ftExtended;
}

// A float as the writer writes it ("-123.456": digits, at most one current decimal
// separator with digits on both sides, 19 digits at most), converted to the value
// StrToFloat gives: the digits make an exact integer and the power of ten an exact
// long double, so the one division rounds once, as the full conversion does.
bool PlainFloat(std::string_view T, long double& Value) {
  static constexpr long double Pow10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                          1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                          1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
  const char sep = SysUtils::FormatSettings.DecimalSeparator;
  std::size_t i = 0;
  const bool minus = !T.empty() && T[0] == '-';
  if (minus) ++i;
  uint64_t digits = 0;
  int count = 0, before = -1;
  for (; i < T.size(); ++i) {
    const char c = T[i];
    if (c >= '0' && c <= '9') {
      if (++count > 19) return false;
      digits = digits * 10 + uint64_t(c - '0');
    } else if (c == sep && before < 0 && count > 0) {
      before = count;
    } else {
      return false;
    }
  }
  if (count == 0 || before == count) return false;
  const int decimals = before < 0 ? 0 : count - before;
  Value = static_cast<long double>(digits) / Pow10[decimals];
  if (minus) Value = -Value;
  return true;
}

// True when the float type of P holds V as a finite value (or V is not finite): a number
// beyond the range of a single or double field would be stored as infinity.
bool InRangeOf(const TypInfo::TPropInfo* P, long double V) {
  if (!std::isfinite(V)) return true;
  switch (P->PropType->FloatType) {
    case TypInfo::ftSingle: return std::isfinite(static_cast<float>(V));
    case TypInfo::ftDouble: return std::isfinite(static_cast<double>(V));
    default: return true;
  }
}

// Sets property P of X from its text; 0 when it has no text form to set (as
// ClassSetPropStr). A float field that can hold them takes the non-finite texts too; a
// number it cannot hold is invalid float text (EConvertError), as one beyond the range of
// every float is.
int SetPropFromText(TVXObj* X, const TypInfo::TPropInfo* P, const std::string& Text) {
  long double v;
  if (P->Kind() == TypInfo::tkFloat && P->SetFloat) {
    if (PlainFloat(Text, v) || (HoldsNonFinite(P) && NonFiniteValue(Text, v))) {
      P->SetFloat(X, v);
      return PropUtl::GetTypeSize(P->PropType);
    }
    if (SysUtils::TryStrToFloat(Text, v) && !InRangeOf(P, v))
      throw SysUtils::EConvertError("'" + Text + "' is not a valid floating point value");
  }
  return PropUtl::ClassSetPropStr(X, P->Index, Text);
}

// True when the text form of P takes Text as a whole: integers and sets as a complete
// number, enumerations as a value name, floats as a complete number or a non-finite text.
// Texts take anything; kinds without a text form ignore it.
bool TakesText(const TypInfo::TPropInfo* P, const std::string& Text) {
  switch (P->Kind()) {
    case TypInfo::tkInteger:
    case TypInfo::tkSet: {
      int32_t i;
      return SysUtils::TryStrToInt(Text, i);
    }
    case TypInfo::tkEnumeration:
      return TypInfo::GetEnumValue(P->PropType, Text) >= 0;
    case TypInfo::tkFloat: {
      long double v;
      return SysUtils::TryStrToFloat(Text, v) || (HoldsNonFinite(P) && NonFiniteValue(Text, v));
    }
    default:
      return true;
  }
}

// The continuation lines of one field, collected and set once when the next other line
// comes, so that a long memo costs time in proportion to its length.
class TContinuation {
 public:
  explicit TContinuation(TVXObj* AX) : FX(AX) {}
  // Appends CR LF and the part of L after the prefix to the field named LastField.
  void Add(std::string_view L, const TStreamOptions& O) {
    if (!FProp) {
      const VXObjDes::TVXObjDesc* desc = FX->GetObjDesc();
      const int index = PropUtl::GetPropIndex(FX, O.LastField);
      if (!desc || index < desc->GetFirstPropIndex() || !desc->GetFields().FindByPropIndex(index))
        RaiseError(FX, erUnknownField, O.LastField);
      FText.clear();
      if (!PropUtl::ClassGetPropStr(FX, index, FText)) RaiseError(FX, erAscUnknownField, O.LastField + "=" + FText);
      FProp = TypInfo::GetPropList(FX)[index];
      FName = O.LastField;
    }
    FText += "\r\n";
    if (L.size() > O.ContPrefix.size()) FText.append(L.substr(O.ContPrefix.size()));
  }
  // Sets the collected text; error 4027 when the field rejects it (a field that is not
  // text takes no continuation: its new text is no complete value).
  void Flush() {
    if (!FProp) return;
    const TypInfo::TPropInfo* p = FProp;
    FProp = nullptr;
    if (!TakesText(p, FText) || SetPropFromText(FX, p, FText) == 0)
      RaiseError(FX, erAscFieldValue, FName + "=" + FText);
    FText.clear();
  }

 private:
  TVXObj* FX;
  const TypInfo::TPropInfo* FProp = nullptr;
  std::string FName;
  std::string FText;
};

bool LoadBlock(TVXObj* P, TLineReader& R, TStreamOptions& Options, TVXObj*& Obj);
void LoadBody(TVXObj* X, TLineReader& R, TStreamOptions& Options);

// Where " begin" stands in Head, or npos: found through its rarer letter.
std::size_t BeginAt(std::string_view Head) {
  for (std::size_t at = Head.find('b', 1); at != std::string_view::npos; at = Head.find('b', at + 1))
    if (Head[at - 1] == ' ' && Head.substr(at, 5) == "begin") return at - 1;
  return std::string_view::npos;
}

// Reads a begin line (PendingLine, or the next line) and the block it opens as a new
// child of P.
bool LoadBlock(TVXObj* P, TLineReader& R, TStreamOptions& Options, TVXObj*& Obj) {
  Obj = nullptr;
  std::string pending;
  std::string_view L;
  if (!Options.PendingLine.empty()) {
    pending = std::move(Options.PendingLine);
    Options.PendingLine.clear();
    L = pending;
  } else {
    bool got = ReadLine(R, Options, L);
    // Blank lines between and after top-level blocks are skipped.
    if (Options.Indent.empty())
      while (got && IsBlank(L)) got = ReadLine(R, Options, L);
    if (!got) {
      if (Options.Indent.empty()) return false;
      RaiseError(P, erAscFormat, "Invalid ASC format. Line " + LineNoText(Options));
    }
  }
  const std::size_t at = L.find(" begin");
  if (at == std::string_view::npos)
    RaiseError(P, erAscFormat, "Invalid ASC format - \" begin\" missing. Line " + LineNoText(Options));
  if (Options.Indent.size() + 2 > MaxLine)
    RaiseError(P, erAscFormat, "Invalid ASC format - nesting too deep. Line " + LineNoText(Options));
  const TVXRecID id = VXRecTyp::StrToVXRecID(SysUtils::Trim(L.substr(0, at)));
  // A data object holds its data and no child objects: neither form would write them.
  if (P->GetChildType() == ctDataChild)
    RaiseError(P, erNoChildren, Links::GetTxt("Add ") + VXRecTyp::VXRecIDToStr(id));
  TChangeLock lock(P);
  Obj = P->Add(id);
  Options.Indent += "  ";
  LoadBody(Obj, R, Options);
  // The child was placed when it was made, before its fields were read.
  if (P->GetFlags() & ofSorted) P->PlaceChildBySortStr(Obj);
  lock.Unlock();
  return true;
}

// The property of X named Name. Property lines come in property order, so the one after
// Last is tried before the name is looked up.
TypInfo::PPropInfo FindProp(TVXObj* X, const TypInfo::TPropList& Props, int Last, std::string_view Name) {
  if (TypInfo::PPropInfo p = Props.At(Last + 1); p && p->Name == Name) return p;
  TypInfo::PPropInfo p = nullptr;
  return PropUtl::ClassGetPropInfo(X, Name, p) ? p : nullptr;
}

// A "Flags=" line after the blocks of a body can change what X holds: the children read
// then belong to an object that has none (4006), or the data block to one that is no data
// object (4007). Either would be lost, since each form writes only what X holds.
void CheckKind(TVXObj* X, bool DataRead) {
  const int type = X->GetChildType();
  if (type != ctObjChildren && X->GetChildCount() > 0)
    RaiseError(X, erNoChildren, Links::GetTxt("Add ") + VXRecTyp::VXRecIDToStr(X->GetChild(0)->GetRecID()));
  if (DataRead && type != ctDataChild) RaiseError(X, erNoData, Links::GetTxt("Data ") + std::to_string(type));
}

// Reads the lines of a body (after its begin line) into X, up to and with its end line.
void LoadBody(TVXObj* X, TLineReader& R, TStreamOptions& Options) {
  // A file object takes no record, in this form as in the binary one.
  if (X->GetRecID() == VXRecTyp::VXFRecID) RaiseError(X, erRecordIntoFileObj, "VXF can not LoadRecFromStream");
  TChangeLock lock(X);
  const TypInfo::TPropList& props = TypInfo::GetPropList(X);
  const VXObjDes::TVXObjDesc* desc = X->GetObjDesc();
  int last = -1;  // the index of the last property set
  // The last property line of this body set a text field: its continuation lines come
  // before the end and begin rules (a structural line stands at the block's own
  // indentation, shorter than any continuation prefix).
  bool textOpen = false;
  bool dataRead = false;
  TContinuation cont(X);
  std::string_view L;
  std::string value;
  for (;;) {
    if (!ReadLine(R, Options, L)) {
      cont.Flush();
      RaiseError(X, erAscFormat, "Invalid Asc format: \"end\" missing. Line " + LineNoText(Options));
    }
    if (Options.InData) {
      const std::string_view t = Trimmed(L);
      if (t == "end") {
        Options.InData = false;
        // The data block is the whole data: nothing stays behind it.
        Classes::TStream* data = X->GetData();
        data->SetSize(data->Position());
      } else {
        const std::string bytes = BinHex::HexToString(std::string(t));
        X->GetData()->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
      }
      continue;
    }
    const std::size_t lead = LeadingBlanks(L);
    const bool startsWithPrefix = StartsWith(L, lead, Options.ContPrefix);
    if (textOpen && startsWithPrefix) {
      cont.Add(L, Options);
      continue;
    }
    // A block opens only where no "=" stands before its key.
    const std::size_t eq = L.find('=');
    const std::string_view head = L.substr(0, eq);
    const std::size_t beginAt = BeginAt(head);
    const bool dataBegin = beginAt != std::string_view::npos && head.find("Data begin") != std::string_view::npos;
    const bool begin = !dataBegin && beginAt != std::string_view::npos;
    const bool end = lead < L.size() && L[lead] == 'e' && Trimmed(L) == "end";
    const bool propertyLine = eq != std::string_view::npos && lead <= Options.Indent.size();
    if (dataBegin || begin || end || propertyLine || !(IsBlank(L) || startsWithPrefix)) cont.Flush();
    if (dataBegin) {
      if (X->GetChildType() == ctDataChild && (X->GetFlags() & ofDataInFile))
        VXObjVXF::DataFileInit(X, Options, true);
      Classes::TStream* data = X->GetData();
      Options.InData = true;
      data->SetPosition(0);
      textOpen = false;
      dataRead = true;
      continue;
    }
    if (begin) {
      Options.PendingLine = L;
      TVXObj* child = nullptr;
      LoadBlock(X, R, Options, child);
      textOpen = false;
      continue;
    }
    if (end) {
      CheckKind(X, dataRead);
      // A data file named by the record, when there was no data block: bound when it is there.
      if (!dataRead && X->GetChildType() == ctDataChild && (X->GetFlags() & ofDataInFile))
        VXObjVXF::DataFileInit(X, Options, false);
      PopIndent(Options);
      break;
    }
    if (propertyLine) {
      if (Options.ContPrefix.size() != eq + 1) Options.ContPrefix.assign(eq + 1, ' ');
      const std::string_view name = L.substr(lead, eq - lead);
      value.assign(L.substr(eq + 1));
      TypInfo::PPropInfo p = FindProp(X, props, last, name);
      if (!p || SetPropFromText(X, p, value) == 0)
        RaiseError(X, erAscFieldValue, std::string(name) + "=" + value);
      Options.LastField = name;
      last = p->Index;
      const VXObjDes::TVXObjFldDesc* fld = FieldOf(desc, last);
      textOpen = fld && IsStringProp(p->Kind());
      continue;
    }
    if (IsBlank(L) || startsWithPrefix) {
      cont.Add(L, Options);
      continue;
    }
    RaiseError(X, erAscFormat, "Invalid Asc format: \"=\" missing. Line " + LineNoText(Options));
  }
  lock.Unlock();
}

}  // namespace

void SaveToStream(TVXObj* X, Classes::TStream& Stream, TStreamOptions& Options) {
  TLineWriter w(Stream);
  if (X->GetRecID() == VXRecTyp::VXFRecID) {
    for (TVXObj* c : X->GetChildList())
      if (IsWritten(c, Options.Options)) WriteBlock(c, w, Options);
    w.Flush();
    Stream.SetSize(Stream.Position());
    return;
  }
  if (X->GetFlags() & ofNotSaved) return;
  WriteBlock(X, w, Options);
  w.Flush();
}

bool LoadFromStream(TVXObj* P, Classes::TStream& Stream, TStreamOptions& Options, TVXObj*& Obj) {
  Obj = nullptr;
  if (Options.PendingLine.empty() && Stream.Position() >= Stream.Size()) return false;
  TLineReader r(Stream);
  return LoadBlock(P, r, Options, Obj);
}

void LoadRecFromStream(TVXObj* X, Classes::TStream& Stream, TStreamOptions& Options) {
  TLineReader r(Stream);
  LoadBody(X, r, Options);
}

}  // namespace vexa::VXObjASC
