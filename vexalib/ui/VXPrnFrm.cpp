// VXPrnFrm: the print options form.
#include "vexalib/ui/VXPrnFrm.h"

#include <string>

#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/ui/Language.h"

using namespace vexa::System;

namespace vexa::VXPrnFrm {

namespace {

// A check list box as the descriptors fill and read it.
class TBoxList : public VXObjDes::TVXCheckList {
 public:
  // The box is borrowed, not owned. FillList and ReadList each make this adapter on the stack for
  // one call, so the box outlives it.
  explicit TBoxList(CheckLst::TCheckListBox* ABox) : FBox(ABox) {}
  Classes::TStrings& Items() override { return *FBox->Items(); }
  bool GetChecked(int Index) const override { return FBox->Checked(Index); }
  void SetChecked(int Index, bool Value) override { FBox->SetChecked(Index, Value); }

 private:
  CheckLst::TCheckListBox* FBox;
};

// Fills Box from the print flags of Obj's class and puts the class caption into Label.
void FillList(TVXObj* Obj, CheckLst::TCheckListBox* Box, StdCtrls::TLabel* Label) {
  // The box is emptied before the null check, so an unbound form, or an object without a browse
  // child, shows an empty list and not the rows of the object before it.
  Box->Items()->Clear();
  if (!Obj || !Obj->GetObjDesc()) return;
  TBoxList list(Box);
  std::string caption;
  Obj->GetObjDesc()->FieldsToCheckListBox(VXRecTyp::ffPrint, list, caption);
  // A class without a caption leaves the label's present text alone, which at first is the
  // constructor's, such as "Items fields".
  if (!caption.empty()) Label->SetCaption(caption + " " + Language::GetTxt("fields"));
}

// The descriptor gets only the flag and the list, so the box must still hold the rows that
// FillList made for the same class.
void ReadList(TVXObj* Obj, CheckLst::TCheckListBox* Box) {
  if (!Obj || !Obj->GetObjDesc()) return;
  TBoxList list(Box);
  Obj->GetObjDesc()->CheckListBoxToFields(VXRecTyp::ffPrint, list);
}

// The form owns each control while Parent only places it, so a control nested in a panel still
// belongs to the form.
template <class T>
T* Make(TVXPrnForm* Form, Controls::TWinControl* Parent, const char* Name, Controls::TAlign Align) {
  T* c = T::Create(Form);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetAlign(Align);
  return c;
}

}  // namespace

TVXPrnForm::TVXPrnForm(Classes::TComponent* AOwner) : TForm(AOwner) {
  SetName("VXPrnForm");
  SetCaption("Browser Print Options");
  SetBounds(0, 0, 349, 336);
  SetPosition(Forms::poScreenCenter);

  TopPanel = Make<ExtCtrls::TPanel>(this, this, "TopPanel", Controls::alTop);
  TopPanel->SetHeight(8);
  TopPanel->SetCaption("");
  BottomPanel = Make<ExtCtrls::TPanel>(this, this, "BottomPanel", Controls::alBottom);
  BottomPanel->SetHeight(41);
  BottomPanel->SetCaption("");
  OKButton = StdCtrls::TButton::Create(this);
  OKButton->SetName("OKButton");
  OKButton->SetParent(BottomPanel);
  OKButton->SetBounds(133, 8, 75, 25);
  OKButton->SetCaption("OK");
  OKButton->SetDefault(true);
  OKButton->SetModalResult(Interaction::mrOk);
  // One click does two things: the modal result ends ShowModal, and this handler writes the check
  // marks into the flags. Closing the window another way writes nothing.
  OKButton->OnClick = MakeEvent<&TVXPrnForm::OKButtonClick>(this);

  LeftPanel = Make<ExtCtrls::TPanel>(this, this, "LeftPanel", Controls::alLeft);
  LeftPanel->SetWidth(170);
  LeftPanel->SetCaption("");
  HeaderPanel = Make<ExtCtrls::TPanel>(this, LeftPanel, "HeaderPanel", Controls::alTop);
  HeaderPanel->SetHeight(21);
  HeaderPanel->SetCaption("");
  HeaderLabel = StdCtrls::TLabel::Create(this);
  HeaderLabel->SetName("HeaderLabel");
  HeaderLabel->SetParent(HeaderPanel);
  HeaderLabel->SetBounds(8, 4, 70, 13);
  HeaderLabel->SetCaption("Header fields");
  HeaderListBox = Make<CheckLst::TCheckListBox>(this, LeftPanel, "HeaderListBox", Controls::alClient);

  Splitter = Make<ExtCtrls::TSplitter>(this, this, "Splitter", Controls::alLeft);
  // 170 is also the width of LeftPanel, which puts the splitter at that panel's right edge.
  Splitter->SetLeft(170);
  Splitter->SetWidth(3);

  RightPanel = Make<ExtCtrls::TPanel>(this, this, "RightPanel", Controls::alClient);
  RightPanel->SetCaption("");
  ItemsLabel = Make<StdCtrls::TLabel>(this, RightPanel, "ItemsLabel", Controls::alTop);
  ItemsLabel->SetCaption("Items fields");
  ItemsListBox = Make<CheckLst::TCheckListBox>(this, RightPanel, "ItemsListBox", Controls::alClient);

  OnCreate = MakeEvent<&TVXPrnForm::FormCreate>(this);
  OnDestroy = MakeEvent<&TVXPrnForm::FormDestroy>(this);
}

void TVXPrnForm::BeforeDestruction() {
  inherited::BeforeDestruction();
  // OnDestroy may have been taken away; the registration must not outlive the form.
  if (FObj) SetObj(nullptr);
}

void TVXPrnForm::FormCreate(TObject*) {
  // Without a waiting object the form stays unbound and its lists stay empty.
  if (VXObju::CurVXObj) SetObj(VXObju::TakeCurVXObj());
}

void TVXPrnForm::FormDestroy(TObject*) { SetObj(nullptr); }

void TVXPrnForm::SetObj(TVXObj* Obj) {
  // FObj is cleared before unregistering, so a notification that comes back during the call finds
  // no bound object and Dispatch passes it on.
  if (FObj && FObj != Obj) {
    TVXObj* old = FObj;
    FObj = nullptr;
    old->UserUnregister(this);
  }
  // Binding the same object again does not register twice, but the lists are still refilled below,
  // which drops unsaved check marks.
  if (Obj && Obj != FObj) {
    FObj = Obj;
    FObj->UserRegister(this);
  }
  VXObju::CurVXObj = nullptr;
  ObjToForm();
}

// The child is looked up on each use and never stored, so the form keeps no pointer that could
// outlive it.
TVXObj* TVXPrnForm::BrowseChild() const {
  TVXObj* child = nullptr;
  if (FObj && FObj->GetBrowseChild(child)) return child;
  return nullptr;
}

void TVXPrnForm::ObjToForm() {
  FillList(FObj, HeaderListBox, HeaderLabel);
  FillList(BrowseChild(), ItemsListBox, ItemsLabel);
}

void TVXPrnForm::FormToObj() {
  ReadList(FObj, HeaderListBox);
  ReadList(BrowseChild(), ItemsListBox);
}

void TVXPrnForm::DoOnOK() { FormToObj(); }

void TVXPrnForm::OKButtonClick(TObject*) { DoOnOK(); }

void TVXPrnForm::Dispatch(Messages::TMessage& Msg) {
  // The message carries the sender's address, and only the bound object's notices are handled
  // here. When that object is destroyed, ObjToForm runs with no object and so empties both lists.
  if (Msg.Msg == Messages::WM_VXOBJNOTIFY && FObj && Msg.LParam == reinterpret_cast<Messages::LPARAM>(FObj)) {
    if (Msg.WParam == VXObju::ncObjDestroyed) {
      TVXObj* old = FObj;
      FObj = nullptr;
      old->UserUnregister(this);
      ObjToForm();
    }
    return;
  }
  inherited::Dispatch(Msg);
}

void PrintOptionsFormShow(TVXObj* Obj) {
  // CurVXObj is the hand-over to the new form: FormCreate takes it during Create.
  VXObju::CurVXObj = Obj;
  TOwned<TVXPrnForm> form(TVXPrnForm::Create(nullptr));
  // Cleared again so that a later form or grid cannot bind to this object by mistake.
  VXObju::CurVXObj = nullptr;
  form->ShowModal();
}

}  // namespace vexa::VXPrnFrm
