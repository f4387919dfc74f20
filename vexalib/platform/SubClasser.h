// SubClasser: moving and sizing the controls of a form with the mouse while the program
// runs (the layout editing of report forms).
//
// A TSubClasser attached to a form hooks the form's controls (Controls::TControlHook), the
// ones added later included. With SubClassMode smOn a left press on a control selects it
// and starts a drag: pressed within the grip of an edge or a corner, the drag sizes the
// control from that edge or corner; pressed elsewhere, it moves the control. The grip
// reaches GripSize pixels in from each edge, and at most a third of a side, so a middle is
// always left for moving; a control is never sized below MinControlSize on either axis.
// Over an edge the cursor is the sizing cursor of its direction (Controls::CursorAt), and
// during a drag it is the cursor of the drag.
//
// - The controls never see the presses, moves and releases the SubClasser takes: no click,
//   no focus, no selection of text.
// - A press on the form itself clears the selection and reaches the form.
// - NoShiftKeys on: a plain press drags. Off: only a press with Shift or Ctrl held drags;
//   other presses, and the moves and releases that follow them, reach the controls.
// - smOff: every message reaches the controls, and nothing is selected.
// - The selected control has a selection frame painted over the form: a rectangle round
//   it with eight grab handles (corners and middles of the sides).
//
// A SubClasser owned by a form that is loaded from a form file with smOn attaches itself
// to that form, so a saved layout can be edited again. Main thread only.
#pragma once

#include <cstdint>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Controls.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::SubClasser {

using Controls::TControl;
using Controls::TWinControl;

VX_ENUM(TSubClassMode, smOff, smOn)

inline constexpr int32_t GripSize = 4;
inline constexpr int32_t MinControlSize = 4;
// The side of a grab handle of the selection frame, centred on the frame's line.
inline constexpr int32_t HandleSize = 5;

// The edges a press takes hold of, as bits (none: the press moves the control).
inline constexpr unsigned deLeft = 1;
inline constexpr unsigned deTop = 2;
inline constexpr unsigned deRight = 4;
inline constexpr unsigned deBottom = 8;

// The edges under P of a control Width x Height (P in the control's own bounds, (0, 0)
// its top-left corner).
unsigned EdgesAt(int32_t Width, int32_t Height, Graphics::TPoint P) noexcept;
// The cursor of a drag that holds Edges: crSizeNWSE, crSizeNESW, crSizeWE, crSizeNS, or
// crDefault for a move.
Controls::TCursor EdgeCursor(unsigned Edges) noexcept;
// Bounds after a drag by (DX, DY) that holds Edges (none: moved), kept at least
// MinControlSize wide and high with the edges not held staying where they were.
Graphics::TRect DraggedBounds(const Graphics::TRect& Start, unsigned Edges, int32_t DX, int32_t DY) noexcept;

class TSubClasser : public Classes::TComponent, private Controls::TControlHook {
  VX_CLASS(TSubClasser, Classes::TComponent);

 public:
  ~TSubClasser() override;
  void BeforeDestruction() override;

  TSubClassMode SubClassMode() const noexcept { return FSubClassMode; }
  // smOff ends a drag and clears the selection.
  void SetSubClassMode(TSubClassMode Value);
  bool NoShiftKeys() const noexcept { return FNoShiftKeys; }
  void SetNoShiftKeys(bool Value) noexcept { FNoShiftKeys = Value; }

  // Hooks AForm's controls (the form this SubClasser is attached to before is left).
  // Raises EInvalidOperation for a control inside another (only top-level controls are
  // forms).
  void Attach(TWinControl* AForm);
  // Attaches to the owner; raises EInvalidOperation when the owner is not a form.
  void Attach();
  // Leaves the form; nothing when not attached.
  void Detach() noexcept;
  TWinControl* Form() const noexcept { return FForm; }

  // The control with the selection frame, or null.
  TControl* Selected() const noexcept { return FSelected; }
  // Selects a control of the attached form (null clears the selection).
  void Select(TControl* AControl);
  // Whether a drag is under way.
  bool Dragging() const noexcept { return FDragControl != nullptr; }

  static void DeclareProps(TypInfo::TPropDecl<TSubClasser>& p) {
    p.Prop<&TSubClasser::SubClassMode, &TSubClasser::SetSubClassMode>("SubClassMode");
    p.Prop<&TSubClasser::NoShiftKeys, &TSubClasser::SetNoShiftKeys>("NoShiftKeys");
  }

 protected:
  explicit TSubClasser(Classes::TComponent* AOwner);
  void Loaded() override;
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  bool HookMessage(TWinControl* Root, TControl* Target, Messages::TMessage& Msg) override;
  void HookPaint(TWinControl* Root, Graphics::TCanvas& ACanvas) override;
  bool HookCursor(TWinControl* Root, TControl* Target, Graphics::TPoint P, Controls::TCursor& Cursor) override;

  // Whether a press with these key bits drags.
  bool Armed(uintptr_t Keys) const noexcept;
  void StartDrag(TControl* Target, Graphics::TPoint Local);
  void DragTo(TControl* Target, Graphics::TPoint Local);
  void EndDrag() noexcept;
  // The control's bounds in the client coordinates of the attached form.
  Graphics::TRect BoundsOnForm(const TControl* AControl) const;
  // A point of Target's client area in the client coordinates of the attached form.
  Graphics::TPoint OnForm(const TControl* Target, Graphics::TPoint Local) const;
  void Watch(TControl* AControl);
  void Changed();

  TSubClassMode FSubClassMode = smOff;
  bool FNoShiftKeys = false;
  TWinControl* FForm = nullptr;
  TControl* FSelected = nullptr;
  TControl* FDragControl = nullptr;
  unsigned FDragEdges = 0;
  Graphics::TRect FDragStart{};
  Graphics::TPoint FDragFrom{};
};

// Registers TSubClasser on the palette page "NonVis".
void Register();

}  // namespace vexa::SubClasser
