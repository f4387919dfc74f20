// LineConnector: attachment points, routing and the drawing of the connecting line.
#include "vexalib/controls/LineConnector.h"

#include "vexalib/platform/Forms.h"

namespace vexa::LineConnector {

using namespace vexa::Controls;

// ---------------------------------------------------------------------------------------
// Geometry

int32_t AttachOffset(int32_t L, const TAttach& A) {
  // The spacing d is the share Fract of the side divided by Count, and the points are spread
  // around the middle of the side. With L = 120, Count = 3 and Fract = 0, d = Round(120 / 3 / 3) =
  // 13, so indexes 0, 1 and 2 give -13, 0 and 13. A single point sits in the middle whatever its
  // Index.
  const int32_t n = A.Count <= 0 ? 1 : A.Count;
  if (n == 1) return 0;
  const long double f = A.Fract == 0 ? 1.0L / 3.0L : static_cast<long double>(A.Fract);
  const int32_t d = static_cast<int32_t>(SysUtils::Round(static_cast<long double>(L) * f / n));
  // Pascal's div truncates towards zero, as C++'s / does.
  return A.Index * d - ((n - 1) * d) / 2;
}

bool SupportedPair(TSourceLinePos S, TDestLinePos D) noexcept {
  return (S == spBottom && D == dpTop) || (S == spRight && D == dpLeft);
}

TRoute ComputeRoute(const TRect& Src, const TRect& Dst, TSourceLinePos SPos, TDestLinePos DPos,
                    const TAttach& SAttach, const TAttach& DAttach, bool DirectLine, TArrowOpt Arrows) {
  TRoute r;
  // An empty Points list means that there is no line; Route and PaintTo both stop on it.
  if (!SupportedPair(SPos, DPos)) return r;
  auto line = [&r](std::initializer_list<TPoint> P) { r.Points.assign(P); };
  if (SPos == spBottom) {
    const int32_t x1 = Src.Left + Src.Width() / 2 + AttachOffset(Src.Width(), SAttach);
    const int32_t y1 = Src.Bottom;
    const int32_t x2 = Dst.Left + Dst.Width() / 2 + AttachOffset(Dst.Width(), DAttach);
    const int32_t y2 = Dst.Top;
    const int32_t ym = (y1 + y2) / 2;
    const int32_t xm = (Src.Right + Dst.Left) / 2;
    if (DirectLine) {
      line({{x1, y1}, {x2, y2}});
    } else if (y1 + 10 < y2) {
      line({{x1, y1}, {x1, ym}, {x2, ym}, {x2, y2}});
      if (Arrows.Contains(apMiddle)) r.Arrows.push_back({{xm, ym}, adRight});
    } else {
      // Too little room, with y2 at most y1 + 10: the line drops 10, crosses to xm, climbs to 10
      // above the destination and enters from the top. With y1 = 100 and y2 = 40 the turns lie at
      // 110 and 30. The stretch at xm runs upwards in each such case, so its arrow, here at ym =
      // 70, points up.
      line({{x1, y1}, {x1, y1 + 10}, {xm, y1 + 10}, {xm, y2 - 10}, {x2, y2 - 10}, {x2, y2}});
      if (Arrows.Contains(apMiddle)) r.Arrows.push_back({{xm, ym}, adUp});
    }
    return r;
  }
  // Right to left: no arrow heads.
  const int32_t x1 = Src.Right;
  const int32_t y1 = Src.Top + Src.Height() / 2 + AttachOffset(Src.Height(), SAttach);
  const int32_t x2 = Dst.Left;
  const int32_t y2 = Dst.Top + Dst.Height() / 2 + AttachOffset(Dst.Height(), DAttach);
  if (DirectLine) {
    line({{x1, y1}, {x2, y2}});
  } else if (x1 + 10 < x2) {
    const int32_t xm = (x1 + x2) / 2;
    line({{x1, y1}, {xm, y1}, {xm, y2}, {x2, y2}});
  } else {
    const int32_t ym = (Src.Bottom + Dst.Top) / 2;
    // The same detour turned sideways: 10 out to the right, back at ym, halfway between the
    // source's bottom and the destination's top, and in from 10 left of the destination.
    line({{x1, y1}, {x1 + 10, y1}, {x1 + 10, ym}, {x2 - 10, ym}, {x2 - 10, y2}, {x2, y2}});
  }
  return r;
}

void ArrowStrokes(const TArrowHead& A, int32_t Len, int32_t Width, TPoint& Left, TPoint& Right) {
  // Left and Right are the open ends of the two strokes that meet at the tip: tip (50, 40)
  // pointing down with Len 6 and Width 4 gives (48, 34) and (52, 34). Halving drops an odd pixel,
  // so Width 5 draws like 4.
  const int32_t half = Width / 2;
  const TPoint t = A.Tip;
  switch (A.Dir) {
    case adDown:
      Left = {t.X - half, t.Y - Len};
      Right = {t.X + half, t.Y - Len};
      break;
    case adUp:
      Left = {t.X - half, t.Y + Len};
      Right = {t.X + half, t.Y + Len};
      break;
    case adRight:
      Left = {t.X - Len, t.Y - half};
      Right = {t.X - Len, t.Y + half};
      break;
  }
}

// ---------------------------------------------------------------------------------------
// The component

TLineConnector::TLineConnector(Classes::TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 10, 10);
  if (!AOwner || !AOwner->IsDesigning()) SetEnabled(false);
}

void TLineConnector::BeforeDestruction() {
  if (!IsDesigning()) {
    TWinControl* form = LineForm();
    // The line is drawn across the form, beyond the connector's own bounds, so the whole form
    // repaints to erase it. A form being destroyed needs no repaint.
    if (form && !form->IsDestroying()) form->Invalidate();
  }
  inherited::BeforeDestruction();
}

void TLineConnector::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const bool designing = IsDesigning() || (Owner() && Owner()->IsDesigning());
  // A size that arrives while loading is kept for the moment, and Loaded sets 1 x 1 afterwards. At
  // design time the size stays free, since the step symbol is drawn in it.
  if (!designing && !IsLoading()) {
    AWidth = 1;
    AHeight = 1;
  }
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TLineConnector::SetParent(TWinControl* AParent) {
  inherited::SetParent(AParent);
  // Painted before the parent's other windowed controls, so that they cover the line.
  if (AParent && !IsDesigning()) SendToBack();
}

void TLineConnector::Loaded() {
  inherited::Loaded();
  if (FSourceAttach.Count == 0) FSourceAttach.Count = 1;
  if (FDestAttach.Count == 0) FDestAttach.Count = 1;
  if (!IsDesigning()) {
    SetEnabled(false);
    SetBounds(Left(), Top(), 1, 1);
    // CheckPair lets anything pass during loading, when one position may be set before the other,
    // so the finished pair is checked here.
    CheckPair(FSourceLinePos, FDestLinePos);
  }
}

void TLineConnector::CheckPair(TSourceLinePos S, TDestLinePos D) const {
  if (IsDesigning() || IsLoading() || SupportedPair(S, D)) return;
  throw ELineConnector("LineConnector." + Name() + ": Unsupported combination of LinePos");
}

TWinControl* TLineConnector::LineForm() const {
  if (auto* form = dynamic_cast<Forms::TForm*>(Owner())) return form;
  return Forms::GetParentForm(this);
}

void TLineConnector::LineChanged() {
  if (TWinControl* form = LineForm()) form->Invalidate();
  Invalidate();
}

void TLineConnector::SetControl(TWinControl*& Field, TWinControl* Value) {
  if (Field == Value) return;
  TWinControl* old = Field;
  Field = Value;
  // Runs after Field has its new value, so that a match can only come from an end still using the
  // old control. A control that is both source and destination keeps its notification until
  // neither end refers to it.
  if (old && old != FSource && old != FDest) old->RemoveFreeNotification(this);
  if (Value) Value->FreeNotification(this);
  LineChanged();
}

void TLineConnector::SetSource(TWinControl* Value) { SetControl(FSource, Value); }

void TLineConnector::SetDest(TWinControl* Value) { SetControl(FDest, Value); }

void TLineConnector::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != Classes::opRemove) return;
  bool changed = false;
  // Two separate tests, as one control may be both ends; a pointer left in place would dangle when
  // Route reads it.
  if (AComponent == FSource) {
    FSource = nullptr;
    changed = true;
  }
  if (AComponent == FDest) {
    FDest = nullptr;
    changed = true;
  }
  if (changed && !IsDestroying()) LineChanged();
}

void TLineConnector::SetSourceLinePos(TSourceLinePos Value) { SetLinePos(Value, FDestLinePos); }

void TLineConnector::SetDestLinePos(TDestLinePos Value) { SetLinePos(FSourceLinePos, Value); }

void TLineConnector::SetLinePos(TSourceLinePos S, TDestLinePos D) {
  // The check comes before the fields change, so an exception leaves the old pair. At run time
  // SetSourceLinePos(spRight) is refused while the other end is still dpTop; passing both values
  // here makes that switch in one step.
  CheckPair(S, D);
  FSourceLinePos = S;
  FDestLinePos = D;
  LineChanged();
}

void TLineConnector::SetSourceConnectCount(int32_t Value) {
  FSourceAttach.Count = Value;
  LineChanged();
}

void TLineConnector::SetDestConnectCount(int32_t Value) {
  FDestAttach.Count = Value;
  LineChanged();
}

void TLineConnector::SetSourceConnectIndex(int32_t Value) {
  FSourceAttach.Index = Value;
  Invalidate();
}

void TLineConnector::SetDestConnectIndex(int32_t Value) {
  FDestAttach.Index = Value;
  Invalidate();
}

void TLineConnector::SetSourceConnectFract(float Value) {
  FSourceAttach.Fract = Value;
  LineChanged();
}

void TLineConnector::SetDestConnectFract(float Value) {
  FDestAttach.Fract = Value;
  LineChanged();
}

void TLineConnector::SetDirectLine(bool Value) {
  FDirectLine = Value;
  LineChanged();
}

void TLineConnector::SetArrowOpt(TArrowOpt Value) {
  FArrowOpt = Value;
  LineChanged();
}

void TLineConnector::SetArrowLen(int32_t Value) {
  FArrowLen = Value;
  LineChanged();
}

void TLineConnector::SetArrowWidth(int32_t Value) {
  FArrowWidth = Value;
  LineChanged();
}

TRect TLineConnector::BoundsOnForm(const TControl* C) const {
  TWinControl* form = LineForm();
  TPoint p{C->Left(), C->Top()};
  // Left and Top are relative to the parent, so a control inside a panel is converted by way of
  // the screen: at (5, 5) in a client area that starts at (100, 50) on the form, it yields (105,
  // 55).
  if (C->Parent() && form && C->Parent() != form) p = form->ScreenToClient(C->Parent()->ClientToScreen(p));
  return Graphics::Bounds(p.X, p.Y, C->Width(), C->Height());
}

TRoute TLineConnector::Route() const {
  if (!FSource || !FDest || !LineForm()) return {};
  TRoute r = ComputeRoute(BoundsOnForm(FSource), BoundsOnForm(FDest), FSourceLinePos, FDestLinePos, FSourceAttach,
                          FDestAttach, FDirectLine, FArrowOpt);
  if (r.Points.empty()) return r;
  // The start and end arrows of the bottom-to-top route.
  const int32_t len = FArrowLen == 0 ? 6 : FArrowLen;
  const TPoint first = r.Points.front();
  const TPoint last = r.Points.back();
  if (FSourceLinePos == spBottom) {
    // The tip lies 2 * len below the source, so the head keeps a gap of len: from y = 50 with len
    // 6 it spans 56 to 62. Inserting in front keeps the heads in order from source to destination.
    if (FArrowOpt.Contains(apStart)) r.Arrows.insert(r.Arrows.begin(), {{first.X, first.Y + 2 * len}, adDown});
    if (FArrowOpt.Contains(apEnd)) r.Arrows.push_back({{last.X, last.Y - len}, adDown});
  }
  return r;
}

// ---------------------------------------------------------------------------------------
// Painting

void TLineConnector::Paint(TCanvas& ACanvas) {
  if (!IsDesigning()) return;
  // The step symbol of the palette.
  const int32_t w = Width();
  const int32_t h = Height();
  // In a 10 x 10 box the step runs through (0, 2), (5, 2), (5, 7) and (10, 7). Multiplying first
  // makes h * 3 / 4 equal 7, where h / 4 * 3 would be 6.
  ACanvas.MoveTo(0, h / 4);
  ACanvas.LineTo(w / 2, h / 4);
  ACanvas.MoveTo(w / 2, h / 4);
  ACanvas.LineTo(w / 2, h * 3 / 4);
  ACanvas.MoveTo(w / 2, h * 3 / 4);
  ACanvas.LineTo(w, h * 3 / 4);
}

void TLineConnector::PaintTo(TCanvas& ACanvas, int32_t X, int32_t Y) {
  // The designer shows the step symbol too; at run time the connector itself is not seen.
  if (IsDesigning()) inherited::PaintTo(ACanvas, X, Y);
  TWinControl* form = LineForm();
  const TRoute route = Route();
  if (!form || route.Points.empty()) return;
  // (X, Y) is where this connector lies on the canvas; the form's client area is offset
  // from it by the connector's own place on the form.
  const TRect self = BoundsOnForm(this);
  System::TOwned<Graphics::TPen> savedPen(Graphics::TPen::Create());
  savedPen->Assign(ACanvas.Pen());
  ACanvas.SaveState();
  // From here on the canvas takes form coordinates, the ones Route yields: with X = 30 and
  // self.Left = 10 the shift is 20. The clip rectangle is given in them too, so it has to follow.
  ACanvas.SetOrigin(Graphics::Point(X - self.Left, Y - self.Top));
  ACanvas.IntersectClipRect(Graphics::Rect(0, 0, form->ClientWidth(), form->ClientHeight()));
  if (auto* f = dynamic_cast<Forms::TForm*>(form)) ACanvas.Pen()->Assign(f->Canvas()->Pen());
  ACanvas.Polyline(route.Points);
  // The default of 6 has to equal the one in Route, which places the tips by it.
  const int32_t len = FArrowLen == 0 ? 6 : FArrowLen;
  const int32_t width = FArrowWidth == 0 ? 4 : FArrowWidth;
  for (const TArrowHead& a : route.Arrows) {
    TPoint l, r;
    ArrowStrokes(a, len, width, l, r);
    ACanvas.MoveTo(l.X, l.Y);
    ACanvas.LineTo(a.Tip.X, a.Tip.Y);
    ACanvas.LineTo(r.X, r.Y);
  }
  ACanvas.RestoreState();
  ACanvas.Pen()->Assign(savedPen.get());
}

void Register() { Classes::RegisterComponents("Lumivexa", {TLineConnector::StaticClass()}); }

}  // namespace vexa::LineConnector
