// StdCtrls: the shared drawing helpers, the label, buttons, check boxes, radio buttons,
// the group box and the scroll bar (edits: StdCtrlsEdit.cpp, memos: StdCtrlsMemo.cpp,
// list and combo boxes: StdCtrlsList.cpp; helpers of all four: internal/StdCtrlsParts).
//
// Design notes:
// 1. A control keeps only its model (text, caret and anchor, items and their states, a
//    scroll position). Paint draws everything from it on the canvas it is given; a
//    change of the model calls Invalidate. No control keeps an image of itself.
// 2. Measuring outside Paint (hit tests, a memo's line layout, auto height) goes through
//    MeasureCanvas, one surface-less canvas in the control's font: main thread only.
// 3. Input comes through the Controls virtuals (KeyDown, KeyPress, Mouse*, DblClick); a
//    user's change runs the On... event, then WM_COMMAND to the parent (SendCommand).
// 4. Scrolling is a number the control keeps (FScrollX pixels, FTopLine visual lines,
//    FTopIndex items), put back into range where it is used (ScrollToCaret, MakeVisible,
//    Paint). Memos and list boxes draw their own scroll bars; TScrollBar is a control.
#include "vexalib/platform/StdCtrls.h"

#include <algorithm>
#include <vector>

#include "vexalib/platform/internal/StdCtrlsParts.h"

using namespace vexa::System;
using namespace vexa::Controls;
using namespace vexa::Graphics;
using namespace vexa::Messages;

namespace vexa::StdCtrls {

using namespace Parts;

namespace {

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
  // PaintTo has erased it in its colour.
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
