// PBBinHexEdit: formatting, reading and the key filter of the binary/hex edit.
#include "vexalib/controls/PBBinHexEdit.h"

#include <cctype>

#include "vexalib/controls/internal/EnterKey.h"
#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::PBBinHexEdit {

using namespace vexa::Controls;

// Hex digits are filled from the right: step i takes nibble i and writes it at index 8 - i, so
// index 0 keeps the "$". For 10 the first step puts "A" at index 8 and the rest stay 0, giving
// "$0000000A".
std::string FormatValue(int32_t V, TBaseFormat AFormat) {
  // The unsigned copy makes the right shifts below bring in zeros. With a negative signed value
  // the binary loop would keep shifting in ones and never reach 0.
  const uint32_t u = static_cast<uint32_t>(V);
  switch (AFormat) {
    case Number: return std::to_string(V);
    case HexaDecimal: {
      static const char digits[] = "0123456789ABCDEF";
      std::string s = "$00000000";
      for (int i = 0; i < 8; ++i) s[static_cast<std::size_t>(8 - i)] = digits[(u >> (4 * i)) & 0xF];
      return s;
    }
    case Binary: {
      // The loop below emits nothing for 0, so the single "0" has to be made here.
      if (u == 0) return "0";
      std::string s;
      for (uint32_t bits = u; bits != 0; bits >>= 1) s.insert(s.begin(), (bits & 1) ? '1' : '0');
      return s;
    }
  }
  return std::to_string(V);
}

// The whole text is checked before a bit is read, so "102" gives 0 and not a partial value. "101"
// sets bits 0 and 2, which is 5.
int32_t BinToInt(const std::string& S) {
  if (S.empty()) return 0;
  for (char c : S)
    if (c != '0' && c != '1') return 0;
  uint32_t v = 0;
  const std::size_t n = S.size();
  // Reading from the right end keeps leading zeros harmless. The bound of 32 also keeps the shift
  // below the width of the type.
  for (std::size_t i = 0; i < n && i < 32; ++i)
    if (S[n - 1 - i] == '1') v |= uint32_t(1) << i;  // the 32nd digit is the sign bit, -2^31
  return static_cast<int32_t>(v);
}

namespace {

// The cast matters because isxdigit is undefined for a negative char, which a byte above 127 can
// be.
bool IsHexDigit(char C) { return std::isxdigit(static_cast<unsigned char>(C)) != 0; }

// The decimal text T as a number within the 32-bit range.
bool FitsInt32(const std::string& T) {
  // Parsing in 64 bits lets a text such as "2147483648" be read and then refused by the
  // comparison, instead of failing to fit the variable.
  int64_t v = 0;
  if (!SysUtils::TryStrToInt64(T, v)) return false;
  return v >= INT32_MIN && v <= INT32_MAX;
}

}  // namespace

TPBBinHexEdit::TPBBinHexEdit(Classes::TComponent* AOwner) : TCustomEdit(AOwner) {
  SetWidth(100);
  SetAlignment(StdCtrls::taCenter);
  SetTabStop(true);
  // FBaseFormat already holds its initial HexaDecimal here, so the edit starts as "$00000000".
  SetText(FormatValue(0, FBaseFormat));
}

int32_t TPBBinHexEdit::AsInteger() const {
  if (FBaseFormat == Binary) return BinToInt(FText);
  return SysUtils::StrToInt(FText);
}

// The text is set before the check, so an OnInvalidEntry handler already sees the new value in the
// edit. With both limits 0 no range counts as set and nothing is reported.
void TPBBinHexEdit::SetAsInteger(int32_t Value) {
  SetText(FormatValue(Value, FBaseFormat));
  if (IsDesigning() && (FMinValue != 0 || FMaxValue != 0) && OutOfRange(Value)) ReportOutOfRange();
}

void TPBBinHexEdit::SetAsHex(const std::string& Value) { SetAsInteger(SysUtils::StrToInt(Value)); }

// The value must be read before FBaseFormat changes, because AsInteger chooses its parser by that
// field: "$0000000A" read as Binary would give 0. If the read throws, both base and text stay as
// they were.
void TPBBinHexEdit::SetBaseFormat(TBaseFormat Value) {
  if (Value == FBaseFormat) return;
  const int32_t v = AsInteger();
  FBaseFormat = Value;
  SetText(FormatValue(v, FBaseFormat));
}

// Outside loading the order of the two setters matters. From 0 and 0, a range of 10 to 20 needs
// MaxValue first, since a minimum of 10 is refused while the maximum is still 0; a range below
// zero needs MinValue first.
void TPBBinHexEdit::SetMinValue(int32_t Value) {
  if (!IsLoading() && Value > FMaxValue) return;
  FMinValue = Value;
}

void TPBBinHexEdit::SetMaxValue(int32_t Value) {
  if (!IsLoading() && Value < FMinValue) return;
  FMaxValue = Value;
}

void TPBBinHexEdit::Loaded() {
  inherited::Loaded();
  // The limits were taken as they came; a pair stored the wrong way round keeps the minimum.
  if (FMaxValue < FMinValue) FMaxValue = FMinValue;
}

void TPBBinHexEdit::ReportOutOfRange() {
  if (OnInvalidEntry.Assigned())
    OnInvalidEntry(this);
  else
    Interaction::MessageBox("Value out of range!", "Invalid Entry", Interaction::MB_OK | Interaction::MB_ICONWARNING);
}

// Text that SetText left unreadable is skipped without a report. A report does not hold the focus
// back, as the inherited exit still follows it.
void TPBBinHexEdit::DoExit() {
  if (FMinValue != 0 && FMaxValue != 0) {
    int32_t v = 0;
    bool number = true;
    try {
      v = AsInteger();
    } catch (const SysUtils::EConvertError&) {
      number = false;
    }
    if (number && OutOfRange(v)) ReportOutOfRange();
  }
  inherited::DoExit();
}

// ---------------------------------------------------------------------------------------
// Keys

void TPBBinHexEdit::Edited(const std::string& Text, int32_t Caret) {
  // The old text is kept so that TextEdited runs only on a real change, and only after both text
  // and caret are in place.
  const std::string old = FText;
  FText = Text;
  SetCaretInternal(Caret, Caret);
  if (FText != old) TextEdited(old);
}

// The digit ends up selected so that the next typed digit replaces it: "$0" followed by 1 becomes
// "$1", not "$01". There is no ReadOnly check here; callers make it first.
void TPBBinHexEdit::ResetToZero() {
  Edited(FBaseFormat == HexaDecimal ? "$0" : "0", 0);
  const int32_t n = static_cast<int32_t>(FText.size());
  Select(n - 1, n);
}

// Returns false when nothing was deleted: read-only, backspace at the start, or delete at the end.
// Backspace without a selection steps start back by one, so with the caret at 3 it erases index 2
// and leaves the caret at 2.
bool TPBBinHexEdit::DeleteText(bool Backward) {
  if (ReadOnly()) return false;
  int32_t start = SelStart();
  int32_t n = SelLength();
  // In hex a deletion that takes the "$" starts again from "$0".
  if (FBaseFormat == HexaDecimal && n > 0 && start == 0) {
    ResetToZero();
    return true;
  }
  if (n == 0) {
    if (Backward) {
      if (start == 0) return false;
      --start;
    } else if (start >= static_cast<int32_t>(FText.size())) {
      return false;
    }
    n = 1;
  }
  std::string t = FText;
  t.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(n));
  // A deletion never leaves a text without a digit: "" "-" "$" get their "0", selected.
  if (t.empty() || t == "-" || t == "$") {
    t += '0';
    Edited(t, 0);
    Select(static_cast<int32_t>(t.size()) - 1, static_cast<int32_t>(t.size()));
    return true;
  }
  Edited(t, start);
  return true;
}

void TPBBinHexEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Enter is consumed here: the return keeps it from the inherited handler, and the zero tells the
  // caller it was used. With Ctrl or Alt it passes on as an ordinary key.
  if (Key == VK_RETURN && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    EnterKey::ClickDefaultButtons(this);
    Key = 0;
    return;
  }
  inherited::KeyDown(Key, Shift);
}

void TPBBinHexEdit::EditKeyDown(uint16_t& Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
  if (ctrl && Key == 'V') {
    Paste();
    Key = 0;
    return;
  }
  if (Key == VK_INSERT && Shift.Contains(ssShift)) {
    Paste();
    Key = 0;
    return;
  }
  if (Key == VK_DELETE && !Shift.Contains(ssShift)) {
    if (!ReadOnly()) {
      const bool whole = SelLength() > 0 && SelLength() == static_cast<int32_t>(FText.size());
      // With the caret before the "$" and no selection, DeleteText would erase the "$" alone and
      // leave bare digits, so this case restarts from "$0".
      const bool atStart = SelLength() == 0 && CaretPosition() == 0 && !FText.empty() && FText[0] == '$';
      if (whole || atStart)
        ResetToZero();
      else
        DeleteText(false);
    }
    Key = 0;
    return;
  }
  inherited::EditKeyDown(Key, Shift);
}

void TPBBinHexEdit::EditChar(char& Key) {
  switch (Key) {
    case 3: inherited::EditChar(Key); return;   // Ctrl+C always copies
    case 24: inherited::EditChar(Key); return;  // Ctrl+X
    case 22: Paste(); return;                   // Ctrl+V
    default: break;
  }
  // TypeChar does not test ReadOnly itself, so this check and the one in Paste must come before
  // it.
  if (ReadOnly()) return;
  TypeChar(Key);
}

void TPBBinHexEdit::TypeChar(char Key) {
  const int32_t len = static_cast<int32_t>(FText.size());
  const int32_t selLen = SelLength();
  if (Key == VK_BACK) {
    const bool whole = selLen > 0 && selLen == len;
    // A caret of 1 counts as the start too, since backspace there would take the "$".
    const bool atStart = selLen == 0 && CaretPosition() <= 1 && !FText.empty() && FText[0] == '$';
    if (whole || atStart)
      ResetToZero();
    else
      DeleteText(true);
    return;
  }
  switch (FBaseFormat) {
    case HexaDecimal: {
      if (Key == '$') {
        ResetToZero();
        return;
      }
      // Selected characters are about to be replaced, so they don't count towards the nine: a full
      // "$0000000A" with one digit selected still accepts a digit.
      if (!IsHexDigit(Key) || len - selLen >= 9) return;
      // The caret stays after the "$".
      if (SelStart() == 0) Select(1, std::max(1, SelStart() + selLen));
      InsertText(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(Key)))));
      return;
    }
    case Binary:
      if ((Key == '0' || Key == '1') && len - selLen <= 31) InsertText(std::string(1, Key));
      return;
    case Number: {
      const bool negative = !FText.empty() && FText[0] == '-';
      if (Key == '-') {
        const int32_t caret = CaretPosition();
        if (negative)
          Edited(FText.substr(1), std::max(0, caret - 1));
        else
          Edited("-" + FText, caret + 1);
        return;
      }
      // The digit is tried on a copy, and the edit changes only if the result fits. "214748364"
      // plus 8 is refused, while "-214748364" plus 8 reaches the lowest value and is accepted.
      if (Key < '0' || Key > '9') return;
      int32_t start = SelStart();
      int32_t n = selLen;
      if (negative && start == 0) {  // the caret stays after a leading "-"
        start = 1;
        n = std::max(0, n - 1);
      }
      std::string t = FText;
      t.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(n), 1, Key);
      const std::size_t limit = (!t.empty() && t[0] == '-') ? 11 : 10;
      if (t.size() > limit || !FitsInt32(t)) return;
      Edited(t, start + 1);
      return;
    }
  }
}

void TPBBinHexEdit::Paste() {
  if (ReadOnly() || !Clipbrd::Clipboard()->HasFormat(Clipbrd::CF_TEXT)) return;
  const std::string text = Clipbrd::Clipboard()->AsText();
  // Deleting a full selection leaves a selected "0", which the first accepted character then
  // replaces. Refused characters are dropped one by one, and the rest of the text still goes in.
  if (SelLength() > 0) DeleteText(false);
  for (char c : text) TypeChar(c);
}

void TPBBinHexEdit::Dispatch(TMessage& Msg) {
  if (Msg.Msg == Messages::WM_PASTE) {
    Paste();
    return;
  }
  // The focus state is taken before the inherited call, because that call is what moves the focus.
  // Selecting comes after it, so that the press's own caret placement doesn't undo it.
  const bool entering = Msg.Msg == Messages::WM_LBUTTONDOWN && !Focused();
  inherited::Dispatch(Msg);
  if (entering && Focused() && AutoSelect()) SelectAll();
}

void Register() { Classes::RegisterComponents("PB", {TPBBinHexEdit::StaticClass()}); }

}  // namespace vexa::PBBinHexEdit
