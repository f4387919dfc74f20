// StdCtrlsEdit: TCustomEdit, the one-line edit: text, caret and selection, undo, the
// clipboard, keys and mouse, and its painting.
#include "vexalib/platform/StdCtrls.h"

#include <algorithm>
#include <cstdlib>

#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/internal/StdCtrlsParts.h"

using namespace vexa::System;
using namespace vexa::Controls;
using namespace vexa::Graphics;
using namespace vexa::Messages;

namespace vexa::StdCtrls {

using namespace Parts;

namespace {

// Holds the text as one string with an anchor and a caret, edits it and draws it. Typing, pasting
// and SetSelText go through InsertText, while Delete, Backspace and cutting go through DeleteText;
// both change FText in place and pass a real change to TextEdited, which stores the old text for
// undo and raises the change event. Replacing the whole text arrives at TextChanged instead, which
// resets caret, scroll and undo state. Paint settles the horizontal scroll, and PosFromX uses the
// same layout to turn a mouse position into a text position.
std::string ApplyCase(std::string S, TEditCharCase Case) {
  if (Case == ecUpperCase) return SysUtils::UpperCase(S);
  if (Case == ecLowerCase) return SysUtils::LowerCase(S);
  return S;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TCustomEdit

TCustomEdit::TCustomEdit(Classes::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  SetTabStop(true);
  SetCursor(crIBeam);
}

void TCustomEdit::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  Invalidate();
}

void TCustomEdit::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  AdjustHeight();
}

// Derives the height from the font, so font and border changes call it again. A text height of 13
// with a 3-D border gives 13 + 4 + 4 = 21. A multiline edit, or one still loading, keeps the
// height it has.
void TCustomEdit::AdjustHeight() {
  if (!FAutoSize || FMultiline || IsLoading()) return;
  int32_t border = FBorderStyle == Forms::bsNone ? 0 : (Ctl3D() ? 4 : 2);
  SetHeight(MeasureCanvas(this).TextHeight("Wg") + border + 4);
}

void TCustomEdit::SetHideSelection(bool Value) {
  if (FHideSelection == Value) return;
  FHideSelection = Value;
  Invalidate();
}

void TCustomEdit::SetPasswordChar(char Value) {
  if (FPasswordChar == Value) return;
  FPasswordChar = Value;
  Invalidate();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  if (Value != ecNormal) {
    std::string cased = ApplyCase(FText, Value);
    // Re-casing existing text counts as replacing it, so it goes through SetText, and text that
    // already has the right case is left alone.
    if (cased != FText) SetText(cased);
  }
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  AdjustHeight();
  Invalidate();
}

void TCustomEdit::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

// The caret may stand before the anchor, as after selecting leftwards: anchor 7 and caret 3 give a
// start of 3 and a length of 4.
int32_t TCustomEdit::SelStart() const noexcept { return std::min(FAnchor, FCaret); }

int32_t TCustomEdit::SelLength() const noexcept { return std::abs(FCaret - FAnchor); }

// Clamps both ends to 0..size. The substr, replace and erase calls elsewhere take their positions
// from these two fields and rely on that range.
void TCustomEdit::SetCaretInternal(int32_t Anchor, int32_t Caret) {
  const int32_t n = static_cast<int32_t>(FText.size());
  FAnchor = std::clamp(Anchor, 0, n);
  FCaret = std::clamp(Caret, 0, n);
  Invalidate();
}

void TCustomEdit::SetSelStart(int32_t Value) { SetCaretInternal(Value, Value); }

// Re-anchors at the left end, so a selection made leftwards ends up with its caret on the right. A
// negative length counts as 0.
void TCustomEdit::SetSelLength(int32_t Value) {
  const int32_t start = SelStart();
  SetCaretInternal(start, start + std::max(0, Value));
}

void TCustomEdit::Select(int32_t Anchor, int32_t Caret) { SetCaretInternal(Anchor, Caret); }

std::string TCustomEdit::SelText() const {
  return FText.substr(static_cast<std::size_t>(SelStart()), static_cast<std::size_t>(SelLength()));
}

void TCustomEdit::SetSelText(const std::string& Value) {
  // As typing does, but a read-only edit takes it too.
  struct TKeep {
    // The reference is bound to the live flag while Saved copies its value, so keep must be built
    // before FReadOnly is cleared below. The destructor puts the value back on the way out, also
    // when an OnChange handler throws.
    bool& Flag;
    bool Saved;
    ~TKeep() { Flag = Saved; }
  } keep{FReadOnly, FReadOnly};
  FReadOnly = false;
  InsertText(Value);
}

void TCustomEdit::SelectAll() { SetCaretInternal(0, static_cast<int32_t>(FText.size())); }

void TCustomEdit::ClearSelection() {
  if (SelLength() == 0) return;
  SetSelText("");
}

void TCustomEdit::Clear() { SetText(""); }

// Swaps the current text with the stored one, so a second Undo brings the undone edit back. It
// doesn't call TextEdited, which would overwrite FUndoText. The caret goes to the end because its
// earlier position isn't stored.
void TCustomEdit::Undo() {
  if (!FCanUndo) return;
  std::string current = FText;
  FText = FUndoText;
  FUndoText = std::move(current);
  FAnchor = FCaret = static_cast<int32_t>(FText.size());
  FModified = true;
  Invalidate();
  Change();
}

void TCustomEdit::CopyToClipboard() {
  // A password is never copied out.
  if (FPasswordChar || SelLength() == 0) return;
  Clipbrd::Clipboard()->SetAsText(SelText());
}

void TCustomEdit::CutToClipboard() {
  // Repeats the tests of CopyToClipboard, so that text which wouldn't be copied isn't deleted
  // either.
  if (FReadOnly || FPasswordChar || SelLength() == 0) return;
  CopyToClipboard();
  // The selection is known to be non-empty here, so DeleteText removes exactly that and its
  // direction argument has no effect.
  DeleteText(false);
}

void TCustomEdit::PasteFromClipboard() {
  if (FReadOnly || !Clipbrd::Clipboard()->HasFormat(Clipbrd::CF_TEXT)) return;
  std::string text = NormaliseLineEnds(Clipbrd::Clipboard()->AsText());
  // One line takes the first line only.
  if (!FMultiline) text = text.substr(0, text.find('\n'));
  InsertText(text);
}

TRect TCustomEdit::EditRect() const {
  // A rectangle set through SetEditRect overrides the computed one until an empty rectangle is
  // set.
  if (FHasEditRect) return FEditRect;
  TRect r = Rect(0, 0, Width(), Height());
  const int32_t border = FBorderStyle == Forms::bsNone ? 0 : (Ctl3D() ? 2 : 1);
  // One more pixel goes at the left and right than at the top and bottom. At 121 by 21 with a 3-D
  // border the result runs from 3 to 118 across and from 2 to 19 down.
  InflateRect(r, -border - 1, -border);
  return r;
}

void TCustomEdit::SetEditRect(const TRect& R) {
  FHasEditRect = !R.IsEmpty();
  FEditRect = R;
  Invalidate();
}

// Claims arrows and characters from dialog navigation; Tab isn't claimed, so it can still move the
// focus.
intptr_t TCustomEdit::DialogCode() const { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TCustomEdit::Dispatch(TMessage& Msg) {
  switch (Msg.Msg) {
    case WM_CUT: CutToClipboard(); return;
    case WM_COPY: CopyToClipboard(); return;
    case WM_PASTE: PasteFromClipboard(); return;
    case WM_CLEAR: ClearSelection(); return;
    default: break;
  }
  inherited::Dispatch(Msg);
}

void TCustomEdit::Change() {
  OnChange(this);
  SendCommand(this, EN_CHANGE);
}

// Runs when the text is replaced as a whole. The old caret, scroll and undo text belong to the
// previous contents, so they are reset before Change lets handlers look at the edit.
void TCustomEdit::TextChanged() {
  FAnchor = FCaret = 0;
  FScrollX = 0;
  FModified = false;
  FCanUndo = false;
  inherited::TextChanged();
  Change();
}

void TCustomEdit::FontChanged() {
  AdjustHeight();
  inherited::FontChanged();
}

// Shared end of InsertText and DeleteText, called with FText and the caret already updated. The
// undo and modified state is set before Change, so a handler sees the finished edit.
void TCustomEdit::TextEdited(const std::string& OldText) {
  FUndoText = OldText;
  FCanUndo = true;
  FModified = true;
  Invalidate();
  Change();
}

void TCustomEdit::DoEnter() {
  if (FAutoSelect && !FMultiline) SelectAll();
  Invalidate();
  inherited::DoEnter();
}

void TCustomEdit::DoExit() {
  FMouseSelecting = false;
  Invalidate();
  inherited::DoExit();
}

// The cast matters where char is signed: bytes from 128 up would otherwise be negative and be
// refused.
bool TCustomEdit::IsValidChar(char Key) const { return static_cast<unsigned char>(Key) >= 32 && Key != 127; }

// Replaces the selection, or inserts at the caret, and returns true if the text changed.
bool TCustomEdit::InsertText(const std::string& S) {
  if (FReadOnly) return false;
  std::string ins = ApplyCase(S, FCharCase);
  if (FMaxLength > 0) {
    // The selected text is about to go, so it doesn't count against the limit: a limit of 10 with
    // 8 characters, 3 of them selected, leaves room for 10 - (8 - 3) = 5. Text already over the
    // limit gives a negative room, which is taken as 0.
    const int32_t room = FMaxLength - (static_cast<int32_t>(FText.size()) - SelLength());
    if (room < static_cast<int32_t>(ins.size())) ins = ins.substr(0, static_cast<std::size_t>(std::max(0, room)));
  }
  if (ins.empty() && SelLength() == 0) return false;
  const std::string old = FText;
  const int32_t start = SelStart();
  FText.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(SelLength()), ins);
  FAnchor = FCaret = start + static_cast<int32_t>(ins.size());
  // Typing the same text over a selection collapses the selection but changes nothing, so undo and
  // the change event are left out.
  if (FText == old) {
    Invalidate();
    return false;
  }
  TextEdited(old);
  return true;
}

// Deletes the selection if there is one; otherwise one char, before the caret if Backward and
// after it if not. Returns false, with no change event, when there is nothing on that side.
bool TCustomEdit::DeleteText(bool Backward) {
  if (FReadOnly) return false;
  const std::string old = FText;
  int32_t start = SelStart();
  int32_t len = SelLength();
  if (len == 0) {
    if (Backward) {
      if (start == 0) return false;
      --start;
    } else if (start >= static_cast<int32_t>(FText.size())) {
      return false;
    }
    len = 1;
  }
  FText.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(len));
  FAnchor = FCaret = start;
  TextEdited(old);
  return true;
}

// The mask has one character per char of FText, so caret and selection positions fit both strings.
// Paint and PosFromX depend on that.
std::string TCustomEdit::DisplayText() const {
  return FPasswordChar ? std::string(FText.size(), FPasswordChar) : FText;
}

bool TCustomEdit::NavigateKey(uint16_t Key, TShiftState Shift) {
  if (!LineNavigate(FText, FAnchor, FCaret, Key, Shift, 0, static_cast<int32_t>(FText.size()))) return false;
  Invalidate();
  return true;
}

void TCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // A handler run by the inherited call can consume the key by setting it to 0.
  if (Key != 0) EditKeyDown(Key, Shift);
}

void TCustomEdit::EditKeyDown(uint16_t& Key, TShiftState Shift) {
  if (NavigateKey(Key, Shift)) {
    Key = 0;
    return;
  }
  // Alt is excluded because AltGr arrives as Ctrl+Alt on Windows, and characters typed with it
  // must not trigger these shortcuts.
  if (Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && !Shift.Contains(ssShift)) {
    switch (Key) {
      case 'A': SelectAll(); break;
      case 'C': CopyToClipboard(); break;
      case 'V': PasteFromClipboard(); break;
      case 'X': CutToClipboard(); break;
      case 'Z': Undo(); break;
      default: return;
    }
    Key = 0;
    return;
  }
  switch (Key) {
    case VK_DELETE:
      if (Shift.Contains(ssShift))
        CutToClipboard();
      else
        DeleteText(false);
      Key = 0;
      break;
    case VK_INSERT:
      if (Shift.Contains(ssCtrl)) {
        CopyToClipboard();
        Key = 0;
      } else if (Shift.Contains(ssShift)) {
        PasteFromClipboard();
        Key = 0;
      }
      break;
    default: break;
  }
}

void TCustomEdit::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  if (Key != 0) EditChar(Key);
}

void TCustomEdit::EditChar(char& Key) {
  switch (Key) {
    case VK_BACK: DeleteText(true); break;
    case 1: SelectAll(); break;        // Ctrl+A
    case 3: CopyToClipboard(); break;  // Ctrl+C
    case 22: PasteFromClipboard(); break;  // Ctrl+V
    case 24: CutToClipboard(); break;  // Ctrl+X
    case 26: Undo(); break;            // Ctrl+Z
    default:
      if (IsValidChar(Key)) InsertText(std::string(1, Key));
      break;
  }
}

// Repeats the layout of Paint; the two must change together, or clicks land beside the character
// drawn. Alignment applies when the text fits: a 40 pixel text centred in an area of 115 from 3
// starts at 3 + 75 / 2 = 40.
int32_t TCustomEdit::PosFromX(int32_t X) {
  TCanvas& c = MeasureCanvas(this);
  const TRect area = EditRect();
  const std::string shown = DisplayText();
  int32_t x0 = area.Left + 1 - FScrollX;
  const int32_t textW = WidthOf(c, shown);
  if (textW < area.Width() - 2) {
    if (FAlignment == taRightJustify) x0 = area.Right - 1 - textW;
    if (FAlignment == taCenter) x0 = area.Left + (area.Width() - textW) / 2;
  }
  return NearestPos(c, shown, X - x0);
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // A press focuses the edit (selecting all with AutoSelect), then puts the caret at the point.
  if (!Focused() && CanFocus()) SetFocus();
  if (!FMultiline) {
    const int32_t pos = PosFromX(X);
    // With Shift the anchor stays, so the press extends the selection to the clicked position.
    SetCaretInternal(Shift.Contains(ssShift) ? FAnchor : pos, pos);
  }
  FMouseSelecting = true;
}

void TCustomEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  // Testing ssLeft as well stops the selection from following the mouse if the release was not
  // seen here.
  if (FMouseSelecting && Shift.Contains(ssLeft) && !FMultiline) SetCaretInternal(FAnchor, PosFromX(X));
}

void TCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FMouseSelecting = false;
  inherited::MouseUp(Button, Shift, X, Y);
}

void TCustomEdit::DblClick() {
  inherited::DblClick();
  // Grows both ways from the caret over word characters: in "one two" with the caret at 5 it
  // selects 4 to 7. With no word character on either side the selection is empty.
  int32_t start = FCaret;
  int32_t end = FCaret;
  while (start > 0 && IsWordChar(FText[static_cast<std::size_t>(start - 1)])) --start;
  while (end < static_cast<int32_t>(FText.size()) && IsWordChar(FText[static_cast<std::size_t>(end)])) ++end;
  SetCaretInternal(start, end);
}

void TCustomEdit::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  // PaintTo has erased it in its colour.
  if (FBorderStyle != Forms::bsNone) DrawSunkenEdge(ACanvas, r, Ctl3D());
  const TRect area = EditRect();
  const std::string shown = DisplayText();
  const int32_t textH = ACanvas.TextHeight("Wg");
  const int32_t textW = WidthOf(ACanvas, shown);
  const int32_t caretX = WidthOf(ACanvas, std::string_view(shown).substr(0, static_cast<std::size_t>(FCaret)));
  const int32_t room = area.Width() - 2;
  int32_t x0;
  // Text that fits is aligned and needs no scroll.
  if (textW < room) {
    FScrollX = 0;
    x0 = area.Left + 1;
    if (FAlignment == taRightJustify) x0 = area.Right - 1 - textW;
    if (FAlignment == taCenter) x0 = area.Left + (area.Width() - textW) / 2;
  } else {
    // Scrolls just far enough to show the caret. With a room of 100, a caret at 130 moves the
    // scroll from 0 to 30; a caret then at 10 moves it back to 10.
    if (caretX - FScrollX > room) FScrollX = caretX - room;
    if (caretX - FScrollX < 0) FScrollX = caretX;
    x0 = area.Left + 1 - FScrollX;
  }
  const int32_t y = area.Top + (area.Height() - textH) / 2;
  TextIn(ACanvas, area, x0, y, shown, TextColor(this));
  const bool focused = Focused();
  if (SelLength() > 0 && (focused || !FHideSelection)) {
    const int32_t s = SelStart();
    const int32_t e = s + SelLength();
    // The selected part is drawn a second time over the normal text, with the same x0 and clipped
    // to the selection, so the glyphs keep their places.
    TRect sel = Rect(x0 + WidthOf(ACanvas, std::string_view(shown).substr(0, static_cast<std::size_t>(s))), y,
                     x0 + WidthOf(ACanvas, std::string_view(shown).substr(0, static_cast<std::size_t>(e))), y + textH);
    sel = IntersectRect(sel, area);
    Fill(ACanvas, sel, clHighlight);
    TextIn(ACanvas, sel, x0, y, shown, clHighlightText);
  }
  if (focused && SelLength() == 0) VLine(ACanvas, x0 + caretX, y, y + textH, clWindowText);
}

}  // namespace vexa::StdCtrls
