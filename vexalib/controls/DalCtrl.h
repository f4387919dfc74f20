// DalCtrl: TDalCtrl, the non-visual component that receives every touch ID detected in
// the process, and DalCtrls, the process-wide registry through which the reader code
// broadcasts a detection.
//
// A TDalCtrl keeps the current ID (all zero at start). A new, different ID is stored; an
// all-zero one stops there, any other is announced (OnChange), shown in Control and
// logged. The log is the component's own execution log (ExeLogu::TExeLog) on
// LogFileName, named after the component + "Log", without opening and closing blocks,
// while LogActive; lines also go to LogMemo when set.
//
// Every TDalCtrl registers itself at creation and again after loading (never twice) and
// unregisters when it is freed. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "vexalib/controls/Dalutl.h"
#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Controls.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::ExeLogu {
class TExeLog;
}

namespace vexa::DalCtrl {

using Dalutl::TTouchID;

using TOnTouchIDChange = System::TEvent<void(const TTouchID& ATouchID)>;

class TDalCtrl : public Classes::TComponent {
  VX_CLASS(TDalCtrl, Classes::TComponent);

 public:
  ~TDalCtrl() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  const TTouchID& TouchID() const noexcept { return FTouchID; }
  // Nothing when ID is the current one. Otherwise stores it and, unless it is all zero,
  // calls OnChange, puts the text form into Control (an edit's text, any other control's
  // window text) and logs the text form.
  void SetTouchID(const TTouchID& ID);
  // The same through the text form (Dalutl::SetTouchIDStr reads it).
  void SetTouchIDStr(const std::string& S);
  std::string GetTouchIDStr() const;
  // Appends Line to the log while it is active and to LogMemo when set.
  void Log(const std::string& Line);
  // The log while LogActive, else null.
  ExeLogu::TExeLog* ExeLog() const noexcept { return FLog; }

  Controls::TWinControl* Control() const noexcept { return FControl; }
  void SetControl(Controls::TWinControl* Value);
  const std::string& LogFileName() const noexcept { return FLogFileName; }
  // While active: the log is closed and opened again on the new file.
  void SetLogFileName(const std::string& Value);
  bool LogActive() const noexcept { return FLogActive; }
  // True (with a LogFileName) creates and opens the log; false frees it. File errors
  // raise EInOutError and leave LogActive false.
  void SetLogActive(bool Value);
  StdCtrls::TCustomMemo* LogMemo() const noexcept { return FLogMemo; }
  void SetLogMemo(StdCtrls::TCustomMemo* Value);

  TOnTouchIDChange OnChange;

  static void DeclareProps(TypInfo::TPropDecl<TDalCtrl>& p) {
    p.Prop<&TDalCtrl::Control, &TDalCtrl::SetControl>("Control");
    p.Prop<&TDalCtrl::LogFileName, &TDalCtrl::SetLogFileName>("LogFileName");
    p.Prop<&TDalCtrl::LogActive, &TDalCtrl::SetLogActive>("LogActive");
    p.Prop<&TDalCtrl::LogMemo, &TDalCtrl::SetLogMemo>("LogMemo");
    p.Prop<&TDalCtrl::OnChange>("OnChange");
  }

 protected:
  explicit TDalCtrl(Classes::TComponent* AOwner);
  void Loaded() override;
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  void OpenLog();
  void CloseLog() noexcept;

  TTouchID FTouchID{};
  Controls::TWinControl* FControl = nullptr;
  std::string FLogFileName;
  bool FLogActive = false;
  StdCtrls::TCustomMemo* FLogMemo = nullptr;
  ExeLogu::TExeLog* FLog = nullptr;
};

// The registered components, in the order they registered.
class TDalCtrls {
 public:
  // Adds Ctrl unless it is registered already.
  void Register(TDalCtrl* Ctrl);
  void Unregister(TDalCtrl* Ctrl);
  // SetTouchID(ID) of every registered component, in list order.
  void TouchIDDetected(const TTouchID& ID);
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TDalCtrl* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }

 private:
  std::vector<TDalCtrl*> FItems;
};

// The registry, created on first use.
TDalCtrls& DalCtrls();
// Library shutdown: destroys the registry (a later DalCtrls() makes a new one).
void DalCtrlsDone() noexcept;

// Registers TDalCtrl on the palette page "APP".
void Register();

}  // namespace vexa::DalCtrl
