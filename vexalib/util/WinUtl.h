// WinUtl: words of a text, lists of integers as blank-separated text, text lines on
// streams, the decimal separator of typed numbers, and binary search of sorted pointer
// lists.
//
// Integer lists are TLists holding 32-bit integers in their pointers (stored as
// intptr_t; see IntItem and ItemInt). Positions in text are 1-based; list indices are
// 0-based with -1 for "not found".
//
// Integer text follows the number syntax of the library: optional leading blanks, an
// optional sign, then decimal digits or "$" and hex digits (either case), nothing after,
// within 32 bits. Decimal text must fit a signed 32-bit value; hex text is the 32-bit
// pattern of at most 8 significant digits ("$FFFFFFFF" is -1).
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/platform/Lists.h"
#include "vexalib/platform/Streams.h"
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

}  // namespace vexa::WinUtl
