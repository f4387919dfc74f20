// Dalutl: touch IDs, the 7-byte identifiers of contact memory buttons, in their binary
// and text forms.
//
// Byte 0 of a TTouchID is the family byte (12 marks a memory button). The text form has
// 14 upper-case hex digits: bytes 6 down to 0, two digits each, so the family byte comes
// last ({0x1A, 0, 0, 0, 0, 0, 0} is "0000000000001A"). Typed text may be shorter (zeros
// are put in front) or carry leading zeros beyond 14 digits; it is a valid ID only while
// at most 14 digits remain once the leading zeros are gone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vexalib/platform/System.h"

namespace vexa::Dalutl {

using TTouchID = std::array<uint8_t, 7>;
// The 14-digit text form.
using TTouchIDStr = System::ShortString<14>;
using TMediumIDStr = System::ShortString<16>;

// The text of the error shown for a text that is no touch ID (S follows after a blank).
inline constexpr const char* sInvalidMediumNumber = "Nesmyslné èíslo média";

// The 14-digit text form: "0000000000001A" for byte 0 = 0x1A and the rest zero.
TTouchIDStr GetTouchIDStr(const TTouchID& ID);
// Reads the last 14 characters of S (a shorter S gets zeros in front): the first pair of
// digits is byte 6, the last byte 0; a pair that is no hex number gives 0.
void SetTouchIDStr(std::string_view S, TTouchID& ID);
// True when S is not empty, holds hex digits only and has at most 14 digits once its
// leading zeros are removed. Otherwise false; with ShowError the error
// sInvalidMediumNumber + " " + S is shown (Msgu::ShowMessage, an error box).
bool IsValidTouchIDStr(std::string_view S, bool ShowError);
// Trims S; when valid, Out becomes its 14-digit form and the result is true. Otherwise
// false (Out unchanged), with the error of IsValidTouchIDStr when ShowError.
bool FixTouchIDStr(std::string_view S, std::string& Out, bool ShowError);
// All seven bytes zero.
bool IsEmptyTouchID(const TTouchID& ID) noexcept;
// -1, 0 or 1, the last byte deciding first (Compareu::CompareRec of 7 bytes).
int TouchIDCmp(const TTouchID& A, const TTouchID& B) noexcept;
// Adds 1 to bytes 1..6 as a little-endian counter (it wraps from all FF to 0); byte 0
// stays: (0C FF FF 00 00 00 00) gives (0C 00 00 01 00 00 00).
void TouchIDInc(TTouchID& ID) noexcept;
void TouchIDSwap(TTouchID& A, TTouchID& B) noexcept;
// The family byte is 12.
bool IsMemTouchID(const TTouchID& ID) noexcept;

}  // namespace vexa::Dalutl
