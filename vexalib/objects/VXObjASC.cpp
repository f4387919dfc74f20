#include "vexalib/objects/VXObjASC.h"

#include <string>
#include <vector>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TypInfo.h"
#include "vexalib/util/BinHex.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::VXObjASC {

using namespace vexa::VXObju;
using VXObjVXF::TStreamOptions;
using VXRecTyp::TVXRecID;

namespace {

constexpr int32_t MaxLine = 255;
constexpr int DataChunk = 36;  // bytes per hex line: 72 digits

bool IsWritten(const TVXObj* Child, uint32_t Options) {
  const uint32_t f = Child->GetFlags();
  if (f & ofNotSaved) return false;
  return !(Options & VXObjVXF::soSelectedOnly) || (f & ofSelected);
}

// True when property index Index is a field with ffMemo.
bool IsMemoProp(const TVXObj* X, int Index) {
  const VXObjDes::TVXObjDesc* desc = X->GetObjDesc();
  if (!desc || Index < desc->GetFirstPropIndex()) return false;
  const VXObjDes::TVXObjFldDesc* fld = desc->GetFields().FindByPropIndex(Index);
  return fld && fld->GetIsMemo();
}

bool IsStringProp(TypInfo::TTypeKind K) {
  return K == TypInfo::tkString || K == TypInfo::tkLString || K == TypInfo::tkWString;
}

// True when property index Index is a field holding text (short or long string): a field
// whose value may go on over continuation lines.
bool IsTextField(const TVXObj* X, int Index) {
  const VXObjDes::TVXObjDesc* desc = X->GetObjDesc();
  if (!desc || Index < desc->GetFirstPropIndex()) return false;
  const VXObjDes::TVXObjFldDesc* fld = desc->GetFields().FindByPropIndex(Index);
  return fld && fld->GetProp() && IsStringProp(fld->GetProp()->Kind());
}

bool HasLineBreak(const std::string& Text) { return Text.find_first_of("\r\n") != std::string::npos; }

// Where Key (" begin" or "Data begin") opens a block on line L: its first occurrence, when
// no "=" stands before it; npos otherwise. A property line always has its "=" first, so
// a value that holds Key does not start a block.
std::size_t BlockKeyAt(const std::string& L, const char* Key) {
  const std::size_t at = L.find(Key);
  if (at == std::string::npos || L.find('=') < at) return std::string::npos;
  return at;
}
bool IsDataBeginLine(const std::string& L) { return BlockKeyAt(L, "Data begin") != std::string::npos; }
bool IsBeginLine(const std::string& L) { return BlockKeyAt(L, " begin") != std::string::npos; }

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

// A property or continuation line, cut to the 255 characters a line holds.
void WritePropLine(Classes::TStream& S, std::string Line) {
  if (Line.size() > std::size_t(MaxLine)) Line.resize(MaxLine);
  WinUtl::StreamWriteln(S, Line);
}

void WriteBlock(TVXObj* X, Classes::TStream& S, TStreamOptions& O) {
  if (X->GetRecLen() < X->GetMinRecLen()) X->SetRecLen(X->GetMinRecLen());
  WinUtl::StreamWriteln(S, O.Indent + VXRecTyp::VXRecIDToStrStrip(X->GetRecID()) + " begin");
  O.Indent += "  ";
  std::string name, value;
  for (int i = 0; PropUtl::ClassGetPropNameAndValue(X, i, name, value, MaxLine); ++i) {
    // A text field that holds line breaks goes over continuation lines like a memo, so
    // that no part of it stands on a line of its own.
    const bool memo = IsMemoProp(X, i);
    if (!memo && !(HasLineBreak(value) && IsTextField(X, i))) {
      WritePropLine(S, O.Indent + name + "=" + value);
      continue;
    }
    if (value.empty()) continue;
    const std::vector<std::string> lines = MemoLines(value);
    WritePropLine(S, O.Indent + name + "=" + lines[0]);
    const std::string prefix = O.Indent + std::string(name.size() + 1, ' ');
    for (std::size_t k = 1; k < lines.size(); ++k) WritePropLine(S, prefix + lines[k]);
  }
  switch (X->GetChildType()) {
    case ctDataChild: {
      // No stream is made for an object without data (the VXF form does the same).
      if (X->GetDataLen() <= 0) break;
      Classes::TStream* data = X->GetData();
      WinUtl::StreamWriteln(S, O.Indent + "Data begin");
      const int64_t keep = data->Position();
      data->SetPosition(0);
      std::string chunk(DataChunk, '\0');
      for (;;) {
        const int32_t n = data->Read(chunk.data(), DataChunk);
        if (n <= 0) break;
        WinUtl::StreamWriteln(S, O.Indent + "  " + BinHex::StringToHex(chunk.substr(0, n)));
      }
      data->SetPosition(keep);
      WinUtl::StreamWriteln(S, O.Indent + "end");
      break;
    }
    case ctObjChildren:
      for (TVXObj* c : X->GetChildList())
        if (IsWritten(c, O.Options)) WriteBlock(c, S, O);
      break;
    default:
      break;
  }
  O.Indent.resize(O.Indent.size() - 2);
  WinUtl::StreamWriteln(S, O.Indent + "end");
}

bool ReadLine(Classes::TStream& S, TStreamOptions& O, std::string& L) {
  if (!WinUtl::StreamReadln(S, L, MaxLine)) return false;
  ++O.LineNo;
  return true;
}

std::size_t LeadingBlanks(const std::string& L) {
  std::size_t n = 0;
  while (n < L.size() && L[n] == ' ') ++n;
  return n;
}

// An empty prefix starts nothing.
bool StartsWith(const std::string& L, const std::string& Prefix) {
  return !Prefix.empty() && L.compare(0, Prefix.size(), Prefix) == 0;
}

bool IsBlank(const std::string& L) { return SysUtils::Trim(L).empty(); }

void PopIndent(TStreamOptions& O) { O.Indent.resize(O.Indent.size() >= 2 ? O.Indent.size() - 2 : 0); }

// The continuation lines of one field, collected and set once when the next other line
// comes, so that a long memo costs time in proportion to its length.
class TContinuation {
 public:
  explicit TContinuation(TVXObj* AX) : FX(AX) {}
  // Appends CR LF and the part of L after the prefix to the field named LastField.
  void Add(const std::string& L, const TStreamOptions& O) {
    if (FIndex < 0) {
      const VXObjDes::TVXObjDesc* desc = FX->GetObjDesc();
      const int index = PropUtl::GetPropIndex(FX, O.LastField);
      if (!desc || index < desc->GetFirstPropIndex() || !desc->GetFields().FindByPropIndex(index))
        FX->SetResult(4019, O.LastField);
      FText.clear();
      if (!PropUtl::ClassGetPropStr(FX, index, FText)) FX->SetResult(4026, O.LastField + "=" + FText);
      FIndex = index;
      FName = O.LastField;
    }
    FText += "\r\n";
    if (L.size() > O.ContPrefix.size()) FText.append(L, O.ContPrefix.size(), std::string::npos);
  }
  // Sets the collected text; error 4027 when the field rejects it.
  void Flush() {
    if (FIndex < 0) return;
    const int index = FIndex;
    FIndex = -1;
    if (PropUtl::ClassSetPropStr(FX, index, FText) == 0) FX->SetResult(4027, FName + "=" + FText);
    FText.clear();
  }

 private:
  TVXObj* FX;
  int FIndex = -1;
  std::string FName;
  std::string FText;
};

class TAscForm : public VXObjVXF::TVXObjTextForm {
 public:
  void SaveToStream(TVXObj* X, Classes::TStream& Stream, TStreamOptions& Options) override {
    VXObjASC::SaveToStream(X, Stream, Options);
  }
  bool LoadFromStream(TVXObj* P, Classes::TStream& Stream, TStreamOptions& Options, TVXObj*& Obj) override {
    return VXObjASC::LoadFromStream(P, Stream, Options, Obj);
  }
  void LoadRecFromStream(TVXObj* X, Classes::TStream& Stream, TStreamOptions& Options) override {
    VXObjASC::LoadRecFromStream(X, Stream, Options);
  }
};

TAscForm AscForm;

// Installed on load, so that the VXF operations reach this form whenever it is linked.
[[maybe_unused]] const bool AscInstalled = (VXObjVXF::InstallTextForm(&AscForm), true);

}  // namespace

void SaveToStream(TVXObj* X, Classes::TStream& Stream, TStreamOptions& Options) {
  if (X->GetRecID() == VXRecTyp::VXFRecID) {
    for (TVXObj* c : X->GetChildList())
      if (IsWritten(c, Options.Options)) WriteBlock(c, Stream, Options);
    Stream.SetSize(Stream.Position());
    return;
  }
  if (X->GetFlags() & ofNotSaved) return;
  WriteBlock(X, Stream, Options);
}

bool LoadFromStream(TVXObj* P, Classes::TStream& Stream, TStreamOptions& Options, TVXObj*& Obj) {
  Obj = nullptr;
  std::string L;
  if (!Options.PendingLine.empty()) {
    L = std::move(Options.PendingLine);
    Options.PendingLine.clear();
  } else {
    if (Stream.Position() >= Stream.Size()) return false;
    bool got = ReadLine(Stream, Options, L);
    // Blank lines between and after top-level blocks are skipped.
    if (Options.Indent.empty())
      while (got && IsBlank(L)) got = ReadLine(Stream, Options, L);
    if (!got) {
      if (Options.Indent.empty()) return false;
      P->SetResult(4017, "Invalid ASC format. Line " + std::to_string(Options.LineNo));
    }
  }
  const std::size_t at = L.find(" begin");
  if (at == std::string::npos)
    P->SetResult(4017, "Invalid ASC format - \" begin\" missing. Line " + std::to_string(Options.LineNo));
  if (Options.Indent.size() + 2 > MaxLine)
    P->SetResult(4017, "Invalid ASC format - nesting too deep. Line " + std::to_string(Options.LineNo));
  const TVXRecID id = VXRecTyp::StrToVXRecID(SysUtils::Trim(L.substr(0, at)));
  TChangeLock lock(P);
  Obj = P->Add(id);
  Options.Indent += "  ";
  VXObjASC::LoadRecFromStream(Obj, Stream, Options);
  // The child was placed when it was made, before its fields were read.
  if (P->GetFlags() & ofSorted) P->PlaceChildBySortStr(Obj);
  lock.Unlock();
  return true;
}

void LoadRecFromStream(TVXObj* X, Classes::TStream& Stream, TStreamOptions& Options) {
  TChangeLock lock(X);
  // The last property line of this body set a text field: its continuation lines come
  // before the end and begin rules (a structural line stands at the block's own
  // indentation, shorter than any continuation prefix).
  bool textOpen = false;
  bool dataRead = false;
  TContinuation cont(X);
  std::string L;
  for (;;) {
    if (!ReadLine(Stream, Options, L)) {
      cont.Flush();
      X->SetResult(4017, "Invalid Asc format: \"end\" missing. Line " + std::to_string(Options.LineNo));
    }
    if (Options.InData) {
      const std::string t = SysUtils::Trim(L);
      if (t == "end") {
        Options.InData = false;
        // The data block is the whole data: nothing stays behind it.
        Classes::TStream* data = X->GetData();
        data->SetSize(data->Position());
      } else {
        const std::string bytes = BinHex::HexToString(t);
        X->GetData()->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
      }
      continue;
    }
    if (textOpen && StartsWith(L, Options.ContPrefix)) {
      cont.Add(L, Options);
      continue;
    }
    const bool startsWithPrefix = StartsWith(L, Options.ContPrefix);
    const std::size_t eq = L.find('=');
    const bool propertyLine = eq != std::string::npos && LeadingBlanks(L) <= Options.Indent.size();
    const bool structural = IsBeginLine(L) || IsDataBeginLine(L) || SysUtils::Trim(L) == "end";
    if (structural || propertyLine || !(IsBlank(L) || startsWithPrefix)) cont.Flush();
    if (IsDataBeginLine(L)) {
      if (X->GetChildType() == ctDataChild && (X->GetFlags() & ofDataInFile))
        VXObjVXF::DataFileInit(X, Options, true);
      Classes::TStream* data = X->GetData();
      Options.InData = true;
      data->SetPosition(0);
      textOpen = false;
      dataRead = true;
      continue;
    }
    if (IsBeginLine(L)) {
      Options.PendingLine = L;
      TVXObj* child = nullptr;
      VXObjASC::LoadFromStream(X, Stream, Options, child);
      textOpen = false;
      continue;
    }
    if (SysUtils::Trim(L) == "end") {
      // A data file named by the record, when there was no data block: bound when it is there.
      if (!dataRead && X->GetChildType() == ctDataChild && (X->GetFlags() & ofDataInFile))
        VXObjVXF::DataFileInit(X, Options, false);
      PopIndent(Options);
      break;
    }
    if (propertyLine) {
      Options.ContPrefix.assign(eq + 1, ' ');
      const std::size_t lead = LeadingBlanks(L);
      const std::string name = L.substr(lead, eq - lead);
      const std::string value = L.substr(eq + 1);
      if (PropUtl::ClassSetPropStr(X, name, value) == 0) X->SetResult(4027, name + "=" + value);
      Options.LastField = name;
      textOpen = IsTextField(X, PropUtl::GetPropIndex(X, name));
      continue;
    }
    if (IsBlank(L) || startsWithPrefix) {
      cont.Add(L, Options);
      continue;
    }
    X->SetResult(4017, "Invalid Asc format: \"=\" missing. Line " + std::to_string(Options.LineNo));
  }
  lock.Unlock();
}

void InstallAscForm() { VXObjVXF::InstallTextForm(&AscForm); }

}  // namespace vexa::VXObjASC
