// Buttons: the speed button and the bitmap button.
//
// Speed buttons with the same non-zero GroupIndex and the same parent form a group: at
// most one of them is down, and with AllowAllUp off (shared by the group) one stays down
// once one was pressed. A speed button with GroupIndex 0 is never down; it only clicks.
// A bitmap button of a kind other than bkCustom takes the kind's caption, modal result,
// Default/Cancel role and glyph; bkClose closes its form instead of clicking.
#pragma once

#include <cstdint>
#include <memory>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/StdCtrls.h"

namespace vexa::Buttons {

using Controls::TCanvas;
using Controls::TShiftState;
using Graphics::TRect;

VX_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
VX_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll)

// Draws a glyph and a caption inside R as buttons lay them out; Glyph may be null or
// empty. With NumGlyphs > 1 the glyph is a strip: the first image is drawn, the second
// when Enabled is false.
void DrawButtonFace(TCanvas& ACanvas, TRect R, const std::string& Caption, Graphics::TBitmap* Glyph, int32_t NumGlyphs,
                    TButtonLayout Layout, int32_t Margin, int32_t Spacing, bool Enabled);

class TSpeedButton : public Controls::TGraphicControl {
  VX_CLASS(TSpeedButton, Controls::TGraphicControl);

 public:
  bool Down() const noexcept { return FDown; }
  // Ignored for GroupIndex 0, and when it would release the only down button of a group
  // that does not allow all up.
  void SetDown(bool Value);
  int32_t GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(int32_t Value);
  bool AllowAllUp() const noexcept { return FAllowAllUp; }
  // The whole group takes the setting.
  void SetAllowAllUp(bool Value);
  // No frame unless down or pressed.
  bool Flat() const noexcept { return FFlat; }
  void SetFlat(bool Value);
  Graphics::TBitmap* Glyph() const noexcept { return FGlyph.get(); }
  // Copies Value.
  void SetGlyph(Graphics::TBitmap* Value);
  int32_t NumGlyphs() const noexcept { return FNumGlyphs; }
  void SetNumGlyphs(int32_t Value);
  TButtonLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TButtonLayout Value);
  // Pixels from the edge to the glyph; -1 centres glyph and caption together.
  int32_t Margin() const noexcept { return FMargin; }
  void SetMargin(int32_t Value);
  int32_t Spacing() const noexcept { return FSpacing; }
  void SetSpacing(int32_t Value);
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool Value);
  // A press: a grouped button goes down (or up again when the group allows all up), then
  // OnClick runs.
  void Click() override;

  static void DeclareProps(TypInfo::TPropDecl<TSpeedButton>& p) {
    p.Prop<&TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp>("AllowAllUp");
    p.Prop<&Controls::TControl::Caption, &Controls::TControl::SetCaption>("Caption");
    p.Prop<&TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex>("GroupIndex");
    p.Prop<&TSpeedButton::Down, &TSpeedButton::SetDown>("Down");
    p.Prop<&TSpeedButton::Flat, &TSpeedButton::SetFlat>("Flat");
    p.Prop<&TSpeedButton::Glyph, &TSpeedButton::SetGlyph>("Glyph");
    p.Prop<&TSpeedButton::Layout, &TSpeedButton::SetLayout>("Layout");
    p.Prop<&TSpeedButton::Margin, &TSpeedButton::SetMargin>("Margin");
    p.Prop<&TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs>("NumGlyphs");
    p.Prop<&TSpeedButton::Spacing, &TSpeedButton::SetSpacing>("Spacing");
    p.Prop<&TSpeedButton::Transparent, &TSpeedButton::SetTransparent>("Transparent");
  }

 protected:
  explicit TSpeedButton(Classes::TComponent* AOwner);
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Paint(TCanvas& ACanvas) override;

 private:
  // The other buttons of the group.
  template <class F>
  void ForGroup(F&& Fn);
  void GlyphChanged(System::TObject*);

  bool FDown = false;
  int32_t FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FFlat = false;
  std::unique_ptr<Graphics::TBitmap, System::TFreeDeleter> FGlyph;
  int32_t FNumGlyphs = 1;
  TButtonLayout FLayout = blGlyphLeft;
  int32_t FMargin = -1;
  int32_t FSpacing = 4;
  bool FTransparent = true;
  bool FPressed = false;  // the mouse holds it down
};

class TBitBtn : public StdCtrls::TButton {
  VX_CLASS(TBitBtn, StdCtrls::TButton);

 public:
  TBitBtnKind Kind() const noexcept { return FKind; }
  void SetKind(TBitBtnKind Value);
  Graphics::TBitmap* Glyph() const noexcept { return FGlyph.get(); }
  void SetGlyph(Graphics::TBitmap* Value);
  int32_t NumGlyphs() const noexcept { return FNumGlyphs; }
  void SetNumGlyphs(int32_t Value);
  TButtonLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int32_t Margin() const noexcept { return FMargin; }
  void SetMargin(int32_t Value);
  int32_t Spacing() const noexcept { return FSpacing; }
  void SetSpacing(int32_t Value);
  // bkClose closes the form (running no OnClick); every other kind clicks as a button does.
  void Click() override;

  static void DeclareProps(TypInfo::TPropDecl<TBitBtn>& p) {
    p.Prop<&TBitBtn::Glyph, &TBitBtn::SetGlyph>("Glyph");
    p.Prop<&TBitBtn::Kind, &TBitBtn::SetKind>("Kind");
    p.Prop<&TBitBtn::Layout, &TBitBtn::SetLayout>("Layout");
    p.Prop<&TBitBtn::Margin, &TBitBtn::SetMargin>("Margin");
    p.Prop<&TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs>("NumGlyphs");
    p.Prop<&TBitBtn::Spacing, &TBitBtn::SetSpacing>("Spacing");
  }

 protected:
  explicit TBitBtn(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;

 private:
  void GlyphChanged(System::TObject*);

  TBitBtnKind FKind = bkCustom;
  std::unique_ptr<Graphics::TBitmap, System::TFreeDeleter> FGlyph;
  int32_t FNumGlyphs = 1;
  TButtonLayout FLayout = blGlyphLeft;
  int32_t FMargin = -1;
  int32_t FSpacing = 4;
};

}  // namespace vexa::Buttons
