/*
 * Runs a serial port through a non-blocking tty descriptor and translates the port's properties to
 * a device control block and on to tty line settings, and back. Open claims the device, starts an
 * event thread on a duplicate descriptor and then settles the line; Read and Write try the device
 * and poll until a deadline or an abort. The thread gathers events and passes them through
 * Synchronize to DoSignal, which calls the handlers. A byte tally shared by both sides stops
 * waiting bytes from being announced twice. Close aborts transfers before it takes the lock they
 * hold.
 */
#include "vexalib/serial/CommInt.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/serial/internal/DcbMap.h"
#include "vexalib/serial/internal/TtyIo.h"
#include "vexalib/util/Links.h"

namespace vexa::CommInt {

using namespace System;

// Indexed by the ordinal of TCommOption, so the order must follow that enumeration;
// PropertiesToDCB and DCBToProperties both rely on it.
const uint32_t CommOptionFlags[6] = {dcb_ParityCheck, dcb_DsrSensivity, dcb_TXContinueOnXoff,
                                     dcb_ErrorChar,   dcb_NullStrip,    dcb_AbortOnError};
// Indexed by the ordinal of TCommEventType; Open builds the thread's event mask from it.
const uint32_t CommEventMasks[9] = {EV_BREAK, EV_CTS, EV_DSR, EV_ERR, EV_RING, EV_RLSD, EV_RXCHAR, EV_RXFLAG, EV_TXEMPTY};

const TCommOptionName CommOptionNames[6] = {"Parity Check        ", "DSR Sensitive       ", "TX Continue On XOff ",
                                            "Enable Error Char   ", "Strip 0             ", "Abort On Error      "};
const TCommEventName CommEventNames[9] = {"BREAK", "CTS", "DSR", "ERROR", "RING", "RLSD", "RXCHAR", "RXFLAG", "TXEMPTY"};
// The parity conversions use only the first letter, so the first letters must stay distinct.
const TCommParityName CommParityNames[5] = {"NONE", "ODD", "EVEN", "MARK", "SPACE"};
// FlowControlUserToProp compares these with upper-cased input, so they must be in capitals.
const TCommFlowControlName CommFlowControlNames[5] = {"NONE", "CTS", "DTR", "SOFTWARE", "DEFAULT"};

namespace {

// Indexed by the ordinal of TBaudrate, with br256000 as the last entry.
constexpr int32_t BaudRates[15] = {110,   300,   600,   1200,   2400,   4800,   9600,  14400,
                                   19200, 38400, 56000, 57600, 115200, 128000, 256000};

using Clock = std::chrono::steady_clock;

// Whole milliseconds are counted, so 0.9 ms left already reads as 0, which callers take as
// expired. The steady clock keeps changes of the system time out of it.
int MsLeft(Clock::time_point Deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Both ends are non-blocking: draining stops when the pipe is empty, and a wake-up never stalls on
// a full one.
bool MakePipe(int Fds[2]) { return ::pipe2(Fds, O_CLOEXEC | O_NONBLOCK) == 0; }

// The descriptor becomes -1, so a second call does nothing; the event thread relies on this,
// closing FFd in Execute and again in its destructor.
void CloseFd(int& Fd) noexcept {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
}

void DrainFd(int Fd) noexcept {
  char buf[64];
  while (Fd >= 0 && ::read(Fd, buf, sizeof buf) > 0) {
  }
}

// While received bytes wait unread, how often the event thread looks whether more came.
constexpr int PendingLookMs = 10;
// How often the modem lines and counters are looked at where the driver keeps them.
constexpr int ModemLookMs = 20;
// How often the output queue is looked at while a write waits to be sent.
constexpr int TxLookMs = 2;

// Holds the port's lock for a scope, so it is released also when RaiseError throws.
class TLockGuard {
 public:
  explicit TLockGuard(TCustomComm& APort) : FPort(APort) { FPort.Lock(); }
  ~TLockGuard() { FPort.Unlock(); }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

 private:
  TCustomComm& FPort;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TCommEventChars

void TCommEventChars::SetChar(int Index, char Value) {
  // Index counts from 1 to 5; other values are ignored.
  if (Index < 1 || Index > 5) return;
  FChars[Index - 1] = Value;
  if (FOwner) FOwner->Changed();
}

// Copies without notifying the owner; SetEventChars calls Changed once after the whole set is in
// place.
void TCommEventChars::Assign(Classes::TPersistent* Source) {
  if (auto* src = dynamic_cast<TCommEventChars*>(Source)) {
    for (int i = 0; i < 5; ++i) FChars[i] = src->FChars[i];
    return;
  }
  inherited::Assign(Source);
}

Classes::TPersistent* TCommEventChars::GetOwner() const { return FOwner; }

// ---------------------------------------------------------------------------------------
// TCommEventThread

TCommEventThread::TCommEventThread(int Fd, int WakeRead, int WakeWrite, uint32_t Mask,
                                   std::shared_ptr<TCommRxTally> RxTally)
    : TThread(false), FFd(Fd), FWakeRead(WakeRead), FWakeWrite(WakeWrite), FMask(Mask), FRxTally(std::move(RxTally)) {}

TCommEventThread::~TCommEventThread() {
  CloseFd(FFd);
  CloseFd(FWakeRead);
  CloseFd(FWakeWrite);
}

// If the pipe is full the byte is lost, but the unread ones already keep the poll from sleeping.
void TCommEventThread::Wake(char Why) noexcept {
  if (FWakeWrite >= 0) {
    [[maybe_unused]] ssize_t n = ::write(FWakeWrite, &Why, 1);
  }
}

void TCommEventThread::Stop() noexcept {
  // The flag is set before the wake-up. The other way round, the thread could wake, find itself
  // not terminated and go back to sleep.
  Terminate();
  Wake('q');
}

// Called after a successful write. The byte tells Execute to watch the output queue until it is
// empty, and is sent only if that event is monitored.
void TCommEventThread::WatchTxEmpty() noexcept {
  if (FMask & EV_TXEMPTY) Wake('t');
}

// Each round picks what to wait for, sleeps in poll, gathers event bits, and delivers those in the
// mask with a blocking Synchronize. A hang-up does not end the loop: the thread then sleeps until
// Stop wakes it.
void TCommEventThread::Execute() {
  const uint32_t modemMask = EV_CTS | EV_DSR | EV_RING | EV_RLSD | EV_BREAK | EV_ERR;
  TtyIo::TCounters counters;
  bool haveCounters = false, haveLines = false;
  int lines = 0;
  if (FMask & modemMask) {
    // The counters or line states read here are the baseline for the first comparison. Lines are
    // used only where counters cannot be had; with neither, the thread does no timed look at the
    // modem.
    haveCounters = TtyIo::GetCounters(FFd, counters) == 0;
    if (!haveCounters) haveLines = TtyIo::GetModemLines(FFd, lines) == 0;
  }
  bool hungUp = false;
  bool txWatch = false;
  bool rxPending = false;  // bytes wait unread that OnRxChar was told of

  while (!Terminated()) {
    pollfd fds[2] = {{FFd, 0, 0}, {FWakeRead, POLLIN, 0}};
    int timeout = -1;
    // The shortest interval asked for wins: pending bytes (10), modem (20) and output (2) together
    // give a timeout of 2 ms. With none, -1 waits without limit.
    const auto shorten = [&timeout](int Ms) { timeout = timeout < 0 ? Ms : std::min(timeout, Ms); };
    if (hungUp) {
      // Poll skips a negative descriptor. A hung-up device would report itself ready in every
      // round and keep the loop spinning.
      fds[0].fd = -1;
    } else {
      if (FMask & EV_RXCHAR) {
        // Unread bytes make POLLIN ready at once, so after they were announced the queue is looked
        // at on a timer instead.
        if (rxPending)
          shorten(PendingLookMs);
        else
          fds[0].events = POLLIN;
      }
      if (haveCounters || haveLines) shorten(ModemLookMs);
      if (txWatch) shorten(TxLookMs);
    }
    const int r = ::poll(fds, 2, timeout);
    FWakeUps.fetch_add(1, std::memory_order_relaxed);
    if (r < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      char why[64];
      ssize_t n;
      // Only 't' needs handling; for 'q' the Terminated check below is enough.
      while ((n = ::read(FWakeRead, why, sizeof why)) > 0)
        for (ssize_t i = 0; i < n; ++i)
          if (why[i] == 't') txWatch = true;
    }
    if (Terminated()) break;
    if (hungUp) continue;

    uint32_t status = 0;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hungUp = true;
      status |= EV_ERR;
    }
    if (!hungUp && (FMask & EV_RXCHAR)) {
      int queued = 0;
      rxPending = false;
      if (TtyIo::InQueue(FFd, queued) == 0 && queued > 0) {
        // Consumed plus queued is the total that has arrived, Told the total already announced.
        // With Told 10, 4 read and 6 queued the sum is 10 and nothing is sent; 3 more bytes make
        // it 13 and raise EV_RXCHAR.
        if (FRxTally->Consumed.load() + static_cast<uint64_t>(queued) > FRxTally->Told.load())
          status |= EV_RXCHAR;
        else
          rxPending = true;
      }
    }
    if (!hungUp && haveCounters) {
      TtyIo::TCounters now;
      if (TtyIo::GetCounters(FFd, now) == 0) {
        status |= DcbMap::CounterEvents(counters, now);
        counters = now;
      }
    } else if (!hungUp && haveLines) {
      int now = 0;
      if (TtyIo::GetModemLines(FFd, now) == 0) {
        status |= DcbMap::LineEvents(lines, now);
        lines = now;
      }
    }
    if (!hungUp && txWatch) {
      int out = 0;
      // A queue that cannot be queried counts as empty, so the watch always ends. The event comes
      // once and needs another write to come again.
      if (TtyIo::OutQueue(FFd, out) != 0 || out == 0) {
        txWatch = false;
        status |= EV_TXEMPTY;
      }
    }
    // Events that are not monitored are dropped here, the EV_ERR of a hang-up included.
    status &= FMask;
    if (status == 0 || Terminated()) continue;
    FEventMask.store(status);
    Synchronize([this, status] {
      // A handler that raises must not end the thread: its error goes to the execution log.
      try {
        if (FOnSignal) FOnSignal(this, status);
      } catch (const std::exception& E) {
        Links::ExeLogError(std::string("COM ") + E.what());
      }
    });
    // The loop looks again at once: bytes that came while OnSignal ran are reported next.
    rxPending = false;
  }
  // Unsent output is dropped as well, since closing a tty may otherwise wait for it to drain.
  TtyIo::Discard(FFd, true, true);
  CloseFd(FFd);
}

// ---------------------------------------------------------------------------------------
// TCustomComm

TCustomComm::TCustomComm(Classes::TComponent* AOwner) : TComponent(AOwner) {
  FEventChars = TCommEventChars::Create(this);
  FLock.reset(Commobjs::TCriticalSection::Create());
  int fds[2];
  if (MakePipe(fds)) {
    FAbortRead = fds[0];
    FAbortWrite = fds[1];
  }
  FDCB.Flags = dcb_Binary | dcb_DtrControlEnable | dcb_RtsControlEnable;
}

TCustomComm::~TCustomComm() {
  FreeAndNil(FEventChars);
  CloseFd(FAbortRead);
  CloseFd(FAbortWrite);
}

// The port is closed here, while all its fields still exist. If Close raises, the handle is at
// least released and destruction goes on.
void TCustomComm::BeforeDestruction() {
  try {
    Close();
  } catch (...) {
    DestroyHandle();
  }
  inherited::BeforeDestruction();
}

// Logs the error and then throws it. The text reads like "COM1 Read error (Error: 5) "; code -1 is
// used where no system error applies.
void TCustomComm::RaiseError(const std::string& Msg, int32_t Code) const {
  const std::string text = FDeviceName + " " + Msg;
  const std::string tail = " (Error: " + std::to_string(Code) + ") ";
  Links::ExeLogError("COM " + text + tail);
  throw ECommError(text + tail, Code);
}

void TCustomComm::RaiseIfOpen() const {
  if (Enabled()) RaiseError("Port already assigned (open)", -1);
}

void TCustomComm::Changed() {
  // While FApplyHold is above zero, changes are only stored; DCBToProperties uses this to apply a
  // whole set at once.
  if (Enabled() && FApplyHold == 0) UpdateDataControlBlock();
}

void TCustomComm::AbortTransfers() noexcept {
  // The count changes before the byte is written, so a transfer woken by the byte is sure to see a
  // new generation. The byte only ends the poll; the count decides whether a transfer stops.
  FAbortGen.fetch_add(1);
  if (FAbortWrite >= 0) {
    const char c = 'a';
    [[maybe_unused]] ssize_t n = ::write(FAbortWrite, &c, 1);
  }
}

void TCustomComm::DrainAbort() noexcept { DrainFd(FAbortRead); }

// ---- Opening and closing

void TCustomComm::CreateHandle() {
  const std::string path = FileSys::PortDeviceName(FDeviceName);
  // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_NONBLOCK keeps
  // the open from waiting for a carrier.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) RaiseError("Error accessing specified device", OsError::LastOsError());
  struct stat st {};
  // Only character devices are accepted, so a name that leads to a regular file is refused.
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    RaiseError("Invalid device handle, access denied", -1);
  }
  if (int e = TtyIo::Claim(fd)) {
    ::close(fd);
    RaiseError("Error accessing specified device", OsError::FromErrno(e));
  }
  // Set only after every check, so a failed attempt leaves the port closed.
  FHandle = fd;
}

void TCustomComm::DestroyHandle() noexcept {
  if (FHandle < 0) return;
  TtyIo::Release(FHandle);
  ::close(FHandle);
  FHandle = -1;
}

void TCustomComm::Open() {
  RaiseIfOpen();
  Links::ExeLogLine(FDeviceName + ".Open");
  CreateHandle();
  TtyIo::Discard(FHandle, true, true);
  AbortTransfers();
  // The driver's counters are cumulative. This snapshot lets ClearCommError report only what
  // happened after the opening; both use the same order of the five values.
  for (int i = 0; i < 5; ++i) FBaseCounters[i] = 0;
  if (TtyIo::TCounters c; TtyIo::GetCounters(FHandle, c) == 0) {
    const int base[5] = {c.Frame, c.Overrun, c.Parity, c.Break, c.BufOverrun};
    for (int i = 0; i < 5; ++i) FBaseCounters[i] = base[i];
  }

  // The thread gets a descriptor of its own, because it can outlive the port's handle when a
  // handler calls Close.
  const int dup = ::fcntl(FHandle, F_DUPFD_CLOEXEC, 0);
  int wake[2] = {-1, -1};
  if (dup < 0 || !MakePipe(wake)) {
    // The error code is saved before close can overwrite it.
    const int code = OsError::LastOsError();
    if (dup >= 0) ::close(dup);
    RaiseError("Error accessing specified device", code);
  }
  uint32_t mask = 0;
  for (int i = 0; i < 9; ++i)
    if (FMonitorEvents.Contains(static_cast<TCommEventType>(i))) mask |= CommEventMasks[i];
  // Each opening starts a fresh tally. Shared ownership keeps it alive for a thread that ends
  // after Close.
  FRxTally = std::make_shared<TCommRxTally>();
  FEventThread = TCommEventThread::Create(dup, wake[0], wake[1], mask, FRxTally);
  FEventThread->SetOnSignal(MakeEvent<&TCustomComm::DoSignal>(this));

  UpdateCommTimeouts();
  // With aoSpecified the properties are written to the device; otherwise the device's present
  // settings are read into the properties.
  if (FAfterOpenState == aoSpecified) {
    UpdateDataControlBlock();
  } else {
    TtyIo::TLineSettings line;
    if (int e = TtyIo::GetLine(FHandle, line)) RaiseError("Error updating DataControlBlock", OsError::FromErrno(e));
    TDCB dcb = FDCB;
    DcbMap::LineToDCB(line, dcb);
    DCBToProperties(dcb);
  }
  // The driver's queues have fixed sizes; the sizes are only checked.
  if (FReadBufSize <= 0 || FWriteBufSize <= 0)
    RaiseError("Error initializing Read/Write Buffers", OsError::ERROR_INVALID_PARAMETER);

  // Only esOn and esOff act; with another state the line is left as it is.
  const auto apply = [](TCommEscapeState State, auto&& Setter) {
    if (State == esOn)
      Setter(true);
    else if (State == esOff)
      Setter(false);
  };
  apply(FRTSOnOpen, [this](bool v) { SetRTSState(v); });
  apply(FDTROnOpen, [this](bool v) { SetDTRState(v); });
  apply(FXOnOnOpen, [this](bool v) { SetXONState(v); });
  apply(FBreakOnOpen, [this](bool v) { SetBREAKState(v); });
}

void TCustomComm::Close() {
  if (!Enabled()) return;
  Links::ExeLogLine(FDeviceName + ".Close");
  // The flag and the abort come before the lock, because a waiting Read or Write holds it and
  // would otherwise keep Close waiting until its timeout.
  FClosing.store(true);
  AbortTransfers();
  TLockGuard guard(*this);
  if (TCommEventThread* thread = FEventThread) {
    FEventThread = nullptr;
    // Without a handler, a signal still on its way from the thread does nothing.
    thread->SetOnSignal(nullptr);
    // Above zero means that Close was called from an event handler. WaitFor would then never
    // return.
    if (FInDispatch > 0) {
      // The thread waits for this very handler to return: it ends and frees itself.
      thread->SetFreeOnTerminate(true);
      thread->Stop();
    } else {
      thread->Stop();
      thread->WaitFor();
      thread->Free();
    }
  }
  DestroyHandle();
  FXOffHold = false;
  FClosing.store(false);
}

// ---- Transfers

int32_t TCustomComm::Read(void* Buffer, int32_t Count) {
  TLockGuard guard(*this);
  if (!Enabled()) RaiseError("Read error", OsError::ERROR_INVALID_HANDLE);
  if (Count <= 0) return 0;
  DrainAbort();
  // Close sets FClosing before it raises the generation. An abort by Close before this load is
  // thus caught by the next check, and a later one by the comparison after the poll.
  const uint32_t gen = FAbortGen.load();
  if (FClosing.load()) return -1;
  // A timeout of zero or less still allows one attempt to read.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, ReadTimeout()));
  bool hungUp = false;
  for (;;) {
    const ssize_t n = ::read(FHandle, Buffer, static_cast<size_t>(Count));
    if (n > 0) {
      // Tells the event thread that these bytes have left the queue.
      if (FRxTally) FRxTally->Consumed.fetch_add(static_cast<uint64_t>(n));
      // Returns what a single read delivers, which may be less than Count; -1 means timeout or
      // abort.
      return static_cast<int32_t>(n);
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) RaiseError("Read error", OsError::LastOsError());
    // A hung-up device reads as empty and polls as ready for ever.
    if (hungUp) RaiseError("Read error", OsError::FromErrno(EIO));
    const int left = MsLeft(deadline);
    if (left == 0) return -1;
    pollfd fds[2] = {{FHandle, POLLIN, 0}, {FAbortRead, POLLIN, 0}};
    if (::poll(fds, 2, left) < 0 && errno != EINTR) RaiseError("Read error", OsError::LastOsError());
    if (FAbortGen.load() != gen) return -1;
    // A byte left from an earlier abort is removed, or it would end every following poll at once.
    if (fds[1].revents) DrainAbort();
    // The hang-up is only noted: the next round reads once more, so bytes still queued are
    // delivered before the error is raised.
    hungUp = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
}

int32_t TCustomComm::Write(const void* Buffer, int32_t Count) {
  TLockGuard guard(*this);
  if (!Enabled()) RaiseError("Write error", OsError::ERROR_INVALID_HANDLE);
  if (Count <= 0) return 0;
  DrainAbort();
  const uint32_t gen = FAbortGen.load();
  if (FClosing.load()) return -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, WriteTimeout()));
  const char* p = static_cast<const char*>(Buffer);
  int32_t done = 0;
  // Unlike Read, this goes on until everything is handed over or time runs out. If 60 of 100 bytes
  // went out before the timeout, the result is 60; if none did, it is -1.
  while (done < Count) {
    const ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(Count - done));
    if (n > 0) {
      done += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) RaiseError("Write error", OsError::LastOsError());
    const int left = MsLeft(deadline);
    if (left == 0) break;
    pollfd fds[2] = {{FHandle, POLLOUT, 0}, {FAbortRead, POLLIN, 0}};
    if (::poll(fds, 2, left) < 0 && errno != EINTR) RaiseError("Write error", OsError::LastOsError());
    if (FAbortGen.load() != gen) break;
    if (fds[1].revents) DrainAbort();
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) RaiseError("Write error", OsError::FromErrno(EIO));
  }
  // Output was queued, so the thread is asked to report when it has drained.
  if (done > 0 && FEventThread) FEventThread->WatchTxEmpty();
  return done > 0 ? done : -1;
}

// Gives -1 for a closed port or a failed query, so 0 means an empty queue.
int32_t TCustomComm::InQueCount() {
  int n = 0;
  return Enabled() && TtyIo::InQueue(FHandle, n) == 0 ? n : -1;
}

int32_t TCustomComm::OutQueCount() {
  int n = 0;
  return Enabled() && TtyIo::OutQueue(FHandle, n) == 0 ? n : -1;
}

void TCustomComm::PurgeIn() {
  if (!Enabled()) return;
  int queued = 0;
  // Discarded bytes count as consumed. If 10 announced bytes were dropped uncounted, the next 10
  // would give 0 + 10, not above Told, and stay unannounced.
  if (FRxTally && TtyIo::InQueue(FHandle, queued) == 0) FRxTally->Consumed.fetch_add(static_cast<uint64_t>(queued));
  TtyIo::Discard(FHandle, true, false);
  // Also ends a transfer that is waiting.
  AbortTransfers();
}

void TCustomComm::PurgeOut() {
  if (!Enabled()) return;
  TtyIo::Discard(FHandle, false, true);
  AbortTransfers();
}

void TCustomComm::Flush() {
  if (!Enabled()) return;
  // Looks at the queue about every millisecond for at most the write timeout, then returns without
  // telling whether anything is left.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, WriteTimeout()));
  int out = 0;
  while (TtyIo::OutQueue(FHandle, out) == 0 && out > 0 && MsLeft(deadline) > 0) ::usleep(1000);
}

// ---- Line operations

void TCustomComm::EscapeComm(int Function) {
  if (!Enabled()) RaiseError("Port not open, unable to complete operation", -1);
  int e = 0;
  switch (Function) {
    case SETXOFF: e = TtyIo::FlowOutput(FHandle, false); break;
    case SETXON: e = TtyIo::FlowOutput(FHandle, true); break;
    case SETRTS: e = TtyIo::SetModemLines(FHandle, TtyIo::mlRTS, true); break;
    case CLRRTS: e = TtyIo::SetModemLines(FHandle, TtyIo::mlRTS, false); break;
    case SETDTR: e = TtyIo::SetModemLines(FHandle, TtyIo::mlDTR, true); break;
    case CLRDTR: e = TtyIo::SetModemLines(FHandle, TtyIo::mlDTR, false); break;
    case SETBREAK: e = TtyIo::SetBreak(FHandle, true); break;
    case CLRBREAK: e = TtyIo::SetBreak(FHandle, false); break;
    default: RaiseError("EscapeCommFunction failure", OsError::ERROR_INVALID_PARAMETER);
  }
  // A device without modem lines or break (a pseudo-terminal) does not know the call.
  if (e && !TtyIo::Unsupported(e)) RaiseError("EscapeCommFunction failure", OsError::FromErrno(e));
  // Remembered here because GetComState(4) answers from this flag and not from the device.
  if (Function == SETXOFF) FXOffHold = true;
  if (Function == SETXON) FXOffHold = false;
}

void TCustomComm::SetDTRState(bool Value) {
  EscapeComm(Value ? SETDTR : CLRDTR);
  // Recorded after the call, so a raised error leaves the old state in place.
  FDTRState = Value ? esOn : esOff;
}

void TCustomComm::SetRTSState(bool Value) {
  EscapeComm(Value ? SETRTS : CLRRTS);
  FRTSState = Value ? esOn : esOff;
}

void TCustomComm::SetXONState(bool Value) {
  EscapeComm(Value ? SETXON : SETXOFF);
  FXOnState = Value ? esOn : esOff;
}

void TCustomComm::SetBREAKState(bool Value) {
  EscapeComm(Value ? SETBREAK : CLRBREAK);
  FBreakState = Value ? esOn : esOff;
  // Both queues are emptied after a change of the break state, so data still waiting there is
  // lost.
  if (Enabled()) {
    PurgeIn();
    PurgeOut();
  }
}

bool TCustomComm::GetModemState(int Which) {
  if (!Enabled() || Which < 1 || Which > 4) return false;
  int lines = 0;
  if (TtyIo::GetModemLines(FHandle, lines) != 0) return false;
  // Which runs from 1 to 4: CTS, DSR, ring, carrier.
  static constexpr int Bits[4] = {TtyIo::mlCTS, TtyIo::mlDSR, TtyIo::mlRing, TtyIo::mlCD};
  return (lines & Bits[Which - 1]) != 0;
}

bool TCustomComm::GetComState(int Which) {
  if (!Enabled()) return false;
  switch (Which) {
    case 2:  // no DSR flow control on this platform
    case 3:  // no carrier flow control
    case 5:  // XOFF is never sent by the port itself
      return false;
    case 4: return FXOffHold;
    // Output is held by CTS only when RTS/CTS flow control is on and the CTS line is low.
    default: {
      TtyIo::TLineSettings line;
      int lines = 0;
      return TtyIo::GetLine(FHandle, line) == 0 && line.RtsCts && TtyIo::GetModemLines(FHandle, lines) == 0 &&
             !(lines & TtyIo::mlCTS);
    }
  }
}

// ---- Settings

void TCustomComm::UpdateCommTimeouts() {
  if (!Enabled()) return;
  // The driver's reads are made to return at once, because Read keeps the timeout itself with its
  // deadline.
  if (int e = TtyIo::SetReadReturnsAtOnce(FHandle)) RaiseError("Error updating CommTimeouts", OsError::FromErrno(e));
}

// Starts from the device's present line settings, lays the properties over them and writes the
// result back. Settings that DCBToLine refuses raise an error before the device is changed.
void TCustomComm::UpdateDataControlBlock() {
  if (!Enabled()) return;
  TtyIo::TLineSettings line;
  if (int e = TtyIo::GetLine(FHandle, line)) RaiseError("Error updating DataControlBlock", OsError::FromErrno(e));
  DcbMap::LineToDCB(line, FDCB);
  PropertiesToDCB(FDCB);
  if (!DcbMap::DCBToLine(FDCB, line))
    RaiseError("Error updating DataControlBlock", OsError::ERROR_INVALID_PARAMETER);
  if (int e = TtyIo::SetLine(FHandle, line)) RaiseError("Error updating DataControlBlock", OsError::FromErrno(e));
}

void TCustomComm::InitHandshaking(TDCB& DCB) const {
  switch (FFlowControl) {
    // This replaces all flags, not only those for flow control, and leaves just binary mode. The
    // cases below swap the flow control bits and keep the rest; fcDefault changes nothing.
    case fcNone: DCB.Flags = dcb_Binary; break;
    case fcCTS: DCB.Flags = (DCB.Flags & ~dcb_FlowControlBits) | dcb_OutxCtsFlow | dcb_RtsControlHandshake; break;
    case fcDTR: DCB.Flags = (DCB.Flags & ~dcb_FlowControlBits) | dcb_OutxDsrFlow | dcb_DtrControlHandshake; break;
    case fcSoftware: DCB.Flags = (DCB.Flags & ~dcb_FlowControlBits) | dcb_OutX | dcb_InX; break;
    case fcDefault: break;
  }
}

void TCustomComm::PropertiesToDCB(TDCB& DCB) const {
  DCB.BaudRate = static_cast<uint32_t>(BaudRatePropToUser(FBaudRate));
  DCB.Parity = static_cast<uint8_t>(FParity);
  DCB.StopBits = static_cast<uint8_t>(FStopbits);
  DCB.ByteSize = static_cast<uint8_t>(DataBitsPropToUser(FDatabits));
  DCB.XonChar = FEventChars->XonChar();
  DCB.XoffChar = FEventChars->XoffChar();
  DCB.ErrorChar = FEventChars->ErrorChar();
  DCB.EofChar = FEventChars->EofChar();
  DCB.EvtChar = FEventChars->EvtChar();
  // A quarter of the read buffer, kept within the 16-bit fields: 4096 gives 1024, and 400000 gives
  // 65535 instead of 100000.
  const int32_t limit = std::min(std::max(FReadBufSize / 4, 0), 0xFFFF);
  DCB.XonLim = static_cast<uint16_t>(limit);
  DCB.XoffLim = static_cast<uint16_t>(limit);
  // Must run before the options are applied, since fcNone would wipe their bits.
  InitHandshaking(DCB);
  for (int i = 0; i < 6; ++i) {
    if (FOptions.Contains(static_cast<TCommOption>(i)))
      DCB.Flags |= CommOptionFlags[i];
    else
      DCB.Flags &= ~CommOptionFlags[i];
  }
}

void TCustomComm::DCBToProperties(const TDCB& DCB) {
  struct THold {
    int& Count;
    explicit THold(int& ACount) : Count(ACount) { ++Count; }
    ~THold() { --Count; }
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;
  };
  {
    // Without the hold, each setter would write a half-loaded set to the open port. Its destructor
    // ends the hold also when an unknown value raises.
    THold hold(FApplyHold);
    TBaudrate b;
    if (!BaudRateUserToProp(static_cast<int32_t>(DCB.BaudRate), b) || DCB.BaudRate > 0x7FFFFFFFu)
      RaiseError("DCBToProperties unknown BaudRate:" + std::to_string(DCB.BaudRate), -1);
    SetBaudRate(b);
    if (DCB.Parity > paSpace) RaiseError("DCBToProperties unknown Parity:" + std::to_string(DCB.Parity), -1);
    SetParity(static_cast<TParity>(DCB.Parity));
    if (DCB.StopBits > sb20) RaiseError("DCBToProperties unknown StopBits:" + std::to_string(DCB.StopBits), -1);
    SetStopbits(static_cast<TStopbits>(DCB.StopBits));
    TDatabits d;
    if (!DataBitsUserToProp(DCB.ByteSize, d))
      RaiseError("DCBToProperties unknown DataBits:" + std::to_string(DCB.ByteSize), -1);
    SetDatabits(d);
    FEventChars->SetXonChar(DCB.XonChar);
    FEventChars->SetXoffChar(DCB.XoffChar);
    FEventChars->SetErrorChar(DCB.ErrorChar);
    FEventChars->SetEofChar(DCB.EofChar);
    FEventChars->SetEvtChar(DCB.EvtChar);
    const uint32_t f = DCB.Flags;
    const auto has = [f](uint32_t Bits) { return (f & Bits) == Bits; };
    // Both bits of a pair must be set, and the first match wins, so software flow control goes
    // before CTS. No full pair gives fcDefault, which later leaves the flags alone.
    SetFlowControl(has(dcb_OutX | dcb_InX)                              ? fcSoftware
                   : has(dcb_OutxCtsFlow | dcb_RtsControlHandshake)     ? fcCTS
                   : has(dcb_OutxDsrFlow | dcb_DtrControlHandshake)     ? fcDTR
                                                                        : fcDefault);
    TCommOptions opts;
    for (int i = 0; i < 6; ++i)
      if (f & CommOptionFlags[i]) opts.Include(static_cast<TCommOption>(i));
    SetOptions(opts);
  }
  // The hold has ended, so an open port now gets all the settings in one update.
  Changed();
}

// ---- Property setters

void TCustomComm::SetDeviceName(const std::string& Value) {
  // The equality check comes first, so setting the present name again is accepted on an open port,
  // while a different one raises. The buffer sizes and monitored events follow the same rule.
  if (Value == FDeviceName) return;
  RaiseIfOpen();
  FDeviceName = Value;
}

void TCustomComm::SetReadBufSize(int32_t Value) {
  if (Value == FReadBufSize) return;
  RaiseIfOpen();
  FReadBufSize = Value;
}

void TCustomComm::SetWriteBufSize(int32_t Value) {
  if (Value == FWriteBufSize) return;
  RaiseIfOpen();
  FWriteBufSize = Value;
}

void TCustomComm::SetMonitorEvents(TCommEventTypes Value) {
  if (Value == FMonitorEvents) return;
  // The thread's mask is fixed in Open, so the events cannot change while the port is open.
  RaiseIfOpen();
  FMonitorEvents = Value;
}

void TCustomComm::SetBaudRate(TBaudrate Value) {
  if (Value == FBaudRate) return;
  FBaudRate = Value;
  // An open port takes the new value at once; a closed one gets it at the next Open with
  // aoSpecified.
  Changed();
}

void TCustomComm::SetParity(TParity Value) {
  if (Value == FParity) return;
  FParity = Value;
  Changed();
}

void TCustomComm::SetStopbits(TStopbits Value) {
  if (Value == FStopbits) return;
  FStopbits = Value;
  Changed();
}

void TCustomComm::SetDatabits(TDatabits Value) {
  if (Value == FDatabits) return;
  FDatabits = Value;
  Changed();
}

void TCustomComm::SetEventChars(TCommEventChars* Value) {
  // Only the characters are copied; the passed object stays the caller's. Null and the port's own
  // object are ignored.
  if (Value && Value != FEventChars) {
    FEventChars->Assign(Value);
    Changed();
  }
}

void TCustomComm::SetOptions(TCommOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  Changed();
}

void TCustomComm::SetFlowControl(TFlowControl Value) {
  if (Value == FFlowControl) return;
  FFlowControl = Value;
  Changed();
}

// ---- Events

int32_t TCustomComm::ClearCommError() {
  if (!Enabled()) return 0;
  int32_t errors = 0;
  if (TtyIo::TCounters now; TtyIo::GetCounters(FHandle, now) == 0) {
    TtyIo::TCounters was;
    was.Frame = FBaseCounters[0];
    was.Overrun = FBaseCounters[1];
    was.Parity = FBaseCounters[2];
    was.Break = FBaseCounters[3];
    was.BufOverrun = FBaseCounters[4];
    // Compares with the last baseline and then makes the present counters the new one, so each
    // error is returned once.
    errors |= DcbMap::CounterErrors(was, now);
    const int base[5] = {now.Frame, now.Overrun, now.Parity, now.Break, now.BufOverrun};
    for (int i = 0; i < 5; ++i) FBaseCounters[i] = base[i];
  }
  pollfd p{FHandle, 0, 0};
  // A timeout of 0 makes this a mere look; a hang-up is returned as CE_IOE.
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) errors |= CE_IOE;
  return errors;
}

void TCustomComm::DoSignal(TObject* Sender, uint32_t Status) {
  (void)Sender;
  // Counts running dispatches so that Close can tell it was called from a handler. The destructor
  // lowers the count also when a handler raises.
  struct TInDispatch {
    int& Count;
    explicit TInDispatch(int& ACount) : Count(ACount) { ++Count; }
    ~TInDispatch() { --Count; }
    TInDispatch(const TInDispatch&) = delete;
    TInDispatch& operator=(const TInDispatch&) = delete;
  } inDispatch(FInDispatch);
  const int32_t errors = ClearCommError();
  // Each handler may close the port; the ones after it then see a closed port.
  if ((Status & EV_BREAK) && FOnBreak) FOnBreak(this);
  if ((Status & EV_CTS) && FOnCts) FOnCts(this);
  if ((Status & EV_DSR) && FOnDsr) FOnDsr(this);
  if ((Status & EV_ERR) && FOnError) FOnError(this, errors);
  if ((Status & EV_RING) && FOnRing) FOnRing(this);
  if ((Status & EV_RLSD) && FOnRlsd) FOnRlsd(this);
  if (Status & EV_RXCHAR) {
    const int32_t count = InQueCount();
    // Stored before the handler reads anything: 20 consumed and 5 waiting make Told 25. However
    // many the handler leaves, they are announced again only when the total passes 25.
    if (count > 0 && FRxTally) FRxTally->Told.store(FRxTally->Consumed.load() + static_cast<uint64_t>(count));
    if (count > 0 && FOnRxChar) FOnRxChar(this, count);
  }
  if ((Status & EV_RXFLAG) && FOnRxFlag) FOnRxFlag(this);
  if ((Status & EV_TXEMPTY) && FOnTxEmpty) FOnTxEmpty(this);
}

// ---------------------------------------------------------------------------------------
// Conversions

int32_t BaudRatePropToUser(TBaudrate B) { return B <= br256000 ? BaudRates[B] : 0; }

// Only exact rates match. An unknown one returns false and still sets B, to br9600.
bool BaudRateUserToProp(int32_t N, TBaudrate& B) {
  for (int i = 0; i <= br256000; ++i)
    if (BaudRates[i] == N) {
      B = static_cast<TBaudrate>(i);
      return true;
    }
  B = br9600;
  return false;
}

char ParityPropToUser(TParity P) { return P <= paSpace ? CommParityNames[P].View()[0] : 'N'; }

// Case does not matter, so 'e' gives even parity; an unknown letter sets paNone and returns false.
bool ParityUserToProp(char Letter, TParity& P) {
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(Letter)));
  for (int i = 0; i <= paSpace; ++i)
    if (CommParityNames[i].View()[0] == up) {
      P = static_cast<TParity>(i);
      return true;
    }
  P = paNone;
  return false;
}

int32_t StopBitsPropToUser(TStopbits S) {
  switch (S) {
    // One and a half stop bits are expressed as 15, which StopBitsUserToProp takes back.
    case sb15: return 15;
    case sb20: return 2;
    default: return 1;
  }
}

bool StopBitsUserToProp(int32_t N, TStopbits& S) {
  // Single digits are scaled to tenths: 1 becomes 10 and 2 becomes 20, while 15 passes unchanged.
  // 5 becomes 50 and is rejected.
  if (N < 10) N *= 10;
  switch (N) {
    case 10: S = sb10; return true;
    case 15: S = sb15; return true;
    case 20: S = sb20; return true;
    default: S = sb10; return false;
  }
}

// The first ordinal stands for 4 data bits, so ordinals 0 to 4 give 4 to 8.
int32_t DataBitsPropToUser(TDatabits D) { return 4 + static_cast<int32_t>(D); }

bool DataBitsUserToProp(int32_t N, TDatabits& D) {
  if (N >= 4 && N <= 8) {
    D = static_cast<TDatabits>(N - 4);
    return true;
  }
  D = da8;
  return false;
}

std::string FlowControlPropToUser(TFlowControl F) { return F <= fcDefault ? CommFlowControlNames[F].Str() : ""; }

// Case is ignored. An unknown name sets fcNone and returns false, so check the result to tell it
// from "NONE".
bool FlowControlUserToProp(const std::string& Name, TFlowControl& F) {
  std::string up = Name;
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int i = 0; i <= fcDefault; ++i)
    if (CommFlowControlNames[i] == up) {
      F = static_cast<TFlowControl>(i);
      return true;
    }
  F = fcNone;
  return false;
}

// Names come in table order, each followed by a blank: CE_OVERRUN with CE_FRAME gives "FRAME
// OVERRUN ". No known bit gives an empty string.
std::string CommErrorsMsg(int32_t Errors) {
  static constexpr struct {
    int32_t Bit;
    const char* Name;
  } Table[] = {{CE_BREAK, "BREAK"}, {CE_DNS, "DNS"},   {CE_FRAME, "FRAME"},     {CE_IOE, "IOE"},
               {CE_MODE, "MODE"},   {CE_OOP, "OOP"},   {CE_OVERRUN, "OVERRUN"}, {CE_PTO, "PTO"},
               {CE_RXOVER, "RXOVER"}, {CE_RXPARITY, "RXPARITY"}, {CE_TXFULL, "TXFULL"}};
  std::string s;
  for (const auto& e : Table)
    if (Errors & e.Bit) {
      s += e.Name;
      s += ' ';
    }
  return s;
}

void Register() { Classes::RegisterComponents("Tesmar Freeware", {TComm::StaticClass()}); }

}  // namespace vexa::CommInt
