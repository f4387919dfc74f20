#include "vexalib/platform/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/Threads.h"

namespace {

using namespace vexa;
using namespace vexa::Messages;

constexpr uint32_t WM_ONE = WM_USER + 1;
constexpr uint32_t WM_TWO = WM_USER + 2;
constexpr uint32_t WM_OTHER = WM_USER + 3;

class TBaseHandler : public System::TObject {
  VX_CLASS(TBaseHandler, System::TObject);

 public:
  std::vector<std::string> Trace;
  void Dispatch(TMessage& Msg) override {
    if (Msg.Msg == WM_ONE) {
      Trace.push_back("base one");
      Msg.Result = 11;
      return;
    }
    inherited::Dispatch(Msg);
  }
  void DefaultHandler(TMessage& Msg) override {
    Trace.push_back("default " + std::to_string(Msg.Msg - WM_USER));
    Msg.Result = -1;
  }

 protected:
  TBaseHandler() = default;
};

class TDerivedHandler : public TBaseHandler {
  VX_CLASS(TDerivedHandler, TBaseHandler);

 public:
  void Dispatch(TMessage& Msg) override {
    if (Msg.Msg == WM_TWO) {
      Trace.push_back("derived two");
      Msg.Result = 22;
      return;
    }
    inherited::Dispatch(Msg);
  }

 protected:
  TDerivedHandler() = default;
};

TEST(Messages, DispatchRunsTheMostDerivedHandlerAndEndsInDefaultHandler) {
  struct TCase {
    bool Derived;
    uint32_t Msg;
    intptr_t Result;
    const char* Trace;
  };
  const TCase cases[] = {
      {true, WM_ONE, 11, "base one"},  {true, WM_TWO, 22, "derived two"}, {true, WM_OTHER, -1, "default 3"},
      {false, WM_ONE, 11, "base one"}, {false, WM_TWO, -1, "default 2"},
  };
  for (const TCase& c : cases) {
    System::TOwned<TBaseHandler> obj(c.Derived ? TDerivedHandler::Create() : TBaseHandler::Create());
    TMessage m{c.Msg, 0, 0, 0};
    obj->Dispatch(m);
    EXPECT_EQ(m.Result, c.Result) << c.Trace;
    EXPECT_EQ(obj->Trace, std::vector<std::string>{c.Trace});
  }
}

// Receives messages through its own handle; records what arrived and on which thread.
class TReceiver : public System::TObject {
  VX_CLASS(TReceiver, System::TObject);

 public:
  struct TSeen {
    uint32_t Msg;
    WPARAM WParam;
    LPARAM LParam;
    std::thread::id Thread;
  };
  HWND Handle = 0;
  std::vector<TSeen> Seen;
  bool Repost = false;  // posts every message again to itself
  bool Throw = false;

  ~TReceiver() override { ReleaseHandle(Handle); }
  void Dispatch(TMessage& Msg) override {
    Seen.push_back({Msg.Msg, Msg.WParam, Msg.LParam, std::this_thread::get_id()});
    Msg.Result = static_cast<LRESULT>(Msg.WParam) * 2;
    if (Repost) PostMessage(Handle, Msg.Msg, Msg.WParam + 1);
    if (Throw) throw SysUtils::EAbort("handler failed");
  }

 protected:
  TReceiver() : Handle(AllocateHandle(this)) {}
};

using TReceiverPtr = System::TOwned<TReceiver>;

// Starts each test with an empty queue.
class MessageQueue : public ::testing::Test {
 protected:
  void SetUp() override { Application()->ProcessMessages(); }
};

TEST_F(MessageQueue, HandlesAreUniqueBoundAndNeverReused) {
  TReceiverPtr a(TReceiver::Create()), b(TReceiver::Create());
  EXPECT_NE(a->Handle, 0u);
  EXPECT_NE(a->Handle, b->Handle);
  EXPECT_EQ(FindHandleObject(a->Handle), a.get());
  EXPECT_EQ(FindHandleObject(b->Handle), b.get());
  EXPECT_EQ(FindHandleObject(0), nullptr);

  EXPECT_EQ(SendMessage(a->Handle, WM_ONE, 21, 5), 42);
  ASSERT_EQ(a->Seen.size(), 1u);
  EXPECT_EQ(a->Seen[0].Msg, WM_ONE);
  EXPECT_EQ(a->Seen[0].LParam, 5);
  EXPECT_TRUE(b->Seen.empty());

  HWND old = a->Handle;
  ReleaseHandle(old);
  EXPECT_EQ(FindHandleObject(old), nullptr);
  EXPECT_EQ(SendMessage(old, WM_ONE, 21), 0);
  EXPECT_FALSE(PostMessage(old, WM_ONE));
  EXPECT_EQ(SendMessage(0, WM_ONE, 21), 0);
  EXPECT_EQ(a->Seen.size(), 1u);

  TReceiverPtr c(TReceiver::Create());
  EXPECT_NE(c->Handle, old);
  EXPECT_THROW(AllocateHandle(nullptr), SysUtils::EInvalidOperation);
}

TEST_F(MessageQueue, PostedMessagesWaitForProcessMessagesAndArriveInOrder) {
  TReceiverPtr a(TReceiver::Create()), b(TReceiver::Create());
  EXPECT_TRUE(PostMessage(a->Handle, WM_ONE, 1));
  EXPECT_TRUE(PostMessage(b->Handle, WM_TWO, 2));
  EXPECT_TRUE(PostMessage(a->Handle, WM_OTHER, 3, -7));
  EXPECT_TRUE(a->Seen.empty());

  Application()->ProcessMessages();
  ASSERT_EQ(a->Seen.size(), 2u);
  EXPECT_EQ(a->Seen[0].Msg, WM_ONE);
  EXPECT_EQ(a->Seen[1].Msg, WM_OTHER);
  EXPECT_EQ(a->Seen[1].LParam, -7);
  ASSERT_EQ(b->Seen.size(), 1u);
  EXPECT_EQ(b->Seen[0].WParam, 2u);
}

TEST_F(MessageQueue, MessagesOfAHandleReleasedBeforeDeliveryAreDropped) {
  TReceiverPtr a(TReceiver::Create()), b(TReceiver::Create());
  PostMessage(a->Handle, WM_ONE);
  PostMessage(b->Handle, WM_ONE);
  PostMessage(a->Handle, WM_TWO);
  ReleaseHandle(a->Handle);
  Application()->ProcessMessages();
  EXPECT_TRUE(a->Seen.empty());
  EXPECT_EQ(b->Seen.size(), 1u);
}

TEST_F(MessageQueue, AHandlerThatPostsItselfAgainCannotKeepProcessMessagesRunning) {
  TReceiverPtr a(TReceiver::Create());
  a->Repost = true;
  PostMessage(a->Handle, WM_ONE, 0);
  Application()->ProcessMessages();
  // The one queued at the start plus the allowance for messages posted meanwhile.
  ASSERT_EQ(a->Seen.size(), std::size_t(1 + TApplication::ProcessMessagesExtra));
  EXPECT_EQ(a->Seen.back().WParam, WPARAM(TApplication::ProcessMessagesExtra));

  // The last re-post is still queued for the next call.
  a->Repost = false;
  Application()->ProcessMessages();
  EXPECT_EQ(a->Seen.size(), std::size_t(2 + TApplication::ProcessMessagesExtra));
}

TEST_F(MessageQueue, AHandlerExceptionLeavesProcessMessagesAndTheRestStayQueued) {
  TReceiverPtr a(TReceiver::Create()), b(TReceiver::Create());
  a->Throw = true;
  PostMessage(a->Handle, WM_ONE);
  PostMessage(b->Handle, WM_TWO);
  EXPECT_THROW(Application()->ProcessMessages(), SysUtils::EAbort);
  EXPECT_EQ(a->Seen.size(), 1u);
  EXPECT_TRUE(b->Seen.empty());
  Application()->ProcessMessages();
  EXPECT_EQ(a->Seen.size(), 1u);
  EXPECT_EQ(b->Seen.size(), 1u);
}

TEST_F(MessageQueue, HandleMessageWaitsForAPostFromAnotherThreadOrTimesOut) {
  TReceiverPtr a(TReceiver::Create());
  EXPECT_FALSE(Application()->HandleMessage(20));

  HWND wnd = a->Handle;
  std::thread poster([wnd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostMessage(wnd, WM_ONE, 9);
  });
  bool handled = Application()->HandleMessage(5000);
  poster.join();
  EXPECT_TRUE(handled);
  ASSERT_EQ(a->Seen.size(), 1u);
  EXPECT_EQ(a->Seen[0].WParam, 9u);
  EXPECT_EQ(a->Seen[0].Thread, std::this_thread::get_id());
}

TEST_F(MessageQueue, QueueDeliveryIsForTheMainThreadOnly) {
  bool raisedProcess = false, raisedHandle = false;
  std::thread worker([&] {
    try {
      Application()->ProcessMessages();
    } catch (const SysUtils::EThread&) {
      raisedProcess = true;
    }
    try {
      Application()->HandleMessage(0);
    } catch (const SysUtils::EThread&) {
      raisedHandle = true;
    }
  });
  worker.join();
  EXPECT_TRUE(raisedProcess);
  EXPECT_TRUE(raisedHandle);
}

// Leaves the application terminated (nothing resets it): no other test of this binary
// runs Run(), and a repeated run skips the check that needs a fresh application.
TEST_F(MessageQueue, QuitPostedToHandleZeroAndTerminateEndRun) {
  bool fresh = !Application()->Terminated();
  PostMessage(0, WM_QUIT);
  if (fresh) {
    EXPECT_FALSE(Application()->Terminated());  // delivery ends it, not the post
  }
  Application()->ProcessMessages();
  EXPECT_TRUE(Application()->Terminated());
  Application()->Run();  // returns at once

  // Terminate from another thread wakes a waiting HandleMessage.
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Application()->Terminate();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Application()->HandleMessage(5000));
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

}  // namespace
