#include "vexalib/platform/ExtCtrls.h"

#include <algorithm>

#include "vexalib/platform/Messages.h"
#include "vexalib/platform/SysUtils.h"

using namespace vexa::System;
using namespace vexa::Controls;
using namespace vexa::Graphics;
using vexa::StdCtrls::Frame3D;

namespace vexa::ExtCtrls {

namespace {

void Fill(TCanvas& C, const TRect& R, TColor Color) {
  C.Brush()->SetStyle(Graphics::bsSolid);
  C.Brush()->SetColor(Color);
  C.FillRect(R);
}

void DrawBevel(TCanvas& C, TRect& R, TBevelCut Cut, int32_t Width) {
  if (Cut == bvNone) return;
  if (Cut == bvSpace) {
    InflateRect(R, -Width, -Width);
    return;
  }
  const bool raised = Cut == bvRaised;
  Frame3D(C, R, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, Width);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TCustomPanel

TCustomPanel::TCustomPanel(Classes::TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 185, 41); }

void TCustomPanel::Changed() {
  Invalidate();
  Realign();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
  if (FBevelInner == Value) return;
  FBevelInner = Value;
  Changed();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
  if (FBevelOuter == Value) return;
  FBevelOuter = Value;
  Changed();
}

void TCustomPanel::SetBevelWidth(int32_t Value) {
  Value = std::max(1, Value);
  if (FBevelWidth == Value) return;
  FBevelWidth = Value;
  Changed();
}

void TCustomPanel::SetBorderWidth(int32_t Value) {
  Value = std::max(0, Value);
  if (FBorderWidth == Value) return;
  FBorderWidth = Value;
  Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  Changed();
}

int32_t TCustomPanel::FrameWidth() const noexcept {
  if (FBorderStyle == Forms::bsNone) return 0;
  return Ctl3D() ? 2 : 1;
}

int32_t TCustomPanel::BevelSpace() const noexcept {
  return FBorderWidth + (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
}

TRect TCustomPanel::ClientRect() const {
  const int32_t f = FrameWidth();
  return Rect(0, 0, std::max(0, Width() - 2 * f), std::max(0, Height() - 2 * f));
}

Graphics::TPoint TCustomPanel::ClientOrigin() const { return Point(FrameWidth(), FrameWidth()); }

TRect TCustomPanel::AlignRect() const {
  TRect r = ClientRect();
  const int32_t b = BevelSpace();
  InflateRect(r, -b, -b);
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

void TCustomPanel::TextChanged() { Invalidate(); }

void TCustomPanel::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(ACanvas, r, EffectiveColor());
  if (FBorderStyle != Forms::bsNone) {
    if (Ctl3D())
      StdCtrls::DrawSunkenEdge(ACanvas, r, true);
    else
      Frame3D(ACanvas, r, clWindowFrame, clWindowFrame, 1);
  }
  DrawBevel(ACanvas, r, FBevelOuter, FBevelWidth);
  InflateRect(r, -FBorderWidth, -FBorderWidth);
  DrawBevel(ACanvas, r, FBevelInner, FBevelWidth);
  const std::string caption = Caption();
  if (caption.empty()) return;
  uint32_t format = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
  if (FAlignment == StdCtrls::taCenter) format |= DT_CENTER;
  if (FAlignment == StdCtrls::taRightJustify) format |= DT_RIGHT;
  InflateRect(r, -2, 0);
  ACanvas.Brush()->SetStyle(Graphics::bsClear);
  ACanvas.Font()->SetColor(StdCtrls::TextColor(this));
  ACanvas.DrawText(caption, r, format);
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
}

// ---------------------------------------------------------------------------------------
// TSplitter

TSplitter::TSplitter(Classes::TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 3, 100);
  SetAlign(alLeft);
  SetCursor(crHSplit);
}

void TSplitter::SetBeveled(bool Value) {
  if (FBeveled == Value) return;
  FBeveled = Value;
  Invalidate();
}

bool TSplitter::Horizontal() const noexcept { return Align() == alLeft || Align() == alRight; }

int32_t TSplitter::ParentPos(int32_t X, int32_t Y) const noexcept { return Horizontal() ? Left() + X : Top() + Y; }

TControl* TSplitter::FindControl() const {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  TControl* best = nullptr;
  int32_t bestGap = 0;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    int32_t gap;
    switch (Align()) {
      case alLeft: gap = Left() - (c->Left() + c->Width()); break;
      case alRight: gap = c->Left() - (Left() + Width()); break;
      case alTop: gap = Top() - (c->Top() + c->Height()); break;
      case alBottom: gap = c->Top() - (Top() + Height()); break;
      default: return nullptr;
    }
    // The nearest control on the splitter's near side.
    if (gap < 0) continue;
    if (!best || gap < bestGap) {
      best = c;
      bestGap = gap;
    }
  }
  return best;
}

int32_t TSplitter::SizeFor(int32_t Pos) const {
  const int32_t delta = Pos - FDownPos;
  int32_t size = FStartSize + (Align() == alLeft || Align() == alTop ? delta : -delta);
  // The control may grow until the client-aligned control is down to MinSize; without
  // one, until the parent's room less the other controls along the axis is.
  TWinControl* parent = Parent();
  auto extent = [&](const TControl* C) { return Horizontal() ? C->Width() : C->Height(); };
  int32_t maxSize = -1;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c->Visible() && c->Align() == alClient) {
      maxSize = extent(FControl) + extent(c) - FMinSize;
      break;
    }
  }
  if (maxSize < 0) {
    const TRect room = parent->ClientRect();
    int32_t available = Horizontal() ? room.Width() : room.Height();
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (c == FControl || !c->Visible()) continue;
      const TAlign a = c->Align();
      if (Horizontal() ? (a == alLeft || a == alRight) : (a == alTop || a == alBottom)) available -= extent(c);
    }
    maxSize = available - FMinSize;
  }
  maxSize = std::max(0, maxSize);
  if (size > maxSize) size = maxSize;
  if (size < FMinSize) size = FAutoSnap ? 0 : std::min(FMinSize, maxSize);
  return size;
}

void TSplitter::Apply(int32_t NewSize) {
  if (!FControl) return;
  bool accept = true;
  OnCanResize(this, NewSize, accept);
  if (!accept) return;
  if (Horizontal())
    FControl->SetWidth(NewSize);
  else
    FControl->SetHeight(NewSize);
  if (Parent()) Parent()->Realign();
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FControl = FindControl();
  if (!FControl) return;
  FDownPos = ParentPos(X, Y);
  FStartSize = Horizontal() ? FControl->Width() : FControl->Height();
  FNewSize = FStartSize;
}

void TSplitter::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!FControl || !Shift.Contains(ssLeft)) return;
  FNewSize = SizeFor(ParentPos(X, Y));
  if (FResizeStyle == rsUpdate) Apply(FNewSize);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !FControl) return;
  const int32_t size = SizeFor(ParentPos(X, Y));
  const int32_t now = Horizontal() ? FControl->Width() : FControl->Height();
  if (size != now) Apply(size);
  FControl = nullptr;
  OnMoved(this);
}

void TSplitter::Paint(TCanvas& ACanvas) {
  TRect r = Rect(0, 0, Width(), Height());
  Fill(ACanvas, r, EffectiveColor());
  if (!FBeveled) return;
  if (Horizontal()) {
    TRect line = Rect(Width() / 2 - 1, 0, Width() / 2 + 1, Height());
    Frame3D(ACanvas, line, clBtnHighlight, clBtnShadow, 1);
  } else {
    TRect line = Rect(0, Height() / 2 - 1, Width(), Height() / 2 + 1);
    Frame3D(ACanvas, line, clBtnHighlight, clBtnShadow, 1);
  }
}

// ---------------------------------------------------------------------------------------
// TPaintBox

TPaintBox::TPaintBox(Classes::TComponent* AOwner) : TGraphicControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {
  SetBounds(0, 0, 105, 105);
  FCanvas->Font()->Assign(Font());
}

TCanvas* TPaintBox::Canvas() const { return FPaintCanvas ? FPaintCanvas : FCanvas.get(); }

void TPaintBox::FontChanged() {
  FCanvas->Font()->Assign(Font());
  inherited::FontChanged();
}

void TPaintBox::Paint(TCanvas& ACanvas) {
  if (IsDesigning()) {
    ACanvas.Pen()->SetStyle(psDash);
    ACanvas.Brush()->SetStyle(Graphics::bsClear);
    ACanvas.Rectangle(0, 0, Width(), Height());
    ACanvas.Pen()->SetStyle(psSolid);
    ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  }
  TCanvas* saved = FPaintCanvas;
  FPaintCanvas = &ACanvas;
  try {
    OnPaint(this);
  } catch (...) {
    FPaintCanvas = saved;
    throw;
  }
  FPaintCanvas = saved;
}

// ---------------------------------------------------------------------------------------
// TCustomRadioGroup

TCustomRadioGroup::TCustomRadioGroup(Classes::TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(Classes::TStringList::Create()) {
  FItems->OnChange = MakeEvent<&TCustomRadioGroup::ItemsChanged>(this);
}

void TCustomRadioGroup::UpdateTabStops() {
  // Tab reaches the group at its checked button (the first when none is checked).
  for (std::size_t i = 0; i < FButtons.size(); ++i)
    FButtons[i]->SetTabStop(FItemIndex >= 0 ? static_cast<int32_t>(i) == FItemIndex : i == 0);
}

void TCustomRadioGroup::BeforeDestruction() {
  FItems->OnChange = nullptr;
  FUpdating = true;
  // The buttons go with the other children.
  inherited::BeforeDestruction();
  FButtons.clear();
}

void TCustomRadioGroup::SetItems(Classes::TStrings* Value) {
  if (Value && Value != FItems.get()) FItems->Assign(*Value);
}

void TCustomRadioGroup::ItemsChanged(System::TObject*) {
  if (IsLoading()) return;
  if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
  UpdateButtons();
}

StdCtrls::TRadioButton* TCustomRadioGroup::Buttons(int Index) const {
  if (Index < 0 || Index >= ButtonCount())
    throw SysUtils::EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FButtons[static_cast<std::size_t>(Index)];
}

void TCustomRadioGroup::UpdateButtons() {
  FUpdating = true;
  try {
    const std::size_t n = static_cast<std::size_t>(FItems->Count());
    while (FButtons.size() > n) {
      FButtons.back()->Free();
      FButtons.pop_back();
    }
    while (FButtons.size() < n) {
      StdCtrls::TRadioButton* b = StdCtrls::TRadioButton::Create(nullptr);
      b->OnClick = MakeEvent<&TCustomRadioGroup::ButtonClick>(this);
      b->SetParent(this);
      FButtons.push_back(b);
    }
    for (std::size_t i = 0; i < n; ++i) {
      StdCtrls::TRadioButton* b = FButtons[i];
      b->SetCaption(FItems->Strings(static_cast<int>(i)));
      b->SetEnabled(Enabled());
      b->SetChecked(static_cast<int32_t>(i) == FItemIndex);
    }
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
  UpdateTabStops();
  ArrangeButtons();
  Invalidate();
}

void TCustomRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  const TRect area = AlignRect();
  const int32_t columns = std::max(1, FColumns);
  const int32_t count = static_cast<int32_t>(FButtons.size());
  const int32_t rows = (count + columns - 1) / columns;
  const int32_t colWidth = std::max(0, (area.Width() - 8) / columns);
  const int32_t rowHeight = std::max(1, area.Height() / rows);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t col = i / rows;
    const int32_t row = i % rows;
    const int32_t h = std::min<int32_t>(rowHeight, 17);
    FButtons[static_cast<std::size_t>(i)]->SetBounds(area.Left + 6 + col * colWidth,
                                                     area.Top + row * rowHeight + (rowHeight - h) / 2, colWidth, h);
  }
}

void TCustomRadioGroup::ButtonClick(System::TObject* Sender) {
  if (FUpdating) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
  if (it == FButtons.end()) return;
  const int32_t index = static_cast<int32_t>(it - FButtons.begin());
  if (index == FItemIndex || !FButtons[static_cast<std::size_t>(index)]->Checked()) return;
  FItemIndex = index;
  UpdateTabStops();
  TControl::Click();
}

void TCustomRadioGroup::SetItemIndex(int32_t Value) {
  if (IsLoading()) {
    FItemIndex = Value;
    return;
  }
  if (Value < -1) Value = -1;
  if (Value >= ButtonCount()) Value = ButtonCount() - 1;
  if (Value == FItemIndex) return;
  FUpdating = true;
  if (FItemIndex >= 0) FButtons[static_cast<std::size_t>(FItemIndex)]->SetChecked(false);
  FItemIndex = Value;
  if (Value >= 0) FButtons[static_cast<std::size_t>(Value)]->SetChecked(true);
  FUpdating = false;
  UpdateTabStops();
  TControl::Click();
}

void TCustomRadioGroup::SetColumns(int32_t Value) {
  Value = std::clamp(Value, 1, 16);
  if (FColumns == Value) return;
  FColumns = Value;
  ArrangeButtons();
  Invalidate();
}

void TCustomRadioGroup::SetEnabled(bool Value) {
  inherited::SetEnabled(Value);
  for (StdCtrls::TRadioButton* b : FButtons) b->SetEnabled(Value);
}

void TCustomRadioGroup::Resized() {
  ArrangeButtons();
  inherited::Resized();
}

void TCustomRadioGroup::FontChanged() {
  ArrangeButtons();
  inherited::FontChanged();
}

void TCustomRadioGroup::Loaded() {
  inherited::Loaded();
  const int32_t wanted = FItemIndex;
  FItemIndex = -1;
  UpdateButtons();
  if (wanted >= 0 && wanted < ButtonCount()) {
    FUpdating = true;
    FItemIndex = wanted;
    FButtons[static_cast<std::size_t>(wanted)]->SetChecked(true);
    FUpdating = false;
    UpdateTabStops();
  }
}

// ---------------------------------------------------------------------------------------
// TTimer and the list of running timers

// The running timers of the process and their hook into the application loop (main
// thread only).
struct TTimerList {
  using Clock = std::chrono::steady_clock;
  std::vector<TTimer*> Live;     // every timer that exists
  std::vector<TTimer*> Running;  // the timers waiting to fire

  static TTimerList& Get() {
    static TTimerList* list = [] {
      auto* l = new TTimerList;
      Messages::AddDueWork(Messages::TDueWork{&TTimerList::RunDue, &TTimerList::MsUntilDue});
      return l;
    }();
    return *list;
  }

  bool IsLive(const TTimer* T) const { return std::find(Live.begin(), Live.end(), T) != Live.end(); }

  static bool RunDue() {
    TTimerList& list = Get();
    const Clock::time_point now = Clock::now();
    std::vector<TTimer*> due;
    for (TTimer* t : list.Running)
      if (!t->FFiring && t->FDue <= now) due.push_back(t);
    for (TTimer* t : due) {
      // A handler may have stopped or freed a timer that was due with this one.
      if (!list.IsLive(t) || !t->FRunning || t->FFiring) continue;
      t->FDue = now + std::chrono::milliseconds(t->FInterval);
      t->FFiring = true;
      try {
        t->Timer();
      } catch (...) {
        if (list.IsLive(t)) t->FFiring = false;
        throw;
      }
      if (list.IsLive(t)) t->FFiring = false;
    }
    return !due.empty();
  }

  static int MsUntilDue() {
    TTimerList& list = Get();
    const Clock::time_point now = Clock::now();
    int best = -1;
    for (const TTimer* t : list.Running) {
      if (t->FFiring) continue;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(t->FDue - now).count();
      const int ms = left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
      if (best < 0 || ms < best) best = ms;
    }
    return best;
  }
};

TTimer::TTimer(Classes::TComponent* AOwner) : TComponent(AOwner) { TTimerList::Get().Live.push_back(this); }

TTimer::~TTimer() {
  TTimerList& list = TTimerList::Get();
  list.Live.erase(std::remove(list.Live.begin(), list.Live.end(), this), list.Live.end());
  list.Running.erase(std::remove(list.Running.begin(), list.Running.end(), this), list.Running.end());
}

void TTimer::BeforeDestruction() {
  FEnabled = false;
  UpdateTimer();
  inherited::BeforeDestruction();
}

void TTimer::UpdateTimer() {
  TTimerList& list = TTimerList::Get();
  list.Running.erase(std::remove(list.Running.begin(), list.Running.end(), this), list.Running.end());
  FRunning = FEnabled && FInterval > 0 && FOnTimer.Assigned() && !IsDesigning() && !IsLoading() && !IsDestroying();
  if (!FRunning) return;
  FDue = TTimerList::Clock::now() + std::chrono::milliseconds(FInterval);
  list.Running.push_back(this);
}

void TTimer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(int32_t Value) {
  if (Value < 0) Value = 0;
  if (FInterval == Value) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(System::TNotifyEvent Value) {
  FOnTimer = Value;
  UpdateTimer();
}

void TTimer::Loaded() {
  inherited::Loaded();
  UpdateTimer();
}

// ---------------------------------------------------------------------------------------
// TBevel

TBevel::TBevel(Classes::TComponent* AOwner) : TGraphicControl(AOwner) {
  SetParentColor(true);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape Value) {
  if (FShape == Value) return;
  FShape = Value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Invalidate();
}

void TBevel::Paint(TCanvas& ACanvas) {
  const TColor first = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor second = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  const int32_t w = Width();
  const int32_t h = Height();
  auto line = [&](int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color) {
    Fill(ACanvas, Rect(X1, Y1, X2, Y2), Color);
  };
  switch (FShape) {
    case bsBox: {
      TRect r = Rect(0, 0, w, h);
      Frame3D(ACanvas, r, first, second, 1);
      break;
    }
    case bsFrame: {
      TRect outer = Rect(0, 0, w - 1, h - 1);
      Frame3D(ACanvas, outer, first, first, 1);
      TRect inner = Rect(1, 1, w, h);
      Frame3D(ACanvas, inner, second, second, 1);
      break;
    }
    case bsTopLine:
      line(0, 0, w, 1, first);
      line(0, 1, w, 2, second);
      break;
    case bsBottomLine:
      line(0, h - 2, w, h - 1, first);
      line(0, h - 1, w, h, second);
      break;
    case bsLeftLine:
      line(0, 0, 1, h, first);
      line(1, 0, 2, h, second);
      break;
    case bsRightLine:
      line(w - 2, 0, w - 1, h, first);
      line(w - 1, 0, w, h, second);
      break;
    case bsSpacer: break;
  }
}

// ---------------------------------------------------------------------------------------
// TImage

TImage::TImage(Classes::TComponent* AOwner) : TGraphicControl(AOwner), FPicture(Graphics::TPicture::Create()) {
  SetBounds(0, 0, 105, 105);
  FPicture->OnChange = MakeEvent<&TImage::PictureChanged>(this);
}

void TImage::BeforeDestruction() {
  FPicture->OnChange = nullptr;
  inherited::BeforeDestruction();
}

void TImage::SetPicture(Graphics::TPicture* Value) {
  if (Value != FPicture.get()) FPicture->Assign(Value);
}

TCanvas* TImage::Canvas() {
  TGraphic* g = FPicture->Graphic();
  if (!Is<TBitmap>(g) || g->Empty()) FPicture->Bitmap()->SetSize(Width(), Height());
  return FPicture->Bitmap()->Canvas();
}

void TImage::PictureChanged(System::TObject*) {
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  Invalidate();
}

void TImage::SetStretch(bool Value) {
  FStretch = Value;
  Invalidate();
}

void TImage::SetCenter(bool Value) {
  FCenter = Value;
  Invalidate();
}

void TImage::SetProportional(bool Value) {
  FProportional = Value;
  Invalidate();
}

void TImage::SetTransparent(bool Value) {
  FTransparent = Value;
  Invalidate();
}

void TImage::SetAutoSize(bool Value) {
  FAutoSize = Value;
  PictureChanged(nullptr);
}

TRect TImage::DestRect() const {
  int32_t w = FPicture->Width();
  int32_t h = FPicture->Height();
  const int32_t cw = Width();
  const int32_t ch = Height();
  if (w <= 0 || h <= 0) return Rect(0, 0, 0, 0);
  if (FStretch || (FProportional && (w > cw || h > ch))) {
    if (FProportional) {
      // The largest size of the picture's shape that fits.
      if (static_cast<int64_t>(cw) * h > static_cast<int64_t>(ch) * w) {
        w = static_cast<int32_t>(static_cast<int64_t>(w) * ch / h);
        h = ch;
      } else {
        h = static_cast<int32_t>(static_cast<int64_t>(h) * cw / w);
        w = cw;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  int32_t x = 0;
  int32_t y = 0;
  if (FCenter) {
    x = (cw - w) / 2;
    y = (ch - h) / 2;
  }
  return Bounds(x, y, w, h);
}

void TImage::Paint(TCanvas& ACanvas) {
  if (IsDesigning()) {
    ACanvas.Pen()->SetStyle(psDash);
    ACanvas.Brush()->SetStyle(Graphics::bsClear);
    ACanvas.Rectangle(0, 0, Width(), Height());
    ACanvas.Pen()->SetStyle(psSolid);
    ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  }
  if (TGraphic* g = FPicture->Graphic(); g && !g->Empty()) ACanvas.StretchDraw(DestRect(), g);
}

}  // namespace vexa::ExtCtrls
