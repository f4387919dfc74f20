// Commobjs: events and critical sections, the thread coordination of the serial port and
// the high-resolution timer.
//
// An event is a flag with waiters, kept in a mutex and a condition variable. A
// manual-reset event stays signalled until ResetEvent; an automatic-reset event lets one
// waiter through per SetEvent and is unsignalled again by that waiter. Named events live
// in this process: creating an event with the name of one that exists opens that one
// (its reset mode and state stay as they are, LastError becomes ERROR_ALREADY_EXISTS);
// the name stays known while any of its objects lives. Names compare exactly.
//
// A critical section may be entered again by the thread that holds it; it is free when
// that thread has left it as often as it entered.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "vexalib/platform/System.h"

namespace vexa::Commobjs {

// Waits without limit.
constexpr uint32_t INFINITE = 0xFFFFFFFFu;

// The handle of an operating-system object: 0 for none.
using THandle = uintptr_t;

// The security attributes given when an object is made; accepted and not used.
struct TSecurityAttributes {
  uint32_t nLength = sizeof(TSecurityAttributes);
  void* lpSecurityDescriptor = nullptr;
  bool bInheritHandle = false;
};
using PSecurityAttributes = TSecurityAttributes*;

VX_ENUM(TWaitResult, wrSignaled, wrTimeout, wrAbandoned, wrError);

class THandleObject : public System::TObject {
  VX_CLASS(THandleObject, System::TObject);

 public:
  ~THandleObject() override;
  THandle Handle() const noexcept { return FHandle; }
  // The error of the last failed wait (or of the creation: ERROR_ALREADY_EXISTS).
  uint32_t LastError() const noexcept { return FLastError; }

 protected:
  THandleObject() = default;
  THandle FHandle = 0;
  uint32_t FLastError = 0;
};

namespace detail {
struct TEventState;
}

class TEvent : public THandleObject {
  VX_CLASS(TEvent, THandleObject);

 public:
  ~TEvent() override;
  // Waits until the event is signalled or Timeout milliseconds passed (INFINITE: no
  // limit; 0: only looks). An automatic-reset event is unsignalled by the wait it ends.
  TWaitResult WaitFor(uint32_t Timeout);
  void SetEvent();
  void ResetEvent();

 protected:
  TEvent(PSecurityAttributes EventAttributes, bool ManualReset, bool InitialState, const std::string& Name);

 private:
  std::shared_ptr<detail::TEventState> FState;
};

// An unnamed, manual-reset event, created unsignalled.
class TSimpleEvent : public TEvent {
  VX_CLASS(TSimpleEvent, TEvent);

 protected:
  TSimpleEvent() : TEvent(nullptr, true, false, "") {}
};

class TCriticalSection : public System::TObject {
  VX_CLASS(TCriticalSection, System::TObject);

 public:
  ~TCriticalSection() override;
  void Acquire() { FSection.lock(); }
  void Release() { FSection.unlock(); }
  void Enter() { Acquire(); }
  void Leave() { Release(); }

 protected:
  TCriticalSection() = default;

 private:
  std::recursive_mutex FSection;
};

}  // namespace vexa::Commobjs
