// Fileu: name parts of file names, directories (existence, creation along a path, the
// directory stack, drives) and whole-file operations (copy, move, append, compare, erase,
// checksum, text statistics, temporary names), with a module-wide last I/O result.
//
// - Names take '/' and '\' as separators and "X:" at the start as a drive; where a
//   function adds a separator it adds '/'. A drive letter names no drive here: the drive
//   functions answer for the current drive (a drive character of code 64 or less) from
//   statvfs of the current directory, and false or 0 for a letter.
// - Disk operations never raise: they answer false, 0 or "" and leave the platform's error
//   code (2 file not found, 5 access denied, ...) in ioError, 0 after success. ioError is a
//   plain global of the main thread.
// - Whole paths compare exactly, as the file system does; the same file is recognised by
//   device and inode where a copy or append onto itself would destroy it.
// - Misused part and property codes are reported through Msgu::SysError.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::Fileu {

// The last I/O result of this module: 0, a platform error code, 8 when a buffer could not
// be had, -100 when AppendFile could not get its buffer.
extern int32_t ioError;

// ---------------------------------------------------------------------------------------
// Name parts (text only; FSplit's parts: directory with its trailing separator, base
// name, extension of the last component with its dot)

std::string GetFileDir(const std::string& Name);
std::string GetFileBaseName(const std::string& Name);
std::string GetFileExt(const std::string& Name);
std::string GetFileDirAndName(const std::string& Name);
std::string GetFileBaseNameAndExt(const std::string& Name);

// Dir + Name + Ext when Force or Name has no extension, else Name.
std::string ReplaceExt(const std::string& Name, const std::string& Ext, bool Force);
// AddBackSlash(Dir) + name + extension when Force or Name has no directory, else Name.
std::string ReplaceDir(const std::string& Name, const std::string& Dir, bool Force);
// AddBackSlash(Dir) + the last component of FileName.
std::string ChangeFileDir(const std::string& FileName, const std::string& Dir);
// The name with the extension ".BAK".
std::string BakName(const std::string& Name);
// Appends '/' unless S is empty, ends with '/' or '\', or is exactly a drive ("C:").
std::string AddBackSlash(const std::string& S);
// Removes one trailing separator, except from a root ("/", "\", "C:\", "C:/").
std::string DelBackSlash(const std::string& S);
// Name and extension of both compared exactly.
bool SameNameAndExt(const std::string& A, const std::string& B);
// Name (ASCII upper-cased) begins with Prefix (given in upper case) and the (at most) 4
// characters after it read as an integer: monthly files named prefix + YYMM.
bool IsMonthFileName(const std::string& Prefix, const std::string& Name);
// Counts the number at the end of the base name up, keeping short names short:
// "LOG.TXT" -> "LO1.TXT", "LO9.TXT" -> "L10.TXT", "A1.X" -> "A2.X".
std::string IncFileName(const std::string& Name);
// The full path of Name from the current directory, "." and ".." resolved.
std::string FExpand(const std::string& Name);
// Name unchanged.
std::string ConvStreamName(const std::string& Name);

// By the low byte of the 16-bit Part: 1 base name, 2 extension, 3 directory (without its
// trailing separator when bit 0x200 is set), 4 directory and name, 5 name and extension,
// 6 FindUtlFile, 7 FExpand, 8 GetTempFileNameInDir(Name). Otherwise Part 256 gives
// AddBackSlash, Part 512 DelBackSlash, and anything else is reported through SysError
// and gives "".
std::string GetFileNamePart(uint16_t Part, const std::string& Name);
// Part 2: ReplaceExt, 3: ReplaceDir; any other Part gives Name.
std::string ReplaceFileNamePart(uint16_t Part, const std::string& Name, const std::string& Value, bool Force);

// ---------------------------------------------------------------------------------------
// Searching and the module's own files

// Name when it exists as given, else the first directory of the ';'-separated DirList
// that holds it (that directory + '/' + Name); "" when none does.
std::string FSearch(const std::string& Name, const std::string& DirList);
// Name and extension of Name searched in Name's own directory (when it has one), the
// current directory and GetEXEDir; the full path of the first found, or "".
std::string FindUtlFile(const std::string& Name);
// The full file name of the executable (the platform's module file name).
std::string GetEXEName();
// The directory of GetEXEName with its trailing separator.
std::string GetEXEDir();
// The full file name of the module loaded at address Handle (0: the executable); "" when
// no module is loaded there.
std::string GetModuleName(uintptr_t Handle);

// ---------------------------------------------------------------------------------------
// Directories

// After DelBackSlash: a drive ("C:", "C:\") exists when IsDiskReady; anything else when
// an entry of that name (a directory, or a file) exists.
bool DirExists(const std::string& Dir);
// Creates every missing directory along Path. False (ioError set) when a directory
// cannot be made or a non-directory stands where one must be.
bool CreateDir(const std::string& Path);
// Erases the files of Dir (not its subdirectories or hidden files) and removes it; true
// when it was removed.
bool DeleteDir(const std::string& Dir);
// Changes to Dir and remembers the previous directory; nothing is remembered when the
// change fails.
bool PushDir(const std::string& Dir);
// Changes back to the most recently pushed directory and forgets it; false when the stack
// is empty or the change fails.
bool PopDir();
// Changes the current directory to DelBackSlash(Dir); ioError.
bool MChDir(const std::string& Dir);
// AddBackSlash(Dir) + the first normal file of Dir matching name and extension of Mask
// (ASCII case ignored), or "".
std::string FindFileMaskInDir(const std::string& Mask, const std::string& Dir);
// 1 for A, 2 for B, ... from the drive of Name's directory part; 0 when it names no drive.
int32_t GetFilesDiskNum(const std::string& Name);
// 0 for A, 1 for B, ... (ASCII case ignored).
int32_t DriveCharToDriveNumber(char Drive);
// True when the size of the drive of Name can be read: the current drive (a name without
// "X:", or a drive character of code 64 or less) from statvfs of the current directory;
// false for a drive letter.
bool IsDiskReady(const std::string& Name);
// Bytes available on the drive: a character of code 64 or less is the current drive
// (statvfs of the current directory); 0 for a drive letter or when it cannot be read.
int64_t FreeDiskSpace(char Drive);

// ---------------------------------------------------------------------------------------
// Whole files

// Size in bytes, 0 when there is no such file.
int64_t GetFileSize(const std::string& Name);
// The modification time as packed file date (local time, 2-second steps; times before
// 1980 read as 1 January 1980, after 2107 as its last second), 0 when there is no file.
uint32_t GetFileTime(const std::string& Name);
// Sets the modification time from a packed file date.
bool SetFileTime(const std::string& Name, uint32_t Packed);
// Tries to open Name for reading; Code = the error code (0 on success). True when it
// opened, or when Code is 5 (the entry exists but may not be read).
bool GetFileStatus(const std::string& Name, int32_t& Code);
// 30 GetFileSize, 32 GetFileTime, 33 1 when the file exists else 0; any other Prop is
// reported through SysError and gives -1.
int64_t GetFilePropInt(int32_t Prop, const std::string& Name);
// Creates the file or empties it.
bool CreateFile(const std::string& Name);
bool EraseFile(const std::string& Name);
// Erases every normal file matching Mask in its directory; false at the first that cannot
// be erased (the rest stay).
bool EraseFiles(const std::string& Mask);
// Renames Old to New; fails when New exists. A failure is also written to standard
// output: "Error renaming file <Old> to <New> ErID:<code>".
bool RenameFile(const std::string& Old, const std::string& New);
// Copies Src over Dst (created when missing) with Src's modification time. Refuses a Dst
// that is Src (by name, or by device and inode). ioError keeps the first failure of any
// read, write or close; true when it is 0.
bool CopyFile(const std::string& Src, const std::string& Dst);
// Copies Src into DstDir (same name and extension) and erases Src only when the copy
// succeeded. True when the file is in DstDir afterwards.
bool MoveFile(const std::string& Src, const std::string& DstDir);
// Appends the bytes of Src to Dst (created when missing). Refuses to append a file to
// itself. ioError keeps the first failure.
bool AppendFile(const std::string& Src, const std::string& Dst);
// True when both files open and hold the same bytes; two empty files are equal.
bool CompareFiles(const std::string& A, const std::string& B);
// Size of the file and the 16-bit sum of its bytes (overflow discarded).
bool GetLenchs(const std::string& Name, int64_t& Size, uint16_t& Sum);
// Size in bytes; the number of lines (a last line without LF counts), the longest line's
// length (CR not counted) and the number of words: runs of characters that are not a
// line end or one of blank ! " ' , / : ; ?. The 16-bit counts wrap around, the length
// stops at 65535. True when no I/O error occurred.
bool ScanTextFile(const std::string& Name, int64_t& Size, uint16_t& Words, uint16_t& MaxLineLen, uint16_t& Lines);

// A new name "TMP<K>.$$$" (K = 0..998) in the current directory, or in the directory of
// GetTempFileNameInDir during that call, as a full path. The file is created empty and
// exclusively, so no other caller gets the same name; "" when none could be created.
std::string GetTempFileName();
// GetTempFileName in Dir ("" for the current directory).
std::string GetTempFileNameInDir(const std::string& Dir);
// How many files the process can create and hold open at once, counted up to 100 with
// temporary files that are closed and erased again.
int32_t GetConfigFilesCount();

// ---------------------------------------------------------------------------------------
// File records

// The modes of a file record.
constexpr int32_t fmClosed = 0xD7B0;
constexpr int32_t fmInput = 0xD7B1;
constexpr int32_t fmOutput = 0xD7B2;
constexpr int32_t fmInOut = 0xD7B3;

// A file variable: its handle, mode and name.
struct TFileRec {
  int Handle = -1;
  int32_t Mode = fmClosed;
  std::string Name;
};

// True when F is open for reading, writing or both.
bool FileIsOpen(const TFileRec& F);
// No effect.
void TouchFile(TFileRec& F);

}  // namespace vexa::Fileu
