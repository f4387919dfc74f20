// CommInt: the serial-port component TComm (all behaviour in TCustomComm) on a terminal
// device, its settings and conversions, and the name tables of settings dialogs.
//
// The port keeps its settings in a device control block (TDCB, the flag bits of the
// desktop platform's block) and maps it onto the terminal driver when it applies it.
// Settings the driver cannot take (1.5 stop bits, 4 data bits, DTR/DSR flow control, a
// baud rate the driver refuses) are refused with "Error updating DataControlBlock";
// options the driver has no form for (DSR sensitivity, transmit on XOFF, error character,
// null stripping, abort on error, the XON/XOFF limits, the error/EOF/event characters)
// are kept in the block and not applied.
//
// While open, an event thread waits on its own duplicate of the device descriptor and
// hands each set of line events to the main thread through Synchronize; handlers run on
// the main thread only. Read, Write and Close hold the port's critical section. Every
// error writes "COM <device> <message> (Error: <code>) " to the execution log and raises
// ECommError.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/Threads.h"
#include "vexalib/util/Commobjs.h"

namespace vexa::CommInt {

VX_ENUM(TBaudrate, br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400, br56000, br57600,
        br115200, br128000, br256000)
VX_ENUM(TParity, paNone, paOdd, paEven, paMark, paSpace)
VX_ENUM(TStopbits, sb10, sb15, sb20)
VX_ENUM(TDatabits, da4, da5, da6, da7, da8)
VX_ENUM(TFlowControl, fcNone, fcCTS, fcDTR, fcSoftware, fcDefault)
VX_ENUM(TCommOption, coParityCheck, coDsrSensitivity, coIgnoreXOff, coErrorChar, coNullStrip, coAbortOnError)
using TCommOptions = System::TSet<TCommOption>;
VX_ENUM(TCommEventType, evBreak, evCts, evDsr, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty)
using TCommEventTypes = System::TSet<TCommEventType>;
VX_ENUM(TAfterOpenState, aoDefault, aoSpecified)
VX_ENUM(TCommEscapeState, esOff, esOn, esDefault)

// ---- The device control block

// Flag bits of TDCB::Flags.
constexpr uint32_t dcb_Binary = 0x0001;
constexpr uint32_t dcb_ParityCheck = 0x0002;
constexpr uint32_t dcb_OutxCtsFlow = 0x0004;
constexpr uint32_t dcb_OutxDsrFlow = 0x0008;
constexpr uint32_t dcb_DtrControlMask = 0x0030;
constexpr uint32_t dcb_DtrControlEnable = 0x0010;
constexpr uint32_t dcb_DtrControlHandshake = 0x0020;
constexpr uint32_t dcb_DsrSensivity = 0x0040;
constexpr uint32_t dcb_TXContinueOnXoff = 0x0080;
constexpr uint32_t dcb_OutX = 0x0100;
constexpr uint32_t dcb_InX = 0x0200;
constexpr uint32_t dcb_ErrorChar = 0x0400;
constexpr uint32_t dcb_NullStrip = 0x0800;
constexpr uint32_t dcb_RtsControlMask = 0x3000;
constexpr uint32_t dcb_RtsControlEnable = 0x1000;
constexpr uint32_t dcb_RtsControlHandshake = 0x2000;
constexpr uint32_t dcb_RtsControlToggle = 0x3000;
constexpr uint32_t dcb_AbortOnError = 0x4000;
// Every bit a flow-control choice may set; cleared before the chosen ones are added.
constexpr uint32_t dcb_FlowControlBits =
    dcb_OutxCtsFlow | dcb_OutxDsrFlow | dcb_DtrControlMask | dcb_OutX | dcb_InX | dcb_RtsControlMask;

struct TDCB {
  uint32_t DCBlength = sizeof(TDCB);
  uint32_t BaudRate = 0;
  uint32_t Flags = 0;
  uint16_t wReserved = 0;
  uint16_t XonLim = 0;
  uint16_t XoffLim = 0;
  uint8_t ByteSize = 0;
  uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
  char XonChar = 0;
  char XoffChar = 0;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  uint16_t wReserved1 = 0;
  friend bool operator==(const TDCB&, const TDCB&) = default;
};

// The flag bit of each option and the event-mask bit of each event.
extern const uint32_t CommOptionFlags[6];
extern const uint32_t CommEventMasks[9];

// Event-mask bits.
constexpr uint32_t EV_RXCHAR = 0x0001;
constexpr uint32_t EV_RXFLAG = 0x0002;
constexpr uint32_t EV_TXEMPTY = 0x0004;
constexpr uint32_t EV_CTS = 0x0008;
constexpr uint32_t EV_DSR = 0x0010;
constexpr uint32_t EV_RLSD = 0x0020;
constexpr uint32_t EV_BREAK = 0x0040;
constexpr uint32_t EV_ERR = 0x0080;
constexpr uint32_t EV_RING = 0x0100;

// Communication error bits (OnError, CommErrorsMsg).
constexpr int32_t CE_RXOVER = 0x0001;
constexpr int32_t CE_OVERRUN = 0x0002;
constexpr int32_t CE_RXPARITY = 0x0004;
constexpr int32_t CE_FRAME = 0x0008;
constexpr int32_t CE_BREAK = 0x0010;
constexpr int32_t CE_TXFULL = 0x0100;
constexpr int32_t CE_PTO = 0x0200;
constexpr int32_t CE_IOE = 0x0400;
constexpr int32_t CE_DNS = 0x0800;
constexpr int32_t CE_OOP = 0x1000;
constexpr int32_t CE_MODE = 0x8000;

// Line-state functions of EscapeComm.
constexpr int SETXOFF = 1;
constexpr int SETXON = 2;
constexpr int SETRTS = 3;
constexpr int CLRRTS = 4;
constexpr int SETDTR = 5;
constexpr int CLRDTR = 6;
constexpr int SETBREAK = 8;
constexpr int CLRBREAK = 9;

// ---- Name tables

using TCommOptionName = System::ShortString<20>;
using TCommEventName = System::ShortString<10>;
using TCommParityName = System::ShortString<7>;
using TCommFlowControlName = System::ShortString<8>;
extern const TCommOptionName CommOptionNames[6];
extern const TCommEventName CommEventNames[9];
extern const TCommParityName CommParityNames[5];
extern const TCommFlowControlName CommFlowControlNames[5];

// ---- Errors

class ECommError : public System::Exception {
 public:
  ECommError(std::string AMessage, int32_t AErrorCode) : Exception(std::move(AMessage)), ErrorCode(AErrorCode) {}
  const char* ClassName() const noexcept override { return "ECommError"; }
  int32_t ErrorCode;
};

class TCustomComm;

// The five special characters of the port, stored by index 1 to 5: XonChar, XoffChar,
// ErrorChar, EofChar, EvtChar.
class TCommEventChars : public Classes::TPersistent {
  VX_CLASS(TCommEventChars, Classes::TPersistent);

 public:
  char Char(int Index) const noexcept { return Index >= 1 && Index <= 5 ? FChars[Index - 1] : '\0'; }
  // Stores the character and re-applies the port's control block.
  void SetChar(int Index, char Value);
  // From another TCommEventChars: copies the five characters without re-applying.
  void Assign(Classes::TPersistent* Source) override;
  Classes::TPersistent* GetOwner() const override;

  char XonChar() const noexcept { return FChars[0]; }
  void SetXonChar(char Value) { SetChar(1, Value); }
  char XoffChar() const noexcept { return FChars[1]; }
  void SetXoffChar(char Value) { SetChar(2, Value); }
  char ErrorChar() const noexcept { return FChars[2]; }
  void SetErrorChar(char Value) { SetChar(3, Value); }
  char EofChar() const noexcept { return FChars[3]; }
  void SetEofChar(char Value) { SetChar(4, Value); }
  char EvtChar() const noexcept { return FChars[4]; }
  void SetEvtChar(char Value) { SetChar(5, Value); }

  static void DeclareProps(TypInfo::TPropDecl<TCommEventChars>& p) {
    p.Prop<&TCommEventChars::XonChar, &TCommEventChars::SetXonChar>("XonChar");
    p.Prop<&TCommEventChars::XoffChar, &TCommEventChars::SetXoffChar>("XoffChar");
    p.Prop<&TCommEventChars::ErrorChar, &TCommEventChars::SetErrorChar>("ErrorChar");
    p.Prop<&TCommEventChars::EofChar, &TCommEventChars::SetEofChar>("EofChar");
    p.Prop<&TCommEventChars::EvtChar, &TCommEventChars::SetEvtChar>("EvtChar");
  }

 protected:
  explicit TCommEventChars(TCustomComm* AOwner) : FOwner(AOwner) {}

 private:
  TCustomComm* FOwner;
  char FChars[5] = {17, 19, 0, 0, 0};
};

// The received bytes the port has consumed (read or discarded) and the mark up to which
// OnRxChar was told of them, both counted from the open. Shared by the port and its event
// thread, which reports received data again only when bytes beyond the mark are queued.
struct TCommRxTally {
  std::atomic<uint64_t> Consumed{0};
  std::atomic<uint64_t> Told{0};
};

// OnSignal of the event thread: the received event mask.
using TCommSignalEvent = System::TEvent<void(System::TObject* Sender, uint32_t Status)>;

// Waits for line events on its own duplicate of the device descriptor and runs OnSignal
// with each received mask on the main thread. It owns the duplicate and the wake pipe
// and closes them when it ends, after discarding both queues of the device. The port
// stops it, waits for it and frees it; only a port closed from its own event handler
// lets the thread end and free itself.
//
// Received data is reported when bytes beyond those OnRxChar was told of are queued; while
// told bytes wait unread it looks again every 10 ms instead of polling for them. Modem-line
// changes, breaks and line errors are seen by looking at the driver's counters (or, without
// counters, its modem lines) every 20 ms where the driver has them; a pseudo-terminal has
// neither, and the thread then sleeps until data, a hang-up or the port wakes it. A
// hang-up is reported once (EV_ERR); the thread then only waits to be stopped. The event
// character (EV_RXFLAG) is never reported: the driver gives no notice of it and the thread
// does not read the data.
class TCommEventThread : public Threads::TThread {
  VX_CLASS(TCommEventThread, Threads::TThread);

 public:
  ~TCommEventThread() override;
  // Set and changed on the main thread only.
  TCommSignalEvent OnSignal() const noexcept { return FOnSignal; }
  void SetOnSignal(TCommSignalEvent Value) noexcept { FOnSignal = Value; }
  // The event mask last handed to OnSignal.
  uint32_t EventMask() const noexcept { return FEventMask.load(); }
  // How often the thread has woken from its wait: an idle port's thread barely wakes.
  uint64_t WakeUps() const noexcept { return FWakeUps.load(); }
  // Terminates and wakes the thread.
  void Stop() noexcept;
  // A write was queued: report EV_TXEMPTY once the output queue is empty.
  void WatchTxEmpty() noexcept;

 protected:
  // Takes over Fd (a duplicate of the port's descriptor) and the wake pipe.
  TCommEventThread(int Fd, int WakeRead, int WakeWrite, uint32_t Mask, std::shared_ptr<TCommRxTally> RxTally);
  void Execute() override;

 private:
  void Wake(char Why) noexcept;
  int FFd;
  int FWakeRead;
  int FWakeWrite;
  uint32_t FMask;
  std::shared_ptr<TCommRxTally> FRxTally;
  std::atomic<uint32_t> FEventMask{0};
  std::atomic<uint64_t> FWakeUps{0};
  TCommSignalEvent FOnSignal;
};

using TCommErrorEvent = System::TEvent<void(System::TObject* Sender, int32_t Errors)>;
using TCommRxCharEvent = System::TEvent<void(System::TObject* Sender, int32_t Count)>;

class TCustomComm : public Classes::TComponent {
  VX_CLASS(TCustomComm, Classes::TComponent);

 public:
  ~TCustomComm() override;
  // Closes the port; failures are not raised.
  void BeforeDestruction() override;

  void Open();
  // Nothing when not open. Waits for the event thread to end, unless called from one of
  // the port's own event handlers: then the thread ends by itself.
  void Close();
  // A device descriptor is open.
  bool Enabled() const noexcept { return FHandle >= 0; }
  // The device descriptor (-1 while closed).
  int Handle() const noexcept { return FHandle; }
  // How often the event thread has woken since Open (0 while closed).
  uint64_t EventWakeUps() const noexcept { return FEventThread ? FEventThread->WakeUps() : 0; }

  // Waits at most ReadTimeout ms for data; the bytes read (at most Count), or -1 when
  // nothing arrived in time or the transfer was aborted (PurgeIn, Close).
  int32_t Read(void* Buffer, int32_t Count);
  // Waits at most WriteTimeout ms for room; the bytes written, or -1 when none could be.
  int32_t Write(const void* Buffer, int32_t Count);

  // Bytes in the driver's queues; -1 while closed.
  int32_t InQueCount();
  int32_t OutQueCount();
  // Discard a queue and abort a waiting transfer; nothing while closed.
  void PurgeIn();
  void PurgeOut();
  // Waits at most WriteTimeout ms until the output queue has been sent; nothing while closed.
  void Flush();

  void SetDTRState(bool Value);
  void SetRTSState(bool Value);
  void SetXONState(bool Value);
  void SetBREAKState(bool Value);
  void EscapeComm(int Function);
  // Which 1 CTS, 2 DSR, 3 ring, 4 carrier detect; false otherwise, while closed or when
  // the device has no modem lines.
  bool GetModemState(int Which);
  // 2 DSR hold, 3 RLSD hold, 4 XOFF hold, 5 XOFF sent, anything else CTS hold.
  bool GetComState(int Which);

  void UpdateDataControlBlock();
  void UpdateCommTimeouts();
  // Takes the block's settings into the properties, then applies them once (when open).
  void DCBToProperties(const TDCB& DCB);
  void PropertiesToDCB(TDCB& DCB) const;
  void InitHandshaking(TDCB& DCB) const;
  // The stored copy of the device control block.
  const TDCB& DCB() const noexcept { return FDCB; }

  void Lock() { FLock->Enter(); }
  void Unlock() { FLock->Leave(); }

  // ---- Properties
  const std::string& DeviceName() const noexcept { return FDeviceName; }
  void SetDeviceName(const std::string& Value);
  int32_t ReadTimeout() const noexcept { return FReadTimeout.load(); }
  void SetReadTimeout(int32_t Value) noexcept { FReadTimeout.store(Value); }
  int32_t WriteTimeout() const noexcept { return FWriteTimeout.load(); }
  void SetWriteTimeout(int32_t Value) noexcept { FWriteTimeout.store(Value); }
  int32_t ReadBufSize() const noexcept { return FReadBufSize; }
  void SetReadBufSize(int32_t Value);
  int32_t WriteBufSize() const noexcept { return FWriteBufSize; }
  void SetWriteBufSize(int32_t Value);
  TCommEventTypes MonitorEvents() const noexcept { return FMonitorEvents; }
  void SetMonitorEvents(TCommEventTypes Value);
  TBaudrate BaudRate() const noexcept { return FBaudRate; }
  void SetBaudRate(TBaudrate Value);
  TParity Parity() const noexcept { return FParity; }
  void SetParity(TParity Value);
  TStopbits Stopbits() const noexcept { return FStopbits; }
  void SetStopbits(TStopbits Value);
  TDatabits Databits() const noexcept { return FDatabits; }
  void SetDatabits(TDatabits Value);
  TCommEventChars* EventChars() const noexcept { return FEventChars; }
  // Copies the characters of Value (through Assign).
  void SetEventChars(TCommEventChars* Value);
  TCommOptions Options() const noexcept { return FOptions; }
  void SetOptions(TCommOptions Value);
  TFlowControl FlowControl() const noexcept { return FFlowControl; }
  void SetFlowControl(TFlowControl Value);
  TAfterOpenState AfterOpenState() const noexcept { return FAfterOpenState; }
  void SetAfterOpenState(TAfterOpenState Value) noexcept { FAfterOpenState = Value; }
  TCommEscapeState RTSOnOpen() const noexcept { return FRTSOnOpen; }
  void SetRTSOnOpen(TCommEscapeState Value) noexcept { FRTSOnOpen = Value; }
  TCommEscapeState DTROnOpen() const noexcept { return FDTROnOpen; }
  void SetDTROnOpen(TCommEscapeState Value) noexcept { FDTROnOpen = Value; }
  TCommEscapeState XOnOnOpen() const noexcept { return FXOnOnOpen; }
  void SetXOnOnOpen(TCommEscapeState Value) noexcept { FXOnOnOpen = Value; }
  TCommEscapeState BreakOnOpen() const noexcept { return FBreakOnOpen; }
  void SetBreakOnOpen(TCommEscapeState Value) noexcept { FBreakOnOpen = Value; }
  TCommEscapeState RTSState() const noexcept { return FRTSState; }
  TCommEscapeState DTRState() const noexcept { return FDTRState; }
  TCommEscapeState XOnState() const noexcept { return FXOnState; }
  TCommEscapeState BreakState() const noexcept { return FBreakState; }

  System::TNotifyEvent OnBreak() const noexcept { return FOnBreak; }
  void SetOnBreak(System::TNotifyEvent Value) noexcept { FOnBreak = Value; }
  System::TNotifyEvent OnCts() const noexcept { return FOnCts; }
  void SetOnCts(System::TNotifyEvent Value) noexcept { FOnCts = Value; }
  System::TNotifyEvent OnDsr() const noexcept { return FOnDsr; }
  void SetOnDsr(System::TNotifyEvent Value) noexcept { FOnDsr = Value; }
  System::TNotifyEvent OnRing() const noexcept { return FOnRing; }
  void SetOnRing(System::TNotifyEvent Value) noexcept { FOnRing = Value; }
  System::TNotifyEvent OnRlsd() const noexcept { return FOnRlsd; }
  void SetOnRlsd(System::TNotifyEvent Value) noexcept { FOnRlsd = Value; }
  System::TNotifyEvent OnRxFlag() const noexcept { return FOnRxFlag; }
  void SetOnRxFlag(System::TNotifyEvent Value) noexcept { FOnRxFlag = Value; }
  System::TNotifyEvent OnTxEmpty() const noexcept { return FOnTxEmpty; }
  void SetOnTxEmpty(System::TNotifyEvent Value) noexcept { FOnTxEmpty = Value; }
  TCommErrorEvent OnError() const noexcept { return FOnError; }
  void SetOnError(TCommErrorEvent Value) noexcept { FOnError = Value; }
  TCommRxCharEvent OnRxChar() const noexcept { return FOnRxChar; }
  void SetOnRxChar(TCommRxCharEvent Value) noexcept { FOnRxChar = Value; }

 protected:
  explicit TCustomComm(Classes::TComponent* AOwner);

  // Opens the device named by DeviceName exclusively; FHandle is valid afterwards.
  virtual void CreateHandle();
  void DestroyHandle() noexcept;
  // The port's dispatcher: runs the handlers of the bits of Status, in order.
  void DoSignal(System::TObject* Sender, uint32_t Status);

 private:
  friend class TCommEventChars;
  [[noreturn]] void RaiseError(const std::string& Msg, int32_t Code) const;
  void RaiseIfOpen() const;
  // Applies the control block when open, unless DCBToProperties is taking settings over.
  void Changed();
  void AbortTransfers() noexcept;
  void DrainAbort() noexcept;
  // Queries and clears the driver's error state: the communication error bits.
  int32_t ClearCommError();

  int FHandle = -1;
  TDCB FDCB;
  TCommEventThread* FEventThread = nullptr;
  std::shared_ptr<TCommRxTally> FRxTally;
  System::TOwned<Commobjs::TCriticalSection> FLock;
  int FAbortRead = -1;  // aborts waiting transfers (PurgeIn, PurgeOut, Close)
  int FAbortWrite = -1;
  std::atomic<uint32_t> FAbortGen{0};
  std::atomic<bool> FClosing{false};
  int FApplyHold = 0;
  int FInDispatch = 0;
  bool FXOffHold = false;
  int FBaseCounters[5] = {};  // frame, overrun, parity, break, buffer overrun at the last query

  std::string FDeviceName = "Com2";
  std::atomic<int32_t> FReadTimeout{1000};
  std::atomic<int32_t> FWriteTimeout{1000};
  int32_t FReadBufSize = 4096;
  int32_t FWriteBufSize = 2048;
  TCommEventTypes FMonitorEvents = TCommEventTypes::FromMask(TCommEventTypes::FullMask);
  TBaudrate FBaudRate = br9600;
  TParity FParity = paNone;
  TStopbits FStopbits = sb10;
  TDatabits FDatabits = da8;
  TCommEventChars* FEventChars = nullptr;
  TCommOptions FOptions;
  TFlowControl FFlowControl = fcDefault;
  TAfterOpenState FAfterOpenState = aoSpecified;
  TCommEscapeState FRTSOnOpen = esOn;
  TCommEscapeState FDTROnOpen = esOn;
  TCommEscapeState FXOnOnOpen = esOn;
  TCommEscapeState FBreakOnOpen = esOff;
  TCommEscapeState FRTSState = esDefault;
  TCommEscapeState FDTRState = esDefault;
  TCommEscapeState FXOnState = esDefault;
  TCommEscapeState FBreakState = esDefault;

  System::TNotifyEvent FOnBreak, FOnCts, FOnDsr, FOnRing, FOnRlsd, FOnRxFlag, FOnTxEmpty;
  TCommErrorEvent FOnError;
  TCommRxCharEvent FOnRxChar;
};

// The published port.
class TComm : public TCustomComm {
  VX_CLASS(TComm, TCustomComm);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TComm>& p) {
    p.Prop<&TComm::DeviceName, &TComm::SetDeviceName>("DeviceName");
    p.Prop<&TComm::ReadTimeout, &TComm::SetReadTimeout>("ReadTimeout");
    p.Prop<&TComm::WriteTimeout, &TComm::SetWriteTimeout>("WriteTimeout");
    p.Prop<&TComm::ReadBufSize, &TComm::SetReadBufSize>("ReadBufSize");
    p.Prop<&TComm::WriteBufSize, &TComm::SetWriteBufSize>("WriteBufSize");
    p.Prop<&TComm::MonitorEvents, &TComm::SetMonitorEvents>("MonitorEvents");
    p.Prop<&TComm::BaudRate, &TComm::SetBaudRate>("BaudRate");
    p.Prop<&TComm::Parity, &TComm::SetParity>("Parity");
    p.Prop<&TComm::Stopbits, &TComm::SetStopbits>("Stopbits");
    p.Prop<&TComm::Databits, &TComm::SetDatabits>("Databits");
    p.Prop<&TComm::EventChars, &TComm::SetEventChars>("EventChars");
    p.Prop<&TComm::Options, &TComm::SetOptions>("Options");
    p.Prop<&TComm::FlowControl, &TComm::SetFlowControl>("FlowControl");
    p.Prop<&TComm::AfterOpenState, &TComm::SetAfterOpenState>("AfterOpenState");
    p.Prop<&TComm::RTSOnOpen, &TComm::SetRTSOnOpen>("RTSOnOpen");
    p.Prop<&TComm::DTROnOpen, &TComm::SetDTROnOpen>("DTROnOpen");
    p.Prop<&TComm::XOnOnOpen, &TComm::SetXOnOnOpen>("XOnOnOpen");
    p.Prop<&TComm::BreakOnOpen, &TComm::SetBreakOnOpen>("BreakOnOpen");
    p.Prop<&TComm::OnBreak, &TComm::SetOnBreak>("OnBreak");
    p.Prop<&TComm::OnCts, &TComm::SetOnCts>("OnCts");
    p.Prop<&TComm::OnDsr, &TComm::SetOnDsr>("OnDsr");
    p.Prop<&TComm::OnError, &TComm::SetOnError>("OnError");
    p.Prop<&TComm::OnRing, &TComm::SetOnRing>("OnRing");
    p.Prop<&TComm::OnRlsd, &TComm::SetOnRlsd>("OnRlsd");
    p.Prop<&TComm::OnRxChar, &TComm::SetOnRxChar>("OnRxChar");
    p.Prop<&TComm::OnRxFlag, &TComm::SetOnRxFlag>("OnRxFlag");
    p.Prop<&TComm::OnTxEmpty, &TComm::SetOnTxEmpty>("OnTxEmpty");
  }

 protected:
  explicit TComm(Classes::TComponent* AOwner) : TCustomComm(AOwner) {}
};

// ---- Conversions between the settings and what a user types

int32_t BaudRatePropToUser(TBaudrate B);
// The entry with that number; otherwise br9600 and false.
bool BaudRateUserToProp(int32_t N, TBaudrate& B);
// N, O, E, M or S.
char ParityPropToUser(TParity P);
// The parity whose name begins with the letter (any case); otherwise paNone and false.
bool ParityUserToProp(char Letter, TParity& P);
// 1, 15 or 2.
int32_t StopBitsPropToUser(TStopbits S);
// N below 10 is taken times 10; 10, 15, 20 are sb10, sb15, sb20; otherwise sb10 and false.
bool StopBitsUserToProp(int32_t N, TStopbits& S);
int32_t DataBitsPropToUser(TDatabits D);
// 4 to 8; otherwise da8 and false.
bool DataBitsUserToProp(int32_t N, TDatabits& D);
std::string FlowControlPropToUser(TFlowControl F);
// The upper-cased name must equal a name of CommFlowControlNames; otherwise fcNone and false.
bool FlowControlUserToProp(const std::string& Name, TFlowControl& F);
// The names of the set error bits in their fixed order, each followed by a blank.
std::string CommErrorsMsg(int32_t Errors);

// Registers TComm on the palette page "Tesmar Freeware".
void Register();

}  // namespace vexa::CommInt
