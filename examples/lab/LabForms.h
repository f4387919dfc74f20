// LabForms: the forms of the lab application that show one object — the edit forms of a
// sample, a method and a method step (each a TVXEditForm whose controls are named after
// the fields, with OK, Cancel and "&Parameters" buttons), and the live sample form, whose
// controls follow a sample through control bindings: the injection volume in microlitres
// (UserCoef 1000 over the stored nanolitres) and the vial on a track bar and in an edit.
//
// Each form is a form file in examples/lab/forms (<Name>.dfm), built into the library and
// read through the platform's component stream into a new instance of its class. The
// files were written from the designs in LabForms.cpp (WriteLabFormFiles); a test keeps
// the two equal, so a change of a design is followed by writing the files again.
//
// An edit form takes its object from CurVXObj when it is made (CreateEditForm sets it).
// The live sample form finds its sample by an object path through the keeper of open
// files when it is read (its designed path is the demo's "/run1/SMP:Standard 2"); BindTo
// points it at another.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The edit form of Obj's kind (sample, method, step) read from its form file and bound
// to Obj, not shown; none for other kinds.
VXEdFrm::TVXEditForm* CreateEditForm(VXObju::TVXObj* Obj);
// The live sample form read from its form file (bound to the sample it names), not shown.
TLiveSampleForm* CreateLiveSampleForm();

// The names of the lab's forms: "SampleEdit", "MethodEdit", "StepEdit", "LiveSample".
std::vector<std::string> LabFormNames();
// The text of the form file Name as built into the library (LabFormTexts.cpp, generated
// from forms/*.dfm); raises EFilerError for an unknown name.
std::string_view LabFormText(const std::string& Name);
// A new form of the class of Name read from its form file (EParserError when it cannot be).
Forms::TForm* ReadLabForm(const std::string& Name);
// A new form of the class of Name built from the design in code (no object bound).
Forms::TForm* DesignLabForm(const std::string& Name);
// Writes the form file of every design into Dir (the developer's step after changing a
// design: WriteLabFormFiles("examples/lab/forms")).
void WriteLabFormFiles(const std::string& Dir);

// Registers the form classes and the classes of their controls with the class registry
// (idempotent).
void RegisterLabForms();

}  // namespace vexa::LabForms
