// OneEditPanel: a panel that shows a value as its caption, translated through a list of
// labels, and drawn as a plain panel or as a lamp of two circles.
//
// Setting Value to V: without labels the caption is V; with NamesAndValues the first
// label "name=value" whose name is V gives its value part (none matching: V); otherwise V
// is read as an index into the labels (out of range or no integer: V). Value reads back
// the caption; changing the labels later does not translate again.
// Example: labels "Off", "On": Value "1" shows "On", Value "7" shows "7".
#pragma once

#include <string>

#include "vexalib/platform/ExtCtrls.h"

namespace vexa::OneEditPanel {

VX_ENUM(TPanelShape, psCircle, psNormal)

class TOneEditPanel : public ExtCtrls::TCustomPanel {
  VX_CLASS(TOneEditPanel, ExtCtrls::TCustomPanel);

 public:
  void BeforeDestruction() override;

  std::string Value() const { return Caption(); }
  void SetValue(const std::string& V);
  TPanelShape Shape() const noexcept { return FShape; }
  void SetShape(TPanelShape AValue);
  Classes::TStrings* Labels() const noexcept { return FLabels.get(); }
  // Copies the lines of AValue.
  void SetLabels(Classes::TStrings* AValue);
  bool NamesAndValues() const noexcept { return FNamesAndValues; }
  void SetNamesAndValues(bool AValue) { FNamesAndValues = AValue; }
  // The caption that Value V gives with the current labels.
  std::string Translate(const std::string& V) const;

  static void DeclareProps(TypInfo::TPropDecl<TOneEditPanel>& p) {
    p.Prop<&TCustomPanel::Alignment, &TCustomPanel::SetAlignment>("Alignment");
    p.Prop<&TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner>("BevelInner");
    p.Prop<&TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter>("BevelOuter");
    p.Prop<&TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth>("BevelWidth");
    p.Prop<&TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle>("BorderStyle");
    p.Prop<&TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth>("BorderWidth");
    p.Prop<&TOneEditPanel::Labels, &TOneEditPanel::SetLabels>("Labels");
    p.Prop<&TOneEditPanel::NamesAndValues, &TOneEditPanel::SetNamesAndValues>("NamesAndValues");
    p.Prop<&TOneEditPanel::Shape, &TOneEditPanel::SetShape>("Shape");
    p.Prop<&TOneEditPanel::Value, &TOneEditPanel::SetValue>("Value");
  }

 protected:
  explicit TOneEditPanel(Classes::TComponent* AOwner);
  void Paint(Controls::TCanvas& ACanvas) override;

 private:
  System::TOwned<Classes::TStringList> FLabels;
  TPanelShape FShape = psCircle;
  bool FNamesAndValues = false;
};

// Registers TOneEditPanel on the palette page "Lumivexa".
void Register();

}  // namespace vexa::OneEditPanel
