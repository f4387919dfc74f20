#include "vexalib/util/Stru.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "vexalib/platform/SysUtils.h"

namespace vexa::Stru {

namespace {

constexpr int ShortMax = 255;
// RToS and RealToString pad to at most this many characters.
constexpr int MaxPaddedWidth = 20;

int Clamp255(int N) { return std::clamp(N, 0, ShortMax); }

int Length(const std::string& S) { return static_cast<int>(S.size()); }

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsLower(char C) { return C >= 'a' && C <= 'z'; }

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// The "C" locale, so that reading reals never follows the process locale.
locale_t CLocale() {
  static const locale_t Loc = newlocale(LC_ALL_MASK, "C", nullptr);
  return Loc;
}

// Checks the real syntax; Start is where the sign or the first digit is.
bool IsRealText(const std::string& S, std::size_t& Start) {
  const std::size_t n = S.size();
  std::size_t i = 0;
  while (i < n && S[i] == ' ') ++i;
  Start = i;
  if (i < n && (S[i] == '+' || S[i] == '-')) ++i;
  std::size_t Digits = 0;
  while (i < n && IsDigit(S[i])) ++i, ++Digits;
  if (i < n && S[i] == '.') {
    ++i;
    while (i < n && IsDigit(S[i])) ++i, ++Digits;
  }
  if (Digits == 0) return false;
  if (i < n && (S[i] == 'E' || S[i] == 'e')) {
    ++i;
    if (i < n && (S[i] == '+' || S[i] == '-')) ++i;
    std::size_t ExpDigits = 0;
    while (i < n && IsDigit(S[i])) ++i, ++ExpDigits;
    if (ExpDigits == 0) return false;
  }
  return i == n;
}

// printf into a std::string of whatever length the text needs.
template <class... A>
std::string Printf(const char* Format, A... Args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // Numbers are written with ".", whatever the process locale says.
  struct TCLocale {
    locale_t Previous = uselocale(CLocale());
    ~TCLocale() { uselocale(Previous); }
  } const InC;
  char Small[128];
  const int n = std::snprintf(Small, sizeof Small, Format, Args...);
  std::string Out;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof Small) {
    Out.assign(Small, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    Out.assign(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(Out.data(), Out.size(), Format, Args...);
    Out.resize(static_cast<std::size_t>(n));
  }
  return Out;
#pragma GCC diagnostic pop
}

std::string NonFiniteText(long double X) {
  if (std::isnan(X)) return "NAN";
  return X < 0 ? "-INF" : "INF";
}

// The digits and the decimal exponent of the text T ("-d.ddde+x"), trailing zeros left
// out: X = 0.D * 10^E.
void ScientificDigits(const char* T, char (&D)[32], int& Len, int& E) {
  Len = 0;
  const char* c = T;
  for (; *c != 'e'; ++c)
    if (IsDigit(*c) && Len < static_cast<int>(sizeof D)) D[Len++] = *c;
  const bool NegExp = *++c == '-';
  int X10 = 0;
  while (*++c) X10 = X10 * 10 + (*c - '0');
  E = (NegExp ? -X10 : X10) + 1;
  while (Len > 0 && D[Len - 1] == '0') --Len;
}

// A value with at most 4 decimals and at most Precision significant digits, such as most
// field values, is n / 10^k with an integer n: its digits are n's, with no rounding. x * 10
// is exact in a long double for k up to 4 (53 bits of x and at most 10 of 5^k).
bool ShortDecimal(double X, int Precision, char (&D)[32], int& Len, int& E) {
  long double M = std::fabs(static_cast<long double>(X));
  int K = 0;
  while (M != std::truncl(M)) {
    if (++K > 4) return false;
    M *= 10;
  }
  if (M >= 1e18L) return false;
  auto N = static_cast<uint64_t>(M);
  char T[24];
  int Nd = 0;
  for (uint64_t v = N; v != 0; v /= 10) T[Nd++] = static_cast<char>('0' + v % 10);
  int Lo = 0;  // trailing zeros
  while (Lo < Nd && T[Lo] == '0') ++Lo;
  if (Nd - Lo > Precision) return false;
  Len = 0;
  for (int i = Nd - 1; i >= Lo; --i) D[Len++] = T[i];
  E = Nd - K;
  return true;
}

// A normal double from 1 up to 10^Precision (Precision at most 15), rounded to Precision
// significant digits in exact integer arithmetic, ties to even as printf rounds: X is
// m * 2^-k (m below 2^53), so X * 10^t is m * 10^t / 2^k, whose quotient and remainder are
// exact in 128 bits.
bool RoundedDecimal(double X, int Precision, char (&D)[32], int& Len, int& E) {
  __extension__ typedef unsigned __int128 U128;  // a GCC and Clang type
  static constexpr double Pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double A = std::fabs(X);
  if (Precision > 15 || !(A >= 1) || A >= Pow10[Precision]) return false;
  int IntDigits = 1;
  while (IntDigits < Precision && A >= Pow10[IntDigits]) ++IntDigits;
  int Exp = 0;
  const double F = std::frexp(A, &Exp);  // A = F * 2^Exp, F in [0.5, 1)
  const auto M = static_cast<uint64_t>(std::ldexp(F, 53));
  const int K = 53 - Exp;  // A = M / 2^K; A < 2^50 makes K at least 4
  if (K < 1 || K > 100) return false;
  U128 P10 = 1;
  for (int i = IntDigits; i < Precision; ++i) P10 *= 10;
  const U128 Prod = static_cast<U128>(M) * P10;
  auto Q = static_cast<uint64_t>(Prod >> K);
  const U128 Rem = Prod & ((static_cast<U128>(1) << K) - 1);
  const U128 Half = static_cast<U128>(1) << (K - 1);
  if (Rem > Half || (Rem == Half && (Q & 1))) ++Q;
  E = IntDigits;
  if (static_cast<double>(Q) >= Pow10[Precision]) {  // 9.99... rounded up to 10
    Q /= 10;
    ++E;
  }
  char T[24];
  int Nd = 0;
  for (uint64_t v = Q; v != 0; v /= 10) T[Nd++] = static_cast<char>('0' + v % 10);
  int Lo = 0;
  while (Lo < Nd && T[Lo] == '0') ++Lo;
  Len = 0;
  for (int i = Nd - 1; i >= Lo; --i) D[Len++] = T[i];
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Integers and text

std::string IntToStr(int32_t Value) { return std::to_string(Value); }

std::string IntToString(int32_t Value, int Width) {
  std::string T = IntToStr(Value);
  if (Width > Length(T)) T.insert(0, static_cast<std::size_t>(Width - Length(T)), ' ');
  return T;
}

std::string IToS(int32_t Value, int Width) { return IntToString(Value, Width); }

std::string IToZS(int32_t Value, int Width) {
  std::string T = IntToString(Value, Clamp255(Width));
  for (char& C : T) {
    if (C != ' ') break;
    C = '0';
  }
  return T;
}

int32_t StrToInt(const std::string& S) {
  const std::size_t n = S.size();
  std::size_t i = 0;
  while (i < n && S[i] == ' ') ++i;
  bool Negative = false;
  if (i < n && (S[i] == '+' || S[i] == '-')) Negative = S[i++] == '-';
  uint64_t Value = 0;
  std::size_t Digits = 0;
  if (i < n && S[i] == '$') {
    ++i;
    for (; i < n && HexValue(S[i]) >= 0; ++i, ++Digits) {
      Value = Value * 16 + static_cast<uint64_t>(HexValue(S[i]));
      if (Value > 0xFFFFFFFFu) return 0;
    }
    if (Digits == 0 || i != n) return 0;
    const uint32_t Bits = static_cast<uint32_t>(Value);
    return static_cast<int32_t>(Negative ? 0u - Bits : Bits);
  }
  const uint64_t Limit = Negative ? 2147483648u : 2147483647u;
  for (; i < n && IsDigit(S[i]); ++i, ++Digits) {
    Value = Value * 10 + static_cast<uint64_t>(S[i] - '0');
    if (Value > Limit) return 0;
  }
  if (Digits == 0 || i != n) return 0;
  return Negative ? static_cast<int32_t>(-static_cast<int64_t>(Value)) : static_cast<int32_t>(Value);
}

bool IsNumber(const std::string& S) {
  std::size_t Start = 0;
  // A plain decimal number, which strtold reads in full; overflow gives +-inf.
  return IsRealText(S, Start) && std::isfinite(strtold_l(S.c_str() + Start, nullptr, CLocale()));
}

// ---------------------------------------------------------------------------------------
// Reals and text

std::string RToS(long double X, int Width, int Decimals) {
  Decimals = Clamp255(Decimals);
  const int W = std::min(Clamp255(Width), MaxPaddedWidth);
  std::string T;
  if (!std::isfinite(X)) {
    T = NonFiniteText(X);
  } else {
    T = Printf("%.*Lf", Decimals, X);
    if (T[0] == '-' && T.find_first_of("123456789") == std::string::npos) T.erase(0, 1);
  }
  if (W > Length(T)) T.insert(0, static_cast<std::size_t>(W - Length(T)), ' ');
  return T;
}

std::string RealToString(long double X, int Width, int Decimals) {
  if (Width > 0) return RToS(X, Width, Decimals);
  return SysUtils::RealToStrDefault(X);
}

double SToR(const std::string& S) {
  std::size_t Start = 0;
  if (!IsRealText(S, Start)) return 0.0;
  return strtod_l(S.c_str() + Start, nullptr, CLocale());
}

double StringToReal(const std::string& S) { return SToR(S); }

std::string FloatToRoundStr(long double X, int Precision, int MaxIntDigits) {
  if (!std::isfinite(X)) return NonFiniteText(X);
  Precision = std::clamp(Precision, 1, 18);
  if (X == 0) return "0";
  // Sign, significant digits D (no trailing zeros) and the exponent E of the decimal
  // point relative to the first digit. The exact binary value is rounded once, to
  // Precision digits, so no rounding of already rounded digits takes place.
  char D[32];
  int Len = 0;
  int E = 0;
  const double Dbl = static_cast<double>(X);
  const bool InDouble = static_cast<long double>(Dbl) == X;
  if (InDouble && (ShortDecimal(Dbl, Precision, D, Len, E) || RoundedDecimal(Dbl, Precision, D, Len, E))) {
    // the digits as they stand
  } else if (InDouble) {
    // A value that a double holds exactly goes through to_chars, which rounds as printf
    // does and costs a fraction of its time; a long double that a double cannot hold goes
    // through printf.
    char Buf[64];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf - 1, Dbl, std::chars_format::scientific, Precision - 1);
    *R.ptr = '\0';
    ScientificDigits(Buf, D, Len, E);
  } else {
    ScientificDigits(Printf("%.*Le", Precision - 1, X).c_str(), D, Len, E);
  }
  if (MaxIntDigits != 0 && MaxIntDigits < E) return "0";
  if (Len == 0) return "0";
  // [-][0.][zeros]digits[zeros] with the separator after the E-th digit when digits follow it.
  const char Sep = SysUtils::FormatSettings.DecimalSeparator;
  std::string R;
  R.reserve(static_cast<std::size_t>(Len + std::abs(E) + 3));
  if (X < 0) R += '-';
  if (E <= 0) {
    R += '0';
    R += Sep;
    R.append(static_cast<std::size_t>(-E), '0');
    R.append(D, static_cast<std::size_t>(Len));
  } else if (Len <= E) {
    R.append(D, static_cast<std::size_t>(Len));
    R.append(static_cast<std::size_t>(E - Len), '0');
  } else {
    R.append(D, static_cast<std::size_t>(E));
    R += Sep;
    R.append(D + E, static_cast<std::size_t>(Len - E));
  }
  return R;
}

// ---------------------------------------------------------------------------------------
// Padding, cutting and case

std::string RepeatChar(char C, int N) {
  return N > 0 ? std::string(static_cast<std::size_t>(N), C) : std::string();
}

std::string Pad(const std::string& S, int Len) {
  if (Len <= 0) return std::string();
  if (Len < Length(S)) return S.substr(0, static_cast<std::size_t>(Len));
  return S + RepeatChar(' ', Len - Length(S));
}

std::string Lpad(const std::string& S, int Len) {
  if (Length(S) < Len) return RepeatChar(' ', Len - Length(S)) + S;
  if (Length(S) > Len) return Len > 0 ? S.substr(S.size() - static_cast<std::size_t>(Len)) : std::string();
  return S;
}

std::string AdjustWidth(const std::string& S, int Len) { return Pad(S, Clamp255(Len)); }

std::string Left(const std::string& S, int Count) {
  return S.substr(0, static_cast<std::size_t>(Clamp255(Count)));
}

std::string Right(const std::string& S, int Count) {
  if (Count >= Length(S)) return S;
  if (Count <= 0) return std::string();
  return S.substr(S.size() - static_cast<std::size_t>(Count));
}

std::string LZero(const std::string& S, int Len) { return RepeatChar('0', Len - Length(S)) + S; }

std::string RZero(const std::string& S, int Len) { return S + RepeatChar('0', Clamp255(Len) - Length(S)); }

std::string Center(const std::string& S, int Width) {
  const std::string T = SysUtils::Trim(S);
  const int L = Length(T);
  if (L >= Width) return T;
  return Pad(Lpad(T, L + (Width - L) / 2), Width);
}

std::string PadString(int Kind, const std::string& S, int Count) {
  switch (Kind) {
    case 0:
      return Pad(S, Count);
    case 1:
      return Lpad(S, Count);
    case 2:
      return Center(S, Count);
    case 3:
      return Right(S, Count);
    case 4:
      return Left(S, Count);
    case 5:
      return LZero(S, Count);
    case 6:
      return RZero(S, Count);
    default:
      return S;
  }
}

std::string LTrim(const std::string& S) {
  const std::size_t i = S.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : S.substr(i);
}

std::string RTrim(const std::string& S) {
  const std::size_t i = S.find_last_not_of(' ');
  return i == std::string::npos ? std::string() : S.substr(0, i + 1);
}

std::string TrimLZero(const std::string& S) {
  const std::size_t i = S.find_first_not_of('0');
  return i == std::string::npos ? std::string() : S.substr(i);
}

std::string USUppcase(const std::string& S) {
  std::string T = S;
  for (char& C : T)
    if (IsLower(C)) C = static_cast<char>(C - 'a' + 'A');
  return T;
}

std::string FixString(int Kind, const std::string& S) {
  switch (Kind) {
    case 0:
      return SysUtils::Trim(S);
    case 1:
      return LTrim(S);
    case 2:
      return RTrim(S);
    case 3:
      return TrimLZero(S);
    case 4:
      return USUppcase(S);
    default:
      return S;
  }
}

std::string DelTilde(const std::string& S) {
  std::string T = S;
  std::erase(T, '~');
  return T;
}

std::string InsertSpacesIntoMultiWordName(const std::string& S) {
  std::string T;
  T.reserve(S.size() + S.size() / 2);
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (i > 0 && IsLower(S[i - 1]) && !IsLower(S[i])) T += ' ';
    T += S[i];
  }
  return T;
}

std::string Replace(const std::string& Find, const std::string& With, const std::string& S) {
  if (Find.empty()) return S;
  std::string T;
  std::size_t From = 0;
  for (std::size_t At; (At = S.find(Find, From)) != std::string::npos; From = At + Find.size()) {
    T.append(S, From, At - From);
    T += With;
  }
  T.append(S, From, std::string::npos);
  return T;
}

// ---------------------------------------------------------------------------------------
// Searching and words

int RPos(char C, const std::string& S) {
  const std::size_t i = S.rfind(C);
  return i == std::string::npos ? 0 : static_cast<int>(i) + 1;
}

int endpos(char C, const std::string& S) {
  const std::size_t i = S.find(C);
  return i == std::string::npos ? Length(S) + 1 : static_cast<int>(i) + 1;
}

std::string FindWord(const SetOfChar& Delims, const std::string& S, int& Pos, bool Forward) {
  const int Len = Length(S);
  if (Len == 0 || Pos < 1 || Pos > Len) {
    Pos = 0;
    return std::string();
  }
  const int Step = Forward ? 1 : -1;
  const auto Inside = [&] { return Pos >= 1 && Pos <= Len; };
  const auto Take = [&] {
    const char C = S[static_cast<std::size_t>(Pos - 1)];
    Pos += Step;
    return C;
  };
  char C = Take();
  while (Delims.Contains(C) && Inside()) C = Take();
  if (Delims.Contains(C)) {
    // Only delimiters were left: the scan is over.
    Pos = 0;
    return std::string();
  }
  std::string Word;  // backward it is collected reversed
  while (!Delims.Contains(C) && Inside()) {
    Word += C;
    C = Take();
  }
  if (Delims.Contains(C))
    Pos -= Step;  // rest on the delimiter that ends the word
  else
    Word += C;
  if (!Inside()) Pos = 0;
  if (!Forward) std::reverse(Word.begin(), Word.end());
  return Word;
}

std::string FSubs(char Delim, const std::string& S, int& Pos, bool Forward) {
  const int Len = Length(S);
  if (Pos < 1 || Pos > Len) {
    Pos = 0;
    return std::string();
  }
  const int Step = Forward ? 1 : -1;
  std::string Field;  // backward it is collected reversed
  for (;;) {
    const char C = S[static_cast<std::size_t>(Pos - 1)];
    Pos += Step;
    if (C == Delim) break;
    Field += C;
    if (Pos < 1 || Pos > Len) break;
  }
  if (Pos < 1 || Pos > Len) Pos = 0;
  if (!Forward) std::reverse(Field.begin(), Field.end());
  return Field;
}

std::string FiWo(char Delim, const std::string& S, int& Pos, bool Forward) {
  const std::string Field = FSubs(Delim, S, Pos, Forward);
  int WordPos = 1;
  return FindWord(SetOfChar{' '}, Field, WordPos, true);
}

int pospos(const std::string& Sub, const std::string& S, int& Pos, bool Forward) {
  const int Len = Length(S);
  const int SubLen = Length(Sub);
  if (SubLen == 0 || Pos < 1 || Pos > Len || Len < SubLen) {
    Pos = 0;
    return 0;
  }
  std::size_t At;
  if (Forward) {
    At = S.find(Sub, static_cast<std::size_t>(Pos - 1));
  } else {
    // The right-most occurrence that ends at or before Pos.
    At = Pos >= SubLen ? S.rfind(Sub, static_cast<std::size_t>(Pos - SubLen)) : std::string::npos;
  }
  if (At == std::string::npos) {
    Pos = 0;
    return 0;
  }
  const int P = static_cast<int>(At) + 1;
  if (Forward) {
    Pos = P + SubLen;
    if (Pos > Len) Pos = 0;
  } else {
    Pos = P - 1;
  }
  return P;
}

void IgnoreChars(const SetOfChar& Chars, std::string& S, int Pos, bool Forward) {
  if (S.empty()) return;
  const std::size_t At = static_cast<std::size_t>(std::clamp(Pos, 1, Length(S)) - 1);
  const auto Drop = [&](char C) { return Chars.Contains(C); };
  if (Forward) {
    S.erase(std::remove_if(S.begin() + static_cast<std::ptrdiff_t>(At), S.end(), Drop), S.end());
  } else {
    const auto End = S.begin() + static_cast<std::ptrdiff_t>(At) + 1;
    S.erase(std::remove_if(S.begin(), End, Drop), End);
  }
}

}  // namespace vexa::Stru
