// PBSpinEdit: the platform's spin edit with text alignment, select-all on entry (by the
// keyboard or a click), and Enter clicking the form's default buttons before the spin
// edit's own key handling runs.
#pragma once

#include <string>

#include "vexalib/platform/Spin.h"

namespace vexa::PBSpinEdit {

class TPBSpinEdit : public Spin::TSpinEdit {
  VX_CLASS(TPBSpinEdit, Spin::TSpinEdit);

 public:
  std::string Version() const { return "2.00.00.00"; }
  void SetVersion(const std::string&) {}

  // A press that brings the focus selects all (AutoSelect).
  void Dispatch(Controls::TMessage& Msg) override;

  static void DeclareProps(TypInfo::TPropDecl<TPBSpinEdit>& p) {
    p.Prop<&TCustomEdit::Alignment, &TCustomEdit::SetAlignment>("Alignment");
    p.Prop<&TPBSpinEdit::Version, &TPBSpinEdit::SetVersion>("Version");
  }

 protected:
  explicit TPBSpinEdit(Classes::TComponent* AOwner);
  void KeyDown(uint16_t& Key, Controls::TShiftState Shift) override;
};

// Registers TPBSpinEdit on the palette page "PB".
void Register();

}  // namespace vexa::PBSpinEdit
