// The body the reader fuzzers share: the input bytes read as a stream of records into a
// fresh lab file object, in the VXF form or (soAsc) the ASC form, record after record until
// the reader reports that none is left. Errors of the library (System::Exception and its
// descendants) are what malformed input must end with; anything else ends the process.
//
// An input that loads without error is written back in the same form and read again: the
// second tree must write the same bytes, and in the VXF form be the same tree. A reader and
// a writer that disagree abort with what differs. (In the ASC form a tree holding a record
// ID that a begin line cannot carry, one starting or ending with a blank or a control
// character, is not written back.)
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::Fuzz {

void FuzzLoad(const uint8_t* Data, std::size_t Size, uint32_t Options);

}  // namespace vexa::Fuzz
