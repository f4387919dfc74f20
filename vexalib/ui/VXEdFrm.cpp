// VXEdFrm: the object edit form.
#include "vexalib/ui/VXEdFrm.h"

#include "vexalib/controls/BtnEdit.h"
#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::VXEdFrm {

using namespace vexa::VXObju;
using Messages::LPARAM;
using Messages::TMessage;
using VXEdUtl::foCaption;
using VXEdUtl::foExcludeFocused;

// Ties one bound object to the controls of an edit form, from binding to release. SetObj is the
// one place where the binding changes. Activation fills the controls through ObjToComponents and
// looks up the buttons, whose clicks come in through Command and go on to the DoOn methods. A form
// that is not modal finishes its OK or Cancel there, a modal one in CloseQuery. Messages from the
// object arrive in Dispatch, and FChanged decides whether an update may refill the controls.
TVXEditForm::TVXEditForm(Classes::TComponent* AOwner) : TForm(AOwner) {
  SetCaption("VXEditForm");
  SetAutoSize(true);
  SetKeyPreview(true);
  SetPosition(Forms::poDesktopCenter);
  OnActivate = System::MakeEvent<&TVXEditForm::FormActivate>(this);
  OnClose = System::MakeEvent<&TVXEditForm::FormClose>(this);
  OnCreate = System::MakeEvent<&TVXEditForm::FormCreate>(this);
  OnKeyDown = System::MakeEvent<&TVXEditForm::FormKeyDown>(this);
  OnKeyPress = System::MakeEvent<&TVXEditForm::FormKeyPress>(this);
}

void TVXEditForm::AfterConstruction() {
  inherited::AfterConstruction();
  // The descendant's controls exist now, whether made in code or read from its form.
  if (CurVXObj) SetObj(TakeCurVXObj());
  SetKeyPreview(true);
  // Serves button edits that a descendant's constructor made. Loaded repeats the call for those
  // read from a form; hooking an edit twice only sets the same values again.
  HookBtnEdits();
}

void TVXEditForm::Loaded() {
  inherited::Loaded();
  // Read from a form file: its button edits exist only now.
  HookBtnEdits();
}

void TVXEditForm::HookBtnEdits() {
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* be = dynamic_cast<BtnEdit::TBtnEdit*>(Controls(i))) {
      be->OnBtnClick = System::MakeEvent<&TVXEditForm::BtnEditClick>(this);
      be->SetEmptyAllowed(true);
    }
}

void TVXEditForm::BeforeDestruction() {
  SetObj(nullptr);
  inherited::BeforeDestruction();
}

TVXObj* TVXEditForm::GetObj() {
  if (!FObj && CurVXObj) SetObj(TakeCurVXObj());
  return FObj;
}

void TVXEditForm::SetObj(TVXObj* Obj) {
  if (Obj == FObj) return;
  if (FObj) {
    TVXObj* old = FObj;
    // Cleared before UserUnregister: should the old object send a message during that call,
    // Dispatch no longer takes it for the bound one, and a nested SetObj(nullptr) returns at once.
    FObj = nullptr;
    old->UserUnregister(this);
  }
  FObj = Obj;
  FRootDir.clear();
  if (FObj) {
    FObj->UserRegister(this);
    FRootDir = VXObjFile::GetRootFileDir(FObj);
  }
}

void TVXEditForm::ObjToComponents(bool Full) {
  VXEdUtl::TFormVXObjOptions options{foCaption};
  if (!Full) options.Include(foExcludeFocused);
  VXEdUtl::VXObjToForm(FObj, this, options, FRootDir);
  // Cleared after the fill, so change notices that the fill itself raises in Command do not count
  // as the user's edits.
  FChanged = false;
}

void TVXEditForm::ComponentsToObj() { VXEdUtl::FormToVXObj(this, FObj, {foCaption}, FRootDir); }

void TVXEditForm::FindBtns() {
  // Goes through the components the form owns without stopping at a match, so of two buttons with
  // mrOk the last one wins.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* b = dynamic_cast<StdCtrls::TButton*>(Components(i));
    if (!b) continue;
    if (b->ModalResult() == Interaction::mrOk) FOKBtn = b;
    if (b->ModalResult() == Interaction::mrCancel) FCancelBtn = b;
    if (b->Caption() == "&Parameters") FParamBtn = b;
  }
}

bool TVXEditForm::OKAllowed() {
  if (!FObj) return true;
  if (!FObj->IsValidInput(this)) return false;
  return VXEdUtl::NotifyMainForm(ncEditFormCloseQuery, reinterpret_cast<LPARAM>(this)) == 0;
}

bool TVXEditForm::ObjMayClose() { return !FObj || VXObjFile::CanClose(FObj, this); }

void TVXEditForm::DoOnOK() {
  if (!Modal()) {
    // The same questions as a modal close, before anything is written.
    if (!OKAllowed()) return;
    if (FObj) {
      ComponentsToObj();
      // A refusal here leaves the form open and bound, though the object already holds the new
      // values.
      if (!ObjMayClose()) return;
      SetObj(nullptr);
    }
    Release();
  }
  SetModalResult(Interaction::mrOk);
}

void TVXEditForm::DoOnCancel() {
  if (Modal()) return;
  // Puts the object's values back over edits not yet written, so the form shows them if
  // ObjMayClose keeps it open.
  ObjToComponents(true);
  if (FObj && FObj->GetJustCreated()) {
    // A new child that was never confirmed goes away.
    TVXObj* obj = FObj;
    // Unbound before Free, so the object's destruction does not come back to this form as
    // ncObjDestroyed. The local pointer is needed because SetObj clears FObj.
    SetObj(nullptr);
    obj->Free();
  } else if (!ObjMayClose()) {
    return;
  }
  Release();
}

void TVXEditForm::DoOnParam() {
  if (FObj) ComponentsToObj();
}

bool TVXEditForm::CloseQuery() {
  // Modal DoOnOK only sets the result, so the checks and the write-back happen here. Any other
  // close asks the inherited query first and the object only if that agrees.
  if (ModalResult() == Interaction::mrOk && FObj) {
    if (!OKAllowed()) return false;
    ComponentsToObj();
    return ObjMayClose();
  }
  return inherited::CloseQuery() && ObjMayClose();
}

void TVXEditForm::FormActivate(System::TObject* Sender) {
  (void)Sender;
  ObjToComponents(true);
  FindBtns();
  SetKeyPreview(true);
}

void TVXEditForm::FormClose(System::TObject* Sender, Forms::TCloseAction& Action) {
  (void)Sender;
  Action = Forms::caFree;
}

void TVXEditForm::Command(uint16_t Notification, Controls::TControl* Sender) {
  // Requiring a Sender also keeps a button that was not found, whose pointer is null, from
  // matching.
  if (Notification == Controls::BN_CLICKED && Sender) {
    if (Sender == FOKBtn)
      DoOnOK();
    else if (Sender == FCancelBtn)
      DoOnCancel();
    else if (Sender == FParamBtn)
      DoOnParam();
    else if (dynamic_cast<StdCtrls::TCustomCheckBox*>(Sender))
      FChanged = true;
  } else if (Notification == Controls::EN_CHANGE || Notification == StdCtrls::CBN_EDITCHANGE ||
             Notification == StdCtrls::CBN_SELCHANGE) {
    FChanged = true;
  }
  // Still needs the form after DoOnOK or DoOnCancel has run, which is why those call Release and
  // not Free.
  inherited::Command(Notification, Sender);
}

void TVXEditForm::KeyDown(uint16_t& Key, Controls::TShiftState Shift) {
  if (Key == Controls::VK_RETURN && FOKBtn) {
    Key = 0;
    const Messages::HWND ok = FOKBtn->Handle();
    // Posted, not called, so this key event ends before the click can close the form. The message
    // carries the low 16 bits of the handle beside BN_CLICKED, 0x2345 for a handle of 0x12345, and
    // the whole handle as LParam.
    Messages::PostMessage(Handle(), Messages::WM_COMMAND,
                          Controls::MakeWParam(static_cast<uint16_t>(ok & 0xFFFF), Controls::BN_CLICKED),
                          static_cast<LPARAM>(ok));
    return;
  }
  inherited::KeyDown(Key, Shift);
}

void TVXEditForm::KeyPress(char& Key) {
  // Enter also arrives as a character after KeyDown has handled the key; it is dropped here so the
  // focused control does not get it.
  if (Key == '\r' && FOKBtn) {
    Key = 0;
    return;
  }
  inherited::KeyPress(Key);
}

void TVXEditForm::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  // A button may be freed before the form. Without this, KeyDown would ask a dead button for its
  // handle.
  if (Operation == Classes::opRemove) {
    if (AComponent == FOKBtn) FOKBtn = nullptr;
    if (AComponent == FCancelBtn) FCancelBtn = nullptr;
    if (AComponent == FParamBtn) FParamBtn = nullptr;
  }
  inherited::Notification(AComponent, Operation);
}

void TVXEditForm::ObjNotify(TMessage& Msg) {
  switch (Msg.WParam) {
    case ncObjUpdated:
      if (!FChanged) ObjToComponents(false);
      break;
    case ncObjDestroyed:
      SetObj(nullptr);
      Release();
      break;
    case ncEditFormToFront:
      Msg.Result = 1;
      BringToFront();
      break;
    default: break;
  }
}

void TVXEditForm::Dispatch(TMessage& Msg) {
  // Takes only messages about the bound object; once unbound, the form leaves them to the base
  // class.
  if (Msg.Msg == Messages::WM_VXOBJNOTIFY && FObj && Msg.LParam == reinterpret_cast<LPARAM>(FObj)) {
    ObjNotify(Msg);
    return;
  }
  inherited::Dispatch(Msg);
}

void TVXEditForm::BtnEditClick(System::TObject* Sender) {
  auto* control = dynamic_cast<Classes::TComponent*>(Sender);
  // The click comes from a component inside the button edit, so the edit itself is that
  // component's owner.
  auto* edit = control ? dynamic_cast<BtnEdit::TBtnEdit*>(control->Owner()) : nullptr;
  if (!edit || !FObj) return;
  TVXObjFields* fields = FObj->GetFields();
  // With 3 fields, tags 0 to 2 are served and any other is ignored.
  if (edit->Tag() < 0 || edit->Tag() >= fields->Count()) return;
  TVXObjField* field = fields->GetField(edit->Tag());
  const VXObjDes::TVXObjFldDesc& fd = *field->GetFldDesc();
  if (fd.GetIsFileName()) {
    std::string dir, name, ext;
    WinUtl::FileNameSplit(edit->Text(), dir, name, ext);
    // A directory typed in the edit wins, then the field's default, then FRootDir. The text
    // "run1", with no default directory, becomes run1 plus the default extension in FRootDir.
    if (dir.empty()) dir = fd.GetDefDir().empty() ? FRootDir : fd.GetDefDir();
    if (ext.empty()) ext = fd.GetDefExt();
    std::string chosen = WinUtl::AbsoluteFileName(dir, name + ext, "");
    if (field->FieldFileNameOpenSelect(chosen)) edit->SetText(WinUtl::RelativeFileName(dir, chosen, ext));
  } else if (fd.GetIsDir()) {
    std::string dir = edit->Text();
    if (field->DirSelect(dir)) edit->SetText(dir);
  } else if (fd.GetIsSetType()) {
    int32_t mask = 0;
    // Empty or non-numeric text opens the list with mask 0. The edit changes only if the selection
    // is confirmed.
    if (!SysUtils::TryStrToInt(edit->Text(), mask)) mask = 0;
    if (fd.CheckListBoxFormExecute(mask)) edit->SetText(SysUtils::IntToStr(mask));
  }
}

}  // namespace vexa::VXEdFrm
