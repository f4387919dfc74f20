// DebugFrm: the debug window.
//
// Log processes pending messages, and a message may free the window (a Release posted by
// closing it). Everything that calls Log therefore checks afterwards, through the
// window's handle, whether the window still exists: handles are never given out again,
// so a released handle tells that the window is gone.
#include "vexalib/ui/DebugFrm.h"

#include <algorithm>
#include <cstdio>

#include "vexalib/config/VexaGlob.h"
#include "vexalib/logging/PortLog.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/util/BinHex.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Listu.h"
#include "vexalib/util/Msgu.h"

using namespace vexa::System;

namespace vexa::DebugFrm {

TDebugForm* DebugForm = nullptr;

void DebugFormLog(const std::string& Text) {
  if (DebugForm) DebugForm->Log(Text);
}

namespace {

constexpr int HexLineFull = 65;  // characters: a longer hex line is finished

bool WindowExists(Messages::HWND Wnd) noexcept { return Messages::FindHandleObject(Wnd) != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------------------
// The window

TDebugForm::TDebugForm(Classes::TComponent* AOwner) : TForm(AOwner) {
  SetName("DebugForm");
  SetCaption("Debug");
  SetFormStyle(Forms::fsMDIChild);
  SetBounds(0, 0, 480, 320);

  FPanel1 = ExtCtrls::TPanel::Create(this);
  FPanel1->SetName("Panel1");
  FPanel1->SetParent(this);
  FPanel1->SetCaption("");
  FPanel1->SetHeight(25);
  FPanel1->SetAlign(Controls::alBottom);

  FSuspendCheckBox = StdCtrls::TCheckBox::Create(this);
  FSuspendCheckBox->SetName("SuspendCheckBox");
  FSuspendCheckBox->SetParent(FPanel1);
  FSuspendCheckBox->SetBounds(8, 4, 97, 17);
  FSuspendCheckBox->SetCaption("Suspend view");
  FSuspendCheckBox->SetTabStop(true);

  FPortLogCheckBox = StdCtrls::TCheckBox::Create(this);
  FPortLogCheckBox->SetName("PortLogCheckBox");
  FPortLogCheckBox->SetParent(FPanel1);
  FPortLogCheckBox->SetBounds(120, 4, 97, 17);
  FPortLogCheckBox->SetCaption("Port Log ");
  FPortLogCheckBox->SetTabStop(true);
  FPortLogCheckBox->OnMouseUp = MakeEvent<&TDebugForm::PortLogCheckBoxMouseUp>(this);

  FDebugMemo = StdCtrls::TMemo::Create(this);
  FDebugMemo->SetName("DebugMemo");
  FDebugMemo->SetParent(this);
  FDebugMemo->SetAlign(Controls::alClient);
  FDebugMemo->SetText("");

  FTimer1 = ExtCtrls::TTimer::Create(this);
  FTimer1->SetName("Timer1");
  FTimer1->SetOnTimer(MakeEvent<&TDebugForm::Timer1Timer>(this));

  OnCreate = MakeEvent<&TDebugForm::FormCreate>(this);
  OnDestroy = MakeEvent<&TDebugForm::FormDestroy>(this);
  OnClose = MakeEvent<&TDebugForm::FormClose>(this);
}

TDebugForm::~TDebugForm() {
  Listu::ListDone(FHexLines);
  CloseLogFile();
  if (DebugForm == this) DebugForm = nullptr;
}

void TDebugForm::SetComPort(CommInt::TCustomComm* Value) {
  if (Value == FComPort) return;
  if (FComPort) RemoveFreeNotification(FComPort);
  FComPort = Value;
  if (Value) Value->FreeNotification(this);
}

void TDebugForm::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove && AComponent && AComponent == FComPort) FComPort = nullptr;
  inherited::Notification(AComponent, Operation);
}

void TDebugForm::FormCreate(TObject*) {
  SetComPort(nullptr);
  DebugForm = this;
  FReceiving = false;
  FInTimer = false;
  FLogging = false;
  FHexLine = "";
  Listtype::TListInfo info{sizeof(THexLine), nullptr, 100};
  Listu::ListDone(FHexLines);
  Listu::ListInit(Listtype::lkOwnedRecords, &info, FHexLines);
  CloseLogFile();
  FLogFile = Classes::TFileStream::Create("DEBUG.LOG", Classes::fmCreate);
}

void TDebugForm::FormClose(TObject*, Forms::TCloseAction& Action) {
  // The timer and the port first: neither may call the window once it is freed.
  FTimer1->SetEnabled(false);
  PortLogStop();
  Action = Forms::caFree;
  Listu::ListClear(FHexLines);
}

void TDebugForm::FormDestroy(TObject*) {
  if (DebugForm == this) DebugForm = nullptr;
  FTimer1->SetEnabled(false);
  if (FComPort) PortLogStop();
  CloseLogFile();
}

void TDebugForm::CloseLogFile() noexcept {
  // A failure of the last write was reported when the line was written: the file is
  // flushed after every line, so closing writes nothing.
  FreeAndNil(FLogFile);
}

// ---------------------------------------------------------------------------------------
// Lines

void TDebugForm::WriteLogLine(const std::string& Text) {
  const std::string line = Text + "\r\n";
  FLogFile->WriteBuffer(line.data(), static_cast<int32_t>(line.size()));
  FLogFile->Flush();
}

void TDebugForm::Log(const std::string& Text) { DoLog(Text); }

bool TDebugForm::DoLog(const std::string& Text) {
  if (FSuspendCheckBox->Checked() || FLogging) return true;
  const Messages::HWND self = Handle();
  FLogging = true;
  // Cleared only while the window still exists.
  TScopeExit done([&] {
    if (WindowExists(self)) FLogging = false;
  });
  auto process = [&] {
    Messages::Application()->ProcessMessages();
    return WindowExists(self);
  };
  if (FLogFile) WriteLogLine(Text);
  Classes::TStrings* lines = FDebugMemo->Lines();
  lines->Add(Text);
  // "50 or more", and again while the memo still holds that many, so that a text of many
  // lines cannot make the memo grow without bound.
  while (lines->Count() >= DebugMemoTrimAt)
    for (int i = 0; i < DebugMemoTrimLines && lines->Count() > 0; ++i) {
      lines->Delete(0);
      if (!process()) return false;
    }
  return process();
}

void TDebugForm::Timer1Timer(TObject*) {
  if (FInTimer) return;
  const Messages::HWND self = Handle();
  FInTimer = true;
  TScopeExit done([&] {
    if (WindowExists(self)) FInTimer = false;
  });
  THexLine line;
  while (Listu::ListRecGet(FHexLines, &line))
    if (!DoLog(line.Str())) return;
}

// ---------------------------------------------------------------------------------------
// The port

void TDebugForm::PortLogCheckBoxMouseUp(TObject*, Controls::TMouseButton, Controls::TShiftState, int32_t, int32_t) {
  if (FPortLogCheckBox->Checked())
    PortLogStart();
  else
    PortLogStop();
}

void TDebugForm::PortLogStart() {
  if (!FComPort) {
    Msgu::ShowMessage(Links::GetTxt("No port opened."), Msgu::mkInfo);
    return;
  }
  FComPort->SetDeviceName(VexaGlob::CurPortName.Str());
  FComPort->SetOnRxChar(MakeEvent<&TDebugForm::ComPortReceive>(this));
  FComPort->Open();
  PortLog::PortLogInit();
}

void TDebugForm::PortLogStop() {
  if (!FComPort) return;
  CommInt::TCustomComm* port = FComPort;
  port->Close();
  port->SetOnRxChar(CommInt::TCommRxCharEvent());
  SetComPort(nullptr);
  PortLog::PortLogDone();
}

void TDebugForm::ComPortReceive(TObject*, int32_t Count) {
  if (FReceiving) {
    Log("ComReceive: Recursive call");
    return;
  }
  if (!FComPort) return;
  FReceiving = true;
  TScopeExit done([this] { FReceiving = false; });
  while (Count > 0) {
    const int32_t want = std::min(Count, ReceiveBufferSize);
    Count -= want;
    const int32_t got = FComPort->Read(FBuffer, want);
    for (int32_t i = 0; i < got; ++i) {
      FHexLine = FHexLine.Str() + BinHex::ByteToHex(FBuffer[i]) + ' ';
      if (FHexLine.Length() > HexLineFull) {
        const THexLine full = FHexLine.View();
        Listu::ListRecAdd(FHexLines, &full);
        FHexLine = "";
      }
    }
  }
}

}  // namespace vexa::DebugFrm
