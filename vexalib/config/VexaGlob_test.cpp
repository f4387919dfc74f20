/*
 * Checks the stored settings from end to end: the exact text of a new file, reading a partial
 * file, the direction of copying in each mode, the building of directories, and start and stop.
 * The fixture moves the process into a temporary directory and starts the module, because
 * settings, configuration, current directory and decimal separator are all process-wide. Tests
 * then open a configuration, change variables or file text, call VexaConfigReadWrite and compare
 * variables, files and directories. Teardown undoes the shared state and fails a test that caused
 * a system error message.
 */
#include "vexalib/config/VexaGlob.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexalib/config/Confu.h"
#include "vexalib/config/Iou.h"
#include "vexalib/config/VexaType.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Msgu.h"

namespace {

using namespace vexa;
using namespace vexa::VexaGlob;

using vexa::TestTemp::ReadAll;

using vexa::TestTemp::WriteAll;

// Each test runs in a fresh current directory; the settings, the configuration and the
// module file name are put back afterwards.
class VexaGlobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both are recorded before anything changes, so TearDown can restore them.
    SavedDir = FileSys::GetCurrentDir();
    SavedModule = FileSys::GetModuleFileName();
    // Relative working directories such as "DATA/" now land in the temporary directory instead of
    // wherever the tests were launched.
    ASSERT_TRUE(FileSys::SetCurrentDir(Tmp.Path()));
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([this](const std::string& T) { Errors.push_back(T); }));
    VexaGlobStart();
  }
  void TearDown() override {
    Confu::ConfuStop();
    Iou::IOStop();
    VexaGlobStop();
    // Removed only after the three stops, so that messages they raise are still collected in
    // Errors.
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
    FileSys::SetModuleFileName(SavedModule);
    // Leaves the temporary directory before the Tmp member is destroyed.
    FileSys::SetCurrentDir(SavedDir);
    // The message part is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(Errors.empty()) << Errors.front();
  }
  std::string P(const std::string& Name) const { return Tmp.File(Name); }

  TestTemp::TTempDir Tmp{"vexaglob"};
  std::vector<std::string> Errors;
  std::string SavedDir, SavedModule;
};

TEST_F(VexaGlobTest, AFreshFileHoldsEveryStoredSettingInTableOrder) {
  Confu::ConfigInit(P("WORK.INI"));
  VexaConfigReadWrite(1);
  // The configuration is closed before the file is examined; a mode 1 write by itself does not ask
  // for a flush.
  Confu::ConfigDone();
  // The two 21-character keys are cut to 20.
  // The layout is the configuration's: a blank line in front of each section header.
  EXPECT_EQ(ReadAll(P("WORK.INI")),
            " \r\n[Devices]\r\n"
            "DefPortName=COM2\r\n"
            "DevMode=3\r\n"  // the working copy dmUnspecified, copied by mode 1
            "UVDetAddr=3\r\n"
            "MaxVXAddr=10\r\n"
            "AutoConfigDriver=1\r\n"
            "VexaPointTimeInterva= 4.00000000000000E+0001\r\n"
            " \r\n[Spectra]\r\n"
            "FilterType=0\r\n"
            "AvgPointCount=5\r\n"
            "Filter1= 5.00000000000000E-0001\r\n"
            "IniDataDir=DATA\\\r\n"
            "IniTemplateDir=Templates\\\r\n"
            "IniMethodDir=DATA\\Methods\\\r\n"
            "IniSequenceDir=DATA\\Sequences\\\r\n"
            "IniPrgDir=DATA\\Programs\\\r\n"
            "MinX= 0.00000000000000E+0000\r\n"
            "MaxX= 2.00000000000000E+0001\r\n"
            "MinY=-1.00000001490116E-0001\r\n"  // the 4-byte -0.1
            "MaxY= 2.00000000000000E+0000\r\n"
            "DefaultAnal=DEFAULT.VXT\r\n"
            "MaxSpectrumFormCount=4\r\n"
            " \r\n[Environment]\r\n"
            "ToolsAllowed=0\r\n"
            "DebugToolsAllowed=0\r\n"
            "TestAllowed=0\r\n"
            "UserMode=1\r\n"
            "DefaultApplication=None\r\n"
            "AAAAutoAssignDefName=1\r\n");
}

TEST_F(VexaGlobTest, ReadingSetsStoredValuesAndWorkingCopiesAndKeepsWhatIsAbsent) {
  // The file is partial on purpose: MaxVXAddr and MaxX are missing, TestAllowed is out of range,
  // and the two long keys appear in their cut form.
  WriteAll(P("WORK.INI"),
           "[Devices]\r\nDefPortName=COM7\r\nDevMode=2\r\nUVDetAddr=12\r\nAutoConfigDriver=0\r\n"
           "VexaPointTimeInterva=12.5\r\n\r\n"
           "[Spectra]\r\nFilterType=2\r\nAvgPointCount=9\r\nFilter1=0.25\r\nMinY=-1.5\r\n"
           "IniMethodDir=Meth\\\r\n\r\n"
           "[Environment]\r\nUserMode=0\r\nTestAllowed=7\r\nAAAAutoAssignDefName=0\r\n");
  Confu::ConfigInit(P("WORK.INI"));
  VexaConfigReadWrite(0);
  EXPECT_EQ(DefPortName, "COM7");
  EXPECT_EQ(CurPortName, "COM7");
  EXPECT_EQ(DefDeviceMode, VexaType::dmExtDev);
  EXPECT_EQ(CurDeviceMode, VexaType::dmExtDev);
  EXPECT_EQ(CurUVDetAddr, 12);
  EXPECT_EQ(MaxVXAddr, 10);  // absent: unchanged
  EXPECT_FALSE(AutoConfigDriver);
  // Values such as 12.5, 0.25 and -1.5 are exact in binary, so float results can be compared with
  // plain equality.
  EXPECT_EQ(VexaPointTimeInterval, 12.5f);
  EXPECT_EQ(CurFilterPars.FilterType, VexaType::ftFilter1);
  EXPECT_EQ(CurFilterPars.AvgPointCount, 9);
  EXPECT_EQ(CurFilterPars.Filter1, 0.25f);
  EXPECT_EQ(CurUserViewLimit.MinY, -1.5f);
  // MinY was read from the same record, but MaxX is absent from the file and keeps its initial 20.
  EXPECT_EQ(CurUserViewLimit.MaxX, 20.0f);
  EXPECT_EQ(VXObju::UserMode, VXRecTyp::umSysop);
  EXPECT_FALSE(TestAllowed);  // 7 is no Boolean: unchanged
  EXPECT_FALSE(AAAAutoAssignDefNames);
  EXPECT_EQ(IniMethodDir, "Meth\\");
  // The root is the directory of WORK.INI, and the configured "Meth\" is joined to it with its
  // separator converted.
  EXPECT_EQ(MethodDir, Tmp.Path() + "/Meth/");
  EXPECT_EQ(OSVersion.dwOSVersionInfoSize, 148u);
  EXPECT_EQ(OSVersion.dwPlatformId, VexaType::VER_PLATFORM_POSIX);

  // Written back, the cut keys are found again: each line once, with the value read.
  VexaConfigReadWrite(1);
  Confu::ConfigDone();
  const std::string file = ReadAll(P("WORK.INI"));
  for (const char* line : {"VexaPointTimeInterva= 1.25000000000000E+0001\r\n", "AAAAutoAssignDefName=0\r\n",
                           "DevMode=2\r\n", "IniMethodDir=Meth\\\r\n"}) {
    const std::size_t at = file.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    // A second hit would mean that writing had appended the key again instead of replacing its
    // line. If the first search fails, at + 1 wraps to 0 and this one finds nothing either, so
    // only the first check reports it.
    EXPECT_EQ(file.find(line, at + 1), std::string::npos) << line;
  }
  // The full 21-character key must not appear beside its 20-character form.
  EXPECT_EQ(file.find("VexaPointTimeInterval"), std::string::npos);
}

TEST_F(VexaGlobTest, WritingStoresTheWorkingValuesAndMode2FlushesWithoutCopying) {
  Confu::ConfigInit(P("WORK.INI"));
  // Only working copies are changed here; the checks after the write show that mode 1 carried them
  // into the Def variables.
  CurPortName = "COM1";
  CurFilterPars.AvgPointCount = 11;
  VexaConfigReadWrite(1);
  EXPECT_EQ(DefPortName, "COM1");
  EXPECT_EQ(DefAvgPointCount, 11);
  // Mode 2 does not copy, so COM9 must reach neither the file nor DefPortName.
  CurPortName = "COM9";
  VexaConfigReadWrite(2);  // on disk now, with the stored value, not the working one
  // Read while the configuration is still open, which is what proves the flush.
  const std::string onDisk = ReadAll(P("WORK.INI"));
  EXPECT_NE(onDisk.find("[Devices]\r\nDefPortName=COM1\r\n"), std::string::npos) << onDisk;
  EXPECT_NE(onDisk.find("AvgPointCount=11\r\n"), std::string::npos);
  EXPECT_EQ(DefPortName, "COM1");
  Confu::ConfigDone();
}

TEST_F(VexaGlobTest, DirectoriesAreBuiltUnderTheConfigurationsDirectoryAndCreated) {
  // The read creates the working directories but not the root above them, so lab has to exist
  // first.
  FileSys::CreateDir(P("lab"));
  Confu::ConfigInit(P("lab/WORK.INI"));
  VexaConfigReadWrite(0);
  EXPECT_EQ(RootUsrDir, P("lab"));
  EXPECT_EQ(DataDir, P("lab/DATA/"));
  EXPECT_EQ(TemplateDir, P("lab/Templates/"));
  EXPECT_EQ(MethodDir, P("lab/DATA/Methods/"));
  EXPECT_EQ(SequenceDir, P("lab/DATA/Sequences/"));
  EXPECT_EQ(PrgDir, P("lab/DATA/Programs/"));
  for (const char* d : {"lab/DATA", "lab/Templates", "lab/DATA/Methods", "lab/DATA/Sequences", "lab/DATA/Programs"})
    EXPECT_TRUE(FileSys::DirectoryExists(P(d))) << d;
  // The file keeps the names as the user writes them.
  VexaConfigReadWrite(1);
  Confu::ConfigDone();
  const std::string file = ReadAll(P("lab/WORK.INI"));
  // The built paths with '/' stay in memory; the file still has the backslash names from the Ini
  // variables.
  EXPECT_NE(file.find("IniDataDir=DATA\\\r\nIniTemplateDir=Templates\\\r\nIniMethodDir=DATA\\Methods\\\r\n"),
            std::string::npos) << file;
}

TEST_F(VexaGlobTest, WithoutAConfigurationNothingIsReadButTheDirectoriesAreMade) {
  // An empty file name gives an empty root, so the directories below come out relative.
  Confu::ConfigFileName = "";
  // No key is read, yet the Def values are still copied: COM5 reaches CurPortName.
  DefPortName = "COM5";
  VexaConfigReadWrite(0);
  EXPECT_EQ(CurPortName, "COM5");
  EXPECT_EQ(RootUsrDir, "");
  EXPECT_EQ(DataDir, "DATA/");
  EXPECT_EQ(MethodDir, "DATA/Methods/");
  EXPECT_TRUE(FileSys::DirectoryExists(P("DATA/Methods")));  // relative to the current directory
  EXPECT_TRUE(FileSys::DirectoryExists(P("Templates")));
  VexaConfigReadWrite(1);  // no configuration: nothing to write to, no error
}

TEST_F(VexaGlobTest, AbsoluteAndEmptyDirectoryNamesAndTheWindowsLayout) {
  struct TCase {
    const char* Root;
    const char* Dir;
    const char* Expected;
  };
  // A leading separator or a drive makes Dir absolute and Root is ignored, an empty Dir stays
  // empty whatever Root is, and a Root that already ends in '/' gains no second one.
  const TCase cases[] = {
      {"C:\\Lab", "DATA\\", "C:/Lab/DATA/"},
      {"C:\\Lab", "DATA\\Methods\\", "C:/Lab/DATA/Methods/"},
      {"C:\\Lab", "D:\\Data\\", "D:/Data/"},
      {"C:\\Lab", "\\Shared\\Templates\\", "/Shared/Templates/"},
      {"/lab", "/srv/data/", "/srv/data/"},
      {"/lab", "", ""},
      {"", "Templates\\", "Templates/"},
      {"/", "DATA\\", "/DATA/"},
  };
  for (const TCase& c : cases) EXPECT_EQ(WorkingDir(c.Root, c.Dir), c.Expected) << c.Root << " + " << c.Dir;

  // A Windows installation's file C:\Lab\WORK.INI with the initial names.
  Confu::ConfigFileName = "C:\\Lab\\WORK.INI";
  // Set directly because no configuration is open, so the read has no key that could replace it.
  IniTemplateDir = "\\Shared\\Templates\\";
  VexaConfigReadWrite(0);
  // RootUsrDir keeps its backslashes; only the directories built from it are converted.
  EXPECT_EQ(RootUsrDir, "C:\\Lab");
  EXPECT_EQ(DataDir, "C:/Lab/DATA/");
  EXPECT_EQ(MethodDir, "C:/Lab/DATA/Methods/");
  EXPECT_EQ(TemplateDir, "/Shared/Templates/");
}

TEST_F(VexaGlobTest, StartSetsTheReportDirectoryAndThePointStopPutsEverythingBack) {
  // SetUp has already started the module, so it is stopped first; the next start then counts as a
  // first one and records the ',' set below.
  VexaGlobStop();
  // Nothing is created at this path, as only its directory part matters for ReportDir.
  FileSys::SetModuleFileName(P("bin/lab"));
  SysUtils::FormatSettings.DecimalSeparator = ',';
  VexaGlobStart();
  EXPECT_EQ(ReportDir, P("bin/"));
  EXPECT_EQ(SysUtils::FormatSettings.DecimalSeparator, '.');
  ReportDir = "/reports/";
  // A second start without a stop must keep the chosen ReportDir and must not save '.' as the
  // earlier separator; the ',' expected after the stop checks the latter.
  VexaGlobStart();
  EXPECT_EQ(ReportDir, "/reports/");  // only an empty one is set
  ASSERT_NE(Confu::GlobalsArray, nullptr);
  EXPECT_EQ(Confu::MaxGlobals, Confu::BuiltInGlobalsCount);

  CurDeviceMode = VexaType::dmVexa;
  VexaBaudRate = 1200;
  IniPrgDir = "P\\";
  VexaGlobStop();
  EXPECT_EQ(SysUtils::FormatSettings.DecimalSeparator, ',');
  EXPECT_EQ(CurDeviceMode, VexaType::dmUnspecified);
  EXPECT_EQ(VexaBaudRate, 9600);
  EXPECT_EQ(IniPrgDir, "DATA\\Programs\\");
  EXPECT_EQ(ReportDir, "");
  EXPECT_EQ(PortAddr, 0x2F8);
  // Put back before restarting, so that the stop in TearDown restores '.' and later tests do not
  // inherit the ','.
  SysUtils::FormatSettings.DecimalSeparator = '.';
  VexaGlobStart();
}

TEST(VexaTypeTest, TheVersionQueryNeedsTheRecordSize) {
  VexaType::TOSVersionInfo info;
  // The size is not yet filled in, so the query is refused and the version stays 0.
  EXPECT_FALSE(VexaType::GetOSVersionInfo(info));
  EXPECT_EQ(info.dwMajorVersion, 0u);
  info.dwOSVersionInfoSize = 148;
  ASSERT_TRUE(VexaType::GetOSVersionInfo(info));
  EXPECT_GT(info.dwMajorVersion, 0u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(std::string(info.szCSDVersion).rfind("Linux ", 0), 0u);
}

}  // namespace
