/*
 * Writes text logs for a process: a main execution log, a debug log created by its first message,
 * and further TExeLog objects. A log takes its settings from the INI file after construction and
 * writes them back before destruction. Each line is built directly in the file's buffer, then
 * copied to a handler, the execution log or the debug log where wanted. ExeLogStart opens the
 * execution log and connects the link that other modules log through; ExeLogStop undoes this in
 * reverse.
 */
#include "vexalib/logging/ExeLogu.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include "vexalib/logging/Timer.h"
#include "vexalib/objects/PropUtl.h"
#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/Fileu.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::ExeLogu {

namespace FS = vexa::FileSys;

TExeLog* ExeLog = nullptr;
TExeLog* DebugLog = nullptr;
bool UseDebugLog = false;

namespace {

// The buffer is written out once a finished line brings it to this size.
constexpr std::size_t TextBufferSize = 8192;

// Flush intervals use the steady clock, so setting the system time neither delays nor forces a
// flush.
int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The date and time of the opening and closing blocks, fixed whatever the format settings.
std::string BlockDateTime() {
  // The quoted separators are literal text, which keeps regional date and time separators out.
  return DateTime::FormatDateTime("yyyy\"-\"mm\"-\"dd hh\":\"nn\":\"ss", DateTime::Now());
}

// Writes two digits with a leading zero, 7 as "07", and returns the position behind them for the
// next part.
char* PutTwoDigits(char* P, unsigned V) {
  V %= 100u;
  P[0] = static_cast<char>('0' + V / 10u);
  P[1] = static_cast<char>('0' + V % 10u);
  return P + 2;
}

// A component name made of FileName's base name and "Log"; characters an identifier
// cannot hold become "_".
std::string LogComponentName(const std::string& FileName) {
  // The name later identifies the log's section in the INI file. "my-app.exe" gives "my-app", then
  // "my-appLog", and finally "my_appLog".
  std::string base = FS::ChangeFileExt(FS::ExtractFileName(FileName), "");
  std::string name = base + "Log";
  for (char& c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) c = '_';
  }
  // An identifier cannot start with a digit, so "9labLog" becomes "_9labLog". The appended "Log"
  // ensures there is a first character to test.
  if (name[0] >= '0' && name[0] <= '9') name.insert(name.begin(), '_');
  return name;
}

// The index of the first property after those of the platform's component class.
int FirstOwnProperty() { return Classes::TComponent::StaticClass()->Props().Count(); }

std::string ErrorText(const std::exception& E) { return E.what(); }

// Passes the execution-log link's lines on to ExeLog.
class TExeLogLink : public Links::TExeLogTarget {
 public:
  void ExeLogLine(const std::string& Msg) override { Pass(Msg, false); }
  void ExeLogError(const std::string& Msg) override { Pass(Msg, true); }

 private:
  // Errors stop here and are reported, so code that merely logs through the link does not fail
  // because of, say, a full disk.
  static void Pass(const std::string& Msg, bool Error) {
    if (!ExeLog) return;
    try {
      if (Error)
        ExeLog->LogErr(Msg);
      else
        ExeLog->Log(Msg);
    } catch (const std::exception& E) {
      Msgu::SysError("ExeLog: " + ErrorText(E));
    }
  }
};

TExeLogLink GLink;
bool GStarted = false;

}  // namespace

// ---------------------------------------------------------------------------------------
// The text file: lines with CR LF, buffered, handed to the system at Flush and Close.

class TExeLog::TTextFile {
 public:
  TTextFile(const std::string& Name, bool Create) : FName(Name) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (Create ? O_TRUNC : O_APPEND);
    FFd = ::open(FS::ToOsPath(Name).c_str(), flags, 0666);
    if (FFd < 0) Fail();
    // The extra 256 bytes leave room for a line that crosses the limit, so the buffer seldom has
    // to grow.
    FBuf.reserve(TextBufferSize + 256);
  }
  ~TTextFile() {
    // Closes without flushing: buffered lines reach the file only through Flush or Close.
    if (FFd >= 0) ::close(FFd);
  }
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  void WriteLine(const std::string& Line) {
    FBuf.append(Line);
    EndLine();
  }

  // The buffer a line is built in: text appended here is written by EndLine.
  std::string& Buffer() noexcept { return FBuf; }
  // Ends the line appended to Buffer.
  void EndLine() {
    FBuf.append("\r\n", 2);
    // Tested only after a line end, so this flush hands over whole lines.
    if (FBuf.size() >= TextBufferSize) Flush();
  }

  void Flush() {
    std::size_t done = 0;
    while (done < FBuf.size()) {
      // The system may take only part of the data; done marks where the next write continues, and
      // a call interrupted by a signal is repeated.
      const ssize_t n = ::write(FFd, FBuf.data() + done, FBuf.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        FBuf.clear();  // what could not be written is dropped, so the next line does not fail on it again
        Fail();
      }
      done += static_cast<std::size_t>(n);
    }
    FBuf.clear();
  }

  void Close() {
    try {
      Flush();
    } catch (...) {
      ::close(FFd);
      // Marks the descriptor as closed, so the destructor does not close the number again after it
      // may have been reused.
      FFd = -1;
      throw;
    }
    const int rc = ::close(FFd);
    FFd = -1;
    // On Linux the descriptor is released even when close reports EINTR, so that case is no error.
    if (rc != 0 && errno != EINTR) Fail();
  }

 private:
  [[noreturn]] void Fail() {
    // The code is fetched first, because building the message could change the system's last
    // error.
    const int code = OsError::LastOsError();
    throw SysUtils::EInOutError(OsError::SysErrorMessage(code) + " (" + FName + ")", code);
  }

  std::string FName;
  int FFd = -1;
  std::string FBuf;
};

// ---------------------------------------------------------------------------------------
// TExeLog

TExeLog::TExeLog(Classes::TComponent* AOwner, const std::string& FileName)
    : Classes::TComponent(AOwner), FGivenName(FileName) {}

// Defined here because destroying FFile needs the complete TTextFile, which only this source file
// has.
TExeLog::~TExeLog() = default;

// The order matters: the name must exist before the settings are read, since it selects the INI
// section, and the file name comes last so that it is completed with the settings already in
// place.
void TExeLog::AfterConstruction() {
  inherited::AfterConstruction();
  SetLogDir("");
  if (Name().empty()) SetName(LogComponentName(FGivenName.empty() ? Fileu::GetEXEName() : FGivenName));
  FPropsRead = true;
  try {
    // Starting behind the inherited properties keeps those of the component base class out of the
    // INI file.
    PropUtl::ClassReadWriteIniFile(this, FirstOwnProperty(), "", true);
  } catch (const std::exception& E) {
    Msgu::SysError("TExeLog " + Name() + ": " + ErrorText(E));
  }
  if (FGivenName.empty())
    SetFileName(FS::ChangeFileExt(Fileu::GetEXEName(), ".LOG"));
  else
    SetFileName(FGivenName);
}

// Closes the file, saves the settings, then clears the global pointers to this object. Both steps
// that can fail are caught, so destruction runs to its end and no global keeps a dangling pointer.
void TExeLog::BeforeDestruction() {
  try {
    SetActive(false);
  } catch (const std::exception& E) {
    Msgu::SysError("TExeLog " + Name() + ": " + ErrorText(E));
  }
  if (FPropsRead) {
    try {
      PropUtl::ClassReadWriteIniFile(this, FirstOwnProperty(), "", false);
    } catch (const std::exception& E) {
      Msgu::SysError("TExeLog " + Name() + ": " + ErrorText(E));
    }
  }
  if (ExeLog == this) ExeLog = nullptr;
  if (DebugLog == this) DebugLog = nullptr;
  inherited::BeforeDestruction();
}

// An empty Dir means "LOG" beside the program, a bare name such as "Runs" a directory beside the
// program, and anything with a path is used as given.
void TExeLog::SetLogDir(const std::string& Dir) {
  std::string dir;
  if (Dir.empty())
    dir = Fileu::GetEXEDir() + "LOG";
  else if (FS::ExtractFilePath(Dir).empty())
    dir = Fileu::GetEXEDir() + Dir;
  else
    dir = Dir;
  dir = FS::IncludeTrailingPathDelimiter(dir);
  // When the check fails, the previous directory stays in force.
  if (WinUtl::CheckDirExists(dir)) FLogDir = dir;
}

// Completes a bare name with the default extension and the log directory, then expands it. An
// empty name is ignored.
void TExeLog::SetFileName(const std::string& Name) {
  if (Name.empty()) return;
  std::string name = Name;
  if (FS::ExtractFileExt(name).empty()) name += FDefaultExt;
  if (FS::ExtractFilePath(name).empty()) name = FLogDir + name;
  name = FS::ExpandFileName(name);
  // Compared after completion, so giving the current file again in a shorter form does not close
  // and reopen it.
  if (name == FFileName) return;
  const bool wasActive = FActive;
  // An open log moves to the new file: the old one gets its closing block first, then the new one
  // is opened.
  if (wasActive) SetActive(false);
  FFileName = name;
  if (wasActive) SetActive(true);
}

void TExeLog::WriteBlock(const char* What) {
  FFile->WriteLine("");
  FFile->WriteLine(std::string("*** Log ") + What + " " + BlockDateTime() + " ***");
  FFile->WriteLine("");
}

void TExeLog::SetActive(bool Value) {
  if (Value == FActive) return;
  if (Value) {
    if (FFileName.empty())
      throw SysUtils::EInOutError("TExeLog " + Name() + ": no file name", OsError::ERROR_FILE_NOT_FOUND);
    const bool create = FOverWrite || !FS::FileExists(FFileName);
    // Opening can throw; FActive is set only afterwards, so a failed open leaves the log inactive.
    FFile = std::make_unique<TTextFile>(FFileName, create);
    FActive = true;
    if (!FNoHead) WriteBlock("Started");
    // Writes the opening block at once, so a file that cannot be written shows up on activation
    // and not at some later line.
    FFile->Flush();
    FLastFlush = MonotonicMs();
  } else {
    // The log is marked inactive and gives up its file before the closing block is written, so an
    // error below still leaves it closed, and the local pointer releases the descriptor.
    FActive = false;
    std::unique_ptr<TTextFile> file = std::move(FFile);
    if (!FNoFoot) {
      file->WriteLine("");
      file->WriteLine("*** Log Stopped " + BlockDateTime() + " ***");
      file->WriteLine("");
    }
    file->Close();
  }
}

void TExeLog::Log(const std::string& Msg) {
  if (FActive) LogEvent(TLogEvent{leInfo}, Msg);
}

void TExeLog::LogErr(const std::string& Msg) {
  if (FActive) LogEvent(TLogEvent{leError}, Msg);
}

void TExeLog::LogEvent(TLogEvent Events, const std::string& Msg) {
  if (!FActive) return;
  FLastEvents = Events;
  // The line is made in the file's buffer; a copy of it only for those who get it.
  const bool toOnLog = FOnLog.Assigned() && !FChangingOnLog;
  // The execution log must not forward to itself, which would recurse without end; the debug log
  // stays out as well.
  const bool toSysLog = FLogToSysLog && ExeLog && this != ExeLog && this != DebugLog;
  // DebLog logs through this same method, so the debug log must be excluded to end the recursion.
  const bool toDebLog = UseDebugLog && this != DebugLog;
  std::string& buf = FFile->Buffer();
  // The buffer may still hold earlier lines; start marks where this one begins, so only it is
  // copied below.
  const std::size_t start = buf.size();
  AppendDateTimeSec(buf);
  if (Events.Contains(leError)) buf.append("ERR: ", 5);
  buf.append(Msg);
  std::string text;
  // Copied before EndLine, which adds the line end and may flush and empty the buffer.
  if (toOnLog || toSysLog || toDebLog) text.assign(buf, start, std::string::npos);
  FFile->EndLine();
  if (toOnLog) FOnLog(text);
  if (toSysLog) ExeLog->LogEvent(Events, text);
  if (toDebLog) DebLog(text);
  // With an interval of 0 or less, lines wait for a full buffer, an explicit Flush or the closing
  // of the log.
  if (!FActive || FAutoFlushInterval <= 0) return;  // a handler may have closed the log
  if (FAutoFlushInterval == 1) {
    Flush();
  } else {
    const int64_t now = MonotonicMs();
    // Larger intervals are seconds: 5 flushes once more than 5000 ms have passed. No timer runs,
    // so the check happens only when a line is logged.
    if (now - FLastFlush > int64_t{FAutoFlushInterval} * 1000) Flush();
  }
}

void TExeLog::Flush() {
  if (!FActive) return;
  // Set before writing, so after a failed flush the interval starts anew and the next line does
  // not retry at once.
  FLastFlush = MonotonicMs();
  FFile->Flush();
}

void TExeLog::SetOnLog(TExeLogLog Handler) {
  // While the flag is set, LogEvent leaves the handler out, so a line logged during the assignment
  // does not call it half replaced.
  FChangingOnLog = true;
  FOnLog = Handler;
  FChangingOnLog = false;
}

std::string TExeLog::GetDateTimeSec() const {
  std::string out;
  AppendDateTimeSec(out);
  return out;
}

void TExeLog::AppendDateTimeSec(std::string& Out) const {
  if (FDateTimeInLine.Empty()) return;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const unsigned ms = FDateTimeInLine.Contains(dtMilisecond) ? static_cast<unsigned>(Timer::mstime() % 1000u) : 0;
  FPrefix.Append(Out, FDateTimeInLine, now.tv_sec, ms);
}

// ---------------------------------------------------------------------------------------
// TDateTimePrefix

void TDateTimePrefix::Append(std::string& Out, TDateTimeParts Parts, std::time_t UnixSec, unsigned Ms) {
  if (Parts.Empty()) return;
  // The text up to the seconds is kept between calls and rebuilt only when the second or the
  // chosen parts change, which saves a local time conversion for most lines of a burst.
  if (Parts.Mask() != FMask || UnixSec != FSec) Build(Parts, UnixSec);
  // Room for the longest tail, a point, three digits and a space: 7 ms gives ".007 ".
  char tail[5];
  std::size_t n = 0;
  if (Parts.Contains(dtMilisecond)) {
    Ms %= 1000u;
    tail[n++] = '.';
    tail[n++] = static_cast<char>('0' + Ms / 100u);
    tail[n++] = static_cast<char>('0' + Ms / 10u % 10u);
    tail[n++] = static_cast<char>('0' + Ms % 10u);
  }
  tail[n++] = ' ';
  const std::size_t at = Out.size();
  Out.resize(at + FLen + n);
  char* p = Out.data() + at;
  std::memcpy(p, FText, FLen);
  std::memcpy(p + FLen, tail, n);
}

// Each part except the seconds brings its own separator. All parts give "2026-12-19-14:30:15";
// hour and minute alone give "14:30:" with the colon kept.
void TDateTimePrefix::Build(TDateTimeParts Parts, std::time_t UnixSec) {
  std::tm tm{};
  ::localtime_r(&UnixSec, &tm);
  char* p = FText;
  if (Parts.Contains(dtYear)) {
    // tm_year counts from 1900 and tm_mon, below, from 0, hence the two corrections.
    p = std::to_chars(p, FText + 12, tm.tm_year + 1900).ptr;
    *p++ = '-';
  }
  if (Parts.Contains(dtMonth)) {
    p = PutTwoDigits(p, static_cast<unsigned>(tm.tm_mon + 1));
    *p++ = '-';
  }
  if (Parts.Contains(dtDay)) {
    p = PutTwoDigits(p, static_cast<unsigned>(tm.tm_mday));
    *p++ = '-';
  }
  if (Parts.Contains(dtHour)) {
    p = PutTwoDigits(p, static_cast<unsigned>(tm.tm_hour));
    *p++ = ':';
  }
  if (Parts.Contains(dtMinute)) {
    p = PutTwoDigits(p, static_cast<unsigned>(tm.tm_min));
    *p++ = ':';
  }
  // A leap second, reported as 60, is shown as 59.
  if (Parts.Contains(dtSecond)) p = PutTwoDigits(p, static_cast<unsigned>(tm.tm_sec > 59 ? 59 : tm.tm_sec));
  FLen = static_cast<std::size_t>(p - FText);
  // Second and mask together are the key that Append compares before reusing the text.
  FSec = UnixSec;
  FMask = Parts.Mask();
}

// ---------------------------------------------------------------------------------------
// The process's logs

void DebLog(const std::string& Msg) {
  if (!UseDebugLog) return;
  // Created by the first message, so turning the setting on without logging anything makes no
  // file.
  if (!DebugLog) {
    DebugLog = TExeLog::Create(nullptr, "DebLog");
    DebugLog->SetActive(true);
  }
  DebugLog->Log(Msg);
}

void ExeLogStart() {
  if (GStarted) return;
  GStarted = true;
  try {
    ExeLog = TExeLog::Create(nullptr, "");
    ExeLog->SetActive(true);
  } catch (const std::exception& E) {
    Msgu::SysError("ExeLog: " + ErrorText(E));
  }
  // An execution log that could not be opened leaves the link to standard error.
  if (ExeLog && ExeLog->Active()) Links::ConnectExeLog(&GLink);
  // Preset with the current state, which therefore survives if the read leaves the value
  // untouched.
  uint8_t value = UseDebugLog ? 1 : 0;
  try {
    PropUtl::ConfigReadWriteValue(nullptr, UtlType::rwRead, "LOG", "UseDebugLog", &value, 'b');
  } catch (const std::exception& E) {
    Msgu::SysError("ExeLog: " + ErrorText(E));
  }
  // Values other than 0 and 1 are ignored and the current state is kept.
  if (value <= 1) UseDebugLog = value != 0;
}

void ExeLogStop() {
  if (!GStarted) return;
  // Disconnected first, so no line from the link can reach a log that is being destroyed.
  Links::DisconnectExeLog(&GLink);
  System::FreeAndNil(ExeLog);
  System::FreeAndNil(DebugLog);
  uint8_t value = UseDebugLog ? 1 : 0;
  try {
    // Written before the reset below, so the file keeps the setting as it was in use.
    PropUtl::ConfigReadWriteValue(nullptr, UtlType::rwWrite, "LOG", "UseDebugLog", &value, 'b');
  } catch (const std::exception& E) {
    Msgu::SysError("ExeLog: " + ErrorText(E));
  }
  UseDebugLog = false;
  // Allows a later ExeLogStart to begin afresh.
  GStarted = false;
}

}  // namespace vexa::ExeLogu
