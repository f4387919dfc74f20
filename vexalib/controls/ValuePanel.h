// ValuePanel: a panel that shows a pressure or a temperature between its lower and upper
// limits: three numeric edits (the value at the top, the minimum at the bottom left, the
// maximum at the bottom right), a horizontal scale with a marker at the value's place, a
// label at the left and the unit at the right.
//
// Values are stored in the base unit (Pa for pressure, degrees Celsius for temperature)
// and shown in the chosen unit: shown U = stored S / Coef + Offs, and back S = (U - Offs) x
// Coef. Fahrenheit converts (shown = stored x 9/5 + 32), so a Celsius number is never
// labelled "F". What the panel writes into its edits is never read back, so showing a
// value with 2 decimals does not round the stored one; only a number the user typed is
// converted back and stored.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/controls/FnpNumericEdit.h"
#include "vexalib/platform/ExtCtrls.h"

namespace vexa::ValuePanel {

VX_ENUM(TQuantity, Pressure, Temperature)
VX_ENUM(TPressureUnit, MPa, kPa, hPa, Pa, miPa)
VX_ENUM(TTemperatureUnit, Celsius, Kelvin, Fahrnheit)

// The unit text and conversion of a unit.
struct TUnitConversion {
  std::string Text;
  long double Coef;
  long double Offs;
};
TUnitConversion PressureConversion(TPressureUnit AUnit);
TUnitConversion TemperatureConversion(TTemperatureUnit AUnit);

class TValuePanel : public ExtCtrls::TCustomPanel {
  VX_CLASS(TValuePanel, ExtCtrls::TCustomPanel);

 public:
  static constexpr int32_t Margin = 5;
  static constexpr int32_t EditWidth = 50;
  static constexpr int32_t ScaleInset = 25;

  TQuantity Quantity() const noexcept { return FQuantity; }
  void SetQuantity(TQuantity Value);
  TPressureUnit PressureUnit() const noexcept { return FPressureUnit; }
  void SetPressureUnit(TPressureUnit Value);
  TTemperatureUnit TemperatureUnit() const noexcept { return FTemperatureUnit; }
  void SetTemperatureUnit(TTemperatureUnit Value);
  // In the base unit.
  long double Value() const noexcept { return FValue; }
  void SetValue(long double AValue);
  long double ValueMin() const noexcept { return FValueMin; }
  void SetValueMin(long double AValue);
  long double ValueMax() const noexcept { return FValueMax; }
  void SetValueMax(long double AValue);
  // Kept for the stream; the edits always show 2 decimals, and Digits changes nothing shown.
  int32_t Decimals() const noexcept { return FDecimals; }
  void SetDecimals(int32_t AValue);
  int32_t Digits() const noexcept { return FDigits; }
  void SetDigits(int32_t AValue);
  const std::string& LeftLabel() const noexcept { return FLeftLabel; }
  void SetLeftLabel(const std::string& AValue);
  bool Moveable() const noexcept { return FMoveable; }
  void SetMoveable(bool AValue) { FMoveable = AValue; }
  // The text of the unit shown ("MPa", "°C", ...).
  std::string ValueUnitString() const;
  // Stored value to shown value and back, in the current unit.
  long double ToShown(long double Stored) const;
  long double FromShown(long double Shown) const;
  // The x of the marker; false (no marker) when ValueMax is not above ValueMin.
  bool MarkerX(int32_t& X) const;

  // The three edits (null at design time).
  FnpNumericEdit::TFnpNumericEdit* ValueEdit() const noexcept { return FValueEdit; }
  FnpNumericEdit::TFnpNumericEdit* MinEdit() const noexcept { return FMinEdit; }
  FnpNumericEdit::TFnpNumericEdit* MaxEdit() const noexcept { return FMaxEdit; }

  System::TNotifyEvent OnValueChange;
  System::TNotifyEvent OnValueMinChange;
  System::TNotifyEvent OnValueMaxChange;

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  static void DeclareProps(TypInfo::TPropDecl<TValuePanel>& p) {
    p.Prop<&TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner>("BevelInner");
    p.Prop<&TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter>("BevelOuter");
    p.Prop<&TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth>("BevelWidth");
    p.Prop<&TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle>("BorderStyle");
    p.Prop<&TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth>("BorderWidth");
    p.Prop<&TValuePanel::Quantity, &TValuePanel::SetQuantity>("Quantity");
    p.Prop<&TValuePanel::PressureUnit, &TValuePanel::SetPressureUnit>("PressureUnit");
    p.Prop<&TValuePanel::TemperatureUnit, &TValuePanel::SetTemperatureUnit>("TemperatureUnit");
    p.Prop<&TValuePanel::Value, &TValuePanel::SetValue>("Value");
    p.Prop<&TValuePanel::ValueMin, &TValuePanel::SetValueMin>("ValueMin");
    p.Prop<&TValuePanel::ValueMax, &TValuePanel::SetValueMax>("ValueMax");
    p.Prop<&TValuePanel::Decimals, &TValuePanel::SetDecimals>("Decimals");
    p.Prop<&TValuePanel::Digits, &TValuePanel::SetDigits>("Digits");
    p.Prop<&TValuePanel::LeftLabel, &TValuePanel::SetLeftLabel>("LeftLabel");
    p.Prop<&TValuePanel::Moveable, &TValuePanel::SetMoveable>("Moveable");
    p.Prop<&TValuePanel::ValueUnitString, nullptr>("ValueUnitString");
    p.Prop<&TValuePanel::OnValueChange>("OnValueChange");
    p.Prop<&TValuePanel::OnValueMinChange>("OnValueMinChange");
    p.Prop<&TValuePanel::OnValueMaxChange>("OnValueMaxChange");
  }

 protected:
  explicit TValuePanel(Classes::TComponent* AOwner);
  void Loaded() override;
  void Paint(Controls::TCanvas& ACanvas) override;
  void MouseDown(Controls::TMouseButton Button, Controls::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(Controls::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(Controls::TMouseButton Button, Controls::TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  void CreateEdits();
  void PlaceEdits();
  // Writes the three stored values into their edits (not read back).
  void ShowValues();
  void ShowOne(FnpNumericEdit::TFnpNumericEdit* AEdit, long double Stored);
  void EditChanged(System::TObject* Sender);
  int32_t EditHeight() const;

  TQuantity FQuantity = Pressure;
  TPressureUnit FPressureUnit = MPa;
  TTemperatureUnit FTemperatureUnit = Celsius;
  long double FValue = 0;
  long double FValueMin = 0;
  long double FValueMax = 20000000;
  int32_t FDecimals = 2;
  int32_t FDigits = 5;
  std::string FLeftLabel = "P1";
  bool FMoveable = false;
  FnpNumericEdit::TFnpNumericEdit* FValueEdit = nullptr;
  FnpNumericEdit::TFnpNumericEdit* FMinEdit = nullptr;
  FnpNumericEdit::TFnpNumericEdit* FMaxEdit = nullptr;
  bool FShowing = false;  // the panel itself writes into the edits
  bool FMoving = false;
  Graphics::TPoint FMoveStart;
};

// Registers TValuePanel on the palette page "Lumivexa".
void Register();

}  // namespace vexa::ValuePanel
