// StrGrdEx: a string grid with whole-row selection of one or several rows (the mouse with
// Shift and Ctrl, the navigation keys with Shift), its own colours for selected rows and
// an optional raised cell look.
//
// The selection is one mark per row ("Y" selected, "N" not) kept in a string list that
// follows the row count, and an anchor row. The mouse selects when its button goes up,
// the keys when they go up. The grid's own row marks are not used: MultiSelect only says
// whether several rows may be selected.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/platform/Grids.h"

namespace vexa::StrGrdEx {

class TStringGridEx : public Grids::TStringGrid {
  VX_CLASS(TStringGridEx, Grids::TStringGrid);

 public:
  void BeforeDestruction() override;

  Graphics::TColor SelectedColor() const noexcept { return FSelectedColor; }
  void SetSelectedColor(Graphics::TColor Value);
  Graphics::TColor SelectedTextColor() const noexcept { return FSelectedTextColor; }
  void SetSelectedTextColor(Graphics::TColor Value);
  // The raised cell look: a light line along the left and top edge of every cell (when
  // both vertical and horizontal grid lines are on). Default off.
  bool CTL3D() const noexcept { return Ctl3D(); }
  void SetCTL3D(bool Value) { SetCtl3D(Value); }

  // Raises EInvalidGridOperation "TStringGridEx Index out of range" outside 0..RowCount - 1.
  void SetSelectRow(int32_t ARow, bool ASelected);
  // False outside the grid.
  bool GetSelectRow(int32_t ARow) const;
  int32_t GetSelectRowCount() const;
  void DeSelectAll();
  int32_t AnchorRow() const noexcept { return FAnchorRow; }

  // The grid's own marks stay unused (see the header comment).
  void SetSelected(int32_t ACol, int32_t ARow, bool Value) override;
  void SetSelectedRows(int32_t ACol, int32_t AFirst, int32_t ALast, bool Value) override;

  static void DeclareProps(TypInfo::TPropDecl<TStringGridEx>& p) {
    p.Prop<&TStringGridEx::SelectedColor, &TStringGridEx::SetSelectedColor>("SelectedColor");
    p.Prop<&TStringGridEx::SelectedTextColor, &TStringGridEx::SetSelectedTextColor>("SelectedTextColor");
  }

 protected:
  explicit TStringGridEx(Classes::TComponent* AOwner);
  Grids::TGridDrawState GetDrawState(int32_t ACol, int32_t ARow) override;
  void GetCellColor(int32_t ACol, int32_t ARow, Grids::TGridDrawState AState, Graphics::TBrush* ABrush,
                    Graphics::TFont* AFont) override;
  void DrawCell(int32_t ACol, int32_t ARow, Graphics::TRect ARect, Grids::TGridDrawState AState) override;
  void SizeChanged(int32_t OldColCount, int32_t OldRowCount) override;
  void MouseDown(Controls::TMouseButton Button, Controls::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(Controls::TMouseButton Button, Controls::TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyUp(uint16_t& Key, Controls::TShiftState Shift) override;

 private:
  void Mark(int32_t ARow, bool ASelected);
  void MarkRange(int32_t AFirst, int32_t ALast);
  // The row under a point of the grid, clamped to the last row; -1 off the scrollable rows.
  int32_t RowAt(int32_t X, int32_t Y) const;

  System::TOwned<Classes::TStringList> FSelRows;
  int32_t FAnchorRow = 0;
  int32_t FDownRow = -1;
  Graphics::TColor FSelectedColor = Graphics::clHighlight;
  Graphics::TColor FSelectedTextColor = Graphics::clHighlightText;
};

// Registers TStringGridEx on the palette page "Samples".
void Register();

}  // namespace vexa::StrGrdEx
