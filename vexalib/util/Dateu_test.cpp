/*
 * Exercises the date-time object, the free calendar functions and the handle calls built on them
 * by comparing results with fixed texts or with the platform's own calendar. Most cases go one
 * way: fields are filled by numbers or text, one operation runs, and the result is read back as a
 * 14-digit string that shows every field from year to second at once. The weekday style is a
 * global, so tests that depend on it set it for a scope. The file tests work in a temporary
 * directory, and the handle tests collect error reports and need the registry running before and
 * after each test.
 */
#include "vexalib/util/Dateu.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/util/Msgu.h"

namespace {

using namespace vexa;
using namespace vexa::Dateu;
using Strs = std::vector<std::string>;

// Returns the address of the caller's own object, so there is nothing to free. Fields go in
// without a range check; the width tests rely on that when they store month 123 and hour 100.
TDateTimeObject* Make(TDateTimeObject& O, int Y, int M, int D, int H = 0, int Mi = 0, int S = 0) {
  O.SetDate(Y, M, D);
  O.SetTime(H, Mi, S);
  return &O;
}

// Turns a date into one eight-digit text, so that a single comparison covers all three fields and
// a failure prints the whole date.
std::string Ymd(int Y, int M, int D) { return GetDateString(Y, M, D); }

// The platform's (Gregorian) date-time of an object's fields.
SysUtils::TDateTime PlatformTime(const TDateTimeObject& O) {
  // Needs fields the platform can encode. Milliseconds are passed as 0, so Hundredths are dropped
  // here and a test that needs them adds them itself.
  return DateTime::ComposeDateTime(DateTime::EncodeDate(O.Year, O.Month, O.Day),
                                   DateTime::EncodeTime(O.Hour, O.Minute, O.Second, 0));
}

// Sets dowStyle for one scope.
struct TDowStyle {
  // The old style is saved in the initializer, before the body overwrites the global. The
  // destructor puts it back even when an ASSERT leaves the test early, so no later test sees a
  // changed style.
  explicit TDowStyle(uint16_t Style) : FOld(dowStyle) { dowStyle = Style; }
  ~TDowStyle() { dowStyle = FOld; }
  uint16_t FOld;
};

// ---------------------------------------------------------------------------------------
// Text forms

TEST(DateuText, EveryFormOfOneMoment) {
  TDateTimeObject O;
  Make(O, 2024, 3, 7, 14, 5, 9);
  // Each pair is the actual text, then the expected one. Month, day, minute and second have one
  // digit on purpose, to show the zero padding; GetShortDatum is the form that leaves it out for
  // day and month.
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {O.YearString(), "2024"},       {O.MonthString(), "03"},         {O.DayString(), "07"},
      {O.DD(), "07"},                 {O.DateString(), "20240307"},    {O.YYYYMMDD(), "20240307"},
      {O.YYMMDD(), "240307"},         {O.YYMM(), "2403"},              {O.YYYYMM(), "202403"},
      {O.MMDD(), "0307"},             {O.TimeString(), "140509"},      {O.HHMM(), "1405"},
      {O.HH(), "14"},                 {O.MI(), "05"},                  {O.DateTimeString(), "20240307140509"},
      {O.DayMonthString(), "07.03."}, {O.MonthYearString(), "03.2024"}, {O.MonthYearDatum(), "03/2024"},
      {O.GetDatum(), "07.03.2024"},   {O.GetShortDatum(), "7.3.24"},   {O.GetCas(), "14:05:09"},
      {O.SFDateString(), "2024-03-07"}, {O.SFTimeString(), "14:05"}};
  for (size_t i = 0; i < Cases.size(); ++i) EXPECT_EQ(Cases[i].first, Cases[i].second) << "case " << i;
}

TEST(DateuText, FieldsKeepTheirWidth) {
  TDateTimeObject O;
  // A new object has all fields zero, which is why the setter cases below can expect zeros
  // wherever they set nothing.
  EXPECT_EQ(O.DateTimeString(), "00000000000000");
  EXPECT_EQ(O.GetShortDatum(), "0.0.00");
  Make(O, 2005, 12, 31, 0, 0, 0);
  EXPECT_EQ(O.YYMMDD(), "051231");
  EXPECT_EQ(O.GetShortDatum(), "31.12.05");
  // Too wide for its field: the last digits.
  Make(O, 12345, 123, 7, 100, 5, 9);
  // Year 12345 prints as 2345, month 123 as 23 and hour 100 as 00, so the text stays 14 characters
  // long and later fields keep their positions.
  EXPECT_EQ(O.DateTimeString(), "23452307000509");
  EXPECT_EQ(O.DateTimeString().size(), 14u);
  EXPECT_EQ(GetDateString(2024, 3, 7), "20240307");
  EXPECT_EQ(GetDateString(987, 1, 2), "09870102");
  EXPECT_EQ(GetTimeString(9, 5, 0), "090500");
  // The month text takes the last two digits of the year and then the month, so 1999 and 12 give
  // 9912.
  EXPECT_EQ(GetMonthStr(2024, 3), "2403");
  EXPECT_EQ(GetMonthStr(1999, 12), "9912");
}

TEST(DateuText, SettersReadTheirCharacterGroups) {
  struct Case {
    // A pointer to member lets one table drive setters of different names that share a signature.
    void (TDateTimeObject::*Set)(const std::string&);
    std::string Text;
    std::string Expected;  // DateTimeString afterwards, from a cleared object
  };
  // Characters past the needed ones are ignored, missing groups become 0, and a group that is no
  // number becomes 0 without spoiling the next: 2024ab07 gives month 00 but day 07. Two-digit
  // years split at 80, so 79 reads as 2079 and 80 as 1980.
  const std::vector<Case> Cases = {
      {&TDateTimeObject::SetDateString, "20240307", "20240307000000"},
      {&TDateTimeObject::SetDateString, "2024030799xx", "20240307000000"},
      {&TDateTimeObject::SetDateString, "2024", "20240000000000"},
      {&TDateTimeObject::SetDateString, "2024ab07", "20240007000000"},
      {&TDateTimeObject::SetShortDateString, "791231", "20791231000000"},
      {&TDateTimeObject::SetShortDateString, "800101", "19800101000000"},
      {&TDateTimeObject::SetShortDateString, "991231", "19991231000000"},
      {&TDateTimeObject::SetShortDateString, "000229", "20000229000000"},
      {&TDateTimeObject::SetTimeString, "14:05:09", "00000000140509"},
      {&TDateTimeObject::SetTimeString, "140509", "00000000140509"},
      {&TDateTimeObject::SetTimeString, "1405-9", "00000000140509"},
      {&TDateTimeObject::SetTimeString, "14", "00000000140000"},
      {&TDateTimeObject::SetDateTimeString, "20240307140509", "20240307140509"},
      {&TDateTimeObject::SetDateTimeString, "20240307", "20240307000000"},
      {&TDateTimeObject::SetShortDateTimeString, "2403071405", "20240307140500"},
      {&TDateTimeObject::SetShortDateTimeString, "850101235959", "19850101235959"},
      {&TDateTimeObject::SetSFDateString, "2024-03-07", "20240307000000"},
      {&TDateTimeObject::SetSFTimeString, "14:05", "00000000140500"},
  };
  for (const Case& C : Cases) {
    // A new object for each case keeps fields set by one setter from hiding what the next one
    // leaves at zero.
    TDateTimeObject O;
    (O.*C.Set)(C.Text);
    EXPECT_EQ(O.DateTimeString(), C.Expected) << C.Text;
  }
  // The time setters leave the date alone and the date setters the time.
  TDateTimeObject O;
  Make(O, 2024, 3, 7, 23, 59, 58);
  // The text has no seconds, and the setter zeroes them: 58 becomes 00 and does not survive from
  // the earlier time.
  O.SetSFTimeString("14:05");
  EXPECT_EQ(O.DateTimeString(), "20240307140500");
  O.SetSFDateString("2025-12-31");
  EXPECT_EQ(O.DateTimeString(), "20251231140500");
}

TEST(DateuText, TextFormsReadBackThroughTheirSetters) {
  TDateTimeObject A;
  Make(A, 2031, 11, 4, 8, 30, 59);
  TDateTimeObject B;
  B.SetDateTimeString(A.DateTimeString());
  EXPECT_EQ(B.DateTimeString(), A.DateTimeString());
  // Cleared between the round trips, since otherwise values left from the previous trip would let
  // a setter that does nothing pass.
  B.Clear();
  B.SetSFDateString(A.SFDateString());
  B.SetTimeString(A.GetCas());
  EXPECT_EQ(B.DateTimeString(), A.DateTimeString());
  B.Clear();
  // This trip goes through a two-digit year. It comes back intact because 31 is below 80 and so
  // reads as 2031; a year such as 1975 would return as 2075.
  B.SetShortDateTimeString(A.YYMMDD() + A.TimeString());
  EXPECT_EQ(B.DateTimeString(), A.DateTimeString());
}

// ---------------------------------------------------------------------------------------
// Free calendar functions

TEST(DateuCalendar, MonthAndYearLengths) {
  struct Case {
    int Y, M, Days;
  };
  // In this module each fourth year is a leap year, so February 1900 and 2100 have 29 days, unlike
  // in the Gregorian calendar. A month outside 1..12 has 0 days.
  for (const Case& C : std::vector<Case>{{2023, 1, 31}, {2023, 2, 28}, {2024, 2, 29}, {2023, 4, 30},
                                         {2024, 12, 31}, {1900, 2, 29}, {2100, 2, 29}, {2000, 2, 29},
                                         {2024, 0, 0}, {2024, 13, 0}})
    EXPECT_EQ(DaysInMonth(C.Y, C.M), C.Days) << C.Y << "-" << C.M;
  EXPECT_EQ(DaysInYear(2024), 366);
  EXPECT_EQ(DaysInYear(2023), 365);
  // The year length follows the same every-fourth-year rule as the month lengths, so the two
  // functions agree on 2100.
  EXPECT_EQ(DaysInYear(2100), 366);
}

TEST(DateuCalendar, DayOfTheYearCounts) {
  // DayNumber uses the Gregorian rule, the others this module's calendar.
  EXPECT_EQ(DayNumber(1, 3, 1900), 60);
  // Arguments run day, month, year here, the reverse of the functions below. 2000 is a Gregorian
  // leap year, so 1 March is 31 + 29 + 1 = 61, while 1900 is none and gives 60.
  EXPECT_EQ(DayNumber(1, 3, 2000), 61);
  EXPECT_EQ(DayNumber(1, 3, 2023), 60);
  EXPECT_EQ(DayNumber(31, 12, 2024), 366);
  EXPECT_EQ(DayNumber(29, 2, 2024), 60);
  EXPECT_EQ(DayNumber(1, 1, 2024), 1);

  // The day itself counts from the start of the year but not towards its end. For 2023-02-28 that
  // is 59 days and 306 days, which add up to 365; the loop below holds this sum for a plain and a
  // leap year.
  EXPECT_EQ(DaysFromBegOfYear(2024, 1, 1), 1);
  EXPECT_EQ(DaysFromBegOfYear(2024, 3, 1), 61);
  EXPECT_EQ(DaysFromBegOfYear(2023, 12, 31), 365);
  EXPECT_EQ(DaysToEndOfYear(2024, 12, 31), 0);
  EXPECT_EQ(DaysToEndOfYear(2024, 1, 1), 365);
  EXPECT_EQ(DaysToEndOfYear(2023, 2, 28), 306);
  for (int Y : {2023, 2024})
    for (int M = 1; M <= 12; ++M)
      for (int D : {1, 15, DaysInMonth(Y, M)})
        EXPECT_EQ(DaysFromBegOfYear(Y, M, D) + DaysToEndOfYear(Y, M, D), DaysInYear(Y)) << Y << M << D;
}

TEST(DateuCalendar, WeekdaysInBothStylesMatchThePlatform) {
  // 2024-03-07 is a Thursday.
  EXPECT_EQ(AbsDayOfWeek(2024, 3, 7), 5);
  {
    // Style 0 numbers the week from Monday = 0. From the absolute number, where Sunday is 1, it is
    // (n + 5) % 7: Thursday 5 gives 3 and Sunday 1 gives 6.
    TDowStyle Monday(0);
    EXPECT_EQ(DayOfWeek(2024, 3, 7), 3);
    EXPECT_EQ(DayOfWeek(2024, 3, 4), 0);
    EXPECT_EQ(DayOfWeek(2024, 3, 10), 6);
    EXPECT_EQ(RemDOWToDOW(1), 6);  // Sunday
    EXPECT_EQ(RemDOWToDOW(2), 0);  // Monday
    EXPECT_EQ(RemDOWToDOW(7), 5);  // Saturday
  }
  {
    // Style 1 numbers the week from Sunday = 0, one less than the absolute number. AbsDayOfWeek
    // does not depend on the style and stays 5 for the same Thursday.
    TDowStyle Sunday(1);
    EXPECT_EQ(DayOfWeek(2024, 3, 7), 4);
    EXPECT_EQ(DayOfWeek(2024, 3, 10), 0);
    EXPECT_EQ(DayOfWeek(2024, 3, 9), 6);
    EXPECT_EQ(RemDOWToDOW(1), 0);
    EXPECT_EQ(RemDOWToDOW(7), 6);
    EXPECT_EQ(AbsDayOfWeek(2024, 3, 7), 5);
  }
  // Every day of 1980..2107 against the platform's calendar.
  for (SysUtils::TDateTime T = DateTime::EncodeDate(1980, 1, 1); T <= DateTime::EncodeDate(2107, 12, 31); T += 1) {
    // The platform decodes into 16-bit fields. Its calendar has no 29 February 2100, so this walk
    // never meets the one day in the range that exists in the module's calendar alone.
    uint16_t Y, M, D;
    DateTime::DecodeDate(T, Y, M, D);
    const int Abs = DateTime::DayOfWeek(T);
    // ASSERT ends the test at the first mismatch; EXPECT could print tens of thousands of failures
    // when one rule is off.
    ASSERT_EQ(AbsDayOfWeek(Y, M, D), Abs) << Y << "-" << M << "-" << D;
    // Both sides read the same global style, so this holds whichever style is in force and ties
    // the two conversions together.
    ASSERT_EQ(RemDOWToDOW(Abs), DayOfWeek(Y, M, D));
    TDateTimeObject O;
    Make(O, Y, M, D);
    ASSERT_EQ(O.DOW(), (Abs + 5) % 7);
  }
}

TEST(DateuCalendar, WeekNumbersChangeOnTheFirstDayOfTheWeek) {
  struct Case {
    uint16_t Style;
    int Y, M, D, Week;
  };
  // Week 1 starts on 1 January however short it is, and the number rises on each Monday (style 0)
  // or Sunday (style 1). In 2025, 1 January is a Wednesday, so week 1 has five days in style 0 and
  // week 2 starts on the 6th. This is not ISO 8601 numbering, which puts 2024-12-31 in week 1 of
  // 2025 where 53 is expected here.
  const std::vector<Case> Cases = {
      // 2024 starts on a Monday.
      {0, 2024, 1, 1, 1}, {0, 2024, 1, 7, 1}, {0, 2024, 1, 8, 2}, {0, 2024, 12, 31, 53},
      {1, 2024, 1, 6, 1}, {1, 2024, 1, 7, 2}, {1, 2024, 1, 13, 2}, {1, 2024, 1, 14, 3},
      // 2025 starts on a Wednesday.
      {0, 2025, 1, 1, 1}, {0, 2025, 1, 5, 1}, {0, 2025, 1, 6, 2}, {0, 2025, 1, 12, 2}, {0, 2025, 1, 13, 3},
      {1, 2025, 1, 4, 1}, {1, 2025, 1, 5, 2}, {1, 2025, 1, 11, 2}, {1, 2025, 1, 12, 3},
  };
  for (const Case& C : Cases) {
    // Restored at the end of each pass, so the cases may mix styles in any order.
    TDowStyle Style(C.Style);
    EXPECT_EQ(WeekNumber(C.D, C.M, C.Y), C.Week) << C.Style << " " << C.Y << "-" << C.M << "-" << C.D;
  }
  TDowStyle Monday(0);
  TDateTimeObject O;
  Make(O, 2025, 1, 13);  // Monday of week 3
  EXPECT_EQ(O.WeekNumber(), 3);
  EXPECT_FALSE(O.WeekIsEven());
  // DDOW numbers the days of a two-week cycle from 0 to 13: the weekday, plus 7 in an even week.
  // Monday of week 3 gives 0, and Sunday of week 2 gives 6 + 7 = 13.
  EXPECT_EQ(O.DDOW(), 0);
  Make(O, 2025, 1, 12);  // Sunday of week 2
  EXPECT_TRUE(O.WeekIsEven());
  EXPECT_EQ(O.DDOW(), 13);
  EXPECT_EQ(O.DayNumber(), 12);
  // Weeks of the month, counted from the 1st (March 2024 starts on a Friday).
  const std::vector<std::pair<int, int>> InMonth = {{1, 1}, {3, 1}, {4, 2}, {10, 2}, {11, 3}, {31, 5}};
  // With the 1st on a Friday, days 1 to 3 make up week 1 and Monday the 4th opens week 2. For the
  // 31st the sum is (31 - 1 + 4) / 7 + 1 = 5.
  for (auto [Day, Week] : InMonth) {
    Make(O, 2024, 3, Day);
    EXPECT_EQ(O.WeekNumberInMonth(), Week) << Day;
  }
}

TEST(DateuCalendar, FirstThursdayIsAThursdayInTheFirstWeek) {
  // 2024 starts on a Monday, so its first Thursday is the 4th; 2026 starts on a Thursday, the
  // lowest possible result.
  EXPECT_EQ(FirstThursday(2024), 4);
  EXPECT_EQ(FirstThursday(2026), 1);
  for (int Y = 1980; Y <= 2107; ++Y) {
    const int D = FirstThursday(Y);
    // A day in 1..7 that is also a Thursday can be no other than the first one, so these three
    // checks fix the result without a table of years.
    ASSERT_GE(D, 1) << Y;
    ASSERT_LE(D, 7) << Y;
    ASSERT_EQ(AbsDayOfWeek(Y, 1, D), 5) << Y;
  }
}

TEST(DateuCalendar, XthWeekdayOfAMonth) {
  struct Case {
    int Y, M, X, WeekDay, Day;
  };
  // WeekDay counts from Sunday = 1, as AbsDayOfWeek does. Input out of range is not refused: X is
  // brought to the nearest occurrence the month has, and a weekday of 0 or 8 is taken as Sunday.
  const std::vector<Case> Cases = {
      {2024, 5, 2, 1, 12},   // second Sunday of May
      {2024, 3, 1, 6, 1},    // first Friday: the 1st
      {2024, 3, 5, 6, 29},   // fifth Friday
      {2023, 2, 5, 2, 27},   // no fifth Monday: the last one
      {2024, 3, 0, 2, 4},    // X below 1: the first
      {2024, 3, 1, 0, 3},    // weekday out of range: Sunday
      {2024, 3, 2, 8, 10},
  };
  for (const Case& C : Cases) {
    // -1 is no day of a month, so a call that never writes its output parameter fails the
    // comparison.
    int D = -1;
    GetXthDayOfWeekInMonth(C.Y, C.M, C.X, C.WeekDay, D);
    EXPECT_EQ(D, C.Day) << C.Y << "-" << C.M << " x" << C.X << " wd" << C.WeekDay;
  }
}

TEST(DateuCalendar, PeriodDateWalksAcrossMonthYearAndLeapBoundaries) {
  struct Case {
    int Y, M, D;
    int32_t Days;
    std::string Expected;
  };
  // The start date is brought into range before the walk: years into 1980..2099, months and days
  // into what the calendar has. So month 0, day 40 of 2024 starts from 31 January and one day more
  // is 1 February, while 2150-06-01 plus one day becomes 2099-06-02.
  const std::vector<Case> Cases = {
      {2024, 1, 30, 5, "20240204"},   {2023, 3, 3, -5, "20230226"},  {2023, 3, 3, -3, "20230228"},
      {2024, 3, 1, -1, "20240229"},   {2024, 2, 28, 1, "20240229"},  {2023, 2, 28, 1, "20230301"},
      {2023, 12, 31, 1, "20240101"},  {2024, 1, 1, -1, "20231231"},  {2024, 2, 29, 365, "20250228"},
      {2024, 1, 31, 29, "20240229"},  {2024, 5, 15, 0, "20240515"},  {2024, 1, 1, 366, "20250101"},
      {1975, 6, 1, 0, "19800601"},    {2150, 6, 1, 1, "20990602"},  {2024, 0, 40, 1, "20240201"},
      {2024, 2, 31, 0, "20240229"},   {2024, 2, 0, 0, "20240201"},
  };
  for (const Case& C : Cases) {
    int Y = 0, M = 0, D = 0;
    GetPeriodDate(C.Y, C.M, C.D, C.Days, Y, M, D);
    EXPECT_EQ(Ymd(Y, M, D), C.Expected) << C.Y << "-" << C.M << "-" << C.D << " " << C.Days;
  }
  // Long walks agree with the platform's calendar (Gregorian, the same in 1901..2099).
  for (int32_t Days : {-7305, -1461, -400, -59, 59, 400, 1461, 7305, 18000}) {
    // The start dates keep the walks inside 1980..2099, where no year is changed: 2000-02-29 less
    // 7305 days is 1980-02-29, and 2050-07-15 plus 18000 days falls in October 2099.
    for (auto [Y, M, D] : std::vector<std::tuple<int, int, int>>{{2000, 2, 29}, {2040, 12, 31}, {2050, 7, 15}}) {
      int NY = 0, NM = 0, ND = 0;
      GetPeriodDate(Y, M, D, Days, NY, NM, ND);
      uint16_t EY, EM, ED;
      DateTime::DecodeDate(DateTime::EncodeDate(Y, M, D) + Days, EY, EM, ED);
      EXPECT_EQ(Ymd(NY, NM, ND), Ymd(EY, EM, ED)) << Y << "-" << M << "-" << D << " " << Days;
    }
  }
}

TEST(DateuCalendar, IncDateByDaysWeeksMonthsAndYears) {
  struct Case {
    int Y, M, D, Unit;
    int32_t N;
    std::string Expected;
  };
  // A month step keeps the day but lowers it to the length of the target month, so 31 January plus
  // one month is 29 February in 2024. A year step changes the year alone and leaves day 29 as it
  // is. Unit 4 and tuSecond do not move the date.
  const std::vector<Case> Cases = {
      {2023, 1, 31, tuMonth, 1, "20230228"},   {2024, 1, 31, tuMonth, 1, "20240229"},
      {2024, 3, 15, tuMonth, -13, "20230215"}, {2024, 3, 31, tuMonth, -1, "20240229"},
      {2024, 12, 10, tuMonth, 1, "20250110"},  {2024, 1, 10, tuMonth, -1, "20231210"},
      {2024, 5, 31, tuMonth, 24, "20260531"},  {2024, 5, 31, tuMonth, 12, "20250531"},
      {2024, 5, 31, tuMonth, -12, "20230531"}, {2024, 5, 31, tuMonth, -24, "20220531"},
      {2024, 12, 31, tuMonth, 2, "20250228"},  {2024, 1, 31, tuMonth, 0, "20240131"},
      {2024, 2, 29, tuYear, 1, "20250229"},    {2024, 2, 29, tuYear, -4, "20200229"},
      {2024, 3, 7, tuDay, -7, "20240229"},     {2024, 12, 28, tuWeek, 1, "20250104"},
      {2024, 3, 7, tuWeek, -1, "20240229"},    {2024, 3, 7, 4, 5, "20240307"},
      {2024, 3, 7, tuSecond, 5, "20240307"},
      // Days and weeks move the date itself, outside 1980..2099 too.
      {2100, 6, 1, tuDay, 1, "21000602"},      {2105, 3, 4, tuDay, 0, "21050304"},
      {2100, 1, 3, tuDay, -3, "20991231"},     {2107, 12, 31, tuDay, 1, "21080101"},
      {2100, 6, 1, tuWeek, -1, "21000525"},    {2101, 6, 1, tuWeek, 0, "21010601"},
      {1975, 6, 1, tuDay, 1, "19750602"},      {1979, 12, 31, tuWeek, 1, "19800107"},
  };
  for (const Case& C : Cases) {
    // IncDate changes its arguments in place, so it works on copies and C still holds the starting
    // date for the object below and for the failure text.
    int Y = C.Y, M = C.M, D = C.D;
    IncDate(Y, M, D, C.Unit, C.N);
    EXPECT_EQ(Ymd(Y, M, D), C.Expected) << C.Y << "-" << C.M << "-" << C.D << " unit " << C.Unit << " " << C.N;
    // The object's method must give the same date as the free function and leave the time alone,
    // hence the fixed 102030 behind each expected date.
    TDateTimeObject O;
    Make(O, C.Y, C.M, C.D, 10, 20, 30);
    O.IncDate(C.Unit, C.N);
    EXPECT_EQ(O.DateTimeString(), C.Expected + "102030");
  }
  // Many months in one step, forward and back.
  int Y = 2024, M = 3, D = 31;
  // 1200 years and 11 months from March 2024 is February 3225, which is no leap year, so day 31 is
  // lowered to 28.
  IncDate(Y, M, D, tuMonth, 1200 * 12 + 11);
  EXPECT_EQ(Ymd(Y, M, D), "32250228");
  // The way back does not restore the lowered day: it starts from the 28th and ends on 28 March,
  // not on the 31st.
  IncDate(Y, M, D, tuMonth, -(1200 * 12 + 11));
  EXPECT_EQ(Ymd(Y, M, D), "20240328");
}

TEST(DateuCalendar, PeriodInDays) {
  // The result is signed, counted from the first date to the second, and equal dates give 0. From
  // 2024-02-28 to 03-01 there are 2 days because 29 February lies between.
  EXPECT_EQ(GetPeriodInDays(2024, 3, 1, 2024, 3, 1), 0);
  EXPECT_EQ(GetPeriodInDays(2024, 2, 28, 2024, 3, 1), 2);
  EXPECT_EQ(GetPeriodInDays(2024, 3, 1, 2024, 2, 28), -2);
  EXPECT_EQ(GetPeriodInDays(2023, 12, 31, 2024, 1, 1), 1);
  EXPECT_EQ(GetPeriodInDays(2020, 1, 1, 2024, 1, 1), 1461);
  EXPECT_EQ(GetPeriodInDays(2024, 1, 1, 2020, 1, 1), -1461);
  EXPECT_EQ(GetPeriodInDays(2025, 3, 1, 2024, 12, 31), -60);
  // GetPeriodDate and GetPeriodInDays must undo each other: walking N days and then measuring the
  // distance gives N again.
  for (int Days : {1, 59, 365, 366, 1000, 10000}) {
    int Y = 0, M = 0, D = 0;
    GetPeriodDate(2019, 11, 30, Days, Y, M, D);
    EXPECT_EQ(GetPeriodInDays(2019, 11, 30, Y, M, D), Days);
  }
}

// ---------------------------------------------------------------------------------------
// Seconds and intervals

TEST(DateuSeconds, SecondsOfTheDayAndTheYear) {
  TDateTimeObject O;
  Make(O, 2024, 3, 1, 1, 2, 3);
  EXPECT_EQ(O.TodayInSeconds(), 3723);
  EXPECT_EQ(O.SecondsInDay(), 3723);
  // Today's date is not a full day yet: on 1 March 2024 the full days are 31 + 29 = 60, and the
  // time of day is added to them.
  EXPECT_EQ(O.UpTodayThisYearInSeconds(), 60 * 86400 + 3723);
  EXPECT_EQ(O.UpTodayThisYearInSeconds() + O.ToTheEndOfYearInSeconds(), O.YearInSeconds());
  EXPECT_EQ(O.YearInSeconds(), 31622400);
  EXPECT_EQ(O.MonthInSeconds(), 31 * 86400);
  Make(O, 2023, 2, 10);
  EXPECT_EQ(O.YearInSeconds(), 31536000);
  EXPECT_EQ(O.MonthInSeconds(), 28 * 86400);
  EXPECT_EQ(O.DaysInMonth(), 28);
  Make(O, 2023, 12, 31, 23, 59, 59);
  // The year ends at the midnight after 31 December, so one second is still left at 23:59:59.
  // Elapsed and remaining seconds therefore add up to the whole year.
  EXPECT_EQ(O.ToTheEndOfYearInSeconds(), 1);
  Make(O, 2023, 1, 1);
  EXPECT_EQ(O.UpTodayThisYearInSeconds(), 0);
  EXPECT_EQ(O.ToTheEndOfYearInSeconds(), 31536000);
}

TEST(DateuSeconds, IntervalsBetweenObjects) {
  TDateTimeObject A, B;
  Make(A, 2023, 12, 31, 23, 59, 59);
  Make(B, 2024, 1, 1, 0, 0, 1);
  EXPECT_EQ(GetIntervalInSeconds(A, B), 2);
  EXPECT_EQ(GetIntervalInSeconds(B, A), -2);
  EXPECT_EQ(GetIntervalInSeconds(A, A), 0);
  // Days are counted between the dates and ignore the time of day: these moments are two seconds
  // apart, yet the interval is 1.
  EXPECT_EQ(GetIntervalInDays(A, B), 1);
  Make(B, 2024, 1, 1, 0, 2, 0);
  // The distance is 121 seconds, cut to 2 full minutes. The backward interval is cut towards zero
  // as well and gives -2, not -3.
  EXPECT_EQ(GetIntervalInMinutes(A, B), 2);
  EXPECT_EQ(GetIntervalInMinutes(B, A), -2);
  // Over many years (more seconds than 32 bits hold), against the platform.
  const std::vector<std::vector<int>> Moments = {
      {1980, 1, 1, 0, 0, 0},  {1999, 12, 31, 23, 59, 59}, {2000, 2, 29, 12, 0, 0}, {2023, 1, 31, 6, 30, 15},
      {2024, 2, 29, 23, 59, 59}, {2024, 3, 1, 0, 0, 0},   {2099, 12, 31, 23, 59, 59}};
  for (const auto& a : Moments)
    for (const auto& b : Moments) {
      Make(A, a[0], a[1], a[2], a[3], a[4], a[5]);
      Make(B, b[0], b[1], b[2], b[3], b[4], b[5]);
      // Platform times are fractions of days, so the difference is scaled by 86400 and rounded to
      // remove floating-point noise. The widest pair is 3,786,911,999 seconds apart, above the
      // signed 32-bit limit of 2,147,483,647.
      const auto Expected = std::llround((PlatformTime(B) - PlatformTime(A)) * 86400.0);
      EXPECT_EQ(GetIntervalInSeconds(A, B), Expected) << A.DateTimeString() << " -> " << B.DateTimeString();
    }
}

// IncTime by a month or more of seconds gives the true calendar time: from 31 January,
// 32 days later is in March, not "one month, lowered to February's last day, plus a day".
TEST(DateuSeconds, IncTimeGivesTheTrueCalendarTime) {
  struct Case {
    std::string From;
    int Unit;
    int64_t N;
    std::string Expected;
  };
  // Expected values come from counting real days: 29 days after 31 January 2024 is 29 February,
  // and 3 more make 3 March. Units that are not parts of a day, such as tuDay or 4, leave the
  // object unchanged, and so does a step of 0.
  const std::vector<Case> Cases = {
      {"20240131000000", tuSecond, 32 * 86400, "20240303000000"},
      {"20230131000000", tuSecond, 32 * 86400, "20230304000000"},
      {"20240131120000", tuSecond, 31 * 86400, "20240302120000"},
      {"20240331000000", tuHour, 30 * 24, "20240430000000"},
      {"20240115103000", tuSecond, 31 * 86400, "20240215103000"},
      {"20231231235959", tuSecond, 1, "20240101000000"},
      {"20241231235900", tuMinute, 2, "20250101000100"},
      {"20240228230000", tuHour, 2, "20240229010000"},
      {"20230228230000", tuHour, 2, "20230301010000"},
      {"20200229000000", tuHour, 1461 * 24, "20240229000000"},
      {"20240229000000", tuSecond, 365 * 86400, "20250228000000"},
      {"20240301000000", tuSecond, -1, "20240229235959"},
      {"20240101000000", tuSecond, -1, "20231231235959"},
      {"20240331100000", tuHour, -31 * 24, "20240229100000"},
      {"20250301000000", tuMinute, -366 * 24 * 60, "20240229000000"},
      {"20240307140509", tuMinute, -(14 * 60 + 6), "20240306235909"},
      {"20991231235959", tuSecond, 1, "21000101000000"},
      {"21000601000000", tuSecond, 86400, "21000602000000"},
      {"21000101000000", tuSecond, -1, "20991231235959"},
      {"20240310250000", tuSecond, 1, "20240311010001"},  // hour 25 carried into the next day
      {"20240307140509", tuSecond, 0, "20240307140509"},
      {"20240307140509", tuDay, 5, "20240307140509"},
      {"20240307140509", 4, 5, "20240307140509"},
  };
  for (const Case& C : Cases) {
    TDateTimeObject O;
    O.SetDateTimeString(C.From);
    // Set after the text so that no setter can disturb it. IncTime works in whole seconds and must
    // carry the hundredths through unchanged.
    O.Hundredths = 42;
    O.IncTime(C.Unit, C.N);
    EXPECT_EQ(O.DateTimeString(), C.Expected) << C.From << " unit " << C.Unit << " " << C.N;
    EXPECT_EQ(O.Hundredths, 42);
  }
}

TEST(DateuSeconds, IncTimeByAnIntervalReachesItsEnd) {
  // 29 February 2100 is listed on purpose: it exists in the module's calendar and not in the
  // platform's, so the expected value is the target text itself and not a platform result.
  const Strs Moments = {"19800101000000", "19991231235959", "20000229120000", "20230131063015",
                        "20240131000000", "20240229235959", "20241231235959", "20991231235959",
                        "21000228100000", "21000229235959", "21071231235959"};
  for (const std::string& a : Moments)
    for (const std::string& b : Moments) {
      TDateTimeObject A, B;
      A.SetDateTimeString(a);
      B.SetDateTimeString(b);
      const int64_t Seconds = GetIntervalInSeconds(A, B);
      // The interval is negative when b lies before a, so the pairs cover steps in both
      // directions, and a step of 0 where both are the same.
      A.IncTime(tuSecond, Seconds);
      EXPECT_EQ(A.DateTimeString(), b) << a << " + " << Seconds;
    }
}

// ---------------------------------------------------------------------------------------
// Comparison, validity, monthly periods

TEST(DateuCompare, ComparesTheTextOfChosenCharacters) {
  TDateTimeObject A, B;
  Make(A, 2024, 3, 7, 14, 5, 9);
  Make(B, 2024, 3, 7, 9, 0, 0);
  // Null gives -2, which keeps it apart from -1, the answer for an earlier moment.
  EXPECT_EQ(A.Compare(nullptr, 0, 0), -2);
  EXPECT_EQ(A.CompareDates(nullptr), -2);
  EXPECT_EQ(A.Compare(&B, 0, 0), 1);
  // With 0 as the first argument the whole text is compared, and the second argument does not cut
  // it: the dates are equal, so -1 can come from the times alone. Starting at 1 with 4, as below,
  // compares just the year digits.
  EXPECT_EQ(B.Compare(&A, 0, 5), -1);
  EXPECT_EQ(A.CompareDates(&B), 0);
  EXPECT_EQ(A.CompareTimes(&B), 1);
  EXPECT_EQ(B.CompareTimes(&A), -1);
  EXPECT_EQ(A.Compare(&B, 1, 4), 0);
  // Now the date is earlier but the time later, so the two comparisons must give opposite signs
  // and neither may look at the other's digits.
  Make(B, 2023, 12, 31, 23, 59, 59);
  EXPECT_EQ(A.CompareDates(&B), 1);
  EXPECT_EQ(A.CompareTimes(&B), -1);
  EXPECT_EQ(A.Compare(&A, 0, 0), 0);
}

TEST(DateuCompare, ValidDatesAndTimes) {
  struct Case {
    int Y, M, D;
    bool Valid;
  };
  // Valid years are 1980..2107. 29 February 2100 counts as valid because the check uses the
  // module's every-fourth-year leap rule.
  const std::vector<Case> Cases = {{1980, 1, 1, true},   {2107, 12, 31, true}, {1979, 12, 31, false},
                                   {2108, 1, 1, false},  {2024, 2, 29, true},  {2023, 2, 29, false},
                                   {2100, 2, 29, true},  {2024, 0, 1, false},  {2024, 13, 1, false},
                                   {2024, 4, 31, false}, {2024, 4, 0, false}};
  for (const Case& C : Cases) {
    TDateTimeObject O;
    Make(O, C.Y, C.M, C.D);
    EXPECT_EQ(O.IsValid(), C.Valid) << C.Y << "-" << C.M << "-" << C.D;
    EXPECT_EQ(O.IsValidDate(), C.Valid);
  }
  TDateTimeObject O;
  EXPECT_FALSE(O.IsValid());
  // All-zero fields are no date, since month and day start at 1, but they are a valid time:
  // midnight.
  EXPECT_TRUE(O.IsValidTime());
  for (auto [H, M, S, Valid] : std::vector<std::tuple<int, int, int, bool>>{
           {23, 59, 59, true}, {24, 0, 0, false}, {0, 60, 0, false}, {0, 0, 60, false}}) {
    O.SetTime(H, M, S);
    EXPECT_EQ(O.IsValidTime(), Valid) << H << ":" << M << ":" << S;
  }
}

TEST(DateuCompare, TodayAndLaterAreFuture) {
  TDateTimeObject O;
  O.GetSystemTime();
  // From 23:59:58 on, the day could change between this reading and the calls below, and today's
  // date would then no longer count as today.
  if (O.TodayInSeconds() >= 86398) GTEST_SKIP() << "too close to midnight";
  EXPECT_TRUE(O.IsFuture());
  // Midnight today has normally passed already, yet the answer stays true: the date decides, and
  // the time of day has no part in it.
  O.SetTime(0, 0, 0);
  EXPECT_TRUE(O.IsFuture());
  O.IncDate(tuDay, -1);
  EXPECT_FALSE(O.IsFuture());
  // The object stands on yesterday after the previous step, so two days forward is tomorrow.
  O.IncDate(tuDay, 2);
  EXPECT_TRUE(O.IsFuture());
  // A date above the valid range is not called future, however late it is.
  O.SetDate(2108, 1, 1);
  EXPECT_FALSE(O.IsFuture());
  EXPECT_EQ(GetTodayDateString().size(), 8u);
}

TEST(DateuCompare, MonthlyPeriodBounds) {
  struct Case {
    std::string From;
    int N;
    std::string Start, End;
  };
  // N is the closing day of a monthly period, and the period is the one that closes in the date's
  // own month, even if the date lies after it: 2024-01-15 with 10 gives 11 December to 10 January.
  // N = 0, or an N past the month's length, closes on the month's last day. If N reaches the
  // previous month's last day, the start is the 1st.
  const std::vector<Case> Cases = {
      {"20240315", 0, "20240301", "20240331"},   {"20240315", 25, "20240226", "20240325"},
      {"20240315", 29, "20240301", "20240329"},  {"20230315", 28, "20230301", "20230328"},
      {"20230315", 27, "20230228", "20230327"},  {"20240115", 10, "20231211", "20240110"},
      {"20240331", 30, "20240301", "20240330"},  {"20240229", 31, "20240201", "20240229"},
      {"20240415", 31, "20240401", "20240430"},
  };
  for (const Case& C : Cases) {
    TDateTimeObject O;
    O.SetDateString(C.From);
    O.GoToMonthStart(C.N);
    EXPECT_EQ(O.DateString(), C.Start) << C.From << " start " << C.N;
    // GoToMonthStart has moved the object, perhaps into the previous month, so the date is set
    // again before the end is looked up.
    O.SetDateString(C.From);
    O.GoToMonthEnd(C.N);
    EXPECT_EQ(O.DateString(), C.End) << C.From << " end " << C.N;
  }
}

// ---------------------------------------------------------------------------------------
// Clock, packed dates and file times

TEST(DateuClock, SystemTimeIsTheLocalClockWithHundredths) {
  // The two clock readings enclose the tested one, so it can be compared without knowing the exact
  // moment.
  const SysUtils::TDateTime Before = DateTime::Now();
  TDateTimeObject O;
  O.GetSystemTime();
  const SysUtils::TDateTime After = DateTime::Now();
  ASSERT_TRUE(O.IsValid());
  ASSERT_TRUE(O.IsValidTime());
  EXPECT_LT(O.Hundredths, 100);
  // A day has 8,640,000 hundredths of a second. PlatformTime leaves them out, so they are added
  // here as a fraction of a day.
  const SysUtils::TDateTime Got = PlatformTime(O) + O.Hundredths / 8640000.0;
  const double Tick = 0.011 / 86400;  // one hundredth plus rounding
  EXPECT_GE(Got, Before - Tick);
  EXPECT_LE(Got, After + Tick);
  // One reading may show 0 hundredths by chance. Up to 50 readings, at least 3 ms apart, cover
  // more than ten hundredths, so a field that is really filled shows another value.
  bool SawHundredths = false;
  for (int i = 0; i < 50 && !SawHundredths; ++i) {
    ::usleep(3000);
    O.GetSystemTime();
    SawHundredths = O.Hundredths != 0;
  }
  EXPECT_TRUE(SawHundredths);
  O.Clear();
  EXPECT_EQ(O.Hundredths, 0);
  EXPECT_EQ(O.DateTimeString(), "00000000000000");
}

TEST(DateuPacked, PackedDatesMatchThePlatformLayout) {
  TDateTimeObject O;
  Make(O, 2024, 3, 7, 14, 5, 9);
  const uint32_t P = O.GetPackedDate();
  EXPECT_EQ(P, static_cast<uint32_t>(DateTime::DateTimeToFileDate(PlatformTime(O))));
  TDateTimeObject Back;
  // The packed form has no room for hundredths, so unpacking must leave this value standing.
  // Seconds are stored in units of two, which turns 9 into 8.
  Back.Hundredths = 7;
  Back.SetPackedDate(P);
  EXPECT_EQ(Back.DateTimeString(), "20240307140508");
  EXPECT_EQ(Back.Hundredths, 7);
  // The top year sets the high bit: unsigned, still valid.
  Make(O, 2107, 12, 31, 23, 59, 59);
  // Years count from 1980 in the top seven bits, so 2107 is 127 and sets bit 31. As a signed
  // number the packed date would be negative.
  EXPECT_GT(O.GetPackedDate(), 0x80000000u);
  Back.SetPackedDate(O.GetPackedDate());
  EXPECT_EQ(Back.DateTimeString(), "21071231235958");
  Make(O, 1980, 1, 1);
  // The date fills the upper 16 bits: year offset 0, month 1 shifted left by 5 (0x20) and day 1
  // make 0x21. The time half is 0 at midnight.
  EXPECT_EQ(O.GetPackedDate(), 0x00210000u);
  // Nothing to pack.
  for (const std::string& S : Strs{"19791231120000", "21080101000000", "20240230000000", "20240307240000",
                                   "21000229000000", "00000000000000"}) {
    // 0 stands for no packed date. A bad date or a bad time is enough for it, and 29 February 2100
    // gives 0 too although IsValidDate accepts it.
    O.SetDateTimeString(S);
    EXPECT_EQ(O.GetPackedDate(), 0u) << S;
  }
  const SysUtils::TDateTime Before = DateTime::Now();
  const uint32_t Now = GetPackedSystemDate();
  // The platform's file date is a signed 32-bit number; the cast hands over the same bits.
  const SysUtils::TDateTime Packed = DateTime::FileDateToDateTime(static_cast<int32_t>(Now));
  // Packed seconds are cut to even ones.
  EXPECT_LE(Packed, Before + 1.0 / 86400);
  // Cutting to an even second can lose almost 2 seconds, so the lower bound allows 2.5.
  EXPECT_GE(Packed, Before - 2.5 / 86400);
}

// Gives each test its own new directory with one small file, so that file times set by one test
// cannot reach another.
class DateuFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Base = std::getenv("VEXALIB_TEST_TMP");
    const std::string Root = Base && *Base ? Base : "/tmp";
    std::error_code Ec;
    // The error is not looked at here: if the root could not be created, mkdtemp fails on the next
    // lines and the ASSERT stops the test.
    std::filesystem::create_directories(Root, Ec);
    // mkdtemp replaces the six X characters in place, so it needs this writable string and not a
    // constant; afterwards Templ holds the real directory name.
    std::string Templ = Root + "/dateu.XXXXXX";
    ASSERT_NE(::mkdtemp(Templ.data()), nullptr);
    FDir = Templ;
    FName = FDir + "/run.mth";
    // The unnamed stream closes at the end of the statement, so no later flush can change the
    // modification time the tests set.
    std::ofstream(FName) << "x";
  }
  void TearDown() override {
    std::error_code Ec;
    // The overload with an error code does not throw, so a failed clean-up cannot turn a passed
    // test into a failed one.
    std::filesystem::remove_all(FDir, Ec);
  }
  std::string FDir, FName;
};

TEST_F(DateuFiles, FileTimeWrittenAndReadBack) {
  TDateTimeObject O;
  Make(O, 2024, 3, 7, 14, 5, 9);
  ASSERT_TRUE(O.SetFileTime(FName));
  SysUtils::TDateTime T = 0;
  ASSERT_TRUE(FileSys::FileAge(FName, T));
  // Read through the platform and not through the object, so that an error shared by SetFileTime
  // and GetFileTime could not cancel out. The seconds drop from 9 to 8 because the time passes
  // through the packed form.
  EXPECT_EQ(DateTime::FormatDateTime("yyyymmddhhnnss", T), "20240307140508");
  TDateTimeObject R;
  ASSERT_TRUE(R.GetFileTime(FName));
  EXPECT_EQ(R.DateTimeString(), "20240307140508");
  // The far end of the packed range.
  Make(O, 2107, 12, 31, 23, 59, 59);
  ASSERT_TRUE(O.SetFileTime(FName));
  ASSERT_TRUE(R.GetFileTime(FName));
  EXPECT_EQ(R.DateTimeString(), "21071231235958");
  // A time that cannot be packed is not set.
  Make(O, 1975, 1, 1);
  // 1975 packs to 0, so the call returns false before the file's time is changed; the read below
  // still finds the 2107 value.
  EXPECT_FALSE(O.SetFileTime(FName));
  ASSERT_TRUE(R.GetFileTime(FName));
  EXPECT_EQ(R.DateTimeString(), "21071231235958");
}

TEST_F(DateuFiles, MissingFilesLeaveTheObjectAlone) {
  TDateTimeObject O;
  Make(O, 2024, 3, 7, 14, 5, 9);
  EXPECT_FALSE(O.GetFileTime(FDir + "/missing.mth"));
  // A directory exists but is no file, so it is refused like a missing name, and the object keeps
  // its earlier value in both cases.
  EXPECT_FALSE(O.GetFileTime(FDir));
  EXPECT_EQ(O.DateTimeString(), "20240307140509");
  EXPECT_FALSE(O.SetFileTime(FDir + "/missing.mth"));
  // A failed attempt to set the time must not create the file either.
  EXPECT_FALSE(FileSys::FileExists(FDir + "/missing.mth"));
}

TEST_F(DateuFiles, FileTimesBefore1980ReadAsItsFirstMoment) {
  // The first entry is the access time, left as it is by UTIME_OMIT; the second is the
  // modification time, 365 days after the Unix epoch. That is far enough below 1980 for the local
  // time zone not to matter.
  const timespec Times[2] = {{0, UTIME_OMIT}, {86400 * 365, 0}};  // 1971
  ASSERT_EQ(::utimensat(AT_FDCWD, FName.c_str(), Times, 0), 0);
  TDateTimeObject O;
  ASSERT_TRUE(O.GetFileTime(FName));
  EXPECT_EQ(O.DateTimeString(), "19800101000000");
  // After 2107 there is no packed date.
  const timespec Late[2] = {{0, UTIME_OMIT}, {DateTime::LocalDateTimeToUnix(DateTime::EncodeDate(2110, 6, 1)), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, FName.c_str(), Late, 0), 0);
  // The two ends differ: a time before 1980 is raised to the first moment, while one after 2107
  // makes the call fail and leaves the object with the value read before.
  EXPECT_FALSE(O.GetFileTime(FName));
  EXPECT_EQ(O.DateTimeString(), "19800101000000");
}

// ---------------------------------------------------------------------------------------
// Handle interface

class DateuHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures this fixture, which is why TearDown takes it out again: a report after
    // the fixture's end would write into a destroyed object.
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([this](const std::string& T) { FReports.push_back(T); }));
    H = DTInit();
    ASSERT_NE(H, nullptr);
  }
  void TearDown() override {
    // H is null when DTInit failed or when a test has ended the handle's life itself; releasing it
    // again would add a failure of its own.
    if (H) {
      EXPECT_EQ(DTDone(H), 0);
    }
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
  }
  // The reports since the last call.
  Strs Reports() { return std::exchange(FReports, {}); }

  // Comes from DTInit and is given back by DTDone in TearDown. A test that disposes of it in
  // another way must set it to null or to a new handle.
  TDateTimeObject* H = nullptr;
  Strs FReports;
};

TEST_F(DateuHandles, RegistryCheckOfEveryCall) {
  // A real object, but not made by DTInit, so the registry does not know it. It stands for a
  // pointer that is not null and still no handle.
  TDateTimeObject Plain;
  struct Case {
    TDateTimeObject* Handle;
    std::string Report;
  };
  for (const Case& C : std::vector<Case>{{nullptr, "dateu nil TDTO in IsValid"},
                                         {&Plain, "dateu ADTO not registered in IsValid"}}) {
    EXPECT_EQ(DTGet(C.Handle, 14), -2);
    EXPECT_EQ(DTSet(C.Handle, 14, 3), -2);
    EXPECT_EQ(DTGetStr(C.Handle, 11), "");
    EXPECT_EQ(DTSetStr(C.Handle, 11, "20240307"), -2);
    EXPECT_EQ(DTDo(C.Handle, 103, 0), -2);
    EXPECT_EQ(DTDone(C.Handle), -2);
    EXPECT_EQ(DTAssign(C.Handle, H), -2);
    // Seven calls, seven equal reports: each call tests its handle first and stops there, so the
    // property and action codes are not looked at.
    EXPECT_EQ(Reports(), Strs(7, C.Report));
  }
  EXPECT_EQ(Plain.DateTimeString(), "00000000000000");
  // A source that fails the check.
  EXPECT_EQ(DTAssign(H, &Plain), -4);
  EXPECT_EQ(DTDo(H, 101, 0), -4);
  EXPECT_EQ(Reports(), (Strs{"dateu ADTO not registered in IsValid", "dateu nil TDTO in IsValid"}));
}

TEST_F(DateuHandles, UnknownCodesAreReported) {
  EXPECT_EQ(DTSet(H, 18, 0), -7);
  EXPECT_EQ(DTGet(H, 11), -2);
  EXPECT_EQ(DTGetStr(H, 14), "");
  EXPECT_EQ(DTSetStr(H, 14, "3"), -6);
  EXPECT_EQ(DTDo(H, 1, 1), -3);
  EXPECT_EQ(DTDo(H, 102, 0), -3);
  // An interval of 0 is also a normal result, so a bad unit or a missing object can be told from
  // it by the report alone.
  EXPECT_EQ(DTGetInterval(H, H, 4), 0);
  EXPECT_EQ(DTGetInterval(H, nullptr, 0), 0);
  EXPECT_EQ(DTGetInterval(nullptr, H, 0), 0);
  EXPECT_EQ(Reports(), (Strs{"DTSetProperty unknown AProperty 18", "dateu.DTGetProperty unknown AProperty 11",
                             "dateu.DTGetStr unknown property 14", "dateu.DTSetStr unknown property 14",
                             "dateu.DTDo unknown AAction 1", "dateu.DTDo unknown AAction 102",
                             "Dateu.DTGetInterval - invalid tu", "Dateu.DTGetInterval - NoDate as param.",
                             "Dateu.DTGetInterval - NoDate as param."}));
  EXPECT_EQ(H->DateTimeString(), "00000000000000");
}

TEST_F(DateuHandles, PropertiesSetAndRead) {
  // Code 18 tests the date and code 23 the time; 0 means valid. All-zero fields fail as a date
  // with -8 but pass as midnight.
  EXPECT_EQ(DTGet(H, 18), -8);  // zeroed
  EXPECT_EQ(DTGet(H, 23), 0);
  const std::vector<std::pair<int, intptr_t>> Sets = {{16, 2024}, {15, 3}, {14, 7}, {36, 14}, {37, 5}, {38, 9}};
  for (auto [Code, Value] : Sets)
    EXPECT_EQ(DTSet(H, Code, Value), 0) << Code;
  EXPECT_EQ(H->DateTimeString(), "20240307140509");
  // 26 is the second of the day, 14 * 3600 + 5 * 60 + 9 = 50709, and 34 the day of the year, 31 +
  // 29 + 7 = 67. The value 10 appears as the week number, 66 / 7 + 1, and as the day of the
  // two-week cycle, 3 + 7 for a Thursday in an even week.
  const std::vector<std::pair<int, int64_t>> Gets = {
      {14, 7},  {15, 3},  {16, 2024}, {18, 0}, {21, 3},  {22, 5},  {23, 0},
      {26, 50709}, {33, 10}, {34, 67}, {35, 10}, {36, 14}, {37, 5}, {38, 9}};
  {
    // The weekday and week codes follow the global style, so it is fixed while these values are
    // read.
    TDowStyle Monday(0);
    for (auto [Code, Value] : Gets) EXPECT_EQ(DTGet(H, Code), Value) << Code;
  }
  EXPECT_EQ(DTGet(H, 17), H->GetPackedDate());
  const std::vector<std::pair<int, std::string>> Texts = {
      {11, "20240307"}, {12, "140509"}, {13, "20240307140509"}, {19, "202403"}, {20, "07.03.2024"},
      {24, "03/2024"},  {25, "07"},     {27, "7.3.24"},          {28, "14:05:09"}, {29, "07.03."},
      {30, "1405"},     {31, "240307"}, {32, "2403071405"}};
  for (auto [Code, Text] : Texts) EXPECT_EQ(DTGetStr(H, Code), Text) << Code;
  H->SetTime(24, 0, 0);
  EXPECT_EQ(DTGet(H, 23), -9);
  H->SetDate(2024, 2, 30);
  EXPECT_EQ(DTGet(H, 18), -8);
  // The packed date, above 2^31 in the last years, reads as its unsigned value.
  EXPECT_EQ(DTSet(H, 17, static_cast<intptr_t>(0xFF9FBF7Du)), 0);
  EXPECT_EQ(H->DateTimeString(), "21071231235958");
  EXPECT_EQ(DTGet(H, 17), 0xFF9FBF7D);
  EXPECT_EQ(Reports(), Strs{});
}

TEST_F(DateuHandles, TextPropertiesFromStringsAndValues) {
  // The cases run in order on one object, so each expected text includes what earlier ones left:
  // code 12 changes the time under the date from code 11, and code 31 keeps the time from code 13.
  const std::vector<std::tuple<int, std::string, std::string>> Cases = {
      {11, "20240307", "20240307000000"}, {12, "14:05:09", "20240307140509"},
      {13, "19991231235959", "19991231235959"}, {31, "791231", "20791231235959"},
      {32, "8001020304", "19800102030400"}};
  for (const auto& [Code, Text, Expected] : Cases) {
    EXPECT_EQ(DTSetStr(H, Code, Text), 0);
    EXPECT_EQ(H->DateTimeString(), Expected) << Code;
  }
  // DTSet 11..13 take the text an owned string refers to; none reads as "".
  auto Text = std::make_unique<std::string>("20240307140509");
  // The integer carries the address of a std::string. The string stays with the caller, which
  // changes it and passes it again for the next call.
  EXPECT_EQ(DTSet(H, 13, reinterpret_cast<intptr_t>(Text.get())), 0);
  EXPECT_EQ(H->DateTimeString(), "20240307140509");
  *Text = "0930";
  EXPECT_EQ(DTSet(H, 12, reinterpret_cast<intptr_t>(Text.get())), 0);
  EXPECT_EQ(H->DateTimeString(), "20240307093000");
  // 0 reads as an empty text, which zeroes the date fields and leaves the time as it was.
  EXPECT_EQ(DTSet(H, 11, 0), 0);
  EXPECT_EQ(H->DateTimeString(), "00000000093000");
  EXPECT_EQ(Reports(), Strs{});
}

TEST_F(DateuHandles, TextResultsStayUntilTheSecondFollowingCall) {
  H->SetDateTimeString("20240307140509");
  // The results are bound by reference on purpose: DTGetStr hands out two buffers in turn. Two
  // results can be used side by side, but the third call writes over the first, so a caller that
  // needs a text longer must copy it.
  const std::string& First = DTGetStr(H, 11);
  const std::string& Second = DTGetStr(H, 12);
  EXPECT_EQ(First, "20240307");
  EXPECT_EQ(Second, "140509");
  const std::string& Third = DTGetStr(H, 28);
  EXPECT_EQ(Second, "140509");
  EXPECT_EQ(Third, "14:05:09");
  EXPECT_EQ(&Third, &First);
}

TEST_F(DateuHandles, Actions) {
  struct Case {
    std::string From;
    int Action;
    intptr_t Arg;
    std::string Expected;
  };
  // Codes 0 to 7 add the argument in the unit of the same number, for example 2 for months and 5
  // for seconds. 107 and 108 go to the ends of the year, 109 and 110 to those of the monthly
  // period, 111 and 112 to the Monday and Sunday of the week. These moves keep the time of day,
  // and a date already on the wanted day stays.
  const std::vector<Case> Cases = {
      {"20240131101010", 0, 30, "20240301101010"},  {"20240131101010", 2, 1, "20240229101010"},
      {"20240229101010", 3, -1, "20230229101010"},  {"20240131000000", 5, 32 * 86400, "20240303000000"},
      {"20240131000000", 6, -1, "20240130235900"},  {"20240131230000", 7, 2, "20240201010000"},
      {"20240307140509", 103, 0, "00000000000000"}, {"20240307140509", 107, 0, "20240101140509"},
      {"20240307140509", 108, 0, "20241231140509"}, {"20240315000000", 109, 25, "20240226000000"},
      {"20240215000000", 110, 0, "20240229000000"}, {"20240215000000", 110, 10, "20240210000000"},
      {"20240307140509", 111, 0, "20240304140509"}, {"20240307140509", 112, 0, "20240310140509"},
      {"20240304000000", 111, 0, "20240304000000"}, {"20240310000000", 112, 0, "20240310000000"},
      {"20230101000000", 111, 0, "20221226000000"},
      // Dates after 2099 stay in their year.
      {"21000601101010", 0, 1, "21000602101010"},   {"21050304101010", 0, 0, "21050304101010"},
      {"21000113000000", 111, 0, "21000111000000"}, {"21000113000000", 112, 0, "21000117000000"},
      {"21000315000000", 109, 25, "21000226000000"},
  };
  for (const Case& C : Cases) {
    H->SetDateTimeString(C.From);
    EXPECT_EQ(DTDo(H, C.Action, C.Arg), 0) << C.Action;
    EXPECT_EQ(H->DateTimeString(), C.Expected) << C.From << " action " << C.Action << " " << C.Arg;
  }
  // The source comes from DTInit because DTAssign tests it against the registry too, and it needs
  // its own DTDone; otherwise it would still be counted at shutdown.
  TDateTimeObject* Src = DTInit();
  Src->SetDateTimeString("19991231235959");
  Src->Hundredths = 50;
  EXPECT_EQ(DTAssign(H, Src), 0);
  EXPECT_EQ(H->DateTimeString(), "19991231235959");
  EXPECT_EQ(DTDone(Src), 0);
  H->Clear();
  // The value depends on the clock, so the test asks just that a cleared object holds a valid date
  // afterwards.
  EXPECT_EQ(DTDo(H, 100, 0), 0);
  EXPECT_TRUE(H->IsValid());
  EXPECT_EQ(Reports(), Strs{});
}

TEST_F(DateuHandles, FileTimeActions) {
  const char* Base = std::getenv("VEXALIB_TEST_TMP");
  const std::string Root = Base && *Base ? Base : "/tmp";
  std::error_code Ec;
  std::filesystem::create_directories(Root, Ec);
  std::string Dir = Root + "/dateuh.XXXXXX";
  ASSERT_NE(::mkdtemp(Dir.data()), nullptr);
  const std::string Name = Dir + "/a.txt";
  std::ofstream(Name) << "x";
  // The seconds are even, so the two-second steps of the packed form lose nothing and the round
  // trip can be compared exactly.
  H->SetDateTimeString("20200202020202");
  // The argument is the address of a string with the file name. Action 105 writes the object's
  // time to the file and 104 reads it back, which is why the object is cleared in between.
  EXPECT_EQ(DTDo(H, 105, reinterpret_cast<intptr_t>(&Name)), 0);
  H->Clear();
  EXPECT_EQ(DTDo(H, 104, reinterpret_cast<intptr_t>(&Name)), 0);
  EXPECT_EQ(H->DateTimeString(), "20200202020202");
  const std::string Missing = Dir + "/none.txt";
  // A missing file or a null name still returns 0 and reports nothing; the sole sign of it is that
  // the object keeps its old value.
  EXPECT_EQ(DTDo(H, 104, reinterpret_cast<intptr_t>(&Missing)), 0);
  EXPECT_EQ(DTDo(H, 104, 0), 0);
  EXPECT_EQ(H->DateTimeString(), "20200202020202");
  std::filesystem::remove_all(Dir, Ec);
  EXPECT_EQ(Reports(), Strs{});
}

TEST_F(DateuHandles, IntervalsInEveryUnit) {
  TDateTimeObject* B = DTInit();
  H->SetDateTimeString("20230101000000");
  B->SetDateTimeString("20240301123456");
  const int64_t Days = 365 + 31 + 29;
  const int64_t Seconds = Days * 86400 + 12 * 3600 + 34 * 60 + 56;
  // Weeks, months and years are fixed lengths of 7, 30 and 365 days, cut to whole units: 425 days
  // give 60, 14 and 1. Unit 0 counts dates and ignores the 12:34:56, while units 5 to 7 include
  // it.
  const std::vector<std::pair<int, int64_t>> Cases = {{0, Days},          {1, Days / 7},         {2, Days / 30},
                                                      {3, Days / 365},    {5, Seconds},          {6, Seconds / 60},
                                                      {7, Seconds / 3600}};
  for (auto [Unit, Expected] : Cases) {
    EXPECT_EQ(DTGetInterval(H, B, Unit), Expected) << Unit;
    // Cutting towards zero makes the backward interval the exact negative of the forward one.
    EXPECT_EQ(DTGetInterval(B, H, Unit), -Expected) << Unit;
  }
  EXPECT_EQ(DTDone(B), 0);
  EXPECT_EQ(Reports(), Strs{});
  TDateTimeObject Plain;
  EXPECT_EQ(DTGetInterval(H, &Plain, 0), 0);
  EXPECT_EQ(Reports(), Strs{"dateu ADTO not registered in IsValid"});
}

TEST_F(DateuHandles, SharedNowObject) {
  TDateTimeObject* Now = DTNow();
  ASSERT_NE(Now, nullptr);
  // Repeated calls return one shared object, so a caller that needs to keep a moment has to copy
  // it.
  EXPECT_EQ(DTNow(), Now);
  EXPECT_TRUE(Now->IsValid());
  EXPECT_EQ(Now->DateString(), GetTodayDateString().substr(0, 8)) << "unless run across midnight";
  EXPECT_EQ(DTGet(Now, 18), 0);
  EXPECT_EQ(Reports(), Strs{});
}

TEST_F(DateuHandles, ShutdownReportsObjectsLeftAndDropsTheRegistry) {
  TDateTimeObject* Left = H;
  // Cleared so that TearDown does not hand DTDone an object that is freed by hand below.
  H = nullptr;
  ExitProc();
  EXPECT_EQ(Reports(), Strs{"dateu.ExitProc DateTimes.Count = 1"});
  // With the registry gone, a handle that was good before is refused, and DTNow returns null
  // instead of its shared object.
  EXPECT_EQ(DTGet(Left, 14), -2);
  EXPECT_EQ(DTNow(), nullptr);
  EXPECT_EQ(Reports(), (Strs{"dateu DateTimes nil in IsValid", "dateu nil TDTO in IsValid"}));
  Left->Free();  // the registry did not destroy it
  // A second shutdown finds no registry and must stay silent.
  ExitProc();
  EXPECT_EQ(Reports(), Strs{});
  // Builds the registry again for the tests that follow in this process; the new handle below
  // gives TearDown something valid to release.
  Start();
  ASSERT_NE(DTNow(), nullptr);
  H = DTInit();
  EXPECT_EQ(DTGet(H, 18), -8);
  EXPECT_EQ(Reports(), Strs{});
}

}  // namespace
