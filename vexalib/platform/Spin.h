// Spin: the spin edit, an edit for a whole number with up and down buttons.
//
// Value is the text read as an integer (MinValue when the text is no number). When
// MinValue and MaxValue differ, values are kept within them: stepping and setting Value
// stop at the ends, and leaving the edit puts a typed value outside them back in range.
// Up and Down (or a click on the buttons) step by Increment.
#pragma once

#include <cstdint>

#include "vexalib/platform/StdCtrls.h"

namespace vexa::Spin {

class TSpinEdit : public StdCtrls::TCustomEdit {
  VX_CLASS(TSpinEdit, StdCtrls::TCustomEdit);

 public:
  int32_t Value() const;
  void SetValue(int32_t AValue);
  int32_t MinValue() const noexcept { return FMinValue; }
  void SetMinValue(int32_t AValue);
  int32_t MaxValue() const noexcept { return FMaxValue; }
  void SetMaxValue(int32_t AValue);
  int32_t Increment() const noexcept { return FIncrement; }
  void SetIncrement(int32_t AValue) { FIncrement = AValue; }
  // Without it only the buttons and the arrow keys change the value.
  bool EditorEnabled() const noexcept { return FEditorEnabled; }
  void SetEditorEnabled(bool AValue) { FEditorEnabled = AValue; }
  // The value kept within MinValue..MaxValue (when they differ).
  int32_t CheckValue(int32_t AValue) const noexcept;
  void UpClick();
  void DownClick();
  // The area of the up and down buttons, in the edit's coordinates.
  Graphics::TRect ButtonRect() const;

  static void DeclareProps(TypInfo::TPropDecl<TSpinEdit>& p) {
    p.Prop<&TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect>("AutoSelect");
    p.Prop<&TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize>("AutoSize");
    p.Prop<&TSpinEdit::EditorEnabled, &TSpinEdit::SetEditorEnabled>("EditorEnabled");
    p.Prop<&TSpinEdit::Increment, &TSpinEdit::SetIncrement>("Increment");
    p.Prop<&TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength>("MaxLength");
    p.Prop<&TSpinEdit::MaxValue, &TSpinEdit::SetMaxValue>("MaxValue");
    p.Prop<&TSpinEdit::MinValue, &TSpinEdit::SetMinValue>("MinValue");
    p.Prop<&TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly>("ReadOnly");
    p.Prop<&TSpinEdit::Value, &TSpinEdit::SetValue>("Value");
    p.Prop<&TCustomEdit::OnChange>("OnChange");
  }

 protected:
  explicit TSpinEdit(Classes::TComponent* AOwner);
  bool IsValidChar(char Key) const override;
  void EditKeyDown(uint16_t& Key, Controls::TShiftState Shift) override;
  void MouseDown(Controls::TMouseButton Button, Controls::TShiftState Shift, int32_t X, int32_t Y) override;
  void DoExit() override;
  void Paint(Controls::TCanvas& ACanvas) override;
  void Resized() override;

 private:
  void PlaceEditRect();

  int32_t FMinValue = 0;
  int32_t FMaxValue = 0;
  int32_t FIncrement = 1;
  bool FEditorEnabled = true;
};

}  // namespace vexa::Spin
