// Msgu: the low-level message channel of the utility, configuration and logging code:
// message boxes, the report of internal errors and misuse (SysError), and progress boxes.
//
// Each of the three entry points can be redirected by the application to a procedure of
// its own (SetMsgProc); every slot is empty at start. Without redirection, message boxes
// are shown through the interaction provider (an information box with OK, or a Yes/No
// question), and progress boxes only compute their percentage.
//
// Message box results: 10 OK, 11 Cancel, 12 Yes, 13 No.
//
// Open progress boxes are kept in a module-wide registry, which exists from the opening
// of the first box to the closing of the last. DefaultProgressBox stands for the first
// open box. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "vexalib/platform/System.h"
#include "vexalib/util/MyLib.h"

namespace vexa::Msgu {

// ---- Result codes and kinds

inline constexpr int32_t rcOK = 10;
inline constexpr int32_t rcCancel = 11;
inline constexpr int32_t rcYes = 12;
inline constexpr int32_t rcNo = 13;

// Kinds of message box the library passes (the low byte selects, the second byte holds
// the button flags; bits 0 and 1 of the second byte both set make a question).
inline constexpr int32_t mkError = 1;
inline constexpr int32_t mkInfo = 2;
inline constexpr int32_t mkShownCount = 5;     // Showmsg: the number of boxes shown
inline constexpr int32_t mkNoMemory = 8;       // "Not enough memory"
inline constexpr int32_t mkFileNotFound = 9;   // "File not found " + Text
inline constexpr int32_t mkFileExists = 10;    // "File exist, overwrite?" + Text, a question
inline constexpr int32_t mkSaveChanges = 11;   // Showmsg: Text + " modified. Save changes?"
inline constexpr int32_t mkYesNo = 768;        // 0x0300
inline constexpr int32_t mkYesNoCancel = 2816; // 0x0B00
inline constexpr int32_t mkYesNoDefNo = 4864;  // 0x1300: Yes/No, No is the default

// ---- Progress boxes

// The state of one progress box. A box is opened with ProgressBox request 30 and closed
// with request 31 or Free(); either way it first takes a final update of 100 of 100 and
// leaves the registry.
class TProgBox : public System::TObject {
  VX_CLASS(TProgBox, System::TObject);

 public:
  bool Aborted = false;   // set by the cancel request
  std::string Title;      // given at creation
  int32_t Percent = 0;    // the last percentage reported
  int64_t Total = 0;      // the box's own maximum, given at creation
  int64_t Base = 0;       // accumulated value of finished stages
  int64_t StageMax = 0;   // maximum of the current stage
  int64_t LastValue = 0;  // position of the last accepted update
  int64_t LastMax = 0;    // maximum of the last accepted update

  // Update with Value of Max (stages when Max differs from Total); true when accepted.
  bool Update(int32_t Value, int32_t Max);
  void BeforeDestruction() override;

 private:
  TProgBox(std::string ATitle, int64_t ATotal);
};

// The box reference that stands for the first open box (MyLib::DefaultProgressBox, the
// value 1; never a real box).
inline TProgBox* const DefaultProgressBox = reinterpret_cast<TProgBox*>(MyLib::DefaultProgressBox);

// Progress requests (What of ProgressBox).
inline constexpr int32_t pbOpen = 30;       // open a box titled Text with Total = Max
inline constexpr int32_t pbClose = 31;      // close Box and clear the reference
inline constexpr int32_t pbUpdate = 32;     // Value of Max
inline constexpr int32_t pbSetText = 33;    // the built-in box shows nothing: 0
inline constexpr int32_t pbIsAborted = 34;  // 1 when the user cancelled
inline constexpr int32_t pbAbort = 35;      // cancel

// ---- Redirection

// Slot 1: replaces ShowMessage; gives the result code.
using TShowMessageProc = std::function<int32_t(const std::string& Text, int32_t Kind, int32_t HelpCtx)>;
// Slot 2: replaces ProgressBox; gives its result.
using TProgressBoxProc =
    std::function<std::intptr_t(TProgBox*& Box, int32_t What, const std::string& Text, int32_t Value, int32_t Max)>;
// Slot 3: replaces SysError.
using TSysErrorProc = std::function<void(const std::string& Text)>;

inline constexpr int32_t mpShowMessage = 1;
inline constexpr int32_t mpProgressBox = 2;
inline constexpr int32_t mpSysError = 3;
inline constexpr int32_t mpClearAll = 10;

// Which 1, 2, 3 with that slot's procedure: stores it (an empty one clears the slot).
// Which 10: clears slots 1, 2 and 3 whatever Proc is. Other values, or a procedure of
// another slot's kind: nothing.
void SetMsgProc(int32_t Which, TShowMessageProc Proc);
void SetMsgProc(int32_t Which, TProgressBoxProc Proc);
void SetMsgProc(int32_t Which, TSysErrorProc Proc);
// Which 1, 2, 3: clears that slot; Which 10: clears all three; other values: nothing.
void SetMsgProc(int32_t Which, std::nullptr_t);

// ---- Entry points

// A message box of Kind (see the mk constants); with slot 1 set, its procedure's result.
// Otherwise a question gives 12 for Yes and 13 for anything else, and an information box
// gives 10. HelpCtx is passed on to a redirection procedure only.
int32_t ShowMessage(const std::string& Text, int32_t Kind, int32_t HelpCtx = 0);
// The library's report of internal errors and misuse: slot 3, else ShowMessage(Text, 1, 0).
void SysError(const std::string& Text);
// ShowMessage(Text, 2, 0).
void SysOutput(const std::string& Text);
// With slot 2 set, its procedure's result. Otherwise request What on Box (which may be
// DefaultProgressBox): 30 gives the new box as an integer (0 when it cannot be
// created); 31, 32, 34, 35 give 1 or 0; 33 gives 0; a Box that is not open gives 0 for
// every request but 30; an unknown What is reported through SysError and gives 0.
std::intptr_t ProgressBox(TProgBox*& Box, int32_t What, const std::string& Text, int32_t Value, int32_t Max);

}  // namespace vexa::Msgu
