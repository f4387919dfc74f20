// VXObjCtrl: control binding.
#include "vexalib/ui/VXObjCtrl.h"

#include "vexalib/objects/PropUtl.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TypInfo.h"
#include "vexalib/util/Links.h"

namespace vexa::VXObjCtrl {

using namespace vexa::VXObju;
using System::TObject;
using TypInfo::PPropInfo;

namespace {

bool IsIntegerProp(PPropInfo P) { return TypInfo::detail::IsOrdinalKind(P->Kind()); }
bool IsFloatProp(PPropInfo P) { return P->Kind() == TypInfo::tkFloat; }

// Uses the string accessor when the property has one; other kinds are converted to text by
// PropUtl.
std::string PropText(const TObject* O, PPropInfo P) {
  if (P->GetStr) return TypInfo::GetStrProp(O, P);
  std::string text;
  PropUtl::GetPropText(O, P, text);
  return text;
}

void SetPropText(TObject* O, PPropInfo P, const std::string& Text) {
  if (P->SetStr)
    TypInfo::SetStrProp(O, P, Text);
  else
    PropUtl::ClassSetPropStr(O, P->Index, Text);
}

// A number typed or stored as text: a decimal number, or with AsInteger an integer.
bool ReadNumber(const std::string& Text, bool AsInteger, long double& Value) {
  // With AsInteger a text such as "1.5" is refused, although it reads as a decimal number.
  if (AsInteger) {
    int32_t n = 0;
    if (!SysUtils::TryStrToInt(Text, n)) return false;
    Value = n;
    return true;
  }
  return SysUtils::TryStrToFloat(Text, Value);
}

// Raises the platform's conversion error for a text ReadNumber does not read.
void CheckNumber(const std::string& Text, bool AsInteger) {
  // The results are dropped; the calls are made only for the exception they raise.
  if (AsInteger)
    SysUtils::StrToInt(Text);
  else
    SysUtils::StrToFloat(Text);
}

}  // namespace

// An empty text does nothing. Any other text throws, so in SetUp each failed check ends the set-up
// at that point.
void TVXObjCtrl::SetResult(const std::string& Text) const {
  if (!Text.empty()) throw EVXObjCtrl("VXObjCtrl " + Text);
}

// Unhook must run while FWinCtrl is still the old control, since it puts that control's handlers
// back. The property belongs to the old control as well, so it is dropped, and transfers do
// nothing until SetUp has looked it up again.
void TVXObjCtrl::SetWinCtrl(Controls::TWinControl* Value) {
  if (Value == FWinCtrl) return;
  Unhook();
  if (FWinCtrl) FWinCtrl->RemoveFreeNotification(this);
  FWinCtrl = Value;
  FCtrlProp = nullptr;
  if (FWinCtrl) FWinCtrl->FreeNotification(this);
}

// The control is going away, so its handlers are not restored; only the references to it are
// cleared, which turns later transfers and Unhook into no-ops.
void TVXObjCtrl::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove && AComponent == FWinCtrl) {
    FWinCtrl = nullptr;
    FCtrlProp = nullptr;
    FEventProp = nullptr;
    FExitHooked = false;
  }
  inherited::Notification(AComponent, Operation);
}

void TVXObjCtrl::BeforeDestruction() {
  // The control outlives its binding: its events must not point here any more.
  Unhook();
  if (FWinCtrl) FWinCtrl->RemoveFreeNotification(this);
  FWinCtrl = nullptr;
  inherited::BeforeDestruction();
}

// Puts the earlier handlers back, but only where the control's event still points to this binding;
// a handler someone else has set since then stays. The cleared marks make a second call harmless.
void TVXObjCtrl::Unhook() noexcept {
  if (!FWinCtrl) return;
  const System::TMethod mine = System::MakeEvent<&TVXObjCtrl::WinCtrlValueChanged>(this).Method();
  if (FEventProp && TypInfo::GetMethodProp(FWinCtrl, FEventProp) == mine)
    TypInfo::SetMethodProp(FWinCtrl, FEventProp, FOldChange);
  FEventProp = nullptr;
  if (FExitHooked && FWinCtrl->OnExit == System::MakeEvent<&TVXObjCtrl::ControlExit>(this)) FWinCtrl->OnExit = FOldExit;
  FExitHooked = false;
}

// ---------------------------------------------------------------------------------------
// Set-up

void TVXObjCtrl::Loaded() {
  inherited::Loaded();
  // At design time nothing is bound, so the designed control keeps its own events and content.
  if (IsDesigning()) return;
  try {
    // A failed binding is logged and not passed on, so the rest of the form can still load.
    // EVXObjCtrl messages already carry the "VXObjCtrl " prefix; others get it here.
    SetUp();
  } catch (const EVXObjCtrl& E) {
    Links::ExeLogError(E.Message());
  } catch (const System::Exception& E) {
    Links::ExeLogError("VXObjCtrl " + E.Message());
  }
}

void TVXObjCtrl::SetUp() {
  // A binding set up again (pointed at another object) starts afresh.
  Unhook();
  FField = nullptr;
  FUserTarget = false;
  SetObj(nullptr);
  if (!FWinCtrl) SetResult("WinCtrl not assigned");
  if (FWinCtrlPropName.empty()) SetResult("WinCtrlPropName not assigned");
  FCtrlProp = TypInfo::GetPropInfo(FWinCtrl, FWinCtrlPropName);
  if (!FCtrlProp) SetResult("WinCtrlPropName " + FWinCtrlPropName + " not found in " + FWinCtrl->Name());
  if (FVXObjPropName.empty()) SetResult("VXObjPropName not assigned");
  if (FVXObjPath.empty()) SetResult("VXObjPath not assigned");
  TVXObj* obj = nullptr;
  if (!VXFKeeper()->FindByVXObjPath(FVXObjPath, 0, obj)) obj = nullptr;
  // With FIgnoreFindFail the set-up goes on without an object: the events are still hooked, and
  // the missing object shows as a red control.
  if (!obj && !FIgnoreFindFail) SetResult("VXObjPath " + FVXObjPath + " not found");
  if (obj) {
    SetObj(obj);
    // A field of the object itself wins; a property of one of its users is tried only when there
    // is no such field.
    if (!obj->HasField(FVXObjPropName, FField) || !FField) {
      FField = nullptr;
      TObject* user = nullptr;
      PPropInfo prop = nullptr;
      FUserTarget = FindUserProp(user, prop);
      if (!FUserTarget) SetResult("VXObjPropName " + FVXObjPropName + " not found in VXObj or its Usrs");
    }
  } else {
    UpdateColor();
  }
  // The change event named after the property first, the plain one otherwise.
  FEventProp = TypInfo::GetPropInfo(FWinCtrl, "On" + FWinCtrlPropName + "Change");
  if (!FEventProp || FEventProp->Kind() != TypInfo::tkMethod) FEventProp = TypInfo::GetPropInfo(FWinCtrl, "OnChange");
  if (FEventProp && FEventProp->Kind() == TypInfo::tkMethod && FEventProp->SetMethod) {
    FOldChange = TypInfo::GetMethodProp(FWinCtrl, FEventProp);
    TypInfo::SetMethodProp(FWinCtrl, FEventProp, System::MakeEvent<&TVXObjCtrl::WinCtrlValueChanged>(this).Method());
  } else {
    FEventProp = nullptr;
  }
  // Only a text control with a coefficient can hold text that is not a number, so only then is the
  // exit checked.
  if (NeedsNumber()) {
    FOldExit = FWinCtrl->OnExit;
    FWinCtrl->OnExit = System::MakeEvent<&TVXObjCtrl::ControlExit>(this);
    FExitHooked = true;
  }
  UpdateColor();
  // The first transfer comes last because it needs the property and target found above.
  if (FDoAfterLoaded == doObjToWin)
    ObjToWin();
  else if (FDoAfterLoaded == doWinToObj)
    WinToObj();
}

// The user is looked up again for each transfer and not stored, so no pointer to a user is held
// between calls.
bool TVXObjCtrl::FindUserProp(TObject*& User, PPropInfo& Prop) const {
  TVXObj* obj = GetObj();
  return obj && obj->HasUsrWithProp(FVXObjPropName, User, Prop);
}

bool TVXObjCtrl::NeedsNumber() const noexcept {
  return FCtrlProp && !IsIntegerProp(FCtrlProp) && !IsFloatProp(FCtrlProp) && FUserCoef != 0;
}

void TVXObjCtrl::UpdateColor() {
  if (GetObj() || !FWinCtrl) return;
  // A memo is also a TCustomEdit, so it has to be excluded explicitly.
  const bool singleLine =
      dynamic_cast<StdCtrls::TCustomEdit*>(FWinCtrl) && !dynamic_cast<StdCtrls::TCustomMemo*>(FWinCtrl);
  if (singleLine || dynamic_cast<ExtCtrls::TCustomPanel*>(FWinCtrl)) FWinCtrl->SetColor(Graphics::clRed);
}

// ---------------------------------------------------------------------------------------
// Transfers

void TVXObjCtrl::ObjToWin() {
  // A focused control is left alone, so an update of the object does not replace what is being
  // typed. FFilling makes WinCtrlValueChanged ignore the change events this fill causes.
  if (FFilling || !FWinCtrl || !FCtrlProp || FWinCtrl->Focused()) return;
  FFilling = true;
  System::TScopeExit endFill([this] { FFilling = false; });
  TObject* user = nullptr;
  PPropInfo uprop = nullptr;
  const bool hasUser = !FField && FUserTarget && FindUserProp(user, uprop);
  if (IsIntegerProp(FCtrlProp)) {
    long double v = 0;
    if (FField)
      v = FField->GetProp()->Kind() == TypInfo::tkFloat ? FField->GetFloat() : FField->GetInteger();
    else if (hasUser && uprop->GetOrd)
      v = TypInfo::GetOrdProp(user, uprop);
    // The control shows the stored value divided by the coefficient, and ControlToObj multiplies
    // it back. With a coefficient of 100, a stored 270 gives 2.7 and an integer control shows 3. A
    // coefficient of 0 means no scaling.
    if (FUserCoef != 0) v /= FUserCoef;
    TypInfo::SetOrdProp(FWinCtrl, FCtrlProp, static_cast<int32_t>(SysUtils::Round(v)));
  } else if (IsFloatProp(FCtrlProp)) {
    long double v = 0;
    if (FField)
      v = FField->GetFloat();
    else if (hasUser && uprop->GetFloat)
      v = TypInfo::GetFloatProp(user, uprop);
    if (FUserCoef != 0) v /= FUserCoef;
    TypInfo::SetFloatProp(FWinCtrl, FCtrlProp, v);
  } else {
    // "ERROR" appears when there is neither a field nor a user property; it does not read as a
    // number, so the formatting below leaves it unchanged.
    std::string t = FField ? FField->GetValue() : hasUser ? PropText(user, uprop) : std::string("ERROR");
    long double x = 0;
    // A stored text that is no number (an empty field) is shown as it is.
    if (FNumDec != 0) {
      if (ReadNumber(t, false, x)) {
        if (FUserCoef != 0) x /= FUserCoef;
        // With coefficient 100 and 2 decimals, a stored "1234" is shown as "12.34"; without
        // FNumLen the precision is then 2 + 2 = 4 digits.
        t = SysUtils::FloatToStrF(x, SysUtils::ffFixed, FNumLen != 0 ? FNumLen : FNumDec + 2, FNumDec);
      }
    } else if (FUserCoef != 0) {
      // Without decimals the stored text must be an integer: "250" with coefficient 10 is shown as
      // "25".
      if (ReadNumber(t, true, x)) t = SysUtils::IntToStr(static_cast<long>(SysUtils::Round(x / FUserCoef)));
    }
    SetPropText(FWinCtrl, FCtrlProp, t);
  }
}

void TVXObjCtrl::WinToObj() { ControlToObj(false); }

void TVXObjCtrl::ControlToObj(bool Typing) {
  if (!FWinCtrl || !FCtrlProp) return;
  TVXObj* obj = GetObj();
  if (!obj) {
    FWinCtrl->SetColor(Graphics::clRed);
    return;
  }
  // Writing to the object makes it notify its users, this binding among them. While FWriting is
  // set, ObjUpdated does not refill the control and a nested write ends here.
  if (FWriting) return;
  FWriting = true;
  System::TScopeExit endWrite([this] { FWriting = false; });
  TObject* user = nullptr;
  PPropInfo uprop = nullptr;
  // After this line either FField or uprop is set, so the branches below use uprop without a test
  // when there is no field.
  if (!FField && !(FUserTarget && FindUserProp(user, uprop))) return;
  // A field write counts as a change of the object: its users and its file hear of it.
  TChangeLock lock(obj);
  if (IsIntegerProp(FCtrlProp)) {
    long double v = TypInfo::GetOrdProp(FWinCtrl, FCtrlProp);
    // The reverse of the division in ObjToWin: 3 in the control with coefficient 100 is stored as
    // 300.
    if (FUserCoef != 0) v = static_cast<long double>(SysUtils::Round(v * FUserCoef));
    if (FField && FField->GetProp()->Kind() == TypInfo::tkFloat)
      FField->SetFloat(v);
    else if (FField)
      FField->SetInteger(static_cast<int32_t>(v));
    else if (uprop->SetOrd)
      TypInfo::SetOrdProp(user, uprop, static_cast<int32_t>(v));
  } else if (IsFloatProp(FCtrlProp)) {
    long double v = TypInfo::GetFloatProp(FWinCtrl, FCtrlProp);
    if (FUserCoef != 0) v *= FUserCoef;
    if (FField)
      FField->SetFloat(v);
    else if (uprop->SetFloat)
      TypInfo::SetFloatProp(user, uprop, v);
  } else {
    std::string t = PropText(FWinCtrl, FCtrlProp);
    if (FUserCoef != 0) {
      long double x = 0;
      // Without decimals only integers are accepted. With coefficient 100 and 2 decimals, "12.34"
      // is stored as "1234". Without a coefficient the text is passed on unchecked.
      if (!ReadNumber(t, FNumDec == 0, x)) {
        // Not a number yet ("-", "1.", ""): nothing is written until it reads as one.
        if (Typing) return;
        // Raises the conversion error before anything is written to the target.
        CheckNumber(t, FNumDec == 0);
      }
      t = SysUtils::IntToStr(static_cast<long>(SysUtils::Round(x * FUserCoef)));
    }
    if (FField)
      FField->SetValue(t);
    else
      SetPropText(user, uprop, t);
  }
  // Called while the lock is still held, and only for a field of the object, not for a user's
  // property.
  if (FField) obj->DoChange();
  lock.Unlock();
}

void TVXObjCtrl::WinCtrlValueChanged(TObject* Sender) {
  (void)Sender;
  if (FFilling) return;
  ControlToObj(true);
}

void TVXObjCtrl::ControlExit(TObject* Sender) {
  // The control's own exit handler runs first. It may clear the control or the object, so both are
  // tested after it.
  FOldExit(Sender);
  // A number typed was written as soon as it read as one; the text left in the control
  // must read as one now.
  if (!FWinCtrl || !FCtrlProp || !GetObj()) return;
  const std::string t = PropText(FWinCtrl, FCtrlProp);
  long double x = 0;
  if (!ReadNumber(t, FNumDec == 0, x)) CheckNumber(t, FNumDec == 0);
}

void TVXObjCtrl::ObjUpdated() {
  // When the change comes from this control, its text already holds the value and is not
  // reformatted.
  if (!FWriting) ObjToWin();
}

void Register() { Classes::RegisterComponents("Lumivexa", {TVXObjCtrl::StaticClass()}); }

}  // namespace vexa::VXObjCtrl
