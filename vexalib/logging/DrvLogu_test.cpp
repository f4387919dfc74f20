/*
 * Checks the driver log from creation to the bytes in its file, and the ordinals of the driver
 * events. The fixture redirects the module name to a temporary directory and fixes both time
 * sources, so the expected text can be written out exactly.
 */
#include "vexalib/logging/DrvLogu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "vexalib/logging/Logu.h"
#include "vexalib/logging/Timer.h"
#include "vexalib/logging/VXDrvTyp.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Dateu.h"

namespace vexa::DrvLogu {
namespace {

namespace FS = vexa::FileSys;

using vexa::TestTemp::ReadAll;

// The last five digits, 00042, appear in the prefix of each expected line.
uint32_t FixedMs() { return 4200042u; }
void FixedDate(Dateu::TDateTimeObject& Now) { Now.SetDateTimeString("20261219143015"); }

class DrvLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldModule = FS::GetModuleFileName();
    // The log directory is derived from the module name, so LOG/DRV.LOG lands in the temporary
    // directory.
    FS::SetModuleFileName(Tmp.File("lab"));
    Timer::SetMsTimeSource(&FixedMs);
    Logu::SetLogNowProc(&FixedDate);
  }
  void TearDown() override {
    // The logs are stopped while the fixed time sources and the temporary module name still apply;
    // only then are the old ones put back.
    DrvLogStop();
    Logu::LoguStop();
    Logu::SetLogNowProc(nullptr);
    Timer::SetMsTimeSource(nullptr);
    FS::SetModuleFileName(FOldModule);
  }

  TestTemp::TTempDir Tmp{"drvlog"};

 private:
  std::string FOldModule;
};

TEST_F(DrvLogTest, NoDriverLogUnlessUseDrvLog) {
  EXPECT_EQ(DrvLogInit(), 0);
  EXPECT_EQ(DriverLog(), nullptr);
  // Without a logger both calls must do nothing, and no file may appear.
  DrvLog("dropped");
  DrvLogDone();
  EXPECT_FALSE(FS::FileExists(Tmp.File("LOG/DRV.LOG")));
}

TEST_F(DrvLogTest, DriverLogWritesDrvLogInTheLogDirectory) {
  UseDrvLog = true;
  ASSERT_EQ(DrvLogInit(), 0);
  Logu::TLogger* First = DriverLog();
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(DrvLogInit(), 0);  // one driver log only
  EXPECT_EQ(DriverLog(), First);
  EXPECT_EQ(Logu::LogCount(), 1);
  DrvLog("open");
  DrvLogDone();
  EXPECT_EQ(DriverLog(), nullptr);
  EXPECT_EQ(Logu::LogCount(), 0);
  // 143015 is the time part of the fixed date 20261219143015.
  const std::string P = "143015 00042     ";
  EXPECT_EQ(ReadAll(Tmp.File("LOG/DRV.LOG")), P + "*** 20261219 143015 logging started. ***\r\n" + P + "open\r\n" + P +
                                                   "*** 20261219 143015 logging ended.   ***\r\n");
}

TEST(VXDrvTypTest, DriverEventOrdinals) {
  using namespace VXDrvTyp;
  EXPECT_EQ(deMessageOpen, 0);
  EXPECT_EQ(deMessageCreate, 4);
  EXPECT_EQ(deFilterAdd, 8);
  EXPECT_EQ(deMessageTailCreate, 11);
  // The null pointer only carries the enumeration's type; 12 matches the last ordinal, 11.
  EXPECT_EQ(vxEnumCount(static_cast<TVXDriverEventID*>(nullptr)), 12);
}

}  // namespace
}  // namespace vexa::DrvLogu
