#include "vexalib/util/Commobjs.h"

#include <chrono>
#include <condition_variable>
#include <map>

#include "vexalib/platform/OsError.h"

namespace vexa::Commobjs {

namespace detail {

struct TEventState {
  std::mutex Lock;
  std::condition_variable Changed;
  bool ManualReset = false;
  bool Signalled = false;
};

}  // namespace detail

namespace {

using detail::TEventState;

// The named events of the process. An entry expires with the last object using it.
struct TNamedEvents {
  std::mutex Lock;
  std::map<std::string, std::weak_ptr<TEventState>> Events;
};

TNamedEvents& NamedEvents() {
  static TNamedEvents* named = new TNamedEvents;  // outlives every event, even static ones
  return *named;
}

}  // namespace

THandleObject::~THandleObject() = default;

TEvent::TEvent(PSecurityAttributes /*EventAttributes*/, bool ManualReset, bool InitialState, const std::string& Name) {
  auto fresh = [&] {
    auto s = std::make_shared<TEventState>();
    s->ManualReset = ManualReset;
    s->Signalled = InitialState;
    return s;
  };
  if (Name.empty()) {
    FState = fresh();
  } else {
    TNamedEvents& named = NamedEvents();
    std::lock_guard<std::mutex> guard(named.Lock);
    for (auto it = named.Events.begin(); it != named.Events.end();)
      it = it->second.expired() ? named.Events.erase(it) : std::next(it);
    std::weak_ptr<TEventState>& slot = named.Events[Name];
    FState = slot.lock();
    if (FState) {
      FLastError = OsError::ERROR_ALREADY_EXISTS;
    } else {
      FState = fresh();
      slot = FState;
    }
  }
  FHandle = reinterpret_cast<THandle>(FState.get());
}

TEvent::~TEvent() = default;

TWaitResult TEvent::WaitFor(uint32_t Timeout) {
  TEventState& s = *FState;
  std::unique_lock<std::mutex> lock(s.Lock);
  if (Timeout == INFINITE) {
    s.Changed.wait(lock, [&] { return s.Signalled; });
  } else if (!s.Changed.wait_for(lock, std::chrono::milliseconds(Timeout), [&] { return s.Signalled; })) {
    return wrTimeout;
  }
  if (!s.ManualReset) s.Signalled = false;
  return wrSignaled;
}

void TEvent::SetEvent() {
  TEventState& s = *FState;
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Signalled = true;
  if (s.ManualReset)
    s.Changed.notify_all();
  else
    s.Changed.notify_one();
}

void TEvent::ResetEvent() {
  TEventState& s = *FState;
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Signalled = false;
}

TCriticalSection::~TCriticalSection() = default;

}  // namespace vexa::Commobjs
