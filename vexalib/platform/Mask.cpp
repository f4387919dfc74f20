#include "vexalib/platform/Mask.h"

#include <algorithm>
#include <cctype>

using namespace vexa::Controls;

namespace vexa::Mask {

namespace {

bool IsLetter(char Ch) { return std::isalpha(static_cast<unsigned char>(Ch)) || (Ch & 0x80); }
bool IsDigit(char Ch) { return std::isdigit(static_cast<unsigned char>(Ch)) != 0; }

}  // namespace

TCustomMaskEdit::TParsed TCustomMaskEdit::Parse(const std::string& AMask) {
  // The fields: the mask, then the save-literals flag and the blank character.
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < AMask.size(); ++i) {
    if (AMask[i] == '\\' && i + 1 < AMask.size()) {
      fields.back() += AMask.substr(i, 2);
      ++i;
    } else if (AMask[i] == ';' && fields.size() < 3) {
      fields.emplace_back();
    } else {
      fields.back() += AMask[i];
    }
  }
  TParsed out;
  if (fields.size() > 1 && !fields[1].empty()) out.SaveLiterals = fields[1][0] != MaskNoSave;
  if (fields.size() > 2 && !fields[2].empty()) out.Blank = fields[2][0];
  const std::string& m = fields[0];
  int casing = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const char c = m[i];
    TPosition p;
    switch (c) {
      case '!': continue;
      case '>':
        if (i + 1 < m.size() && m[i + 1] == '<') {
          casing = 0;
          ++i;
        } else {
          casing = 1;
        }
        continue;
      case '<':
        if (i + 1 < m.size() && m[i + 1] == '>') {
          casing = 0;
          ++i;
        } else {
          casing = 2;
        }
        continue;
      case '\\':
        if (i + 1 >= m.size()) continue;
        p.Literal = true;
        p.Ch = m[++i];
        break;
      case 'L':
      case 'l':
      case 'A':
      case 'a':
      case 'C':
      case 'c':
      case '0':
      case '9':
      case '#':
        p.Ch = c;
        p.Case = casing;
        break;
      case ':':
        p.Literal = true;
        p.Ch = SysUtils::FormatSettings.TimeSeparator;
        break;
      case '/':
        p.Literal = true;
        p.Ch = SysUtils::FormatSettings.DateSeparator;
        break;
      case '_':
        p.Literal = true;
        p.Ch = ' ';
        break;
      default:
        p.Literal = true;
        p.Ch = c;
        break;
    }
    out.Positions.push_back(p);
  }
  return out;
}

bool TCustomMaskEdit::Accepts(const TPosition& P, char& Ch) {
  bool ok;
  switch (P.Ch) {
    case 'L':
    case 'l': ok = IsLetter(Ch); break;
    case 'A':
    case 'a': ok = IsLetter(Ch) || IsDigit(Ch); break;
    case 'C':
    case 'c': ok = static_cast<unsigned char>(Ch) >= 32; break;
    case '0':
    case '9': ok = IsDigit(Ch); break;
    case '#': ok = IsDigit(Ch) || Ch == '+' || Ch == '-'; break;
    default: ok = false; break;
  }
  if (ok && P.Case == 1) Ch = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
  if (ok && P.Case == 2) Ch = static_cast<char>(std::tolower(static_cast<unsigned char>(Ch)));
  return ok;
}

std::string TCustomMaskEdit::Layout(const TParsed& AMask, const std::string& Value) {
  std::string out;
  out.reserve(AMask.Positions.size());
  std::size_t j = 0;
  for (const TPosition& p : AMask.Positions) {
    if (p.Literal) {
      // A value given with its literals has them in place; one without them has not.
      if (j < Value.size() && Value[j] == p.Ch) ++j;
      out += p.Ch;
      continue;
    }
    char c = j < Value.size() ? Value[j++] : AMask.Blank;
    out += c != ' ' && c != AMask.Blank && Accepts(p, c) ? c : AMask.Blank;
  }
  return out;
}

std::string FormatMaskText(const std::string& EditMask, const std::string& Value) {
  const TCustomMaskEdit::TParsed mask = TCustomMaskEdit::Parse(EditMask);
  std::string text = TCustomMaskEdit::Layout(mask, Value);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!mask.Positions[i].Literal && text[i] == mask.Blank) text[i] = ' ';
  return text;
}

TCustomMaskEdit::TCustomMaskEdit(Classes::TComponent* AOwner) : TCustomEdit(AOwner) {}

bool TCustomMaskEdit::IsLiteral(int32_t Pos) const {
  return Pos >= 0 && Pos < static_cast<int32_t>(FPositions.size()) && FPositions[static_cast<std::size_t>(Pos)].Literal;
}

void TCustomMaskEdit::SetEditMask(const std::string& Value) {
  if (Value == FEditMask) return;
  const std::string text = GetText();
  FEditMask = Value;
  TParsed parsed = Parse(Value);
  FPositions = std::move(parsed.Positions);
  FSaveLiterals = parsed.SaveLiterals;
  FBlank = parsed.Blank;
  FText = IsMasked() ? Layout(TParsed{FPositions, FSaveLiterals, FBlank}, text) : text;
  SetCaretInternal(0, 0);
}

std::string TCustomMaskEdit::GetText() const {
  if (!IsMasked()) return FText;
  std::string out;
  for (std::size_t i = 0; i < FPositions.size() && i < FText.size(); ++i) {
    if (FPositions[i].Literal) {
      if (FSaveLiterals) out += FText[i];
    } else {
      out += FText[i] == FBlank ? ' ' : FText[i];
    }
  }
  return out;
}

void TCustomMaskEdit::TextChanged() {
  if (IsMasked()) FText = Layout(TParsed{FPositions, FSaveLiterals, FBlank}, FText);
  inherited::TextChanged();
}

void TCustomMaskEdit::SetEditText(const std::string& Value) {
  if (!IsMasked()) {
    SetText(Value);
    return;
  }
  const std::string laid = Layout(TParsed{FPositions, FSaveLiterals, FBlank}, Value);
  if (laid == FText) return;
  FText = laid;
  SetCaretInternal(0, 0);
  Change();
}

bool TCustomMaskEdit::IsValidChar(char Key) const {
  return IsMasked() ? static_cast<unsigned char>(Key) >= 32 : inherited::IsValidChar(Key);
}

bool TCustomMaskEdit::InsertText(const std::string& S) {
  if (!IsMasked()) return inherited::InsertText(S);
  if (ReadOnly()) return false;
  const std::string old = FText;
  const int32_t n = static_cast<int32_t>(FText.size());
  int32_t caret = SelStart();
  for (int32_t i = caret; i < caret + SelLength(); ++i)
    if (!IsLiteral(i)) FText[static_cast<std::size_t>(i)] = FBlank;
  for (char c : S) {
    int32_t p = caret;
    bool literal = false;
    while (p < n && IsLiteral(p)) {
      if (FText[static_cast<std::size_t>(p)] == c) {
        literal = true;
        break;
      }
      ++p;
    }
    if (literal) {
      caret = p + 1;
      continue;
    }
    if (p >= n) break;
    char ch = c;
    if (!Accepts(FPositions[static_cast<std::size_t>(p)], ch)) continue;
    FText[static_cast<std::size_t>(p)] = ch;
    caret = p + 1;
  }
  while (caret < n && IsLiteral(caret)) ++caret;
  SetCaretInternal(caret, caret);
  if (FText == old) return false;
  TextEdited(old);
  return true;
}

bool TCustomMaskEdit::DeleteText(bool Backward) {
  if (!IsMasked()) return inherited::DeleteText(Backward);
  if (ReadOnly()) return false;
  const std::string old = FText;
  const int32_t n = static_cast<int32_t>(FText.size());
  int32_t caret = SelStart();
  if (SelLength() > 0) {
    for (int32_t i = caret; i < caret + SelLength(); ++i)
      if (!IsLiteral(i)) FText[static_cast<std::size_t>(i)] = FBlank;
  } else if (Backward) {
    int32_t p = caret - 1;
    while (p >= 0 && IsLiteral(p)) --p;
    if (p < 0) return false;
    FText[static_cast<std::size_t>(p)] = FBlank;
    caret = p;
  } else {
    int32_t p = caret;
    while (p < n && IsLiteral(p)) ++p;
    if (p >= n) return false;
    FText[static_cast<std::size_t>(p)] = FBlank;
    caret = p;
  }
  SetCaretInternal(caret, caret);
  if (FText == old) return false;
  TextEdited(old);
  return true;
}

void TCustomMaskEdit::ValidateEdit() {
  if (!IsMasked()) return;
  for (std::size_t i = 0; i < FPositions.size() && i < FText.size(); ++i) {
    const char m = FPositions[i].Ch;
    const bool required = !FPositions[i].Literal && (m == 'L' || m == 'A' || m == 'C' || m == '0');
    if (required && FText[i] == FBlank) {
      SetCaretInternal(static_cast<int32_t>(i), static_cast<int32_t>(i));
      throw EDBEditError("Invalid input value");
    }
  }
}

void TCustomMaskEdit::EditKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && IsMasked() && Modified()) {
    FText = FEnterText;
    SetModified(false);
    SetCaretInternal(0, 0);
    Change();
    Key = 0;
    return;
  }
  inherited::EditKeyDown(Key, Shift);
}

void TCustomMaskEdit::DoEnter() {
  if (!FRefocusing) FEnterText = FText;
  inherited::DoEnter();
}

void TCustomMaskEdit::DoExit() {
  if (IsMasked() && Modified()) {
    try {
      ValidateEdit();
    } catch (...) {
      // Back to the edit, with the caret where the input is missing.
      const int32_t at = CaretPosition();
      FRefocusing = true;
      try {
        if (CanFocus()) SetFocus();
      } catch (...) {
        FRefocusing = false;
        throw;
      }
      FRefocusing = false;
      SetCaretInternal(at, at);
      throw;
    }
  }
  inherited::DoExit();
}

}  // namespace vexa::Mask
