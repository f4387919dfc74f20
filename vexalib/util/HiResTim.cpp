#include "vexalib/util/HiResTim.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "vexalib/platform/Dialogs.h"
#include "vexalib/platform/Threads.h"

namespace vexa::HiResTim {

using namespace vexa::System;
using Commobjs::INFINITE;

namespace detail {

// The periodic timer: a timerfd read by a ticker thread, which only signals the tick
// event. Destroying it stops the ticker and waits for it, so the event is never signalled
// afterwards.
class TMMTimer {
 public:
  TMMTimer(const TMMTimer&) = delete;
  TMMTimer& operator=(const TMMTimer&) = delete;

  // Null when the timer cannot be made.
  static std::unique_ptr<TMMTimer> Start(uint32_t Interval, Commobjs::TEvent* Tick) noexcept {
    if (Interval == 0) return nullptr;
    std::unique_ptr<TMMTimer> t(new TMMTimer(Tick));
    t->FTimerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    t->FStopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (t->FTimerFd < 0 || t->FStopFd < 0) return nullptr;
    itimerspec period{};
    period.it_interval.tv_sec = static_cast<time_t>(Interval / 1000);
    period.it_interval.tv_nsec = static_cast<long>(Interval % 1000) * 1000000L;
    period.it_value = period.it_interval;
    if (::timerfd_settime(t->FTimerFd, 0, &period, nullptr) != 0) return nullptr;
    try {
      t->FTicker = std::thread([p = t.get()] { p->Run(); });
    } catch (const std::system_error&) {
      return nullptr;
    }
    return t;
  }

  ~TMMTimer() {
    if (FTicker.joinable()) {
      const uint64_t one = 1;
      while (::write(FStopFd, &one, sizeof one) < 0 && errno == EINTR) {
      }
      FTicker.join();
    }
    if (FTimerFd >= 0) ::close(FTimerFd);
    if (FStopFd >= 0) ::close(FStopFd);
  }

 private:
  explicit TMMTimer(Commobjs::TEvent* Tick) : FTick(Tick) {}

  void Run() noexcept {
    pollfd fds[2] = {{FTimerFd, POLLIN, 0}, {FStopFd, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (fds[0].revents & POLLIN) {
        uint64_t expirations = 0;
        if (::read(FTimerFd, &expirations, sizeof expirations) == static_cast<ssize_t>(sizeof expirations))
          FTick->SetEvent();
      } else if (fds[0].revents) {
        return;  // POLLERR/POLLNVAL: the timer is gone
      }
    }
  }

  Commobjs::TEvent* FTick;
  int FTimerFd = -1;
  int FStopFd = -1;
  std::thread FTicker;
};

class TTimerThread : public Threads::TThread {
  VX_CLASS(TTimerThread, Threads::TThread);

 public:
  bool IsCurrent() const noexcept { return ThreadID() == std::this_thread::get_id(); }
  bool IsTerminated() const noexcept { return Terminated(); }

 protected:
  explicit TTimerThread(THiResTimer* ATimer) : TThread(false), FTimer(ATimer) {}

  void Execute() override {
    // The timer is touched only while this thread is linked to it: once told to end, the
    // thread leaves without looking at it again.
    while (!Terminated() && FTimer) {
      FTimer->FTick->WaitFor(INFINITE);
      if (Terminated() || !FTimer->PassGate(this)) break;
      TNotifyEvent handler = FTimer->HandlerForTick();
      if (Terminated()) break;
      handler(FTimer);
    }
  }

 private:
  THiResTimer* FTimer;
};

}  // namespace detail

using detail::TMMTimer;
using detail::TTimerThread;

THiResTimer::THiResTimer(Classes::TComponent* AOwner)
    : TComponent(AOwner), FTick(Commobjs::TEvent::Create(nullptr, false, false, "")) {}

THiResTimer::~THiResTimer() {
  Disable();
  ReapRetired();
}

void THiResTimer::BeforeDestruction() {
  Disable();
  ReapRetired();
  inherited::BeforeDestruction();
}

void THiResTimer::SetEnabled(bool Value) {
  ReapRetired();
  if (!Value) {
    Disable();
    return;
  }
  if (FEnabled.load()) return;
  if (IsDesigning()) {
    Dialogs::ShowMessage("Set to True in Form's OnShow event");
    return;
  }
  {
    std::lock_guard<std::mutex> gate(FGate);
    FPaused = false;
  }
  FTick->ResetEvent();
  TTimerThread* worker = TTimerThread::Create(this);
  {
    std::lock_guard<std::mutex> guard(FControl);
    FThread = worker;
    FEnabled.store(true);
  }
  CreateTimer();
}

void THiResTimer::CreateTimer() {
  std::unique_ptr<TMMTimer> timer = TMMTimer::Start(FInterval, FTick.get());
  if (!timer) {
    Disable();
    throw EHiResTimer("Unable to create a timer");
  }
  std::lock_guard<std::mutex> guard(FControl);
  FMMTimer = std::move(timer);
}

void THiResTimer::Disable() noexcept {
  std::unique_ptr<TMMTimer> timer;
  TTimerThread* worker = nullptr;
  {
    std::lock_guard<std::mutex> guard(FControl);
    FEnabled.store(false);
    timer = std::move(FMMTimer);
    worker = FThread;
    FThread = nullptr;
  }
  timer.reset();  // no tick is signalled after this
  if (!worker) return;
  worker->Terminate();
  {
    std::lock_guard<std::mutex> gate(FGate);
    FPaused = false;
  }
  FGateChanged.notify_all();
  FTick->SetEvent();
  if (worker->IsCurrent()) {
    // Inside OnTimer: the worker ends when the handler returns.
    TTimerThread* older = nullptr;
    {
      std::lock_guard<std::mutex> guard(FControl);
      older = FRetired;
      FRetired = worker;
    }
    worker = older;  // a worker retired before, on another thread
    if (!worker) return;
  }
  try {
    worker->WaitFor();
  } catch (...) {
  }
  worker->Free();
}

void THiResTimer::ReapRetired() noexcept {
  TTimerThread* retired = nullptr;
  {
    std::lock_guard<std::mutex> guard(FControl);
    retired = FRetired;
    FRetired = nullptr;
  }
  if (!retired) return;
  if (retired->IsCurrent()) {
    // Still inside its OnTimer: the thread frees itself once the handler returns.
    retired->SetFreeOnTerminate(true);
    return;
  }
  try {
    retired->WaitFor();
  } catch (...) {
  }
  retired->Free();
}

void THiResTimer::SetInterval(uint32_t Value) {
  if (Value == FInterval) return;
  const bool running = FEnabled.load();
  if (running) SetEnabled(false);
  FInterval = Value;
  if (running) SetEnabled(true);
}

void THiResTimer::SetResolution(uint32_t Value) {
  if (Value == FResolution) return;
  const bool running = FEnabled.load();
  if (running) SetEnabled(false);
  FResolution = Value;
  if (running) SetEnabled(true);
}

TNotifyEvent THiResTimer::OnTimer() const {
  std::lock_guard<std::mutex> gate(FGate);
  return FOnTimer;
}

void THiResTimer::SetOnTimer(TNotifyEvent Value) {
  std::lock_guard<std::mutex> gate(FGate);
  FOnTimer = Value;
}

TNotifyEvent THiResTimer::HandlerForTick() const { return OnTimer(); }

void THiResTimer::Pause() {
  if (!FEnabled.load()) return;
  std::lock_guard<std::mutex> gate(FGate);
  FPaused = true;
}

void THiResTimer::Resume() {
  if (!FEnabled.load()) return;
  {
    std::lock_guard<std::mutex> gate(FGate);
    FPaused = false;
  }
  FGateChanged.notify_all();
}

bool THiResTimer::Paused() const {
  std::lock_guard<std::mutex> gate(FGate);
  return FPaused;
}

bool THiResTimer::PassGate(TTimerThread* Worker) {
  std::unique_lock<std::mutex> gate(FGate);
  if (!FPaused) return true;
  FGateChanged.wait(gate, [&] { return !FPaused || Worker->IsTerminated(); });
  if (Worker->IsTerminated()) return false;
  // The ticks that came during the pause are the one being delivered now.
  FTick->ResetEvent();
  return true;
}

}  // namespace vexa::HiResTim
