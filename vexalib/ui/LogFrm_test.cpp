#include "vexalib/ui/LogFrm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vexalib/logging/ExeLogu.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Msgu.h"

namespace {

using namespace vexa;
using LogFrm::LogForm;
using LogFrm::TLogForm;

// The executable lives in a fresh directory, so the execution log is its "lab.LOG"; the
// log window, when a test made one, is freed at the end.
class LogFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldModule = FileSys::GetModuleFileName();
    FileSys::SetModuleFileName(Tmp.File("lab"));
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([](const std::string&) {}));
    ExeLogu::ExeLogStart();
    ASSERT_NE(ExeLogu::ExeLog, nullptr);
    ExeLogu::ExeLog->SetDateTimeInLine(
        ExeLogu::TDateTimeParts{ExeLogu::dtYear, ExeLogu::dtMonth, ExeLogu::dtDay, ExeLogu::dtHour,
                                ExeLogu::dtMinute, ExeLogu::dtSecond});
  }
  void TearDown() override {
    System::FreeObject(Window);
    ExeLogu::ExeLogStop();
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
    FileSys::SetModuleFileName(FOldModule);
  }
  TLogForm* Open() { return Window = LogForm(); }
  int Lines() const { return Window->LogMemo()->Lines()->Count(); }
  std::string Line(int Index) const { return Window->LogMemo()->Lines()->Strings(Index); }

  TestTemp::TTempDir Tmp{"logfrm"};
  TLogForm* Window = nullptr;

 private:
  std::string FOldModule;
};

TEST_F(LogFormTest, EveryLineOfTheExecutionLogIsShownWithItsDateAndTime) {
  Open();
  EXPECT_EQ(LogForm(), Window);  // one window
  ExeLogu::ExeLog->Log("Run started");
  ExeLogu::ExeLog->LogErr("Pump stalled");
  ExeLogu::ExeLog->Flush();
  const std::string file = TestTemp::ReadAll(ExeLogu::ExeLog->FileName());
  ASSERT_EQ(Lines(), 2);
  for (const std::string& line : {Line(0), Line(1)}) {
    EXPECT_GT(line.size(), std::string(" ERR: Pump stalled").size()) << line;  // with the prefix
    EXPECT_NE(file.find(line + "\r\n"), std::string::npos) << line;         // as the log wrote it
  }
  EXPECT_EQ(Line(0).substr(Line(0).size() - 12), " Run started");
  EXPECT_EQ(Line(1).substr(Line(1).size() - 18), " ERR: Pump stalled");

  // Freed, the window is no longer the log's handler, and the next call makes a new one.
  Window->Free();
  Window = nullptr;
  EXPECT_FALSE(ExeLogu::ExeLog->OnLog().Assigned());
  ExeLogu::ExeLog->Log("after the window");
  Open();
  EXPECT_EQ(Lines(), 0);
}

TEST_F(LogFormTest, AboveEightHundredLinesTheFirstFourHundredGo) {
  Open();
  for (int i = 1; i <= 801; ++i) Window->Log(std::to_string(i));
  ASSERT_EQ(Lines(), 801);  // 800 lines are not more than 800: nothing went
  EXPECT_EQ(Line(0), "1");
  Window->Log("802");  // 801 lines: 400 go, the last 401 stay, and the new line comes
  ASSERT_EQ(Lines(), 402);
  EXPECT_EQ(Line(0), "401");
  EXPECT_EQ(Line(400), "801");
  EXPECT_EQ(Line(401), "802");
}

TEST_F(LogFormTest, TheWindowRendersItsLinesInBold) {
  Open()->SetBounds(0, 0, 420, 160);
  ExeLogu::ExeLog->Log("Run started");
  ExeLogu::ExeLog->Log("Sequence Caffeine loaded, 12 samples");
  EXPECT_TRUE(Window->LogMemo()->Font()->Style().Contains(Graphics::fsBold));
  System::TOwned<Graphics::TBitmap> bmp(Window->RenderToBitmap());
  const Graphics::TPoint co = Window->ClientOrigin();
  int dark = 0;
  for (int y = co.Y; y < bmp->Height(); ++y)
    for (int x = co.X; x < bmp->Width(); ++x)
      if ((bmp->Canvas()->Pixel(x, y) & 0xFFFFFF) < 0x404040) ++dark;
  EXPECT_GT(dark, 200);
  const char* wanted = std::getenv("VEXA_LOGFORM_PNG");
  Window->SaveAsPNG(wanted && *wanted ? wanted : Tmp.File("log.png"));
}

// Logs a line from inside the memo's change, as a handler that logs would.
struct TNestedLog {
  TLogForm* Window;
  void Changed(System::TObject*) { Window->Log("nested"); }
};

TEST_F(LogFormTest, NothingIsShownWhileLoadingOrFromInsideACall) {
  Open();
  TNestedLog nested{Window};
  Window->LogMemo()->OnChange = System::MakeEvent<&TNestedLog::Changed>(&nested);
  Window->Log("outer");
  EXPECT_EQ(Window->LogMemo()->Text(), "outer\n");
  Window->LogMemo()->OnChange = {};
  Window->BeginLoading();
  Window->Log("while loading");
  Window->EndLoading();
  EXPECT_EQ(Lines(), 1);
}

}  // namespace
