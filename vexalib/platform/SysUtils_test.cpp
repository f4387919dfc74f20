/*
 * Pins the exact text, values and error messages of the string, integer, float and Format routines
 * by comparing results with literals. Larger tests hold a local table of inputs and wanted
 * results, and a loop runs the routine under test on each row, streaming the input so that a
 * failure names its row. Expected texts assume the default FormatSettings, so a test that changes
 * that shared object first declares a TSettingsGuard, which puts it back when the test ends.
 * MessageOf turns a raised EConvertError into comparable text, and TCommaLocale changes the C
 * library's locale to show that the conversions do not follow it.
 */
#include "vexalib/platform/SysUtils.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

namespace {

using namespace vexa::SysUtils;

// Restores the process-wide settings after a test changes them.
class TSettingsGuard {
 public:
  // Takes a full copy of the settings, so the guard must be declared before the test's first
  // assignment to FormatSettings; declared later, it would restore the changed values.
  TSettingsGuard() : FSaved(FormatSettings) {}
  ~TSettingsGuard() { FormatSettings = FSaved; }
  // A copy would write the saved settings back a second time, at the end of its own lifetime.
  TSettingsGuard(const TSettingsGuard&) = delete;
  TSettingsGuard& operator=(const TSettingsGuard&) = delete;

 private:
  TFormatSettings FSaved;
};

// Runs AFunc and returns the message of the EConvertError it raises. An exception of another type
// passes through and fails the calling test.
template <class F>
std::string MessageOf(F&& AFunc) {
  try {
    AFunc();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  // Reached only when AFunc returns normally. The marker differs from the expected messages, so a
  // call that wrongly succeeds fails the caller's comparison.
  return "<no EConvertError>";
}

// ---------------------------------------------------------------------------------------

TEST(SysUtilsText, CaseCompareAndTrim) {
  // Byte E4 lies outside ASCII and must come through unchanged, whatever letter a code page gives
  // it.
  EXPECT_EQ(UpperCase("abZ9\xe4"), "ABZ9\xe4");
  EXPECT_EQ(LowerCase("ABz9"), "abz9");
  EXPECT_LT(CompareStr("A", "a"), 0);
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_GT(CompareText("abd", "ABC"), 0);
  // Where one text is a prefix of the other, the shorter one sorts first.
  EXPECT_LT(CompareText("ab", "ABC"), 0);
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("Hello", "Hell"));
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x "), "  x");
  EXPECT_EQ(UpCase('q'), 'Q');
  EXPECT_EQ(UpCase('1'), '1');
}

TEST(SysUtilsText, PositionsAreOneBasedAndClipped) {
  EXPECT_EQ(Pos("lo", "hello lo"), 4);
  // The search starts at position 5, past the match at 4, but the result 7 still counts from the
  // start of S, not from Offset.
  EXPECT_EQ(Pos("lo", "hello lo", 5), 7);
  EXPECT_EQ(Pos("xy", "hello"), 0);
  EXPECT_EQ(Pos("", "hello"), 0);
  EXPECT_EQ(Pos('l', "hello"), 3);
  EXPECT_EQ(Pos("h", "hello", 9), 0);

  EXPECT_EQ(Copy("hello", 2, 3), "ell");
  // Index 0 is moved up to 1 without shortening Count, so two characters come back, not one.
  EXPECT_EQ(Copy("hello", 0, 2), "he");
  EXPECT_EQ(Copy("hello", 4, 100), "lo");
  EXPECT_EQ(Copy("hello", 6, 1), "");
  EXPECT_EQ(Copy("hello", 2, -1), "");

  std::string s = "hello";
  Delete(s, 2, 2);
  EXPECT_EQ(s, "hlo");
  // Only the "o" at position 3 is left to remove; the surplus Count is clipped.
  Delete(s, 3, 10);
  EXPECT_EQ(s, "hl");
  // With s = "hl", positions 0 and 3 both lie outside the text, so nothing goes. Unlike Copy,
  // Delete does not move index 0 up to 1.
  Delete(s, 0, 1);
  Delete(s, 3, 1);
  EXPECT_EQ(s, "hl");

  // These steps build on the "hl" left by the deletions: "XY" goes in before position 2, then -3
  // prepends and 99 appends.
  Insert("XY", s, 2);
  EXPECT_EQ(s, "hXYl");
  Insert("<", s, -3);
  Insert(">", s, 99);
  EXPECT_EQ(s, "<hXYl>");

  EXPECT_TRUE(IsDelimiter("/\\", "a/b", 2));
  EXPECT_FALSE(IsDelimiter("/\\", "a/b", 1));
  // Position 4 is just past the three characters of "a/b" and gives false, not an error.
  EXPECT_FALSE(IsDelimiter("/\\", "a/b", 4));
  // The C++ literal holds a single backslash, so the text has 15 characters with delimiters at 3,
  // 7 and 12; the last one wins.
  EXPECT_EQ(LastDelimiter("/\\.", "c:\\dir/name.ext"), 12);
  EXPECT_EQ(LastDelimiter("/", "name"), 0);
}

TEST(SysUtilsText, QuotingRoundTrips) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  // Text after the closing quote is dropped, not appended.
  EXPECT_EQ(AnsiDequotedStr("'abc'rest", '\''), "abc");
  EXPECT_EQ(AnsiDequotedStr("'open", '\''), "open");
  EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
  EXPECT_EQ(AnsiDequotedStr("''", '\''), "");
  // Quoting and then dequoting must return the input. The two-quote text is the hard case: its
  // quotes double to four and the outer pair makes six, which must shrink back to two.
  for (std::string t : {"", "a'b", "''", "x''y'"}) EXPECT_EQ(AnsiDequotedStr(QuotedStr(t), '\''), t);
}

TEST(SysUtilsText, StringReplaceFlags) {
  EXPECT_EQ(StringReplace("a-b-c", "-", "+"), "a+b-c");
  EXPECT_EQ(StringReplace("a-b-c", "-", "+", {rfReplaceAll}), "a+b+c");
  // Without rfReplaceAll only the first match changes, so "Ab" becomes "x" and the later "ab"
  // stays.
  EXPECT_EQ(StringReplace("Abab", "AB", "x", {rfIgnoreCase}), "xab");
  EXPECT_EQ(StringReplace("Abab", "AB", "x", {rfReplaceAll, rfIgnoreCase}), "xx");
  EXPECT_EQ(StringReplace("Abab", "AB", "x", {rfReplaceAll}), "Abab");
  EXPECT_EQ(StringReplace("aaa", "a", "aa", {rfReplaceAll}), "aaaaaa");  // no re-scan of the new text
  EXPECT_EQ(StringReplace("abc", "", "x", {rfReplaceAll}), "abc");
}

TEST(SysUtilsText, LineBreaksAndMemory) {
  // CR LF has to be taken as one break, or "b\r\nc" would gain an empty line; the two LFs at the
  // end are two breaks and give two CR LF pairs.
  EXPECT_EQ(AdjustLineBreaks("a\nb\r\nc\rd\n\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
  EXPECT_EQ(AdjustLineBreaks("a\r\nb\rc\n", tlbsLF), "a\nb\nc\n");
  EXPECT_EQ(StringOfChar('*', 3), "***");
  EXPECT_EQ(StringOfChar('*', -1), "");
  const char a[] = "abcd", b[] = "abcx";
  EXPECT_TRUE(CompareMem(a, b, 3));
  EXPECT_FALSE(CompareMem(a, b, 4));
  // With Length 0 there is nothing to compare, so null pointers count as equal.
  EXPECT_TRUE(CompareMem(nullptr, nullptr, 0));
}

// ---------------------------------------------------------------------------------------

TEST(SysUtilsInt, ToTextAndHex) {
  EXPECT_EQ(IntToStr(0), "0");
  // Written as a subtraction because 2147483648 does not fit an int: -2147483648 would be a wider
  // type and pick another IntToStr overload.
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToStr(int64_t(-9223372036854775807) - 1), "-9223372036854775808");
  EXPECT_EQ(IntToStr(uint64_t(18446744073709551615u)), "18446744073709551615");
  EXPECT_EQ(IntToStr(4000000000u), "4000000000");
  EXPECT_EQ(IntToHex(255, 2), "FF");
  EXPECT_EQ(IntToHex(255, 6), "0000FF");
  EXPECT_EQ(IntToHex(0, 0), "0");
  // The argument's type picks the overload and so the width: -1 as an int gives 8 digits, as an
  // int64_t 16.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t(-1), 2), "FFFFFFFFFFFFFFFF");
  // Digits is a minimum only: ten digits are needed, so asking for 4 cuts nothing.
  EXPECT_EQ(IntToHex(int64_t(0xABCDEF0123), 4), "ABCDEF0123");
}

TEST(SysUtilsInt, ParsesDecimalAndHex) {
  // Leading zeros do not mean octal ("007" is 7), and a sign may stand before the hex prefix
  // ("-$10" is -16). Eight hex digits fill all 32 bits, so "$80000000" is the lowest int32_t and
  // not an overflow.
  struct {
    const char* Text;
    int32_t Value;
  } cases[] = {
      {"0", 0},           {"42", 42},          {"  -17", -17},        {"+5", 5},
      {"\t7", 7},         {"007", 7},          {"$FF", 255},          {"$ff", 255},
      {"0x1A", 26},       {"0X1a", 26},        {"-$10", -16},         {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},          {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToInt(c.Text), c.Value) << c.Text;
    int32_t v = 0;
    EXPECT_TRUE(TryStrToInt(c.Text, v)) << c.Text;
    EXPECT_EQ(v, c.Value) << c.Text;
  }
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
  // The same text gives -1 from StrToInt: in 64 bits the pattern no longer reaches the sign bit.
  EXPECT_EQ(StrToInt64("$FFFFFFFF"), 4294967295LL);
}

TEST(SysUtilsInt, RejectsInvalidTextWithItsMessage) {
  // Blanks are accepted before the number but not after it, hence "12 ". The range rows sit one
  // step outside int32_t on both sides, and "$100000000" needs a 33rd bit.
  const char* bad32[] = {"",    " ",   "-",  "+",   "$",   "0x",         "12 ",         "1.5",        "1e3",
                         "--1", "12a", "$G", "a12", "1 2", "2147483648", "-2147483649", "$100000000",
                         "99999999999999999999"};
  for (const char* t : bad32) {
    EXPECT_EQ(MessageOf([&] { StrToInt(t); }), "'" + std::string(t) + "' is not a valid integer value") << t;
    // The starting value 123 shows that a failed parse leaves the caller's variable untouched.
    int32_t v = 123;
    EXPECT_FALSE(TryStrToInt(t, v)) << t;
    EXPECT_EQ(v, 123) << t;
    EXPECT_EQ(StrToIntDef(t, -9), -9) << t;
  }
  // The two decimal rows are one step beyond int64_t on either side, and the hex row needs more
  // than 64 bits.
  for (const char* t : {"9223372036854775808", "-9223372036854775809", "$10000000000000000", "x"}) {
    EXPECT_THROW(StrToInt64(t), EConvertError) << t;
    int64_t v = 0;
    EXPECT_FALSE(TryStrToInt64(t, v)) << t;
    EXPECT_EQ(StrToInt64Def(t, 77), 77) << t;
  }
}

// ---------------------------------------------------------------------------------------

TEST(SysUtilsFloat, FloatToStrShortestGeneral) {
  // Fixed or scientific form is chosen after rounding to 15 digits: 999999999999999.9 rounds up to
  // a 16-digit integer and so prints "1E15", while 123456789012345 just fits. At the small end
  // 0.0001 stays fixed and 0.00001 turns scientific. Rows such as -1e-1000 lie beyond the range of
  // double, so they fail if a value passes through double on the way to text.
  struct {
    long double Value;
    const char* Text;
  } cases[] = {
      {0.1L, "0.1"},
      {0.1, "0.1"},  // a double converted
      {1.0L / 3, "0.333333333333333"},
      {2.0L / 3, "0.666666666666667"},
      {1e20L, "1E20"},
      {1.5e20L, "1.5E20"},
      {1e-7L, "1E-7"},
      {123456789012345678.0L, "1.23456789012346E17"},
      {123456789012345.0L, "123456789012345"},
      {1e15L, "1E15"},
      {999999999999999.9L, "1E15"},
      {0.0L, "0"},
      {-0.0L, "0"},
      {-2.5L, "-2.5"},
      {100.0L, "100"},
      {0.0001L, "0.0001"},
      {0.00012345L, "0.00012345"},
      {0.00001L, "1E-5"},
      {-1.25e-10L, "-1.25E-10"},
      {1e-300L, "1E-300"},
      {2e300L, "2E300"},
      {-1e-1000L, "-1E-1000"},
      {1.18973149535723176502e+4932L, "1.18973149535723E4932"},
      {3.64519953188247460253e-4951L, "3.64519953188247E-4951"},  // smallest denormal
      {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<long double>::infinity(), "INF"},
      {-std::numeric_limits<long double>::infinity(), "-INF"},
  };
  // The cast to double serves only the failure label, where the -1e-1000 row shows as zero.
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.Value), c.Text) << double(c.Value);
}

// Digits changes meaning with the format: it is the number of decimals for ffFixed, ffNumber and
// ffCurrency, but the least number of exponent digits for ffGeneral and ffExponent, so 2 yields
// "3.14" in one row and "E+03" in another.
TEST(SysUtilsFloat, FloatToStrFFormats) {
  // Precision is applied before the layout. 123456.789 with 7 significant digits becomes 123456.8
  // and is then padded to "123456.80"; 9999 with 3 digits rounds to 10000, which needs five, and
  // so prints "1E4"; 9.96 with 2 digits carries into the exponent as "1.0E+1". 1e20 has 21 integer
  // digits, more than 15, so ffFixed falls back to the general form, and 25 decimals are clamped
  // to 18.
  struct {
    long double Value;
    TFloatFormat Format;
    int Precision, Digits;
    const char* Text;
  } cases[] = {
      {1.5e20L, ffGeneral, 15, 0, "1.5E20"},
      {1.5e20L, ffGeneral, 15, 4, "1.5E0020"},
      {1.5e-20L, ffGeneral, 15, 3, "1.5E-020"},
      {2.5L, ffGeneral, 1, 0, "3"},  // half away from zero
      {-2.5L, ffGeneral, 1, 0, "-3"},
      {0.125L, ffGeneral, 2, 0, "0.13"},
      {12345.0L, ffGeneral, 3, 0, "1.23E4"},
      {999.0L, ffGeneral, 3, 0, "999"},
      {9999.0L, ffGeneral, 3, 0, "1E4"},
      {1.0L / 3, ffGeneral, 30, 0, "0.333333333333333333"},  // precision clamped to 18
      {1.0L / 3, ffGeneral, 0, 0, "0.3"},                    // and to 1

      {1.5L, ffExponent, 15, 4, "1.50000000000000E+0000"},
      {-1234.5L, ffExponent, 4, 2, "-1.235E+03"},
      {0.00123L, ffExponent, 3, 0, "1.23E-3"},
      {0.0L, ffExponent, 5, 2, "0.0000E+00"},
      {7.0L, ffExponent, 1, 1, "7E+0"},
      {9.96L, ffExponent, 2, 1, "1.0E+1"},

      {3.14159L, ffFixed, 15, 2, "3.14"},
      {2.5L, ffFixed, 15, 0, "3"},
      {0.125L, ffFixed, 15, 2, "0.13"},
      {-0.001L, ffFixed, 15, 2, "0.00"},
      {-1.005L, ffFixed, 15, 2, "-1.01"},  // 18 digits first: 1.00499999999999999999566 reads 1.005
      {1.005, ffFixed, 15, 2, "1.00"},     // the double lies below
      {123456.789L, ffFixed, 7, 2, "123456.80"},
      {0.5L, ffFixed, 15, 0, "1"},
      {0.0L, ffFixed, 15, 3, "0.000"},
      {1e20L, ffFixed, 15, 2, "1E20"},
      {1.0L, ffFixed, 15, 25, "1.000000000000000000"},
      {999.996L, ffFixed, 15, 2, "1000.00"},

      {1234567.891L, ffNumber, 15, 2, "1,234,567.89"},
      {-1234.5L, ffNumber, 15, 0, "-1,235"},
      {123.0L, ffNumber, 15, 1, "123.0"},
      {1000.0L, ffNumber, 15, 0, "1,000"},
      {0.5L, ffNumber, 15, 2, "0.50"},

      {1234.5L, ffCurrency, 15, 2, "$1,234.50"},
      {-1234.5L, ffCurrency, 15, 2, "($1,234.50)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits), c.Text)
        << double(c.Value) << " format " << int(c.Format) << " " << c.Precision << ":" << c.Digits;
}

TEST(SysUtilsFloat, CurrencyLayouts) {
  TSettingsGuard guard;
  FormatSettings.CurrencyString = "EUR";
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  // The index is the CurrencyFormat value, so the order of the entries matters.
  const char* positive[] = {"EUR1.234,50", "1.234,50EUR", "EUR 1.234,50", "1.234,50 EUR"};
  for (int f = 0; f < 4; ++f) {
    FormatSettings.CurrencyFormat = uint8_t(f);
    EXPECT_EQ(FloatToStrF(1234.5L, ffCurrency, 15, 2), positive[f]) << f;
  }
  // Indexed by NegCurrFormat, 0 to 15. The value -1 with no decimals keeps separators out of the
  // texts, leaving just the places of sign, symbol and blank. CurrencyFormat is still 3 from the
  // loop above and must not affect these results.
  const char* negative[] = {"(EUR1)", "-EUR1",  "EUR-1",  "EUR1-",  "(1EUR)", "-1EUR",  "1-EUR",   "1EUR-",
                            "-1 EUR", "-EUR 1", "1 EUR-", "EUR 1-", "EUR -1", "1- EUR", "(EUR 1)", "(1 EUR)"};
  for (int f = 0; f < 16; ++f) {
    FormatSettings.NegCurrFormat = uint8_t(f);
    EXPECT_EQ(FloatToStrF(-1.0L, ffCurrency, 15, 0), negative[f]) << f;
  }
}

TEST(SysUtilsFloat, FollowsTheDecimalSeparatorNotTheLocale) {
  TSettingsGuard guard;
  // Both separators are swapped together; changing just this one would leave ',' as decimal and
  // thousand separator at once.
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  EXPECT_EQ(FloatToStr(2.5L), "2,5");
  EXPECT_EQ(FloatToStr(1.5e-9L), "1,5E-9");
  EXPECT_EQ(FloatToStrF(1234.5L, ffNumber, 15, 2), "1.234,50");
  // In the picture '.' and ',' keep their fixed roles; only the output uses the configured
  // characters.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5L), "1.234,50");
  EXPECT_EQ(StrToFloat("2,5"), 2.5L);
  // The dot is now the thousand separator, and parsing accepts no thousand separators, so the text
  // is refused rather than read as 25.
  EXPECT_THROW(StrToFloat("2.5"), EConvertError);
  EXPECT_EQ(Format("%.1f|%g|%n", 2.25, 0.5, 1234.0), "2,3|0,5|1.234,00");

  // A fresh TFormatSettings starts from its member defaults, not from the changed process-wide
  // object, so the overloads that take it must use '.' again.
  TFormatSettings dot;
  EXPECT_EQ(FloatToStr(2.5L, dot), "2.5");
  EXPECT_EQ(StrToFloat("2.5", dot), 2.5L);
}

// The section is picked after rounding: -0.001 under "0.00;(0.00);'zero'" rounds to zero and
// prints "zero", and without a third section it falls back to the first as "0.00", with no
// brackets or minus. An empty negative section also falls back to the first, which then gets the
// minus sign: -2 gives "-2.00".
TEST(SysUtilsFloat, FormatFloatPictures) {
  // The integer places of a scientific picture set how many digits stand before the point:
  // "00.00E+0" turns 12345 into 12.345 and prints "12.35E+3". E+ shows the exponent's sign in both
  // directions, E- only when it is negative, hence "1.23E04" beside "1.23e-04". In a plain picture
  // extra integer digits are kept, so "0" prints 123456 in full, while '#' drops a lone zero, so
  // "#" prints 0 as empty text.
  struct {
    const char* Picture;
    long double Value;
    const char* Text;
  } cases[] = {
      {"0.00", 3.14159L, "3.14"},
      {"0.00", 0.125L, "0.13"},
      {"0.00", -0.125L, "-0.13"},
      {"0", 2.5L, "3"},
      {"0", -2.5L, "-3"},
      {"0", 1.4L, "1"},
      {"#.##", 0.5L, ".5"},
      {"0.##", 1.0L, "1"},
      {"0.0#", 1.5L, "1.5"},
      {"0.0#", 1.0L, "1.0"},
      {"0.0#", 1.257L, "1.26"},
      {"#", 0.0L, ""},
      {"#,##0.00", 1234567.891L, "1,234,567.89"},
      {"#,##0.00", 0.5L, "0.50"},
      {"#,##0", 999.0L, "999"},
      {"#,##0", -1000.0L, "-1,000"},
      {"00000", 42.0L, "00042"},
      {"00.0", 5.0L, "05.0"},
      {"0", 123456.0L, "123456"},
      {"#.00", 12.5L, "12.50"},
      {".00", 12.5L, "12.50"},
      {"$#,##0.00", -5.0L, "-$5.00"},
      {"'Total: '0.0' kg'", 12.34L, "Total: 12.3 kg"},
      {"\"x=\"0", 7.0L, "x=7"},
      {"0.00;(0.00)", -5.0L, "(5.00)"},
      {"0.00;(0.00)", 5.0L, "5.00"},
      {"0.00;(0.00);'zero'", 0.0L, "zero"},
      {"0.00;(0.00);'zero'", -0.001L, "zero"},
      {"0.00;(0.00)", -0.001L, "0.00"},
      {"0.00;;'nil'", -2.0L, "-2.00"},
      {"0.00;;'nil'", 0.0L, "nil"},
      {"0.0;-0.0;", 0.0L, "0.0"},
      {"0.00E+00", 12345.0L, "1.23E+04"},
      {"0.00E+00", 12355.0L, "1.24E+04"},
      {"0.00E+00", 0.00012345L, "1.23E-04"},
      {"0.00E-00", 12345.0L, "1.23E04"},
      {"0.00e-00", 0.00012345L, "1.23e-04"},
      {"0.00E+00", 0.0L, "0.00E+00"},
      {"00.00E+0", 12345.0L, "12.35E+3"},
      {"#.##E+000", 1.5L, "1.5E+000"},
      {"0.0E+##", 1.5e12L, "1.5E+12"},
      {"0.0E-#0", 1.5L, "1.5E0"},
      {"0.0E+0000", -2.0e300L, "-2.0E+0300"},
      {"0.0 'E+0'", 3.25L, "3.3 E+0"},  // quoted E is text
      {"0.00", 1e25L, "1E25"},
      {"", 0.1L, "0.1"},
      {"0.00", std::numeric_limits<long double>::quiet_NaN(), "NAN"},
      {"0.00", -std::numeric_limits<long double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.Picture, c.Value), c.Text) << c.Picture << " " << double(c.Value);
}

TEST(SysUtilsFloat, StrToFloatAcceptsOnlyWellFormedText) {
  // Values are compared exactly, so parsing must land on the same long double as the compiler's
  // literal, even for the 30-digit integer. "1e-5000" is too small for the type and reads as 0,
  // whereas an exponent too large, "1e99999" below, is an error.
  struct {
    const char* Text;
    long double Value;
  } good[] = {
      {"0", 0.0L},         {"1.5", 1.5L},       {"  -2.25  ", -2.25L}, {"+3", 3.0L},          {".5", 0.5L},
      {"5.", 5.0L},        {"1E3", 1000.0L},    {"1e-3", 0.001L},      {"-1.5E+2", -150.0L},  {"007.50", 7.5L},
      {"0.1", 0.1L},       {"1e-5000", 0.0L},
      {"123456789012345678901234567890", 123456789012345678901234567890.0L},
  };
  for (const auto& c : good) {
    EXPECT_EQ(StrToFloat(c.Text), c.Value) << c.Text;
    long double v = -1;
    EXPECT_TRUE(TryStrToFloat(c.Text, v)) << c.Text;
    EXPECT_EQ(v, c.Value) << c.Text;
  }
  // "0x10", "inf" and "nan" are forms that the C library's strtold accepts, so they show that the
  // grammar here is narrower. "1,5" fails because ',' is not the decimal separator under the
  // default settings.
  const char* bad[] = {"",    " ",    ".",    "-",   "e5",    "1e",   "1e+",  "1,5",  "1.5.", "1.5x",
                       "- 1", "--1",  "0x10", "inf", "nan",   "1e99999", "1 000", "1..5", "E"};
  for (const char* t : bad) {
    EXPECT_EQ(MessageOf([&] { StrToFloat(t); }), "'" + std::string(t) + "' is not a valid floating point value") << t;
    long double v = 9;
    EXPECT_FALSE(TryStrToFloat(t, v)) << t;
    EXPECT_EQ(v, 9) << t;
    EXPECT_EQ(StrToFloatDef(t, 4.5L), 4.5L) << t;
  }
  double d = 0;
  EXPECT_TRUE(TryStrToFloat("0.1", d));
  EXPECT_EQ(d, 0.1);
  // A value too large for the target type must give false rather than infinity; the long double
  // call after it accepts the same text.
  EXPECT_FALSE(TryStrToFloat("1e400", d));  // beyond double, within long double
  EXPECT_EQ(StrToFloat("1e400"), 1e400L);
}

TEST(SysUtilsFloat, TextRoundTripsThroughEighteenDigits) {
  // None of the values is zero, since the relative error below divides by v.
  const long double values[] = {0.1L, 1.0L / 3, 2.0L / 7, 6.02214076e23L, 1.602176634e-19L, -123.456L, 1e-300L};
  for (long double v : values) {
    // The value that comes back may differ slightly from v: an 80-bit float needs up to 21
    // significant digits to be restored exactly. That is why the next check allows a tolerance.
    long double back = StrToFloat(FloatToStrF(v, ffGeneral, 18, 0));
    // 18 digits keep a long double to within one part in 10^17
    EXPECT_NEAR(double((back - v) / v), 0.0, 1e-17) << double(v);
    // Although the values may differ, 18 digits survive the trip from text to value and back, so
    // both print alike.
    EXPECT_EQ(FloatToStrF(back, ffGeneral, 18, 0), FloatToStrF(v, ffGeneral, 18, 0));
  }
}

// Switches LC_NUMERIC to a locale whose decimal point is ',' for its lifetime: an installed
// one, or one compiled into a temporary directory from the system's locale sources.
class TCommaLocale {
 public:
  TCommaLocale() {
    // A null name only queries the current locale. The result is copied into FSaved because later
    // setlocale calls may overwrite the C library's buffer.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    FSaved = old ? old : "C";
    // A locale counts only if setlocale accepts its name and CommaActive then sees a comma;
    // otherwise the next name is tried. FDir stays empty on this path, so the destructor has no
    // directory to remove.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"})
      if (std::setlocale(LC_NUMERIC, name) && CommaActive()) return;
    const char* base = std::getenv("VEXALIB_TEST_TMP");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/sysutils-XXXXXX";
    // mkdtemp creates only the last path component, so the parent directory has to exist first.
    std::filesystem::create_directories(std::filesystem::path(dir).parent_path());
    // mkdtemp replaces the six X in place, so it needs the writable buffer of dir, which
    // afterwards holds the real path. On failure the constructor just returns, and the test learns
    // of it from CommaActive.
    if (!mkdtemp(dir.data())) return;
    // Recorded once the directory exists but before localedef runs, so the destructor also cleans
    // up after a failed compilation.
    FDir = dir;
    std::string cmd = "localedef -i de_DE -f ISO-8859-1 '" + dir + "/de_DE' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    // glibc looks in LOCPATH for compiled locales, so it must be set before the setlocale call
    // that loads the new one.
    setenv("LOCPATH", dir.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE") || !CommaActive()) std::setlocale(LC_NUMERIC, FSaved.c_str());
  }
  // Puts the saved locale back before removing the directory that the temporary one was loaded
  // from. LOCPATH is touched only if FDir shows that the constructor got as far as creating the
  // directory.
  ~TCommaLocale() {
    std::setlocale(LC_NUMERIC, FSaved.c_str());
    if (!FDir.empty()) {
      unsetenv("LOCPATH");
      // With an error_code, remove_all reports a failed removal there instead of throwing out of
      // the destructor.
      std::error_code ec;
      std::filesystem::remove_all(FDir, ec);
    }
  }
  // A copy would restore the locale and delete the same directory a second time.
  TCommaLocale(const TCommaLocale&) = delete;
  TCommaLocale& operator=(const TCommaLocale&) = delete;

  // True when the C library itself now writes 2.5 as "2,5".
  static bool CommaActive() {
    // Asks snprintf because it follows LC_NUMERIC. 2.5 is exact in binary and needs one decimal,
    // so only the separator can vary.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    return std::string(buf) == "2,5";
  }

 private:
  std::string FSaved;
  std::string FDir;
};

TEST(SysUtilsFloat, TextIgnoresTheCLocale) {
  TCommaLocale comma;
  // The constructor reports no failure, so its success is tested here; without a comma locale the
  // checks below would pass without proving anything.
  if (!TCommaLocale::CommaActive()) GTEST_SKIP() << "no locale with a decimal comma could be set";
  // FormatSettings still has '.', so the dot must parse and the comma must fail, the reverse of
  // what the C library's own functions do now.
  EXPECT_EQ(StrToFloat("2.5"), 2.5L);
  EXPECT_THROW(StrToFloat("2,5"), EConvertError);
  double d = 0;
  EXPECT_TRUE(TryStrToFloat("0.1", d));
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(FloatToStr(2.5L), "2.5");
  EXPECT_EQ(FormatFloat("0.00", 2.5L), "2.50");
  // Format's %e writes three exponent digits, while RealToStrDefault on the next line writes four.
  EXPECT_EQ(Format("%.2f %e", 2.5, 2.5), "2.50 2.50000000000000E+000");
  EXPECT_EQ(RealToStrDefault(2.5L), " 2.50000000000000E+0000");
}

TEST(SysUtilsFloat, RunTimeRealText) {
  // Only 15 significant digits are kept, so 9.999999999999999, which has 16, carries over to
  // 1.00000000000000E+0001.
  struct {
    long double Value;
    const char* Text;
  } cases[] = {
      {1.5L, " 1.50000000000000E+0000"},
      {-0.001L, "-1.00000000000000E-0003"},
      {0.0L, " 0.00000000000000E+0000"},
      {9.999999999999999L, " 1.00000000000000E+0001"},
      {1.0L / 3, " 3.33333333333333E-0001"},
      {-6.02214076e23L, "-6.02214076000000E+0023"},
  };
  for (const auto& c : cases) EXPECT_EQ(RealToStrDefault(c.Value), c.Text) << double(c.Value);

  // With Decimals below 0 the number of decimals is Width - 9, held to 1 to 17: Width 13 gives 4,
  // Width 0 gives 1, and Width 30 would give 21 but is cut to 17, the 26-character text then being
  // padded with four blanks. Width never shortens text, so -3.142 comes out whole at Width 0.
  // Unlike ffFixed, 1e20 with one decimal is written out in full.
  struct {
    long double Value;
    int Width, Decimals;
    const char* Text;
  } widths[] = {
      {3.14159L, 8, 2, "    3.14"},
      {-3.14159L, 0, 3, "-3.142"},
      {2.5L, 4, 0, "   3"},
      {-0.004L, 6, 2, "  0.00"},
      {1e20L, 0, 1, "100000000000000000000.0"},
      {1.5L, 10, -1, " 1.5E+0000"},
      {1.5L, 0, -1, " 1.5E+0000"},
      {-1.5L, 13, -1, "-1.5000E+0000"},
      {1.5L, 30, -1, "     1.50000000000000000E+0000"},
  };
  for (const auto& c : widths)
    EXPECT_EQ(StrReal(c.Value, c.Width, c.Decimals), c.Text) << double(c.Value) << ":" << c.Width << ":" << c.Decimals;
}

TEST(SysUtilsFloat, RoundHalvesToEvenTruncFracInt) {
  // Ties go to the even neighbour on both sides of zero, so 2.5 and 1.5 both give 2. The last two
  // rows are the exact ends of int64_t; the upper one needs the 64-bit mantissa of long double, as
  // a double would turn it into 2^63.
  struct {
    long double X;
    int64_t Round, Trunc;
  } cases[] = {
      {2.5L, 2, 2},   {3.5L, 4, 3},   {-2.5L, -2, -2}, {-3.5L, -4, -3}, {0.5L, 0, 0},    {1.5L, 2, 1},
      {2.4999L, 2, 2}, {-2.6L, -3, -2}, {0.0L, 0, 0},  {-0.4L, 0, 0},
      {1e18L, 1000000000000000000, 1000000000000000000},
      {9223372036854775807.0L, INT64_MAX, INT64_MAX}, {-9223372036854775808.0L, INT64_MIN, INT64_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Round(c.X), c.Round) << double(c.X);
    EXPECT_EQ(Trunc(c.X), c.Trunc) << double(c.X);
  }
  EXPECT_THROW(Round(9223372036854775808.0L), EInvalidOp);
  // Exactly halfway between 2^63 - 1, which is odd, and 2^63, which is even, so the tie goes to
  // the value that no longer fits.
  EXPECT_THROW(Round(9223372036854775807.5L), EInvalidOp);  // rounds up to 2^63
  EXPECT_THROW(Trunc(-9223372036854775809.0L), EInvalidOp);
  EXPECT_THROW(Round(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
  // Frac and Int both carry the sign of X, so they add up to it: -0.75 and -2 make -2.75. Quarters
  // are exact in binary, which allows exact comparison.
  EXPECT_EQ(Frac(2.75L), 0.75L);
  EXPECT_EQ(Frac(-2.75L), -0.75L);
  EXPECT_EQ(Int(-2.75L), -2.0L);
  EXPECT_EQ(Int(2.75L), 2.0L);
}

// ---------------------------------------------------------------------------------------

TEST(SysUtilsFormat, Conversions) {
  int dummy = 0;
  // The Got texts are computed while the array is being built, so an exception from one row ends
  // the test before anything is compared. An explicit index also moves the position for the next
  // directive: in "%1:s %0:s %s" the last one follows argument 0 and takes argument 1, giving "b a
  // b". A '*' uses up an argument before the value, so "%*d" with 4, 7 prints 7 in width 4. The
  // zero in "%05d" is merely part of the width and pads with blanks.
  struct {
    std::string Got;
    const char* Want;
  } cases[] = {
      {Format("x=%d, s=%s", 42, "abc"), "x=42, s=abc"},
      {Format("%d %d", -7, int64_t(-9000000000)), "-7 -9000000000"},
      {Format("%u", -1), "4294967295"},
      {Format("%u", uint64_t(18446744073709551615u)), "18446744073709551615"},
      {Format("%x %X %x", 255, 255, int64_t(-1)), "FF FF FFFFFFFFFFFFFFFF"},
      {Format("%x", -1), "FFFFFFFF"},
      {Format("%.4x", 26), "001A"},
      {Format("%.5d|%.5d|%.1d", 42, -42, 123), "00042|-00042|123"},
      {Format("[%5d][%-5d][%05d]", 42, 42, 42), "[   42][42   ][   42]"},
      {Format("[%*d][%-*d]", 4, 7, 3, 8), "[   7][8  ]"},
      {Format("[%.*f]", 1, 2.25), "[2.3]"},
      {Format("%s|%5s|%-5s|%.2s", std::string("one"), std::string_view("two"), "3", "four"), "one|  two|3    |fo"},
      {Format("%s%s", 'c', 'd'), "cd"},
      {Format("%1:s %0:s %s", "a", "b"), "b a b"},
      {Format("%0:s-%0:s", "r"), "r-r"},
      {Format("%f", 1.0 / 3), "0.33"},
      {Format("%.0f %.3f", 2.5, -1.0005L), "3 -1.001"},
      {Format("%e", 1.5), "1.50000000000000E+000"},
      {Format("%.3e", -12345.678), "-1.23E+004"},
      {Format("%g", 1e20), "1E020"},
      {Format("%g %g", 0.1, 1.5), "0.1 1.5"},
      {Format("%.3g", 3.14159), "3.14"},
      {Format("%n", 1234567.891), "1,234,567.89"},
      {Format("%.0n", 1234567.891), "1,234,568"},
      {Format("%m", -1234.5), "($1,234.50)"},
      {Format("%10.2f|", 3.14159), "      3.14|"},
      {Format("%-8.1f|", 3.14159), "3.1     |"},
      {Format("100%%"), "100%"},
      {Format("%p", static_cast<void*>(nullptr)), "0000000000000000"},
      {Format("%S %D", "up", 5), "up 5"},
      {Format("plain text"), "plain text"},
      {Format("%s", ""), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Want);
  // The address is known only at run time, so the text is checked by reading it back: with '$' in
  // front, StrToInt64 takes the 16 digits as the same 64-bit pattern.
  std::string p = Format("%p", &dummy);
  EXPECT_EQ(p.size(), 16u);
  EXPECT_EQ(StrToInt64("$" + p), int64_t(reinterpret_cast<uintptr_t>(&dummy)));
}

TEST(SysUtilsFormat, MismatchesAndMissingArgumentsRaise) {
  EXPECT_EQ(MessageOf([] { Format("%d", "abc"); }), "Format '%d' invalid or incompatible with argument");
  EXPECT_EQ(MessageOf([] { Format("Value: %d", 1.5); }), "Format 'Value: %d' invalid or incompatible with argument");
  // The first %d uses the only argument, so the second raises the other message, the one for a
  // missing argument.
  EXPECT_EQ(MessageOf([] { Format("%d %d", 1); }), "No argument for format '%d %d'");
  // Given one integer argument, the first three are known types that do not take an integer, "%k"
  // is an unknown type, and the others end before a type letter.
  const char* invalid[] = {"%f", "%s", "%p", "%k", "%", "abc %", "%5", "%-", "%.2"};
  for (const char* f : invalid) EXPECT_THROW(Format(f, 1), EConvertError) << f;
  EXPECT_THROW(Format("%f", 1), EConvertError);  // an integer is not a float
  EXPECT_THROW(Format("%d", 1.0), EConvertError);
  // A char is kept as text, not promoted to an integer as C++ arithmetic would do.
  EXPECT_THROW(Format("%d", 'c'), EConvertError);
  // The '*' takes its width from the next argument, here the text "x", which is not an integer.
  EXPECT_THROW(Format("%*d", "x", 1), EConvertError);
  // Indexes count from 0, so a single argument can only be reached as 0.
  EXPECT_THROW(Format("%3:d", 1), EConvertError);
  EXPECT_THROW(Format("%s"), EConvertError);
}

}  // namespace
