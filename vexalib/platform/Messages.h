// Messages: message numbers, the message record, handles of windowed objects and the
// application's message queue.
//
// TObject::Dispatch delivers a message by number: a class handles the numbers it knows
// and passes the rest to inherited::Dispatch, ending in DefaultHandler.
//
// A handle names an object that receives messages. Handles are never reused, so a message
// queued for a released handle can never reach another object: it is dropped when its
// turn comes. SendMessage dispatches at once on the calling thread; PostMessage queues
// from any thread, and the main thread delivers in Application()->ProcessMessages() or
// HandleMessage(). A message posted to handle 0 goes to the application object.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "vexalib/platform/System.h"

namespace vexa::Messages {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct TMessage {
  uint32_t Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_SETTEXT = 0x000C;
constexpr uint32_t WM_GETTEXT = 0x000D;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_CUT = 0x0300;
constexpr uint32_t WM_COPY = 0x0301;
constexpr uint32_t WM_PASTE = 0x0302;
constexpr uint32_t WM_CLEAR = 0x0303;
constexpr uint32_t WM_USER = 0x0400;
// The object notification message of the library.
constexpr uint32_t WM_VXOBJNOTIFY = 0x0869;
constexpr uint32_t WM_APP = 0x8000;

// The handle of a windowed object; 0 is no handle.
using HWND = uintptr_t;

// A new handle bound to AObject (never one given out before). Raises EInvalidOperation for
// a null object.
HWND AllocateHandle(System::TObject* AObject);
// Unbinds Wnd; messages still queued for it are dropped. Unknown handles are ignored.
void ReleaseHandle(HWND Wnd) noexcept;
// The object bound to Wnd, or null.
System::TObject* FindHandleObject(HWND Wnd) noexcept;

// Dispatches the message to Wnd's object at once, on the calling thread, and returns its
// Result; 0 for handle 0 and for unknown or released handles.
LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam = 0, LPARAM LParam = 0);
// Queues the message for Wnd in the application's queue; callable from any thread. Returns
// false (queueing nothing) for an unknown or released handle.
bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam = 0, LPARAM LParam = 0);

// Work that falls due on the monotonic clock (the timers of ExtCtrls), run by the
// application loop beside the messages, on the main thread. Run handles whatever is due
// and returns whether it did anything; MsUntilDue gives the milliseconds until the next
// item falls due (0: due now), or a negative number when nothing waits.
struct TDueWork {
  bool (*Run)() = nullptr;
  int (*MsUntilDue)() = nullptr;
};
// Adds a source of due work for the life of the process; adding the same one again adds
// nothing. ProcessMessages runs what is due; HandleMessage also waits no longer than until
// the next item falls due, and counts running it as handling something.
void AddDueWork(TDueWork AWork);

// A source of events the application's loop waits on beside its queue (a window system's
// connection). Once one is added, HandleMessage sleeps in one poll over the sources' file
// descriptors, the main thread's wake eventfd (posted messages, Synchronize) and a timerfd
// armed for the next due work. Pump handles every event the source holds (read or already
// buffered) and returns whether there was any; Idle, when given, runs before the loop
// sleeps (a display copies what was invalidated to the screen). Main thread only.
struct TEventSource {
  int Fd = -1;
  std::function<bool()> Pump;
  std::function<void()> Idle;
};
// Adds the source; a source with the same Fd is replaced. Raises EInvalidOperation for a
// negative Fd or no Pump.
void AddEventSource(TEventSource ASource);
// Removes the source with this Fd; nothing when there is none.
void RemoveEventSource(int Fd) noexcept;

// The application: delivers the queued messages and synchronised calls on the main thread.
// An exception raised by a message handler leaves ProcessMessages/HandleMessage (the
// message is consumed; the rest stay queued).
class TApplication : public System::TObject {
  VX_CLASS(TApplication, System::TObject);

 public:
  // Up to this many messages posted while ProcessMessages runs are delivered in the same
  // call, beyond those queued when it started.
  static constexpr int ProcessMessagesExtra = 4096;

  // Delivers queued messages and runs synchronised calls until there are none left, but
  // stops after the number queued at the start plus ProcessMessagesExtra, so a handler that
  // posts itself again cannot keep it running. Raises EThread off the main thread.
  void ProcessMessages();
  // Waits up to TimeoutMs (negative: no limit) for a message or synchronised call and
  // handles it: one message, and the synchronised calls queued at that moment. Returns
  // whether anything was handled; false on timeout or when woken with nothing to handle
  // (Terminate(), a thread ending).
  bool HandleMessage(int TimeoutMs = -1);
  // Handles messages until Terminated.
  void Run();
  // Ends Run(); callable from any thread. A delivered WM_QUIT does the same.
  void Terminate() noexcept;
  bool Terminated() const noexcept;

  // Whether the application has the keyboard: always, until a display reports that
  // another program took it (Forms::TScreen passes on what the display reports).
  bool Active() const noexcept { return FActive; }
  // OnActivate or OnDeactivate run when the value changes. Main thread only.
  void SetActive(bool Value) {
    if (Value == FActive) return;
    FActive = Value;
    if (Value)
      OnActivate(this);
    else
      OnDeactivate(this);
  }
  System::TNotifyEvent OnActivate;
  System::TNotifyEvent OnDeactivate;

  void Dispatch(TMessage& Msg) override;

 protected:
  TApplication() = default;

 private:
  std::atomic<bool> FTerminated{false};
  bool FActive = true;
};

// The application object, created on first use; it lives as long as the process.
TApplication* Application();

}  // namespace vexa::Messages
