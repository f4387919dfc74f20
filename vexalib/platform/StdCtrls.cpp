#include "vexalib/platform/StdCtrls.h"

#include <algorithm>
#include <cctype>

#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/SysUtils.h"

using namespace vexa::System;
using namespace vexa::Controls;
using namespace vexa::Graphics;
using namespace vexa::Messages;

namespace vexa::StdCtrls {

namespace {

// A canvas without a surface for measuring text in a control's font (main thread only).
TCanvas& MeasureCanvas(const TControl* AControl) {
  static TCanvas* canvas = new TCanvas;
  canvas->Font()->Assign(AControl->Font());
  return *canvas;
}

void Fill(TCanvas& C, const TRect& R, TColor Color) {
  C.Brush()->SetStyle(Graphics::bsSolid);
  C.Brush()->SetColor(Color);
  C.FillRect(R);
}

// Text clipped to R, drawn at (X, Y) without a background.
void TextIn(TCanvas& C, const TRect& R, int32_t X, int32_t Y, const std::string& S, TColor Color) {
  C.Brush()->SetStyle(Graphics::bsClear);
  C.Font()->SetColor(Color);
  C.TextRect(R, X, Y, S);
  C.Brush()->SetStyle(Graphics::bsSolid);
}

void HLine(TCanvas& C, int32_t X1, int32_t X2, int32_t Y, TColor Color) { Fill(C, Rect(X1, Y, X2, Y + 1), Color); }
void VLine(TCanvas& C, int32_t X, int32_t Y1, int32_t Y2, TColor Color) { Fill(C, Rect(X, Y1, X + 1, Y2), Color); }

// A small filled triangle pointing down (Down), up, left or right, centred in R.
enum TArrowDir { adUp, adDown, adLeft, adRight };
void Arrow(TCanvas& C, const TRect& R, TArrowDir Dir, TColor Color) {
  const int32_t cx = R.Left + R.Width() / 2;
  const int32_t cy = R.Top + R.Height() / 2;
  const int32_t s = std::max(2, std::min(R.Width(), R.Height()) / 4);
  std::vector<TPoint> pts;
  switch (Dir) {
    case adDown: pts = {Point(cx - s, cy - s / 2), Point(cx + s, cy - s / 2), Point(cx, cy + s / 2 + 1)}; break;
    case adUp: pts = {Point(cx - s, cy + s / 2), Point(cx + s, cy + s / 2), Point(cx, cy - s / 2 - 1)}; break;
    case adLeft: pts = {Point(cx + s / 2, cy - s), Point(cx + s / 2, cy + s), Point(cx - s / 2 - 1, cy)}; break;
    case adRight: pts = {Point(cx - s / 2, cy - s), Point(cx - s / 2, cy + s), Point(cx + s / 2 + 1, cy)}; break;
  }
  C.Pen()->SetStyle(psSolid);
  C.Pen()->SetWidth(1);
  C.Pen()->SetColor(Color);
  C.Brush()->SetStyle(Graphics::bsSolid);
  C.Brush()->SetColor(Color);
  C.Polygon(pts);
}

bool IsWordChar(char Ch) { return std::isalnum(static_cast<unsigned char>(Ch)) || Ch == '_' || (Ch & 0x80); }

// Caret moves of one line of text shared by edits and combo boxes.
int32_t WordLeft(const std::string& S, int32_t Pos) {
  while (Pos > 0 && !IsWordChar(S[Pos - 1])) --Pos;
  while (Pos > 0 && IsWordChar(S[Pos - 1])) --Pos;
  return Pos;
}

int32_t WordRight(const std::string& S, int32_t Pos) {
  const int32_t n = static_cast<int32_t>(S.size());
  while (Pos < n && IsWordChar(S[Pos])) ++Pos;
  while (Pos < n && !IsWordChar(S[Pos])) ++Pos;
  return Pos;
}

// Left, Right, Home and End on one line [LineStart, LineEnd]; Shift keeps the anchor.
bool LineNavigate(const std::string& S, int32_t& Anchor, int32_t& Caret, uint16_t Key, TShiftState Shift,
                  int32_t LineStart, int32_t LineEnd) {
  const bool shift = Shift.Contains(ssShift);
  const bool ctrl = Shift.Contains(ssCtrl);
  const int32_t selStart = std::min(Anchor, Caret);
  const int32_t selEnd = std::max(Anchor, Caret);
  int32_t pos = Caret;
  switch (Key) {
    case VK_LEFT:
      if (!shift && selStart != selEnd && !ctrl)
        pos = selStart;
      else
        pos = ctrl ? WordLeft(S, Caret) : std::max<int32_t>(0, Caret - 1);
      break;
    case VK_RIGHT:
      if (!shift && selStart != selEnd && !ctrl)
        pos = selEnd;
      else
        pos = ctrl ? WordRight(S, Caret) : std::min<int32_t>(static_cast<int32_t>(S.size()), Caret + 1);
      break;
    case VK_HOME: pos = ctrl ? 0 : LineStart; break;
    case VK_END: pos = ctrl ? static_cast<int32_t>(S.size()) : LineEnd; break;
    default: return false;
  }
  Caret = pos;
  if (!shift) Anchor = pos;
  return true;
}

std::string ApplyCase(std::string S, TEditCharCase Case) {
  if (Case == ecUpperCase) return SysUtils::UpperCase(S);
  if (Case == ecLowerCase) return SysUtils::LowerCase(S);
  return S;
}

std::string NormaliseLineEnds(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\r') {
      out += '\n';
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
    } else {
      out += S[i];
    }
  }
  return out;
}

std::string ExpandTabs(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  for (char ch : S) {
    if (ch == '\t')
      out += "    ";
    else
      out += ch;
  }
  return out;
}

int32_t WidthOf(TCanvas& C, std::string_view S) { return S.empty() ? 0 : C.TextWidth(ExpandTabs(S)); }

// The position in [0, S.size()] whose prefix width is nearest to X.
int32_t NearestPos(TCanvas& C, std::string_view S, int32_t X) {
  if (X <= 0) return 0;
  int32_t prev = 0;
  for (std::size_t i = 1; i <= S.size(); ++i) {
    int32_t w = WidthOf(C, S.substr(0, i));
    if (w >= X) return static_cast<int32_t>(X - prev < w - X ? i - 1 : i);
    prev = w;
  }
  return static_cast<int32_t>(S.size());
}

[[noreturn]] void ListIndexError(int Index) {
  throw SysUtils::EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// The next (Dir = 1) or previous radio button among the parent's visible, enabled children.
TRadioButton* SiblingRadio(TRadioButton* From, int Dir) {
  TWinControl* parent = From->Parent();
  if (!parent) return nullptr;
  std::vector<TRadioButton*> radios;
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (auto* r = dynamic_cast<TRadioButton*>(parent->Controls(i)); r && (r == From || (r->Visible() && r->Enabled())))
      radios.push_back(r);
  std::stable_sort(radios.begin(), radios.end(),
                   [](TRadioButton* a, TRadioButton* b) { return a->TabOrder() < b->TabOrder(); });
  auto it = std::find(radios.begin(), radios.end(), From);
  if (it == radios.end() || radios.size() < 2) return nullptr;
  std::ptrdiff_t i = it - radios.begin();
  std::ptrdiff_t n = static_cast<std::ptrdiff_t>(radios.size());
  return radios[static_cast<std::size_t>((i + Dir + n) % n)];
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Helpers

void SendCommand(TWinControl* Sender, uint16_t Notification) {
  if (!Sender || !Sender->Parent()) return;
  HWND wnd = Sender->Handle();
  Sender->Parent()->Perform(WM_COMMAND, MakeWParam(static_cast<uint16_t>(wnd & 0xFFFF), Notification),
                            static_cast<intptr_t>(wnd));
}

void Frame3D(TCanvas& ACanvas, TRect& R, TColor TopColor, TColor BottomColor, int Width) {
  for (int i = 0; i < Width && !R.IsEmpty(); ++i) {
    HLine(ACanvas, R.Left, R.Right - 1, R.Top, TopColor);
    VLine(ACanvas, R.Left, R.Top, R.Bottom - 1, TopColor);
    HLine(ACanvas, R.Left, R.Right, R.Bottom - 1, BottomColor);
    VLine(ACanvas, R.Right - 1, R.Top, R.Bottom, BottomColor);
    InflateRect(R, -1, -1);
  }
}

void DrawSunkenEdge(TCanvas& ACanvas, TRect& R, bool Ctl3D) {
  if (Ctl3D) {
    Frame3D(ACanvas, R, clBtnShadow, clBtnHighlight, 1);
    Frame3D(ACanvas, R, cl3DDkShadow, cl3DLight, 1);
  } else {
    Frame3D(ACanvas, R, clWindowFrame, clWindowFrame, 1);
  }
}

void DrawRaisedEdge(TCanvas& ACanvas, TRect& R) {
  Frame3D(ACanvas, R, clBtnHighlight, cl3DDkShadow, 1);
  Frame3D(ACanvas, R, cl3DLight, clBtnShadow, 1);
}

void DrawFocusRect(TCanvas& ACanvas, const TRect& R) {
  for (int32_t x = R.Left; x < R.Right; x += 2) {
    ACanvas.SetPixel(x, R.Top, clBlack);
    ACanvas.SetPixel(x, R.Bottom - 1, clBlack);
  }
  for (int32_t y = R.Top; y < R.Bottom; y += 2) {
    ACanvas.SetPixel(R.Left, y, clBlack);
    ACanvas.SetPixel(R.Right - 1, y, clBlack);
  }
}

void DrawCheckBox(TCanvas& ACanvas, int32_t X, int32_t Y, TCheckBoxState State, bool Enabled) {
  TRect r = Bounds(X, Y, 13, 13);
  DrawSunkenEdge(ACanvas, r, true);
  Fill(ACanvas, r, State == cbGrayed || !Enabled ? clBtnFace : clWindow);
  if (State == cbUnchecked) return;
  ACanvas.Pen()->SetStyle(psSolid);
  ACanvas.Pen()->SetWidth(1);
  ACanvas.Pen()->SetColor(State == cbGrayed || !Enabled ? clGrayText : clWindowText);
  // A tick three pixels thick: down from the left, then up to the right.
  for (int d = 0; d < 3; ++d)
    ACanvas.Polyline({Point(X + 3, Y + 5 + d), Point(X + 5, Y + 7 + d), Point(X + 10, Y + 2 + d)});
}

TColor TextColor(const TControl* AControl) {
  return AControl->Enabled() ? AControl->Font()->Color() : clGrayText;
}

// ---------------------------------------------------------------------------------------
// TCustomLabel

TCustomLabel::TCustomLabel(Classes::TComponent* AOwner) : TGraphicControl(AOwner) {
  SetParentColor(true);
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  AdjustBounds();
}

void TCustomLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
  if (FFocusControl == Value) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TCustomLabel::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == Classes::opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

uint32_t TCustomLabel::DrawTextFormat() const {
  uint32_t f = DT_EXPANDTABS;
  if (FAlignment == taRightJustify) f |= DT_RIGHT;
  if (FAlignment == taCenter) f |= DT_CENTER;
  if (FWordWrap) f |= DT_WORDBREAK;
  if (!FShowAccelChar) f |= DT_NOPREFIX;
  return f;
}

void TCustomLabel::AdjustBounds() {
  if (!FAutoSize || IsLoading()) return;
  std::string text = Caption();
  if (text.empty() || (FShowAccelChar && text == "&")) text += ' ';
  TRect r = Rect(0, 0, FWordWrap ? Width() : 0, 0);
  MeasureCanvas(this).DrawText(text, r, DrawTextFormat() | DT_CALCRECT);
  int32_t left = Left();
  if (FAlignment == taRightJustify) left += Width() - r.Width();
  if (FAlignment == taCenter) left += (Width() - r.Width()) / 2;
  SetBounds(left, Top(), r.Width(), r.Height());
}

void TCustomLabel::TextChanged() {
  AdjustBounds();
  inherited::TextChanged();
}

void TCustomLabel::FontChanged() {
  AdjustBounds();
  inherited::FontChanged();
}

void TCustomLabel::Paint(TCanvas& ACanvas) {
  const TRect all = Rect(0, 0, Width(), Height());
  if (!FTransparent) Fill(ACanvas, all, EffectiveColor());
  TRect r = all;
  const uint32_t f = DrawTextFormat();
  if (FLayout != tlTop) {
    TRect calc = r;
    ACanvas.DrawText(Caption(), calc, f | DT_CALCRECT);
    const int32_t h = calc.Height();
    r.Top += FLayout == tlCenter ? (all.Height() - h) / 2 : all.Height() - h;
  }
  ACanvas.Brush()->SetStyle(Graphics::bsClear);
  ACanvas.Font()->SetColor(TextColor(this));
  ACanvas.DrawText(Caption(), r, f);
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
}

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

int32_t TCustomEdit::SelStart() const noexcept { return std::min(FAnchor, FCaret); }

int32_t TCustomEdit::SelLength() const noexcept { return std::abs(FCaret - FAnchor); }

void TCustomEdit::SetCaretInternal(int32_t Anchor, int32_t Caret) {
  const int32_t n = static_cast<int32_t>(FText.size());
  FAnchor = std::clamp(Anchor, 0, n);
  FCaret = std::clamp(Caret, 0, n);
  Invalidate();
}

void TCustomEdit::SetSelStart(int32_t Value) { SetCaretInternal(Value, Value); }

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
  if (FReadOnly || FPasswordChar || SelLength() == 0) return;
  CopyToClipboard();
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
  if (FHasEditRect) return FEditRect;
  TRect r = Rect(0, 0, Width(), Height());
  const int32_t border = FBorderStyle == Forms::bsNone ? 0 : (Ctl3D() ? 2 : 1);
  InflateRect(r, -border - 1, -border);
  return r;
}

void TCustomEdit::SetEditRect(const TRect& R) {
  FHasEditRect = !R.IsEmpty();
  FEditRect = R;
  Invalidate();
}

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

bool TCustomEdit::IsValidChar(char Key) const { return static_cast<unsigned char>(Key) >= 32 && Key != 127; }

bool TCustomEdit::InsertText(const std::string& S) {
  if (FReadOnly) return false;
  std::string ins = ApplyCase(S, FCharCase);
  if (FMaxLength > 0) {
    const int32_t room = FMaxLength - (static_cast<int32_t>(FText.size()) - SelLength());
    if (room < static_cast<int32_t>(ins.size())) ins = ins.substr(0, static_cast<std::size_t>(std::max(0, room)));
  }
  if (ins.empty() && SelLength() == 0) return false;
  const std::string old = FText;
  const int32_t start = SelStart();
  FText.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(SelLength()), ins);
  FAnchor = FCaret = start + static_cast<int32_t>(ins.size());
  if (FText == old) {
    Invalidate();
    return false;
  }
  TextEdited(old);
  return true;
}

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
  if (Key != 0) EditKeyDown(Key, Shift);
}

void TCustomEdit::EditKeyDown(uint16_t& Key, TShiftState Shift) {
  if (NavigateKey(Key, Shift)) {
    Key = 0;
    return;
  }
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
    SetCaretInternal(Shift.Contains(ssShift) ? FAnchor : pos, pos);
  }
  FMouseSelecting = true;
}

void TCustomEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (FMouseSelecting && Shift.Contains(ssLeft) && !FMultiline) SetCaretInternal(FAnchor, PosFromX(X));
}

void TCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FMouseSelecting = false;
  inherited::MouseUp(Button, Shift, X, Y);
}

void TCustomEdit::DblClick() {
  inherited::DblClick();
  int32_t start = FCaret;
  int32_t end = FCaret;
  while (start > 0 && IsWordChar(FText[static_cast<std::size_t>(start - 1)])) --start;
  while (end < static_cast<int32_t>(FText.size()) && IsWordChar(FText[static_cast<std::size_t>(end)])) ++end;
  SetCaretInternal(start, end);
}

void TCustomEdit::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(ACanvas, r, EffectiveColor());
  if (FBorderStyle != Forms::bsNone) DrawSunkenEdge(ACanvas, r, Ctl3D());
  const TRect area = EditRect();
  const std::string shown = DisplayText();
  const int32_t textH = ACanvas.TextHeight("Wg");
  const int32_t textW = WidthOf(ACanvas, shown);
  const int32_t caretX = WidthOf(ACanvas, std::string_view(shown).substr(0, static_cast<std::size_t>(FCaret)));
  const int32_t room = area.Width() - 2;
  int32_t x0;
  if (textW < room) {
    FScrollX = 0;
    x0 = area.Left + 1;
    if (FAlignment == taRightJustify) x0 = area.Right - 1 - textW;
    if (FAlignment == taCenter) x0 = area.Left + (area.Width() - textW) / 2;
  } else {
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
    TRect sel = Rect(x0 + WidthOf(ACanvas, std::string_view(shown).substr(0, static_cast<std::size_t>(s))), y,
                     x0 + WidthOf(ACanvas, std::string_view(shown).substr(0, static_cast<std::size_t>(e))), y + textH);
    sel = IntersectRect(sel, area);
    Fill(ACanvas, sel, clHighlight);
    TextIn(ACanvas, sel, x0, y, shown, clHighlightText);
  }
  if (focused && SelLength() == 0) VLine(ACanvas, x0 + caretX, y, y + textH, clWindowText);
}

// ---------------------------------------------------------------------------------------
// TMemoStrings

namespace {
// The start and end (before the line end) of line Index of a memo's text, or false.
bool LineSpan(const std::string& T, int Index, std::size_t& Start, std::size_t& End) {
  if (Index < 0) return false;
  std::size_t pos = 0;
  for (int i = 0; i < Index; ++i) {
    std::size_t nl = T.find('\n', pos);
    if (nl == std::string::npos) return false;
    pos = nl + 1;
  }
  if (pos >= T.size()) return false;  // no line starts at the very end
  Start = pos;
  std::size_t nl = T.find('\n', pos);
  End = nl == std::string::npos ? T.size() : nl;
  return true;
}
}  // namespace

int TMemoStrings::GetCount() const {
  const std::string& t = FMemo->FText;
  if (t.empty()) return 0;
  int n = static_cast<int>(std::count(t.begin(), t.end(), '\n')) + 1;
  if (t.back() == '\n') --n;
  return n;
}

std::string TMemoStrings::Get(int Index) const {
  std::size_t s;
  std::size_t e;
  if (!LineSpan(FMemo->FText, Index, s, e)) ListIndexError(Index);
  return FMemo->FText.substr(s, e - s);
}

System::TObject* TMemoStrings::GetObject(int Index) const {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  return nullptr;
}

void TMemoStrings::Put(int Index, const std::string& S) {
  std::size_t s;
  std::size_t e;
  if (!LineSpan(FMemo->FText, Index, s, e)) ListIndexError(Index);
  std::string t = FMemo->FText;
  t.replace(s, e - s, NormaliseLineEnds(S));
  FMemo->SetLinesText(t);
}

void TMemoStrings::PutObject(int Index, System::TObject*) {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
}

void TMemoStrings::InsertObject(int Index, const std::string& S, System::TObject*) {
  const int n = GetCount();
  if (Index < 0 || Index > n) ListIndexError(Index);
  std::string t = FMemo->FText;
  const std::string line = NormaliseLineEnds(S) + '\n';
  if (Index == n) {
    if (!t.empty() && t.back() != '\n') t += '\n';
    t += line;
  } else {
    std::size_t s;
    std::size_t e;
    LineSpan(t, Index, s, e);
    t.insert(s, line);
  }
  FMemo->SetLinesText(t);
}

void TMemoStrings::Delete(int Index) {
  std::size_t s;
  std::size_t e;
  std::string t = FMemo->FText;
  if (!LineSpan(t, Index, s, e)) ListIndexError(Index);
  t.erase(s, (e < t.size() ? e + 1 : e) - s);
  FMemo->SetLinesText(t);
}

void TMemoStrings::Clear() { FMemo->SetLinesText(""); }

void TMemoStrings::SetTextStr(std::string_view Value) { FMemo->SetLinesText(NormaliseLineEnds(Value)); }

// ---------------------------------------------------------------------------------------
// TCustomMemo

TCustomMemo::TCustomMemo(Classes::TComponent* AOwner) : TCustomEdit(AOwner) {
  SetMultiline(true);
  SetAutoSelect(false);
  SetAutoSize(false);
  SetBounds(Left(), Top(), 185, 89);
  FLines.reset(TMemoStrings::Create(this));
}

void TCustomMemo::SetLines(Classes::TStrings* Value) {
  if (Value && Value != FLines.get()) FLines->Assign(*Value);
}

void TCustomMemo::SetLinesText(const std::string& S) { SetText(S); }

void TCustomMemo::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  Invalidate();
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  Invalidate();
}

intptr_t TCustomMemo::DialogCode() const {
  intptr_t code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (FWantReturns) code |= DLGC_WANTALLKEYS;
  if (FWantTabs) code |= DLGC_WANTTAB;
  return code;
}

void TCustomMemo::TextChanged() {
  std::string normal = NormaliseLineEnds(FText);
  if (normal != FText) FText = std::move(normal);
  FTopLine = 0;
  inherited::TextChanged();
}

std::vector<int32_t> TCustomMemo::LineStarts() const {
  std::vector<int32_t> starts{0};
  for (std::size_t i = 0; i < FText.size(); ++i)
    if (FText[i] == '\n') starts.push_back(static_cast<int32_t>(i + 1));
  return starts;
}

Graphics::TPoint TCustomMemo::CaretPos() const {
  const std::vector<int32_t> starts = LineStarts();
  auto it = std::upper_bound(starts.begin(), starts.end(), CaretPosition());
  const int32_t line = static_cast<int32_t>(it - starts.begin()) - 1;
  return Point(CaretPosition() - starts[static_cast<std::size_t>(line)], line);
}

void TCustomMemo::SetCaretPos(Graphics::TPoint Value) {
  const std::vector<int32_t> starts = LineStarts();
  const int32_t line = std::clamp<int32_t>(Value.Y, 0, static_cast<int32_t>(starts.size()) - 1);
  const int32_t start = starts[static_cast<std::size_t>(line)];
  const int32_t end = line + 1 < static_cast<int32_t>(starts.size()) ? starts[static_cast<std::size_t>(line + 1)] - 1
                                                                     : static_cast<int32_t>(FText.size());
  const int32_t pos = std::clamp(start + std::max(0, Value.X), start, end);
  SetCaretInternal(pos, pos);
}

TRect TCustomMemo::TextArea() const {
  TRect r = EditRect();
  const int32_t bar = GetSystemMetrics(SM_CXVSCROLL);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) r.Right -= bar;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) r.Bottom -= bar;
  r.Top += 1;
  return r;
}

int32_t TCustomMemo::LineHeight(TCanvas& ACanvas) const { return std::max(1, ACanvas.TextHeight("Wg")); }

std::vector<TCustomMemo::TVisLine> TCustomMemo::Layout(TCanvas& ACanvas) const {
  std::vector<TVisLine> out;
  const int32_t width = TextArea().Width() - 2;
  const bool wrap = FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth && width > 0;
  const std::string& t = FText;
  const int32_t n = static_cast<int32_t>(t.size());
  int32_t start = 0;
  for (;;) {
    std::size_t nl = t.find('\n', static_cast<std::size_t>(start));
    const int32_t end = nl == std::string::npos ? n : static_cast<int32_t>(nl);
    if (!wrap || start == end || WidthOf(ACanvas, std::string_view(t).substr(start, end - start)) <= width) {
      out.push_back(TVisLine{start, end - start, true});
    } else {
      int32_t s = start;
      while (s < end) {
        const std::string_view rest = std::string_view(t).substr(s, end - s);
        int32_t fit = static_cast<int32_t>(rest.size());
        if (WidthOf(ACanvas, rest) > width) {
          // The last word break that fits, else as many characters as fit (at least one).
          int32_t best = 0;
          for (int32_t i = 1; i < static_cast<int32_t>(rest.size()); ++i) {
            if (rest[i - 1] != ' ' || rest[i] == ' ') continue;
            std::string_view part = rest.substr(0, i);
            while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
            if (WidthOf(ACanvas, part) > width) break;
            best = i;
          }
          if (best == 0) {
            best = 1;
            while (best < static_cast<int32_t>(rest.size()) && WidthOf(ACanvas, rest.substr(0, best + 1)) <= width)
              ++best;
          }
          fit = best;
        }
        out.push_back(TVisLine{s, fit, s + fit >= end});
        s += fit;
      }
    }
    if (end >= n) break;
    start = end + 1;
  }
  return out;
}

namespace {
template <class L>
int32_t VisLineOf(const std::vector<L>& Lines, int32_t Pos) {
  int32_t v = 0;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (Lines[i].Start > Pos) break;
    v = static_cast<int32_t>(i);
  }
  return v;
}
}  // namespace

void TCustomMemo::ScrollToCaret(TCanvas& ACanvas) {
  const std::vector<TVisLine> lines = Layout(ACanvas);
  const int32_t v = VisLineOf(lines, CaretPosition());
  const int32_t visible = std::max(1, TextArea().Height() / LineHeight(ACanvas));
  if (v < FTopLine) FTopLine = v;
  if (v >= FTopLine + visible) FTopLine = v - visible + 1;
  FTopLine = std::clamp<int32_t>(FTopLine, 0, std::max<int32_t>(0, static_cast<int32_t>(lines.size()) - 1));
}

int32_t TCustomMemo::PosFromPoint(int32_t X, int32_t Y) {
  TCanvas& c = MeasureCanvas(this);
  const std::vector<TVisLine> lines = Layout(c);
  const TRect area = TextArea();
  int32_t v = FTopLine + (Y - area.Top) / LineHeight(c);
  if (Y < area.Top) v = FTopLine - 1;
  v = std::clamp<int32_t>(v, 0, static_cast<int32_t>(lines.size()) - 1);
  const TVisLine& l = lines[static_cast<std::size_t>(v)];
  const std::string_view text = std::string_view(FText).substr(l.Start, l.Length);
  int32_t x0 = area.Left + 1;
  const int32_t w = WidthOf(c, text);
  if (Alignment() == taRightJustify) x0 = area.Right - 1 - w;
  if (Alignment() == taCenter) x0 = area.Left + (area.Width() - w) / 2;
  int32_t pos = NearestPos(c, text, X - x0);
  // A wrapped line's caret stays on its own visual line.
  if (!l.EndsLine && pos == l.Length && l.Length > 0) --pos;
  return l.Start + pos;
}

bool TCustomMemo::NavigateKey(uint16_t Key, TShiftState Shift) {
  TCanvas& c = MeasureCanvas(this);
  const std::vector<TVisLine> lines = Layout(c);
  const int32_t v = VisLineOf(lines, CaretPosition());
  const TVisLine& cur = lines[static_cast<std::size_t>(v)];
  const bool ctrl = Shift.Contains(ssCtrl);
  int32_t target = -1;
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END: {
      int32_t anchor = Anchor();
      int32_t caret = CaretPosition();
      // The end of a wrapped line is the start of the next: End stops just before it.
      const int32_t lineEnd = cur.EndsLine ? cur.Start + cur.Length : std::max(cur.Start, cur.Start + cur.Length - 1);
      LineNavigate(FText, anchor, caret, Key, Shift, cur.Start, lineEnd);
      SetCaretInternal(anchor, caret);
      ScrollToCaret(c);
      return true;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      if (ctrl && (Key == VK_UP || Key == VK_DOWN)) return false;
      const int32_t page = std::max(1, TextArea().Height() / LineHeight(c));
      int32_t step = Key == VK_UP ? -1 : Key == VK_DOWN ? 1 : Key == VK_PRIOR ? -page : page;
      const int32_t to = std::clamp<int32_t>(v + step, 0, static_cast<int32_t>(lines.size()) - 1);
      const int32_t x = WidthOf(c, std::string_view(FText).substr(cur.Start, CaretPosition() - cur.Start));
      const TVisLine& l = lines[static_cast<std::size_t>(to)];
      int32_t pos = NearestPos(c, std::string_view(FText).substr(l.Start, l.Length), x);
      if (!l.EndsLine && pos == l.Length && l.Length > 0) --pos;
      target = to == v ? (step < 0 ? 0 : static_cast<int32_t>(FText.size())) : l.Start + pos;
      if (to == v && (Key == VK_UP || Key == VK_DOWN)) target = CaretPosition();
      break;
    }
    default: return false;
  }
  SetCaretInternal(Shift.Contains(ssShift) ? Anchor() : target, target);
  ScrollToCaret(c);
  return true;
}

void TCustomMemo::EditKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    // The memo keeps Enter; Escape still belongs to the form.
    if (TWinControl* form = Controls::GetParentForm(this); form && form->DialogKey(Key, Shift)) Key = 0;
    return;
  }
  inherited::EditKeyDown(Key, Shift);
}

void TCustomMemo::EditChar(char& Key) {
  if (Key == '\r') {
    if (FWantReturns) InsertText("\n");
    return;
  }
  if (Key == '\t') {
    if (FWantTabs) InsertText("\t");
    return;
  }
  if (Key == '\n' || Key == 27) return;
  inherited::EditChar(Key);
}

void TCustomMemo::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const int32_t pos = PosFromPoint(X, Y);
  SetCaretInternal(Shift.Contains(ssShift) ? Anchor() : pos, pos);
}

void TCustomMemo::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (Shift.Contains(ssLeft) && Focused()) SetCaretInternal(Anchor(), PosFromPoint(X, Y));
}

void TCustomMemo::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(ACanvas, r, EffectiveColor());
  if (BorderStyle() != Forms::bsNone) DrawSunkenEdge(ACanvas, r, Ctl3D());
  const TRect area = TextArea();
  const bool focused = Focused();
  if (focused) ScrollToCaret(ACanvas);
  const std::vector<TVisLine> lines = Layout(ACanvas);
  const int32_t lh = LineHeight(ACanvas);
  FTopLine = std::clamp<int32_t>(FTopLine, 0, std::max<int32_t>(0, static_cast<int32_t>(lines.size()) - 1));
  const int32_t selS = SelStart();
  const int32_t selE = selS + SelLength();
  const bool showSel = SelLength() > 0 && (focused || !HideSelection());
  const int32_t caretLine = VisLineOf(lines, CaretPosition());
  for (std::size_t v = static_cast<std::size_t>(FTopLine); v < lines.size(); ++v) {
    const int32_t y = area.Top + (static_cast<int32_t>(v) - FTopLine) * lh;
    if (y >= area.Bottom) break;
    const TVisLine& l = lines[v];
    const std::string_view text = std::string_view(FText).substr(l.Start, l.Length);
    const std::string shown = ExpandTabs(text);
    const int32_t w = WidthOf(ACanvas, text);
    int32_t x0 = area.Left + 1;
    if (Alignment() == taRightJustify) x0 = area.Right - 1 - w;
    if (Alignment() == taCenter) x0 = area.Left + (area.Width() - w) / 2;
    const TRect lineRect = IntersectRect(Rect(area.Left, y, area.Right, y + lh), area);
    TextIn(ACanvas, lineRect, x0, y, shown, TextColor(this));
    if (showSel) {
      const int32_t s = std::max(selS, l.Start);
      const int32_t e = std::min(selE, l.Start + l.Length);
      const bool pastEnd = selE > l.Start + l.Length && l.EndsLine && selS <= l.Start + l.Length;
      if (s < e || pastEnd) {
        int32_t x1 = x0 + WidthOf(ACanvas, text.substr(0, static_cast<std::size_t>(std::max(0, s - l.Start))));
        int32_t x2 = x0 + WidthOf(ACanvas, text.substr(0, static_cast<std::size_t>(std::max(0, e - l.Start))));
        if (pastEnd) x2 = x0 + w + 4;  // the selected line end
        const TRect sel = IntersectRect(Rect(x1, y, x2, y + lh), lineRect);
        Fill(ACanvas, sel, clHighlight);
        TextIn(ACanvas, sel, x0, y, shown, clHighlightText);
      }
    }
    if (focused && SelLength() == 0 && static_cast<int32_t>(v) == caretLine) {
      const int32_t cx = x0 + WidthOf(ACanvas, text.substr(0, static_cast<std::size_t>(CaretPosition() - l.Start)));
      VLine(ACanvas, cx, y, y + lh, clWindowText);
    }
  }
  // Scroll bars: a track with a thumb showing the visible part.
  const int32_t bar = GetSystemMetrics(SM_CXVSCROLL);
  TRect box = Rect(0, 0, Width(), Height());
  InflateRect(box, BorderStyle() == Forms::bsNone ? 0 : -2, BorderStyle() == Forms::bsNone ? 0 : -2);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
    TRect track = Rect(box.Right - bar, box.Top, box.Right, box.Bottom - (FScrollBars == ssBoth ? bar : 0));
    Fill(ACanvas, track, clScrollBar);
    const int32_t visible = std::max(1, area.Height() / lh);
    const int32_t total = std::max<int32_t>(visible, static_cast<int32_t>(lines.size()));
    const int32_t len = std::max(8, track.Height() * visible / total);
    const int32_t top = track.Top + (track.Height() - len) * FTopLine / std::max(1, total - visible);
    TRect thumb = Rect(track.Left, std::min(top, track.Bottom - len), track.Right, std::min(top, track.Bottom - len) + len);
    Fill(ACanvas, thumb, clBtnFace);
    DrawRaisedEdge(ACanvas, thumb);
  }
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
    TRect track = Rect(box.Left, box.Bottom - bar, box.Right - (FScrollBars == ssBoth ? bar : 0), box.Bottom);
    Fill(ACanvas, track, clScrollBar);
    TRect thumb = Rect(track.Left, track.Top, track.Left + std::max(8, track.Width() / 2), track.Bottom);
    Fill(ACanvas, thumb, clBtnFace);
    DrawRaisedEdge(ACanvas, thumb);
  }
}

// ---------------------------------------------------------------------------------------
// TButtonControl

TButtonControl::TButtonControl(Classes::TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }

void TButtonControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == VK_SPACE) {
    FSpaceDown = true;
    Invalidate();
    Key = 0;
  }
}

void TButtonControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  if (Key == VK_SPACE && FSpaceDown) {
    FSpaceDown = false;
    Key = 0;
    Invalidate();
    Click();
  }
}

void TButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && !Focused() && CanFocus()) SetFocus();
  inherited::MouseDown(Button, Shift, X, Y);
}

void TButtonControl::DoExit() {
  FSpaceDown = false;
  Invalidate();
  inherited::DoExit();
}

void TButtonControl::PaintCaption(TCanvas& ACanvas, TRect R, uint32_t Format) {
  ACanvas.Brush()->SetStyle(Graphics::bsClear);
  ACanvas.Font()->SetColor(TextColor(this));
  TRect calc = R;
  ACanvas.DrawText(Caption(), calc, Format | DT_CALCRECT);
  ACanvas.DrawText(Caption(), R, Format);
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  if (Focused()) {
    TRect f = R;
    if (!(Format & DT_CENTER)) {
      f.Right = std::min(R.Right, R.Left + calc.Width() + 2);
      f.Left -= 1;
    }
    const int32_t h = calc.Height();
    f.Top = R.Top + (R.Height() - h) / 2 - 1;
    f.Bottom = f.Top + h + 2;
    DrawFocusRect(ACanvas, f);
  }
}

// ---------------------------------------------------------------------------------------
// TButton

TButton::TButton(Classes::TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 75, 25); }

void TButton::BeforeDestruction() {
  FDefault = false;
  FCancel = false;
  if (FForm) {
    if (FForm->DefaultButton() == this) FForm->SetDefaultButton(nullptr);
    if (FForm->CancelButton() == this) FForm->SetCancelButton(nullptr);
    FForm = nullptr;
  }
  inherited::BeforeDestruction();
}

void TButton::UpdateFormButtons(Forms::TForm* OldForm) {
  Forms::TForm* form = Forms::GetParentForm(this);
  if (OldForm && OldForm != form) {
    if (OldForm->DefaultButton() == this) OldForm->SetDefaultButton(nullptr);
    if (OldForm->CancelButton() == this) OldForm->SetCancelButton(nullptr);
  }
  if (form) {
    if (FDefault)
      form->SetDefaultButton(this);
    else if (form->DefaultButton() == this)
      form->SetDefaultButton(nullptr);
    if (FCancel)
      form->SetCancelButton(this);
    else if (form->CancelButton() == this)
      form->SetCancelButton(nullptr);
  }
  FForm = form;
}

void TButton::SetDefault(bool Value) {
  FDefault = Value;
  UpdateFormButtons(FForm);
  Invalidate();
}

void TButton::SetCancel(bool Value) {
  FCancel = Value;
  UpdateFormButtons(FForm);
}

void TButton::SetParent(TWinControl* AParent) {
  Forms::TForm* old = FForm;
  inherited::SetParent(AParent);
  if (!IsDestroying()) UpdateFormButtons(old);
}

void TButton::Click() {
  if (FClicking) return;
  FClicking = true;
  struct TReset {
    bool& F;
    ~TReset() { F = false; }
  } reset{FClicking};
  SendCommand(this, BN_CLICKED);
  if (FModalResult != 0)
    if (Forms::TForm* form = Forms::GetParentForm(this)) form->SetModalResult(FModalResult);
  inherited::Click();
}

void TButton::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(ACanvas, r, EffectiveColor());
  const bool focused = Focused();
  if (FDefault || focused) Frame3D(ACanvas, r, clWindowFrame, clWindowFrame, 1);
  if (FSpaceDown)
    Frame3D(ACanvas, r, clBtnShadow, clBtnShadow, 1);
  else
    DrawRaisedEdge(ACanvas, r);
  TRect text = r;
  InflateRect(text, -2, -2);
  if (FSpaceDown) OffsetRect(text, 1, 1);
  PaintCaption(ACanvas, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---------------------------------------------------------------------------------------
// TCustomCheckBox

TCustomCheckBox::TCustomCheckBox(Classes::TComponent* AOwner) : TButtonControl(AOwner) {
  SetParentColor(true);
  SetBounds(0, 0, 97, 17);
}

void TCustomCheckBox::SetState(TCheckBoxState Value) {
  if (FState == Value) return;
  FState = Value;
  Invalidate();
  TControl::Click();
}

void TCustomCheckBox::SetAlignment(TLeftRight Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(FAllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

void TCustomCheckBox::Click() {
  Toggle();
  SendCommand(this, BN_CLICKED);
}

void TCustomCheckBox::Paint(TCanvas& ACanvas) {
  const TRect all = Rect(0, 0, Width(), Height());
  Fill(ACanvas, all, EffectiveColor());
  const int32_t boxY = (Height() - 13) / 2;
  TRect text = all;
  if (FAlignment == taRightJustify) {
    DrawCheckBox(ACanvas, 0, boxY, FState, Enabled());
    text.Left = 17;
  } else {
    DrawCheckBox(ACanvas, Width() - 13, boxY, FState, Enabled());
    text.Right = Width() - 17;
  }
  PaintCaption(ACanvas, text, DT_VCENTER | DT_SINGLELINE);
}

// ---------------------------------------------------------------------------------------
// TRadioButton

TRadioButton::TRadioButton(Classes::TComponent* AOwner) : TButtonControl(AOwner) {
  SetParentColor(true);
  SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  Invalidate();
  if (!Value) return;
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this) other->SetChecked(false);
  TControl::Click();
}

void TRadioButton::SetAlignment(TLeftRight Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TRadioButton::Click() {
  SetChecked(true);
  SendCommand(this, BN_CLICKED);
}

void TRadioButton::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  int dir = 0;
  if (Key == VK_DOWN || Key == VK_RIGHT) dir = 1;
  if (Key == VK_UP || Key == VK_LEFT) dir = -1;
  if (dir == 0) return;
  Key = 0;
  if (TRadioButton* next = SiblingRadio(this, dir)) {
    if (next->CanFocus()) next->SetFocus();
    next->Click();
  }
}

void TRadioButton::Paint(TCanvas& ACanvas) {
  const TRect all = Rect(0, 0, Width(), Height());
  Fill(ACanvas, all, EffectiveColor());
  const int32_t y = (Height() - 12) / 2;
  const int32_t x = FAlignment == taRightJustify ? 0 : Width() - 12;
  ACanvas.Pen()->SetStyle(psSolid);
  ACanvas.Pen()->SetWidth(1);
  ACanvas.Pen()->SetColor(clBtnShadow);
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  ACanvas.Brush()->SetColor(Enabled() ? clWindow : clBtnFace);
  ACanvas.Ellipse(x, y, x + 12, y + 12);
  if (FChecked) {
    ACanvas.Pen()->SetColor(Enabled() ? clWindowText : clGrayText);
    ACanvas.Brush()->SetColor(Enabled() ? clWindowText : clGrayText);
    ACanvas.Ellipse(x + 4, y + 4, x + 8, y + 8);
  }
  TRect text = all;
  if (FAlignment == taRightJustify)
    text.Left = 16;
  else
    text.Right = Width() - 16;
  PaintCaption(ACanvas, text, DT_VCENTER | DT_SINGLELINE);
}

// ---------------------------------------------------------------------------------------
// TListBoxStrings

void TListBoxStrings::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
}

void TListBoxStrings::Changed() {
  if (UpdateCount() == 0) OnChange(this);
}

void TListBoxStrings::SetUpdateState(bool Updating) {
  if (!Updating) OnChange(this);
}

std::string TListBoxStrings::Get(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].S;
}

System::TObject* TListBoxStrings::GetObject(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].Object;
}

void TListBoxStrings::Put(int Index, const std::string& S) {
  CheckIndex(Index);
  FItems[static_cast<std::size_t>(Index)].S = S;
  Changed();
}

void TListBoxStrings::PutObject(int Index, System::TObject* AObject) {
  CheckIndex(Index);
  FItems[static_cast<std::size_t>(Index)].Object = AObject;
}

int TListBoxStrings::AddObject(const std::string& S, System::TObject* AObject) {
  std::size_t at = FItems.size();
  if (FSorted)
    at = static_cast<std::size_t>(
        std::upper_bound(FItems.begin(), FItems.end(), S,
                         [](const std::string& a, const TItem& b) { return SysUtils::CompareText(a, b.S) < 0; }) -
        FItems.begin());
  TItem item;
  item.S = S;
  item.Object = AObject;
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  Changed();
  return static_cast<int>(at);
}

void TListBoxStrings::InsertObject(int Index, const std::string& S, System::TObject* AObject) {
  if (Index < 0 || Index > Count()) ListIndexError(Index);
  TItem item;
  item.S = S;
  item.Object = AObject;
  FItems.insert(FItems.begin() + Index, std::move(item));
  Changed();
}

void TListBoxStrings::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TListBoxStrings::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TListBoxStrings::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
  Changed();
}

void TListBoxStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  TItem item = std::move(FItems[static_cast<std::size_t>(CurIndex)]);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, std::move(item));
  Changed();
}

void TListBoxStrings::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  if (Value) {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const TItem& a, const TItem& b) { return SysUtils::CompareText(a.S, b.S) < 0; });
    Changed();
  }
}

bool TListBoxStrings::Selected(int Index) const { return ItemMark(Index, &TItem::Selected); }

void TListBoxStrings::SetSelected(int Index, bool Value) { SetItemMark(Index, &TItem::Selected, Value); }

TCheckBoxState TListBoxStrings::State(int Index) const { return ItemMark(Index, &TItem::State); }

void TListBoxStrings::SetState(int Index, TCheckBoxState Value) { SetItemMark(Index, &TItem::State, Value); }

bool TListBoxStrings::ItemEnabled(int Index) const { return ItemMark(Index, &TItem::Enabled); }

void TListBoxStrings::SetItemEnabled(int Index, bool Value) { SetItemMark(Index, &TItem::Enabled, Value); }

int TListBoxStrings::FirstSelected() const noexcept {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Selected) return static_cast<int>(i);
  return -1;
}

int TListBoxStrings::SelCount() const noexcept {
  return static_cast<int>(std::count_if(FItems.begin(), FItems.end(), [](const TItem& i) { return i.Selected; }));
}

void TListBoxStrings::ClearSelection() {
  bool any = false;
  for (TItem& i : FItems) {
    any = any || i.Selected;
    i.Selected = false;
  }
  if (any) Changed();
}

// ---------------------------------------------------------------------------------------
// TCustomListBox

TCustomListBox::TCustomListBox(Classes::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  SetTabStop(true);
  FItems.reset(TListBoxStrings::Create());
  FItems->OnChange = MakeEvent<&TCustomListBox::ItemsChanged>(this);
}

void TCustomListBox::BeforeDestruction() {
  FItems->OnChange = nullptr;
  inherited::BeforeDestruction();
}

void TCustomListBox::SetItems(Classes::TStrings* Value) {
  if (Value && Value != FItems.get()) FItems->Assign(*Value);
}

void TCustomListBox::ItemsChanged(System::TObject*) {
  const int n = FItems->Count();
  if (!FMultiSelect) {
    // At most one item is selected.
    int first = FItems->FirstSelected();
    if (first >= 0 && FItems->SelCount() > 1) {
      FItems->OnChange = nullptr;
      for (int i = first + 1; i < n; ++i) FItems->SetSelected(i, false);
      FItems->OnChange = MakeEvent<&TCustomListBox::ItemsChanged>(this);
    }
  }
  if (FFocusIndex >= n) FFocusIndex = n - 1;
  if (FAnchorIndex >= n) FAnchorIndex = n - 1;
  FTopIndex = std::clamp(FTopIndex, 0, std::max(0, n - 1));
  Invalidate();
}

int32_t TCustomListBox::ItemIndex() const noexcept {
  if (!FMultiSelect) return FItems->FirstSelected();
  return FFocusIndex < FItems->Count() ? FFocusIndex : -1;
}

void TCustomListBox::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  if (FMultiSelect) {
    FFocusIndex = Value;
  } else {
    FItems->BeginUpdate();
    FItems->ClearSelection();
    if (Value >= 0) FItems->SetSelected(Value, true);
    FItems->EndUpdate();
    FFocusIndex = Value;
  }
  FAnchorIndex = Value;
  if (Value >= 0) MakeVisible(Value);
  Invalidate();
}

void TCustomListBox::SetMultiSelect(bool Value) {
  if (FMultiSelect == Value) return;
  const int32_t index = ItemIndex();
  FMultiSelect = Value;
  if (!Value) {
    const int32_t keep = index >= 0 && FItems->Selected(index) ? index : FItems->FirstSelected();
    SetItemIndex(keep);
  } else {
    FFocusIndex = index;
  }
  Invalidate();
}

void TCustomListBox::SetSelected(int Index, bool Value) {
  if (!FMultiSelect && Value) {
    SetItemIndex(Index);
    return;
  }
  FItems->SetSelected(Index, Value);
}

int32_t TCustomListBox::SelCount() const noexcept { return FMultiSelect ? FItems->SelCount() : -1; }

void TCustomListBox::SelectAll() {
  if (!FMultiSelect) return;
  FItems->BeginUpdate();
  for (int i = 0; i < FItems->Count(); ++i) FItems->SetSelected(i, true);
  FItems->EndUpdate();
}

void TCustomListBox::ClearSelection() {
  FItems->ClearSelection();
  if (!FMultiSelect) FFocusIndex = -1;
}

int32_t TCustomListBox::ItemHeight() const {
  return FItemHeight > 0 ? FItemHeight : MeasureCanvas(this).TextHeight("Wg") + 2;
}

void TCustomListBox::SetItemHeight(int32_t Value) {
  FItemHeight = Value < 0 ? 0 : Value;
  Invalidate();
}

void TCustomListBox::SetTopIndex(int32_t Value) {
  FTopIndex = std::clamp(Value, 0, std::max(0, FItems->Count() - 1));
  Invalidate();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  Invalidate();
}

TRect TCustomListBox::ItemArea() const {
  TRect r = Rect(0, 0, Width(), Height());
  const int32_t border = FBorderStyle == Forms::bsNone ? 0 : (Ctl3D() ? 2 : 1);
  InflateRect(r, -border, -border);
  const int32_t h = ItemHeight();
  if (h > 0 && FItems->Count() * h > r.Height()) r.Right -= GetSystemMetrics(SM_CXVSCROLL);
  return r;
}

int32_t TCustomListBox::VisibleCount() const { return std::max(1, ItemArea().Height() / std::max(1, ItemHeight())); }

TRect TCustomListBox::ItemRect(int32_t Index) const {
  const TRect area = ItemArea();
  const int32_t h = ItemHeight();
  const int32_t top = area.Top + (Index - FTopIndex) * h;
  return Rect(area.Left, top, area.Right, top + h);
}

int32_t TCustomListBox::ItemAtPos(Graphics::TPoint P, bool Existing) const {
  const TRect area = ItemArea();
  if (P.X < area.Left || P.X >= area.Right || P.Y < area.Top) return Existing ? -1 : FTopIndex;
  const int32_t index = FTopIndex + (P.Y - area.Top) / std::max(1, ItemHeight());
  if (index < FItems->Count()) return index;
  return Existing ? -1 : FItems->Count();
}

void TCustomListBox::MakeVisible(int32_t Index) {
  if (Index < 0) return;
  const int32_t visible = VisibleCount();
  if (Index < FTopIndex) FTopIndex = Index;
  if (Index >= FTopIndex + visible) FTopIndex = Index - visible + 1;
}

void TCustomListBox::SetFocusIndex(int32_t Index) {
  FFocusIndex = Index;
  MakeVisible(Index);
  Invalidate();
}

void TCustomListBox::MoveTo(int32_t Index, TShiftState Shift, bool Toggle) {
  const int n = FItems->Count();
  if (n == 0) return;
  Index = std::clamp(Index, 0, n - 1);
  if (!FMultiSelect) {
    if (Index == ItemIndex()) return;
    SetItemIndex(Index);
    return;
  }
  FItems->BeginUpdate();
  if (!FExtendedSelect) {
    if (Toggle) FItems->SetSelected(Index, !FItems->Selected(Index));
  } else if (Shift.Contains(ssShift) && FAnchorIndex >= 0) {
    if (!Shift.Contains(ssCtrl)) FItems->ClearSelection();
    const int lo = std::min(FAnchorIndex, Index);
    const int hi = std::max(FAnchorIndex, Index);
    for (int i = lo; i <= hi; ++i) FItems->SetSelected(i, true);
  } else if (Shift.Contains(ssCtrl)) {
    if (Toggle) FItems->SetSelected(Index, !FItems->Selected(Index));
    FAnchorIndex = Index;
  } else {
    FItems->ClearSelection();
    FItems->SetSelected(Index, true);
    FAnchorIndex = Index;
  }
  FItems->EndUpdate();
  SetFocusIndex(Index);
}

void TCustomListBox::SelectionChanged() {
  SendCommand(this, LBN_SELCHANGE);
  TControl::Click();
}

void TCustomListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  const int n = FItems->Count();
  int32_t cur = ItemIndex();
  int32_t to;
  switch (Key) {
    case VK_UP: to = cur - 1; break;
    case VK_DOWN: to = cur + 1; break;
    case VK_LEFT: to = cur - 1; break;
    case VK_RIGHT: to = cur + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = cur - VisibleCount() + 1; break;
    case VK_NEXT: to = cur + VisibleCount() - 1; break;
    case VK_SPACE:
      if (FMultiSelect && cur >= 0 && (!FExtendedSelect || Shift.Contains(ssCtrl))) {
        FItems->SetSelected(cur, !FItems->Selected(cur));
        FAnchorIndex = cur;
        SelectionChanged();
      }
      Key = 0;
      return;
    default: return;
  }
  Key = 0;
  if (n == 0) return;
  to = std::clamp(to, 0, n - 1);
  // Ctrl (or a simple multiple selection) moves the focus without selecting.
  if (FMultiSelect && !Shift.Contains(ssShift) && (Shift.Contains(ssCtrl) || !FExtendedSelect)) {
    SetFocusIndex(to);
    return;
  }
  if (!FMultiSelect && to == cur) return;
  MoveTo(to, Shift, false);
  SelectionChanged();
}

void TCustomListBox::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  if (static_cast<unsigned char>(Key) <= 32) return;
  const int n = FItems->Count();
  const int cur = ItemIndex();
  const char want = static_cast<char>(std::toupper(static_cast<unsigned char>(Key)));
  for (int k = 1; k <= n; ++k) {
    const int i = (cur + k + n) % n;
    const std::string s = FItems->Strings(i);
    if (!s.empty() && std::toupper(static_cast<unsigned char>(s[0])) == want) {
      MoveTo(i, {}, false);
      SelectionChanged();
      break;
    }
  }
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && !Focused() && CanFocus()) SetFocus();
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const int32_t index = ItemAtPos(Point(X, Y));
  if (index < 0) return;
  if (!FMultiSelect) {
    if (index != ItemIndex()) SetItemIndex(index);
  } else {
    MoveTo(index, Shift, true);
  }
  SendCommand(this, LBN_SELCHANGE);
}

void TCustomListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!Shift.Contains(ssLeft) || !Focused()) return;
  const int32_t index = ItemAtPos(Point(X, Y));
  if (index < 0) return;
  if (!FMultiSelect) {
    if (index != ItemIndex()) SetItemIndex(index);
  } else if (FExtendedSelect && index != FFocusIndex) {
    MoveTo(index, Shift + TShiftState{ssShift}, false);
  }
}

void TCustomListBox::DblClick() {
  inherited::DblClick();
  SendCommand(this, LBN_DBLCLK);
}

void TCustomListBox::DrawItem(TCanvas& ACanvas, int32_t Index, TRect R) {
  const bool selected = FItems->Selected(Index);
  const bool enabled = Enabled() && FItems->ItemEnabled(Index);
  Fill(ACanvas, R, selected ? clHighlight : EffectiveColor());
  const int32_t h = ACanvas.TextHeight("Wg");
  TextIn(ACanvas, R, R.Left + 2, R.Top + (R.Height() - h) / 2, FItems->Strings(Index),
         selected ? clHighlightText : (enabled ? Font()->Color() : clGrayText));
}

void TCustomListBox::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(ACanvas, r, EffectiveColor());
  if (FBorderStyle != Forms::bsNone) DrawSunkenEdge(ACanvas, r, Ctl3D());
  const TRect area = ItemArea();
  const int n = FItems->Count();
  for (int i = FTopIndex; i < n; ++i) {
    TRect ir = ItemRect(i);
    if (ir.Top >= area.Bottom) break;
    ir = IntersectRect(ir, area);
    DrawItem(ACanvas, i, ir);
    if (Focused() && i == ItemIndex()) DrawFocusRect(ACanvas, ir);
  }
  if (area.Right < r.Right) {
    // The vertical scroll bar.
    TRect track = Rect(area.Right, area.Top, r.Right, area.Bottom);
    Fill(ACanvas, track, clScrollBar);
    const int32_t visible = VisibleCount();
    const int32_t len = std::max(8, track.Height() * visible / std::max(1, n));
    const int32_t top = track.Top + (track.Height() - len) * FTopIndex / std::max(1, n - visible);
    TRect thumb = Rect(track.Left, top, track.Right, std::min(track.Bottom, top + len));
    Fill(ACanvas, thumb, clBtnFace);
    DrawRaisedEdge(ACanvas, thumb);
  }
}

// ---------------------------------------------------------------------------------------
// TCustomComboBox

TCustomComboBox::TCustomComboBox(Classes::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
  SetTabStop(true);
  FItems.reset(TListBoxStrings::Create());
  FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
}

void TCustomComboBox::BeforeDestruction() {
  FItems->OnChange = nullptr;
  inherited::BeforeDestruction();
}

void TCustomComboBox::SetItems(Classes::TStrings* Value) {
  if (Value && Value != FItems.get()) FItems->Assign(*Value);
}

void TCustomComboBox::ItemsChanged(System::TObject*) {
  // One selected item at most, and its text is the edit part's text.
  const int first = FItems->FirstSelected();
  if (first >= 0 && FItems->SelCount() > 1) {
    FItems->OnChange = nullptr;
    for (int i = first + 1; i < FItems->Count(); ++i) FItems->SetSelected(i, false);
    FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
  }
  if (FStyle == csDropDownList) {
    FText = first >= 0 ? FItems->Strings(first) : std::string();
    FAnchor = 0;
    FCaret = static_cast<int32_t>(FText.size());
  } else if (first >= 0 && FItems->Strings(first) != FText) {
    FItems->OnChange = nullptr;
    FItems->SetSelected(first, false);
    FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
  }
  Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  if (FStyle == csDropDownList) {
    const int index = ItemIndex();
    FText = index >= 0 ? FItems->Strings(index) : std::string();
  }
  FAnchor = 0;
  FCaret = static_cast<int32_t>(FText.size());
  Invalidate();
}

void TCustomComboBox::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  FItems->OnChange = nullptr;
  FItems->ClearSelection();
  if (Value >= 0) FItems->SetSelected(Value, true);
  FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
  FText = Value >= 0 ? FItems->Strings(Value) : std::string();
  FAnchor = 0;
  FCaret = static_cast<int32_t>(FText.size());
  Invalidate();
}

void TCustomComboBox::TextChanged() {
  if (FStyle == csDropDownList) {
    SetItemIndex(FItems->IndexOf(FText));
  } else {
    int index = -1;
    for (int i = 0; i < FItems->Count() && index < 0; ++i)
      if (FItems->Strings(i) == FText) index = i;
    FItems->OnChange = nullptr;
    FItems->ClearSelection();
    if (index >= 0) FItems->SetSelected(index, true);
    FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
    FAnchor = FCaret = 0;
  }
  inherited::TextChanged();
}

void TCustomComboBox::SetDroppedDown(bool Value) {
  if (FDroppedDown == Value) return;
  FDroppedDown = Value;
  Invalidate();
  if (Value) {
    OnDropDown(this);
    SendCommand(this, CBN_DROPDOWN);
  } else {
    OnCloseUp(this);
    SendCommand(this, CBN_CLOSEUP);
  }
}

void TCustomComboBox::SetSelStart(int32_t Value) {
  FAnchor = FCaret = std::clamp(Value, 0, static_cast<int32_t>(FText.size()));
  Invalidate();
}

void TCustomComboBox::SetSelLength(int32_t Value) {
  const int32_t start = SelStart();
  FAnchor = start;
  FCaret = std::clamp(start + std::max(0, Value), 0, static_cast<int32_t>(FText.size()));
  Invalidate();
}

std::string TCustomComboBox::SelText() const {
  return FText.substr(static_cast<std::size_t>(SelStart()), static_cast<std::size_t>(SelLength()));
}

void TCustomComboBox::SelectAll() {
  FAnchor = 0;
  FCaret = static_cast<int32_t>(FText.size());
  Invalidate();
}

void TCustomComboBox::Clear() {
  FItems->Clear();
  SetItemIndex(-1);
}

intptr_t TCustomComboBox::DialogCode() const {
  return DLGC_WANTARROWS | DLGC_WANTCHARS | (FDroppedDown ? DLGC_WANTALLKEYS : 0);
}

void TCustomComboBox::Change() { OnChange(this); }

void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TCustomComboBox::UserSelect(int32_t Index) {
  if (Index < 0 || Index >= FItems->Count() || Index == ItemIndex()) return;
  SetItemIndex(Index);
  SendCommand(this, CBN_SELCHANGE);
  TControl::Click();
  Select();
}

void TCustomComboBox::EditChanged(const std::string& OldText) {
  if (FText == OldText) {
    Invalidate();
    return;
  }
  int index = -1;
  for (int i = 0; i < FItems->Count() && index < 0; ++i)
    if (FItems->Strings(i) == FText) index = i;
  FItems->OnChange = nullptr;
  FItems->ClearSelection();
  if (index >= 0) FItems->SetSelected(index, true);
  FItems->OnChange = MakeEvent<&TCustomComboBox::ItemsChanged>(this);
  Invalidate();
  SendCommand(this, CBN_EDITCHANGE);
  Change();
}

void TCustomComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == 0) return;
  const bool alt = Shift.Contains(ssAlt);
  if (Key == VK_F4 || (alt && (Key == VK_DOWN || Key == VK_UP))) {
    if (FStyle != csSimple) SetDroppedDown(!FDroppedDown);
    Key = 0;
    return;
  }
  if (FDroppedDown && (Key == VK_RETURN || Key == VK_ESCAPE)) {
    SetDroppedDown(false);
    Key = 0;
    return;
  }
  const int n = FItems->Count();
  const int cur = ItemIndex();
  int to = -2;
  switch (Key) {
    case VK_UP: to = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: to = cur + 1; break;
    case VK_PRIOR: to = cur - FDropDownCount + 1; break;
    case VK_NEXT: to = cur + FDropDownCount - 1; break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
      if (HasEdit()) {
        LineNavigate(FText, FAnchor, FCaret, Key, Shift, 0, static_cast<int32_t>(FText.size()));
        Invalidate();
        Key = 0;
        return;
      }
      to = Key == VK_LEFT ? (cur < 0 ? 0 : cur - 1) : Key == VK_RIGHT ? cur + 1 : Key == VK_HOME ? 0 : n - 1;
      break;
    case VK_DELETE:
      if (HasEdit()) {
        const std::string old = FText;
        if (SelLength() > 0)
          FText.erase(static_cast<std::size_t>(SelStart()), static_cast<std::size_t>(SelLength()));
        else if (FCaret < static_cast<int32_t>(FText.size()))
          FText.erase(static_cast<std::size_t>(FCaret), 1);
        FAnchor = FCaret = SelStart();
        EditChanged(old);
      }
      Key = 0;
      return;
    default: return;
  }
  Key = 0;
  if (n > 0) UserSelect(std::clamp(to, 0, n - 1));
}

void TCustomComboBox::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  if (Key == 0 || Key == '\r' || Key == 27 || Key == '\t') return;
  if (!HasEdit()) {
    // A character selects the next item that starts with it.
    if (static_cast<unsigned char>(Key) < 32) return;
    const int n = FItems->Count();
    const int cur = ItemIndex();
    const char want = static_cast<char>(std::toupper(static_cast<unsigned char>(Key)));
    for (int k = 1; k <= n; ++k) {
      const int i = (cur + k + n) % n;
      const std::string s = FItems->Strings(i);
      if (!s.empty() && std::toupper(static_cast<unsigned char>(s[0])) == want) {
        UserSelect(i);
        break;
      }
    }
    return;
  }
  const std::string old = FText;
  const int32_t start = SelStart();
  const int32_t len = SelLength();
  if (Key == VK_BACK) {
    if (len > 0) {
      FText.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(len));
      FAnchor = FCaret = start;
    } else if (start > 0) {
      FText.erase(static_cast<std::size_t>(start - 1), 1);
      FAnchor = FCaret = start - 1;
    }
  } else if (Key == 1) {
    SelectAll();
    return;
  } else if (static_cast<unsigned char>(Key) >= 32 && Key != 127) {
    if (FMaxLength > 0 && static_cast<int32_t>(FText.size()) - len >= FMaxLength) return;
    FText.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(len), 1, Key);
    FAnchor = FCaret = start + 1;
  } else {
    return;
  }
  EditChanged(old);
}

int32_t TCustomComboBox::EditHeight() const {
  return FStyle == csSimple ? MeasureCanvas(this).TextHeight("Wg") + 8 : Height();
}

void TCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && !Focused() && CanFocus()) SetFocus();
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  if (FStyle == csSimple) {
    const int32_t eh = EditHeight();
    if (Y >= eh) {
      const int32_t ih = MeasureCanvas(this).TextHeight("Wg") + 2;
      UserSelect((Y - eh - 2) / std::max(1, ih));
    }
    return;
  }
  const int32_t button = GetSystemMetrics(SM_CXVSCROLL) + 2;
  if (FStyle == csDropDownList || X >= Width() - button) SetDroppedDown(!FDroppedDown);
}

void TCustomComboBox::DoEnter() {
  if (HasEdit()) SelectAll();
  inherited::DoEnter();
}

void TCustomComboBox::Paint(TCanvas& ACanvas) {
  const int32_t eh = EditHeight();
  TRect r = Rect(0, 0, Width(), eh);
  Fill(ACanvas, Rect(0, 0, Width(), Height()), FStyle == csSimple ? Graphics::clBtnFace : EffectiveColor());
  Fill(ACanvas, r, EffectiveColor());
  DrawSunkenEdge(ACanvas, r, Ctl3D());
  TRect text = r;
  if (FStyle != csSimple) {
    // The drop-down button.
    TRect button = Rect(r.Right - GetSystemMetrics(SM_CXVSCROLL), r.Top, r.Right, r.Bottom);
    Fill(ACanvas, button, clBtnFace);
    TRect edge = button;
    if (FDroppedDown)
      Frame3D(ACanvas, edge, clBtnShadow, clBtnShadow, 1);
    else
      DrawRaisedEdge(ACanvas, edge);
    Arrow(ACanvas, button, adDown, Enabled() ? clBtnText : clGrayText);
    text.Right = button.Left;
  }
  InflateRect(text, -1, 0);
  const int32_t th = ACanvas.TextHeight("Wg");
  const int32_t y = text.Top + (text.Height() - th) / 2;
  const bool focused = Focused();
  if (!HasEdit()) {
    if (focused && !FDroppedDown) {
      TRect hl = text;
      InflateRect(hl, -1, -1);
      Fill(ACanvas, hl, clHighlight);
      TextIn(ACanvas, hl, text.Left + 2, y, FText, clHighlightText);
      DrawFocusRect(ACanvas, hl);
    } else {
      TextIn(ACanvas, text, text.Left + 2, y, FText, TextColor(this));
    }
  } else {
    const int32_t x0 = text.Left + 2;
    TextIn(ACanvas, text, x0, y, FText, TextColor(this));
    if (focused && SelLength() > 0) {
      const int32_t s = SelStart();
      TRect sel = Rect(x0 + WidthOf(ACanvas, std::string_view(FText).substr(0, static_cast<std::size_t>(s))), y,
                       x0 + WidthOf(ACanvas, std::string_view(FText).substr(0, static_cast<std::size_t>(s + SelLength()))),
                       y + th);
      sel = IntersectRect(sel, text);
      Fill(ACanvas, sel, clHighlight);
      TextIn(ACanvas, sel, x0, y, FText, clHighlightText);
    } else if (focused) {
      VLine(ACanvas, x0 + WidthOf(ACanvas, std::string_view(FText).substr(0, static_cast<std::size_t>(FCaret))), y,
            y + th, clWindowText);
    }
  }
  if (FStyle == csSimple && Height() > eh) {
    // The list below the edit part.
    TRect list = Rect(0, eh, Width(), Height());
    Fill(ACanvas, list, EffectiveColor());
    DrawSunkenEdge(ACanvas, list, Ctl3D());
    const int32_t ih = th + 2;
    for (int i = 0; i < FItems->Count(); ++i) {
      TRect ir = Rect(list.Left, list.Top + i * ih, list.Right, list.Top + (i + 1) * ih);
      if (ir.Top >= list.Bottom) break;
      ir = IntersectRect(ir, list);
      const bool sel = FItems->Selected(i);
      Fill(ACanvas, ir, sel ? clHighlight : EffectiveColor());
      TextIn(ACanvas, ir, ir.Left + 2, ir.Top + 1, FItems->Strings(i), sel ? clHighlightText : TextColor(this));
    }
  }
}

// ---------------------------------------------------------------------------------------
// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(Classes::TComponent* AOwner) : TCustomControl(AOwner) {
  SetParentColor(true);
  SetBounds(0, 0, 185, 105);
}

int32_t TCustomGroupBox::CaptionHeight() const { return MeasureCanvas(this).TextHeight("Wg"); }

TRect TCustomGroupBox::AlignRect() const {
  TRect r = ClientRect();
  r.Top += CaptionHeight() + 2;
  InflateRect(r, -2, 0);
  r.Bottom -= 2;
  return r;
}

void TCustomGroupBox::Paint(TCanvas& ACanvas) {
  const TRect all = Rect(0, 0, Width(), Height());
  Fill(ACanvas, all, EffectiveColor());
  const int32_t ch = ACanvas.TextHeight("Wg");
  // An etched frame: a shadow line with a highlight line just inside it.
  TRect frame = Rect(0, ch / 2, Width(), Height());
  TRect outer = frame;
  outer.Right -= 1;
  outer.Bottom -= 1;
  Frame3D(ACanvas, outer, clBtnShadow, clBtnShadow, 1);
  TRect inner = frame;
  inner.Left += 1;
  inner.Top += 1;
  Frame3D(ACanvas, inner, clBtnHighlight, clBtnHighlight, 1);
  const std::string caption = Caption();
  if (!caption.empty()) {
    TRect calc = Rect(0, 0, 0, 0);
    ACanvas.DrawText(caption, calc, DT_SINGLELINE | DT_CALCRECT);
    TRect cr = Rect(8, 0, 8 + calc.Width() + 4, ch);
    Fill(ACanvas, cr, EffectiveColor());
    cr.Left += 2;
    ACanvas.Brush()->SetStyle(Graphics::bsClear);
    ACanvas.Font()->SetColor(TextColor(this));
    ACanvas.DrawText(caption, cr, DT_SINGLELINE);
    ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  }
}

// ---------------------------------------------------------------------------------------
// TScrollBar

TScrollBar::TScrollBar(Classes::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
  SetTabStop(true);
}

void TScrollBar::SetKind(TScrollBarKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  if (!IsLoading()) SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

int32_t TScrollBar::MaxPosition() const noexcept { return std::max(FMin, FMax - std::max(FPageSize - 1, 0)); }

void TScrollBar::SetParams(int32_t APosition, int32_t AMin, int32_t AMax) {
  if (AMax < AMin) throw SysUtils::EInvalidOperation("Scroll bar property out of range");
  FMin = AMin;
  FMax = AMax;
  if (FPageSize > FMax - FMin + 1) FPageSize = FMax - FMin + 1;
  const int32_t pos = std::clamp(APosition, FMin, MaxPosition());
  const bool changed = pos != FPosition;
  FPosition = pos;
  Invalidate();
  if (changed) OnChange(this);
}

void TScrollBar::SetPosition(int32_t Value) { SetParams(Value, FMin, FMax); }

void TScrollBar::SetPageSize(int32_t Value) {
  if (Value < 0 || Value > FMax - FMin + 1) throw SysUtils::EInvalidOperation("Scroll bar property out of range");
  FPageSize = Value;
  SetParams(FPosition, FMin, FMax);
}

void TScrollBar::Scroll(TScrollCode Code, int32_t Pos) {
  int32_t p = std::clamp(Pos, FMin, MaxPosition());
  OnScroll(this, Code, p);
  SetPosition(p);
}

void TScrollBar::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  switch (Key) {
    case VK_LEFT:
    case VK_UP: Scroll(scLineUp, FPosition - FSmallChange); break;
    case VK_RIGHT:
    case VK_DOWN: Scroll(scLineDown, FPosition + FSmallChange); break;
    case VK_PRIOR: Scroll(scPageUp, FPosition - FLargeChange); break;
    case VK_NEXT: Scroll(scPageDown, FPosition + FLargeChange); break;
    case VK_HOME: Scroll(scTop, FMin); break;
    case VK_END: Scroll(scBottom, FMax); break;
    default: return;
  }
  Key = 0;
}

void TScrollBar::ThumbGeometry(int32_t& TrackStart, int32_t& TrackLength, int32_t& ThumbStart,
                               int32_t& ThumbLength) const {
  const bool horz = FKind == sbHorizontal;
  const int32_t length = horz ? Width() : Height();
  const int32_t thick = horz ? Height() : Width();
  const int32_t arrow = std::min(thick, length / 2);
  TrackStart = arrow;
  TrackLength = std::max(0, length - 2 * arrow);
  const int32_t range = FMax - FMin + 1;
  ThumbLength = FPageSize > 0 ? std::max(8, TrackLength * FPageSize / std::max(1, range)) : std::min(thick, TrackLength);
  ThumbLength = std::min(ThumbLength, TrackLength);
  const int32_t span = MaxPosition() - FMin;
  ThumbStart = TrackStart + (span > 0 ? (TrackLength - ThumbLength) * (FPosition - FMin) / span : 0);
}

void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && !Focused() && CanFocus()) SetFocus();
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  int32_t trackStart;
  int32_t trackLength;
  int32_t thumbStart;
  int32_t thumbLength;
  ThumbGeometry(trackStart, trackLength, thumbStart, thumbLength);
  const int32_t at = FKind == sbHorizontal ? X : Y;
  if (at < trackStart)
    Scroll(scLineUp, FPosition - FSmallChange);
  else if (at >= trackStart + trackLength)
    Scroll(scLineDown, FPosition + FSmallChange);
  else if (at < thumbStart)
    Scroll(scPageUp, FPosition - FLargeChange);
  else if (at >= thumbStart + thumbLength)
    Scroll(scPageDown, FPosition + FLargeChange);
  else {
    FDragging = true;
    FDragOffset = at - thumbStart;
  }
}

void TScrollBar::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  int32_t trackStart;
  int32_t trackLength;
  int32_t thumbStart;
  int32_t thumbLength;
  ThumbGeometry(trackStart, trackLength, thumbStart, thumbLength);
  const int32_t room = trackLength - thumbLength;
  const int32_t at = (FKind == sbHorizontal ? X : Y) - FDragOffset - trackStart;
  const int32_t span = MaxPosition() - FMin;
  const int32_t pos = room > 0 ? FMin + (std::clamp(at, 0, room) * span + room / 2) / room : FMin;
  Scroll(scTrack, pos);
}

void TScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (FDragging) {
    FDragging = false;
    Scroll(scPosition, FPosition);
  }
}

void TScrollBar::Paint(TCanvas& ACanvas) {
  const bool horz = FKind == sbHorizontal;
  const TRect all = Rect(0, 0, Width(), Height());
  Fill(ACanvas, all, clScrollBar);
  int32_t trackStart;
  int32_t trackLength;
  int32_t thumbStart;
  int32_t thumbLength;
  ThumbGeometry(trackStart, trackLength, thumbStart, thumbLength);
  auto Part = [&](int32_t From, int32_t Len) {
    return horz ? Rect(From, 0, From + Len, Height()) : Rect(0, From, Width(), From + Len);
  };
  const TColor arrowColor = Enabled() ? clBtnText : clGrayText;
  TRect first = Part(0, trackStart);
  TRect last = Part(trackStart + trackLength, trackStart);
  for (TRect* b : {&first, &last}) {
    Fill(ACanvas, *b, clBtnFace);
    TRect e = *b;
    DrawRaisedEdge(ACanvas, e);
  }
  Arrow(ACanvas, first, horz ? adLeft : adUp, arrowColor);
  Arrow(ACanvas, last, horz ? adRight : adDown, arrowColor);
  if (thumbLength > 0 && Enabled()) {
    TRect thumb = Part(thumbStart, thumbLength);
    Fill(ACanvas, thumb, clBtnFace);
    DrawRaisedEdge(ACanvas, thumb);
  }
}

}  // namespace vexa::StdCtrls
