#include "vexalib/platform/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "vexalib/platform/Messages.h"

namespace {

using namespace vexa;
using namespace vexa::Threads;
using namespace std::chrono_literals;

// A thread running the body it was given.
class TBodyThread : public TThread {
  VX_CLASS(TBodyThread, TThread);

 public:
  using TBody = std::function<void(TBodyThread&)>;
  std::atomic<bool>* Destroyed = nullptr;
  std::atomic<std::thread::id>* DestroyedOn = nullptr;

  ~TBodyThread() override {
    if (DestroyedOn) DestroyedOn->store(std::this_thread::get_id());
    if (Destroyed) Destroyed->store(true);
  }
  bool IsTerminated() const { return Terminated(); }
  void Return(int Value) { SetReturnValue(Value); }
  void OnTerminated(System::TObject* Sender) {
    TerminateSender = Sender;
    TerminateThread = std::this_thread::get_id();
  }
  System::TObject* TerminateSender = nullptr;
  std::thread::id TerminateThread;

 protected:
  TBodyThread(bool CreateSuspended, TBody ABody) : TThread(CreateSuspended), FBody(std::move(ABody)) {}
  void Execute() override { FBody(*this); }

 private:
  TBody FBody;
};

using TThreadPtr = System::TOwned<TBodyThread>;

// Pumps the main thread's queue until Done() holds or 5 s passed; false on the deadline.
bool PumpUntil(const std::function<bool()>& Done) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Messages::Application()->ProcessMessages();
    Messages::Application()->HandleMessage(10);
  }
  return true;
}

// Every test of this suite waits for threads; a wait that does not end within 20 s ends
// the test program with a message rather than hanging it.
class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FWatchdog = std::thread([this] {
      std::unique_lock lock(FMutex);
      if (!FCv.wait_for(lock, 20s, [this] { return FDisarmed; })) {
        std::fprintf(stderr, "%s hung\n", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::_Exit(3);
      }
    });
  }
  void TearDown() override {
    {
      std::lock_guard lock(FMutex);
      FDisarmed = true;
    }
    FCv.notify_all();
    FWatchdog.join();
  }

 private:
  std::thread FWatchdog;
  std::mutex FMutex;
  std::condition_variable FCv;
  bool FDisarmed = false;
};

TEST_F(ThreadTest, TheMainThreadIsTheInitialThread) {
  EXPECT_TRUE(IsMainThread());
  EXPECT_EQ(MainThreadID(), std::this_thread::get_id());
  bool workerIsMain = true;
  std::thread([&] { workerIsMain = IsMainThread(); }).join();
  EXPECT_FALSE(workerIsMain);
}

TEST_F(ThreadTest, SynchronizeRunsOnTheMainThreadWhileItPumps) {
  std::thread::id ranOn, workerId;
  int afterSync = 0;
  TThreadPtr t(TBodyThread::Create(false, [&](TBodyThread& self) {
    workerId = std::this_thread::get_id();
    int value = 0;
    self.Synchronize([&] {
      ranOn = std::this_thread::get_id();
      value = 5;
    });
    afterSync = value;  // the call has finished when Synchronize returns
  }));
  ASSERT_TRUE(PumpUntil([&] { return t->Finished(); }));
  t->WaitFor();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_NE(workerId, std::this_thread::get_id());
  EXPECT_EQ(afterSync, 5);
}

TEST_F(ThreadTest, SynchronizeOnTheMainThreadRunsAtOnce) {
  bool ran = false;
  TThread::Synchronize(nullptr, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_THROW(TThread::Synchronize(nullptr, [] { throw SysUtils::EAbort("now"); }), SysUtils::EAbort);
}

TEST_F(ThreadTest, AnExceptionInASynchronisedCallIsRaisedInTheWorker) {
  std::string caught;
  std::thread::id caughtOn;
  TThreadPtr t(TBodyThread::Create(false, [&](TBodyThread& self) {
    try {
      self.Synchronize([] { throw SysUtils::EConvertError("not a number"); });
    } catch (const SysUtils::EConvertError& e) {
      caught = e.Message();
      caughtOn = std::this_thread::get_id();
    }
  }));
  ASSERT_TRUE(PumpUntil([&] { return t->Finished(); }));
  t->WaitFor();
  EXPECT_EQ(caught, "not a number");
  EXPECT_EQ(caughtOn, t->ThreadID());
  EXPECT_FALSE(t->FatalException());
}

TEST_F(ThreadTest, AMessagePostedByAWorkerIsDispatchedOnTheMainThread) {
  struct TSink : System::TObject {
    std::atomic<int> Got{0};
    std::thread::id On;
    void Dispatch(Messages::TMessage& Msg) override {
      On = std::this_thread::get_id();
      Got = static_cast<int>(Msg.WParam);
    }
  } sink;
  Messages::HWND wnd = Messages::AllocateHandle(&sink);
  TThreadPtr t(TBodyThread::Create(false, [&](TBodyThread&) { Messages::PostMessage(wnd, Messages::WM_USER, 42); }));
  ASSERT_TRUE(PumpUntil([&] { return sink.Got.load() != 0; }));
  Messages::ReleaseHandle(wnd);
  EXPECT_EQ(sink.Got.load(), 42);
  EXPECT_EQ(sink.On, std::this_thread::get_id());
}

TEST_F(ThreadTest, WaitForReturnsReturnValueAfterOnTerminateRanOnTheMainThread) {
  TThreadPtr t(TBodyThread::Create(true, [](TBodyThread& self) { self.Return(7); }));
  t->SetOnTerminate(System::MakeEvent<&TBodyThread::OnTerminated>(t.get()));
  EXPECT_FALSE(t->Started());
  EXPECT_THROW(t->WaitFor(), SysUtils::EThread);
  t->Start();
  EXPECT_THROW(t->Start(), SysUtils::EThread);
  // WaitFor on the main thread runs the OnTerminate call the worker hands over.
  EXPECT_EQ(t->WaitFor(), 7);
  EXPECT_TRUE(t->Finished());
  EXPECT_EQ(t->TerminateSender, t.get());
  EXPECT_EQ(t->TerminateThread, std::this_thread::get_id());
}

TEST_F(ThreadTest, WaitForOnTheMainThreadDoesNotBlockAWorkerWaitingInSynchronize) {
  bool synced = false;
  TThreadPtr t(TBodyThread::Create(false, [&](TBodyThread& self) {
    std::this_thread::sleep_for(20ms);
    self.Synchronize([&] { synced = true; });
  }));
  t->WaitFor();
  EXPECT_TRUE(synced);
}

TEST_F(ThreadTest, TerminateStopsALoopThatChecksTerminated) {
  std::atomic<int> rounds{0};
  std::atomic<bool> sawStatic{false};
  TThreadPtr t(TBodyThread::Create(false, [&](TBodyThread& self) {
    while (!self.IsTerminated()) {
      ++rounds;
      std::this_thread::sleep_for(1ms);
    }
    sawStatic = TThread::CheckTerminated() && TThread::CurrentThread() == &self;
  }));
  ASSERT_TRUE(PumpUntil([&] { return rounds.load() > 0; }));
  EXPECT_FALSE(TThread::CheckTerminated());  // not a TThread here
  t->Terminate();
  t->WaitFor();
  EXPECT_TRUE(sawStatic);
}

TEST_F(ThreadTest, FreeingARunningThreadTerminatesAndWaitsForIt) {
  std::atomic<bool> started{false}, left{false};
  TBodyThread* t = TBodyThread::Create(false, [&](TBodyThread& self) {
    started = true;
    while (!self.IsTerminated()) std::this_thread::sleep_for(1ms);
    // A call handed to the main thread while it is freeing the thread still runs.
    self.Synchronize([] {});
    left = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
  t->Free();
  EXPECT_TRUE(left);
}

TEST_F(ThreadTest, FreeOnTerminateFreesTheThreadOnItsOwnThreadAfterOnTerminate) {
  std::atomic<bool> destroyed{false};
  std::atomic<std::thread::id> destroyedOn;
  std::thread::id workerId;
  TBodyThread* t = TBodyThread::Create(true, [&](TBodyThread&) { workerId = std::this_thread::get_id(); });
  t->Destroyed = &destroyed;
  t->DestroyedOn = &destroyedOn;
  t->SetFreeOnTerminate(true);
  bool terminateRan = false;
  struct TWatch : System::TObject {
    bool* Ran = nullptr;
    void Seen(System::TObject*) { *Ran = true; }
  } watch;
  watch.Ran = &terminateRan;
  t->SetOnTerminate(System::MakeEvent<&TWatch::Seen>(&watch));
  t->Start();
  EXPECT_THROW(t->WaitFor(), SysUtils::EThread);
  ASSERT_TRUE(PumpUntil([&] { return destroyed.load(); }));
  EXPECT_TRUE(terminateRan);
  EXPECT_EQ(destroyedOn.load(), workerId);
}

TEST_F(ThreadTest, AnExceptionEscapingExecuteIsKept) {
  TThreadPtr t(TBodyThread::Create(false, [](TBodyThread& self) {
    self.Return(3);
    throw SysUtils::EReadError("stream read error");
  }));
  EXPECT_EQ(t->WaitFor(), 3);
  EXPECT_TRUE(t->Finished());
  ASSERT_TRUE(t->FatalException());
  EXPECT_EQ(t->FatalExceptionMessage(), "stream read error");
  EXPECT_THROW(std::rethrow_exception(t->FatalException()), SysUtils::EReadError);
}

TEST_F(ThreadTest, CheckSynchronizeRunsQueuedCallsAndWaitsForOneToArrive) {
  EXPECT_FALSE(CheckSynchronize());
  std::atomic<int> ran{0};
  TThreadPtr t(TBodyThread::Create(false, [&](TBodyThread& self) {
    std::this_thread::sleep_for(20ms);
    self.Synchronize([&] { ++ran; });
  }));
  EXPECT_TRUE(CheckSynchronize(5000));
  EXPECT_EQ(ran.load(), 1);
  t->WaitFor();

  bool raised = false;
  std::thread([&] {
    try {
      CheckSynchronize();
    } catch (const SysUtils::EThread&) {
      raised = true;
    }
  }).join();
  EXPECT_TRUE(raised);
}

}  // namespace
