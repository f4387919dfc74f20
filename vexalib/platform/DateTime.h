// DateTime: the TDateTime calendar and clock. A TDateTime counts days since 1899-12-30;
// its fraction is the time of day. For values before that day the integer part is the
// day (counted back) and the absolute value of the fraction is still the time of day, so
// -1.25 is 1899-12-29 06:00. Decoding rounds to the millisecond and carries a rounded-up
// time into the next day, so no decoded time reaches 24:00. Date and time text follows
// SysUtils::FormatSettings; clock and file times are local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "vexalib/platform/SysUtils.h"

namespace vexa::DateTime {

using SysUtils::TDateTime;

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = 24 * 60 * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;
// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr int DateDelta = 693594;
// Day number of 1970-01-01.
constexpr int UnixDateDelta = 25569;

// Days of each month, MonthDays[IsLeapYear(y)][Month] with Month 1..12 (index 0 unused).
inline constexpr uint16_t MonthDays[2][13] = {
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

bool IsLeapYear(int Year) noexcept;
// Days in Month of Year; 0 for an impossible month.
int DaysInMonth(int Year, int Month) noexcept;

// Year 1..9999, Month 1..12, Day 1..DaysInMonth.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) noexcept;
// Raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(int Year, int Month, int Day);
// Hour 0..23, Min 0..59, Sec 0..59, MSec 0..999.
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) noexcept;
// Raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
// A date plus a time of day, correct for dates before 1899-12-30 too.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) noexcept;

void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day);
void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
void DecodeDateTime(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day, uint16_t& Hour,
                    uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime Date);

// The same day and time NumberOfMonths later (or earlier); the day is cut to the month's length.
TDateTime IncMonth(TDateTime Date, int NumberOfMonths = 1);

// The local clock: today at midnight, the time of day alone, both together.
TDateTime Date();
TDateTime Time();
TDateTime Now();

// Local time of a Unix time and back (the conversion behind file times).
TDateTime UnixToLocalDateTime(std::time_t UnixTime);
std::time_t LocalDateTimeToUnix(TDateTime Value);

// Packed file date-time: (year-1980)<<25 | month<<21 | day<<16 | hour<<11 | minute<<5 | sec/2.
// A date outside 1980..2107 gives 0.
int32_t DateTimeToFileDate(TDateTime Value);
// Raises EConvertError for a packed value that is no valid date and time.
TDateTime FileDateToDateTime(int32_t FileDate);

// ---------------------------------------------------------------------------------------
// Text

// Format language: d dd ddd dddd ddddd dddddd, m mm mmm mmmm, yy yyyy, h hh, n nn, s ss,
// z zzz, t tt, am/pm a/p ampm, c, '/' date separator, ':' time separator, '...' and "..."
// literals. m or mm after h or hh (with nothing but non-letters between) is minutes.
std::string FormatDateTime(std::string_view Format, TDateTime Value);
// ShortDateFormat.
std::string DateToStr(TDateTime Value);
// LongTimeFormat.
std::string TimeToStr(TDateTime Value);
// ShortDateFormat, then a blank and LongTimeFormat unless the time is exactly midnight.
std::string DateTimeToStr(TDateTime Value);

// Date text: two or three numbers split by DateSeparator in the order of d, m and y in
// ShortDateFormat (day and month alone take the current year); a year of one or two
// digits lies in current year - 50 .. current year + 49.
bool TryStrToDate(std::string_view S, TDateTime& Value);
// Time text: hour[:min[:sec[.fraction]]] split by TimeSeparator, with an optional AM/PM
// (TimeAMString/TimePMString or AM/PM) before or after.
bool TryStrToTime(std::string_view S, TDateTime& Value);
// A date, a date followed by a time, or a time alone.
bool TryStrToDateTime(std::string_view S, TDateTime& Value);
// Raise EConvertError "'S' is not a valid date" / "... time" / "... date and time".
TDateTime StrToDate(std::string_view S);
TDateTime StrToTime(std::string_view S);
TDateTime StrToDateTime(std::string_view S);

}  // namespace vexa::DateTime
