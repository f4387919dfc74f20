// FnpNumericEdit: a one-line edit for a number with a fixed count of decimals, edited like
// a calculator display.
//
// The text is always a formatted number: the mask is "0" for no decimals, else "0." and
// Decimals zeros, with the current decimal separator. Every key keeps it so: digits
// overwrite in the fraction (or grow the integer part when typed just before the
// separator), the separator jumps to the fraction, "-" toggles the sign, and deleting a
// fraction digit shifts the fraction left and refills it with "0". Deleting the only digit
// of the integer part leaves "0" ("-0" for a negative number), never an empty text.
// Pasted text is typed character by character through the same rules.
//
// Caret positions are 0-based (the number of characters before the caret); the rules
// below speak of 1-based character positions P, as the text's own characters.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/platform/StdCtrls.h"

namespace vexa::FnpNumericEdit {

class TFnpNumericEdit : public StdCtrls::TCustomEdit {
  VX_CLASS(TFnpNumericEdit, StdCtrls::TCustomEdit);

 public:
  // 0..9: negative values become 0, values above 9 become 9; the text is reformatted.
  int8_t Decimals() const noexcept { return FDecimals; }
  void SetDecimals(int8_t Value);
  double MinValue() const noexcept { return FMinValue; }
  void SetMinValue(double Value) { FMinValue = Value; }
  double MaxValue() const noexcept { return FMaxValue; }
  void SetMaxValue(double Value) { FMaxValue = Value; }
  // The text read as a number (0 when it is none); writing formats it.
  double Value() const;
  void SetValue(double AValue);
  double AsFloat() const { return Value(); }
  void SetAsFloat(double AValue) { SetValue(AValue); }
  // The value truncated towards zero.
  int32_t AsInteger() const;
  void SetAsInteger(int32_t AValue) { SetValue(AValue); }
  System::Currency AsCurrency() const;
  void SetAsCurrency(System::Currency AValue);
  std::string Version() const { return "1.00.01"; }
  void SetVersion(const std::string&) {}
  // The format mask of the current decimals ("0", "0.00", ...).
  std::string FormatMask() const;
  // Whether the value lies outside MinValue..MaxValue (never when they are equal).
  bool OutOfRange() const;

  // Called when focus leaves with a value outside the range; the text stays.
  System::TNotifyEvent OnInvalidEntry;

  void Dispatch(Controls::TMessage& Msg) override;

  static void DeclareProps(TypInfo::TPropDecl<TFnpNumericEdit>& p) {
    p.Prop<&TCustomEdit::Alignment, &TCustomEdit::SetAlignment>("Alignment");
    p.Prop<&TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect>("AutoSelect");
    p.Prop<&TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize>("AutoSize");
    p.Prop<&TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle>("BorderStyle");
    p.Prop<&TFnpNumericEdit::Decimals, &TFnpNumericEdit::SetDecimals>("Decimals");
    p.Prop<&TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection>("HideSelection");
    p.Prop<&TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength>("MaxLength");
    p.Prop<&TFnpNumericEdit::MaxValue, &TFnpNumericEdit::SetMaxValue>("MaxValue");
    p.Prop<&TFnpNumericEdit::MinValue, &TFnpNumericEdit::SetMinValue>("MinValue");
    p.Prop<&TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly>("ReadOnly");
    p.Prop<&TFnpNumericEdit::Value, &TFnpNumericEdit::SetValue>("Value");
    p.Prop<&TFnpNumericEdit::Version, &TFnpNumericEdit::SetVersion>("Version");
    p.Prop<&TCustomEdit::OnChange>("OnChange");
    p.Prop<&TFnpNumericEdit::OnInvalidEntry>("OnInvalidEntry");
  }

 protected:
  explicit TFnpNumericEdit(Classes::TComponent* AOwner);
  void EditKeyDown(uint16_t& Key, Controls::TShiftState Shift) override;
  void EditChar(char& Key) override;
  void DoExit() override;

 private:
  // One typed character through the rules (the selection already deleted).
  void TypeChar(char Key);
  // Deletes one character backwards (Backspace) or forwards (Delete) the numeric way.
  void DeleteOne(bool Backward);
  // Deletes the selection: the caret goes to its end, then Backspace as often as it is long.
  void DeleteSelection();
  void Cut();
  void Paste();
  // Stores Text with the caret at Caret as a user's edit (OnChange when it changed).
  void Edited(const std::string& Text, int32_t Caret);
  // With a "-" in the text the caret never stays in front of it.
  void KeepCaretAfterSign();
  char Separator() const;

  int8_t FDecimals = 2;
  double FMinValue = 0;
  double FMaxValue = 0;
};

// Registers TFnpNumericEdit on the palette page "Samples".
void Register();

}  // namespace vexa::FnpNumericEdit
