// VXPrnFrm: the print options form "Browser Print Options", where the user picks the
// fields printed for a record kind: the fields of the bound object's class on the left,
// those of its first browse child's class on the right, each checked when its field
// descriptor has the print flag (ffPrint).
//
// On OK the print flag of every listed field descriptor is set from its check mark: the
// choice holds for all objects of those record kinds. While bound, the form is a user of
// its object and lets it go when the object is destroyed.
// Main thread only.
#pragma once

#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/CheckLst.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"

namespace vexa::VXPrnFrm {

using VXObju::TVXObj;

class TVXPrnForm : public Forms::TForm {
  VX_CLASS(TVXPrnForm, Forms::TForm);

 public:
  ExtCtrls::TPanel* TopPanel = nullptr;
  ExtCtrls::TPanel* LeftPanel = nullptr;
  ExtCtrls::TPanel* HeaderPanel = nullptr;
  StdCtrls::TLabel* HeaderLabel = nullptr;
  CheckLst::TCheckListBox* HeaderListBox = nullptr;
  ExtCtrls::TSplitter* Splitter = nullptr;
  ExtCtrls::TPanel* RightPanel = nullptr;
  StdCtrls::TLabel* ItemsLabel = nullptr;
  CheckLst::TCheckListBox* ItemsListBox = nullptr;
  ExtCtrls::TPanel* BottomPanel = nullptr;
  StdCtrls::TButton* OKButton = nullptr;

  void BeforeDestruction() override;

  TVXObj* Obj() const noexcept { return FObj; }
  // Unbinds the previous object, binds Obj (none: unbound), clears CurVXObj and fills
  // the lists (ObjToForm).
  void SetObj(TVXObj* Obj);
  // The lists and their labels from the print flags of the object's class and of its
  // first browse child's class (the label: class caption + " " + "fields").
  void ObjToForm();
  // The print flags of both classes from the check marks.
  void FormToObj();
  void DoOnOK();

  // OnCreate: binds CurVXObj when it is set.
  void FormCreate(System::TObject* Sender);
  // OnDestroy: unbinds.
  void FormDestroy(System::TObject* Sender);
  void OKButtonClick(System::TObject* Sender);

  void Dispatch(Messages::TMessage& Msg) override;

 protected:
  explicit TVXPrnForm(Classes::TComponent* AOwner);

 private:
  // The first browse child of the object, or none.
  TVXObj* BrowseChild() const;
  TVXObj* FObj = nullptr;
};

// The print options of Obj: CurVXObj := Obj, the form made, shown modally and freed.
// This is what the object's PrintOptionsEdit asks of the user interface.
void PrintOptionsFormShow(TVXObj* Obj);

}  // namespace vexa::VXPrnFrm
