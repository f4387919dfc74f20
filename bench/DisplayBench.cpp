// The X display on Xvfb (wall time; the program starts its own server).
//
// KeyToScreen: from a key press sent to the X server until the edit's new text is on the
// screen: a second connection on a thread of its own reads the edit's pixels back from the
// server while the application runs its own loop. Target: median at most 16 ms, one frame.
// FullPaint: repainting the whole of a form of 200 controls into its double buffer.
// Target: median at most 5 ms.
// FullPaintNew: the same after every edit's text changed, so their texts are laid out
// anew; no target.
// FullRepaint: the form invalidated, painted and all of it (1000 x 740 pixels) copied to
// its window (through shared memory where the server offers it, as Xvfb does; set
// VEXA_DISPLAY_NO_SHM=1 to measure the copy through the connection). Target: median at
// most 5 ms.
// EditRepaint: after one edit of that form changes, what is painted and copied is the
// edit's rectangle only (checked), and its time.
//
// "--smoke" runs each a few times without enforcing the targets. Without Xvfb the program
// says so and exits 0 (nothing to measure).
#include <cairo.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vexalib/platform/Display.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/Threads.h"
#include "tests/support/XvfbServer.h"

namespace {

using namespace vexa;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

// The value below which Share of the samples lie (0.5: the median).
double Quantile(std::vector<double> V, double Share) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[std::min(V.size() - 1, static_cast<std::size_t>(Share * static_cast<double>(V.size())))];
}

bool Settle(const std::function<bool()>& Done, int TimeoutMs = 5000) {
  auto end = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    if (Clock::now() > end) return false;
    Messages::Application()->HandleMessage(5);
  }
  return true;
}

// A form of 200 controls: rows of a label, an edit and a button.
struct TBigForm {
  Forms::TForm* Form = nullptr;
  std::vector<StdCtrls::TEdit*> Edits;
  TBigForm() {
    Form = Forms::TForm::Create(nullptr);
    Form->SetBounds(0, 0, 1000, 740);
    int n = 0;
    for (int row = 0; n < 200; ++row)
      for (int col = 0; col < 3 && n < 200; ++col) {
        int x = 10 + col * 330;
        int y = 8 + row * 21;
        auto* l = StdCtrls::TLabel::Create(Form);
        l->SetParent(Form);
        l->SetBounds(x, y + 2, 90, 16);
        l->SetCaption("Field " + std::to_string(n));
        ++n;
        if (n >= 200) break;
        auto* e = StdCtrls::TEdit::Create(Form);
        e->SetParent(Form);
        e->SetBounds(x + 95, y, 140, 20);
        e->SetText("value " + std::to_string(n));
        Edits.push_back(e);
        ++n;
        if (n >= 200 || row % 4 != 0) continue;
        auto* b = StdCtrls::TButton::Create(Form);
        b->SetParent(Form);
        b->SetBounds(x + 240, y, 80, 20);
        b->SetCaption("Go");
        ++n;
      }
  }
  ~TBigForm() { Form->Free(); }
};

uint8_t KeycodeOf(xcb_connection_t* C, uint32_t Keysym) {
  const xcb_setup_t* setup = xcb_get_setup(C);
  auto cookie = xcb_get_keyboard_mapping(C, setup->min_keycode, uint8_t(setup->max_keycode - setup->min_keycode + 1));
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> map(
      xcb_get_keyboard_mapping_reply(C, cookie, nullptr), &free);
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  int per = map->keysyms_per_keycode;
  int count = xcb_get_keyboard_mapping_keysyms_length(map.get());
  for (int i = 0; i < count; ++i)
    if (syms[i] == Keysym) return uint8_t(setup->min_keycode + i / per);
  return 0;
}

void SendKey(xcb_connection_t* C, xcb_window_t W, xcb_window_t Root, uint8_t Code, bool Down) {
  xcb_key_press_event_t ev{};
  ev.response_type = Down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
  ev.detail = Code;
  ev.root = Root;
  ev.event = W;
  ev.child = XCB_NONE;
  ev.same_screen = 1;
  xcb_send_event(C, 0, W, Down ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                 reinterpret_cast<const char*>(&ev));
}

// A checksum of a rectangle of the window as the server holds it.
uint64_t ScreenSum(xcb_connection_t* C, xcb_window_t W, const Graphics::TRect& R) {
  auto cookie = xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, W, int16_t(R.Left), int16_t(R.Top), uint16_t(R.Width()),
                              uint16_t(R.Height()), ~0u);
  std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> img(xcb_get_image_reply(C, cookie, nullptr), &free);
  if (!img) return 0;
  const uint8_t* d = xcb_get_image_data(img.get());
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < xcb_get_image_data_length(img.get()); ++i) h = (h ^ d[i]) * 1099511628211ull;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
  vexa_test::TXvfbServer server;
  if (!vexa_test::OnPath("Xvfb") || !server.Start("1280x1024x24")) {
    std::printf("DisplayBench: Xvfb is not available, nothing measured\n");
    return 0;
  }
  Display::SetActive(Display::OpenX11(server.Name()));
  Display::TDisplay* display = Display::Active();
  xcb_connection_t* conn = xcb_connect(server.Name().c_str(), nullptr);
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
  const int rounds = smoke ? 5 : 200;
  bool ok = true;

  TBigForm big;
  big.Form->Show();
  Settle([&] { return display->PaintStats().Copies > 0; });
  for (int i = 0; i < 5; ++i) Messages::Application()->HandleMessage(20);
  xcb_window_t win = display->WindowOf(big.Form);
  const Graphics::TPoint co = big.Form->ClientOrigin();

  // KeyToScreen: type 'a' into the focused edit; the time until the server shows it.
  StdCtrls::TEdit* edit = big.Edits.front();
  big.Form->SetActiveControl(edit);
  edit->SetText("");
  Settle([] { return !Messages::Application()->HandleMessage(5); });
  const uint8_t keyA = KeycodeOf(conn, 'a');
  const Graphics::TRect onWindow = Graphics::Bounds(edit->Left(), edit->Top(), edit->Width(), edit->Height());
  std::vector<double> keyMs;
  xcb_connection_t* watchConn = xcb_connect(server.Name().c_str(), nullptr);
  for (int i = 0; i < rounds && ok; ++i) {
    if (edit->Text().size() > 12) {
      edit->SetText("");
      Settle([] { return !Messages::Application()->HandleMessage(5); });
    }
    const uint64_t before = ScreenSum(conn, win, onWindow);
    const std::size_t len = edit->Text().size();
    // The watcher notes when the server first shows other pixels and wakes the loop.
    std::atomic<bool> shown{false};
    std::atomic<bool> stop{false};
    Clock::time_point t1{};
    std::thread watch([&] {
      while (!stop.load()) {
        if (ScreenSum(watchConn, win, onWindow) != before) {
          t1 = Clock::now();
          shown.store(true);
          Threads::WakeMainThread();
          return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    const auto t0 = Clock::now();
    SendKey(conn, win, root, keyA, true);
    SendKey(conn, win, root, keyA, false);
    xcb_flush(conn);
    Settle([&] { return shown.load(); });
    stop.store(true);
    watch.join();
    if (!shown.load() || edit->Text().size() != len + 1) {
      std::printf("KeyToScreen: the key did not reach the screen (text \"%s\")\n", edit->Text().c_str());
      ok = false;
    } else {
      keyMs.push_back(Ms(t1 - t0));
    }
  }
  xcb_disconnect(watchConn);

  // EditRepaint: one edit changes; only its rectangle is painted and copied.
  std::vector<double> editMs;
  StdCtrls::TEdit* other = big.Edits[big.Edits.size() / 2];
  const Graphics::TRect expected =
      Graphics::Bounds(co.X + other->Left(), co.Y + other->Top(), other->Width(), other->Height());
  for (int i = 0; i < rounds && ok; ++i) {
    Display::TPaintStats s0 = display->PaintStats();
    other->SetText("edited " + std::to_string(i));
    auto t0 = Clock::now();
    display->Flush();
    editMs.push_back(Ms(Clock::now() - t0));
    Display::TPaintStats s1 = display->PaintStats();
    if (s1.Copies != s0.Copies + 1 || s1.LastCopy.Left != expected.Left || s1.LastCopy.Top != expected.Top ||
        s1.LastCopy.Right != expected.Right || s1.LastCopy.Bottom != expected.Bottom) {
      std::printf("EditRepaint: copied (%d,%d)-(%d,%d), not the edit's rectangle\n", s1.LastCopy.Left,
                  s1.LastCopy.Top, s1.LastCopy.Right, s1.LastCopy.Bottom);
      ok = false;
    }
  }

  // FullRepaint: the whole form painted and copied.
  std::vector<double> fullMs;
  for (int i = 0; i < rounds && ok; ++i) {
    big.Form->Invalidate();
    auto t0 = Clock::now();
    display->Flush();
    fullMs.push_back(Ms(Clock::now() - t0));
  }
  // FullPaint: the form painted into a buffer of its size, as the display's repaint does.
  std::vector<double> paintMs;
  std::vector<double> newMs;
  {
    std::unique_ptr<Graphics::TBitmap> back(Graphics::TBitmap::Create(big.Form->Width(), big.Form->Height()));
    for (int i = 0; i < rounds && ok; ++i) {
      auto t0 = Clock::now();
      big.Form->PaintTo(*back->Canvas(), 0, 0);
      cairo_surface_flush(back->Surface());
      paintMs.push_back(Ms(Clock::now() - t0));
    }
    for (int i = 0; i < rounds && ok; ++i) {
      for (std::size_t k = 0; k < big.Edits.size(); ++k)
        big.Edits[k]->SetText("value " + std::to_string(k) + " round " + std::to_string(i));
      auto t0 = Clock::now();
      big.Form->PaintTo(*back->Canvas(), 0, 0);
      cairo_surface_flush(back->Surface());
      newMs.push_back(Ms(Clock::now() - t0));
    }
  }
  // The copies reach the server before the numbers are taken as done.
  free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));

  struct TRow {
    const char* Case;
    const std::vector<double>& Ms;
    double Target;  // 0: none
    const char* Measures;
  } const rows[] = {
      {"KeyToScreen", keyMs, 16.0, "key press sent to the X server -> the edit's new text on the screen"},
      {"FullPaint", paintMs, 5.0, "the form of 200 controls painted into a buffer of its size"},
      {"FullPaintNew", newMs, 0, "the same after every edit's text changed"},
      {"FullRepaint", fullMs, 5.0, "the form invalidated, painted and copied to its window"},
      {"EditRepaint", editMs, 0, "one edit changed: its rectangle painted and copied"},
  };
  std::printf("%-13s %10s %10s %10s  %s\n", "case", "median ms", "p90 ms", "target ms", "measures (wall time)");
  bool over = false;
  for (const TRow& r : rows) {
    const double median = Quantile(r.Ms, 0.5);
    if (r.Target > 0)
      std::printf("%-13s %10.3f %10.3f %10.1f  %s\n", r.Case, median, Quantile(r.Ms, 0.9), r.Target, r.Measures);
    else
      std::printf("%-13s %10.3f %10.3f %10s  %s\n", r.Case, median, Quantile(r.Ms, 0.9), "-", r.Measures);
    over = over || (r.Target > 0 && median > r.Target);
  }
  if (!smoke && over) {
    std::printf("DisplayBench: over target\n");
    ok = false;
  }
  xcb_disconnect(conn);
  Display::SetActive(nullptr);
  return ok ? 0 : 1;
}
