#include "vexalib/util/Fileu.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/MyLib.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/Stru.h"
#include "vexalib/util/UtlType.h"

namespace vexa::Fileu {

int32_t ioError = 0;

namespace {

namespace FS = FileSys;
using namespace OsError;

bool IsSep(char C) noexcept { return C == '/' || C == '\\'; }

// The three parts of a name as FSplit gives them.
struct TParts {
  std::string Dir, Name, Ext;
};

TParts Split(const std::string& Path) {
  TParts P;
  MyLib::FSplit(Path, P.Dir, P.Name, P.Ext);
  return P;
}

bool IsDriveOnly(const std::string& S) noexcept {
  return (S.size() == 2 && S[1] == ':') || (S.size() == 3 && S[1] == ':' && IsSep(S[2]));
}

// Records the current errno as the module's result; returns false for chaining.
bool FailErrno() noexcept {
  ioError = LastOsError();
  return false;
}

// As FailErrno for a failure on the file Name: a missing parent directory gives 3 (path
// not found) rather than 2, as the platform's file functions report it.
bool FailName(const std::string& Name) {
  const int Err = errno;
  ioError = FromErrno(Err);
  if (Err == ENOENT) {
    std::string Dir = FS::ToOsPath(Name);
    while (!Dir.empty() && Dir.back() == '/') Dir.pop_back();
    const size_t Slash = Dir.rfind('/');
    struct stat St {};
    if (Slash != std::string::npos && Slash > 0 && ::stat(Dir.substr(0, Slash).c_str(), &St) != 0)
      ioError = ERROR_PATH_NOT_FOUND;
  }
  return false;
}

bool FailPlatform() noexcept {
  ioError = FS::LastError();
  return false;
}

// A descriptor closed at the end of its scope; Close reports a failing close.
class TFd {
 public:
  TFd() = default;
  explicit TFd(int AFd) noexcept : FFd(AFd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  int Get() const noexcept { return FFd; }
  bool Valid() const noexcept { return FFd >= 0; }
  int Release() noexcept { return std::exchange(FFd, -1); }
  void Reset(int AFd) noexcept {
    if (FFd >= 0) ::close(FFd);
    FFd = AFd;
  }
  // 0 or the platform code of the failed close.
  int Close() noexcept {
    if (FFd < 0) return 0;
    const int Result = ::close(std::exchange(FFd, -1));
    return Result == 0 ? 0 : LastOsError();
  }

 private:
  int FFd = -1;
};

int OpenOs(const std::string& Name, int Flags, mode_t Mode = 0666) {
  const std::string OsName = FS::ToOsPath(Name);
  return ::open(OsName.c_str(), Flags | O_CLOEXEC, Mode);
}

// Opens Name for reading a regular file's bytes; a directory is refused with code 5.
bool OpenSource(const std::string& Name, TFd& Fd, struct stat& St) {
  TFd In(OpenOs(Name, O_RDONLY));
  if (!In.Valid()) return FailName(Name);
  if (::fstat(In.Get(), &St) != 0) return FailErrno();
  if (S_ISDIR(St.st_mode)) {
    ioError = ERROR_ACCESS_DENIED;
    return false;
  }
  Fd.Reset(In.Release());
  return true;
}

bool SameInode(const struct stat& A, const struct stat& B) noexcept {
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// Reads up to Count bytes, fewer only at the end of the file; -1 on failure (errno set).
ssize_t ReadFull(int Fd, char* Buf, size_t Count) {
  size_t Done = 0;
  while (Done < Count) {
    const ssize_t N = ::read(Fd, Buf + Done, Count - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (N == 0) break;
    Done += static_cast<size_t>(N);
  }
  return static_cast<ssize_t>(Done);
}

// Writes all Count bytes; 0 or the platform code of the failure.
int WriteAll(int Fd, const char* Buf, size_t Count) {
  size_t Done = 0;
  while (Done < Count) {
    const ssize_t N = ::write(Fd, Buf + Done, Count - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      return LastOsError();
    }
    if (N == 0) return ERROR_DISK_FULL;
    Done += static_cast<size_t>(N);
  }
  return 0;
}

// Copies the rest of In to Out through Buf; 0 or the code of the first failure.
int CopyBytes(int In, int Out, char* Buf, size_t Size) {
  for (;;) {
    const ssize_t N = ::read(In, Buf, Size);
    if (N < 0) {
      if (errno == EINTR) continue;
      return LastOsError();
    }
    if (N == 0) return 0;
    if (const int Code = WriteAll(Out, Buf, static_cast<size_t>(N))) return Code;
  }
}

// The statvfs of the current drive; false (ioError 15) for a drive letter.
bool StatDrive(char Drive, struct statvfs& St) {
  if (static_cast<unsigned char>(SysUtils::UpCase(Drive)) > 64) {
    ioError = ERROR_INVALID_DRIVE;
    return false;
  }
  if (::statvfs(".", &St) != 0) return FailErrno();
  ioError = 0;
  return true;
}

// The library's integer syntax: blanks, an optional sign, decimal digits or "$" and hex
// digits, nothing after.
bool IsIntegerText(const std::string& S) {
  size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) ++I;
  bool Hex = false;
  if (I < S.size() && S[I] == '$') {
    Hex = true;
    ++I;
  }
  const size_t First = I;
  for (; I < S.size(); ++I) {
    const unsigned char C = static_cast<unsigned char>(S[I]);
    if (!(Hex ? std::isxdigit(C) : std::isdigit(C))) return false;
  }
  return I > First;
}

// The directory of GetTempFileNameInDir while it runs.
std::optional<std::string> GTempDir;

// The stack of PushDir, created with room for 10 on first use.
std::vector<std::string>& DirStack() {
  static std::vector<std::string> Stack = [] {
    std::vector<std::string> S;
    S.reserve(10);
    return S;
  }();
  return Stack;
}

constexpr uint32_t kFirstPackedDate = (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
constexpr uint32_t kLastPackedDate =
    (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;  // 2107-12-31 23:59:58

}  // namespace

// ---------------------------------------------------------------------------------------
// Name parts

std::string GetFileDir(const std::string& Name) { return Split(Name).Dir; }
std::string GetFileBaseName(const std::string& Name) { return Split(Name).Name; }
std::string GetFileExt(const std::string& Name) { return Split(Name).Ext; }

std::string GetFileDirAndName(const std::string& Name) {
  TParts P = Split(Name);
  return P.Dir + P.Name;
}

std::string GetFileBaseNameAndExt(const std::string& Name) {
  TParts P = Split(Name);
  return P.Name + P.Ext;
}

std::string ReplaceExt(const std::string& Name, const std::string& Ext, bool Force) {
  TParts P = Split(Name);
  if (Force || P.Ext.empty()) return P.Dir + P.Name + Ext;
  return Name;
}

std::string ReplaceDir(const std::string& Name, const std::string& Dir, bool Force) {
  TParts P = Split(Name);
  if (Force || P.Dir.empty()) return AddBackSlash(Dir) + P.Name + P.Ext;
  return Name;
}

std::string ChangeFileDir(const std::string& FileName, const std::string& Dir) {
  return AddBackSlash(Dir) + GetFileBaseNameAndExt(FileName);
}

std::string BakName(const std::string& Name) { return GetFileDirAndName(Name) + ".BAK"; }

std::string AddBackSlash(const std::string& S) {
  if (S.empty() || IsSep(S.back()) || (S.size() == 2 && S[1] == ':')) return S;
  return S + '/';
}

std::string DelBackSlash(const std::string& S) {
  if (S.empty() || !IsSep(S.back())) return S;
  if (S.size() <= 3 && (S.size() == 1 || S[1] == ':')) return S;
  return S.substr(0, S.size() - 1);
}

bool SameNameAndExt(const std::string& A, const std::string& B) {
  return GetFileBaseNameAndExt(A) == GetFileBaseNameAndExt(B);
}

bool IsMonthFileName(const std::string& Prefix, const std::string& Name) {
  const std::string Upper = SysUtils::UpperCase(Name);
  if (Upper.compare(0, Prefix.size(), Prefix) != 0 || Upper.size() < Prefix.size()) return false;
  return IsIntegerText(Upper.substr(Prefix.size(), 4));
}

std::string IncFileName(const std::string& Name) {
  TParts P = Split(Name);
  std::string Base = P.Name;
  size_t DigitsAt = Base.size();
  while (DigitsAt > 0 && std::isdigit(static_cast<unsigned char>(Base[DigitsAt - 1]))) --DigitsAt;
  std::string N = Base.substr(DigitsAt);
  Base.resize(DigitsAt);
  if (!N.empty()) {
    // The decimal text of N + 1, of any length.
    N.erase(0, std::min(N.find_first_not_of('0'), N.size()));
    size_t I = N.size();
    while (I > 0 && N[I - 1] == '9') N[--I] = '0';
    if (I == 0)
      N.insert(N.begin(), '1');
    else
      ++N[I - 1];
    if (Base.size() + N.size() > 3 && !Base.empty()) Base.pop_back();
  } else {
    if (Base.size() == 3) Base.pop_back();
    N = "1";
  }
  return P.Dir + Base + N + P.Ext;
}

std::string FExpand(const std::string& Name) { return FS::ExpandFileName(Name); }

std::string ConvStreamName(const std::string& Name) { return Name; }

std::string GetFileNamePart(uint16_t Part, const std::string& Name) {
  switch (Part & 0xFF) {
    case 1: return GetFileBaseName(Name);
    case 2: return GetFileExt(Name);
    case 3: return (Part & 0x200) ? DelBackSlash(GetFileDir(Name)) : GetFileDir(Name);
    case 4: return GetFileDirAndName(Name);
    case 5: return GetFileBaseNameAndExt(Name);
    case 6: return FindUtlFile(Name);
    case 7: return FExpand(Name);
    case 8: return GetTempFileNameInDir(Name);
    default: break;
  }
  if (Part == 256) return AddBackSlash(Name);
  if (Part == 512) return DelBackSlash(Name);
  Msgu::SysError("fileu.GetFileNamePart invalid fp " + Stru::IntToStr(Part & 0xFF));
  return {};
}

std::string ReplaceFileNamePart(uint16_t Part, const std::string& Name, const std::string& Value, bool Force) {
  switch (Part) {
    case 2: return ReplaceExt(Name, Value, Force);
    case 3: return ReplaceDir(Name, Value, Force);
    default: return Name;
  }
}

// ---------------------------------------------------------------------------------------
// Searching and the module's own files

std::string FSearch(const std::string& Name, const std::string& DirList) {
  if (Name.empty()) return {};
  if (FS::FileExists(Name)) return Name;
  size_t Start = 0;
  while (Start <= DirList.size()) {
    size_t End = DirList.find(';', Start);
    if (End == std::string::npos) End = DirList.size();
    const std::string Dir = DirList.substr(Start, End - Start);
    if (!Dir.empty()) {
      const std::string Candidate = AddBackSlash(Dir) + Name;
      if (FS::FileExists(Candidate)) return Candidate;
    }
    Start = End + 1;
  }
  return {};
}

std::string FindUtlFile(const std::string& Name) {
  const std::string NameAndExt = GetFileBaseNameAndExt(Name);
  if (NameAndExt.empty()) return {};
  std::vector<std::string> Dirs;
  if (const std::string Own = GetFileDir(Name); !Own.empty()) Dirs.push_back(Own);
  Dirs.push_back(FS::GetCurrentDir());
  Dirs.push_back(GetEXEDir());
  for (const std::string& Dir : Dirs) {
    if (Dir.empty()) continue;
    const std::string Candidate = AddBackSlash(Dir) + NameAndExt;
    if (FS::FileExists(Candidate)) return FExpand(Candidate);
  }
  return {};
}

std::string GetEXEName() { return FS::GetModuleFileName(); }

std::string GetEXEDir() { return GetFileDir(GetEXEName()); }

std::string GetModuleName(uintptr_t Handle) {
  if (Handle == 0) return GetEXEName();
  Dl_info Info{};
  link_map* Map = nullptr;
  if (::dladdr1(reinterpret_cast<void*>(Handle), &Info, reinterpret_cast<void**>(&Map), RTLD_DL_LINKMAP) == 0 ||
      !Map || !Map->l_name)
    return {};
  if (*Map->l_name == '\0') return GetEXEName();  // the executable's own entry has no name
  char Real[PATH_MAX];
  if (!::realpath(Map->l_name, Real)) return {};
  return Real;
}

// ---------------------------------------------------------------------------------------
// Directories

bool DirExists(const std::string& Dir) {
  const std::string D = DelBackSlash(Dir);
  if (IsDriveOnly(D)) return IsDiskReady(D);
  if (D.empty()) {
    ioError = ERROR_PATH_NOT_FOUND;
    return false;
  }
  if (FS::FileGetAttr(D) == -1) return FailPlatform();
  ioError = 0;
  return true;
}

bool CreateDir(const std::string& Path) {
  std::string Rest = Path;
  if (!Rest.empty() && IsSep(Rest.back())) Rest.pop_back();
  std::string Drive;
  if (Rest.size() >= 2 && Rest[1] == ':') {
    Drive = Rest.substr(0, 2);
    Rest.erase(0, 2);
  }
  if (Rest.empty()) return DirExists(Drive + '/');

  // Every prefix that ends before a separator, then the whole path; the empty prefix
  // before a leading separator is the root and is skipped.
  for (size_t I = 0; I <= Rest.size(); ++I) {
    if (I < Rest.size() && !(IsSep(Rest[I]) && I + 1 < Rest.size())) continue;
    if (I == 0) continue;
    const std::string OsName = FS::ToOsPath(Drive + Rest.substr(0, I));
    struct stat St {};
    if (::stat(OsName.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) continue;
    if (::mkdir(OsName.c_str(), 0777) == 0) continue;
    const int Err = errno;
    if (Err == EEXIST && ::stat(OsName.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) continue;  // made meanwhile
    ioError = FromErrno(Err);
    return false;
  }
  ioError = 0;
  return true;
}

bool DeleteDir(const std::string& Dir) {
  if (!DirExists(Dir)) return false;
  EraseFiles(AddBackSlash(Dir) + "*.*");
  if (!FS::RemoveDir(DelBackSlash(Dir))) return FailPlatform();
  ioError = 0;
  return true;
}

bool PushDir(const std::string& Dir) {
  std::string Old = FS::GetCurrentDir();
  if (Old.empty()) return FailPlatform();
  if (!MChDir(Dir)) return false;
  DirStack().push_back(std::move(Old));
  return true;
}

bool PopDir() {
  std::vector<std::string>& Stack = DirStack();
  if (Stack.empty()) return false;
  const std::string Dir = std::move(Stack.back());
  Stack.pop_back();
  return MChDir(Dir);
}

bool MChDir(const std::string& Dir) {
  if (!FS::SetCurrentDir(DelBackSlash(Dir))) return FailPlatform();
  ioError = 0;
  return true;
}

std::string FindFileMaskInDir(const std::string& Mask, const std::string& Dir) {
  const std::string Prefix = AddBackSlash(Dir);
  FS::TSearchRec F;
  const int Code = FS::FindFirst(Prefix + GetFileBaseNameAndExt(Mask), FS::faArchive, F);
  FS::FindClose(F);
  ioError = Code;
  return Code == 0 ? Prefix + F.Name : std::string();
}

int32_t GetFilesDiskNum(const std::string& Name) {
  const std::string Dir = GetFileDir(Name);
  if (Dir.size() < 2 || Dir[1] != ':') return 0;
  const char Drive = SysUtils::UpCase(Dir[0]);
  return Drive >= 'A' && Drive <= 'Z' ? Drive - 'A' + 1 : 0;
}

int32_t DriveCharToDriveNumber(char Drive) { return SysUtils::UpCase(Drive) - 'A'; }

bool IsDiskReady(const std::string& Name) {
  struct statvfs St {};
  return StatDrive(Name.size() >= 2 && Name[1] == ':' ? Name[0] : '\0', St);
}

int64_t FreeDiskSpace(char Drive) {
  struct statvfs St {};
  if (!StatDrive(Drive, St)) return 0;
  return static_cast<int64_t>(St.f_bavail) * static_cast<int64_t>(St.f_frsize);
}

// ---------------------------------------------------------------------------------------
// Whole files

int64_t GetFileSize(const std::string& Name) {
  const int64_t Size = FS::FileSize(Name);
  if (Size < 0) return FailPlatform(), 0;
  ioError = 0;
  return Size;
}

uint32_t GetFileTime(const std::string& Name) {
  SysUtils::TDateTime T = 0;
  if (!FS::FileAge(Name, T)) return FailPlatform(), 0;
  ioError = 0;
  uint16_t Year, Month, Day;
  DateTime::DecodeDate(T, Year, Month, Day);
  if (Year < 1980) return kFirstPackedDate;
  if (Year > 2107) return kLastPackedDate;
  return static_cast<uint32_t>(DateTime::DateTimeToFileDate(T));
}

bool SetFileTime(const std::string& Name, uint32_t Packed) {
  ioError = FS::FileSetDate(Name, static_cast<int>(Packed));
  return ioError == 0;
}

bool GetFileStatus(const std::string& Name, int32_t& Code) {
  const int Fd = FS::FileOpen(Name, FS::fmOpenRead | FS::fmShareDenyNone);
  Code = Fd < 0 ? FS::LastError() : 0;
  FS::FileClose(Fd);
  ioError = Code;
  return Code == 0 || Code == ERROR_ACCESS_DENIED;
}

int64_t GetFilePropInt(int32_t Prop, const std::string& Name) {
  switch (Prop) {
    case 30: return GetFileSize(Name);
    case 32: return GetFileTime(Name);
    case 33: return FS::FileExists(Name) ? 1 : 0;
    default:
      Msgu::SysError("Fileu.GetFilePropInt invalid fp " + Stru::IntToStr(Prop));
      return -1;
  }
}

bool CreateFile(const std::string& Name) {
  TFd Fd(OpenOs(Name, O_WRONLY | O_CREAT | O_TRUNC));
  if (!Fd.Valid()) return FailName(Name);
  ioError = Fd.Close();
  return ioError == 0;
}

bool EraseFile(const std::string& Name) {
  if (!FS::DeleteFile(Name)) return FailPlatform();
  ioError = 0;
  return true;
}

bool EraseFiles(const std::string& Mask) {
  const std::string Dir = FS::ExtractFilePath(Mask);
  FS::TSearchRec F;
  for (int Code = FS::FindFirst(Mask, FS::faArchive, F); Code == 0; Code = FS::FindNext(F)) {
    if (!EraseFile(Dir + F.Name)) {
      FS::FindClose(F);
      return false;
    }
  }
  FS::FindClose(F);
  ioError = 0;
  return true;
}

bool RenameFile(const std::string& Old, const std::string& New) {
  const std::string From = FS::ToOsPath(Old), To = FS::ToOsPath(New);
  int Code = 0;
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) != 0) {
    const int Err = errno;
    Code = Err == EEXIST ? ERROR_ALREADY_EXISTS : FromErrno(Err);
    if (Err == EINVAL || Err == ENOSYS) {
      // A file system without no-replace renames: a hard link claims New or fails when it
      // exists; directories and file systems without links fall back to a checked rename.
      if (::link(From.c_str(), To.c_str()) == 0) {
        if (::unlink(From.c_str()) == 0)
          Code = 0;
        else {
          Code = LastOsError();
          ::unlink(To.c_str());
        }
      } else if (errno == EEXIST) {
        Code = ERROR_ALREADY_EXISTS;
      } else {
        struct stat St {};
        if (::lstat(To.c_str(), &St) == 0)
          Code = ERROR_ALREADY_EXISTS;
        else
          Code = ::rename(From.c_str(), To.c_str()) == 0 ? 0 : LastOsError();
      }
    }
  }
  ioError = Code;
  if (Code != 0) {
    const std::string Line = "Error renaming file " + Old + " to " + New + " ErID:" + Stru::IntToStr(Code) + "\n";
    std::fputs(Line.c_str(), stdout);
    std::fflush(stdout);
  }
  return Code == 0;
}

bool CopyFile(const std::string& Src, const std::string& Dst) {
  const std::string Source = FExpand(Src), Target = FExpand(Dst);
  if (FS::SameFileName(Source, Target)) {
    ioError = ERROR_SHARING_VIOLATION;
    return false;
  }
  constexpr size_t kBufSize = 10240;
  std::unique_ptr<char[]> Buf(new (std::nothrow) char[kBufSize]);
  if (!Buf) {
    ioError = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  TFd In;
  struct stat SrcSt {};
  if (!OpenSource(Source, In, SrcSt)) return false;
  // Opened without truncation: a target that is the source under another name (a link, a
  // linked directory) is recognised before a byte of it is lost.
  TFd Out(OpenOs(Target, O_WRONLY | O_CREAT, SrcSt.st_mode & 0777));
  if (!Out.Valid()) return FailName(Target);
  struct stat DstSt {};
  if (::fstat(Out.Get(), &DstSt) != 0) return FailErrno();
  if (SameInode(SrcSt, DstSt)) {
    ioError = ERROR_SHARING_VIOLATION;
    return false;
  }
  // The first failure of any step is the result; later steps that succeed keep it.
  int First = ::ftruncate(Out.Get(), 0) == 0 ? 0 : LastOsError();
  if (First == 0) First = CopyBytes(In.Get(), Out.Get(), Buf.get(), kBufSize);
  const timespec Times[2] = {{0, UTIME_OMIT}, SrcSt.st_mtim};
  const int TimeResult = ::futimens(Out.Get(), Times) == 0 ? 0 : LastOsError();
  if (First == 0) First = TimeResult;
  const int OutClose = Out.Close();
  if (First == 0) First = OutClose;
  const int InClose = In.Close();
  if (First == 0) First = InClose;
  ioError = First;
  return First == 0;
}

bool MoveFile(const std::string& Src, const std::string& DstDir) {
  const std::string Source = FExpand(Src);
  const std::string Target = FExpand(AddBackSlash(DstDir) + GetFileBaseNameAndExt(Src));
  if (FS::SameFileName(Source, Target)) {
    ioError = FS::FileExists(Source) ? 0 : ERROR_FILE_NOT_FOUND;
    return ioError == 0;
  }
  if (!CopyFile(Source, Target)) return false;
  return EraseFile(Source);
}

bool AppendFile(const std::string& Src, const std::string& Dst) {
  constexpr size_t kBufSize = 10000;
  std::unique_ptr<char[]> Buf(new (std::nothrow) char[kBufSize]);
  if (!Buf) {
    ioError = -100;
    return false;
  }
  TFd In;
  struct stat SrcSt {};
  if (!OpenSource(Src, In, SrcSt)) return false;
  TFd Out(OpenOs(Dst, O_WRONLY | O_APPEND | O_CREAT));
  if (!Out.Valid()) return FailName(Dst);
  struct stat DstSt {};
  if (::fstat(Out.Get(), &DstSt) != 0) return FailErrno();
  if (SameInode(SrcSt, DstSt)) {  // the copy would read its own output without end
    ioError = ERROR_SHARING_VIOLATION;
    return false;
  }
  int First = CopyBytes(In.Get(), Out.Get(), Buf.get(), kBufSize);
  const int OutClose = Out.Close();
  if (First == 0) First = OutClose;
  const int InClose = In.Close();
  if (First == 0) First = InClose;
  ioError = First;
  return First == 0;
}

bool CompareFiles(const std::string& A, const std::string& B) {
  constexpr size_t kBlock = 1024;
  std::unique_ptr<char[]> Buf(new (std::nothrow) char[2 * kBlock]);
  if (!Buf) {
    ioError = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  TFd Fa, Fb;
  struct stat Sa {}, Sb {};
  if (!OpenSource(A, Fa, Sa) || !OpenSource(B, Fb, Sb)) return false;
  ioError = 0;
  if (Sa.st_size != Sb.st_size) return false;
  char* const BufA = Buf.get();
  char* const BufB = Buf.get() + kBlock;
  for (;;) {
    const ssize_t Na = ReadFull(Fa.Get(), BufA, kBlock);
    if (Na < 0) return FailErrno();
    const ssize_t Nb = ReadFull(Fb.Get(), BufB, kBlock);
    if (Nb < 0) return FailErrno();
    if (Na != Nb || std::char_traits<char>::compare(BufA, BufB, static_cast<size_t>(Na)) != 0) return false;
    if (Na == 0) return true;
  }
}

bool GetLenchs(const std::string& Name, int64_t& Size, uint16_t& Sum) {
  constexpr size_t kBufSize = 10240;
  Size = 0;
  Sum = 0;
  std::unique_ptr<char[]> Buf(new (std::nothrow) char[kBufSize]);
  if (!Buf) {
    ioError = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  TFd In;
  struct stat St {};
  if (!OpenSource(Name, In, St)) return false;
  Size = St.st_size;
  for (;;) {
    const ssize_t N = ReadFull(In.Get(), Buf.get(), kBufSize);
    if (N < 0) return FailErrno();
    if (N == 0) break;
    Sum = static_cast<uint16_t>(Sum + MyLib::MakeCheckSum(Buf.get(), static_cast<size_t>(N)));
  }
  ioError = In.Close();
  return ioError == 0;
}

bool ScanTextFile(const std::string& Name, int64_t& Size, uint16_t& Words, uint16_t& MaxLineLen, uint16_t& Lines) {
  Size = 0;
  Words = MaxLineLen = Lines = 0;
  constexpr size_t kBufSize = 10240;
  std::unique_ptr<char[]> Buf(new (std::nothrow) char[kBufSize]);
  if (!Buf) {
    ioError = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  TFd In;
  struct stat St {};
  if (!OpenSource(Name, In, St)) return false;
  Size = St.st_size;
  const UtlType::SetOfChar Separators(" !\"',/:;?\r\n");
  size_t LineLen = 0;
  bool InLine = false, InWord = false;
  for (;;) {
    const ssize_t N = ReadFull(In.Get(), Buf.get(), kBufSize);
    if (N < 0) return FailErrno();
    if (N == 0) break;
    for (ssize_t I = 0; I < N; ++I) {
      const char C = Buf[static_cast<size_t>(I)];
      if (C == '\n') {
        ++Lines;
        LineLen = 0;
        InLine = InWord = false;
        continue;
      }
      InLine = true;
      if (C != '\r' && LineLen < 65535 && ++LineLen > MaxLineLen) MaxLineLen = static_cast<uint16_t>(LineLen);
      const bool WordChar = !Separators.Contains(C);
      if (WordChar && !InWord) ++Words;
      InWord = WordChar;
    }
  }
  if (InLine) ++Lines;
  ioError = In.Close();
  return ioError == 0;
}

std::string GetTempFileName() {
  const std::string Dir = AddBackSlash(FExpand(GTempDir ? *GTempDir : std::string(".")));
  for (int K = 0; K < 999; ++K) {
    const std::string Name = Dir + "TMP" + Stru::IntToStr(K) + ".$$$";
    TFd Fd(OpenOs(Name, O_WRONLY | O_CREAT | O_EXCL));
    if (Fd.Valid()) {
      ioError = Fd.Close();
      return Name;
    }
    if (errno != EEXIST) return FailName(Name), std::string();
  }
  ioError = ERROR_FILE_EXISTS;
  return {};
}

std::string GetTempFileNameInDir(const std::string& Dir) {
  struct TScope {
    std::optional<std::string> Saved;
    ~TScope() { GTempDir = std::move(Saved); }
  } Scope{std::exchange(GTempDir, Dir.empty() ? std::nullopt : std::optional<std::string>(Dir))};
  return GetTempFileName();
}

int32_t GetConfigFilesCount() {
  std::vector<std::pair<std::string, int>> Files;
  Files.reserve(100);
  while (Files.size() < 100) {
    std::string Name = GetTempFileName();
    if (Name.empty()) break;
    const int Fd = OpenOs(Name, O_RDWR);
    if (Fd < 0) {
      FS::DeleteFile(Name);
      break;
    }
    Files.emplace_back(std::move(Name), Fd);
  }
  const auto Count = static_cast<int32_t>(Files.size());
  for (auto& [Name, Fd] : Files) {
    ::close(Fd);
    EraseFile(Name);
  }
  return Count;
}

// ---------------------------------------------------------------------------------------
// File records

bool FileIsOpen(const TFileRec& F) { return F.Mode == fmInput || F.Mode == fmOutput || F.Mode == fmInOut; }

void TouchFile(TFileRec&) {}

}  // namespace vexa::Fileu
