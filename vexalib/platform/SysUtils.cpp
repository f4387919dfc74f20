/*
 * Converts between text and numbers and edits byte strings with 1-based positions, where 0 means
 * not found. Integer parsing goes through ParseInteger. Finite floats become text through
 * ToDigits, which yields rounded decimal digits that the layout code then arranges. Float parsing
 * rebuilds its input in C-locale form before the C library converts it. TFormatter ties these
 * together: it walks a format string, takes arguments in turn and hands floats to FloatToStrF.
 * Overloads without a settings parameter read the global FormatSettings, so its values must be set
 * before they are called.
 */
#include "vexalib/platform/SysUtils.h"

#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vexa::SysUtils {

// Default separators and currency layout for the overloads that take no settings. Reads here take
// no lock, so change it only while no other thread formats or parses.
TFormatSettings FormatSettings;

void Abort() { throw EAbort("Operation aborted"); }

namespace {
// Atomic, so Beep and BeepCount can run on different threads.
std::atomic<int> GBeeps{0};
}

// Counts the call even when no bell sounds. The bell byte goes to stderr only if that is a
// terminal, which keeps it out of redirected logs.
void Beep() {
  ++GBeeps;
  if (::isatty(2)) (void)!::write(2, "\a", 1);
}

int BeepCount() noexcept { return GBeeps.load(); }

namespace {
// Folds ASCII letters only. Bytes from 0x80 up stay as they are, so UTF-8 sequences survive and
// the length never changes; SameText and StringReplace depend on that.
inline char UpChar(char c) noexcept { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline char LowChar(char c) noexcept { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
}  // namespace

std::string UpperCase(std::string_view S) {
  std::string r(S);
  for (auto& c : r) c = UpChar(c);
  return r;
}

std::string LowerCase(std::string_view S) {
  std::string r(S);
  for (auto& c : r) c = LowChar(c);
  return r;
}

// Bytes are compared as unsigned, so 0x80 and above sort after ASCII. If one string is a prefix of
// the other, the shorter comes first. Only the sign of the result has meaning: "a" against "c"
// gives -2, "ab" against "abc" gives -1.
int CompareStr(std::string_view S1, std::string_view S2) noexcept {
  std::size_t n = S1.size() < S2.size() ? S1.size() : S2.size();
  for (std::size_t i = 0; i < n; ++i) {
    int d = int(static_cast<unsigned char>(S1[i])) - int(static_cast<unsigned char>(S2[i]));
    if (d) return d;
  }
  return S1.size() < S2.size() ? -1 : (S1.size() > S2.size() ? 1 : 0);
}

// Folding goes to upper case, which decides where the characters between 'Z' and 'a' sort: '_'
// (95) comes after 'B' (66), so "a_" is greater than "ab".
int CompareText(std::string_view S1, std::string_view S2) noexcept {
  std::size_t n = S1.size() < S2.size() ? S1.size() : S2.size();
  for (std::size_t i = 0; i < n; ++i) {
    int d = int(static_cast<unsigned char>(UpChar(S1[i]))) - int(static_cast<unsigned char>(UpChar(S2[i])));
    if (d) return d;
  }
  return S1.size() < S2.size() ? -1 : (S1.size() > S2.size() ? 1 : 0);
}

// Folding keeps lengths, so strings of different size can't match and need no scan.
bool SameText(std::string_view S1, std::string_view S2) noexcept {
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

namespace {
// Covers the space and the control characters below it. Without the unsigned cast, bytes from 0x80
// up would be negative where char is signed, and would be trimmed too.
inline bool IsTrimmed(char c) noexcept { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

// The temporary from TrimLeft lives until the full expression ends, so the view TrimRight takes of
// it stays valid while the result is copied out.
std::string Trim(std::string_view S) { return TrimRight(TrimLeft(S)); }

std::string TrimLeft(std::string_view S) {
  std::size_t i = 0;
  while (i < S.size() && IsTrimmed(S[i])) ++i;
  return std::string(S.substr(i));
}

std::string TrimRight(std::string_view S) {
  std::size_t n = S.size();
  while (n > 0 && IsTrimmed(S[n - 1])) --n;
  return std::string(S.substr(0, n));
}

// ---------------------------------------------------------------------------------------
// Small string helpers

std::string StringOfChar(char C, int Count) { return Count > 0 ? std::string(std::size_t(Count), C) : std::string(); }

char UpCase(char C) noexcept { return UpChar(C); }

std::string QuotedStr(std::string_view S) { return AnsiQuotedStr(S, '\''); }

// Quotes inside the text are doubled so that AnsiDequotedStr can tell them from the closing one:
// it's becomes 'it''s'.
std::string AnsiQuotedStr(std::string_view S, char AQuote) {
  std::string r;
  r.reserve(S.size() + 2);
  r += AQuote;
  for (char c : S) {
    r += c;
    if (c == AQuote) r += c;
  }
  r += AQuote;
  return r;
}

// Text that doesn't start with the quote comes back unchanged. Otherwise a doubled quote yields
// one quote, and the first single one ends the scan, so whatever follows it is dropped. A missing
// closing quote is accepted.
std::string AnsiDequotedStr(std::string_view S, char AQuote) {
  if (S.empty() || S[0] != AQuote) return std::string(S);
  std::string r;
  for (std::size_t i = 1; i < S.size(); ++i) {
    if (S[i] != AQuote) {
      r += S[i];
    } else if (i + 1 < S.size() && S[i + 1] == AQuote) {
      r += AQuote;
      ++i;
    } else {
      break;
    }
  }
  return r;
}

std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags) {
  // An empty pattern would match without moving the search on, so replacing all occurrences would
  // never finish.
  if (OldPattern.empty()) return std::string(S);
  std::string upperS, upperOld;
  std::string_view hay = S, pat = OldPattern;
  // The search runs on folded copies while the output is taken from S. That works because folding
  // keeps each byte at its offset.
  if (Flags.Contains(rfIgnoreCase)) {
    upperS = UpperCase(S);
    upperOld = UpperCase(OldPattern);
    hay = upperS;
    pat = upperOld;
  }
  std::string r;
  r.reserve(S.size());
  std::size_t from = 0;
  for (;;) {
    std::size_t at = hay.find(pat, from);
    if (at == std::string_view::npos) break;
    r.append(S.substr(from, at - from));
    r.append(NewPattern);
    // Continues after the match in the source, so inserted text is not searched again: replacing
    // all "aa" in "aaa" by "b" gives "ba".
    from = at + pat.size();
    if (!Flags.Contains(rfReplaceAll)) break;
  }
  r.append(S.substr(from));
  return r;
}

// Offset and result both count from 1. Pos("b", "abcb", 3) starts at byte 2, finds byte 3 and
// returns 4. An empty SubStr or an Offset outside S gives 0.
int Pos(std::string_view SubStr, std::string_view S, int Offset) noexcept {
  if (SubStr.empty() || Offset < 1 || std::size_t(Offset) > S.size()) return 0;
  std::size_t at = S.find(SubStr, std::size_t(Offset - 1));
  return at == std::string_view::npos ? 0 : int(at + 1);
}

int Pos(char C, std::string_view S, int Offset) noexcept { return Pos(std::string_view(&C, 1), S, Offset); }

std::string Copy(std::string_view S, int Index, int Count) {
  // An Index below 1 moves to the start without shortening Count: Copy("abcdef", -2, 3) gives
  // "abc". A Count past the end is cut by substr.
  if (Index < 1) Index = 1;
  if (Count <= 0 || std::size_t(Index) > S.size()) return std::string();
  return std::string(S.substr(std::size_t(Index - 1), std::size_t(Count)));
}

void Delete(std::string& S, int Index, int Count) {
  // Unlike Copy, an Index below 1 is not moved to the start; S then stays unchanged. The check
  // also keeps erase from throwing on a position past the end.
  if (Index < 1 || std::size_t(Index) > S.size() || Count <= 0) return;
  S.erase(std::size_t(Index - 1), std::size_t(Count));
}

void Insert(std::string_view Source, std::string& S, int Index) {
  // Index is clamped at both ends: 1 or less inserts at the front, anything past the end appends.
  std::size_t at = Index < 1 ? 0 : std::min(std::size_t(Index - 1), S.size());
  S.insert(at, Source);
}

bool IsDelimiter(std::string_view Delimiters, std::string_view S, int Index) noexcept {
  // The range test must come first, as it guards the read of S[Index - 1].
  return Index >= 1 && std::size_t(Index) <= S.size() &&
         Delimiters.find(S[std::size_t(Index - 1)]) != std::string_view::npos;
}

int LastDelimiter(std::string_view Delimiters, std::string_view S) noexcept {
  std::size_t at = S.find_last_of(Delimiters);
  return at == std::string_view::npos ? 0 : int(at + 1);
}

// CR LF, a lone CR and a lone LF each count as one break, so mixed input comes out uniform. Any
// style other than tlbsCRLF produces LF.
std::string AdjustLineBreaks(std::string_view S, TTextLineBreakStyle Style) {
  std::string_view brk = Style == tlbsCRLF ? std::string_view("\r\n") : std::string_view("\n");
  std::string r;
  r.reserve(S.size() + S.size() / 16);
  for (std::size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    if (c == '\r') {
      // Skips the LF of a CR LF pair, which would otherwise be written as a second break.
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
      r += brk;
    } else if (c == '\n') {
      r += brk;
    } else {
      r += c;
    }
  }
  return r;
}

bool CompareMem(const void* P1, const void* P2, std::size_t Length) noexcept {
  // With Length 0 the pointers are not passed to memcmp, so they may be null.
  return Length == 0 || std::memcmp(P1, P2, Length) == 0;
}

// ---------------------------------------------------------------------------------------
// Integer text

namespace {

template <class T>
std::string DecimalText(T Value) {
  // The longest 64-bit decimal text has 20 characters, sign included. to_chars adds no terminator,
  // hence the explicit end pointer below.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

// Upper-case hex of Value, zero-padded to at least Digits digits.
void AppendHex(std::string& Out, uint64_t Value, int Digits) {
  char buf[16];
  int n = 0;
  // Digits are collected lowest first and written out in reverse. The do loop gives zero one
  // digit. For 0x2A with Digits 4, buf holds "A2", two zeros are added, and the result is "002A".
  do {
    buf[n++] = "0123456789ABCDEF"[Value & 15u];
    Value >>= 4;
  } while (Value);
  if (Digits > n) Out.append(std::size_t(Digits - n), '0');
  while (n) Out += buf[--n];
}

std::string HexText(uint64_t Value, int Digits) {
  std::string r;
  AppendHex(r, Value, Digits);
  return r;
}

inline bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Integer text as StrToInt takes it; Wide selects 64 bits.
bool ParseInteger(std::string_view S, bool Wide, int64_t& Out) noexcept {
  std::size_t i = 0, n = S.size();
  while (i < n && (S[i] == ' ' || S[i] == '\t')) ++i;
  bool neg = false;
  // S[i++] is read only when a sign is there, so i moves past the sign and neg records a minus.
  if (i < n && (S[i] == '+' || S[i] == '-')) neg = S[i++] == '-';
  bool hex = false;
  if (i < n && S[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or hex prefix with nothing after it is refused, as is empty or blank text.
  if (i >= n) return false;
  // Hex may fill the whole unsigned width, so "$FFFFFFFF" is accepted as a 32-bit pattern and
  // becomes -1.
  const uint64_t hexLimit = Wide ? UINT64_MAX : uint64_t(UINT32_MAX);
  // Negative decimals reach one further than positive ones, so "-2147483648" fits while
  // "2147483648" doesn't.
  const uint64_t decLimit = (Wide ? uint64_t(INT64_MAX) : uint64_t(INT32_MAX)) + (neg ? 1u : 0u);
  uint64_t v = 0;
  for (; i < n; ++i) {
    char c = S[i];
    unsigned d;
    if (IsDigit(c))
      d = unsigned(c - '0');
    else if (hex && c >= 'a' && c <= 'f')
      d = unsigned(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F')
      d = unsigned(c - 'A' + 10);
    else
      return false;
    if (hex) {
      // Tested before the multiplication so that v can't pass the limit: in 32 bits, v up to
      // 0x0FFFFFFF still has room for one more hex digit.
      if (v > (hexLimit >> 4)) return false;
      v = v * 16 + d;
    } else {
      // Equivalent to v * 10 + d <= decLimit, without overflow. With limit 2147483647 and v =
      // 214748364, the digit 7 passes because (limit - 7) / 10 is 214748364; 8 fails because that
      // quotient drops to 214748363.
      if (v > (decLimit - d) / 10) return false;
      v = v * 10 + d;
    }
  }
  if (neg) v = 0 - v;  // two's complement, also for hex bit patterns
  // Narrow results pass through int32_t so that the sign extends into Out. The 32-bit callers can
  // then cast back without loss. Out is written only on success, so the Try functions leave the
  // caller's value alone on failure.
  Out = Wide ? int64_t(v) : int64_t(int32_t(uint32_t(v)));
  return true;
}

[[noreturn]] void RaiseInvalidInteger(std::string_view S) {
  throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
}

}  // namespace

std::string IntToStr(int Value) { return DecimalText(Value); }
std::string IntToStr(long Value) { return DecimalText(Value); }
std::string IntToStr(long long Value) { return DecimalText(Value); }
std::string IntToStr(unsigned Value) { return DecimalText(Value); }
std::string IntToStr(unsigned long Value) { return DecimalText(Value); }
std::string IntToStr(unsigned long long Value) { return DecimalText(Value); }

// Goes through uint32_t so that a negative int shows 8 hex digits: -1 gives FFFFFFFF, not 16 F's.
std::string IntToHex(int Value, int Digits) { return HexText(uint32_t(Value), Digits); }
std::string IntToHex(long Value, int Digits) { return HexText(uint64_t(Value), Digits); }
std::string IntToHex(long long Value, int Digits) { return HexText(uint64_t(Value), Digits); }
std::string IntToHex(unsigned Value, int Digits) { return HexText(Value, Digits); }
std::string IntToHex(unsigned long Value, int Digits) { return HexText(Value, Digits); }
std::string IntToHex(unsigned long long Value, int Digits) { return HexText(Value, Digits); }

int32_t StrToInt(std::string_view S) {
  int64_t v;
  // RaiseInvalidInteger doesn't return, so v is set whenever the next line runs.
  if (!ParseInteger(S, false, v)) RaiseInvalidInteger(S);
  return int32_t(v);
}

int64_t StrToInt64(std::string_view S) {
  int64_t v;
  if (!ParseInteger(S, true, v)) RaiseInvalidInteger(S);
  return v;
}

int32_t StrToIntDef(std::string_view S, int32_t Default) {
  int64_t v;
  return ParseInteger(S, false, v) ? int32_t(v) : Default;
}

int64_t StrToInt64Def(std::string_view S, int64_t Default) {
  int64_t v;
  return ParseInteger(S, true, v) ? v : Default;
}

bool TryStrToInt(std::string_view S, int32_t& Value) {
  int64_t v;
  if (!ParseInteger(S, false, v)) return false;
  Value = int32_t(v);
  return true;
}

bool TryStrToInt64(std::string_view S, int64_t& Value) { return ParseInteger(S, true, Value); }

// ---------------------------------------------------------------------------------------
// Float text

namespace {

// Significant digits a long double's text carries.
constexpr int kMaxDigits = 18;

// A decimal approximation of |value|: 0.D[0]D[1]...D[Count-1] x 10^Exponent, without
// trailing zeros; Count = 0 for zero.
struct TDigits {
  // When positive, this is the number of integer digits: 12.5 is 0.125 x 10^2. For 0.05 it is -1,
  // one zero between the point and the first digit.
  int Exponent = 0;
  int Count = 0;
  // Only the first Count entries are set. Read through At, or check Count before touching D
  // directly.
  char D[kMaxDigits];

  // The digit at Index (0 = the first significant one); '0' outside the digits.
  char At(long Index) const noexcept { return Index >= 0 && Index < Count ? D[Index] : '0'; }
};

// |Value| (finite) rounded half away from zero to at most Precision significant digits and
// at most Decimals digits after the decimal point. The 18 digits it starts from are the
// exactly rounded decimal expansion of the value.
void ToDigits(long double Value, int Precision, int Decimals, TDigits& R) {
  // Starting from zero means that each early return below reports the value as zero.
  R.Count = 0;
  R.Exponent = 0;
  Value = std::fabs(Value);
  if (Value == 0) return;
  char buf[48];  // d.ddddddddddddddddde-dddd
  const char* end = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, kMaxDigits - 1).ptr;
  char dig[kMaxDigits];
  dig[0] = buf[0];
  std::memcpy(dig + 1, buf + 2, kMaxDigits - 1);
  // The text holds one digit, the point and 17 more digits, so 'e' is at index 19 and the
  // exponent's sign at 20.
  const char* p = buf + kMaxDigits + 2;  // past the 'e'
  bool negExp = *p++ == '-';
  int e = 0;
  while (p < end) e = e * 10 + (*p++ - '0');
  // Scientific text puts one digit before the point and TDigits puts none, hence the 1: 12.5 is
  // printed as 1.25e+01 and gets exponent 2.
  int exponent = (negExp ? -e : e) + 1;

  // Digits to keep, limited by both requests. For 12.375 with 2 decimals the exponent is 2, so n
  // is 4; the next digit is 5, and 1237 rounds up to 1238, giving 12.38.
  long n = std::min<long>(Precision, long(exponent) + Decimals);
  // The first digit lies more than one place beyond the last decimal wanted, so not even rounding
  // can make it count: 0.004 to 1 decimal is zero.
  if (n < 0) return;
  if (n > kMaxDigits) n = kMaxDigits;
  if (n < kMaxDigits && dig[n] >= '5') {
    // Carries through trailing nines. When n is 0 this starts at -1 and goes straight to the
    // branch that makes a new leading 1.
    long i = n - 1;
    while (i >= 0 && dig[i] == '9') dig[i--] = '0';
    if (i >= 0) {
      ++dig[i];
    } else {
      // The carry ran off the front, so the number grows by a place. 999.6 to 0 decimals becomes
      // digit 1 with exponent 4, that is 1000; 0.06 to 1 decimal has n = 0 and becomes 0.1.
      dig[0] = '1';
      if (n == 0) n = 1;
      ++exponent;
    }
  }
  while (n > 0 && dig[n - 1] == '0') --n;
  if (n == 0) return;
  std::memcpy(R.D, dig, std::size_t(n));
  R.Count = int(n);
  R.Exponent = exponent;
}

// Value must not be negative, since callers write the sign themselves. MinDigits pads but never
// cuts: 7 with 4 gives "0007".
void AppendExponent(std::string& Out, int Value, int MinDigits) {
  char buf[12];
  auto res = std::to_chars(buf, buf + sizeof buf, Value);
  int n = int(res.ptr - buf);
  if (MinDigits > n) Out.append(std::size_t(MinDigits - n), '0');
  Out.append(buf, res.ptr);
}

// The integer digits of R, "" when it has none.
std::string IntegerDigits(const TDigits& R) {
  std::string r;
  // At supplies zeros past the stored digits, so 1000, kept as digit 1 with Exponent 4, is written
  // in full.
  for (long i = 0; i < R.Exponent; ++i) r += R.At(i);
  return r;
}

void AppendGrouped(std::string& Out, std::string_view Digits, char Separator) {
  std::size_t n = Digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    Out += Digits[i];
    // Counts the digits still to come, so groups form from the right: in "1000" three remain after
    // the first digit, giving "1,000" with a comma. A Separator of '\0' turns grouping off.
    if (Separator && i + 1 < n && (n - 1 - i) % 3 == 0) Out += Separator;
  }
}

void AppendGeneral(std::string& Out, const TDigits& R, bool Negative, int Precision, int ExpDigits, char Sep) {
  // Checked before the sign is written, so a negative value that rounded to zero gets no minus.
  if (R.Count == 0) {
    Out += '0';
    return;
  }
  if (Negative) Out += '-';
  // Plain notation is kept while the integer part fits in Precision and at most three zeros follow
  // the point. 0.0001234 has Exponent -3 and stays plain; 0.00001234 has -4 and becomes 1.234E-5.
  if (R.Exponent > Precision || R.Exponent < -3) {
    Out += R.D[0];
    if (R.Count > 1) {
      Out += Sep;
      Out.append(R.D + 1, std::size_t(R.Count - 1));
    }
    Out += 'E';
    int x = R.Exponent - 1;
    if (x < 0) Out += '-';
    AppendExponent(Out, x < 0 ? -x : x, ExpDigits);
  } else if (R.Exponent <= 0) {
    Out += '0';
    Out += Sep;
    Out.append(std::size_t(-R.Exponent), '0');
    Out.append(R.D, std::size_t(R.Count));
  } else {
    Out += IntegerDigits(R);
    // More digits than integer places means there is a fraction; otherwise the separator is left
    // out too.
    if (R.Count > R.Exponent) {
      Out += Sep;
      Out.append(R.D + R.Exponent, std::size_t(R.Count - R.Exponent));
    }
  }
}

void AppendCurrency(std::string& Out, std::string_view Number, bool Negative, const TFormatSettings& FS) {
  // The settings index these tables directly, so the order of entries matters. In a pattern '$'
  // stands for the currency string, '1' for the finished number, and other characters are copied.
  static const char* const kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static const char* const kNegative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                          "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
  // An index past the end of its table selects entry 0.
  const char* pattern = Negative ? kNegative[FS.NegCurrFormat < 16 ? FS.NegCurrFormat : 0]
                                 : kPositive[FS.CurrencyFormat < 4 ? FS.CurrencyFormat : 0];
  for (const char* p = pattern; *p; ++p) {
    if (*p == '$')
      Out += FS.CurrencyString;
    else if (*p == '1')
      Out += Number;
    else
      Out += *p;
  }
}

inline int Clamp(int V, int Lo, int Hi) noexcept { return V < Lo ? Lo : (V > Hi ? Hi : V); }

}  // namespace

// Fifteen significant digits hide the binary residue of most doubles, so a double 0.1 widened to
// long double still prints as 0.1.
std::string FloatToStr(long double Value) { return FloatToStrF(Value, ffGeneral, 15, 0, FormatSettings); }

std::string FloatToStr(long double Value, const TFormatSettings& AFormatSettings) {
  return FloatToStrF(Value, ffGeneral, 15, 0, AFormatSettings);
}

std::string FloatToStrF(long double Value, TFloatFormat AFormat, int Precision, int Digits) {
  return FloatToStrF(Value, AFormat, Precision, Digits, FormatSettings);
}

std::string FloatToStrF(long double Value, TFloatFormat AFormat, int Precision, int Digits,
                        const TFormatSettings& AFormatSettings) {
  // NaN and infinity must leave here, because ToDigits reads fixed positions in the text of a
  // finite number.
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  const char sep = AFormatSettings.DecimalSeparator;
  Precision = Clamp(Precision, 1, kMaxDigits);
  const bool negative = Value < 0;
  TDigits r;
  std::string out;
  switch (AFormat) {
    case ffGeneral:
      // 9999 decimals is beyond the smallest exponent a long double reaches, so Precision alone
      // sets the number of digits.
      ToDigits(Value, Precision, 9999, r);
      AppendGeneral(out, r, negative, Precision, Clamp(Digits, 0, 4), sep);
      return out;
    case ffExponent: {
      ToDigits(Value, Precision, 9999, r);
      if (negative) out += '-';
      out += r.At(0);
      if (Precision > 1) {
        out += sep;
        // At pads with zeros, so the mantissa has exactly Precision digits: 1.5 with Precision 3
        // and Digits 2 gives 1.50E+00.
        for (int i = 1; i < Precision; ++i) out += r.At(i);
      }
      // Zero is stored with Exponent 0, which would otherwise print as -1.
      int x = r.Count ? r.Exponent - 1 : 0;
      out += 'E';
      out += x < 0 ? '-' : '+';
      AppendExponent(out, x < 0 ? -x : x, Clamp(Digits, 0, 4));
      return out;
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency:
      break;
  }
  Digits = Clamp(Digits, 0, kMaxDigits);
  ToDigits(Value, Precision, Digits, r);
  // The integer part has more digits than Precision allows, so the layout falls back to scientific
  // form, without grouping or currency. Fixed 1234567 with Precision 4 gives 1.235E6.
  if (r.Count > 0 && r.Exponent > Precision) {
    AppendGeneral(out, r, negative, Precision, 0, sep);
    return out;
  }
  std::string number;
  std::string intDigits = r.Exponent > 0 ? IntegerDigits(r) : std::string("0");
  if (AFormat == ffFixed)
    number = intDigits;
  else
    AppendGrouped(number, intDigits, AFormatSettings.ThousandSeparator);
  if (Digits > 0) {
    number += sep;
    // Decimals start at index Exponent. For 0.05 with 2 decimals that is -1, where At gives '0',
    // followed by the '5' at index 0.
    for (int j = 0; j < Digits; ++j) number += r.At(long(r.Exponent) + j);
  }
  // A value that rounded to zero loses its sign: -0.001 with 2 decimals prints 0.00.
  const bool showMinus = negative && r.Count > 0;
  if (AFormat == ffCurrency) {
    AppendCurrency(out, number, showMinus, AFormatSettings);
    return out;
  }
  if (showMinus) out += '-';
  out += number;
  return out;
}

// ----- FormatFloat

namespace {

// Literal tokens are views into the picture text, which must outlive them. Fields that a kind
// doesn't use are zero or empty.
struct TPicToken {
  enum TKind : uint8_t { pkDigit, pkPoint, pkExponent, pkLiteral };
  TKind Kind;
  char Char;  // pkDigit: '0' or '#'; pkExponent: 'E' or 'e'
  char Sign;  // pkExponent: '+' or '-'
  std::string_view Text;  // pkLiteral
};

// One section of a picture, split into tokens and measured.
struct TPicture {
  std::vector<TPicToken> Tokens;
  int IntCount = 0;     // digit placeholders before the point
  int MinInt = 0;       // integer digits always shown (from the first '0' on)
  int DecCount = 0;     // digit placeholders after the point
  int MinDec = 0;       // decimals always shown (up to the last '0')
  int ExpDigits = 0;    // '0's after E+ / E- (a '#' there is an optional digit)
  bool Thousands = false;
  bool Scientific = false;

  // Splits and measures in one pass. "#,##0.00" yields IntCount 4, MinInt 1, DecCount 2, MinDec 2
  // and Thousands set.
  explicit TPicture(std::string_view S) {
    bool afterPoint = false;
    int firstZero = -1;
    std::size_t i = 0;
    while (i < S.size()) {
      char c = S[i];
      if (c == '\'' || c == '"') {
        std::size_t end = S.find(c, i + 1);
        // An unclosed quote takes in the rest of the section as literal text.
        if (end == std::string_view::npos) end = S.size();
        Tokens.push_back({TPicToken::pkLiteral, 0, 0, S.substr(i + 1, end - i - 1)});
        i = end + 1;
        continue;
      }
      // Once an exponent has been read, further '0' and '#' characters are literal text, as is a
      // second point.
      if ((c == '0' || c == '#') && !Scientific) {
        Tokens.push_back({TPicToken::pkDigit, c, 0, {}});
        if (afterPoint) {
          ++DecCount;
          if (c == '0') MinDec = DecCount;
        } else {
          if (c == '0' && firstZero < 0) firstZero = IntCount;
          ++IntCount;
        }
      } else if (c == '.' && !afterPoint && !Scientific) {
        afterPoint = true;
        Tokens.push_back({TPicToken::pkPoint, c, 0, {}});
      } else if (c == ',') {
        // Produces no token: an unquoted comma in any position only turns grouping on.
        Thousands = true;
      } else if ((c == 'E' || c == 'e') && !Scientific && i + 1 < S.size() && (S[i + 1] == '+' || S[i + 1] == '-')) {
        Scientific = true;
        char sign = S[i + 1];
        i += 2;
        // These digits belong to the exponent and must not be counted as placeholders of the
        // number.
        for (; i < S.size() && (S[i] == '0' || S[i] == '#'); ++i)
          if (S[i] == '0') ++ExpDigits;
        if (ExpDigits > 4) ExpDigits = 4;
        Tokens.push_back({TPicToken::pkExponent, c, sign, {}});
        continue;
      } else {
        Tokens.push_back({TPicToken::pkLiteral, 0, 0, S.substr(i, 1)});
      }
      ++i;
    }
    // The first '0' makes each later integer placeholder mandatory, even a '#': "#0#" has IntCount
    // 3 and MinInt 2.
    MinInt = firstZero < 0 ? 0 : IntCount - firstZero;
  }
};

enum TSectionResult { srDone, srZero, srTooLarge };

// Lays out |Value| with one section. srZero: the value rounded to zero (nothing written);
// srTooLarge: the integer part needs more digits than a long double carries.
TSectionResult FormatSection(const TPicture& P, long double Value, const TFormatSettings& FS, std::string& Out) {
  TDigits r;
  std::string intDigits, decDigits;
  int exponent = 0;
  if (P.Scientific) {
    // The number of placeholders sets the significant digits, kept within what ToDigits can
    // supply.
    ToDigits(Value, Clamp(P.IntCount + P.DecCount, 1, kMaxDigits), 9999, r);
    if (r.Count > 0) {
      // Scales the number so that its integer part fills the placeholders. 12345 with "00.0E+0"
      // rounds to digits 123 with Exponent 5, leaving exponent 3: 12.3E+3.
      exponent = r.Exponent - P.IntCount;
      for (int i = 0; i < P.IntCount; ++i) intDigits += r.At(i);
      for (int j = 0; j < P.DecCount; ++j) decDigits += r.At(P.IntCount + j);
    }
  } else {
    ToDigits(Value, kMaxDigits, P.DecCount, r);
    if (r.Count > 0 && r.Exponent > kMaxDigits) return srTooLarge;
    intDigits = IntegerDigits(r);
    for (int j = 0; j < P.DecCount; ++j) decDigits += r.At(long(r.Exponent) + j);
  }
  // Value itself being zero does not stop here, so formatting 0 always writes its section.
  if (r.Count == 0 && Value != 0) return srZero;
  if (int(intDigits.size()) < P.MinInt) intDigits.insert(0, std::size_t(P.MinInt) - intDigits.size(), '0');
  while (int(decDigits.size()) > P.MinDec && decDigits.back() == '0') decDigits.pop_back();
  // Needed for zero in a scientific picture, where no decimals were collected above.
  if (int(decDigits.size()) < P.MinDec) decDigits.append(std::size_t(P.MinDec) - decDigits.size(), '0');

  const char thousands = P.Thousands ? FS.ThousandSeparator : '\0';
  const long len = long(intDigits.size());
  // Positive when there are more digits than placeholders, negative when there are fewer. 1234
  // with "0-00" has offset 1, so the first placeholder writes "12" and the result is "12-34". 5
  // with "##0" has offset -2, so the first two write nothing.
  const long offset = len - P.IntCount;  // digits beyond the placeholders go to the first one
  auto emitInt = [&](long From, long To) {
    for (long i = std::max(From, 0L); i < To; ++i) {
      Out += intDigits[std::size_t(i)];
      // Groups are counted over the whole integer part, so literals between placeholders don't
      // shift them.
      if (thousands && i + 1 < len && (len - 1 - i) % 3 == 0) Out += thousands;
    }
  };
  bool intDone = P.IntCount > 0;  // without placeholders the digits go before the point
  int intSeen = 0, decSeen = 0;
  bool afterPoint = false;
  for (const TPicToken& t : P.Tokens) {
    switch (t.Kind) {
      case TPicToken::pkDigit:
        if (!afterPoint) {
          long k = intSeen++;
          emitInt(k == 0 ? 0 : k + offset, k + offset + 1);
        } else {
          if (decSeen < int(decDigits.size())) Out += decDigits[std::size_t(decSeen)];
          ++decSeen;
        }
        break;
      case TPicToken::pkPoint:
        if (!intDone) {
          emitInt(0, len);
          intDone = true;
        }
        afterPoint = true;
        // The separator appears only if decimals remain: 5 with "0.##" prints as "5".
        if (!decDigits.empty()) Out += FS.DecimalSeparator;
        break;
      case TPicToken::pkExponent:
        if (!intDone) {
          emitInt(0, len);
          intDone = true;
        }
        afterPoint = true;
        Out += t.Char;
        // A minus is shown for both E+ and E-; a plus only for E+.
        if (exponent < 0)
          Out += '-';
        else if (t.Sign == '+')
          Out += '+';
        AppendExponent(Out, exponent < 0 ? -exponent : exponent, P.ExpDigits);
        break;
      case TPicToken::pkLiteral:
        Out += t.Text;
        break;
    }
  }
  // A picture with no placeholder, point or exponent still shows the integer digits, after its
  // literals.
  if (!intDone) emitInt(0, len);
  return srDone;
}

// Splits a picture into at most three sections at ';' outside quotes.
int SplitSections(std::string_view S, std::string_view (&Sections)[3]) {
  int count = 0;
  std::size_t start = 0;
  // Holds the quote character that is open, so the other kind of quote and ';' count as plain text
  // until it closes.
  char quote = 0;
  for (std::size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      Sections[count++] = S.substr(start, i - start);
      start = i + 1;
      // Text after a third ';' is ignored. Returning here also keeps the store after the loop
      // within the array.
      if (count == 3) return count;
    }
  }
  Sections[count++] = S.substr(start);
  return count;
}

}  // namespace

std::string FormatFloat(std::string_view AFormat, long double Value) {
  return FormatFloat(AFormat, Value, FormatSettings);
}

std::string FormatFloat(std::string_view AFormat, long double Value, const TFormatSettings& AFormatSettings) {
  if (AFormat.empty() || !std::isfinite(Value)) return FloatToStrF(Value, ffGeneral, 15, 0, AFormatSettings);
  std::string_view sections[3];
  int count = SplitSections(AFormat, sections);
  // Sections apply to positive, negative and zero values in that order. One that is absent or
  // empty falls back to the first.
  auto pick = [&](int k) { return k < count && !sections[k].empty() ? sections[k] : sections[0]; };
  const bool negative = Value < 0;
  std::string_view section = negative ? pick(1) : (Value == 0 ? pick(2) : sections[0]);
  if (section.empty()) return FloatToStrF(Value, ffGeneral, 15, 0, AFormatSettings);
  // A negative section of its own expresses the sign in its text: -1.5 gives (1.50) with
  // "0.00;(0.00)" but -1.50 with "0.00".
  const bool ownSign = negative && count > 1 && !sections[1].empty();
  std::string out;
  switch (FormatSection(TPicture(section), std::fabs(Value), AFormatSettings, out)) {
    case srTooLarge:
      return FloatToStrF(Value, ffGeneral, 15, 0, AFormatSettings);
    case srZero:
      out.clear();
      // The value rounded to zero, so it is laid out as a real zero and returned before a minus
      // could be added: -0.001 with "0.00" gives 0.00.
      FormatSection(TPicture(pick(2)), 0, AFormatSettings, out);
      return out;
    case srDone:
      break;
  }
  if (negative && !ownSign) out.insert(out.begin(), '-');
  return out;
}

// ----- Parsing

namespace {

locale_t CLocale() {
  // Created once, on first use, and kept for the life of the process. newlocale gives 0 on
  // failure, which ParseFloat checks.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

// Float text as StrToFloat takes it, converted exactly to T (double or long double).
template <class T>
bool ParseFloat(std::string_view S, char Sep, T& Out) {
  // The grammar is checked here because strtod also takes forms such as "inf", "nan" and hex,
  // which must be refused. Surrounding blanks are dropped and no thousand separators are accepted.
  std::size_t i = 0, n = S.size();
  while (i < n && IsTrimmed(S[i])) ++i;
  while (n > i && IsTrimmed(S[n - 1])) --n;
  std::string text;  // the same number in the C locale's form
  text.reserve(n - i + 1);
  if (i < n && (S[i] == '+' || S[i] == '-')) {
    if (S[i] == '-') text += '-';
    ++i;
  }
  // Counts digits on both sides of the separator, so "5." and ".5" pass but a lone separator
  // doesn't.
  std::size_t digits = 0;
  for (; i < n && IsDigit(S[i]); ++i, ++digits) text += S[i];
  if (i < n && S[i] == Sep) {
    text += '.';
    for (++i; i < n && IsDigit(S[i]); ++i, ++digits) text += S[i];
  }
  if (digits == 0) return false;
  if (i < n && (S[i] == 'E' || S[i] == 'e')) {
    text += 'e';
    ++i;
    if (i < n && (S[i] == '+' || S[i] == '-')) text += S[i++];
    std::size_t expDigits = 0;
    for (; i < n && IsDigit(S[i]); ++i, ++expDigits) text += S[i];
    if (expDigits == 0) return false;
  }
  if (i != n) return false;

  locale_t c = CLocale();
  if (!c) return false;
  // Makes '.' the decimal point whatever locale the program has set. uselocale affects only the
  // calling thread, and the previous locale must be restored before any return below.
  locale_t previous = uselocale(c);
  // strtod and strtold set errno on a range error but don't clear it on success.
  errno = 0;
  char* end = nullptr;
  T v;
  if constexpr (std::is_same_v<T, double>)
    v = std::strtod(text.c_str(), &end);
  else
    v = std::strtold(text.c_str(), &end);
  // Saved before uselocale is called again, since that call may change errno.
  const int error = errno;
  uselocale(previous);
  if (end != text.c_str() + text.size()) return false;
  // Overflow is refused, while underflow, which also reports ERANGE, is accepted with its tiny or
  // zero result.
  if (error == ERANGE && std::isinf(v)) return false;
  Out = v;
  return true;
}

[[noreturn]] void RaiseInvalidFloat(std::string_view S) {
  throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
}

}  // namespace

long double StrToFloat(std::string_view S) { return StrToFloat(S, FormatSettings); }

long double StrToFloat(std::string_view S, const TFormatSettings& AFormatSettings) {
  long double v;
  if (!ParseFloat(S, AFormatSettings.DecimalSeparator, v)) RaiseInvalidFloat(S);
  return v;
}

long double StrToFloatDef(std::string_view S, long double Default) {
  long double v;
  return ParseFloat(S, FormatSettings.DecimalSeparator, v) ? v : Default;
}

bool TryStrToFloat(std::string_view S, long double& Value) {
  return ParseFloat(S, FormatSettings.DecimalSeparator, Value);
}

// Parses straight to double. Going through long double would round twice and could miss the
// nearest double.
bool TryStrToFloat(std::string_view S, double& Value) { return ParseFloat(S, FormatSettings.DecimalSeparator, Value); }

bool TryStrToFloat(std::string_view S, long double& Value, const TFormatSettings& AFormatSettings) {
  return ParseFloat(S, AFormatSettings.DecimalSeparator, Value);
}

// ----- The run-time's real text

std::string StrReal(long double Value, int Width, int Decimals) {
  std::string out;
  if (std::isnan(Value)) {
    out = "NAN";
  } else if (std::isinf(Value)) {
    out = Value < 0 ? "-INF" : "INF";
  } else if (Decimals < 0) {
    // Nine characters are fixed: sign or space, first digit, point, 'E', exponent sign and four
    // exponent digits. Width 23 therefore leaves 14 decimals.
    const int decimals = Clamp(Width - 9, 1, kMaxDigits - 1);
    TDigits r;
    ToDigits(Value, decimals + 1, 9999, r);
    out += Value < 0 ? '-' : ' ';
    out += r.At(0);
    out += '.';
    for (int i = 1; i <= decimals; ++i) out += r.At(i);
    int x = r.Count ? r.Exponent - 1 : 0;
    out += 'E';
    out += x < 0 ? '-' : '+';
    AppendExponent(out, x < 0 ? -x : x, 4);
  } else {
    TDigits r;
    ToDigits(Value, kMaxDigits, Decimals, r);
    if (Value < 0 && r.Count > 0) out += '-';
    out += r.Exponent > 0 ? IntegerDigits(r) : std::string("0");
    if (Decimals > 0) {
      out += '.';
      for (int j = 0; j < Decimals; ++j) out += r.At(long(r.Exponent) + j);
    }
  }
  // Width is a minimum: longer text is kept whole, shorter text is padded on the left.
  if (Width > int(out.size())) out.insert(0, std::size_t(Width) - out.size(), ' ');
  return out;
}

std::string RealToStrDefault(long double Value) { return StrReal(Value, 23, -1); }

// ----- Rounding

namespace {

constexpr long double kTwo63 = 9223372036854775808.0L;

int64_t ToInt64(long double Whole) {
  // Written as a negated range test so that NaN, which fails both comparisons, throws as well. The
  // upper bound is exclusive because 2^63 itself doesn't fit in int64_t.
  if (!(Whole >= -kTwo63 && Whole < kTwo63)) throw EInvalidOp("Invalid floating point operation");
  return int64_t(Whole);
}

}  // namespace

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. For -2.5 the floor is -3, which is
// odd, so it steps up to -2. The range is checked after the step.
int64_t Round(long double X) {
  long double whole = std::floor(X);
  long double diff = X - whole;  // exact
  if (diff > 0.5L || (diff == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
  return ToInt64(whole);
}

int64_t Trunc(long double X) { return ToInt64(std::trunc(X)); }

// Keeps the sign of X: -1.25 gives -0.25, so Int(X) + Frac(X) gives X back.
long double Frac(long double X) noexcept { return X - std::trunc(X); }

long double Int(long double X) noexcept { return std::trunc(X); }

// ---------------------------------------------------------------------------------------
// Format

namespace {

// Walks the format once, copying plain text and passing each '%' to Directive. FPos and FArg only
// carry state for that single walk, so an object serves one Run. It keeps views of the format and
// arguments, which must outlive it.
class TFormatter {
 public:
  TFormatter(std::string_view AFormat, std::span<const TVarRec> AArgs) : FFormat(AFormat), FArgs(AArgs) {}

  std::string Run() {
    std::string out;
    out.reserve(FFormat.size() + 8 * FArgs.size());
    const std::size_t n = FFormat.size();
    while (FPos < n) {
      std::size_t pct = FFormat.find('%', FPos);
      if (pct == std::string_view::npos) {
        out.append(FFormat.substr(FPos));
        break;
      }
      out.append(FFormat.substr(FPos, pct - FPos));
      FPos = pct + 1;
      if (FPos < n && FFormat[FPos] == '%') {
        out += '%';
        ++FPos;
        continue;
      }
      Directive(out);
    }
    return out;
  }

 private:
  // Bounds widths, precisions and argument indexes, which also stops the digit loop in Number from
  // overflowing.
  static constexpr long kMaxField = 100000;

  [[noreturn]] void Invalid() const {
    throw EConvertError("Format '" + std::string(FFormat) + "' invalid or incompatible with argument");
  }

  const TVarRec& NextArg() {
    // An explicit index can set FArg to any position, so the range is checked here, on use.
    if (FArg >= FArgs.size()) throw EConvertError("No argument for format '" + std::string(FFormat) + "'");
    return FArgs[FArg++];
  }

  static bool IsInteger(const TVarRec& A) noexcept {
    return A.VType == TVarRec::vtInteger || A.VType == TVarRec::vtInt64 || A.VType == TVarRec::vtUInt64;
  }

  // Digits or '*' (the next argument); false when neither is there.
  bool Number(long& V) {
    const std::size_t n = FFormat.size();
    if (FPos < n && FFormat[FPos] == '*') {
      ++FPos;
      const TVarRec& a = NextArg();
      if (a.VType == TVarRec::vtInteger)
        V = a.VInteger;
      else if (a.VType == TVarRec::vtInt64 && a.VInt64 >= -kMaxField && a.VInt64 <= kMaxField)
        V = long(a.VInt64);
      else if (a.VType == TVarRec::vtUInt64 && a.VUInt64 <= uint64_t(kMaxField))
        V = long(a.VUInt64);
      else
        Invalid();
      if (V > kMaxField || V < -kMaxField) Invalid();
      return true;
    }
    if (FPos >= n || !IsDigit(FFormat[FPos])) return false;
    V = 0;
    for (; FPos < n && IsDigit(FFormat[FPos]); ++FPos) {
      V = V * 10 + (FFormat[FPos] - '0');
      if (V > kMaxField) Invalid();
    }
    return true;
  }

  void Directive(std::string& Out) {
    // Reads index, '-', width, precision and type in that order. Arguments for '*' are taken as
    // they are met, so they come before the value being formatted.
    const std::size_t n = FFormat.size();
    // An index is digits or '*' followed by ':'.
    std::size_t j = FPos;
    if (j < n && FFormat[j] == '*')
      ++j;
    else
      while (j < n && IsDigit(FFormat[j])) ++j;
    // Only the ':' tells an index from a width, so j looks ahead and FPos stays put until that is
    // settled.
    if (j > FPos && j < n && FFormat[j] == ':') {
      long index = 0;
      Number(index);
      if (index < 0) Invalid();
      // Later directives carry on from here: "%1:s %s" uses arguments 1 and 2, counted from 0.
      FArg = std::size_t(index);
      ++FPos;
    }
    bool left = false;
    if (FPos < n && FFormat[FPos] == '-') {
      left = true;
      ++FPos;
    }
    long width = 0, prec = -1;
    Number(width);
    // Only a '*' argument can be negative, and it then asks for left alignment.
    if (width < 0) {
      left = true;
      width = -width;
    }
    if (FPos < n && FFormat[FPos] == '.') {
      ++FPos;
      // A point without a number means precision 0. Without a point prec stays -1, and the cases
      // below treat any negative precision as not given.
      if (!Number(prec)) prec = 0;
    }
    if (FPos >= n) Invalid();
    const char type = LowChar(FFormat[FPos++]);
    const TVarRec& a = NextArg();

    // Marks where this directive's text begins, so padding leaves earlier output alone.
    const std::size_t start = Out.size();
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        if (!IsInteger(a)) Invalid();
        bool negative = false;
        uint64_t magnitude;
        if (type == 'd' && a.VType != TVarRec::vtUInt64) {
          int64_t v = a.VType == TVarRec::vtInteger ? a.VInteger : a.VInt64;
          negative = v < 0;
          // Negating as unsigned also works for the smallest int64_t, whose magnitude has no
          // signed form.
          magnitude = negative ? 0 - uint64_t(v) : uint64_t(v);
        } else if (a.VType == TVarRec::vtInteger) {
          // 'u' and 'x' show a 32-bit argument at its own width: -1 gives 4294967295 or FFFFFFFF.
          magnitude = uint32_t(a.VInteger);
        } else {
          magnitude = a.VType == TVarRec::vtInt64 ? uint64_t(a.VInt64) : a.VUInt64;
        }
        if (negative) Out += '-';
        if (type == 'x') {
          AppendHex(Out, magnitude, int(prec));
        } else {
          char buf[24];
          auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
          long digits = long(res.ptr - buf);
          // Precision counts digits only; the sign is already written, so "%.3d" with -5 gives
          // -005.
          if (prec > digits) Out.append(std::size_t(prec - digits), '0');
          Out.append(buf, res.ptr);
        }
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        // Integers are not converted: a float directive with an integer argument throws.
        if (a.VType != TVarRec::vtExtended) Invalid();
        const long double v = a.VExtended;
        const int p = int(prec);
        switch (type) {
          case 'e': Out += FloatToStrF(v, ffExponent, prec < 0 ? 15 : p, 3); break;
          case 'f': Out += FloatToStrF(v, ffFixed, kMaxDigits, prec < 0 ? 2 : p); break;
          case 'g': Out += FloatToStrF(v, ffGeneral, prec < 0 ? 15 : p, 3); break;
          case 'n': Out += FloatToStrF(v, ffNumber, kMaxDigits, prec < 0 ? 2 : p); break;
          // The currency default comes from the global settings at the time of the call.
          default: Out += FloatToStrF(v, ffCurrency, kMaxDigits, prec < 0 ? FormatSettings.CurrencyDecimals : p);
        }
        break;
      }
      case 's': {
        std::string_view text;
        if (a.VType == TVarRec::vtString)
          text = a.Str();
        else if (a.VType == TVarRec::vtChar)
          text = std::string_view(&a.VChar, 1);
        else
          Invalid();
        // For strings, precision is a maximum length in bytes.
        if (prec >= 0 && std::size_t(prec) < text.size()) text = text.substr(0, std::size_t(prec));
        Out += text;
        break;
      }
      case 'p':
        if (a.VType != TVarRec::vtPointer) Invalid();
        // Pads to the full pointer width, 16 digits where pointers have 64 bits.
        AppendHex(Out, uint64_t(reinterpret_cast<uintptr_t>(a.VPointer)), int(2 * sizeof(void*)));
        break;
      default:
        Invalid();
    }
    const std::size_t len = Out.size() - start;
    if (std::size_t(width) > len) {
      if (left)
        Out.append(std::size_t(width) - len, ' ');
      else
        Out.insert(start, std::size_t(width) - len, ' ');
    }
  }

  std::string_view FFormat;
  std::span<const TVarRec> FArgs;
  std::size_t FPos = 0;
  std::size_t FArg = 0;
};

}  // namespace

std::string Format(std::string_view AFormat, std::span<const TVarRec> AArgs) {
  return TFormatter(AFormat, AArgs).Run();
}

}  // namespace vexa::SysUtils
