// InstrumentPanel: the lab application's instrument panel: the flow scheme of the
// instrument (pump, injector, column, detector, joined by line connectors), the pump
// pressure and the column temperature as value panels, a detector register in hex and a
// status lamp.
//
// The form is designed in its form file InstrumentPanel.dfm, which is built into the
// library; LoadInstrumentPanel reads it. BuildInstrumentPanel makes the same form in code
// (the design the file was written from).
#pragma once

#include <string>
#include <string_view>

#include "vexalib/controls/LineConnector.h"
#include "vexalib/controls/OneEditPanel.h"
#include "vexalib/controls/PBBinHexEdit.h"
#include "vexalib/controls/ValuePanel.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"

namespace vexa::InstrumentPanel {

// The form with its components, found by name.
struct TPanelParts {
  Forms::TForm* Form = nullptr;
  ExtCtrls::TPanel* Pump = nullptr;
  ExtCtrls::TPanel* Injector = nullptr;
  ExtCtrls::TPanel* Column = nullptr;
  ExtCtrls::TPanel* Detector = nullptr;
  ValuePanel::TValuePanel* PumpPressure = nullptr;
  ValuePanel::TValuePanel* ColumnTemperature = nullptr;
  PBBinHexEdit::TPBBinHexEdit* DetectorRegister = nullptr;
  OneEditPanel::TOneEditPanel* StatusLamp = nullptr;
};

// Registers the classes the form file names.
void RegisterPanelClasses();
// The text of InstrumentPanel.dfm.
std::string_view InstrumentPanelFormText();
// A new instrument panel form (owned by nothing), read from its form file.
Forms::TForm* LoadInstrumentPanel();
// A new instrument panel form (owned by nothing), made in code.
Forms::TForm* BuildInstrumentPanel();
// The parts of an instrument panel form; raises EComponentError when one is missing.
TPanelParts FindParts(Forms::TForm* AForm);
// Renders the panel form as a PNG file.
void RenderInstrumentPanel(Forms::TForm* AForm, const std::string& Png);

}  // namespace vexa::InstrumentPanel
