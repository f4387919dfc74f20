/*
 * Exercises the debug window through its public methods, its check boxes and the "DEBUG.LOG" it
 * writes, first alone and then with a serial port on a pseudo-terminal. The base fixture moves the
 * process into a temporary directory and records the messages shown; the port fixture adds a port,
 * a collector for its log lines and an open window. Bytes written at the master side arrive
 * through the port's handler on the main thread, so the port tests pump that thread until the
 * expected hex text appears. Teardown frees the window while its port still exists.
 */
#include "vexalib/ui/DebugFrm.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexalib/config/VexaGlob.h"
#include "vexalib/logging/Logu.h"
#include "vexalib/logging/PortLog.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/platform/Threads.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Listu.h"
#include "vexalib/util/Msgu.h"

namespace {

using namespace vexa;
using namespace vexa::DebugFrm;
using Clock = std::chrono::steady_clock;

// The window is made in a fresh current directory (where "DEBUG.LOG" goes), with the
// messages it shows collected; the executable lives there too, so the port logs settle
// their directory in it.
class DebugFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldDir = std::filesystem::current_path();
    // This comes before a window is made, because the window creates "DEBUG.LOG" in whatever
    // directory is current at that moment.
    std::filesystem::current_path(Tmp.Path());
    FOldModule = FileSys::GetModuleFileName();
    FileSys::SetModuleFileName(Tmp.File("lab"));
    Msgu::SetMsgProc(Msgu::mpShowMessage, Msgu::TShowMessageProc([this](const std::string& T, int32_t Kind, int32_t) {
                       // Each message is kept as its text and its kind, as in "No port opened.
                       // (2)", and is answered with rcOK so that the caller goes on.
                       Shown.push_back(T + " (" + std::to_string(Kind) + ")");
                       return Msgu::rcOK;
                     }));
  }
  void TearDown() override {
    // A test may have freed the window already. The message round that follows handles what a
    // close has left in the queue, before the logs stop and the settings are put back.
    if (DebugForm) DebugForm->Free();
    Messages::Application()->ProcessMessages();
    PortLog::PortLogStop();
    Logu::LoguStop();
    // The port tests put the pseudo-terminal's name into this global, so it must not stay for the
    // next test.
    VexaGlob::CurPortName = "COM2";
    Msgu::SetMsgProc(Msgu::mpShowMessage, nullptr);
    FileSys::SetModuleFileName(FOldModule);
    // Tmp is destroyed only after TearDown, so the process has left the temporary directory by
    // then.
    std::filesystem::current_path(FOldDir);
  }
  // The window gets no owner: the test frees it, or TearDown does. Create already sets DebugForm,
  // before the window is shown.
  TDebugForm* Open() {
    TDebugForm* form = TDebugForm::Create(nullptr);
    EXPECT_EQ(DebugForm, form);
    form->Show();
    return form;
  }
  // Reads through DebugForm, so call it only while the window exists.
  std::vector<std::string> MemoLines() const {
    std::vector<std::string> out;
    Classes::TStrings* lines = DebugForm->DebugMemo()->Lines();
    for (int i = 0; i < lines->Count(); ++i) out.push_back(lines->Strings(i));
    return out;
  }
  std::string LogFile() const { return TestTemp::ReadAll(Tmp.File("DEBUG.LOG")); }

  TestTemp::TTempDir Tmp{"debugfrm"};
  std::vector<std::string> Shown;

 private:
  std::filesystem::path FOldDir;
  std::string FOldModule;
};

TEST_F(DebugFormTest, EachTextIsShownAndWrittenToDebugLogAsItComes) {
  TestTemp::WriteAll(Tmp.File("DEBUG.LOG"), "from an earlier run\r\n");
  Open();
  EXPECT_EQ(LogFile(), "");  // made empty
  DebugFormLog("Detector ready");
  EXPECT_EQ(LogFile(), "Detector ready\r\n");  // in the file at once, not when it closes
  DebugFormLog("Lamp on");
  EXPECT_EQ(LogFile(), "Detector ready\r\nLamp on\r\n");
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{"Detector ready", "Lamp on"}));

  DebugForm->SuspendCheckBox()->SetChecked(true);
  DebugFormLog("while suspended");
  EXPECT_EQ(LogFile(), "Detector ready\r\nLamp on\r\n");
  EXPECT_EQ(MemoLines().size(), 2u);

  DebugForm->Free();
  EXPECT_EQ(DebugForm, nullptr);
  DebugFormLog("no window");  // nothing, and no harm
  EXPECT_EQ(LogFile(), "Detector ready\r\nLamp on\r\n");
}

TEST_F(DebugFormTest, ADebugLogThatCannotBeMadeFailsTheCreation) {
  // A directory that already has the log's name makes creating the file fail whatever rights the
  // user running the test has.
  std::filesystem::create_directory(Tmp.File("DEBUG.LOG"));
  EXPECT_THROW(TDebugForm::Create(nullptr), SysUtils::EFCreateError);
  EXPECT_EQ(DebugForm, nullptr);
}

TEST_F(DebugFormTest, TheMemoIsTrimmedWheneverItHoldsFiftyLinesOrMore) {
  Open();
  for (int i = 1; i <= 49; ++i) DebugFormLog(std::to_string(i));
  EXPECT_EQ(MemoLines().size(), 49u);
  DebugFormLog("50");  // 50 lines: the first 11 go
  // 50 - 11 leaves 39 lines, and the oldest of them is the twelfth text.
  ASSERT_EQ(MemoLines().size(), 39u);
  EXPECT_EQ(MemoLines().front(), "12");

  // Texts of many lines jump past 50; the memo still never ends a call with 50 or more.
  std::string block;
  for (int i = 0; i < 30; ++i) block += (i ? "\n" : "") + std::string("block line");
  // The first round starts from 39 lines: 39 + 30 = 69, and trims of 11 bring it to 58 and then
  // 47. A single trim per call would leave 58, so this checks that trimming repeats.
  for (int round = 0; round < 5; ++round) {
    DebugFormLog(block);
    EXPECT_LT(MemoLines().size(), 50u) << "round " << round;
  }
}

TEST_F(DebugFormTest, CheckingPortLogWithoutAPortSaysNoPortOpened) {
  Open();
  // A click is used because the window reacts to the mouse-up event of this check box.
  Controls::ClickControl(DebugForm->PortLogCheckBox());
  EXPECT_TRUE(DebugForm->PortLogCheckBox()->Checked());
  EXPECT_EQ(Shown, (std::vector<std::string>{"No port opened. (2)"}));
  Controls::ClickControl(DebugForm->PortLogCheckBox());  // unchecking without a port: nothing
  EXPECT_EQ(Shown.size(), 1u);
}

// Dark pixels (text) inside R of the rendered window.
int DarkPixels(Graphics::TBitmap& Bmp, const Graphics::TRect& R) {
  // Right and Bottom are exclusive. The mask drops the top byte of the pixel, and the other three
  // are compared as one number: black (0) counts, a mid grey such as 0x808080 does not.
  int n = 0;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      if ((Bmp.Canvas()->Pixel(x, y) & 0xFFFFFF) < 0x404040) ++n;
  return n;
}

TEST_F(DebugFormTest, TheWindowRendersItsLinesAndItsCheckBoxes) {
  Open()->SetBounds(0, 0, 480, 240);
  DebugFormLog("Detector ready");
  DebugFormLog("00 0B 16 21 2C 37 42 4D 58 63 6E 79 84 8F 9A A5 B0 BB C6 D1 DC E7 ");
  DebugForm->SuspendCheckBox()->SetChecked(true);
  System::TOwned<Graphics::TBitmap> bmp(DebugForm->RenderToBitmap());
  EXPECT_EQ(bmp->Width(), 480);
  const Graphics::TPoint co = DebugForm->ClientOrigin();
  // A control may sit inside a panel, so its position goes through screen coordinates to the
  // form's client area; adding the client origin then gives its place in the bitmap.
  const auto onForm = [&](Controls::TControl* C) {
    const Graphics::TPoint p = DebugForm->ScreenToClient(C->ClientToScreen(Graphics::TPoint{}));
    return Graphics::Bounds(co.X + p.X, co.Y + p.Y, C->Width(), C->Height());
  };
  // Lower bounds rather than exact counts, so the checks do not depend on how a font draws its
  // letters.
  EXPECT_GT(DarkPixels(*bmp, onForm(DebugForm->DebugMemo())), 100);
  EXPECT_GT(DarkPixels(*bmp, onForm(DebugForm->SuspendCheckBox())), 20);
  EXPECT_GT(DarkPixels(*bmp, onForm(DebugForm->PortLogCheckBox())), 20);
  // Setting this variable to a path keeps the picture for viewing; unset or empty, it goes to the
  // temporary directory.
  const char* wanted = std::getenv("VEXA_DEBUGFORM_PNG");
  DebugForm->SaveAsPNG(wanted && *wanted ? wanted : Tmp.File("debug.png"));
}

TEST_F(DebugFormTest, ClosingWhileALineIsBeingLoggedFreesTheWindowSafely) {
  Open();
  DebugForm->Close();  // the window is released by the next message round
  ASSERT_NE(DebugForm, nullptr);
  DebugFormLog("last words");  // its message round frees the window in the middle of the call
  EXPECT_EQ(DebugForm, nullptr);
  // The line must have reached the file although the window did not outlive the call.
  EXPECT_EQ(LogFile(), "last words\r\n");
}

// ---------------------------------------------------------------------------------------
// With a port on a pseudo-terminal: the port opens the slave side, the test writes bytes
// at the master.

class TPty {
 public:
  TPty() {
    if (::openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    // Raw mode lets the bytes through unchanged. Otherwise the terminal would act on some of them,
    // such as 0x03, the usual interrupt character, which one test sends.
    termios t{};
    ::tcgetattr(Master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(Master, TCSANOW, &t);
    SlaveName = ::ttyname(Slave);
  }
  ~TPty() {
    ::close(Master);
    ::close(Slave);
  }
  // A copy would close the same two descriptors a second time.
  TPty(const TPty&) = delete;
  TPty& operator=(const TPty&) = delete;
  // A failed assertion here marks the test as failed but returns only from Send, not from the test
  // that called it.
  void Send(const std::string& Bytes) const {
    ASSERT_EQ(::write(Master, Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
  }
  int Master = -1;
  int Slave = -1;
  std::string SlaveName;
};

// Collects the port's lines for the execution log.
struct TExeLogLines : Links::TExeLogTarget {
  std::vector<std::string> Lines;
  void ExeLogLine(const std::string& Msg) override { Lines.push_back(Msg); }
  void ExeLogError(const std::string& Msg) override { Lines.push_back("ERR: " + Msg); }
};

class DebugFormPort : public DebugFormTest {
 protected:
  void SetUp() override {
    DebugFormTest::SetUp();
    // The collector and the port's name are in place before the window can open the port; the
    // tests do that by clicking the check box.
    Links::ConnectExeLog(&ExeLogLines);
    VexaGlob::CurPortName = Pty.SlaveName;
    Port.reset(CommInt::TComm::Create(nullptr));
    Port->SetReadTimeout(200);
    PortLog::PortLogging = 1;
    Open()->SetComPort(Port.get());
  }
  void TearDown() override {
    // The base teardown frees the window first, while the port it may still be watching exists.
    // The collector is disconnected last, so lines logged while the port closes still have a
    // target.
    DebugFormTest::TearDown();
    Port.reset();
    Links::DisconnectExeLog(&ExeLogLines);
  }
  // Runs the port's events on the main thread until Done() or two seconds passed.
  template <class F>
  bool PumpUntil(F Done) {
    // False means the time ran out; callers assert on the result so that they do not compare
    // half-received data.
    const auto start = Clock::now();
    while (!Done()) {
      if (Clock::now() - start > std::chrono::seconds(2)) return false;
      Threads::CheckSynchronize(10);
    }
    return true;
  }
  std::vector<std::string> HexLines() const {
    std::vector<std::string> out;
    const Listtype::TMLst* list = DebugForm->HexLines();
    // Copies the records out and leaves the list as it is; only the timer handler empties it.
    for (int i = 0; i < Listu::ListCount(list); ++i) {
      THexLine line;
      Listu::ListRecAt(list, i, &line);
      out.push_back(line.Str());
    }
    return out;
  }

  TExeLogLines ExeLogLines;
  TPty Pty;
  System::TOwned<CommInt::TComm> Port;
};

TEST_F(DebugFormPort, ReceivedBytesBecomeHexLinesOfTwentyTwoThatTheTimerLogs) {
  Controls::ClickControl(DebugForm->PortLogCheckBox());
  ASSERT_TRUE(Port->Enabled());
  EXPECT_EQ(Port->DeviceName(), Pty.SlaveName);  // CurPortName
  EXPECT_TRUE(PortLog::PortLogIsOn());

  std::string bytes;
  // The values are 0, 11, 22 and so on up to 21 * 11 = 231 (E7), which fills a line of 22 bytes;
  // the 23rd, FF, must begin the next one.
  for (int i = 0; i < 23; ++i) bytes += static_cast<char>(i == 22 ? 0xFF : i * 11);
  Pty.Send(bytes);
  ASSERT_TRUE(PumpUntil([&] { return DebugForm->HexLine() == "FF "; })) << DebugForm->HexLine();
  const std::string full = "00 0B 16 21 2C 37 42 4D 58 63 6E 79 84 8F 9A A5 B0 BB C6 D1 DC E7 ";
  EXPECT_EQ(HexLines(), (std::vector<std::string>{full}));

  // Calling the handler directly spares the test the wait for a tick.
  DebugForm->Timer1Timer(DebugForm->Timer1());
  EXPECT_TRUE(HexLines().empty());
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{full}));
  EXPECT_EQ(LogFile(), full + "\r\n");

  Controls::ClickControl(DebugForm->PortLogCheckBox());  // unchecked: the watch ends
  EXPECT_FALSE(Port->Enabled());
  EXPECT_FALSE(Port->OnRxChar().Assigned());
  EXPECT_EQ(DebugForm->ComPort(), nullptr);
  EXPECT_FALSE(PortLog::PortLogIsOn());
}

TEST_F(DebugFormPort, ClosingTheWindowStopsTheTimerAndLetsGoOfThePortFirst) {
  Controls::ClickControl(DebugForm->PortLogCheckBox());
  ASSERT_TRUE(Port->OnRxChar().Assigned());
  Pty.Send("\x01\x02\x03");
  ASSERT_TRUE(PumpUntil([&] { return DebugForm->HexLine() == "01 02 03 "; }));
  // Close leaves the window and its timer alive until the next message round, so this pointer may
  // be used up to ProcessMessages below.
  ExtCtrls::TTimer* timer = DebugForm->Timer1();
  DebugForm->Close();
  EXPECT_FALSE(timer->Enabled());
  EXPECT_FALSE(Port->Enabled());
  EXPECT_FALSE(Port->OnRxChar().Assigned());  // nothing points at the window any more
  EXPECT_FALSE(PortLog::PortLogIsOn());
  Messages::Application()->ProcessMessages();
  EXPECT_EQ(DebugForm, nullptr);  // freed
}

TEST_F(DebugFormPort, AWindowFreedWithoutClosingLetsGoOfThePortToo) {
  Controls::ClickControl(DebugForm->PortLogCheckBox());
  ASSERT_TRUE(Port->OnRxChar().Assigned());
  // No close event comes first here, so the destruction itself must release the port.
  DebugForm->Free();
  EXPECT_FALSE(Port->OnRxChar().Assigned());
  EXPECT_FALSE(Port->Enabled());
}

TEST_F(DebugFormPort, APortFreedFirstIsForgotten) {
  // The window learns of the port's end through its free notification; the click below must then
  // report a missing port instead of using the freed one.
  Port.reset();
  EXPECT_EQ(DebugForm->ComPort(), nullptr);
  Controls::ClickControl(DebugForm->PortLogCheckBox());
  EXPECT_EQ(Shown, (std::vector<std::string>{"No port opened. (2)"}));
}

}  // namespace
