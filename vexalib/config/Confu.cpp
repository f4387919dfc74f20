// Confu: the configuration table, its file of lines and the save protocol of Confu.h.
#include "vexalib/config/Confu.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vexalib/config/Iou.h"
#include "vexalib/platform/FileLock.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/util/BinHex.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Fileu.h"
#include "vexalib/util/MyLib.h"
#include "vexalib/util/Msgu.h"

namespace vexa::Confu {

TVarRecord* GlobalsArray = nullptr;
int MaxGlobals = 0;
TConfig* Config = nullptr;
std::string ConfigFileName;
bool SaveConfigOnExit = true;
uint32_t LastDateTime = 0;
TStart* Start = nullptr;

namespace {

constexpr int cfNoHandle = -7;
constexpr int cfMaxReadLine = 255;  // IOReadLine keeps 254 characters of a line
constexpr const char* cfTempExt = ".I$$";

TVarRecord BuiltInGlobals[BuiltInGlobalsCount];

void ClearBuiltIn() {
  for (TVarRecord& R : BuiltInGlobals) R = TVarRecord{};
  BuiltInGlobals[0].Name = "[Environment]";
}

void InstallBuiltIn() {
  static bool Prepared = false;
  if (!Prepared) {
    ClearBuiltIn();
    Prepared = true;
  }
  GlobalsArray = BuiltInGlobals;
  MaxGlobals = BuiltInGlobalsCount;
}

char Up(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

std::string Upper(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = Up(C);
  return R;
}

bool SameUpper(std::string_view A, std::string_view UpperB) {
  if (A.size() != UpperB.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (Up(A[i]) != UpperB[i]) return false;
  return true;
}

std::string_view Trim(std::string_view S) {
  while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
  while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
  return S;
}

bool IsHeader(std::string_view S) { return !S.empty() && S[0] == '['; }

// Optional sign and decimal digits, or "$" and hex digits, as a 32-bit integer; false
// when the text does not convert completely or the value does not fit.
bool ParseInt(std::string_view S, int32_t& V) {
  bool Neg = false;
  if (!S.empty() && (S[0] == '+' || S[0] == '-')) {
    Neg = S[0] == '-';
    S.remove_prefix(1);
  }
  if (S.empty()) return false;
  int64_t Acc = 0;
  if (S[0] == '$') {
    S.remove_prefix(1);
    if (S.empty() || S.size() > 8) return false;
    uint32_t U = 0;
    for (char C : S) {
      int D;
      if (C >= '0' && C <= '9') D = C - '0';
      else if (C >= 'A' && C <= 'F') D = C - 'A' + 10;
      else if (C >= 'a' && C <= 'f') D = C - 'a' + 10;
      else return false;
      U = U * 16 + static_cast<uint32_t>(D);
    }
    const auto I = static_cast<int32_t>(U);
    V = Neg ? static_cast<int32_t>(0u - U) : I;
    return true;
  }
  for (char C : S) {
    if (C < '0' || C > '9') return false;
    Acc = Acc * 10 + (C - '0');
    if (Acc > int64_t(1) << 31) return false;
  }
  if (Neg) Acc = -Acc;
  if (Acc > std::numeric_limits<int32_t>::max() || Acc < std::numeric_limits<int32_t>::min()) return false;
  V = static_cast<int32_t>(Acc);
  return true;
}

// A decimal number with "." and an optional exponent, whatever the user's locale.
bool ParseReal(std::string_view S, double& V) {
  if (!S.empty() && S[0] == '+') S.remove_prefix(1);
  std::size_t i = 0;
  if (i < S.size() && S[i] == '-') ++i;
  std::size_t Digits = 0;
  while (i < S.size() && S[i] >= '0' && S[i] <= '9') ++i, ++Digits;
  if (i < S.size() && S[i] == '.') {
    ++i;
    while (i < S.size() && S[i] >= '0' && S[i] <= '9') ++i, ++Digits;
  }
  if (Digits == 0) return false;
  if (i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
    ++i;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) ++i;
    std::size_t ExpDigits = 0;
    while (i < S.size() && S[i] >= '0' && S[i] <= '9') ++i, ++ExpDigits;
    if (ExpDigits == 0) return false;
  }
  if (i != S.size()) return false;
  std::string T(S);
  if (T[0] == '.' || (T[0] == '-' && T.size() > 1 && T[1] == '.')) T.insert(T[0] == '-' ? 1 : 0, "0");
  double D = 0;
  const auto R = std::from_chars(T.data(), T.data() + T.size(), D, std::chars_format::general);
  if (R.ec != std::errc() || R.ptr != T.data() + T.size()) return false;
  V = D;
  return true;
}

// The default real text: sign or blank, one digit, ".", 14 digits, "E", sign, 4 digits.
std::string RealText(double V) {
  if (std::isnan(V)) return "Nan";
  if (std::isinf(V)) return V > 0 ? "+Inf" : "-Inf";
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.14E", std::fabs(V));
  std::string S(Buf);
  const std::size_t E = S.find('E');
  const int Exp = std::atoi(S.c_str() + E + 1);
  std::snprintf(Buf, sizeof Buf, "%c%04d", Exp < 0 ? '-' : '+', Exp < 0 ? -Exp : Exp);
  return std::string(1, V < 0 ? '-' : ' ') + S.substr(0, E + 1) + Buf;
}

// The key of a value line: its text up to the first "=", blanks before the "=" dropped,
// cut to a TVarName as every key is. False for a line without "=".
bool KeyOfLine(std::string_view Line, std::string_view& Key) {
  const std::size_t Eq = Line.find('=');
  if (Eq == std::string_view::npos) return false;
  Key = Line.substr(0, Eq);
  while (!Key.empty() && (Key.back() == ' ' || Key.back() == '\t')) Key.remove_suffix(1);
  Key = Key.substr(0, TVarName::Capacity);
  return true;
}

// The lines' index of Name in Section (see TConfig::FindConfigLine).
bool FindLine(const std::vector<std::string>& Lines, const TVarName& Section, const TVarName& Name, bool& InSection,
              int& Index) {
  const std::string Sec = Upper(NormalizeSection(Section.View()).View());
  const std::string Key = Upper(Name.View());
  const int N = static_cast<int>(Lines.size());
  InSection = false;
  Index = 0;
  if (Sec == "[]") {
    InSection = true;
  } else {
    for (int i = 0; i < N; ++i) {
      const std::string& L = Lines[static_cast<std::size_t>(i)];
      if (IsHeader(L) && SameUpper(std::string_view(L).substr(0, TConfigLine::Capacity), Sec)) {
        InSection = true;
        Index = i + 1;
        break;
      }
    }
    if (!InSection) {
      Index = N;
      return false;
    }
  }
  for (int i = Index; i < N; ++i) {
    const std::string& L = Lines[static_cast<std::size_t>(i)];
    if (IsHeader(L)) {
      Index = i;
      return false;
    }
    // An empty key matches nothing.
    std::string_view LineKey;
    if (!Key.empty() && KeyOfLine(L, LineKey) && SameUpper(LineKey, Key)) {
      Index = i;
      return true;
    }
  }
  Index = N;
  return false;
}

std::string OsName(const std::string& Name) { return FileSys::ToOsPath(Name); }

// The completion line: the last line of a temporary file, written after everything else,
// giving the number of bytes before it.
constexpr std::string_view cfCompletePrefix = ";I$$ ";

std::string CompletionLine(std::size_t Length) {
  return std::string(cfCompletePrefix) + std::to_string(Length) + "\r\n";
}

// The bytes of the file: every line (cut to 255 characters, as IOWriteLine writes it) and CR LF.
std::string ConfigText(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& L : Lines) Text.append(L, 0, cfMaxReadLine).append("\r\n");
  return Text;
}

// The whole file through Iou (sharing it with readers and writers: files are replaced by
// rename, never changed in place). An Iou code; the platform's file error is raised.
int ReadWholeFile(const std::string& Name, std::string& Text, int32_t& Handle) {
  Text.clear();
  const int Rc = Iou::IOInit(Name, Iou::ioOpenRead | Classes::fmShareDenyNone, Handle);
  if (Rc != Iou::ioOK) return Rc;
  const System::TScopeExit Release([&] { Iou::IODone(Handle); });
  char Buf[65535];
  for (;;) {
    int32_t N = 0;
    if (Iou::IORead(Handle, Buf, sizeof Buf, N) != Iou::ioOK || N <= 0) break;
    Text.append(Buf, static_cast<std::size_t>(N));
  }
  return Iou::ioOK;
}

[[noreturn]] void RaiseWriteError(const std::string& Name, int Code) {
  throw SysUtils::EWriteError("Cannot write file \"" + Name + "\". " + OsError::SysErrorMessage(Code));
}

// Writes Text and its completion line to a new file Temp with the mode of Target (when it
// exists), syncs it, cuts the completion line off and syncs again. Raises EFCreateError or
// EWriteError; Temp is then removed.
void WriteTempFile(const std::string& Temp, const std::string& Target, const std::string& Text) {
  ::unlink(Temp.c_str());  // a stale one of a crashed save (only the lock's holder writes it)
  const int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (Fd < 0) {
    const int Code = OsError::LastOsError();
    throw SysUtils::EFCreateError("Cannot create file \"" + Temp + "\". " + OsError::SysErrorMessage(Code));
  }
  bool Written = false;
  const System::TScopeExit Cleanup([&] {
    if (Fd >= 0) ::close(Fd);
    if (!Written) ::unlink(Temp.c_str());
  });
  auto Check = [&](bool Ok) {
    if (!Ok) RaiseWriteError(Temp, OsError::LastOsError());
  };
  struct stat Old {};
  if (::stat(Target.c_str(), &Old) == 0 && S_ISREG(Old.st_mode)) Check(::fchmod(Fd, Old.st_mode & 07777) == 0);
  const std::string All = Text + CompletionLine(Text.size());
  for (std::size_t Done = 0; Done < All.size();) {
    const ssize_t N = ::write(Fd, All.data() + Done, All.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    Check(N > 0);
    Done += static_cast<std::size_t>(N);
  }
  Check(::fsync(Fd) == 0);
  Check(::ftruncate(Fd, static_cast<off_t>(Text.size())) == 0);
  Check(::fsync(Fd) == 0);
  Written = true;
}

// Under the file's lock: a complete temporary file Temp of an interrupted first save loses
// its completion line and takes the name Target; an incomplete one is removed and the
// execution log says so. True when Target is there afterwards.
bool TakeOverTempFile(const std::string& Temp, const std::string& Target) {
  const FileLock::TFileLock Lock(Target);
  if (FileSys::FileExists(Target)) return true;  // another process saved it meanwhile
  if (!FileSys::FileExists(Temp)) return false;
  std::string Data;
  int32_t Handle = 0;
  if (ReadWholeFile(Temp, Data, Handle) != Iou::ioOK) return false;
  std::size_t Length = 0;
  if (!TempFileComplete(Data, Length)) {
    ::unlink(OsName(Temp).c_str());
    Links::ExeLogError("Confu: \"" + Temp + "\", left incomplete by an interrupted save, was removed");
    return false;
  }
  if (::truncate(OsName(Temp).c_str(), static_cast<off_t>(Length)) != 0 ||
      ::rename(OsName(Temp).c_str(), OsName(Target).c_str()) != 0)
    return false;
  FileSys::SyncDirectoryOf(OsName(Target));
  return true;
}

// Looks for Name in the current directory, the start directory and Dir; the expanded
// path when found, else "".
std::string SearchFile(const std::string& Name, const std::string& Dir) {
  if (FileSys::FileExists(Name)) return FileSys::ExpandFileName(Name);
  const std::string StartDir = Start ? Start->GetDir() : FileSys::IncludeTrailingPathDelimiter(FileSys::GetCurrentDir());
  if (FileSys::FileExists(StartDir + Name)) return FileSys::ExpandFileName(StartDir + Name);
  if (!Dir.empty() && FileSys::FileExists(Dir + Name)) return FileSys::ExpandFileName(Dir + Name);
  return "";
}

// Enters Entry into the installed table under Section; reports a refusal.
void Register(const std::string& Section, TVarRecord Entry) {
  if (!GlobalsArray) InstallBuiltIn();
  if (Entry.Name.Empty()) return;  // an empty name would end the table
  const TVarName Sec = NormalizeSection(Section.empty() ? std::string_view("[Environment]") : Section);
  TVarRecord* T = GlobalsArray;
  const int Cap = MaxGlobals;
  const std::string Refused = "Too many global config vars." + Entry.Name.Str() + " ignored.";

  int i = 0;
  while (i < Cap && !T[i].Name.Empty() && !(T[i].Name == Sec)) ++i;
  if (i >= Cap) {
    Msgu::SysError("No more space for global Config vars!!.");
    return;
  }
  int At = -1;
  if (T[i].Name.Empty()) {
    if (i >= Cap - 1) {
      Msgu::SysError(Refused);
      return;
    }
    T[i] = TVarRecord{};
    T[i].Name = Sec;
    At = i + 1;
  } else {
    for (int j = i + 1; j < Cap && At < 0; ++j) {
      if (T[j].Name == Entry.Name) return;  // the first registration of a key wins
      if (T[j].Name.Empty()) {
        At = j;
      } else if (IsHeader(T[j].Name.View())) {
        // Inserting moves the entries behind one place on; the last one must be free.
        if (!T[Cap - 1].Name.Empty()) {
          Msgu::SysError(Refused);
          return;
        }
        for (int k = Cap - 1; k > j; --k) T[k] = T[k - 1];
        At = j;
      }
    }
    if (At < 0) {
      Msgu::SysError(Refused);
      return;
    }
  }
  T[At] = Entry;
  // Registered after ConfigInit: its key is read now, so that the user's setting is not
  // written back over with the initial value.
  if (Config) Config->ReadEntry(Sec, T[At]);
}

void RefuseType(const std::string& Name, const char* What) {
  Msgu::SysError("Confu.AddGlobalVar: " + Name + " needs " + What);
}

}  // namespace

// ---- TStart

TStart::TStart() : FDir(FileSys::IncludeTrailingPathDelimiter(FileSys::GetCurrentDir())) {}

TStart::~TStart() { RestoreDir(); }

void TStart::RestoreDir() {
  if (!FDir.empty()) FileSys::SetCurrentDir(FDir);
}

// ---- Conversions

TVarName NormalizeSection(std::string_view Section) {
  std::string S(Section.substr(0, TVarName::Capacity));
  if (S.empty()) return TVarName("[]");
  if (S[0] != '[') S = ("[" + S).substr(0, TVarName::Capacity);
  if (S.back() != ']') S = (S + "]").substr(0, TVarName::Capacity);
  return TVarName(S);
}

std::string VarToStr(const void* Address, char VarType, std::size_t Capacity) {
  if (!Address) return "";
  std::string S;
  switch (VarType) {
    case 'b': S = std::to_string(*static_cast<const uint8_t*>(Address)); break;
    case 'c': S = std::string(1, *static_cast<const char*>(Address)); break;
    case 'g': S = RealText(*static_cast<const float*>(Address)); break;
    case 'h': S = BinHex::wordtohex(*static_cast<const uint16_t*>(Address)); break;
    case 'i': S = std::to_string(*static_cast<const int16_t*>(Address)); break;
    case 'l': S = std::to_string(*static_cast<const int32_t*>(Address)); break;
    case 'p': {
      const auto* P = static_cast<const char*>(Address);
      S.assign(P, ::strnlen(P, Capacity ? Capacity : TConfigLine::Capacity));
      break;
    }
    case 'r': S = RealText(*static_cast<const double*>(Address)); break;
    case 's': S = static_cast<const TShortString255*>(Address)->Str(); break;
    case 't': S = MyLib::GetString(*static_cast<const MyLib::PString*>(Address)); break;
    case 'w': S = std::to_string(*static_cast<const uint16_t*>(Address)); break;
    default: Msgu::SysError("Confu.VarToStr invalid pt"); return "";
  }
  if (S.size() > TConfigLine::Capacity) S.resize(TConfigLine::Capacity);
  return S;
}

void StrToVar(std::string_view Text, void* Address, char VarType, std::size_t Capacity, int32_t MaxValue) {
  if (!Address) return;
  const std::string_view T = Trim(Text);
  int32_t I = 0;
  double D = 0;
  switch (VarType) {
    case 'b':
      if (!ParseInt(T, I)) return;
      // A Boolean or enumeration keeps only the values it has.
      if (MaxValue < vmAnyByte && (I < 0 || I > MaxValue)) return;
      *static_cast<uint8_t*>(Address) = static_cast<uint8_t>(I & 0xFF);
      return;
    case 'c':
      if (!T.empty()) *static_cast<char*>(Address) = T[0];
      return;
    case 'g':
      if (!ParseReal(T, D) || std::fabs(D) > std::numeric_limits<float>::max()) return;
      *static_cast<float*>(Address) = static_cast<float>(D);
      return;
    case 'h': *static_cast<uint16_t*>(Address) = BinHex::hextoword(std::string(T)); return;
    case 'i':
      if (ParseInt(T, I)) *static_cast<int16_t*>(Address) = static_cast<int16_t>(static_cast<uint16_t>(I & 0xFFFF));
      return;
    case 'l':
      if (ParseInt(T, I)) *static_cast<int32_t*>(Address) = I;
      return;
    case 'p': {
      if (Capacity == 0) {
        Msgu::SysError("Confu.StrToVar: type p needs the buffer's capacity");
        return;
      }
      // The buffer holds the text up to its first NUL.
      auto* P = static_cast<char*>(Address);
      const std::string_view Cut = Trim(T.substr(0, std::min(Capacity - 1, T.find('\0'))));
      std::memcpy(P, Cut.data(), Cut.size());
      P[Cut.size()] = '\0';
      return;
    }
    case 'r':
      if (ParseReal(T, D)) *static_cast<double*>(Address) = D;
      return;
    case 's': *static_cast<TShortString255*>(Address) = Trim(T.substr(0, std::size_t{TShortString255::Capacity})); return;
    case 't': MyLib::SetString(*static_cast<MyLib::PString*>(Address), std::string(T)); return;
    case 'w':
      if (ParseInt(T, I)) *static_cast<uint16_t*>(Address) = static_cast<uint16_t>(I & 0xFFFF);
      return;
    default: Msgu::SysError("Confu.StrToVar invalid pt"); return;
  }
}

// ---- TConfig

TConfig::TConfig(TVarRecord* Table, int Count) {
  Start = TStart::Create();
  try {
    if (!Table) {
      InstallBuiltIn();
      Table = BuiltInGlobals;
      Count = BuiltInGlobalsCount;
    }
    FTable = Table;
    FCount = Count;
    MaxGlobals = Count;
    SetDefault();
    FindName();
    Open();
    if (FFound) {
      SetLastDateTime();
      Read();
    }
    SetOptions();
    AfterRead();
  } catch (...) {
    FLines.reset();
    System::FreeAndNil(Start);
    throw;
  }
}

TConfig::~TConfig() {
  try {
    if (!FDone && SaveConfigOnExit) {
      Write();
      Close();
    }
  } catch (const std::exception& E) {
    Msgu::SysError(E.what());
  } catch (...) {
    Msgu::SysError("Confu: the configuration could not be saved");
  }
  FLines.reset();
  System::FreeAndNil(Start);
  if (Config == this) Config = nullptr;
}

void TConfig::Done() {
  FDone = true;
  if (SaveConfigOnExit) {
    Write();
    Close();
  }
}

void TConfig::FindName() {
  std::string Name = ConfigFileName;
  FFound = GetConfigName(Name, ".INI");
  FName = Name;
}

void TConfig::SetLastDateTime() { LastDateTime = Fileu::GetFileTime(FName); }

bool TConfig::ReadLinesFromDisk(std::vector<std::string>& Lines, bool& Exists) {
  Lines.clear();
  Exists = FileSys::FileExists(FName);
  if (!Exists) return true;
  std::string Text;
  const int Rc = ReadWholeFile(FName, Text, FHandle);  // raises the platform's file error
  if (Rc != Iou::ioOK) {
    FResult = Rc == Iou::ioNoFreeSlot ? cfNoHandle : Rc;
    return false;
  }
  Lines = ConfigLinesFromText(Text);
  return true;
}

void TConfig::Open() {
  if (FLines) return;
  FResult = 0;
  auto Lines = std::make_unique<std::vector<std::string>>();
  bool Exists = false;
  // A file that exists but could not be read (no free handle) is remembered: it is then
  // never rewritten from the empty list.
  FReadFailed = !ReadLinesFromDisk(*Lines, Exists);
  FFound = Exists;
  FChanges.clear();
  FLines = std::move(Lines);
}

void TConfig::Apply(std::vector<std::string>& Lines, const TVarName& Section, const TConfigLine& Line,
                    bool& Changed) {
  Changed = false;
  TVarName Key;
  TVarValueStr Value;
  SplitConfigLine(Line, Key, Value);
  if (Key.Empty()) return;  // could never be found again
  const TVarName Sec = NormalizeSection(Section.View());
  bool InSection = false;
  int Index = 0;
  const std::string Text = Line.Str();
  if (FindLine(Lines, Sec, Key, InSection, Index)) {
    std::string& L = Lines[static_cast<std::size_t>(Index)];
    if (L != Text) {
      L = Text;
      Changed = true;
    }
  } else if (InSection) {
    // In front of a trailing blank line, which keeps separating the sections.
    if (Index > 0 && Trim(Lines[static_cast<std::size_t>(Index - 1)]).empty()) --Index;
    Lines.insert(Lines.begin() + Index, Text);
    Changed = true;
  } else {
    Lines.push_back(" ");
    Lines.push_back(Sec.Str());
    Lines.push_back(Text);
    Changed = true;
  }
}

// The steps of a save, as listed in Confu.h.
void TConfig::Save(bool KeepOpen) {
  if (!FLines) return;
  FResult = 0;
  System::TScopeExit Finish([&] {
    if (!KeepOpen) {
      FLines.reset();
      FChanges.clear();
      FOpenCount = 0;
      FModified = false;
    }
  });
  if (FReadFailed) {
    FResult = cfNoHandle;  // the file exists but was never read: it is not rewritten
    return;
  }
  // 1. Lock the file against other writers, up to the rename.
  const FileLock::TFileLock Lock(FName);
  // 2. Re-read the file as it is on disk now; an unreadable file is never rewritten.
  std::vector<std::string> Out;
  bool Exists = false;
  if (!ReadLinesFromDisk(Out, Exists)) return;
  // 3. Apply the lines this process wrote or changed (all its lines when there is no file).
  if (Exists) {
    for (const TChange& C : FChanges) {
      bool Changed;
      Apply(Out, C.Section, C.Line, Changed);
    }
  } else {
    Out = *FLines;
  }
  // 4.-6. The temporary file: written with its completion line, synced, the line cut off.
  // A read-only file is not replaced.
  const std::string Target = OsName(FName);
  if (Exists && FileSys::ReplaceRefused(FName)) {
    FileSys::SetLastError(OsError::ERROR_ACCESS_DENIED);
    throw SysUtils::EFCreateError("Cannot create file \"" + FName + "\". " +
                                  OsError::SysErrorMessage(OsError::ERROR_ACCESS_DENIED));
  }
  const std::string Temp = OsName(FileSys::ChangeFileExt(FName, cfTempExt));
  WriteTempFile(Temp, Target, ConfigText(Out));
  // 7. Rename it over the file.
  if (::rename(Temp.c_str(), Target.c_str()) != 0) {
    const int Code = OsError::LastOsError();
    ::unlink(Temp.c_str());
    RaiseWriteError(FName, Code);
  }
  // 8. Sync the directory, so that the rename survives a crash.
  FileSys::SyncDirectoryOf(Target);
  FFound = true;
  if (KeepOpen) {
    *FLines = std::move(Out);
    FChanges.clear();
    FModified = false;
  }
}

void TConfig::Close() { Save(false); }

void TConfig::Flush() { Save(true); }

void TConfig::IfOpen() {
  ++FOpenCount;
  if (!FLines)
    Open();
  else if (FOpenCount == 1)
    FOpenCount = 2;
}

void TConfig::IfClose() {
  if (FOpenCount > 0) {
    --FOpenCount;
    if (FOpenCount == 0) Close();
  }
}

bool TConfig::FindConfigLine(const TVarName& Section, const TVarName& Name, bool& InSection, int& Index) const {
  if (!FLines) {
    InSection = false;
    Index = -1;
    return false;
  }
  return FindLine(*FLines, Section, Name, InSection, Index);
}

void TConfig::SplitConfigLine(const TConfigLine& Line, TVarName& Name, TVarValueStr& Value) {
  const std::string_view L = Line.View();
  const std::size_t Eq = L.find('=');
  if (Eq == std::string_view::npos) {
    Name = L;
    Value = "";
  } else {
    Name = L.substr(0, Eq);
    Value = L.substr(Eq + 1);
  }
}

TVarValueStr TConfig::GetVarValueStr(const TVarName& Section, const TVarName& Name) {
  const bool Opened = !FLines;
  if (Opened) Open();
  TVarValueStr Value;
  bool InSection = false;
  int Index = 0;
  if (FindConfigLine(Section, Name, InSection, Index)) {
    TVarName Key;
    SplitConfigLine(TConfigLine((*FLines)[static_cast<std::size_t>(Index)]), Key, Value);
  }
  if (Opened) Close();
  return Value;
}

void TConfig::UpdateConfigLine(const TVarName& Section, const TConfigLine& Line) {
  if (!FLines) return;
  FModified = true;
  bool Changed = false;
  Apply(*FLines, Section, Line, Changed);
  if (Changed) FChanges.push_back(TChange{NormalizeSection(Section.View()), Line});
}

void TConfig::ReadEntry(const TVarName& Section, TVarRecord& Entry) {
  const TVarValueStr Value = GetVarValueStr(Section, Entry.Name);
  if (Value.Empty()) return;
  if (Entry.VarType == 'm') {
    if (Entry.Proc) {
      TConfigLine L(Value.View());
      Entry.Proc(L, true);
    }
    return;
  }
  // Blanks alone are no value: stored as "", the text would be written "Key=", which the
  // next read takes as no value.
  if (Trim(Value.View()).empty()) return;
  StrToVar(Value.View(), Entry.Address, Entry.VarType, Entry.Capacity, Entry.MaxValue);
}

void TConfig::Read() {
  if (!FTable) return;
  const bool Opened = !FLines;
  if (Opened) Open();
  TVarName Section;
  for (int i = 0; i < FCount && !FTable[i].Name.Empty(); ++i) {
    TVarRecord& E = FTable[i];
    if (IsHeader(E.Name.View()))
      Section = Upper(E.Name.View());
    else
      ReadEntry(Section, E);
  }
  if (Opened) Close();
}

void TConfig::Write() {
  BeforeWrite();
  FResult = 0;
  const bool Opened = !FLines;
  if (Opened) Open();
  if (FLines && FTable) {
    TVarName Section;
    for (int i = 0; i < FCount && !FTable[i].Name.Empty(); ++i) {
      const TVarRecord& E = FTable[i];
      if (IsHeader(E.Name.View())) {
        Section = NormalizeSection(E.Name.View());
        continue;
      }
      std::string Text;
      if (E.VarType == 'm' && E.Proc) {
        TConfigLine L(Upper(E.Name.View()));
        E.Proc(L, false);
        Text = L.Str();
      } else {
        Text = VarToStr(E.Address, E.VarType, E.Capacity);
      }
      UpdateConfigLine(Section, TConfigLine(E.Name.Str() + "=" + Text));
    }
  }
  if (Opened) Close();
}

void TConfig::ReadValue(const TVarName& Section, const TVarName& Name, void* Address, char VarType,
                        std::size_t Capacity, int32_t MaxValue) {
  const bool Opened = !FLines;
  if (Opened) Open();
  const TVarValueStr Value = GetVarValueStr(Section, Name);
  if (!Trim(Value.View()).empty()) StrToVar(Value.View(), Address, VarType, Capacity, MaxValue);
  if (Opened) Close();
}

void TConfig::WriteValue(const TVarName& Section, const TVarName& Name, const void* Address, char VarType,
                         std::size_t Capacity) {
  const bool Opened = !FLines;
  if (Opened) Open();
  UpdateConfigLine(Section, TConfigLine(Name.Str() + "=" + VarToStr(Address, VarType, Capacity)));
  if (Opened) Close();
}

void TConfig::ReadWriteValue(TReadWrite Mode, const TVarName& Section, const TVarName& Name, void* Address,
                             char VarType, std::size_t Capacity, int32_t MaxValue) {
  if (Mode != rwRead)
    WriteValue(Section, Name, Address, VarType, Capacity);
  else
    ReadValue(Section, Name, Address, VarType, Capacity, MaxValue);
}

// ---- Registration

void AddGlobalVar(const std::string& Section, const std::string& Name, void* Address, char VarType) {
  AddGlobalVar(Section, Name, Address, VarType, vmAnyByte);
}

void AddGlobalVar(const std::string& Section, const std::string& Name, void* Address, char VarType,
                  int32_t MaxValue) {
  if (VarType == 'p') return RefuseType(Name, "the buffer's capacity");
  if (VarType == 'm') return RefuseType(Name, "its procedure");
  TVarRecord E;
  E.Name = Name;
  E.Address = Address;
  E.VarType = VarType;
  E.MaxValue = MaxValue;
  Register(Section, E);
}

void AddGlobalVar(const std::string& Section, const std::string& Name, char* Buffer, std::size_t Capacity) {
  if (Capacity == 0) return RefuseType(Name, "the buffer's capacity");
  TVarRecord E;
  E.Name = Name;
  E.Address = Buffer;
  E.VarType = 'p';
  E.Capacity = Capacity;
  Register(Section, E);
}

void AddGlobalVar(const std::string& Section, const std::string& Name, char* Address, char VarType) {
  AddGlobalVar(Section, Name, static_cast<void*>(Address), VarType, vmAnyByte);
}

void AddGlobalVar(const std::string& Section, const std::string& Name, TConfigVarProc Proc) {
  if (!Proc) return RefuseType(Name, "its procedure");
  TVarRecord E;
  E.Name = Name;
  E.VarType = 'm';
  E.Proc = Proc;
  Register(Section, E);
}

void AddGlobalVar(const std::string& Section, const std::string& Name, bool& Var) {
  AddGlobalVar(Section, Name, static_cast<void*>(&Var), 'b', 1);
}

void ConfigSetGlobals(TVarRecord* Array, int Count) {
  if (!Array) {
    InstallBuiltIn();
    return;
  }
  GlobalsArray = Array;
  MaxGlobals = Count;
}

// ---- The configuration file

void ConfigInit(const std::string& FileName) {
  if (Config) ConfigDone();
  ConfigFileName = FileName;
  Config = TConfig::Create(GlobalsArray, MaxGlobals);
}

void ConfigDone() {
  if (!Config) return;
  TConfig* C = Config;
  try {
    C->Done();
  } catch (...) {
    Config = nullptr;
    C->Free();
    throw;
  }
  Config = nullptr;
  C->Free();
}

bool ConfigOpen() {
  if (!Config) return false;
  Config->IfOpen();
  return Config->IsOpen();
}

bool ConfigClose() {
  if (!Config) return false;
  Config->IfClose();
  return true;
}

bool ConfigGet(int What, bool& Value) {
  if (!Config || What != 1) return false;
  Value = Config->Found();
  return true;
}

namespace {

void ReadWrite(TReadWrite Mode, const std::string& Section, const std::string& Name, void* Address, char VarType,
               std::size_t Capacity, int32_t MaxValue) {
  if (!Config || !Address) return;
  if (Mode == rwRead && !Config->Found()) return;  // defaults stay as they are
  const bool WasOpen = Config->IsOpen();
  Config->ReadWriteValue(Mode, TVarName(Section), TVarName(Name), Address, VarType, Capacity, MaxValue);
  if (Mode == rwWriteFlush && WasOpen) {
    Config->Write();
    Config->Flush();  // a flushed write reaches the disk
  }
}

}  // namespace

void ConfigReadWriteValue(TReadWrite Mode, const std::string& Section, const std::string& Name, void* Address,
                          char VarType) {
  ReadWrite(Mode, Section, Name, Address, VarType, 0, vmAnyByte);
}

void ConfigReadWriteValue(TReadWrite Mode, const std::string& Section, const std::string& Name, void* Address,
                          char VarType, int32_t MaxValue) {
  ReadWrite(Mode, Section, Name, Address, VarType, 0, MaxValue);
}

void ConfigReadWriteValue(TReadWrite Mode, const std::string& Section, const std::string& Name, char* Buffer,
                          std::size_t Capacity) {
  if (Capacity == 0) return;
  ReadWrite(Mode, Section, Name, Buffer, 'p', Capacity, vmAnyByte);
}

void ConfigReadWriteValue(TReadWrite Mode, const std::string& Section, const std::string& Name, char* Address,
                          char VarType) {
  ReadWrite(Mode, Section, Name, Address, VarType, 0, vmAnyByte);
}

void ConfigReadWriteValue(TReadWrite Mode, const std::string& Section, const std::string& Name, bool& Var) {
  ReadWrite(Mode, Section, Name, &Var, 'b', 0, 1);
}

bool SaveConfigVar(const TVarName& Section, const TVarName& Name, const void* Address, char VarType) {
  if (!Config) return false;
  const bool WasOpen = Config->IsOpen();
  Config->WriteValue(Section, Name, Address, VarType);
  if (WasOpen) {
    Config->Write();
    Config->Flush();
  }
  return true;
}

bool GetConfigName(std::string& Name, const std::string& Ext) {
  const std::string Source = Name.empty() ? FileSys::GetModuleFileName() : Name;
  // An extension that differs from Ext only in case is kept: the file system tells them apart.
  const std::string OwnExt = FileSys::ExtractFileExt(Source);
  const std::string Base =
      !OwnExt.empty() && Upper(OwnExt) == Upper(Ext) ? Source : FileSys::ChangeFileExt(Source, Ext);
  const std::string Dir = FileSys::ExtractFilePath(Base);
  const std::string NameAndExt = FileSys::ExtractFileName(Base);

  std::string Path = SearchFile(NameAndExt, Dir);
  if (!Path.empty()) {
    Name = Path;
    return true;
  }
  // The temporary file of an interrupted save stands in for the file when it is complete.
  Path = SearchFile(FileSys::ChangeFileExt(NameAndExt, cfTempExt), Dir);
  if (!Path.empty()) {
    const std::string Target = FileSys::ChangeFileExt(Path, FileSys::ExtractFileExt(Base));
    if (TakeOverTempFile(Path, Target)) {
      Name = Target;
      return true;
    }
  }
  Name = Base;
  return false;
}

void ConfigRegister() {}

std::vector<std::string> ConfigLinesFromText(std::string_view Text) {
  std::vector<std::string> Lines;
  const std::size_t Keep = cfMaxReadLine - 1;
  std::size_t i = 0;
  while (i < Text.size()) {
    std::string L;
    while (i < Text.size()) {
      const char B = Text[i++];
      if (B == '\n') break;
      if (B == '\r') continue;
      if (L.size() < Keep) L.push_back(B);  // the rest of a long line is dropped
    }
    Lines.push_back(L.empty() ? std::string(" ") : std::move(L));
  }
  return Lines;
}

bool TempFileComplete(std::string_view Data, std::size_t& Length) {
  if (Data.size() < cfCompletePrefix.size() + 3 || !Data.ends_with("\r\n")) return false;
  const std::size_t LineEnd = Data.size() - 2;
  const std::size_t PrevLf = Data.rfind('\n', LineEnd - 1);
  const std::size_t LineStart = PrevLf == std::string_view::npos ? 0 : PrevLf + 1;
  std::string_view L = Data.substr(LineStart, LineEnd - LineStart);
  if (!L.starts_with(cfCompletePrefix)) return false;
  L.remove_prefix(cfCompletePrefix.size());
  if (L.empty() || L.size() > 18) return false;
  std::size_t N = 0;
  for (char C : L) {
    if (C < '0' || C > '9') return false;
    N = N * 10 + static_cast<std::size_t>(C - '0');
  }
  if (N != LineStart) return false;
  Length = N;
  return true;
}

// ---- Process state

void ConfuStop() {
  if (Config) {
    TConfig* C = Config;
    Config = nullptr;
    C->Discard();
    C->Free();
  }
  ClearBuiltIn();
  GlobalsArray = nullptr;
  MaxGlobals = 0;
  ConfigFileName.clear();
  SaveConfigOnExit = true;
  LastDateTime = 0;
}

}  // namespace vexa::Confu
