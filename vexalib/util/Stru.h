// Stru: text helpers of the library: integers and reals as text and back, padding,
// cutting, trimming and case, and the word, field and substring scanners.
//
// Positions are 1-based; 0 means "not found" or "scan finished". Every scanner that
// takes a position by reference either moves it on or sets it to 0, so a loop
// `while (Pos != 0)` over it always ends.
//
// Number text uses "." as the decimal point, whatever the format settings, except
// FloatToRoundStr, which writes the process-wide FormatSettings.DecimalSeparator.
// Integer syntax: optional leading blanks, an optional sign, then decimal digits or "$"
// and hex digits (either case), nothing after; decimal text must fit a signed 32-bit
// value, hex text at most 32 bits (read as the two's complement bit pattern, so
// "$FFFFFFFF" is -1). Real syntax: optional leading blanks, optional sign, digits with
// an optional "." (at least one digit in all), optionally "E"/"e", an optional sign
// and exponent digits, nothing after.
//
// Widths and counts documented as 0..255 are clamped into that range.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/util/UtlType.h"

namespace vexa::Stru {

using UtlType::SetOfChar;

// ---- Integers and text

// Decimal text, no padding ("-12").
std::string IntToStr(int32_t Value);
// Width > 0: right-aligned with blanks in Width characters (longer text is not cut).
std::string IntToString(int32_t Value, int Width);
std::string IToS(int32_t Value, int Width);
// IntToString with Width 0..255, every leading blank turned into "0": (-5, 4) -> "00-5".
std::string IToZS(int32_t Value, int Width);
// S read as an integer; 0 when it is not a valid integer.
int32_t StrToInt(const std::string& S);
// True when S reads as a finite real; "" is not a number.
bool IsNumber(const std::string& S);

// ---- Reals and text

// Fixed-point text with Decimals (0..255) digits after ".", no point for 0 decimals,
// right-aligned in Width (0..255) characters. Padding stops at 20 characters; the
// number itself is never cut. Rounds the exact binary value to the nearest, ties to
// even. A value that rounds to zero has no "-".
std::string RToS(long double X, int Width, int Decimals);
// Width > 0: RToS. Width <= 0: the platform's default scientific text
// (" 1.50000000000000E+0123", 23 characters, never cut).
std::string RealToString(long double X, int Width, int Decimals);
// S read as a real; 0 for text that is not a number. Out of range: +-HUGE_VAL or 0.
double SToR(const std::string& S);
double StringToReal(const std::string& S);
// X rounded to Precision (1..18) significant digits, in plain notation with the current
// decimal separator; "0" when MaxIntDigits <> 0 and X has more integer digits than that.
// Infinite and not-a-number values give "INF", "-INF" and "NAN".
std::string FloatToRoundStr(long double X, int Precision, int MaxIntDigits);

// ---- Padding, cutting and case

// N copies of C; "" for N <= 0.
std::string RepeatChar(char C, int N);
// Cut to Len or filled with blanks on the right up to Len.
std::string Pad(const std::string& S, int Len);
// Filled with blanks in front up to Len, or its LAST Len characters.
std::string Lpad(const std::string& S, int Len);
// Pad with Len 0..255.
std::string AdjustWidth(const std::string& S, int Len);
// The first Count (0..255) characters.
std::string Left(const std::string& S, int Count);
// The last Count characters.
std::string Right(const std::string& S, int Count);
// "0" in front until the length is at least Len.
std::string LZero(const std::string& S, int Len);
// "0" appended until the length is at least Len (0..255).
std::string RZero(const std::string& S, int Len);
// Trimmed of control characters and blanks, then centred in Width; an odd surplus blank
// goes to the right. Not cut when longer.
std::string Center(const std::string& S, int Width);
// Kind 0 Pad, 1 Lpad, 2 Center, 3 Right, 4 Left, 5 LZero, 6 RZero; else S.
std::string PadString(int Kind, const std::string& S, int Count);
// Without leading / trailing blanks (character 32 only).
std::string LTrim(const std::string& S);
std::string RTrim(const std::string& S);
// Without leading "0" characters ("000" -> "").
std::string TrimLZero(const std::string& S);
// a..z to A..Z, every other byte unchanged.
std::string USUppcase(const std::string& S);
// Kind 0 trim control characters and blanks at both ends, 1 LTrim, 2 RTrim,
// 3 TrimLZero, 4 USUppcase; else S.
std::string FixString(int Kind, const std::string& S);
// Every "~" removed.
std::string DelTilde(const std::string& S);
// A blank before every character that is not a lower-case ASCII letter and follows one:
// "InjVol2" -> "Inj Vol 2".
std::string InsertSpacesIntoMultiWordName(const std::string& S);
// Every occurrence of Find, left to right without overlap, replaced by With; replaced
// text is not scanned again. An empty Find changes nothing.
std::string Replace(const std::string& Find, const std::string& With, const std::string& S);

// ---- Searching and words

// Position of the last C in S, 0 when absent.
int RPos(char C, const std::string& S);
// Position of the first C in S, Length(S) + 1 when absent.
int endpos(char C, const std::string& S);
// Next word of S at Pos, skipping the delimiters before it. Forward, Pos ends on the
// delimiter after the word; backward, on the one before it; 0 at the string's edge.
// When only delimiters remain the result is "" and Pos 0.
std::string FindWord(const SetOfChar& Delims, const std::string& S, int& Pos, bool Forward);
// The field from Pos up to the next Delim (which is dropped); Pos ends on the character
// beyond the delimiter, 0 when it left the string.
std::string FSubs(char Delim, const std::string& S, int& Pos, bool Forward);
// FSubs, then the first blank-separated word of that field (both directions).
std::string FiWo(char Delim, const std::string& S, int& Pos, bool Forward);
// Position of Sub in S from Pos: forward the first occurrence at or after Pos (Pos moves
// behind it), backward the right-most one ending at or before Pos (Pos moves in front of
// it); 0 and Pos 0 when there is none or Sub is empty.
int pospos(const std::string& Sub, const std::string& S, int& Pos, bool Forward);
// Deletes the characters of Chars from S: forward from Pos to the end, backward from Pos
// down to 1 (Pos is clamped into 1..Length(S)).
void IgnoreChars(const SetOfChar& Chars, std::string& S, int Pos, bool Forward);

}  // namespace vexa::Stru
