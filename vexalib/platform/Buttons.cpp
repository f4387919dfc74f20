#include "vexalib/platform/Buttons.h"

#include <algorithm>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Interaction.h"

using namespace vexa::System;
using namespace vexa::Controls;
using namespace vexa::Graphics;
using vexa::StdCtrls::Frame3D;

namespace vexa::Buttons {

namespace {

void Fill(TCanvas& C, const TRect& R, TColor Color) {
  C.Brush()->SetStyle(Graphics::bsSolid);
  C.Brush()->SetColor(Color);
  C.FillRect(R);
}

// Where the glyph goes and where the caption is drawn.
struct TFaceLayout {
  TPoint GlyphAt;
  TRect TextRect;
};

TFaceLayout LayoutFace(TCanvas& C, const TRect& R, const std::string& Caption, int32_t GW, int32_t GH,
                       TButtonLayout Layout, int32_t Margin, int32_t Spacing) {
  TRect calc = Rect(0, 0, 0, 0);
  if (!Caption.empty()) C.DrawText(Caption, calc, DT_SINGLELINE | DT_CALCRECT);
  const int32_t tw = calc.Width();
  const int32_t th = Caption.empty() ? 0 : calc.Height();
  const int32_t gap = GW > 0 && tw > 0 ? Spacing : 0;
  const bool across = Layout == blGlyphLeft || Layout == blGlyphRight;
  TFaceLayout out;
  if (across) {
    const int32_t total = GW + gap + tw;
    int32_t start = Margin < 0 ? R.Left + (R.Width() - total) / 2 : R.Left + Margin;
    if (Layout == blGlyphRight && Margin >= 0) start = R.Right - Margin - total;
    const int32_t gy = R.Top + (R.Height() - GH) / 2;
    const int32_t ty = R.Top + (R.Height() - th) / 2;
    if (Layout == blGlyphLeft) {
      out.GlyphAt = Point(start, gy);
      out.TextRect = Rect(start + GW + gap, ty, start + total, ty + th);
    } else {
      out.TextRect = Rect(start, ty, start + tw, ty + th);
      out.GlyphAt = Point(start + tw + gap, gy);
    }
  } else {
    const int32_t total = GH + gap + th;
    int32_t start = Margin < 0 ? R.Top + (R.Height() - total) / 2 : R.Top + Margin;
    if (Layout == blGlyphBottom && Margin >= 0) start = R.Bottom - Margin - total;
    const int32_t gx = R.Left + (R.Width() - GW) / 2;
    const int32_t tx = R.Left + (R.Width() - tw) / 2;
    if (Layout == blGlyphTop) {
      out.GlyphAt = Point(gx, start);
      out.TextRect = Rect(tx, start + GH + gap, tx + tw, start + total);
    } else {
      out.TextRect = Rect(tx, start, tx + tw, start + th);
      out.GlyphAt = Point(gx, start + th + gap);
    }
  }
  return out;
}

void DrawCaption(TCanvas& C, TRect R, const std::string& Caption, bool Enabled) {
  if (Caption.empty()) return;
  C.Brush()->SetStyle(Graphics::bsClear);
  if (!Enabled) {
    // The embossed look of disabled text: a highlight copy one pixel down and right.
    TRect shadow = R;
    OffsetRect(shadow, 1, 1);
    C.Font()->SetColor(clBtnHighlight);
    C.DrawText(Caption, shadow, DT_SINGLELINE);
  }
  C.Font()->SetColor(Enabled ? clBtnText : clGrayText);
  C.DrawText(Caption, R, DT_SINGLELINE);
  C.Brush()->SetStyle(Graphics::bsSolid);
}

void DrawGlyph(TCanvas& C, TPoint At, Graphics::TBitmap* Glyph, int32_t NumGlyphs, bool Enabled) {
  const int32_t n = std::max(1, NumGlyphs);
  const int32_t gw = Glyph->Width() / n;
  const int32_t index = !Enabled && n > 1 ? 1 : 0;
  C.SaveState();
  C.IntersectClipRect(Bounds(At.X, At.Y, gw, Glyph->Height()));
  C.Draw(At.X - index * gw, At.Y, Glyph);
  C.RestoreState();
}

// The glyph of a bitmap button kind, 16 x 16 pixels at At.
void DrawKindGlyph(TCanvas& C, TPoint At, TBitBtnKind Kind, bool Enabled) {
  auto pen = [&](TColor Color, int32_t Width) {
    C.Pen()->SetStyle(psSolid);
    C.Pen()->SetWidth(Width);
    C.Pen()->SetColor(Enabled ? Color : clGrayText);
  };
  const int32_t x = At.X;
  const int32_t y = At.Y;
  switch (Kind) {
    case bkOK:
    case bkYes:
    case bkAll:
      pen(clGreen, 2);
      C.Polyline({Point(x + 2, y + 8), Point(x + 6, y + 12), Point(x + 14, y + 3)});
      break;
    case bkCancel:
    case bkNo:
    case bkAbort:
      pen(clRed, 2);
      C.Polyline({Point(x + 3, y + 3), Point(x + 13, y + 13)});
      C.Polyline({Point(x + 13, y + 3), Point(x + 3, y + 13)});
      break;
    case bkHelp:
      pen(clNavy, 2);
      C.Polyline({Point(x + 4, y + 5), Point(x + 6, y + 2), Point(x + 10, y + 2), Point(x + 12, y + 5),
                  Point(x + 8, y + 9), Point(x + 8, y + 11)});
      C.Polyline({Point(x + 8, y + 13), Point(x + 8, y + 15)});
      break;
    case bkClose:
      pen(clMaroon, 1);
      C.Brush()->SetStyle(Graphics::bsClear);
      C.Rectangle(x + 3, y + 1, x + 12, y + 15);
      C.Brush()->SetStyle(Graphics::bsSolid);
      C.Polyline({Point(x + 9, y + 7), Point(x + 9, y + 9)});
      break;
    case bkRetry:
      pen(clGreen, 2);
      C.Polyline({Point(x + 13, y + 8), Point(x + 11, y + 12), Point(x + 6, y + 13), Point(x + 3, y + 9),
                  Point(x + 4, y + 4), Point(x + 9, y + 3)});
      C.Polyline({Point(x + 7, y + 1), Point(x + 10, y + 3), Point(x + 7, y + 6)});
      break;
    case bkIgnore:
      pen(clNavy, 2);
      C.Polyline({Point(x + 3, y + 12), Point(x + 13, y + 4)});
      break;
    case bkCustom: break;
  }
  C.Pen()->SetWidth(1);
}

struct TKindInfo {
  const char* Caption;
  Controls::TModalResult Result;
};

TKindInfo KindInfo(TBitBtnKind Kind) {
  switch (Kind) {
    case bkOK: return {"OK", Interaction::mrOk};
    case bkCancel: return {"Cancel", Interaction::mrCancel};
    case bkHelp: return {"&Help", Interaction::mrNone};
    case bkYes: return {"&Yes", Interaction::mrYes};
    case bkNo: return {"&No", Interaction::mrNo};
    case bkClose: return {"&Close", Interaction::mrNone};
    case bkAbort: return {"Abort", Interaction::mrAbort};
    case bkRetry: return {"&Retry", Interaction::mrRetry};
    case bkIgnore: return {"&Ignore", Interaction::mrIgnore};
    case bkAll: return {"&All", Interaction::mrAll};
    case bkCustom: break;
  }
  return {"", Interaction::mrNone};
}

}  // namespace

void DrawButtonFace(TCanvas& ACanvas, TRect R, const std::string& Caption, Graphics::TBitmap* Glyph, int32_t NumGlyphs,
                    TButtonLayout Layout, int32_t Margin, int32_t Spacing, bool Enabled) {
  const bool glyph = Glyph && !Glyph->Empty();
  const int32_t gw = glyph ? Glyph->Width() / std::max(1, NumGlyphs) : 0;
  const int32_t gh = glyph ? Glyph->Height() : 0;
  const TFaceLayout face = LayoutFace(ACanvas, R, Caption, gw, gh, Layout, Margin, Spacing);
  if (glyph) DrawGlyph(ACanvas, face.GlyphAt, Glyph, NumGlyphs, Enabled);
  DrawCaption(ACanvas, face.TextRect, Caption, Enabled);
}

// ---------------------------------------------------------------------------------------
// TSpeedButton

TSpeedButton::TSpeedButton(Classes::TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(Graphics::TBitmap::Create()) {
  SetParentColor(true);
  SetBounds(0, 0, 23, 22);
  FGlyph->OnChange = MakeEvent<&TSpeedButton::GlyphChanged>(this);
}

void TSpeedButton::GlyphChanged(System::TObject*) { Invalidate(); }

template <class F>
void TSpeedButton::ForGroup(F&& Fn) {
  TWinControl* parent = Parent();
  if (!parent || FGroupIndex == 0) return;
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TSpeedButton*>(parent->Controls(i)); b && b != this && b->FGroupIndex == FGroupIndex)
      Fn(b);
}

void TSpeedButton::SetDown(bool Value) {
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  Invalidate();
  if (Value)
    ForGroup([](TSpeedButton* b) {
      if (b->FDown) {
        b->FDown = false;
        b->Invalidate();
      }
    });
}

void TSpeedButton::SetGroupIndex(int32_t Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  if (Value == 0) {
    FDown = false;
  } else if (FDown) {
    // Joining a group: this one stays down, the others go up.
    ForGroup([](TSpeedButton* b) { b->FDown = false; });
  }
  ForGroup([this](TSpeedButton* b) { FAllowAllUp = b->FAllowAllUp; });
  Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
  FAllowAllUp = Value;
  ForGroup([Value](TSpeedButton* b) { b->FAllowAllUp = Value; });
}

void TSpeedButton::SetFlat(bool Value) {
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetGlyph(Graphics::TBitmap* Value) {
  if (Value)
    FGlyph->Assign(Value);
  else
    FGlyph->SetSize(0, 0);
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int32_t Value) {
  FNumGlyphs = std::clamp(Value, 1, 4);
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
  FLayout = Value;
  Invalidate();
}

void TSpeedButton::SetMargin(int32_t Value) {
  FMargin = std::max(-1, Value);
  Invalidate();
}

void TSpeedButton::SetSpacing(int32_t Value) {
  FSpacing = Value;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool Value) {
  FTransparent = Value;
  Invalidate();
}

void TSpeedButton::Click() {
  if (FGroupIndex != 0) {
    if (!FDown)
      SetDown(true);
    else if (FAllowAllUp)
      SetDown(false);
  }
  inherited::Click();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && Enabled()) {
    FPressed = true;
    Invalidate();
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FPressed) {
    FPressed = false;
    Invalidate();
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  const bool sunk = FDown || FPressed;
  if (FDown && !FPressed)
    Fill(ACanvas, r, clBtnHighlight);
  else if (!FTransparent || !FFlat)
    Fill(ACanvas, r, EffectiveColor());
  if (sunk)
    Frame3D(ACanvas, r, clBtnShadow, clBtnHighlight, 1);
  else if (!FFlat)
    StdCtrls::DrawRaisedEdge(ACanvas, r);
  InflateRect(r, -1, -1);
  if (sunk) OffsetRect(r, 1, 1);
  DrawButtonFace(ACanvas, r, Caption(), FGlyph.get(), FNumGlyphs, FLayout, FMargin, FSpacing, Enabled());
}

// ---------------------------------------------------------------------------------------
// TBitBtn

TBitBtn::TBitBtn(Classes::TComponent* AOwner) : TButton(AOwner), FGlyph(Graphics::TBitmap::Create()) {
  FGlyph->OnChange = MakeEvent<&TBitBtn::GlyphChanged>(this);
}

void TBitBtn::GlyphChanged(System::TObject*) { Invalidate(); }

void TBitBtn::SetKind(TBitBtnKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  if (Value != bkCustom) {
    const TKindInfo info = KindInfo(Value);
    SetCaption(info.Caption);
    SetModalResult(info.Result);
    SetDefault(Value == bkOK || Value == bkYes);
    SetCancel(Value == bkCancel || Value == bkNo);
  }
  Invalidate();
}

void TBitBtn::SetGlyph(Graphics::TBitmap* Value) {
  if (Value)
    FGlyph->Assign(Value);
  else
    FGlyph->SetSize(0, 0);
  Invalidate();
}

void TBitBtn::SetNumGlyphs(int32_t Value) {
  FNumGlyphs = std::clamp(Value, 1, 4);
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout Value) {
  FLayout = Value;
  Invalidate();
}

void TBitBtn::SetMargin(int32_t Value) {
  FMargin = std::max(-1, Value);
  Invalidate();
}

void TBitBtn::SetSpacing(int32_t Value) {
  FSpacing = Value;
  Invalidate();
}

void TBitBtn::Click() {
  if (FKind == bkClose) {
    if (Forms::TForm* form = Forms::GetParentForm(this)) {
      StdCtrls::SendCommand(this, BN_CLICKED);
      form->Close();
      return;
    }
  }
  inherited::Click();
}

void TBitBtn::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(ACanvas, r, EffectiveColor());
  const bool focused = Focused();
  if (Default() || focused) Frame3D(ACanvas, r, clWindowFrame, clWindowFrame, 1);
  if (FSpaceDown)
    Frame3D(ACanvas, r, clBtnShadow, clBtnShadow, 1);
  else
    StdCtrls::DrawRaisedEdge(ACanvas, r);
  TRect face = r;
  InflateRect(face, -2, -2);
  if (FSpaceDown) OffsetRect(face, 1, 1);
  if (!FGlyph->Empty() || FKind == bkCustom) {
    DrawButtonFace(ACanvas, face, Caption(), FGlyph.get(), FNumGlyphs, FLayout, FMargin, FSpacing, Enabled());
  } else {
    const TFaceLayout l = LayoutFace(ACanvas, face, Caption(), 16, 16, FLayout, FMargin, FSpacing);
    DrawKindGlyph(ACanvas, l.GlyphAt, FKind, Enabled());
    DrawCaption(ACanvas, l.TextRect, Caption(), Enabled());
  }
  if (focused) {
    TRect f = face;
    InflateRect(f, -1, -1);
    StdCtrls::DrawFocusRect(ACanvas, f);
  }
}

}  // namespace vexa::Buttons
