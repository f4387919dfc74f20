// VXEdFrm: TVXEditForm, the base of the application's object edit forms.
//
// A descendant adds controls named after the fields (VXEdUtl: field name + "Edit") and
// OK, Cancel and "&Parameters" buttons; the form binds one object (Obj), registers as its
// user while bound, fills the controls from it and writes them back on OK.
//
// Binding: at creation from CurVXObj (which is then cleared), on the first GetObj, or by
// SetObj. Unbinding: on a non-modal OK, when the object is destroyed (the form is then
// released), on cancelling a just-created object (which is destroyed), and at destruction.
//
// The buttons are found when the form is activated (FindBtns): a button with modal
// result mrOk is the OK button, mrCancel the Cancel button, caption "&Parameters" the
// Parameters button. Enter pressed anywhere on the form (key preview) clicks OK through a
// posted WM_COMMAND, when there is an OK button.
//
// Closing with OK, modal or not, asks the object's IsValidInput(form), then the main
// window (WM_VXOBJNOTIFY ncEditFormCloseQuery, LParam the form): false or a non-zero
// answer keeps the form open and writes nothing; otherwise the controls are written back
// (VXEdUtl::FormToVXObj, which sends ncFormToObj). Then, as on every other close (Cancel,
// the close box), the object is asked whether its edit window may close
// (VXObjFile::CanClose): a document with unsaved changes, or one whose EditorAutoClose
// state is set, asks to save first, and Cancel there keeps the form open. A just-created
// object that is cancelled goes away without asking. A closing form is freed.
//
// Refreshing: ncObjUpdated refills the controls unless a control reported a change since
// they were last filled (the user's typing is never overwritten). Main thread only.
#pragma once

#include <string>

#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/ui/VXEdUtl.h"

namespace vexa::VXEdFrm {

using VXObju::TVXObj;

class TVXEditForm : public Forms::TForm {
  VX_CLASS(TVXEditForm, Forms::TForm);

 public:
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The bound object; when none is bound, binds CurVXObj (and clears it).
  TVXObj* GetObj();
  // Unregisters from the old object, registers with Obj and takes its root file directory
  // (emptied without an object).
  void SetObj(TVXObj* Obj);
  // The bound object's root file directory: the default directory of file names.
  const std::string& RootDir() const noexcept { return FRootDir; }
  // A control reported a change since the controls were last filled.
  bool Changed() const noexcept { return FChanged; }

  StdCtrls::TButton* OKBtn() const noexcept { return FOKBtn; }
  StdCtrls::TButton* CancelBtn() const noexcept { return FCancelBtn; }
  StdCtrls::TButton* ParamBtn() const noexcept { return FParamBtn; }

  // Fills the controls (foCaption; with foExcludeFocused unless Full) and clears the
  // changed flag.
  virtual void ObjToComponents(bool Full);
  // Writes the controls back (foCaption).
  virtual void ComponentsToObj();
  void FindBtns();
  // OK: modal, the modal result becomes mrOk (CloseQuery decides). Not modal: the close
  // is asked as above; when granted the controls are written back, the object unbound and
  // the form released.
  virtual void DoOnOK();
  // Cancel: not modal, the controls are refilled, a just-created object is unbound and
  // destroyed, and the form released. Modal: nothing (the button's modal result closes).
  virtual void DoOnCancel();
  // Parameters: the controls are written back; the form stays open.
  virtual void DoOnParam();
  bool CloseQuery() override;
  // The button handler of the button edits: the file, folder or set selection of the
  // field whose index is the edit's Tag.
  void BtnEditClick(System::TObject* Sender);
  void Dispatch(Messages::TMessage& Msg) override;

  // The published handlers of the base form (form files name them): activation fills
  // the controls and finds the buttons; a closing form is freed; the other three do
  // nothing.
  void FormActivate(System::TObject* Sender);
  void FormClose(System::TObject* Sender, Forms::TCloseAction& Action);
  void FormCreate(System::TObject* Sender) { (void)Sender; }
  void FormKeyDown(System::TObject* Sender, uint16_t& Key, Controls::TShiftState Shift) {
    (void)Sender, (void)Key, (void)Shift;
  }
  void FormKeyPress(System::TObject* Sender, char& Key) { (void)Sender, (void)Key; }

  static void DeclareProps(TypInfo::TPropDecl<TVXEditForm>& p) {
    p.Method<&TVXEditForm::FormActivate>("FormActivate");
    p.Method<&TVXEditForm::FormClose>("FormClose");
    p.Method<&TVXEditForm::FormCreate>("FormCreate");
    p.Method<&TVXEditForm::FormKeyDown>("FormKeyDown");
    p.Method<&TVXEditForm::FormKeyPress>("FormKeyPress");
  }

 protected:
  explicit TVXEditForm(Classes::TComponent* AOwner);
  void Command(uint16_t Notification, Controls::TControl* Sender) override;
  void KeyDown(uint16_t& Key, Controls::TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;
  void Loaded() override;

 private:
  // Every button edit that is a direct child gets BtnEditClick and EmptyAllowed.
  void HookBtnEdits();
  // True when IsValidInput and the main window let an OK close go on.
  bool OKAllowed();
  // True when the bound object lets its edit window close (VXObjFile::CanClose): it may
  // ask to save the document first.
  bool ObjMayClose();
  void ObjNotify(Messages::TMessage& Msg);

  TVXObj* FObj = nullptr;
  std::string FRootDir;
  bool FChanged = false;
  StdCtrls::TButton* FOKBtn = nullptr;
  StdCtrls::TButton* FCancelBtn = nullptr;
  StdCtrls::TButton* FParamBtn = nullptr;
};

}  // namespace vexa::VXEdFrm
