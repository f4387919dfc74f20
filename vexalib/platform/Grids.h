// Grids: the grid controls — TCustomGrid (cells laid out in columns and rows, fixed
// columns and rows at the left and top, a current cell, scrolling, column sizing, row
// selection, an in-place editor), TDrawGrid (the owner paints the cells) and TStringGrid
// (a text per cell).
//
// Layout: column c is ColWidths(c) pixels wide followed by a grid line of GridLineWidth
// pixels (rows alike); the fixed columns and rows never scroll, the others start at
// LeftCol and TopRow. Cell rectangles and mouse points are in the grid's own coordinates,
// the border (bsSingle: 2 pixels) included. Scroll bars show when the cells do not fit.
// The grid paints only the cells that can be seen.
//
// The current cell (Col, Row) is never a fixed one; every move, by the user or by setting
// Col and Row, first asks SelectCell (OnSelectCell), which may refuse it. Setting
// RowCount below FixedRows lowers FixedRows; FixedRows may equal RowCount (no rows to
// scroll or to be current: Row then is RowCount).
//
// Selection: with goRowSelect the current row is drawn selected. With MultiSelect every
// row carries a selection mark: a click or a plain move makes the current row the only
// selected one, Shift selects from the anchor row to the current row, Ctrl+click
// toggles a row (Ctrl with the keys moves without changing the marks, Ctrl+Space
// toggles). Marks change only through SetSelected and SetSelectedRows, which
// descendants may refine; moves made by program leave the marks alone.
//
// Editing (goEditing): F2, Enter or typing a character opens the in-place editor on the
// current cell (typing replaces the text) with the text of GetEditText (OnGetEditText).
// Enter, a move to another cell, or the focus leaving the grid commits: SetEditText
// (OnSetEditText) gets the text when it differs from the one the edit started with, and
// an exception there keeps the editor open. Escape cancels (EditCanceled). With
// goAlwaysShowEditor the editor opens again on each cell the grid moves to. The editor
// follows its cell when columns are sized or the grid scrolls; it survives changes of
// the counts that keep its cell current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/Mask.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::Grids {

using Controls::TCanvas;
using Controls::TShiftState;
using Graphics::TColor;
using Graphics::TRect;

// Raised for a cell outside the grid or counts that do not fit together.
VX_EXCEPTION(EInvalidGridOperation, SysUtils::Exception);

VX_ENUM(TGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
        goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor,
        goThumbTracking)
using TGridOptions = System::TSet<TGridOption>;
VX_ENUM(TGridDrawStateItem, gdSelected, gdFocused, gdFixed)
using TGridDrawState = System::TSet<TGridDrawStateItem>;

struct TGridCoord {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};
struct TGridRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

using TSelectCellEvent = System::TEvent<void(System::TObject* Sender, int32_t ACol, int32_t ARow, bool& CanSelect)>;
using TDrawCellEvent =
    System::TEvent<void(System::TObject* Sender, int32_t ACol, int32_t ARow, TRect Rect, TGridDrawState State)>;
using TGetEditEvent = System::TEvent<void(System::TObject* Sender, int32_t ACol, int32_t ARow, std::string& Value)>;
using TSetEditEvent =
    System::TEvent<void(System::TObject* Sender, int32_t ACol, int32_t ARow, const std::string& Value)>;
// Lets the owner change a cell's background (ABrush) and text colour (AFont) before it
// is drawn.
using TGetCellColorEvent =
    System::TEvent<void(System::TObject* Sender, int32_t ACol, int32_t ARow, TGridDrawState AState,
                        Graphics::TBrush* ABrush, Graphics::TFont* AFont)>;

namespace detail {
// One direction of the layout: the columns or the rows.
struct TGridAxis {
  int32_t Count = 0;
  int32_t Fixed = 0;
  int32_t DefaultSize = 0;
  int32_t LineWidth = 1;
  int32_t First = 0;           // the first scrollable index shown (LeftCol, TopRow)
  std::vector<int32_t> Sizes;  // empty: every size is DefaultSize
  int64_t Total = 0;           // the extent of all sizes and lines, kept up to date

  int32_t Size(int32_t I) const { return Sizes.empty() ? DefaultSize : Sizes[static_cast<std::size_t>(I)]; }
  void SetSize(int32_t I, int32_t Value);
  void SetCount(int32_t Value);
  void SetDefaultSize(int32_t Value);
  void Recount();
  int32_t FixedExtent() const;
  // The index at Pos (of a client area Length long), or -1.
  int32_t IndexAt(int32_t Pos, int32_t Length) const;
  // Where I starts, or -1 when it is scrolled out or starts beyond Length.
  int32_t Start(int32_t I, int32_t Length) const;
  // How many scrollable items from First fit wholly (at least one when any is there).
  int32_t VisibleCount(int32_t Length) const;
  // The largest First that still fills Length.
  int32_t MaxFirst(int32_t Length) const;
  // The First that shows I wholly, moving as little as possible.
  int32_t FirstShowing(int32_t I, int32_t Length) const;
};
}  // namespace detail

class TCustomGrid;

// The grid's own in-place editor: a masked edit (the mask from GetEditMask) placed over
// the current cell.
class TInplaceEdit : public Mask::TCustomMaskEdit {
  VX_CLASS(TInplaceEdit, Mask::TCustomMaskEdit);

 protected:
  explicit TInplaceEdit(Classes::TComponent* AOwner);
};

class TCustomGrid : public Controls::TCustomControl {
  VX_CLASS(TCustomGrid, Controls::TCustomControl);

 public:
  void BeforeDestruction() override;

  int32_t ColCount() const noexcept { return FCols.Count; }
  void SetColCount(int32_t Value);
  int32_t RowCount() const noexcept { return FRows.Count; }
  void SetRowCount(int32_t Value);
  int32_t FixedCols() const noexcept { return FCols.Fixed; }
  void SetFixedCols(int32_t Value);
  int32_t FixedRows() const noexcept { return FRows.Fixed; }
  void SetFixedRows(int32_t Value);
  int32_t DefaultColWidth() const noexcept { return FCols.DefaultSize; }
  // Gives every column the new width.
  void SetDefaultColWidth(int32_t Value);
  int32_t DefaultRowHeight() const noexcept { return FRows.DefaultSize; }
  void SetDefaultRowHeight(int32_t Value);
  int32_t ColWidths(int32_t ACol) const;
  void SetColWidths(int32_t ACol, int32_t Value);
  int32_t RowHeights(int32_t ARow) const;
  void SetRowHeights(int32_t ARow, int32_t Value);
  int32_t GridLineWidth() const noexcept { return FCols.LineWidth; }
  void SetGridLineWidth(int32_t Value);
  TGridOptions Options() const noexcept { return FOptions; }
  void SetOptions(TGridOptions Value);
  StdCtrls::TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
  void SetScrollBars(StdCtrls::TScrollStyle Value);
  StdCtrls::TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(StdCtrls::TBorderStyle Value);
  TColor FixedColor() const noexcept { return FFixedColor; }
  void SetFixedColor(TColor Value);
  bool DefaultDrawing() const noexcept { return FDefaultDrawing; }
  void SetDefaultDrawing(bool Value);

  // The current cell.
  int32_t Col() const noexcept { return FCol; }
  void SetCol(int32_t Value) { FocusCell(Value, FRow); }
  int32_t Row() const noexcept { return FRow; }
  void SetRow(int32_t Value) { FocusCell(FCol, Value); }
  // Moves the current cell there when SelectCell allows it (and shows it).
  void FocusCell(int32_t ACol, int32_t ARow);
  // The selected cells: the current cell, or its row with goRowSelect.
  TGridRect Selection() const;

  int32_t TopRow() const noexcept { return FRows.First; }
  void SetTopRow(int32_t Value);
  int32_t LeftCol() const noexcept { return FCols.First; }
  void SetLeftCol(int32_t Value);
  // Scrollable rows and columns that are wholly visible from TopRow and LeftCol.
  int32_t VisibleRowCount() const;
  int32_t VisibleColCount() const;
  // The cell's rectangle in the grid's coordinates (empty when it cannot be seen).
  TRect CellRect(int32_t ACol, int32_t ARow) const;
  // The cell at a point of the grid (-1 for a column or row that is not there).
  TGridCoord MouseCoord(int32_t X, int32_t Y) const;
  void MouseToCell(int32_t X, int32_t Y, int32_t& ACol, int32_t& ARow) const;
  // The area the cells lie in (inside the border, beside the scroll bars).
  TRect DataRect() const;

  // Row selection marks (MultiSelect).
  bool MultiSelect() const noexcept { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  // Whether ARow carries the mark (false for rows outside the grid).
  bool Selected(int32_t ARow) const noexcept;
  // Sets or clears the mark of ARow (ACol: the column the selection was made in).
  virtual void SetSelected(int32_t ACol, int32_t ARow, bool Value);
  // SetSelected for every row from AFirst to ALast (either order, clamped to the grid).
  virtual void SetSelectedRows(int32_t ACol, int32_t AFirst, int32_t ALast, bool Value);
  void SelectRow(int32_t ARow, bool Value) { SetSelected(FCol, ARow, Value); }
  int32_t SelectedCount() const noexcept { return FSelectedCount; }
  // Clears every mark (through SetSelectedRows).
  void ClearSelection();
  // The row the Shift selection starts from.
  int32_t AnchorRow() const noexcept { return FAnchor; }

  // The in-place editor.
  bool EditorMode() const noexcept { return FEditor != nullptr; }
  void SetEditorMode(bool Value);
  // Opens the editor on the current cell (when editing is allowed there).
  void ShowEditor();
  // Commits an open edit and closes the editor (a commit that raises leaves it open).
  void HideEditor();
  // Closes the editor without committing.
  void CancelEditor();
  // The control editing now, or null.
  Controls::TWinControl* InplaceEditor() const noexcept { return FEditor; }

  // Repaints one cell or one row.
  void InvalidateCell(int32_t ACol, int32_t ARow);
  void InvalidateRow(int32_t ARow);
  // How many cells the last Paint drew.
  int32_t PaintedCellCount() const noexcept { return FPaintedCells; }

  TSelectCellEvent OnSelectCell;
  TDrawCellEvent OnDrawCell;
  TGetEditEvent OnGetEditText;
  TGetEditEvent OnGetEditMask;
  TSetEditEvent OnSetEditText;
  TGetCellColorEvent OnGetCellColor;
  System::TNotifyEvent OnTopLeftChanged;

  intptr_t DialogCode() const override;

 protected:
  explicit TCustomGrid(Classes::TComponent* AOwner);

  // Whether the current cell may move to (ACol, ARow): OnSelectCell.
  virtual bool SelectCell(int32_t ACol, int32_t ARow);
  // How a cell is drawn: gdFixed, gdSelected (selection, mark), gdFocused (current cell
  // of a focused grid).
  virtual TGridDrawState GetDrawState(int32_t ACol, int32_t ARow);
  // The colours a cell is drawn with, set on the canvas's brush and font before the
  // cell is filled: OnGetCellColor.
  virtual void GetCellColor(int32_t ACol, int32_t ARow, TGridDrawState AState, Graphics::TBrush* ABrush,
                            Graphics::TFont* AFont);
  // Draws a cell's content in ARect (the background is filled): OnDrawCell.
  virtual void DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState);
  virtual std::string GetEditText(int32_t ACol, int32_t ARow);
  virtual void SetEditText(int32_t ACol, int32_t ARow, const std::string& Value);
  virtual std::string GetEditMask(int32_t ACol, int32_t ARow);
  // The edit of (ACol, ARow) was cancelled.
  virtual void EditCanceled(int32_t ACol, int32_t ARow) { (void)ACol, (void)ARow; }
  // Whether the editor may open on the current cell.
  virtual bool CanEditShow();
  // The control that edits (ACol, ARow), its parent the grid, or null for none: the
  // grid's TInplaceEdit with the cell's edit mask.
  virtual Controls::TWinControl* EditorFor(int32_t ACol, int32_t ARow);
  // Whether the open editor keeps a key that the grid would otherwise take (a combo box
  // its arrows and, dropped down, Enter and Escape).
  virtual bool EditorKeepsKey(Controls::TWinControl* AEditor, uint16_t Key, TShiftState Shift);
  // Counts changed (descendants resize their storage).
  virtual void SizeChanged(int32_t OldColCount, int32_t OldRowCount);
  virtual void ColWidthsChanged() {}
  virtual void RowHeightsChanged() {}
  virtual void TopLeftChanged() { OnTopLeftChanged(this); }

  void Paint(TCanvas& ACanvas) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DoEnter() override;
  void DoExit() override;
  void Resized() override;
  // The wheel scrolls WheelScrollLines rows a notch, with Shift one column.
  bool WheelScroll(int32_t Notches, TShiftState Shift) override;

  // A move of the current cell by the user: the selection follows Shift (MultiSelect).
  void MoveCurrent(int32_t ACol, int32_t ARow, TShiftState Shift, bool Toggle = false);

 private:
  struct TLayout {
    TRect Data;  // cells
    bool VBar = false;
    bool HBar = false;
  };
  TLayout Layout() const;
  int32_t Border() const noexcept;
  void CheckCol(int32_t ACol) const;
  void CheckRow(int32_t ARow) const;
  // Keeps the current cell, TopRow and LeftCol valid after a change of counts or sizes.
  void ClampPositions();
  void ScrollTo(int32_t ALeftCol, int32_t ATopRow);
  // Keeps the editor over its cell, or cancels it when the cell is no longer current.
  void PlaceEditor();
  void MakeVisible(int32_t ACol, int32_t ARow);
  // Moves the current cell after SelectCell allowed it (no selection change).
  bool DoMove(int32_t ACol, int32_t ARow);
  void PaintCell(TCanvas& ACanvas, int32_t ACol, int32_t ARow, const TRect& ARect);
  void PaintLines(TCanvas& ACanvas, const TRect& AData, int32_t ARight, int32_t ABottom);
  void PaintScrollBars(TCanvas& ACanvas, const TLayout& L);
  // A press on a scroll bar; true when the point was on one.
  bool ScrollBarPress(int32_t X, int32_t Y);
  // The column boundary near X in the fixed rows (goColSizing), or -1.
  int32_t SizingColAt(int32_t X, int32_t Y) const;
  void OpenEditor(const std::string* Typed);
  // F2: the caret after the text (a masked edit: at its first empty position).
  static void PutCaretAtEnd(Controls::TWinControl* AEditor);
  // Reads the editor's text and commits it; false when the editor stays open.
  void CommitEditor();
  void CloseEditor();
  void EditorKeyDown(System::TObject* Sender, uint16_t& Key, TShiftState Shift);
  void EditorExit(System::TObject* Sender);
  // Handles a navigation key; true when it was one.
  bool NavigationKey(uint16_t Key, TShiftState Shift);

  detail::TGridAxis FCols;
  detail::TGridAxis FRows;
  int32_t FCol = 0;
  int32_t FRow = 0;
  TGridOptions FOptions;
  StdCtrls::TScrollStyle FScrollBars = StdCtrls::ssBoth;
  StdCtrls::TBorderStyle FBorderStyle = Forms::bsSingle;
  TColor FFixedColor = Graphics::clBtnFace;
  bool FDefaultDrawing = true;
  bool FMultiSelect = false;
  std::vector<bool> FMarks;
  int32_t FSelectedCount = 0;
  int32_t FAnchor = 0;
  // The editor.
  Controls::TWinControl* FEditor = nullptr;
  TInplaceEdit* FInplaceEdit = nullptr;
  std::string FEditStartText;
  int32_t FEditCol = -1;
  int32_t FEditRow = -1;
  bool FClosingEditor = false;
  // Mouse states.
  int32_t FSizingCol = -1;
  int32_t FSizingStartX = 0;
  int32_t FSizingStartWidth = 0;
  int32_t FDragRow = -1;  // MultiSelect: the row a drag selection started on
  bool FThumbDrag = false;
  int32_t FPaintedCells = 0;
};

// A grid whose cells the owner draws (OnDrawCell).
class TDrawGrid : public TCustomGrid {
  VX_CLASS(TDrawGrid, TCustomGrid);

 public:
  static void DeclareProps(TypInfo::TPropDecl<TDrawGrid>& p);

 protected:
  using TCustomGrid::TCustomGrid;
};

// A grid with a text in every cell; the default drawing shows it, the editor edits it.
class TStringGrid : public TDrawGrid {
  VX_CLASS(TStringGrid, TDrawGrid);

 public:
  // The text of a cell ("" outside the grid); setting one outside raises
  // EInvalidGridOperation "Grid index out of range".
  const std::string& Cells(int32_t ACol, int32_t ARow) const noexcept;
  void SetCells(int32_t ACol, int32_t ARow, const std::string& Value);
  // An object kept with a cell (not owned).
  System::TObject* Objects(int32_t ACol, int32_t ARow) const noexcept;
  void SetObjects(int32_t ACol, int32_t ARow, System::TObject* Value);
  // The texts of one row or one column.
  std::vector<std::string> Rows(int32_t ARow) const;
  std::vector<std::string> Cols(int32_t ACol) const;

 protected:
  using TDrawGrid::TDrawGrid;
  void DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) override;
  std::string GetEditText(int32_t ACol, int32_t ARow) override;
  void SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) override;
  void SizeChanged(int32_t OldColCount, int32_t OldRowCount) override;
  // How a cell's text is placed (TXStringGrid's columns refine it).
  virtual StdCtrls::TAlignment CellAlignment(int32_t ACol, int32_t ARow) {
    (void)ACol, (void)ARow;
    return StdCtrls::taLeftJustify;
  }

 private:
  struct TCell {
    std::string Text;
    System::TObject* Object = nullptr;
  };
  const TCell* CellAt(int32_t ACol, int32_t ARow) const noexcept;
  std::vector<std::vector<TCell>> FCells;  // by row, then column; rows grow on demand
};

// Registers TDrawGrid and TStringGrid on the palette page "Additional".
void Register();

}  // namespace vexa::Grids
