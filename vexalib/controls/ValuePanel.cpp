// ValuePanel: unit conversion, the three edits and the scale of the value panel.
#include "vexalib/controls/ValuePanel.h"

#include <algorithm>

#include "vexalib/platform/SysUtils.h"

namespace vexa::ValuePanel {

using namespace vexa::Controls;
using FnpNumericEdit::TFnpNumericEdit;

// Coef is the number of pascals in one shown unit: 2500000 Pa / 1000000 is shown as 2.5 MPa, and
// 0.25 Pa / 0.001 as 250 mPa. Pressure units need no offset.
TUnitConversion PressureConversion(TPressureUnit AUnit) {
  switch (AUnit) {
    case MPa: return {"MPa", 1000000, 0};
    case kPa: return {"kPa", 1000, 0};
    case hPa: return {"hPa", 100, 0};
    case Pa: return {"Pa", 1, 0};
    case miPa: return {"mPa", 0.001L, 0};
  }
  // Reached only by a value outside the enumeration, which is then treated as Pa.
  return {"Pa", 1, 0};
}

// Coef is the size of one shown degree in degrees Celsius, and Offs is what 0 degrees Celsius
// reads in the shown unit.
TUnitConversion TemperatureConversion(TTemperatureUnit AUnit) {
  switch (AUnit) {
    // The literal is split because C is a hex digit: written as one piece, the escape would take
    // it in as part of the character code.
    case Celsius: return {"\xB0" "C", 1, 0};
    case Kelvin: return {"K", 1, 273};
    // S / (5/9) + 32 = S x 9/5 + 32.
    case Fahrnheit: return {"F", 5.0L / 9.0L, 32};
  }
  return {"\xB0" "C", 1, 0};
}

TValuePanel::TValuePanel(Classes::TComponent* AOwner) : TCustomPanel(AOwner) {
  SetBounds(Left(), Top(), 160, 120);
  // Without an owner the panel counts as running, so it gets its edits at once.
  if (!AOwner || !AOwner->IsDesigning()) CreateEdits();
}

void TValuePanel::Loaded() {
  inherited::Loaded();
  // Makes the edits only if the constructor held them back. Testing one pointer is enough, since
  // CreateEdits makes all three together.
  if (!IsDesigning() && !FValueEdit) CreateEdits();
  ShowValues();
}

void TValuePanel::CreateEdits() {
  auto make = [this](const char* Name) {
    TFnpNumericEdit* e = TFnpNumericEdit::Create(this);
    e->SetName(Name);
    e->SetWidth(EditWidth);
    e->SetDecimals(2);
    e->SetParent(this);
    // Connected last, so the set-up calls above do not reach EditChanged.
    e->OnChange = System::MakeEvent<&TValuePanel::EditChanged>(this);
    return e;
  };
  FValueEdit = make("ValueEdit");
  FMinEdit = make("MinEdit");
  FMaxEdit = make("MaxEdit");
  PlaceEdits();
  ShowValues();
}

// The fallback of 21 lets Paint lay out the panel at design time, when there are no edits.
int32_t TValuePanel::EditHeight() const { return FValueEdit ? FValueEdit->Height() : 21; }

void TValuePanel::PlaceEdits() {
  // SetBounds also gets here from the constructor, before any edit exists. At 160 x 120 the edits
  // start at x = 55, 5 and 105.
  if (!FValueEdit) return;
  const int32_t W = Width();
  const int32_t H = Height();
  const int32_t E = EditHeight();
  FValueEdit->SetBounds((W - EditWidth) / 2, Margin, EditWidth, E);
  FMinEdit->SetBounds(Margin, H - E - Margin, EditWidth, E);
  FMaxEdit->SetBounds(W - EditWidth - Margin, H - E - Margin, EditWidth, E);
}

void TValuePanel::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  PlaceEdits();
}

// ---------------------------------------------------------------------------------------
// Units and values

std::string TValuePanel::ValueUnitString() const {
  return FQuantity == Pressure ? PressureConversion(FPressureUnit).Text : TemperatureConversion(FTemperatureUnit).Text;
}

// Divides first and adds the offset after: 25 degrees Celsius in Fahrenheit is 25 / (5/9) + 32 =
// 77.
long double TValuePanel::ToShown(long double Stored) const {
  const TUnitConversion c =
      FQuantity == Pressure ? PressureConversion(FPressureUnit) : TemperatureConversion(FTemperatureUnit);
  return Stored / c.Coef + c.Offs;
}

long double TValuePanel::FromShown(long double Shown) const {
  const TUnitConversion c =
      FQuantity == Pressure ? PressureConversion(FPressureUnit) : TemperatureConversion(FTemperatureUnit);
  // The offset must go before the scaling, the reverse of ToShown: (212 - 32) x 5/9 = 100.
  return (Shown - c.Offs) * c.Coef;
}

// FShowing is up during the write so that EditChanged ignores the change it causes. It is cleared
// on an exception too; left set, it would make the panel ignore everything typed later.
void TValuePanel::ShowOne(TFnpNumericEdit* AEdit, long double Stored) {
  if (!AEdit) return;
  FShowing = true;
  try {
    AEdit->SetValue(static_cast<double>(ToShown(Stored)));
  } catch (...) {
    FShowing = false;
    throw;
  }
  FShowing = false;
}

void TValuePanel::ShowValues() {
  ShowOne(FValueEdit, FValue);
  ShowOne(FMinEdit, FValueMin);
  ShowOne(FMaxEdit, FValueMax);
  Invalidate();
}

// Takes any number, even outside the limits; only the marker is held within the scale.
// OnValueChange is not called, as the write to the edit is ignored.
void TValuePanel::SetValue(long double AValue) {
  FValue = AValue;
  ShowOne(FValueEdit, FValue);
  Invalidate();
}

void TValuePanel::SetValueMin(long double AValue) {
  FValueMin = AValue;
  ShowOne(FMinEdit, FValueMin);
  Invalidate();
}

void TValuePanel::SetValueMax(long double AValue) {
  FValueMax = AValue;
  ShowOne(FMaxEdit, FValueMax);
  Invalidate();
}

// The stored numbers are not converted: 100 meant as Pa is then taken as 100 degrees Celsius, so a
// caller sets new values and limits as well.
void TValuePanel::SetQuantity(TQuantity Value) {
  FQuantity = Value;
  ShowValues();
}

void TValuePanel::SetPressureUnit(TPressureUnit Value) {
  FPressureUnit = Value;
  ShowValues();
}

void TValuePanel::SetTemperatureUnit(TTemperatureUnit Value) {
  FTemperatureUnit = Value;
  ShowValues();
}

void TValuePanel::SetDecimals(int32_t AValue) {
  FDecimals = AValue;
  ShowValues();
}

void TValuePanel::SetDigits(int32_t AValue) {
  FDigits = AValue;
  ShowValues();
}

void TValuePanel::SetLeftLabel(const std::string& AValue) {
  FLeftLabel = AValue;
  Invalidate();
}

void TValuePanel::EditChanged(System::TObject* Sender) {
  // Without this, 123456 Pa shown as 0.12 MPa would be read back and stored as 120000.
  if (FShowing) return;
  auto* edit = static_cast<TFnpNumericEdit*>(Sender);
  const long double stored = FromShown(edit->Value());
  if (edit == FValueEdit) {
    FValue = stored;
    Invalidate();
    // Called after the value is stored, so a handler that reads Value() gets the new number. The
    // edit is not rewritten here, which leaves the user's typing as it is.
    OnValueChange(this);
  } else if (edit == FMinEdit) {
    FValueMin = stored;
    Invalidate();
    OnValueMinChange(this);
  } else if (edit == FMaxEdit) {
    FValueMax = stored;
    Invalidate();
    OnValueMaxChange(this);
  }
}

// ---------------------------------------------------------------------------------------
// Painting and moving

bool TValuePanel::MarkerX(int32_t& X) const {
  // Also keeps the division below from having a zero or negative divisor; X is then left
  // untouched.
  if (!(FValueMax > FValueMin)) return false;
  const int32_t W = Width();
  const long double share = (FValue - FValueMin) / (FValueMax - FValueMin);
  const int64_t x = ScaleInset + SysUtils::Round(static_cast<long double>(W - 2 * ScaleInset) * share);
  // Clamped while still 64 bits wide, before narrowing. At width 160 the scale runs from 25 to
  // 135, so a value of 250 in 0..100 gives 300 and is drawn at 135.
  X = static_cast<int32_t>(std::clamp<int64_t>(x, ScaleInset, W - ScaleInset));
  return true;
}

void TValuePanel::Paint(TCanvas& ACanvas) {
  inherited::Paint(ACanvas);
  const int32_t W = Width();
  const int32_t H = Height();
  const int32_t E = EditHeight();
  ACanvas.Pen()->SetColor(Graphics::clBlack);
  ACanvas.Pen()->SetWidth(1);
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  ACanvas.Brush()->SetColor(Graphics::clWhite);
  // Ends one margin above the lower edits, while the value edit lies on top of this white area.
  ACanvas.Rectangle(Margin, Margin, W - Margin, H - E - 2 * Margin);

  const int32_t textH = ACanvas.TextHeight("Wg");
  const int32_t labelY = H - E - 2 * Margin - textH - 1;
  // The scale lies midway between the value edit and the labels.
  const int32_t scaleY = (Margin + E + labelY) / 2;
  const int32_t x1 = ScaleInset;
  const int32_t x2 = W - ScaleInset;
  ACanvas.MoveTo(x1, scaleY);
  ACanvas.LineTo(x2 + 1, scaleY);
  ACanvas.MoveTo(x1, scaleY - 5);
  ACanvas.LineTo(x1, scaleY + 5);
  ACanvas.MoveTo(x2, scaleY - 5);
  ACanvas.LineTo(x2, scaleY + 5);
  int32_t mx = 0;
  if (MarkerX(mx)) {
    ACanvas.Brush()->SetColor(Graphics::clRed);
    // The right and bottom edges are exclusive, so the marker is 3 pixels wide with mx in the
    // middle.
    ACanvas.FillRect(Graphics::Rect(mx - 1, scaleY - 7, mx + 2, scaleY + 8));
    ACanvas.Brush()->SetColor(Graphics::clWhite);
  }

  // A clear brush lets the texts be drawn without filling a box behind them.
  ACanvas.Brush()->SetStyle(Graphics::bsClear);
  ACanvas.Font()->Assign(Font());
  ACanvas.TextOut(10, labelY, FLeftLabel);
  const std::string unit = ValueUnitString();
  ACanvas.TextOut(W - 10 - ACanvas.TextWidth(unit), labelY, unit);
}

void TValuePanel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && FMoveable && !IsDesigning()) {
    FMoving = true;
    FMoveStart = Graphics::Point(X, Y);
  }
}

void TValuePanel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  // X and Y are relative to the panel, which moves along, so the grabbed point stays under the
  // mouse. Pressed at (80, 60) and moved to (100, 70), the panel shifts by 20 and 10. The ssLeft
  // test stops a drag whose button release never arrived here.
  if (FMoving && Shift.Contains(ssLeft))
    SetBounds(Left() + X - FMoveStart.X, Top() + Y - FMoveStart.Y, Width(), Height());
}

void TValuePanel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Cleared whatever FMoveable says, so switching it off during a drag cannot leave the drag
  // running.
  if (Button == mbLeft) FMoving = false;
  inherited::MouseUp(Button, Shift, X, Y);
}

void Register() { Classes::RegisterComponents("Lumivexa", {TValuePanel::StaticClass()}); }

}  // namespace vexa::ValuePanel
