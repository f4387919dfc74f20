// ColorCombo: the colour combo of the XStringGrid kit, a drop-down list of the sixteen
// standard colours by name ("clBlack" ... "clWhite") that shows a swatch of the chosen
// colour. A colour that is not among them is added under its ColorToString text when it
// is selected. The grid's cells take its Text (the name), as with any combo.
#pragma once

#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/StdCtrls.h"

namespace vexa::ColorCombo {

class TColorComboBox : public StdCtrls::TCustomComboBox {
  VX_CLASS(TColorComboBox, StdCtrls::TCustomComboBox);

 public:
  // The chosen colour (clBlack at first).
  Graphics::TColor Selected() const;
  void SetSelected(Graphics::TColor Value);

  static void DeclareProps(TypInfo::TPropDecl<TColorComboBox>& p) {
    p.Prop<&TColorComboBox::Selected, &TColorComboBox::SetSelected>("Selected");
    p.Prop<&StdCtrls::TCustomComboBox::OnChange>("OnChange");
    p.Prop<&StdCtrls::TCustomComboBox::OnSelect>("OnSelect");
  }

 protected:
  explicit TColorComboBox(Classes::TComponent* AOwner);
  void Paint(Graphics::TCanvas& ACanvas) override;
};

// Registers TColorComboBox on the palette page "XStringGrid".
void Register();

}  // namespace vexa::ColorCombo
