// Dateu: calendar dates and times as a broken-down record, TDateTimeObject, with its
// fixed-width text forms, calendar arithmetic, comparisons, validity tests and file
// times; the free calendar functions; and the handle interface (DTInit, DTGet, DTSet,
// DTDo ...) for callers that pass only integers and strings.
//
// The calendar of this module: February has 29 days in every year divisible by 4
// (DaysInMonth, DaysInYear, IsValid, the arithmetic and the intervals); DayNumber alone
// uses the full Gregorian rule. The two agree for 1901..2099.
//
// Text forms write every field in exactly its width, zero-padded; a value too wide for
// its field keeps its last digits (the two-digit year of 2024 is "24"). The text setters
// read each group of characters as an integer; a group that is not a number, or is
// missing, reads as 0.
//
// Module state (main thread): dowStyle, and the registry of the objects made by DTInit
// together with the shared object of DTNow. The registry is created when the library
// loads and released by ExitProc. A handle is valid when it is registered; plain
// construction gives an object that works on its own but fails the registry check.
//
// Packed dates are the 32-bit FAT date-time, unsigned: (Year - 1980) << 25 | Month << 21 |
// Day << 16 | Hour << 11 | Minute << 5 | Second / 2, local time.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::Dateu {

// The parts of a time stamp (the execution log chooses the parts of its line stamps).
VX_ENUM(TDateTimePart, dtMilisecond, dtSecond, dtMinute, dtHour, dtDay, dtMonth, dtYear)
using TDateTimeParts = System::TSet<TDateTimePart>;

// Lengths of the text forms.
inline constexpr int DayTextLen = 2;
inline constexpr int MonthTextLen = 2;
inline constexpr int YearTextLen = 4;
inline constexpr int DateTextLen = 10;
inline constexpr int TimeTextLen = 8;
inline constexpr int DateTimeTextLen = 18;
inline constexpr int ShortTimeTextLen = 5;
inline constexpr int DayOfWeekNameLen = 9;

// Time units of the arithmetic and the intervals (4 is not used).
inline constexpr int tuDay = 0;
inline constexpr int tuWeek = 1;
inline constexpr int tuMonth = 2;
inline constexpr int tuYear = 3;
inline constexpr int tuSecond = 5;
inline constexpr int tuMinute = 6;
inline constexpr int tuHour = 7;

// 0 (the default): weeks start on Monday; any other value: on Sunday. Used by DayOfWeek,
// RemDOWToDOW and the week numbers.
extern uint16_t dowStyle;

inline constexpr int DaysInMonthTable[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
inline constexpr int DaysBeforeMonthTable[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// ---------------------------------------------------------------------------------------
// TDateTimeObject

class TDateTimeObject : public System::TObject {
  VX_CLASS(TDateTimeObject, System::TObject);

 public:
  TDateTimeObject() = default;

  uint16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  // Set only by GetSystemTime (and Clear).
  uint16_t Hundredths = 0;

  // ---- Text forms
  std::string YearString() const;        // YYYY
  std::string MonthString() const;       // MM
  std::string DayString() const;         // DD
  std::string DD() const;                // DD
  std::string DateString() const;        // YYYYMMDD
  std::string YYYYMMDD() const;          // YYYYMMDD
  std::string YYMMDD() const;            // YYMMDD
  std::string YYMM() const;              // YYMM
  std::string YYYYMM() const;            // YYYYMM
  std::string MMDD() const;              // MMDD
  std::string TimeString() const;        // HHMMSS
  std::string HHMM() const;              // HHMM
  std::string HH() const;                // HH
  std::string MI() const;                // minutes, 2 digits
  std::string DateTimeString() const;    // YYYYMMDDHHMMSS
  std::string DayMonthString() const;    // DD.MM.
  std::string MonthYearString() const;   // MM.YYYY
  std::string MonthYearDatum() const;    // MM/YYYY
  std::string GetDatum() const;          // DD.MM.YYYY
  std::string GetShortDatum() const;     // D.M.YY (day and month not padded)
  std::string GetCas() const;            // HH:MM:SS
  std::string SFDateString() const;      // YYYY-MM-DD
  std::string SFTimeString() const;      // HH:MM

  // ---- Setters from text
  // At most the first 10 characters: Year 1-4, Month 5-6, Day 7-8.
  void SetDateString(const std::string& S);
  // YYMMDD; century 20 when the first two characters sort below "80", else 19.
  void SetShortDateString(const std::string& S);
  // At most the first 10 characters, every ':' removed: Hour 1-2, Minute 3-4, Second the
  // absolute value of 5-6.
  void SetTimeString(const std::string& S);
  // At most the first 18 characters: the date of 1-8, the time of 9-14.
  void SetDateTimeString(const std::string& S);
  // YYMMDDHHMMSS: the short date, then the time of 7-12.
  void SetShortDateTimeString(const std::string& S);
  // YYYY-MM-DD.
  void SetSFDateString(const std::string& S);
  // HH:MM; Second becomes 0.
  void SetSFTimeString(const std::string& S);

  // ---- Fields (no range test)
  void SetDate(int Y, int M, int D);
  void SetTime(int H, int Mi, int S);
  void SetDay(int D);
  void SetMonth(int M);
  void SetYear(int Y);
  // All seven fields 0.
  void Clear();
  // The current local date and time with hundredths.
  void GetSystemTime();

  // ---- Packed dates and file times
  // 0 when the date or the time is not valid (Gregorian) in 1980..2107.
  uint32_t GetPackedDate() const;
  // Unpacks the bit fields as they are; Second is even, Hundredths is left alone.
  void SetPackedDate(uint32_t P);
  // Takes the modification time of the file Name (local time, FAT 2-second steps; a time
  // before 1980 reads as 1 January 1980 00:00:00). False, the object unchanged, when
  // there is no such file or its time lies after 2107.
  bool GetFileTime(const std::string& Name);
  // Sets the modification time of the file Name to the packed date; false when there is
  // no such file or the object's date and time cannot be packed.
  bool SetFileTime(const std::string& Name) const;

  // ---- Arithmetic
  // IncDate of the free functions on Year, Month and Day.
  void IncDate(int Unit, int32_t N);
  // N seconds (tuSecond), minutes (tuMinute) or hours (tuHour); other units and N = 0 do
  // nothing. The result is the true calendar time: fields out of range (hour 25, day 0)
  // are carried into a valid date and time first. Hundredths are left alone.
  void IncTime(int Unit, int64_t N);
  int32_t TodayInSeconds() const;
  int32_t SecondsInDay() const;
  // From 1 January 00:00:00 of the object's year to its moment.
  int64_t UpTodayThisYearInSeconds() const;
  // From the object's moment to 1 January 00:00:00 of the next year.
  int64_t ToTheEndOfYearInSeconds() const;
  int32_t YearInSeconds() const;
  int32_t MonthInSeconds() const;
  int DaysInMonth() const;
  // 0 Monday .. 6 Sunday, whatever dowStyle is.
  int DOW() const;
  // DOW, plus 7 in an even week: 0..13 over a two-week cycle.
  int DDOW() const;
  int DayNumber() const;
  int WeekNumber() const;
  int WeekNumberInMonth() const;
  bool WeekIsEven() const;

  // ---- Comparison and validity
  // -2 for a missing Other; else -1, 0 or 1 comparing characters Start .. Start + Count - 1
  // of both DateTimeString forms as text (Start or Count 0: the whole form).
  int Compare(const TDateTimeObject* Other, int Start, int Count) const;
  int CompareDates(const TDateTimeObject* Other) const;
  int CompareTimes(const TDateTimeObject* Other) const;
  // Year 1980..2107, Month 1..12, Day 1..DaysInMonth.
  bool IsValid() const;
  bool IsValidDate() const;
  bool IsValidTime() const;
  // Valid and today or later.
  bool IsFuture() const;

  // ---- Monthly periods closing on day N
  // N = 0: day 1. Else the day after day N of the previous month, or day 1 of this month
  // when the previous month has no more than N days.
  void GoToMonthStart(int N);
  // Day N when 0 < N <= DaysInMonth, else the month's last day.
  void GoToMonthEnd(int N);
};

// ---------------------------------------------------------------------------------------
// Free calendar functions

// February 29 when Y mod 4 = 0; 0 for a month outside 1..12.
int DaysInMonth(int Y, int M);
int DaysInYear(int Y);
// Day of the year, Gregorian leap rule; months outside 1..12 count no days before.
int DayNumber(int D, int M, int Y);
// 1 January gives 1.
int DaysFromBegOfYear(int Y, int M, int D);
// 31 December gives 0.
int DaysToEndOfYear(int Y, int M, int D);
// Weekday in the style of dowStyle (0 Monday or 0 Sunday).
int DayOfWeek(int Y, int M, int D);
// 1 Sunday .. 7 Saturday.
int AbsDayOfWeek(int Y, int M, int D);
// 1 Sunday .. 7 Saturday to the style of dowStyle.
int RemDOWToDOW(int A);
// Week 1 holds 1 January; weeks change on the first weekday of dowStyle.
int WeekNumber(int D, int M, int Y);
int FirstThursday(int Y);
// The day of the X-th WeekDay (1 Sunday .. 7 Saturday; other values count as 1) of the
// month; when the month has fewer, its last one.
void GetXthDayOfWeekInMonth(int Y, int M, int X, int WeekDay, int& D);
// The date Days days (negative: back) from Y-M-D, after clamping Y to 1980..2099, M to
// 1..12 and D to 1..DaysInMonth.
void GetPeriodDate(int Y, int M, int D, int32_t Days, int& NY, int& NM, int& ND);
// Unit tuDay, tuWeek (the day walk of GetPeriodDate, but the year is not clamped: the
// date itself moves, and a step of 0 leaves it alone), tuMonth (the day lowered to the
// month's last day where needed), tuYear (the day unchanged); other units: nothing.
void IncDate(int& Y, int& M, int& D, int Unit, int32_t N);
// Days from date 1 to date 2; negative when date 2 lies in an earlier year.
int32_t GetPeriodInDays(int Y1, int M1, int D1, int Y2, int M2, int D2);
std::string GetDateString(int Y, int M, int D);  // YYYYMMDD
std::string GetTimeString(int H, int Mi, int S);  // HHMMSS
// YYYYMMDD of today (local).
std::string GetTodayDateString();
std::string GetMonthStr(int Y, int M);  // YYMM
// The packed date of the current local date and time.
uint32_t GetPackedSystemDate();
int32_t GetIntervalInDays(const TDateTimeObject& A, const TDateTimeObject& B);
// Seconds from A to B, negative when B is earlier.
int64_t GetIntervalInSeconds(const TDateTimeObject& A, const TDateTimeObject& B);
int64_t GetIntervalInMinutes(const TDateTimeObject& A, const TDateTimeObject& B);

// ---------------------------------------------------------------------------------------
// Handle interface
//
// A handle is a TDateTimeObject made by DTInit. Every call checks its handles against
// the registry first; a missing, unknown or unregistered handle is reported through
// Msgu::SysError and gives -2 (DTGetStr ""). Values that carry a string (DTSet 11-13,
// DTDo 104/105) are the address of a std::string, as a MyLib::PString holds it
// (reinterpret_cast<intptr_t>(P.get())); 0 stands for no string (""). DTDo 101 takes a
// handle the same way.

// A new zeroed, registered object (the registry is created on first use); none when the
// registry cannot be created.
TDateTimeObject* DTInit();
// Unregisters and destroys H: 0, or -2.
int DTDone(TDateTimeObject* H);
// The shared object, set to the current time; never to be passed to DTDone.
TDateTimeObject* DTNow();
// DTDo(H, 101, Src).
int DTAssign(TDateTimeObject* H, TDateTimeObject* Src);
// Codes 11-17 and 36-38; 0, -2, or -7 for an unknown code.
int DTSet(TDateTimeObject* H, int Code, intptr_t Value);
// Codes 14-18, 21-23, 26, 33-38; -2 for an unknown code. The packed date (17) reads as its
// unsigned value.
int64_t DTGet(TDateTimeObject* H, int Code);
// Codes 11-13, 19, 20, 24, 25, 27-32; "" on failure. The text stays valid until the
// second following call.
const std::string& DTGetStr(TDateTimeObject* H, int Code);
// Codes 11-13, 31, 32; 0, -2, or -6 for an unknown code.
int DTSetStr(TDateTimeObject* H, int Code, const std::string& S);
// Actions 0, 2, 3, 5, 6, 7, 100, 101, 103-105, 107-112; 0, -2, -3 for an unknown action,
// -4 when the source of 101 fails the registry check. A file time that cannot be read or
// set leaves the object or the file unchanged and still gives 0.
int DTDo(TDateTimeObject* H, int Action, intptr_t Arg);
// From A to B in Unit (0 days, 1 weeks, 2 months of 30 days, 3 years of 365 days,
// 5 seconds, 6 minutes, 7 hours); 0 on failure.
int64_t DTGetInterval(TDateTimeObject* A, TDateTimeObject* B, int Unit);

// The module's start step, run when the library loads: creates the registry and the
// shared object of DTNow. Nothing when already started.
void Start();
// The module's shutdown step: releases the shared object, reports the objects still
// registered ("dateu.ExitProc DateTimes.Count = N") and drops the registry without
// destroying them.
void ExitProc();

}  // namespace vexa::Dateu
