// The published properties of every component go through the component stream.
#include <gtest/gtest.h>

#include "vexalib/controls/ExtComDl.h"
#include "vexalib/controls/FnpNumericEdit.h"
#include "vexalib/controls/LineConnector.h"
#include "vexalib/controls/OneEditPanel.h"
#include "vexalib/controls/PBBinHexEdit.h"
#include "vexalib/controls/PBSpinEdit.h"
#include "vexalib/controls/StrGrdEx.h"
#include "vexalib/controls/ValuePanel.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/Forms.h"

namespace {

using namespace vexa;

// The form owns the component, and the name lets FindComponent and references in the stream find
// it. Dialogs are not controls, so the compile-time test leaves out SetParent for them.
template <class T>
T* Put(Forms::TForm* F, const char* Name) {
  T* c = T::Create(F);
  c->SetName(Name);
  if constexpr (std::is_base_of_v<Controls::TControl, T>) c->SetParent(F);
  return c;
}

TEST(ControlsStream, EveryComponentReadsBackWhatWasWritten) {
  // The text names components by class, so the form classes and those of the modules are
  // registered before anything is read back.
  Forms::RegisterFormClasses();
  for (auto reg : {ValuePanel::Register, LineConnector::Register, OneEditPanel::Register, FnpNumericEdit::Register,
                   StrGrdEx::Register, PBBinHexEdit::Register, PBSpinEdit::Register, ExtComDl::Register})
    reg();
  System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  form->SetName("Panel");
  auto* num = Put<FnpNumericEdit::TFnpNumericEdit>(form.get(), "Flow");
  num->SetDecimals(3);
  num->SetMinValue(0.1);
  num->SetMaxValue(9.5);
  num->SetValue(1.25);
  auto* temp = Put<ValuePanel::TValuePanel>(form.get(), "Oven");
  temp->SetQuantity(ValuePanel::Temperature);
  temp->SetTemperatureUnit(ValuePanel::Fahrnheit);
  // Set with Fahrnheit as display unit, yet 40 is the Celsius value: the edit shows 40 * 9 / 5 +
  // 32 = 104, which is checked after reading back.
  temp->SetValue(40);
  temp->SetMoveable(true);
  temp->SetDigits(7);
  auto* a = Put<ExtCtrls::TPanel>(form.get(), "A");
  auto* b = Put<ExtCtrls::TPanel>(form.get(), "B");
  auto* line = Put<LineConnector::TLineConnector>(form.get(), "AB");
  // Source and Dest refer to sibling components; the stream stores them by name, as in "Dest = B".
  line->SetSource(a);
  line->SetDest(b);
  line->SetDirectLine(true);
  line->SetSourceConnectFract(0.5f);
  line->SetDestConnectCount(3);
  auto* reg = Put<PBBinHexEdit::TPBBinHexEdit>(form.get(), "Reg");
  reg->SetBaseFormat(PBBinHexEdit::Binary);
  reg->SetMaxValue(255);
  reg->SetMinValue(1);
  reg->SetAsInteger(5);
  auto* spin = Put<PBSpinEdit::TPBSpinEdit>(form.get(), "Count");
  spin->SetAlignment(StdCtrls::taRightJustify);
  spin->SetMaxValue(9);
  auto* grid = Put<StrGrdEx::TStringGridEx>(form.get(), "Runs");
  // clLime is 0x00FF00, which the text shows as the decimal number 65280.
  grid->SetSelectedColor(Graphics::clLime);
  grid->SetMultiSelect(true);
  grid->SetCTL3D(true);
  auto* lamp = Put<OneEditPanel::TOneEditPanel>(form.get(), "Lamp");
  lamp->SetShape(OneEditPanel::psNormal);
  lamp->SetNamesAndValues(true);
  lamp->Labels()->Add("0=Closed");
  lamp->SetValue("0");
  auto* save = Put<ExtComDl::TESaveDialog>(form.get(), "SaveRun");
  save->SetAutoExtention(false);
  save->SetFilter("Runs|*.run");

  const std::string text = Classes::ComponentToText(form.get());
  // These samples pin how the text spells each kind of value: numbers, enumeration names,
  // booleans, colors and references. Comparing the two texts alone would not notice a spelling
  // that changed the same way in both.
  for (const char* want : {"Decimals = 3", "TemperatureUnit = Fahrnheit", "Moveable = True", "Dest = B",
                           "SourceConnectFract = 0.5", "BaseFormat = Binary", "MinValue = 1", "Alignment = taRightJustify",
                           "SelectedColor = 65280", "Ctl3D = True", "Shape = psNormal", "AutoExtention = False"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  System::TOwned<Classes::TComponent> back(Classes::TextToComponent(text, nullptr));
  // Writing the copy again must give the same text, which covers the streamed properties that are
  // not listed above.
  EXPECT_EQ(Classes::ComponentToText(back.get()), text);
  auto* backLine = dynamic_cast<LineConnector::TLineConnector*>(back->FindComponent("AB"));
  ASSERT_NE(backLine, nullptr);
  // The reference must lead to the panel of the new form, not to the one it was written from.
  EXPECT_EQ(backLine->Dest(), back->FindComponent("B"));
  auto* backOven = dynamic_cast<ValuePanel::TValuePanel*>(back->FindComponent("Oven"));
  ASSERT_NE(backOven, nullptr);
  EXPECT_EQ(backOven->ValueEdit()->Text(), "104.00");
  // Drops the registrations made above so that later tests start with an empty palette.
  Classes::ClearPalette();
}

}  // namespace
