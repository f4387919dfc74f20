// Threads: the main thread, worker threads, and the calls workers hand to the main thread.
//
// The main thread is the thread that ran the platform's static initialisation (the
// process's initial thread). Synchronize queues a call for the main thread and waits until
// the main thread has run it, in Application()->ProcessMessages()/HandleMessage() or in
// CheckSynchronize(); called on the main thread it runs the call at once. A worker that
// synchronises therefore waits for as long as the main thread does not pump.
//
// The main thread's wake count rises with every call queued here and every message posted
// to the application's queue; the message loop waits on it.
//
// A TThread runs Execute() on its own thread. Derived classes name themselves with
// VX_CLASS, keep their constructors protected and are created with Create(...): the thread
// starts (unless created suspended) once construction is complete, so Execute always sees
// the whole object.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"

namespace vexa::Threads {

std::thread::id MainThreadID() noexcept;
bool IsMainThread() noexcept;

// Runs, on the main thread, the calls queued for it when it starts; when none is queued it
// first waits up to TimeoutMs (negative: no limit) for one. Returns whether any ran. Raises
// EThread off the main thread.
bool CheckSynchronize(int TimeoutMs = 0);

// The main thread's wake count and its signal.
uint64_t MainWakeCount() noexcept;
void WakeMainThread() noexcept;
// Waits until the wake count differs from Seen or TimeoutMs passed (negative: no limit);
// returns whether it changed.
bool WaitMainWake(uint64_t Seen, int TimeoutMs);
// An eventfd that becomes readable whenever the wake count rises (made on first use), for
// a loop that waits with poll; the waiter reads it to clear it (ClearMainWakeFd).
int MainWakeFd();
void ClearMainWakeFd() noexcept;

// The message of an exception kept as an exception_ptr ("" for none).
std::string ExceptionMessage(const std::exception_ptr& E);

class TThread : public System::TObject {
  VX_CLASS(TThread, System::TObject);

 public:
  ~TThread() override;
  // Starts the thread unless it was created suspended.
  void AfterConstruction() override;
  // A thread still running is terminated and waited for (never throws); a thread freeing
  // itself (FreeOnTerminate) only lets go of its own thread.
  void BeforeDestruction() override;

  // Starts a thread created suspended; raises EThread when it was started before.
  void Start();
  void Resume() { Start(); }
  // Asks Execute to stop: sets Terminated, which Execute checks.
  void Terminate() noexcept { FTerminated.store(true); }
  // Waits until Execute and OnTerminate have finished and returns ReturnValue. On the main
  // thread it runs synchronised calls while waiting. Raises EThread for a thread that was not
  // started, that frees itself, or when a thread waits for itself.
  int WaitFor();

  bool Started() const noexcept { return FStarted.load(); }
  // Execute has returned (or raised).
  bool Finished() const noexcept { return FFinished.load(); }
  int ReturnValue() const noexcept { return FReturnValue.load(); }
  std::thread::id ThreadID() const noexcept;

  // The thread object frees itself once Execute and OnTerminate have finished. Set it before
  // the thread finishes; do not touch the object afterwards.
  bool FreeOnTerminate() const noexcept { return FFreeOnTerminate.load(); }
  void SetFreeOnTerminate(bool Value) noexcept { FFreeOnTerminate.store(Value); }

  // Runs on the main thread (through Synchronize) after Execute, with the thread as Sender.
  System::TNotifyEvent OnTerminate() const noexcept { return FOnTerminate; }
  void SetOnTerminate(System::TNotifyEvent Value) noexcept { FOnTerminate = Value; }

  // The exception that escaped Execute (null when none); read it once Finished.
  std::exception_ptr FatalException() const;
  std::string FatalExceptionMessage() const { return ExceptionMessage(FatalException()); }

  // Runs Method on the main thread and waits for it; an exception it raises is raised again
  // here. On the main thread Method runs at once.
  void Synchronize(std::function<void()> Method) { Synchronize(this, std::move(Method)); }
  static void Synchronize(TThread* AThread, std::function<void()> Method);

  // The TThread whose Execute runs on the calling thread, or null.
  static TThread* CurrentThread() noexcept;
  // Whether the TThread running on the calling thread was asked to terminate (false
  // outside a TThread).
  static bool CheckTerminated() noexcept;

 protected:
  explicit TThread(bool CreateSuspended);
  virtual void Execute() = 0;
  // Runs OnTerminate through Synchronize when it is assigned.
  virtual void DoTerminate();
  bool Terminated() const noexcept { return FTerminated.load(); }
  void SetReturnValue(int Value) noexcept { FReturnValue.store(Value); }

 private:
  void Run() noexcept;
  void Join() noexcept;
  // Waits until Run has finished its work, running synchronised calls on the main thread.
  void WaitDone();

  bool FCreateSuspended;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FFreeOnTerminate{false};
  std::atomic<int> FReturnValue{0};
  System::TNotifyEvent FOnTerminate;
  mutable std::mutex FMutex;  // FDone, FFatalException, FThreadID
  std::condition_variable FDoneCv;
  bool FDone = false;  // Execute and OnTerminate have finished
  std::exception_ptr FFatalException;
  std::thread::id FThreadID;
  std::mutex FJoinMutex;  // one joiner at a time
  std::thread FThread;
};

}  // namespace vexa::Threads
