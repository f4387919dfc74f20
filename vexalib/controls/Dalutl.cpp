// Dalutl: conversions, checks and arithmetic of touch IDs.
#include "vexalib/controls/Dalutl.h"

#include <utility>

#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/BinHex.h"
#include "vexalib/util/Compareu.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Msgu.h"

namespace vexa::Dalutl {

namespace {
// Two hex digits for each of the 7 bytes.
constexpr std::size_t cDigits = 14;
}

TTouchIDStr GetTouchIDStr(const TTouchID& ID) {
  std::string s;
  s.reserve(cDigits);
  // The index is signed because the loop ends at -1, which an unsigned one never reaches.
  for (int i = 6; i >= 0; --i) s += BinHex::ByteToHex(ID[static_cast<std::size_t>(i)]);
  return TTouchIDStr(s);
}

void SetTouchIDStr(std::string_view S, TTouchID& ID) {
  // "1A" gets twelve zeros in front; an 18-character text loses its first four characters.
  std::string s = S.size() >= cDigits ? std::string(S.substr(S.size() - cDigits))
                                      : std::string(cDigits - S.size(), '0') + std::string(S);
  for (std::size_t pair = 0; pair < 7; ++pair) {
    std::string digits = s.substr(pair * 2, 2);
    // Pair 0 goes to byte 6 and pair 6, characters 12 and 13, to byte 0.
    ID[6 - pair] = BinHex::hextobyte(digits);
  }
}

bool IsValidTouchIDStr(std::string_view S, bool ShowError) {
  bool valid = !S.empty();
  for (char c : S)
    if (!BinHex::IsHexChar(c)) valid = false;
  if (valid) {
    // The length counts from the first digit that is not 0, so twenty characters ending in a
    // single 1 pass. A text of zeros only has no such digit and is valid too.
    const std::size_t first = S.find_first_not_of('0');
    valid = first == std::string_view::npos || S.size() - first <= cDigits;
  }
  if (!valid && ShowError)
    Msgu::ShowMessage(Links::GetTxt(sInvalidMediumNumber) + " " + std::string(S), Msgu::mkError);
  return valid;
}

bool FixTouchIDStr(std::string_view S, std::string& Out, bool ShowError) {
  // Trimmed before the check, because a blank is not a hex digit and would make the text invalid.
  const std::string s = SysUtils::Trim(std::string(S));
  if (!IsValidTouchIDStr(s, ShowError)) return false;
  TTouchID id{};
  SetTouchIDStr(s, id);
  Out = GetTouchIDStr(id).Str();
  return true;
}

bool IsEmptyTouchID(const TTouchID& ID) noexcept {
  for (uint8_t b : ID)
    if (b != 0) return false;
  return true;
}

int TouchIDCmp(const TTouchID& A, const TTouchID& B) noexcept {
  return Compareu::CompareRec(A.data(), B.data(), static_cast<uint16_t>(A.size()));
}

void TouchIDInc(TTouchID& ID) noexcept {
  // A byte that wraps from FF to 0 carries into the next one; the first byte that does not become
  // 0 ends the loop. Starting at 1 spares the family byte.
  for (std::size_t i = 1; i < ID.size(); ++i)
    if (++ID[i] != 0) return;
}

void TouchIDSwap(TTouchID& A, TTouchID& B) noexcept { std::swap(A, B); }

bool IsMemTouchID(const TTouchID& ID) noexcept { return ID[0] == 12; }

}  // namespace vexa::Dalutl
