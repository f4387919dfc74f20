// The program's INI file is the configuration file: the execution log's settings, written
// through the platform's INI file, and the configuration's lines share it, and whichever
// writes last keeps what the other wrote, CR LF line ends and blank " " lines included.
#include <gtest/gtest.h>

#include <string>

#include "vexalib/config/Confu.h"
#include "vexalib/config/Iou.h"
#include "vexalib/logging/ExeLogu.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Msgu.h"

namespace vexa {
namespace {

class ExeLogIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldModule = FileSys::GetModuleFileName();
    FileSys::SetModuleFileName(Tmp.File("lab"));
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([this](const std::string& T) { Errors.push_back(T); }));
  }
  void TearDown() override {
    ExeLogu::ExeLogStop();
    Confu::ConfuStop();
    Iou::IOStop();
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
    FileSys::SetModuleFileName(FOldModule);
  }

  TestTemp::TTempDir Tmp{"exelogini"};
  std::vector<std::string> Errors;

 private:
  std::string FOldModule;
};

// The execution log's section, as the INI file adds it behind the configuration's lines
// (its blank separator is "" from the INI file, " " once the configuration rewrote it).
std::string LabLog(const char* Blank) {
  return std::string(Blank) +
         "\r\n[labLog]\r\nLogToSysLog=0\r\nOverWrite=0\r\nAutoFlushInterval=0\r\nNoHead=0\r\nNoFoot=0\r\n"
         "DateTimeInLine=0\r\n";
}

TEST_F(ExeLogIniTest, BothWritersKeepTheFileWhoeverWritesLast) {
  struct {
    const char* What;
    bool ConfigLast;
    const char* Blank;
  } Cases[] = {
      {"ConfigDone, then ExeLogStop", false, ""},
      {"ExeLogStop, then ConfigDone", true, " "},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    // A file of the configuration's own making, with its blank " " separators and a comment.
    TestTemp::WriteAll(Tmp.File("lab.INI"), "; lab settings\r\n \r\n[Log]\r\nLogOn=1\r\n \r\n[Devices]\r\nPort=2\r\n");
    uint8_t LogOn = 0;
    int32_t Port = 0;
    Confu::AddGlobalVar("Log", "LogOn", &LogOn, 'b');
    Confu::AddGlobalVar("Devices", "Port", &Port, 'l');
    ExeLogu::ExeLogStart();
    Confu::ConfigInit("");
    EXPECT_EQ(LogOn, 1);
    EXPECT_EQ(Port, 2);
    LogOn = 0;
    Port = 3;
    if (C.ConfigLast) {
      ExeLogu::ExeLogStop();
      Confu::ConfigDone();
    } else {
      Confu::ConfigDone();
      ExeLogu::ExeLogStop();
    }
    EXPECT_EQ(TestTemp::ReadAll(Tmp.File("lab.INI")),
              "; lab settings\r\n \r\n[Log]\r\nLogOn=0\r\nUseDebugLog=0\r\n \r\n[Devices]\r\nPort=3\r\n" +
                  LabLog(C.Blank));
    Confu::ConfuStop();
  }
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

}  // namespace
}  // namespace vexa
