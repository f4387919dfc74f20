// SysUtils: the platform's exception classes, format settings, text and number
// conversion. Number and date text always follows the process-wide FormatSettings,
// never the C locale.
//
// Floats are long double (the 80-bit extended type): their text carries at most 18
// significant digits, taken from the exactly rounded decimal expansion and then rounded
// half away from zero to the digits asked for. A value that rounds to zero prints without
// a minus sign.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "vexalib/platform/System.h"

namespace vexa::SysUtils {

using System::Exception;

VX_EXCEPTION(EConvertError, Exception);
VX_EXCEPTION(ERangeError, Exception);
VX_EXCEPTION(EIntError, Exception);
VX_EXCEPTION(EMathError, Exception);
VX_EXCEPTION(EInvalidOp, EMathError);
VX_EXCEPTION(EListError, Exception);
VX_EXCEPTION(EStreamError, Exception);
VX_EXCEPTION(EReadError, EStreamError);
VX_EXCEPTION(EWriteError, EStreamError);
VX_EXCEPTION(EFOpenError, EStreamError);
VX_EXCEPTION(EFCreateError, EStreamError);
VX_EXCEPTION(EStringListError, EListError);
VX_EXCEPTION(EComponentError, Exception);
VX_EXCEPTION(EAbort, Exception);
VX_EXCEPTION(EOutOfMemory, Exception);
VX_EXCEPTION(EInvalidOperation, Exception);
VX_EXCEPTION(EThread, Exception);
VX_EXCEPTION(EClassNotFound, Exception);

// An input/output failure with the platform's error code (2 file not found, ...).
class EInOutError : public Exception {
 public:
  EInOutError(std::string AMessage, int AErrorCode) : Exception(std::move(AMessage)), ErrorCode(AErrorCode) {}
  const char* ClassName() const noexcept override { return "EInOutError"; }
  int ErrorCode;
};

// A failed operating-system call with the platform's error code.
class EOSError : public Exception {
 public:
  EOSError(std::string AMessage, int AErrorCode) : Exception(std::move(AMessage)), ErrorCode(AErrorCode) {}
  const char* ClassName() const noexcept override { return "EOSError"; }
  int ErrorCode;
};

// ---------------------------------------------------------------------------------------
// Format settings

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// The process-wide format settings that number and date text follows.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dd mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
  std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // Money text (ffCurrency, %m): the symbol, its place for positive values (0 "$1",
  // 1 "1$", 2 "$ 1", 3 "1 $"), the layout of negative values (0 "($1)", 1 "-$1", 2 "$-1",
  // 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-",
  // 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)") and the default decimals.
  std::string CurrencyString = "$";
  uint8_t CurrencyFormat = 0;
  uint8_t NegCurrFormat = 0;
  uint8_t CurrencyDecimals = 2;
};

// The one settings object of the process (main thread; change it only at start-up or in tests).
extern TFormatSettings FormatSettings;

// Raises EAbort with no message: the silent exception.
[[noreturn]] void Abort();

// The platform's beep: the bell on standard error when that is a terminal, and counted,
// so that a test can see that it sounded.
void Beep();
int BeepCount() noexcept;

// ---------------------------------------------------------------------------------------
// Case, comparison and trimming (ASCII case only)

std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
// <0, 0, >0 by byte value.
int CompareStr(std::string_view S1, std::string_view S2) noexcept;
// <0, 0, >0 ignoring ASCII case.
int CompareText(std::string_view S1, std::string_view S2) noexcept;
bool SameText(std::string_view S1, std::string_view S2) noexcept;
// Removes leading and trailing characters up to and including the blank (control characters too).
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);

// ---------------------------------------------------------------------------------------
// Small string helpers (positions 1-based, 0 = not found; out-of-range arguments are
// clipped, never an error)

std::string StringOfChar(char C, int Count);
char UpCase(char C) noexcept;
// 'text' with each ' doubled.
std::string QuotedStr(std::string_view S);
// S between AQuote characters, each AQuote inside doubled.
std::string AnsiQuotedStr(std::string_view S, char AQuote);
// When S starts with AQuote: the text up to the closing quote with doubled quotes made
// single (all the rest when the closing quote is missing). Otherwise S unchanged.
std::string AnsiDequotedStr(std::string_view S, char AQuote);

VX_ENUM(TReplaceFlag, rfReplaceAll, rfIgnoreCase)
using TReplaceFlags = System::TSet<TReplaceFlag>;
// Replaces the first (rfReplaceAll: every) occurrence of OldPattern; rfIgnoreCase
// compares ASCII case-insensitively. An empty OldPattern replaces nothing.
std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags = {});

// The position of SubStr in S from Offset on; 0 when not found or SubStr is empty.
int Pos(std::string_view SubStr, std::string_view S, int Offset = 1) noexcept;
int Pos(char C, std::string_view S, int Offset = 1) noexcept;
// Count characters from Index; Index below 1 counts as 1.
std::string Copy(std::string_view S, int Index, int Count);
// Removes Count characters from Index; nothing when Index is outside S.
void Delete(std::string& S, int Index, int Count);
// Inserts Source before position Index (below 1: at the start, past the end: appended).
void Insert(std::string_view Source, std::string& S, int Index);
// True when the character at Index is one of Delimiters.
bool IsDelimiter(std::string_view Delimiters, std::string_view S, int Index) noexcept;
// The position of the last character of S that is one of Delimiters, or 0.
int LastDelimiter(std::string_view Delimiters, std::string_view S) noexcept;

VX_ENUM(TTextLineBreakStyle, tlbsLF, tlbsCRLF)
// Turns every line break (CR LF, lone CR, lone LF) into the style's break.
std::string AdjustLineBreaks(std::string_view S, TTextLineBreakStyle Style = tlbsCRLF);
// True when the first Length bytes are equal.
bool CompareMem(const void* P1, const void* P2, std::size_t Length) noexcept;

// ---------------------------------------------------------------------------------------
// Integer text

std::string IntToStr(int Value);
std::string IntToStr(long Value);
std::string IntToStr(long long Value);
std::string IntToStr(unsigned Value);
std::string IntToStr(unsigned long Value);
std::string IntToStr(unsigned long long Value);
// Upper-case hex of the value's bits, at least Digits digits: 32-bit values give at most
// 8 digits (IntToHex(-1, 2) = "FFFFFFFF"), 64-bit values at most 16.
std::string IntToHex(int Value, int Digits);
std::string IntToHex(long Value, int Digits);
std::string IntToHex(long long Value, int Digits);
std::string IntToHex(unsigned Value, int Digits);
std::string IntToHex(unsigned long Value, int Digits);
std::string IntToHex(unsigned long long Value, int Digits);

// Integer text: leading blanks, an optional sign, then decimal digits or hex digits after
// '$' or "0x"; nothing may follow. Hex gives the bit pattern ("$FFFFFFFF" = -1). Invalid
// text or a value out of range raises EConvertError "'S' is not a valid integer value".
int32_t StrToInt(std::string_view S);
int64_t StrToInt64(std::string_view S);
int32_t StrToIntDef(std::string_view S, int32_t Default);
int64_t StrToInt64Def(std::string_view S, int64_t Default);
bool TryStrToInt(std::string_view S, int32_t& Value);
bool TryStrToInt64(std::string_view S, int64_t& Value);

// ---------------------------------------------------------------------------------------
// Float text

VX_ENUM(TFloatFormat, ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency)

// FloatToStrF(Value, ffGeneral, 15, 0): "0.1", "1E20", "1E-7", "NAN", "INF", "-INF".
std::string FloatToStr(long double Value);
std::string FloatToStr(long double Value, const TFormatSettings& AFormatSettings);
// Precision (significant digits) is clamped to 1..18.
//  ffGeneral: the shortest form with at most Precision digits; scientific ("1.5E20",
//    "1E-5", exponent of at least Digits (0..4) digits, sign only when negative) when the
//    integer part needs more than Precision digits or the value is below 0.0001.
//  ffExponent: "d.dddE+xx", Precision digits, exponent of at least Digits (0..4) digits.
//  ffFixed: Digits (0..18) decimals, at most Precision significant digits (the rest
//    zeros); ffGeneral when the integer part needs more than Precision digits.
//  ffNumber: ffFixed with thousand separators. ffCurrency: ffNumber laid out with the
//    currency settings.
std::string FloatToStrF(long double Value, TFloatFormat AFormat, int Precision, int Digits);
std::string FloatToStrF(long double Value, TFloatFormat AFormat, int Precision, int Digits,
                        const TFormatSettings& AFormatSettings);
// Formats with a picture: '0' digit, '#' optional digit, '.' decimal separator, ','
// thousand separators, E+ E- e+ e- with up to four '0's: scientific, '...' and "..."
// literal text, other characters as they are; up to three sections positive;negative;zero
// separated by ';'. The negative section carries its own sign; an empty or missing section
// falls back to the first. A value that rounds to zero takes the zero section. Values
// whose integer part needs more than 18 digits, NaN and infinities give FloatToStr.
std::string FormatFloat(std::string_view AFormat, long double Value);
std::string FormatFloat(std::string_view AFormat, long double Value, const TFormatSettings& AFormatSettings);

// Float text: blanks around, an optional sign, digits with the decimal separator (not
// '.' unless it is the separator), an optional exponent E[+|-]digits. Invalid text or a
// value out of the long double range raises EConvertError "'S' is not a valid floating
// point value".
long double StrToFloat(std::string_view S);
long double StrToFloat(std::string_view S, const TFormatSettings& AFormatSettings);
long double StrToFloatDef(std::string_view S, long double Default);
bool TryStrToFloat(std::string_view S, long double& Value);
bool TryStrToFloat(std::string_view S, double& Value);
bool TryStrToFloat(std::string_view S, long double& Value, const TFormatSettings& AFormatSettings);

// The run-time's text of a real written without width: blank or '-', one digit, '.',
// 14 digits, 'E', sign and 4 exponent digits: " 1.50000000000000E+0000". Always '.'.
std::string RealToStrDefault(long double Value);
// Str(Value:Width:Decimals): with Decimals >= 0 fixed text with that many decimals (no
// point for 0), with Decimals < 0 the scientific form above with Width - 9 decimals (1 to
// 17); right-aligned to Width. Always '.'.
std::string StrReal(long double Value, int Width, int Decimals);

// To the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4). NaN and values outside
// int64 raise EInvalidOp (as does Trunc).
int64_t Round(long double X);
// Towards zero.
int64_t Trunc(long double X);
// The fraction, with the sign of X.
long double Frac(long double X) noexcept;
// The integer part as a float, towards zero.
long double Int(long double X) noexcept;

// ---------------------------------------------------------------------------------------
// Format

// One argument of Format, kept by value or by reference to the caller's text (the text
// must outlive the call, as it does for arguments of a call expression).
struct TVarRec {
  enum TVType : uint8_t { vtInteger, vtInt64, vtUInt64, vtExtended, vtString, vtChar, vtPointer };

  TVarRec(int V) noexcept : VType(vtInteger), VInteger(V) {}
  TVarRec(long V) noexcept : VType(vtInt64), VInt64(V) {}
  TVarRec(long long V) noexcept : VType(vtInt64), VInt64(V) {}
  TVarRec(unsigned V) noexcept : VType(vtInt64), VInt64(V) {}
  TVarRec(unsigned long V) noexcept : VType(vtUInt64), VUInt64(V) {}
  TVarRec(unsigned long long V) noexcept : VType(vtUInt64), VUInt64(V) {}
  TVarRec(float V) noexcept : VType(vtExtended), VExtended(V) {}
  TVarRec(double V) noexcept : VType(vtExtended), VExtended(V) {}
  TVarRec(long double V) noexcept : VType(vtExtended), VExtended(V) {}
  TVarRec(char V) noexcept : VType(vtChar), VChar(V) {}
  TVarRec(const char* V) noexcept : VType(vtString), VString{V ? V : "", V ? std::char_traits<char>::length(V) : 0} {}
  TVarRec(const std::string& V) noexcept : VType(vtString), VString{V.data(), V.size()} {}
  TVarRec(std::string_view V) noexcept : VType(vtString), VString{V.data(), V.size()} {}
  TVarRec(std::nullptr_t) noexcept : VType(vtPointer), VPointer(nullptr) {}
  template <class T>
    requires(!std::is_function_v<T> && !std::is_same_v<std::remove_cv_t<T>, char>)
  TVarRec(T* V) noexcept : VType(vtPointer), VPointer(V) {}
  TVarRec(bool) = delete;

  std::string_view Str() const noexcept { return std::string_view(VString.Data, VString.Length); }

  struct TText {
    const char* Data;
    std::size_t Length;
  };
  TVType VType;
  union {
    int32_t VInteger;
    int64_t VInt64;
    uint64_t VUInt64;
    long double VExtended;
    char VChar;
    const volatile void* VPointer;
    TText VString;
  };
};

// Delphi-style formatting: %[index:][-][width][.prec]type with index, width and prec as
// digits or '*' (taken from the next argument, an integer). Types (either case):
//  d decimal, u unsigned, x upper-case hex (prec: at least that many digits, zero padded);
//  e f g n m float as ffExponent (prec 15, 3 exponent digits), ffFixed (prec 2), ffGeneral
//  (prec 15, 3 exponent digits), ffNumber (prec 2), ffCurrency (prec CurrencyDecimals);
//  s text or char (prec: at most that many characters); p pointer (16 hex digits); %% a
//  '%'. Width right-aligns with blanks, '-' left-aligns. Integers go only to d u x,
//  floats only to e f g n m. A bad directive or an argument of the wrong kind raises
//  EConvertError "Format 'F' invalid or incompatible with argument", a missing argument
//  EConvertError "No argument for format 'F'" (F the whole format text).
std::string Format(std::string_view AFormat, std::span<const TVarRec> AArgs);

template <class... A>
  requires(std::is_constructible_v<TVarRec, A &&> && ...)
std::string Format(std::string_view AFormat, A&&... AArgs) {
  if constexpr (sizeof...(A) == 0) {
    return Format(AFormat, std::span<const TVarRec>());
  } else {
    const TVarRec args[] = {TVarRec(std::forward<A>(AArgs))...};
    return Format(AFormat, std::span<const TVarRec>(args));
  }
}

}  // namespace vexa::SysUtils
