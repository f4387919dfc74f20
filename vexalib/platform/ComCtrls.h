// ComCtrls: the track bar, the progress bar and the status bar.
//
// A track bar and a progress bar keep Min <= Position <= Max at all times: setting Min
// above Max raises Max to it, setting Max below Min lowers Min, and Position is kept in
// range. A track bar runs OnChange whenever its position changes, set or moved by the user.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/StdCtrls.h"

namespace vexa::ComCtrls {

using Controls::TCanvas;
using Controls::TShiftState;
using Graphics::TRect;

VX_ENUM(TTrackBarOrientation, trHorizontal, trVertical)
VX_ENUM(TTickMark, tmBottomRight, tmTopLeft, tmBoth)
VX_ENUM(TTickStyle, tsNone, tsAuto, tsManual)
VX_ENUM(TProgressBarOrientation, pbHorizontal, pbVertical)
VX_ENUM(TStatusPanelBevel, pbNone, pbLowered, pbRaised)

// ---------------------------------------------------------------------------------------
// Track bar

class TTrackBar : public Controls::TWinControl {
  VX_CLASS(TTrackBar, Controls::TWinControl);

 public:
  TTrackBarOrientation Orientation() const noexcept { return FOrientation; }
  // Swaps width and height when the orientation changes.
  void SetOrientation(TTrackBarOrientation Value);
  int32_t Min() const noexcept { return FMin; }
  void SetMin(int32_t Value);
  int32_t Max() const noexcept { return FMax; }
  void SetMax(int32_t Value);
  int32_t Position() const noexcept { return FPosition; }
  void SetPosition(int32_t Value);
  // Distance between automatic tick marks.
  int32_t Frequency() const noexcept { return FFrequency; }
  void SetFrequency(int32_t Value);
  // Arrow keys move by LineSize, Page Up and Page Down (and clicks beside the thumb) by PageSize.
  int32_t LineSize() const noexcept { return FLineSize; }
  void SetLineSize(int32_t Value) { FLineSize = Value < 1 ? 1 : Value; }
  int32_t PageSize() const noexcept { return FPageSize; }
  void SetPageSize(int32_t Value) { FPageSize = Value < 1 ? 1 : Value; }
  TTickMark TickMarks() const noexcept { return FTickMarks; }
  void SetTickMarks(TTickMark Value);
  TTickStyle TickStyle() const noexcept { return FTickStyle; }
  void SetTickStyle(TTickStyle Value);
  // tsManual: ticks at these positions (besides Min and Max).
  void SetTick(int32_t Value);
  void ClearTicks();
  int32_t SelStart() const noexcept { return FSelStart; }
  void SetSelStart(int32_t Value);
  int32_t SelEnd() const noexcept { return FSelEnd; }
  void SetSelEnd(int32_t Value);
  // The centre of the thumb for a position, along the bar (control coordinates).
  int32_t PositionToPixel(int32_t APosition) const;
  // The position nearest to a pixel along the bar.
  int32_t PixelToPosition(int32_t APixel) const;

  System::TNotifyEvent OnChange;

  intptr_t DialogCode() const override { return Controls::DLGC_WANTARROWS; }

  static void DeclareProps(TypInfo::TPropDecl<TTrackBar>& p) {
    p.Prop<&TTrackBar::Frequency, &TTrackBar::SetFrequency>("Frequency");
    p.Prop<&TTrackBar::LineSize, &TTrackBar::SetLineSize>("LineSize");
    p.Prop<&TTrackBar::Max, &TTrackBar::SetMax>("Max");
    p.Prop<&TTrackBar::Min, &TTrackBar::SetMin>("Min");
    p.Prop<&TTrackBar::Orientation, &TTrackBar::SetOrientation>("Orientation");
    p.Prop<&TTrackBar::PageSize, &TTrackBar::SetPageSize>("PageSize");
    p.Prop<&TTrackBar::Position, &TTrackBar::SetPosition>("Position");
    p.Prop<&TTrackBar::SelEnd, &TTrackBar::SetSelEnd>("SelEnd");
    p.Prop<&TTrackBar::SelStart, &TTrackBar::SetSelStart>("SelStart");
    p.Prop<&TTrackBar::TickMarks, &TTrackBar::SetTickMarks>("TickMarks");
    p.Prop<&TTrackBar::TickStyle, &TTrackBar::SetTickStyle>("TickStyle");
    p.Prop<&TTrackBar::OnChange>("OnChange");
  }

 protected:
  explicit TTrackBar(Classes::TComponent* AOwner);
  virtual void Changed() { OnChange(this); }
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Paint(TCanvas& ACanvas) override;

 private:
  bool Horizontal() const noexcept { return FOrientation == trHorizontal; }
  void ChannelSpan(int32_t& First, int32_t& Last) const;
  TRect ThumbRect() const;

  TTrackBarOrientation FOrientation = trHorizontal;
  int32_t FMin = 0;
  int32_t FMax = 10;
  int32_t FPosition = 0;
  int32_t FFrequency = 1;
  int32_t FLineSize = 1;
  int32_t FPageSize = 2;
  TTickMark FTickMarks = tmBottomRight;
  TTickStyle FTickStyle = tsAuto;
  std::vector<int32_t> FTicks;
  int32_t FSelStart = 0;
  int32_t FSelEnd = 0;
  bool FDragging = false;
  int32_t FDragOffset = 0;
};

// ---------------------------------------------------------------------------------------
// Progress bar

class TProgressBar : public Controls::TWinControl {
  VX_CLASS(TProgressBar, Controls::TWinControl);

 public:
  int32_t Min() const noexcept { return FMin; }
  void SetMin(int32_t Value);
  int32_t Max() const noexcept { return FMax; }
  void SetMax(int32_t Value);
  int32_t Position() const noexcept { return FPosition; }
  void SetPosition(int32_t Value);
  int32_t Step() const noexcept { return FStep; }
  void SetStep(int32_t Value) { FStep = Value; }
  TProgressBarOrientation Orientation() const noexcept { return FOrientation; }
  void SetOrientation(TProgressBarOrientation Value);
  // A continuous bar instead of blocks.
  bool Smooth() const noexcept { return FSmooth; }
  void SetSmooth(bool Value);
  // Advances by Step (by Delta); past Max the bar starts again at Min.
  void StepIt();
  void StepBy(int32_t Delta);

  static void DeclareProps(TypInfo::TPropDecl<TProgressBar>& p) {
    p.Prop<&TProgressBar::Max, &TProgressBar::SetMax>("Max");
    p.Prop<&TProgressBar::Min, &TProgressBar::SetMin>("Min");
    p.Prop<&TProgressBar::Orientation, &TProgressBar::SetOrientation>("Orientation");
    p.Prop<&TProgressBar::Position, &TProgressBar::SetPosition>("Position");
    p.Prop<&TProgressBar::Smooth, &TProgressBar::SetSmooth>("Smooth");
    p.Prop<&TProgressBar::Step, &TProgressBar::SetStep>("Step");
  }

 protected:
  explicit TProgressBar(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;

 private:
  int32_t FMin = 0;
  int32_t FMax = 100;
  int32_t FPosition = 0;
  int32_t FStep = 10;
  TProgressBarOrientation FOrientation = pbHorizontal;
  bool FSmooth = false;
};

// ---------------------------------------------------------------------------------------
// Status bar

class TStatusPanels;

class TStatusPanel : public Classes::TPersistent {
  VX_CLASS(TStatusPanel, Classes::TPersistent);

 public:
  void Assign(Classes::TPersistent* Source) override;
  const std::string& Text() const noexcept { return FText; }
  void SetText(const std::string& Value);
  int32_t Width() const noexcept { return FWidth; }
  void SetWidth(int32_t Value);
  StdCtrls::TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(StdCtrls::TAlignment Value);
  TStatusPanelBevel Bevel() const noexcept { return FBevel; }
  void SetBevel(TStatusPanelBevel Value);
  int Index() const;
  TStatusPanels* Collection() const noexcept { return FPanels; }

  static void DeclareProps(TypInfo::TPropDecl<TStatusPanel>& p) {
    p.Prop<&TStatusPanel::Alignment, &TStatusPanel::SetAlignment>("Alignment");
    p.Prop<&TStatusPanel::Bevel, &TStatusPanel::SetBevel>("Bevel");
    p.Prop<&TStatusPanel::Text, &TStatusPanel::SetText>("Text");
    p.Prop<&TStatusPanel::Width, &TStatusPanel::SetWidth>("Width");
  }

 protected:
  explicit TStatusPanel(TStatusPanels* APanels) : FPanels(APanels) {}

 private:
  friend class TStatusPanels;
  void Changed();
  TStatusPanels* FPanels;
  std::string FText;
  int32_t FWidth = 50;
  StdCtrls::TAlignment FAlignment = StdCtrls::taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
};

class TStatusBar;

// The panels of a status bar, in order; the last one takes what room is left.
class TStatusPanels : public Classes::TPersistent {
  VX_CLASS(TStatusPanels, Classes::TPersistent);

 public:
  ~TStatusPanels() override;
  void Assign(Classes::TPersistent* Source) override;
  TStatusPanel* Add();
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  // Raises EListError outside 0..Count-1.
  TStatusPanel* Items(int Index) const;
  TStatusPanel* operator[](int Index) const { return Items(Index); }
  void Delete(int Index);
  void Clear();
  TStatusBar* StatusBar() const noexcept { return FStatusBar; }

 protected:
  explicit TStatusPanels(TStatusBar* AStatusBar) : FStatusBar(AStatusBar) {}

 private:
  friend class TStatusPanel;
  void Changed();
  TStatusBar* FStatusBar;
  std::vector<TStatusPanel*> FItems;
};

class TStatusBar : public Controls::TWinControl {
  VX_CLASS(TStatusBar, Controls::TWinControl);

 public:
  TStatusPanels* Panels() const noexcept { return FPanels.get(); }
  // Copies the panels of Value.
  void SetPanels(TStatusPanels* Value);
  // One panel across the whole bar showing SimpleText.
  bool SimplePanel() const noexcept { return FSimplePanel; }
  void SetSimplePanel(bool Value);
  const std::string& SimpleText() const noexcept { return FSimpleText; }
  void SetSimpleText(const std::string& Value);
  bool SizeGrip() const noexcept { return FSizeGrip; }
  void SetSizeGrip(bool Value);
  // The rectangle of a panel in the bar's coordinates.
  TRect PanelRect(int Index) const;

  static void DeclareProps(TypInfo::TPropDecl<TStatusBar>& p) {
    p.Prop<&TStatusBar::Panels, &TStatusBar::SetPanels>("Panels");
    p.Prop<&TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel>("SimplePanel");
    p.Prop<&TStatusBar::SimpleText, &TStatusBar::SetSimpleText>("SimpleText");
    p.Prop<&TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip>("SizeGrip");
  }

 protected:
  explicit TStatusBar(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;

 private:
  std::unique_ptr<TStatusPanels, System::TFreeDeleter> FPanels;
  bool FSimplePanel = false;
  std::string FSimpleText;
  bool FSizeGrip = true;
};

}  // namespace vexa::ComCtrls
