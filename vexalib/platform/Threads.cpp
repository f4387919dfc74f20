#include "vexalib/platform/Threads.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <system_error>

using namespace vexa::System;
using namespace vexa::SysUtils;

namespace vexa::Threads {

namespace {

std::thread::id& MainId() noexcept {
  static std::thread::id id = std::this_thread::get_id();
  return id;
}
// Static initialisation runs on the process's initial thread: that is the main thread.
const bool GMainRecorded = (MainId(), true);

// A call handed to the main thread; it lives on the stack of the waiting caller.
struct TSyncRequest {
  std::function<void()> Method;
  std::exception_ptr Error;
  bool Done = false;
};

struct TMainQueue {
  std::mutex Mutex;
  std::condition_variable MainCv;  // the main thread waits here for calls and wakes
  std::condition_variable DoneCv;  // callers wait here for their call to finish
  std::deque<TSyncRequest*> Calls;
  uint64_t WakeCount = 0;
};

// Never destroyed: workers may still hand over calls while the process ends.
TMainQueue& MainQueue() {
  static TMainQueue* queue = new TMainQueue;
  return *queue;
}

thread_local TThread* GCurrentThread = nullptr;

// The wake eventfd, -1 until a poll loop asks for it.
std::atomic<int> GWakeFd{-1};

void SignalWakeFd() noexcept {
  int fd = GWakeFd.load(std::memory_order_acquire);
  if (fd < 0) return;
  uint64_t one = 1;
  // A full counter still leaves the fd readable, which is all a waiter needs.
  [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

template <class Pred>
bool WaitMs(std::condition_variable& Cv, std::unique_lock<std::mutex>& Lock, int TimeoutMs, Pred P) {
  if (TimeoutMs < 0) {
    Cv.wait(Lock, P);
    return true;
  }
  return Cv.wait_for(Lock, std::chrono::milliseconds(TimeoutMs), P);
}

}  // namespace

std::thread::id MainThreadID() noexcept {
  (void)GMainRecorded;
  return MainId();
}

bool IsMainThread() noexcept { return std::this_thread::get_id() == MainThreadID(); }

bool CheckSynchronize(int TimeoutMs) {
  if (!IsMainThread()) throw EThread("CheckSynchronize called from a thread that is not the main thread");
  TMainQueue& q = MainQueue();
  std::deque<TSyncRequest*> calls;
  {
    std::unique_lock lock(q.Mutex);
    if (q.Calls.empty() && TimeoutMs != 0) WaitMs(q.MainCv, lock, TimeoutMs, [&] { return !q.Calls.empty(); });
    calls.swap(q.Calls);
  }
  for (TSyncRequest* call : calls) {
    try {
      call->Method();
    } catch (...) {
      call->Error = std::current_exception();
    }
    {
      std::lock_guard lock(q.Mutex);
      call->Done = true;
    }
    q.DoneCv.notify_all();
  }
  return !calls.empty();
}

uint64_t MainWakeCount() noexcept {
  TMainQueue& q = MainQueue();
  std::lock_guard lock(q.Mutex);
  return q.WakeCount;
}

void WakeMainThread() noexcept {
  TMainQueue& q = MainQueue();
  {
    std::lock_guard lock(q.Mutex);
    ++q.WakeCount;
  }
  q.MainCv.notify_all();
  SignalWakeFd();
}

int MainWakeFd() {
  int fd = GWakeFd.load(std::memory_order_acquire);
  if (fd >= 0) return fd;
  int made = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (made < 0) throw EThread("Cannot create the main thread's wake eventfd");
  int expected = -1;
  if (!GWakeFd.compare_exchange_strong(expected, made)) {
    ::close(made);
    return expected;
  }
  return made;
}

void ClearMainWakeFd() noexcept {
  int fd = GWakeFd.load(std::memory_order_acquire);
  if (fd < 0) return;
  uint64_t value = 0;
  [[maybe_unused]] ssize_t n = ::read(fd, &value, sizeof value);
}

bool WaitMainWake(uint64_t Seen, int TimeoutMs) {
  TMainQueue& q = MainQueue();
  std::unique_lock lock(q.Mutex);
  return WaitMs(q.MainCv, lock, TimeoutMs, [&] { return q.WakeCount != Seen; });
}

std::string ExceptionMessage(const std::exception_ptr& E) {
  if (!E) return std::string();
  try {
    std::rethrow_exception(E);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

// ---------------------------------------------------------------------------------------
// TThread

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
  // Free() has already joined; an object deleted any other way must not leave a joinable
  // std::thread behind.
  if (FThread.joinable()) {
    FTerminated.store(true);
    if (FThread.get_id() == std::this_thread::get_id())
      FThread.detach();
    else
      FThread.join();
  }
}

void TThread::AfterConstruction() {
  inherited::AfterConstruction();
  if (!FCreateSuspended) Start();
}

void TThread::BeforeDestruction() {
  if (FStarted.load()) {
    if (ThreadID() == std::this_thread::get_id()) {
      std::lock_guard lock(FJoinMutex);
      if (FThread.joinable()) FThread.detach();
    } else {
      Terminate();
      try {
        WaitDone();
      } catch (...) {
      }
      Join();
    }
  }
  inherited::BeforeDestruction();
}

void TThread::Start() {
  if (FStarted.exchange(true)) throw EThread("Cannot call Start on a thread that was started before");
  std::lock_guard lock(FMutex);
  try {
    FThread = std::thread([this] { Run(); });
  } catch (const std::system_error& e) {
    FStarted.store(false);
    throw EThread(std::string("Thread creation error: ") + e.what());
  }
  FThreadID = FThread.get_id();
}

std::thread::id TThread::ThreadID() const noexcept {
  std::lock_guard lock(FMutex);
  return FThreadID;
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard lock(FMutex);
  return FFatalException;
}

void TThread::Run() noexcept {
  {
    // Start() publishes the thread id under this lock.
    std::lock_guard lock(FMutex);
  }
  GCurrentThread = this;
  try {
    if (!FTerminated.load()) Execute();
  } catch (...) {
    std::lock_guard lock(FMutex);
    FFatalException = std::current_exception();
  }
  FFinished.store(true);
  try {
    DoTerminate();
  } catch (...) {
    std::lock_guard lock(FMutex);
    if (!FFatalException) FFatalException = std::current_exception();
  }
  GCurrentThread = nullptr;
  if (FFreeOnTerminate.load()) {
    // Nobody waits for a thread that frees itself; Free() lets go of the std::thread.
    Free();
    return;
  }
  {
    std::lock_guard lock(FMutex);
    FDone = true;
  }
  FDoneCv.notify_all();
  WakeMainThread();
  // From here on the object may only be touched by a joiner, which waits for this
  // function to return.
}

void TThread::DoTerminate() {
  if (FOnTerminate) Synchronize([this] { FOnTerminate(this); });
}

void TThread::Join() noexcept {
  std::lock_guard lock(FJoinMutex);
  if (FThread.joinable()) FThread.join();
}

void TThread::WaitDone() {
  if (IsMainThread()) {
    // Keep running synchronised calls: the thread may be waiting in one.
    for (;;) {
      uint64_t seen = MainWakeCount();
      {
        std::lock_guard lock(FMutex);
        if (FDone) return;
      }
      if (!CheckSynchronize(0)) WaitMainWake(seen, 100);
    }
  }
  std::unique_lock lock(FMutex);
  FDoneCv.wait(lock, [this] { return FDone; });
}

int TThread::WaitFor() {
  if (!FStarted.load()) throw EThread("Cannot wait for a thread that was not started");
  if (FFreeOnTerminate.load()) throw EThread("Cannot wait for a thread that frees itself");
  if (ThreadID() == std::this_thread::get_id()) throw EThread("A thread cannot wait for itself");
  WaitDone();
  Join();
  return FReturnValue.load();
}

void TThread::Synchronize(TThread* /*AThread*/, std::function<void()> Method) {
  if (!Method) return;
  if (IsMainThread()) {
    Method();
    return;
  }
  TMainQueue& q = MainQueue();
  TSyncRequest request;
  request.Method = std::move(Method);
  {
    std::unique_lock lock(q.Mutex);
    q.Calls.push_back(&request);
    ++q.WakeCount;
    q.MainCv.notify_all();
    SignalWakeFd();
    q.DoneCv.wait(lock, [&] { return request.Done; });
  }
  if (request.Error) std::rethrow_exception(request.Error);
}

TThread* TThread::CurrentThread() noexcept { return GCurrentThread; }

bool TThread::CheckTerminated() noexcept {
  TThread* t = GCurrentThread;
  return t && t->Terminated();
}

}  // namespace vexa::Threads
