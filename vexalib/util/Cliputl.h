// Cliputl: a stream's bytes on the clipboard and back, in a length-prefixed block.
//
// A block of the plain-text format (CF_TEXT) is the stream's bytes followed by four zero
// bytes; read back, it gives the bytes before the first zero. A block of any other format
// is a 4-byte little-endian length N followed by the N bytes. A block read from the
// clipboard is outside input: one shorter than 4 bytes, or whose length says more than
// the block holds after it, is refused with ERROR_INVALID_DATA and never read past.
#pragma once

#include <cstdint>

#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/Streams.h"

namespace vexa::Cliputl {

// The result for a format the clipboard does not hold.
constexpr int32_t DV_E_CLIPFORMAT = static_cast<int32_t>(0x8004006Au);

// Puts the whole of Stream (from position 0) on the clipboard as Format. Returns 0 or the
// platform error code (ERROR_INVALID_PARAMETER for no stream, ERROR_READ_FAULT when the
// stream cannot be read, ERROR_NOT_ENOUGH_MEMORY for a stream the block cannot hold).
int32_t StreamToClip(Clipbrd::TClipboardFormat Format, Classes::TStream* Stream);

// Replaces the contents of Stream with the Format block's data, position 0 afterwards.
// Returns 0, DV_E_CLIPFORMAT when the clipboard does not hold Format, ERROR_INVALID_DATA
// for a malformed block (Stream untouched), or the platform error code of a stream that
// cannot be written.
int32_t ClipToStream(Clipbrd::TClipboardFormat Format, Classes::TStream* Stream);

}  // namespace vexa::Cliputl
