#include "vexalib/platform/Spin.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "vexalib/platform/SysUtils.h"

using namespace vexa::Controls;
using namespace vexa::Graphics;

namespace vexa::Spin {

namespace {

void Fill(TCanvas& C, const TRect& R, TColor Color) {
  C.Brush()->SetStyle(Graphics::bsSolid);
  C.Brush()->SetColor(Color);
  C.FillRect(R);
}

void Triangle(TCanvas& C, const TRect& R, bool Up, TColor Color) {
  const int32_t cx = R.Left + R.Width() / 2;
  const int32_t cy = R.Top + R.Height() / 2;
  C.Pen()->SetColor(Color);
  C.Brush()->SetStyle(Graphics::bsSolid);
  C.Brush()->SetColor(Color);
  if (Up)
    C.Polygon({Point(cx - 3, cy + 1), Point(cx + 3, cy + 1), Point(cx, cy - 2)});
  else
    C.Polygon({Point(cx - 3, cy - 1), Point(cx + 3, cy - 1), Point(cx, cy + 2)});
}

int32_t Clamp64(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

}  // namespace

TSpinEdit::TSpinEdit(Classes::TComponent* AOwner) : TCustomEdit(AOwner) {
  SetText("0");
  PlaceEditRect();
}

int32_t TSpinEdit::CheckValue(int32_t AValue) const noexcept {
  if (FMaxValue == FMinValue) return AValue;
  return std::clamp(AValue, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
}

int32_t TSpinEdit::Value() const { return SysUtils::StrToIntDef(SysUtils::Trim(Text()), FMinValue); }

void TSpinEdit::SetValue(int32_t AValue) { SetText(SysUtils::IntToStr(CheckValue(AValue))); }

void TSpinEdit::SetMinValue(int32_t AValue) {
  FMinValue = AValue;
  if (!IsLoading() && CheckValue(Value()) != Value()) SetValue(Value());
}

void TSpinEdit::SetMaxValue(int32_t AValue) {
  FMaxValue = AValue;
  if (!IsLoading() && CheckValue(Value()) != Value()) SetValue(Value());
}

void TSpinEdit::UpClick() {
  if (ReadOnly()) return;
  SetValue(Clamp64(static_cast<int64_t>(Value()) + FIncrement));
  SetModified(true);
}

void TSpinEdit::DownClick() {
  if (ReadOnly()) return;
  SetValue(Clamp64(static_cast<int64_t>(Value()) - FIncrement));
  SetModified(true);
}

bool TSpinEdit::IsValidChar(char Key) const {
  const bool valid = std::isdigit(static_cast<unsigned char>(Key)) || Key == '+' || Key == '-';
  return valid && FEditorEnabled;
}

void TSpinEdit::EditKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_UP) {
    UpClick();
    Key = 0;
    return;
  }
  if (Key == VK_DOWN) {
    DownClick();
    Key = 0;
    return;
  }
  if (!FEditorEnabled && (Key == VK_DELETE || (Shift.Contains(ssCtrl) && (Key == 'V' || Key == 'X')))) {
    Key = 0;
    return;
  }
  inherited::EditKeyDown(Key, Shift);
}

TRect TSpinEdit::ButtonRect() const {
  const int32_t border = BorderStyle() == Forms::bsNone ? 0 : (Ctl3D() ? 2 : 1);
  return Rect(Width() - border - 15, border, Width() - border, Height() - border);
}

void TSpinEdit::PlaceEditRect() {
  const int32_t border = BorderStyle() == Forms::bsNone ? 0 : (Ctl3D() ? 2 : 1);
  SetEditRect(Rect(border + 1, border, ButtonRect().Left - 1, Height() - border));
}

void TSpinEdit::Resized() {
  PlaceEditRect();
  inherited::Resized();
}

void TSpinEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TRect buttons = ButtonRect();
  if (Button == mbLeft && buttons.Contains(Point(X, Y))) {
    if (Y < buttons.Top + buttons.Height() / 2)
      UpClick();
    else
      DownClick();
    return;
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TSpinEdit::DoExit() {
  // A typed value outside the range is put back into it.
  if (CheckValue(Value()) != Value()) SetValue(Value());
  inherited::DoExit();
}

void TSpinEdit::Paint(TCanvas& ACanvas) {
  inherited::Paint(ACanvas);
  const TRect buttons = ButtonRect();
  const int32_t half = buttons.Top + buttons.Height() / 2;
  const TColor arrow = Enabled() ? clBtnText : clGrayText;
  for (TRect b : {Rect(buttons.Left, buttons.Top, buttons.Right, half), Rect(buttons.Left, half, buttons.Right, buttons.Bottom)}) {
    Fill(ACanvas, b, clBtnFace);
    TRect e = b;
    StdCtrls::DrawRaisedEdge(ACanvas, e);
    Triangle(ACanvas, b, b.Top == buttons.Top, arrow);
  }
}

}  // namespace vexa::Spin
