// WinUtl: words of a text, lists of integers as blank-separated text, text lines on
// streams, the decimal separator of typed numbers, binary search of sorted pointer lists,
// the 14-digit date-time index string, file names relative to a base directory, file
// dialog filters, the application's own files (module name, INI file), and a few
// directory and whole-file helpers, including running a command.
//
// Integer lists are TLists holding 32-bit integers in their pointers (stored as
// intptr_t; see IntItem and ItemInt). Positions in text are 1-based; list indices are
// 0-based with -1 for "not found".
//
// Integer text follows the number syntax of the library: optional leading blanks, an
// optional sign, then decimal digits or "$" and hex digits (either case), nothing after,
// within 32 bits. Decimal text must fit a signed 32-bit value; hex text is the 32-bit
// pattern of at most 8 significant digits ("$FFFFFFFF" is -1).
//
// Path names: '/' is the separator; '\' is accepted wherever a name is read, and "X:"
// at the start makes a name absolute. Where a separator is added it is '/'. Whole paths
// compare exactly, as the file system compares them; extensions ignore ASCII case.
//
// Children started by ExecuteCommand without waiting are reaped by a detached thread,
// so none is left as a zombie; nothing of the library handles SIGCHLD.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/platform/Lists.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/util/UtlType.h"

namespace vexa::WinUtl {

// ---------------------------------------------------------------------------------------
// Words

// False (Word untouched) when S is empty. Otherwise Word becomes the text of S before its
// first delimiter and S the text after it (the delimiter is dropped); without a delimiter
// Word becomes all of S and S "". Two delimiters in a row give an empty word.
bool ExtractWord(const UtlType::SetOfChar& Delims, std::string& Word, std::string& S);
// Clears Strings and adds every word of Line as repeated ExtractWord gives them (empty
// words included). True when at least one word was added.
bool ParseLine(const UtlType::SetOfChar& Delims, const std::string& Line, Classes::TStrings& Strings);

// ---------------------------------------------------------------------------------------
// Integer lists

// The integer stored in a list item, and the item that stores an integer.
inline int32_t ItemInt(const void* Item) noexcept {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(Item));
}
inline void* IntItem(int32_t Value) noexcept { return reinterpret_cast<void*>(static_cast<intptr_t>(Value)); }

// S becomes the decimal text of every integer of List, each followed by one blank
// ("1 5 12 "); "" for an empty or missing List. With Sort the List itself is sorted
// ascending first.
void NumsListToStr(Classes::TList* List, std::string& S, bool Sort);
// Appends to List (not cleared) every blank-separated word of S that is an integer, in
// order; other words are skipped. Nothing happens when List is missing.
void NumsStrToList(const std::string& S, Classes::TList* List);
// The position in S at which the blank-separated number Value starts, or -1.
int32_t NumsIsInList(int32_t Value, const std::string& S);
// The index of Value in List, or -1 when it is absent or List is missing or empty.
// Sorted: List is ascending and the first index holding Value is found by binary search;
// otherwise the first match from index 0.
int32_t NumsIsInList(int32_t Value, const Classes::TList* List, bool Sorted);

// ---------------------------------------------------------------------------------------
// Stream lines

// Writes the characters of S (its first 255) and then CR LF. Raises EWriteError when the
// stream takes less.
void StreamWriteln(Classes::TStream& Stream, const std::string& S);
// Reads one line: LF ends it, CR is dropped wherever it stands, and of the other bytes
// the first MaxLen are kept in S, the rest of the line read and dropped. A last line
// without LF counts when S got something; false at the end of the stream otherwise
// (S is then "").
bool StreamReadln(Classes::TStream& Stream, std::string& S, int32_t MaxLen);

// ---------------------------------------------------------------------------------------
// Numbers typed by users

// S with every "," and "." replaced by the decimal separator of the format settings.
std::string FixDecSep(const std::string& S);

// ---------------------------------------------------------------------------------------
// Sorted pointer lists

// Binary search of Key in List sorted by Compare (called as Compare(item, Key)). True
// when found. Index is where Key was found or where it would be inserted to keep the
// order; with dupAccept it is the first of several equal items. A missing List is empty.
bool ListFind(const Classes::TList* List, Classes::TListSortCompare Compare, Classes::TDuplicates Duplicates,
              void* Key, int& Index);
// -1, 0 or 1 comparing two list items as signed 32-bit integers.
int ListSortCompareInt(void* A, void* B);

// ---------------------------------------------------------------------------------------
// Application errors

// The application's error class.
VX_EXCEPTION(EAppException, System::Exception);

// ---------------------------------------------------------------------------------------
// Date-time index strings

using SysUtils::TDateTime;

// "yyyymmddhhmmss" of DT: 14 digits, 24-hour clock, the seconds cut (not rounded).
std::string DateTimeToIndexStr(TDateTime DT);
// Reads year 1-4, month 5-6, day 7-8, hour 9-10, minute 11-12, second 13-14; missing
// characters give 0. A group that is not a number, or an impossible date or time,
// raises EConvertError.
TDateTime IndexStrToDateTime(const std::string& S);
// "" for ""; else the index string of S read in the format settings' date and time
// form (EConvertError when S cannot be read).
std::string UsrDateTimeToIndexStr(const std::string& S);
// "" for ""; else the index string shown in the short date format and the long time
// format, the time left out at exactly midnight (EConvertError as IndexStrToDateTime).
std::string IndexStrToUsrDateTime(const std::string& S);
// The current date-time in UTC.
void GetSystemDateTime(TDateTime& DT);
// The current local standard time: in daylight-saving time the zone's own daylight
// offset is taken off and Daylight becomes true.
void GetLocalStdDateTime(TDateTime& DT, bool& Daylight);
// 1..12 for exactly "Jan" .. "Dec" (case-sensitive), else 0.
int32_t EngMonthAbbrToMonth(const std::string& S);

// ---------------------------------------------------------------------------------------
// Path names

// Dir = the path part with its trailing separator, Ext = the extension of the last
// component with its ".", Name = the last component without the extension.
void FileNameSplit(const std::string& FileName, std::string& Dir, std::string& Name, std::string& Ext);
// FileName with the extension of its last component changed to Ext, when Force is set
// or it has none; else FileName.
std::string ReplaceExt(const std::string& FileName, const std::string& Ext, bool Force);
// S with '/' appended, unless S is empty, ends with a separator or is a drive ("C:").
// The same as Fileu::AddBackSlash.
std::string AddBackSlash(const std::string& S);
// S without one trailing separator, except for a root: "/", "\", "C:\" and "C:/"
// stay as they are. The same as Fileu::DelBackSlash.
std::string DelBackSlash(const std::string& S);

// FileName relative to the base Dir (the current directory when Dir is empty): the
// expanded FileName with the expanded base and the separator after it cut off, when the
// base is followed in it by a separator (base "/data" does not cover "/database/x").
// Otherwise FileName exactly as given. An extension equal to DefExt (ignoring case) is
// then removed.
std::string RelativeFileName(const std::string& Dir, const std::string& FileName, const std::string& DefExt);
// "" for an empty FileName; an absolute FileName as it is, else Dir, a separator unless
// Dir is empty or ends with one, and FileName (nothing is expanded). DefExt is appended
// when the result has no extension.
std::string AbsoluteFileName(const std::string& Dir, const std::string& FileName, const std::string& DefExt);

// The first pattern of pair Index (1-based) of a dialog filter ("Text|*.txt;*.log|All|*.*")
// without its leading "*": ".txt", ".*". "" when there is no such pair.
std::string GetExtFromFileDialogFilter(const std::string& Filter, int32_t Index);
// True with Index (1-based) of the first pair holding a pattern that, without its
// leading "*", equals Ext ignoring case. False otherwise, with Index the number of pairs.
bool GetDialogFilterIndexFromExt(const std::string& Filter, const std::string& Ext, int32_t& Index);

// The application's INI file: the module's file name with the extension ".INI", found
// in the current directory or else the module directory (full path); when neither
// holds it, the name in the module directory. The module's name and directory are
// Fileu's (GetEXEName, GetEXEDir).
std::string FindIniFile();

// ---------------------------------------------------------------------------------------
// Directories and files

// Creates each missing directory of Path before a separator; the last component only
// when Path ends with one. False at the first that cannot be had (a plain file standing
// there, no permission, a drive that is not ready); true when all exist.
bool CheckDirExists(const std::string& Path);
// Appends all of SourceName to FileName (created when missing; written exclusively,
// the source read shared). False on any failure, and when both names are the same file.
bool AppendToFile(const std::string& FileName, const std::string& SourceName);
// Appends the lines FirstLine..LastLine (0-based; LastLine < 0: to the end) of the
// text file SourceName to DestName (created when missing), each ended by "\n". Lines
// end at "\r\n", "\n" or "\r"; the source is read up to the size it had when opened.
// 0 on success; the platform code of a failed open or read; -1 when SourceName does
// not exist or for any other failure (a failed write).
int32_t AppendLinesFromTextFile(const std::string& DestName, const std::string& SourceName, int32_t FirstLine,
                                int32_t LastLine);
// Runs CommandLine without a shell. It is split into arguments by the usual
// double-quote rules: blanks and tabs outside quotes separate arguments, '"' starts and
// ends a quoted part, "" inside quotes is one '"', and a run of backslashes before a '"'
// gives half of them, the quote being literal when the run is odd; other backslashes
// are literal. The program (its '\' made '/') is searched along PATH. The child starts
// in Dir (when given) with the process's environment, no blocked signals and every
// signal at its default; it inherits no descriptor the library opened, and the
// caller's current directory never changes. With Wait, returns when the child has
// ended. 0 on success, else the platform code of the failure (Dir that cannot be
// entered, a program that cannot be started).
int32_t ExecuteCommand(const std::string& Dir, const std::string& CommandLine, bool Wait);

}  // namespace vexa::WinUtl
