// LogFrm: the log window, which shows the lines of the execution log as they are written.
//
// The window "LogForm" is one memo, LogMemo, filling it (bold system font). From its
// creation to its destruction it is the execution log's OnLog handler, so every line the
// log writes reaches the memo with its date and time prefix. The memo never holds more
// than 801 lines: a line that arrives while it holds more than 800 first takes away its
// first 400.
//
// LogForm makes the one window on first use, owned by the application's main window, and
// the window lives until its owner frees it. Main thread only.
#pragma once

#include <string>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::LogFrm {

inline constexpr int LogMemoMaxLines = 800;
inline constexpr int LogMemoDropLines = 400;

class TLogForm : public Forms::TForm {
  VX_CLASS(TLogForm, Forms::TForm);

 public:
  StdCtrls::TMemo* LogMemo() const noexcept { return FLogMemo; }

  // Adds Text as a line to the memo (see above). Nothing while the window is being
  // created, loaded or destroyed, or while a call is already running.
  void Log(const std::string& Text);

  // OnCreate: becomes the execution log's OnLog handler (when the log exists).
  void FormCreate(System::TObject* Sender);
  // OnDestroy: is the execution log's OnLog handler no longer.
  void FormDestroy(System::TObject* Sender);

  void AfterConstruction() override;
  void BeforeDestruction() override;

  static void DeclareProps(TypInfo::TPropDecl<TLogForm>& p) { p.Prop<&TLogForm::LogMemo, nullptr>("LogMemo"); }

 protected:
  explicit TLogForm(Classes::TComponent* AOwner);

 private:
  StdCtrls::TMemo* FLogMemo = nullptr;
  bool FCreating = true;
  bool FLogging = false;
};

// The log window, made on the first call with the application's main window as owner.
TLogForm* LogForm();

}  // namespace vexa::LogFrm
