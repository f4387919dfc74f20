// ColorCombo: the colour combo box.
#include "vexalib/platform/ColorCombo.h"

#include "vexalib/platform/Classes.h"

namespace vexa::ColorCombo {

using namespace Graphics;

namespace {

constexpr TColor Standard[] = {clBlack, clMaroon, clGreen,  clOlive, clNavy, clPurple,  clTeal, clGray,
                               clSilver, clRed,   clLime,   clYellow, clBlue, clFuchsia, clAqua, clWhite};

}  // namespace

TColorComboBox::TColorComboBox(Classes::TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetStyle(StdCtrls::csDropDownList);
  for (TColor c : Standard) Items()->Add(ColorToString(c));
  SetItemIndex(0);
}

TColor TColorComboBox::Selected() const {
  const int32_t i = ItemIndex();
  return i < 0 ? clBlack : StringToColor(Items()->Strings(i));
}

void TColorComboBox::SetSelected(TColor Value) {
  const std::string name = ColorToString(Value);
  int32_t i = Items()->IndexOf(name);
  if (i < 0) i = Items()->Add(name);
  SetItemIndex(i);
  Invalidate();
}

void TColorComboBox::Paint(TCanvas& C) {
  inherited::Paint(C);
  if (DroppedDown()) return;
  // The swatch, left of the drop-down button.
  const int32_t h = EditHeight();
  const TRect swatch = Rect(Width() - 48, 4, Width() - 22, h - 4);
  C.Brush()->SetColor(Selected());
  C.Pen()->SetColor(clBlack);
  C.Rectangle(swatch);
}

void Register() { Classes::RegisterComponents("XStringGrid", {TColorComboBox::StaticClass()}); }

}  // namespace vexa::ColorCombo
