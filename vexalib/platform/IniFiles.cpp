#include "vexalib/platform/IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <utility>

#include "vexalib/platform/FileLock.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::IniFiles {

using namespace vexa::SysUtils;
using namespace vexa::OsError;

namespace {

// Numbers in INI files always use '.' as the decimal separator.
const TFormatSettings& IniFormatSettings() {
  static const TFormatSettings Settings = [] {
    TFormatSettings F;
    F.DecimalSeparator = '.';
    return F;
  }();
  return Settings;
}

// Fills a string list in one update: cleared, then the items added.
void FillStrings(Classes::TStrings& Strings, const std::vector<std::string>& Items) {
  struct TUpdate {
    Classes::TStrings& List;
    explicit TUpdate(Classes::TStrings& AList) : List(AList) { List.BeginUpdate(); }
    ~TUpdate() { List.EndUpdate(); }
  } Update(Strings);
  Strings.Clear();
  for (const std::string& S : Items) Strings.Add(S);
}

// "INF", "-INF" and "NAN" in either case of letters: Value := what they stand for.
bool NonFiniteText(std::string_view S, long double& Value) {
  const bool Minus = !S.empty() && S[0] == '-';
  if (SameText(S.substr(Minus ? 1 : 0), "INF")) {
    Value = Minus ? -HUGE_VALL : HUGE_VALL;
    return true;
  }
  if (!SameText(S, "NAN")) return false;
  Value = std::nanl("");
  return true;
}

std::vector<std::string> ItemsOf(const Classes::TStrings& Strings) {
  std::vector<std::string> Items;
  Items.reserve(static_cast<std::size_t>(Strings.Count()));
  for (int i = 0; i < Strings.Count(); ++i) Items.push_back(Strings.Strings(i));
  return Items;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The text of an INI file

namespace detail {

namespace {

// A name or value as the file gives it back: trimmed, inner line breaks as blanks.
std::string AsInFile(std::string_view S) {
  std::string R = Trim(S);
  for (char& C : R)
    if (C == '\r' || C == '\n') C = ' ';
  return R;
}

enum TIniLineKind : uint8_t { lkBlank, lkComment, lkKey, lkOther };

struct TIniLine {
  std::string Text;  // as written to the file, without the line end
  std::string Eol;   // its line end as read ("" for a last line without one)
  TIniLineKind Kind = lkBlank;
  std::string Key;    // key lines: the name as spelled, trimmed
  std::string Value;  // key lines: the value, trimmed
};

struct TIniSection {
  std::string Name;    // as spelled in the header
  bool HasHeader = false;
  std::string Header;     // the header line as written
  std::string HeaderEol;  // its line end
  std::vector<TIniLine> Lines;
  std::unordered_map<std::string, std::size_t> Keys;  // upper-case name -> first line of that key

  void Reindex() {
    Keys.clear();
    for (std::size_t i = 0; i < Lines.size(); ++i)
      if (Lines[i].Kind == lkKey) Keys.emplace(UpperCase(Lines[i].Key), i);
  }
  TIniLine* Find(const std::string& Ident) {
    auto It = Keys.find(UpperCase(AsInFile(Ident)));
    return It == Keys.end() ? nullptr : &Lines[It->second];
  }
  bool IsFirst(std::size_t Index) const {
    auto It = Keys.find(UpperCase(Lines[Index].Key));
    return It != Keys.end() && It->second == Index;
  }
};

// A line's text trimmed is a section header when it starts with '[' and holds a ']':
// Name := the text between them, trimmed.
bool IsHeader(std::string_view Trimmed, std::string& Name) {
  if (Trimmed.empty() || Trimmed[0] != '[') return false;
  const std::size_t Close = Trimmed.find(']');
  if (Close == std::string_view::npos) return false;
  Name = Trim(Trimmed.substr(1, Close - 1));
  return true;
}

TIniLine ParseLine(std::string_view Raw, std::string_view Eol) {
  TIniLine Line;
  Line.Text = std::string(Raw);
  Line.Eol = std::string(Eol);
  const std::string T = Trim(Raw);
  if (T.empty()) {
    Line.Kind = lkBlank;
  } else if (T[0] == ';' || T[0] == '#') {
    Line.Kind = lkComment;
  } else if (auto Eq = T.find('='); Eq != std::string::npos) {
    Line.Kind = lkKey;
    Line.Key = TrimRight(std::string_view(T).substr(0, Eq));
    Line.Value = TrimLeft(std::string_view(T).substr(Eq + 1));
  } else {
    Line.Kind = lkOther;
  }
  return Line;
}

}  // namespace

class TIniData {
 public:
  TIniData() { Clear(); }

  // Reads the file; a missing file gives the empty INI.
  void Load(const std::string& FileName) {
    std::string Text = ReadIniFile(FileName);
    Parse(Text);
    FSaved = this->Text();
    FChanges.clear();
  }

  void Parse(std::string_view Text) {
    Clear();
    bool EolSeen = false;
    std::size_t Pos = 0;
    while (Pos < Text.size()) {
      std::size_t End = Text.find_first_of("\r\n", Pos);
      std::string_view Raw = Text.substr(Pos, End == std::string_view::npos ? std::string_view::npos : End - Pos);
      std::string_view Eol;
      if (End == std::string_view::npos) {
        Pos = Text.size();
      } else {
        const std::size_t Len = (Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1;
        Eol = Text.substr(End, Len);
        Pos = End + Len;
        if (!EolSeen) FEol = std::string(Eol);
        EolSeen = true;
      }
      AddLine(Raw, Eol);
    }
  }

  // Every line with its own line end; a line that had none and is no longer the last
  // gets the file's line end.
  std::string Text() const {
    std::string R;
    const std::string* PendingEol = nullptr;  // the line end of the line before, once known not last
    auto Add = [&](const std::string& Line, const std::string& Eol) {
      if (PendingEol) R.append(PendingEol->empty() ? FEol : *PendingEol);
      R.append(Line);
      PendingEol = &Eol;
    };
    for (const TIniSection& S : FSections) {
      if (S.HasHeader) Add(S.Header, S.HeaderEol);
      for (const TIniLine& L : S.Lines) Add(L.Text, L.Eol);
    }
    if (PendingEol) R.append(*PendingEol);
    return R;
  }

  void GetLines(std::vector<std::string>& List) const {
    List.clear();
    for (const TIniSection& S : FSections) {
      if (S.HasHeader) List.push_back(S.Header);
      for (const TIniLine& L : S.Lines) List.push_back(L.Text);
    }
  }

  void Clear() {
    FSections.clear();
    FSections.emplace_back();  // the lines before the first header
    FIndex.clear();
    FEol = "\n";
  }

  // Writes the file when the text differs from the one on disk. Merge: only this object's
  // own changes are written, into the file as it is on disk now (re-read under the file's
  // lock), so that what other writers saved meanwhile survives; the object then holds the
  // merged text. Otherwise the whole text replaces the file.
  void Save(const std::string& FileName, bool Merge) {
    if (Merge) {
      if (FChanges.empty()) return;
      const FileLock::TFileLock Lock(FileName);
      TIniData Fresh;
      Fresh.Load(FileName);
      for (const TChange& C : FChanges) Fresh.Apply(C);
      std::string T = Fresh.Text();
      if (*Fresh.FSaved != T) FileSys::AtomicWriteFile(FileName, T);
      Fresh.FSaved = std::move(T);
      Fresh.FChanges.clear();
      *this = std::move(Fresh);
      return;
    }
    std::string T = Text();
    if (FSaved && *FSaved == T) return;
    const FileLock::TFileLock Lock(FileName);
    FileSys::AtomicWriteFile(FileName, T);
    FSaved = std::move(T);
    FChanges.clear();
  }

  // The destructor's save: reports a failure on standard error instead of raising.
  void SaveQuietly(const std::string& FileName, bool Merge, const char* AClassName) noexcept {
    try {
      Save(FileName, Merge);
    } catch (const System::Exception& E) {
      std::fprintf(stderr, "%s: the INI file \"%s\" was not saved: %s\n", AClassName, FileName.c_str(),
                   E.Message().c_str());
    } catch (const std::exception& E) {
      std::fprintf(stderr, "%s: the INI file \"%s\" was not saved: %s\n", AClassName, FileName.c_str(), E.what());
    } catch (...) {
      std::fprintf(stderr, "%s: the INI file \"%s\" was not saved\n", AClassName, FileName.c_str());
    }
  }

  // The line end of new lines: the file's first one ("\n" for a new file).
  const std::string& Eol() const noexcept { return FEol; }

  // The file on disk is no longer known: the next save writes.
  void ForgetSaved() { FSaved.reset(); }

  bool SectionHasKeys(const std::string& Section) {
    TIniSection* S = FindSection(Section);
    return S && !S->Keys.empty();
  }

  bool ValueExists(const std::string& Section, const std::string& Ident) {
    TIniSection* S = FindSection(Section);
    return S && S->Find(Ident);
  }

  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
    TIniSection* S = FindSection(Section);
    if (!S) return Default;
    TIniLine* L = S->Find(Ident);
    return L ? L->Value : Default;
  }

  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    TIniSection* S = FindSection(Section);
    const std::string V = AsInFile(Value);
    TIniLine* Old = S ? S->Find(Ident) : nullptr;
    if (Old && Old->Value == V) return;
    // Nothing changes unless the header and the line read back as what they are for.
    const std::string Name = S ? S->Name : AsInFile(Section);
    if (!S) CheckHeader(Name);
    const std::string Key = Old ? Old->Key : AsInFile(Ident);
    const std::string Text = Key + "=" + V;
    CheckKeyLine(Name, Key, V, Text);
    if (!S) S = &AddSection(Name);
    FChanges.push_back(TChange{ckWrite, Section, Ident, V});
    if (Old) {
      Old->Value = V;
      Old->Text = Text;
      return;
    }
    TIniLine L;
    L.Kind = lkKey;
    L.Key = Key;
    L.Value = V;
    L.Text = Text;
    // After the section's last key or other content line, before the blank lines and
    // comments that close it; in a section without content, after its last comment.
    std::size_t At = 0;
    for (std::size_t i = S->Lines.size(); i > 0; --i)
      if (S->Lines[i - 1].Kind == lkKey || S->Lines[i - 1].Kind == lkOther) {
        At = i;
        break;
      }
    if (At == 0)
      for (std::size_t i = S->Lines.size(); i > 0; --i)
        if (S->Lines[i - 1].Kind != lkBlank) {
          At = i;
          break;
        }
    L.Eol = EolAt(*S, At);
    // Every key line lies before At, so no indexed line moves.
    const std::string Up = UpperCase(L.Key);
    S->Lines.insert(S->Lines.begin() + static_cast<std::ptrdiff_t>(At), std::move(L));
    S->Keys.emplace(Up, At);
  }

  void ReadSection(const std::string& Section, std::vector<std::string>& Strings) {
    Strings.clear();
    TIniSection* S = FindSection(Section);
    if (!S) return;
    for (std::size_t i = 0; i < S->Lines.size(); ++i)
      if (S->Lines[i].Kind == lkKey && S->IsFirst(i)) Strings.push_back(S->Lines[i].Key);
  }

  void ReadSections(std::vector<std::string>& Strings) {
    Strings.clear();
    for (std::size_t i = 1; i < FSections.size(); ++i)
      if (FIndex.at(UpperCase(FSections[i].Name)) == i) Strings.push_back(FSections[i].Name);
  }

  void ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) {
    Strings.clear();
    TIniSection* S = FindSection(Section);
    if (!S) return;
    for (std::size_t i = 0; i < S->Lines.size(); ++i)
      if (S->Lines[i].Kind == lkKey && S->IsFirst(i)) Strings.push_back(S->Lines[i].Key + "=" + S->Lines[i].Value);
  }

  void EraseSection(const std::string& Section) {
    const std::string Up = UpperCase(AsInFile(Section));
    if (!FIndex.count(Up)) return;
    FChanges.push_back(TChange{ckErase, Section, "", ""});
    std::vector<TIniSection> Kept;
    Kept.reserve(FSections.size());
    for (std::size_t i = 0; i < FSections.size(); ++i)
      if (i == 0 || UpperCase(FSections[i].Name) != Up) Kept.push_back(std::move(FSections[i]));
    FSections = std::move(Kept);
    ReindexSections();
  }

  void DeleteKey(const std::string& Section, const std::string& Ident) {
    TIniSection* S = FindSection(Section);
    if (!S || !S->Find(Ident)) return;
    FChanges.push_back(TChange{ckDelete, Section, Ident, ""});
    const std::string Up = UpperCase(AsInFile(Ident));
    std::erase_if(S->Lines, [&](const TIniLine& L) { return L.Kind == lkKey && UpperCase(L.Key) == Up; });
    S->Reindex();
  }

 private:
  // One change made through this object: what a merged save applies to the file on disk.
  enum TChangeKind : uint8_t { ckWrite, ckDelete, ckErase };
  struct TChange {
    TChangeKind Kind;
    std::string Section, Ident, Value;
  };

  void Apply(const TChange& C) {
    switch (C.Kind) {
      case ckWrite: WriteString(C.Section, C.Ident, C.Value); break;
      case ckDelete: DeleteKey(C.Section, C.Ident); break;
      case ckErase: EraseSection(C.Section); break;
    }
  }

  static std::string ReadIniFile(const std::string& FileName) {
    const std::string OsName = FileSys::ToOsPath(FileName);
    auto Fail = [&](int Code) -> std::string {
      throw EFOpenError("Cannot open file \"" + FileName + "\". " + SysErrorMessage(Code));
    };
    // Non-blocking, so that a FIFO in place of the file cannot hang the open.
    const int Fd = ::open(OsName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::string();
      return Fail(LastOsError());
    }
    struct TCloser {
      int Fd;
      ~TCloser() { ::close(Fd); }
    } Closer{Fd};
    struct stat St {};
    if (::fstat(Fd, &St) != 0) return Fail(LastOsError());
    if (!S_ISREG(St.st_mode)) return Fail(FromErrno(S_ISDIR(St.st_mode) ? EISDIR : EINVAL));
    std::string Text;
    if (St.st_size > 0) Text.reserve(static_cast<std::size_t>(St.st_size));
    char Buf[65536];
    for (;;) {
      const ssize_t N = ::read(Fd, Buf, sizeof Buf);
      if (N < 0) {
        if (errno == EINTR) continue;
        return Fail(LastOsError());
      }
      if (N == 0) break;
      Text.append(Buf, static_cast<std::size_t>(N));
    }
    return Text;
  }

  void AddLine(std::string_view Raw, std::string_view Eol) {
    if (std::string Name; IsHeader(Trim(Raw), Name)) {
      TIniSection S;
      S.Name = std::move(Name);
      S.HasHeader = true;
      S.Header = std::string(Raw);
      S.HeaderEol = std::string(Eol);
      FSections.push_back(std::move(S));
      FIndex.emplace(UpperCase(FSections.back().Name), FSections.size() - 1);
      return;
    }
    TIniSection& S = FSections.back();
    S.Lines.push_back(ParseLine(Raw, Eol));
    // The lines before the first header hold no keys anyone can read.
    if (S.HasHeader && S.Lines.back().Kind == lkKey) S.Keys.emplace(UpperCase(S.Lines.back().Key), S.Lines.size() - 1);
  }

  // A section named Name gets the header "[Name]": it must read back as that name.
  static void CheckHeader(const std::string& Name) {
    std::string Read;
    if (IsHeader("[" + Name + "]", Read) && Read == Name) return;
    throw EIniFileException("The section [" + Name + "] cannot be written to an INI file: its header would not read "
                            "back as that name");
  }

  // The key line Text must read back as key Key with value Value: no header, no comment,
  // the name up to its first '='.
  static void CheckKeyLine(const std::string& Section, const std::string& Key, const std::string& Value,
                           const std::string& Text) {
    std::string Header;
    const TIniLine L = ParseLine(Text, "");
    if (!IsHeader(Trim(Text), Header) && L.Kind == lkKey && UpperCase(L.Key) == UpperCase(Key) && L.Value == Value)
      return;
    throw EIniFileException("The key \"" + Key + "\" of section [" + Section + "] cannot be written to an INI file: "
                            "its line \"" + Text + "\" would not read back as that key");
  }

  // The line end of a line inserted at Lines[At] of S: that of the line before it, else
  // the file's.
  const std::string& EolAt(const TIniSection& S, std::size_t At) const {
    if (At > 0 && !S.Lines[At - 1].Eol.empty()) return S.Lines[At - 1].Eol;
    if (At == 0 && S.HasHeader && !S.HeaderEol.empty()) return S.HeaderEol;
    return FEol;
  }

  TIniSection* FindSection(const std::string& Section) {
    auto It = FIndex.find(UpperCase(AsInFile(Section)));
    return It == FIndex.end() ? nullptr : &FSections[It->second];
  }

  TIniSection& AddSection(const std::string& Name) {
    // A blank line between the last line of the file and the new header.
    TIniSection& Last = FSections.back();
    const bool LastIsBlank = Last.Lines.empty() ? !Last.HasHeader : Last.Lines.back().Kind == lkBlank;
    const std::string Eol = EolAt(Last, Last.Lines.size());
    if (!LastIsBlank) {
      TIniLine Blank;
      Blank.Eol = Eol;
      Last.Lines.push_back(std::move(Blank));
    }
    TIniSection S;
    S.Name = Name;
    S.HasHeader = true;
    S.Header = "[" + Name + "]";
    S.HeaderEol = Eol;
    FSections.push_back(std::move(S));
    FIndex.emplace(UpperCase(Name), FSections.size() - 1);
    return FSections.back();
  }

  void ReindexSections() {
    FIndex.clear();
    for (std::size_t i = 1; i < FSections.size(); ++i) FIndex.emplace(UpperCase(FSections[i].Name), i);
  }

  std::vector<TIniSection> FSections;                     // [0]: the lines before the first header
  std::unordered_map<std::string, std::size_t> FIndex;    // upper-case name -> first section of that name
  std::optional<std::string> FSaved;                      // the text of the file on disk, when known
  std::string FEol = "\n";                                // the file's first line end: that of new lines
  std::vector<TChange> FChanges;                          // this object's changes since the last load or save
};

}  // namespace detail

// ---------------------------------------------------------------------------------------
// TCustomIniFile

TCustomIniFile::TCustomIniFile(std::string AFileName) : FFileName(std::move(AFileName)) {}

TCustomIniFile::~TCustomIniFile() = default;

bool TCustomIniFile::SectionExists(const std::string& Section) {
  std::vector<std::string> Keys;
  ReadSection(Section, Keys);
  return !Keys.empty();
}

bool TCustomIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
  std::vector<std::string> Keys;
  ReadSection(Section, Keys);
  for (const std::string& K : Keys)
    if (SameText(K, Ident)) return true;
  return false;
}

void TCustomIniFile::ReadSection(const std::string& Section, Classes::TStrings& Strings) {
  std::vector<std::string> Items;
  ReadSection(Section, Items);
  FillStrings(Strings, Items);
}

void TCustomIniFile::ReadSections(Classes::TStrings& Strings) {
  std::vector<std::string> Items;
  ReadSections(Items);
  FillStrings(Strings, Items);
}

void TCustomIniFile::ReadSectionValues(const std::string& Section, Classes::TStrings& Strings) {
  std::vector<std::string> Items;
  ReadSectionValues(Section, Items);
  FillStrings(Strings, Items);
}

int32_t TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) {
  // StrToIntDef takes "$1F" and "0x1F" alike.
  return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TCustomIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) {
  long double Value = 0;
  const std::string Text = ReadString(Section, Ident, "");
  // What WriteFloat writes for infinity and not-a-number (FloatToStr's texts) reads back as it.
  if (!TryStrToFloat(Text, Value, IniFormatSettings()) && !NonFiniteText(Text, Value)) return Default;
  // Text beyond the range of double gives the default, as text that is no number does.
  if (std::isfinite(Value) && !std::isfinite(static_cast<double>(Value))) return Default;
  return static_cast<double>(Value);
}

void TCustomIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value, IniFormatSettings()));
}

// ---------------------------------------------------------------------------------------
// TIniFile

TIniFile::TIniFile(std::string AFileName)
    : TCustomIniFile(std::move(AFileName)), FData(std::make_unique<detail::TIniData>()) {
  FData->Load(FileName());
}

TIniFile::~TIniFile() { FData->SaveQuietly(FileName(), true, "TIniFile"); }

bool TIniFile::SectionExists(const std::string& Section) { return FData->SectionHasKeys(Section); }
bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
  return FData->ValueExists(Section, Ident);
}
std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
  return FData->ReadString(Section, Ident, Default);
}
void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  FData->WriteString(Section, Ident, Value);
}
void TIniFile::ReadSection(const std::string& Section, std::vector<std::string>& Strings) {
  FData->ReadSection(Section, Strings);
}
void TIniFile::ReadSections(std::vector<std::string>& Strings) { FData->ReadSections(Strings); }
void TIniFile::ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) {
  FData->ReadSectionValues(Section, Strings);
}
void TIniFile::EraseSection(const std::string& Section) { FData->EraseSection(Section); }
void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) { FData->DeleteKey(Section, Ident); }
void TIniFile::UpdateFile() { FData->Save(FileName(), true); }

// ---------------------------------------------------------------------------------------
// TMemIniFile

TMemIniFile::TMemIniFile(std::string AFileName)
    : TCustomIniFile(std::move(AFileName)), FData(std::make_unique<detail::TIniData>()) {
  FData->Load(FileName());
}

TMemIniFile::~TMemIniFile() { FData->SaveQuietly(FileName(), false, "TMemIniFile"); }

bool TMemIniFile::SectionExists(const std::string& Section) { return FData->SectionHasKeys(Section); }
bool TMemIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
  return FData->ValueExists(Section, Ident);
}
std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
  return FData->ReadString(Section, Ident, Default);
}
void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  FData->WriteString(Section, Ident, Value);
}
void TMemIniFile::ReadSection(const std::string& Section, std::vector<std::string>& Strings) {
  FData->ReadSection(Section, Strings);
}
void TMemIniFile::ReadSections(std::vector<std::string>& Strings) { FData->ReadSections(Strings); }
void TMemIniFile::ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) {
  FData->ReadSectionValues(Section, Strings);
}
void TMemIniFile::EraseSection(const std::string& Section) { FData->EraseSection(Section); }
void TMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  FData->DeleteKey(Section, Ident);
}
void TMemIniFile::UpdateFile() { FData->Save(FileName(), false); }

void TMemIniFile::Clear() { FData->Clear(); }

void TMemIniFile::GetStrings(std::vector<std::string>& List) { FData->GetLines(List); }

void TMemIniFile::GetStrings(Classes::TStrings& List) {
  std::vector<std::string> Items;
  FData->GetLines(Items);
  FillStrings(List, Items);
}

void TMemIniFile::SetStrings(const std::vector<std::string>& List) {
  // With the file's line end, so that lines given back unchanged leave the file as it is.
  const std::string Eol = FData->Eol();
  std::string Text;
  for (const std::string& S : List) Text.append(S).append(Eol);
  FData->Parse(Text);
}

void TMemIniFile::SetStrings(const Classes::TStrings& List) { SetStrings(ItemsOf(List)); }

void TMemIniFile::Rename(const std::string& AFileName, bool Reload) {
  if (Reload) {
    // Read first: when the new file cannot be read, the object keeps its old name and content.
    auto Fresh = std::make_unique<detail::TIniData>();
    Fresh->Load(AFileName);
    FData = std::move(Fresh);
  } else {
    FData->ForgetSaved();
  }
  SetFileName(AFileName);
}

// ---------------------------------------------------------------------------------------
// TIniText

TIniText::TIniText(std::string_view Text) : FData(std::make_unique<detail::TIniData>()) { FData->Parse(Text); }
TIniText::~TIniText() = default;
std::string TIniText::Text() const { return FData->Text(); }
std::string TIniText::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
  return FData->ReadString(Section, Ident, Default);
}
void TIniText::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  FData->WriteString(Section, Ident, Value);
}
void TIniText::ReadSections(std::vector<std::string>& Strings) { FData->ReadSections(Strings); }
void TIniText::ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) {
  FData->ReadSectionValues(Section, Strings);
}
void TIniText::EraseSection(const std::string& Section) { FData->EraseSection(Section); }
void TIniText::DeleteKey(const std::string& Section, const std::string& Ident) { FData->DeleteKey(Section, Ident); }

}  // namespace vexa::IniFiles
