// VXRecTyp: the declarations the object framework shares — record IDs and their text
// forms, default file names, the layout of the 40-byte record header, field flags, the
// static description tables a class supplies (TVXRecDesc, TVXFldDesc, TVXFldDescs), the
// stream options of one read or write, and the framework's enumerations.
//
// A record ID is a 32-bit integer holding up to four characters, the first character in
// the lowest byte; unused positions are 0. The description tables are static data of
// their classes: the library never frees them, and the setters of the descriptors write
// into them, so a change is seen by every descriptor that reads the same table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vexalib/platform/System.h"

namespace vexa::VXRecTyp {

// ---------------------------------------------------------------------------------------
// Record IDs

using TVXRecID = int32_t;

// The first min(4, length) characters of AText as the low bytes of a zeroed integer.
constexpr TVXRecID StrToVXRecID(std::string_view AText) noexcept {
  uint32_t id = 0;
  for (std::size_t i = 0; i < AText.size() && i < 4; ++i)
    id |= uint32_t(static_cast<unsigned char>(AText[i])) << (8 * i);
  return static_cast<TVXRecID>(id);
}

constexpr TVXRecID VXFRecID = StrToVXRecID("VXF");  // file objects
constexpr TVXRecID VXRRecID = StrToVXRecID("VXR");  // root objects

// Always 4 characters: the four bytes from the lowest, zero bytes included.
std::string VXRecIDToStr(TVXRecID AID);
// VXRecIDToStr without its last character when that is zero (only one is removed).
std::string VXRecIDToStrStrip(TVXRecID AID);
// "." followed by the first 3 characters of VXRecIDToStrStrip.
std::string VXRecDefFileExt(TVXRecID AID);
// VXRecIDToStrStrip followed by VXRecDefFileExt: SMP.SMP for SMP.
std::string VXRecDefFileName(TVXRecID AID);

// ---------------------------------------------------------------------------------------
// The record header: the first 40 bytes of every record block, little-endian.

constexpr int VXRecHeaderLen = 40;
constexpr int rhRecID = 0;        // 4 bytes: record ID
constexpr int rhRecLen = 4;       // 4 bytes: 40 plus the class's storage
constexpr int rhFlags = 8;        // 4 bytes: object flags
constexpr int rhCreateTime = 12;  // 8 bytes: date-time (double)
constexpr int rhChangeTime = 20;  // 8 bytes: date-time (double)
constexpr int rhDataLen = 28;     // 4 bytes: length of the data or child records in a file
constexpr int rhFieldsLen = 32;   // 4 bytes: 40 plus the length of the field area in a file
constexpr int rhOptions = 36;     // 4 bytes: a value for the application
constexpr int rhRecName = 40;     // the record name of ofHasRecName classes: a short text

// ---------------------------------------------------------------------------------------
// Field flags (TVXFldDesc::Flags). Other bits have no meaning to the library.

constexpr uint32_t ffEnabled = 0x0001;       // enabled; no editor in user mode otherwise
constexpr uint32_t ffHidden = 0x0002;        // left out of the named field lists
constexpr uint32_t ffFileName = 0x0004;      // a file name, stored relative to DefDir
constexpr uint32_t ffFileDateTime = 0x0008;  // a packed file date-time number
constexpr uint32_t ffVXEnum = 0x0010;        // values are the names of another object's children
constexpr uint32_t ffMemo = 0x0040;          // multi-line text
constexpr uint32_t ffMethod = 0x0080;        // an action (event) shown as a button
constexpr uint32_t ffDir = 0x0400;           // a directory
constexpr uint32_t ffSortField = 0x0800;     // setting the value re-sorts the owner's children
constexpr uint32_t ffPrint = 0x1000;         // printed with the object
constexpr uint32_t ffPrintFoot = 0x2000;     // printed also in the footer

// ---------------------------------------------------------------------------------------
// Enumerations

VX_ENUM(TVXBrowseMode, bmShort, bmFull)
VX_ENUM(TUserMode, umSysop, umUser)
VX_ENUM(TColorType, ctPen, ctBrush)
// Declared for the application; the library does not use it.
VX_ENUM(TOpenMode, omCreate, omRead, omReadOnly, omCreateTemplate)
VX_ENUM(TVXObjGridOption, ogEditDisabled, ogAlwaysShowEditor, ogInternalValuesEnabled, ogAllDetails,
        ogAutoSizeBrowseCols, ogColumnSortEnabled, ogFocusSelectedEnabled)
using TVXObjGridOptions = System::TSet<TVXObjGridOption>;
VX_ENUM(TVXObjMenuItem, omHeader, omFocused, omGridOptions, omCopy, omPaste, omCopySelected,
        omDeleteSelected, omDeleteAll, omSort, omChildAdd, omChildInsert, omChildDelete,
        omChildFileSelect, omPrintOptions, omPrint)
using TVXObjMenuItems = System::TSet<TVXObjMenuItem>;

// ---------------------------------------------------------------------------------------
// Static description tables

// A colour as the graphics layer keeps it ($00BBGGRR).
using TColor = int32_t;
// The two colours of one enumeration value, indexed by TColorType.
using TVXFldColor = std::array<TColor, 2>;

// The static description of one field. Texts are translated when the descriptors use them.
struct TVXFldDesc {
  std::string Caption{};
  std::string Hint{};
  int32_t EditWidth = 0;    // 0 = default
  int32_t BrowseWidth = 0;  // 0 = default; also the significant digits of scaled user text
  uint32_t Flags = 0;       // ff... bits
  float UserCoef = 0;       // stored value / UserCoef = user value; 0 = no scaling
  int32_t NumDec = 0;       // decimals of the scaled user value; 0 = shortest form
  TVXRecID ValuesSourceRecID = 0;  // kind of the values source of a vexa enumeration; 0 = any
  int32_t ColorCount = 0;
  const TVXFldColor* Colors = nullptr;  // ColorCount entries, one per enumeration value
  std::string Filter{};                   // file-dialog filter: description|pattern|...
  int32_t Reserved[4] = {0, 0, 0, 0};
  std::string DefDir{};
  std::string StripPrefix{};  // prefix of enumeration value names hidden from the user
  std::string EditMask{};
};

// Indexed by field index; field 0 is the property after ChangeTime.
constexpr int VXMaxFldDescs = 128;
using TVXFldDescs = std::array<TVXFldDesc, VXMaxFldDescs>;

// The static description of one record kind (one object class).
struct TVXRecDesc {
  std::string Caption{};
  std::string Reserved1{};
  const TVXRecID* ChildRecIDs = nullptr;  // the permitted child kinds
  int32_t ChildRecIDCount = 0;
  int32_t Reserved2 = 0;
  TVXFldDescs* FldDescs = nullptr;  // or none
  uint32_t Flags = 0;               // default object flags, OR-ed into every new object's
  std::string Reserved3{};
  std::string EditFields{};         // field names separated by ","; empty = all fields
  std::string BrowseFields{};       // likewise
  std::string MenuFields{};         // likewise
  std::string BrowseChildRecIDs{};  // record IDs of the children the browser shows
  std::string NameProp{};           // the field that names an object in object paths
  std::string Reserved4{};
  std::string DefDir{};
  std::string OpenFilter{};
  std::string SaveFilter{};
};

// ---------------------------------------------------------------------------------------
// Stream options: the state of one read or write, zeroed by the caller before the first call.

constexpr uint32_t soAscText = 0x01;       // the ASC text form
constexpr uint32_t soSelectedOnly = 0x02;  // write only the children that carry ofSelected

struct TStreamOptions {
  uint32_t Options = 0;
  System::ShortString<255> Indent{};
  int32_t LineNo = 0;
  System::ShortString<255> PendingLine{};
  bool InData = false;
  System::ShortString<255> ContPrefix{};
  System::ShortString<255> LastField{};
};

}  // namespace vexa::VXRecTyp
