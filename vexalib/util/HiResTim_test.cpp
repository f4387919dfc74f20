#include "vexalib/util/HiResTim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Threads.h"

namespace {

using namespace vexa::HiResTim;
using vexa::System::TObject;
using vexa::System::TOwned;
using Clock = std::chrono::steady_clock;

// Counts OnTimer calls and runs an optional action inside each.
struct TProbe {
  std::atomic<int> Calls{0};
  std::atomic<bool> OffMainThread{true};
  std::function<void(int Call, TObject* Sender)> Action;

  void Tick(TObject* Sender) {
    if (vexa::Threads::IsMainThread()) OffMainThread = false;
    const int call = ++Calls;
    if (Action) Action(call, Sender);
  }
};

TOwned<THiResTimer> NewTimer(TProbe& Probe, uint32_t Interval) {
  TOwned<THiResTimer> t(THiResTimer::Create(nullptr));
  t->SetInterval(Interval);
  t->SetOnTimer(vexa::System::MakeEvent<&TProbe::Tick>(&Probe));
  return t;
}

// Waits (generously) until Done holds; returns whether it did.
bool WaitUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
  const auto end = Clock::now() + Limit;
  while (!Done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

double Ms(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

// A latch the test opens for a handler that waits on it.
struct TLatch {
  std::mutex M;
  std::condition_variable Cv;
  bool Open = false;
  void Release() {
    {
      std::lock_guard<std::mutex> g(M);
      Open = true;
    }
    Cv.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> l(M);
    Cv.wait(l, [&] { return Open; });
  }
};

TEST(HiResTim, DefaultsAndPublishedProperties) {
  TOwned<THiResTimer> t(THiResTimer::Create(nullptr));
  EXPECT_FALSE(t->Enabled());
  EXPECT_EQ(t->Interval(), 100u);
  EXPECT_EQ(t->Resolution(), 100u);
  const auto& props = THiResTimer::StaticClass()->Props();
  for (const char* name : {"Enabled", "Interval", "Resolution", "OnTimer"})
    EXPECT_NE(props.Find(name), nullptr) << name;
}

TEST(HiResTim, TicksRunOnTheWorkerAndStopWhenDisabled) {
  TProbe probe;
  auto t = NewTimer(probe, 5);
  t->SetEnabled(true);
  EXPECT_TRUE(t->Enabled());
  ASSERT_TRUE(WaitUntil([&] { return probe.Calls.load() >= 3; }));
  t->SetEnabled(false);
  EXPECT_FALSE(t->Enabled());
  const int calls = probe.Calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(probe.Calls.load(), calls);  // no call starts once disabling returned
  EXPECT_TRUE(probe.OffMainThread.load());
  t->SetEnabled(true);  // a disabled timer starts again
  ASSERT_TRUE(WaitUntil([&] { return probe.Calls.load() > calls; }));
}

TEST(HiResTim, TicksDuringASlowHandlerMergeIntoOne) {
  TProbe probe;
  TLatch latch;
  probe.Action = [&](int Call, TObject*) {
    if (Call == 1) latch.Wait();
  };
  const uint32_t interval = 10;
  auto t = NewTimer(probe, interval);
  t->SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return probe.Calls.load() >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30 * interval));  // about 30 ticks
  const auto released = Clock::now();
  latch.Release();
  // The merged tick comes after the first call; queued ticks would come as a burst of ~30.
  ASSERT_TRUE(WaitUntil([&] { return probe.Calls.load() >= 2; }));
  t->SetEnabled(false);
  const double window = Ms(Clock::now() - released);
  const int after = probe.Calls.load() - 1;
  EXPECT_LE(after, 2 + static_cast<int>(window / interval)) << "window " << window << " ms";
}

TEST(HiResTim, PauseHoldsTicksAndResumeDeliversThePendingOne) {
  TProbe probe;
  const uint32_t interval = 10;
  auto t = NewTimer(probe, interval);
  t->Pause();  // not enabled: nothing
  EXPECT_FALSE(t->Paused());
  t->SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return probe.Calls.load() >= 1; }));
  t->Pause();
  EXPECT_TRUE(t->Paused());
  const int atPause = probe.Calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30 * interval));
  EXPECT_LE(probe.Calls.load(), atPause + 1);  // at most the call that was running
  const int beforeResume = probe.Calls.load();
  const auto resumed = Clock::now();
  t->Resume();
  EXPECT_FALSE(t->Paused());
  ASSERT_TRUE(WaitUntil([&] { return probe.Calls.load() > beforeResume; }));
  t->SetEnabled(false);
  const double window = Ms(Clock::now() - resumed);
  EXPECT_LE(probe.Calls.load() - beforeResume, 2 + static_cast<int>(window / interval)) << "window " << window << " ms";
}

TEST(HiResTim, DisablingInsideOnTimerStopsAtOnceWithoutDeadlock) {
  TProbe probe;
  std::atomic<bool> enabledInHandler{true};
  std::atomic<bool> handlerReturned{false};
  probe.Action = [&](int Call, TObject* Sender) {
    if (Call != 3) return;
    auto* timer = static_cast<THiResTimer*>(Sender);
    timer->SetEnabled(false);
    enabledInHandler = timer->Enabled();
    handlerReturned = true;
  };
  auto t = NewTimer(probe, 5);
  t->SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return handlerReturned.load(); }));
  EXPECT_FALSE(enabledInHandler.load());
  EXPECT_FALSE(t->Enabled());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(probe.Calls.load(), 3);
  t->SetEnabled(true);  // waits for the retired worker, then starts a fresh one
  ASSERT_TRUE(WaitUntil([&] { return probe.Calls.load() > 3; }));
}

TEST(HiResTim, FreeingTheTimerInsideOnTimerEndsItsWorker) {
  TProbe probe;
  std::atomic<bool> freed{false};
  probe.Action = [&](int Call, TObject* Sender) {
    if (Call != 2) return;
    Sender->Free();
    freed = true;
  };
  THiResTimer* t = THiResTimer::Create(nullptr);
  t->SetInterval(5);
  t->SetOnTimer(vexa::System::MakeEvent<&TProbe::Tick>(&probe));
  t->SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return freed.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(probe.Calls.load(), 2);
}

TEST(HiResTim, DestroyingAPausedOrBusyTimerEndsItsWorker) {
  {
    TProbe probe;
    auto t = NewTimer(probe, 5);
    t->SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return probe.Calls.load() >= 1; }));
    t->Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int calls = probe.Calls.load();
    t.reset();  // returns: the paused worker was woken and ended
    EXPECT_EQ(probe.Calls.load(), calls);
  }
  {
    // The worker is inside OnTimer while the timer is destroyed: destruction waits for it.
    TProbe probe;
    TLatch latch;
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    probe.Action = [&](int, TObject*) {
      inside = true;
      latch.Wait();
      finished = true;
    };
    auto t = NewTimer(probe, 5);
    t->SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      latch.Release();
    });
    t.reset();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(probe.Calls.load(), 1);
    opener.join();
  }
}

TEST(HiResTim, AHandlerWaitingForTheMainThreadDoesNotBlockDisabling) {
  TProbe probe;
  std::atomic<int> synced{0};
  probe.Action = [&](int, TObject*) { vexa::Threads::TThread::Synchronize(nullptr, [&] { ++synced; }); };
  auto t = NewTimer(probe, 5);
  t->SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return probe.Calls.load() >= 1; }));
  t->SetEnabled(false);  // runs the worker's synchronised call while it waits
  EXPECT_EQ(synced.load(), probe.Calls.load());
}

TEST(HiResTim, ATimerThatCannotStartStaysOffAndSaysSo) {
  TProbe probe;
  auto t = NewTimer(probe, 0);
  try {
    t->SetEnabled(true);
    FAIL() << "no exception";
  } catch (const EHiResTimer& e) {
    EXPECT_EQ(e.Message(), "Unable to create a timer");
  }
  EXPECT_FALSE(t->Enabled());
  t->SetInterval(5);
  t->SetEnabled(true);
  EXPECT_TRUE(WaitUntil([&] { return probe.Calls.load() >= 1; }));
}

TEST(HiResTim, AtDesignTimeEnablingShowsTheHintAndStaysOff) {
  vexa::Interaction::TScriptedProvider provider;
  provider.AnswerMessageBox(vexa::Interaction::IDOK);
  vexa::Interaction::TProviderScope scope(provider);
  TOwned<THiResTimer> t(THiResTimer::Create(nullptr));
  t->SetDesigning(true);
  t->SetEnabled(true);
  EXPECT_FALSE(t->Enabled());
  const auto questions = provider.Questions();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].Text, "Set to True in Form's OnShow event");
}

}  // namespace
