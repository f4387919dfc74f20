// LabForms: the lab's edit forms and the live sample form, laid out in code: one row per
// field (a label and the field's control), then the buttons.
#include "examples/lab/LabForms.h"

#include "examples/lab/Lab.h"
#include "vexalib/controls/BtnEdit.h"
#include "vexalib/platform/Classes.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Filer.h"

namespace vexa::LabForms {

using namespace vexa::VXObju;

namespace {

constexpr int RowHeight = 28;
constexpr int LabelLeft = 10;
constexpr int ControlLeft = 130;
constexpr int ControlWidth = 200;
constexpr int Margin = 10;

template <class T>
T* Place(Forms::TForm* Form, const std::string& Name, int Left, int Top, int Width, int Height) {
  T* c = T::Create(Form);
  c->SetName(Name);
  c->SetParent(Form);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

// Lays out one form: rows of labelled controls and a row of buttons.
class TLayout {
 public:
  explicit TLayout(Forms::TForm* AForm) : FForm(AForm) {}

  // The label Caption and the control of Field in the next row.
  template <class T>
  T* Row(const std::string& Field, const std::string& Caption, int Height = 21) {
    auto* l = Place<StdCtrls::TLabel>(FForm, Field + "Label", LabelLeft, FTop + 3, ControlLeft - LabelLeft - 6, 15);
    l->SetCaption(Caption);
    T* c = Place<T>(FForm, Field + "Edit", ControlLeft, FTop, ControlWidth, Height);
    FTop += Height + RowHeight - 21;
    return c;
  }
  // OK, Cancel and Parameters, then a spacer giving the form its margin.
  void Buttons() {
    FTop += 8;
    auto* ok = Place<StdCtrls::TButton>(FForm, "OKBtn", ControlLeft - 80, FTop, 75, 25);
    ok->SetCaption("OK");
    ok->SetModalResult(Interaction::mrOk);
    ok->SetDefault(true);
    auto* cancel = Place<StdCtrls::TButton>(FForm, "CancelBtn", ControlLeft + 1, FTop, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(Interaction::mrCancel);
    cancel->SetCancel(true);
    auto* params = Place<StdCtrls::TButton>(FForm, "ParamBtn", ControlLeft + 82, FTop, 118, 25);
    params->SetCaption("&Parameters");
    FTop += 25;
    End();
  }
  void End() {
    auto* spacer = Place<ExtCtrls::TBevel>(FForm, "Spacer", ControlLeft + ControlWidth, FTop, Margin, Margin);
    spacer->SetShape(ExtCtrls::bsSpacer);
  }
  int Top() const noexcept { return FTop; }
  void Skip(int Pixels) { FTop += Pixels; }

 private:
  Forms::TForm* FForm;
  int FTop = Margin;
};

// The field index of a lab class's field (the button edits carry it as their tag).
int FieldIndex(System::TClass AClass, const char* Field) {
  const TypInfo::TPropList& props = TypInfo::GetPropList(AClass);
  return props.IndexOf(Field) - props.IndexOf("ChangeTime") - 1;
}

void ComboList(StdCtrls::TComboBox* Combo) { Combo->SetStyle(StdCtrls::csDropDownList); }

// A button edit of field Field of AClass: its tag is the field's index, and it may be
// emptied (as the edit form makes every button edit of its own).
void FieldButton(BtnEdit::TBtnEdit* Edit, System::TClass AClass, const char* Field) {
  Edit->SetTag(FieldIndex(AClass, Field));
  Edit->SetEmptyAllowed(true);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The designs the form files were written from

namespace {

// The sample the live form is designed for: one of the demo sequence.
const char* const DesignSamplePath = "/run1/SMP:Standard 2";

void DesignSampleEdit(Forms::TForm* Form) {
  Form->SetCaption("Sample");
  TLayout l(Form);
  l.Row<StdCtrls::TEdit>("SampleName", "Name");
  l.Row<StdCtrls::TEdit>("Vial", "Vial");
  l.Row<StdCtrls::TEdit>("InjVolume", "Injection (\xB5l)");
  ComboList(l.Row<StdCtrls::TComboBox>("Kind", "Kind"));
  FieldButton(l.Row<BtnEdit::TBtnEdit>("MethodFile", "Method"), Lab::TSample::StaticClass(), "MethodFile");
  l.Row<StdCtrls::TEdit>("Acquired", "Acquired");
  l.Row<StdCtrls::TEdit>("Dilution", "Dilution");
  l.Row<StdCtrls::TEdit>("Amount", "Amount");
  l.Buttons();
}

void DesignMethodEdit(Forms::TForm* Form) {
  Form->SetCaption("Method");
  TLayout l(Form);
  l.Row<StdCtrls::TEdit>("MethodName", "Name");
  l.Row<StdCtrls::TEdit>("FlowRate", "Flow rate");
  l.Row<StdCtrls::TEdit>("Temperature", "Temperature");
  ComboList(l.Row<StdCtrls::TComboBox>("Detector", "Detector"));
  FieldButton(l.Row<BtnEdit::TBtnEdit>("Channels", "Channels"), Lab::TLabMethod::StaticClass(), "Channels");
  l.Row<StdCtrls::TEdit>("RunTime", "Run time");
  l.Row<StdCtrls::TMemo>("Note", "Note", 63);
  l.Buttons();
}

void DesignStepEdit(Forms::TForm* Form) {
  Form->SetCaption("Step");
  TLayout l(Form);
  l.Row<StdCtrls::TEdit>("StepTime", "Time (min)");
  l.Row<StdCtrls::TEdit>("PercentB", "%B");
  l.Row<StdCtrls::TEdit>("Flow", "Flow");
  l.Row<StdCtrls::TEdit>("Curve", "Curve");
  l.Buttons();
}

void DesignLiveSample(Forms::TForm* Form) {
  Form->SetCaption("Sample (live)");
  Form->SetAutoSize(true);
  Form->SetPosition(Forms::poDesktopCenter);
  TLayout l(Form);
  auto* volume = l.Row<StdCtrls::TEdit>("InjVolume", "Injection (\xB5l)");
  auto* vial = l.Row<StdCtrls::TEdit>("Vial", "Vial");
  auto* bar = Place<ComCtrls::TTrackBar>(Form, "VialBar", ControlLeft, l.Top(), ControlWidth, 32);
  bar->SetMin(1);
  bar->SetMax(100);
  bar->SetFrequency(10);
  l.Skip(40);
  l.End();
  struct TBind {
    const char* Name;
    Controls::TWinControl* Control;
    const char* Prop;
    const char* Field;
    long double Coef;
    int NumDec;
  } binds[] = {{"InjVolumeCtrl", volume, "Text", "InjVolume", 1000, 1},
               {"VialEditCtrl", vial, "Text", "Vial", 0, 0},
               {"VialBarCtrl", bar, "Position", "Vial", 0, 0}};
  for (const auto& b : binds) {
    auto* c = VXObjCtrl::TVXObjCtrl::Create(Form);
    c->SetName(b.Name);
    c->SetVXObjPath(DesignSamplePath);
    c->SetWinCtrl(b.Control);
    c->SetWinCtrlPropName(b.Prop);
    c->SetVXObjPropName(b.Field);
    c->SetUserCoef(b.Coef);
    c->SetNumDec(b.NumDec);
  }
}

// The lab's forms: the class, the form file's name and the design it was written from.
struct TLabForm {
  const char* Name;  // the form file is forms/<Name>.dfm, the root is named <Name>Form
  System::TClass (*Class)();
  void (*Design)(Forms::TForm*);
};
const TLabForm LabFormList[] = {
    {"SampleEdit", &TSampleEditForm::StaticClass, &DesignSampleEdit},
    {"MethodEdit", &TMethodEditForm::StaticClass, &DesignMethodEdit},
    {"StepEdit", &TStepEditForm::StaticClass, &DesignStepEdit},
    {"LiveSample", &TLiveSampleForm::StaticClass, &DesignLiveSample},
};

const TLabForm& FindLabForm(std::string_view Name) {
  for (const TLabForm& f : LabFormList)
    if (Name == f.Name) return f;
  throw Classes::EFilerError("no lab form " + std::string(Name));
}

Forms::TForm* NewForm(const TLabForm& F) {
  RegisterLabForms();
  return static_cast<Forms::TForm*>(Classes::CreateComponent(F.Class(), nullptr));
}

}  // namespace

TSampleEditForm::TSampleEditForm(Classes::TComponent* AOwner) : TVXEditForm(AOwner) {}
TMethodEditForm::TMethodEditForm(Classes::TComponent* AOwner) : TVXEditForm(AOwner) {}
TStepEditForm::TStepEditForm(Classes::TComponent* AOwner) : TVXEditForm(AOwner) {}
TLiveSampleForm::TLiveSampleForm(Classes::TComponent* AOwner) : TForm(AOwner) {}

// ---------------------------------------------------------------------------------------
// Forms from their form files

std::vector<std::string> LabFormNames() {
  std::vector<std::string> names;
  for (const TLabForm& f : LabFormList) names.emplace_back(f.Name);
  return names;
}

Forms::TForm* ReadLabForm(const std::string& Name) {
  const TLabForm& f = FindLabForm(Name);
  Forms::TForm* form = NewForm(f);
  try {
    Classes::TextToComponent(LabFormText(Name), form);
  } catch (...) {
    form->Free();
    throw;
  }
  return form;
}

Forms::TForm* DesignLabForm(const std::string& Name) {
  const TLabForm& f = FindLabForm(Name);
  Forms::TForm* form = NewForm(f);
  try {
    form->SetName(std::string(f.Name) + "Form");
    f.Design(form);
  } catch (...) {
    form->Free();
    throw;
  }
  return form;
}

void WriteLabFormFiles(const std::string& Dir) {
  for (const TLabForm& f : LabFormList) {
    System::TOwned<Forms::TForm> form(DesignLabForm(f.Name));
    Classes::WriteComponentFile(FileSys::IncludeTrailingPathDelimiter(Dir) + f.Name + ".dfm", form.get());
  }
}

TLiveSampleForm* CreateLiveSampleForm() { return static_cast<TLiveSampleForm*>(ReadLabForm("LiveSample")); }

void TLiveSampleForm::BindTo(const std::string& SamplePath) {
  BeginLoading();
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* c = dynamic_cast<VXObjCtrl::TVXObjCtrl*>(Components(i))) c->SetVXObjPath(SamplePath);
  EndLoading();
}

VXEdFrm::TVXEditForm* CreateEditForm(TVXObj* Obj) {
  if (!Obj) return nullptr;
  const char* name = nullptr;
  switch (Obj->GetRecID()) {
    case Lab::SMPRecID: name = "SampleEdit"; break;
    case Lab::METRecID: name = "MethodEdit"; break;
    case Lab::STPRecID: name = "StepEdit"; break;
    default: return nullptr;
  }
  // The form takes its object from CurVXObj when it is made, before its file is read.
  CurVXObj = Obj;
  try {
    auto* form = static_cast<VXEdFrm::TVXEditForm*>(ReadLabForm(name));
    CurVXObj = nullptr;
    return form;
  } catch (...) {
    CurVXObj = nullptr;
    throw;
  }
}

void RegisterLabForms() {
  static const bool done = [] {
    Classes::RegisterClasses({TSampleEditForm::StaticClass(), TMethodEditForm::StaticClass(),
                              TStepEditForm::StaticClass(), TLiveSampleForm::StaticClass(),
                              BtnEdit::TBtnEdit::StaticClass(), VXObjCtrl::TVXObjCtrl::StaticClass()});
    return true;
  }();
  (void)done;
}

}  // namespace vexa::LabForms
