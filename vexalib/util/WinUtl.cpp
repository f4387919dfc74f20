#include "vexalib/util/WinUtl.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/Fileu.h"

extern char** environ;

namespace vexa::WinUtl {

using namespace vexa::Classes;
using UtlType::SetOfChar;

namespace {

constexpr std::size_t MaxLine = 255;

int HexValue(char Ch) noexcept {
  if (Ch >= '0' && Ch <= '9') return Ch - '0';
  if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
  if (Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
  return -1;
}

// S read as an integer of the library's number syntax; nothing when it is not one.
std::optional<int32_t> ParseInt(std::string_view S) {
  std::size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  bool Negative = false;
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) Negative = S[I++] == '-';
  if (I < S.size() && S[I] == '$') {
    ++I;
    if (I == S.size()) return std::nullopt;
    uint32_t Value = 0;
    for (; I < S.size(); ++I) {
      const int D = HexValue(S[I]);
      if (D < 0 || (Value >> 28) != 0) return std::nullopt;
      Value = (Value << 4) | static_cast<uint32_t>(D);
    }
    if (Negative) Value = 0u - Value;
    return static_cast<int32_t>(Value);
  }
  if (I == S.size()) return std::nullopt;
  // The magnitude may reach 2^31 for a negative value.
  const uint64_t Limit = Negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t Value = 0;
  for (; I < S.size(); ++I) {
    if (S[I] < '0' || S[I] > '9') return std::nullopt;
    Value = Value * 10 + static_cast<uint64_t>(S[I] - '0');
    if (Value > Limit) return std::nullopt;
  }
  return static_cast<int32_t>(Negative ? 0 - static_cast<int64_t>(Value) : static_cast<int64_t>(Value));
}

// Groups the changes of a string list and ends the group however the scope is left.
class TUpdateGroup {
 public:
  explicit TUpdateGroup(TStrings& AStrings) : FStrings(AStrings) { FStrings.BeginUpdate(); }
  ~TUpdateGroup() { FStrings.EndUpdate(); }
  TUpdateGroup(const TUpdateGroup&) = delete;
  TUpdateGroup& operator=(const TUpdateGroup&) = delete;

 private:
  TStrings& FStrings;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Words

bool ExtractWord(const SetOfChar& Delims, std::string& Word, std::string& S) {
  if (S.empty()) return false;
  std::size_t I = 0;
  while (I < S.size() && !Delims.Contains(S[I])) ++I;
  if (I == S.size()) {
    Word = std::move(S);
    S.clear();
  } else {
    Word = S.substr(0, I);
    S.erase(0, I + 1);
  }
  return true;
}

bool ParseLine(const SetOfChar& Delims, const std::string& Line, TStrings& Strings) {
  TUpdateGroup Group(Strings);
  Strings.Clear();
  std::string Rest = Line;
  std::string Word;
  bool Added = false;
  while (ExtractWord(Delims, Word, Rest)) {
    Strings.Add(Word);
    Added = true;
  }
  return Added;
}

// ---------------------------------------------------------------------------------------
// Integer lists

void NumsListToStr(TList* List, std::string& S, bool Sort) {
  S.clear();
  if (List == nullptr) return;
  if (Sort) List->Sort(ListSortCompareInt);
  for (int I = 0; I < List->Count(); ++I) {
    S += std::to_string(ItemInt(List->Get(I)));
    S += ' ';
  }
}

void NumsStrToList(const std::string& S, TList* List) {
  if (List == nullptr) return;
  std::size_t Start = 0;
  while (Start <= S.size()) {
    std::size_t End = S.find(' ', Start);
    if (End == std::string::npos) End = S.size();
    const std::string_view Word(S.data() + Start, End - Start);
    const auto Value = Word.empty() ? std::nullopt : ParseInt(Word);
    if (Value) List->Add(IntItem(*Value));
    Start = End + 1;
  }
}

int32_t NumsIsInList(int32_t Value, const std::string& S) {
  const std::string Padded = " " + S + " ";
  const std::size_t At = Padded.find(" " + std::to_string(Value) + " ");
  // The blank before the number stands at the number's position in S.
  return At == std::string::npos ? -1 : static_cast<int32_t>(At + 1);
}

int32_t NumsIsInList(int32_t Value, const TList* List, bool Sorted) {
  if (List == nullptr || List->Count() == 0) return -1;
  if (Sorted) {
    int Index = 0;
    return ListFind(List, ListSortCompareInt, dupAccept, IntItem(Value), Index) ? Index : -1;
  }
  for (int I = 0; I < List->Count(); ++I)
    if (ItemInt(List->Get(I)) == Value) return I;
  return -1;
}

// ---------------------------------------------------------------------------------------
// Stream lines

void StreamWriteln(TStream& Stream, const std::string& S) {
  std::string Line = S.substr(0, MaxLine);
  Line += "\r\n";
  Stream.WriteBuffer(Line.data(), static_cast<int32_t>(Line.size()));
}

bool StreamReadln(TStream& Stream, std::string& S, int32_t MaxLen) {
  S.clear();
  const std::size_t Keep = MaxLen > 0 ? static_cast<std::size_t>(MaxLen) : 0;
  char Ch;
  while (Stream.Read(&Ch, 1) == 1) {
    if (Ch == '\n') return true;
    if (Ch != '\r' && S.size() < Keep) S += Ch;
  }
  // A last line without LF counts when it kept something.
  return !S.empty();
}

// ---------------------------------------------------------------------------------------
// Numbers typed by users

std::string FixDecSep(const std::string& S) {
  const char Sep = SysUtils::FormatSettings.DecimalSeparator;
  std::string R = S;
  for (char& Ch : R)
    if (Ch == ',' || Ch == '.') Ch = Sep;
  return R;
}

// ---------------------------------------------------------------------------------------
// Sorted pointer lists

bool ListFind(const TList* List, TListSortCompare Compare, TDuplicates Duplicates, void* Key, int& Index) {
  int L = 0;
  int H = (List != nullptr ? List->Count() : 0) - 1;
  bool Found = false;
  while (L <= H) {
    const int I = L + (H - L) / 2;
    const int C = Compare(List->Get(I), Key);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) {
        Found = true;
        if (Duplicates != dupAccept) L = I;
      }
    }
  }
  Index = L;
  return Found;
}

int ListSortCompareInt(void* A, void* B) {
  const int32_t X = ItemInt(A);
  const int32_t Y = ItemInt(B);
  return X < Y ? -1 : (X > Y ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// Date-time index strings

namespace {

// The integer of characters From..From+Len-1 (0-based) of an index string; 0 when S
// ends before From.
int IndexGroup(const std::string& S, std::size_t From, std::size_t Len) {
  if (From >= S.size()) return 0;
  int32_t Value = 0;
  if (!SysUtils::TryStrToInt(std::string_view(S).substr(From, Len), Value))
    throw SysUtils::EConvertError("'" + S + "' is not a valid date and time");
  return Value;
}

TDateTime UnixSecondsToDateTime(long double Seconds) {
  return static_cast<TDateTime>(DateTime::UnixDateDelta + Seconds / DateTime::SecsPerDay);
}

}  // namespace

std::string DateTimeToIndexStr(TDateTime DT) {
  uint16_t Y, M, D, H, Mi, S, Ms;
  DateTime::DecodeDateTime(DT, Y, M, D, H, Mi, S, Ms);
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%04u%02u%02u%02u%02u%02u", unsigned{Y}, unsigned{M}, unsigned{D}, unsigned{H},
                unsigned{Mi}, unsigned{S});
  return Buf;
}

TDateTime IndexStrToDateTime(const std::string& S) {
  const int Y = IndexGroup(S, 0, 4), M = IndexGroup(S, 4, 2), D = IndexGroup(S, 6, 2);
  const int H = IndexGroup(S, 8, 2), Mi = IndexGroup(S, 10, 2), Sec = IndexGroup(S, 12, 2);
  return DateTime::ComposeDateTime(DateTime::EncodeDate(Y, M, D), DateTime::EncodeTime(H, Mi, Sec, 0));
}

std::string UsrDateTimeToIndexStr(const std::string& S) {
  if (S.empty()) return {};
  return DateTimeToIndexStr(DateTime::StrToDateTime(S));
}

std::string IndexStrToUsrDateTime(const std::string& S) {
  if (S.empty()) return {};
  return DateTime::DateTimeToStr(IndexStrToDateTime(S));
}

void GetSystemDateTime(TDateTime& DT) {
  timespec Now{};
  ::clock_gettime(CLOCK_REALTIME, &Now);
  DT = UnixSecondsToDateTime(static_cast<long double>(Now.tv_sec) + Now.tv_nsec / 1e9L);
}

void GetLocalStdDateTime(TDateTime& DT, bool& Daylight) {
  timespec Now{};
  ::clock_gettime(CLOCK_REALTIME, &Now);
  ::tzset();
  std::tm Local{};
  ::localtime_r(&Now.tv_sec, &Local);
  Daylight = Local.tm_isdst > 0;
  // In daylight-saving time the zone's standard offset (seconds west in `timezone`)
  // stands for the local offset, whatever size the zone's daylight shift has.
  const long Offset = Daylight ? -::timezone : Local.tm_gmtoff;
  DT = UnixSecondsToDateTime(static_cast<long double>(Now.tv_sec) + Offset + Now.tv_nsec / 1e9L);
}

int32_t EngMonthAbbrToMonth(const std::string& S) {
  static constexpr const char* Names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int32_t I = 0; I < 12; ++I)
    if (S == Names[I]) return I + 1;
  return 0;
}

// ---------------------------------------------------------------------------------------
// Path names

namespace {

bool IsDelim(char C) noexcept { return C == '/' || C == '\\'; }

bool IsDrive(std::string_view S) noexcept { return S.size() == 2 && S[1] == ':'; }

// The parts of a text split at Sep; none for an empty text.
std::vector<std::string> SplitAt(const std::string& S, char Sep) {
  std::vector<std::string> Parts;
  if (S.empty()) return Parts;
  std::size_t From = 0;
  for (;;) {
    const std::size_t At = S.find(Sep, From);
    Parts.push_back(S.substr(From, At == std::string::npos ? std::string::npos : At - From));
    if (At == std::string::npos) break;
    From = At + 1;
  }
  return Parts;
}

// A dialog filter pattern without its leading "*".
std::string PatternExt(std::string Pattern) {
  if (!Pattern.empty() && Pattern[0] == '*') Pattern.erase(0, 1);
  return Pattern;
}

}  // namespace

void FileNameSplit(const std::string& FileName, std::string& Dir, std::string& Name, std::string& Ext) {
  Dir = FileSys::ExtractFilePath(FileName);
  Ext = FileSys::ExtractFileExt(FileName);
  const std::string Last = FileSys::ExtractFileName(FileName);
  Name = Last.substr(0, Last.size() - Ext.size());
}

std::string ReplaceExt(const std::string& FileName, const std::string& Ext, bool Force) {
  if (Force || FileSys::ExtractFileExt(FileName).empty()) return FileSys::ChangeFileExt(FileName, Ext);
  return FileName;
}

std::string AddBackSlash(const std::string& S) { return Fileu::AddBackSlash(S); }

std::string DelBackSlash(const std::string& S) { return Fileu::DelBackSlash(S); }

std::string RelativeFileName(const std::string& Dir, const std::string& FileName, const std::string& DefExt) {
  std::string Result = FileName;
  const std::string Base = FileSys::ExpandFileName(Dir.empty() ? FileSys::GetCurrentDir() : Dir);
  const std::string Full = FileSys::ExpandFileName(FileName);
  if (!Base.empty() && Full.size() > Base.size() &&
      FileSys::SameFileName(std::string_view(Full).substr(0, Base.size()), Base)) {
    std::size_t Rest = Base.size();
    if (!IsDelim(Base.back())) Rest = IsDelim(Full[Rest]) ? Rest + 1 : std::string::npos;
    if (Rest < Full.size()) Result = Full.substr(Rest);
  }
  if (!DefExt.empty() && SysUtils::SameText(FileSys::ExtractFileExt(Result), DefExt))
    Result = FileSys::ChangeFileExt(Result, "");
  return Result;
}

std::string AbsoluteFileName(const std::string& Dir, const std::string& FileName, const std::string& DefExt) {
  if (FileName.empty()) return {};
  std::string Result;
  if (FileSys::IsAbsolutePath(FileName)) {
    Result = FileName;
  } else {
    Result = Dir;
    if (!Result.empty() && !IsDelim(Result.back())) Result += FileSys::PathDelim;
    Result += FileName;
  }
  if (!DefExt.empty() && FileSys::ExtractFileExt(Result).empty()) Result += DefExt;
  return Result;
}

std::string GetExtFromFileDialogFilter(const std::string& Filter, int32_t Index) {
  const std::vector<std::string> Parts = SplitAt(Filter, '|');
  if (Index < 1 || static_cast<std::size_t>(Index) * 2 - 1 >= Parts.size()) return {};
  const std::string& Patterns = Parts[static_cast<std::size_t>(Index) * 2 - 1];
  return PatternExt(Patterns.substr(0, Patterns.find(';')));
}

bool GetDialogFilterIndexFromExt(const std::string& Filter, const std::string& Ext, int32_t& Index) {
  const std::vector<std::string> Parts = SplitAt(Filter, '|');
  Index = 0;
  for (std::size_t Pair = 0; Pair * 2 < Parts.size(); ++Pair) {
    Index = static_cast<int32_t>(Pair + 1);
    if (Pair * 2 + 1 >= Parts.size()) break;
    for (const std::string& Pattern : SplitAt(Parts[Pair * 2 + 1], ';'))
      if (SysUtils::SameText(PatternExt(Pattern), Ext)) return true;
  }
  return false;
}

std::string FindIniFile() {
  const std::string Name = FileSys::ChangeFileExt(FileSys::ExtractFileName(Fileu::GetEXEName()), ".INI");
  if (FileSys::FileExists(Name)) return FileSys::ExpandFileName(Name);
  const std::string InModuleDir = Fileu::GetEXEDir() + Name;
  if (FileSys::FileExists(InModuleDir)) return FileSys::ExpandFileName(InModuleDir);
  return InModuleDir;
}

// ---------------------------------------------------------------------------------------
// Directories and files

namespace {

// Closes a descriptor when the scope is left.
class TFdGuard {
 public:
  explicit TFdGuard(int AFd) noexcept : FFd(AFd) {}
  ~TFdGuard() { FileSys::FileClose(FFd); }
  TFdGuard(const TFdGuard&) = delete;
  TFdGuard& operator=(const TFdGuard&) = delete;

 private:
  int FFd;
};

bool SameOpenFile(int A, int B) noexcept {
  struct stat SA {}, SB {};
  return ::fstat(A, &SA) == 0 && ::fstat(B, &SB) == 0 && SA.st_dev == SB.st_dev && SA.st_ino == SB.st_ino;
}

bool WriteAll(int Fd, const std::string& Data) {
  return Data.empty() || FileSys::FileWrite(Fd, Data.data(), static_cast<int>(Data.size())) ==
                             static_cast<int>(Data.size());
}

}  // namespace

bool CheckDirExists(const std::string& Path) {
  for (std::size_t I = 0; I < Path.size(); ++I) {
    if (!IsDelim(Path[I])) continue;
    const std::string Prefix = Path.substr(0, I);
    // The empty text before a leading separator, and a doubled separator, name nothing new.
    if (Prefix.empty() || IsDelim(Prefix.back())) continue;
    if (I == 2 && IsDrive(Prefix)) {
      if (!Fileu::IsDiskReady(Prefix)) return false;
      continue;
    }
    if (FileSys::DirectoryExists(Prefix)) continue;
    // Another process may have made it meanwhile; a plain file standing there fails.
    if (!FileSys::CreateDir(Prefix) && !FileSys::DirectoryExists(Prefix)) return false;
  }
  return true;
}

bool AppendToFile(const std::string& FileName, const std::string& SourceName) {
  try {
    const uint16_t Mode = FileSys::FileExists(FileName) ? (fmOpenWrite | fmShareExclusive) : fmCreate;
    TFileStream Dest(FileName, Mode);
    TFileStream Source(SourceName, fmOpenRead | fmShareDenyNone);
    // Appending a file to itself would never reach the end it keeps moving.
    if (SameOpenFile(Dest.Handle(), Source.Handle())) return false;
    Dest.Seek(0, soEnd);
    Dest.CopyFrom(&Source, 0);
    Dest.Flush();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int32_t AppendLinesFromTextFile(const std::string& DestName, const std::string& SourceName, int32_t FirstLine,
                                int32_t LastLine) {
  int Out;
  if (FileSys::FileExists(DestName)) {
    Out = FileSys::FileOpen(DestName, FileSys::fmOpenWrite);
    if (Out < 0) return FileSys::LastError();
    if (FileSys::FileSeek(Out, 0, 2) < 0) {
      const int Code = FileSys::LastError();
      FileSys::FileClose(Out);
      return Code;
    }
  } else {
    Out = FileSys::FileCreate(DestName);
    if (Out < 0) return FileSys::LastError();
  }
  const TFdGuard OutGuard(Out);
  if (!FileSys::FileExists(SourceName)) return -1;
  const int In = FileSys::FileOpen(SourceName, FileSys::fmOpenRead);
  if (In < 0) return FileSys::LastError();
  const TFdGuard InGuard(In);

  // Only the bytes the source had when opened are read, so that appending a file to
  // itself ends.
  struct stat St {};
  if (::fstat(In, &St) != 0) return OsError::LastOsError();
  int64_t Left = St.st_size;

  std::string Line, Pending;
  int64_t Index = 0;
  bool AfterCR = false;
  bool Done = LastLine >= 0 && FirstLine > LastLine;
  // Ends the current line; false when writing failed.
  auto EndLine = [&]() {
    if (Index >= FirstLine && (LastLine < 0 || Index <= LastLine)) {
      Pending += Line;
      Pending += '\n';
      if (Pending.size() >= 65536) {
        if (!WriteAll(Out, Pending)) return false;
        Pending.clear();
      }
    }
    Line.clear();
    ++Index;
    if (LastLine >= 0 && Index > LastLine) Done = true;
    return true;
  };

  std::vector<char> Buf(65536);
  while (!Done && Left > 0) {
    const int Want = static_cast<int>(std::min<int64_t>(Left, static_cast<int64_t>(Buf.size())));
    const int Got = FileSys::FileRead(In, Buf.data(), Want);
    if (Got < 0) return FileSys::LastError();
    if (Got == 0) break;  // the file was cut meanwhile
    Left -= Got;
    for (int I = 0; I < Got && !Done; ++I) {
      const char C = Buf[static_cast<std::size_t>(I)];
      if (C == '\n' && AfterCR) {
        AfterCR = false;
      } else if (C == '\n' || C == '\r') {
        AfterCR = C == '\r';
        if (!EndLine()) return -1;
      } else {
        AfterCR = false;
        Line += C;
      }
    }
  }
  if (!Done && !Line.empty() && !EndLine()) return -1;
  return WriteAll(Out, Pending) ? 0 : -1;
}

namespace {

// The arguments of a command line by the double-quote rules (see ExecuteCommand).
std::vector<std::string> SplitCommandLine(const std::string& S) {
  std::vector<std::string> Args;
  const std::size_t N = S.size();
  std::size_t I = 0;
  for (;;) {
    while (I < N && (S[I] == ' ' || S[I] == '\t')) ++I;
    if (I >= N) break;
    std::string Arg;
    bool Quoted = false;
    while (I < N && (Quoted || (S[I] != ' ' && S[I] != '\t'))) {
      if (S[I] == '\\') {
        std::size_t Count = 0;
        while (I < N && S[I] == '\\') ++Count, ++I;
        if (I < N && S[I] == '"') {
          Arg.append(Count / 2, '\\');
          if (Count % 2 != 0) Arg += S[I++];  // an escaped, literal quote
        } else {
          Arg.append(Count, '\\');
        }
      } else if (S[I] == '"') {
        if (Quoted && I + 1 < N && S[I + 1] == '"') {
          Arg += '"';
          I += 2;
        } else {
          Quoted = !Quoted;
          ++I;
        }
      } else {
        Arg += S[I++];
      }
    }
    Args.push_back(std::move(Arg));
  }
  return Args;
}

// Children started without waiting whose reaper thread could not be had; they are
// collected by the next ExecuteCommand.
std::mutex GUnreapedLock;
std::vector<pid_t> GUnreaped;

void ReapUnreaped() {
  const std::lock_guard<std::mutex> Lock(GUnreapedLock);
  std::erase_if(GUnreaped, [](pid_t Pid) { return ::waitpid(Pid, nullptr, WNOHANG) != 0; });
}

void WaitFor(pid_t Pid) noexcept {
  int Status = 0;
  while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
}

void ReapLater(pid_t Pid) {
  try {
    std::thread([Pid] { WaitFor(Pid); }).detach();
  } catch (...) {
    const std::lock_guard<std::mutex> Lock(GUnreapedLock);
    GUnreaped.push_back(Pid);
  }
}

// 0 when the child can start in Dir, else the platform code of why not.
int CheckStartDir(const std::string& OsDir) {
  struct stat St {};
  if (::stat(OsDir.c_str(), &St) != 0)
    return errno == ENOENT ? OsError::ERROR_PATH_NOT_FOUND : OsError::LastOsError();
  if (!S_ISDIR(St.st_mode)) return OsError::FromErrno(ENOTDIR);
  if (::access(OsDir.c_str(), X_OK) != 0) return OsError::LastOsError();
  return 0;
}

// Spawn attributes and file actions, released however the scope is left.
class TSpawnSetup {
 public:
  TSpawnSetup() {
    ::posix_spawn_file_actions_init(&Actions);
    ::posix_spawnattr_init(&Attr);
    // The child starts with no blocked signals and every signal at its default action.
    sigset_t Signals;
    sigemptyset(&Signals);
    ::posix_spawnattr_setsigmask(&Attr, &Signals);
    sigfillset(&Signals);
    ::posix_spawnattr_setsigdefault(&Attr, &Signals);
    ::posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~TSpawnSetup() {
    ::posix_spawnattr_destroy(&Attr);
    ::posix_spawn_file_actions_destroy(&Actions);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;

  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
};

}  // namespace

int32_t ExecuteCommand(const std::string& Dir, const std::string& CommandLine, bool Wait) {
  ReapUnreaped();
  const std::string OsDir = FileSys::ToOsPath(Dir);
  if (!Dir.empty())
    if (const int Code = CheckStartDir(OsDir)) return Code;
  std::vector<std::string> Args = SplitCommandLine(CommandLine);
  if (Args.empty() || Args[0].empty()) return OsError::ERROR_FILE_NOT_FOUND;
  Args[0] = FileSys::ToOsPath(Args[0]);
  std::vector<char*> Argv;
  for (std::string& Arg : Args) Argv.push_back(Arg.data());
  Argv.push_back(nullptr);

  TSpawnSetup Setup;
  if (!Dir.empty()) {
    if (const int Rc = ::posix_spawn_file_actions_addchdir_np(&Setup.Actions, OsDir.c_str()))
      return OsError::FromErrno(Rc);
  }
  pid_t Pid = 0;
  if (const int Rc = ::posix_spawnp(&Pid, Argv[0], &Setup.Actions, &Setup.Attr, Argv.data(), environ))
    return OsError::FromErrno(Rc);
  if (Wait)
    WaitFor(Pid);
  else
    ReapLater(Pid);
  return 0;
}

}  // namespace vexa::WinUtl
