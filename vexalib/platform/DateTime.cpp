#include "vexalib/platform/DateTime.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vexa::DateTime {

using namespace vexa::SysUtils;

namespace {

// Day numbers of 0001-01-01 and 9999-12-31.
constexpr int64_t MinDayNumber = -693593;
constexpr int64_t MaxDayNumber = 2958465;

// A TDateTime split into its calendar day number and the millisecond of that day.
struct TStamp {
  int64_t Day = 0;
  int MSec = 0;
  bool Valid = false;
};

TStamp Split(TDateTime Value) noexcept {
  TStamp Result;
  if (!std::isfinite(Value) || Value < MinDayNumber - 1 || Value > MaxDayNumber + 1) return Result;
  const double IntPart = std::trunc(Value);
  const double Fraction = std::fabs(Value - IntPart);
  int64_t MSec = std::llround(Fraction * MSecsPerDay);
  Result.Day = static_cast<int64_t>(IntPart);
  if (MSec >= MSecsPerDay) {  // rounded up to the next midnight: the next calendar day
    MSec -= MSecsPerDay;
    ++Result.Day;
  }
  Result.MSec = static_cast<int>(MSec);
  Result.Valid = Result.Day >= MinDayNumber && Result.Day <= MaxDayNumber;
  return Result;
}

int64_t DayNumber(int Year, int Month, int Day) noexcept {
  const int64_t Y = Year - 1;
  int64_t Days = Y * 365 + Y / 4 - Y / 100 + Y / 400 + Day;
  const bool Leap = IsLeapYear(Year);
  for (int M = 1; M < Month; ++M) Days += MonthDays[Leap][M];
  return Days - DateDelta;
}

// Civil date of a day number (days since 1970-01-01 as the algorithm's base).
void CivilFromDayNumber(int64_t DayNo, int& Year, int& Month, int& Day) noexcept {
  int64_t Z = DayNo - UnixDateDelta + 719468;
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const int64_t Doe = Z - Era * 146097;
  const int64_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const int64_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const int64_t Mp = (5 * Doy + 2) / 153;
  Day = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
  Month = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
  Year = static_cast<int>(Yoe + Era * 400 + (Month <= 2 ? 1 : 0));
}

struct TParts {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0, DayOfWeek = 0;
};

TParts Decode(TDateTime Value) noexcept {
  TParts P;
  const TStamp S = Split(Value);
  if (!S.Valid) return P;
  CivilFromDayNumber(S.Day, P.Year, P.Month, P.Day);
  P.Hour = S.MSec / 3600000;
  P.Min = S.MSec / 60000 % 60;
  P.Sec = S.MSec / 1000 % 60;
  P.MSec = S.MSec % 1000;
  P.DayOfWeek = static_cast<int>(((S.Day + 6) % 7 + 7) % 7) + 1;
  return P;
}

[[noreturn]] void InvalidText(std::string_view S, const char* What) {
  throw EConvertError("'" + std::string(S) + "' is not a valid " + What);
}

// ---------------------------------------------------------------------------------------
// Formatting

void AppendNumber(std::string& Out, int Value, int Digits) {
  std::string Text = std::to_string(Value);
  if (static_cast<int>(Text.size()) < Digits) Out.append(static_cast<size_t>(Digits) - Text.size(), '0');
  Out += Text;
}

bool StartsWithText(std::string_view S, size_t Pos, std::string_view Prefix) noexcept {
  return S.size() - Pos >= Prefix.size() && SameText(S.substr(Pos, Prefix.size()), Prefix);
}

// Whether the hour at Pos is shown on a 12-hour clock: an am/pm, a/p or ampm token follows
// before the next h (quoted text does not count).
bool Uses12HourClock(std::string_view Format, size_t Pos) noexcept {
  char Quote = 0;
  for (size_t I = Pos; I < Format.size(); ++I) {
    const char C = Format[I];
    if (Quote) {
      if (C == Quote) Quote = 0;
      continue;
    }
    if (C == '\'' || C == '"') {
      Quote = C;
    } else if (C == 'a' || C == 'A') {
      return StartsWithText(Format, I, "am/pm") || StartsWithText(Format, I, "a/p") ||
             StartsWithText(Format, I, "ampm");
    } else if (C == 'h' || C == 'H') {
      return false;
    }
  }
  return false;
}

void AppendFormat(std::string& Out, std::string_view Format, TDateTime Value, const TParts& P, int Level) {
  const TFormatSettings& FS = FormatSettings;
  char LastToken = ' ';
  size_t I = 0;
  while (I < Format.size()) {
    const char Starter = Format[I];
    char Token = static_cast<char>(std::toupper(static_cast<unsigned char>(Starter)));
    if (Token >= 'A' && Token <= 'Z') {
      if (Token == 'M' && LastToken == 'H') Token = 'N';
      LastToken = Token;
    }
    size_t Count = 1;
    auto TakeRun = [&] {
      Count = 1;
      while (I + Count < Format.size() &&
             std::toupper(static_cast<unsigned char>(Format[I + Count])) ==
                 std::toupper(static_cast<unsigned char>(Starter)))
        ++Count;
      I += Count;
    };
    switch (Token) {
      case 'Y':
        TakeRun();
        if (Count <= 2)
          AppendNumber(Out, P.Year % 100, 2);
        else
          AppendNumber(Out, P.Year, 4);
        break;
      case 'M':
        TakeRun();
        if (Count <= 2)
          AppendNumber(Out, P.Month, static_cast<int>(Count));
        else if (P.Month >= 1)
          Out += Count == 3 ? FS.ShortMonthNames[P.Month - 1] : FS.LongMonthNames[P.Month - 1];
        break;
      case 'D':
        TakeRun();
        if (Count <= 2) {
          AppendNumber(Out, P.Day, static_cast<int>(Count));
        } else if (Count <= 4) {
          if (P.DayOfWeek >= 1) Out += Count == 3 ? FS.ShortDayNames[P.DayOfWeek - 1] : FS.LongDayNames[P.DayOfWeek - 1];
        } else if (Level < 2) {
          AppendFormat(Out, Count == 5 ? FS.ShortDateFormat : FS.LongDateFormat, Value, P, Level + 1);
        }
        break;
      case 'H': {
        const size_t Start = I;
        TakeRun();
        int H = P.Hour;
        if (Uses12HourClock(Format, Start + Count)) {
          if (H == 0)
            H = 12;
          else if (H > 12)
            H -= 12;
        }
        AppendNumber(Out, H, Count >= 2 ? 2 : 1);
        break;
      }
      case 'N':
        TakeRun();
        AppendNumber(Out, P.Min, Count >= 2 ? 2 : 1);
        break;
      case 'S':
        TakeRun();
        AppendNumber(Out, P.Sec, Count >= 2 ? 2 : 1);
        break;
      case 'Z':
        TakeRun();
        AppendNumber(Out, P.MSec, Count <= 2 ? 0 : 3);
        break;
      case 'T':
        TakeRun();
        if (Level < 2) AppendFormat(Out, Count == 1 ? FS.ShortTimeFormat : FS.LongTimeFormat, Value, P, Level + 1);
        break;
      case 'C':
        TakeRun();
        if (Level < 2) {
          AppendFormat(Out, FS.ShortDateFormat, Value, P, Level + 1);
          if (P.Hour != 0 || P.Min != 0 || P.Sec != 0 || P.MSec != 0) {
            Out += ' ';
            AppendFormat(Out, FS.LongTimeFormat, Value, P, Level + 1);
          }
        }
        break;
      case 'A':
        if (StartsWithText(Format, I, "am/pm")) {
          Out.append(Format.substr(P.Hour >= 12 ? I + 3 : I, 2));
          I += 5;
        } else if (StartsWithText(Format, I, "a/p")) {
          Out += Format[P.Hour >= 12 ? I + 2 : I];
          I += 3;
        } else if (StartsWithText(Format, I, "ampm")) {
          Out += P.Hour >= 12 ? FS.TimePMString : FS.TimeAMString;
          I += 4;
        } else {
          Out += Starter;
          ++I;
        }
        break;
      case '/':
        Out += FS.DateSeparator;
        ++I;
        break;
      case ':':
        Out += FS.TimeSeparator;
        ++I;
        break;
      case '\'':
      case '"': {
        const size_t End = Format.find(Starter, I + 1);
        const size_t Stop = End == std::string_view::npos ? Format.size() : End;
        Out.append(Format.substr(I + 1, Stop - I - 1));
        I = End == std::string_view::npos ? Format.size() : End + 1;
        break;
      }
      default:
        Out += Starter;
        ++I;
        break;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Parsing

enum TDateOrder { doMDY, doDMY, doYMD };

TDateOrder GetDateOrder(std::string_view Format) noexcept {
  for (char C : Format) {
    switch (std::toupper(static_cast<unsigned char>(C))) {
      case 'D': return doDMY;
      case 'M': return doMDY;
      case 'Y': return doYMD;
      default: break;
    }
  }
  return doMDY;
}

class TScanner {
 public:
  explicit TScanner(std::string_view AText) : FText(AText) {}

  bool AtEnd() {
    SkipBlanks();
    return FPos >= FText.size();
  }
  size_t Pos() const noexcept { return FPos; }
  void SetPos(size_t APos) noexcept { FPos = APos; }

  // Up to MaxDigits digits after optional blanks; Digits tells how many there were.
  bool Number(int& Value, int& Digits, int MaxDigits = 4) {
    const size_t Save = FPos;
    SkipBlanks();
    Value = 0;
    Digits = 0;
    while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) {
      if (++Digits > MaxDigits) {
        FPos = Save;
        return false;
      }
      Value = Value * 10 + (FText[FPos] - '0');
      ++FPos;
    }
    if (Digits == 0) FPos = Save;
    return Digits > 0;
  }

  // The separator after optional blanks (a blank separator matches a run of blanks).
  bool Char(char C) {
    const size_t Save = FPos;
    SkipBlanks();
    if (C == ' ') {
      if (FPos > Save) return true;
    } else if (FPos < FText.size() && FText[FPos] == C) {
      ++FPos;
      return true;
    }
    FPos = Save;
    return false;
  }

  bool Text(std::string_view S) {
    if (S.empty()) return false;
    const size_t Save = FPos;
    SkipBlanks();
    if (StartsWithText(FText, FPos, S)) {
      FPos += S.size();
      return true;
    }
    FPos = Save;
    return false;
  }

 private:
  void SkipBlanks() noexcept {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t')) ++FPos;
  }
  std::string_view FText;
  size_t FPos = 0;
};

int CurrentYear() {
  uint16_t Y, M, D;
  DecodeDate(Date(), Y, M, D);
  return Y;
}

// A year of one or two digits in current year - 50 .. current year + 49.
int WindowYear(int Year) {
  const int Current = CurrentYear();
  int Result = Current / 100 * 100 + Year;
  if (Result < Current - 50) Result += 100;
  if (Result > Current + 49) Result -= 100;
  return Result;
}

bool ScanDate(TScanner& Scan, TDateTime& Value) {
  const TFormatSettings& FS = FormatSettings;
  const TDateOrder Order = GetDateOrder(FS.ShortDateFormat);
  int N1, N2, N3, L1, L2, L3;
  if (!Scan.Number(N1, L1) || !Scan.Char(FS.DateSeparator) || !Scan.Number(N2, L2)) return false;
  int Y, M, D, YearDigits;
  if (Scan.Char(FS.DateSeparator)) {
    if (!Scan.Number(N3, L3)) return false;
    if (Order == doYMD || L1 > 2) {  // a long first number is a year (2024-01-31)
      Y = N1, YearDigits = L1, M = N2, D = N3;
    } else if (Order == doMDY) {
      M = N1, D = N2, Y = N3, YearDigits = L3;
    } else {
      D = N1, M = N2, Y = N3, YearDigits = L3;
    }
    if (YearDigits <= 2) Y = WindowYear(Y);
  } else {
    Y = CurrentYear();
    if (Order == doDMY)
      D = N1, M = N2;
    else
      M = N1, D = N2;
  }
  return TryEncodeDate(Y, M, D, Value);
}

bool ScanTime(TScanner& Scan, TDateTime& Value) {
  const TFormatSettings& FS = FormatSettings;
  auto ScanAmPm = [&](int& BaseHour) {
    if (Scan.Text(FS.TimeAMString) || Scan.Text("AM"))
      BaseHour = 0;
    else if (Scan.Text(FS.TimePMString) || Scan.Text("PM"))
      BaseHour = 12;
  };
  int BaseHour = -1;
  ScanAmPm(BaseHour);
  int Hour, Min = 0, Sec = 0, MSec = 0, L;
  if (!Scan.Number(Hour, L, 2)) return false;
  if (Scan.Char(FS.TimeSeparator)) {
    if (!Scan.Number(Min, L, 2)) return false;
    if (Scan.Char(FS.TimeSeparator)) {
      if (!Scan.Number(Sec, L, 2)) return false;
      if (Scan.Char(FS.DecimalSeparator) || Scan.Char('.')) {
        // The fraction of a second, to the millisecond.
        int Fraction, Digits;
        if (!Scan.Number(Fraction, Digits, 9)) return false;
        while (Digits > 3) Fraction /= 10, --Digits;
        while (Digits < 3) Fraction *= 10, ++Digits;
        MSec = Fraction;
      }
    }
  }
  if (BaseHour < 0) ScanAmPm(BaseHour);
  if (BaseHour >= 0) {
    if (Hour == 0 || Hour > 12) return false;
    if (Hour == 12) Hour = 0;
    Hour += BaseHour;
  }
  return TryEncodeTime(Hour, Min, Sec, MSec, Value);
}

}  // namespace

bool IsLeapYear(int Year) noexcept { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

int DaysInMonth(int Year, int Month) noexcept {
  if (Month < 1 || Month > 12) return 0;
  return MonthDays[IsLeapYear(Year)][Month];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) noexcept {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
    return false;
  Date = static_cast<double>(DayNumber(Year, Month, Day));
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime Result;
  if (!TryEncodeDate(Year, Month, Day, Result)) throw EConvertError("Invalid argument to date encode");
  return Result;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) noexcept {
  if (Hour < 0 || Hour >= 24 || Min < 0 || Min >= 60 || Sec < 0 || Sec >= 60 || MSec < 0 || MSec >= 1000)
    return false;
  Time = (Hour * 3600000.0 + Min * 60000.0 + Sec * 1000.0 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime Result;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, Result)) throw EConvertError("Invalid argument to time encode");
  return Result;
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) noexcept {
  const double Day = std::trunc(Date);
  const double Fraction = std::fabs(Time - std::trunc(Time));
  return Date < 0 ? Day - Fraction : Day + Fraction;
}

void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
  const TParts P = Decode(Date);
  Year = static_cast<uint16_t>(P.Year);
  Month = static_cast<uint16_t>(P.Month);
  Day = static_cast<uint16_t>(P.Day);
}

void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
  const TParts P = Decode(Time);
  Hour = static_cast<uint16_t>(P.Hour);
  Min = static_cast<uint16_t>(P.Min);
  Sec = static_cast<uint16_t>(P.Sec);
  MSec = static_cast<uint16_t>(P.MSec);
}

void DecodeDateTime(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day, uint16_t& Hour,
                    uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
  DecodeDate(Value, Year, Month, Day);
  DecodeTime(Value, Hour, Min, Sec, MSec);
}

int DayOfWeek(TDateTime Date) { return Decode(Date).DayOfWeek; }

TDateTime IncMonth(TDateTime Date, int NumberOfMonths) {
  // The day comes from the integer part: the time of day is kept exactly, not rounded.
  const double Day = std::trunc(Date);
  const TParts P = Decode(Day);
  if (P.Year == 0) throw EConvertError("Invalid argument to date encode");
  const int64_t Months = int64_t{P.Year} * 12 + (P.Month - 1) + NumberOfMonths;
  const int64_t Year = Months >= 0 ? Months / 12 : (Months - 11) / 12;
  const int Month = static_cast<int>(Months - Year * 12) + 1;
  if (Year < 1 || Year > 9999) throw EConvertError("Invalid argument to date encode");
  const int Y = static_cast<int>(Year);
  const int D = P.Day > DaysInMonth(Y, Month) ? DaysInMonth(Y, Month) : P.Day;
  return ComposeDateTime(EncodeDate(Y, Month, D), Date);
}

TDateTime Now() {
  timespec Ts{};
  ::clock_gettime(CLOCK_REALTIME, &Ts);
  std::tm Tm{};
  ::localtime_r(&Ts.tv_sec, &Tm);
  return ComposeDateTime(EncodeDate(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday),
                         EncodeTime(Tm.tm_hour, Tm.tm_min, Tm.tm_sec > 59 ? 59 : Tm.tm_sec,
                                    static_cast<int>(Ts.tv_nsec / 1000000)));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  const TDateTime N = Now();
  return N - std::trunc(N);
}

TDateTime UnixToLocalDateTime(std::time_t UnixTime) {
  std::tm Tm{};
  TDateTime D, T;
  if (::localtime_r(&UnixTime, &Tm) == nullptr ||
      !TryEncodeDate(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday, D) ||
      !TryEncodeTime(Tm.tm_hour, Tm.tm_min, Tm.tm_sec > 59 ? 59 : Tm.tm_sec, 0, T))
    throw EConvertError("Invalid argument to date encode");
  return ComposeDateTime(D, T);
}

std::time_t LocalDateTimeToUnix(TDateTime Value) {
  const TParts P = Decode(Value);
  if (P.Year == 0) throw EConvertError("Invalid argument to date encode");
  std::tm Tm{};
  Tm.tm_year = P.Year - 1900;
  Tm.tm_mon = P.Month - 1;
  Tm.tm_mday = P.Day;
  Tm.tm_hour = P.Hour;
  Tm.tm_min = P.Min;
  Tm.tm_sec = P.Sec;
  Tm.tm_isdst = -1;
  return ::mktime(&Tm);
}

int32_t DateTimeToFileDate(TDateTime Value) {
  const TParts P = Decode(Value);
  if (P.Year < 1980 || P.Year > 2107) return 0;
  const uint32_t Packed = (static_cast<uint32_t>(P.Year - 1980) << 25) | (static_cast<uint32_t>(P.Month) << 21) |
                          (static_cast<uint32_t>(P.Day) << 16) | (static_cast<uint32_t>(P.Hour) << 11) |
                          (static_cast<uint32_t>(P.Min) << 5) | static_cast<uint32_t>(P.Sec / 2);
  return static_cast<int32_t>(Packed);
}

TDateTime FileDateToDateTime(int32_t FileDate) {
  const auto Packed = static_cast<uint32_t>(FileDate);
  const int Year = static_cast<int>(Packed >> 25) + 1980;
  const int Month = static_cast<int>((Packed >> 21) & 15);
  const int Day = static_cast<int>((Packed >> 16) & 31);
  const int Hour = static_cast<int>((Packed >> 11) & 31);
  const int Min = static_cast<int>((Packed >> 5) & 63);
  const int Sec = static_cast<int>(Packed & 31) * 2;
  return ComposeDateTime(EncodeDate(Year, Month, Day), EncodeTime(Hour, Min, Sec, 0));
}

std::string FormatDateTime(std::string_view Format, TDateTime Value) {
  std::string Result;
  const TParts P = Decode(Value);
  AppendFormat(Result, Format.empty() ? std::string_view("c") : Format, Value, P, 0);
  return Result;
}

std::string DateToStr(TDateTime Value) { return FormatDateTime("ddddd", Value); }
std::string TimeToStr(TDateTime Value) { return FormatDateTime("tt", Value); }
std::string DateTimeToStr(TDateTime Value) { return FormatDateTime("c", Value); }

bool TryStrToDate(std::string_view S, TDateTime& Value) {
  TScanner Scan(S);
  TDateTime Result;
  if (!ScanDate(Scan, Result) || !Scan.AtEnd()) return false;
  Value = Result;
  return true;
}

bool TryStrToTime(std::string_view S, TDateTime& Value) {
  TScanner Scan(S);
  TDateTime Result;
  if (!ScanTime(Scan, Result) || !Scan.AtEnd()) return false;
  Value = Result;
  return true;
}

bool TryStrToDateTime(std::string_view S, TDateTime& Value) {
  TScanner Scan(S);
  TDateTime D, T = 0;
  if (ScanDate(Scan, D) && (Scan.AtEnd() || (ScanTime(Scan, T) && Scan.AtEnd()))) {
    Value = ComposeDateTime(D, T);
    return true;
  }
  return TryStrToTime(S, Value);
}

TDateTime StrToDate(std::string_view S) {
  TDateTime Result;
  if (!TryStrToDate(S, Result)) InvalidText(S, "date");
  return Result;
}

TDateTime StrToTime(std::string_view S) {
  TDateTime Result;
  if (!TryStrToTime(S, Result)) InvalidText(S, "time");
  return Result;
}

TDateTime StrToDateTime(std::string_view S) {
  TDateTime Result;
  if (!TryStrToDateTime(S, Result)) InvalidText(S, "date and time");
  return Result;
}

}  // namespace vexa::DateTime
