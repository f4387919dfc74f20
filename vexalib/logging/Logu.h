// Logu: line-oriented log files. A TLogger owns one file, opened through the file handles
// of Iou; every message becomes one text line (CR LF), prefixed as the logger's flag word
// asks with the date, the time, the last five digits of the millisecond counter and a
// two-letter event code, and cut to 160 characters. Every line is handed to the
// operating system when it is written, so no line is lost when the process dies.
//
// Loggers are made and used through a registry of handle-like functions (LogInit,
// LogEvent, LogDone ...) with integer result codes. The module registers the "[Log]"
// settings of the configuration (LogRegister) and offers the packet log ("PACKET.LOG").
//
// Module state (one thread at a time, no locking): the settings below, the log directory
// (settled once, when the first logger is made), the registry and the packet log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vexalib/platform/System.h"
#include "vexalib/util/Dateu.h"

namespace vexa::Logu {

using TLogLine = System::ShortString<160>;
using TEventShortName = System::ShortString<2>;

inline constexpr int MaxLogLine = 160;

// Flag word bits (bits not listed have no effect).
inline constexpr uint16_t lfMsField = 0x0002;    // the last 5 digits of the ms counter
inline constexpr uint16_t lfTime = 0x0004;       // HHMMSS
inline constexpr uint16_t lfDate = 0x0008;       // YYYYMMDD
inline constexpr uint16_t lfEvent = 0x0010;      // the event field
inline constexpr uint16_t lfDaily = 0x0020;      // one file per day (name gets MMDD), old ones deleted
inline constexpr uint16_t lfMonthly = 0x0040;    // one file per month (name gets YYMM)
inline constexpr uint16_t lfFlush = 0x0080;      // flush after every line
inline constexpr uint16_t lfOverwrite = 0x0100;  // empty the file when opening
// The flags the library's own loggers are made with.
inline constexpr uint16_t LibraryLogFlags = 0x0C16;

// Event codes (only the low 16 bits count; 0: no event).
inline constexpr int32_t evW = 1;
inline constexpr int32_t evER = 2;
inline constexpr int32_t evFA = 4;
inline constexpr int32_t evUW = 8;
inline constexpr int32_t evUE = 16;
inline constexpr int32_t evUC = 32;
inline constexpr int32_t evUV = 64;
inline constexpr int32_t evUA = 128;
inline constexpr int32_t evPA = 256;
inline constexpr int32_t evDE = 512;

// "W ", "ER" ... for the codes above, "??" for any other non-zero code, "" for 0.
TEventShortName EventShortName(int32_t Event);

// Result codes of the registry functions.
inline constexpr int lrOK = 0;
inline constexpr int lrNotRegistered = 2;
inline constexpr int lrBadIndex = 3;
inline constexpr int lrCannotSet = 4;
inline constexpr int lrCannotRead = 5;
inline constexpr int lrCreateFailed = 8;

// TLogger property codes of SetProp.
inline constexpr int lpFlushAlways = 1;  // Value: const bool*
inline constexpr int lpFlush = 6;        // Value: ignored

// A logger could not be made: Iou refused the file with a result code (Code()).
class ELoggerError : public System::Exception {
 public:
  ELoggerError(std::string AMessage, int ACode) : System::Exception(std::move(AMessage)), FCode(ACode) {}
  const char* ClassName() const noexcept override { return "ELoggerError"; }
  int Code() const noexcept { return FCode; }

 private:
  int FCode;
};

// ---------------------------------------------------------------------------------------
// Settings of section "[Log]" (registered by LogRegister)

extern bool UseSysLog;               // stored only
extern bool RTKernelWindow;          // stored only
extern bool FlushAlways;             // loggers made afterwards get lfFlush
extern bool OverwriteLogFiles;       // loggers made afterwards get lfOverwrite
extern bool PacketLogToSysLog;       // stored only (initially true)
extern bool UsePacketLogFile;        // PacketLogInit makes the packet log
// Age limit in days of daily files (initially 14). The configuration reads and writes it
// through its low 16 bits; the age used is that signed 16-bit value.
extern int32_t DelLogFilesOlderThan;
// Directory of log files (initially "LOG\"); see SettleLogDir.
extern System::ShortString<255> LogDir;

// Registers, under "[Log]": the port log's and the driver log's keys first, then UseSysLog,
// RTKernelWindow, FlushAlways, OverwriteLogFiles, PacketLogToSysLog, UsePacketLogFile,
// DelLogFilesOlderThan, LogDir. Call it before Confu::ConfigInit.
void LogRegister();

// Settles LogDir once per process (later calls do nothing): "LOG\" becomes the
// executable's directory + "LOG/", any other value gets a trailing separator; the
// directory is created with all missing levels, falling back to the executable's
// directory + "LOG/" when that fails.
void SettleLogDir();

// ---------------------------------------------------------------------------------------
// Names

// A name such as COM1 (no directory, no extension, base name "COM" plus at most one
// character) stands for a serial device rather than a file.
bool IsDeviceName(std::string_view FileName);
// The daily and monthly names of FileName for Date: the full path's directory, the first
// four characters of the base name without trailing digits, MMDD (daily) or YYMM
// (monthly) of the date, and the extension.
std::string DailyFileName(const std::string& FileName, const Dateu::TDateTimeObject& Date);
std::string MonthlyFileName(const std::string& FileName, const Dateu::TDateTimeObject& Date);

// ---------------------------------------------------------------------------------------
// TLogger

class TLogger : public System::TObject {
  VX_CLASS(TLogger, System::TObject);

 public:
  ~TLogger() override;

  // LogEvent(0, 0, Text).
  int Log(std::string_view Text);
  // Writes one line at once. Time 0 means now (Timer::mstime); the counter field shows
  // the last five digits of Time taken as an unsigned 32-bit count. Result 0.
  int LogEvent(int32_t Event, int32_t Time, std::string_view Text);
  // Iou property 17; its result code.
  int Flush();
  // lpFlushAlways sets or clears lfFlush (Iou property 15), lpFlush flushes, any other
  // code sets the last result code to 4. Gives the last result code.
  int SetProp(int Code, const void* Value);
  // The name of the file (or device) as opened.
  const std::string& GetFileName() const noexcept { return FFileName; }
  uint16_t GetFlags() const noexcept { return FFlags; }
  int GetResult() const noexcept { return FResult; }
  void ClearResult() noexcept { FResult = 0; }
  void SetResult(int Code) noexcept { FResult = Code; }
  // Deletes the daily files of this logger's name dated Days + 1 to Days + 10 days ago;
  // nothing when Days <= 0.
  void RemoveOldFiles(int32_t Days);

 protected:
  // Creates (or appends to) the file; raises ELoggerError when Iou refuses it with a code
  // and the platform's file error when the file cannot be opened. Writes the opening line.
  TLogger(const std::string& FileName, uint16_t Flags);

 private:
  void SetNow();
  void WriteLine();

  std::string FFileName;
  uint16_t FFlags = 0;
  int32_t FHandle = 0;
  int FResult = 0;
  TLogLine FLine;
  System::TOwned<Dateu::TDateTimeObject> FDateTime;
  int32_t FTime = 0;
  int32_t FEvent = 0;
  TLogLine FText;
  int32_t FLineTime = 0;
  int32_t FLineEvent = 0;
  TLogLine FLineText;
  bool FDevice = false;
};

// ---------------------------------------------------------------------------------------
// Registry (a Logger argument must come from LogInit: one that is not registered gives 2
// and is not touched)

// Index 0..4 (else 3); makes a TLogger(FileName, Flags) (8 when Iou refuses the file; the
// platform's file error passes through) and registers it.
int LogInit(uint16_t Index, uint16_t Flags, const std::string& FileName, TLogger*& Logger);
int LogEvent(TLogger* Logger, int32_t Event, int32_t Time, std::string_view Text);
// LogEvent with event 0 and time 0.
int LogLog(TLogger* Logger, std::string_view Text);
int LogFlush(TLogger* Logger);
int LogSetProp(TLogger* Logger, int Code, const void* Value);
// Always 5.
int LogGetProp(TLogger* Logger, int Code, void* Value);
int LogGetIntProp(TLogger* Logger, int Code, int32_t& Value);
// Unregisters and destroys Logger; Logger := nullptr. 0, or 2.
int LogDone(TLogger*& Logger);
// The number of loggers in the registry.
int LogCount();

int LogsInit();   // 0
int LogsDone();   // 0
bool LogsInstalled();  // true
int LogsSetProperty(int Code, const void* Value);  // 4
int LogsGetProperty(int Code, void* Value);        // 5
// Does nothing.
void SysLogWrite(std::string_view Text);

// ---------------------------------------------------------------------------------------
// Packet log

// With UsePacketLogFile: LogInit(0, 0x0C16, "PACKET.LOG") (once).
void PacketLogInit();
// Text with event 0 at the current time, when the packet log exists.
void PacketLogLog(std::string_view Text);
void PacketLogDone();
// The packet log, or nullptr.
TLogger* PacketLog();

// ---------------------------------------------------------------------------------------
// Seams and the module's stop step

// The clock of the stamps and of the daily names; nullptr gives back the system clock.
using TLogNowProc = void (*)(Dateu::TDateTimeObject& Now);
void SetLogNowProc(TLogNowProc Proc);
// The device a name such as COM1 opens; nullptr gives back FileSys::PortDeviceName.
using TLogDeviceProc = std::string (*)(std::string_view Name);
void SetLogDeviceProc(TLogDeviceProc Proc);

// The process-end step (tests call it to leave the module as they found it): destroys the
// packet log and every registered logger, gives every setting its initial value and lets
// the log directory be settled again.
void LoguStop();

}  // namespace vexa::Logu
