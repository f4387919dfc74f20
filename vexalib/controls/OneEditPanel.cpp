// OneEditPanel: the label translation and the lamp look of the one-value panel.
#include "vexalib/controls/OneEditPanel.h"

#include "vexalib/platform/SysUtils.h"

namespace vexa::OneEditPanel {

using namespace vexa::Controls;

// The label list exists from construction on, so Translate and SetLabels use it without a null
// check.
TOneEditPanel::TOneEditPanel(Classes::TComponent* AOwner)
    : TCustomPanel(AOwner), FLabels(Classes::TStringList::Create()) {}

// After this the list is gone and Labels() gives null, so Value must not be set any more.
void TOneEditPanel::BeforeDestruction() {
  FLabels.reset();
  inherited::BeforeDestruction();
}

std::string TOneEditPanel::Translate(const std::string& V) const {
  const int n = FLabels->Count();
  if (n == 0) return V;
  if (FNamesAndValues) {
    // The search for '=' skips labels without a name part, whatever Names returns for them. The
    // first match wins.
    for (int i = 0; i < n; ++i)
      if (FLabels->Names(i) == V && FLabels->Strings(i).find('=') != std::string::npos)
        return FLabels->ValueFromIndex(i);
    // No fallback to an index: with "0=Closed" and "1=Open", the value "1" is only ever a name.
    return V;
  }
  int32_t index = 0;
  if (SysUtils::TryStrToInt(V, index) && index >= 0 && index < n) return FLabels->Strings(index);
  return V;
}

void TOneEditPanel::SetValue(const std::string& V) { SetCaption(Translate(V)); }

void TOneEditPanel::SetShape(TPanelShape AValue) {
  if (FShape == AValue) return;
  FShape = AValue;
  Invalidate();
}

// Null empties the list, after which Translate returns each value unchanged.
void TOneEditPanel::SetLabels(Classes::TStrings* AValue) {
  if (AValue)
    FLabels->Assign(*AValue);
  else
    FLabels->Clear();
}

void TOneEditPanel::Paint(TCanvas& ACanvas) {
  if (FShape == psNormal) {
    inherited::Paint(ACanvas);
    return;
  }
  // The lamp: an outer ring inset by 2 pixels and the lit face inset by 4, the caption on it.
  const int32_t w = Width();
  const int32_t h = Height();
  TColor behind = Graphics::clBtnFace;
  // The circles leave the corners uncovered, so the whole rectangle is first filled with the
  // parent's colour.
  if (Parent()) behind = Parent()->Color();
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  ACanvas.Brush()->SetColor(behind);
  ACanvas.FillRect(Graphics::Rect(0, 0, w, h));
  ACanvas.Pen()->SetColor(Graphics::clBtnShadow);
  ACanvas.Brush()->SetColor(Graphics::clBtnFace);
  ACanvas.Ellipse(2, 2, w - 2, h - 2);
  ACanvas.Pen()->SetColor(Graphics::clBlack);
  ACanvas.Brush()->SetColor(Color());
  ACanvas.Ellipse(4, 4, w - 4, h - 4);
  // A clear brush keeps the text from painting a background box over the lit face.
  ACanvas.Brush()->SetStyle(Graphics::bsClear);
  ACanvas.Font()->Assign(Font());
  Graphics::TRect r = Graphics::Rect(4, 4, w - 4, h - 4);
  ACanvas.DrawText(Caption(), r, Graphics::DT_CENTER | Graphics::DT_VCENTER | Graphics::DT_SINGLELINE);
}

void Register() { Classes::RegisterComponents("Lumivexa", {TOneEditPanel::StaticClass()}); }

}  // namespace vexa::OneEditPanel
