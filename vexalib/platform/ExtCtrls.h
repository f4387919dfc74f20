// ExtCtrls: panels, splitters, paint boxes, radio groups, timers, bevels and images.
//
// A panel lays out its aligned children inside its border and bevels (AlignRect). A
// splitter dragged with the mouse resizes the control it is aligned against. A radio group
// makes one radio button per item and keeps ItemIndex the checked one.
//
// Timers run on the main thread from the application loop (Messages::TApplication's
// ProcessMessages and HandleMessage), timed by the monotonic clock: an enabled timer with
// an interval and an OnTimer handler fires once per interval at the earliest, never
// inside its own OnTimer, and never while it is being designed. Changing Interval,
// Enabled or OnTimer starts the interval afresh.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/StdCtrls.h"

namespace vexa::ExtCtrls {

using Controls::TCanvas;
using Controls::TShiftState;
using Graphics::TRect;
using StdCtrls::TAlignment;
using StdCtrls::TBorderStyle;

VX_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
using TPanelBevel = TBevelCut;
VX_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
VX_ENUM(TBevelStyle, bsLowered, bsRaised)
VX_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern)

using TCanResizeEvent = System::TEvent<void(System::TObject* Sender, int32_t& NewSize, bool& Accept)>;

// ---------------------------------------------------------------------------------------
// Panel

class TCustomPanel : public Controls::TCustomControl {
  VX_CLASS(TCustomPanel, Controls::TCustomControl);

 public:
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TBevelCut BevelInner() const noexcept { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const noexcept { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int32_t BevelWidth() const noexcept { return FBevelWidth; }
  void SetBevelWidth(int32_t Value);
  // Space between the outer and the inner bevel.
  int32_t BorderWidth() const noexcept { return FBorderWidth; }
  void SetBorderWidth(int32_t Value);
  // bsSingle draws a window frame around the panel (outside the bevels).
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool FullRepaint() const noexcept { return FFullRepaint; }
  void SetFullRepaint(bool Value) { FFullRepaint = Value; }

  // The frame of bsSingle is outside the client area.
  TRect ClientRect() const override;
  Graphics::TPoint ClientOrigin() const override;

 protected:
  explicit TCustomPanel(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;
  void TextChanged() override;
  // Inside the border width and both bevels.
  TRect AlignRect() const override;
  int32_t FrameWidth() const noexcept;
  int32_t BevelSpace() const noexcept;
  void Changed();

 private:
  TAlignment FAlignment = StdCtrls::taCenter;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int32_t FBevelWidth = 1;
  int32_t FBorderWidth = 0;
  TBorderStyle FBorderStyle = Forms::bsNone;
  bool FFullRepaint = true;
};

class TPanel : public TCustomPanel {
  VX_CLASS(TPanel, TCustomPanel);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TPanel>& p) {
    p.Prop<&TCustomPanel::Alignment, &TCustomPanel::SetAlignment>("Alignment");
    p.Prop<&TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner>("BevelInner");
    p.Prop<&TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter>("BevelOuter");
    p.Prop<&TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth>("BevelWidth");
    p.Prop<&TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle>("BorderStyle");
    p.Prop<&TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth>("BorderWidth");
    p.Prop<&Controls::TControl::Caption, &Controls::TControl::SetCaption>("Caption");
    p.Prop<&TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint>("FullRepaint");
  }

 protected:
  using TCustomPanel::TCustomPanel;
};

// ---------------------------------------------------------------------------------------
// Splitter

// Dragging the splitter resizes the control aligned just before it (on its left for
// alLeft, above for alTop, on its right for alRight, below for alBottom), keeping that
// control at least MinSize and leaving at least MinSize to the rest of the parent.
class TSplitter : public Controls::TGraphicControl {
  VX_CLASS(TSplitter, Controls::TGraphicControl);

 public:
  int32_t MinSize() const noexcept { return FMinSize; }
  void SetMinSize(int32_t Value) { FMinSize = Value < 1 ? 1 : Value; }
  // Dragging below MinSize collapses the control to nothing.
  bool AutoSnap() const noexcept { return FAutoSnap; }
  void SetAutoSnap(bool Value) { FAutoSnap = Value; }
  bool Beveled() const noexcept { return FBeveled; }
  void SetBeveled(bool Value);
  // rsUpdate resizes while dragging; the others when the button is released.
  TResizeStyle ResizeStyle() const noexcept { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle Value) { FResizeStyle = Value; }
  // The control the splitter resizes, found now.
  Controls::TControl* FindControl() const;
  bool Dragging() const noexcept { return FControl != nullptr; }

  System::TNotifyEvent OnMoved;
  TCanResizeEvent OnCanResize;

  static void DeclareProps(TypInfo::TPropDecl<TSplitter>& p) {
    p.Prop<&TSplitter::AutoSnap, &TSplitter::SetAutoSnap>("AutoSnap");
    p.Prop<&TSplitter::Beveled, &TSplitter::SetBeveled>("Beveled");
    p.Prop<&TSplitter::MinSize, &TSplitter::SetMinSize>("MinSize");
    p.Prop<&TSplitter::ResizeStyle, &TSplitter::SetResizeStyle>("ResizeStyle");
    p.Prop<&TSplitter::OnCanResize>("OnCanResize");
    p.Prop<&TSplitter::OnMoved>("OnMoved");
  }

 protected:
  explicit TSplitter(Classes::TComponent* AOwner);
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Paint(TCanvas& ACanvas) override;

 private:
  bool Horizontal() const noexcept;  // alLeft / alRight: moves along X
  int32_t ParentPos(int32_t X, int32_t Y) const noexcept;
  // The neighbour's size for a drag to parent position Pos, within the limits.
  int32_t SizeFor(int32_t Pos) const;
  void Apply(int32_t NewSize);

  int32_t FMinSize = 30;
  bool FAutoSnap = true;
  bool FBeveled = false;
  TResizeStyle FResizeStyle = rsPattern;
  Controls::TControl* FControl = nullptr;  // while dragging
  int32_t FDownPos = 0;
  int32_t FStartSize = 0;
  int32_t FNewSize = 0;
};

// ---------------------------------------------------------------------------------------
// Paint box

class TPaintBox : public Controls::TGraphicControl {
  VX_CLASS(TPaintBox, Controls::TGraphicControl);

 public:
  // The canvas while the box paints (in its own coordinates), else a measuring canvas.
  TCanvas* Canvas() const;
  System::TNotifyEvent OnPaint;

  static void DeclareProps(TypInfo::TPropDecl<TPaintBox>& p) { p.Prop<&TPaintBox::OnPaint>("OnPaint"); }

 protected:
  explicit TPaintBox(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;
  void FontChanged() override;

 private:
  std::unique_ptr<TCanvas> FCanvas;
  TCanvas* FPaintCanvas = nullptr;
};

// ---------------------------------------------------------------------------------------
// Radio group

class TCustomRadioGroup : public StdCtrls::TCustomGroupBox {
  VX_CLASS(TCustomRadioGroup, StdCtrls::TCustomGroupBox);

 public:
  void BeforeDestruction() override;
  Classes::TStrings* Items() const noexcept { return FItems.get(); }
  void SetItems(Classes::TStrings* Value);
  // The checked item, or -1. Runs OnClick when it changes.
  int32_t ItemIndex() const noexcept { return FItemIndex; }
  void SetItemIndex(int32_t Value);
  int32_t Columns() const noexcept { return FColumns; }
  void SetColumns(int32_t Value);
  // The radio button of an item.
  StdCtrls::TRadioButton* Buttons(int Index) const;
  int ButtonCount() const noexcept { return static_cast<int>(FButtons.size()); }
  void SetEnabled(bool Value) override;

 protected:
  explicit TCustomRadioGroup(Classes::TComponent* AOwner);
  void Resized() override;
  void Loaded() override;
  void FontChanged() override;

 private:
  void ItemsChanged(System::TObject* Sender);
  void ButtonClick(System::TObject* Sender);
  void UpdateButtons();
  void UpdateTabStops();
  void ArrangeButtons();

  std::unique_ptr<Classes::TStringList, System::TFreeDeleter> FItems;
  std::vector<StdCtrls::TRadioButton*> FButtons;
  int32_t FItemIndex = -1;
  int32_t FColumns = 1;
  bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
  VX_CLASS(TRadioGroup, TCustomRadioGroup);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TRadioGroup>& p) {
    p.Prop<&Controls::TControl::Caption, &Controls::TControl::SetCaption>("Caption");
    p.Prop<&TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns>("Columns");
    p.Prop<&TCustomRadioGroup::Items, &TCustomRadioGroup::SetItems>("Items");
    p.Prop<&TCustomRadioGroup::ItemIndex, &TCustomRadioGroup::SetItemIndex>("ItemIndex");
  }

 protected:
  using TCustomRadioGroup::TCustomRadioGroup;
};

// ---------------------------------------------------------------------------------------
// Timer

class TTimer : public Classes::TComponent {
  VX_CLASS(TTimer, Classes::TComponent);

 public:
  ~TTimer() override;
  void BeforeDestruction() override;
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value);
  // Milliseconds; 0 stops the timer.
  int32_t Interval() const noexcept { return FInterval; }
  void SetInterval(int32_t Value);
  System::TNotifyEvent OnTimer() const noexcept { return FOnTimer; }
  void SetOnTimer(System::TNotifyEvent Value);
  // Whether the timer waits to fire.
  bool Running() const noexcept { return FRunning; }

  static void DeclareProps(TypInfo::TPropDecl<TTimer>& p) {
    p.Prop<&TTimer::Enabled, &TTimer::SetEnabled>("Enabled");
    p.Prop<&TTimer::Interval, &TTimer::SetInterval>("Interval");
    p.Prop<&TTimer::OnTimer, &TTimer::SetOnTimer>("OnTimer");
  }

 protected:
  explicit TTimer(Classes::TComponent* AOwner);
  void Loaded() override;
  virtual void Timer() { FOnTimer(this); }

 private:
  friend struct TTimerList;
  void UpdateTimer();

  bool FEnabled = true;
  int32_t FInterval = 1000;
  System::TNotifyEvent FOnTimer;
  bool FRunning = false;
  bool FFiring = false;
  std::chrono::steady_clock::time_point FDue{};
};

// ---------------------------------------------------------------------------------------
// Bevel

class TBevel : public Controls::TGraphicControl {
  VX_CLASS(TBevel, Controls::TGraphicControl);

 public:
  TBevelShape Shape() const noexcept { return FShape; }
  void SetShape(TBevelShape Value);
  TBevelStyle Style() const noexcept { return FStyle; }
  void SetStyle(TBevelStyle Value);

  static void DeclareProps(TypInfo::TPropDecl<TBevel>& p) {
    p.Prop<&TBevel::Shape, &TBevel::SetShape>("Shape");
    p.Prop<&TBevel::Style, &TBevel::SetStyle>("Style");
  }

 protected:
  explicit TBevel(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

// ---------------------------------------------------------------------------------------
// Image

class TImage : public Controls::TGraphicControl {
  VX_CLASS(TImage, Controls::TGraphicControl);

 public:
  void BeforeDestruction() override;
  Graphics::TPicture* Picture() const noexcept { return FPicture.get(); }
  // Copies Value.
  void SetPicture(Graphics::TPicture* Value);
  // The canvas of the picture's bitmap, made the image's size when the picture holds none.
  TCanvas* Canvas();
  // The whole image area, keeping the picture's proportions with Proportional.
  bool Stretch() const noexcept { return FStretch; }
  void SetStretch(bool Value);
  bool Center() const noexcept { return FCenter; }
  void SetCenter(bool Value);
  // Scales a picture larger than the image down to fit, keeping its proportions.
  bool Proportional() const noexcept { return FProportional; }
  void SetProportional(bool Value);
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool Value);
  // The image takes the picture's size.
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool Value);
  // Where the picture is drawn, in the image's coordinates.
  TRect DestRect() const;

  static void DeclareProps(TypInfo::TPropDecl<TImage>& p) {
    p.Prop<&TImage::AutoSize, &TImage::SetAutoSize>("AutoSize");
    p.Prop<&TImage::Center, &TImage::SetCenter>("Center");
    p.Prop<&TImage::Picture, &TImage::SetPicture>("Picture");
    p.Prop<&TImage::Proportional, &TImage::SetProportional>("Proportional");
    p.Prop<&TImage::Stretch, &TImage::SetStretch>("Stretch");
    p.Prop<&TImage::Transparent, &TImage::SetTransparent>("Transparent");
  }

 protected:
  explicit TImage(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;

 private:
  void PictureChanged(System::TObject* Sender);

  std::unique_ptr<Graphics::TPicture, System::TFreeDeleter> FPicture;
  bool FStretch = false;
  bool FCenter = false;
  bool FProportional = false;
  bool FTransparent = false;
  bool FAutoSize = false;
};

}  // namespace vexa::ExtCtrls
