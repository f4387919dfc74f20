// InstrumentPanel: the instrument panel form of the lab application.
#include "examples/lab/forms/InstrumentPanel.h"

#include "examples/lab/LabForms.h"
#include "vexalib/controls/FnpNumericEdit.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::InstrumentPanel {

// Makes the instrument panel form in either of two ways: by parsing the built-in form text, or by
// creating the same controls in code. The parsing path registers the component classes first,
// because the text names them. Both paths hold the form in an owning pointer until it is complete,
// then hand it to the caller. Component names tie the rest together: the typed lookup finds the
// parts by name, so a rename must be made in the form text, the builder and the lookup alike.
std::string_view InstrumentPanelFormText() { return LabForms::LabFormText("InstrumentPanel"); }

using namespace vexa::LineConnector;

// Runs on each LoadInstrumentPanel call, so registering the same classes again has to stay
// harmless.
void RegisterPanelClasses() {
  // The platform's classes, and how controls nest in a form file, before any form exists.
  Forms::RegisterFormClasses();
  // A component of a further class in the form file needs its class added here, or reading the
  // text fails.
  Classes::RegisterClasses({Forms::TForm::StaticClass(), ExtCtrls::TPanel::StaticClass(),
                            StdCtrls::TLabel::StaticClass(), ValuePanel::TValuePanel::StaticClass(),
                            FnpNumericEdit::TFnpNumericEdit::StaticClass(),
                            LineConnector::TLineConnector::StaticClass(),
                            PBBinHexEdit::TPBBinHexEdit::StaticClass(), OneEditPanel::TOneEditPanel::StaticClass()});
}

namespace {

// F becomes both owner and parent: as owner it frees the control and finds it by name, as parent
// it shows it.
template <class T>
T* Make(Forms::TForm* F, const char* Name, int X, int Y, int W, int H) {
  T* c = T::Create(F);
  c->SetName(Name);
  c->SetParent(F);
  c->SetBounds(X, Y, W, H);
  return c;
}

ExtCtrls::TPanel* Box(Forms::TForm* F, const char* Name, const char* Caption, int X, int Y) {
  auto* p = Make<ExtCtrls::TPanel>(F, Name, X, Y, 110, 40);
  p->SetCaption(Caption);
  return p;
}

// Sets no bounds, as the line is defined by its two controls and the sides it joins. S and D must
// therefore exist before the call.
TLineConnector* Connect(Forms::TForm* F, const char* Name, Controls::TWinControl* S, Controls::TWinControl* D,
                        TSourceLinePos SP, TDestLinePos DP, TArrowOpt Arrows) {
  auto* c = TLineConnector::Create(F);
  c->SetName(Name);
  c->SetParent(F);
  c->SetSource(S);
  c->SetDest(D);
  c->SetLinePos(SP, DP);
  c->SetArrowOpt(Arrows);
  c->SetArrowLen(8);
  c->SetArrowWidth(8);
  return c;
}

}  // namespace

Forms::TForm* BuildInstrumentPanel() {
  // If a setter below throws, the form is freed together with the components it owns.
  System::TOwned<Forms::TForm> owned(Forms::TForm::Create(nullptr));
  Forms::TForm* f = owned.get();
  f->SetName("InstrumentPanel");
  f->SetCaption("Instrument panel");
  f->SetBorderStyle(Forms::bsSingle);
  f->SetBounds(0, 0, 560, 360);

  // The flow scheme.
  auto* pump = Box(f, "Pump", "Pump", 20, 20);
  auto* injector = Box(f, "Injector", "Injector", 190, 20);
  auto* column = Box(f, "Column", "Column", 190, 120);
  auto* detector = Box(f, "Detector", "Detector", 20, 220);
  Connect(f, "PumpToInjector", pump, injector, spRight, dpLeft, {});
  Connect(f, "InjectorToColumn", injector, column, spBottom, dpTop, TArrowOpt{apEnd});
  // Column is centred at x = 190 + 110 / 2 = 245 and Detector at 75, so this line must also run
  // 170 pixels sideways, unlike the other two.
  Connect(f, "ColumnToDetector", column, detector, spBottom, dpTop, TArrowOpt{apMiddle, apEnd});

  // The readings.
  auto* pressure = Make<ValuePanel::TValuePanel>(f, "PumpPressure", 370, 10, 160, 120);
  pressure->SetQuantity(ValuePanel::Pressure);
  pressure->SetPressureUnit(ValuePanel::MPa);
  // Only the maximum is set, so the lower limit stays at the panel's default; the temperature
  // below gets both, 20 to 80.
  pressure->SetValueMax(40000000);
  pressure->SetValue(12500000);
  pressure->SetLeftLabel("Pump");
  auto* temperature = Make<ValuePanel::TValuePanel>(f, "ColumnTemperature", 370, 140, 160, 120);
  temperature->SetQuantity(ValuePanel::Temperature);
  temperature->SetTemperatureUnit(ValuePanel::Celsius);
  temperature->SetValueMin(20);
  temperature->SetValueMax(80);
  temperature->SetValue(35);
  temperature->SetLeftLabel("Column");

  // Ends at y = 232 + 16 = 248, two pixels above the edit it labels. FindParts does not look it
  // up.
  auto* caption = Make<StdCtrls::TLabel>(f, "RegisterLabel", 190, 232, 100, 16);
  caption->SetCaption("Detector register");
  auto* reg = Make<PBBinHexEdit::TPBBinHexEdit>(f, "DetectorRegister", 190, 250, 110, 21);
  reg->SetAsInteger(0xA5);

  auto* lamp = Make<OneEditPanel::TOneEditPanel>(f, "StatusLamp", 370, 275, 160, 44);
  for (const char* s : {"Off", "Ready", "Running", "Error"}) lamp->Labels()->Add(s);
  lamp->SetValue("2");
  lamp->SetColor(Graphics::clLime);
  lamp->SetShape(OneEditPanel::psCircle);
  return owned.release();
}

Forms::TForm* LoadInstrumentPanel() {
  RegisterPanelClasses();
  System::TOwned<Classes::TComponent> root(Classes::TextToComponent(InstrumentPanelFormText(), nullptr));
  auto* form = dynamic_cast<Forms::TForm*>(root.get());
  if (!form) throw SysUtils::EComponentError("The instrument panel's form file holds no form");
  // Given up only after the cast succeeded; on the throw above, root still frees what was read.
  root.release();
  return form;
}

TPanelParts FindParts(Forms::TForm* AForm) {
  TPanelParts p;
  p.Form = AForm;
  // T comes from the field's type, so a component with the right name but another class is also
  // reported as missing.
  auto find = [AForm]<class T>(T*& Field, const char* Name) {
    Field = dynamic_cast<T*>(AForm->FindComponent(Name));
    if (!Field) throw SysUtils::EComponentError(std::string("The instrument panel has no ") + Name);
  };
  find(p.Pump, "Pump");
  find(p.Injector, "Injector");
  find(p.Column, "Column");
  find(p.Detector, "Detector");
  find(p.PumpPressure, "PumpPressure");
  find(p.ColumnTemperature, "ColumnTemperature");
  find(p.DetectorRegister, "DetectorRegister");
  find(p.StatusLamp, "StatusLamp");
  return p;
}

// The pen settings are made on the form's own canvas and are not put back here afterwards.
void RenderInstrumentPanel(Forms::TForm* AForm, const std::string& Png) {
  AForm->Canvas()->Pen()->SetColor(Graphics::clNavy);
  AForm->Canvas()->Pen()->SetWidth(2);
  AForm->SaveAsPNG(Png);
}

}  // namespace vexa::InstrumentPanel
