// PropUtl: reads and writes the published properties of any object by position or by
// name, converts their values to and from text, and writes and reads them in a compact
// little-endian binary form. It is the only module that inspects a class's published
// properties; the object framework reaches field values only through it.
//
// Binary form of one property: ordinals in GetTypeSize bytes; single 4, double 8,
// extended the 10 bytes of the 80-bit value, comp and currency 8-byte integers (currency
// scaled by 10000); string[N] as length byte, characters and zero filler (N + 1 bytes);
// long strings as a 32-bit length and the characters; methods as 8 zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/IniFiles.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"
#include "vexalib/util/UtlType.h"

namespace vexa::PropUtl {

using System::TMethod;
using System::TObject;
using TypInfo::PPropInfo;
using TypInfo::PTypeInfo;
using TypInfo::TTypeKind;

// Raised for property types the binary form does not know; the message is
// "GetTypeSize " (or the operation's name) and the number of the offending kind, ordinal
// width or float type.
VX_EXCEPTION(EUnsupportedTypeKind, System::Exception);
VX_EXCEPTION(EUnsupportedOrdType, System::Exception);
VX_EXCEPTION(EUnsupportedFloatType, System::Exception);

// The size in bytes of a property of this type in the binary form.
int GetTypeSize(PTypeInfo AType);

// Lookup ----------------------------------------------------------------------------------

// The index of the property called Name (exact), or -1.
int GetPropIndex(const TObject* Obj, std::string_view Name);
// True and the property's entry when found; Info is cleared first.
bool ClassGetPropInfo(const TObject* Obj, std::string_view Name, PPropInfo& Info);
// Clears Names and sets Pos to 0, then adds every property name in order, or with a
// StartName only the names after that property (Pos becomes its index + 1). False only
// when Names is missing.
bool FillPropNames(const TObject* Obj, std::string_view StartName, int& Pos, Classes::TStrings* Names);

// Value names -----------------------------------------------------------------------------

// The value names of an enumeration property, lowest first. False when the property is
// missing or not an enumeration, or Names is missing.
bool FillEnumNames(PPropInfo Info, Classes::TStrings* Names);
bool FillEnumNames(const TObject* Obj, std::string_view Name, Classes::TStrings* Names);
// For a set property: one entry per element value, lowest first (the value's name, or
// the number for an integer subrange). Other kinds leave Names alone. Always false.
bool FillSetEnumNames(PPropInfo Info, Classes::TStrings* Names);
bool FillSetEnumNames(const TObject* Obj, std::string_view Name, Classes::TStrings* Names);
// The names of the set bits, separated by ",".
std::string SetToStr(int32_t Value, const Classes::TStrings* Names);
// The mask of the names found in Text ("Red,Blue"; no blanks around the commas).
int32_t StrToSet(const std::string& Text, const Classes::TStrings* Names);

// Values as text --------------------------------------------------------------------------

// False when Index is outside the list; else true and the text form ("" for kinds without one).
bool ClassGetPropStr(const TObject* Obj, int Index, std::string& Text);
// The text form of property P of Obj into Text, as ClassGetPropStr gives it.
void GetPropText(const TObject* Obj, PPropInfo P, std::string& Text);
// As ClassGetPropStr; Name receives the property name cut to MaxLen characters.
bool ClassGetPropNameAndValue(const TObject* Obj, int Index, std::string& Name, std::string& Value, int MaxLen);
// Sets the property from its text form. 0 when the property does not exist; otherwise
// its binary size (plus 4 for a long string).
int ClassSetPropStr(TObject* Obj, int Index, const std::string& Text);
int ClassSetPropStr(TObject* Obj, std::string_view Name, const std::string& Text);

// Methods ---------------------------------------------------------------------------------

bool ClassGetMethod(const TObject* Obj, int Index, TMethod& Method);
bool ClassGetMethod(const TObject* Obj, std::string_view Name, TMethod& Method);
bool ClassSetMethod(TObject* Obj, int Index, const TMethod& Method);
bool ClassSetMethod(TObject* Obj, std::string_view Name, const TMethod& Method);

// Binary form -----------------------------------------------------------------------------

// Writes every property from FirstIndex on; returns the bytes written (0 when FirstIndex
// is out of range).
int ClassWritePropsToStream(const TObject* Obj, int FirstIndex, Classes::TStream& Stream);
// As above in a single write, through Buf: what Buf holds goes out first (a record header
// before its field area), then the properties' bytes, which are appended to Buf. The
// returned count is that of the properties' bytes alone.
int ClassWritePropsToStream(const TObject* Obj, int FirstIndex, Classes::TStream& Stream, std::string& Buf);
// Appends the bytes ClassWritePropsToStream writes to Out; returns their number. When a
// property has no binary form, Out holds the bytes of those before it and the error is
// raised.
int ClassWritePropsToBuffer(const TObject* Obj, int FirstIndex, std::string& Out);
// The same bytes at Out when they fit in its Room bytes (a few of which it may use as
// scratch space past them); -1 when they do not, or a text is read as a copy (no
// GetStrView). A property without a binary form raises.
int ClassWritePropsToMemory(const TObject* Obj, int FirstIndex, uint8_t* Out, std::size_t Room);
// Reads properties from FirstIndex on. After each whole property a positive Limit is
// reduced by its size and reading stops when it falls below 1; a negative Limit reads to
// the end of the list. Returns the bytes consumed (0 when Limit is 0 or FirstIndex is out
// of range).
int ClassReadPropsFromStream(TObject* Obj, int FirstIndex, int Limit, Classes::TStream& Stream);
// As ClassReadPropsFromStream for a caller that has taken the next Len bytes of Stream
// already and holds them at In (a field area in a read buffer): the properties are
// decoded from there in place, what lies past them is read from Stream, and the bytes at
// In not consumed are given back to Stream (a Seek back), so the position, the values set
// and the errors are those of ClassReadPropsFromStream on the whole stream. In must stay
// valid and unchanged until the call returns.
int ClassReadPropsFromMemory(TObject* Obj, int FirstIndex, int Limit, const uint8_t* In, std::size_t Len,
                             Classes::TStream& Stream);
// The sum of the lengths of all long-string properties.
int ClassSumStringLength(const TObject* Obj);
// The stream operations on a file; the written file replaces the old one atomically.
int ClassWritePropsToFile(const TObject* Obj, int FirstIndex, const std::string& FileName);
int ClassReadPropsFromFile(TObject* Obj, int FirstIndex, int Limit, const std::string& FileName);

// INI files ---------------------------------------------------------------------------------

using UtlType::TReadWrite;

// Reads (Read) or writes every published property of Component from FirstIndex on, one
// key per property named as the property, in the section named as the component (its
// class name when the name is empty). The file is FileName, or the program's file name
// when empty, with the extension ".INI". Integers, enumerations (by ordinal) and sets are
// decimal, floats use the current decimal separator, strings are stored as they are;
// other kinds are skipped. Values are cut to 255 characters; an empty text read is
// ignored and an empty value is not written. Nothing happens without a component.
void ClassReadWriteIniFile(Classes::TComponent* Component, int FirstIndex, const std::string& FileName, bool Read);

// Reads or writes one plain variable at VarAddress whose type is given by TypeLetter
// (b c d r g h i w l p s). Without IniFile the program's INI file (WinUtl::FindIniFile) is
// opened for the call and written back when it changed. rwRead leaves the variable
// unchanged when the key is absent; rwWriteFlush does nothing. An unknown letter raises
// System::Exception ("PropUtl.StrToVar invalid PropType" reading, "PropUtl.VarToStr
// invalid PropType" writing). A "p" variable is a zero-terminated array that must hold the
// text read and its terminator; this overload takes it as 256 bytes (a text of at most 255
// characters): use the overload with its capacity where it is known.
void ConfigReadWriteValue(IniFiles::TCustomIniFile* IniFile, UtlType::TReadWrite Direction, const std::string& Section,
                          const std::string& Key, void* VarAddress, char TypeLetter);
// As above for a "p" (or any other letter's) variable whose buffer holds Capacity bytes:
// a "p" text read is cut to Capacity - 1 characters and its terminator.
void ConfigReadWriteValue(IniFiles::TCustomIniFile* IniFile, UtlType::TReadWrite Direction, const std::string& Section,
                          const std::string& Key, void* VarAddress, char TypeLetter, std::size_t Capacity);
// A Boolean as type "b": a value read other than 0 or 1 leaves Var unchanged.
void ConfigReadWriteValue(IniFiles::TCustomIniFile* IniFile, UtlType::TReadWrite Direction, const std::string& Section,
                          const std::string& Key, bool& Var);

}  // namespace vexa::PropUtl
