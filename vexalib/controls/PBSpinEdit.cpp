// PBSpinEdit: the spin edit's Enter key and select-all.
#include "vexalib/controls/PBSpinEdit.h"

#include "vexalib/controls/internal/EnterKey.h"

namespace vexa::PBSpinEdit {

using namespace vexa::Controls;

TPBSpinEdit::TPBSpinEdit(Classes::TComponent* AOwner) : TSpinEdit(AOwner) {
  SetWidth(100);
  SetTabStop(true);
  SetText("");
}

// Enter is cleared but there is no return, so the inherited handler still runs and sees a key of
// 0.
void TPBSpinEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_RETURN && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    EnterKey::ClickDefaultButtons(this);
    Key = 0;
  }
  inherited::KeyDown(Key, Shift);
}

void TPBSpinEdit::Dispatch(TMessage& Msg) {
  // Must be read before the inherited call, which moves the focus; afterwards an entering press
  // would look like a click in a focused edit.
  const bool entering = Msg.Msg == Messages::WM_LBUTTONDOWN && !Focused();
  inherited::Dispatch(Msg);
  if (entering && Focused() && AutoSelect()) SelectAll();
}

void Register() { Classes::RegisterComponents("PB", {TPBSpinEdit::StaticClass()}); }

}  // namespace vexa::PBSpinEdit
