#include "vexalib/util/Stru.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "vexalib/platform/SysUtils.h"

namespace {

using namespace vexa::Stru;
using vexa::UtlType::CharRange;

// ---------------------------------------------------------------------------------------
// SetOfChar

TEST(SetOfChar, MembersFromTextListsAndRanges) {
  const SetOfChar Blanks(" ,;");
  EXPECT_TRUE(Blanks.Contains(' '));
  EXPECT_TRUE(Blanks.Contains(';'));
  EXPECT_FALSE(Blanks.Contains('a'));
  EXPECT_EQ(Blanks.Count(), 3u);

  const SetOfChar List{'a', '\0', '\xff'};
  EXPECT_TRUE(List.Contains('\0'));
  EXPECT_TRUE(List.Contains('\xff'));
  EXPECT_FALSE(List.Contains('\xfe'));

  const SetOfChar Digits = CharRange('0', '9');
  EXPECT_EQ(Digits.Count(), 10u);
  EXPECT_FALSE(Digits.Contains('/'));
  EXPECT_FALSE(Digits.Contains(':'));
  EXPECT_EQ(CharRange('\x80', '\xff').Count(), 128u);
  EXPECT_TRUE(CharRange('b', 'a').Empty());
}

TEST(SetOfChar, UnionDifferenceAndEditing) {
  SetOfChar S = SetOfChar("ab") + CharRange('0', '2');
  EXPECT_EQ(S, SetOfChar("ab012"));
  EXPECT_EQ(S - SetOfChar("a0"), SetOfChar("b12"));
  EXPECT_EQ(S * SetOfChar("bcd2"), SetOfChar("b2"));
  S.Exclude('a').Include('z');
  EXPECT_FALSE(S.Contains('a'));
  EXPECT_TRUE(S['z']);
}

// ---------------------------------------------------------------------------------------
// Integers and text

TEST(StruIntText, WidthsAndZeroFill) {
  EXPECT_EQ(IntToStr(-12), "-12");
  EXPECT_EQ(IntToStr(std::numeric_limits<int32_t>::min()), "-2147483648");
  const struct {
    int32_t Value;
    int Width;
    const char* Spaced;
    const char* Zeroed;
  } Cases[] = {
      {7, 3, "  7", "007"}, {-5, 4, "  -5", "00-5"},      {42, 0, "42", "42"},
      {42, -3, "42", "42"}, {12345, 3, "12345", "12345"}, {0, 1, "0", "0"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(IntToString(C.Value, C.Width), C.Spaced) << C.Value << " " << C.Width;
    EXPECT_EQ(IToS(C.Value, C.Width), C.Spaced) << C.Value << " " << C.Width;
    EXPECT_EQ(IToZS(C.Value, C.Width), C.Zeroed) << C.Value << " " << C.Width;
  }
  EXPECT_EQ(IToZS(1, 300), std::string(254, '0') + "1");
}

TEST(StruIntText, StrToIntFollowsTheIntegerSyntax) {
  const std::pair<const char*, int32_t> Cases[] = {
      {"0", 0},
      {"  42", 42},
      {"-12", -12},
      {"+7", 7},
      {"00000000000000000012", 12},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"$FF", 255},
      {"$ff", 255},
      {" -$10", -16},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", std::numeric_limits<int32_t>::min()},
      {"$FFFFFFFF", -1},
      {"$00000000FF", 255},
      // invalid: 0
      {"2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"$100000000", 0},
      {"", 0},
      {" ", 0},
      {"-", 0},
      {"$", 0},
      {"-$", 0},
      {"12a", 0},
      {"12 ", 0},
      {"1.0", 0},
      {"0x10", 0},
      {"\t5", 0},
      {"$G1", 0},
      {"+-1", 0},
  };
  for (const auto& [Text, Value] : Cases) EXPECT_EQ(StrToInt(Text), Value) << '"' << Text << '"';
}

TEST(StruIntText, IsNumberAndSToRFollowTheRealSyntax) {
  const std::pair<const char*, double> Numbers[] = {
      {"1", 1.0},   {"  12", 12.0},  {"-1.5", -1.5},       {"+2.", 2.0},
      {".5", 0.5},  {"1e3", 1000.0}, {"1E-3", 0.001},      {"  -1.25E+02", -125.0},
      {"0.1", 0.1}, {"007", 7.0},    {"1.5E308", 1.5e308}, {"1e-320", 1e-320},
  };
  for (const auto& [Text, Value] : Numbers) {
    EXPECT_TRUE(IsNumber(Text)) << Text;
    EXPECT_EQ(SToR(Text), Value) << Text;
    EXPECT_EQ(StringToReal(Text), Value) << Text;
  }
  const char* NotNumbers[] = {"",     " ",   "+",   ".",   "-.",   "1e", "1e+", "1.2.3", "1,5",    "12 ",
                              "0x10", "inf", "nan", "\t1", "1e5.", "e5", "$10", "1 000", "1e99999"};
  for (const char* Text : NotNumbers) {
    EXPECT_FALSE(IsNumber(Text)) << '"' << Text << '"';
  }
  EXPECT_EQ(SToR("abc"), 0.0);
  EXPECT_EQ(SToR("1.0E400"), HUGE_VAL);  // a real beyond the double range
}

// ---------------------------------------------------------------------------------------
// Reals and text

TEST(StruRealText, FixedPointRightAligned) {
  const struct {
    long double X;
    int Width, Decimals;
    const char* Text;
  } Cases[] = {
      {3.14159L, 8, 2, "    3.14"}, {2.0L, 0, 0, "2"},
      {-1.5L, 6, 1, "  -1.5"},      {0.125L, 0, 3, "0.125"},
      {1.0L / 3, 1, 5, "0.33333"},  {-0.001L, 6, 2, "  0.00"},  // no "-" on a value that rounds to zero
      {-0.0L, 0, 1, "0.0"},         {1e6L, 3, 0, "1000000"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(RToS(C.X, C.Width, C.Decimals), C.Text) << C.Width << " " << C.Decimals;
    EXPECT_EQ(RealToString(C.X, C.Width > 0 ? C.Width : 1, C.Decimals),
              RToS(C.X, C.Width > 0 ? C.Width : 1, C.Decimals));
  }
}

TEST(StruRealText, OnlyPaddingIsCutAtTwentyCharacters) {
  // Padding stops at 20 characters ...
  EXPECT_EQ(RToS(1.5L, 30, 2), std::string(16, ' ') + "1.50");
  EXPECT_EQ(RealToString(1.5L, 255, 2), std::string(16, ' ') + "1.50");
  // ... but the digits of a number are all kept.
  EXPECT_EQ(RToS(123456789012345678.0L, 25, 3), "123456789012345678.000");
  EXPECT_EQ(RToS(-1e20L, 0, 2), "-100000000000000000000.00");
  EXPECT_EQ(RToS(1.0L / 3, 0, 30), "0.333333333333333333342368351437");
}

TEST(StruRealText, ScientificFormKeepsItsExponent) {
  const std::pair<long double, const char*> Cases[] = {
      {1.5e123L, " 1.50000000000000E+0123"},
      {-2.5e-7L, "-2.50000000000000E-0007"},
      {0.0L, " 0.00000000000000E+0000"},
      {1.0L, " 1.00000000000000E+0000"},
      {9.999999999999999e99L, " 1.00000000000000E+0100"},
      {LDBL_MAX, " 1.18973149535723E+4932"},
  };
  for (const auto& [X, Text] : Cases) {
    EXPECT_EQ(RealToString(X, 0, 0), Text);
    EXPECT_EQ(RealToString(X, -5, 3), Text);
  }
  // The text reads back as the same value (to 15 digits), exponent included.
  EXPECT_DOUBLE_EQ(SToR(RealToString(1.5e123L, 0, 0)), 1.5e123);
  EXPECT_DOUBLE_EQ(SToR(RealToString(-2.5e-7L, 0, 0)), -2.5e-7);
}

// Sets the process-wide decimal separator for one test.
class TDecimalSeparator {
 public:
  explicit TDecimalSeparator(char C) : FOld(vexa::SysUtils::FormatSettings.DecimalSeparator) {
    vexa::SysUtils::FormatSettings.DecimalSeparator = C;
  }
  ~TDecimalSeparator() { vexa::SysUtils::FormatSettings.DecimalSeparator = FOld; }
  TDecimalSeparator(const TDecimalSeparator&) = delete;
  TDecimalSeparator& operator=(const TDecimalSeparator&) = delete;

 private:
  char FOld;
};

TEST(StruFloatToRoundStr, FieldValuesAtSixDigits) {
  TDecimalSeparator Dot('.');
  const std::pair<long double, std::string> Cases[] = {
      {3.14159265L, "3.14159"},
      {1200.0L, "1200"},
      {0.5L, "0.5"},
      {-0.00125L, "-0.00125"},
      {0.0L, "0"},
      {-0.0L, "0"},
      {123456.7L, "123457"},
      {999999.5L, "1000000"},
      {1e-7, "0.0000001"},
      {0.1, "0.1"},
      {-42.0L, "-42"},
      {1.0L / 3, "0.333333"},
      {2.5e-10L, "0.00000000025"},
      {6.02214076e23L, "602214000000000000000000"},
      // Exact halves round to even, for values a double holds and for those it does not.
      {1234565.0L, "1234560"},
      {1234575.0L, "1234580"},
      {0.0000152587890625L, "0.0000152588"},
      {1234565.0L + 1.0L / 1024, "1234570"},
      {5e-324, "0." + std::string(323, '0') + "494066"},
      {100000.5L, "100000"},
      {100001.5L, "100002"},
      // A few decimals are written as they stand; a date-time rounds.
      {1.25L, "1.25"},
      {-7.0625L, "-7.0625"},
      {46012.123456789, "46012.1"},
      {46012.99999, "46013"},
      {9.9999996, "10"},
  };
  for (const auto& [X, Text] : Cases) EXPECT_EQ(FloatToRoundStr(X, 6, 0), Text) << static_cast<double>(X);
}

TEST(StruFloatToRoundStr, MaxIntDigitsGivesZeroForLargerValues) {
  TDecimalSeparator Dot('.');
  EXPECT_EQ(FloatToRoundStr(123456.7L, 6, 3), "0");
  EXPECT_EQ(FloatToRoundStr(123.4L, 6, 3), "123.4");
  EXPECT_EQ(FloatToRoundStr(999.9999L, 6, 3), "0");  // rounds to 1000: four integer digits
  EXPECT_EQ(FloatToRoundStr(0.5L, 6, 3), "0.5");
}

TEST(StruFloatToRoundStr, UsesTheCurrentDecimalSeparator) {
  TDecimalSeparator Comma(',');
  EXPECT_EQ(FloatToRoundStr(3.14159265L, 6, 0), "3,14159");
  EXPECT_EQ(FloatToRoundStr(-0.00125L, 6, 0), "-0,00125");
  EXPECT_EQ(FloatToRoundStr(1200.0L, 6, 0), "1200");
}

TEST(StruFloatToRoundStr, ExactDigitsOfTheBinaryValue) {
  TDecimalSeparator Dot('.');
  const struct {
    long double X;
    int Precision;
    const char* Text;
  } Cases[] = {
      {0.1L, 18, "0.1"},
      {0.1, 18, "0.100000000000000006"},  // the double nearest 0.1
      {0.1, 17, "0.10000000000000001"},
      {0.1, 15, "0.1"},
      {1e-7L, 18, "0.0000001"},
      {1e-7, 18, "0.0000000999999999999999955"},
      {123456.7, 18, "123456.699999999997"},
      {123456.7, 7, "123456.7"},
      {9223372036854775808.0L, 18, "9223372036854775810"},  // 2^63
      {9223372036854775808.0L, 6, "9223370000000000000"},
      {9223372036854775808.0L, 40, "9223372036854775810"},  // at most 18 digits
      // The 18-digit text of this value is 1.23457500000000000: rounding that text again
      // would give 1.23458.
      {1.23457499999999999995L, 6, "1.23457"},
      {1.2345L, 0, "1"},  // precision below 1 counts as 1
  };
  for (const auto& C : Cases) EXPECT_EQ(FloatToRoundStr(C.X, C.Precision, 0), C.Text) << C.Precision;
}

TEST(StruFloatToRoundStr, ExtremesOfTheExtendedRange) {
  TDecimalSeparator Dot('.');
  std::string Max = FloatToRoundStr(LDBL_MAX, 18, 0);  // 1.18973149535723176502e+4932
  EXPECT_EQ(Max, "118973149535723177" + std::string(4933 - 18, '0'));
  EXPECT_EQ(FloatToRoundStr(-LDBL_MAX, 6, 0), "-118973" + std::string(4933 - 6, '0'));
  EXPECT_EQ(FloatToRoundStr(LDBL_MAX, 6, 4932), "0");
  // 3.36210314311209350626e-4932
  EXPECT_EQ(FloatToRoundStr(LDBL_MIN, 18, 0), "0." + std::string(4931, '0') + "336210314311209351");
  // The smallest denormal, 3.64519953188247460253e-4951 (the trailing 0 is dropped).
  EXPECT_EQ(FloatToRoundStr(LDBL_TRUE_MIN, 18, 0), "0." + std::string(4950, '0') + "36451995318824746");
  EXPECT_EQ(FloatToRoundStr(-LDBL_TRUE_MIN, 1, 0), "-0." + std::string(4950, '0') + "4");
}

TEST(StruFloatToRoundStr, NonFiniteValues) {
  EXPECT_EQ(FloatToRoundStr(std::numeric_limits<long double>::infinity(), 6, 0), "INF");
  EXPECT_EQ(FloatToRoundStr(-std::numeric_limits<long double>::infinity(), 6, 0), "-INF");
  EXPECT_EQ(FloatToRoundStr(std::numeric_limits<long double>::quiet_NaN(), 6, 0), "NAN");
}

// ---------------------------------------------------------------------------------------
// Padding, cutting and case

TEST(StruPadding, PadKindsAndTheirNames) {
  const struct {
    int Kind;
    const char* S;
    int Count;
    const char* Result;
  } Cases[] = {
      // Pad
      {0, "abc", 2, "ab"},
      {0, "abc", 5, "abc  "},
      {0, "abc", 3, "abc"},
      {0, "abc", 0, ""},
      {0, "abc", -1, ""},
      // Lpad
      {1, "abcdef", 3, "def"},
      {1, "7", 3, "  7"},
      {1, "ab", 2, "ab"},
      {1, "ab", 0, ""},
      {1, "ab", -2, ""},
      // Center
      {2, "ab", 5, " ab  "},
      {2, "ab", 4, " ab "},
      {2, " \tab\r ", 6, "  ab  "},
      {2, "abcdef", 3, "abcdef"},
      {2, "", 3, "   "},
      // Right
      {3, "abcde", 2, "de"},
      {3, "ab", 5, "ab"},
      {3, "ab", 0, ""},
      {3, "ab", -1, ""},
      // Left
      {4, "abc", 2, "ab"},
      {4, "abc", 5, "abc"},
      {4, "abc", -1, ""},
      // LZero
      {5, "7", 3, "007"},
      {5, "1234", 3, "1234"},
      {5, "", 2, "00"},
      // RZero
      {6, "7", 3, "700"},
      {6, "1234", 3, "1234"},
      // others: unchanged
      {7, " ab ", 1, " ab "},
      {-1, "ab", 9, "ab"},
  };
  using TFn = std::string (*)(const std::string&, int);
  const TFn Named[] = {Pad, Lpad, Center, Right, Left, LZero, RZero};
  for (const auto& C : Cases) {
    EXPECT_EQ(PadString(C.Kind, C.S, C.Count), C.Result) << C.Kind << " '" << C.S << "' " << C.Count;
    if (C.Kind >= 0 && C.Kind <= 6) {
      EXPECT_EQ(Named[C.Kind](C.S, C.Count), C.Result) << C.Kind;
    }
  }
}

TEST(StruPadding, ShortLimitsOfLeftRZeroAndAdjustWidth) {
  const std::string Long(300, 'x');
  EXPECT_EQ(Left(Long, 300).size(), 255u);
  EXPECT_EQ(AdjustWidth("ab", 300), "ab" + std::string(253, ' '));
  EXPECT_EQ(AdjustWidth("abc", 2), "ab");
  EXPECT_EQ(RZero("1", 300).size(), 255u);
  EXPECT_EQ(RepeatChar('-', 3), "---");
  EXPECT_EQ(RepeatChar('-', 0), "");
  EXPECT_EQ(RepeatChar('-', -4), "");
}

TEST(StruTrimAndCase, FixStringKinds) {
  const struct {
    int Kind;
    const char* S;
    const char* Result;
  } Cases[] = {
      {0, " \t ab c\r\n", "ab c"},
      {1, "  a b  ", "a b  "},
      {1, "\t a", "\t a"},
      {1, "   ", ""},
      {2, "  a b  ", "  a b"},
      {2, "a\t ", "a\t"},
      {2, "", ""},
      {3, "0070", "70"},
      {3, "000", ""},
      {3, "a0", "a0"},
      {4, "abz-AZ`{", "ABZ-AZ`{"},
      {4, "\xe4\xfc", "\xe4\xfc"},
      {5, " ab ", " ab "},
  };
  using TFn = std::string (*)(const std::string&);
  const TFn Named[] = {nullptr, LTrim, RTrim, TrimLZero, USUppcase};
  for (const auto& C : Cases) {
    EXPECT_EQ(FixString(C.Kind, C.S), C.Result) << C.Kind << " '" << C.S << "'";
    if (C.Kind >= 1 && C.Kind <= 4) {
      EXPECT_EQ(Named[C.Kind](C.S), C.Result) << C.Kind;
    }
  }
}

TEST(StruText, CaptionsFromIdentifiersAndMarks) {
  const std::pair<const char*, const char*> Cases[] = {
      {"SampleVolume", "Sample Volume"},
      {"InjVol2", "Inj Vol 2"},
      {"ABCdef", "ABCdef"},
      {"pH", "p H"},
      {"", ""},
      {"a_b", "a _b"},
  };
  for (const auto& [S, Result] : Cases) EXPECT_EQ(InsertSpacesIntoMultiWordName(S), Result);
  EXPECT_EQ(DelTilde("~File~~ ~"), "File ");
}

TEST(StruText, ReplaceScansLeftToRightWithoutRescanning) {
  const struct {
    const char *Find, *With, *S, *Result;
  } Cases[] = {
      {"ab", "x", "abab", "xx"},    {"aa", "a", "aaaa", "aa"}, {"a", "aa", "aaa", "aaaaaa"},
      {"x", "", "axbx", "ab"},      {"", "x", "abc", "abc"},   {"abc", "y", "ab", "ab"},
      {"aba", "X", "ababa", "Xba"}, {"b", "bb", "", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(Replace(C.Find, C.With, C.S), C.Result) << C.Find << " " << C.S;
}

// ---------------------------------------------------------------------------------------
// Searching and words

TEST(StruSearch, RPosAndEndpos) {
  EXPECT_EQ(RPos('a', "banana"), 6);
  EXPECT_EQ(RPos('b', "banana"), 1);
  EXPECT_EQ(RPos('z', "banana"), 0);
  EXPECT_EQ(RPos('a', ""), 0);
  EXPECT_EQ(endpos(',', "ab,c,"), 3);
  EXPECT_EQ(endpos(',', "abc"), 4);
  EXPECT_EQ(endpos(',', ""), 1);
}

using TSteps = std::vector<std::pair<std::string, int>>;

// Calls Scan until the position is 0 (at most 50 times) and records each word and position.
template <class F>
TSteps Scan(int Pos, F Step) {
  TSteps Out;
  for (int i = 0; i < 50; ++i) {
    std::string W = Step(Pos);
    Out.emplace_back(W, Pos);
    if (Pos == 0) break;
  }
  return Out;
}

TEST(StruFindWord, ScansWordsInBothDirectionsAndEnds) {
  const struct {
    const char* Delims;
    const char* S;
    int Pos;
    bool Forward;
    TSteps Steps;
  } Cases[] = {
      {" ", "ab cd", 1, true, {{"ab", 3}, {"cd", 0}}},
      {" ", "ab cd", 5, false, {{"cd", 3}, {"ab", 0}}},
      // a text that ends in delimiters: the last call finds "" and ends the scan
      {" ", "ab ", 1, true, {{"ab", 3}, {"", 0}}},
      {" ", "ab   ", 1, true, {{"ab", 3}, {"", 0}}},
      {" ", " ab", 3, false, {{"ab", 1}, {"", 0}}},
      {" ,", "  ab,,cd ,", 1, true, {{"ab", 5}, {"cd", 9}, {"", 0}}},
      {" ,", "  ab,,cd ,", 10, false, {{"cd", 6}, {"ab", 2}, {"", 0}}},
      {" ", "ab  ", 4, false, {{"ab", 0}}},
      {" ", "   ", 1, true, {{"", 0}}},
      {" ", "   ", 3, false, {{"", 0}}},
      {" ", "a", 1, true, {{"a", 0}}},
      {" ", "a", 1, false, {{"a", 0}}},
      {" ", "abc def", 2, true, {{"bc", 4}, {"def", 0}}},
      {" ", "", 1, true, {{"", 0}}},
      {" ", "ab cd", 0, true, {{"", 0}}},
      {" ", "ab cd", 6, false, {{"", 0}}},
  };
  for (const auto& C : Cases) {
    const SetOfChar Delims(C.Delims);
    const std::string S = C.S;
    const bool Forward = C.Forward;
    EXPECT_EQ(Scan(C.Pos, [&](int& P) { return FindWord(Delims, S, P, Forward); }), C.Steps)
        << "'" << C.S << "' from " << C.Pos << (C.Forward ? " forward" : " backward");
  }
}

TEST(StruFSubs, ScansFieldsInBothDirections) {
  const struct {
    const char* S;
    int Pos;
    bool Forward;
    TSteps Steps;
  } Cases[] = {
      {"a,b", 1, true, {{"a", 3}, {"b", 0}}},
      {"a,,bc", 1, true, {{"a", 3}, {"", 4}, {"bc", 0}}},
      {"a,", 1, true, {{"a", 0}}},
      {",", 1, true, {{"", 0}}},
      {"ab,c", 2, true, {{"b", 4}, {"c", 0}}},
      {"a,b", 3, false, {{"b", 1}, {"a", 0}}},
      {"ab,,cd", 6, false, {{"cd", 3}, {"", 2}, {"ab", 0}}},
      {"a,b", 0, true, {{"", 0}}},
      {"a,b", 4, false, {{"", 0}}},
      {"", 1, true, {{"", 0}}},
  };
  for (const auto& C : Cases) {
    const std::string S = C.S;
    const bool Forward = C.Forward;
    EXPECT_EQ(Scan(C.Pos, [&](int& P) { return FSubs(',', S, P, Forward); }), C.Steps)
        << "'" << C.S << "' from " << C.Pos << (C.Forward ? " forward" : " backward");
  }
}

TEST(StruFiWo, FirstWordOfEachField) {
  const std::string S = "  x y ;z;;  ";
  EXPECT_EQ(Scan(1, [&](int& P) { return FiWo(';', S, P, true); }),
            (TSteps{{"x", 8}, {"z", 10}, {"", 11}, {"", 0}}));
  EXPECT_EQ(Scan(6, [&](int& P) { return FiWo(';', S, P, false); }), (TSteps{{"x", 0}}));
}

TEST(StruPospos, FindsSubstringsInBothDirectionsAndEnds) {
  const struct {
    const char* Sub;
    const char* S;
    int Pos;
    bool Forward;
    std::vector<std::pair<int, int>> Steps;  // result, position after
  } Cases[] = {
      {"ab", "xabyab", 1, true, {{2, 4}, {5, 0}}},
      {"ab", "xabyabz", 1, true, {{2, 4}, {5, 7}, {0, 0}}},
      {"aa", "aaaa", 1, true, {{1, 3}, {3, 0}}},
      {"ab", "xabyab", 3, true, {{5, 0}}},
      {"ab", "xabyab", 6, false, {{5, 4}, {2, 1}, {0, 0}}},
      {"ab", "xabyab", 5, false, {{2, 1}, {0, 0}}},  // the one at 5 does not end by 5
      {"a", "abc", 1, false, {{1, 0}}},
      {"zz", "abc", 1, true, {{0, 0}}},
      {"abcd", "abc", 1, true, {{0, 0}}},
      {"b", "abc", 4, true, {{0, 0}}},
      {"b", "abc", 0, false, {{0, 0}}},
      // an empty Sub finds nothing and ends the scan
      {"", "abc", 1, true, {{0, 0}}},
      {"", "abc", 3, false, {{0, 0}}},
  };
  for (const auto& C : Cases) {
    std::vector<std::pair<int, int>> Steps;
    int Pos = C.Pos;
    for (int i = 0; i < 50; ++i) {
      const int R = pospos(C.Sub, C.S, Pos, C.Forward);
      Steps.emplace_back(R, Pos);
      if (Pos == 0) break;
    }
    EXPECT_EQ(Steps, C.Steps) << "'" << C.Sub << "' in '" << C.S << "' from " << C.Pos;
  }
}

TEST(StruIgnoreChars, DeletesOnOneSideOfPos) {
  const struct {
    const char* S;
    int Pos;
    bool Forward;
    const char* Result;
  } Cases[] = {
      {"a b c d", 4, true, "a bcd"}, {"a b c d", 4, false, "abc d"},
      {"a b c d", 0, true, "abcd"},  {"a b c d", -3, false, "a b c d"},
      {"a b c ", 99, true, "a b c"}, {"a b c d", 99, false, "abcd"},
      {"   ", 2, true, " "},         {"", 1, true, ""},
  };
  for (const auto& C : Cases) {
    std::string S = C.S;
    IgnoreChars(SetOfChar(" "), S, C.Pos, C.Forward);
    EXPECT_EQ(S, C.Result) << "'" << C.S << "' " << C.Pos << (C.Forward ? " forward" : " backward");
  }
  std::string S = "a-b+c";
  IgnoreChars(SetOfChar("+-"), S, 1, true);
  EXPECT_EQ(S, "abc");
}

}  // namespace
