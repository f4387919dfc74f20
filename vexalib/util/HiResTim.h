// HiResTim: a periodic timer whose ticks are delivered on a worker thread of its own.
//
// While enabled, a periodic monotonic timer (a timerfd watched by a ticker thread) only
// signals the automatic-reset tick event; the worker waits on that event and calls OnTimer.
// Ticks that arrive while OnTimer still runs, or while the timer is paused, merge into one
// pending tick: they are never queued. OnTimer runs on the worker, never on the main
// thread: a handler that touches user-interface objects hands the work to the main thread.
//
// Disabling kills the ticker, wakes the worker and waits until it has ended, so no OnTimer
// call starts once SetEnabled(false) returns. Disabled from inside its own OnTimer the
// timer stops at once (Enabled false, no further tick) and its worker ends as soon as the
// running handler returns, without touching the timer again; a later enable, disable or
// the destruction waits for that worker from another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <condition_variable>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/util/Commobjs.h"

namespace vexa::HiResTim {

VX_EXCEPTION(EHiResTimer, System::Exception);

namespace detail {
class TMMTimer;
class TTimerThread;
}  // namespace detail

class THiResTimer : public Classes::TComponent {
  VX_CLASS(THiResTimer, Classes::TComponent);

 public:
  ~THiResTimer() override;
  void BeforeDestruction() override;

  bool Enabled() const noexcept { return FEnabled.load(); }
  // True starts the timer (at design time it shows a hint and stays off); raises
  // EHiResTimer "Unable to create a timer", leaving the timer off, when it cannot start.
  void SetEnabled(bool Value);
  // Period in milliseconds; a change while enabled restarts the timer with it.
  uint32_t Interval() const noexcept { return FInterval; }
  void SetInterval(uint32_t Value);
  // The accuracy asked for, in milliseconds; kept. The timer fires on the exact period.
  uint32_t Resolution() const noexcept { return FResolution; }
  void SetResolution(uint32_t Value);
  System::TNotifyEvent OnTimer() const;
  void SetOnTimer(System::TNotifyEvent Value);

  // When enabled: no OnTimer call starts until Resume (a running one finishes).
  void Pause();
  // When enabled: ends a pause; a tick that came meanwhile is delivered at once.
  void Resume();
  bool Paused() const;

  static void DeclareProps(TypInfo::TPropDecl<THiResTimer>& p) {
    p.Prop<&THiResTimer::Enabled, &THiResTimer::SetEnabled>("Enabled");
    p.Prop<&THiResTimer::IntervalProp, &THiResTimer::SetIntervalProp>("Interval");
    p.Prop<&THiResTimer::ResolutionProp, &THiResTimer::SetResolutionProp>("Resolution");
    p.Prop<&THiResTimer::OnTimer, &THiResTimer::SetOnTimer>("OnTimer");
  }

 protected:
  explicit THiResTimer(Classes::TComponent* AOwner);
  // Starts the periodic timer with Interval and Resolution; raises EHiResTimer.
  void CreateTimer();

 private:
  friend class detail::TTimerThread;

  // The type information carries 32-bit ordinals as signed values.
  int32_t IntervalProp() const noexcept { return static_cast<int32_t>(FInterval); }
  void SetIntervalProp(int32_t Value) { SetInterval(static_cast<uint32_t>(Value)); }
  int32_t ResolutionProp() const noexcept { return static_cast<int32_t>(FResolution); }
  void SetResolutionProp(int32_t Value) { SetResolution(static_cast<uint32_t>(Value)); }

  void Disable() noexcept;
  // Waits for and frees a worker that ended itself, unless it is the calling thread.
  void ReapRetired() noexcept;
  // The worker's wait between a tick and OnTimer: false when it is to end.
  bool PassGate(detail::TTimerThread* Worker);
  System::TNotifyEvent HandlerForTick() const;

  std::atomic<bool> FEnabled{false};
  uint32_t FInterval = 100;
  uint32_t FResolution = 100;
  System::TOwned<Commobjs::TEvent> FTick;  // automatic reset
  std::unique_ptr<detail::TMMTimer> FMMTimer;
  detail::TTimerThread* FThread = nullptr;
  detail::TTimerThread* FRetired = nullptr;  // disabled from inside its own OnTimer
  std::mutex FControl;                       // FMMTimer, FThread, FRetired
  mutable std::mutex FGate;                  // FPaused, FOnTimer
  std::condition_variable FGateChanged;
  bool FPaused = false;
  System::TNotifyEvent FOnTimer;
};

}  // namespace vexa::HiResTim
