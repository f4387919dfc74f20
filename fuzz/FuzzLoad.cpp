#include "FuzzLoad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FixedClock.h"
#include "examples/lab/Lab.h"
#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXObjASC.h"
#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXObjVXF.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::Fuzz {

namespace {

using VXObju::TVXObj;

// Reads all records of Text into File; false with the message when the library refused it.
bool ReadAll(TVXObj* File, const std::string& Text, uint32_t Options, std::string& Error) {
  Classes::TStringStream Stream(Text);
  VXObjVXF::TStreamOptions Opt;
  Opt.Options = Options;
  TVXObj* Obj = nullptr;
  try {
    while (VXObjVXF::LoadFromStream(File, Stream, Opt, Obj)) {
    }
  } catch (const System::Exception& e) {
    Error = std::string(e.ClassName()) + ": " + e.Message();
    return false;
  }
  return true;
}

std::string WriteAll(TVXObj* File, uint32_t Options) {
  Classes::TStringStream Stream;
  VXObjVXF::TStreamOptions Opt;
  Opt.Options = Options;
  VXObjVXF::SaveToStream(File, Stream, Opt);
  return Stream.DataString();
}

// A begin line names its block by the text before its first " begin", trimmed at both
// ends: a record ID whose text starts or ends with a blank or control character (or holds
// " begin") cannot come back from the ASC form as the same ID.
bool AscNamesAllIDs(TVXObj* X) {
  for (TVXObj* c : X->GetChildList()) {
    const std::string L = VXRecTyp::VXRecIDToStrStrip(c->GetRecID()) + " begin";
    if (VXRecTyp::StrToVXRecID(SysUtils::Trim(L.substr(0, L.find(" begin")))) != c->GetRecID()) return false;
    if (!AscNamesAllIDs(c)) return false;
  }
  return true;
}

// The levels of blocks below X (a file object's children are level 1).
std::size_t Depth(TVXObj* X) {
  std::size_t d = 0;
  for (TVXObj* c : X->GetChildList()) d = std::max(d, Depth(c));
  return X->GetChildList().empty() ? 0 : d + 1;
}

// Only a text value may lose its end to the line's 255 characters, so the ASC writer
// refuses a tree nested so deep that another line would not fit. Every line but a text
// value's needs fewer than 100 characters beside the indentation (the longest being a hex
// line of data, 72 digits), so no tree of fewer than 78 levels is refused.
constexpr std::size_t AscDeepest = (255 - 100) / 2;
bool RefusedAsTooDeep(const System::Exception& E) {
  return E.Message().find(" 4017 Invalid ASC format - nesting too deep to write.") != std::string::npos;
}

bool HasDataInFile(TVXObj* X) {
  for (TVXObj* c : X->GetChildList())
    if ((c->GetFlags() & VXObju::ofDataInFile) || HasDataInFile(c)) return true;
  return false;
}

[[noreturn]] void Fail(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "fuzz: %s: %s\n", What, Detail.c_str());
  std::abort();
}

// ---- The tree after an ASC round trip

// A line of the ASC form holds 255 characters.
constexpr std::size_t AscLine = 255;

// Half to even into the 64-bit range, as the Comp and Currency types store a float.
long double Whole64(long double X) {
  const long double top = 9223372036854775807.0L, bottom = -9223372036854775808.0L;
  if (X >= top) return top;
  if (X <= bottom) return bottom;
  return std::nearbyint(X);
}

// The value a float property holds after the ASC form: X written with six significant
// digits, read back, and stored in the property's type.
long double AfterSixDigits(long double X, TypInfo::TFloatType Type) {
  if (!std::isfinite(X)) return X;
  char text[64];
  std::snprintf(text, sizeof text, "%.5Le", X);
  const long double r = std::strtold(text, nullptr);
  switch (Type) {
    case TypInfo::ftSingle: return static_cast<float>(r);
    case TypInfo::ftDouble: return static_cast<double>(r);
    case TypInfo::ftExtended: return r;
    case TypInfo::ftComp: return Whole64(r);
    case TypInfo::ftCurr: return Whole64(r * 10000.0L) / 10000.0L;
  }
  return r;
}

bool SameFloat(long double A, long double B) { return A == B || (std::isnan(A) && std::isnan(B)); }

// The lines of a text that goes over continuation lines (the reader joins them with CR LF).
std::vector<std::string> TextLines(const std::string& Text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
      ++i;
      lines.emplace_back();
    } else {
      lines.back() += Text[i];
    }
  }
  return lines;
}

// The text a string property holds after the ASC form: each of its lines cut to the room
// its 255-character line leaves after the indentation and "name=" (or the continuation
// prefix of the same length).
std::string AfterLineCut(const std::string& Text, std::size_t Lead) {
  const std::size_t room = Lead < AscLine ? AscLine - Lead : 0;
  std::string out;
  const std::vector<std::string> lines = TextLines(Text);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k) out += "\r\n";
    out += lines[k].substr(0, room);
  }
  return out;
}

bool IsText(TypInfo::TTypeKind K) {
  return K == TypInfo::tkString || K == TypInfo::tkLString || K == TypInfo::tkWString;
}

// The data of a data object as the stream holds it; none for one whose data lives in a
// file of its own (ofDataInFile, named by its record), which the stream does not carry.
std::string DataOf(TVXObj* X) {
  if (X->GetChildType() != VXObju::ctDataChild || X->GetDataLen() <= 0) return {};
  if (X->GetFlags() & VXObju::ofDataInFile) return {};
  Classes::TStream* s = X->GetData();
  if (!s) return {};
  const int64_t keep = s->Position();
  std::string out(static_cast<std::size_t>(s->Size()), '\0');
  s->SetPosition(0);
  if (!out.empty()) s->ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
  s->SetPosition(keep);
  return out;
}

std::vector<TVXObj*> WrittenChildren(TVXObj* X) {
  std::vector<TVXObj*> out;
  for (TVXObj* c : X->GetChildList())
    if (!(c->GetFlags() & VXObju::ofNotSaved)) out.push_back(c);
  return out;
}

// B is A read back: the same record IDs, classes, data and children, every property with
// the same text and every float the same value; except, from the ASC form (Asc, the
// properties at indentation Indent), that floats (times included) keep six significant
// digits and texts what their lines hold.
bool SameReadBack(TVXObj* A, TVXObj* B, bool Asc, std::size_t Indent, const std::string& Where, std::string& Diff) {
  auto fail = [&](const std::string& What) {
    Diff = (Where.empty() ? std::string("/") : Where) + ": " + What;
    return false;
  };
  if (A->GetRecID() != B->GetRecID()) return fail("record ID " + A->GetRecIDStr() + " <> " + B->GetRecIDStr());
  if (A->ClassType() != B->ClassType()) return fail("class " + A->ClassName() + " <> " + B->ClassName());
  if (A->GetRecID() != VXRecTyp::VXFRecID) {
    if (A->GetRecLen() != B->GetRecLen())
      return fail("RecLen " + std::to_string(A->GetRecLen()) + " <> " + std::to_string(B->GetRecLen()));
    const TypInfo::TPropList& props = TypInfo::GetPropList(A);
    const VXObjDes::TVXObjDesc* desc = A->GetObjDesc();
    for (int i = 0; i < props.Count(); ++i) {
      TypInfo::PPropInfo p = props[i];
      if (p->Kind() == TypInfo::tkFloat && p->GetFloat) {
        const long double a = p->GetFloat(A), b = p->GetFloat(B);
        const long double want = Asc ? AfterSixDigits(a, p->PropType->FloatType) : a;
        if (!SameFloat(b, want) || (!Asc && std::signbit(a) != std::signbit(b))) {
          char text[160];
          std::snprintf(text, sizeof text, "%.21Lg read back as %.21Lg, six digits give %.21Lg", a, b, want);
          return fail(p->Name + ": " + text);
        }
        continue;
      }
      std::string a, b;
      PropUtl::ClassGetPropStr(A, i, a);
      PropUtl::ClassGetPropStr(B, i, b);
      if (Asc && IsText(p->Kind())) {
        const VXObjDes::TVXObjFldDesc* fld =
            desc && i >= desc->GetFirstPropIndex() ? desc->GetFields().FindByPropIndex(i) : nullptr;
        const bool continued = (fld && fld->GetIsMemo()) || (fld && a.find_first_of("\r\n") != std::string::npos);
        // A text over continuation lines that is empty writes no line: the field keeps
        // the value of a new object.
        if (!(continued && a.empty())) a = AfterLineCut(a, Indent + p->Name.size() + 1);
      }
      if (a != b) return fail("property " + p->Name + ": '" + a + "' <> '" + b + "'");
    }
    if (A->GetChildType() != B->GetChildType()) return fail("child type");
    const std::string da = DataOf(A), db = DataOf(B);
    if (da != db) return fail("data (" + std::to_string(da.size()) + " <> " + std::to_string(db.size()) + " bytes)");
  }
  const std::vector<TVXObj*> ca = WrittenChildren(A), cb = WrittenChildren(B);
  if (ca.size() != cb.size()) return fail("children " + std::to_string(ca.size()) + " <> " + std::to_string(cb.size()));
  // The file object has no block: its children's properties stand two blanks in.
  const std::size_t inner = A->GetRecID() == VXRecTyp::VXFRecID ? 2 : Indent + 2;
  for (std::size_t i = 0; i < ca.size(); ++i) {
    const std::string here = Where + "/" + VXRecTyp::VXRecIDToStrStrip(ca[i]->GetRecID()) + "[" + std::to_string(i) + "]";
    if (!SameReadBack(ca[i], cb[i], Asc, inner, here, Diff)) return false;
  }
  return true;
}

}  // namespace

void FuzzLoad(const uint8_t* Data, std::size_t Size, uint32_t Options) {
  const TFixedClock Clock;
  static const bool Ready = [] {
    Lab::RegisterLabClasses();
    VXObjASC::InstallAscForm();
    return true;
  }();
  (void)Ready;

  const std::string Input(reinterpret_cast<const char*>(Data), Size);
  System::TOwned<Lab::TLabFile> First(Lab::NewLabFile());
  std::string Error;
  if (!ReadAll(First.get(), Input, Options, Error)) return;
  if ((Options & VXObjVXF::soAsc) && !AscNamesAllIDs(First.get())) return;

  // What the reader accepted, the writer writes, and the reader takes back unchanged.
  std::string Written;
  try {
    Written = WriteAll(First.get(), Options);
  } catch (const System::Exception& e) {
    if ((Options & VXObjVXF::soAsc) && RefusedAsTooDeep(e) && Depth(First.get()) >= AscDeepest) return;
    Fail("writing a tree that was read", std::string(e.ClassName()) + ": " + e.Message());
  }
  System::TOwned<Lab::TLabFile> Second(Lab::NewLabFile());
  if (!ReadAll(Second.get(), Written, Options, Error))
    Fail("reading what the writer wrote", Error);
  // The ASC form keeps six significant digits of floats and what a line holds of texts;
  // the VXF form keeps everything, field bytes included (SameTree), but the data of an
  // object whose data lives in a file of its own, which it does not carry.
  std::string Diff;
  bool Same = false;
  try {
    const bool asc = Options & VXObjVXF::soAsc;
    Same = asc || HasDataInFile(First.get()) ? SameReadBack(First.get(), Second.get(), asc, 0, "", Diff)
                                             : Lab::SameTree(First.get(), Second.get(), Diff);
  } catch (const System::Exception& e) {
    Fail("comparing the tree read back", std::string(e.ClassName()) + ": " + e.Message());
  }
  if (!Same) Fail("the tree read back differs", Diff);
  std::string Again;
  try {
    Again = WriteAll(Second.get(), Options);
  } catch (const System::Exception& e) {
    Fail("writing the tree read back", std::string(e.ClassName()) + ": " + e.Message());
  }
  if (Again != Written)
    Fail("writing the tree read back gives other bytes",
         std::to_string(Written.size()) + " bytes, then " + std::to_string(Again.size()));
}

}  // namespace vexa::Fuzz
