#include "vexalib/util/Dateu.h"

#include <algorithm>
#include <ctime>
#include <new>
#include <vector>

#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/Stru.h"

namespace vexa::Dateu {

uint16_t dowStyle = 0;

namespace {

constexpr int64_t SecsPerDay = 86400;

// The registry of the objects made by DTInit, the shared object of DTNow, and the two
// result strings DTGetStr uses in turn.
std::vector<TDateTimeObject*>* GDateTimes = nullptr;
TDateTimeObject* GNow = nullptr;
std::string GResults[2];
int GNextResult = 0;

int64_t FloorDiv(int64_t A, int64_t B) {
  int64_t Q = A / B;
  if (A % B != 0 && ((A < 0) != (B < 0))) --Q;
  return Q;
}

// The last W digits of V, zero-padded.
std::string Digits(uint64_t V, int W) {
  std::string S(static_cast<size_t>(W), '0');
  for (int i = W - 1; i >= 0; --i) {
    S[static_cast<size_t>(i)] = static_cast<char>('0' + V % 10);
    V /= 10;
  }
  return S;
}

std::string Digits(int V, int W) {
  const int64_t Wide = V;
  return Digits(static_cast<uint64_t>(Wide < 0 ? -Wide : Wide), W);
}

// Characters Index .. Index + Count - 1 read as an integer; 0 when they are not one.
int32_t Group(const std::string& S, int Index, int Count) { return Stru::StrToInt(SysUtils::Copy(S, Index, Count)); }

uint16_t Field(int64_t V) { return static_cast<uint16_t>(V); }

bool IsLeap4(int64_t Y) { return Y % 4 == 0; }

int DaysInMonth64(int64_t Y, int M) {
  if (M < 1 || M > 12) return 0;
  return M == 2 && IsLeap4(Y) ? 29 : DaysInMonthTable[M - 1];
}

// Day count in the calendar of this module: day 0 is 1 January of year 0. Months and
// days out of range run on into the neighbouring months (day 0 is the day before the 1st).
int64_t DaysBeforeYear(int64_t Y) { return 365 * Y + FloorDiv(Y + 3, 4); }

int64_t DayCount(int64_t Y, int M, int D) {
  int64_t Days = DaysBeforeYear(Y) + D - 1;
  for (int m = 1; m < M && m <= 12; ++m) Days += DaysInMonth64(Y, m);
  return Days;
}

void FromDayCount(int64_t Days, int64_t& Y, int& M, int& D) {
  const int64_t Cycle = FloorDiv(Days, 1461);
  int64_t R = Days - Cycle * 1461;
  Y = 4 * Cycle;
  if (R >= 366) {
    R -= 366;
    Y += 1 + R / 365;
    R %= 365;
  }
  M = 1;
  while (M < 12 && R >= DaysInMonth64(Y, M)) {
    R -= DaysInMonth64(Y, M);
    ++M;
  }
  D = static_cast<int>(R) + 1;
}

// The current local time with its nanoseconds.
std::tm LocalNow(long& NanoSeconds) {
  timespec Ts{};
  ::clock_gettime(CLOCK_REALTIME, &Ts);
  std::tm Tm{};
  ::localtime_r(&Ts.tv_sec, &Tm);
  NanoSeconds = Ts.tv_nsec;
  return Tm;
}

// The registry check every handle call makes first.
bool Registered(const TDateTimeObject* H) {
  if (!H) {
    Msgu::SysError("dateu nil TDTO in IsValid");
    return false;
  }
  if (!GDateTimes) {
    Msgu::SysError("dateu DateTimes nil in IsValid");
    return false;
  }
  if (std::find(GDateTimes->begin(), GDateTimes->end(), H) == GDateTimes->end()) {
    Msgu::SysError("dateu ADTO not registered in IsValid");
    return false;
  }
  return true;
}

// The text a string value refers to (the address of a std::string, or 0).
std::string TextOf(intptr_t Value) {
  const auto* S = reinterpret_cast<const std::string*>(Value);
  return S ? *S : std::string();
}

const std::string& Result(std::string Value) {
  std::string& R = GResults[GNextResult];
  GNextResult ^= 1;
  R = std::move(Value);
  return R;
}

[[maybe_unused]] const bool GStarted = (Start(), true);

}  // namespace

// ---------------------------------------------------------------------------------------
// Free calendar functions

int DaysInMonth(int Y, int M) { return DaysInMonth64(Y, M); }

int DaysInYear(int Y) { return IsLeap4(Y) ? 366 : 365; }

int DayNumber(int D, int M, int Y) {
  if (M < 1 || M > 12) return D;
  return D + DaysBeforeMonthTable[M - 1] + (M >= 3 && DateTime::IsLeapYear(Y) ? 1 : 0);
}

int DaysFromBegOfYear(int Y, int M, int D) {
  int Days = D;
  for (int m = 1; m < M && m <= 12; ++m) Days += DaysInMonth(Y, m);
  return Days;
}

int DaysToEndOfYear(int Y, int M, int D) {
  int Days = DaysInMonth(Y, M) - D;
  for (int m = std::max(M + 1, 1); m <= 12; ++m) Days += DaysInMonth(Y, m);
  return Days;
}

namespace {
// 0 Sunday .. 6 Saturday, possibly negative (-6 .. 6).
int RawDayOfWeek(int Y, int M, int D) {
  if (M < 3) {
    M += 10;
    Y -= 1;
  } else {
    M -= 2;
  }
  const int C = Y / 100;
  const int Yc = Y % 100;
  return (D + (26 * M - 2) / 10 + Yc + Yc / 4 + C / 4 - 2 * C) % 7;
}
}  // namespace

int DayOfWeek(int Y, int M, int D) {
  int W = RawDayOfWeek(Y, M, D);
  if (dowStyle == 0) W -= 1;
  if (W < 0) W += 7;
  return W;
}

int AbsDayOfWeek(int Y, int M, int D) {
  int W = RawDayOfWeek(Y, M, D);
  if (W < 0) W += 7;
  return W + 1;
}

int RemDOWToDOW(int A) {
  int W = dowStyle == 0 ? A - 2 : A - 1;
  if (W < 0) W += 7;
  return W;
}

int WeekNumber(int D, int M, int Y) {
  const int N = DayNumber(D, M, Y);
  int Week = (N + 6) / 7;
  if (DayOfWeek(Y, M, D) < (N - 1) % 7) ++Week;
  return Week;
}

int FirstThursday(int Y) {
  return 7 - ((Y + (Y - 1597) / 4 + (Y - 1201) / 400 - (Y - 1501) / 100 - 1599) % 7);
}

void GetXthDayOfWeekInMonth(int Y, int M, int X, int WeekDay, int& D) {
  if (WeekDay < 1 || WeekDay > 7) WeekDay = 1;
  D = 1;
  for (int Step = 0; Step < 6 && AbsDayOfWeek(Y, M, D) != WeekDay; ++Step) ++D;
  for (int i = 1; i < X && D + 7 <= DaysInMonth(Y, M); ++i) D += 7;
}

namespace {

// Moves Y-M-D by K days (negative: back), month by month; M must be 1..12 and D
// 1..DaysInMonth. The year is whatever the walk reaches.
void WalkDays(int& Y, int& M, int& D, int64_t K) {
  // Every 1461 days (four years) the calendar repeats: the same day four years on.
  if (K > 0) {
    Y += static_cast<int>(4 * (K / 1461));
    K %= 1461;
    while (K > 0) {
      const int Dim = DaysInMonth(Y, M);
      if (D + K > Dim) {
        K -= Dim - D + 1;
        D = 1;
        if (++M > 12) {
          M = 1;
          ++Y;
        }
      } else {
        D += static_cast<int>(K);
        K = 0;
      }
    }
  } else if (K < 0) {
    K = -K;
    Y -= static_cast<int>(4 * (K / 1461));
    K %= 1461;
    while (K > 0) {
      if (D - K <= 0) {
        K -= D;
        if (--M < 1) {
          M = 12;
          --Y;
        }
        D = DaysInMonth(Y, M);
      } else {
        D -= static_cast<int>(K);
        K = 0;
      }
    }
  }
}

// A day step of K days from Y-M-D: the date itself moves, whatever its year (only a
// packed date is bound to 1980..2107, where one is made). No step leaves it alone; a
// month or day out of range is first brought into range, as the walk needs.
void StepDays(int& Y, int& M, int& D, int64_t K) {
  if (K == 0) return;
  M = std::clamp(M, 1, 12);
  D = std::clamp(D, 1, DaysInMonth(Y, M));
  WalkDays(Y, M, D, K);
}

}  // namespace

void GetPeriodDate(int Y, int M, int D, int32_t Days, int& NY, int& NM, int& ND) {
  Y = std::clamp(Y, 1980, 2099);
  M = std::clamp(M, 1, 12);
  D = std::clamp(D, 1, DaysInMonth(Y, M));
  WalkDays(Y, M, D, Days);
  NY = Y;
  NM = M;
  ND = D;
}

void IncDate(int& Y, int& M, int& D, int Unit, int32_t N) {
  switch (Unit) {
    case tuDay:
      StepDays(Y, M, D, N);
      break;
    case tuWeek:
      StepDays(Y, M, D, int64_t{7} * N);
      break;
    case tuMonth: {
      int64_t NewY = Y;
      int64_t NewM = M;
      if (N >= 1) {
        NewM += N;
        if (NewM > 12) {
          const int64_t Years = (NewM - 1) / 12;
          NewY += Years;
          NewM -= 12 * Years;
        }
      } else {
        int64_t K = -int64_t{N};
        if (K > 12) {
          const int64_t Years = (K - 1) / 12;
          NewY -= Years;
          K -= 12 * Years;
        }
        NewM -= K;
        if (NewM < 1) {
          --NewY;
          NewM += 12;
        }
      }
      Y = static_cast<int>(NewY);
      M = static_cast<int>(NewM);
      D = std::min(D, DaysInMonth(Y, M));
      break;
    }
    case tuYear:
      Y = static_cast<int>(int64_t{Y} + N);
      break;
    default:
      break;
  }
}

int32_t GetPeriodInDays(int Y1, int M1, int D1, int Y2, int M2, int D2) {
  if (Y1 > Y2) return -GetPeriodInDays(Y2, M2, D2, Y1, M1, D1);
  if (Y1 == Y2) return DaysFromBegOfYear(Y2, M2, D2) - DaysFromBegOfYear(Y1, M1, D1);
  int32_t Days = DaysToEndOfYear(Y1, M1, D1);
  for (int y = Y1 + 1; y < Y2; ++y) Days += DaysInYear(y);
  return Days + DaysFromBegOfYear(Y2, M2, D2);
}

std::string GetDateString(int Y, int M, int D) { return Digits(Y, 4) + Digits(M, 2) + Digits(D, 2); }

std::string GetTimeString(int H, int Mi, int S) { return Digits(H, 2) + Digits(Mi, 2) + Digits(S, 2); }

std::string GetTodayDateString() {
  long Ns = 0;
  const std::tm Tm = LocalNow(Ns);
  return GetDateString(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday);
}

std::string GetMonthStr(int Y, int M) { return Digits(Y, 2) + Digits(M, 2); }

uint32_t GetPackedSystemDate() {
  TDateTimeObject Now;
  Now.GetSystemTime();
  return Now.GetPackedDate();
}

int32_t GetIntervalInDays(const TDateTimeObject& A, const TDateTimeObject& B) {
  return GetPeriodInDays(A.Year, A.Month, A.Day, B.Year, B.Month, B.Day);
}

int64_t GetIntervalInSeconds(const TDateTimeObject& A, const TDateTimeObject& B) {
  const bool BEarlier = B.DateTimeString() < A.DateTimeString();
  const TDateTimeObject& E = BEarlier ? B : A;
  const TDateTimeObject& L = BEarlier ? A : B;
  int64_t a = E.UpTodayThisYearInSeconds();
  const int64_t b = L.UpTodayThisYearInSeconds();
  int64_t Sum = 0;
  TDateTimeObject Y;
  for (int y = E.Year; y < L.Year; ++y) {
    Y.Year = Field(y);
    Sum += Y.YearInSeconds() - a;
    a = 0;
  }
  const int64_t Interval = Sum + b - a;
  return BEarlier ? -Interval : Interval;
}

int64_t GetIntervalInMinutes(const TDateTimeObject& A, const TDateTimeObject& B) {
  return GetIntervalInSeconds(A, B) / 60;
}

// ---------------------------------------------------------------------------------------
// TDateTimeObject: text forms

std::string TDateTimeObject::YearString() const { return Digits(uint64_t{Year}, 4); }
std::string TDateTimeObject::MonthString() const { return Digits(uint64_t{Month}, 2); }
std::string TDateTimeObject::DayString() const { return Digits(uint64_t{Day}, 2); }
std::string TDateTimeObject::DD() const { return DayString(); }
std::string TDateTimeObject::DateString() const { return YearString() + MonthString() + DayString(); }
std::string TDateTimeObject::YYYYMMDD() const { return DateString(); }
std::string TDateTimeObject::YYMMDD() const { return Digits(uint64_t{Year}, 2) + MonthString() + DayString(); }
std::string TDateTimeObject::YYMM() const { return Digits(uint64_t{Year}, 2) + MonthString(); }
std::string TDateTimeObject::YYYYMM() const { return YearString() + MonthString(); }
std::string TDateTimeObject::MMDD() const { return MonthString() + DayString(); }
std::string TDateTimeObject::TimeString() const { return HHMM() + Digits(uint64_t{Second}, 2); }
std::string TDateTimeObject::HHMM() const { return HH() + MI(); }
std::string TDateTimeObject::HH() const { return Digits(uint64_t{Hour}, 2); }
std::string TDateTimeObject::MI() const { return Digits(uint64_t{Minute}, 2); }
std::string TDateTimeObject::DateTimeString() const { return DateString() + TimeString(); }
std::string TDateTimeObject::DayMonthString() const { return DayString() + "." + MonthString() + "."; }
std::string TDateTimeObject::MonthYearString() const { return MonthString() + "." + YearString(); }
std::string TDateTimeObject::MonthYearDatum() const { return MonthString() + "/" + YearString(); }
std::string TDateTimeObject::GetDatum() const { return DayMonthString() + YearString(); }

std::string TDateTimeObject::GetShortDatum() const {
  return SysUtils::IntToStr(unsigned{Day}) + "." + SysUtils::IntToStr(unsigned{Month}) + "." +
         Digits(uint64_t{Year}, 2);
}

std::string TDateTimeObject::GetCas() const { return HH() + ":" + MI() + ":" + Digits(uint64_t{Second}, 2); }
std::string TDateTimeObject::SFDateString() const { return YearString() + "-" + MonthString() + "-" + DayString(); }
std::string TDateTimeObject::SFTimeString() const { return HH() + ":" + MI(); }

// ---------------------------------------------------------------------------------------
// Setters from text

void TDateTimeObject::SetDateString(const std::string& S) {
  const std::string T = S.substr(0, 10);
  Year = Field(Group(T, 1, 4));
  Month = Field(Group(T, 5, 2));
  Day = Field(Group(T, 7, 2));
}

void TDateTimeObject::SetShortDateString(const std::string& S) {
  SetDateString((S.substr(0, 2) < "80" ? "20" : "19") + S);
}

void TDateTimeObject::SetTimeString(const std::string& S) {
  std::string T = S.substr(0, 10);
  std::erase(T, ':');
  Hour = Field(Group(T, 1, 2));
  Minute = Field(Group(T, 3, 2));
  const int64_t Sec = Group(T, 5, 2);
  Second = Field(Sec < 0 ? -Sec : Sec);
}

void TDateTimeObject::SetDateTimeString(const std::string& S) {
  const std::string T = S.substr(0, 18);
  SetDateString(T);
  SetTimeString(SysUtils::Copy(T, 9, 6));
}

void TDateTimeObject::SetShortDateTimeString(const std::string& S) {
  SetShortDateString(S);
  SetTimeString(SysUtils::Copy(S, 7, 6));
}

void TDateTimeObject::SetSFDateString(const std::string& S) {
  Year = Field(Group(S, 1, 4));
  Month = Field(Group(S, 6, 2));
  Day = Field(Group(S, 9, 2));
}

void TDateTimeObject::SetSFTimeString(const std::string& S) {
  Hour = Field(Group(S, 1, 2));
  Minute = Field(Group(S, 4, 2));
  Second = 0;
}

// ---------------------------------------------------------------------------------------
// Fields

void TDateTimeObject::SetDate(int Y, int M, int D) {
  Year = Field(Y);
  Month = Field(M);
  Day = Field(D);
}

void TDateTimeObject::SetTime(int H, int Mi, int S) {
  Hour = Field(H);
  Minute = Field(Mi);
  Second = Field(S);
}

void TDateTimeObject::SetDay(int D) { Day = Field(D); }
void TDateTimeObject::SetMonth(int M) { Month = Field(M); }
void TDateTimeObject::SetYear(int Y) { Year = Field(Y); }

void TDateTimeObject::Clear() {
  SetDate(0, 0, 0);
  SetTime(0, 0, 0);
  Hundredths = 0;
}

void TDateTimeObject::GetSystemTime() {
  long Ns = 0;
  const std::tm Tm = LocalNow(Ns);
  SetDate(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday);
  SetTime(Tm.tm_hour, Tm.tm_min, std::min(Tm.tm_sec, 59));
  Hundredths = Field(Ns / 10000000);
}

// ---------------------------------------------------------------------------------------
// Packed dates and file times

uint32_t TDateTimeObject::GetPackedDate() const {
  SysUtils::TDateTime Date;
  if (!IsValid() || !IsValidTime() || !DateTime::TryEncodeDate(Year, Month, Day, Date)) return 0;
  return (uint32_t{Year} - 1980u) << 25 | uint32_t{Month} << 21 | uint32_t{Day} << 16 | uint32_t{Hour} << 11 |
         uint32_t{Minute} << 5 | uint32_t{Second} / 2u;
}

void TDateTimeObject::SetPackedDate(uint32_t P) {
  SetDate(static_cast<int>(P >> 25) + 1980, static_cast<int>((P >> 21) & 15), static_cast<int>((P >> 16) & 31));
  SetTime(static_cast<int>((P >> 11) & 31), static_cast<int>((P >> 5) & 63), static_cast<int>(P & 31) * 2);
}

bool TDateTimeObject::GetFileTime(const std::string& Name) {
  SysUtils::TDateTime T = 0;
  if (!FileSys::FileAge(Name, T)) return false;
  uint16_t Y = 0, M = 0, D = 0;
  DateTime::DecodeDate(T, Y, M, D);
  // Packed dates start with 1980: an older file reads as its first moment.
  const uint32_t P = Y < 1980 ? (1u << 21 | 1u << 16) : static_cast<uint32_t>(DateTime::DateTimeToFileDate(T));
  if (P == 0) return false;
  SetPackedDate(P);
  return true;
}

bool TDateTimeObject::SetFileTime(const std::string& Name) const {
  const uint32_t P = GetPackedDate();
  if (P == 0 || !FileSys::FileExists(Name)) return false;
  return FileSys::FileSetDate(Name, static_cast<int32_t>(P)) == 0;
}

// ---------------------------------------------------------------------------------------
// Arithmetic

void TDateTimeObject::IncDate(int Unit, int32_t N) {
  int Y = Year, M = Month, D = Day;
  Dateu::IncDate(Y, M, D, Unit, N);
  SetDate(Y, M, D);
}

void TDateTimeObject::IncTime(int Unit, int64_t N) {
  // Far beyond any 16-bit year, and no overflow in hours.
  constexpr int64_t Limit = int64_t{1} << 50;
  N = std::clamp(N, -Limit, Limit);
  int64_t S;
  switch (Unit) {
    case tuSecond:
      S = N;
      break;
    case tuMinute:
      S = N * 60;
      break;
    case tuHour:
      S = N * 3600;
      break;
    default:
      return;
  }
  if (S == 0) return;
  const int64_t Total = DayCount(Year, Month, Day) * SecsPerDay + TodayInSeconds() + S;
  const int64_t Days = FloorDiv(Total, SecsPerDay);
  const int64_t Secs = Total - Days * SecsPerDay;
  int64_t Y = 0;
  int M = 0, D = 0;
  FromDayCount(Days, Y, M, D);
  SetDate(static_cast<int>(Y), M, D);
  SetTime(static_cast<int>(Secs / 3600), static_cast<int>(Secs / 60 % 60), static_cast<int>(Secs % 60));
}

int32_t TDateTimeObject::TodayInSeconds() const {
  return int32_t{Hour} * 3600 + int32_t{Minute} * 60 + int32_t{Second};
}

int32_t TDateTimeObject::SecondsInDay() const { return TodayInSeconds(); }

int64_t TDateTimeObject::UpTodayThisYearInSeconds() const {
  int64_t Days = 0;
  for (int m = 1; m < Month && m <= 12; ++m) Days += DaysInMonth64(Year, m);
  if (Day > 0) Days += Day - 1;
  return Days * SecsPerDay + TodayInSeconds();
}

int64_t TDateTimeObject::ToTheEndOfYearInSeconds() const {
  int64_t Days = DaysInMonth() - int64_t{Day};
  for (int m = Month + 1; m <= 12; ++m) Days += DaysInMonth64(Year, m);
  return Days * SecsPerDay + SecsPerDay - TodayInSeconds();
}

int32_t TDateTimeObject::YearInSeconds() const { return DaysInMonth64(Year, 2) == 29 ? 31622400 : 31536000; }

int32_t TDateTimeObject::MonthInSeconds() const { return DaysInMonth() * 86400; }

int TDateTimeObject::DaysInMonth() const { return DaysInMonth64(Year, Month); }

int TDateTimeObject::DOW() const { return (AbsDayOfWeek(Year, Month, Day) + 5) % 7; }

int TDateTimeObject::DDOW() const { return WeekIsEven() ? DOW() + 7 : DOW(); }

int TDateTimeObject::DayNumber() const { return Dateu::DayNumber(Day, Month, Year); }

int TDateTimeObject::WeekNumber() const { return Dateu::WeekNumber(Day, Month, Year); }

int TDateTimeObject::WeekNumberInMonth() const {
  const int D = Day;
  return (D + 6) / 7 + (DOW() < (D - 1) % 7 ? 1 : 0);
}

bool TDateTimeObject::WeekIsEven() const { return WeekNumber() % 2 == 0; }

// ---------------------------------------------------------------------------------------
// Comparison and validity

int TDateTimeObject::Compare(const TDateTimeObject* Other, int Start, int Count) const {
  if (!Other) return -2;
  if (Start == 0 || Count == 0) {
    Start = 1;
    Count = DateTimeTextLen;
  }
  const std::string Mine = SysUtils::Copy(DateTimeString(), Start, Count);
  const int C = Mine.compare(SysUtils::Copy(Other->DateTimeString(), Start, Count));
  return C < 0 ? -1 : (C > 0 ? 1 : 0);
}

int TDateTimeObject::CompareDates(const TDateTimeObject* Other) const { return Compare(Other, 1, 8); }

int TDateTimeObject::CompareTimes(const TDateTimeObject* Other) const { return Compare(Other, 9, 6); }

bool TDateTimeObject::IsValid() const {
  return Year >= 1980 && Year <= 2107 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth();
}

bool TDateTimeObject::IsValidDate() const { return IsValid(); }

bool TDateTimeObject::IsValidTime() const { return Hour <= 23 && Minute <= 59 && Second <= 59; }

bool TDateTimeObject::IsFuture() const { return IsValid() && YYYYMMDD() >= GetTodayDateString(); }

void TDateTimeObject::GoToMonthStart(int N) {
  if (N == 0) {
    Day = 1;
    return;
  }
  IncDate(tuMonth, -1);
  if (N < DaysInMonth()) {
    Day = Field(N);
    IncDate(tuDay, 1);
  } else {
    IncDate(tuMonth, 1);
    Day = 1;
  }
}

void TDateTimeObject::GoToMonthEnd(int N) {
  const int Dim = DaysInMonth();
  Day = Field(N > 0 && N <= Dim ? N : Dim);
}

// ---------------------------------------------------------------------------------------
// Handle interface

TDateTimeObject* DTInit() {
  auto* H = new TDateTimeObject;
  try {
    if (!GDateTimes) {
      GDateTimes = new std::vector<TDateTimeObject*>;
      GDateTimes->reserve(20);
    }
    GDateTimes->push_back(H);
  } catch (const std::bad_alloc&) {
    H->Free();
    Msgu::SysError("Cant Create DateTimes");
    return nullptr;
  }
  return H;
}

int DTDone(TDateTimeObject* H) {
  if (!Registered(H)) return -2;
  std::erase(*GDateTimes, H);
  if (H == GNow) GNow = nullptr;
  H->Free();
  return 0;
}

TDateTimeObject* DTNow() {
  if (!Registered(GNow)) return nullptr;
  GNow->GetSystemTime();
  return GNow;
}

int DTAssign(TDateTimeObject* H, TDateTimeObject* Src) { return DTDo(H, 101, reinterpret_cast<intptr_t>(Src)); }

int DTSet(TDateTimeObject* H, int Code, intptr_t Value) {
  if (!Registered(H)) return -2;
  switch (Code) {
    case 11:
    case 12:
    case 13:
      return DTSetStr(H, Code, TextOf(Value));
    case 14:
      H->SetDay(static_cast<int>(Value));
      break;
    case 15:
      H->SetMonth(static_cast<int>(Value));
      break;
    case 16:
      H->SetYear(static_cast<int>(Value));
      break;
    case 17:
      H->SetPackedDate(static_cast<uint32_t>(Value));
      break;
    case 36:
      H->Hour = Field(Value);
      break;
    case 37:
      H->Minute = Field(Value);
      break;
    case 38:
      H->Second = Field(Value);
      break;
    default:
      Msgu::SysError("DTSetProperty unknown AProperty " + SysUtils::IntToStr(Code));
      return -7;
  }
  return 0;
}

int64_t DTGet(TDateTimeObject* H, int Code) {
  if (!Registered(H)) return -2;
  switch (Code) {
    case 14:
      return H->Day;
    case 15:
      return H->Month;
    case 16:
      return H->Year;
    case 17:
      return H->GetPackedDate();
    case 18:
      return H->IsValid() ? 0 : -8;
    case 21:
      return H->DOW();
    case 22:
      return AbsDayOfWeek(H->Year, H->Month, H->Day);
    case 23:
      return H->IsValidTime() ? 0 : -9;
    case 26:
      return H->TodayInSeconds();
    case 33:
      return H->DDOW();
    case 34:
      return H->DayNumber();
    case 35:
      return H->WeekNumber();
    case 36:
      return H->Hour;
    case 37:
      return H->Minute;
    case 38:
      return H->Second;
    default:
      Msgu::SysError("dateu.DTGetProperty unknown AProperty " + SysUtils::IntToStr(Code));
      return -2;
  }
}

const std::string& DTGetStr(TDateTimeObject* H, int Code) {
  if (!Registered(H)) return Result("");
  switch (Code) {
    case 11:
      return Result(H->DateString());
    case 12:
      return Result(H->TimeString());
    case 13:
      return Result(H->DateTimeString());
    case 19:
      return Result(H->YYYYMM());
    case 20:
      return Result(H->GetDatum());
    case 24:
      return Result(H->MonthYearDatum());
    case 25:
      return Result(H->DD());
    case 27:
      return Result(H->GetShortDatum());
    case 28:
      return Result(H->GetCas());
    case 29:
      return Result(H->DayMonthString());
    case 30:
      return Result(H->HHMM());
    case 31:
      return Result(H->YYMMDD());
    case 32:
      return Result(H->YYMMDD() + H->HHMM());
    default:
      Msgu::SysError("dateu.DTGetStr unknown property " + SysUtils::IntToStr(Code));
      return Result("");
  }
}

int DTSetStr(TDateTimeObject* H, int Code, const std::string& S) {
  if (!Registered(H)) return -2;
  switch (Code) {
    case 11:
      H->SetDateString(S);
      break;
    case 12:
      H->SetTimeString(S);
      break;
    case 13:
      H->SetDateTimeString(S);
      break;
    case 31:
      H->SetShortDateString(S);
      break;
    case 32:
      H->SetShortDateTimeString(S);
      break;
    default:
      Msgu::SysError("dateu.DTSetStr unknown property " + SysUtils::IntToStr(Code));
      return -6;
  }
  return 0;
}

int DTDo(TDateTimeObject* H, int Action, intptr_t Arg) {
  if (!Registered(H)) return -2;
  switch (Action) {
    case 0:
    case 2:
    case 3:
      H->IncDate(Action, static_cast<int32_t>(Arg));
      break;
    case 5:
    case 6:
    case 7:
      H->IncTime(Action, static_cast<int64_t>(Arg));
      break;
    case 100:
      H->GetSystemTime();
      break;
    case 101: {
      auto* Src = reinterpret_cast<TDateTimeObject*>(Arg);
      if (!Registered(Src)) return -4;
      H->SetDateTimeString(Src->DateTimeString());
      break;
    }
    case 103:
      H->Clear();
      break;
    case 104:
      H->GetFileTime(TextOf(Arg));
      break;
    case 105:
      H->SetFileTime(TextOf(Arg));
      break;
    case 107:
      H->Day = 1;
      H->Month = 1;
      break;
    case 108:
      H->Day = 31;
      H->Month = 12;
      break;
    case 109:
      H->GoToMonthStart(static_cast<int>(Arg));
      break;
    case 110:
      H->GoToMonthEnd(static_cast<int>(Arg));
      break;
    case 111:
      H->IncDate(tuDay, -H->DOW());
      break;
    case 112:
      H->IncDate(tuDay, 6 - H->DOW());
      break;
    default:
      Msgu::SysError("dateu.DTDo unknown AAction " + SysUtils::IntToStr(Action));
      return -3;
  }
  return 0;
}

int64_t DTGetInterval(TDateTimeObject* A, TDateTimeObject* B, int Unit) {
  if (!A || !B) {
    Msgu::SysError("Dateu.DTGetInterval - NoDate as param.");
    return 0;
  }
  if (!Registered(A) || !Registered(B)) return 0;
  switch (Unit) {
    case tuDay:
      return GetIntervalInDays(*A, *B);
    case tuWeek:
      return GetIntervalInDays(*A, *B) / 7;
    case tuMonth:
      return GetIntervalInDays(*A, *B) / 30;
    case tuYear:
      return GetIntervalInDays(*A, *B) / 365;
    case tuSecond:
      return GetIntervalInSeconds(*A, *B);
    case tuMinute:
      return GetIntervalInSeconds(*A, *B) / 60;
    case tuHour:
      return GetIntervalInSeconds(*A, *B) / 3600;
    default:
      Msgu::SysError("Dateu.DTGetInterval - invalid tu");
      return 0;
  }
}

void Start() {
  if (!GNow) GNow = DTInit();
}

void ExitProc() {
  if (GNow) DTDone(GNow);
  GNow = nullptr;
  if (!GDateTimes) return;
  if (!GDateTimes->empty())
    Msgu::SysError("dateu.ExitProc DateTimes.Count = " + SysUtils::IntToStr(static_cast<long>(GDateTimes->size())));
  delete GDateTimes;
  GDateTimes = nullptr;
}

}  // namespace vexa::Dateu
