// The drop-down lists of combo boxes and the hints, as popup windows on a display.
#include <algorithm>

#include "vexalib/platform/Display.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/internal/DisplayPopups.h"
#include "vexalib/platform/internal/StdCtrlsParts.h"

namespace vexa::Display {

using Graphics::Rect;
namespace Parts = StdCtrls::Parts;

// ---------------------------------------------------------------------------------------
// TDropDownList

namespace {

// The list that is dropped down now, or null. ShowDropDown sets it; CloseDropDown and the list's
// destruction clear it.
TDropDownList* GOpenList = nullptr;

constexpr int32_t ListBorder = 1;

}  // namespace

// The owner is also the combo box served. With any other owner FCombo is null, which is why the
// methods test it.
TDropDownList::TDropDownList(Classes::TComponent* AOwner)
    : TPopupWindow(AOwner), FCombo(dynamic_cast<StdCtrls::TCustomComboBox*>(AOwner)) {
  SetColor(Graphics::clWindow);
}

bool TDropDownList::HasScrollBar() const noexcept { return FCombo && FCombo->Items()->Count() > FVisible; }

void TDropDownList::SetTopIndex(int32_t Value) {
  const int32_t n = FCombo ? FCombo->Items()->Count() : 0;
  // With fewer items than visible rows n - FVisible is negative, and the outer max brings it to 0.
  // For 20 items and 8 rows the top index runs from 0 to 12.
  Value = std::max(0, std::min(Value, n - FVisible));
  if (Value == FTopIndex) return;
  FTopIndex = Value;
  Invalidate();
}

// Index need not be in view; an item scrolled out gets a rectangle above or below the window.
TRect TDropDownList::ItemRect(int32_t Index) const {
  const int32_t right = Width() - ListBorder - (HasScrollBar() ? Controls::GetSystemMetrics(Controls::SM_CXVSCROLL) : 0);
  const int32_t top = ListBorder + (Index - FTopIndex) * FRowHeight;
  return Rect(ListBorder, top, right, top + FRowHeight);
}

int32_t TDropDownList::ItemAt(TPoint P) const {
  // Rejecting points above the first row here also keeps the division below from seeing a negative
  // number.
  if (!FCombo || P.Y < ListBorder || P.Y >= ListBorder + FVisible * FRowHeight) return -1;
  const TRect first = ItemRect(FTopIndex);
  if (P.X < first.Left || P.X >= first.Right) return -1;
  // With a row height of 15, a top index of 5 and Y at 47, this is 5 + 46 / 15 = 8.
  const int32_t i = FTopIndex + (P.Y - ListBorder) / FRowHeight;
  return i < FCombo->Items()->Count() ? i : -1;
}

TRect TDropDownList::TrackRect() const {
  if (!HasScrollBar()) return TRect{};
  return Rect(Width() - ListBorder - Controls::GetSystemMetrics(Controls::SM_CXVSCROLL), ListBorder,
              Width() - ListBorder, Height() - ListBorder);
}

// The thumb's length is the visible share of the track, at least 8, and its position follows the
// top index. On a track of 160 with 8 of 20 items visible the length is 64; top index 6 of 12 puts
// it 96 * 6 / 12 = 48 below the start. The max calls keep the divisors above zero.
TRect TDropDownList::ThumbRect() const {
  const TRect track = TrackRect();
  const int32_t n = FCombo->Items()->Count();
  const int32_t len = std::max(8, track.Height() * FVisible / std::max(1, n));
  const int32_t top = track.Top + (track.Height() - len) * FTopIndex / std::max(1, n - FVisible);
  return Rect(track.Left, top, track.Right, std::min(track.Bottom, top + len));
}

// Must run before the list is shown: it takes the combo box's font, derives the row height from
// it, then the number of rows and the place on the screen. ItemRect, ItemAt and painting rely on
// these values.
void TDropDownList::Prepare() {
  if (!FCombo) return;
  Font()->Assign(FCombo->Font());
  FRowHeight = Canvas()->TextHeight("Wg") + 2;
  const int32_t n = FCombo->Items()->Count();
  // An empty combo box still gets a list one row high.
  FVisible = std::max(1, std::min(n, FCombo->DropDownCount()));
  const int32_t h = FVisible * FRowHeight + 2 * ListBorder;
  const TPoint at = FCombo->ClientToScreen(TPoint{});
  const TPoint p = PlaceDropDown(Graphics::Bounds(at.X, at.Y, FCombo->Width(), FCombo->Height()), FCombo->Width(), h,
                                 ScreenRect());
  SetBounds(p.X, p.Y, FCombo->Width(), h);
  FTopIndex = 0;
  FThumbGrab = -1;
  FHot = -1;
  FollowCombo();
}

// The current item is the highlighted one, in view.
void TDropDownList::FollowCombo() {
  const int32_t index = FCombo->ItemIndex();
  FHot = index;
  if (index >= 0) {
    // Scrolls only as far as needed. With 8 rows, top index 0 and item 10, the top becomes 3 and
    // the item is the last row shown. An index of -1 clears the highlight and leaves the scroll
    // position.
    if (index < FTopIndex) SetTopIndex(index);
    if (index >= FTopIndex + FVisible) SetTopIndex(index - FVisible + 1);
  }
  // Needed even after SetTopIndex, which does not repaint when the top index stays the same.
  Invalidate();
}

void TDropDownList::Paint(Controls::TCanvas& C) {
  using namespace Graphics;
  const TRect all = Rect(0, 0, Width(), Height());
  Parts::Fill(C, all, clWindow);
  C.Brush()->SetColor(clWindowFrame);
  C.FrameRect(all);
  if (!FCombo) return;
  const int32_t n = FCombo->Items()->Count();
  for (int32_t i = FTopIndex; i < std::min(n, FTopIndex + FVisible); ++i) {
    const TRect r = ItemRect(i);
    const bool hot = i == FHot;
    if (hot) Parts::Fill(C, r, clHighlight);
    Parts::TextIn(C, r, r.Left + 2, r.Top + 1, FCombo->Items()->Strings(i), hot ? clHighlightText : clWindowText);
  }
  if (HasScrollBar()) {
    Parts::Fill(C, TrackRect(), clScrollBar);
    TRect thumb = ThumbRect();
    Parts::Fill(C, thumb, clBtnFace);
    StdCtrls::DrawRaisedEdge(C, thumb);
  }
}

void TDropDownList::MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  const TPoint p{X, Y};
  if (!FCombo) return;
  // The open list has the capture, so presses elsewhere on the screen come here as well, and they
  // close it.
  if (!Graphics::Rect(0, 0, Width(), Height()).Contains(p)) {
    FCombo->SetDroppedDown(false);
    return;
  }
  if (HasScrollBar() && TrackRect().Contains(p)) {
    const TRect thumb = ThumbRect();
    // A press on the thumb stores its distance from the thumb's top, so the thumb does not jump
    // under the pointer while dragged. A press beside it scrolls by one page.
    if (thumb.Contains(p))
      FThumbGrab = Y - thumb.Top;
    else
      SetTopIndex(FTopIndex + (Y < thumb.Top ? -FVisible : FVisible));
  }
}

void TDropDownList::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!FCombo) return;
  if (FThumbGrab >= 0) {
    const TRect track = TrackRect();
    const TRect thumb = ThumbRect();
    const int32_t room = std::max(1, track.Height() - thumb.Height());
    const int32_t n = FCombo->Items()->Count();
    // The reverse of the position formula in ThumbRect, rounded to the nearest item. With room 96
    // and 12 steps, a thumb 52 below the start gives (52 * 12 + 48) / 96 = 7, and 50 gives 6.
    // SetTopIndex limits positions beyond the ends.
    SetTopIndex(((Y - FThumbGrab - track.Top) * (n - FVisible) + room / 2) / room);
    return;
  }
  const int32_t i = ItemAt(TPoint{X, Y});
  // Leaving the items keeps the last highlight instead of clearing it.
  if (i >= 0 && i != FHot) {
    FHot = i;
    Invalidate();
  }
}

void TDropDownList::MouseUp(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (!FCombo) return;
  // A release that ends a thumb drag must not choose the item it happens to lie over.
  if (FThumbGrab >= 0) {
    FThumbGrab = -1;
    return;
  }
  // The release of the press that dropped the list lies on the combo box, outside it.
  const int32_t i = ItemAt(TPoint{X, Y});
  if (i >= 0) FCombo->ChooseFromList(i);
}

void TDropDownList::Dispatch(Messages::TMessage& Msg) {
  switch (Msg.Msg) {
    case Messages::WM_KEYDOWN:
    case Messages::WM_KEYUP:
    case Messages::WM_CHAR: {
      // The keys are the combo box's: it moves its choice and closes the list.
      if (!FCombo) return;
      // Both handles are taken before the key is passed on, because handling it may destroy the
      // list or the combo box.
      const Messages::HWND self = Handle(), combo = FCombo->Handle();
      Msg.Result = Messages::SendMessage(combo, Msg.Msg, Msg.WParam, Msg.LParam);
      // Looks the handles up again without touching any member: if either no longer leads to the
      // same object, this object may be gone.
      if (Messages::FindHandleObject(self) != this || Messages::FindHandleObject(combo) != FCombo) return;
      // The key has closed the list, so there is no highlight to follow.
      if (!FCombo->DroppedDown()) return;
      if (!FCombo->Focused())
        FCombo->SetDroppedDown(false);  // the key moved the focus away (Tab)
      else
        FollowCombo();
      return;
    }
    default: inherited::Dispatch(Msg);
  }
}

void TDropDownList::BeforeDestruction() {
  // Keeps the global from pointing at a freed list when the combo box is destroyed with its list
  // open.
  if (GOpenList == this) GOpenList = nullptr;
  inherited::BeforeDestruction();
}

// A combo box has its list among its own components. It is created at the first request, found
// again later, and destroyed with its owner.
TDropDownList* DropDownListOf(StdCtrls::TCustomComboBox* ACombo) {
  for (int i = 0; i < ACombo->ComponentCount(); ++i)
    if (auto* list = dynamic_cast<TDropDownList*>(ACombo->Components(i))) return list;
  return TDropDownList::Create(ACombo);
}

TDropDownList* OpenDropDown() noexcept { return GOpenList; }

void ShowDropDown(StdCtrls::TCustomComboBox* ACombo) {
  if (!Display::Active()) return;
  // Only one list is open at a time. The other one is closed through its combo box, so that box's
  // dropped-down state changes too.
  if (GOpenList && GOpenList->Combo() != ACombo) GOpenList->Combo()->SetDroppedDown(false);
  TDropDownList* list = DropDownListOf(ACombo);
  // Prepare comes first so that the window appears at its final size and place; the capture is
  // taken once it is shown.
  list->Prepare();
  list->SetVisible(true);
  list->Capture(true);
  GOpenList = list;
}

void CloseDropDown(StdCtrls::TCustomComboBox* ACombo) noexcept {
  if (!GOpenList || GOpenList->Combo() != ACombo) return;
  TDropDownList* list = GOpenList;
  // Cleared before hiding, so a nested call made while the window goes away finds nothing left to
  // close.
  GOpenList = nullptr;
  // An exception leaving a noexcept function would end the program.
  try {
    // Hiding also releases the capture. The list is kept for the next time it is dropped down.
    list->SetVisible(false);
  } catch (...) {
    // Hiding a window does not fail; the list stays behind invisible if it did.
  }
}

// ---------------------------------------------------------------------------------------
// Hints

namespace {

// The small window a hint shows in.
class THintWindow : public TPopupWindow {
  VX_CLASS(THintWindow, TPopupWindow);

 public:
  static constexpr int32_t MaxWidth = 300;

  void SetHintText(const std::string& Text) {
    FText = Text;
    TRect r = Rect(0, 0, MaxWidth, 0);
    // DT_CALCRECT draws nothing and only fits r to the text wrapped at MaxWidth. The 8 and 4 added
    // below are the margins Paint leaves, 4 at each side and 2 above and below.
    Canvas()->DrawText(FText, r, Graphics::DT_CALCRECT | Graphics::DT_WORDBREAK | Graphics::DT_NOPREFIX);
    SetBounds(Left(), Top(), r.Width() + 8, r.Height() + 4);
  }

 protected:
  explicit THintWindow(Classes::TComponent* AOwner) : TPopupWindow(AOwner) { SetColor(Graphics::clInfoBk); }

  void Paint(Controls::TCanvas& C) override {
    using namespace Graphics;
    const TRect all = Rect(0, 0, Width(), Height());
    Parts::Fill(C, all, clInfoBk);
    C.Brush()->SetColor(clInfoText);
    C.FrameRect(all);
    C.Brush()->SetStyle(bsClear);
    C.Font()->SetColor(clInfoText);
    TRect r = Rect(4, 2, Width() - 4, Height() - 2);
    C.DrawText(FText, r, DT_WORDBREAK | DT_NOPREFIX);
    C.Brush()->SetStyle(bsSolid);
  }

 private:
  std::string FText;
};

// Watches the shown forms' input for hints (a control hook on each).
class THintManager : public Classes::TComponent, public Controls::TControlHook {
  VX_CLASS(THintManager, Classes::TComponent);

 public:
  // How far below the pointer's hot spot a hint starts: under the arrow.
  static constexpr int32_t BelowPointer = 20;

  // Returns false for every message and leaves Msg unchanged, so hints only observe the input.
  bool HookMessage(Controls::TWinControl* Root, Controls::TControl* Target, Messages::TMessage& Msg) override {
    switch (Msg.Msg) {
      case Messages::WM_MOUSEMOVE:
        Moved(Target, Controls::LParamToPoint(Msg.LParam), Msg.WParam);
        break;
      case Messages::WM_LBUTTONDOWN:
      case Messages::WM_LBUTTONDBLCLK:
      case Messages::WM_RBUTTONDOWN:
      case Controls::WM_RBUTTONDBLCLK:
      case Controls::WM_MBUTTONDOWN:
      case Messages::WM_KEYDOWN:
        // Gone until the pointer moves to another control.
        Hide();
        FPauseTimer->SetEnabled(false);
        break;
      case CM_MOUSELEAVE:
        // Only leaving the whole form counts here. A move from one control to another is noticed
        // by Moved.
        if (Target == Root) Forget();
        break;
      default: break;
    }
    return false;
  }

  void FormGone(Forms::TForm* AForm) {
    // Drops the remembered control if it sits on the form that is no longer watched, along with
    // its hint and pending timer.
    if (FControl && Forms::GetParentForm(FControl) == AForm) Forget();
  }

  Forms::TForm* Shown() const noexcept { return FWindow; }

 protected:
  // The manager owns both timers. They start disabled: the pause timer waits for the pointer to
  // rest, the other limits how long a hint stays.
  explicit THintManager(Classes::TComponent* AOwner) : TComponent(AOwner) {
    FPauseTimer = ExtCtrls::TTimer::Create(this);
    FPauseTimer->SetEnabled(false);
    FPauseTimer->SetOnTimer(System::MakeEvent<&THintManager::PauseOver>(this));
    FHideTimer = ExtCtrls::TTimer::Create(this);
    FHideTimer->SetEnabled(false);
    FHideTimer->SetOnTimer(System::MakeEvent<&THintManager::HidePauseOver>(this));
  }

  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override {
    // A control destroyed while remembered is forgotten at once, so PauseOver does not reach a
    // freed object.
    if (Operation == Classes::opRemove && AComponent == FControl) Forget();
    inherited::Notification(AComponent, Operation);
  }

 private:
  static bool HasHint(const Controls::TControl* C) {
    return C && C->ShowHint() && !Forms::GetShortHint(C->Hint()).empty();
  }

  void Moved(Controls::TControl* Target, TPoint Local, uintptr_t Keys) {
    if (Keys & (Controls::MK_LBUTTON | Controls::MK_RBUTTON | Controls::MK_MBUTTON)) {
      // No hints during a drag.
      Hide();
      FPauseTimer->SetEnabled(false);
      return;
    }
    // A control without a hint counts as no control, so moving onto one takes the previous hint
    // away.
    Controls::TControl* c = HasHint(Target) ? Target : nullptr;
    const TPoint at = Target->ClientToScreen(Local);
    if (c != FControl) {
      // Forget has to run before FControl changes, since it removes the free notification from the
      // old control.
      Forget();
      FControl = c;
      if (c) FreeNotification(c);
    }
    // While a hint is on show, moves within its control neither restart the pause nor shift the
    // window.
    if (!c || FWindow) return;
    // The pointer rests once it stops moving: the pause starts again with each move.
    FAt = at;
    FPauseTimer->SetEnabled(false);
    FPauseTimer->SetInterval(std::max(1, Forms::HintPause()));
    FPauseTimer->SetEnabled(true);
  }

  void PauseOver(System::TObject*) {
    // The timer serves as a one-shot, so it is stopped at its first tick.
    FPauseTimer->SetEnabled(false);
    // The control may have been hidden, or the display closed, during the pause.
    if (!FControl || !FControl->Showing() || !Display::Active()) return;
    FWindow = THintWindow::Create(nullptr);
    FWindow->SetHintText(Forms::GetShortHint(FControl->Hint()));
    // The pointer is treated as an owner 1 wide and BelowPointer high. For FAt.Y 100 the hint
    // starts at 120; on a screen 600 high, with FAt.Y 580 and a hint 17 high, it goes above the
    // pointer, at 563.
    const TPoint p = PlaceDropDown(Graphics::Bounds(FAt.X, FAt.Y, 1, BelowPointer), FWindow->Width(),
                                   FWindow->Height(), ScreenRect());
    FWindow->SetBounds(p.X, p.Y, FWindow->Width(), FWindow->Height());
    FWindow->SetVisible(true);
    FHideTimer->SetInterval(std::max(1, Forms::HintHidePause()));
    FHideTimer->SetEnabled(true);
  }

  void HidePauseOver(System::TObject*) { Hide(); }

  void Hide() {
    FHideTimer->SetEnabled(false);
    if (!FWindow) return;
    THintWindow* w = FWindow;
    // Cleared before the window is freed, so that anything called during its destruction sees no
    // hint.
    FWindow = nullptr;
    w->Free();
  }

  // The pointer is on no control with a hint.
  void Forget() {
    Hide();
    FPauseTimer->SetEnabled(false);
    if (FControl) RemoveFreeNotification(FControl);
    FControl = nullptr;
  }

  ExtCtrls::TTimer* FPauseTimer = nullptr;
  ExtCtrls::TTimer* FHideTimer = nullptr;
  Controls::TControl* FControl = nullptr;  // under the pointer, with a hint
  TPoint FAt{};                             // where the pointer rests, on the screen
  THintWindow* FWindow = nullptr;
};

// Created when the first form is watched, and null until then.
THintManager* GHints = nullptr;

}  // namespace

void WatchHints(Forms::TForm* AForm, bool Watch) noexcept {
  try {
    if (Watch) {
      // Lives as long as the process, like the screen.
      if (!GHints) GHints = THintManager::Create(nullptr);
      Controls::AddControlHook(AForm, GHints);
    } else if (GHints) {
      // The hook goes first, so no further message from this form can make the manager remember
      // one of its controls after FormGone.
      Controls::RemoveControlHook(AForm, GHints);
      GHints->FormGone(AForm);
    }
  } catch (const std::exception&) {
    // A form that cannot be watched shows no hints.
  }
}

Forms::TForm* ShownHint() noexcept { return GHints ? GHints->Shown() : nullptr; }

}  // namespace vexa::Display
