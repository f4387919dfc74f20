/*
 * Draws a scrollable grid of cells with fixed leading rows and columns, and handles its mouse,
 * keys, row marks and in-place editing. Two TGridAxis objects, one per direction, turn pixels into
 * indexes and back; TCustomGrid combines them through Layout, which also decides on the scroll
 * bars. Counts, sizes and borders may change at any time, so their setters end in ClampPositions,
 * which brings scroll position, current cell and editor back in range. User moves go through
 * DoMove, which commits an open editor before asking SelectCell. TStringGrid adds stored text and
 * objects per cell and feeds them to drawing and editing.
 */
#include "vexalib/platform/Grids.h"

#include <algorithm>

#include "vexalib/platform/Forms.h"

using namespace vexa::System;
using namespace vexa::Controls;
using vexa::Graphics::Rect;

namespace vexa::Grids {

namespace {

constexpr int32_t ColSizingSlack = 2;  // pixels either side of a column line that size it
// The floor for dragging a column line in MouseMove; SetColWidths itself accepts 0.
constexpr int32_t MinColWidth = 2;

[[noreturn]] void IndexError() { throw EInvalidGridOperation("Grid index out of range"); }

}  // namespace

// ---------------------------------------------------------------------------------------
// TGridAxis

namespace detail {

void TGridAxis::SetSize(int32_t I, int32_t Value) {
  if (Sizes.empty()) {
    if (Value == DefaultSize) return;
    Sizes.assign(static_cast<std::size_t>(Count), DefaultSize);
  }
  int32_t& s = Sizes[static_cast<std::size_t>(I)];
  Total += int64_t(Value) - s;
  s = Value;
}

// Lines added to a filled Sizes get the default size. Fixed and First are left as they were, so
// the caller has to bring them back into range, as SetColCount does with its own test and
// ClampPositions.
void TGridAxis::SetCount(int32_t Value) {
  if (!Sizes.empty()) Sizes.resize(static_cast<std::size_t>(Value), DefaultSize);
  Count = Value;
  Recount();
}

// Dropping Sizes makes each line take the new default, so sizes set one by one are lost.
void TGridAxis::SetDefaultSize(int32_t Value) {
  DefaultSize = Value;
  Sizes.clear();
  Recount();
}

void TGridAxis::Recount() {
  Total = int64_t(Count) * LineWidth;
  if (Sizes.empty())
    Total += int64_t(Count) * DefaultSize;
  else
    for (int32_t s : Sizes) Total += s;
}

// Includes the line after the last fixed cell, so the result is the offset at which the cell at
// First begins.
int32_t TGridAxis::FixedExtent() const {
  int32_t e = 0;
  for (int32_t i = 0; i < Fixed; ++i) e += Size(i) + LineWidth;
  return e;
}

// Pos is relative to the data area, and a grid line belongs to the cell before it. The lines
// between Fixed and First are scrolled away and skipped: with sizes of 64, lines of 1, Fixed 1 and
// First 3, Pos 64 gives 0 and Pos 65 gives 3. The result is -1 outside the area or past the last
// line.
int32_t TGridAxis::IndexAt(int32_t Pos, int32_t Length) const {
  if (Pos < 0 || Pos >= Length) return -1;
  int32_t p = 0;
  for (int32_t i = 0; i < Fixed; ++i) {
    p += Size(i) + LineWidth;
    if (Pos < p) return i;
  }
  for (int32_t i = First; i < Count && p < Length; ++i) {
    p += Size(i) + LineWidth;
    if (Pos < p) return i;
  }
  return -1;
}

// The reverse of IndexAt: the offset of I, or -1 when it is out of range, scrolled away before
// First, or would begin at or beyond Length. A cell that begins inside but is cut off at the far
// edge still gets its offset.
int32_t TGridAxis::Start(int32_t I, int32_t Length) const {
  if (I < 0 || I >= Count) return -1;
  int32_t p = 0;
  if (I < Fixed) {
    for (int32_t i = 0; i < I; ++i) p += Size(i) + LineWidth;
    return p < Length ? p : -1;
  }
  if (I < First) return -1;
  p = FixedExtent();
  for (int32_t i = First; i < I; ++i) {
    p += Size(i) + LineWidth;
    // Ends the walk as soon as the area is full, so a distant index costs no more than the lines
    // on screen.
    if (p >= Length) return -1;
  }
  return p < Length ? p : -1;
}

// Counts the scrollable lines from First on that fit whole. With Length 200 and cells of 65
// including the line, one of them fixed, the ends fall at 130, 195 and 260, so the answer is 2. A
// first line larger than the room still counts as 1.
int32_t TGridAxis::VisibleCount(int32_t Length) const {
  int32_t p = FixedExtent();
  int32_t n = 0;
  for (int32_t i = First; i < Count; ++i) {
    p += Size(i) + LineWidth;
    if (p > Length && n > 0) break;
    ++n;
    if (p >= Length) break;
  }
  return n;
}

int32_t TGridAxis::MaxFirst(int32_t Length) const {
  const int32_t room = Length - FixedExtent();
  int32_t used = 0;
  int32_t first = Count;
  while (first > Fixed) {
    const int32_t s = Size(first - 1) + LineWidth;
    // The test against Count lets the last line in even when it alone exceeds the room; otherwise
    // First could end up past it.
    if (used + s > room && first < Count) break;
    used += s;
    --first;
  }
  return std::max(first, Fixed);
}

// Gives the First that needs the least scrolling to show I. A fixed or wholly visible line changes
// nothing, and one before First becomes the first. With 251 pixels of room, lines of 65, First 1
// and I 4, the four lines need 260, so going back from 4 gives 2.
int32_t TGridAxis::FirstShowing(int32_t I, int32_t Length) const {
  if (I < Fixed) return First;
  if (I < First) return I;
  // Is I wholly inside from First on?
  const int32_t room = Length - FixedExtent();
  int32_t used = 0;
  for (int32_t i = First; i <= I; ++i) used += Size(i) + LineWidth;
  if (used <= room) return First;
  // Make I the last one shown.
  int32_t first = I;
  used = Size(I) + LineWidth;
  while (first > Fixed && used + Size(first - 1) + LineWidth <= room) {
    --first;
    used += Size(first) + LineWidth;
  }
  return first;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// TInplaceEdit

TInplaceEdit::TInplaceEdit(Classes::TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  // The border and automatic size are turned off because the bounds come from CellRect; the edit
  // stays hidden until OpenEditor shows it.
  SetBorderStyle(Forms::bsNone);
  SetAutoSize(false);
  SetVisible(false);
}

// ---------------------------------------------------------------------------------------
// TCustomGrid

TCustomGrid::TCustomGrid(Classes::TComponent* AOwner) : TCustomControl(AOwner) {
  // The default sizes have to be in place before SetCount, which works out Total from them.
  FCols.DefaultSize = 64;
  FRows.DefaultSize = 24;
  FCols.SetCount(5);
  FRows.SetCount(5);
  FCols.Fixed = FRows.Fixed = 1;
  FCols.First = FRows.First = 1;
  FCol = FRow = 1;
  FAnchor = 1;
  // FMarks holds one entry per row and has to match FRows.Count, since Selected and SetSelected
  // index it by row.
  FMarks.assign(5, false);
  FOptions = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  SetBounds(0, 0, 320, 120);
  SetColor(Graphics::clWindow);
  SetTabStop(true);
}

void TCustomGrid::BeforeDestruction() {
  // DoExit, EditorExit and PlaceEditor do nothing without an editor, so clearing FEditor first
  // keeps focus changes during destruction from committing text or firing edit events.
  FEditor = nullptr;
  inherited::BeforeDestruction();
}

int32_t TCustomGrid::Border() const noexcept { return FBorderStyle == Forms::bsNone ? 0 : 2; }

// Finds the cell area inside the border and the bars it needs. A bar takes room from the other
// direction, hence the second pass: with an area of 300 by 130, totals of 325 by 125 and bars of
// 17, the first pass adds only the horizontal bar; the height is then 113, and the second pass
// adds the vertical one.
TCustomGrid::TLayout TCustomGrid::Layout() const {
  TLayout l;
  const int32_t b = Border();
  l.Data = Rect(b, b, std::max(b, Width() - b), std::max(b, Height() - b));
  const int32_t bar = GetSystemMetrics(SM_CXVSCROLL);
  const bool canV = FScrollBars == StdCtrls::ssVertical || FScrollBars == StdCtrls::ssBoth;
  const bool canH = FScrollBars == StdCtrls::ssHorizontal || FScrollBars == StdCtrls::ssBoth;
  for (int pass = 0; pass < 2; ++pass) {
    if (canV && !l.VBar && FRows.Total > l.Data.Height()) {
      l.VBar = true;
      l.Data.Right = std::max(l.Data.Left, l.Data.Right - bar);
    }
    if (canH && !l.HBar && FCols.Total > l.Data.Width()) {
      l.HBar = true;
      l.Data.Bottom = std::max(l.Data.Top, l.Data.Bottom - bar);
    }
  }
  return l;
}

TRect TCustomGrid::DataRect() const { return Layout().Data; }

void TCustomGrid::CheckCol(int32_t ACol) const {
  if (ACol < 0 || ACol >= FCols.Count) IndexError();
}

void TCustomGrid::CheckRow(int32_t ARow) const {
  if (ARow < 0 || ARow >= FRows.Count) IndexError();
}

// SizeChanged comes before ClampPositions so that a descendant's storage already fits the new
// count when the editor is cancelled or TopLeftChanged runs.
void TCustomGrid::SetColCount(int32_t Value) {
  if (Value < 1) throw EInvalidGridOperation("Column count must be at least 1");
  if (Value == FCols.Count) return;
  const int32_t old = FCols.Count;
  FCols.SetCount(Value);
  if (FCols.Fixed > Value) FCols.Fixed = Value;
  SizeChanged(old, FRows.Count);
  ClampPositions();
  Invalidate();
}

void TCustomGrid::SetRowCount(int32_t Value) {
  if (Value < 1) throw EInvalidGridOperation("Row count must be at least 1");
  if (Value == FRows.Count) return;
  const int32_t old = FRows.Count;
  FRows.SetCount(Value);
  if (FRows.Fixed > Value) FRows.Fixed = Value;
  // Marks on rows about to go are taken off FSelectedCount while they can still be read. Going
  // from 5 rows to 3 with row 4 marked lowers it by one. When rows are added the loop does not
  // run.
  for (int32_t r = Value; r < old; ++r)
    if (FMarks[static_cast<std::size_t>(r)]) --FSelectedCount;
  FMarks.resize(static_cast<std::size_t>(Value), false);
  SizeChanged(FCols.Count, old);
  ClampPositions();
  Invalidate();
}

// Value may equal the column count; no scrollable column is left then, and ClampPositions sets
// FCol to the count to mean that there is no current cell.
void TCustomGrid::SetFixedCols(int32_t Value) {
  if (Value < 0 || Value > FCols.Count)
    throw EInvalidGridOperation("Fixed column count must not exceed column count");
  if (Value == FCols.Fixed) return;
  FCols.Fixed = Value;
  ClampPositions();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int32_t Value) {
  if (Value < 0 || Value > FRows.Count) throw EInvalidGridOperation("Fixed row count must not exceed row count");
  if (Value == FRows.Fixed) return;
  FRows.Fixed = Value;
  ClampPositions();
  Invalidate();
}

// Puts First, the current cell, the anchor and the editor back in range after a change of counts,
// sizes, lines, bars or border. The current cell may move here without SelectCell being asked,
// because its old place may no longer exist.
void TCustomGrid::ClampPositions() {
  const TLayout l = Layout();
  auto clampFirst = [](detail::TGridAxis& A, int32_t Length) {
    // std::clamp needs an upper bound not below the lower one, which the inner max ensures.
    A.First = std::clamp(A.First, A.Fixed, std::max(A.Fixed, A.MaxFirst(Length)));
  };
  const int32_t oldLeft = FCols.First, oldTop = FRows.First;
  clampFirst(FCols, l.Data.Width());
  clampFirst(FRows, l.Data.Height());
  // The current cell: inside the scrollable part (its count when there is none).
  FCol = FCols.Fixed >= FCols.Count ? FCols.Count : std::clamp(FCol, FCols.Fixed, FCols.Count - 1);
  // FRow equal to FRows.Count means no current row; CanEditShow, PlaceEditor and Paint test for it
  // before using the row.
  FRow = FRows.Fixed >= FRows.Count ? FRows.Count : std::clamp(FRow, FRows.Fixed, FRows.Count - 1);
  FAnchor = std::clamp(FAnchor, FRows.Fixed, std::max(FRows.Fixed, FRows.Count - 1));
  // The editor is placed after the cell and scroll position are settled, and the event comes last,
  // so a handler finds a consistent grid.
  PlaceEditor();
  if (oldLeft != FCols.First || oldTop != FRows.First) TopLeftChanged();
}

void TCustomGrid::PlaceEditor() {
  if (!FEditor) return;
  // An edit whose cell is gone, became fixed or is no longer current is cancelled.
  if (FEditCol != FCol || FEditRow != FRow || FCol >= FCols.Count || FRow >= FRows.Count) {
    CancelEditor();
    return;
  }
  const TRect r = CellRect(FEditCol, FEditRow);
  // An editor scrolled out of view gets an empty rectangle but stays open and keeps the typed
  // text, to reappear when its cell does.
  FEditor->SetBoundsRect(r.IsEmpty() ? TRect{} : r);
}

void TCustomGrid::SetDefaultColWidth(int32_t Value) {
  // The same default is still applied when columns have their own widths, since setting it is what
  // resets them.
  if (Value == FCols.DefaultSize && FCols.Sizes.empty()) return;
  FCols.SetDefaultSize(std::max(0, Value));
  ClampPositions();
  ColWidthsChanged();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int32_t Value) {
  if (Value == FRows.DefaultSize && FRows.Sizes.empty()) return;
  FRows.SetDefaultSize(std::max(0, Value));
  ClampPositions();
  RowHeightsChanged();
  Invalidate();
}

int32_t TCustomGrid::ColWidths(int32_t ACol) const {
  CheckCol(ACol);
  return FCols.Size(ACol);
}

void TCustomGrid::SetColWidths(int32_t ACol, int32_t Value) {
  CheckCol(ACol);
  // Negative widths become 0, which hides the column: Paint skips its empty cells, though its grid
  // line still takes room.
  Value = std::max(0, Value);
  if (FCols.Size(ACol) == Value) return;
  FCols.SetSize(ACol, Value);
  ClampPositions();
  ColWidthsChanged();
  Invalidate();
}

int32_t TCustomGrid::RowHeights(int32_t ARow) const {
  CheckRow(ARow);
  return FRows.Size(ARow);
}

void TCustomGrid::SetRowHeights(int32_t ARow, int32_t Value) {
  CheckRow(ARow);
  Value = std::max(0, Value);
  if (FRows.Size(ARow) == Value) return;
  FRows.SetSize(ARow, Value);
  ClampPositions();
  RowHeightsChanged();
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int32_t Value) {
  Value = std::max(0, Value);
  if (Value == FCols.LineWidth) return;
  // Both axes have to hold the same line width, since PaintLines uses the one from FCols for both
  // directions. Total contains the lines, hence the two recounts.
  FCols.LineWidth = FRows.LineWidth = Value;
  FCols.Recount();
  FRows.Recount();
  ClampPositions();
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  // Turning goEditing off drops what was typed instead of committing it.
  if (!FOptions.Contains(goEditing) && EditorMode()) CancelEditor();
  Invalidate();
}

void TCustomGrid::SetScrollBars(StdCtrls::TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  ClampPositions();
  Invalidate();
}

void TCustomGrid::SetBorderStyle(StdCtrls::TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  ClampPositions();
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value) {
  if (Value == FFixedColor) return;
  FFixedColor = Value;
  Invalidate();
}

void TCustomGrid::SetDefaultDrawing(bool Value) {
  if (Value == FDefaultDrawing) return;
  FDefaultDrawing = Value;
  Invalidate();
}

void TCustomGrid::Resized() {
  // A larger grid lowers MaxFirst, so First may be pulled back to fill the new room with earlier
  // lines.
  ClampPositions();
  inherited::Resized();
}

// A hook for descendants that keep data per cell; the new counts are already in force when it is
// called.
void TCustomGrid::SizeChanged(int32_t OldColCount, int32_t OldRowCount) { (void)OldColCount, (void)OldRowCount; }

// Moving and scrolling -------------------------------------------------------------------

bool TCustomGrid::SelectCell(int32_t ACol, int32_t ARow) {
  // Starts as true, so a move is allowed unless a handler of OnSelectCell clears it.
  bool can = true;
  OnSelectCell(this, ACol, ARow, can);
  return can;
}

// Carries out the user's moves and FocusCell. The target is clamped, so callers may pass an index
// one step or one page too far. The result is false when there is no scrollable cell or SelectCell
// refuses.
bool TCustomGrid::DoMove(int32_t ACol, int32_t ARow) {
  if (FCols.Fixed >= FCols.Count || FRows.Fixed >= FRows.Count) return false;
  ACol = std::clamp(ACol, FCols.Fixed, FCols.Count - 1);
  ARow = std::clamp(ARow, FRows.Fixed, FRows.Count - 1);
  // Staying on the same cell just scrolls it into view: SelectCell is not asked, and an open
  // editor stays open.
  if (ACol == FCol && ARow == FRow) {
    MakeVisible(ACol, ARow);
    return true;
  }
  if (EditorMode()) HideEditor();  // a commit that raises keeps the cell
  if (!SelectCell(ACol, ARow)) return false;
  InvalidateRow(FRow);
  FCol = ACol;
  FRow = ARow;
  InvalidateRow(FRow);
  MakeVisible(ACol, ARow);
  // The editor for the old cell was closed above, so with goAlwaysShowEditor one is opened for the
  // new cell.
  if (FOptions.Contains(goAlwaysShowEditor) && FOptions.Contains(goEditing)) ShowEditor();
  return true;
}

void TCustomGrid::FocusCell(int32_t ACol, int32_t ARow) { DoMove(ACol, ARow); }

// Moves first and then updates the row marks, so a refused move leaves them alone. Toggle flips
// the row, Shift marks from the anchor to the row, and a plain move marks the new row alone. Ctrl
// without Toggle moves the current cell and keeps the marks.
void TCustomGrid::MoveCurrent(int32_t ACol, int32_t ARow, TShiftState Shift, bool Toggle) {
  if (!DoMove(ACol, ARow)) return;
  if (!FMultiSelect) return;
  if (Toggle) {
    const bool on = !Selected(FRow);
    SetSelected(FCol, FRow, on);
    if (on) FAnchor = FRow;
  } else if (Shift.Contains(ssShift)) {
    // The anchor stays where the range began, so later Shift moves turn about it: from anchor 2,
    // moving to 5 marks rows 2 to 5, and moving on to 1 leaves rows 1 and 2.
    const int32_t anchor = FAnchor;
    ClearSelection();
    SetSelectedRows(FCol, anchor, FRow, true);
    FAnchor = anchor;
  } else if (!Shift.Contains(ssCtrl)) {
    ClearSelection();
    SetSelectedRows(FCol, FRow, FRow, true);
    FAnchor = FRow;
  }
}

TGridRect TCustomGrid::Selection() const {
  // Both ends are inclusive; with goRowSelect the rectangle spans the scrollable columns of the
  // current row.
  if (FOptions.Contains(goRowSelect)) return TGridRect{FCols.Fixed, FRow, FCols.Count - 1, FRow};
  return TGridRect{FCol, FRow, FCol, FRow};
}

// Scroll requests from keys, wheel, bars and MakeVisible end here. The clamping lets them pass
// First minus a page unchecked, and the early return spares a repaint and an event when nothing
// moves.
void TCustomGrid::ScrollTo(int32_t ALeftCol, int32_t ATopRow) {
  const TLayout l = Layout();
  ALeftCol = std::clamp(ALeftCol, FCols.Fixed, std::max(FCols.Fixed, FCols.MaxFirst(l.Data.Width())));
  ATopRow = std::clamp(ATopRow, FRows.Fixed, std::max(FRows.Fixed, FRows.MaxFirst(l.Data.Height())));
  if (ALeftCol == FCols.First && ATopRow == FRows.First) return;
  FCols.First = ALeftCol;
  FRows.First = ATopRow;
  PlaceEditor();
  Invalidate();
  TopLeftChanged();
}

void TCustomGrid::SetTopRow(int32_t Value) { ScrollTo(FCols.First, Value); }

// Positive notches scroll towards the start, and Shift makes it sideways. The result is false when
// that direction has nothing to scroll, but true at either end of a range that can scroll.
bool TCustomGrid::WheelScroll(int32_t Notches, TShiftState Shift) {
  const TLayout l = Layout();
  if (Shift.Contains(ssShift)) {
    if (FCols.MaxFirst(l.Data.Width()) <= FCols.Fixed) return false;
    ScrollTo(FCols.First - Notches, FRows.First);
  } else {
    if (FRows.MaxFirst(l.Data.Height()) <= FRows.Fixed) return false;
    ScrollTo(FCols.First, FRows.First - Notches * WheelScrollLines);
  }
  return true;
}

void TCustomGrid::SetLeftCol(int32_t Value) { ScrollTo(Value, FRows.First); }

void TCustomGrid::MakeVisible(int32_t ACol, int32_t ARow) {
  const TLayout l = Layout();
  ScrollTo(FCols.FirstShowing(ACol, l.Data.Width()), FRows.FirstShowing(ARow, l.Data.Height()));
}

int32_t TCustomGrid::VisibleRowCount() const { return FRows.VisibleCount(Layout().Data.Height()); }

int32_t TCustomGrid::VisibleColCount() const { return FCols.VisibleCount(Layout().Data.Width()); }

// The part of the cell inside the data area, without its grid line, or an empty rectangle when it
// is not shown. With a border of 2, columns of 64, lines of 1, one fixed column and First 1,
// column 2 begins at 2 + 65 + 65 = 132.
TRect TCustomGrid::CellRect(int32_t ACol, int32_t ARow) const {
  const TRect d = Layout().Data;
  const int32_t x = FCols.Start(ACol, d.Width());
  const int32_t y = FRows.Start(ARow, d.Height());
  if (x < 0 || y < 0) return TRect{};
  return Graphics::IntersectRect(
      Graphics::Bounds(d.Left + x, d.Top + y, FCols.Size(ACol), FRows.Size(ARow)), d);
}

// Each coordinate is looked up by itself and may be -1 alone, for example below the last row but
// within a column.
TGridCoord TCustomGrid::MouseCoord(int32_t X, int32_t Y) const {
  const TRect d = Layout().Data;
  return TGridCoord{FCols.IndexAt(X - d.Left, d.Width()), FRows.IndexAt(Y - d.Top, d.Height())};
}

void TCustomGrid::MouseToCell(int32_t X, int32_t Y, int32_t& ACol, int32_t& ARow) const {
  const TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

void TCustomGrid::InvalidateCell(int32_t ACol, int32_t ARow) {
  (void)ACol, (void)ARow;
  // The cell is not singled out: the whole grid is repainted, as it is in InvalidateRow.
  Invalidate();
}

void TCustomGrid::InvalidateRow(int32_t ARow) {
  (void)ARow;
  Invalidate();
}

// Selection marks ------------------------------------------------------------------------

void TCustomGrid::SetMultiSelect(bool Value) {
  if (Value == FMultiSelect) return;
  FMultiSelect = Value;
  // Marks exist only with multiple selection, so turning it off removes them.
  if (!Value) ClearSelection();
  Invalidate();
}

bool TCustomGrid::Selected(int32_t ARow) const noexcept {
  return ARow >= 0 && ARow < FRows.Count && FMarks[static_cast<std::size_t>(ARow)];
}

void TCustomGrid::SetSelected(int32_t ACol, int32_t ARow, bool Value) {
  (void)ACol;
  CheckRow(ARow);
  // Marking a marked row again must not reach the counter: FSelectedCount has to equal the number
  // of true entries in FMarks, or ClearSelection could return too early.
  if (FMarks[static_cast<std::size_t>(ARow)] == Value) return;
  FMarks[static_cast<std::size_t>(ARow)] = Value;
  FSelectedCount += Value ? 1 : -1;
  InvalidateRow(ARow);
}

void TCustomGrid::SetSelectedRows(int32_t ACol, int32_t AFirst, int32_t ALast, bool Value) {
  // The ends may come in either order, as when a drag goes upwards: 7 and 2 mark rows 2 to 7.
  // Parts outside the grid are cut off.
  if (AFirst > ALast) std::swap(AFirst, ALast);
  AFirst = std::max(AFirst, 0);
  ALast = std::min(ALast, FRows.Count - 1);
  for (int32_t r = AFirst; r <= ALast; ++r) SetSelected(ACol, r, Value);
}

void TCustomGrid::ClearSelection() {
  // Spares the scan over the rows in the usual case of no marks.
  if (FSelectedCount == 0) return;
  // Only the span that holds marks.
  int32_t first = -1, last = -1;
  for (int32_t r = 0; r < FRows.Count; ++r)
    if (FMarks[static_cast<std::size_t>(r)]) {
      if (first < 0) first = r;
      last = r;
    }
  if (first >= 0) SetSelectedRows(FCol, first, last, false);
}

// Drawing -------------------------------------------------------------------------------

TGridDrawState TCustomGrid::GetDrawState(int32_t ACol, int32_t ARow) {
  TGridDrawState s;
  // A fixed cell gets gdFixed alone and is not reported as selected or focused, even in the
  // current row.
  if (ACol < FCols.Fixed || ARow < FRows.Fixed) {
    s.Include(gdFixed);
    return s;
  }
  const bool current = ARow == FRow && (ACol == FCol || FOptions.Contains(goRowSelect));
  // A cell counts as selected for either of two reasons: it is current (the whole row with
  // goRowSelect) or its row is marked.
  if (current || Selected(ARow)) s.Include(gdSelected);
  if (ARow == FRow && ACol == FCol && Focused()) s.Include(gdFocused);
  return s;
}

void TCustomGrid::GetCellColor(int32_t ACol, int32_t ARow, TGridDrawState AState, Graphics::TBrush* ABrush,
                               Graphics::TFont* AFont) {
  OnGetCellColor(this, ACol, ARow, AState, ABrush, AFont);
}

void TCustomGrid::DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) {
  OnDrawCell(this, ACol, ARow, ARect, AState);
}

// Sets default colours, lets GetCellColor change them, fills, and then has DrawCell draw the
// content. Without default drawing the fill, frame and focus rectangle are left out, so the look
// is up to DrawCell.
void TCustomGrid::PaintCell(TCanvas& ACanvas, int32_t ACol, int32_t ARow, const TRect& ARect) {
  ++FPaintedCells;
  const TGridDrawState state = GetDrawState(ACol, ARow);
  const bool fixed = state.Contains(gdFixed);
  // The current cell of a focused grid keeps the window colour unless goDrawFocusSelected
  // or goRowSelect; the other selected cells are highlighted.
  bool highlight = state.Contains(gdSelected);
  // Selected(ARow) tells a marked row from a cell that is merely current, so the focused cell of a
  // marked row stays highlighted like the rest of the row.
  if (highlight && state.Contains(gdFocused) && !FOptions.Contains(goDrawFocusSelected) &&
      !FOptions.Contains(goRowSelect) && !Selected(ARow))
    highlight = false;
  // The font is taken afresh for each cell because the previous one may have changed it through
  // the highlight or GetCellColor.
  ACanvas.Font()->Assign(Font());
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  if (fixed) {
    ACanvas.Brush()->SetColor(FFixedColor);
  } else if (highlight) {
    ACanvas.Brush()->SetColor(Graphics::clHighlight);
    ACanvas.Font()->SetColor(Graphics::clHighlightText);
  } else {
    ACanvas.Brush()->SetColor(Color());
  }
  // Called after the default colours are chosen and before the fill, so a handler can change both
  // background and text.
  GetCellColor(ACol, ARow, state, ACanvas.Brush(), ACanvas.Font());
  if (FDefaultDrawing) ACanvas.FillRect(ARect);
  {
    // The clip keeps drawing by a descendant or handler inside the cell; restoring the state lifts
    // it before the frame is drawn.
    ACanvas.SaveState();
    ACanvas.IntersectClipRect(ARect);
    DrawCell(ACol, ARow, ARect, state);
    ACanvas.RestoreState();
  }
  if (!FDefaultDrawing) return;
  if (fixed && Ctl3D() && FOptions.Contains(goFixedVertLine) && FOptions.Contains(goFixedHorzLine)) {
    TRect r = ARect;
    StdCtrls::Frame3D(ACanvas, r, Graphics::clBtnHighlight, Graphics::clBtnShadow, 1);
  }
  // With goRowSelect the rectangle is left to Paint, which draws a single one around the row.
  if (state.Contains(gdFocused) && !FOptions.Contains(goRowSelect)) StdCtrls::DrawFocusRect(ACanvas, ARect);
}

// Draws the lines over the finished cells. ARight and ABottom are where the shown cells end, so
// lines do not run on into the empty part, and each is cut to AData to stay off the border and
// bars.
void TCustomGrid::PaintLines(TCanvas& ACanvas, const TRect& AData, int32_t ARight, int32_t ABottom) {
  if (FCols.LineWidth <= 0) return;
  const int32_t lw = FCols.LineWidth;
  const int32_t fixedW = FCols.FixedExtent(), fixedH = FRows.FixedExtent();
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  auto line = [&](const TRect& R, TColor C) {
    ACanvas.Brush()->SetColor(C);
    ACanvas.FillRect(Graphics::IntersectRect(R, AData));
  };
  const TColor fixedColor = Graphics::clBlack, normalColor = Graphics::clSilver;
  // Vertical lines: after each column shown.
  int32_t x = AData.Left;
  auto vline = [&](int32_t C) {
    x += FCols.Size(C);
    const bool fixedCol = C < FCols.Fixed;
    // The else branch serves a scrollable column without goVertLine: its line is still drawn
    // through the fixed rows when goFixedVertLine is set, so the headers stay divided. The
    // horizontal lines work the same way.
    if (fixedCol ? FOptions.Contains(goFixedVertLine) : FOptions.Contains(goVertLine))
      line(Rect(x, AData.Top, x + lw, ABottom), fixedCol ? fixedColor : normalColor);
    else if (FOptions.Contains(goFixedVertLine) && fixedH > 0)
      line(Rect(x, AData.Top, x + lw, AData.Top + fixedH), fixedColor);
    x += lw;
  };
  for (int32_t c = 0; c < FCols.Fixed && x < AData.Right; ++c) vline(c);
  // x continues from the fixed columns and jumps to First; this walk has to match the one in
  // Paint, or the lines would not fall between the cells.
  for (int32_t c = FCols.First; c < FCols.Count && x < AData.Right; ++c) vline(c);
  int32_t y = AData.Top;
  auto hline = [&](int32_t R) {
    y += FRows.Size(R);
    const bool fixedRow = R < FRows.Fixed;
    if (fixedRow ? FOptions.Contains(goFixedHorzLine) : FOptions.Contains(goHorzLine))
      line(Rect(AData.Left, y, ARight, y + lw), fixedRow ? fixedColor : normalColor);
    else if (FOptions.Contains(goFixedHorzLine) && fixedW > 0)
      line(Rect(AData.Left, y, AData.Left + fixedW, y + lw), fixedColor);
    y += lw;
  };
  for (int32_t r = 0; r < FRows.Fixed && y < AData.Bottom; ++r) hline(r);
  for (int32_t r = FRows.First; r < FRows.Count && y < AData.Bottom; ++r) hline(r);
}

// Paints from back to front: background, border, cells, grid lines, the row's focus rectangle and
// the scroll bars. The column offsets are worked out once and reused for each row.
void TCustomGrid::Paint(TCanvas& ACanvas) {
  FPaintedCells = 0;
  TRect r = Rect(0, 0, Width(), Height());
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  ACanvas.Brush()->SetColor(EffectiveColor());
  ACanvas.FillRect(r);
  if (FBorderStyle != Forms::bsNone) StdCtrls::DrawSunkenEdge(ACanvas, r, Ctl3D());
  const TLayout l = Layout();
  const TRect& d = l.Data;
  // The rows and columns shown: the fixed ones, then the scrollable ones from First on
  // until the area is full.
  std::vector<std::pair<int32_t, int32_t>> cols;  // index, left
  int32_t x = d.Left;
  for (int32_t c = 0; c < FCols.Fixed && x < d.Right; ++c) {
    cols.emplace_back(c, x);
    x += FCols.Size(c) + FCols.LineWidth;
  }
  for (int32_t c = FCols.First; c < FCols.Count && x < d.Right; ++c) {
    cols.emplace_back(c, x);
    x += FCols.Size(c) + FCols.LineWidth;
  }
  const int32_t right = std::min(x, d.Right);
  int32_t y = d.Top;
  auto paintRow = [&](int32_t R) {
    const int32_t h = FRows.Size(R);
    for (const auto& [c, cx] : cols) {
      const TRect cell = Graphics::IntersectRect(Graphics::Bounds(cx, y, FCols.Size(c), h), d);
      // Skips cells of zero width or height, so no drawing handler is called for a hidden row or
      // column.
      if (!cell.IsEmpty()) PaintCell(ACanvas, c, R, cell);
    }
    y += h + FRows.LineWidth;
  };
  for (int32_t row = 0; row < FRows.Fixed && y < d.Bottom; ++row) paintRow(row);
  for (int32_t row = FRows.First; row < FRows.Count && y < d.Bottom; ++row) paintRow(row);
  const int32_t bottom = std::min(y, d.Bottom);
  // The cells may have left their own font on the canvas.
  ACanvas.Font()->Assign(Font());
  PaintLines(ACanvas, d, right, bottom);
  if (FOptions.Contains(goRowSelect) && Focused() && FRow < FRows.Count) {
    // The focus rectangle around the scrollable part of the current row.
    const TRect first = CellRect(FCols.First, FRow);
    if (!first.IsEmpty()) {
      const int32_t left = FCols.Fixed < FCols.Count ? first.Left : d.Left;
      StdCtrls::DrawFocusRect(ACanvas, Rect(left, first.Top, right, first.Bottom));
    }
  }
  PaintScrollBars(ACanvas, l);
}

namespace {

// Used for both painting and mouse presses, so a press is tested against the same thumb that is
// drawn.
struct TBarGeometry {
  TRect Track;  // between the two arrow buttons
  TRect Thumb;
};

// The thumb of a bar of Track for Pos in 0..Range (Range 0: nothing to scroll), Page the
// share shown.
TBarGeometry BarGeometry(TRect Bar, bool Vertical, int32_t Pos, int32_t Range, int32_t Page) {
  // The same measure gives the thickness of the bars, so an arrow button is as long as its bar is
  // thick.
  const int32_t arrow = GetSystemMetrics(SM_CXVSCROLL);
  TBarGeometry g;
  g.Track = Bar;
  if (Vertical) {
    g.Track.Top += arrow;
    g.Track.Bottom -= arrow;
  } else {
    g.Track.Left += arrow;
    g.Track.Right -= arrow;
  }
  const int32_t len = Vertical ? g.Track.Height() : g.Track.Width();
  // Page counts as at least 1, so the divisor cannot be 0. With a track of 100, Range 30 and Page
  // 10, the thumb is 100 * 10 / 40 = 25 long; with Range 0 it fills the track.
  const int64_t total = int64_t(Range) + std::max(1, Page);
  int32_t thumb = std::max<int32_t>(8, static_cast<int32_t>(int64_t(len) * std::max(1, Page) / total));
  // On a very short track the minimum of 8 gives way, down to an empty thumb.
  thumb = std::min(thumb, std::max(0, len));
  // Pos is spread over the track left free by the thumb, so the last position touches the far end:
  // with 75 free pixels, Pos 15 of 30 lands at 37.
  const int32_t at = Range > 0 ? static_cast<int32_t>(int64_t(len - thumb) * Pos / Range) : 0;
  g.Thumb = Vertical ? Rect(g.Track.Left, g.Track.Top + at, g.Track.Right, g.Track.Top + at + thumb)
                     : Rect(g.Track.Left + at, g.Track.Top, g.Track.Left + at + thumb, g.Track.Bottom);
  return g;
}

// A raised button with a small triangle pointing up, down, left or right (Dir 0..3).
void PaintArrowButton(TCanvas& ACanvas, TRect R, int Dir) {
  ACanvas.Brush()->SetColor(Graphics::clBtnFace);
  ACanvas.FillRect(R);
  StdCtrls::DrawRaisedEdge(ACanvas, R);
  const int32_t cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  std::vector<Graphics::TPoint> p;
  switch (Dir) {
    // Each triangle has a base of 6 pixels and a height of 3 about the centre of the button.
    case 0: p = {{cx - 3, cy + 1}, {cx + 3, cy + 1}, {cx, cy - 2}}; break;
    case 1: p = {{cx - 3, cy - 2}, {cx + 3, cy - 2}, {cx, cy + 1}}; break;
    case 2: p = {{cx + 1, cy - 3}, {cx + 1, cy + 3}, {cx - 2, cy}}; break;
    default: p = {{cx - 2, cy - 3}, {cx - 2, cy + 3}, {cx + 1, cy}}; break;
  }
  ACanvas.Brush()->SetColor(Graphics::clBtnText);
  ACanvas.Pen()->SetColor(Graphics::clBtnText);
  ACanvas.Polygon(p);
}

void PaintBar(TCanvas& ACanvas, TRect Bar, bool Vertical, const TBarGeometry& G) {
  ACanvas.Brush()->SetStyle(Graphics::bsSolid);
  ACanvas.Brush()->SetColor(Graphics::clScrollBar);
  ACanvas.FillRect(Bar);
  if (Vertical) {
    PaintArrowButton(ACanvas, Rect(Bar.Left, Bar.Top, Bar.Right, G.Track.Top), 0);
    PaintArrowButton(ACanvas, Rect(Bar.Left, G.Track.Bottom, Bar.Right, Bar.Bottom), 1);
  } else {
    PaintArrowButton(ACanvas, Rect(Bar.Left, Bar.Top, G.Track.Left, Bar.Bottom), 2);
    PaintArrowButton(ACanvas, Rect(G.Track.Right, Bar.Top, Bar.Right, Bar.Bottom), 3);
  }
  // When the track has no room for a thumb, the bar shows just its background and buttons.
  if (G.Thumb.IsEmpty()) return;
  TRect thumb = G.Thumb;
  ACanvas.Brush()->SetColor(Graphics::clBtnFace);
  ACanvas.FillRect(thumb);
  StdCtrls::DrawRaisedEdge(ACanvas, thumb);
}

}  // namespace

void TCustomGrid::PaintScrollBars(TCanvas& ACanvas, const TLayout& L) {
  const TRect& d = L.Data;
  const int32_t bar = GetSystemMetrics(SM_CXVSCROLL);
  if (L.VBar) {
    // The bar fills the strip that Layout took from the data area, directly beside it.
    const TRect b = Rect(d.Right, d.Top, d.Right + bar, d.Bottom);
    // Positions are counted in rows from the first scrollable one, not in pixels: with Fixed 1 and
    // MaxFirst 16 the range is 15.
    const int32_t range = FRows.MaxFirst(d.Height()) - FRows.Fixed;
    PaintBar(ACanvas, b, true, BarGeometry(b, true, FRows.First - FRows.Fixed, range, FRows.VisibleCount(d.Height())));
  }
  if (L.HBar) {
    const TRect b = Rect(d.Left, d.Bottom, d.Right, d.Bottom + bar);
    const int32_t range = FCols.MaxFirst(d.Width()) - FCols.Fixed;
    PaintBar(ACanvas, b, false, BarGeometry(b, false, FCols.First - FCols.Fixed, range, FCols.VisibleCount(d.Width())));
  }
  // The corner square where the bars meet belongs to neither, so it is filled here.
  if (L.VBar && L.HBar) {
    ACanvas.Brush()->SetColor(Graphics::clBtnFace);
    ACanvas.FillRect(Rect(d.Right, d.Bottom, d.Right + bar, d.Bottom + bar));
  }
}

// Keys ------------------------------------------------------------------------------------

intptr_t TCustomGrid::DialogCode() const {
  // Without goTabs the Tab key is not claimed and keeps its usual job of moving the focus on the
  // form.
  return DLGC_WANTARROWS | DLGC_WANTCHARS | (FOptions.Contains(goTabs) ? DLGC_WANTTAB : 0);
}

// Serves both KeyDown and EditorKeyDown, and returns true when the key is used up. The new column
// and row may lie outside the grid, since DoMove clamps them.
bool TCustomGrid::NavigationKey(uint16_t Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool rowSelect = FOptions.Contains(goRowSelect);
  const int32_t page = std::max(1, VisibleRowCount());
  int32_t c = FCol, r = FRow;
  switch (Key) {
    case VK_UP: --r; break;
    case VK_DOWN: ++r; break;
    case VK_LEFT:
      if (rowSelect) {
        // The whole row is selected here, so a sideways key scrolls the view instead of changing
        // the column.
        SetLeftCol(FCols.First - 1);
        return true;
      }
      --c;
      break;
    case VK_RIGHT:
      if (rowSelect) {
        SetLeftCol(FCols.First + 1);
        return true;
      }
      ++c;
      break;
    case VK_PRIOR:
      r -= page;
      // Scrolling by the same page keeps the current cell at its place on screen when rows are
      // equally high: with row 15 current, top row 11 and a page of 10, row 5 becomes current
      // under top row 1. It comes before the move, whose MakeVisible then has little or nothing
      // left to scroll.
      SetTopRow(FRows.First - page);
      break;
    case VK_NEXT:
      r += page;
      SetTopRow(FRows.First + page);
      break;
    case VK_HOME:
      // Home alone goes to the first scrollable column, Ctrl+Home to the first scrollable cell.
      // With goRowSelect, Home goes to the first row and keeps the column. End mirrors this.
      if (ctrl || rowSelect)
        r = FRows.Fixed;
      if (!rowSelect || ctrl) c = FCols.Fixed;
      break;
    case VK_END:
      if (ctrl || rowSelect) r = FRows.Count - 1;
      if (!rowSelect || ctrl) c = FCols.Count - 1;
      break;
    case VK_TAB:
      if (!FOptions.Contains(goTabs) || ctrl) return false;
      if (Shift.Contains(ssShift)) {
        // Wraps to the end of the previous row. At the first scrollable cell the key is used up
        // without moving, so the focus stays in the grid.
        if (--c < FCols.Fixed) {
          if (r <= FRows.Fixed) return true;
          c = FCols.Count - 1;
          --r;
        }
      } else if (++c >= FCols.Count) {
        // Past the last column Tab wraps to the next row: with 5 columns, one fixed, it goes from
        // column 4 to column 1. At the last cell it stays put.
        if (r >= FRows.Count - 1) return true;
        c = FCols.Fixed;
        ++r;
      }
      // The shift state is left out so that Shift+Tab moves backwards without extending the marks.
      MoveCurrent(c, r, TShiftState{});
      return true;
    default: return false;
  }
  MoveCurrent(c, r, Shift);
  return true;
}

void TCustomGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // The inherited call comes first and may use up the key by setting it to 0.
  if (Key == 0) return;
  const bool editing = FOptions.Contains(goEditing);
  if (NavigationKey(Key, Shift)) {
    Key = 0;
    return;
  }
  // Ctrl+Space flips the mark of the current row, the way a Ctrl+click does.
  if (FMultiSelect && Key == VK_SPACE && Shift.Contains(ssCtrl)) {
    MoveCurrent(FCol, FRow, Shift, true);
    Key = 0;
    return;
  }
  if (editing && (Key == VK_F2 || (Key == VK_RETURN && Shift.Empty()))) {
    if (EditorMode()) {
      // With the editor already open, Enter commits it while F2 is used up without effect.
      if (Key == VK_RETURN) HideEditor();
      Key = 0;
      return;
    }
    // A cell without an editor leaves Enter to the form (its default button).
    ShowEditor();
    if (!FEditor) return;
    if (Key == VK_F2) PutCaretAtEnd(FEditor);
    Key = 0;
    return;
  }
  // Without an open editor Escape is passed on untouched.
  if (Key == VK_ESCAPE && EditorMode()) {
    CancelEditor();
    Key = 0;
  }
}

void TCustomGrid::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  // Control characters such as Backspace do not open the editor. The cast matters where char is
  // signed: characters from 128 up would be negative and count as below 32.
  if (Key == 0 || static_cast<unsigned char>(Key) < 32 || Key == 127) return;
  if (FEditor) {
    // The editor is open but the grid has the keys (no form to focus it).
    FEditor->Perform(Messages::WM_CHAR, static_cast<unsigned char>(Key));
    Key = 0;
    return;
  }
  if (!FOptions.Contains(goEditing)) return;
  // The character that opens the editor also replaces the cell's text. If no editor opens, Key is
  // left for others.
  const std::string typed(1, Key);
  OpenEditor(&typed);
  if (FEditor) Key = 0;
}

void TCustomGrid::PutCaretAtEnd(TWinControl* AEditor) {
  if (auto* m = dynamic_cast<Mask::TCustomMaskEdit*>(AEditor); m && m->IsMasked()) {
    // After what was entered: at the first empty position.
    const std::string text = m->EditText();
    // With _ as the blank and the text 12__, the caret goes to position 2; with no blank left it
    // goes to the end.
    const std::size_t blank = text.find(m->BlankChar());
    m->SetSelStart(static_cast<int32_t>(blank == std::string::npos ? text.size() : blank));
  } else if (auto* e = dynamic_cast<StdCtrls::TCustomEdit*>(AEditor)) {
    e->SetSelStart(static_cast<int32_t>(e->Text().size()));
  }
}

// Mouse -----------------------------------------------------------------------------------

int32_t TCustomGrid::SizingColAt(int32_t X, int32_t Y) const {
  if (!FOptions.Contains(goColSizing)) return -1;
  const TRect d = Layout().Data;
  // A column can be gripped only within the height of the fixed rows, so a grid without them
  // offers no sizing.
  if (Y < d.Top || Y >= d.Top + FRows.FixedExtent() || X < d.Left || X >= d.Right) return -1;
  // The column whose right line lies within the slack of X (the last such one).
  int32_t found = -1;
  auto check = [&](int32_t C, int32_t Right) {
    // With a right edge at 66, a line of 1 and a slack of 2, X from 64 to 69 grips the column.
    // Taking the last match lets a column of width 0 be pulled open again, because its line lies
    // just after its neighbour's.
    if (X >= Right - ColSizingSlack && X <= Right + FCols.LineWidth + ColSizingSlack) found = C;
  };
  int32_t x = d.Left;
  for (int32_t c = 0; c < FCols.Fixed && x < d.Right; ++c) {
    x += FCols.Size(c);
    check(c, x);
    x += FCols.LineWidth;
  }
  for (int32_t c = FCols.First; c < FCols.Count && x < d.Right; ++c) {
    x += FCols.Size(c);
    check(c, x);
    x += FCols.LineWidth;
  }
  return found;
}

// True means the press was on a bar and is used up. An arrow button steps one line, the track
// beside the thumb moves a page, and the vertical thumb starts a drag that MouseMove carries on.
bool TCustomGrid::ScrollBarPress(int32_t X, int32_t Y) {
  const TLayout l = Layout();
  const TRect& d = l.Data;
  const int32_t bar = GetSystemMetrics(SM_CXVSCROLL);
  auto press = [&](TRect Bar, bool Vertical, detail::TGridAxis& A, int32_t Length) {
    const int32_t range = A.MaxFirst(Length) - A.Fixed;
    const TBarGeometry g = BarGeometry(Bar, Vertical, A.First - A.Fixed, range, A.VisibleCount(Length));
    const int32_t p = Vertical ? Y : X;
    const int32_t page = std::max(1, A.VisibleCount(Length));
    int32_t first = A.First;
    if (p < (Vertical ? g.Track.Top : g.Track.Left))
      --first;
    else if (p >= (Vertical ? g.Track.Bottom : g.Track.Right))
      ++first;
    else if (p < (Vertical ? g.Thumb.Top : g.Thumb.Left))
      first -= page;
    else if (p >= (Vertical ? g.Thumb.Bottom : g.Thumb.Right))
      first += page;
    else
      FThumbDrag = Vertical;  // the vertical thumb follows the mouse
    // After a press on the thumb, first is unchanged and ScrollTo returns at once.
    if (Vertical)
      SetTopRow(first);
    else
      SetLeftCol(first);
  };
  if (l.VBar && X >= d.Right && X < d.Right + bar && Y >= d.Top && Y < d.Bottom) {
    press(Rect(d.Right, d.Top, d.Right + bar, d.Bottom), true, FRows, d.Height());
    return true;
  }
  if (l.HBar && Y >= d.Bottom && Y < d.Bottom + bar && X >= d.Left && X < d.Right) {
    press(Rect(d.Left, d.Bottom, d.Right, d.Bottom + bar), false, FCols, d.Width());
    return true;
  }
  return false;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && CanFocus() && !Focused() && !(FEditor && FEditor->Focused())) SetFocus();
  FDragRow = -1;
  // The second press of a double click neither starts a drag nor moves the cell.
  if (Button == mbLeft && !Shift.Contains(ssDouble)) {
    if (ScrollBarPress(X, Y)) {
      inherited::MouseDown(Button, Shift, X, Y);
      return;
    }
    const int32_t sizing = SizingColAt(X, Y);
    if (sizing >= 0) {
      // Commits the edit before a drag starts; if the commit raises, no sizing begins.
      if (EditorMode()) HideEditor();
      FSizingCol = sizing;
      // MouseMove works from the values at the press, not from step to step, so going below the
      // minimum width and back does not shift the line away from the pointer.
      FSizingStartX = X;
      FSizingStartWidth = FCols.Size(sizing);
      inherited::MouseDown(Button, Shift, X, Y);
      return;
    }
    const TGridCoord c = MouseCoord(X, Y);
    if (c.X >= FCols.Fixed && c.Y >= FRows.Fixed) {
      // Has to be read before MoveCurrent, which makes the clicked cell current.
      const bool wasCurrent = c.X == FCol && c.Y == FRow;
      const bool ctrl = Shift.Contains(ssCtrl);
      MoveCurrent(c.X, c.Y, Shift, ctrl && FMultiSelect);
      // Only a plain press with multiple selection starts marking rows by dragging; FDragRow is
      // the fixed end of that range.
      if (FMultiSelect && !ctrl && !Shift.Contains(ssShift)) FDragRow = FRow;
      // A click on the cell that was current already opens its editor.
      if (wasCurrent && FCol == c.X && FRow == c.Y && !ctrl && !Shift.Contains(ssShift) && !EditorMode())
        ShowEditor();
    }
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FSizingCol >= 0) {
    // A press at X 200 on a column of 64 gives 44 at X 180; at X 100 the sum is -36, so the
    // minimum of 2 applies.
    SetColWidths(FSizingCol, std::max(MinColWidth, FSizingStartWidth + X - FSizingStartX));
  } else if (FThumbDrag && Shift.Contains(ssLeft)) {
    const TLayout l = Layout();
    const int32_t arrow = GetSystemMetrics(SM_CXVSCROLL);
    const int32_t len = std::max(1, l.Data.Height() - 2 * arrow);
    const int32_t range = FRows.MaxFirst(l.Data.Height()) - FRows.Fixed;
    // Maps the pointer's place on the track to a row: with a track of 100 and a range of 15, 50
    // pixels down gives 7 rows past the fixed ones. Beyond the track's ends the value is held at
    // the end.
    SetTopRow(FRows.Fixed + static_cast<int32_t>(int64_t(range) * std::clamp(Y - l.Data.Top - arrow, 0, len) / len));
  } else if (FDragRow >= 0 && Shift.Contains(ssLeft)) {
    const TGridCoord c = MouseCoord(X, Y);
    // Outside the rows c.Y is -1, so nothing happens there. DoMove is used instead of MoveCurrent
    // because the marks are set here, from FDragRow; a refused move leaves them as they were.
    if (c.Y >= FRows.Fixed && c.Y != FRow && DoMove(FCol, c.Y)) {
      ClearSelection();
      SetSelectedRows(FCol, FDragRow, FRow, true);
      FAnchor = FDragRow;
    }
  } else {
    SetCursor(SizingColAt(X, Y) >= 0 ? crHSplit : crDefault);
  }
  inherited::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    FSizingCol = -1;
    FThumbDrag = false;
    FDragRow = -1;
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid::DoEnter() {
  // The focus rectangle and some cell colours depend on Focused, so gaining or losing the focus
  // needs a repaint.
  Invalidate();
  inherited::DoEnter();
}

void TCustomGrid::DoExit() {
  // Leaving the grid commits the edit, except when CloseEditor is itself moving the focus.
  if (FEditor && !FClosingEditor) HideEditor();
  Invalidate();
  inherited::DoExit();
}

// The in-place editor ----------------------------------------------------------------------

std::string TCustomGrid::GetEditText(int32_t ACol, int32_t ARow) {
  std::string s;
  OnGetEditText(this, ACol, ARow, s);
  return s;
}

// The base grid stores no text: the value goes to the event alone, and TStringGrid adds the
// storing.
void TCustomGrid::SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) {
  OnSetEditText(this, ACol, ARow, Value);
}

std::string TCustomGrid::GetEditMask(int32_t ACol, int32_t ARow) {
  std::string s;
  OnGetEditMask(this, ACol, ARow, s);
  return s;
}

bool TCustomGrid::CanEditShow() {
  return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && FCol < FCols.Count &&
         FRow < FRows.Count && !IsDesigning();
}

Controls::TWinControl* TCustomGrid::EditorFor(int32_t ACol, int32_t ARow) {
  // One edit is created on first use and then reused for each cell, so its mask has to be set
  // again each time, before OpenEditor puts the text in.
  if (!FInplaceEdit) {
    FInplaceEdit = TInplaceEdit::Create(this);
    FInplaceEdit->SetParent(this);
  }
  FInplaceEdit->SetEditMask(GetEditMask(ACol, ARow));
  return FInplaceEdit;
}

void TCustomGrid::SetEditorMode(bool Value) {
  if (Value)
    ShowEditor();
  else
    HideEditor();
}

void TCustomGrid::ShowEditor() { OpenEditor(nullptr); }

void TCustomGrid::OpenEditor(const std::string* Typed) {
  if (FEditor || !CanEditShow()) return;
  // Scrolls first, since CellRect would be empty for a cell out of view.
  MakeVisible(FCol, FRow);
  TWinControl* e = EditorFor(FCol, FRow);
  // No control means that the cell has no editor; KeyDown and KeyPress then find FEditor still
  // null and leave the key alone.
  if (!e) return;
  // The edited cell is kept apart from FCol and FRow, so a commit goes to the cell that was opened
  // and PlaceEditor can notice when the two differ.
  FEditCol = FCol;
  FEditRow = FRow;
  // CommitEditor compares with this text to see whether anything changed, and CancelEditor puts it
  // back.
  FEditStartText = GetEditText(FCol, FRow);
  e->SetText(FEditStartText);
  e->SetBoundsRect(CellRect(FCol, FRow));
  e->OnKeyDown = MakeEvent<&TCustomGrid::EditorKeyDown>(this);
  e->OnExit = MakeEvent<&TCustomGrid::EditorExit>(this);
  // Set before the control is shown and focused, so that events caused by those steps already find
  // the editor open.
  FEditor = e;
  e->Show();
  e->BringToFront();
  // An editor opened by code does not take the focus from another control.
  if (Focused() && e->CanFocus()) e->SetFocus();
  if (auto* edit = dynamic_cast<StdCtrls::TCustomEdit*>(e)) {
    if (Typed) {
      // With the whole text selected, the typed character replaces it.
      edit->SelectAll();
      edit->SetSelText(*Typed);
    } else {
      edit->SelectAll();
    }
  }
  Invalidate();
}

// Gives the focus back to the grid and puts the editor away without storing anything; HideEditor
// and CancelEditor deal with the text first.
void TCustomGrid::CloseEditor() {
  TWinControl* e = FEditor;
  if (!e) return;
  // Moving the focus can call EditorExit and DoExit; the flag stops them from committing or
  // closing a second time.
  FClosingEditor = true;
  try {
    if (e->Focused() && CanFocus()) SetFocus();
  } catch (...) {
    // If the focus change raises, the flag is reset and the editor stays open, since FEditor has
    // not been cleared yet.
    FClosingEditor = false;
    throw;
  }
  FClosingEditor = false;
  FEditor = nullptr;
  e->OnKeyDown = {};
  e->OnExit = {};
  e->Hide();
  FEditCol = FEditRow = -1;
  Invalidate();
}

void TCustomGrid::CommitEditor() {
  if (!FEditor) return;
  // May raise on an incomplete masked text; nothing is stored then, and HideEditor does not get as
  // far as closing.
  if (auto* m = dynamic_cast<Mask::TCustomMaskEdit*>(FEditor)) m->ValidateEdit();
  const std::string text = FEditor->Text();
  // Unchanged text is not written back, so just opening and closing an editor fires no
  // OnSetEditText.
  if (text != FEditStartText) {
    SetEditText(FEditCol, FEditRow, text);
    // Makes a second commit of the same text do nothing.
    FEditStartText = text;
  }
}

void TCustomGrid::HideEditor() {
  if (!FEditor) return;
  CommitEditor();
  CloseEditor();
}

void TCustomGrid::CancelEditor() {
  if (!FEditor) return;
  // Copied because CloseEditor sets both fields to -1 before EditCanceled needs them.
  const int32_t c = FEditCol, r = FEditRow;
  FEditor->SetText(FEditStartText);  // an unchanged text: leaving validates nothing
  CloseEditor();
  EditCanceled(c, r);
}

// Sees the editor's keys first. Returning without clearing Key leaves it to the editor, as happens
// with Home and End; keys that leave the cell go to NavigationKey, whose move commits the text.
void TCustomGrid::EditorKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  (void)Sender;
  TWinControl* e = FEditor;
  if (!e || Key == 0) return;
  if (EditorKeepsKey(e, Key, Shift)) return;
  auto* edit = dynamic_cast<StdCtrls::TCustomEdit*>(e);
  switch (Key) {
    case VK_ESCAPE:
      CancelEditor();
      Key = 0;
      return;
    case VK_RETURN:
      if (!Shift.Empty()) return;
      HideEditor();
      Key = 0;
      return;
    case VK_LEFT:
    case VK_RIGHT:
      if (!edit || Shift.Contains(ssShift) || edit->SelLength() > 0) return;
      // An arrow leaves the cell only from the edge of the text: in abc, Right moves the caret at
      // position 2 and goes to the next cell at position 3.
      if (Key == VK_LEFT ? edit->SelStart() > 0 : edit->SelStart() < static_cast<int32_t>(edit->Text().size())) return;
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
      break;
    case VK_TAB:
      if (!FOptions.Contains(goTabs)) return;
      break;
    default: return;
  }
  if (NavigationKey(Key, Shift)) Key = 0;
}

bool TCustomGrid::EditorKeepsKey(TWinControl* AEditor, uint16_t Key, TShiftState Shift) {
  auto* combo = dynamic_cast<StdCtrls::TCustomComboBox*>(AEditor);
  // An open list needs Enter, Escape and the arrows itself, and Up and Down choose items even when
  // it is closed. Alt covers Alt+Down, which opens the list.
  return combo && (combo->DroppedDown() || Key == VK_UP || Key == VK_DOWN || Shift.Contains(ssAlt));
}

void TCustomGrid::EditorExit(TObject* Sender) {
  (void)Sender;
  if (FClosingEditor || !FEditor) return;
  Forms::TForm* form = Forms::GetParentForm(this);
  TWinControl* now = form ? form->ActiveControl() : nullptr;
  // Focus that stays within the grid, in the editor or one of its parts, does not end the edit.
  if (now && ContainsControl(now)) return;
  try {
    HideEditor();
  } catch (...) {
    // The text stays where it was typed.
    if (FEditor && FEditor->CanFocus()) FEditor->SetFocus();
    throw;
  }
}

// ---------------------------------------------------------------------------------------
// TDrawGrid

void TDrawGrid::DeclareProps(TypInfo::TPropDecl<TDrawGrid>& p) {
  // The properties are bound to the setters of TCustomGrid, so a value assigned by name meets the
  // same range checks and clamping as one set in code.
  p.Prop<&TCustomGrid::BorderStyle, &TCustomGrid::SetBorderStyle>("BorderStyle");
  p.Prop<&TCustomGrid::ColCount, &TCustomGrid::SetColCount>("ColCount");
  p.Prop<&TCustomGrid::DefaultColWidth, &TCustomGrid::SetDefaultColWidth>("DefaultColWidth");
  p.Prop<&TCustomGrid::DefaultDrawing, &TCustomGrid::SetDefaultDrawing>("DefaultDrawing");
  p.Prop<&TCustomGrid::DefaultRowHeight, &TCustomGrid::SetDefaultRowHeight>("DefaultRowHeight");
  p.Prop<&TCustomGrid::FixedColor, &TCustomGrid::SetFixedColor>("FixedColor");
  p.Prop<&TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols>("FixedCols");
  p.Prop<&TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows>("FixedRows");
  p.Prop<&TCustomGrid::GridLineWidth, &TCustomGrid::SetGridLineWidth>("GridLineWidth");
  p.Prop<&TCustomGrid::MultiSelect, &TCustomGrid::SetMultiSelect>("MultiSelect");
  p.Prop<&TCustomGrid::Options, &TCustomGrid::SetOptions>("Options");
  p.Prop<&TCustomGrid::RowCount, &TCustomGrid::SetRowCount>("RowCount");
  p.Prop<&TCustomGrid::ScrollBars, &TCustomGrid::SetScrollBars>("ScrollBars");
  p.Prop<&TCustomGrid::OnDrawCell>("OnDrawCell");
  p.Prop<&TCustomGrid::OnGetEditMask>("OnGetEditMask");
  p.Prop<&TCustomGrid::OnGetEditText>("OnGetEditText");
  p.Prop<&TCustomGrid::OnSelectCell>("OnSelectCell");
  p.Prop<&TCustomGrid::OnSetEditText>("OnSetEditText");
  p.Prop<&TCustomGrid::OnTopLeftChanged>("OnTopLeftChanged");
}

// ---------------------------------------------------------------------------------------
// TStringGrid

const TStringGrid::TCell* TStringGrid::CellAt(int32_t ACol, int32_t ARow) const noexcept {
  // Storage reaches only as far as something was written, so null means either out of range or not
  // yet stored. The pointer is good until the next call that resizes FCells or its row.
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return nullptr;
  if (static_cast<std::size_t>(ARow) >= FCells.size()) return nullptr;
  const auto& row = FCells[static_cast<std::size_t>(ARow)];
  if (static_cast<std::size_t>(ACol) >= row.size()) return nullptr;
  return &row[static_cast<std::size_t>(ACol)];
}

const std::string& TStringGrid::Cells(int32_t ACol, int32_t ARow) const noexcept {
  // Static, so the returned reference outlives the call. Reading out of range gives this empty
  // text, while SetCells raises.
  static const std::string empty;
  const TCell* c = CellAt(ACol, ARow);
  return c ? c->Text : empty;
}

System::TObject* TStringGrid::Objects(int32_t ACol, int32_t ARow) const noexcept {
  const TCell* c = CellAt(ACol, ARow);
  return c ? c->Object : nullptr;
}

void TStringGrid::SetCells(int32_t ACol, int32_t ARow, const std::string& Value) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) IndexError();
  if (static_cast<std::size_t>(ARow) >= FCells.size()) {
    // Empty text for a cell without storage changes nothing, so clearing a large grid does not
    // fill memory.
    if (Value.empty()) return;
    // Rows before ARow are created empty: writing column 3 of row 10 into an empty store makes 11
    // rows, of which the last gets 4 cells.
    FCells.resize(static_cast<std::size_t>(ARow) + 1);
  }
  auto& row = FCells[static_cast<std::size_t>(ARow)];
  if (static_cast<std::size_t>(ACol) >= row.size()) {
    if (Value.empty()) return;
    row.resize(static_cast<std::size_t>(ACol) + 1);
  }
  std::string& text = row[static_cast<std::size_t>(ACol)].Text;
  if (text == Value) return;
  text = Value;
  InvalidateCell(ACol, ARow);
}

void TStringGrid::SetObjects(int32_t ACol, int32_t ARow, System::TObject* Value) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) IndexError();
  if (static_cast<std::size_t>(ARow) >= FCells.size()) FCells.resize(static_cast<std::size_t>(ARow) + 1);
  auto& row = FCells[static_cast<std::size_t>(ARow)];
  if (static_cast<std::size_t>(ACol) >= row.size()) row.resize(static_cast<std::size_t>(ACol) + 1);
  // No repaint is asked for, since DrawCell shows the text and does not use the object.
  row[static_cast<std::size_t>(ACol)].Object = Value;
}

// Returns copies, one per column, with empty strings for cells not stored; changing them does not
// change the grid. Cols does the same for a column.
std::vector<std::string> TStringGrid::Rows(int32_t ARow) const {
  std::vector<std::string> out;
  for (int32_t c = 0; c < ColCount(); ++c) out.push_back(Cells(c, ARow));
  return out;
}

std::vector<std::string> TStringGrid::Cols(int32_t ACol) const {
  std::vector<std::string> out;
  for (int32_t r = 0; r < RowCount(); ++r) out.push_back(Cells(ACol, r));
  return out;
}

void TStringGrid::SizeChanged(int32_t OldColCount, int32_t OldRowCount) {
  // Texts outside the new counts go; rows that are left keep their columns cut.
  if (FCells.size() > static_cast<std::size_t>(RowCount())) FCells.resize(static_cast<std::size_t>(RowCount()));
  // Text cut off here is gone: raising the count again brings back empty cells. Growing needs no
  // work, since SetCells extends the storage when it writes.
  if (ColCount() < OldColCount)
    for (auto& row : FCells)
      if (row.size() > static_cast<std::size_t>(ColCount())) row.resize(static_cast<std::size_t>(ColCount()));
  inherited::SizeChanged(OldColCount, OldRowCount);
}

void TStringGrid::DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) {
  if (DefaultDrawing()) {
    const std::string& text = Cells(ACol, ARow);
    if (!text.empty()) {
      TCanvas* c = Canvas();
      // The clear brush keeps DrawText from painting over the background that PaintCell filled; it
      // is set back to solid afterwards for later fills.
      c->Brush()->SetStyle(Graphics::bsClear);
      TRect r = ARect;
      // Leaves 2 pixels free at the left and right of the text.
      Graphics::InflateRect(r, -2, 0);
      uint32_t format = Graphics::DT_SINGLELINE | Graphics::DT_VCENTER | Graphics::DT_NOPREFIX;
      switch (CellAlignment(ACol, ARow)) {
        case StdCtrls::taRightJustify: format |= Graphics::DT_RIGHT; break;
        case StdCtrls::taCenter: format |= Graphics::DT_CENTER; break;
        default: break;
      }
      c->DrawText(text, r, format);
      c->Brush()->SetStyle(Graphics::bsSolid);
    }
  }
  // Comes last, so a handler of OnDrawCell draws over the text.
  inherited::DrawCell(ACol, ARow, ARect, AState);
}

std::string TStringGrid::GetEditText(int32_t ACol, int32_t ARow) {
  // Starts from the stored text instead of calling the inherited method, which starts from an
  // empty one; a handler may still change what the editor shows.
  std::string s = Cells(ACol, ARow);
  OnGetEditText(this, ACol, ARow, s);
  return s;
}

void TStringGrid::SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) {
  // Stored before the event fires, so a handler that reads Cells finds the new text.
  SetCells(ACol, ARow, Value);
  inherited::SetEditText(ACol, ARow, Value);
}

void Register() {
  Classes::RegisterComponents("Additional", {TDrawGrid::StaticClass(), TStringGrid::StaticClass()});
}

}  // namespace vexa::Grids
