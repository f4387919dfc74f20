// LabForms: the forms of the lab application that show one object — the edit forms of a
// sample, a method and a method step (each a TVXEditForm whose controls are named after
// the fields, with OK, Cancel and "&Parameters" buttons), and the live sample form, whose
// controls follow a sample through control bindings: the injection volume in microlitres
// (UserCoef 1000 over the stored nanolitres) and the vial on a track bar and in an edit.
//
// An edit form takes its object from CurVXObj when it is made (TLabFile::EditObj sets it).
// The live sample form finds its sample by an object path through the keeper of open
// files, so the sample's file must be kept (checked in) when the form is made.
#pragma once

#include <string>

#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/ComCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/ui/VXEdFrm.h"
#include "vexalib/ui/VXObjCtrl.h"

namespace vexa::LabForms {

// The edit form of a sample.
class TSampleEditForm : public VXEdFrm::TVXEditForm {
  VX_CLASS(TSampleEditForm, VXEdFrm::TVXEditForm);

 protected:
  explicit TSampleEditForm(Classes::TComponent* AOwner);
};

// The edit form of a method.
class TMethodEditForm : public VXEdFrm::TVXEditForm {
  VX_CLASS(TMethodEditForm, VXEdFrm::TVXEditForm);

 protected:
  explicit TMethodEditForm(Classes::TComponent* AOwner);
};

// The edit form of a gradient step.
class TStepEditForm : public VXEdFrm::TVXEditForm {
  VX_CLASS(TStepEditForm, VXEdFrm::TVXEditForm);

 protected:
  explicit TStepEditForm(Classes::TComponent* AOwner);
};

// The live values of one sample: InjVolumeEdit (microlitres), VialBar and VialEdit, bound
// by InjVolumeCtrl, VialBarCtrl and VialEditCtrl.
class TLiveSampleForm : public Forms::TForm {
  VX_CLASS(TLiveSampleForm, Forms::TForm);

 public:
  // Points every binding at the sample SamplePath names and sets them up, as reading the
  // form does after the last component.
  void BindTo(const std::string& SamplePath);

 protected:
  explicit TLiveSampleForm(Classes::TComponent* AOwner);
};

// The edit form of Obj's kind (sample, method, step) bound to Obj, not shown; none for
// other kinds.
VXEdFrm::TVXEditForm* CreateEditForm(VXObju::TVXObj* Obj);

// Registers the form classes and the classes of their controls with the class registry
// (idempotent).
void RegisterLabForms();

}  // namespace vexa::LabForms
