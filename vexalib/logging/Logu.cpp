/*
 * Writes log lines with optional date, time, counter and event columns to files or serial ports
 * through Iou handles. LogInit creates a logger and enters it in a registry; the Log functions
 * look it up there before they pass a line on, and LogDone removes and frees it. Each line is
 * stored in the logger, then WriteLine builds the columns from the logger's flags and cuts the
 * text to fit. The settings are globals offered to the configuration by LogRegister, so they
 * should be loaded before the first logger settles the log directory. Nothing here locks the
 * shared state.
 */
#include "vexalib/logging/Logu.h"

#include <time.h>

#include <bit>
#include <cstring>
#include <ctime>
#include <exception>
#include <vector>

#include "vexalib/config/Confu.h"
#include "vexalib/config/Iou.h"
#include "vexalib/logging/DrvLogu.h"
#include "vexalib/logging/PortLog.h"
#include "vexalib/logging/Timer.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/util/Fileu.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::Logu {

using Dateu::TDateTimeObject;

// ---------------------------------------------------------------------------------------
// Settings

bool UseSysLog = false;
bool RTKernelWindow = false;
bool FlushAlways = false;
bool OverwriteLogFiles = false;
bool PacketLogToSysLog = true;
bool UsePacketLogFile = false;
// In days. The configuration and AgeLimit use just the low 16 bits.
int32_t DelLogFilesOlderThan = 14;
System::ShortString<255> LogDir = "LOG\\";

namespace {

// Must equal the initial value of LogDir: SettleLogDir compares with it to recognise a setting
// nobody changed.
constexpr const char* InitialLogDir = "LOG\\";

// Once true, LogDir is used as it stands; LoguStop clears it so that the next logger checks the
// directory again.
bool LogDirSettled = false;
TLogNowProc NowProc = nullptr;
TLogDeviceProc DeviceProc = nullptr;

// Allocated with the first entry and deleted with the last, so nullptr means that no logger is
// registered.
std::vector<TLogger*>* Registry = nullptr;
TLogger* PacketLogger = nullptr;

// The local date and time; the broken-down time is kept for the current second, since
// converting it is the dearest part of a line.
void SystemNow(TDateTimeObject& Now) {
  static time_t CachedSecond = -1;
  static std::tm Cached{};
  timespec Ts{};
  ::clock_gettime(CLOCK_REALTIME, &Ts);
  // Tested for inequality, not for a later time, so a clock set back also renews the cached
  // calendar fields.
  if (Ts.tv_sec != CachedSecond) {
    ::localtime_r(&Ts.tv_sec, &Cached);
    CachedSecond = Ts.tv_sec;
  }
  Now.SetDate(Cached.tm_year + 1900, Cached.tm_mon + 1, Cached.tm_mday);
  // A leap second, given as 60, is shown as 59.
  Now.SetTime(Cached.tm_hour, Cached.tm_min, Cached.tm_sec > 59 ? 59 : Cached.tm_sec);
  // Ten million nanoseconds are one hundredth: 420000000 gives 42.
  Now.Hundredths = static_cast<uint16_t>(Ts.tv_nsec / 10000000);
}

void SetToNow(TDateTimeObject& Now) {
  if (NowProc)
    NowProc(Now);
  else
    SystemNow(Now);
}

// An installed DeviceProc replaces the platform's mapping from port name to device path.
std::string DeviceOf(std::string_view Name) {
  return DeviceProc ? DeviceProc(Name) : FileSys::PortDeviceName(Name);
}

bool IsDelimiter(char C) { return C == '/' || C == '\\'; }

// The variable of type "i" is the low half of the 32-bit DelLogFilesOlderThan.
void* LowHalfOf(int32_t& V) {
  // On a big-endian machine the low two bytes lie at offset 2. The pointer serves a 16-bit access;
  // the upper half of V is left alone.
  auto* P = reinterpret_cast<unsigned char*>(&V);
  return std::endian::native == std::endian::little ? P : P + 2;
}

int32_t AgeLimit() {
  // Sign-extends the low 16 bits: 14 stays 14, and 65535 becomes -1, which RemoveOldFiles takes as
  // no removal.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(DelLogFilesOlderThan) & 0xFFFFu));
}

// Two decimal digits of V at P.
void Put2(char* P, int V) {
  // V must not be negative. Higher digits are dropped, so 123 gives "23", and no terminating zero
  // is written.
  P[0] = static_cast<char>('0' + (V / 10) % 10);
  P[1] = static_cast<char>('0' + V % 10);
}
void Put4(char* P, int V) {
  Put2(P, (V / 100) % 100);
  Put2(P + 2, V % 100);
}

std::string DateText(const TDateTimeObject& D) {
  char B[8];
  Put4(B, D.Year);
  Put2(B + 4, D.Month);
  Put2(B + 6, D.Day);
  return std::string(B, 8);
}

std::string TimeText(const TDateTimeObject& D) {
  char B[6];
  Put2(B, D.Hour);
  Put2(B + 2, D.Minute);
  Put2(B + 4, D.Second);
  return std::string(B, 6);
}

// Ext keeps its dot, so the three parts and a date text can simply be joined.
struct TNameParts {
  std::string Dir;
  std::string Base;
  std::string Ext;
};

// Directory, the short base (first four characters without trailing digits) and the
// extension of the full path of FileName.
TNameParts SplitForDated(const std::string& FileName) {
  // The name is cut before the digits go: "PACKET" gives "PACK", "AB1219" first "AB12" and then
  // "AB". An already dated name thus leads back to the same base, which RemoveOldFiles relies on.
  // A name of digits alone leaves an empty base.
  const std::string Full = FileSys::ExpandFileName(FileName);
  TNameParts P;
  P.Dir = FileSys::ExtractFilePath(Full);
  P.Ext = FileSys::ExtractFileExt(Full);
  std::string Name = FileSys::ExtractFileName(Full);
  Name.resize(Name.size() - P.Ext.size());
  if (Name.size() > 4) Name.resize(4);
  while (!Name.empty() && Name.back() >= '0' && Name.back() <= '9') Name.pop_back();
  P.Base = Name;
  return P;
}

void RegistryAdd(TLogger* L) {
  if (!Registry) Registry = new std::vector<TLogger*>();
  // Room for ten more is made at a time; a failed allocation leaves the list unchanged and throws,
  // which LogInit handles.
  if (Registry->size() == Registry->capacity()) Registry->reserve(Registry->capacity() + 10);
  Registry->push_back(L);
}

// Compares addresses without dereferencing L, so the check itself does not need a live logger.
// nullptr is never registered.
bool Registered(const TLogger* L) {
  if (!L || !Registry) return false;
  for (const TLogger* R : *Registry)
    if (R == L) return true;
  return false;
}

void RegistryRemove(const TLogger* L) {
  if (!Registry) return;
  for (auto It = Registry->begin(); It != Registry->end(); ++It)
    if (*It == L) {
      Registry->erase(It);
      break;
    }
  // Callers that loop over the registry must test the pointer again after each removal.
  if (Registry->empty()) {
    delete Registry;
    Registry = nullptr;
  }
}

}  // namespace

void LogRegister() {
  PortLog::PortLogRegister();
  DrvLogu::DrvLogRegister();
  Confu::AddGlobalVar("[Log]", "UseSysLog", UseSysLog);
  Confu::AddGlobalVar("[Log]", "RTKernelWindow", RTKernelWindow);
  Confu::AddGlobalVar("[Log]", "FlushAlways", FlushAlways);
  Confu::AddGlobalVar("[Log]", "OverwriteLogFiles", OverwriteLogFiles);
  Confu::AddGlobalVar("[Log]", "PacketLogToSysLog", PacketLogToSysLog);
  Confu::AddGlobalVar("[Log]", "UsePacketLogFile", UsePacketLogFile);
  // The type letter makes this a 16-bit variable, hence the pointer to the low half instead of to
  // the whole number.
  Confu::AddGlobalVar("[Log]", "DelLogFilesOlderThan", LowHalfOf(DelLogFilesOlderThan), 'i');
  Confu::AddGlobalVar("[Log]", "LogDir", static_cast<void*>(&LogDir), 's');
}

void SettleLogDir() {
  if (LogDirSettled) return;
  LogDirSettled = true;
  const std::string Fallback = Fileu::GetEXEDir() + "LOG/";
  std::string Dir = LogDir.Str();
  // The untouched default, with either kind of slash, is moved to the executable's directory.
  // Other values are kept and given a trailing separator if they lack one, "TRACE" becoming
  // "TRACE/", because file names are appended directly.
  if (Dir == InitialLogDir || Dir == "LOG/")
    Dir = Fallback;
  else if (Dir.empty() || !IsDelimiter(Dir.back()))
    Dir += '/';
  if (!WinUtl::CheckDirExists(Dir)) {
    Dir = Fallback;
    WinUtl::CheckDirExists(Dir);
  }
  LogDir = Dir;
}

// ---------------------------------------------------------------------------------------
// Names

bool IsDeviceName(std::string_view FileName) {
  // A directory or an extension makes it a file: "COM1" and "com2" are devices, "COM1.LOG" and the
  // five characters of "COM10" are not.
  if (!FileSys::ExtractFilePath(FileName).empty() || !FileSys::ExtractFileExt(FileName).empty()) return false;
  if (FileName.size() < 3 || FileName.size() > 4) return false;
  auto Up = [](char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; };
  return Up(FileName[0]) == 'C' && Up(FileName[1]) == 'O' && Up(FileName[2]) == 'M';
}

std::string DailyFileName(const std::string& FileName, const TDateTimeObject& Date) {
  // "PACKET.LOG" becomes "PACK", the date's MMDD text and ".LOG" in the expanded directory.
  const TNameParts P = SplitForDated(FileName);
  return P.Dir + P.Base + Date.MMDD() + P.Ext;
}

std::string MonthlyFileName(const std::string& FileName, const TDateTimeObject& Date) {
  const TNameParts P = SplitForDated(FileName);
  return P.Dir + P.Base + Date.YYMM() + P.Ext;
}

TEventShortName EventShortName(int32_t Event) {
  // The upper 16 bits do not take part. WriteLine reads two characters for a non-zero event, so
  // each of those names must have both, which is why "W " is padded.
  switch (Event & 0xFFFF) {
    case 0: return "";
    case evW: return "W ";
    case evER: return "ER";
    case evFA: return "FA";
    case evUW: return "UW";
    case evUE: return "UE";
    case evUC: return "UC";
    case evUV: return "UV";
    case evUA: return "UA";
    case evPA: return "PA";
    case evDE: return "DE";
    default: return "??";
  }
}

// ---------------------------------------------------------------------------------------
// TLogger

TLogger::TLogger(const std::string& FileName, uint16_t Flags)
    : FFileName(FileName), FFlags(Flags), FDateTime(TDateTimeObject::Create()) {
  // Must come before the names are built, since they take LogDir as their directory.
  SettleLogDir();
  SetNow();
  std::string OsName;
  FDevice = IsDeviceName(FileName);
  if (!FDevice) {
    // The daily flag wins when both it and the monthly flag are set.
    if (FFlags & lfDaily) {
      std::string Name = FileName;
      if (FileSys::ExtractFilePath(Name).empty()) Name = LogDir.Str() + Name;
      if (FileSys::ExtractFileExt(Name).empty()) Name += ".LOG";
      FFileName = DailyFileName(Name, *FDateTime);
      RemoveOldFiles(AgeLimit());
      // RemoveOldFiles has moved FDateTime into the past; the opening line below needs the present
      // again.
      SetNow();
    } else if (FFlags & lfMonthly) {
      FFileName = MonthlyFileName(FileName, *FDateTime);
    } else {
      if (FileSys::ExtractFilePath(FFileName).empty()) FFileName = LogDir.Str() + FFileName;
      if (FileSys::ExtractFileExt(FFileName).empty()) FFileName += ".LOG";
    }
    // The file is created and closed at once so that there is one for IOInit to open. A failed
    // creation is not reported here but shows in IOInit's result.
    if (!FileSys::FileExists(FFileName)) {
      const int H = FileSys::FileCreate(FFileName);
      if (H >= 0) FileSys::FileClose(H);
    }
    OsName = FFileName;
  } else {
    OsName = DeviceOf(FileName);
  }
  // The global settings can add these flags to a logger but do not clear what the caller passed.
  if (FlushAlways) FFlags |= lfFlush;
  if (OverwriteLogFiles) FFlags |= lfOverwrite;

  const int Code = Iou::IOInit(OsName, Iou::ioOpenReadWrite, FHandle);
  if (Code != Iou::ioOK) throw ELoggerError("Cannot open the log file " + FFileName + " (" + std::to_string(Code) + ")", Code);
  try {
    if (FFlags & lfFlush) Iou::IOSetPropInt(FHandle, Iou::ipNoEffect, 0);
    if (!FDevice) {
      // Truncation follows the move to position 0, so the old content goes; otherwise writing
      // starts at the end, found from the size.
      if (FFlags & lfOverwrite) {
        Iou::IOSetPropInt(FHandle, Iou::ipPosition, 0);
        Iou::IOSetPropInt(FHandle, Iou::ipTruncate, 0);
      } else {
        Iou::IOSetPropInt(FHandle, Iou::ipPosition, Iou::IOGetPropInt(FHandle, Iou::ipSize));
      }
    }
    Log("*** " + DateText(*FDateTime) + " " + TimeText(*FDateTime) + " logging started. ***");
  } catch (...) {
    // A constructor that throws gets no destructor call, so the handle has to be given back here.
    Iou::IODone(FHandle);
    throw;
  }
}

TLogger::~TLogger() {
  // An exception must not leave a destructor, so a failure of the last line is reported and the
  // handle is still released.
  try {
    SetNow();
    Log("*** " + DateText(*FDateTime) + " " + TimeText(*FDateTime) + " logging ended.   ***");
  } catch (const std::exception& E) {
    Msgu::SysError("Logu: closing " + FFileName + ": " + E.what());
  } catch (...) {
    Msgu::SysError("Logu: closing " + FFileName + " failed");
  }
  if (FHandle) Iou::IODone(FHandle);
}

void TLogger::SetNow() { SetToNow(*FDateTime); }

int TLogger::Log(std::string_view Text) { return LogEvent(0, 0, Text); }

int TLogger::LogEvent(int32_t Event, int32_t Time, std::string_view Text) {
  // Time 0 stands for the current millisecond count, so a caller cannot log a literal 0.
  FTime = Time == 0 ? static_cast<int32_t>(Timer::mstime()) : Time;
  FEvent = Event;
  FText = Text;
  // WriteLine reads these line fields, not its arguments, so they must be set before the call.
  FLineTime = FTime;
  FLineEvent = FEvent;
  FLineText = FText;
  WriteLine();
  return 0;
}

void TLogger::WriteLine() {
  SetNow();
  // The columns take at most 9 + 7 + 6 + 4 = 26 characters, so a text shortened to MaxLogLine - N
  // stays inside the buffer.
  char B[MaxLogLine + 32];
  std::size_t N = 0;
  if (FFlags & lfDate) {
    Put4(B + N, FDateTime->Year);
    Put2(B + N + 4, FDateTime->Month);
    Put2(B + N + 6, FDateTime->Day);
    B[N + 8] = ' ';
    N += 9;
  }
  if (FFlags & lfTime) {
    Put2(B + N, FDateTime->Hour);
    Put2(B + N + 2, FDateTime->Minute);
    Put2(B + N + 4, FDateTime->Second);
    B[N + 6] = ' ';
    N += 7;
  }
  if (FFlags & lfMsField) {
    // The last five characters of the count right-aligned in ten columns.
    uint32_t V = static_cast<uint32_t>(FLineTime);
    char Digits[5];
    for (int i = 4; i >= 0; --i) {
      // Fills from the right: 42 gives three blanks and "42", 1234567 gives "34567". The test for
      // i < 4 keeps one digit for a count of 0.
      if (V == 0 && i < 4) {
        Digits[i] = ' ';
      } else {
        Digits[i] = static_cast<char>('0' + V % 10);
        V /= 10;
      }
    }
    std::memcpy(B + N, Digits, 5);
    B[N + 5] = ' ';
    N += 6;
  }
  if (FFlags & lfEvent) {
    if ((FLineEvent & 0xFFFF) != 0) {
      const TEventShortName S = EventShortName(FLineEvent);
      B[N] = ' ';
      B[N + 1] = S.Data()[0];
      B[N + 2] = S.Data()[1];
      B[N + 3] = ' ';
    } else {
      // Four blanks keep the text in the same column as on lines with an event.
      std::memset(B + N, ' ', 4);
    }
    N += 4;
  }
  // The prefix is at most 30 characters; the text fills the line up to 160.
  std::size_t T = static_cast<std::size_t>(FLineText.Length());
  if (N + T > static_cast<std::size_t>(MaxLogLine)) T = static_cast<std::size_t>(MaxLogLine) - N;
  std::memcpy(B + N, FLineText.Data(), T);
  N += T;
  FLine = std::string_view(B, N);
  Iou::IOWriteLine(FHandle, FLine.View(), MaxLogLine);
  if (FFlags & lfFlush) Flush();
}

int TLogger::Flush() { return Iou::IOSetPropInt(FHandle, Iou::ipFlush, 0); }

int TLogger::SetProp(int Code, const void* Value) {
  switch (Code) {
    case lpFlushAlways:
      // A null Value counts as false. The change affects this logger alone, not the FlushAlways
      // setting.
      if (Value && *static_cast<const bool*>(Value))
        FFlags |= lfFlush;
      else
        FFlags &= static_cast<uint16_t>(~lfFlush);
      FResult = Iou::IOSetPropInt(FHandle, Iou::ipNoEffect, 0);
      break;
    case lpFlush:
      FResult = Flush();
      break;
    default:
      FResult = lrCannotSet;
      break;
  }
  return FResult;
}

void TLogger::RemoveOldFiles(int32_t Days) {
  // Zero or a negative limit switches the removal off.
  if (Days <= 0) return;
  SetNow();
  // Ten daily names are tried, from Days + 1 days ago backwards: with 14 on 19 December, those of
  // 4 December back to 25 November. Dates outside that span are not looked at. FDateTime is left
  // changed, so the caller must set it anew.
  FDateTime->IncDate(Dateu::tuDay, -(Days + 1));
  for (int i = 0; i < 10; ++i) {
    const std::string Name = DailyFileName(FFileName, *FDateTime);
    if (FileSys::FileExists(Name)) FileSys::DeleteFile(Name);
    FDateTime->IncDate(Dateu::tuDay, -1);
  }
}

// ---------------------------------------------------------------------------------------
// Registry

int LogInit(uint16_t Index, uint16_t Flags, const std::string& FileName, TLogger*& Logger) {
  // Cleared first, so the caller holds nullptr after any failure. Index is checked for 0 to 4 and
  // has no other use.
  Logger = nullptr;
  if (Index > 4) return lrBadIndex;
  TLogger* L = nullptr;
  try {
    L = TLogger::Create(FileName, Flags);
  } catch (const ELoggerError&) {
    return lrCreateFailed;
  }
  try {
    RegistryAdd(L);
  } catch (...) {
    // A logger that cannot be registered would be out of reach of the other functions, so it is
    // freed at once.
    L->Free();
    return lrCreateFailed;
  }
  Logger = L;
  return lrOK;
}

int LogEvent(TLogger* Logger, int32_t Event, int32_t Time, std::string_view Text) {
  if (!Registered(Logger)) return lrNotRegistered;
  return Logger->LogEvent(Event, Time, Text);
}

int LogLog(TLogger* Logger, std::string_view Text) { return LogEvent(Logger, 0, 0, Text); }

int LogFlush(TLogger* Logger) {
  if (!Registered(Logger)) return lrNotRegistered;
  return Logger->Flush();
}

int LogSetProp(TLogger* Logger, int Code, const void* Value) {
  if (!Registered(Logger)) return lrNotRegistered;
  return Logger->SetProp(Code, Value);
}

int LogGetProp(TLogger*, int, void*) { return lrCannotRead; }
int LogGetIntProp(TLogger*, int, int32_t&) { return lrCannotRead; }

int LogDone(TLogger*& Logger) {
  if (!Registered(Logger)) return lrNotRegistered;
  // Copied first, because Logger may be a reference to PacketLogger itself, as in PacketLogDone,
  // and is cleared on the next line.
  TLogger* L = Logger;
  Logger = nullptr;
  RegistryRemove(L);
  // Covers a packet log closed through another variable, which would otherwise leave a dangling
  // pointer here.
  if (L == PacketLogger) PacketLogger = nullptr;
  L->Free();
  return lrOK;
}

int LogCount() { return Registry ? static_cast<int>(Registry->size()) : 0; }

// From here to SysLogWrite the functions do no work and return fixed answers.
int LogsInit() { return lrOK; }
int LogsDone() { return lrOK; }
bool LogsInstalled() { return true; }
int LogsSetProperty(int, const void*) { return lrCannotSet; }
int LogsGetProperty(int, void*) { return lrCannotRead; }
void SysLogWrite(std::string_view) {}

// ---------------------------------------------------------------------------------------
// Packet log

void PacketLogInit() {
  // An open packet log is kept. If LogInit fails, PacketLogger stays nullptr and PacketLogLog
  // drops its lines.
  if (!UsePacketLogFile || PacketLogger) return;
  TLogger* L = nullptr;
  if (LogInit(0, LibraryLogFlags, "PACKET.LOG", L) == lrOK) PacketLogger = L;
}

void PacketLogLog(std::string_view Text) {
  if (PacketLogger) LogEvent(PacketLogger, 0, 0, Text);
}

void PacketLogDone() {
  if (PacketLogger) LogDone(PacketLogger);
}

TLogger* PacketLog() { return PacketLogger; }

// ---------------------------------------------------------------------------------------
// Seams and stop

void SetLogNowProc(TLogNowProc Proc) { NowProc = Proc; }
// nullptr brings back the platform's own mapping.
void SetLogDeviceProc(TLogDeviceProc Proc) { DeviceProc = Proc; }

void LoguStop() {
  PacketLogDone();
  // LogDone shortens the list by one each time and deletes it with the last entry, hence the test
  // of the pointer on every pass.
  while (Registry && !Registry->empty()) {
    TLogger* L = Registry->back();
    LogDone(L);
  }
  // These repeat the initial values at the top and must be changed together with them. The
  // installed time and device procedures are left in place.
  UseSysLog = false;
  RTKernelWindow = false;
  FlushAlways = false;
  OverwriteLogFiles = false;
  PacketLogToSysLog = true;
  UsePacketLogFile = false;
  DelLogFilesOlderThan = 14;
  LogDir = InitialLogDir;
  LogDirSettled = false;
}

}  // namespace vexa::Logu
