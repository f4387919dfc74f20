// LogFrm: the log window.
#include "vexalib/ui/LogFrm.h"

#include <cstddef>

#include "vexalib/logging/ExeLogu.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/ScopeExit.h"

using namespace vexa::System;

namespace vexa::LogFrm {

namespace {

// Keeps one log window and feeds it from the execution log. LogForm fills the pointer below on
// demand, FormCreate ties Log to the log's event, and each line then arrives in Log, which trims
// the memo and appends. FormDestroy and BeforeDestruction undo the two links, so a later LogForm
// call can build a new window.
TLogForm* GLogForm = nullptr;

// Takes the first Count lines out of the memo in one change of its text.
void DropFirstLines(StdCtrls::TMemo* Memo, int Count) {
  // With "a\nb\nc\n" and Count 2, pos ends at 4 and "c\n" stays. With fewer breaks than Count,
  // find gives npos and the memo is emptied.
  const std::string text = Memo->Text();
  std::size_t pos = 0;
  for (int i = 0; i < Count && pos != std::string::npos; ++i) {
    pos = text.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  Memo->SetText(pos == std::string::npos ? std::string() : text.substr(pos));
}

}  // namespace

TLogForm::TLogForm(Classes::TComponent* AOwner) : TForm(AOwner) {
  SetName("LogForm");
  SetCaption("Log");
  SetBounds(0, 0, 520, 320);

  FLogMemo = StdCtrls::TMemo::Create(this);
  FLogMemo->SetName("LogMemo");
  FLogMemo->SetParent(this);
  FLogMemo->SetAlign(Controls::alClient);
  FLogMemo->SetText("");
  FLogMemo->SetParentFont(false);
  FLogMemo->Font()->SetName("System");
  FLogMemo->Font()->SetStyle(Graphics::TFontStyles{Graphics::fsBold});

  OnCreate = MakeEvent<&TLogForm::FormCreate>(this);
  OnDestroy = MakeEvent<&TLogForm::FormDestroy>(this);
}

void TLogForm::AfterConstruction() {
  inherited::AfterConstruction();
  FCreating = false;
}

void TLogForm::BeforeDestruction() {
  inherited::BeforeDestruction();
  // The test keeps another TLogForm from clearing the pointer when it is freed.
  if (GLogForm == this) GLogForm = nullptr;
}

void TLogForm::FormCreate(TObject*) {
  if (ExeLogu::ExeLog) ExeLogu::ExeLog->SetOnLog(MakeEvent<&TLogForm::Log>(this));
}

void TLogForm::FormDestroy(TObject*) {
  // Another window may have taken the log's lines over since: it keeps them.
  if (ExeLogu::ExeLog && ExeLogu::ExeLog->OnLog() == MakeEvent<&TLogForm::Log>(this))
    ExeLogu::ExeLog->SetOnLog(ExeLogu::TExeLogLog());
}

void TLogForm::Log(const std::string& Text) {
  if (FCreating || IsLoading() || IsDestroying() || FLogging) return;
  FLogging = true;
  TScopeExit done([this] { FLogging = false; });
  // A trim leaves 402 lines with the new one in, so the next 399 calls only append and the 400th
  // trims again.
  if (FLogMemo->Lines()->Count() > LogMemoMaxLines) DropFirstLines(FLogMemo, LogMemoDropLines);
  FLogMemo->Lines()->Add(Text);
}

TLogForm* LogForm() {
  if (!GLogForm) GLogForm = TLogForm::Create(Forms::MainForm());
  return GLogForm;
}

}  // namespace vexa::LogFrm
