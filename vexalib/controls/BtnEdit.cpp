// BtnEdit: the edit with a button.
#include "vexalib/controls/BtnEdit.h"

#include "vexalib/platform/Classes.h"

namespace vexa::BtnEdit {

using Controls::TShiftState;

TBtnEdit::TBtnEdit(Classes::TComponent* AOwner) : TCustomEdit(AOwner) {
  // The button keeps this width when the edit is resized later; it must be set before PlaceButton
  // uses it.
  FSide = Height();
  FButton = Buttons::TSpeedButton::Create(this);
  FButton->SetName("Button");
  FButton->SetCaption("...");
  FButton->SetParent(this);
  FButton->OnClick = System::MakeEvent<&TBtnEdit::ButtonClick>(this);
  PlaceButton();
}

void TBtnEdit::SetEnabled(bool Value) {
  inherited::SetEnabled(Value);
  if (FButton) FButton->SetEnabled(Value);
}

void TBtnEdit::Loaded() {
  inherited::Loaded();
  FButton->SetEnabled(Enabled());
  PlaceButton();
}

void TBtnEdit::Resized() {
  PlaceButton();
  inherited::Resized();
}

// With a 3-D border, width 100 and FSide 21, the button starts at 100 - 21 - 3 = 76 and the text
// runs from 3 to 74.
void TBtnEdit::PlaceButton() {
  if (!FButton) return;  // a resize while the constructor runs
  const bool bordered = BorderStyle() != Forms::bsNone;
  if (bordered && Ctl3D())
    FButton->SetBounds(Width() - FSide - 3, 2, FSide, Height() - 5);
  else
    FButton->SetBounds(Width() - FSide, 1, FSide, Height() - 3);
  const int32_t border = !bordered ? 0 : (Ctl3D() ? 2 : 1);
  Graphics::TRect text = Graphics::Rect(border + 1, border, FButton->Left() - 2, Height() - border);
  // Keeps the text one pixel wide when the edit is too narrow for its button.
  if (text.Right <= text.Left) text.Right = text.Left + 1;
  SetEditRect(text);
}

void TBtnEdit::DoEnter() {
  // Escape restores this text.
  FEnterText = Text();
  inherited::DoEnter();
}

// Key = 0 marks a key as used. Escape with unchanged text goes on to the inherited handler, while
// Delete in a read-only edit that may be empty is used up even if there is nothing to clear.
void TBtnEdit::EditKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Shift.Empty()) {
    if (Key == Controls::VK_ESCAPE && Text() != FEnterText) {
      SetText(FEnterText);
      SelectAll();
      Key = 0;
      return;
    }
    if (Key == Controls::VK_DELETE && ReadOnly() && FEmptyAllowed) {
      if (!Text().empty()) SetText("");
      Key = 0;
      return;
    }
  }
  inherited::EditKeyDown(Key, Shift);
}

void TBtnEdit::ButtonClick(System::TObject* Sender) {
  (void)Sender;
  // Handlers receive the button as the sender, not the edit.
  OnBtnClick(FButton);
}

void Register() { Classes::RegisterComponents("Lumivexa", {TBtnEdit::StaticClass()}); }

}  // namespace vexa::BtnEdit
