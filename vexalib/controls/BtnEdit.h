// BtnEdit: TBtnEdit, a single-line edit with a small "..." speed button inside its right
// end. A press of the button runs OnBtnClick with the button as Sender (the button is
// owned by the edit, so a handler finds the edit as the sender's owner).
//
// Layout: the button's width is the edit's height when it was made; it sits inside the
// edit at the right end (with a 3D border: 3 pixels in from the right edge, 2 down, 5
// pixels shorter than the edit; without: at the right edge, 1 pixel down, 3 pixels
// shorter), and the text area ends 2 pixels before it, so text never runs under the
// button. The layout follows every resize.
//
// Keys: entering the edit remembers its text; Escape restores it when it was changed
// since (an unchanged text lets Escape go on to the form's cancel button); Delete on a
// read-only edit with EmptyAllowed empties it.
//
// Register puts TBtnEdit on the palette page "Lumivexa"; nothing registers at load.
#pragma once

#include <string>

#include "vexalib/platform/Buttons.h"
#include "vexalib/platform/StdCtrls.h"

namespace vexa::BtnEdit {

class TBtnEdit : public StdCtrls::TCustomEdit {
  VX_CLASS(TBtnEdit, StdCtrls::TCustomEdit);

 public:
  // The "..." button, named "Button".
  Buttons::TSpeedButton* Button() const noexcept { return FButton; }
  bool EmptyAllowed() const noexcept { return FEmptyAllowed; }
  void SetEmptyAllowed(bool Value) noexcept { FEmptyAllowed = Value; }
  // The button follows the edit's Enabled.
  void SetEnabled(bool Value) override;
  // The text the edit had when it was last entered.
  const std::string& EnterText() const noexcept { return FEnterText; }

  System::TNotifyEvent OnBtnClick;

  static void DeclareProps(TypInfo::TPropDecl<TBtnEdit>& p) {
    p.Prop<&TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect>("AutoSelect");
    p.Prop<&TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle>("BorderStyle");
    p.Prop<&TCustomEdit::CharCase, &TCustomEdit::SetCharCase>("CharCase");
    p.Prop<&TBtnEdit::EmptyAllowed, &TBtnEdit::SetEmptyAllowed>("EmptyAllowed");
    p.Prop<&TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength>("MaxLength");
    p.Prop<&TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly>("ReadOnly");
    p.Prop<&Controls::TControl::Text, &Controls::TControl::SetText>("Text");
    p.Prop<&TBtnEdit::OnBtnClick>("OnBtnClick");
    p.Prop<&TCustomEdit::OnChange>("OnChange");
  }

 protected:
  explicit TBtnEdit(Classes::TComponent* AOwner);
  void Loaded() override;
  void Resized() override;
  void DoEnter() override;
  void EditKeyDown(uint16_t& Key, Controls::TShiftState Shift) override;

 private:
  void ButtonClick(System::TObject* Sender);
  void PlaceButton();

  Buttons::TSpeedButton* FButton = nullptr;
  int32_t FSide = 0;
  bool FEmptyAllowed = false;
  std::string FEnterText;
};

// Registers TBtnEdit on the palette page "Lumivexa".
void Register();

}  // namespace vexa::BtnEdit
