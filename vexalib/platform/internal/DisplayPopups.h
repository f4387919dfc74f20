// DisplayPopups: the popup windows of a display: menus with their submenus, the list a
// combo box drops down, and hints. Each is a borderless stay-on-top form (an
// override-redirect window on X11) that is shown without becoming the active form, so the
// form under it keeps its focus and its OnActivate does not run again. A popup that needs
// the keyboard and the mouse (a menu, a drop-down list) holds the capture of both while it
// is up: every press, move and key reaches it, wherever the pointer is.
//
// The logic of the windows (rows, keys, placement) works headless too; only the loops,
// the capture and the hints need a display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Menus.h"

namespace vexa::StdCtrls {
class TCustomComboBox;
}

namespace vexa::Display {

using Controls::TShiftState;
using Graphics::TPoint;
using Graphics::TRect;

// ---------------------------------------------------------------------------------------
// Placement, in screen coordinates. Every result lies on Screen as far as the size allows.

// A popup menu of W x H at the point: below and right of it, flipped left and up where
// the screen ends.
TPoint PlacePopup(TPoint At, int32_t W, int32_t H, const TRect& Screen);
// A submenu of W x H opened from Row of the menu Level: right of the level, its top at the
// row's; left of the level where the screen ends on the right; moved up to end at the
// screen's bottom.
TPoint PlaceSubmenu(const TRect& Level, const TRect& Row, int32_t W, int32_t H, const TRect& Screen);
// A list of W x H dropped down from a control at Owner: below it, or above it when there
// is no room below.
TPoint PlaceDropDown(const TRect& Owner, int32_t W, int32_t H, const TRect& Screen);

// The screen's rectangle (the display's metrics; 1280 x 1024 headless).
TRect ScreenRect();

// ---------------------------------------------------------------------------------------
// Popup windows

class TPopupWindow : public Forms::TForm {
  VX_CLASS(TPopupWindow, Forms::TForm);

 public:
  // Shows or hides the window without making it the active form.
  void SetVisible(bool Value) override;
  // Holds the pointer and the keyboard for this window, or lets them go (on a display).
  void Capture(bool Grab);

 protected:
  explicit TPopupWindow(Classes::TComponent* AOwner);
  bool FCaptured = false;
};

// ---------------------------------------------------------------------------------------
// Menus

class TMenuSession;

// One level of a menu: the visible sub-items of Parent, one row each; separators are lower
// rows of their own. Hot is the highlighted row (-1: none); only enabled items that are
// not separators can be hot.
class TMenuLevel : public TPopupWindow {
  VX_CLASS(TMenuLevel, TPopupWindow);

 public:
  static constexpr int32_t RowHeight = 20;
  static constexpr int32_t LineHeight = 8;
  static constexpr int32_t Edge = 2;

  struct TRow {
    Menus::TMenuItem* Item;
    int32_t Top;
    int32_t Height;
  };

  Menus::TMenuItem* ParentItem() const noexcept { return FParentItem; }
  int RowCount() const noexcept { return static_cast<int>(FRows.size()); }
  Menus::TMenuItem* RowItem(int Row) const { return FRows[static_cast<std::size_t>(Row)].Item; }
  // The row's rectangle in the window's client coordinates.
  TRect RowRect(int Row) const;
  // The row at P (client coordinates), or -1.
  int RowAt(TPoint P) const;
  int Hot() const noexcept { return FHot; }
  void SetHot(int Row);
  // Whether the row can be hot and chosen: an enabled item that is not a separator.
  bool Selectable(int Row) const;
  // The next selectable row after From going down (Step 1) or up (-1), wrapping round;
  // -1 when there is none.
  int NextSelectable(int From, int Step) const;
  // Whether the item opens a submenu (it has visible sub-items).
  static bool HasSubmenu(const Menus::TMenuItem* Item);

 protected:
  explicit TMenuLevel(Classes::TComponent* AOwner) : TPopupWindow(AOwner) {}
  void Paint(Controls::TCanvas& C) override;
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;

 private:
  friend class TMenuSession;
  // Fills the rows from Item's visible sub-items and sizes the window to them.
  void Build(TMenuSession* Session, Menus::TMenuItem* Item);

  TMenuSession* FSession = nullptr;
  Menus::TMenuItem* FParentItem = nullptr;
  std::vector<TRow> FRows;
  int FHot = -1;
};

// A menu on the screen: its first level and the submenus opened from it, each to the
// right of its parent row. The mouse opens a submenu by resting on its item, a click on an
// enabled item chooses it, a press outside every level closes them all. Keys act on the
// deepest level: Up and Down move among the enabled items, Right and Enter open a submenu
// (Enter chooses an item), Left and Escape close one level (Escape closes the first one
// too), and a letter chooses the item whose caption marks it ("&File": F), moving among
// them when several do.
class TMenuSession {
 public:
  explicit TMenuSession(Menus::TMenuItem* Root);
  ~TMenuSession();
  TMenuSession(const TMenuSession&) = delete;
  TMenuSession& operator=(const TMenuSession&) = delete;

  // Shows the first level at the screen point (flipped at the screen's edges); false when
  // Root has no visible item.
  bool Open(TPoint At);
  // Runs the application's loop until an item is chosen or the menu closes, holding the
  // pointer and the keyboard meanwhile; the chosen item, or null.
  Menus::TMenuItem* Run();

  // Input, in screen coordinates.
  void MouseMove(TPoint At);
  void MouseDown(TPoint At);
  void MouseUp(TPoint At);
  // True when the key was used.
  bool Key(uint16_t Key, TShiftState Shift);

  bool Done() const noexcept { return FDone; }
  Menus::TMenuItem* Chosen() const noexcept { return FChosen; }
  int LevelCount() const noexcept { return static_cast<int>(FLevels.size()); }
  TMenuLevel* Level(int Index) const { return FLevels[static_cast<std::size_t>(Index)]; }
  // Ends the session with nothing chosen.
  void Cancel();

 private:
  // The deepest level whose window holds the point, and the point in its client
  // coordinates; -1 when none does.
  int LevelAt(TPoint At, TPoint& Local) const;
  // Opens the submenu of Level's hot row (its first item hot when First).
  void OpenSubmenu(int Level, bool First);
  // Closes the levels deeper than Level.
  void CloseAfter(int Level);
  // Enter on Level's hot row: opens its submenu or chooses it.
  void Activate(int Level);
  void Choose(Menus::TMenuItem* Item);

  Menus::TMenuItem* FRoot;
  std::vector<TMenuLevel*> FLevels;
  std::vector<TMenuLevel*> FClosed;  // hidden, freed with the session
  bool FDone = false;
  Menus::TMenuItem* FChosen = nullptr;
};

// The hotkey character of a caption in upper case ("&File": 'F'), 0 when it has none.
char HotkeyOf(const std::string& Caption);

// ---------------------------------------------------------------------------------------
// Drop-down lists

// The list a combo box drops down: DropDownCount rows (a scroll bar when there are more),
// the current item highlighted and the row under the pointer once it moves. A click on a
// row chooses it; a press outside the list closes it. Keys go to the combo box, whose
// choice the list follows.
class TDropDownList : public TPopupWindow {
  VX_CLASS(TDropDownList, TPopupWindow);

 public:
  StdCtrls::TCustomComboBox* Combo() const noexcept { return FCombo; }
  int32_t RowHeight() const noexcept { return FRowHeight; }
  int32_t VisibleRows() const noexcept { return FVisible; }
  int32_t TopIndex() const noexcept { return FTopIndex; }
  void SetTopIndex(int32_t Value);
  int32_t Hot() const noexcept { return FHot; }
  bool HasScrollBar() const noexcept;
  // The item at P (client coordinates) or -1, and the rectangle of an item's row.
  int32_t ItemAt(TPoint P) const;
  TRect ItemRect(int32_t Index) const;
  // Fills, sizes and places the list for its combo box.
  void Prepare();
  void Dispatch(Messages::TMessage& Msg) override;
  void BeforeDestruction() override;

 protected:
  explicit TDropDownList(Classes::TComponent* AOwner);
  void Paint(Controls::TCanvas& C) override;
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  TRect TrackRect() const;
  TRect ThumbRect() const;
  void FollowCombo();

  StdCtrls::TCustomComboBox* FCombo = nullptr;
  int32_t FRowHeight = 16;
  int32_t FVisible = 1;
  int32_t FTopIndex = 0;
  int32_t FHot = -1;
  int32_t FThumbGrab = -1;  // the pointer's offset in the thumb while it is dragged
};

// Shows the list of a combo box that dropped down (on a display only), and hides it.
void ShowDropDown(StdCtrls::TCustomComboBox* ACombo);
void CloseDropDown(StdCtrls::TCustomComboBox* ACombo) noexcept;
// The list of a combo box (made on first use), or the one that is open (null: none).
TDropDownList* DropDownListOf(StdCtrls::TCustomComboBox* ACombo);
TDropDownList* OpenDropDown() noexcept;

// ---------------------------------------------------------------------------------------
// Hints

// A shown form on a display is watched for hints (WatchHints true), until it is hidden or
// goes away (false; never throws). The pointer resting on a control with ShowHint and a
// Hint for the hint pause shows the hint's first part below the pointer; it goes when the
// pointer moves to another control or leaves the window, on a press or a key, and after
// the hide pause.
void WatchHints(Forms::TForm* AForm, bool Watch) noexcept;
// The hint window while a hint shows, else null.
Forms::TForm* ShownHint() noexcept;

}  // namespace vexa::Display
