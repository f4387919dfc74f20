// BinHex: hexadecimal and binary text, single bits of bytes and byte arrays, 16-bit flags.
//
// Hex digits are written upper case and read in either case. Bit 0 is the least
// significant bit. The text functions keep to 255 characters (255 pairs when decoding),
// and the bit functions to their bit ranges: beyond that they raise
// SysUtils::ERangeError "Range check error" and change nothing.
//
// hextobyte, hextoword and hextolong read a text of hex digits (blanks and control
// characters around it are ignored, no sign) and cut the value to their width; any other
// text, the empty one included, reads as 0, and so does a value of more than 32 bits.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::BinHex {

// True for 0..9, A..F, a..f.
bool IsHexChar(char Ch) noexcept;

// Two digits ("0A").
std::string ByteToHex(uint8_t B);
// Four digits.
std::string wordtohex(uint16_t W);
// Eight digits: the high half, then the low half.
std::string longtohex(int32_t L);

// H is cut to 8 characters and trimmed (in place); its digits give the low 8 bits of the
// value, 0 when H is not a hex number.
uint8_t hextobyte(std::string& H);
// The low 16 bits of the hex number S, 0 when S is not one.
uint16_t hextoword(const std::string& S);
// The hex number S as a 32-bit pattern ("FFFFFFFF" is -1), 0 when S is not one.
int32_t hextolong(const std::string& S);

// Two digits for each character of S (at most 255 characters).
std::string StringToHex(const std::string& S);
// One character for each pair of characters of S, decoded with hextobyte (a pair that is
// not hex gives character 0); a final odd character is ignored. At most 255 pairs.
std::string HexToString(const std::string& S);
// StringToHex of the first Size (0..255) bytes at Rec.
std::string RecToHex(const void* Rec, int32_t Size);
// Decodes S as HexToString does and copies min(Size, decoded length) bytes to the start
// of Rec; the rest of Rec is untouched. Size must not be negative. Returns true.
bool HexToRec(const std::string& S, void* Rec, int32_t Size);

// Eight characters "0"/"1", most significant bit first.
std::string bin(uint8_t B);
// The low Count (0..32, 0 meaning 32) bits of Value as "0"/"1", most significant first.
std::string LongToBin(int32_t Value, int32_t Count);

// Sets bit Bit (0..7) of B when Value is 1, clears it for any other Value.
void SetBit(int32_t Bit, int32_t Value, uint8_t& B);
// True when bit Bit (0..7) of B is set (bit first).
bool BitOn(int32_t Bit, uint8_t B);
// Sets or clears bit Bit (0..7) of B.
void SetBitInByte(uint8_t& B, int32_t Bit, bool On);
// True when bit Bit (0..7) of B is set (byte first).
bool GetBitInByte(uint8_t B, int32_t Bit);
// B becomes (B and not Mask) or (Value and Mask).
void SetBitsInByte(uint8_t& B, uint8_t Mask, uint8_t Value) noexcept;

// Bit Bit (0..65535) of the byte array Buf: byte Bit div 8, bit Bit mod 8. Buf must hold
// that byte.
void SetBitInByteArray(void* Buf, int32_t Bit, bool On);
bool GetBitInByteArray(const void* Buf, int32_t Bit);

// Flags or-ed with Flag (On) or and-ed with its complement.
void SetFlag(uint16_t Flag, uint16_t& Flags, bool On) noexcept;
// True when any bit of Flag is set in Flags.
bool IsFlagSet(uint16_t Flags, uint16_t Flag) noexcept;
// Flags xor Flag.
void ToggleFlag(uint16_t Flag, uint16_t& Flags) noexcept;

}  // namespace vexa::BinHex
