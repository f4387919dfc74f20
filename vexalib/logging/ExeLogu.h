// ExeLogu: time-stamped text logs (TExeLog) and the process's two instances of them, the
// execution log ExeLog and the debug log.
//
// A TExeLog appends lines to a text file (CR LF line ends). Its published properties are
// kept in the executable's INI file, in the section named after the component: read when
// it is created, written back when it is freed. Opening and closing blocks carry the date
// and time as "yyyy-mm-dd hh:nn:ss" (2026-12-19 14:30:15), whatever the format settings.
// Lines are buffered: they reach the operating system when the buffer is full, at a flush
// (AutoFlushInterval) and when the file is closed.
//
// ExeLogStart creates ExeLog (the executable's name with ".LOG"), activates it, connects
// it to the execution-log link of Links and reads UseDebugLog from the application's INI
// file (section "LOG"); ExeLogStop undoes all of it and writes UseDebugLog back.
//
// Main thread only; nothing locks.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/System.h"

namespace vexa::ExeLogu {

VX_ENUM(TLogEvents, leInfo, leAction, leDebug, leUserWarning, leUserInfo, leUserConfirm, leWarning, leError,
        leFatalError)
using TLogEvent = System::TSet<TLogEvents>;

VX_ENUM(TDateTimePart, dtMilisecond, dtSecond, dtMinute, dtHour, dtDay, dtMonth, dtYear)
using TDateTimeParts = System::TSet<TDateTimePart>;

// The line prefix of a set of date-time parts: "2026-12-19-14:30:15.042 " with all of them
// (year, then "-" after the year, month and day, ":" after the hour and minute, the seconds,
// "." and the milliseconds, a blank); "" for none. The local date and time are worked out
// only when the second or the parts change; lines of the same second copy the same text.
class TDateTimePrefix {
 public:
  // Appends the prefix of Parts at UnixSec (shown in local time) with the millisecond Ms
  // (0..999) to Out.
  void Append(std::string& Out, TDateTimeParts Parts, std::time_t UnixSec, unsigned Ms);

 private:
  void Build(TDateTimeParts Parts, std::time_t UnixSec);
  std::time_t FSec = 0;
  uint32_t FMask = 0;  // the parts FText was made for; 0 while it holds nothing
  char FText[40] = {};
  std::size_t FLen = 0;
};

// The type of OnLog: called with each line as written (prefix included).
using TExeLogLog = System::TEvent<void(const std::string& msg)>;

class TExeLog : public Classes::TComponent {
  VX_CLASS(TExeLog, Classes::TComponent);

 public:
  ~TExeLog() override;
  void AfterConstruction() override;
  // Deactivates and writes the published properties back; failures are reported through
  // Msgu::SysError, never raised.
  void BeforeDestruction() override;

  // ---- Published properties
  bool LogToSysLog() const noexcept { return FLogToSysLog; }
  void SetLogToSysLog(bool Value) noexcept { FLogToSysLog = Value; }
  bool OverWrite() const noexcept { return FOverWrite; }
  void SetOverWrite(bool Value) noexcept { FOverWrite = Value; }
  // 0 never flush explicitly; 1 after every line; n > 1 when more than n seconds passed.
  int32_t AutoFlushInterval() const noexcept { return FAutoFlushInterval; }
  void SetAutoFlushInterval(int32_t Value) noexcept { FAutoFlushInterval = Value; }
  bool NoHead() const noexcept { return FNoHead; }
  void SetNoHead(bool Value) noexcept { FNoHead = Value; }
  bool NoFoot() const noexcept { return FNoFoot; }
  void SetNoFoot(bool Value) noexcept { FNoFoot = Value; }
  TDateTimeParts DateTimeInLine() const noexcept { return FDateTimeInLine; }
  void SetDateTimeInLine(TDateTimeParts Value) noexcept { FDateTimeInLine = Value; }

  // ---- Files
  // The log directory with its trailing separator ("" while none could be had).
  const std::string& LogDir() const noexcept { return FLogDir; }
  // "" is "LOG" in the executable's directory; a name without directory part is taken in
  // the executable's directory. Missing levels are created; only when that succeeds does
  // the log directory change.
  void SetLogDir(const std::string& Dir);
  const std::string& DefaultExt() const noexcept { return FDefaultExt; }
  void SetDefaultExt(const std::string& Ext) { FDefaultExt = Ext; }
  // The full name of the log file.
  const std::string& FileName() const noexcept { return FFileName; }
  // Nothing for "" or the current name. Adds the default extension and the log directory
  // where Name has none, expands it; an active log closes the old file and opens the new.
  void SetFileName(const std::string& Name);

  bool Active() const noexcept { return FActive; }
  // Opens (with the opening block) or closes (with the closing block) the file; file
  // errors raise EInOutError.
  void SetActive(bool Value);

  // ---- Lines (nothing while inactive; write errors raise EInOutError)
  void Log(const std::string& Msg);
  void LogErr(const std::string& Msg);
  void LogEvent(TLogEvent Events, const std::string& Msg);
  // Hands buffered lines to the operating system.
  void Flush();
  // The events of the last line written.
  TLogEvent LastEvents() const noexcept { return FLastEvents; }

  TExeLogLog OnLog() const noexcept { return FOnLog; }
  void SetOnLog(TExeLogLog Handler);

  // The line prefix of DateTimeInLine ("" when empty, else the parts and a blank).
  std::string GetDateTimeSec() const;

  static void DeclareProps(TypInfo::TPropDecl<TExeLog>& p) {
    p.Prop<&TExeLog::FLogToSysLog>("LogToSysLog");
    p.Prop<&TExeLog::FOverWrite>("OverWrite");
    p.Prop<&TExeLog::FAutoFlushInterval>("AutoFlushInterval");
    p.Prop<&TExeLog::FNoHead>("NoHead");
    p.Prop<&TExeLog::FNoFoot>("NoFoot");
    p.Prop<&TExeLog::FDateTimeInLine>("DateTimeInLine");
  }

 protected:
  // FileName "" logs to the executable's name with ".LOG".
  explicit TExeLog(Classes::TComponent* AOwner, const std::string& FileName = "");

 private:
  class TTextFile;
  void AppendDateTimeSec(std::string& Out) const;
  void WriteBlock(const char* What);

  bool FLogToSysLog = false;
  bool FOverWrite = false;
  int32_t FAutoFlushInterval = 0;
  bool FNoHead = false;
  bool FNoFoot = false;
  TDateTimeParts FDateTimeInLine;

  std::string FLogDir;
  std::string FDefaultExt = ".LOG";
  std::string FFileName;
  std::string FGivenName;  // the name given at creation
  std::unique_ptr<TTextFile> FFile;
  bool FActive = false;
  TLogEvent FLastEvents;
  int64_t FLastFlush = 0;  // monotonic milliseconds
  TExeLogLog FOnLog;
  bool FChangingOnLog = false;
  bool FPropsRead = false;
  mutable TDateTimePrefix FPrefix;
};

// The execution log (nullptr outside ExeLogStart .. ExeLogStop).
extern TExeLog* ExeLog;
// The debug log (nullptr until DebLog first needs it).
extern TExeLog* DebugLog;
// False until read by ExeLogStart.
extern bool UseDebugLog;

// Nothing unless UseDebugLog; else creates and activates the debug log on first use
// ("DebLog.LOG" in its log directory) and logs Msg to it.
void DebLog(const std::string& Msg);

// Library start: ExeLog created and activated, connected to Links' execution-log link,
// UseDebugLog read. Failures are reported through Msgu::SysError. Nothing when started.
void ExeLogStart();
// Library end: disconnects and frees ExeLog and the debug log, writes UseDebugLog back and
// puts the globals back to their start values. Failures are reported through SysError.
void ExeLogStop();

}  // namespace vexa::ExeLogu
