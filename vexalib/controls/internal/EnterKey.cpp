// EnterKey: the default buttons of an edit's form, clicked from the edit.
#include "vexalib/controls/internal/EnterKey.h"

#include <vector>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::EnterKey {

using namespace vexa::Controls;

namespace {

// Walks the form depth first in child order, and this is the order in which the buttons are later
// clicked.
void CollectDefaultButtons(TWinControl* AParent, std::vector<StdCtrls::TButton*>& AOut) {
  for (int i = 0; i < AParent->ControlCount(); ++i) {
    TControl* c = AParent->Controls(i);
    if (auto* b = dynamic_cast<StdCtrls::TButton*>(c); b && b->Default()) AOut.push_back(b);
    if (auto* w = dynamic_cast<TWinControl*>(c)) CollectDefaultButtons(w, AOut);
  }
}

}  // namespace

void ClickDefaultButtons(StdCtrls::TCustomEdit* AEdit) {
  Forms::TForm* form = Forms::GetParentForm(AEdit);
  // The list is complete before the first click, so the walk is not disturbed by what click
  // handlers do to the form.
  std::vector<StdCtrls::TButton*> buttons;
  if (form) CollectDefaultButtons(form, buttons);
  if (buttons.empty()) {
    SysUtils::Beep();
    return;
  }
  // Read before the loop, because focus changes and click handlers can alter the selection that is
  // restored at the end.
  const int32_t anchor = AEdit->SelStart();
  const int32_t length = AEdit->SelLength();
  for (StdCtrls::TButton* b : buttons) {
    // A button that cannot take the focus is still clicked.
    if (b->CanFocus()) b->SetFocus();
    b->Click();
  }
  if (AEdit->CanFocus()) AEdit->SetFocus();
  if (AEdit->AutoSelect())
    AEdit->SelectAll();
  else
    AEdit->Select(anchor, anchor + length);
}

}  // namespace vexa::EnterKey
