// VXObjASC: the ASC text form of object trees. Every object is a block of lines: its
// record ID and " begin", one "name=value" line per published property (memo fields over
// several lines, each further line after a blank prefix as wide as "name="), its data as
// hex lines inside "Data begin" ... "end" or its children as nested blocks, and "end".
// Two blanks per level; lines end with CR LF and hold at most 255 characters.
//
// The VXF stream operations call this form when soAsc is set in the stream options. The
// reader takes its lines from the stream in large blocks and, when a call returns or
// raises, puts the stream back just after the last line it took. The writer builds its
// lines in a buffer that goes to the stream in large writes. The reader keeps its state (indentation, line
// number, pending line, data-block state, continuation prefix, last field) in the options.
//
// A text field without ffMemo whose value holds line breaks is written like a memo (its
// further lines after the continuation prefix), so that it reads back; its line breaks come
// back as CR LF, as those of a memo do.
//
// A float field that holds infinity or not-a-number is written "INF", "-INF" or "NAN" and
// read back from those texts in either case of letters. A float whose plain six digits
// would not fit on its line (from about 1e240, below about 1e-240) is written in
// scientific notation ("1.23457E300"), which the reader takes like every float text. A
// number beyond the range of a single or double field is invalid float text
// (EConvertError), not infinity. A child block inside a data object is error 4006, and
// so is a body whose "Flags=" line, after its blocks, leaves children in an object that
// holds none; data left in an object that is then no data object is error 4007: neither
// form writes what its object does not hold. A continuation line after a
// field that is not text is error 4027: the field's new text is no complete value. A
// "VXF begin" block is error 4008, as a file object record is in the binary form.
//
// Telling lines apart: a line opens a child block (" begin") or a data block ("Data
// begin") only when no "=" stands before that text, so a property value that holds
// " begin" stays a value. While the last property line of the current object set a text
// field, a line that starts with the continuation prefix continues that field even when it
// reads "end" or contains " begin". Blank lines between and after top-level blocks are
// skipped; a child read into an ofSorted parent goes to its place by sort text once its
// block is read; nesting deeper than a 255-character indentation is error 4017. A data
// block is the whole data of its object: the data stream ends where the block ends. The
// data file of an ofDataInFile object is taken from TStreamOptions::BaseDir (see VXObjVXF).
#pragma once

#include "vexalib/objects/VXObjVXF.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/Streams.h"

namespace vexa::VXObjASC {

// Writes X and its descendants as ASC blocks at Options.Indent; a file object writes the
// blocks of its children. ofNotSaved objects (and with soSelectedOnly unselected children)
// are left out.
void SaveToStream(VXObju::TVXObj* X, Classes::TStream& Stream, VXObjVXF::TStreamOptions& Options);
// Reads the next block of Stream as a new child of P. False with Obj none at the end of
// the stream (blank lines before it are skipped at the top level).
bool LoadFromStream(VXObju::TVXObj* P, Classes::TStream& Stream, VXObjVXF::TStreamOptions& Options,
                    VXObju::TVXObj*& Obj);
// Reads the body of a block (after its begin line) into X, up to and with its end line.
void LoadRecFromStream(VXObju::TVXObj* X, Classes::TStream& Stream, VXObjVXF::TStreamOptions& Options);

// Nothing to do: the VXF stream operations call this form directly. Kept so that callers
// written when the form had to be installed still build.
inline void InstallAscForm() {}

}  // namespace vexa::VXObjASC
