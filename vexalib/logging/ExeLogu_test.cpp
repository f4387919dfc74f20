/*
 * Checks time-stamped logs against real files in a temporary directory. The fixture moves the
 * executable's name into that directory, so the log files and lab.INI land there, and gathers
 * SysError reports in Errors. A test creates logs, writes lines, closes or flushes them and then
 * compares the file's text, using digit patterns where the date varies. Reading comes after
 * closing or flushing because lines are buffered. The tests of ExeLogStart work on process-wide
 * globals, which TearDown resets through ExeLogStop even when a test ends early.
 */
#include "vexalib/logging/ExeLogu.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <ctime>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vexalib/logging/Timer.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Msgu.h"

namespace vexa::ExeLogu {
namespace {

namespace FS = vexa::FileSys;

using vexa::TestTemp::ReadAll;

using vexa::TestTemp::WriteAll;

// Text against Pattern, where every '#' in Pattern stands for one digit.
bool Matches(const std::string& Text, const std::string& Pattern) {
  // The lengths must agree first, since the loop indexes Pattern with positions of Text; missing
  // or extra text at the end therefore fails.
  if (Text.size() != Pattern.size()) return false;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const bool digit = Text[i] >= '0' && Text[i] <= '9';
    // A digit written out in Pattern is a literal and must be equal, so patterns and fixed text
    // can be mixed.
    if (Pattern[i] == '#' ? !digit : Pattern[i] != Text[i]) return false;
  }
  return true;
}

// The opening and closing blocks, with the date and time as a pattern.
const std::string DT = "####-##-## ##:##:##";
// DT has to stay defined above this line: objects of one source file are initialised in the order
// of their definitions.
const std::string Head = "\r\n*** Log Started " + DT + " ***\r\n\r\n";
const std::string Foot = "\r\n*** Log Stopped " + DT + " ***\r\n\r\n";

// The executable lives in a fresh directory ("lab", INI file "lab.INI"); SysError reports
// are collected instead of shown.
class ExeLogTest : public ::testing::Test {
 protected:
  // The executable's name is changed before a test can create a log, because directory, default
  // file name and INI file are derived from it.
  void SetUp() override {
    FOldModule = FS::GetModuleFileName();
    FS::SetModuleFileName(Tmp.File("lab"));
    // The handler captures this fixture, so TearDown must remove it before the fixture is
    // destroyed.
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([this](const std::string& T) { Errors.push_back(T); }));
  }
  // The stop comes first, while the executable is still "lab" and reports still reach Errors.
  // Tests that have already called ExeLogStop get a second call here, which has to do nothing.
  void TearDown() override {
    ExeLogStop();
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
    FS::SetModuleFileName(FOldModule);
  }
  // The fixture keeps ownership; the returned pointer is valid until Logs is cleared or the
  // fixture is destroyed.
  TExeLog* NewLog(const std::string& FileName) {
    Logs.emplace_back(TExeLog::Create(nullptr, FileName));
    return Logs.back().get();
  }

  // Members are destroyed in reverse order, so the logs are freed while Errors and the temporary
  // directory object still exist.
  TestTemp::TTempDir Tmp{"exelog"};
  std::vector<std::string> Errors;
  std::vector<System::TOwned<TExeLog>> Logs;

 private:
  std::string FOldModule;
};

TEST_F(ExeLogTest, CreationNamesTheComponentAndPlacesTheFile) {
  TExeLog* Deb = NewLog("DebLog");
  // The suffix "Log" is added even to a name that ends in it, hence "DebLogLog", which is also the
  // INI section looked for further down.
  EXPECT_EQ(Deb->Name(), "DebLogLog");
  EXPECT_EQ(Deb->LogDir(), Tmp.File("LOG/"));
  EXPECT_TRUE(FS::DirectoryExists(Tmp.File("LOG")));
  EXPECT_EQ(Deb->FileName(), Tmp.File("LOG/DebLog.LOG"));
  EXPECT_FALSE(Deb->Active());

  TExeLog* Exe = NewLog("");  // the executable's name with ".LOG", beside it
  EXPECT_EQ(Exe->Name(), "labLog");
  EXPECT_EQ(Exe->FileName(), Tmp.File("lab.LOG"));

  // The directory "sub" is not made by this test; naming a log does not open its file, so that is
  // no error yet.
  TExeLog* Named = NewLog(Tmp.File("sub/x.txt"));  // directory and extension kept
  EXPECT_EQ(Named->FileName(), Tmp.File("sub/x.txt"));
  EXPECT_EQ(Named->Name(), "xLog");
  // The extension is dropped and '-' becomes '_', giving "run_2" plus "Log"; a leading digit, as
  // in "7up", gets '_' put before it.
  EXPECT_EQ(NewLog("run-2.b")->Name(), "run_2Log");  // a name the component can take
  EXPECT_EQ(NewLog("7up")->Name(), "_7upLog");
}

TEST_F(ExeLogTest, FileHoldsBlocksAndLinesWithCrLf) {
  TExeLog* L = NewLog("run");
  L->Log("not written");  // inactive
  L->SetActive(true);
  L->LogErr("x");
  L->Log("y");
  L->LogEvent(TLogEvent{leWarning}, "w");
  EXPECT_EQ(L->LastEvents(), TLogEvent{leWarning});
  L->SetActive(false);
  L->Log("not written either");
  // LogErr marks its line with "ERR: ", while LogEvent with leWarning writes the bare text.
  // Neither line logged while inactive appears.
  EXPECT_TRUE(Matches(ReadAll(L->FileName()), Head + "ERR: x\r\ny\r\nw\r\n" + Foot));
}

TEST_F(ExeLogTest, ActivationAppendsOrOverwritesAndHonoursNoHeadNoFoot) {
  TExeLog* L = NewLog("app");
  WriteAll(L->FileName(), "old\r\n");
  // NoHead and OverWrite matter when the file is opened and NoFoot when it is closed, so one log
  // can change them between two activations.
  L->SetNoHead(true);
  L->SetActive(true);
  L->Log("a");
  L->SetActive(false);
  EXPECT_TRUE(Matches(ReadAll(L->FileName()), "old\r\na\r\n" + Foot));

  L->SetOverWrite(true);
  L->SetNoHead(false);
  L->SetNoFoot(true);
  L->SetActive(true);
  L->Log("b");
  L->SetActive(false);
  // Overwriting also removes the first run's closing block; nothing of the old text may remain in
  // front of Head.
  EXPECT_TRUE(Matches(ReadAll(L->FileName()), Head + "b\r\n"));
}

TEST_F(ExeLogTest, OnLogGetsEachLineButNotWhileInactive) {
  struct TSink {
    std::vector<std::string> Lines;
    void Got(const std::string& Msg) { Lines.push_back(Msg); }
  } Sink;
  TExeLog* L = NewLog("h");
  L->SetOnLog(System::MakeEvent<&TSink::Got>(&Sink));
  L->Log("before");
  EXPECT_TRUE(Sink.Lines.empty());
  L->SetActive(true);
  L->SetDateTimeInLine(TDateTimeParts{dtHour});
  L->LogErr("e");
  // Besides ending the calls, this leaves no handler pointing to Sink, which goes out of scope
  // before the fixture frees the log.
  L->SetOnLog(TExeLogLog());
  L->Log("after");
  ASSERT_EQ(Sink.Lines.size(), 1u);
  // The handler's text has the prefix in front of the error mark but no line end: an hour alone
  // gives "##: ", then "ERR: e".
  EXPECT_TRUE(Matches(Sink.Lines[0], "##: ERR: e")) << Sink.Lines[0];
}

TEST_F(ExeLogTest, PrefixFollowsDateTimeInLine) {
  TExeLog* L = NewLog("p");
  EXPECT_EQ(L->GetDateTimeSec(), "");
  // A separator belongs to the part before it and is written even when the next part is absent:
  // year and second give "####-## ", minute and millisecond "##:.### ". The mask 0x7F sets the
  // bits of the seven parts.
  const std::vector<std::pair<TDateTimeParts, std::string>> Cases = {
      {TDateTimeParts::FromMask(0x7F), "####-##-##-##:##:##.### "},
      {TDateTimeParts{dtYear, dtSecond}, "####-## "},
      {TDateTimeParts{dtMinute, dtMilisecond}, "##:.### "},
      {TDateTimeParts{dtDay}, "##- "},
  };
  for (const auto& [Parts, Pattern] : Cases) {
    L->SetDateTimeInLine(Parts);
    EXPECT_TRUE(Matches(L->GetDateTimeSec(), Pattern)) << Pattern << " got " << L->GetDateTimeSec();
  }
  // The milliseconds come from the millisecond counter, not from the clock.
  Timer::SetMsTimeSource([]() -> uint32_t { return 123456042u; });
  L->SetDateTimeInLine(TDateTimeParts{dtMilisecond});
  // 123456042 modulo 1000 is 42, padded to three digits.
  EXPECT_EQ(L->GetDateTimeSec(), ".042 ");
  // The time source is process-wide, so it must not stay replaced for the tests that follow.
  Timer::SetMsTimeSource(nullptr);
}

// The prefix as the clock's calendar gives it, part by part.
std::string PrefixByCalendar(TDateTimeParts Parts, std::time_t Sec, unsigned Ms) {
  // An independent reference without any cache, against which the cached prefix is compared. No
  // parts give no text at all, not even the closing blank.
  if (Parts.Empty()) return "";
  uint16_t y, mo, d, h, mi, s, ms;
  // The decoded ms is not used; Sec holds whole seconds, and the milliseconds come in separately
  // as Ms.
  DateTime::DecodeDateTime(DateTime::UnixToLocalDateTime(Sec), y, mo, d, h, mi, s, ms);
  char buf[64];
  std::string out;
  if (Parts.Contains(dtYear)) out += std::to_string(y) + "-";
  const std::pair<TDateTimePart, unsigned> TwoDigitParts[] = {{dtMonth, mo}, {dtDay, d}, {dtHour, h}, {dtMinute, mi}};
  for (const auto& [Part, V] : TwoDigitParts) {
    if (!Parts.Contains(Part)) continue;
    std::snprintf(buf, sizeof buf, "%02u%c", V, Part == dtMonth || Part == dtDay ? '-' : ':');
    out += buf;
  }
  // Seconds carry no separator of their own; the "." belongs to the milliseconds, so seconds alone
  // end in just the blank.
  if (Parts.Contains(dtSecond)) {
    std::snprintf(buf, sizeof buf, "%02u", unsigned{s});
    out += buf;
  }
  if (Parts.Contains(dtMilisecond)) {
    std::snprintf(buf, sizeof buf, ".%03u", Ms);
    out += buf;
  }
  return out + " ";
}

// The prefix keeps the text of the last second: each step changes the second, the day,
// the year or the parts (and one repeats a second), and must give the calendar's text.
TEST(DateTimePrefixTest, FollowsEverySecondDayYearAndPartsChange) {
  // Both instants are local midnights, so one second less falls on the previous local day whatever
  // the time zone.
  const std::time_t NewYear = DateTime::LocalDateTimeToUnix(DateTime::EncodeDate(2027, 1, 1));
  const std::time_t LeapDay = DateTime::LocalDateTimeToUnix(DateTime::EncodeDate(2028, 2, 29));
  const TDateTimeParts All = TDateTimeParts::FromMask(0x7F);
  // The order matters, as one prefix object goes through the steps. NewYear - 1 with 999 and then
  // 5 must reuse the second but not the milliseconds; the step from NewYear + 1 back to NewYear -
  // 1 must rebuild for an earlier time; and the year alone must change from 2026 to 2027.
  const struct {
    std::time_t Sec;
    TDateTimeParts Parts;
    unsigned Ms;
  } Steps[] = {
      {NewYear - 2, All, 998},  {NewYear - 1, All, 999},  {NewYear - 1, All, 5},  {NewYear, All, 0},
      {NewYear + 1, All, 7},    {NewYear - 1, All, 999},  {NewYear - 1, TDateTimeParts{dtHour, dtSecond}, 0},
      {NewYear - 1, TDateTimeParts{dtYear}, 0},            {NewYear, TDateTimeParts{dtYear}, 0},
      {LeapDay - 1, All, 1},    {LeapDay, All, 2},        {LeapDay + 86399, All, 3}, {LeapDay + 86400, All, 4},
      {LeapDay + 86400, TDateTimeParts(), 4},              {LeapDay + 86400, TDateTimeParts{dtMilisecond}, 40},
  };
  TDateTimePrefix Prefix;
  for (const auto& Step : Steps) {
    // The leading "x" shows that Append adds to the string instead of replacing it.
    std::string Line = "x";
    Prefix.Append(Line, Step.Parts, Step.Sec, Step.Ms);
    EXPECT_EQ(Line, "x" + PrefixByCalendar(Step.Parts, Step.Sec, Step.Ms)) << "at " << Step.Sec;
  }
  std::string Line;
  Prefix.Append(Line, All, NewYear, 0);
  // A fixed expectation, since the reference above shares the calendar functions and could be
  // wrong together with the prefix.
  EXPECT_TRUE(Matches(Line, "2027-01-01-00:00:00.000 ")) << Line;
}

TEST_F(ExeLogTest, SetFileNameSwitchesFilesOfAnActiveLog) {
  TExeLog* L = NewLog("first");
  const std::string First = L->FileName();
  L->SetActive(true);
  L->Log("1");
  // Renaming an active log ends the first file with its closing block and starts the new one with
  // an opening block, without a call of SetActive.
  L->SetFileName("trace");
  EXPECT_EQ(L->FileName(), Tmp.File("LOG/trace.LOG"));
  EXPECT_TRUE(L->Active());
  L->Log("2");
  // The name is compared after the directory is added. Had the file been reopened, the second file
  // would hold an extra pair of blocks.
  L->SetFileName("trace.LOG");  // the same name: nothing happens
  L->SetFileName("");
  L->SetActive(false);
  EXPECT_TRUE(Matches(ReadAll(First), Head + "1\r\n" + Foot));
  EXPECT_TRUE(Matches(ReadAll(L->FileName()), Head + "2\r\n" + Foot));
}

TEST_F(ExeLogTest, AutoFlushIntervalDecidesWhenLinesReachTheFile) {
  TExeLog* L = NewLog("f");
  L->SetNoHead(true);
  L->SetActive(true);
  L->Log("buffered");
  // Without an opening block the line is the sole content, and it is still in the buffer.
  EXPECT_EQ(FS::FileSize(L->FileName()), 0);
  L->SetAutoFlushInterval(1);
  // The flush after "z" also hands over the older line: 10 bytes for "buffered" with its line end
  // and 3 for "z" make the 13 expected below.
  L->Log("z");
  EXPECT_EQ(ReadAll(L->FileName()), "buffered\r\nz\r\n");
  L->SetAutoFlushInterval(3600);  // more than an hour since the last flush: not yet
  L->Log("later");
  EXPECT_EQ(FS::FileSize(L->FileName()), 13);
  L->Flush();
  // "later" and its line end add 7 bytes to the 13.
  EXPECT_EQ(FS::FileSize(L->FileName()), 20);
}

TEST_F(ExeLogTest, LogDirChangesOnlyWhenTheDirectoryCanBeHad) {
  TExeLog* L = NewLog("d");
  L->SetLogDir("logs");
  EXPECT_EQ(L->LogDir(), Tmp.File("logs/"));
  EXPECT_TRUE(FS::DirectoryExists(Tmp.File("logs")));
  L->SetLogDir(Tmp.File("a/b/c"));
  EXPECT_EQ(L->LogDir(), Tmp.File("a/b/c/"));
  WriteAll(Tmp.File("plain"), "x");
  // "plain" is a file, so no directory can be made below it; the previous directory must stay in
  // force, and the next file name is built with it.
  L->SetLogDir(Tmp.File("plain/sub"));
  EXPECT_EQ(L->LogDir(), Tmp.File("a/b/c/"));
  L->SetFileName("n");
  EXPECT_EQ(L->FileName(), Tmp.File("a/b/c/n.LOG"));
}

TEST_F(ExeLogTest, FileErrorsAreRaisedByActivation) {
  TExeLog* L = NewLog(Tmp.File("missing/dir/e.LOG"));
  EXPECT_THROW(L->SetActive(true), SysUtils::EInOutError);
  EXPECT_FALSE(L->Active());
  // After a failed activation the log is inactive, so logging is ignored and does not raise.
  L->Log("nothing");
}

TEST_F(ExeLogTest, PublishedPropertiesAreKeptInTheExecutablesIniFile) {
  {
    // The block ends the log's life here, because the properties reach the INI file when the log
    // is freed.
    System::TOwned<TExeLog> L(TExeLog::Create(nullptr, "DebLog"));
    L->SetLogToSysLog(true);
    L->SetAutoFlushInterval(5);
    L->SetNoFoot(true);
    L->SetDateTimeInLine(TDateTimeParts{dtSecond, dtMinute});
    L->SetTag(77);
  }
  const std::string Ini = ReadAll(Tmp.File("lab.INI"));
  EXPECT_NE(Ini.find("[DebLogLog]"), std::string::npos) << Ini;
  EXPECT_NE(Ini.find("AutoFlushInterval=5"), std::string::npos) << Ini;
  // The set is stored as its bit mask: dtSecond is bit 1 and dtMinute bit 2, so 2 + 4 = 6.
  EXPECT_NE(Ini.find("DateTimeInLine=6"), std::string::npos) << Ini;
  EXPECT_EQ(Ini.find("Tag"), std::string::npos) << Ini;  // the component class's own are not kept
  EXPECT_EQ(Ini.find("Name"), std::string::npos) << Ini;

  // The same file name gives the same component name and thereby the same INI section.
  TExeLog* Again = NewLog("DebLog");
  EXPECT_TRUE(Again->LogToSysLog());
  EXPECT_EQ(Again->AutoFlushInterval(), 5);
  EXPECT_TRUE(Again->NoFoot());
  EXPECT_FALSE(Again->NoHead());
  EXPECT_EQ(Again->DateTimeInLine(), (TDateTimeParts{dtSecond, dtMinute}));
}

TEST_F(ExeLogTest, StartConnectsExeLogToTheLinkAndStopClosesIt) {
  ExeLogStart();
  ASSERT_NE(ExeLog, nullptr);
  EXPECT_TRUE(ExeLog->Active());
  EXPECT_EQ(ExeLog->FileName(), Tmp.File("lab.LOG"));
  EXPECT_EQ(ExeLog->Name(), "labLog");
  EXPECT_FALSE(UseDebugLog);
  Links::ExeLogLine("line from the core");
  Links::ExeLogError("4030 report");
  ExeLogStop();
  EXPECT_EQ(ExeLog, nullptr);
  EXPECT_EQ(Links::CurrentExeLog(), nullptr);
  EXPECT_TRUE(Matches(ReadAll(Tmp.File("lab.LOG")), Head + "line from the core\r\nERR: 4030 report\r\n" + Foot));
  // The setting is written at the stop even though the INI file had no such entry at the start.
  EXPECT_NE(ReadAll(Tmp.File("lab.INI")).find("UseDebugLog=0"), std::string::npos);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(ExeLogTest, TheObjectCoresReportReachesExeLog) {
  ExeLogStart();
  {
    System::TObject User;  // outlives the object
    System::TOwned<VXObju::TVXObj> Obj(VXObju::TVXObj::Create(nullptr, VXRecTyp::VXFRecID));
    Obj->UserRegister(&User);
  }  // freed with its user still registered: the 4030 report
  // The object has to be freed before this call, while the link still leads to ExeLog.
  ExeLogStop();
  const std::string Log = ReadAll(Tmp.File("lab.LOG"));
  EXPECT_TRUE(Matches(Log, Head + "ERR: VXF 4030 VXF(1): TObject,\r\n" + Foot)) << Log;
}

TEST_F(ExeLogTest, StartReportsAnExeLogThatCannotBeOpened) {
  WriteAll(Tmp.File("plain"), "x");
  FS::SetModuleFileName(Tmp.File("plain/lab"));  // the executable's "directory" is a file
  ExeLogStart();
  EXPECT_FALSE(Errors.empty());
  // A failed activation leaves the object in place but inactive and unlinked; ExeLogStop still has
  // to free it.
  ASSERT_NE(ExeLog, nullptr);
  EXPECT_FALSE(ExeLog->Active());
  EXPECT_EQ(Links::CurrentExeLog(), nullptr);  // lines go to standard error meanwhile
  ExeLogStop();
  EXPECT_EQ(ExeLog, nullptr);
}

TEST_F(ExeLogTest, LogToSysLogCopiesLinesToExeLogWithItsOwnPrefix) {
  ExeLogStart();
  ASSERT_NE(ExeLog, nullptr);
  ExeLog->SetDateTimeInLine(TDateTimeParts{dtYear});
  TExeLog* L = NewLog("side");
  L->SetLogToSysLog(true);
  L->SetNoHead(true);
  L->SetNoFoot(true);
  L->SetActive(true);
  L->LogErr("x");
  L->SetActive(false);
  ExeLog->SetDateTimeInLine(TDateTimeParts());
  ExeLogStop();
  EXPECT_EQ(ReadAll(L->FileName()), "ERR: x\r\n");
  // The copy passes through ExeLog as an error line of its own: the finished line "ERR: x" gets
  // ExeLog's year prefix "####- " and a second "ERR: ".
  EXPECT_TRUE(Matches(ReadAll(Tmp.File("lab.LOG")), Head + "####- ERR: ERR: x" + "\r\n" + Foot));
}

TEST_F(ExeLogTest, UseDebugLogIsReadAndTheDebugLogFollowsIt) {
  WriteAll(Tmp.File("lab.INI"), "[LOG]\r\nUseDebugLog=1\r\n");
  ExeLogStart();
  EXPECT_TRUE(UseDebugLog);
  ASSERT_NE(ExeLog, nullptr);
  ExeLog->Log("to both");
  // No DebLog call has been made yet: a line to ExeLog is itself copied to the debug log and so
  // creates it. The copying goes one way, so "debug only" is absent from lab.LOG.
  ASSERT_NE(DebugLog, nullptr);
  EXPECT_EQ(DebugLog->FileName(), Tmp.File("LOG/DebLog.LOG"));
  DebLog("debug only");
  // Switching the setting off does not close the open debug log; the stop must still finish its
  // file with a closing block.
  UseDebugLog = false;  // written back at the end
  ExeLogStop();
  EXPECT_EQ(DebugLog, nullptr);
  EXPECT_TRUE(Matches(ReadAll(Tmp.File("LOG/DebLog.LOG")), Head + "to both\r\ndebug only\r\n" + Foot));
  EXPECT_TRUE(Matches(ReadAll(Tmp.File("lab.LOG")), Head + "to both\r\n" + Foot));
  EXPECT_NE(ReadAll(Tmp.File("lab.INI")).find("UseDebugLog=0"), std::string::npos);
}

TEST_F(ExeLogTest, UseDebugLogKeepsOnlyBooleanValues) {
  // 7 is a number but not a boolean, "x" is no number, and 256 has a zero low byte; each must
  // leave the setting false and the debug log uncreated.
  for (const char* Value : {"7", "x", "256"}) {
    WriteAll(Tmp.File("lab.INI"), std::string("[LOG]\r\nUseDebugLog=") + Value + "\r\n");
    ExeLogStart();
    EXPECT_FALSE(UseDebugLog) << Value;
    DebLog("nothing");
    EXPECT_EQ(DebugLog, nullptr);
    ExeLogStop();
  }
}

// Holds the process's file size limit at Bytes while it lives, so that writes beyond it
// fail with EFBIG (SIGXFSZ ignored meanwhile).
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    // The signal is ignored before the limit drops, as its default action would end the process.
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit L = FOld;
    // Lowering just the soft limit lets the destructor raise it again without special rights.
    L.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &L);
  }
  // Undone in reverse: the limit goes up before the old signal handler returns.
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }

 private:
  rlimit FOld{};
  void (*FOldHandler)(int);
};

TEST_F(ExeLogTest, WriteErrorsRaiseFromLogAndAreReportedByDestruction) {
  TExeLog* L = NewLog("full");
  // Flushing after each line puts "fits" and the opening block into the file, so its size below is
  // complete.
  L->SetAutoFlushInterval(1);
  L->SetActive(true);
  L->Log("fits");
  {
    // With the limit at the current size, the next byte written fails.
    TFileSizeLimit Limit(static_cast<rlim_t>(FS::FileSize(L->FileName())));
    EXPECT_THROW(L->Log("does not fit"), SysUtils::EInOutError);
    EXPECT_TRUE(Errors.empty());
    // Must happen inside this block, while the limit still holds.
    Logs.clear();  // the closing block cannot be written: reported, not raised
  }
  EXPECT_FALSE(Errors.empty());
  EXPECT_NE(Errors[0].find("fullLog"), std::string::npos) << Errors[0];
}

}  // namespace
}  // namespace vexa::ExeLogu
