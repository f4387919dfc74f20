// VXObjVXF: the VXF binary form of a tree of objects in a stream. A VXF stream is a plain
// sequence of records without a header of its own; each record is the object's 40-byte
// record header, its field area (FieldsLen - 40 bytes, the fields in property order in
// their binary form) and its data part (DataLen bytes: the data stream of a data object or
// the complete records of the children). A file holds the records of the file object's
// children; the file object itself is not written.
//
// Invariants of what is written: every DataLen equals the bytes that follow the field area
// of its record, counted with the same filter the writer uses (ofNotSaved objects and,
// with soSelectedOnly, unselected children are neither written nor counted); every
// FieldsLen is 40 plus the bytes of the field area that follows.
//
// Reading never trusts a length: no stored RecLen, FieldsLen, DataLen or long-text length
// makes the reader take more memory than the bytes the record still has; a record that
// runs past the end of the stream raises the stream's read error, and children that do not
// end exactly where their parent's data part ends raise error 4009 (so does nesting deeper
// than 1000 levels). After the class's fields the reader goes on at offset FieldsLen of the
// record, so a field area written by a newer class, or by a kind the factory makes as a
// plain object, is skipped. A child read into an ofSorted parent is moved to its place by
// sort text once its record is read (equal texts keep their file order). The file of an
// ofDataInFile record is named by the record itself: a name that is absolute or climbs
// out with ".." is error 4016; it is taken from the directory of the file being read
// (TStreamOptions::BaseDir). The data part of such a record holds the bytes of that file:
// reading writes them to the file and cuts it there, so that what is read equals what was
// written; a record without a data part leaves the file as it is. A stream that ends
// within the first 8 bytes of a record is a read error like any other cut record.
//
// With soAsc in the options the same operations read and write the ASC text form
// (VXObjASC), which they call directly.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/Streams.h"

namespace vexa::VXObjVXF {

// Option bits of TStreamOptions::Options.
constexpr uint32_t soAsc = 0x01;           // the ASC text form
constexpr uint32_t soSelectedOnly = 0x02;  // only the children that carry ofSelected

// The state of one read or write; zeroed before the first call and passed to every nested
// call of the same read or write. The text fields carry the state of the ASC form.
struct TStreamOptions {
  uint32_t Options = 0;
  std::string Indent;       // current indentation of the ASC form (up to 255 characters)
  int32_t LineNo = 0;       // ASC lines read
  std::string PendingLine;  // a line read ahead by the ASC reader
  bool InData = false;      // inside an ASC data block
  std::string ContPrefix;   // continuation prefix of the last ASC field line
  std::string LastField;    // name of the last ASC field set
  // The directory the data files of ofDataInFile records are taken from, with its trailing
  // separator; empty for the current directory. LoadFromFile sets it to the directory of
  // the file it reads.
  std::string BaseDir;
};

// Writes X and its descendants. A file object (VXF) writes its children and then cuts the
// stream at the position reached. Objects with ofNotSaved are not written. FieldsLen of
// every written object is counted on the way. The records go out in blocks of about
// 1 MiB; a record with children whose header went out before them gets its DataLen
// written over afterwards, so the stream must be able to seek back (every stream but a
// handle stream on a pipe).
void SaveToStream(VXObju::TVXObj* X, Classes::TStream& Stream, TStreamOptions& Options);

// Reads the next record of Stream as a new child of P (made by P's Add, then moved to its
// place by sort text when P has ofSorted). False with Obj none when no record is left: at
// the end of the stream, at a zero record ID or with fewer than 8 bytes left.
bool LoadFromStream(VXObju::TVXObj* P, Classes::TStream& Stream, TStreamOptions& Options, VXObju::TVXObj*& Obj);

// Binds the data stream of X, an ofDataInFile data object being read, to its file:
// Options.BaseDir + the record name, opened for reading and writing. Error 4016
// "DataStreamInit" when the name is empty, absolute or has a ".." part. With MustExist
// false a missing file binds nothing; otherwise it is the platform's open error.
void DataFileInit(VXObju::TVXObj* X, const TStreamOptions& Options, bool MustExist);

// Reads the rest of a record (after its record ID and RecLen) into X, with its data part
// or children. Error 4008 for a file object.
void LoadRecFromStream(VXObju::TVXObj* X, Classes::TStream& Stream, TStreamOptions& Options);

}  // namespace vexa::VXObjVXF
