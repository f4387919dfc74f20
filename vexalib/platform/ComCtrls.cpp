#include "vexalib/platform/ComCtrls.h"

#include <algorithm>

#include "vexalib/platform/SysUtils.h"

using namespace vexa::System;
using namespace vexa::Controls;
using namespace vexa::Graphics;
using vexa::StdCtrls::Frame3D;

namespace vexa::ComCtrls {

namespace {

void Fill(TCanvas& C, const TRect& R, TColor Color) {
  C.Brush()->SetStyle(Graphics::bsSolid);
  C.Brush()->SetColor(Color);
  C.FillRect(R);
}

constexpr int32_t ThumbThickness = 11;  // across the channel's direction of travel
constexpr int32_t ThumbLength = 21;     // across the bar
constexpr int32_t ChannelMargin = 12;   // from each end of the bar to the channel's ends

}  // namespace

// ---------------------------------------------------------------------------------------
// TTrackBar

TTrackBar::TTrackBar(Classes::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 150, 45);
  SetTabStop(true);
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  if (!IsLoading()) SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TTrackBar::SetMin(int32_t Value) {
  FMin = Value;
  if (FMax < Value) FMax = Value;
  SetPosition(FPosition);
  Invalidate();
}

void TTrackBar::SetMax(int32_t Value) {
  FMax = Value;
  if (FMin > Value) FMin = Value;
  SetPosition(FPosition);
  Invalidate();
}

void TTrackBar::SetPosition(int32_t Value) {
  Value = std::clamp(Value, FMin, FMax);
  if (Value == FPosition) return;
  FPosition = Value;
  Invalidate();
  Changed();
}

void TTrackBar::SetFrequency(int32_t Value) {
  FFrequency = Value < 1 ? 1 : Value;
  Invalidate();
}

void TTrackBar::SetTickMarks(TTickMark Value) {
  FTickMarks = Value;
  Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
  FTickStyle = Value;
  Invalidate();
}

void TTrackBar::SetTick(int32_t Value) {
  if (Value <= FMin || Value >= FMax) return;
  if (std::find(FTicks.begin(), FTicks.end(), Value) == FTicks.end()) FTicks.push_back(Value);
  Invalidate();
}

void TTrackBar::ClearTicks() {
  FTicks.clear();
  Invalidate();
}

void TTrackBar::SetSelStart(int32_t Value) {
  FSelStart = Value;
  Invalidate();
}

void TTrackBar::SetSelEnd(int32_t Value) {
  FSelEnd = Value;
  Invalidate();
}

void TTrackBar::ChannelSpan(int32_t& First, int32_t& Last) const {
  const int32_t length = Horizontal() ? Width() : Height();
  First = ChannelMargin;
  Last = std::max(First, length - ChannelMargin - 1);
}

int32_t TTrackBar::PositionToPixel(int32_t APosition) const {
  int32_t first;
  int32_t last;
  ChannelSpan(first, last);
  const int64_t range = static_cast<int64_t>(FMax) - FMin;
  if (range <= 0) return first;
  const int64_t offset = (static_cast<int64_t>(std::clamp(APosition, FMin, FMax)) - FMin) * (last - first);
  return first + static_cast<int32_t>((offset + range / 2) / range);
}

int32_t TTrackBar::PixelToPosition(int32_t APixel) const {
  int32_t first;
  int32_t last;
  ChannelSpan(first, last);
  const int64_t range = static_cast<int64_t>(FMax) - FMin;
  const int32_t span = last - first;
  if (span <= 0 || range <= 0) return FMin;
  const int64_t at = std::clamp(APixel, first, last) - first;
  return FMin + static_cast<int32_t>((at * range + span / 2) / span);
}

TRect TTrackBar::ThumbRect() const {
  const int32_t centre = PositionToPixel(FPosition);
  const int32_t across = FTickMarks == tmTopLeft ? 14 : (FTickMarks == tmBoth ? 12 : 6);
  if (Horizontal()) return Bounds(centre - ThumbThickness / 2, across, ThumbThickness, ThumbLength);
  return Bounds(across, centre - ThumbThickness / 2, ThumbLength, ThumbThickness);
}

void TTrackBar::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  switch (Key) {
    case VK_RIGHT:
    case VK_DOWN: SetPosition(FPosition + FLineSize); break;
    case VK_LEFT:
    case VK_UP: SetPosition(FPosition - FLineSize); break;
    case VK_NEXT: SetPosition(FPosition + FPageSize); break;
    case VK_PRIOR: SetPosition(FPosition - FPageSize); break;
    case VK_HOME: SetPosition(FMin); break;
    case VK_END: SetPosition(FMax); break;
    default: return;
  }
  Key = 0;
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const TRect thumb = ThumbRect();
  const int32_t at = Horizontal() ? X : Y;
  const int32_t thumbStart = Horizontal() ? thumb.Left : thumb.Top;
  if (thumb.Contains(Point(X, Y))) {
    FDragging = true;
    FDragOffset = at - (thumbStart + ThumbThickness / 2);
  } else if (at < thumbStart) {
    SetPosition(FPosition - FPageSize);
  } else {
    SetPosition(FPosition + FPageSize);
  }
}

void TTrackBar::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (FDragging && Shift.Contains(ssLeft)) SetPosition(PixelToPosition((Horizontal() ? X : Y) - FDragOffset));
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FDragging) SetPosition(PixelToPosition((Horizontal() ? X : Y) - FDragOffset));
  FDragging = false;
  inherited::MouseUp(Button, Shift, X, Y);
}

void TTrackBar::Paint(TCanvas& ACanvas) {
  Fill(ACanvas, Rect(0, 0, Width(), Height()), EffectiveColor());
  int32_t first;
  int32_t last;
  ChannelSpan(first, last);
  const TRect thumb = ThumbRect();
  const int32_t mid = Horizontal() ? thumb.Top + ThumbLength / 2 : thumb.Left + ThumbLength / 2;
  // The channel, with the selection range in the highlight colour.
  TRect channel = Horizontal() ? Rect(first - 2, mid - 2, last + 3, mid + 2) : Rect(mid - 2, first - 2, mid + 2, last + 3);
  Fill(ACanvas, channel, clWindow);
  TRect edge = channel;
  StdCtrls::DrawSunkenEdge(ACanvas, edge, true);
  if (FSelEnd > FSelStart) {
    const int32_t a = PositionToPixel(FSelStart);
    const int32_t b = PositionToPixel(FSelEnd);
    Fill(ACanvas, Horizontal() ? Rect(a, mid - 1, b + 1, mid + 1) : Rect(mid - 1, a, mid + 1, b + 1), clHighlight);
  }
  // Tick marks.
  if (FTickStyle != tsNone) {
    std::vector<int32_t> ticks{FMin, FMax};
    if (FTickStyle == tsAuto) {
      for (int64_t v = static_cast<int64_t>(FMin) + FFrequency; v < FMax; v += FFrequency)
        ticks.push_back(static_cast<int32_t>(v));
    } else {
      ticks.insert(ticks.end(), FTicks.begin(), FTicks.end());
    }
    const TColor tickColor = Enabled() ? clWindowText : clGrayText;
    for (int32_t v : ticks) {
      const int32_t p = PositionToPixel(v);
      if (FTickMarks != tmTopLeft) {
        const int32_t at = (Horizontal() ? thumb.Bottom : thumb.Right) + 2;
        Fill(ACanvas, Horizontal() ? Rect(p, at, p + 1, at + 4) : Rect(at, p, at + 4, p + 1), tickColor);
      }
      if (FTickMarks != tmBottomRight) {
        const int32_t at = (Horizontal() ? thumb.Top : thumb.Left) - 6;
        Fill(ACanvas, Horizontal() ? Rect(p, at, p + 1, at + 4) : Rect(at, p, at + 4, p + 1), tickColor);
      }
    }
  }
  TRect t = thumb;
  Fill(ACanvas, t, clBtnFace);
  StdCtrls::DrawRaisedEdge(ACanvas, t);
  if (Focused()) {
    TRect f = Rect(0, 0, Width(), Height());
    InflateRect(f, -1, -1);
    Frame3D(ACanvas, f, clWindowFrame, clWindowFrame, 1);
  }
}

// ---------------------------------------------------------------------------------------
// TProgressBar

TProgressBar::TProgressBar(Classes::TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 150, 16); }

void TProgressBar::SetMin(int32_t Value) {
  FMin = Value;
  if (FMax < Value) FMax = Value;
  SetPosition(FPosition);
  Invalidate();
}

void TProgressBar::SetMax(int32_t Value) {
  FMax = Value;
  if (FMin > Value) FMin = Value;
  SetPosition(FPosition);
  Invalidate();
}

void TProgressBar::SetPosition(int32_t Value) {
  Value = std::clamp(Value, FMin, FMax);
  if (Value == FPosition) return;
  FPosition = Value;
  Invalidate();
}

void TProgressBar::SetOrientation(TProgressBarOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  if (!IsLoading()) SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TProgressBar::SetSmooth(bool Value) {
  FSmooth = Value;
  Invalidate();
}

void TProgressBar::StepBy(int32_t Delta) {
  int64_t next = static_cast<int64_t>(FPosition) + Delta;
  if (next > FMax) next = FMin + (next - FMax - 1) % (static_cast<int64_t>(FMax) - FMin + 1);
  SetPosition(static_cast<int32_t>(std::max<int64_t>(next, FMin)));
}

void TProgressBar::StepIt() { StepBy(FStep); }

void TProgressBar::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(ACanvas, r, EffectiveColor());
  StdCtrls::DrawSunkenEdge(ACanvas, r, true);
  InflateRect(r, -1, -1);
  const int64_t range = static_cast<int64_t>(FMax) - FMin;
  if (range <= 0 || r.IsEmpty()) return;
  const bool horz = FOrientation == pbHorizontal;
  const int32_t length = horz ? r.Width() : r.Height();
  const int32_t filled = static_cast<int32_t>((static_cast<int64_t>(FPosition) - FMin) * length / range);
  const TColor color = Enabled() ? clHighlight : clGrayText;
  if (FSmooth) {
    Fill(ACanvas, horz ? Rect(r.Left, r.Top, r.Left + filled, r.Bottom) : Rect(r.Left, r.Bottom - filled, r.Right, r.Bottom),
         color);
    return;
  }
  // Blocks of two thirds of the bar's thickness with a two-pixel gap.
  const int32_t block = std::max(2, (horz ? r.Height() : r.Width()) * 2 / 3);
  for (int32_t at = 0; at < filled; at += block + 2) {
    const int32_t len = std::min(block, filled - at);
    Fill(ACanvas,
         horz ? Rect(r.Left + at, r.Top, r.Left + at + len, r.Bottom) : Rect(r.Left, r.Bottom - at - len, r.Right, r.Bottom - at),
         color);
  }
}

// ---------------------------------------------------------------------------------------
// TStatusPanel, TStatusPanels

void TStatusPanel::Assign(Classes::TPersistent* Source) {
  if (auto* p = dynamic_cast<TStatusPanel*>(Source)) {
    FText = p->FText;
    FWidth = p->FWidth;
    FAlignment = p->FAlignment;
    FBevel = p->FBevel;
    Changed();
    return;
  }
  inherited::Assign(Source);
}

void TStatusPanel::Changed() {
  if (FPanels) FPanels->Changed();
}

void TStatusPanel::SetText(const std::string& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed();
}

void TStatusPanel::SetWidth(int32_t Value) {
  FWidth = std::max(0, Value);
  Changed();
}

void TStatusPanel::SetAlignment(StdCtrls::TAlignment Value) {
  FAlignment = Value;
  Changed();
}

void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
  FBevel = Value;
  Changed();
}

int TStatusPanel::Index() const {
  if (!FPanels) return -1;
  auto it = std::find(FPanels->FItems.begin(), FPanels->FItems.end(), this);
  return it == FPanels->FItems.end() ? -1 : static_cast<int>(it - FPanels->FItems.begin());
}

TStatusPanels::~TStatusPanels() {
  for (TStatusPanel* p : FItems) p->Free();
}

void TStatusPanels::Changed() {
  if (FStatusBar) FStatusBar->Invalidate();
}

TStatusPanel* TStatusPanels::Add() {
  TOwned<TStatusPanel> p(TStatusPanel::Create(this));
  FItems.push_back(p.get());
  Changed();
  return p.release();
}

TStatusPanel* TStatusPanels::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw SysUtils::EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[static_cast<std::size_t>(Index)];
}

void TStatusPanels::Delete(int Index) {
  TStatusPanel* p = Items(Index);
  FItems.erase(FItems.begin() + Index);
  p->Free();
  Changed();
}

void TStatusPanels::Clear() {
  for (TStatusPanel* p : FItems) p->Free();
  FItems.clear();
  Changed();
}

void TStatusPanels::Assign(Classes::TPersistent* Source) {
  auto* other = dynamic_cast<TStatusPanels*>(Source);
  if (!other) {
    inherited::Assign(Source);
    return;
  }
  if (other == this) return;
  Clear();
  for (TStatusPanel* p : other->FItems) Add()->Assign(p);
}

// ---------------------------------------------------------------------------------------
// TStatusBar

TStatusBar::TStatusBar(Classes::TComponent* AOwner) : TWinControl(AOwner), FPanels(TStatusPanels::Create(this)) {
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
}

void TStatusBar::SetPanels(TStatusPanels* Value) {
  if (Value) FPanels->Assign(Value);
}

void TStatusBar::SetSimplePanel(bool Value) {
  FSimplePanel = Value;
  Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& Value) {
  FSimpleText = Value;
  Invalidate();
}

void TStatusBar::SetSizeGrip(bool Value) {
  FSizeGrip = Value;
  Invalidate();
}

TRect TStatusBar::PanelRect(int Index) const {
  const int32_t top = 2;
  const int32_t bottom = Height();
  if (FSimplePanel) return Rect(0, top, Width(), bottom);
  int32_t x = 0;
  const int n = FPanels->Count();
  for (int i = 0; i < n; ++i) {
    const int32_t w = i == n - 1 ? std::max(0, Width() - x) : FPanels->Items(i)->Width();
    if (i == Index) return Rect(x, top, x + w, bottom);
    x += w + 2;
  }
  throw SysUtils::EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TStatusBar::Paint(TCanvas& ACanvas) {
  Fill(ACanvas, Rect(0, 0, Width(), Height()), EffectiveColor());
  const TColor textColor = StdCtrls::TextColor(this);
  auto panel = [&](TRect R, const std::string& Text, StdCtrls::TAlignment Align, TStatusPanelBevel Bevel) {
    TRect frame = R;
    if (Bevel == pbLowered) Frame3D(ACanvas, frame, clBtnShadow, clBtnHighlight, 1);
    if (Bevel == pbRaised) Frame3D(ACanvas, frame, clBtnHighlight, clBtnShadow, 1);
    InflateRect(frame, -2, 0);
    uint32_t format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (Align == StdCtrls::taCenter) format |= DT_CENTER;
    if (Align == StdCtrls::taRightJustify) format |= DT_RIGHT;
    ACanvas.Brush()->SetStyle(Graphics::bsClear);
    ACanvas.Font()->SetColor(textColor);
    ACanvas.DrawText(Text, frame, format);
    ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  };
  if (FSimplePanel) {
    panel(PanelRect(0), FSimpleText, StdCtrls::taLeftJustify, pbLowered);
  } else {
    for (int i = 0; i < FPanels->Count(); ++i) {
      const TStatusPanel* p = FPanels->Items(i);
      panel(PanelRect(i), p->Text(), p->Alignment(), p->Bevel());
    }
  }
  if (FSizeGrip) {
    // Three diagonal grooves in the bottom right corner.
    const int32_t w = Width();
    const int32_t h = Height();
    for (int k = 0; k < 3; ++k)
      for (int d = 0; d < 2; ++d) {
        const int32_t off = 3 + k * 4 + d;
        ACanvas.Pen()->SetColor(d == 0 ? clBtnHighlight : clBtnShadow);
        ACanvas.MoveTo(w - off, h - 1);
        ACanvas.LineTo(w - 1, h - off);
      }
  }
}

}  // namespace vexa::ComCtrls
