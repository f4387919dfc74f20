#include "vexalib/platform/Messages.h"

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
    bool ran = Threads::CheckSynchronize(0);
    bool delivered = DeliverOne();
    bool due = RunDueWork();
    return ran || delivered || due;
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
