#include "vexalib/platform/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <tuple>
#include <string>

namespace {

using namespace vexa::DateTime;
using vexa::SysUtils::EConvertError;
using vexa::SysUtils::FormatSettings;
using vexa::SysUtils::TFormatSettings;

// Every test starts from the default settings and leaves them as it found them.
class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = FormatSettings;
    FormatSettings = TFormatSettings();
  }
  void TearDown() override { FormatSettings = FSaved; }

  static TDateTime At(int Y, int M, int D, int H = 0, int N = 0, int S = 0, int MS = 0) {
    return ComposeDateTime(EncodeDate(Y, M, D), EncodeTime(H, N, S, MS));
  }
  static std::string Decoded(TDateTime V) {
    uint16_t Y, M, D, H, N, S, MS;
    DecodeDateTime(V, Y, M, D, H, N, S, MS);
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", Y, M, D, H, N, S, MS);
    return Buf;
  }

 private:
  TFormatSettings FSaved;
};

TEST_F(DateTimeTest, EncodeDateCountsDaysFrom18991230) {
  struct {
    int Y, M, D;
    double Serial;
  } const Cases[] = {
      {1899, 12, 30, 0},      {1899, 12, 31, 1},      {1900, 1, 1, 2},       {1899, 12, 29, -1},
      {1970, 1, 1, 25569},    {2000, 2, 29, 36585},   {2000, 3, 1, 36586},   {1900, 3, 1, 61},
      {1, 1, 1, -693593},     {9999, 12, 31, 2958465}, {1600, 2, 29, -109512}, {2024, 12, 31, 45657},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(EncodeDate(C.Y, C.M, C.D), C.Serial) << C.Y << "-" << C.M << "-" << C.D;
    uint16_t Y, M, D;
    DecodeDate(C.Serial, Y, M, D);
    EXPECT_EQ((std::tuple<int, int, int>(Y, M, D)), std::make_tuple(C.Y, C.M, C.D)) << C.Serial;
  }
}

TEST_F(DateTimeTest, ImpossibleDatesAndTimesAreRejected) {
  const int BadDates[][3] = {{0, 1, 1}, {10000, 1, 1}, {2023, 2, 29}, {1900, 2, 29}, {2024, 0, 1},
                             {2024, 13, 1}, {2024, 4, 31}, {2024, 1, 0}, {-5, 1, 1}};
  for (const auto& B : BadDates) {
    TDateTime V = 123;
    EXPECT_FALSE(TryEncodeDate(B[0], B[1], B[2], V));
    EXPECT_EQ(V, 123);
    try {
      EncodeDate(B[0], B[1], B[2]);
      ADD_FAILURE() << B[0] << "-" << B[1] << "-" << B[2];
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "Invalid argument to date encode");
    }
  }
  const int BadTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const auto& B : BadTimes) {
    TDateTime V;
    EXPECT_FALSE(TryEncodeTime(B[0], B[1], B[2], B[3], V));
    try {
      EncodeTime(B[0], B[1], B[2], B[3]);
      ADD_FAILURE() << B[0] << ":" << B[1] << ":" << B[2] << "." << B[3];
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "Invalid argument to time encode");
    }
  }
}

TEST_F(DateTimeTest, DecodeRoundsToTheMillisecondAndCarriesIntoTheNextDay) {
  struct {
    TDateTime Value;
    const char* Text;
  } const Cases[] = {
      {0.5, "1899-12-30 12:00:00.000"},
      {1.99999999999, "1900-01-01 00:00:00.000"},  // never hour 24
      {2.0 - 0.4 / MSecsPerDay, "1900-01-01 00:00:00.000"},
      {2.0 - 0.6 / MSecsPerDay, "1899-12-31 23:59:59.999"},
      {-1.25, "1899-12-29 06:00:00.000"},  // day counted back, time still forward
      {-0.5, "1899-12-30 12:00:00.000"},
      {-1.99999999999, "1899-12-30 00:00:00.000"},  // 1899-12-29 23:59:59.99999 rounds up
      {-2.75, "1899-12-28 18:00:00.000"},
      {36526.0 + 1.0 / 3, "2000-01-01 08:00:00.000"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Decoded(C.Value), C.Text) << C.Value;
}

TEST_F(DateTimeTest, EveryMillisecondOfADaySurvivesEncodeAndDecode) {
  const TDateTime Day = EncodeDate(2031, 7, 15);
  for (int MSec = 0; MSec < MSecsPerDay; MSec += 997) {
    const int H = MSec / 3600000, N = MSec / 60000 % 60, S = MSec / 1000 % 60, Z = MSec % 1000;
    for (TDateTime Base : {Day, -Day}) {
      uint16_t h, n, s, z, y, m, d;
      const TDateTime V = ComposeDateTime(Base, EncodeTime(H, N, S, Z));
      DecodeTime(V, h, n, s, z);
      DecodeDate(V, y, m, d);
      ASSERT_EQ((std::tuple<int, int, int, int>(h, n, s, z)), std::make_tuple(H, N, S, Z)) << MSec;
      ASSERT_EQ(EncodeDate(y, m, d), Base);
    }
  }
}

TEST_F(DateTimeTest, CalendarFacts) {
  EXPECT_EQ(DayOfWeek(0), 7);                              // 1899-12-30, a Saturday
  EXPECT_EQ(DayOfWeek(-1), 6);                             // Friday
  EXPECT_EQ(DayOfWeek(-7.5), 7);
  EXPECT_EQ(DayOfWeek(At(2024, 7, 4, 23, 0)), 5);          // Thursday
  EXPECT_EQ(DayOfWeek(At(2023, 1, 1)), 1);                 // Sunday
  for (int Y : {1600, 2000, 2024, 4}) EXPECT_TRUE(IsLeapYear(Y)) << Y;
  for (int Y : {1700, 1900, 2023, 2100}) EXPECT_FALSE(IsLeapYear(Y)) << Y;
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2023, 11), 30);
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
  EXPECT_EQ(MonthDays[1][2], 29);
  EXPECT_EQ(MonthDays[0][12], 31);
}

TEST_F(DateTimeTest, IncMonthCutsTheDayAndKeepsTheTime) {
  struct {
    TDateTime From;
    int Months;
    TDateTime To;
  } const Cases[] = {
      {At(2024, 1, 31, 10, 30), 1, At(2024, 2, 29, 10, 30)},
      {At(2023, 1, 31), 1, At(2023, 2, 28)},
      {At(2023, 12, 15, 23, 59, 59, 999), 1, At(2024, 1, 15, 23, 59, 59, 999)},
      {At(2024, 3, 31), -1, At(2024, 2, 29)},
      {At(2024, 1, 10), -13, At(2022, 12, 10)},
      {At(2024, 5, 31), 24, At(2026, 5, 31)},
      {At(1899, 12, 29, 6), 2, At(1900, 2, 28, 6)},
  };
  for (const auto& C : Cases) EXPECT_EQ(Decoded(IncMonth(C.From, C.Months)), Decoded(C.To)) << Decoded(C.From);
  EXPECT_THROW(IncMonth(At(9999, 12, 1), 1), EConvertError);
}

TEST_F(DateTimeTest, ClockGivesLocalTodayAndTimeOfDay) {
  const TDateTime Before = Now();
  const TDateTime D = Date(), T = Time();
  const TDateTime After = Now();
  EXPECT_EQ(D, std::trunc(D));
  EXPECT_GE(T, 0);
  EXPECT_LT(T, 1);
  EXPECT_LE(std::trunc(Before), D);
  EXPECT_GE(std::trunc(After), D);
  EXPECT_LE(After - Before, 1.0 / SecsPerDay);
  uint16_t Y, M, Dd;
  DecodeDate(D, Y, M, Dd);
  EXPECT_GE(Y, 2024);
  // The clock is local time: it agrees with the local time of the current Unix time.
  EXPECT_NEAR(Now(), UnixToLocalDateTime(std::time(nullptr)), 2.0 / SecsPerDay);
}

TEST_F(DateTimeTest, UnixTimeConvertsThroughTheLocalTimeZone) {
  const char* Old = std::getenv("TZ");
  const std::string Saved = Old ? Old : "";
  auto Restore = [&] {
    if (Old)
      setenv("TZ", Saved.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  };
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(UnixToLocalDateTime(0), UnixDateDelta);
  EXPECT_EQ(Decoded(UnixToLocalDateTime(1720100730)), "2024-07-04 13:45:30.000");
  EXPECT_EQ(LocalDateTimeToUnix(At(2024, 7, 4, 13, 45, 30)), 1720100730);
  setenv("TZ", "EST5", 1);
  tzset();
  EXPECT_EQ(Decoded(UnixToLocalDateTime(0)), "1969-12-31 19:00:00.000");
  EXPECT_EQ(LocalDateTimeToUnix(At(1969, 12, 31, 19)), 0);
  EXPECT_EQ(LocalDateTimeToUnix(At(1901, 1, 1, 0, 0, 1)) - LocalDateTimeToUnix(At(1901, 1, 1)), 1);
  Restore();
}

TEST_F(DateTimeTest, PackedFileDateHoldsTheFieldsInItsBits) {
  const int32_t Packed = DateTimeToFileDate(At(2024, 7, 4, 13, 45, 31, 600));
  // Seconds are kept in two-second steps; the field layout is fixed.
  EXPECT_EQ(static_cast<uint32_t>(Packed),
            (44u << 25) | (7u << 21) | (4u << 16) | (13u << 11) | (45u << 5) | (31u / 2));
  EXPECT_EQ(Decoded(FileDateToDateTime(Packed)), "2024-07-04 13:45:30.000");
  // From 2044 on the packed value is negative as a 32-bit integer.
  const TDateTime Late = At(2107, 12, 31, 23, 59, 58);
  EXPECT_LT(DateTimeToFileDate(Late), 0);
  EXPECT_EQ(FileDateToDateTime(DateTimeToFileDate(Late)), Late);
  EXPECT_EQ(FileDateToDateTime(DateTimeToFileDate(At(1980, 1, 1))), At(1980, 1, 1));
  EXPECT_EQ(DateTimeToFileDate(At(1979, 12, 31, 23, 59, 59)), 0);
  EXPECT_EQ(DateTimeToFileDate(At(2108, 1, 1)), 0);
  const uint32_t Bad[] = {0,                                  // month 0, day 0
                          (44u << 25) | (13u << 21) | (1u << 16),
                          (44u << 25) | (2u << 21) | (30u << 16),
                          (44u << 25) | (1u << 21) | (1u << 16) | (24u << 11),
                          (44u << 25) | (1u << 21) | (1u << 16) | (60u << 5),
                          (44u << 25) | (1u << 21) | (1u << 16) | 30u};
  for (uint32_t B : Bad) EXPECT_THROW(FileDateToDateTime(static_cast<int32_t>(B)), EConvertError) << B;
}

TEST_F(DateTimeTest, FormatDateTimeSpeaksTheFormatLanguage) {
  const TDateTime V = At(2024, 7, 4, 13, 5, 9, 45);
  const TDateTime Morning = At(2003, 1, 2, 0, 7, 0, 500);
  struct {
    const char* Format;
    TDateTime Value;
    const char* Text;
  } const Cases[] = {
      {"d dd ddd dddd", V, "4 04 Thu Thursday"},
      {"m mm mmm mmmm", V, "7 07 Jul July"},
      {"yy yyyy y", V, "24 2024 24"},
      {"h hh n nn s ss z zzz", V, "13 13 5 05 9 09 45 045"},
      {"hh:mm:ss", V, "13:05:09"},  // m after h is minutes
      {"h' h 'm", V, "13 h 5"},     // also across a literal
      {"hh dd mm", V, "13 04 07"},  // but not after another letter
      {"mm/dd/yy", V, "07/04/24"},
      {"ddddd", V, "04/07/2024"},
      {"dddddd", V, "04 July 2024"},
      {"t", V, "13:05"},
      {"tt", V, "13:05:09"},
      {"c", V, "04/07/2024 13:05:09"},
      {"c", At(2024, 7, 4), "04/07/2024"},
      {"h:nn am/pm", V, "1:05 pm"},
      {"h:nn AM/PM", Morning, "12:07 AM"},
      {"hh:nn A/P", V, "01:05 P"},
      {"hh:nn a/p", Morning, "12:07 a"},
      {"h ampm", V, "1 PM"},
      {"h 'am/pm' h", V, "13 am/pm 13"},  // quoted: no 12-hour clock
      {"\"yyyy\" yyyy", V, "yyyy 2024"},
      {"'unterminated", V, "unterminated"},
      {"yyyy-mm-dd\"T\"hh:nn:ss.zzz", Morning, "2003-01-02T00:07:00.500"},
      {"dddd", -1.0, "Friday"},
      {"ddddd", At(1, 1, 1), "01/01/0001"},
      {"", Morning, "02/01/2003 00:07:00"},  // empty format is "c"
      {"x@#!", V, "x@#!"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FormatDateTime(C.Format, C.Value), C.Text) << C.Format;

  FormatSettings.DateSeparator = '.';
  FormatSettings.TimeSeparator = '-';
  FormatSettings.ShortDateFormat = "d/m/yy";
  FormatSettings.LongTimeFormat = "hh:nn";
  FormatSettings.TimeAMString = "vorm.";
  FormatSettings.TimePMString = "nachm.";
  EXPECT_EQ(FormatDateTime("c", V), "4.7.24 13-05");
  EXPECT_EQ(FormatDateTime("h ampm", Morning), "12 vorm.");
  EXPECT_EQ(DateToStr(V), "4.7.24");
  EXPECT_EQ(TimeToStr(V), "13-05");
  EXPECT_EQ(DateTimeToStr(V), "4.7.24 13-05");
  EXPECT_EQ(DateTimeToStr(At(2024, 7, 4)), "4.7.24");
  EXPECT_EQ(DateTimeToStr(At(2024, 7, 4, 0, 0, 0, 1)), "4.7.24 00-00");
  // A format that names itself does not recurse without end.
  FormatSettings.ShortDateFormat = "ddddd";
  EXPECT_EQ(FormatDateTime("ddddd", V), "");
}

TEST_F(DateTimeTest, StrToDateFollowsTheShortDateFormatOrder) {
  uint16_t ThisYear, M, D;
  DecodeDate(Date(), ThisYear, M, D);
  struct {
    const char* Format;
    char Sep;
    const char* Text;
    TDateTime Expected;
  } const Cases[] = {
      {"dd/mm/yyyy", '/', "04/07/2024", At(2024, 7, 4)},
      {"dd/mm/yyyy", '/', " 4 / 7 / 2024 ", At(2024, 7, 4)},
      {"dd/mm/yyyy", '/', "4/7", At(ThisYear, 7, 4)},
      {"dd/mm/yyyy", '/', "2024/7/4", At(2024, 7, 4)},  // a long first number is the year
      {"m/d/yy", '/', "7/4/2024", At(2024, 7, 4)},
      {"m/d/yy", '/', "12/31", At(ThisYear, 12, 31)},
      {"yyyy-mm-dd", '-', "2024-07-04", At(2024, 7, 4)},
      {"yyyy-mm-dd", '-', "07-04", At(ThisYear, 7, 4)},
      {"dd.mm.yyyy", '.', "29.2.2000", At(2000, 2, 29)},
      {"dd/mm/yyyy", '/', "01/01/0099", At(99, 1, 1)},  // four digits are taken as written
  };
  for (const auto& C : Cases) {
    FormatSettings.ShortDateFormat = C.Format;
    FormatSettings.DateSeparator = C.Sep;
    EXPECT_EQ(StrToDate(C.Text), C.Expected) << C.Format << " " << C.Text;
  }

  // Two-digit years lie within fifty years back and forty-nine ahead.
  FormatSettings.ShortDateFormat = "dd/mm/yy";
  FormatSettings.DateSeparator = '/';
  for (int Offset : {-50, -49, -1, 0, 1, 48, 49}) {
    const int Year = ThisYear + Offset;
    const std::string Text = "01/02/" + std::to_string(Year % 100 / 10) + std::to_string(Year % 10);
    EXPECT_EQ(StrToDate(Text), At(Year, 2, 1)) << Text;
  }

  for (const char* Bad : {"", "abc", "31/02/2024", "1/13/2024", "1/2/3/4", "1//2024", "1/2/20245", "1/2/", "1-2-2024",
                          "4/7/2024 x"}) {
    TDateTime V = 7;
    EXPECT_FALSE(TryStrToDate(Bad, V)) << Bad;
    EXPECT_EQ(V, 7);
    try {
      StrToDate(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "'" + std::string(Bad) + "' is not a valid date");
    }
  }
}

TEST_F(DateTimeTest, StrToTimeReadsHoursMinutesSecondsAndAmPm) {
  struct {
    const char* Text;
    TDateTime Expected;
  } const Cases[] = {
      {"10:30", EncodeTime(10, 30, 0, 0)},       {"7", EncodeTime(7, 0, 0, 0)},
      {"23:59:59", EncodeTime(23, 59, 59, 0)},   {"10:30:15.250", EncodeTime(10, 30, 15, 250)},
      {"10:30:15.5", EncodeTime(10, 30, 15, 500)}, {"0:0:0.1239", EncodeTime(0, 0, 0, 123)},
      {"2:05 PM", EncodeTime(14, 5, 0, 0)},      {"12:00 am", 0},
      {"12:30 pm", EncodeTime(12, 30, 0, 0)},    {"PM 3:15", EncodeTime(15, 15, 0, 0)},
      {" 9:01 ", EncodeTime(9, 1, 0, 0)},
  };
  for (const auto& C : Cases) EXPECT_EQ(StrToTime(C.Text), C.Expected) << C.Text;

  FormatSettings.TimeSeparator = '.';
  FormatSettings.TimePMString = "nachm.";
  EXPECT_EQ(StrToTime("2.05 nachm."), EncodeTime(14, 5, 0, 0));
  FormatSettings = TFormatSettings();

  for (const char* Bad : {"", "24:00", "10:60", "10:", "10:30:", "abc", "13 PM", "0 AM", "100:00", "10:30 xx",
                          "1:2:3:4"}) {
    TDateTime V = 7;
    EXPECT_FALSE(TryStrToTime(Bad, V)) << Bad;
    EXPECT_EQ(V, 7);
    try {
      StrToTime(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "'" + std::string(Bad) + "' is not a valid time");
    }
  }
}

TEST_F(DateTimeTest, StrToDateTimeTakesADateATimeOrBoth) {
  EXPECT_EQ(StrToDateTime("04/07/2024 13:05:09"), At(2024, 7, 4, 13, 5, 9));
  EXPECT_EQ(StrToDateTime("04/07/2024"), At(2024, 7, 4));
  EXPECT_EQ(StrToDateTime("13:05"), EncodeTime(13, 5, 0, 0));
  EXPECT_EQ(StrToDateTime("29/12/1899 06:00"), -1.25);
  // What DateTimeToStr writes, StrToDateTime reads back.
  for (TDateTime V : {At(2024, 7, 4, 13, 5, 9), At(1850, 3, 1, 18, 30), At(2024, 7, 4)})
    EXPECT_EQ(StrToDateTime(DateTimeToStr(V)), V) << DateTimeToStr(V);
  for (const char* Bad : {"04/07/2024 25:00", "04/07/2024 x", "x 10:00", ""}) {
    try {
      StrToDateTime(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "'" + std::string(Bad) + "' is not a valid date and time");
    }
  }
}

}  // namespace
