/*
 * Runs the loggers against real files in a temporary directory and compares what lands there byte
 * for byte. That works because the clock, the millisecond counter, the executable's path and the
 * serial device are replaced through the modules' seams, so stamps and names can be predicted. A
 * fixture sets these up before a test makes its first logger, and afterwards stops the module,
 * since settings, registry and the settled log directory are process-wide and would leak into the
 * next test. A second fixture adds a row of daily files whose index is their age in days, for the
 * tests of removal.
 */
#include "vexalib/logging/Logu.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vexalib/config/Confu.h"
#include "vexalib/config/Iou.h"
#include "vexalib/logging/Timer.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/TestTemp.h"

namespace vexa::Logu {
namespace {

using Dateu::TDateTimeObject;

// The fixed clock of the tests: 19 December 2026, 14:30:15, counter 123456789.
int FixedYear = 2026, FixedMonth = 12, FixedDay = 19;
// The date comes from variables so that a test can move it, as the year-end test does; the time is
// constant and prints as 143015.
void FixedNow(TDateTimeObject& Now) {
  Now.SetDate(FixedYear, FixedMonth, FixedDay);
  Now.SetTime(14, 30, 15);
}
// The counter field shows the last five digits of this, 56789.
uint32_t FixedMs() { return 123456789u; }

using vexa::TestTemp::ReadAll;

using vexa::TestTemp::WriteAll;

// The opening line as LibraryLogFlags lays it out: 0x0C16 holds the time, counter and event bits
// but not the date bit, so the only date is the one inside the message. The event field is four
// characters wide and blank without an event, which gives five blanks after the counter. With
// flags 0 only the part from the stars on is written.
const std::string Started = "143015 56789     *** 20261219 143015 logging started. ***\r\n";
// The extra blanks after "ended." make this line as long as the opening one.
const std::string Ended = "143015 56789     *** 20261219 143015 logging ended.   ***\r\n";

// Gives a test its own directory, a fixed clock and a module in its initial state.
class LoguTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSavedModule = FileSys::GetModuleFileName();
    // The initial "LOG\" setting is settled below the executable's directory, so naming an
    // executable in the temporary directory keeps the logs there. It must happen before the first
    // logger is made, because the directory is settled only once.
    FileSys::SetModuleFileName(Tmp.File("LAB"));
    FixedYear = 2026, FixedMonth = 12, FixedDay = 19;
    SetLogNowProc(&FixedNow);
    Timer::SetMsTimeSource(&FixedMs);
  }
  void TearDown() override {
    // Goes first, while the fixed clock and the temporary paths are still in force: it destroys
    // loggers a failed test left registered, and a logger writes a closing line as it goes.
    LoguStop();
    SetLogNowProc(nullptr);
    SetLogDeviceProc(nullptr);
    Timer::SetMsTimeSource(nullptr);
    FileSys::SetModuleFileName(FSavedModule);
  }
  // The path of a log file in the default directory once that is settled.
  std::string LogFile(const std::string& Name) const { return Tmp.Path() + "/LOG/" + Name; }

  TestTemp::TTempDir Tmp{"logu"};
  std::string FSavedModule;
};

TEST_F(LoguTest, DrvLogAppendsInLogBelowTheExecutableWithTheLibraryLayout) {
  // No logger exists yet to create the directory, and the earlier content has to be there before
  // the logger opens the file.
  ASSERT_TRUE(FileSys::ForceDirectories(Tmp.Path() + "/LOG"));
  WriteAll(LogFile("DRV.LOG"), "earlier line\r\n");
  TLogger* L = nullptr;
  ASSERT_EQ(LogInit(0, LibraryLogFlags, "DRV.LOG", L), lrOK);
  EXPECT_EQ(L->GetFileName(), LogFile("DRV.LOG"));
  EXPECT_EQ(LogEvent(L, evPA, 0, "sent"), lrOK);
  // 0x40100 has 0x0100 in its low 16 bits, which is evPA, so the line shows PA.
  EXPECT_EQ(LogEvent(L, 0x40100, 0, "high bits ignored"), lrOK);
  // A time other than 0 replaces only the counter field, padded with blanks to five places; the
  // HHMMSS stamp still comes from the clock.
  EXPECT_EQ(LogEvent(L, evER, 42, "own time"), lrOK);
  EXPECT_EQ(LogLog(L, "plain"), lrOK);
  // Lines are on the file as soon as they are written.
  EXPECT_EQ(ReadAll(LogFile("DRV.LOG")).substr(0, 14 + Started.size()), "earlier line\r\n" + Started);
  // Destroying the logger writes the closing line, so the full text can be compared only after
  // this.
  EXPECT_EQ(LogDone(L), lrOK);
  EXPECT_EQ(L, nullptr);
  EXPECT_EQ(ReadAll(LogFile("DRV.LOG")),
            "earlier line\r\n" + Started +
                "143015 56789  PA sent\r\n"
                "143015 56789  PA high bits ignored\r\n"
                "143015    42  ER own time\r\n"
                "143015 56789     plain\r\n" +
                Ended);
}

// Each field brings its own trailing blank and the fields keep a fixed order: date, time, counter,
// event. A count below 100000 is padded with blanks (7 gives "    7"), while a larger one keeps
// its zeros (100000 gives "00000").
TEST_F(LoguTest, FlagsChooseThePrefixFields) {
  struct TCase {
    uint16_t Flags;
    int32_t Event;
    int32_t Time;
    const char* Line;
  } Cases[] = {
      {0, evPA, 0, "x"},
      {lfDate, 0, 0, "20261219 x"},
      {lfTime, 0, 0, "143015 x"},
      {lfMsField, 0, 7, "    7 x"},
      {lfMsField, 0, 100000, "00000 x"},
      {lfMsField, 0, -1, "67295 x"},  // the count taken as unsigned: 4294967295
      {lfEvent, 0, 0, "    x"},
      {lfEvent, evW, 0, " W  x"},
      {lfEvent, 3, 0, " ?? x"},
      {lfEvent, 0x10000, 0, "    x"},  // low 16 bits 0: no event
      {lfDate | lfTime | lfMsField | lfEvent, evDE, 0, "20261219 143015 56789  DE x"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Line);
    const std::string Name = Tmp.File("flags.LOG");
    // Loggers append by default, so the file of the previous case has to go first.
    FileSys::DeleteFile(Name);
    TLogger* L = TLogger::Create(Name, C.Flags);
    L->LogEvent(C.Event, C.Time, "x");
    // Read before Free, so the file holds just the opening line and the line under test.
    const std::string All = ReadAll(Name);
    L->Free();
    // The opening line carries the same prefix fields and varies with the flags; it is skipped by
    // its line end rather than by a length.
    const std::size_t First = All.find("\r\n");
    ASSERT_NE(First, std::string::npos);
    EXPECT_EQ(All.substr(First + 2), std::string(C.Line) + "\r\n");
  }
}

TEST_F(LoguTest, EventShortNames) {
  const std::pair<int32_t, const char*> Cases[] = {
      {0, ""},      {1, "W "},    {2, "ER"},    {4, "FA"},    {8, "UW"},     {16, "UE"},
      {32, "UC"},   {64, "UV"},   {128, "UA"},  {256, "PA"},  {512, "DE"},   {1024, "??"},
      {5, "??"},    {0x40100, "PA"},            {-1, "??"},   {0x70000, ""},
  };
  for (const auto& [Code, Name] : Cases) EXPECT_EQ(EventShortName(Code), Name) << Code;
}

// The limit covers the prefix but not the CR LF. The library layout takes 17 characters (6 + 1 for
// the time, 5 + 1 for the counter, 4 for the event), which leaves 143 for the message, so even a
// text of exactly 160 is cut.
TEST_F(LoguTest, LongMessagesAreCutSoTheLineHas160Characters) {
  TLogger* L = TLogger::Create(Tmp.File("long.LOG"), LibraryLogFlags);
  L->LogEvent(evPA, 0, std::string(200, 'm'));
  L->LogEvent(0, 0, std::string(160, 'n'));
  const std::string All = ReadAll(Tmp.File("long.LOG"));
  L->Free();
  std::vector<std::string> Lines;
  // Splits at each CR LF; an unfinished last line would be left out and show up as a wrong count.
  for (std::size_t P = 0, E; (E = All.find("\r\n", P)) != std::string::npos; P = E + 2) Lines.push_back(All.substr(P, E - P));
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[1], "143015 56789  PA " + std::string(160 - 17, 'm'));
  EXPECT_EQ(Lines[2], "143015 56789     " + std::string(160 - 17, 'n'));
}

TEST_F(LoguTest, OverwriteEmptiesTheFileWhenTheLoggerIsMade) {
  const std::string Name = Tmp.File("over.LOG");
  for (int Way = 0; Way < 2; ++Way) {
    WriteAll(Name, "old content that is longer than the new one, much longer indeed ....................\r\n");
    // The first pass uses the module setting, the second turns it off again and passes the flag,
    // so each way is tested alone. Either way the flag word reports lfOverwrite.
    OverwriteLogFiles = Way == 0;
    TLogger* L = TLogger::Create(Name, static_cast<uint16_t>(LibraryLogFlags | (Way == 1 ? lfOverwrite : 0)));
    EXPECT_TRUE(L->GetFlags() & lfOverwrite);
    L->Free();
    EXPECT_EQ(ReadAll(Name), Started + Ended) << Way;
  }
}

// A bare name goes to the log directory, a missing extension becomes ".LOG", and a name with a
// directory stays where it is.
TEST_F(LoguTest, NamesWithoutDirectoryOrExtensionGoToTheLogDirWithLog) {
  TLogger* A = TLogger::Create("trace", 0);
  TLogger* B = TLogger::Create("x.txt", 0);
  TLogger* C = TLogger::Create(Tmp.File("own"), 0);
  EXPECT_EQ(A->GetFileName(), LogFile("trace.LOG"));
  EXPECT_EQ(B->GetFileName(), LogFile("x.txt"));
  EXPECT_EQ(C->GetFileName(), Tmp.File("own.LOG"));
  for (TLogger* L : {A, B, C}) {
    EXPECT_TRUE(FileSys::FileExists(L->GetFileName()));
    L->Free();
  }
}

// Only the first four characters of the base name are used, and digits at their end are dropped
// before the date is added: "DRV1219" is cut to "DRV1", then to "DRV", and gets 1219 again. A base
// name of digits alone, such as "1234", leaves just the date.
TEST_F(LoguTest, DailyAndMonthlyNames) {
  TDateTimeObject D;
  D.SetDate(2026, 12, 19);
  const std::string Dir = Tmp.Path() + "/";
  struct TCase {
    const char* Name;
    const char* Daily;
    const char* Monthly;
  } Cases[] = {
      {"PACKET.LOG", "PACK1219.LOG", "PACK2612.LOG"},
      {"DRV.LOG", "DRV1219.LOG", "DRV2612.LOG"},
      {"DRV1219.LOG", "DRV1219.LOG", "DRV2612.LOG"},  // a daily name gives itself
      {"PACK1219.LOG", "PACK1219.LOG", "PACK2612.LOG"},
      {"A12.TXT", "A1219.TXT", "A2612.TXT"},
      {"1234.LOG", "1219.LOG", "2612.LOG"},
      {"noext", "noex1219", "noex2612"},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(DailyFileName(Dir + C.Name, D), Dir + C.Daily) << C.Name;
    EXPECT_EQ(MonthlyFileName(Dir + C.Name, D), Dir + C.Monthly) << C.Name;
  }
  D.SetDate(2027, 1, 5);
  // A relative name is expanded against the current directory, and month and day keep their
  // leading zeros.
  EXPECT_EQ(DailyFileName("rel/PACKET.LOG", D), FileSys::GetCurrentDir() + "/rel/PACK0105.LOG");
}

TEST_F(LoguTest, DailyLoggerTakesTodaysNameAndMonthlyTheNameAsGiven) {
  TLogger* D = TLogger::Create("PACKET.LOG", LibraryLogFlags | lfDaily);
  EXPECT_EQ(D->GetFileName(), LogFile("PACK1219.LOG"));
  EXPECT_TRUE(FileSys::FileExists(LogFile("PACK1219.LOG")));
  D->Free();
  TLogger* M = TLogger::Create(Tmp.File("monthly"), lfMonthly);
  // The monthly name is formed without adding ".LOG", unlike a plain name without an extension.
  EXPECT_EQ(M->GetFileName(), Tmp.File("mont2612"));
  M->Free();
  EXPECT_EQ(ReadAll(Tmp.File("mont2612")),
            "*** 20261219 143015 logging started. ***\r\n*** 20261219 143015 logging ended.   ***\r\n");
}

// Daily files of DRV.LOG for 0..40 days before 19 December 2026, and which of them a
// removal leaves.
class RemoveOldFilesTest : public LoguTest {
 protected:
  // Writes one file for each age from 0 to 40 days and returns the names, index equal to age.
  // Forty is the oldest age the largest tested limit can reach: 30 + 10. Calling it again restores
  // files removed by the previous case.
  std::vector<std::string> MakeDailyFiles() {
    FileSys::ForceDirectories(Tmp.Path() + "/LOG");
    std::vector<std::string> Names;
    TDateTimeObject D;
    D.SetDate(2026, 12, 19);
    for (int Ago = 0; Ago <= 40; ++Ago) {
      Names.push_back(DailyFileName(LogFile("DRV.LOG"), D));
      WriteAll(Names.back(), "x");
      D.IncDate(Dateu::tuDay, -1);
    }
    return Names;
  }
  // The ages in days of the daily files that are gone.
  static std::vector<int> Gone(const std::vector<std::string>& Names) {
    // Relies on the order made by MakeDailyFiles: the position in Names is the age.
    std::vector<int> G;
    for (int Ago = 0; Ago < static_cast<int>(Names.size()); ++Ago)
      if (!FileSys::FileExists(Names[static_cast<std::size_t>(Ago)])) G.push_back(Ago);
    return G;
  }
  // Both ends are included.
  static std::vector<int> Range(int From, int To) {
    std::vector<int> R;
    for (int i = From; i <= To; ++i) R.push_back(i);
    return R;
  }
};

// Removal covers a window of ten days just past the limit, not everything older: 14 removes ages
// 15 to 24 and keeps 25 to 40. For -1 the window would begin at age 0, the logger's own file,
// hence nothing is done for zero or less.
TEST_F(RemoveOldFilesTest, RemovesTenDailyFilesBeyondTheAgeAndNothingForZeroOrLess) {
  struct TCase {
    int32_t Days;
    std::vector<int> Gone;
  } Cases[] = {{14, Range(15, 24)}, {1, Range(2, 11)}, {30, Range(31, 40)}, {0, {}}, {-1, {}}, {-20, {}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Days);
    const std::vector<std::string> Names = MakeDailyFiles();
    // Making a daily logger already removes files by this setting; 0 switches that off so that
    // only the explicit call below counts.
    DelLogFilesOlderThan = 0;
    TLogger* L = TLogger::Create("DRV.LOG", LibraryLogFlags | lfDaily);
    L->RemoveOldFiles(C.Days);
    L->Free();
    EXPECT_EQ(Gone(Names), C.Gone);
  }
}

// Here the constructor does the removal. The age is the signed low half of the setting: 0x10005
// counts as 5 and removes ages 6 to 15, 0xFFFF counts as -1 and removes nothing.
TEST_F(RemoveOldFilesTest, CreationRemovesByTheSettingTakenAsSixteenBits) {
  struct TCase {
    int32_t Setting;
    std::vector<int> Gone;
  } Cases[] = {{14, Range(15, 24)}, {0, {}}, {0xFFFF, {}} /* -1 read into the low half */, {0x10005, Range(6, 15)}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Setting);
    const std::vector<std::string> Names = MakeDailyFiles();
    DelLogFilesOlderThan = C.Setting;
    TLogger* L = TLogger::Create("DRV.LOG", LibraryLogFlags | lfDaily);
    L->Free();
    EXPECT_EQ(Gone(Names), C.Gone);
  }
}

// The names hold month and day but no year, so the removal has to count real calendar days back
// from 3 January into December.
TEST_F(RemoveOldFilesTest, WorksAcrossTheYearEnd) {
  FixedYear = 2027, FixedMonth = 1, FixedDay = 3;
  FileSys::ForceDirectories(Tmp.Path() + "/LOG");
  // 15 days before 3 January 2027 is 19 December 2026: DRV1219.LOG.
  WriteAll(LogFile("DRV1219.LOG"), "x");
  WriteAll(LogFile("DRV1220.LOG"), "x");  // 14 days: kept
  DelLogFilesOlderThan = 14;
  TLogger* L = TLogger::Create("DRV.LOG", lfDaily);
  EXPECT_EQ(L->GetFileName(), LogFile("DRV0103.LOG"));
  L->Free();
  EXPECT_FALSE(FileSys::FileExists(LogFile("DRV1219.LOG")));
  EXPECT_TRUE(FileSys::FileExists(LogFile("DRV1220.LOG")));
}

// Case does not matter and the fourth character may be anything or absent. A fifth character, an
// extension or a directory makes it an ordinary file name.
TEST_F(LoguTest, DeviceNames) {
  const std::pair<const char*, bool> Cases[] = {
      {"COM1", true},      {"com2", true},     {"COM", true},       {"COMX", true},   {"COM12", false},
      {"COM1.LOG", false}, {"dir/COM1", false}, {"C:\\COM1", false}, {"LPT1", false}, {"CO1", false},
  };
  for (const auto& [Name, Device] : Cases) EXPECT_EQ(IsDeviceName(Name), Device) << Name;
}

// The pseudo-terminal a device name is mapped to in the device test.
std::string PtyName;
// The seam takes a plain function pointer, so the terminal's name reaches it through a global; the
// requested name is ignored.
std::string PtyDevice(std::string_view) { return PtyName; }

// A pseudo-terminal stands in for the serial port: the logger writes to the slave side and the
// test reads the bytes from the master side.
TEST_F(LoguTest, AComNameWritesToTheDeviceUnchanged) {
  const int Master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(Master, 0);
  ASSERT_EQ(::grantpt(Master), 0);
  ASSERT_EQ(::unlockpt(Master), 0);
  PtyName = ::ptsname(Master);
  // The test keeps its own slave descriptor open until the end. Otherwise the logger's close would
  // be the last one, and on Linux reading the master can then fail.
  const int Slave = ::open(PtyName.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(Slave, 0);
  termios T{};
  ASSERT_EQ(::tcgetattr(Slave, &T), 0);
  ::cfmakeraw(&T);
  // Raw mode turns off output processing, which could otherwise expand each LF to CR LF and spoil
  // the byte comparison.
  ASSERT_EQ(::tcsetattr(Slave, TCSANOW, &T), 0);

  SetLogDeviceProc(&PtyDevice);
  TLogger* L = nullptr;
  ASSERT_EQ(LogInit(1, LibraryLogFlags, "COM2", L), lrOK);
  // The logger reports the name it was given, not the path the seam mapped it to.
  EXPECT_EQ(L->GetFileName(), "COM2");
  LogEvent(L, evPA, 0, "byte");
  LogDone(L);
  EXPECT_FALSE(FileSys::FileExists(LogFile("COM2.LOG")));
  EXPECT_FALSE(FileSys::FileExists(LogFile("COM2")));

  std::string Got;
  const std::string Want = Started + "143015 56789  PA byte\r\n" + Ended;
  char Buf[512];
  pollfd P{Master, POLLIN, 0};
  // The bytes may arrive in several pieces. The two-second limit on each wait ends the loop when
  // something is missing, so the test fails in the comparison instead of hanging.
  while (Got.size() < Want.size() && ::poll(&P, 1, 2000) > 0) {
    const ssize_t N = ::read(Master, Buf, sizeof Buf);
    if (N <= 0) break;
    Got.append(Buf, static_cast<std::size_t>(N));
  }
  EXPECT_EQ(Got, Want);
  ::close(Slave);
  ::close(Master);
}

TEST_F(LoguTest, RegistryResultCodes) {
  TLogger* L = nullptr;
  // 5 is the first index out of range; nothing is made or registered.
  EXPECT_EQ(LogInit(5, 0, "a.LOG", L), lrBadIndex);
  EXPECT_EQ(L, nullptr);
  EXPECT_EQ(LogCount(), 0);
  ASSERT_EQ(LogInit(4, LibraryLogFlags, "a.LOG", L), lrOK);
  EXPECT_EQ(LogCount(), 1);

  // A logger made outside the registry is not touched by the registry functions.
  TLogger* Outside = TLogger::Create(Tmp.File("outside.LOG"), 0);
  const std::string Before = ReadAll(Tmp.File("outside.LOG"));
  EXPECT_EQ(LogEvent(Outside, 0, 0, "no"), lrNotRegistered);
  EXPECT_EQ(LogLog(Outside, "no"), lrNotRegistered);
  EXPECT_EQ(LogFlush(Outside), lrNotRegistered);
  EXPECT_EQ(LogSetProp(Outside, lpFlush, nullptr), lrNotRegistered);
  // LogDone takes the pointer by reference and clears it on success. The copy shows that a refused
  // call leaves it alone, and Outside stays usable for Free.
  TLogger* Copy = Outside;
  EXPECT_EQ(LogDone(Copy), lrNotRegistered);
  EXPECT_EQ(Copy, Outside);
  // An unchanged file proves that none of the refused calls wrote a line.
  EXPECT_EQ(ReadAll(Tmp.File("outside.LOG")), Before);
  Outside->Free();

  const bool On = true, Off = false;
  EXPECT_EQ(LogSetProp(L, lpFlushAlways, &On), lrOK);
  EXPECT_TRUE(L->GetFlags() & lfFlush);
  EXPECT_EQ(LogSetProp(L, lpFlushAlways, &Off), lrOK);
  EXPECT_FALSE(L->GetFlags() & lfFlush);
  EXPECT_EQ(LogSetProp(L, lpFlush, nullptr), lrOK);
  EXPECT_EQ(LogSetProp(L, 9, nullptr), lrCannotSet);
  // The failure code stays in the logger until it is cleared, and SetProp returns that stored
  // code, so it has to be reset before further checks.
  EXPECT_EQ(L->GetResult(), lrCannotSet);
  L->ClearResult();
  EXPECT_EQ(L->GetResult(), 0);
  EXPECT_EQ(LogFlush(L), lrOK);
  int32_t V = 0;
  EXPECT_EQ(LogGetProp(L, 1, &V), lrCannotRead);
  EXPECT_EQ(LogGetIntProp(L, 1, V), lrCannotRead);
  EXPECT_EQ(LogsInit(), 0);
  EXPECT_EQ(LogsDone(), 0);
  EXPECT_TRUE(LogsInstalled());
  EXPECT_EQ(LogsSetProperty(1, &V), lrCannotSet);
  EXPECT_EQ(LogsGetProperty(1, &V), lrCannotRead);

  TLogger* Second = nullptr;
  ASSERT_EQ(LogInit(0, 0, "b.LOG", Second), lrOK);
  EXPECT_EQ(LogCount(), 2);
  // Removing the older logger must not disturb the newer one, which still accepts a line below.
  EXPECT_EQ(LogDone(L), lrOK);
  EXPECT_EQ(LogLog(Second, "still here"), lrOK);
  EXPECT_EQ(LogDone(Second), lrOK);
  EXPECT_EQ(LogCount(), 0);
  // Second is already nullptr here, which counts as not registered.
  EXPECT_EQ(LogDone(Second), lrNotRegistered);
}

// Tells the two kinds of failure apart: a refusal by Iou becomes result code 8, while a file that
// cannot be opened raises an exception through LogInit. Both leave the pointer null and the
// registry empty.
TEST_F(LoguTest, LogInitGivesEightWhenIouHasNoFreeHandleAndPassesFileErrors) {
  std::vector<int32_t> Held;
  // Takes handles until Iou refuses one, so the test does not depend on how many there are.
  for (;;) {
    const std::string Name = Tmp.File("filler" + std::to_string(Held.size()));
    WriteAll(Name, "");
    int32_t H = 0;
    if (Iou::IOInit(Name, Iou::ioOpenRead, H) != Iou::ioOK) break;
    Held.push_back(H);
  }
  TLogger* L = nullptr;
  EXPECT_EQ(LogInit(0, LibraryLogFlags, "full.LOG", L), lrCreateFailed);
  EXPECT_EQ(L, nullptr);
  EXPECT_EQ(LogCount(), 0);
  // The handles go back before the next case, which needs a free one to get as far as opening the
  // file.
  for (int32_t& H : Held) Iou::IODone(H);

  // Missing directories are created for the log directory only, not for a path given in the file
  // name.
  EXPECT_ANY_THROW(LogInit(0, LibraryLogFlags, Tmp.File("no/such/dir/x.LOG"), L));
  EXPECT_EQ(L, nullptr);
  EXPECT_EQ(LogCount(), 0);
}

TEST_F(LoguTest, LogDirIsSettledOnceAndFallsBackWhenItCannotBeMade) {
  // A plain file cannot hold a subdirectory, so the last case below fails to create its directory
  // and falls back to the default.
  WriteAll(Tmp.File("plainfile"), "");
  struct TCase {
    std::string Setting;
    std::string Settled;
  } Cases[] = {
      {"LOG\\", Tmp.Path() + "/LOG/"},
      {Tmp.File("mine"), Tmp.File("mine") + "/"},
      {Tmp.Path() + "/deep/er\\", Tmp.Path() + "/deep/er\\"},
      {Tmp.File("plainfile") + "/sub/", Tmp.Path() + "/LOG/"},
  };
  // A closing backslash already counts as a separator, so "er\" gets nothing added, whereas "mine"
  // gets a slash.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Setting);
    // LoguStop lets the directory be settled again but also resets LogDir, so it has to come
    // before the assignment.
    LoguStop();
    LogDir = C.Setting;
    TLogger* L = TLogger::Create("x.LOG", 0);
    EXPECT_EQ(LogDir.Str(), C.Settled);
    EXPECT_TRUE(FileSys::DirectoryExists(C.Settled));
    EXPECT_EQ(L->GetFileName(), C.Settled + "x.LOG");
    LogDir = Tmp.File("other");  // settled once: a later value is taken as it is
    TLogger* M = TLogger::Create("y.LOG", 0);
    // The late value gets no separator, so directory and name simply run together: "other" +
    // "y.LOG".
    EXPECT_EQ(M->GetFileName(), Tmp.File("othery.LOG"));
    M->Free();
    L->Free();
  }
}

TEST_F(LoguTest, PacketLogExistsOnlyWithItsSetting) {
  // The setting is off, so no logger is made, and the text logged next is dropped without creating
  // a file.
  PacketLogInit();
  EXPECT_EQ(PacketLog(), nullptr);
  PacketLogLog("dropped");
  EXPECT_FALSE(FileSys::FileExists(LogFile("PACKET.LOG")));

  UsePacketLogFile = true;
  PacketLogInit();
  ASSERT_NE(PacketLog(), nullptr);
  PacketLogInit();  // once
  // The second call made no further logger; the single opening line in the file below confirms it.
  EXPECT_EQ(LogCount(), 1);
  PacketLogLog("frame");
  PacketLogDone();
  EXPECT_EQ(PacketLog(), nullptr);
  EXPECT_EQ(LogCount(), 0);
  EXPECT_EQ(ReadAll(LogFile("PACKET.LOG")), Started + "143015 56789     frame\r\n" + Ended);
}

TEST_F(LoguTest, SettingsReachTheLoggersMadeAfterThem) {
  FlushAlways = true;
  TLogger* L = TLogger::Create(Tmp.File("f.LOG"), 0);
  // Flags 0 plus the setting give exactly lfFlush, and the lines therefore have no prefix.
  EXPECT_EQ(L->GetFlags(), lfFlush);
  L->Log("flushed");
  L->Free();
  EXPECT_EQ(ReadAll(Tmp.File("f.LOG")),
            "*** 20261219 143015 logging started. ***\r\nflushed\r\n*** 20261219 143015 logging ended.   ***\r\n");
}

TEST_F(LoguTest, LogRegisterReadsAndWritesTheLogSection) {
  const std::string Ini = Tmp.File("LAB.INI");
  WriteAll(Ini,
           "[Log]\r\n"
           "flushalways=1\r\n"
           "OverwriteLogFiles=1\r\n"
           "DelLogFilesOlderThan=-1\r\n"
           "LogDir=" + Tmp.File("logs") + "\r\n"
           "UsePacketLogFile=7\r\n");  // not a Boolean: left as it is
  // The variables must be registered before ConfigInit, which reads the file into them.
  LogRegister();
  Confu::ConfigInit(Ini);
  EXPECT_TRUE(FlushAlways);
  EXPECT_TRUE(OverwriteLogFiles);
  EXPECT_FALSE(UsePacketLogFile);
  // The configuration reads and writes only the low 16 bits, so only those are compared; -1 is
  // stored there as 0xFFFF and written back as -1.
  EXPECT_EQ(DelLogFilesOlderThan & 0xFFFF, 0xFFFF);
  EXPECT_EQ(LogDir.Str(), Tmp.File("logs"));
  // Making a logger settles LogDir, which is why the written file shows the directory with a
  // trailing slash.
  TLogger* L = TLogger::Create("a.LOG", 0);
  EXPECT_EQ(L->GetFileName(), Tmp.File("logs") + "/a.LOG");
  EXPECT_EQ(L->GetFlags(), lfFlush | lfOverwrite);
  L->Free();
  Confu::ConfigDone();
  const std::string Written = ReadAll(Ini);
  Confu::ConfuStop();
  // Keys found in the file keep their places and take the registered spelling; the missing ones
  // follow in registration order with their current values.
  EXPECT_EQ(Written,
            "[Log]\r\n"
            "FlushAlways=1\r\n"  // the key as registered
            "OverwriteLogFiles=1\r\n"
            "DelLogFilesOlderThan=-1\r\n"
            "LogDir=" + Tmp.File("logs") + "/\r\n"  // the settled directory
            "UsePacketLogFile=0\r\n"
            "PortLogging=0\r\n"
            "AllocPortlogSize=4000\r\n"
            "ShowPortLogProgress=0\r\n"
            "UseDrvLog=0\r\n"
            "UseSysLog=0\r\n"
            "RTKernelWindow=0\r\n"
            "PacketLogToSysLog=1\r\n");
}

// Without an existing file every key is written with its initial value. No logger is made here, so
// LogDir is still the unsettled "LOG\".
TEST_F(LoguTest, LogRegisterWritesAFreshLogSectionInRegistrationOrder) {
  const std::string Ini = Tmp.File("LAB.INI");
  LogRegister();
  Confu::ConfigInit(Ini);
  Confu::ConfigDone();
  const std::string Written = ReadAll(Ini);
  Confu::ConfuStop();
  EXPECT_EQ(Written,
            " \r\n[Log]\r\n"
            "PortLogging=0\r\n"
            "AllocPortlogSize=4000\r\n"
            "ShowPortLogProgress=0\r\n"
            "UseDrvLog=0\r\n"
            "UseSysLog=0\r\n"
            "RTKernelWindow=0\r\n"
            "FlushAlways=0\r\n"
            "OverwriteLogFiles=0\r\n"
            "PacketLogToSysLog=1\r\n"
            "UsePacketLogFile=0\r\n"
            "DelLogFilesOlderThan=14\r\n"
            "LogDir=LOG\\\r\n");
}

}  // namespace
}  // namespace vexa::Logu
