// FileSys: the platform's file functions on POSIX files, under the names the system's
// modules call (FileExists, FindFirst, FileOpen, ExtractFileExt ...).
// - Every name given to the operating system goes through ToOsPath ('\' becomes '/' unless the
//   name exists as written).
// - Path functions accept '/' and '\' as separators and a leading "X:" drive; where they
//   add a separator they add '/'. Whole paths compare exactly; name masks ignore ASCII case.
// - Functions report as the desktop platform does (false, -1 or an error code) and keep the
//   platform code of the last failure in LastError() (one per thread).
// - File times are local time; packed times use the FAT layout of DateTime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vexalib/platform/SysUtils.h"

namespace vexa::FileSys {

constexpr char PathDelim = '/';
constexpr char DriveDelim = ':';

// File attributes.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// FileOpen modes: one access mode, optionally or'ed with a share mode (accepted, not enforced).
constexpr int fmOpenRead = 0x0000;
constexpr int fmOpenWrite = 0x0001;
constexpr int fmOpenReadWrite = 0x0002;
constexpr int fmShareCompat = 0x0000;
constexpr int fmShareExclusive = 0x0010;
constexpr int fmShareDenyWrite = 0x0020;
constexpr int fmShareDenyRead = 0x0030;
constexpr int fmShareDenyNone = 0x0040;

// The platform error code of this thread's last failed call.
int LastError() noexcept;
void SetLastError(int Code) noexcept;

// The name as the operating system takes it. A name without '\' is used as it is. A name
// with '\' is used as written when an entry of that name exists; otherwise every '\'
// becomes '/' (names stored by Windows installations), except for a name that also has
// '/' separators, whose translated form and its directory are both missing and whose
// directory as written exists: it is used as written, so that "/data/a\b.txt" can be
// created beside existing files. Relative names are taken from the current directory.
std::string ToOsPath(std::string_view Name);

// The device file of a serial port name: "COMn" (any letter case, an optional trailing
// ':', n from 1) is "/dev/ttyS<n-1>"; a name with a directory part is used as given
// (through ToOsPath); any other name is returned unchanged.
std::string PortDeviceName(std::string_view Name);

// A whole-file replacement: the new contents go to a temporary file beside the file
// replaced, which takes that file's place by rename once complete (Commit: fsync, rename,
// fsync of the directory). Abandoned (destroyed without Commit) the temporary file is
// removed and the old file stays as it was. Readers see the old file or the complete new
// one, never a part.
// - The file replaced is ReplacedFileName(FileName): a symbolic link stays, its target is
//   replaced.
// - A target that is read-only is refused with ERROR_ACCESS_DENIED: one without any write
//   permission bit (for every user, root included, as the desktop platform's read-only
//   attribute), or one this user may not write (access(W_OK) for the effective user).
// - The temporary file is created exclusively (O_EXCL), so it is never someone else's
//   file: it is PreferredTemp when that is given, lies in the target's directory and no
//   entry has that name yet; else a private name ".~vx" + 12 letters or digits + ".tmp"
//   (19 characters, whatever the length of the target's name).
// - It gets the target's permission bits (and its owner and group where this user may
//   set them); a new file gets 0666 less the umask.
// - While a replacement is open its temporary file carries a lock. A private temporary
//   file that no one holds was left by a writer that died; every replacement removes
//   those in its directory.
// True when FileName is an existing regular file that a replace must not overwrite: it
// has no write bit at all (the read-only attribute, for every user, root included) or
// this user may not write it.
bool ReplaceRefused(const std::string& FileName);

class TFileReplacement {
 public:
  // Raises EFCreateError 'Cannot create file "<FileName>". <reason>' when the target is
  // read-only or the temporary file cannot be created.
  explicit TFileReplacement(const std::string& FileName, const std::string& PreferredTemp = {});
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // The temporary file: its descriptor (open for reading and writing) and OS name.
  int Handle() const noexcept { return FHandle; }
  const std::string& TempName() const noexcept { return FTempName; }
  // The OS name of the file replaced.
  const std::string& TargetName() const noexcept { return FTargetName; }

  // Appends Data to the temporary file; EWriteError 'Cannot write file "<FileName>". ...'.
  void Write(std::string_view Data);
  // Puts the temporary file in the target's place; EWriteError as Write, after which the
  // temporary file is gone and the old file is unchanged.
  void Commit();

 private:
  void Abandon() noexcept;

  std::string FFileName;
  std::string FTargetName;
  std::string FTempName;
  int FHandle = -1;
};

// Writes Data to FileName through a TFileReplacement: the file is either the old one or
// the complete new one. Raises EFCreateError when the target is read-only or the
// temporary file cannot be created, EWriteError when writing or replacing fails; the
// temporary file is removed and the old file stays intact.
void AtomicWriteFile(const std::string& FileName, std::string_view Data);
// The operating-system name of the file that replacing FileName replaces: a symbolic
// link stays, its target is the file replaced.
std::string ReplacedFileName(const std::string& FileName);
// Makes a rename into the directory of OsName durable (fsync of the directory; a failure
// is ignored, the new file being in place already).
void SyncDirectoryOf(const std::string& OsName) noexcept;

// ---------------------------------------------------------------------------------------
// Files and directories (symbolic links are followed)

// True for an existing file that is not a directory.
bool FileExists(const std::string& FileName);
bool DirectoryExists(const std::string& Directory);
bool CreateDir(const std::string& Dir);
// Creates Dir and every missing parent; raises EInOutError for an empty name.
bool ForceDirectories(const std::string& Dir);
bool RemoveDir(const std::string& Dir);
// Removes a file (not a directory).
bool DeleteFile(const std::string& FileName);
// Fails with ERROR_ALREADY_EXISTS when NewName exists, as the desktop platform does.
bool RenameFile(const std::string& OldName, const std::string& NewName);
// The attributes as FindFirst reports them, or -1.
int FileGetAttr(const std::string& FileName);
// Only faReadOnly has an effect: it clears every write permission bit, its absence gives
// back the write bits that the umask allows (at least the owner's). 0 or an error code.
int FileSetAttr(const std::string& FileName, int Attr);
// The modification time of a file (not a directory) as packed file date, or -1.
int FileAge(const std::string& FileName);
// The modification time as TDateTime (local); false when there is no such file.
bool FileAge(const std::string& FileName, SysUtils::TDateTime& FileDateTime);
// Sets the modification time from a packed file date. 0 or an error code.
int FileSetDate(const std::string& FileName, int Age);
// The size in bytes of a file, or -1.
int64_t FileSize(const std::string& FileName);
// Same device and inode; false when either does not exist.
bool SameFile(const std::string& FileName1, const std::string& FileName2);

std::string GetCurrentDir();
bool SetCurrentDir(const std::string& Dir);

// The executable's path, read from the operating system once and kept.
std::string GetModuleFileName();
// Points the module file name elsewhere (tests: into a temporary directory).
void SetModuleFileName(const std::string& FileName);

// ---------------------------------------------------------------------------------------
// Names (pure text, no file-system access except ExpandFileName's current directory)

// The absolute form: relative names are taken from the current directory, "." and ".."
// are resolved, separators become '/'; a trailing separator is kept.
std::string ExpandFileName(std::string_view FileName);
// Drive and directory with the trailing separator: "C:\a\b.txt" -> "C:\a\".
std::string ExtractFilePath(std::string_view FileName);
// Drive and directory without the trailing separator, except for a root: "/a/b" -> "/a", "/b" -> "/".
std::string ExtractFileDir(std::string_view FileName);
std::string ExtractFileName(std::string_view FileName);
// The extension with its dot, "" when the name part has none.
std::string ExtractFileExt(std::string_view FileName);
// Replaces the extension (Extension with its dot, or "" to drop it).
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);
std::string IncludeTrailingPathDelimiter(std::string_view S);
std::string ExcludeTrailingPathDelimiter(std::string_view S);
// Whether S[Index] (1-based) is '/' or '\'.
bool IsPathDelimiter(std::string_view S, int Index) noexcept;
// Starts with '/' or '\', or has ':' as its second character.
bool IsAbsolutePath(std::string_view FileName) noexcept;
// Whole names as the file system compares them: exactly, with '\' taken as '/'.
bool SameFileName(std::string_view S1, std::string_view S2) noexcept;
// Name against a mask of '*' and '?', ignoring ASCII case; a mask ending in ".*" also
// matches names without that dot ("*.*" matches every name).
bool MatchesMask(std::string_view Name, std::string_view Mask) noexcept;

// ---------------------------------------------------------------------------------------
// Handles (-1 on failure)

// Opens an existing file (not a directory); Mode is fmOpenRead/Write/ReadWrite | share mode.
int FileOpen(const std::string& FileName, int Mode);
// Creates or empties a file for reading and writing.
int FileCreate(const std::string& FileName, int Rights = 0666);
// Bytes read (0 at the end) or -1.
int FileRead(int Handle, void* Buffer, int Count);
// Bytes written or -1.
int FileWrite(int Handle, const void* Buffer, int Count);
// Origin 0 from the start, 1 from the current position, 2 from the end; the new position or -1.
int64_t FileSeek(int Handle, int64_t Offset, int Origin);
bool FileTruncate(int Handle, int64_t Size);
void FileClose(int Handle);

// ---------------------------------------------------------------------------------------
// Directory search

struct TFindState;

struct TSearchRec {
  int Time = 0;      // modification time, packed file date (0 outside 1980..2107)
  int64_t Size = 0;  // bytes (0 for directories)
  int Attr = 0;
  std::string Name;  // the entry's name, without directory
  int ExcludeAttr = 0;
  SysUtils::TDateTime TimeStamp = 0;  // modification time, local
  std::shared_ptr<TFindState> FindHandle;
};

// Lists the entries of the directory in Path whose name matches the mask of Path's name
// part. Entries come sorted by name ignoring case ("." and ".." first). An entry is
// reported when it has no faHidden, faSysFile, faDirectory or faVolumeID bit that Attr
// lacks. Returns 0, ERROR_FILE_NOT_FOUND (nothing matches) or ERROR_PATH_NOT_FOUND /
// another code (no such directory).
//
// Attributes: faDirectory for directories, faArchive for regular files, faReadOnly when
// the user may not write the entry or it has no write permission bit, faHidden for names
// starting with '.' (not "." and ".."), faSysFile for devices, sockets, pipes and broken
// links. A symbolic link reports what it points to, except that a link (or any entry)
// that leads back to the searched directory or one of its ancestors is reported with
// faSysFile instead of faDirectory, so recursive scans never loop.
int FindFirst(const std::string& Path, int Attr, TSearchRec& F);
// 0 or ERROR_NO_MORE_FILES.
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

}  // namespace vexa::FileSys
