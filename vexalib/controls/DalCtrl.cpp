// DalCtrl: the touch ID component and its registry.
#include "vexalib/controls/DalCtrl.h"

#include <algorithm>
#include <memory>

#include "vexalib/logging/ExeLogu.h"
#include "vexalib/platform/StdCtrls.h"

namespace vexa::DalCtrl {

namespace {
// Hands out the holder itself, which may be empty. Only DalCtrls() fills it, so code that must not
// create a registry asks here.
std::unique_ptr<TDalCtrls>& Registry() {
  static std::unique_ptr<TDalCtrls> registry;
  return registry;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// TDalCtrl

TDalCtrl::TDalCtrl(Classes::TComponent* AOwner) : TComponent(AOwner) {}

TDalCtrl::~TDalCtrl() = default;

void TDalCtrl::AfterConstruction() {
  inherited::AfterConstruction();
  DalCtrls().Register(this);
}

void TDalCtrl::BeforeDestruction() {
  // Going through DalCtrls() here would create a new registry when a component is freed after
  // DalCtrlsDone.
  if (Registry()) Registry()->Unregister(this);
  CloseLog();
  inherited::BeforeDestruction();
}

void TDalCtrl::Loaded() {
  inherited::Loaded();
  DalCtrls().Register(this);
}

void TDalCtrl::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != Classes::opRemove) return;
  // The setters ask for this notice with FreeNotification. Clearing the pointer keeps SetTouchID
  // and Log from writing to a freed control.
  if (AComponent == FControl) FControl = nullptr;
  if (AComponent == FLogMemo) FLogMemo = nullptr;
}

void TDalCtrl::SetTouchID(const TTouchID& ID) {
  if (ID == FTouchID) return;
  // Stored before OnChange runs, so a handler that sets the same ID again stops at the check above
  // instead of recursing.
  FTouchID = ID;
  if (Dalutl::IsEmptyTouchID(ID)) return;
  OnChange(ID);
  const std::string text = Dalutl::GetTouchIDStr(ID).Str();
  if (FControl) FControl->SetText(text);
  Log(text);
}

void TDalCtrl::SetTouchIDStr(const std::string& S) {
  // A pair that is no hex number reads as 0, so a text such as "zz" ends as the all-zero ID, which
  // is stored without an announcement.
  TTouchID id{};
  Dalutl::SetTouchIDStr(S, id);
  SetTouchID(id);
}

std::string TDalCtrl::GetTouchIDStr() const { return Dalutl::GetTouchIDStr(FTouchID).Str(); }

void TDalCtrl::Log(const std::string& Line) {
  if (FLog) FLog->Log(Line);
  if (FLogMemo) FLogMemo->Lines()->Add(Line);
}

void TDalCtrl::SetControl(Controls::TWinControl* Value) {
  if (FControl == Value) return;
  if (FControl) FControl->RemoveFreeNotification(this);
  FControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TDalCtrl::SetLogMemo(StdCtrls::TCustomMemo* Value) {
  if (FLogMemo == Value) return;
  if (FLogMemo) FLogMemo->RemoveFreeNotification(this);
  FLogMemo = Value;
  if (Value) Value->FreeNotification(this);
}

void TDalCtrl::SetLogFileName(const std::string& Value) {
  if (Value == FLogFileName) return;
  FLogFileName = Value;
  if (FLogActive) {
    CloseLog();
    // SetLogActive returns at once when the value does not change, so the flag must drop first.
    // With an empty new name, or when opening fails, it stays false and the log stays closed.
    FLogActive = false;
    SetLogActive(true);
  }
}

void TDalCtrl::SetLogActive(bool Value) {
  if (Value == FLogActive) return;
  if (!Value) {
    CloseLog();
    FLogActive = false;
    return;
  }
  // Without a file name the request is ignored and LogActive stays false.
  if (FLogFileName.empty()) return;
  // The flag is set only after this returns, so an exception from opening leaves LogActive false.
  OpenLog();
  FLogActive = true;
}

void TDalCtrl::OpenLog() {
  // The local owner frees the log if a step below throws; FLog takes it over only once it is open.
  System::TOwned<ExeLogu::TExeLog> log(ExeLogu::TExeLog::Create(nullptr, FLogFileName));
  log->SetName(Name() + "Log");
  // Both block settings come before SetActive, so they already hold when the log opens.
  log->SetNoHead(true);
  log->SetNoFoot(true);
  log->SetActive(true);
  FLog = log.release();
}

void TDalCtrl::CloseLog() noexcept { System::FreeAndNil(FLog); }

// ---------------------------------------------------------------------------------------
// TDalCtrls

void TDalCtrls::Register(TDalCtrl* Ctrl) {
  if (Ctrl && std::find(FItems.begin(), FItems.end(), Ctrl) == FItems.end()) FItems.push_back(Ctrl);
}

void TDalCtrls::Unregister(TDalCtrl* Ctrl) { std::erase(FItems, Ctrl); }

// A component that a handler creates during the broadcast is not in the copy and first hears of
// the next detection.
void TDalCtrls::TouchIDDetected(const TTouchID& ID) {
  // A handler may free components: work on a copy and skip those gone meanwhile.
  const std::vector<TDalCtrl*> items = FItems;
  for (TDalCtrl* c : items)
    if (std::find(FItems.begin(), FItems.end(), c) != FItems.end()) c->SetTouchID(ID);
}

TDalCtrls& DalCtrls() {
  auto& r = Registry();
  if (!r) r = std::make_unique<TDalCtrls>();
  return *r;
}

// A reference taken from DalCtrls() earlier is dangling after this call.
void DalCtrlsDone() noexcept { Registry().reset(); }

void Register() { Classes::RegisterComponents("APP", {TDalCtrl::StaticClass()}); }

}  // namespace vexa::DalCtrl
