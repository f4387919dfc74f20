#include "vexalib/util/Commobjs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "vexalib/platform/OsError.h"

namespace {

using namespace vexa::Commobjs;
using vexa::System::TOwned;

TOwned<TEvent> NewEvent(bool ManualReset, bool InitialState, const std::string& Name = "") {
  return TOwned<TEvent>(TEvent::Create(nullptr, ManualReset, InitialState, Name));
}

TEST(Commobjs, WaitOnAnUnsignalledEventTimesOut) {
  auto ev = NewEvent(true, false);
  EXPECT_EQ(ev->WaitFor(0), wrTimeout);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ev->WaitFor(30), wrTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_NE(ev->Handle(), 0u);
}

TEST(Commobjs, ManualResetStaysSignalledUntilReset) {
  TOwned<TSimpleEvent> ev(TSimpleEvent::Create());
  EXPECT_EQ(ev->WaitFor(0), wrTimeout);  // created unsignalled
  ev->SetEvent();
  EXPECT_EQ(ev->WaitFor(0), wrSignaled);
  EXPECT_EQ(ev->WaitFor(INFINITE), wrSignaled);
  ev->ResetEvent();
  EXPECT_EQ(ev->WaitFor(0), wrTimeout);
}

TEST(Commobjs, AutoResetLetsOneWaitThroughPerSignal) {
  auto ev = NewEvent(false, true);
  EXPECT_EQ(ev->WaitFor(0), wrSignaled);
  EXPECT_EQ(ev->WaitFor(0), wrTimeout);
  ev->SetEvent();
  ev->SetEvent();  // setting a signalled event adds nothing
  EXPECT_EQ(ev->WaitFor(0), wrSignaled);
  EXPECT_EQ(ev->WaitFor(0), wrTimeout);
}

TEST(Commobjs, AutoResetReleasesOneOfSeveralWaitersPerSignal) {
  auto ev = NewEvent(false, false);
  std::atomic<int> passed{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (ev->WaitFor(INFINITE) == wrSignaled) ++passed;
    });
  for (int i = 1; i <= 3; ++i) {
    ev->SetEvent();
    // Each signal lets exactly one more waiter through.
    for (int spin = 0; spin < 5000 && passed.load() < i; ++spin) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(passed.load(), i);
  }
  for (auto& t : waiters) t.join();
  EXPECT_EQ(ev->WaitFor(0), wrTimeout);
}

TEST(Commobjs, ManualResetReleasesEveryWaiterAndAnInfiniteWaitEndsOnSignal) {
  TOwned<TSimpleEvent> ev(TSimpleEvent::Create());
  std::atomic<int> passed{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (ev->WaitFor(INFINITE) == wrSignaled) ++passed;
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(passed.load(), 0);
  ev->SetEvent();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(passed.load(), 3);
}

TEST(Commobjs, NamedEventsOfOneNameAreOneEvent) {
  auto a = NewEvent(true, false, "vexa-commobjs-test");
  EXPECT_EQ(a->LastError(), 0u);
  auto b = NewEvent(false, true, "vexa-commobjs-test");  // opens a: mode and state kept
  EXPECT_EQ(b->LastError(), static_cast<uint32_t>(vexa::OsError::ERROR_ALREADY_EXISTS));
  EXPECT_EQ(a->Handle(), b->Handle());
  EXPECT_EQ(b->WaitFor(0), wrTimeout);
  a->SetEvent();
  EXPECT_EQ(b->WaitFor(0), wrSignaled);
  EXPECT_EQ(b->WaitFor(0), wrSignaled);  // manual reset, as a was made
  auto other = NewEvent(true, false, "vexa-commobjs-other");
  EXPECT_EQ(other->WaitFor(0), wrTimeout);
  a.reset();
  b.reset();
  auto fresh = NewEvent(true, false, "vexa-commobjs-test");  // the name went with its last object
  EXPECT_EQ(fresh->LastError(), 0u);
  EXPECT_EQ(fresh->WaitFor(0), wrTimeout);
}

TEST(Commobjs, CriticalSectionIsRecursiveForItsOwnerAndExcludesOthers) {
  TOwned<TCriticalSection> cs(TCriticalSection::Create());
  int counter = 0;
  cs->Acquire();
  cs->Enter();  // the owner enters again without blocking
  std::atomic<bool> otherIn{false};
  std::thread other([&] {
    cs->Enter();
    otherIn = true;
    ++counter;
    cs->Leave();
  });
  cs->Leave();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(otherIn.load());  // still held once
  ++counter;
  cs->Release();
  other.join();
  EXPECT_TRUE(otherIn.load());
  EXPECT_EQ(counter, 2);
}

}  // namespace
