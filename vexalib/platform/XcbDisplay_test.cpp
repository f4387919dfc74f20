// The X display, on an X server of the test's own (Xvfb on a free display number).
#include <cairo.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/Display.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Grids.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/Threads.h"
#include "tests/support/DisplayLoop.h"
#include "tests/support/XvfbServer.h"

namespace {

using namespace vexa;
using namespace vexa::Controls;
using Clock = std::chrono::steady_clock;

using vexa_test::OnPath;
using vexa_test::PumpUntil;
using vexa_test::Settle;

// Starts Xvfb, which picks a free display number and writes it to a pipe (-displayfd), and
// makes the X display the active one.
class XcbDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_TRUE(FServer.Start("1600x900x24")) << "Xvfb did not start";
    FName = FServer.Name();
    Display::SetActive(Display::OpenX11(FName));
    FDisplay = Display::Active();
    FConn = xcb_connect(FName.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(FConn), 0);
  }

  void TearDown() override {
    Display::SetActive(nullptr);
    if (FConn) xcb_disconnect(FConn);
    FServer.Stop();
  }

  // Runs xdotool against the test's server.
  void Xdotool(const std::string& Args) {
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    std::string cmd = "DISPLAY=" + FName + " xdotool " + Args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  // Runs a shell command against the test's server on another thread while the loop runs
  // (the command may need this process to answer it) and returns its standard output.
  std::string RunBeside(const std::string& Command) {
    if (!OnPath("xclip")) {
      ADD_FAILURE() << "xclip is not installed (scripts/setup installs it)";
      return "";
    }
    std::atomic<bool> done{false};
    std::string out;
    std::thread t([&] {
      std::string cmd = "export DISPLAY=" + FName + "; " + Command;
      if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
      }
      done.store(true);
      Threads::WakeMainThread();
    });
    PumpUntil([&] { return done.load(); });
    t.join();
    return out;
  }

  xcb_window_t ClipboardOwner() {
    auto r = xcb_get_selection_owner_reply(FConn, xcb_get_selection_owner(FConn, Atom("CLIPBOARD")), nullptr);
    xcb_window_t w = r ? r->owner : XCB_NONE;
    free(r);
    return w;
  }

  // Another program copies Data (as Target); returns once it holds the clipboard.
  void CopyElsewhere(const std::string& Octal, const std::string& Target) {
    xcb_window_t before = ClipboardOwner();
    RunBeside("printf '" + Octal + "' | xclip -selection clipboard -i -t " + Target + " >/dev/null 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return ClipboardOwner() != before && ClipboardOwner() != XCB_NONE; }));
  }

  // The form's client area as the window shows it (empty when it cannot be read).
  std::vector<uint32_t> Shown(Forms::TForm* F) {
    xcb_window_t win = FDisplay->WindowOf(F);
    auto cookie = xcb_get_image(FConn, XCB_IMAGE_FORMAT_Z_PIXMAP, win, 0, 0, static_cast<uint16_t>(F->ClientWidth()),
                                static_cast<uint16_t>(F->ClientHeight()), ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(xcb_get_image_reply(FConn, cookie, nullptr), &free);
    if (!image) return {};
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
    std::vector<uint32_t> out(data, data + std::size_t(F->ClientWidth()) * F->ClientHeight());
    for (uint32_t& p : out) p &= 0xFFFFFF;
    return out;
  }

  // The form's client area as the window shows it, compared with its headless rendering;
  // the number of pixels that differ.
  int DifferingPixels(Forms::TForm* F) {
    const std::vector<uint32_t> shownPixels = Shown(F);
    if (shownPixels.empty()) return -1;
    const uint32_t* shown = shownPixels.data();
    std::unique_ptr<Graphics::TBitmap> bmp(F->RenderToBitmap());
    cairo_surface_flush(bmp->Surface());
    const unsigned char* data = cairo_image_surface_get_data(bmp->Surface());
    const int stride = cairo_image_surface_get_stride(bmp->Surface());
    const TPoint co = F->ClientOrigin();
    int differ = 0;
    for (int y = 0; y < F->ClientHeight(); ++y)
      for (int x = 0; x < F->ClientWidth(); ++x) {
        uint32_t want = reinterpret_cast<const uint32_t*>(data + (y + co.Y) * stride)[x + co.X] & 0xFFFFFF;
        uint32_t got = shown[y * F->ClientWidth() + x] & 0xFFFFFF;
        if (want != got) ++differ;
      }
    return differ;
  }

  xcb_atom_t Atom(const char* Name) {
    auto r = xcb_intern_atom_reply(FConn, xcb_intern_atom(FConn, 0, uint16_t(std::strlen(Name)), Name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
  }

  vexa_test::TXvfbServer FServer;
  std::string FName;
  Display::TDisplay* FDisplay = nullptr;
  xcb_connection_t* FConn = nullptr;
};

struct TCounter {
  int Count = 0;
  void Notify(System::TObject*) { ++Count; }
};

// A form with a label, an edit and two buttons (OK the default one).
struct TSampleForm {
  Forms::TForm* Form;
  StdCtrls::TLabel* Label;
  StdCtrls::TEdit* Edit;
  StdCtrls::TEdit* Second;
  StdCtrls::TButton* Ok;
  TCounter OkClicks;

  TSampleForm() {
    Form = Forms::TForm::Create(nullptr);
    Form->SetCaption("Sample ä");
    Form->SetBounds(40, 30, 300, 200);
    Label = StdCtrls::TLabel::Create(Form);
    Label->SetParent(Form);
    Label->SetBounds(10, 10, 120, 16);
    Label->SetCaption("Name:");
    Edit = StdCtrls::TEdit::Create(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 30, 150, 22);
    Second = StdCtrls::TEdit::Create(Form);
    Second->SetParent(Form);
    Second->SetBounds(10, 60, 150, 22);
    Ok = StdCtrls::TButton::Create(Form);
    Ok->SetParent(Form);
    Ok->SetBounds(180, 120, 80, 26);
    Ok->SetCaption("OK");
    Ok->SetDefault(true);
    Ok->OnClick = System::MakeEvent<&TCounter::Notify>(&OkClicks);
  }
  ~TSampleForm() { Form->Free(); }
};

TEST_F(XcbDisplayTest, AShownFormHasThePixelsOfItsHeadlessRendering) {
  TSampleForm s;
  s.Edit->SetText("hello");
  s.Form->Show();
  ASSERT_NE(FDisplay->WindowOf(s.Form), 0u);
  ASSERT_TRUE(PumpUntil([&] { return FDisplay->PaintStats().Copies > 0; }));
  Settle();
  EXPECT_EQ(DifferingPixels(s.Form), 0);
  // A change repaints only the control's rectangle, and the screen follows.
  Display::TPaintStats before = FDisplay->PaintStats();
  s.Edit->SetText("changed text");
  Settle();
  Display::TPaintStats after = FDisplay->PaintStats();
  EXPECT_GT(after.Copies, before.Copies);
  const TPoint co = s.Form->ClientOrigin();
  EXPECT_EQ(after.LastCopy.Left, co.X + 10);
  EXPECT_EQ(after.LastCopy.Top, co.Y + 30);
  EXPECT_EQ(after.LastCopy.Width(), 150);
  EXPECT_EQ(after.LastCopy.Height(), 22);
  EXPECT_EQ(DifferingPixels(s.Form), 0);
  // The local server takes the copies from shared memory.
  EXPECT_EQ(after.SharedCopies, after.Copies);
}

// Without shared memory (a remote server; here switched off) the copies go through the
// connection, with the same pixels.
TEST_F(XcbDisplayTest, CopiesWithoutSharedMemoryGiveTheSamePixels) {
  ::setenv("VEXA_DISPLAY_NO_SHM", "1", 1);
  Display::SetActive(Display::OpenX11(FName));
  ::unsetenv("VEXA_DISPLAY_NO_SHM");
  FDisplay = Display::Active();
  TSampleForm s;
  s.Edit->SetText("hello");
  s.Form->Show();
  ASSERT_TRUE(PumpUntil([&] { return FDisplay->PaintStats().Copies > 0; }));
  Settle();
  EXPECT_EQ(DifferingPixels(s.Form), 0);
  s.Edit->SetText("changed text");
  Settle();
  EXPECT_EQ(DifferingPixels(s.Form), 0);
  EXPECT_GT(FDisplay->PaintStats().Copies, 1);
  EXPECT_EQ(FDisplay->PaintStats().SharedCopies, 0);
}

TEST_F(XcbDisplayTest, TheWindowCarriesTheCaptionAndTheFormsGeometry) {
  TSampleForm s;
  s.Form->Show();
  xcb_window_t win = FDisplay->WindowOf(s.Form);
  Settle();
  auto prop = xcb_get_property_reply(
      FConn, xcb_get_property(FConn, 0, win, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 0, 256), nullptr);
  ASSERT_NE(prop, nullptr);
  std::string name(static_cast<const char*>(xcb_get_property_value(prop)), xcb_get_property_value_length(prop));
  free(prop);
  EXPECT_EQ(name, "Sample \xC3\xA4");  // the 8-bit caption as UTF-8
  auto geo = xcb_get_geometry_reply(FConn, xcb_get_geometry(FConn, win), nullptr);
  ASSERT_NE(geo, nullptr);
  EXPECT_EQ(geo->x, 40 + s.Form->ClientOrigin().X);
  EXPECT_EQ(geo->y, 30 + s.Form->ClientOrigin().Y);
  EXPECT_EQ(geo->width, s.Form->ClientWidth());
  EXPECT_EQ(geo->height, s.Form->ClientHeight());
  free(geo);
  // Moving and sizing the form moves and sizes its window.
  s.Form->SetBounds(100, 90, 400, 260);
  Settle();
  geo = xcb_get_geometry_reply(FConn, xcb_get_geometry(FConn, win), nullptr);
  ASSERT_NE(geo, nullptr);
  EXPECT_EQ(geo->x, 100 + s.Form->ClientOrigin().X);
  EXPECT_EQ(geo->width, s.Form->ClientWidth());
  EXPECT_EQ(geo->height, s.Form->ClientHeight());
  free(geo);
  EXPECT_EQ(DifferingPixels(s.Form), 0);
  // Hiding unmaps the window.
  s.Form->Hide();
  Settle();
  auto attrs = xcb_get_window_attributes_reply(FConn, xcb_get_window_attributes(FConn, win), nullptr);
  ASSERT_NE(attrs, nullptr);
  EXPECT_EQ(attrs->map_state, XCB_MAP_STATE_UNMAPPED);
  free(attrs);
}

// A worker that hands one call to the main thread after a pause.
class TLateSync : public Threads::TThread {
  VX_CLASS(TLateSync, Threads::TThread);

 public:
  std::atomic<bool> Ran{false};

 protected:
  TLateSync() : TThread(false) {}
  void Execute() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Synchronize([this] { Ran.store(Threads::IsMainThread()); });
  }
};

double ThreadCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_THREAD, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_F(XcbDisplayTest, AWorkersSynchronizeWakesTheIdleLoop) {
  TSampleForm s;
  s.Form->Show();
  Settle();
  TLateSync* worker = TLateSync::Create();
  // Without a limit: only the worker's call can end the wait (the test's own time limit
  // catches a loop that never wakes).
  while (!worker->Ran.load()) Messages::Application()->HandleMessage(-1);
  EXPECT_TRUE(worker->Ran.load());
  worker->WaitFor();
  worker->Free();
}

TEST_F(XcbDisplayTest, TheIdleLoopSleeps) {
  TSampleForm s;
  s.Form->Show();
  Settle();
  // Two seconds of an idle loop with a form on the screen: a loop that polls would use
  // most of them.
  double before = ThreadCpuSeconds();
  auto end = Clock::now() + std::chrono::seconds(2);
  int handled = 0;
  while (Clock::now() < end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (Messages::Application()->HandleMessage(static_cast<int>(std::max<int64_t>(1, left)))) ++handled;
  }
  double used = ThreadCpuSeconds() - before;
  EXPECT_LT(used, 0.2) << "the idle loop used " << used << " s of CPU in 2 s";
  EXPECT_EQ(handled, 0);
}

TEST_F(XcbDisplayTest, ATimerFiresFromTheLoopsTimerfd) {
  TCounter ticks;
  ExtCtrls::TTimer* timer = ExtCtrls::TTimer::Create(nullptr);
  timer->SetInterval(30);
  timer->SetOnTimer(System::MakeEvent<&TCounter::Notify>(&ticks));
  timer->SetEnabled(true);
  auto start = Clock::now();
  while (ticks.Count < 3) Messages::Application()->HandleMessage(-1);
  // Three intervals passed: the loop slept until each was due rather than firing early.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));
  timer->Free();
}

// The screen point of a point of a form's client area (no window manager moves windows).
std::string ScreenPoint(Forms::TForm* F, int X, int Y) {
  TPoint co = F->ClientOrigin();
  return std::to_string(F->Left() + co.X + X) + " " + std::to_string(F->Top() + co.Y + Y);
}

TEST_F(XcbDisplayTest, ServerInputGoesThroughTheControlRouting) {
  TSampleForm s;
  s.Form->Show();
  Settle();
  // A click on the button runs its OnClick.
  Xdotool("mousemove --sync " + ScreenPoint(s.Form, 220, 133) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return s.OkClicks.Count == 1; }));
  // A click in the second edit focuses it; typing changes its text, Shift included.
  Xdotool("mousemove --sync " + ScreenPoint(s.Form, 60, 70) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return s.Form->ActiveControl() == s.Second; }));
  Xdotool("type 'Ab 1'");
  ASSERT_TRUE(PumpUntil([&] { return s.Second->Text() == "Ab 1"; })) << s.Second->Text();
  // Tab moves the focus on in tab order (the second edit is last before the button).
  Xdotool("key Tab");
  ASSERT_TRUE(PumpUntil([&] { return s.Form->ActiveControl() == s.Ok; }));
  Xdotool("key shift+Tab");
  ASSERT_TRUE(PumpUntil([&] { return s.Form->ActiveControl() == s.Second; }));
  // Enter in an edit presses the default button.
  Xdotool("key Return");
  ASSERT_TRUE(PumpUntil([&] { return s.OkClicks.Count == 2; }));
  EXPECT_EQ(s.Second->Text(), "Ab 1");
  Settle();
  EXPECT_EQ(DifferingPixels(s.Form), 0);
}

TEST_F(XcbDisplayTest, TwoQuickPressesAreADoubleClick) {
  TSampleForm s;
  TCounter doubles;
  s.Label->OnDblClick = System::MakeEvent<&TCounter::Notify>(&doubles);
  s.Form->Show();
  Settle();
  Xdotool("mousemove --sync " + ScreenPoint(s.Form, 20, 15) + " click --repeat 2 --delay 50 1");
  ASSERT_TRUE(PumpUntil([&] { return doubles.Count == 1; }));
}

// Without a window manager the last form shown has the keyboard; a click hands it over.
TEST_F(XcbDisplayTest, AClickGivesItsWindowTheKeyboard) {
  TSampleForm first;
  first.Form->Show();
  TSampleForm second;
  second.Form->SetBounds(400, 300, 300, 200);
  second.Form->Show();
  Settle();
  Xdotool("mousemove --sync " + ScreenPoint(first.Form, 60, 40) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return first.Form->ActiveControl() == first.Edit; }));
  Settle();
  Xdotool("type x");
  ASSERT_TRUE(PumpUntil([&] { return first.Edit->Text() == "x"; })) << first.Edit->Text();
  EXPECT_EQ(second.Edit->Text(), "");
}

// Runs Step once from the application's loop, 50 ms after it is made (a timer's event).
class TOnce {
 public:
  explicit TOnce(std::function<void()> AStep) : FStep(std::move(AStep)), FTimer(ExtCtrls::TTimer::Create(nullptr)) {
    FTimer->SetInterval(50);
    FTimer->SetOnTimer(System::MakeEvent<&TOnce::Fire>(this));
    FTimer->SetEnabled(true);
  }
  ~TOnce() { FTimer->Free(); }
  void Fire(System::TObject*) {
    FTimer->SetEnabled(false);
    FStep();
  }

 private:
  std::function<void()> FStep;
  ExtCtrls::TTimer* FTimer;
};

TEST_F(XcbDisplayTest, AModalFormRunsInANestedLoopAndReturnsItsResult) {
  TSampleForm main;
  main.Form->Show();
  Settle();
  Forms::TForm* dialog = Forms::TForm::Create(main.Form);
  dialog->SetBounds(400, 300, 200, 120);
  auto* yes = StdCtrls::TButton::Create(dialog);
  yes->SetParent(dialog);
  yes->SetBounds(20, 40, 80, 26);
  yes->SetCaption("Yes");
  yes->SetModalResult(Interaction::mrYes);
  uint32_t transientFor = 0;
  TOnce step([&] {
    xcb_window_t win = FDisplay->WindowOf(dialog);
    auto prop = xcb_get_property_reply(
        FConn, xcb_get_property(FConn, 0, win, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (prop && xcb_get_property_value_length(prop) == 4)
      transientFor = *static_cast<uint32_t*>(xcb_get_property_value(prop));
    free(prop);
    // The main form is disabled meanwhile: its button takes no click.
    Xdotool("mousemove --sync " + ScreenPoint(main.Form, 220, 133) + " click 1");
    Xdotool("mousemove --sync " + ScreenPoint(dialog, 60, 53) + " click 1");
  });
  EXPECT_EQ(dialog->ShowModal(), Interaction::mrYes);
  EXPECT_EQ(main.OkClicks.Count, 0);
  EXPECT_EQ(transientFor, FDisplay->WindowOf(main.Form));
  EXPECT_TRUE(main.Form->Enabled());
  EXPECT_FALSE(dialog->Visible());
}

struct TCloseGuard {
  int Asked = 0;
  int Closed = 0;
  void Query(System::TObject*, bool& CanClose) { CanClose = ++Asked > 1; }
  void Close(System::TObject*, Forms::TCloseAction&) { ++Closed; }
};

TEST_F(XcbDisplayTest, TheWindowManagersCloseRequestAsksCloseQuery) {
  TSampleForm s;
  TCloseGuard guard;
  s.Form->OnCloseQuery = System::MakeEvent<&TCloseGuard::Query>(&guard);
  s.Form->OnClose = System::MakeEvent<&TCloseGuard::Close>(&guard);
  s.Form->Show();
  Settle();
  xcb_window_t win = FDisplay->WindowOf(s.Form);
  auto sendDelete = [&] {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = win;
    ev.type = Atom("WM_PROTOCOLS");
    ev.data.data32[0] = Atom("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(FConn, 0, win, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(FConn);
  };
  // The first request is refused by CloseQuery: the form stays.
  sendDelete();
  ASSERT_TRUE(PumpUntil([&] { return guard.Asked == 1; }));
  Settle();
  EXPECT_TRUE(s.Form->Visible());
  EXPECT_EQ(guard.Closed, 0);
  // The second is granted: OnClose runs and the form hides.
  sendDelete();
  ASSERT_TRUE(PumpUntil([&] { return !s.Form->Visible(); }));
  EXPECT_EQ(guard.Asked, 2);
  EXPECT_EQ(guard.Closed, 1);
}

TEST_F(XcbDisplayTest, TheScreensMetricsComeFromTheDisplay) {
  EXPECT_EQ(Forms::Screen()->Width(), 1600);
  EXPECT_EQ(Forms::Screen()->Height(), 900);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1600);
  EXPECT_EQ(Forms::Screen()->PixelsPerInch(), 96);
  EXPECT_EQ(Forms::Screen()->WorkAreaRect().Right, 1600);
  // Xft.dpi, where the desktop keeps its chosen resolution, wins over the physical size;
  // a window manager's work area leaves out its panels.
  const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t120\n";
  xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, xcb_setup_roots_iterator(xcb_get_setup(FConn)).data->root,
                      XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, uint32_t(resources.size()), resources.data());
  const uint32_t area[4] = {0, 30, 1600, 870};
  xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, xcb_setup_roots_iterator(xcb_get_setup(FConn)).data->root,
                      Atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 32, 4, area);
  free(xcb_get_input_focus_reply(FConn, xcb_get_input_focus(FConn), nullptr));  // a round trip
  Display::SetActive(Display::OpenX11(FName));
  EXPECT_EQ(Forms::Screen()->PixelsPerInch(), 120);
  EXPECT_EQ(Forms::Screen()->WorkAreaRect().Top, 30);
  EXPECT_EQ(Forms::Screen()->WorkAreaRect().Bottom, 900);
  // Centred forms are centred on this screen.
  Forms::TForm* f = Forms::TForm::Create(nullptr);
  f->SetBounds(0, 0, 400, 300);
  f->SetPosition(Forms::poScreenCenter);
  f->Show();
  EXPECT_EQ(f->Left(), 600);
  EXPECT_EQ(f->Top(), 300);
  f->Free();
}

TEST_F(XcbDisplayTest, OneEditOfTwoHundredControlsCopiesOnlyItsRectangle) {
  Forms::TForm* f = Forms::TForm::Create(nullptr);
  std::vector<StdCtrls::TEdit*> edits;
  f->SetBounds(0, 0, 900, 700);
  for (int i = 0; i < 200; ++i) {
    auto* e = StdCtrls::TEdit::Create(f);
    e->SetParent(f);
    e->SetBounds(8 + (i % 5) * 176, 6 + (i / 5) * 16, 170, 15);
    e->SetText("row " + std::to_string(i));
    edits.push_back(e);
  }
  f->Show();
  Settle();
  const Display::TPaintStats before = FDisplay->PaintStats();
  StdCtrls::TEdit* e = edits[123];
  e->SetText("changed");
  Settle();
  const Display::TPaintStats after = FDisplay->PaintStats();
  const TPoint co = f->ClientOrigin();
  EXPECT_EQ(after.Copies, before.Copies + 1);
  EXPECT_EQ(after.PixelsCopied - before.PixelsCopied, int64_t(e->Width()) * e->Height());
  EXPECT_EQ(after.LastCopy.Left, co.X + e->Left());
  EXPECT_EQ(after.LastCopy.Top, co.Y + e->Top());
  EXPECT_EQ(DifferingPixels(f), 0);
  f->Free();
}

TEST_F(XcbDisplayTest, TheClipboardIsSharedWithOtherPrograms) {
  if (!OnPath("xclip")) GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
  TSampleForm s;
  s.Form->Show();
  Settle();
  // Text copied from an edit pastes in another program, as UTF-8.
  s.Edit->SetText("Gr\xFC\xDF" "e 1");
  s.Edit->SelectAll();
  s.Edit->CopyToClipboard();
  EXPECT_EQ(RunBeside("xclip -selection clipboard -o"), "Gr\xC3\xBC\xC3\x9F" "e 1");
  EXPECT_EQ(RunBeside("xclip -selection clipboard -o -t STRING"), "Gr\xFC\xDF" "e 1");
  // And back: what another program copies pastes into an edit in the 8-bit form.
  CopyElsewhere("caf\\303\\251 \\342\\202\\254", "UTF8_STRING");
  s.Second->SetText("");
  s.Second->PasteFromClipboard();
  EXPECT_EQ(s.Second->Text(), "caf\xE9 \x80");
  // A registered format passes under its own name.
  const Clipbrd::TClipboardFormat obj = Clipbrd::RegisterClipboardFormat("VXObjFormat");
  const std::string bytes("\x01\x02object\x7F", 9);
  Clipbrd::Clipboard()->SetBuffer(obj, bytes.data(), bytes.size());
  EXPECT_EQ(RunBeside("xclip -selection clipboard -o -t VXObjFormat"), bytes);
  CopyElsewhere("other", "VXObjFormat");
  EXPECT_EQ(Clipbrd::Clipboard()->GetData(obj), "other");
  EXPECT_FALSE(Clipbrd::Clipboard()->HasFormat(Clipbrd::CF_TEXT));
}

// Ten megabytes of text: lines of letters and digits.
std::string LargeText() {
  std::string text;
  text.reserve(10u << 20);
  for (int i = 0; text.size() < (10u << 20); ++i) text += "line " + std::to_string(i) + " abcdefghijklmnopqrstuvwxyz\n";
  return text;
}

TEST_F(XcbDisplayTest, ALargeClipboardPassesInPiecesBothWays) {
  if (!OnPath("xclip")) GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
  const std::string text = LargeText();
  Clipbrd::Clipboard()->SetAsText(text);
  // The server takes the new owner in its own time.
  ASSERT_TRUE(PumpUntil([&] { return ClipboardOwner() != XCB_NONE; }));
  // Beyond a request of the core protocol, the block goes by INCR: the property first
  // holds its size.
  {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConn)).data;
    xcb_window_t win = xcb_generate_id(FConn);
    xcb_create_window(FConn, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(FConn, win, Atom("CLIPBOARD"), Atom("UTF8_STRING"), Atom("PROBE"), XCB_CURRENT_TIME);
    xcb_flush(FConn);
    bool notified = false;
    ASSERT_TRUE(PumpUntil([&] {
      while (xcb_generic_event_t* e = xcb_poll_for_event(FConn)) {
        notified = notified || (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
        free(e);
      }
      return notified;
    }));
    auto prop = xcb_get_property_reply(
        FConn, xcb_get_property(FConn, 0, win, Atom("PROBE"), XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->type, Atom("INCR"));
    ASSERT_EQ(xcb_get_property_value_length(prop), 4);
    EXPECT_EQ(*static_cast<uint32_t*>(xcb_get_property_value(prop)), text.size());
    free(prop);
    // The requestor goes away before it takes the pieces: the transfer ends with it.
    xcb_destroy_window(FConn, win);
    xcb_flush(FConn);
    Settle();
  }
  EXPECT_EQ(RunBeside("xclip -selection clipboard -o"), text);
  // And another program's large block reaches this one whole.
  std::string file = ::testing::TempDir() + "vexa-large-clip.txt";
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::string other = text;
    other.replace(0, 5, "other");
    ASSERT_EQ(std::fwrite(other.data(), 1, other.size(), f), other.size());
    std::fclose(f);
    xcb_window_t before = ClipboardOwner();
    RunBeside("xclip -selection clipboard -i -t UTF8_STRING '" + file + "' >/dev/null 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return ClipboardOwner() != before && ClipboardOwner() != XCB_NONE; }));
    EXPECT_EQ(Clipbrd::Clipboard()->AsText(), other);
    std::remove(file.c_str());
  } else {
    FAIL() << "cannot write " << file;
  }
}

TEST_F(XcbDisplayTest, AMessageBoxIsAFormOfOurOwn) {
  // Enter presses the default button (the second here); Escape answers Cancel.
  const struct {
    const char* Key;
    unsigned Flags;
    int Answer;
  } cases[] = {
      {"Return", Interaction::MB_YESNOCANCEL | Interaction::MB_DEFBUTTON2, Interaction::IDNO},
      {"Escape", Interaction::MB_YESNOCANCEL, Interaction::IDCANCEL},
      {"Escape", Interaction::MB_YESNO, Interaction::IDNO},
      {"Return", Interaction::MB_OK, Interaction::IDOK},
  };
  for (const auto& c : cases) {
    std::string caption;
    TOnce step([&] {
      if (Forms::Screen()->ActiveForm()) caption = Forms::Screen()->ActiveForm()->Caption();
      Xdotool(std::string("key ") + c.Key);
    });
    EXPECT_EQ(Interaction::MessageBox("Save the changes to the sequence?", "Lab", c.Flags), c.Answer) << c.Key;
    EXPECT_EQ(caption, "Lab");
  }
}

struct TMouseCount {
  int Presses = 0;
  void Down(System::TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++Presses; }
};

TEST_F(XcbDisplayTest, TheWheelScrollsTheGridUnderThePointer) {
  TSampleForm s;
  auto* grid = Grids::TStringGrid::Create(s.Form);
  grid->SetParent(s.Form);
  grid->SetBounds(10, 90, 160, 80);
  grid->SetColCount(10);
  grid->SetRowCount(40);
  TMouseCount mouse;
  TCounter clicks;
  grid->OnMouseDown = System::MakeEvent<&TMouseCount::Down>(&mouse);
  grid->OnClick = System::MakeEvent<&TCounter::Notify>(&clicks);
  s.Form->Show();
  s.Edit->SetFocus();
  Settle();
  // Buttons 5 and 4 turn the wheel down and up, 7 tilts it right: the grid under the
  // pointer scrolls, though the edit has the focus, and takes no press.
  Xdotool("mousemove --sync " + ScreenPoint(s.Form, 90, 130) + " click 5");
  ASSERT_TRUE(PumpUntil([&] { return grid->TopRow() == 1 + WheelScrollLines; })) << grid->TopRow();
  Xdotool("click 5 click 4");
  ASSERT_TRUE(PumpUntil([&] { return grid->TopRow() == 1 + WheelScrollLines && FDisplay->PaintStats().Copies > 0; }));
  Xdotool("click 7");
  ASSERT_TRUE(PumpUntil([&] { return grid->LeftCol() == 2; })) << grid->LeftCol();
  Xdotool("click 4");
  ASSERT_TRUE(PumpUntil([&] { return grid->TopRow() == 1; }));
  Settle();
  EXPECT_EQ(mouse.Presses, 0);
  EXPECT_EQ(clicks.Count, 0);
  EXPECT_EQ(s.Form->ActiveControl(), s.Edit);
  EXPECT_EQ(DifferingPixels(s.Form), 0);
}

// Records activation: of two forms and of the application.
struct TActivations {
  std::vector<std::string> Log;
  void Form(System::TObject* Sender, const char* What) {
    Log.push_back(std::string(What) + " " + static_cast<Forms::TForm*>(Sender)->Caption());
  }
  void Activate(System::TObject* Sender) { Form(Sender, "activate"); }
  void Deactivate(System::TObject* Sender) { Form(Sender, "deactivate"); }
  void AppActivate(System::TObject*) { Log.push_back("application activate"); }
  void AppDeactivate(System::TObject*) { Log.push_back("application deactivate"); }
};

TEST_F(XcbDisplayTest, TheKeyboardFocusOfTheServerActivatesFormsAndTheApplication) {
  TActivations act;  // outlives the forms, which report their deactivation as they go
  TSampleForm a;
  a.Form->SetCaption("A");
  TSampleForm b;
  b.Form->SetCaption("B");
  b.Form->SetBounds(400, 300, 300, 200);
  a.Form->Show();
  a.Edit->SetFocus();
  b.Form->Show();
  Settle();
  for (Forms::TForm* f : {a.Form, b.Form}) {
    f->OnActivate = System::MakeEvent<&TActivations::Activate>(&act);
    f->OnDeactivate = System::MakeEvent<&TActivations::Deactivate>(&act);
  }
  Messages::TApplication* app = Messages::Application();
  app->OnActivate = System::MakeEvent<&TActivations::AppActivate>(&act);
  app->OnDeactivate = System::MakeEvent<&TActivations::AppDeactivate>(&act);
  auto focus = [&](xcb_window_t Win) {
    xcb_set_input_focus(FConn, XCB_INPUT_FOCUS_PARENT, Win, XCB_CURRENT_TIME);
    xcb_flush(FConn);
  };
  // The keyboard moves from B to A within the application.
  focus(FDisplay->WindowOf(a.Form));
  ASSERT_TRUE(PumpUntil([&] { return Forms::Screen()->ActiveForm() == a.Form; }));
  EXPECT_EQ(act.Log, (std::vector<std::string>{"deactivate B", "activate A"}));
  EXPECT_TRUE(a.Edit->Focused());
  Settle();
  EXPECT_EQ(DifferingPixels(a.Form), 0);
  const std::vector<uint32_t> focusedPixels = Shown(a.Form);
  // Another program takes it: the application is no longer active; A stays the active
  // form, its edit keeps the focus within it but paints as unfocused.
  act.Log.clear();
  xcb_window_t other = xcb_generate_id(FConn);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConn)).data;
  xcb_create_window(FConn, XCB_COPY_FROM_PARENT, other, screen->root, 900, 100, 50, 50, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(FConn, other);
  free(xcb_get_input_focus_reply(FConn, xcb_get_input_focus(FConn), nullptr));  // mapped now
  focus(other);
  ASSERT_TRUE(PumpUntil([&] { return !app->Active(); }));
  Settle();
  EXPECT_EQ(act.Log, (std::vector<std::string>{"application deactivate"}));
  EXPECT_EQ(Forms::Screen()->ActiveForm(), a.Form);
  EXPECT_EQ(a.Form->ActiveControl(), a.Edit);
  EXPECT_FALSE(a.Edit->Focused());
  EXPECT_EQ(DifferingPixels(a.Form), 0);
  EXPECT_NE(Shown(a.Form), focusedPixels);  // the edit without its caret
  // The keyboard comes back to B: the application is active again, and B the active form.
  act.Log.clear();
  focus(FDisplay->WindowOf(b.Form));
  ASSERT_TRUE(PumpUntil([&] { return app->Active() && Forms::Screen()->ActiveForm() == b.Form; }));
  EXPECT_EQ(act.Log, (std::vector<std::string>{"application activate", "deactivate A", "activate B"}));
  EXPECT_FALSE(a.Edit->Focused());
  // Hiding B hands the keyboard to A, which was active before it, within the application.
  act.Log.clear();
  b.Form->Hide();
  Settle();
  EXPECT_TRUE(app->Active());
  EXPECT_TRUE(a.Edit->Focused());
  auto now = xcb_get_input_focus_reply(FConn, xcb_get_input_focus(FConn), nullptr);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->focus, FDisplay->WindowOf(a.Form));
  free(now);
  EXPECT_EQ(act.Log, (std::vector<std::string>{"deactivate B", "activate A"}));
  app->OnActivate = {};
  app->OnDeactivate = {};
  xcb_destroy_window(FConn, other);
}

// The name and image of the cursor the server shows now (XFixes).
struct TShownCursor {
  std::string Name;
  std::vector<uint32_t> Pixels;  // ARGB
  int Width = 0;
  int Height = 0;
  uint32_t At(int X, int Y) const { return Pixels[std::size_t(Y * Width + X)]; }
};

TShownCursor ShownCursor(xcb_connection_t* Conn) {
  TShownCursor c;
  auto* r = xcb_xfixes_get_cursor_image_and_name_reply(Conn, xcb_xfixes_get_cursor_image_and_name(Conn), nullptr);
  if (!r) return c;
  c.Name.assign(xcb_xfixes_get_cursor_image_and_name_name(r), xcb_xfixes_get_cursor_image_and_name_name_length(r));
  c.Width = r->width;
  c.Height = r->height;
  const uint32_t* image = xcb_xfixes_get_cursor_image_and_name_cursor_image(r);
  c.Pixels.assign(image, image + std::size_t(r->width) * r->height);
  free(r);
  return c;
}

TEST_F(XcbDisplayTest, TheWindowsCursorFollowsTheControlUnderThePointer) {
  free(xcb_xfixes_query_version_reply(FConn, xcb_xfixes_query_version(FConn, 4, 0), nullptr));
  // An application cursor, drawn as the preview draws its magnifier: a black square
  // ring on a transparent ground, aiming at its centre.
  constexpr TCursor crRing = 5;
  {
    System::TOwned<Graphics::TBitmap> image(Graphics::TBitmap::Create(16, 16));
    Graphics::TCanvas* c = image->Canvas();
    c->Pen()->SetColor(Graphics::clBlack);
    c->Brush()->SetStyle(Graphics::bsClear);
    c->Rectangle(2, 2, 14, 14);
    Forms::Screen()->SetCursorImage(crRing, "RING", image.get(), TPoint{8, 8});
  }
  TSampleForm s;
  auto* box = ExtCtrls::TPaintBox::Create(s.Form);
  box->SetParent(s.Form);
  box->SetBounds(180, 10, 80, 80);
  box->SetCursor(crRing);
  s.Form->Show();
  Settle();
  auto shows = [&](const std::string& Name) {
    return PumpUntil([&] { return ShownCursor(FConn).Name == Name; });
  };
  Xdotool("mousemove --sync " + ScreenPoint(s.Form, 250, 170));
  EXPECT_TRUE(shows("left_ptr")) << ShownCursor(FConn).Name;
  Xdotool("mousemove --sync " + ScreenPoint(s.Form, 60, 40));
  EXPECT_TRUE(shows("xterm")) << ShownCursor(FConn).Name;  // crIBeam over the edit
  // The screen's cursor shows at once, wherever the pointer is, and goes again. (The
  // theme's watch may be animated: the server then shows its frames, which have no name.)
  Forms::Screen()->SetCursor(crHourGlass);
  EXPECT_TRUE(PumpUntil([&] {
    const std::string name = ShownCursor(FConn).Name;
    return name == "watch" || (name.empty() && ShownCursor(FConn).Width > 0);
  })) << ShownCursor(FConn).Name;
  Forms::Screen()->SetCursor(crDefault);
  EXPECT_TRUE(shows("xterm")) << ShownCursor(FConn).Name;
  // The application's cursor has its image: black on the ring, nothing inside it.
  Xdotool("mousemove --sync " + ScreenPoint(s.Form, 220, 50));
  ASSERT_TRUE(shows("RING")) << ShownCursor(FConn).Name;
  TShownCursor ring = ShownCursor(FConn);
  ASSERT_EQ(ring.Width, 16);
  ASSERT_EQ(ring.Height, 16);
  EXPECT_EQ(ring.At(2, 8), 0xFF000000u);
  EXPECT_EQ(ring.At(8, 8) >> 24, 0u);
}

// Run by the next test in a process of its own: which display the environment chose.
TEST(DisplayChoiceProbe, DISABLED_PrintsTheChoice) {
  Display::TDisplay* d = Display::Active();
  std::printf("choice=%s\n", d ? d->Name().c_str() : "headless");
}

TEST_F(XcbDisplayTest, TheDisplayIsChosenFromTheEnvironment) {
  const struct {
    std::string Env;
    const char* Choice;
  } cases[] = {
      {"DISPLAY=" + FName, "x11"},
      {"DISPLAY=" + FName + " VEXA_DISPLAY=headless", "headless"},
      {"-u DISPLAY", "headless"},
      {"DISPLAY=:9999", "headless"},  // no server there: headless, with a message
  };
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  for (const auto& c : cases) {
    std::string cmd = "env -u VEXA_DISPLAY " + c.Env + " '" + self +
                      "' --gtest_also_run_disabled_tests --gtest_filter=DisplayChoiceProbe.* 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[256];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      ::pclose(p);
    }
    EXPECT_NE(out.find(std::string("choice=") + c.Choice + "\n"), std::string::npos) << c.Env << "\n" << out;
  }
}

TEST_F(XcbDisplayTest, APopupMenuIsAnOverrideRedirectWindowThatTakesAClick) {
  TSampleForm s;
  s.Form->Show();
  Settle();
  Menus::TPopupMenu* menu = Menus::TPopupMenu::Create(s.Form);
  TCounter printed;
  auto add = [&](const char* caption) {
    Menus::TMenuItem* item = Menus::TMenuItem::Create(menu);
    item->SetCaption(caption);
    menu->Items()->Add(item);
    return item;
  };
  add("Open");
  add("-");
  Menus::TMenuItem* print = add("Print");
  print->OnClick = System::MakeEvent<&TCounter::Notify>(&printed);
  bool overrideRedirect = false;
  // A click on the third row chooses Print.
  {
    TOnce step([&] {
      // The popup is shown without becoming the active form: the last form made.
      Forms::TForm* popup = Forms::Screen()->Forms(Forms::Screen()->FormCount() - 1);
      auto attrs = xcb_get_window_attributes_reply(
          FConn, xcb_get_window_attributes(FConn, FDisplay->WindowOf(popup)), nullptr);
      overrideRedirect = attrs && attrs->override_redirect;
      free(attrs);
      // Rows of 20 pixels inside a 2-pixel edge, the separator 8 pixels high.
      Xdotool("mousemove --sync 310 250 mousemove --sync 320 " + std::to_string(200 + 2 + 20 + 8 + 10) + " click 1");
    });
    menu->Popup(300, 200);
  }
  EXPECT_TRUE(overrideRedirect);
  EXPECT_EQ(printed.Count, 1);
  // A click outside closes it with nothing chosen; so does Escape.
  {
    TOnce step([&] { Xdotool("mousemove --sync 900 700 click 1"); });
    EXPECT_EQ(Interaction::ChooseMenuItem(*menu, 300, 200), nullptr);
  }
  {
    TOnce step([&] { Xdotool("key Escape"); });
    EXPECT_EQ(Interaction::ChooseMenuItem(*menu, 300, 200), nullptr);
  }
  EXPECT_EQ(printed.Count, 1);
  EXPECT_TRUE(s.Form->Enabled());
}

// Under ctest (which sets VEXALIB_TEST_TMP) every test renders headless, DISPLAY or not.
TEST(DisplayTestEnvironment, CtestRunsTestsHeadless) {
  if (!std::getenv("VEXALIB_TEST_TMP")) GTEST_SKIP() << "not run by ctest";
  const char* want = std::getenv("VEXA_DISPLAY");
  ASSERT_NE(want, nullptr);
  EXPECT_STREQ(want, "headless");
  EXPECT_EQ(Display::Active(), nullptr);
}

}  // namespace
