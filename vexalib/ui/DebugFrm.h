// DebugFrm: the debug window, which shows debug messages, copies them to "DEBUG.LOG" and
// can watch a serial port, showing each byte it receives in hex.
//
// - Log writes the text as a line to "DEBUG.LOG" (made empty in the current directory
//   when the window is created; CR LF line ends; each line reaches the file at once) and
//   adds it to the memo; while the memo then holds 50 lines or more, its first 11 go.
//   Nothing is logged while "Suspend view" is checked or while a Log call runs: Log lets
//   the platform process pending messages, which can run timer ticks and port events in
//   the middle of it.
// - Checking "Port Log " opens the port the application gave the window (ComPort) on
//   CurPortName, starts the port logs and takes the port's received bytes: each byte adds
//   its two hex digits and a blank to the hex line being built, and a line of 22 bytes
//   goes to a first-in first-out list, which each tick of Timer1 empties into Log.
//   Unchecking it closes the port, forgets it and ends the port logs. Without a port it
//   shows "No port opened.".
// - Closing the window stops the timer and the port watch before the window is freed, so
//   the port never calls a window that is gone; a window freed without being closed lets
//   go of the port the same way.
//
// Errors: file errors on "DEBUG.LOG" (EFCreateError, EWriteError) and the port's
// ECommError are raised to the caller. Main thread only: the port's handler and the timer
// run there.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"
#include "vexalib/serial/CommInt.h"
#include "vexalib/util/Listtype.h"

namespace vexa::DebugFrm {

inline constexpr int DebugMemoTrimAt = 50;    // lines in the memo that start a trim
inline constexpr int DebugMemoTrimLines = 11;  // lines each trim takes away
inline constexpr int ReceiveBufferSize = 1024;
inline constexpr int HexLineBytes = 22;        // a hex line is full above 65 characters

// A finished hex line as the list keeps it: 22 times two hex digits and a blank.
using THexLine = System::ShortString<66>;
static_assert(sizeof(THexLine) == 67, "a hex line record takes 67 bytes");

class TDebugForm : public Forms::TForm {
  VX_CLASS(TDebugForm, Forms::TForm);

 public:
  ~TDebugForm() override;

  StdCtrls::TMemo* DebugMemo() const noexcept { return FDebugMemo; }
  ExtCtrls::TPanel* Panel1() const noexcept { return FPanel1; }
  StdCtrls::TCheckBox* SuspendCheckBox() const noexcept { return FSuspendCheckBox; }
  StdCtrls::TCheckBox* PortLogCheckBox() const noexcept { return FPortLogCheckBox; }
  ExtCtrls::TTimer* Timer1() const noexcept { return FTimer1; }

  // The port the window watches (none unless the application gives one).
  CommInt::TCustomComm* ComPort() const noexcept { return FComPort; }
  void SetComPort(CommInt::TCustomComm* Value);

  // The bytes received since the last full hex line, as hex digits and blanks.
  std::string HexLine() const { return FHexLine.Str(); }
  // The full hex lines not yet logged, oldest first.
  const Listtype::TMLst* HexLines() const noexcept { return FHexLines; }

  void Log(const std::string& Text);
  // Without a port: the message "No port opened.". With one: DeviceName becomes
  // CurPortName, ComPortReceive its OnRxChar handler; the port opens and the port logs
  // start (PortLog::PortLogInit).
  void PortLogStart();
  // With a port: closes it, removes the handler, forgets the port and ends the port logs
  // (PortLog::PortLogDone, which writes the port table).
  void PortLogStop();
  // The port's OnRxChar: reads Count bytes (1024 at a time) into the hex line.
  void ComPortReceive(System::TObject* Sender, int32_t Count);

  // Event handlers.
  void FormCreate(System::TObject* Sender);
  void FormDestroy(System::TObject* Sender);
  void FormClose(System::TObject* Sender, Forms::TCloseAction& Action);
  void PortLogCheckBoxMouseUp(System::TObject* Sender, Controls::TMouseButton Button, Controls::TShiftState Shift,
                              int32_t X, int32_t Y);
  void Timer1Timer(System::TObject* Sender);

  static void DeclareProps(TypInfo::TPropDecl<TDebugForm>& p) {
    p.Prop<&TDebugForm::DebugMemo, nullptr>("DebugMemo");
    p.Prop<&TDebugForm::Panel1, nullptr>("Panel1");
    p.Prop<&TDebugForm::SuspendCheckBox, nullptr>("SuspendCheckBox");
    p.Prop<&TDebugForm::PortLogCheckBox, nullptr>("PortLogCheckBox");
    p.Prop<&TDebugForm::Timer1, nullptr>("Timer1");
  }

 protected:
  explicit TDebugForm(Classes::TComponent* AOwner);
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  // Log; false when the window was freed while it let messages be processed (the caller
  // must then return at once without touching the window).
  bool DoLog(const std::string& Text);
  void WriteLogLine(const std::string& Text);
  void CloseLogFile() noexcept;

  StdCtrls::TMemo* FDebugMemo = nullptr;
  ExtCtrls::TPanel* FPanel1 = nullptr;
  StdCtrls::TCheckBox* FSuspendCheckBox = nullptr;
  StdCtrls::TCheckBox* FPortLogCheckBox = nullptr;
  ExtCtrls::TTimer* FTimer1 = nullptr;

  CommInt::TCustomComm* FComPort = nullptr;
  bool FReceiving = false;
  bool FInTimer = false;
  bool FLogging = false;
  uint8_t FBuffer[ReceiveBufferSize] = {};
  System::ShortString<255> FHexLine;
  Listtype::TMLst* FHexLines = nullptr;
  Classes::TFileStream* FLogFile = nullptr;
};

// The debug window while it exists, else null.
extern TDebugForm* DebugForm;

// DebugForm->Log(Text) when the debug window exists; otherwise nothing.
void DebugFormLog(const std::string& Text);

}  // namespace vexa::DebugFrm
