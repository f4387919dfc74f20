// PBBinHexEdit: an edit for a signed 32-bit integer shown in decimal, binary or
// hexadecimal ("$" and eight digits). Every key is filtered so that the text stays a
// number of its base, and a deletion that would leave no digit leaves "0" ("-0", "$0")
// instead, so AsInteger and the range check always read a number.
//
// Formats: Number is signed decimal; HexaDecimal "$" and eight upper-case digits (two's
// complement for negative values); Binary "0" for 0, the digits without leading zeros for
// a positive value, all 32 bits for a negative one.
// Example: -1 -> "11111111111111111111111111111111", 10 -> "$0000000A".
//
// Range: MinValue..MaxValue. A value outside it is reported (OnInvalidEntry, else the box
// "Value out of range!") when it is set at design time and a range is set, and when focus
// leaves and both limits are non-zero. The text is not changed.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/platform/StdCtrls.h"

namespace vexa::PBBinHexEdit {

VX_ENUM(TBaseFormat, Number, Binary, HexaDecimal)

// V in the three formats.
std::string FormatValue(int32_t V, TBaseFormat AFormat);
// Binary text: any character but "0" and "1" (or no text) reads as 0; the digits weigh
// 1, 2, 4, ... 2^30 from the right, the 32nd -2^31; digits beyond the 32nd are ignored.
int32_t BinToInt(const std::string& S);

class TPBBinHexEdit : public StdCtrls::TCustomEdit {
  VX_CLASS(TPBBinHexEdit, StdCtrls::TCustomEdit);

 public:
  TBaseFormat BaseFormat() const noexcept { return FBaseFormat; }
  // Re-formats the current value.
  void SetBaseFormat(TBaseFormat Value);
  // The text read as a number of the current base (EConvertError for a text set that is none).
  int32_t AsInteger() const;
  void SetAsInteger(int32_t Value);
  std::string AsBin() const { return FormatValue(AsInteger(), Binary); }
  void SetAsBin(const std::string& Value) { SetAsInteger(BinToInt(Value)); }
  std::string AsHex() const { return FormatValue(AsInteger(), HexaDecimal); }
  // "$" and hex digits (the platform's integer parser).
  void SetAsHex(const std::string& Value);
  int32_t MinValue() const noexcept { return FMinValue; }
  // Refused (kept) above MaxValue, except while loading.
  void SetMinValue(int32_t Value);
  int32_t MaxValue() const noexcept { return FMaxValue; }
  // Refused (kept) below MinValue, except while loading.
  void SetMaxValue(int32_t Value);
  std::string Version() const { return "2.00.00.00"; }
  void SetVersion(const std::string&) {}

  // Replaces the built-in out-of-range message.
  System::TNotifyEvent OnInvalidEntry;

  // Paste types through the filter; a press that brings the focus selects all (AutoSelect).
  void Dispatch(Controls::TMessage& Msg) override;

  static void DeclareProps(TypInfo::TPropDecl<TPBBinHexEdit>& p) {
    p.Prop<&TCustomEdit::Alignment, &TCustomEdit::SetAlignment>("Alignment");
    p.Prop<&TPBBinHexEdit::AsInteger, &TPBBinHexEdit::SetAsInteger>("AsInteger");
    p.Prop<&TPBBinHexEdit::AsBin, &TPBBinHexEdit::SetAsBin>("AsBin");
    p.Prop<&TPBBinHexEdit::AsHex, &TPBBinHexEdit::SetAsHex>("AsHex");
    p.Prop<&TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect>("AutoSelect");
    p.Prop<&TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize>("AutoSize");
    p.Prop<&TPBBinHexEdit::BaseFormat, &TPBBinHexEdit::SetBaseFormat>("BaseFormat");
    p.Prop<&TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle>("BorderStyle");
    p.Prop<&TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection>("HideSelection");
    p.Prop<&TPBBinHexEdit::MaxValue, &TPBBinHexEdit::SetMaxValue>("MaxValue");
    p.Prop<&TPBBinHexEdit::MinValue, &TPBBinHexEdit::SetMinValue>("MinValue");
    p.Prop<&TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly>("ReadOnly");
    p.Prop<&TPBBinHexEdit::Version, &TPBBinHexEdit::SetVersion>("Version");
    p.Prop<&TCustomEdit::OnChange>("OnChange");
    p.Prop<&TPBBinHexEdit::OnInvalidEntry>("OnInvalidEntry");
  }

 protected:
  explicit TPBBinHexEdit(Classes::TComponent* AOwner);
  void Loaded() override;
  void KeyDown(uint16_t& Key, Controls::TShiftState Shift) override;
  void EditKeyDown(uint16_t& Key, Controls::TShiftState Shift) override;
  void EditChar(char& Key) override;
  void DoExit() override;
  bool DeleteText(bool Backward) override;

 private:
  // One typed character through the filter of the current base.
  void TypeChar(char Key);
  // "$0" (hex) or "0" with the digit selected.
  void ResetToZero();
  void Paste();
  void Edited(const std::string& Text, int32_t Caret);
  bool OutOfRange(int32_t V) const noexcept { return V < FMinValue || V > FMaxValue; }
  void ReportOutOfRange();

  TBaseFormat FBaseFormat = HexaDecimal;
  int32_t FMinValue = 0;
  int32_t FMaxValue = 0;
};

// Registers TPBBinHexEdit on the palette page "PB".
void Register();

}  // namespace vexa::PBBinHexEdit
