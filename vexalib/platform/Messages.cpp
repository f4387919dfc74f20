#include "vexalib/platform/Messages.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/Threads.h"

using namespace vexa::System;
using namespace vexa::SysUtils;

namespace vexa::Messages {

namespace {

struct THandleTable {
  std::mutex Mutex;
  std::unordered_map<HWND, TObject*> Objects;
  HWND Next = 1;
};

struct TPosted {
  HWND Wnd;
  TMessage Msg;
};

struct TMessageQueue {
  std::mutex Mutex;
  std::deque<TPosted> Items;
};

// Both are never destroyed: other threads may still post while the process ends.
THandleTable& Handles() {
  static THandleTable* table = new THandleTable;
  return *table;
}

TMessageQueue& Queue() {
  static TMessageQueue* queue = new TMessageQueue;
  return *queue;
}

std::size_t QueuedCount() {
  TMessageQueue& q = Queue();
  std::lock_guard lock(q.Mutex);
  return q.Items.size();
}

// Takes the next message off the queue and delivers it; false when the queue was empty.
bool DeliverOne() {
  TPosted item;
  {
    TMessageQueue& q = Queue();
    std::lock_guard lock(q.Mutex);
    if (q.Items.empty()) return false;
    item = q.Items.front();
    q.Items.pop_front();
  }
  if (item.Wnd == 0) {
    Application()->Dispatch(item.Msg);
  } else if (TObject* obj = FindHandleObject(item.Wnd)) {
    obj->Dispatch(item.Msg);
  }
  return true;
}

// The sources of due work; touched on the main thread only.
std::vector<TDueWork>& DueWork() {
  static std::vector<TDueWork>* list = new std::vector<TDueWork>;
  return *list;
}

bool RunDueWork() {
  bool any = false;
  for (std::size_t i = 0; i < DueWork().size(); ++i)
    if (DueWork()[i].Run()) any = true;
  return any;
}

// The milliseconds until the first source falls due, or -1.
int MsUntilDueWork() {
  int best = -1;
  for (const TDueWork& w : DueWork()) {
    int ms = w.MsUntilDue();
    if (ms >= 0 && (best < 0 || ms < best)) best = ms;
  }
  return best;
}

// The event sources; touched on the main thread only.
std::vector<TEventSource>& EventSources() {
  static std::vector<TEventSource>* list = new std::vector<TEventSource>;
  return *list;
}

bool PumpEventSources() {
  bool any = false;
  // A pump may add or remove sources: walk by index over a copy of the descriptors.
  std::vector<int> fds;
  for (const TEventSource& s : EventSources()) fds.push_back(s.Fd);
  for (int fd : fds)
    for (const TEventSource& s : EventSources())
      if (s.Fd == fd) {
        std::function<bool()> pump = s.Pump;
        if (pump()) any = true;
        break;
      }
  return any;
}

void IdleEventSources() {
  std::vector<std::function<void()>> idle;
  for (const TEventSource& s : EventSources())
    if (s.Idle) idle.push_back(s.Idle);
  for (auto& f : idle) f();
}

// The timer the poll loop arms for the next due work, made on first use.
int DueTimerFd() {
  static int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (fd < 0) throw EInvalidOperation("Cannot create the application's timerfd");
  return fd;
}

// Arms the timer to fire in Ms milliseconds (at least 1), or disarms it for a negative Ms.
void ArmDueTimer(int Ms) {
  itimerspec due{};
  if (Ms >= 0) {
    if (Ms < 1) Ms = 1;
    due.it_value.tv_sec = Ms / 1000;
    due.it_value.tv_nsec = static_cast<long>(Ms % 1000) * 1000000L;
  }
  ::timerfd_settime(DueTimerFd(), 0, &due, nullptr);
}

enum class TPollWake { Timeout, Timer, Event };

// Sleeps in poll until a source has events, the main thread is woken, the due timer
// fires (DueMs; negative: not armed) or WaitMs passes (negative: no limit).
TPollWake PollWait(uint64_t Seen, int WaitMs, int DueMs) {
  std::vector<pollfd> fds;
  fds.push_back(pollfd{Threads::MainWakeFd(), POLLIN, 0});
  ArmDueTimer(DueMs);
  fds.push_back(pollfd{DueTimerFd(), POLLIN, 0});
  for (const TEventSource& s : EventSources()) fds.push_back(pollfd{s.Fd, POLLIN, 0});
  // A wake since Seen was read has written the eventfd, but looking costs nothing.
  if (Threads::MainWakeCount() != Seen) return TPollWake::Event;
  int n = ::poll(fds.data(), fds.size(), WaitMs);
  if (n <= 0) return TPollWake::Timeout;
  if (fds[0].revents) Threads::ClearMainWakeFd();
  bool timer = fds[1].revents != 0;
  if (timer) {
    uint64_t expirations = 0;
    [[maybe_unused]] ssize_t r = ::read(DueTimerFd(), &expirations, sizeof expirations);
  }
  bool other = fds[0].revents != 0;
  for (std::size_t i = 2; i < fds.size(); ++i)
    if (fds[i].revents) other = true;
  return other || !timer ? TPollWake::Event : TPollWake::Timer;
}

void CheckMainThread(const char* AWhat) {
  if (!Threads::IsMainThread()) throw EThread(std::string(AWhat) + " called from a thread that is not the main thread");
}

}  // namespace

HWND AllocateHandle(TObject* AObject) {
  if (!AObject) throw EInvalidOperation("Cannot allocate a handle for no object");
  THandleTable& t = Handles();
  std::lock_guard lock(t.Mutex);
  HWND wnd = t.Next++;
  t.Objects.emplace(wnd, AObject);
  return wnd;
}

void ReleaseHandle(HWND Wnd) noexcept {
  THandleTable& t = Handles();
  std::lock_guard lock(t.Mutex);
  t.Objects.erase(Wnd);
}

TObject* FindHandleObject(HWND Wnd) noexcept {
  THandleTable& t = Handles();
  std::lock_guard lock(t.Mutex);
  auto it = t.Objects.find(Wnd);
  return it == t.Objects.end() ? nullptr : it->second;
}

LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
  TObject* obj = Wnd ? FindHandleObject(Wnd) : nullptr;
  if (!obj) return 0;
  TMessage m{Msg, WParam, LParam, 0};
  obj->Dispatch(m);
  return m.Result;
}

bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
  if (Wnd != 0 && !FindHandleObject(Wnd)) return false;
  {
    TMessageQueue& q = Queue();
    std::lock_guard lock(q.Mutex);
    q.Items.push_back(TPosted{Wnd, TMessage{Msg, WParam, LParam, 0}});
  }
  Threads::WakeMainThread();
  return true;
}

void AddEventSource(TEventSource ASource) {
  if (ASource.Fd < 0 || !ASource.Pump) throw EInvalidOperation("An event source needs a descriptor and a pump");
  Threads::MainWakeFd();  // made now, so a wake before the first wait is not lost
  for (TEventSource& s : EventSources())
    if (s.Fd == ASource.Fd) {
      s = std::move(ASource);
      return;
    }
  EventSources().push_back(std::move(ASource));
}

void RemoveEventSource(int Fd) noexcept {
  std::erase_if(EventSources(), [&](const TEventSource& s) { return s.Fd == Fd; });
}

void AddDueWork(TDueWork AWork) {
  if (!AWork.Run || !AWork.MsUntilDue) throw EInvalidOperation("Due work needs both functions");
  for (const TDueWork& w : DueWork())
    if (w.Run == AWork.Run && w.MsUntilDue == AWork.MsUntilDue) return;
  DueWork().push_back(AWork);
}

// ---------------------------------------------------------------------------------------
// TApplication

void TApplication::ProcessMessages() {
  CheckMainThread("ProcessMessages");
  PumpEventSources();
  RunDueWork();
  std::size_t limit = QueuedCount() + ProcessMessagesExtra;
  for (std::size_t handled = 0; handled < limit;) {
    bool any = false;
    if (Threads::CheckSynchronize(0)) {
      any = true;
      ++handled;
    }
    if (DeliverOne()) {
      any = true;
      ++handled;
    }
    if (!any) break;
  }
}

bool TApplication::HandleMessage(int TimeoutMs) {
  CheckMainThread("HandleMessage");
  auto work = [] {
    bool events = !EventSources().empty() && PumpEventSources();
    bool ran = Threads::CheckSynchronize(0);
    bool delivered = DeliverOne();
    bool due = RunDueWork();
    return events || ran || delivered || due;
  };
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs < 0 ? 0 : TimeoutMs);
  for (;;) {
    uint64_t seen = Threads::MainWakeCount();
    if (work()) return true;
    int wait = -1;
    if (TimeoutMs >= 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    // Wake for the next due item, but never spin on one that is due and did not run.
    int due = MsUntilDueWork();
    bool bounded = due >= 0 && (wait < 0 || due < wait);
    if (bounded) wait = due < 1 ? 1 : due;
    if (!EventSources().empty()) {
      // Before sleeping: the sources do their idle work (a display paints), which may
      // have buffered new events.
      IdleEventSources();
      if (PumpEventSources()) return true;
      int limit = TimeoutMs < 0 ? -1 : static_cast<int>(std::max<int64_t>(
                                             0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count()));
      switch (PollWait(seen, limit, due >= 0 ? wait : -1)) {
        case TPollWake::Event: return work();
        case TPollWake::Timer: continue;
        case TPollWake::Timeout:
          if (TimeoutMs >= 0) return false;
          continue;
      }
    }
    if (Threads::WaitMainWake(seen, wait)) return work();
    if (!bounded) return false;
  }
}

void TApplication::Run() {
  while (!Terminated()) HandleMessage();
}

void TApplication::Terminate() noexcept {
  FTerminated.store(true);
  Threads::WakeMainThread();
}

bool TApplication::Terminated() const noexcept { return FTerminated.load(); }

void TApplication::Dispatch(TMessage& Msg) {
  if (Msg.Msg == WM_QUIT) {
    FTerminated.store(true);
    return;
  }
  inherited::Dispatch(Msg);
}

TApplication* Application() {
  static TApplication* app = TApplication::Create();
  return app;
}

}  // namespace vexa::Messages
