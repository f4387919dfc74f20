// SubClasser: the mouse hook that moves and sizes a form's controls, and the selection
// frame it paints.
#include "vexalib/platform/SubClasser.h"

#include <algorithm>

#include "vexalib/platform/Messages.h"
#include "vexalib/platform/SysUtils.h"

using namespace vexa::Controls;
using namespace vexa::Graphics;
using vexa::Messages::TMessage;
using vexa::SysUtils::EInvalidOperation;

namespace vexa::SubClasser {

// ---------------------------------------------------------------------------------------
// Edges and bounds

namespace {

// The grip on a side of Length pixels: GripSize, at most a third of the side.
int32_t Grip(int32_t Length) noexcept { return std::min(GripSize, std::max(Length, 0) / 3); }

}  // namespace

// A corner sets two bits, one for each axis. At 60 x 13 both grips are 4, so deLeft covers x 0 to
// 3, deRight 56 to 59, deTop y 0 to 3 and deBottom 9 to 12. A side under 3 pixels has grip 0,
// which no point inside can match.
unsigned EdgesAt(int32_t Width, int32_t Height, TPoint P) noexcept {
  const int32_t gx = Grip(Width);
  const int32_t gy = Grip(Height);
  unsigned edges = 0;
  if (P.X < gx) edges |= deLeft;
  if (P.X >= Width - gx) edges |= deRight;
  if (P.Y < gy) edges |= deTop;
  if (P.Y >= Height - gy) edges |= deBottom;
  return edges;
}

TCursor EdgeCursor(unsigned Edges) noexcept {
  const bool h = Edges & (deLeft | deRight);
  const bool v = Edges & (deTop | deBottom);
  if (h && v) {
    // Top-left and bottom-right corners run along one diagonal, the other two along the other.
    const bool nwse = ((Edges & deLeft) != 0) == ((Edges & deTop) != 0);
    // Bottom-right holds neither left nor top, so the two tests agree and give crSizeNWSE;
    // top-right holds top alone and gives crSizeNESW.
    return nwse ? crSizeNWSE : crSizeNESW;
  }
  if (h) return crSizeWE;
  if (v) return crSizeNS;
  return crDefault;
}

TRect DraggedBounds(const TRect& Start, unsigned Edges, int32_t DX, int32_t DY) noexcept {
  if (Edges == 0) return Bounds(Start.Left + DX, Start.Top + DY, Start.Width(), Start.Height());
  TRect r = Start;
  // The opposite edge limits the one that moves: with Left 20, Right 80 and DX 100, Left stops at
  // 76, which leaves a width of 4.
  if (Edges & deLeft) r.Left = std::min(Start.Left + DX, Start.Right - MinControlSize);
  if (Edges & deRight) r.Right = std::max(Start.Right + DX, Start.Left + MinControlSize);
  if (Edges & deTop) r.Top = std::min(Start.Top + DY, Start.Bottom - MinControlSize);
  if (Edges & deBottom) r.Bottom = std::max(Start.Bottom + DY, Start.Top + MinControlSize);
  return r;
}

// ---------------------------------------------------------------------------------------
// TSubClasser

TSubClasser::TSubClasser(Classes::TComponent* AOwner) : TComponent(AOwner) {}

TSubClasser::~TSubClasser() {
  // Deleted without Free: the form must not call a hook that is gone.
  if (FForm) RemoveControlHook(FForm, this);
}

void TSubClasser::BeforeDestruction() {
  Detach();
  inherited::BeforeDestruction();
}

void TSubClasser::SetSubClassMode(TSubClassMode Value) {
  if (Value == FSubClassMode) return;
  FSubClassMode = Value;
  // The form stays attached and hooked; the mode tests in HookMessage and HookCursor let input
  // pass, so a later smOn needs no new Attach.
  if (Value == smOff) {
    EndDrag();
    Select(nullptr);
  }
}

void TSubClasser::Attach(TWinControl* AForm) {
  if (AForm == FForm) return;
  // Checked before Detach, so a refused form leaves the present attachment as it was.
  if (!AForm || AForm->Parent()) throw EInvalidOperation("A SubClasser attaches to a form");
  Detach();
  AddControlHook(AForm, this);
  FForm = AForm;
  FForm->FreeNotification(this);
}

void TSubClasser::Attach() {
  auto* form = dynamic_cast<TWinControl*>(Owner());
  if (!form || form->Parent()) throw EInvalidOperation("The owner of a SubClasser is not a form");
  Attach(form);
}

void TSubClasser::Detach() noexcept {
  if (!FForm) return;
  EndDrag();
  FSelected = nullptr;
  RemoveControlHook(FForm, this);
  // Asked for after the hook is removed, so the next paint runs without the frame, and before
  // FForm is cleared.
  FForm->Invalidate();
  FForm = nullptr;
}

void TSubClasser::Select(TControl* AControl) {
  if (AControl == FSelected) return;
  if (AControl && (!FForm || AControl == FForm || Controls::GetParentForm(AControl) != FForm))
    throw EInvalidOperation("Only a control of the attached form can be selected");
  FSelected = AControl;
  Watch(AControl);
  Changed();
}

void TSubClasser::Loaded() {
  inherited::Loaded();
  auto* form = dynamic_cast<TWinControl*>(Owner());
  // An earlier explicit Attach is kept, and an owner that is not a form is passed over here, where
  // Attach() would raise.
  if (FSubClassMode == smOn && !FForm && form && !form->Parent()) Attach(form);
}

void TSubClasser::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove && AComponent) {
    if (AComponent == FForm) {
      // The form goes: its hook list must not keep this SubClasser.
      RemoveControlHook(FForm, this);
      // With FForm null, Changed no longer invalidates the form being destroyed, and the tests
      // below match nothing.
      FForm = nullptr;
      FSelected = nullptr;
      FDragControl = nullptr;
    }
    if (AComponent == FSelected) {
      FSelected = nullptr;
      Changed();
    }
    if (AComponent == FDragControl) FDragControl = nullptr;
  }
  inherited::Notification(AComponent, Operation);
}

void TSubClasser::Watch(TControl* AControl) {
  if (AControl) AControl->FreeNotification(this);
}

void TSubClasser::Changed() {
  if (FForm) FForm->Invalidate();
}

// ---------------------------------------------------------------------------------------
// The hook

bool TSubClasser::Armed(uintptr_t Keys) const noexcept {
  return FNoShiftKeys || (Keys & (MK_SHIFT | MK_CONTROL)) != 0;
}

// Returns true for a message it takes and false for one that goes on to the control. FDragControl
// carries the state between messages: a press let through while no drag runs leaves it null, so
// the moves and the release after it pass through as well.
bool TSubClasser::HookMessage(TWinControl* Root, TControl* Target, TMessage& Msg) {
  if (FSubClassMode != smOn || Root != FForm) return false;
  const TPoint local = LParamToPoint(Msg.LParam);
  switch (Msg.Msg) {
    case Messages::WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double-click message and has to start a drag
    // like the first.
    case Messages::WM_LBUTTONDBLCLK:
      if (Target == Root) {
        Select(nullptr);
        return false;
      }
      if (!Armed(Msg.WParam)) return false;
      StartDrag(Target, local);
      return true;
    case Messages::WM_MOUSEMOVE:
      if (!FDragControl) return false;
      if (!(Msg.WParam & MK_LBUTTON)) {
        // The release never came (it went elsewhere): the drag is over.
        EndDrag();
        return false;
      }
      // Target is the control this move was sent to, which may differ from FDragControl; OnForm
      // brings both into one coordinate system.
      DragTo(Target, local);
      return true;
    case Messages::WM_LBUTTONUP:
      if (!FDragControl) return false;
      DragTo(Target, local);
      EndDrag();
      return true;
    default:
      return false;
  }
}

TPoint TSubClasser::OnForm(const TControl* Target, TPoint Local) const {
  return FForm->ScreenToClient(Target->ClientToScreen(Local));
}

TRect TSubClasser::BoundsOnForm(const TControl* AControl) const {
  const TPoint co = AControl->ClientOrigin();
  // Local points count from the client area, so the corner of the bounds is minus its origin: an
  // origin of (2, 2) makes it (-2, -2).
  const TPoint topLeft = OnForm(AControl, TPoint{-co.X, -co.Y});
  return Bounds(topLeft.X, topLeft.Y, AControl->Width(), AControl->Height());
}

void TSubClasser::StartDrag(TControl* Target, TPoint Local) {
  Select(Target);
  const TPoint co = Target->ClientOrigin();
  FDragEdges = EdgesAt(Target->Width(), Target->Height(), TPoint{Local.X + co.X, Local.Y + co.Y});
  FDragStart = Target->BoundsRect();
  // Kept in form coordinates, because a point local to the control would shift as the drag moves
  // the control.
  FDragFrom = OnForm(Target, Local);
  FDragControl = Target;
  Watch(Target);
}

void TSubClasser::DragTo(TControl* Target, TPoint Local) {
  if (!FDragControl) return;
  const TPoint p = OnForm(Target, Local);
  // The offset runs from the press, not from the previous move, so a control held at its minimum
  // size grows again once the pointer comes back. Pressed at (60, 46) and now at (85, 56), the
  // offset is (25, 10).
  const TRect r = DraggedBounds(FDragStart, FDragEdges, p.X - FDragFrom.X, p.Y - FDragFrom.Y);
  if (r != FDragControl->BoundsRect()) {
    FDragControl->SetBoundsRect(r);
    Changed();
  }
}

void TSubClasser::EndDrag() noexcept {
  FDragControl = nullptr;
  FDragEdges = 0;
}

bool TSubClasser::HookCursor(TWinControl* Root, TControl* Target, TPoint P, TCursor& Cursor) {
  if (FSubClassMode != smOn || Root != FForm) return false;
  if (FDragControl) {
    // EdgeCursor gives crDefault for no edges, so a move picks crSizeAll here.
    Cursor = FDragEdges ? EdgeCursor(FDragEdges) : crSizeAll;
    return true;
  }
  // There is no message with key bits here, so the keyboard state is asked; a negative GetKeyState
  // means the key is down.
  const bool armed = FNoShiftKeys || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0;
  if (Target == Root || !armed) return false;
  const TRect b = BoundsOnForm(Target);
  const unsigned edges = EdgesAt(b.Width(), b.Height(), TPoint{P.X - b.Left, P.Y - b.Top});
  if (!edges) return false;
  Cursor = EdgeCursor(edges);
  return true;
}

void TSubClasser::HookPaint(TWinControl* Root, TCanvas& ACanvas) {
  // The parent form is tested again because a selected control may have changed its parent since
  // Select.
  if (Root != FForm || !FSelected || Controls::GetParentForm(FSelected) != FForm || !FSelected->Showing()) return;
  const TRect b = BoundsOnForm(FSelected);
  // The frame lies just outside the control, so that the control stays fully visible.
  const TRect frame = Rect(b.Left - 1, b.Top - 1, b.Right + 1, b.Bottom + 1);
  ACanvas.Brush()->SetStyle(bsClear);
  ACanvas.Pen()->SetColor(clHighlight);
  ACanvas.Pen()->SetWidth(1);
  ACanvas.Pen()->SetStyle(psSolid);
  ACanvas.Rectangle(frame);
  // Right and Bottom are exclusive, hence the minus one. A control from x 10 to 90 has a frame
  // from 9 to 91, and xs becomes 9, 49 and 90.
  const int32_t xs[3] = {frame.Left, (frame.Left + frame.Right - 1) / 2, frame.Right - 1};
  const int32_t ys[3] = {frame.Top, (frame.Top + frame.Bottom - 1) / 2, frame.Bottom - 1};
  ACanvas.Brush()->SetStyle(bsSolid);
  ACanvas.Brush()->SetColor(clHighlight);
  ACanvas.Pen()->SetColor(clBlack);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (i == 1 && j == 1) continue;
      // A HandleSize of 5 gives h = 2, so the square covers two pixels on either side of its
      // point.
      const int32_t h = HandleSize / 2;
      ACanvas.Rectangle(xs[i] - h, ys[j] - h, xs[i] - h + HandleSize, ys[j] - h + HandleSize);
    }
}

void Register() { Classes::RegisterComponents("NonVis", {TSubClasser::StaticClass()}); }

}  // namespace vexa::SubClasser
