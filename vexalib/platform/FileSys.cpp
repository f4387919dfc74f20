/*
 * Implements desktop-style file, path, handle and directory-search calls on top of POSIX. Names
 * may use either separator: calls that reach the system first pass them through ToOsPath, while
 * the pure name functions work on the text alone. Failures are mostly reported by a result value,
 * with the platform code kept per thread for LastError; the replacement class throws instead. A
 * replacement is created as a locked temporary beside its target, written, then committed by
 * rename, and it is removed if never committed. A search lists and sorts the whole directory in
 * FindFirst, and FindNext then walks that list.
 */
#include "vexalib/platform/FileSys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/OsError.h"

namespace vexa::FileSys {

using namespace vexa::SysUtils;
using namespace vexa::OsError;

// State of one search, filled by FindFirst and advanced by FindNext. It holds names only;
// attributes, size and time are read when an entry is reported.
struct TFindState {
  std::string DirPrefix;           // OS directory with trailing '/', "" for the current one
  std::vector<std::string> Names;  // matching names in report order
  // Index of the next name to examine; it moves past skipped entries as well as reported ones.
  size_t Next = 0;
  // Attributes the caller did not ask for; an entry with any of them is skipped.
  int ExcludeAttr = 0;
  // Device and inode identify a directory whatever path or link leads to it, which comparing names
  // could not do.
  std::vector<std::pair<dev_t, ino_t>> Ancestors;  // the searched directory and those above it
};

namespace {

// One code per thread, so a failure in one thread does not overwrite what another is about to
// read. Successful calls generally leave the old value in place.
thread_local int GLastError = 0;

// Records the platform code of errno and gives the failure result.
int FailErrno() noexcept {
  GLastError = LastOsError();
  return GLastError;
}

bool IsDelim(char C) noexcept { return C == '/' || C == '\\'; }

// Records the platform code of errno for a call on OsName and gives it back. A missing
// name whose directory is missing too is "path not found", as the desktop platform says.
int FailPath(const std::string& OsName) noexcept {
  // Saved first, because the stat below overwrites errno.
  const int Err = errno;
  GLastError = FromErrno(Err);
  if (Err == ENOENT) {
    // For "/a/b/" the trailing '/' is dropped and "/a" is checked: if that is missing too, the
    // code becomes ERROR_PATH_NOT_FOUND.
    std::string_view Dir = OsName;
    while (!Dir.empty() && Dir.back() == '/') Dir.remove_suffix(1);
    const size_t Slash = Dir.rfind('/');
    // A bare name or an entry directly under the root has no separate parent to check, so it keeps
    // the plain code.
    if (Slash != std::string_view::npos && Slash > 0) {
      struct stat St {};
      if (::stat(std::string(Dir.substr(0, Slash)).c_str(), &St) != 0) GLastError = ERROR_PATH_NOT_FOUND;
    }
  }
  return GLastError;
}

// Looks only at the second character: whatever stands before the ':' counts as a drive.
bool HasDrive(std::string_view S) noexcept { return S.size() >= 2 && S[1] == DriveDelim; }

// Index of the last separator or of the drive's ':'; npos when there is neither.
size_t LastDelimiter(std::string_view S) noexcept {
  for (size_t I = S.size(); I > 0; --I)
    if (IsDelim(S[I - 1])) return I - 1;
  // "C:app" gives 1, so the name part is "app"; "C:\app" already gave 2 in the loop.
  return HasDrive(S) ? 1 : std::string_view::npos;
}

// Index of the extension's dot in the name part, npos when there is none.
size_t ExtensionDot(std::string_view S) noexcept {
  const size_t Delim = LastDelimiter(S);
  const size_t Start = Delim == std::string_view::npos ? 0 : Delim + 1;
  const size_t Dot = S.rfind('.');
  // In "dir.d/app" the dot at 3 lies before the name's start at 6, so there is no extension. A
  // leading dot does count: ".profile" is all extension.
  return Dot != std::string_view::npos && Dot >= Start ? Dot : std::string_view::npos;
}

// Follows links, so a link whose target is missing fails here; callers that need the link itself
// use lstat.
bool StatOs(const std::string& OsName, struct stat& St) noexcept { return ::stat(OsName.c_str(), &St) == 0; }

// The process's umask, read without changing it (other threads may be creating files).
mode_t CurrentUmask() noexcept {
  // The 'e' flag sets close-on-exec, so a program started by another thread does not inherit the
  // descriptor.
  if (std::FILE* Status = std::fopen("/proc/self/status", "re")) {
    char Line[256];
    unsigned Mask = 0;
    bool Found = false;
    while (!Found && std::fgets(Line, sizeof Line, Status)) Found = std::sscanf(Line, "Umask: %o", &Mask) == 1;
    std::fclose(Status);
    if (Found) return static_cast<mode_t>(Mask);
  }
  // Fallback when the status file cannot be opened or has no such line: umask can only be read by
  // setting it, so it is changed for a moment and put back.
  const mode_t Mask = ::umask(022);
  ::umask(Mask);
  return Mask;
}

// The directory part of an OS name with its trailing '/', "" for a bare name.
std::string OsDirPrefix(const std::string& OsName) {
  const size_t Slash = OsName.rfind('/');
  return Slash == std::string::npos ? std::string() : OsName.substr(0, Slash + 1);
}

// Whether the directory that holds the entry OsName exists.
bool OsDirExists(const std::string& OsName) noexcept {
  const std::string Prefix = OsDirPrefix(OsName);
  struct stat St {};
  // The prefix keeps its '/', so an entry directly under the root checks "/" and not an empty
  // name.
  return ::stat(Prefix.empty() ? "." : Prefix.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// Private temporary files of replacements: ".~vx" + 12 letters or digits + ".tmp".
constexpr std::string_view PrivateTempHead = ".~vx";
// The parts add up to 4 + 12 + 4 = 20 characters. IsPrivateTempName and PrivateTempName share
// them, so a change applies to both creation and cleanup.
constexpr std::string_view PrivateTempTail = ".tmp";
constexpr size_t PrivateTempRandom = 12;
constexpr char TempChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Decides which files the cleanup may delete, so length, head, tail and each random character must
// all fit.
bool IsPrivateTempName(std::string_view Name) noexcept {
  if (Name.size() != PrivateTempHead.size() + PrivateTempRandom + PrivateTempTail.size() ||
      Name.substr(0, PrivateTempHead.size()) != PrivateTempHead ||
      Name.substr(Name.size() - PrivateTempTail.size()) != PrivateTempTail)
    return false;
  for (const char C : Name.substr(PrivateTempHead.size(), PrivateTempRandom))
    if (!std::isalnum(static_cast<unsigned char>(C))) return false;
  return true;
}

// Gives a candidate name only; uniqueness comes from the exclusive create in CreateLockedTemp,
// with the constructor trying again on a collision.
std::string PrivateTempName(const std::string& DirPrefix) {
  // Reseeded in a forked child, which would otherwise draw its parent's names.
  thread_local std::mt19937_64 Random;
  // Starts at 0, which is no caller's process id, so the first call in each thread seeds the
  // generator.
  thread_local pid_t SeededFor = 0;
  if (SeededFor != ::getpid()) {
    SeededFor = ::getpid();
    Random.seed(std::random_device{}() ^ (static_cast<uint64_t>(SeededFor) << 32) ^
                static_cast<uint64_t>(std::time(nullptr)));
  }
  std::string Name = DirPrefix;
  Name += PrivateTempHead;
  // The "- 1" leaves out the array's closing NUL, so the index runs over the 62 letters and
  // digits.
  for (size_t I = 0; I < PrivateTempRandom; ++I) Name += TempChars[Random() % (sizeof TempChars - 1)];
  Name += PrivateTempTail;
  return Name;
}

// The lock a replacement holds on its temporary file: an open-file-description lock on
// byte 0 (the share-mode locks of file streams lie far beyond it). 0 or an errno value.
int LockTempFile(int Fd, short Type, bool Wait) noexcept {
  // Zero initialization matters: open-file-description locks require l_pid to be 0.
  struct flock L {};
  L.l_type = Type;
  L.l_whence = SEEK_SET;
  L.l_start = 0;
  L.l_len = 1;
  for (;;) {
    // Such a lock belongs to the open file, not the process, so two replacements in one process
    // also exclude each other and closing an unrelated descriptor does not drop it.
    if (::fcntl(Fd, Wait ? F_OFD_SETLKW : F_OFD_SETLK, &L) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

bool SameEntry(const struct stat& A, const struct stat& B) noexcept {
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// Removes the private temporary files in the directory DirPrefix that no replacement
// holds: a writer that died left them. A file that cannot be locked stays.
void RemoveStaleTempFiles(const std::string& DirPrefix) noexcept {
  // The cleanup is best effort: a directory that cannot be listed is left alone and the
  // replacement goes on.
  DIR* D = ::opendir(DirPrefix.empty() ? "." : DirPrefix.c_str());
  if (!D) return;
  const int DirFd = ::dirfd(D);
  while (const dirent* E = ::readdir(D)) {
    if (!IsPrivateTempName(E->d_name)) continue;
    // O_NOFOLLOW refuses a link placed under such a name, and O_NONBLOCK keeps the open from
    // hanging on a pipe. Reading rights are enough, as the lock taken below is a read lock.
    const int Fd = ::openat(DirFd, E->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0) continue;
    // Held is the file that was opened, Named the one the name leads to now. They differ if the
    // name was removed or reused between the two steps, and then nothing is deleted.
    struct stat Held {}, Named {};
    // Locked, the file is still the one under that name: no writer can take it now.
    if (::fstat(Fd, &Held) == 0 && S_ISREG(Held.st_mode) && LockTempFile(Fd, F_RDLCK, false) == 0 &&
        ::fstatat(DirFd, E->d_name, &Named, AT_SYMLINK_NOFOLLOW) == 0 && SameEntry(Held, Named))
      ::unlinkat(DirFd, E->d_name, 0);
    ::close(Fd);
  }
  ::closedir(D);
}

// Creates the new file Name exclusively and locks it; -1 with errno on failure. A file
// that a cleanup removed before it was locked is given up (EEXIST: another name is tried).
int CreateLockedTemp(const std::string& Name, mode_t Mode) noexcept {
  // O_EXCL makes the create fail with EEXIST when the name exists, so an existing file is never
  // opened or truncated here.
  const int Fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode);
  if (Fd < 0) return -1;
  // Waits, because a cleanup may have opened the new file before this lock and be holding its read
  // lock for a moment.
  const int Err = LockTempFile(Fd, F_WRLCK, true);
  struct stat Held {}, Named {};
  if (Err == 0 && (::fstat(Fd, &Held) != 0 || ::lstat(Name.c_str(), &Named) != 0 || !SameEntry(Held, Named))) {
    ::close(Fd);
    // Set after the close, which could itself change errno; the constructor reads EEXIST as a
    // reason to try another name.
    errno = EEXIST;
    return -1;
  }
  return Fd;  // a file system without such locks: the file stays unlocked
}

bool IsDotName(std::string_view Name) noexcept { return Name == "." || Name == ".."; }

// The attributes of an entry whose (followed) status is St.
int AttrOf(const std::string& OsName, std::string_view Name, const struct stat& St) noexcept {
  int Attr = 0;
  if (S_ISDIR(St.st_mode))
    Attr |= faDirectory;
  else if (S_ISREG(St.st_mode))
    Attr |= faArchive;
  else
    Attr |= faSysFile;
  // The mode bits are tested as well as access, because access grants root writing even where no
  // write bit is set.
  if ((St.st_mode & 0222) == 0 || ::access(OsName.c_str(), W_OK) != 0) Attr |= faReadOnly;
  // A leading dot marks a hidden entry, but "." and ".." are exempt so that a search for
  // directories can still report them.
  if (!Name.empty() && Name[0] == '.' && !IsDotName(Name)) Attr |= faHidden;
  return Attr;
}

// The modification time of St in local time, to the millisecond.
TDateTime FileTimeOf(const struct stat& St) {
  // The seconds are converted to local time first; the milliseconds are then added as a fraction
  // of a day. Integer division drops the rest, so 1,500,000 ns count as 1 ms.
  const TDateTime Base = DateTime::UnixToLocalDateTime(St.st_mtim.tv_sec);
  const double Fraction =
      std::fabs(Base - std::trunc(Base)) + static_cast<double>(St.st_mtim.tv_nsec / 1000000) / DateTime::MSecsPerDay;
  return DateTime::ComposeDateTime(Base, Fraction);
}

// The modification time as packed file date, 0 when it has none.
int PackedTimeOf(const struct stat& St, TDateTime* Exact = nullptr) noexcept {
  // Conversion can throw for times out of range, and this function is noexcept: both results then
  // become 0, even if Exact had already been set.
  try {
    const TDateTime T = FileTimeOf(St);
    if (Exact) *Exact = T;
    return DateTime::DateTimeToFileDate(T);
  } catch (...) {
    if (Exact) *Exact = 0;
    return 0;
  }
}

std::string LastNameOf(std::string_view FileName) {
  // Trailing separators go first, so "dir/sub//" gives "sub". One character is always kept, and
  // "/" gives an empty name.
  std::string_view S = FileName;
  while (S.size() > 1 && IsDelim(S.back())) S.remove_suffix(1);
  const size_t Delim = LastDelimiter(S);
  return std::string(Delim == std::string_view::npos ? S : S.substr(Delim + 1));
}

// Glob match from the given positions, '*' and '?' with ASCII case ignored.
bool WildMatch(std::string_view Name, std::string_view Mask) noexcept {
  auto Up = [](char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; };
  size_t N = 0, M = 0, StarM = std::string_view::npos, StarN = 0;
  while (N < Name.size()) {
    if (M < Mask.size() && Mask[M] == '*') {
      // Notes the star and the name position where its text begins; at first the star takes
      // nothing.
      StarM = M++;
      StarN = N;
    } else if (M < Mask.size() && (Mask[M] == '?' || Up(Mask[M]) == Up(Name[N]))) {
      ++M;
      ++N;
    } else if (StarM != std::string_view::npos) {
      // On a mismatch the latest star takes one more character and matching resumes just after it.
      M = StarM + 1;
      N = ++StarN;
    } else {
      return false;
    }
  }
  while (M < Mask.size() && Mask[M] == '*') ++M;
  // The name is used up, so the mask matches if only stars were left in it.
  return M == Mask.size();
}

std::mutex GModuleLock;
// Empty until the first read or SetModuleFileName; guarded by GModuleLock.
std::optional<std::string> GModuleFileName;

std::string ReadProcSelfExe() {
  std::vector<char> Buf(256);
  for (;;) {
    const ssize_t N = ::readlink("/proc/self/exe", Buf.data(), Buf.size());
    if (N < 0) return {};
    // readlink cuts a long target without an error and adds no NUL. A completely filled buffer may
    // therefore be incomplete, and the call is repeated with twice the size.
    if (static_cast<size_t>(N) < Buf.size()) return std::string(Buf.data(), static_cast<size_t>(N));
    Buf.resize(Buf.size() * 2);
  }
}

// Sets LastError as well as throwing, so both ways of reading the failure agree.
[[noreturn]] void ThrowWriteError(const std::string& FileName, int Code) {
  GLastError = Code;
  throw EWriteError("Cannot write file \"" + FileName + "\". " + SysErrorMessage(Code));
}

}  // namespace

int LastError() noexcept { return GLastError; }
void SetLastError(int Code) noexcept { GLastError = Code; }

// A backslash is legal in a POSIX name, so the name as written wins if it exists. Otherwise
// "dir\app" becomes "dir/app" when that entry or its directory exists, and also when nothing
// decides the matter.
std::string ToOsPath(std::string_view Name) {
  std::string Translated(Name);
  std::replace(Translated.begin(), Translated.end(), '\\', '/');
  if (Translated == Name) return Translated;
  std::string Written(Name);
  struct stat St {};
  // lstat, so a link that leads nowhere still counts as an existing entry.
  if (::lstat(Written.c_str(), &St) == 0) return Written;
  if (::lstat(Translated.c_str(), &St) == 0 || OsDirExists(Translated)) return Translated;
  // A name written with '/' separators whose '\' can only be part of a name.
  if (Name.find('/') != std::string_view::npos && OsDirExists(Written)) return Written;
  return Translated;
}

// Maps "COM" plus a number to a serial device, in either case and with an optional ':': "COM3:"
// gives "/dev/ttyS2", as the devices count from 0. Other names without separators come back
// unchanged.
std::string PortDeviceName(std::string_view Name) {
  if (Name.find_first_of("/\\") != std::string_view::npos) return ToOsPath(Name);
  std::string_view Rest = Name;
  if (!Rest.empty() && Rest.back() == ':') Rest.remove_suffix(1);
  const auto IsCom = [](std::string_view R) {
    // At most four digits are accepted, so the later conversion cannot overflow.
    if (R.size() < 4 || R.size() > 7) return false;
    for (int i = 0; i < 3; ++i)
      if (std::toupper(static_cast<unsigned char>(R[i])) != "COM"[i]) return false;
    // Refuses "COM0", which would give -1, and numbers with a leading zero.
    if (R[3] == '0') return false;
    for (std::size_t i = 3; i < R.size(); ++i)
      if (R[i] < '0' || R[i] > '9') return false;
    return true;
  };
  if (!IsCom(Rest)) return std::string(Name);
  const long Number = std::stol(std::string(Rest.substr(3)));
  return "/dev/ttyS" + std::to_string(Number - 1);
}

// Gives the name a replacement must rename onto. For a link this is its final target, as renaming
// onto the link would replace the link and leave the target's old contents.
std::string ReplacedFileName(const std::string& FileName) {
  std::string OsName = ToOsPath(FileName);
  struct stat Link {};
  if (::lstat(OsName.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode)) {
    // realpath allocates its result, which is freed here. For a link that leads nowhere it returns
    // null and the link's own name is kept.
    if (char* Real = ::realpath(OsName.c_str(), nullptr)) {
      OsName = Real;
      std::free(Real);
    }
  }
  return OsName;
}

// A rename changes the directory, so the directory must be synced too for the new name to survive
// a power loss. Failures are ignored: the file is already in place by then.
void SyncDirectoryOf(const std::string& OsName) noexcept {
  const size_t Slash = OsName.rfind('/');
  const std::string Dir = Slash == std::string::npos ? "." : Slash == 0 ? "/" : OsName.substr(0, Slash);
  const int DirFd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DirFd >= 0) {
    ::fsync(DirFd);
    ::close(DirFd);
  }
}

namespace {
// Renaming needs rights on the directory only, so without this check a read-only file could be
// replaced. The mode bits cover root, whom the access check lets through; AT_EACCESS checks the
// effective user.
bool RefusedOs(const std::string& OsName, const struct stat& St) {
  return (St.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, OsName.c_str(), W_OK, AT_EACCESS) != 0;
}
}  // namespace

// Lets a caller ask beforehand whether the TFileReplacement constructor would refuse the target as
// read-only. False for a missing file or one that is not regular.
bool ReplaceRefused(const std::string& FileName) {
  const std::string OsName = ReplacedFileName(FileName);
  struct stat St {};
  return StatOs(OsName, St) && S_ISREG(St.st_mode) && RefusedOs(OsName, St);
}

// Prepares a locked, empty temporary in the target's directory, with the old file's mode already
// applied. The target itself is not touched until Commit.
TFileReplacement::TFileReplacement(const std::string& FileName, const std::string& PreferredTemp)
    : FFileName(FileName), FTargetName(ReplacedFileName(FileName)) {
  auto Fail = [&](int Code) {
    GLastError = Code;
    throw EFCreateError("Cannot create file \"" + FFileName + "\". " + SysErrorMessage(Code));
  };
  struct stat Old {};
  // A target that is missing or not a regular file has no bits or owner to carry over and is
  // treated as new.
  const bool Replaces = StatOs(FTargetName, Old) && S_ISREG(Old.st_mode);
  if (Replaces && RefusedOs(FTargetName, Old)) Fail(ERROR_ACCESS_DENIED);

  const std::string DirPrefix = OsDirPrefix(FTargetName);
  RemoveStaleTempFiles(DirPrefix);
  // While an old file's rights are not yet applied, only this user can open the temporary; a new
  // file gets 0666 less the umask.
  const mode_t Mode = Replaces ? 0600 : 0666;  // an old file's own bits follow below
  // The preferred name is used only in the target's own directory, because a rename cannot cross
  // file systems. If it is taken or too long, the random names below are tried.
  if (!PreferredTemp.empty() && OsDirPrefix(PreferredTemp) == DirPrefix) {
    FTempName = PreferredTemp;
    FHandle = CreateLockedTemp(FTempName, Mode);
    if (FHandle < 0 && errno != EEXIST && errno != ENAMETOOLONG) Fail(FailPath(FTempName));
  }
  // Only a name collision leads to another try; any other error would repeat and is raised at
  // once.
  for (int Try = 0; FHandle < 0 && Try < 100; ++Try) {
    FTempName = PrivateTempName(DirPrefix);
    FHandle = CreateLockedTemp(FTempName, Mode);
    if (FHandle < 0 && errno != EEXIST) Fail(FailPath(FTempName));
  }
  if (FHandle < 0) Fail(ERROR_ALREADY_EXISTS);

  if (Replaces) {
    // Owner and group where this user may give them (root; a group the user is in).
    if ((Old.st_uid != ::geteuid() || Old.st_gid != ::getegid()) && ::fchown(FHandle, Old.st_uid, Old.st_gid) != 0 &&
        ::fchown(FHandle, static_cast<uid_t>(-1), Old.st_gid) != 0) {
      // the new file stays this user's
    }
    // Comes after the change of owner, which may clear the set-user and set-group bits. Unlike the
    // mode given to open, fchmod is not reduced by the umask.
    if (::fchmod(FHandle, Old.st_mode & 07777) != 0) {
      // Read before Abandon, whose unlink and close may change errno.
      const int Code = LastOsError();
      Abandon();
      Fail(Code);
    }
  }
}

// After a Commit the handle is -1 and this does nothing; otherwise the temporary is removed and
// the target stays as it was.
TFileReplacement::~TFileReplacement() { Abandon(); }

// Can be called repeatedly: a handle of -1 means there is nothing left to remove.
void TFileReplacement::Abandon() noexcept {
  if (FHandle < 0) return;
  ::unlink(FTempName.c_str());  // still locked: no cleanup can have put another file there
  ::close(FHandle);
  FHandle = -1;
}

// Appends to the temporary and may be called several times before Commit. A failure throws but
// keeps the temporary, which the destructor removes.
void TFileReplacement::Write(std::string_view Data) {
  const char* P = Data.data();
  size_t Left = Data.size();
  while (Left > 0) {
    const ssize_t N = ::write(FHandle, P, Left);
    if (N < 0) {
      if (errno == EINTR) continue;
      ThrowWriteError(FFileName, LastOsError());
    }
    // write may take only part of the data, so the loop goes on with the rest.
    P += N;
    Left -= static_cast<size_t>(N);
  }
}

// The order matters: the data is synced before the rename, so after a crash the target name does
// not lead to a file whose contents never reached the disk.
void TFileReplacement::Commit() {
  auto Fail = [&](int Code) {
    Abandon();
    ThrowWriteError(FFileName, Code);
  };
  // Reached when the replacement was already committed or abandoned.
  if (FHandle < 0) Fail(ERROR_INVALID_HANDLE);
  if (::fsync(FHandle) != 0) Fail(LastOsError());
  // Renamed while the lock is held, so no cleanup takes the file on its way.
  if (::rename(FTempName.c_str(), FTargetName.c_str()) != 0) Fail(LastOsError());
  SyncDirectoryOf(FTargetName);
  ::close(FHandle);  // the data is on disk already: a late close error changes nothing
  FHandle = -1;
}

// If Write or Commit throws, the destructor cleans up and the old file remains.
void AtomicWriteFile(const std::string& FileName, std::string_view Data) {
  TFileReplacement Replacement(FileName);
  Replacement.Write(Data);
  Replacement.Commit();
}

// ---------------------------------------------------------------------------------------
// Files and directories

bool FileExists(const std::string& FileName) {
  const std::string OsName = ToOsPath(FileName);
  struct stat St {};
  if (!StatOs(OsName, St)) return FailPath(OsName), false;
  // Devices, pipes and sockets count as files too; only directories do not. A directory gives
  // false without setting LastError.
  return !S_ISDIR(St.st_mode);
}

bool DirectoryExists(const std::string& Directory) {
  const std::string OsName = ToOsPath(Directory);
  struct stat St {};
  if (!StatOs(OsName, St)) return FailPath(OsName), false;
  return S_ISDIR(St.st_mode);
}

bool CreateDir(const std::string& Dir) {
  const std::string OsName = ToOsPath(Dir);
  if (::mkdir(OsName.c_str(), 0777) == 0) return true;
  // ForceDirectories relies on this code to recognize a directory that appeared in the meantime.
  if (errno == EEXIST) return GLastError = ERROR_ALREADY_EXISTS, false;
  return FailPath(OsName), false;
}

// Works from the inside out: for "a/b/c" it first ensures "a/b", which first ensures "a", then
// creates the last part. Parents already made stay if a later step fails.
bool ForceDirectories(const std::string& Dir) {
  if (Dir.empty()) throw EInOutError("Unable to create directory", ERROR_INVALID_NAME);
  const std::string Path = ExcludeTrailingPathDelimiter(Dir);
  // The path is empty when only the root's separator was given.
  if (Path.empty() || DirectoryExists(Path)) return true;
  const std::string Parent = ExtractFilePath(Path);
  if (Parent == Path) return true;  // a bare drive
  if (!Parent.empty() && !ForceDirectories(Parent)) return false;
  if (CreateDir(Path)) return true;
  return LastError() == ERROR_ALREADY_EXISTS && DirectoryExists(Path);  // made by someone else meanwhile
}

bool RemoveDir(const std::string& Dir) {
  const std::string OsName = ToOsPath(Dir);
  if (::rmdir(OsName.c_str()) != 0) return FailPath(OsName), false;
  return true;
}

bool DeleteFile(const std::string& FileName) {
  const std::string OsName = ToOsPath(FileName);
  // unlink removes a link itself, not the file it leads to.
  if (::unlink(OsName.c_str()) != 0) return FailPath(OsName), false;
  return true;
}

bool RenameFile(const std::string& OldName, const std::string& NewName) {
  const std::string From = ToOsPath(OldName), To = ToOsPath(NewName);
  // The no-replace flag makes checking and renaming one step, so a file created at the new name in
  // the meantime is not overwritten.
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {  // a file system without no-replace renames
    struct stat St {};
    // The fallback has to check separately; lstat also notices a link that leads nowhere.
    if (::lstat(To.c_str(), &St) == 0) return GLastError = ERROR_ALREADY_EXISTS, false;
    if (::rename(From.c_str(), To.c_str()) == 0) return true;
  }
  if (errno == EEXIST) return GLastError = ERROR_ALREADY_EXISTS, false;
  return FailPath(From), false;
}

int FileGetAttr(const std::string& FileName) {
  const std::string OsName = ToOsPath(FileName);
  struct stat St {};
  if (!StatOs(OsName, St)) return FailPath(OsName), -1;
  return AttrOf(OsName, LastNameOf(FileName), St);
}

// Only the read-only attribute has an effect. Returns 0 or the platform code, unlike the calls
// that return a bool.
int FileSetAttr(const std::string& FileName, int Attr) {
  const std::string OsName = ToOsPath(FileName);
  struct stat St {};
  if (!StatOs(OsName, St)) return FailPath(OsName);
  mode_t Mode = St.st_mode & 07777;
  if (Attr & faReadOnly)
    Mode &= ~static_cast<mode_t>(0222);
  else if ((Mode & 0222) == 0)
    Mode |= (0222 & ~CurrentUmask()) | S_IWUSR;
  if (::chmod(OsName.c_str(), Mode) != 0) return FailErrno();
  return 0;
}

// Gives the packed date, or -1 for a missing file or a directory; 0 means the time could not be
// converted.
int FileAge(const std::string& FileName) {
  const std::string OsName = ToOsPath(FileName);
  struct stat St {};
  if (!StatOs(OsName, St)) return FailPath(OsName), -1;
  if (S_ISDIR(St.st_mode)) return GLastError = ERROR_FILE_NOT_FOUND, -1;
  return PackedTimeOf(St);
}

// Keeps milliseconds, which the packed form cannot hold. FileDateTime is left untouched on
// failure.
bool FileAge(const std::string& FileName, TDateTime& FileDateTime) {
  const std::string OsName = ToOsPath(FileName);
  struct stat St {};
  if (!StatOs(OsName, St)) return FailPath(OsName), false;
  if (S_ISDIR(St.st_mode)) return GLastError = ERROR_FILE_NOT_FOUND, false;
  try {
    FileDateTime = FileTimeOf(St);
  } catch (const EConvertError&) {
    return GLastError = ERROR_INVALID_DATA, false;
  }
  return true;
}

// Age is a packed local date and time. Returns 0 or the platform code; a value that is no valid
// date is refused before the file is touched.
int FileSetDate(const std::string& FileName, int Age) {
  std::time_t T;
  try {
    T = DateTime::LocalDateTimeToUnix(DateTime::FileDateToDateTime(Age));
  } catch (const EConvertError&) {
    return GLastError = ERROR_INVALID_PARAMETER;
  }
  // UTIME_OMIT leaves the access time as it is; only the modification time is set.
  timespec Times[2] = {{0, UTIME_OMIT}, {T, 0}};
  const std::string OsName = ToOsPath(FileName);
  if (::utimensat(AT_FDCWD, OsName.c_str(), Times, 0) != 0) return FailPath(OsName);
  return 0;
}

int64_t FileSize(const std::string& FileName) {
  const std::string OsName = ToOsPath(FileName);
  struct stat St {};
  if (!StatOs(OsName, St)) return FailPath(OsName), -1;
  if (S_ISDIR(St.st_mode)) return GLastError = ERROR_ACCESS_DENIED, -1;
  return St.st_size;
}

bool SameFile(const std::string& FileName1, const std::string& FileName2) {
  struct stat A {}, B {};
  // Links are followed, so a link and its target count as the same file, as do two hard links. If
  // either cannot be read the answer is false.
  if (!StatOs(ToOsPath(FileName1), A) || !StatOs(ToOsPath(FileName2), B)) return FailErrno(), false;
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

std::string GetCurrentDir() {
  std::vector<char> Buf(PATH_MAX);
  for (;;) {
    if (::getcwd(Buf.data(), Buf.size())) return Buf.data();
    if (errno != ERANGE) return FailErrno(), std::string();
    // ERANGE means the path did not fit, so the buffer is doubled and the call repeated.
    Buf.resize(Buf.size() * 2);
  }
}

bool SetCurrentDir(const std::string& Dir) {
  const std::string OsName = ToOsPath(Dir);
  if (::chdir(OsName.c_str()) != 0) return FailPath(OsName), false;
  return true;
}

std::string GetModuleFileName() {
  std::lock_guard<std::mutex> Lock(GModuleLock);
  // Read once and kept, including an empty result when the link could not be read.
  if (!GModuleFileName) GModuleFileName = ReadProcSelfExe();
  return *GModuleFileName;
}

// Overrides the detected name for later GetModuleFileName calls, whether or not it was read
// before.
void SetModuleFileName(const std::string& FileName) {
  std::lock_guard<std::mutex> Lock(GModuleLock);
  GModuleFileName = FileName;
}

// ---------------------------------------------------------------------------------------
// Names

std::string ExpandFileName(std::string_view FileName) {
  if (FileName.empty()) return {};
  std::string Prefix;
  std::string Rest;
  // A drive path is taken as starting at the drive's root, so "C:app" becomes "C:/app" and the
  // current directory plays no part.
  if (HasDrive(FileName)) {
    Prefix = std::string(FileName.substr(0, 2));
    Rest = std::string(FileName.substr(2));
  } else if (IsDelim(FileName[0])) {
    Rest = std::string(FileName);
  } else {
    Rest = GetCurrentDir() + "/" + std::string(FileName);
  }
  // The parts are views into Rest, which must therefore stay unchanged until the result is built.
  std::vector<std::string_view> Parts;
  const std::string_view View = Rest;
  size_t Start = 0;
  while (Start <= View.size()) {
    size_t End = Start;
    while (End < View.size() && !IsDelim(View[End])) ++End;
    const std::string_view Part = View.substr(Start, End - Start);
    if (Part == "..") {
      // A ".." at the root has nothing to remove and is dropped.
      if (!Parts.empty()) Parts.pop_back();
    } else if (!Part.empty() && Part != ".") {
      Parts.push_back(Part);
    }
    Start = End + 1;
  }
  std::string Result = Prefix;
  for (const auto& Part : Parts) {
    Result += '/';
    Result += Part;
  }
  // Without parts this gives the root; otherwise a separator at the end of the input is kept.
  if (Parts.empty() || IsDelim(FileName.back())) Result += '/';
  return Result;
}

// Keeps the last delimiter, so this result followed by ExtractFileName gives back the input.
std::string ExtractFilePath(std::string_view FileName) {
  const size_t Delim = LastDelimiter(FileName);
  return Delim == std::string_view::npos ? std::string() : std::string(FileName.substr(0, Delim + 1));
}

std::string ExtractFileDir(std::string_view FileName) {
  size_t Delim = LastDelimiter(FileName);
  if (Delim == std::string_view::npos) return {};
  // The delimiter is kept where dropping it would change the meaning: "/app" gives "/" and
  // "C:\app" gives "C:\", while "/a/b" gives "/a".
  const bool AfterDelim = IsDelim(FileName[Delim - (Delim > 0)]) || (Delim == 2 && HasDrive(FileName));
  if (Delim > 0 && IsDelim(FileName[Delim]) && !AfterDelim) return std::string(FileName.substr(0, Delim));
  return std::string(FileName.substr(0, Delim + 1));
}

std::string ExtractFileName(std::string_view FileName) {
  const size_t Delim = LastDelimiter(FileName);
  return std::string(Delim == std::string_view::npos ? FileName : FileName.substr(Delim + 1));
}

std::string ExtractFileExt(std::string_view FileName) {
  const size_t Dot = ExtensionDot(FileName);
  return Dot == std::string_view::npos ? std::string() : std::string(FileName.substr(Dot));
}

// Extension is appended as given, so it must bring its own dot; an empty one removes the old
// extension.
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
  const size_t Dot = ExtensionDot(FileName);
  std::string Result(Dot == std::string_view::npos ? FileName : FileName.substr(0, Dot));
  Result += Extension;
  return Result;
}

std::string IncludeTrailingPathDelimiter(std::string_view S) {
  std::string Result(S);
  if (Result.empty() || !IsDelim(Result.back())) Result += PathDelim;
  return Result;
}

std::string ExcludeTrailingPathDelimiter(std::string_view S) {
  std::string Result(S);
  // Removes one separator at most, and "/" becomes an empty string.
  if (!Result.empty() && IsDelim(Result.back())) Result.pop_back();
  return Result;
}

// Index counts from 1; positions outside the string give false.
bool IsPathDelimiter(std::string_view S, int Index) noexcept {
  return Index >= 1 && static_cast<size_t>(Index) <= S.size() && IsDelim(S[static_cast<size_t>(Index) - 1]);
}

bool IsAbsolutePath(std::string_view FileName) noexcept {
  return (!FileName.empty() && IsDelim(FileName[0])) || HasDrive(FileName);
}

// Case matters here, but '/' and '\' count as equal: "a/b" and "a\b" are the same name.
bool SameFileName(std::string_view S1, std::string_view S2) noexcept {
  if (S1.size() != S2.size()) return false;
  for (size_t I = 0; I < S1.size(); ++I)
    if (S1[I] != S2[I] && !(IsDelim(S1[I]) && IsDelim(S2[I]))) return false;
  return true;
}

bool MatchesMask(std::string_view Name, std::string_view Mask) noexcept {
  if (WildMatch(Name, Mask)) return true;
  // "name.*" also matches "name": the dot may stand for no extension at all.
  return Mask.size() >= 2 && Mask.substr(Mask.size() - 2) == ".*" && Name.find('.') == std::string_view::npos &&
         WildMatch(Name, Mask.substr(0, Mask.size() - 2));
}

// ---------------------------------------------------------------------------------------
// Handles

int FileOpen(const std::string& FileName, int Mode) {
  int Flags;
  // Only the lowest two bits choose the access; higher bits of Mode are ignored here.
  switch (Mode & 3) {
    case fmOpenRead: Flags = O_RDONLY; break;
    case fmOpenWrite: Flags = O_WRONLY; break;
    case fmOpenReadWrite: Flags = O_RDWR; break;
    default: return GLastError = ERROR_INVALID_PARAMETER, -1;
  }
  const std::string OsName = ToOsPath(FileName);
  const int Fd = ::open(OsName.c_str(), Flags | O_CLOEXEC);
  if (Fd < 0) return FailPath(OsName), -1;
  struct stat St {};
  // POSIX lets a directory be opened for reading, so it is refused here with the code for denied
  // access.
  if (::fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode)) {
    ::close(Fd);
    return GLastError = ERROR_ACCESS_DENIED, -1;
  }
  return Fd;
}

// Empties an existing file. Rights apply only when the file is created, and are reduced by the
// umask.
int FileCreate(const std::string& FileName, int Rights) {
  const std::string OsName = ToOsPath(FileName);
  const int Fd = ::open(OsName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(Rights));
  if (Fd < 0) return FailPath(OsName), -1;
  return Fd;
}

int FileRead(int Handle, void* Buffer, int Count) {
  // A negative count would turn into a huge size in the cast below.
  if (Count < 0) return GLastError = ERROR_INVALID_PARAMETER, -1;
  for (;;) {
    const ssize_t N = ::read(Handle, Buffer, static_cast<size_t>(Count));
    // May be fewer bytes than asked for; 0 means the end of the file.
    if (N >= 0) return static_cast<int>(N);
    if (errno != EINTR) return FailErrno(), -1;
  }
}

int FileWrite(int Handle, const void* Buffer, int Count) {
  if (Count < 0) return GLastError = ERROR_INVALID_PARAMETER, -1;
  const char* P = static_cast<const char*>(Buffer);
  int Done = 0;
  while (Done < Count) {
    const ssize_t N = ::write(Handle, P + Done, static_cast<size_t>(Count - Done));
    if (N < 0) {
      if (errno == EINTR) continue;
      FailErrno();
      // After a partial write the bytes already written are reported, so a result below Count also
      // means failure, with the cause in LastError.
      return Done > 0 ? Done : -1;
    }
    Done += static_cast<int>(N);
  }
  return Done;
}

int64_t FileSeek(int Handle, int64_t Offset, int Origin) {
  int Whence;
  switch (Origin) {
    case 0: Whence = SEEK_SET; break;
    case 1: Whence = SEEK_CUR; break;
    case 2: Whence = SEEK_END; break;
    default: return GLastError = ERROR_INVALID_PARAMETER, -1;
  }
  const off_t Pos = ::lseek(Handle, static_cast<off_t>(Offset), Whence);
  if (Pos < 0) return FailErrno(), -1;
  return Pos;
}

// Can also lengthen the file, in which case the new part reads as zeros. The handle's position
// does not move.
bool FileTruncate(int Handle, int64_t Size) {
  if (::ftruncate(Handle, static_cast<off_t>(Size)) != 0) return FailErrno(), false;
  return true;
}

void FileClose(int Handle) {
  if (Handle >= 0) ::close(Handle);
}

// ---------------------------------------------------------------------------------------
// Directory search

int FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
  F.FindHandle.reset();
  const std::string Dir = ExtractFilePath(Path);
  const std::string Mask = ExtractFileName(Path);
  auto State = std::make_shared<TFindState>();
  State->DirPrefix = ToOsPath(Dir);
  // Only these four attributes can exclude an entry; read-only and archived files are reported
  // whatever Attr says.
  State->ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);

  DIR* D = ::opendir(State->DirPrefix.empty() ? "." : State->DirPrefix.c_str());
  if (!D) {
    const int Err = errno;
    // A missing directory is "path not found", kept apart from an existing directory without a
    // match.
    GLastError = (Err == ENOENT || Err == ENOTDIR) ? ERROR_PATH_NOT_FOUND : FromErrno(Err);
    return GLastError;
  }
  struct stat Self {};
  if (::fstat(::dirfd(D), &Self) == 0) State->Ancestors.emplace_back(Self.st_dev, Self.st_ino);
  while (const dirent* E = ::readdir(D))
    if (!Mask.empty() && MatchesMask(E->d_name, Mask)) State->Names.emplace_back(E->d_name);
  ::closedir(D);

  // "." and ".." come first, then names without regard to case. Names equal in that respect are
  // ordered by their bytes, so the order is always the same.
  auto Rank = [](const std::string& N) { return N == "." ? 0 : N == ".." ? 1 : 2; };
  std::sort(State->Names.begin(), State->Names.end(), [&](const std::string& A, const std::string& B) {
    if (Rank(A) != Rank(B)) return Rank(A) < Rank(B);
    const int C = CompareText(A, B);
    return C != 0 ? C < 0 : A < B;
  });

  // Every directory on the way to the searched one: an entry leading back to one of them
  // would make a recursive scan loop.
  const std::string Abs = ExpandFileName(Dir.empty() ? std::string(".") : Dir);
  for (size_t I = 0; I < Abs.size(); ++I) {
    // For "/home/user/" the loop records "/" and "/home"; the final separator is skipped because
    // the whole path is added afterwards.
    if (Abs[I] != '/' || (I > 0 && I + 1 == Abs.size())) continue;
    struct stat St {};
    if (StatOs(I == 0 ? std::string("/") : Abs.substr(0, I), St)) State->Ancestors.emplace_back(St.st_dev, St.st_ino);
  }
  struct stat Whole {};
  if (StatOs(Abs, Whole)) State->Ancestors.emplace_back(Whole.st_dev, Whole.st_ino);

  F.FindHandle = std::move(State);
  // Nothing passed the filter: the search is dropped, and the code differs from the one FindNext
  // gives at the end of a list.
  if (FindNext(F) != 0) {
    F.FindHandle.reset();
    return GLastError = ERROR_FILE_NOT_FOUND;
  }
  return 0;
}

// Fills F with the next entry that passes the filter. Without a search, or at the end of the list,
// it returns ERROR_NO_MORE_FILES and leaves F's fields as they were.
int FindNext(TSearchRec& F) {
  TFindState* S = F.FindHandle.get();
  while (S && S->Next < S->Names.size()) {
    const std::string& Name = S->Names[S->Next++];
    const std::string OsName = S->DirPrefix + Name;
    struct stat St {};
    int Attr;
    if (StatOs(OsName, St)) {
      Attr = AttrOf(OsName, Name, St);
      // A link leading back to a directory above, such as one to "..", is reported as a system
      // file, so a recursive scan does not enter it.
      if ((Attr & faDirectory) && !IsDotName(Name) &&
          std::find(S->Ancestors.begin(), S->Ancestors.end(), std::make_pair(St.st_dev, St.st_ino)) !=
              S->Ancestors.end())
        Attr = (Attr & ~faDirectory) | faSysFile;
    } else if (::lstat(OsName.c_str(), &St) == 0) {
      Attr = faSysFile | (Name[0] == '.' ? faHidden : 0);  // a link that leads nowhere
    } else {
      continue;  // gone since the listing
    }
    // Checked after the change above, so such a link is reported only to a caller who asked for
    // system files.
    if (Attr & S->ExcludeAttr) continue;
    F.Name = Name;
    F.Attr = Attr;
    F.ExcludeAttr = S->ExcludeAttr;
    // Directories and special files report 0, as their st_size is not a length of contents.
    F.Size = S_ISREG(St.st_mode) ? static_cast<int64_t>(St.st_size) : 0;
    F.Time = PackedTimeOf(St, &F.TimeStamp);
    return 0;
  }
  return GLastError = ERROR_NO_MORE_FILES;
}

// Frees the list of names; calling it again, or after a failed FindFirst, does no harm.
void FindClose(TSearchRec& F) { F.FindHandle.reset(); }

}  // namespace vexa::FileSys
