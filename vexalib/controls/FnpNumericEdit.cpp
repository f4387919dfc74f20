// FnpNumericEdit: the calculator-style typing and deleting rules of the numeric edit.
#include "vexalib/controls/FnpNumericEdit.h"

#include <algorithm>
#include <cmath>

#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::FnpNumericEdit {

using namespace vexa::Controls;

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

}  // namespace

TFnpNumericEdit::TFnpNumericEdit(Classes::TComponent* AOwner) : TCustomEdit(AOwner) {
  SetWidth(73);
  SetAlignment(StdCtrls::taRightJustify);
  SetTabStop(true);
  SetValue(0);
}

char TFnpNumericEdit::Separator() const { return SysUtils::FormatSettings.DecimalSeparator; }

// The mask is written with "." whatever Separator() returns; FormatFloat puts the current
// separator in its place, so 3.5 shows as "3,50" under a comma.
std::string TFnpNumericEdit::FormatMask() const {
  return FDecimals == 0 ? std::string("0") : "0." + std::string(static_cast<std::size_t>(FDecimals), '0');
}

void TFnpNumericEdit::SetDecimals(int8_t Value) {
  const int8_t clamped = std::clamp<int8_t>(Value, 0, 9);
  const double v = this->Value();
  // SetValue formats with FormatMask(), which reads FDecimals, so the new count is stored first.
  // Digits rounded away are gone, since the number is kept only as text: 3.5 set to 0 decimals
  // becomes "4", and back at 2 it reads "4.00".
  FDecimals = clamped;
  SetValue(v);
}

double TFnpNumericEdit::Value() const {
  long double v = 0;
  if (!SysUtils::TryStrToFloat(FText, v)) return 0;
  return static_cast<double>(v);
}

void TFnpNumericEdit::SetValue(double AValue) { SetText(SysUtils::FormatFloat(FormatMask(), AValue)); }

int32_t TFnpNumericEdit::AsInteger() const { return static_cast<int32_t>(std::trunc(Value())); }

System::Currency TFnpNumericEdit::AsCurrency() const {
  return System::Currency::FromScaled(SysUtils::Round(static_cast<long double>(Value()) * 10000.0L));
}

void TFnpNumericEdit::SetAsCurrency(System::Currency AValue) { SetValue(static_cast<double>(AValue.Value())); }

bool TFnpNumericEdit::OutOfRange() const {
  // Equal limits switch the check off, whatever their value. Otherwise both limits belong to the
  // range: with 1..10, 0.5 and 11 are outside, 1 and 10 are not.
  if (FMinValue == FMaxValue) return false;
  const double v = Value();
  return v < FMinValue || v > FMaxValue;
}

void TFnpNumericEdit::DoExit() {
  if (OutOfRange()) OnInvalidEntry(this);
  inherited::DoExit();
}

// ---------------------------------------------------------------------------------------
// Editing

void TFnpNumericEdit::Edited(const std::string& Text, int32_t Caret) {
  // The caret is set after FText and before TextEdited, so the notification finds both in their
  // new state. Typing "0" at the start of "0.00" moves the caret to 1 but leaves the text equal,
  // so TextEdited is not called.
  const std::string old = FText;
  FText = Text;
  SetCaretInternal(Caret, Caret);
  KeepCaretAfterSign();
  if (FText != old) TextEdited(old);
}

void TFnpNumericEdit::KeepCaretAfterSign() {
  if (SelLength() == 0 && CaretPosition() == 0 && FText.find('-') != std::string::npos) SetCaretInternal(1, 1);
}

void TFnpNumericEdit::DeleteOne(bool Backward) {
  const int32_t len = static_cast<int32_t>(FText.size());
  const int32_t caret = CaretPosition();
  const int32_t P = Backward ? caret : caret + 1;  // 1-based position of the character
  if (P < 1 || P > len) return;
  // The separator's 1-based position: in "5.27" with 2 decimals it is 4 - 2 = 2. Without decimals
  // it lies one past the end, so that the whole text counts as the integer part.
  const int32_t sepP = FDecimals > 0 ? len - FDecimals : len + 1;
  std::string s = FText;
  if (P > sepP) {
    // In the fraction: the fraction shifts left and keeps its length.
    s.erase(static_cast<std::size_t>(P - 1), 1);
    s += '0';
    Edited(s, P - 1);
    return;
  }
  // The separator stays and the caret steps over it: in "5.20" Backspace goes from 2 to 1, Delete
  // from 1 to 2.
  if (P == sepP) {
    SetCaretInternal(Backward ? sepP - 1 : sepP, Backward ? sepP - 1 : sepP);
    return;
  }
  const bool negative = !s.empty() && s[0] == '-';
  const int32_t intDigits = (sepP - 1) - (negative ? 1 : 0);
  // The digit test lets the sign through to the plain erase below: in "-7.50", P = 2 gives "-0.50"
  // with the caret at 1, while P = 1 removes the "-".
  if (intDigits == 1 && IsDigit(s[static_cast<std::size_t>(P - 1)])) {
    // The only digit of the integer part: "0" keeps the text a number.
    const std::string rest = s.substr(static_cast<std::size_t>(P));
    Edited((negative ? "-0" : "0") + rest, 1);
    return;
  }
  s.erase(static_cast<std::size_t>(P - 1), 1);
  Edited(s, P - 1);
}

void TFnpNumericEdit::DeleteSelection() {
  const int32_t n = SelLength();
  if (n == 0) return;
  // Length and end are read before SetCaretInternal drops the selection. With "5.20" fully
  // selected, the four steps give "5.20", "5.00", a move over the separator, and "0.00" with the
  // caret at 1, where the next digit replaces the zero.
  const int32_t end = SelStart() + n;
  SetCaretInternal(end, end);
  for (int32_t i = 0; i < n; ++i) DeleteOne(true);
}

void TFnpNumericEdit::TypeChar(char Key) {
  const char sep = Separator();
  const int32_t len = static_cast<int32_t>(FText.size());
  int32_t caret = CaretPosition();
  if (Key == VK_BACK) {
    DeleteOne(true);
    return;
  }
  if (Key == sep) {
    if (FDecimals == 0) return;
    SetCaretInternal(len - FDecimals, len - FDecimals);
    return;
  }
  if (Key == '-') {
    if (FText.find('-') != std::string::npos)
      Edited(FText.substr(1), std::max(0, caret - 1));
    else
      Edited("-" + FText, caret + 1);
    return;
  }
  if (!IsDigit(Key)) return;
  if (FDecimals > 0 && caret == len) return;
  if (caret == 0 && !FText.empty() && FText[0] == '-') caret = 1;
  std::string s = FText;
  // A leading zero (position 1, or 2 after the sign) is replaced while the caret is at it
  // or before it.
  const int32_t zeroP = (!s.empty() && s[0] == '-') ? 2 : 1;
  if (static_cast<int32_t>(s.size()) >= zeroP && s[static_cast<std::size_t>(zeroP - 1)] == '0' && caret <= zeroP) {
    s[static_cast<std::size_t>(zeroP - 1)] = Key;
    Edited(s, zeroP);
    return;
  }
  // len - FDecimals - 1 is the place just before the separator, where a digit is inserted: "3"
  // typed at 1 in "5.20" gives "53.20". Elsewhere the next character is overwritten, which
  // therefore cannot be the separator.
  if (FDecimals > 0 && caret != len - FDecimals - 1) {
    s[static_cast<std::size_t>(caret)] = Key;  // overwrite the next character
  } else {
    s.insert(static_cast<std::size_t>(caret), 1, Key);
  }
  Edited(s, caret + 1);
}

void TFnpNumericEdit::EditChar(char& Key) {
  if (ReadOnly()) {
    if (Key == 3) inherited::EditChar(Key);  // Ctrl+C copies
    Key = 0;
    return;
  }
  switch (Key) {
    case 3: inherited::EditChar(Key); return;  // Ctrl+C
    case 22: Paste(); return;                  // Ctrl+V
    case 24: Cut(); return;                    // Ctrl+X
    default: break;
  }
  if (Key == Separator())
    SetCaretInternal(CaretPosition(), CaretPosition());  // the separator only drops the selection
  else if (SelLength() > 0) {
    DeleteSelection();
    // Deleting the selection was Backspace's whole job; going on would take one more character.
    if (Key == VK_BACK) return;
  }
  TypeChar(Key);
  KeepCaretAfterSign();
}

void TFnpNumericEdit::EditKeyDown(uint16_t& Key, TShiftState Shift) {
  // AltGr arrives as Ctrl+Alt on Windows, so a key with Alt held is not taken for a shortcut.
  const bool ctrl = Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
  if (ctrl && (Key == 'V' || Key == 'X')) {
    if (!ReadOnly()) Key == 'V' ? Paste() : Cut();
    Key = 0;
    return;
  }
  if ((Key == VK_INSERT && Shift.Contains(ssShift)) || (Key == VK_DELETE && Shift.Contains(ssShift))) {
    if (!ReadOnly()) Key == VK_INSERT ? Paste() : Cut();
    Key = 0;
    return;
  }
  // Comes after the Shift+Delete test, or that shortcut would delete without copying.
  if (Key == VK_DELETE) {
    if (!ReadOnly()) {
      if (SelLength() > 0)
        DeleteSelection();
      else
        DeleteOne(false);
      KeepCaretAfterSign();
    }
    Key = 0;
    return;
  }
  inherited::EditKeyDown(Key, Shift);
  KeepCaretAfterSign();
}

void TFnpNumericEdit::Cut() {
  if (ReadOnly() || SelLength() == 0) return;
  CopyToClipboard();
  DeleteSelection();
}

void TFnpNumericEdit::Paste() {
  if (ReadOnly() || !Clipbrd::Clipboard()->HasFormat(Clipbrd::CF_TEXT)) return;
  const std::string text = Clipbrd::Clipboard()->AsText();
  DeleteSelection();
  // Fraction digits beyond the last place are dropped, not rounded: with two decimals, "1.239"
  // pasted over the whole text gives "1.23".
  for (char c : text) TypeChar(c);
  KeepCaretAfterSign();
}

void TFnpNumericEdit::Dispatch(TMessage& Msg) {
  switch (Msg.Msg) {
    case Messages::WM_PASTE: Paste(); return;
    case Messages::WM_CUT: Cut(); return;
    case Messages::WM_CLEAR: DeleteSelection(); return;
    default: break;
  }
  inherited::Dispatch(Msg);
}

void Register() { Classes::RegisterComponents("Samples", {TFnpNumericEdit::StaticClass()}); }

}  // namespace vexa::FnpNumericEdit
