/*
 * Checks the port logs by comparing the files they write with exact expected text. The fixture
 * replaces the millisecond counter and the loggers' clock and sends the files to a temporary
 * directory, so times and paths are known. A typical test sets PortLogging, calls PortLogInit,
 * adds bytes at chosen times, and calls PortLogDone before it reads the table, which is not
 * written earlier.
 */
#include "vexalib/logging/PortLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "vexalib/config/Confu.h"
#include "vexalib/logging/DrvLogu.h"
#include "vexalib/logging/Logu.h"
#include "vexalib/logging/Timer.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Dateu.h"

namespace vexa::PortLog {
namespace {

namespace FS = vexa::FileSys;

using vexa::TestTemp::ReadAll;

// The time source is a plain function pointer that carries no state, so the time it returns has to
// be a global.
uint32_t GNow = 0;
uint32_t FixedMs() { return GNow; }
void FixedDate(Dateu::TDateTimeObject& Now) { Now.SetDateTimeString("20261219143015"); }

// The executable lives in a fresh directory, so the settled log directory is its LOG/;
// the millisecond counter reads GNow and the loggers' clock 2026-12-19 14:30:15.
class PortLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldModule = FS::GetModuleFileName();
    FS::SetModuleFileName(Tmp.File("lab"));
    Timer::SetMsTimeSource(&FixedMs);
    Logu::SetLogNowProc(&FixedDate);
    GNow = 1000;
  }
  void TearDown() override {
    // The port logs end first, while the fixed clocks and the log directory are still in place,
    // because ending them can still write a table and a closing line.
    PortLogStop();
    DrvLogu::DrvLogStop();
    Logu::LoguStop();
    Confu::ConfuStop();
    Logu::SetLogNowProc(nullptr);
    Timer::SetMsTimeSource(nullptr);
    FS::SetModuleFileName(FOldModule);
  }
  void Add(uint32_t Time, char Kind, uint8_t Data, uint8_t Port = 1) {
    // Set before the byte is added, because the ring reads the counter itself inside AddRecord.
    GNow = Time;
    PortLogAddRecord(Port, Kind, Data);
  }
  std::string MemFile() const { return Tmp.File("LOG/PORTMEM.LOG"); }

  TestTemp::TTempDir Tmp{"portlog"};

 private:
  std::string FOldModule;
};

TEST(PortLogRecordTextTest, ColumnsOfOneByte) {
  EXPECT_EQ(PortLogRecordText(1, 'g', 65), " 1  g  65  A  $41");
  // The port is not padded, so a two-digit port moves the later columns by one; 10 is below 32 and
  // shows as ".".
  EXPECT_EQ(PortLogRecordText(12, 'p', 10), " 12  p  10  .  $0A");
  EXPECT_EQ(PortLogRecordText(0, 'd', 255), " 0  d 255  \xFF  $FF");
  EXPECT_EQ(PortLogRecordText(3, 'i', 5), " 3  i   5  .  $05");
}

TEST_F(PortLogTest, TableOfSentThenReceivedBytes) {
  PortLogging = 1;
  ASSERT_TRUE(PortLogInit());
  Add(1000, 'p', 'A');
  Add(1010, 'p', 'B');
  Add(1025, 'g', 10);
  Add(1100, 'g', 200);
  EXPECT_FALSE(FS::FileExists(MemFile()));
  PortLogDone();
  EXPECT_FALSE(PortLogIsOn());
  // Times count from the first byte, so 1025 shows as 25 and the duration is 1100 - 1000 = 100.
  // The Count column runs separately for 'p' and 'g'.
  EXPECT_EQ(ReadAll(MemFile()),
            " Received : 2  Sent : 2    Duration: 100\r\n"
            " Time  Count COM ? Dec Chr Hex\r\n"
            "\r\n"
            "     0     1  1  p  65  A  $41\r\n"
            "    10     2  1  p  66  B  $42\r\n"
            "\r\n"
            "    25     1  1  g  10  .  $0A\r\n"
            "   100     2  1  g 200  \xC8  $C8\r\n");
}

TEST_F(PortLogTest, KindsShareCountersAndBlankLinesAsGiven) {
  PortLogging = 1;
  ASSERT_TRUE(PortLogInit());
  Add(1000, 'i', 1, 2);
  Add(1001, 'g', 2, 2);  // no empty line between "i" and "g"
  Add(1002, 'd', 3, 2);
  Add(1003, 'x', 4, 2);  // a kind of its own: "?", counted with "i" and "d"
  Add(1004, 'g', 5, 2);
  PortLogDone();
  // 'i', 'd' and 'x' share one counter and get 1, 2 and 3, while 'g' runs 1, 2 on its own. Only
  // 'g' adds to the totals here, hence 2 received and 0 sent.
  EXPECT_EQ(ReadAll(MemFile()),
            " Received : 2  Sent : 0    Duration: 4\r\n"
            " Time  Count COM ? Dec Chr Hex\r\n"
            "\r\n"
            "     0     1  2  i   1  .  $01\r\n"
            "     1     1  2  g   2  .  $02\r\n"
            "\r\n"
            "     2     2  2  d   3  .  $03\r\n"
            "\r\n"
            "     3     3  2  ?   4  .  $04\r\n"
            "\r\n"
            "     4     2  2  g   5  .  $05\r\n");
}

TEST_F(PortLogTest, FullRingListsTheNewestRecordsFromTheOldest) {
  PortLogging = 1;
  ASSERT_TRUE(PortLogInit());
  // The initial 4000 bytes divided by 8 a record.
  ASSERT_EQ(MemoryPortLog()->Capacity(), 500);
  // The 501st byte wraps the ring and overwrites the first, whose value was 0.
  for (uint32_t i = 0; i < 501; ++i) Add(1000 + i, 'g', static_cast<uint8_t>(i));
  EXPECT_TRUE(MemoryPortLog()->Wrapped());
  EXPECT_EQ(MemoryPortLog()->Records(), 1);
  PortLogDone();
  const std::string Table = ReadAll(MemFile());
  std::vector<std::string> Lines;
  std::istringstream in(Table);
  for (std::string L; std::getline(in, L);) Lines.push_back(L);
  // Two heading lines, one empty line and 500 rows. getline removes only the LF, so the expected
  // lines below end in CR.
  ASSERT_EQ(Lines.size(), 503u);
  EXPECT_EQ(Lines[0], " Received : 501  Sent : 0    Duration: 500\r");
  // The row's time is 1, not 0: times still count from the first byte although its record is gone.
  // The Count column starts at 1 because it numbers the listed rows.
  EXPECT_EQ(Lines[3], "     1     1  1  g   1  .  $01\r");       // the second byte
  // The last value is 500 cut to a byte: 500 - 256 = 244, or $F4.
  EXPECT_EQ(Lines[502], "   500   500  1  g 244  \xF4  $F4\r");  // the last
}

TEST_F(PortLogTest, RecordCountFromTheSettingIsCutTo8000AndNeedsOne) {
  // The sizes sit around the limits of the division by 8: 15 gives 1 and 7 gives 0, so no ring;
  // 64008 gives 8001, cut to 8000. 524288 gives 65536, which would be 0 if it were cut to 16 bits
  // first.
  const std::vector<std::pair<int32_t, std::optional<int>>> Cases = {
      {4000, 500}, {8, 1}, {15, 1}, {64000, 8000}, {64007, 8000},
      {64008, 8000}, {100000, 8000}, {524288, 8000}, {2147483647, 8000},
      {7, std::nullopt}, {4, std::nullopt}, {0, std::nullopt}, {-8, std::nullopt},
  };
  PortLogging = 1;
  for (const auto& [Size, Capacity] : Cases) {
    AllocPortlogSize = Size;
    EXPECT_EQ(PortLogInit(), Capacity.has_value()) << Size;
    if (Capacity) {
      ASSERT_NE(MemoryPortLog(), nullptr);
      EXPECT_EQ(MemoryPortLog()->Capacity(), *Capacity) << Size;
    } else {
      EXPECT_EQ(MemoryPortLog(), nullptr) << Size;
      PortLogAddRecord(1, 'g', 1);  // dropped
    }
    // Needed in each round: PortLogInit keeps an existing ring, so the next size would otherwise
    // have no effect.
    PortLogDone();
  }
  EXPECT_FALSE(FS::FileExists(MemFile()));  // no record was ever added to a ring
}

TEST_F(PortLogTest, DirectCreationCutsTo8000AndRefusesAnEmptyRing) {
  // Created without PortLogInit, so the cut seen here is the constructor's own.
  System::TOwned<TPortLog> Big(TPortLog::Create(Tmp.File("big.LOG"), 12500));
  EXPECT_EQ(Big->Capacity(), 8000);
  EXPECT_THROW(TPortLog::Create(Tmp.File("none.LOG"), 0), SysUtils::ERangeError);
  Big.reset();
  EXPECT_FALSE(FS::FileExists(Tmp.File("big.LOG")));  // nothing added: no table
}

TEST_F(PortLogTest, NothingWithoutPortLoggingAndTableSkippedWhenItCannotBeWritten) {
  EXPECT_FALSE(PortLogInit());
  EXPECT_FALSE(PortLogIsOn());
  System::TOwned<TPortLog> L(TPortLog::Create(Tmp.File("no/such/dir/T.LOG"), 10));
  // One record is needed to reach the write at all, since an empty ring returns before it.
  L->AddRecord(1, 'g', 1);
  EXPECT_NO_THROW(L.reset());
  EXPECT_FALSE(FS::DirectoryExists(Tmp.File("no")));
}

TEST_F(PortLogTest, FlushWritesTheTableAndStartsAgain) {
  PortLogging = 1;
  ASSERT_TRUE(PortLogInit());
  Add(2000, 'p', 1);
  Add(2005, 'g', 2);
  EXPECT_TRUE(PortLogFlush());
  // 40 characters are exactly the heading line with its CR LF.
  EXPECT_EQ(ReadAll(MemFile()).substr(0, 40), " Received : 1  Sent : 1    Duration: 5\r\n");
  Add(3000, 'g', 3);
  PortLogDone();
  // The second ring knows nothing of the first: one byte received, none sent, and time 0 at 3000.
  EXPECT_EQ(ReadAll(MemFile()),
            " Received : 1  Sent : 0    Duration: 0\r\n"
            " Time  Count COM ? Dec Chr Hex\r\n"
            "\r\n"
            "     0     1  1  g   3  .  $03\r\n");
}

TEST_F(PortLogTest, StreamPortLogWritesEachByteAsItComes) {
  // Bit values 1 and 2 together: both logs run and each gets every byte.
  PortLogging = 3;
  GNow = 123456789;
  ASSERT_TRUE(PortLogInit());
  ASSERT_NE(StreamPortLog(), nullptr);
  EXPECT_EQ(StreamPortLog()->GetFileName(), Tmp.File("LOG/PORT.LOG"));
  PortLogAddRecord(1, 'g', 65);
  PortLogAddRecord(1, 'g', 66);
  PortLogAddRecord(2, 'g', 67);  // another port: an empty line first
  PortLogAddRecord(2, 'p', 10);
  // The prefix is the fixed clock time and the last five digits of GNow, 123456789.
  const std::string Prefix = "143015 56789 ";
  // The first byte also gets an empty line before it, because its kind 'g' differs from the
  // initial ' '. The last one comes from the change from 'g' to 'p'.
  const std::string Expected = Prefix + "    *** 20261219 143015 logging started. ***\r\n" +  //
                               Prefix + "    \r\n" +                                           //
                               Prefix + " PA  1  g  65  A  $41\r\n" +                          //
                               Prefix + " PA  1  g  66  B  $42\r\n" +                          //
                               Prefix + "    \r\n" +                                           //
                               Prefix + " PA  2  g  67  C  $43\r\n" +                          //
                               Prefix + "    \r\n" +                                           //
                               Prefix + " PA  2  p  10  .  $0A\r\n";
  EXPECT_EQ(ReadAll(Tmp.File("LOG/PORT.LOG")), Expected);  // on disk before the log ends
  EXPECT_FALSE(FS::FileExists(MemFile()));
  PortLogDone();
  EXPECT_EQ(ReadAll(Tmp.File("LOG/PORT.LOG")),
            Expected + Prefix + "    *** 20261219 143015 logging ended.   ***\r\n");
  // The row has time 0 because GNow never moved, and count 1 because it is the first 'p'.
  EXPECT_NE(ReadAll(MemFile()).find("     0     1  2  p  10  .  $0A\r\n"), std::string::npos);
}

TEST_F(PortLogTest, SettingsAreRegisteredUnderLogAndReadByTheConfiguration) {
  PortLogRegister();
  DrvLogu::DrvLogRegister();
  std::vector<std::string> Names;
  // The used part of the table ends at the first entry without a name.
  for (int i = 0; i < Confu::MaxGlobals && !Confu::GlobalsArray[i].Name.Str().empty(); ++i)
    Names.push_back(Confu::GlobalsArray[i].Name.Str());
  ASSERT_FALSE(Names.empty());
  if (Names[0] == "[Environment]") Names.erase(Names.begin());  // the table's own first entry
  // "[Log]" stands once, ahead of its keys, though every registration names it; UseDrvLog joins
  // the same section.
  EXPECT_EQ(Names, (std::vector<std::string>{"[Log]", "PortLogging", "AllocPortlogSize", "ShowPortLogProgress",
                                             "UseDrvLog"}));
  // The unnamed stream is destroyed at the end of the statement, which closes the file before
  // ConfigInit reads it. The lower-case "portlogging" shows that keys match whatever their case.
  std::ofstream(Tmp.File("lab.INI"), std::ios::binary)
      << "[Log]\r\nportlogging=3\r\nAllocPortlogSize=800\r\nShowPortLogProgress=1\r\nUseDrvLog=1\r\n";
  Confu::ConfigInit(Tmp.File("lab.INI"));
  EXPECT_EQ(PortLogging, 3);
  EXPECT_EQ(AllocPortlogSize, 800);
  EXPECT_EQ(ShowPortLogProgress, 1);
  EXPECT_TRUE(DrvLogu::UseDrvLog);
  ASSERT_TRUE(PortLogInit());
  // The size read from the file reaches the ring: 800 / 8 = 100.
  EXPECT_EQ(MemoryPortLog()->Capacity(), 100);
}

}  // namespace
}  // namespace vexa::PortLog
