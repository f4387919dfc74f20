// Mask: the masked edit, whose text follows an edit mask.
//
// An edit mask has up to three fields separated by ';': the mask, a save-literals flag
// ("0": Text leaves the literal characters out; anything else or no field: Text keeps
// them) and the blank character shown in empty positions ('_' when not given). Mask
// characters: L letter, A letter or digit, C any character, 0 digit (all required); l, a,
// c, 9 their optional forms; # digit or sign (optional); > upper case and < lower case
// from there on, <> no case change; \ takes the next character as a literal; : and / are
// the time and date separators of the format settings; _ is a literal blank; ! is accepted
// and changes nothing. Every other character is a literal.
//
// EditText holds every position (literals in place, empty positions as the blank
// character); Text is EditText with empty positions as blanks and, unless literals are
// saved, without the literals. Typing overwrites the next input position (skipping
// literals; typing a literal moves past it) and refuses characters the position does not
// take; Backspace and Delete blank positions and never move the rest. An edit without a
// mask is a plain edit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::Mask {

// Raised by ValidateEdit: "Invalid input value".
VX_EXCEPTION(EDBEditError, SysUtils::Exception);

constexpr char DefaultBlank = '_';
constexpr char MaskNoSave = '0';

// Value laid into EditMask's positions as a masked edit takes a Text, the literals in
// place and empty positions as blanks: FormatMaskText("!(999)000-0000;0;_", "5551234567")
// is "(555)123-4567".
std::string FormatMaskText(const std::string& EditMask, const std::string& Value);

class TCustomMaskEdit : public StdCtrls::TCustomEdit {
  VX_CLASS(TCustomMaskEdit, StdCtrls::TCustomEdit);

 public:
  const std::string& EditMask() const noexcept { return FEditMask; }
  // Lays the current text into the new mask.
  void SetEditMask(const std::string& Value);
  bool IsMasked() const noexcept { return !FPositions.empty(); }
  // The text with literals and blank characters (the plain text without a mask).
  std::string EditText() const { return FText; }
  void SetEditText(const std::string& Value);
  bool SaveLiterals() const noexcept { return FSaveLiterals; }
  char BlankChar() const noexcept { return FBlank; }
  // Raises EDBEditError when a required position is empty, with the caret put there.
  virtual void ValidateEdit();

 protected:
  explicit TCustomMaskEdit(Classes::TComponent* AOwner);
  std::string GetText() const override;
  void TextChanged() override;
  bool IsValidChar(char Key) const override;
  bool InsertText(const std::string& S) override;
  bool DeleteText(bool Backward) override;
  // Escape gives back the text the edit had when it was entered.
  void EditKeyDown(uint16_t& Key, Controls::TShiftState Shift) override;
  void DoEnter() override;
  // Leaving a changed edit validates it; an invalid one keeps the focus and raises.
  void DoExit() override;

 private:
  struct TPosition {
    bool Literal = false;
    char Ch = 0;    // the literal, or the mask character of an input position
    int Case = 0;   // input positions: 0 as typed, 1 upper, 2 lower
  };
  struct TParsed {
    std::vector<TPosition> Positions;
    bool SaveLiterals = true;
    char Blank = DefaultBlank;
  };
  friend std::string FormatMaskText(const std::string& EditMask, const std::string& Value);
  static TParsed Parse(const std::string& AMask);
  static std::string Layout(const TParsed& AMask, const std::string& Value);
  static bool Accepts(const TPosition& P, char& Ch);
  bool IsLiteral(int32_t Pos) const;

  std::string FEditMask;
  std::vector<TPosition> FPositions;
  bool FSaveLiterals = true;
  char FBlank = DefaultBlank;
  std::string FEnterText;
  bool FRefocusing = false;
};

class TMaskEdit : public TCustomMaskEdit {
  VX_CLASS(TMaskEdit, TCustomMaskEdit);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TMaskEdit>& p) {
    p.Prop<&TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect>("AutoSelect");
    p.Prop<&TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize>("AutoSize");
    p.Prop<&TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle>("BorderStyle");
    p.Prop<&TCustomEdit::CharCase, &TCustomEdit::SetCharCase>("CharCase");
    p.Prop<&TCustomMaskEdit::EditMask, &TCustomMaskEdit::SetEditMask>("EditMask");
    p.Prop<&TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength>("MaxLength");
    p.Prop<&TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar>("PasswordChar");
    p.Prop<&TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly>("ReadOnly");
    p.Prop<&Controls::TControl::Text, &Controls::TControl::SetText>("Text");
    p.Prop<&TCustomEdit::OnChange>("OnChange");
  }

 protected:
  using TCustomMaskEdit::TCustomMaskEdit;
};

}  // namespace vexa::Mask
