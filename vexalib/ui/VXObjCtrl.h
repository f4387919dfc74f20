// VXObjCtrl: TVXObjCtrl, a non-visual component that binds one published property of a
// control (WinCtrlPropName of WinCtrl: an edit's Text, a track bar's Position) to one
// field of an object found by its path in the keeper of open files (VXObjPath,
// VXObjPropName), or to a published property of the first user of that object that has
// one of that name.
//
// Set-up runs in Loaded (not while designing). A failing check ends it: the form still
// loads and no message is shown, but the error's text ("VXObjCtrl ...") goes to the
// execution log, so a misspelt path or name can be found. After the set-up the control's
// change event ("On" + WinCtrlPropName + "Change", else "OnChange") runs
// WinCtrlValueChanged; the handler it replaced is put back when the binding goes.
//
// Values: control value = object value / UserCoef (0: unscaled); with NumDec a text is
// shown in fixed notation with NumDec decimals and NumLen significant digits (NumDec + 2
// when 0), scientific when the integer part needs more. Integer results round half to
// even. A text the control shows that is not a number yet ("-", "1.", "") writes nothing
// and raises nothing while it is typed; leaving the control with such a text raises the
// platform's conversion error (EConvertError). A stored text that is not a number (an
// empty field) is shown as it is.
//
// Guards: changes made by ObjToWin are not written back, updates caused by WinToObj are
// not copied back, and ObjToWin leaves a focused control alone. A binding whose object
// is destroyed is freed with it. A user's property is looked up again for every transfer,
// so a user that went away is never touched. Main thread only.
#pragma once

#include <string>

#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/Controls.h"
#include "vexalib/platform/System.h"

namespace vexa::VXObjCtrl {

// Errors of the binding: "VXObjCtrl " + text.
VX_EXCEPTION(EVXObjCtrl, System::Exception);

VX_ENUM(TDoAfterLoaded, doObjToWin, doNothing, doWinToObj)

class TVXObjCtrl : public VXObju::TVXObjBasicUsr {
  VX_CLASS(TVXObjCtrl, VXObju::TVXObjBasicUsr);

 public:
  void BeforeDestruction() override;

  const std::string& VXObjPath() const noexcept { return FVXObjPath; }
  void SetVXObjPath(const std::string& Value) { FVXObjPath = Value; }
  const std::string& VXObjPropName() const noexcept { return FVXObjPropName; }
  void SetVXObjPropName(const std::string& Value) { FVXObjPropName = Value; }
  Controls::TWinControl* WinCtrl() const noexcept { return FWinCtrl; }
  void SetWinCtrl(Controls::TWinControl* Value);
  const std::string& WinCtrlPropName() const noexcept { return FWinCtrlPropName; }
  void SetWinCtrlPropName(const std::string& Value) { FWinCtrlPropName = Value; }
  long double UserCoef() const noexcept { return FUserCoef; }
  void SetUserCoef(long double Value) noexcept { FUserCoef = Value; }
  bool IgnoreFindFail() const noexcept { return FIgnoreFindFail; }
  void SetIgnoreFindFail(bool Value) noexcept { FIgnoreFindFail = Value; }
  TDoAfterLoaded DoAfterLoaded() const noexcept { return FDoAfterLoaded; }
  void SetDoAfterLoaded(TDoAfterLoaded Value) noexcept { FDoAfterLoaded = Value; }
  int32_t NumLen() const noexcept { return FNumLen; }
  void SetNumLen(int32_t Value) noexcept { FNumLen = Value; }
  int32_t NumDec() const noexcept { return FNumDec; }
  void SetNumDec(int32_t Value) noexcept { FNumDec = Value; }

  // The bound field, or none (unbound, or bound to a user's property).
  VXObju::TVXObjField* Field() const noexcept { return FField; }

  // Object to control.
  void ObjToWin();
  // Control to object; a text that is not a number where one is needed raises
  // EConvertError.
  void WinToObj();
  // The change handler installed on the control.
  void WinCtrlValueChanged(System::TObject* Sender);
  void ObjUpdated() override;
  // An unbound binding colours an edit or a panel red.
  void UpdateColor();
  // Raises EVXObjCtrl "VXObjCtrl " + Text; nothing for an empty text.
  void SetResult(const std::string& Text) const;

  static void DeclareProps(TypInfo::TPropDecl<TVXObjCtrl>& p) {
    p.Prop<&TVXObjCtrl::FVXObjPath>("VXObjPath");
    p.Prop<&TVXObjCtrl::FVXObjPropName>("VXObjPropName");
    p.Prop<&TVXObjCtrl::WinCtrl, &TVXObjCtrl::SetWinCtrl>("WinCtrl");
    p.Prop<&TVXObjCtrl::FWinCtrlPropName>("WinCtrlPropName");
    p.Prop<&TVXObjCtrl::FUserCoef>("UserCoef");
    p.Prop<&TVXObjCtrl::FIgnoreFindFail>("IgnoreFindFail");
    p.Prop<&TVXObjCtrl::FDoAfterLoaded>("DoAfterLoaded");
    p.Prop<&TVXObjCtrl::FNumLen>("NumLen");
    p.Prop<&TVXObjCtrl::FNumDec>("NumDec");
  }

 protected:
  explicit TVXObjCtrl(Classes::TComponent* AOwner) : TVXObjBasicUsr(AOwner) {}
  void Loaded() override;
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  void SetUp();
  // The user and its property the binding writes when it has no field; false when none.
  bool FindUserProp(System::TObject*& User, TypInfo::PPropInfo& Prop) const;
  // WinToObj; with Typing, a text that is not a number yet writes nothing.
  void ControlToObj(bool Typing);
  void ControlExit(System::TObject* Sender);
  void Unhook() noexcept;
  bool NeedsNumber() const noexcept;

  std::string FVXObjPath;
  std::string FVXObjPropName;
  Controls::TWinControl* FWinCtrl = nullptr;
  std::string FWinCtrlPropName;
  long double FUserCoef = 0;
  bool FIgnoreFindFail = false;
  TDoAfterLoaded FDoAfterLoaded = doObjToWin;
  int32_t FNumLen = 0;
  int32_t FNumDec = 0;

  TypInfo::PPropInfo FCtrlProp = nullptr;
  VXObju::TVXObjField* FField = nullptr;
  bool FUserTarget = false;  // bound to a property of a user named VXObjPropName
  // The change event the binding took over and the handler it replaced; the exit handler
  // it replaced.
  TypInfo::PPropInfo FEventProp = nullptr;
  System::TMethod FOldChange;
  System::TNotifyEvent FOldExit;
  bool FExitHooked = false;
  bool FWriting = false;  // write-back guard
  bool FFilling = false;  // fill guard
};

// Registers TVXObjCtrl on the palette page "Lumivexa".
void Register();

}  // namespace vexa::VXObjCtrl
