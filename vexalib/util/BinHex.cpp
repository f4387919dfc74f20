#include "vexalib/util/BinHex.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "vexalib/platform/SysUtils.h"

namespace vexa::BinHex {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr std::size_t MaxText = 255;

[[noreturn]] void RangeError() { throw SysUtils::ERangeError("Range check error"); }

void CheckBit(int32_t Bit, int32_t Limit) {
  if (Bit < 0 || Bit >= Limit) RangeError();
}

int HexValue(char Ch) noexcept {
  if (Ch >= '0' && Ch <= '9') return Ch - '0';
  if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
  if (Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
  return -1;
}

// The 32-bit pattern of a text of hex digits with blanks around it; nothing when the text
// is not that or needs more than 32 bits.
std::optional<uint32_t> ParseHex(std::string_view S) {
  const std::string T = SysUtils::Trim(S);
  if (T.empty()) return std::nullopt;
  uint32_t Value = 0;
  for (char Ch : T) {
    const int D = HexValue(Ch);
    if (D < 0 || (Value >> 28) != 0) return std::nullopt;
    Value = (Value << 4) | static_cast<uint32_t>(D);
  }
  return Value;
}

uint8_t PairToByte(const char* P) {
  std::string Pair(P, 2);
  return hextobyte(Pair);
}

// Decodes every pair of S (a final odd character is ignored) into Out.
std::string DecodePairs(const std::string& S) {
  const std::size_t Pairs = S.size() / 2;
  if (Pairs > MaxText) RangeError();
  std::string Out(Pairs, '\0');
  for (std::size_t I = 0; I < Pairs; ++I) Out[I] = static_cast<char>(PairToByte(S.data() + 2 * I));
  return Out;
}

std::string BytesToHex(const unsigned char* P, std::size_t N) {
  std::string Out(2 * N, '0');
  for (std::size_t I = 0; I < N; ++I) {
    Out[2 * I] = HexDigits[P[I] >> 4];
    Out[2 * I + 1] = HexDigits[P[I] & 0x0F];
  }
  return Out;
}

}  // namespace

bool IsHexChar(char Ch) noexcept { return HexValue(Ch) >= 0; }

std::string ByteToHex(uint8_t B) { return BytesToHex(&B, 1); }

std::string wordtohex(uint16_t W) {
  const unsigned char Bytes[2] = {static_cast<unsigned char>(W >> 8), static_cast<unsigned char>(W)};
  return BytesToHex(Bytes, 2);
}

std::string longtohex(int32_t L) {
  const auto U = static_cast<uint32_t>(L);
  return wordtohex(static_cast<uint16_t>(U >> 16)) + wordtohex(static_cast<uint16_t>(U));
}

uint8_t hextobyte(std::string& H) {
  if (H.size() > 8) H.resize(8);
  H = SysUtils::Trim(H);
  return static_cast<uint8_t>(ParseHex(H).value_or(0));
}

uint16_t hextoword(const std::string& S) { return static_cast<uint16_t>(ParseHex(S).value_or(0)); }

int32_t hextolong(const std::string& S) { return static_cast<int32_t>(ParseHex(S).value_or(0)); }

std::string StringToHex(const std::string& S) {
  if (S.size() > MaxText) RangeError();
  return BytesToHex(reinterpret_cast<const unsigned char*>(S.data()), S.size());
}

std::string HexToString(const std::string& S) { return DecodePairs(S); }

std::string RecToHex(const void* Rec, int32_t Size) {
  if (Size < 0 || Size > static_cast<int32_t>(MaxText)) RangeError();
  if (Size == 0) return std::string();
  return BytesToHex(static_cast<const unsigned char*>(Rec), static_cast<std::size_t>(Size));
}

bool HexToRec(const std::string& S, void* Rec, int32_t Size) {
  if (Size < 0) RangeError();
  const std::string Bytes = DecodePairs(S);
  const std::size_t N = std::min(static_cast<std::size_t>(Size), Bytes.size());
  if (N > 0) std::memcpy(Rec, Bytes.data(), N);
  return true;
}

std::string bin(uint8_t B) { return LongToBin(B, 8); }

std::string LongToBin(int32_t Value, int32_t Count) {
  if (Count < 0 || Count > 32) RangeError();
  if (Count == 0) Count = 32;
  const auto U = static_cast<uint32_t>(Value);
  std::string Out(static_cast<std::size_t>(Count), '0');
  for (int32_t I = 0; I < Count; ++I)
    if ((U >> I) & 1u) Out[static_cast<std::size_t>(Count - 1 - I)] = '1';
  return Out;
}

void SetBit(int32_t Bit, int32_t Value, uint8_t& B) { SetBitInByte(B, Bit, Value == 1); }

bool BitOn(int32_t Bit, uint8_t B) { return GetBitInByte(B, Bit); }

void SetBitInByte(uint8_t& B, int32_t Bit, bool On) {
  CheckBit(Bit, 8);
  const auto Mask = static_cast<uint8_t>(1u << Bit);
  B = On ? static_cast<uint8_t>(B | Mask) : static_cast<uint8_t>(B & ~Mask);
}

bool GetBitInByte(uint8_t B, int32_t Bit) {
  CheckBit(Bit, 8);
  return ((B >> Bit) & 1u) != 0;
}

void SetBitsInByte(uint8_t& B, uint8_t Mask, uint8_t Value) noexcept {
  B = static_cast<uint8_t>((B & ~Mask) | (Value & Mask));
}

void SetBitInByteArray(void* Buf, int32_t Bit, bool On) {
  CheckBit(Bit, 65536);
  SetBitInByte(static_cast<uint8_t*>(Buf)[Bit / 8], Bit % 8, On);
}

bool GetBitInByteArray(const void* Buf, int32_t Bit) {
  CheckBit(Bit, 65536);
  return GetBitInByte(static_cast<const uint8_t*>(Buf)[Bit / 8], Bit % 8);
}

void SetFlag(uint16_t Flag, uint16_t& Flags, bool On) noexcept {
  Flags = On ? static_cast<uint16_t>(Flags | Flag) : static_cast<uint16_t>(Flags & ~Flag);
}

bool IsFlagSet(uint16_t Flags, uint16_t Flag) noexcept { return (Flags & Flag) != 0; }

void ToggleFlag(uint16_t Flag, uint16_t& Flags) noexcept { Flags = static_cast<uint16_t>(Flags ^ Flag); }

}  // namespace vexa::BinHex
