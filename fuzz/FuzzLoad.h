// The body the reader fuzzers share: the input bytes read as a stream of records into a
// fresh lab file object, in the VXF form or (soAsc) the ASC form, record after record until
// the reader reports that none is left. Errors of the library (System::Exception and its
// descendants) are what malformed input must end with; anything else ends the process.
//
// An input that loads without error is written back in the same form and read again: the
// second tree must be the same tree and write the same bytes. In the VXF form the trees
// are equal in every field (but for the data of an object whose data lives in a file of
// its own, which the stream does not carry); in the ASC form every property reads back
// with the same text, except that a float (times included) comes back as its value
// written with six significant digits and stored in its type, and a text as much of each
// of its lines as a 255-character line holds after the indentation and "name=". A reader
// and a writer that disagree, or a comparison that raises, abort with what differs. (In
// the ASC form a tree holding a record ID that a begin line cannot carry, one starting or
// ending with a blank or a control character, is not written back; the writer may refuse
// a tree nested 78 levels or deeper, whose lines no longer fit.)
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::Fuzz {

void FuzzLoad(const uint8_t* Data, std::size_t Size, uint32_t Options);

}  // namespace vexa::Fuzz
