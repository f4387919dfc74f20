// The X11 display through xcb: one top-level window per shown form, showing the form's
// client area from a double buffer painted by PaintTo, with the server's mouse and keys
// fed into the control input routing.
#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>
#include <xcb/shm.h>
#include <xcb/xcb_cursor.h>
#include <xcb/xfixes.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/Display.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/internal/XcbKeys.h"

using namespace vexa::Controls;
using vexa::Graphics::TPoint;

namespace vexa::Display {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t XShiftMask = 1;
constexpr uint16_t XControlMask = 4;
constexpr uint16_t XMod1Mask = 8;
constexpr uint16_t XButton1Mask = 256;
constexpr uint16_t XButton2Mask = 512;
constexpr uint16_t XButton3Mask = 1024;

TShiftState ShiftOf(uint16_t State) {
  TShiftState s;
  if (State & XShiftMask) s.Include(ssShift);
  if (State & XControlMask) s.Include(ssCtrl);
  if (State & XMod1Mask) s.Include(ssAlt);
  if (State & XButton1Mask) s.Include(ssLeft);
  if (State & XButton2Mask) s.Include(ssMiddle);
  if (State & XButton3Mask) s.Include(ssRight);
  return s;
}

// The cursor theme's name of a platform cursor.
const char* CursorNameOf(TCursor C) {
  switch (C) {
    case crCross: return "crosshair";
    case crIBeam: return "xterm";
    case crSizeNESW: return "bottom_left_corner";
    case crSizeNS:
    case crVSplit: return "sb_v_double_arrow";
    case crSizeNWSE: return "bottom_right_corner";
    case crSizeWE:
    case crHSplit: return "sb_h_double_arrow";
    case crUpArrow: return "sb_up_arrow";
    case crHourGlass:
    case crSQLWait: return "watch";
    case crDrag:
    case crMultiDrag: return "dnd-copy";
    case crNoDrop:
    case crNo: return "crossed_circle";
    case crAppStart: return "left_ptr_watch";
    case crHelp: return "question_arrow";
    case crHandPoint: return "hand2";
    case crSizeAll: return "fleur";
    default: return "left_ptr";
  }
}

TRect Unite(const TRect& A, const TRect& B) {
  if (A.Right <= A.Left || A.Bottom <= A.Top) return B;
  if (B.Right <= B.Left || B.Bottom <= B.Top) return A;
  return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom)};
}

TRect Intersect(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  if (r.Right <= r.Left || r.Bottom <= r.Top) return TRect{};
  return r;
}

bool Empty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

struct TWindow {
  TWinControl* Form = nullptr;
  xcb_window_t Id = 0;
  cairo_surface_t* Surface = nullptr;  // on the window, client-sized
  std::unique_ptr<Graphics::TBitmap> Back;  // the whole form, as RenderToBitmap paints it
  int32_t ClientW = 0;
  int32_t ClientH = 0;
  int32_t X = 0;
  int32_t Y = 0;
  TRect Damage{};  // in the form's coordinates
  bool Mapped = false;
  bool Exposed = false;
  std::string Caption;
  TCursor Cursor = crDefault;
  bool CursorSet = false;
  TPoint Pointer{};  // where the pointer last moved over the window
  // The last button press, for double clicks.
  uint8_t LastButton = 0;
  Clock::time_point LastPress{};
  TPoint LastAt{};
  bool LastWasDouble = false;
  bool Popup = false;  // override-redirect: never takes the focus
};

// Copies damaged regions to windows through one shared memory segment (MIT-SHM): the
// server reads the pixels from the segment instead of from the connection, which saves
// pushing every byte through the socket twice. Only where the server is on this machine
// and offers it, and its 24-bit pixels are 32-bit words in the canvas's own layout (red,
// green, blue from high to low, little-endian); elsewhere cairo's xcb surface copies. The
// segment is written again only once the server has answered a request sent after the
// last copy from it, so it never changes under a copy being read.
class TShmCopier {
 public:
  // Whether the copies can go through a segment on this connection and screen.
  bool Setup(xcb_connection_t* AConn, const xcb_screen_t* Screen, uint8_t Depth, const xcb_visualtype_t* Visual) {
    FConn = AConn;
    if (const char* off = std::getenv("VEXA_DISPLAY_NO_SHM"); off && *off) return false;
    // Only over a local socket: a segment's number means nothing to a server elsewhere.
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(xcb_get_file_descriptor(FConn), reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        addr.ss_family != AF_UNIX)
      return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(FConn, &xcb_shm_id);
    if (!ext || !ext->present) return false;
    auto* version = xcb_shm_query_version_reply(FConn, xcb_shm_query_version(FConn), nullptr);
    if (!version) return false;
    free(version);
    const xcb_setup_t* setup = xcb_get_setup(FConn);
    bool words = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
      if (f.data->depth == Depth) words = f.data->bits_per_pixel == 32;
    if (!words || Depth != 24 || Depth != Screen->root_depth || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        std::endian::native != std::endian::little || Visual->red_mask != 0xFF0000 || Visual->green_mask != 0xFF00 ||
        Visual->blue_mask != 0xFF)
      return false;
    FGc = xcb_generate_id(FConn);
    const uint32_t noExposures = 0;
    xcb_create_gc(FConn, FGc, Screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    FDepth = Depth;
    FOn = true;
    return true;
  }

  bool On() const noexcept { return FOn; }

  // Copies Src of the 32-bit image Data (Stride bytes a row) to (DstX, DstY) of Window;
  // false when the segment cannot be had (the caller copies another way; the copier is off).
  bool Copy(xcb_window_t Window, const uint8_t* Data, int Stride, const TRect& Src, int DstX, int DstY) {
    const int w = Src.Width(), h = Src.Height();
    if (w <= 0 || h <= 0) return true;
    if (!Grow(std::size_t(w) * std::size_t(h) * 4)) {
      Release();
      return false;
    }
    WaitIdle();
    for (int y = 0; y < h; ++y)
      std::memcpy(FAddr + std::size_t(y) * std::size_t(w) * 4,
                  Data + std::size_t(Src.Top + y) * std::size_t(Stride) + std::size_t(Src.Left) * 4, std::size_t(w) * 4);
    xcb_shm_put_image(FConn, Window, FGc, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, 0,
                      static_cast<uint16_t>(w), static_cast<uint16_t>(h), static_cast<int16_t>(DstX),
                      static_cast<int16_t>(DstY), FDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, FSeg, 0);
    FFence = xcb_get_input_focus(FConn);
    FFenced = true;
    return true;
  }

  void Release() noexcept {
    if (FConn && FFenced) xcb_discard_reply(FConn, FFence.sequence);
    FFenced = false;
    Detach();
    if (FConn && FGc) xcb_free_gc(FConn, FGc);
    FGc = 0;
    FOn = false;
  }

 private:
  // Waits until the server has read the last copy's pixels.
  void WaitIdle() noexcept {
    if (!FFenced) return;
    free(xcb_get_input_focus_reply(FConn, FFence, nullptr));
    FFenced = false;
  }

  void Detach() noexcept {
    if (!FAddr) return;
    WaitIdle();
    xcb_shm_detach(FConn, FSeg);
    ::shmdt(FAddr);
    FAddr = nullptr;
    FSize = 0;
  }

  // A segment of at least Bytes, attached by the server (read-only for it).
  bool Grow(std::size_t Bytes) {
    if (Bytes <= FSize) return true;
    Detach();
    const std::size_t size = std::max<std::size_t>(Bytes, std::size_t(1) << 20);
    const int id = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* addr = ::shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
      ::shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    FSeg = xcb_generate_id(FConn);
    xcb_generic_error_t* err = xcb_request_check(FConn, xcb_shm_attach_checked(FConn, FSeg, static_cast<uint32_t>(id), 1));
    // Attached or refused: the segment goes once the last user detaches, a crash included.
    ::shmctl(id, IPC_RMID, nullptr);
    if (err) {
      free(err);
      ::shmdt(addr);
      return false;
    }
    FAddr = static_cast<uint8_t*>(addr);
    FSize = size;
    return true;
  }

  xcb_connection_t* FConn = nullptr;
  xcb_gcontext_t FGc = 0;
  xcb_shm_seg_t FSeg = 0;
  uint8_t* FAddr = nullptr;
  std::size_t FSize = 0;
  uint8_t FDepth = 24;
  bool FOn = false;
  xcb_get_input_focus_cookie_t FFence{};
  bool FFenced = false;
};

class TXcbDisplay final : public TDisplay {
 public:
  explicit TXcbDisplay(const std::string& Name) {
    int screenNo = 0;
    FConn = xcb_connect(Name.empty() ? nullptr : Name.c_str(), &screenNo);
    if (!FConn || xcb_connection_has_error(FConn)) {
      if (FConn) xcb_disconnect(FConn);
      FConn = nullptr;
      throw EDisplayError("Cannot connect to the X server \"" + (Name.empty() ? DisplayEnv() : Name) + "\"");
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(FConn));
    for (int i = 0; i < screenNo && it.rem; ++i) xcb_screen_next(&it);
    FScreen = it.data;
    FVisual = FindVisual(FScreen->root_visual);
    if (!FVisual) {
      xcb_disconnect(FConn);
      throw EDisplayError("The X server's root visual is not a true-colour visual");
    }
    FAtomProtocols = Atom("WM_PROTOCOLS");
    FAtomDelete = Atom("WM_DELETE_WINDOW");
    FAtomNetName = Atom("_NET_WM_NAME");
    FAtomUtf8 = Atom("UTF8_STRING");
    FAtomState = Atom("_NET_WM_STATE");
    FAtomModal = Atom("_NET_WM_STATE_MODAL");
    FAtomClipboard = Atom("CLIPBOARD");
    FAtomTargets = Atom("TARGETS");
    FAtomTextTarget = Atom("TEXT");
    FAtomSelection = Atom("VEXA_SELECTION");
    FAtomIncr = Atom("INCR");
    // The clipboard's owner window: never shown.
    FSelWin = xcb_generate_id(FConn);
    const uint32_t selMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(FConn, XCB_COPY_FROM_PARENT, FSelWin, FScreen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &selMask);
    SetupKeyboard();
    if (xcb_cursor_context_new(FConn, FScreen, &FCursors) < 0) FCursors = nullptr;
    SetupFixes();
    FShm.Setup(FConn, FScreen, FDepth, FVisual);
    ReadMetrics();
    Messages::TEventSource source;
    source.Fd = xcb_get_file_descriptor(FConn);
    source.Pump = [this] { return Pump(); };
    source.Idle = [this] { Flush(); };
    FFd = source.Fd;
    Messages::AddEventSource(std::move(source));
  }

  ~TXcbDisplay() override {
    Messages::RemoveEventSource(FFd);
    for (auto& [form, w] : FWindows) ReleaseWindow(*w);
    FWindows.clear();
    for (auto& [c, id] : FCursorIds) xcb_free_cursor(FConn, id);
    for (xcb_generic_event_t* e : FDeferred) free(e);
    if (FCursors) xcb_cursor_context_free(FCursors);
    // cairo keeps a device per connection: finish it before the connection goes, or a
    // later connection at the same address would meet its stale screens.
    if (FDevice) {
      cairo_device_finish(FDevice);
      cairo_device_destroy(FDevice);
    }
    if (FKeyState) xkb_state_unref(FKeyState);
    if (FKeymap) xkb_keymap_unref(FKeymap);
    if (FXkb) xkb_context_unref(FXkb);
    FShm.Release();
    xcb_disconnect(FConn);
  }

  std::string Name() const override { return "x11"; }
  TScreenMetrics Metrics() const override { return FMetrics; }

  void ShowForm(TWinControl* AForm) override {
    TWindow& w = WindowFor(AForm);
    UpdateCaption(w);
    if (!w.Mapped) {
      xcb_map_window(FConn, w.Id);
      w.Mapped = true;
      // Without a window manager nobody gives the focus: a shown form takes it (a popup
      // never does: it holds the keyboard through its capture).
      if (!w.Popup) xcb_set_input_focus(FConn, XCB_INPUT_FOCUS_PARENT, w.Id, XCB_CURRENT_TIME);
    }
    w.Damage = Graphics::Rect(0, 0, AForm->Width(), AForm->Height());
    xcb_flush(FConn);
  }

  void HideForm(TWinControl* AForm) override {
    auto it = FWindows.find(AForm);
    if (it == FWindows.end() || !it->second->Mapped) return;
    xcb_unmap_window(FConn, it->second->Id);
    it->second->Mapped = false;
    it->second->Exposed = false;
    xcb_flush(FConn);
  }

  void DestroyForm(TWinControl* AForm) noexcept override {
    auto it = FWindows.find(AForm);
    if (it == FWindows.end()) return;
    ReleaseWindow(*it->second);
    FById.erase(it->second->Id);
    FWindows.erase(it);
    xcb_flush(FConn);
  }

  void FormMoved(TWinControl* AForm) override {
    auto it = FWindows.find(AForm);
    if (it == FWindows.end()) return;
    TWindow& w = *it->second;
    Place(w);
  }

  void Invalidate(TWinControl* AForm, const TRect& R) override {
    auto it = FWindows.find(AForm);
    if (it == FWindows.end()) return;
    it->second->Damage = Unite(it->second->Damage, R);
  }

  void Flush() override {
    for (auto& [form, w] : FWindows) Paint(*w);
    xcb_flush(FConn);
  }

  void SetCursor(TWinControl* AForm, TCursor ACursor) override {
    auto it = FWindows.find(AForm);
    if (it == FWindows.end()) return;
    ApplyCursor(*it->second, ACursor);
  }

  void FormActivated(TWinControl* AForm) override {
    auto it = FWindows.find(AForm);
    if (it == FWindows.end() || !it->second->Mapped) return;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(FConn, it->second->Id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(FConn, XCB_INPUT_FOCUS_PARENT, it->second->Id, XCB_CURRENT_TIME);
    xcb_flush(FConn);
  }

  void CursorChanged() override {
    for (auto& [form, w] : FWindows)
      if (w->Mapped) ApplyCursor(*w, CursorAt(form, w->Pointer));
  }

  void SetCapture(TWinControl* AForm, bool Grab) override {
    // A press grabs the pointer for its window until the release (the server's implicit
    // grab); this takes it explicitly, for drags that begin without a press.
    // A popup's capture holds the keyboard too.
    auto it = FWindows.find(AForm);
    const bool popup = it != FWindows.end() && it->second->Popup;
    if (!Grab) {
      xcb_ungrab_pointer(FConn, XCB_CURRENT_TIME);
      if (popup) xcb_ungrab_keyboard(FConn, XCB_CURRENT_TIME);
    } else if (it != FWindows.end()) {
      auto cookie = xcb_grab_pointer(FConn, 0, it->second->Id,
                                     XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                         XCB_EVENT_MASK_POINTER_MOTION,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
      free(xcb_grab_pointer_reply(FConn, cookie, nullptr));
      if (popup)
        free(xcb_grab_keyboard_reply(FConn,
                                     xcb_grab_keyboard(FConn, 0, it->second->Id, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC),
                                     nullptr));
    }
    xcb_flush(FConn);
  }

  uint32_t WindowOf(const TWinControl* AForm) const override {
    auto it = FWindows.find(const_cast<TWinControl*>(AForm));
    return it == FWindows.end() ? 0 : it->second->Id;
  }

  TPaintStats PaintStats() const override { return FStats; }

  void ClipboardChanged() override {
    xcb_set_selection_owner(FConn, FSelWin, FAtomClipboard, XCB_CURRENT_TIME);
    xcb_flush(FConn);
  }

  std::optional<std::vector<std::pair<std::string, std::string>>> ForeignClipboard() override {
    // Asked each time: another program may have taken the clipboard since the last event.
    xcb_window_t who = ClipboardOwner();
    if (who == XCB_NONE || who == FSelWin) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> out;
    std::optional<std::string> targets = Convert(FAtomTargets);
    if (!targets) return out;
    std::vector<xcb_atom_t> offered(targets->size() / 4);
    std::memcpy(offered.data(), targets->data(), offered.size() * 4);
    auto has = [&](xcb_atom_t a) { return std::find(offered.begin(), offered.end(), a) != offered.end(); };
    if (has(FAtomUtf8)) {
      if (auto t = Convert(FAtomUtf8)) out.emplace_back("TEXT", Xcb::TextFromUtf8(*t));
    } else if (has(XCB_ATOM_STRING)) {
      if (auto t = Convert(XCB_ATOM_STRING)) out.emplace_back("TEXT", *t);
    }
    // The registered formats other programs of the library offer under their names.
    for (int i = 0;; ++i) {
      std::string name = Clipbrd::GetClipboardFormatName(Clipbrd::TClipboardFormat(Clipbrd::CF_FIRSTREGISTERED + i));
      if (name.empty()) break;
      xcb_atom_t a = Atom(name.c_str());
      if (has(a))
        if (auto d = Convert(a)) out.emplace_back(name, *d);
    }
    return out;
  }

 private:
  xcb_window_t ClipboardOwner() {
    auto owner = xcb_get_selection_owner_reply(FConn, xcb_get_selection_owner(FConn, FAtomClipboard), nullptr);
    xcb_window_t who = owner ? owner->owner : XCB_NONE;
    free(owner);
    return who;
  }

  // Asks the clipboard's owner for its content as Target and waits (up to 2 s) for it;
  // other events meanwhile wait for the next pump. Nothing when the owner refuses. An
  // owner that sends it by INCR gives it in pieces, each within 5 s of the one before.
  std::optional<std::string> Convert(xcb_atom_t Target) {
    xcb_convert_selection(FConn, FSelWin, FAtomClipboard, Target, FAtomSelection, XCB_CURRENT_TIME);
    xcb_flush(FConn);
    auto notified = [&](xcb_generic_event_t* e, bool& Got) {
      if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
      auto* ev = reinterpret_cast<xcb_selection_notify_event_t*>(e);
      if (ev->requestor != FSelWin || ev->selection != FAtomClipboard) return false;
      Got = ev->property != XCB_NONE;
      return true;
    };
    bool got = false;
    if (!WaitFor(std::chrono::seconds(2), [&](xcb_generic_event_t* e) { return notified(e, got); }) || !got)
      return std::nullopt;
    xcb_atom_t type = XCB_NONE;
    std::string value = TakeProperty(type);
    if (type != FAtomIncr) return value;
    // Deleting the size asked for the first piece.
    std::string whole;
    auto piece = [&](xcb_generic_event_t* e) {
      if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
      auto* ev = reinterpret_cast<xcb_property_notify_event_t*>(e);
      return ev->window == FSelWin && ev->atom == FAtomSelection && ev->state == XCB_PROPERTY_NEW_VALUE;
    };
    for (;;) {
      if (!WaitFor(std::chrono::seconds(5), piece)) return std::nullopt;
      std::string part = TakeProperty(type);
      if (part.empty()) return whole;
      whole += part;
    }
  }

  // Reads events until Match takes one (true) or Time passes (false); the others wait for
  // the next pump.
  template <class F>
  bool WaitFor(Clock::duration Time, F&& Match) {
    auto end = Clock::now() + Time;
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(FConn)) {
        if (Match(e)) {
          free(e);
          return true;
        }
        FDeferred.push_back(e);
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0 || xcb_connection_has_error(FConn)) return false;
      pollfd p{FFd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
    }
  }

  // Reads and deletes the selection property of the owner window, and its type.
  std::string TakeProperty(xcb_atom_t& Type) {
    auto cookie = xcb_get_property(FConn, 1, FSelWin, FAtomSelection, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 26);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(FConn, cookie, nullptr);
    std::string value;
    Type = XCB_NONE;
    if (reply) {
      Type = reply->type;
      value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                   std::size_t(xcb_get_property_value_length(reply)));  // in bytes
    }
    free(reply);
    return value;
  }

  // Another program asks for the clipboard we hold, as the request's target.
  void ServeSelection(const xcb_selection_request_event_t* Ev) {
    xcb_atom_t property = Ev->property == XCB_NONE ? Ev->target : Ev->property;
    bool served = false;
    Clipbrd::TClipboard* clip = Clipbrd::Clipboard();
    // The request names the owner it was meant for: us, when we held the clipboard then.
    if (Ev->selection == FAtomClipboard && Ev->owner == FSelWin) {
      const std::string text = clip->AsText();
      const bool hasText = clip->HasFormat(Clipbrd::CF_TEXT);
      if (Ev->target == FAtomTargets) {
        std::vector<xcb_atom_t> list{FAtomTargets};
        if (hasText) list.insert(list.end(), {FAtomUtf8, XCB_ATOM_STRING, FAtomTextTarget});
        for (int i = 0; i < clip->FormatCount(); ++i) {
          Clipbrd::TClipboardFormat f = clip->Formats(i);
          if (f >= Clipbrd::CF_FIRSTREGISTERED) list.push_back(Atom(Clipbrd::GetClipboardFormatName(f).c_str()));
        }
        xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, Ev->requestor, property, XCB_ATOM_ATOM, 32,
                            uint32_t(list.size()), list.data());
        served = true;
      } else if (hasText && (Ev->target == FAtomUtf8 || Ev->target == XCB_ATOM_STRING || Ev->target == FAtomTextTarget)) {
        std::string data = Ev->target == XCB_ATOM_STRING ? text : Graphics::TextToUtf8(text);
        xcb_atom_t type = Ev->target == XCB_ATOM_STRING ? xcb_atom_t(XCB_ATOM_STRING) : FAtomUtf8;
        PutData(Ev->requestor, property, type, std::move(data));
        served = true;
      } else {
        for (int i = 0; i < clip->FormatCount() && !served; ++i) {
          Clipbrd::TClipboardFormat f = clip->Formats(i);
          if (f < Clipbrd::CF_FIRSTREGISTERED || Atom(Clipbrd::GetClipboardFormatName(f).c_str()) != Ev->target)
            continue;
          PutData(Ev->requestor, property, Ev->target, clip->GetData(f));
          served = true;
        }
      }
    }
    xcb_selection_notify_event_t reply{};
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = Ev->time;
    reply.requestor = Ev->requestor;
    reply.selection = Ev->selection;
    reply.target = Ev->target;
    reply.property = served ? property : XCB_NONE;
    xcb_send_event(FConn, 0, Ev->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&reply));
    xcb_flush(FConn);
  }

  // Gives a requestor the data it asked for: in one piece when it fits a request of the
  // core protocol (a requestor may not expect more), else by INCR, the conventions'
  // transfer in pieces: the property first holds the size; each time the requestor
  // deletes it, the next piece follows, and an empty one ends it.
  void PutData(xcb_window_t Requestor, xcb_atom_t Property, xcb_atom_t Type, std::string Data) {
    std::erase_if(FSends, [&](const TSend& s) { return s.Requestor == Requestor && s.Property == Property; });
    if (Data.size() <= MaxPiece()) {
      xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, Requestor, Property, Type, 8, uint32_t(Data.size()),
                          Data.data());
      return;
    }
    // Its deletions of the property, and its going away, reach us.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(FConn, Requestor, XCB_CW_EVENT_MASK, &mask);
    const uint32_t size = static_cast<uint32_t>(std::min<std::size_t>(Data.size(), UINT32_MAX));
    xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, Requestor, Property, FAtomIncr, 32, 1, &size);
    FSends.push_back(TSend{Requestor, Property, Type, std::move(Data), 0});
  }

  // The largest piece of a property written in one request of the core protocol.
  std::size_t MaxPiece() const { return std::size_t(xcb_get_setup(FConn)->maximum_request_length) * 4 - 32; }

  // A requestor deleted a property: the next piece of an INCR transfer to it.
  void PropertyDeleted(xcb_window_t Window, xcb_atom_t Property) {
    auto it = std::find_if(FSends.begin(), FSends.end(),
                           [&](const TSend& s) { return s.Requestor == Window && s.Property == Property; });
    if (it == FSends.end()) return;
    const std::size_t n = std::min(MaxPiece(), it->Data.size() - it->Sent);
    xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, Window, Property, it->Type, 8, uint32_t(n),
                        it->Data.data() + it->Sent);
    it->Sent += n;
    if (n == 0) {
      FSends.erase(it);
      ForgetRequestor(Window);
    }
    xcb_flush(FConn);
  }

  // No transfer to Window is left: its events no longer concern us.
  void ForgetRequestor(xcb_window_t Window) {
    if (std::any_of(FSends.begin(), FSends.end(), [&](const TSend& s) { return s.Requestor == Window; })) return;
    if (Find(Window) || Window == FSelWin) return;
    const uint32_t none = 0;
    xcb_change_window_attributes(FConn, Window, XCB_CW_EVENT_MASK, &none);
  }

  static std::string DisplayEnv() {
    const char* d = std::getenv("DISPLAY");
    return d ? d : "";
  }

  xcb_visualtype_t* FindVisual(xcb_visualid_t Id) {
    for (auto d = xcb_screen_allowed_depths_iterator(FScreen); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == Id && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
          FDepth = d.data->depth;
          return v.data;
        }
    return nullptr;
  }

  xcb_atom_t Atom(const char* Name) {
    auto cookie = xcb_intern_atom(FConn, 0, static_cast<uint16_t>(std::strlen(Name)), Name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(FConn, cookie, nullptr);
    xcb_atom_t a = XCB_ATOM_NONE;
    if (reply) a = reply->atom;
    free(reply);
    return a;
  }

  // The root window's property Name of Type as bytes ("" when it is not there).
  std::string RootProperty(xcb_atom_t Name, xcb_atom_t Type) {
    auto cookie = xcb_get_property(FConn, 0, FScreen->root, Name, Type, 0, 1 << 16);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(FConn, cookie, nullptr);
    std::string value;
    if (reply) value.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return value;
  }

  // Size from the screen; pixels per inch from the Xft.dpi resource, else the screen's
  // physical width; the work area from _NET_WORKAREA when a window manager sets it.
  void ReadMetrics() {
    FMetrics.Width = FScreen->width_in_pixels;
    FMetrics.Height = FScreen->height_in_pixels;
    FMetrics.WorkArea = TRect{0, 0, FMetrics.Width, FMetrics.Height};
    if (FScreen->width_in_millimeters > 0)
      FMetrics.PixelsPerInch =
          static_cast<int32_t>(FScreen->width_in_pixels * 25.4 / FScreen->width_in_millimeters + 0.5);
    std::string resources = RootProperty(XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING);
    std::size_t at = resources.find("Xft.dpi:");
    if (at != std::string::npos && (at == 0 || resources[at - 1] == '\n')) {
      double dpi = std::strtod(resources.c_str() + at + 8, nullptr);
      if (dpi >= 24 && dpi <= 1000) FMetrics.PixelsPerInch = static_cast<int32_t>(dpi + 0.5);
    }
    std::string area = RootProperty(Atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    if (area.size() >= 16) {
      uint32_t v[4];
      std::memcpy(v, area.data(), sizeof v);
      if (v[2] > 0 && v[3] > 0)
        FMetrics.WorkArea = Graphics::Bounds(int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3]));
    }
  }

  // XFixes names the cursors; a server without it shows them all the same.
  void SetupFixes() {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(FConn, &xcb_xfixes_id);
    if (!ext || !ext->present) return;
    auto* version = xcb_xfixes_query_version_reply(FConn, xcb_xfixes_query_version(FConn, 2, 0), nullptr);
    FFixes = version && version->major_version >= 2;
    free(version);
  }

  void SetupKeyboard() {
    FXkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!FXkb) return;
    if (!xkb_x11_setup_xkb_extension(FConn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
      return;
    int32_t device = xkb_x11_get_core_keyboard_device_id(FConn);
    if (device < 0) return;
    FKeymap = xkb_x11_keymap_new_from_device(FXkb, FConn, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (FKeymap) FKeyState = xkb_x11_state_new_from_device(FKeymap, FConn, device);
  }

  // The window's place on the screen: the form's client area.
  static void Geometry(const TWinControl* F, int32_t& X, int32_t& Y, int32_t& W, int32_t& H) {
    TPoint co = F->ClientOrigin();
    X = F->Left() + co.X;
    Y = F->Top() + co.Y;
    W = std::max(1, F->ClientWidth());
    H = std::max(1, F->ClientHeight());
  }

  TWindow& WindowFor(TWinControl* AForm) {
    auto it = FWindows.find(AForm);
    if (it != FWindows.end()) return *it->second;
    auto w = std::make_unique<TWindow>();
    w->Form = AForm;
    int32_t x, y, cw, ch;
    Geometry(AForm, x, y, cw, ch);
    w->Id = xcb_generate_id(FConn);
    // Popup forms (menus, drop-downs, hints) are not the window manager's.
    auto* asForm = dynamic_cast<Forms::TForm*>(AForm);
    const uint32_t popup = asForm && asForm->BorderStyle() == Forms::bsNone && asForm->FormStyle() == Forms::fsStayOnTop;
    const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    const uint32_t values[] = {
        XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST, popup,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
            XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(FConn, FDepth, w->Id, FScreen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(cw), static_cast<uint16_t>(ch), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      FVisual->visual_id, mask, values);
    w->Popup = popup != 0;
    w->X = x;
    w->Y = y;
    w->ClientW = cw;
    w->ClientH = ch;
    xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, w->Id, FAtomProtocols, XCB_ATOM_ATOM, 32, 1, &FAtomDelete);
    SetNormalHints(*w);
    if (auto* form = dynamic_cast<Forms::TForm*>(AForm); form && form->Modal()) {
      // A modal form stays above the form it belongs to.
      Forms::TForm* owner = dynamic_cast<Forms::TForm*>(form->Owner());
      if (!owner || owner == form) owner = Forms::MainForm();
      if (owner && owner != form)
        if (auto o = FWindows.find(owner); o != FWindows.end())
          xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, w->Id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                              1, &o->second->Id);
      xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, w->Id, FAtomState, XCB_ATOM_ATOM, 32, 1, &FAtomModal);
    }
    w->Surface = cairo_xcb_surface_create(FConn, w->Id, FVisual, cw, ch);
    if (!FDevice) FDevice = cairo_device_reference(cairo_surface_get_device(w->Surface));
    FById[w->Id] = w.get();
    TWindow& ref = *w;
    FWindows.emplace(AForm, std::move(w));
    return ref;
  }

  // WM_NORMAL_HINTS: the program's position and size, and a minimum size for AutoSize.
  void SetNormalHints(const TWindow& W) {
    uint32_t hints[18] = {};
    const uint32_t USPosition = 1, USSize = 2, PMinSize = 16;
    hints[0] = USPosition | USSize;
    hints[1] = static_cast<uint32_t>(W.X);
    hints[2] = static_cast<uint32_t>(W.Y);
    hints[3] = static_cast<uint32_t>(W.ClientW);
    hints[4] = static_cast<uint32_t>(W.ClientH);
    if (auto* form = dynamic_cast<Forms::TForm*>(W.Form); form && form->AutoSize()) {
      hints[0] |= PMinSize;
      hints[5] = static_cast<uint32_t>(W.ClientW);
      hints[6] = static_cast<uint32_t>(W.ClientH);
    }
    xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, W.Id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
  }

  void UpdateCaption(TWindow& W) {
    std::string caption = Graphics::TextToUtf8(W.Form->Caption());
    if (caption == W.Caption && W.Id) {
      if (!W.Caption.empty() || caption.empty()) return;
    }
    W.Caption = caption;
    xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, W.Id, FAtomNetName, FAtomUtf8, 8,
                        static_cast<uint32_t>(caption.size()), caption.data());
    // WM_NAME for window managers that read only that one: Latin-1 of the 8-bit text.
    std::string latin = W.Form->Caption();
    xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, W.Id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(latin.size()), latin.data());
  }

  void Place(TWindow& W) {
    int32_t x, y, cw, ch;
    Geometry(W.Form, x, y, cw, ch);
    if (x == W.X && y == W.Y && cw == W.ClientW && ch == W.ClientH) return;
    const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(cw),
                               static_cast<uint32_t>(ch)};
    xcb_configure_window(FConn, W.Id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    bool sized = cw != W.ClientW || ch != W.ClientH;
    W.X = x;
    W.Y = y;
    W.ClientW = cw;
    W.ClientH = ch;
    if (sized) {
      cairo_xcb_surface_set_size(W.Surface, cw, ch);
      W.Damage = Graphics::Rect(0, 0, W.Form->Width(), W.Form->Height());
    }
    xcb_flush(FConn);
  }

  void ReleaseWindow(TWindow& W) noexcept {
    if (W.Surface) {
      cairo_surface_finish(W.Surface);
      cairo_surface_destroy(W.Surface);
      W.Surface = nullptr;
    }
    if (W.Id) xcb_destroy_window(FConn, W.Id);
  }

  // Paints the damaged part of the form into the back buffer and copies it to the window.
  void Paint(TWindow& W) {
    if (!W.Mapped || !W.Exposed || Empty(W.Damage)) return;
    TWinControl* F = W.Form;
    UpdateCaption(W);
    const TPoint co = F->ClientOrigin();
    const TRect client = Graphics::Bounds(co.X, co.Y, W.ClientW, W.ClientH);
    TRect damage = Intersect(W.Damage, client);
    W.Damage = TRect{};
    if (Empty(damage)) return;
    if (!W.Back || W.Back->Width() != F->Width() || W.Back->Height() != F->Height()) {
      W.Back.reset(Graphics::TBitmap::Create(F->Width(), F->Height()));
      damage = client;
    }
    Graphics::TCanvas& c = *W.Back->Canvas();
    c.SaveState();
    c.IntersectClipRect(damage);
    try {
      F->PaintTo(c, 0, 0);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "vexalib: painting a form failed: %s\n", e.what());
    }
    c.RestoreState();
    cairo_surface_flush(W.Back->Surface());
    Copy(W, damage);
  }

  void Copy(TWindow& W, const TRect& Damage) {
    const TPoint co = W.Form->ClientOrigin();
    cairo_surface_t* back = W.Back->Surface();
    if (FShm.On() && FShm.Copy(W.Id, cairo_image_surface_get_data(back), cairo_image_surface_get_stride(back), Damage,
                               Damage.Left - co.X, Damage.Top - co.Y)) {
      xcb_flush(FConn);
      CountCopy(Damage);
      ++FStats.SharedCopies;
      return;
    }
    cairo_t* cr = cairo_create(W.Surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, W.Back->Surface(), -co.X, -co.Y);
    cairo_rectangle(cr, Damage.Left - co.X, Damage.Top - co.Y, Damage.Width(), Damage.Height());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(W.Surface);
    CountCopy(Damage);
  }

  void CountCopy(const TRect& Damage) {
    ++FStats.Copies;
    FStats.PixelsCopied += int64_t(Damage.Width()) * Damage.Height();
    FStats.LastCopy = Damage;
  }

  void ApplyCursor(TWindow& W, TCursor C) {
    if (W.CursorSet && W.Cursor == C) return;
    W.Cursor = C;
    W.CursorSet = true;
    uint32_t id = CursorId(C);
    xcb_change_window_attributes(FConn, W.Id, XCB_CW_CURSOR, &id);
    xcb_flush(FConn);
  }

  uint32_t CursorId(TCursor C) {
    if (auto it = FCursorIds.find(C); it != FCursorIds.end()) return it->second;
    uint32_t id = XCB_NONE;
    if (C == crNone) {
      // An empty cursor: a 1x1 pixmap with nothing in its mask.
      xcb_pixmap_t pm = xcb_generate_id(FConn);
      xcb_create_pixmap(FConn, 1, pm, FScreen->root, 1, 1);
      id = xcb_generate_id(FConn);
      xcb_create_cursor(FConn, id, pm, pm, 0, 0, 0, 0, 0, 0, 0, 0);
      xcb_free_pixmap(FConn, pm);
    } else if (C > 0) {
      id = ImageCursor(C);
    } else if (FCursors) {
      id = xcb_cursor_load_cursor(FCursors, CursorNameOf(C));
    }
    if (id != XCB_NONE && FFixes) {
      // Named, so that the server can tell which cursor is shown.
      const std::string name = C > 0 ? Forms::Screen()->CursorName(C) : C == crNone ? "none" : CursorNameOf(C);
      xcb_xfixes_set_cursor_name(FConn, id, static_cast<uint16_t>(name.size()), name.data());
    }
    FCursorIds[C] = id;
    return id;
  }

  // An application cursor from its image on the screen (Forms::TScreen::SetCursorImage):
  // dark pixels black, light ones white, the ground not there: transparent pixels, or in
  // an image without any, those of the colour of its bottom-left pixel. XCB_NONE (the
  // window's parent's cursor) when none is installed under that number.
  uint32_t ImageCursor(TCursor C) {
    Graphics::TBitmap* image = Forms::Screen()->CursorImage(C);
    if (!image || image->Width() <= 0 || image->Height() <= 0) return XCB_NONE;
    cairo_surface_t* s = image->Surface();
    cairo_surface_flush(s);
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) return XCB_NONE;
    const int w = std::min(image->Width(), 64);
    const int h = std::min(image->Height(), 64);
    const xcb_setup_t* setup = xcb_get_setup(FConn);
    const int pad = std::max<int>(8, setup->bitmap_format_scanline_pad);
    const int stride = (w + pad - 1) / pad * pad / 8;
    const bool lsb = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    std::vector<uint8_t> source(std::size_t(stride) * h), mask(std::size_t(stride) * h);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int dataStride = cairo_image_surface_get_stride(s);
    auto pixel = [&](int X, int Y) {
      uint32_t p;
      std::memcpy(&p, data + Y * dataStride + X * 4, 4);
      return p;
    };
    bool anyTransparent = false;
    for (int y = 0; y < h && !anyTransparent; ++y)
      for (int x = 0; x < w && !anyTransparent; ++x) anyTransparent = (pixel(x, y) >> 24) < 128;
    const uint32_t ground = pixel(0, h - 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = pixel(x, y);
        const uint32_t a = p >> 24;
        if (a < 128 || (!anyTransparent && p == ground)) continue;
        // Premultiplied: the grey level against half the alpha.
        const uint32_t grey = (((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
        const uint8_t bit = static_cast<uint8_t>(1u << (lsb ? x % 8 : 7 - x % 8));
        const std::size_t at = std::size_t(y) * stride + x / 8;
        mask[at] |= bit;
        if (grey * 2 < a) source[at] |= bit;
      }
    auto bitmap = [&](const std::vector<uint8_t>& Bits) {
      xcb_pixmap_t pm = xcb_generate_id(FConn);
      xcb_create_pixmap(FConn, 1, pm, FScreen->root, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
      xcb_gcontext_t gc = xcb_generate_id(FConn);
      xcb_create_gc(FConn, gc, pm, 0, nullptr);
      xcb_put_image(FConn, XCB_IMAGE_FORMAT_XY_PIXMAP, pm, gc, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0,
                    0, 0, 1, static_cast<uint32_t>(Bits.size()), Bits.data());
      xcb_free_gc(FConn, gc);
      return pm;
    };
    xcb_pixmap_t src = bitmap(source);
    xcb_pixmap_t msk = bitmap(mask);
    TPoint hot = Forms::Screen()->CursorHotSpot(C);
    uint32_t id = xcb_generate_id(FConn);
    xcb_create_cursor(FConn, id, src, msk, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF,
                      static_cast<uint16_t>(std::clamp(hot.X, 0, w - 1)), static_cast<uint16_t>(std::clamp(hot.Y, 0, h - 1)));
    xcb_free_pixmap(FConn, src);
    xcb_free_pixmap(FConn, msk);
    return id;
  }

  TWindow* Find(xcb_window_t Id) {
    auto it = FById.find(Id);
    return it == FById.end() ? nullptr : it->second;
  }

  // Input reaches a form only while it may take it (a modal run disables the others).
  static bool TakesInput(const TWindow* W) { return W && W->Form->Enabled() && W->Form->Visible(); }

  bool Pump() {
    bool any = false;
    while (!FDeferred.empty()) {
      any = true;
      std::unique_ptr<xcb_generic_event_t, decltype(&free)> hold(FDeferred.front(), &free);
      FDeferred.pop_front();
      Handle(hold.get());
    }
    while (xcb_generic_event_t* e = xcb_poll_for_event(FConn)) {
      any = true;
      std::unique_ptr<xcb_generic_event_t, decltype(&free)> hold(e, &free);
      Handle(e);
    }
    if (xcb_connection_has_error(FConn) && !FLost) {
      FLost = true;
      std::fprintf(stderr, "vexalib: the connection to the X server was lost\n");
      Messages::RemoveEventSource(FFd);
    }
    return any;
  }

  void Handle(xcb_generic_event_t* E) {
    switch (E->response_type & 0x7F) {
      case XCB_EXPOSE: {
        auto* ev = reinterpret_cast<xcb_expose_event_t*>(E);
        TWindow* w = Find(ev->window);
        if (!w) return;
        TPoint co = w->Form->ClientOrigin();
        w->Exposed = true;
        w->Damage = Unite(w->Damage, Graphics::Bounds(ev->x + co.X, ev->y + co.Y, ev->width, ev->height));
        return;
      }
      case XCB_CONFIGURE_NOTIFY: {
        auto* ev = reinterpret_cast<xcb_configure_notify_event_t*>(E);
        TWindow* w = Find(ev->window);
        if (!w || (ev->width == w->ClientW && ev->height == w->ClientH)) return;
        // The window manager resized the window: the form follows.
        w->ClientW = ev->width;
        w->ClientH = ev->height;
        cairo_xcb_surface_set_size(w->Surface, ev->width, ev->height);
        TWinControl* f = w->Form;
        f->SetBounds(f->Left(), f->Top(), ev->width + f->Width() - f->ClientWidth(),
                     ev->height + f->Height() - f->ClientHeight());
        if (TWindow* again = Find(ev->window)) again->Damage = Graphics::Rect(0, 0, f->Width(), f->Height());
        return;
      }
      case XCB_CLIENT_MESSAGE: {
        auto* ev = reinterpret_cast<xcb_client_message_event_t*>(E);
        TWindow* w = Find(ev->window);
        if (!w || ev->type != FAtomProtocols || ev->data.data32[0] != FAtomDelete) return;
        // The close box: a modal run ends with mrCancel once CloseQuery and OnClose agree;
        // another form goes through its close protocol at once.
        if (auto* form = dynamic_cast<Forms::TForm*>(w->Form)) form->Close();
        return;
      }
      case XCB_SELECTION_REQUEST:
        ServeSelection(reinterpret_cast<xcb_selection_request_event_t*>(E));
        return;
      case XCB_PROPERTY_NOTIFY: {
        auto* ev = reinterpret_cast<xcb_property_notify_event_t*>(E);
        if (ev->state == XCB_PROPERTY_DELETE) PropertyDeleted(ev->window, ev->atom);
        return;
      }
      case XCB_DESTROY_NOTIFY: {
        // A requestor that goes away ends its transfers.
        auto* ev = reinterpret_cast<xcb_destroy_notify_event_t*>(E);
        std::erase_if(FSends, [&](const TSend& s) { return s.Requestor == ev->window; });
        return;
      }
      case XCB_SELECTION_CLEAR:
        // Nothing to keep: who holds the clipboard is asked when it is read, and a request
        // names the owner it is meant for.
        return;
      case XCB_FOCUS_IN:
      case XCB_FOCUS_OUT: {
        // Our windows have no children: the focus arrives and leaves as a whole, and the
        // events of a keyboard grab or of the pointer's focus say nothing new.
        auto* ev = reinterpret_cast<xcb_focus_in_event_t*>(E);
        TWindow* w = Find(ev->event);
        if (!w || ev->mode == XCB_NOTIFY_MODE_GRAB || ev->mode == XCB_NOTIFY_MODE_UNGRAB ||
            ev->detail == XCB_NOTIFY_DETAIL_POINTER || ev->detail == XCB_NOTIFY_DETAIL_INFERIOR)
          return;
        auto* form = dynamic_cast<Forms::TForm*>(w->Form);
        if (!form) return;
        if ((E->response_type & 0x7F) == XCB_FOCUS_IN) {
          Forms::Screen()->WindowFocused(form);
          return;
        }
        // Where the keyboard is now: another window of ours reports its own FocusIn.
        auto* now = xcb_get_input_focus_reply(FConn, xcb_get_input_focus(FConn), nullptr);
        const bool ours = now && Find(now->focus);
        free(now);
        if (!ours) Forms::Screen()->WindowFocusLost();
        return;
      }
      case XCB_KEY_PRESS:
      case XCB_KEY_RELEASE: {
        auto* ev = reinterpret_cast<xcb_key_press_event_t*>(E);
        const bool down = (E->response_type & 0x7F) == XCB_KEY_PRESS;
        TWindow* w = Find(ev->event);
        if (!FKeyState) return;
        xkb_keysym_t sym = xkb_state_key_get_one_sym(FKeyState, ev->detail);
        uint32_t cp = down ? xkb_state_key_get_utf32(FKeyState, ev->detail) : 0;
        xkb_state_update_key(FKeyState, ev->detail, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        if (!TakesInput(w) || Xcb::IsModifierKey(sym)) return;
        uint16_t vk = Xcb::VirtualKeyOf(sym);
        TShiftState shift = ShiftOf(ev->state) * TShiftState{ssShift, ssCtrl, ssAlt};
        if (sym == XKB_KEY_ISO_Left_Tab) shift.Include(ssShift);
        char ch = shift.Contains(ssCtrl) || shift.Contains(ssAlt) ? 0 : Xcb::CharOf(cp);
        if (vk == 0 && ch == 0) return;
        if (down)
          KeyPressed(w->Form, vk, shift, ch);
        else if (vk)
          KeyReleased(w->Form, vk, shift);
        return;
      }
      case XCB_BUTTON_PRESS: {
        auto* ev = reinterpret_cast<xcb_button_press_event_t*>(E);
        TWindow* w = Find(ev->event);
        if (!TakesInput(w)) return;
        if (ev->detail >= 4 && ev->detail <= 7) {
          // The wheel: 4 and 5 turn it up and down, 6 and 7 tilt it left and right (the
          // wheel with Shift); neither a click nor a double click.
          TShiftState shift = ShiftOf(ev->state) * TShiftState{ssShift, ssCtrl, ssAlt};
          if (ev->detail >= 6) shift.Include(ssShift);
          const int32_t delta = ev->detail % 2 == 0 ? WHEEL_DELTA : -WHEEL_DELTA;
          SimulateMouseWheel(w->Form, ev->event_x, ev->event_y, delta, shift);
          return;
        }
        TMouseButton button;
        if (!ButtonOf(ev->detail, button)) return;
        // A click gives its window the keyboard (what a window manager does, and the only
        // way to it without one).
        // The model learns it before the press arrives, as the desktop activates a window
        // before its click: the press finds the form's focused control focused.
        if (!w->Popup) {
          xcb_set_input_focus(FConn, XCB_INPUT_FOCUS_PARENT, w->Id, ev->time);
          if (auto* form = dynamic_cast<Forms::TForm*>(w->Form)) {
            Forms::Screen()->WindowFocused(form);
            w = Find(ev->event);
            if (!TakesInput(w)) return;
          }
        }
        auto now = Clock::now();
        TPoint at{ev->event_x, ev->event_y};
        bool dbl = !w->LastWasDouble && w->LastButton == ev->detail &&
                   now - w->LastPress <= std::chrono::milliseconds(DoubleClickTime) &&
                   std::abs(at.X - w->LastAt.X) <= DoubleClickDistance &&
                   std::abs(at.Y - w->LastAt.Y) <= DoubleClickDistance;
        w->LastButton = ev->detail;
        w->LastPress = now;
        w->LastAt = at;
        w->LastWasDouble = dbl;
        TShiftState shift = ShiftOf(ev->state) * TShiftState{ssShift, ssCtrl, ssAlt};
        MouseButtonDown(w->Form, at.X, at.Y, button, shift, dbl);
        return;
      }
      case XCB_BUTTON_RELEASE: {
        auto* ev = reinterpret_cast<xcb_button_release_event_t*>(E);
        TWindow* w = Find(ev->event);
        TMouseButton button;
        if (!TakesInput(w) || !ButtonOf(ev->detail, button)) return;
        SimulateMouseUp(w->Form, ev->event_x, ev->event_y, ShiftOf(ev->state) * TShiftState{ssShift, ssCtrl, ssAlt});
        return;
      }
      case XCB_LEAVE_NOTIFY: {
        // The pointer left the window (not for a grab, nor into a window inside it).
        auto* ev = reinterpret_cast<xcb_leave_notify_event_t*>(E);
        TWindow* w = Find(ev->event);
        if (w && ev->mode == XCB_NOTIFY_MODE_NORMAL && ev->detail != XCB_NOTIFY_DETAIL_INFERIOR)
          w->Form->Perform(CM_MOUSELEAVE);
        return;
      }
      case XCB_MOTION_NOTIFY: {
        auto* ev = reinterpret_cast<xcb_motion_notify_event_t*>(E);
        TWindow* w = Find(ev->event);
        if (!TakesInput(w)) return;
        TWinControl* f = w->Form;
        w->Pointer = TPoint{ev->event_x, ev->event_y};
        SimulateMouseMove(f, ev->event_x, ev->event_y, ShiftOf(ev->state) * TShiftState{ssShift, ssCtrl, ssAlt});
        if (TWindow* again = Find(ev->event)) ApplyCursor(*again, CursorAt(f, TPoint{ev->event_x, ev->event_y}));
        return;
      }
      default: return;
    }
  }

  static bool ButtonOf(uint8_t Detail, TMouseButton& Button) {
    switch (Detail) {
      case 1: Button = mbLeft; return true;
      case 2: Button = mbMiddle; return true;
      case 3: Button = mbRight; return true;
      default: return false;
    }
  }

  xcb_connection_t* FConn = nullptr;
  xcb_screen_t* FScreen = nullptr;
  xcb_visualtype_t* FVisual = nullptr;
  uint8_t FDepth = 24;
  int FFd = -1;
  bool FLost = false;
  bool FFixes = false;
  TShmCopier FShm;
  xcb_window_t FSelWin = 0;
  std::deque<xcb_generic_event_t*> FDeferred;
  xcb_atom_t FAtomClipboard = 0, FAtomTargets = 0, FAtomTextTarget = 0, FAtomSelection = 0, FAtomIncr = 0;
  // The INCR transfers under way to other programs.
  struct TSend {
    xcb_window_t Requestor;
    xcb_atom_t Property;
    xcb_atom_t Type;
    std::string Data;
    std::size_t Sent;
  };
  std::vector<TSend> FSends;
  xcb_atom_t FAtomProtocols = 0, FAtomDelete = 0, FAtomNetName = 0, FAtomUtf8 = 0, FAtomState = 0, FAtomModal = 0;
  xkb_context* FXkb = nullptr;
  xkb_keymap* FKeymap = nullptr;
  xkb_state* FKeyState = nullptr;
  xcb_cursor_context_t* FCursors = nullptr;
  cairo_device_t* FDevice = nullptr;
  std::map<TCursor, uint32_t> FCursorIds;
  TScreenMetrics FMetrics;
  TPaintStats FStats;
  std::map<TWinControl*, std::unique_ptr<TWindow>> FWindows;
  std::unordered_map<xcb_window_t, TWindow*> FById;
};

}  // namespace

std::unique_ptr<TDisplay> OpenX11(const std::string& Name) { return std::make_unique<TXcbDisplay>(Name); }

}  // namespace vexa::Display
