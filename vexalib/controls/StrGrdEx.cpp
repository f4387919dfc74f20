// StrGrdEx: row marks, the mouse and key selection and the drawing of selected rows.
#include "vexalib/controls/StrGrdEx.h"

#include <algorithm>

namespace vexa::StrGrdEx {

using namespace vexa::Controls;
using namespace vexa::Grids;

// FSelRows holds one "Y" or "N" per row, by row index, and the other methods rely on that match.
// The first row below the fixed ones starts marked and is the anchor; the min keeps the anchor
// inside the grid when every row is fixed.
TStringGridEx::TStringGridEx(Classes::TComponent* AOwner)
    : TStringGrid(AOwner), FSelRows(Classes::TStringList::Create()) {
  SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goDrawFocusSelected, goRowSelect});
  SetCtl3D(false);
  for (int32_t r = 0; r < RowCount(); ++r) FSelRows->Add("N");
  FAnchorRow = std::min(FixedRows(), RowCount() - 1);
  Mark(FAnchorRow, true);
}

void TStringGridEx::BeforeDestruction() {
  inherited::BeforeDestruction();
  FSelRows.reset();
}

void TStringGridEx::SetSelectedColor(Graphics::TColor Value) {
  FSelectedColor = Value;
  Invalidate();
}

void TStringGridEx::SetSelectedTextColor(Graphics::TColor Value) {
  FSelectedTextColor = Value;
  Invalidate();
}

void TStringGridEx::SizeChanged(int32_t OldColCount, int32_t OldRowCount) {
  inherited::SizeChanged(OldColCount, OldRowCount);
  // FSelRows is null once BeforeDestruction has released it, and a size change after that has no
  // marks to adjust. Otherwise new rows join unmarked, and a shrinking grid loses the marks at its
  // end.
  if (!FSelRows) return;
  while (FSelRows->Count() < RowCount()) FSelRows->Add("N");
  while (FSelRows->Count() > RowCount()) FSelRows->Delete(FSelRows->Count() - 1);
  FAnchorRow = std::min(FAnchorRow, RowCount() - 1);
}

// ---------------------------------------------------------------------------------------
// Marks

void TStringGridEx::SetSelected(int32_t ACol, int32_t ARow, bool Value) { (void)ACol, (void)ARow, (void)Value; }

void TStringGridEx::SetSelectedRows(int32_t ACol, int32_t AFirst, int32_t ALast, bool Value) {
  (void)ACol, (void)AFirst, (void)ALast, (void)Value;
}

// Rows outside the list are ignored, and a row is repainted only when its mark really changes, so
// callers may mark freely.
void TStringGridEx::Mark(int32_t ARow, bool ASelected) {
  if (ARow < 0 || ARow >= FSelRows->Count()) return;
  const char* mark = ASelected ? "Y" : "N";
  if (FSelRows->Strings(ARow) == mark) return;
  FSelRows->SetStrings(ARow, mark);
  InvalidateRow(ARow);
}

// The ends may come in either order, as when a drag goes upwards: 5 and 2 mark rows 2 to 5. Marks
// outside the range are kept, so callers wanting only this range clear first.
void TStringGridEx::MarkRange(int32_t AFirst, int32_t ALast) {
  if (AFirst > ALast) std::swap(AFirst, ALast);
  for (int32_t r = AFirst; r <= ALast; ++r) Mark(r, true);
}

// Unlike Mark this throws for a bad index. The anchor stays where it was, so a later Shift+click
// still extends from the earlier row.
void TStringGridEx::SetSelectRow(int32_t ARow, bool ASelected) {
  if (ARow < 0 || ARow >= RowCount()) throw EInvalidGridOperation("TStringGridEx Index out of range");
  Mark(ARow, ASelected);
}

bool TStringGridEx::GetSelectRow(int32_t ARow) const {
  return ARow >= 0 && ARow < FSelRows->Count() && FSelRows->Strings(ARow) == "Y";
}

int32_t TStringGridEx::GetSelectRowCount() const {
  int32_t n = 0;
  for (int32_t r = 0; r < FSelRows->Count(); ++r) n += FSelRows->Strings(r) == "Y";
  return n;
}

void TStringGridEx::DeSelectAll() {
  for (int32_t r = 0; r < FSelRows->Count(); ++r) Mark(r, false);
}

// ---------------------------------------------------------------------------------------
// Mouse and keys

int32_t TStringGridEx::RowAt(int32_t X, int32_t Y) const {
  // Gives -1 for fixed rows and for points that belong to no row, which the mouse handlers take as
  // no target.
  const TGridCoord c = MouseCoord(X, Y);
  if (c.Y >= FixedRows()) return std::min(c.Y, RowCount() - 1);
  // Below the last row: the last row.
  if (c.Y < 0 && Y >= DataRect().Top && RowCount() > FixedRows()) {
    const TRect last = CellRect(LeftCol(), RowCount() - 1);
    if (!last.IsEmpty() && Y >= last.Bottom) return RowCount() - 1;
  }
  return -1;
}

void TStringGridEx::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The starting row is noted before the inherited handler can act on the press.
  if (Button == mbLeft) FDownRow = RowAt(X, Y);
  inherited::MouseDown(Button, Shift, X, Y);
}

// Dragging from row 2 to row 5 marks 2 to 5 and anchors at 2. A Shift+click on row 7 then clears
// the marks and sets 2 to 7, with the anchor still at 2, so a further Shift+click on row 1 gives 1
// to 2.
void TStringGridEx::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const int32_t r = RowAt(X, Y);
  const int32_t down = FDownRow;
  // Cleared before the early return, so a release outside the rows can't leave an old start for
  // the next drag.
  FDownRow = -1;
  if (r < 0) return;
  if (!MultiSelect()) {
    DeSelectAll();
    Mark(r, true);
    FAnchorRow = r;
  } else if (Shift.Contains(ssShift)) {
    DeSelectAll();
    MarkRange(FAnchorRow, r);
  } else if (Shift.Contains(ssCtrl)) {
    const bool on = !GetSelectRow(r);
    Mark(r, on);
    // Only a row switched on becomes the anchor; switching one off leaves the anchor alone.
    if (on) FAnchorRow = r;
  } else {
    DeSelectAll();
    // A click selects its row; a drag the rows from where it started, which anchor it.
    MarkRange(down >= 0 ? down : r, r);
    FAnchorRow = down >= 0 ? down : r;
  }
  Invalidate();
}

void TStringGridEx::KeyUp(uint16_t& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  switch (Key) {
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: break;
    default: return;
  }
  const bool shift = Shift.Contains(ssShift);
  if (shift && MultiSelect()) {
    // The keyboard adds to the marks without clearing, and the anchor follows the current row.
    // From anchor 3, moving to row 4 marks 3 and 4, and the next step marks 4 and 5.
    MarkRange(FAnchorRow, Row());
    FAnchorRow = Row();
  } else if (!shift && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    DeSelectAll();
    Mark(Row(), true);
    FAnchorRow = Row();
  }
  Invalidate();
}

// ---------------------------------------------------------------------------------------
// Drawing

TGridDrawState TStringGridEx::GetDrawState(int32_t ACol, int32_t ARow) {
  // The inherited selected state is replaced by the row's own mark, so several rows can be drawn
  // selected at once. Fixed cells keep their state.
  TGridDrawState s = inherited::GetDrawState(ACol, ARow);
  if (s.Contains(gdFixed)) return s;
  s.Exclude(gdSelected);
  if (GetSelectRow(ARow)) s.Include(gdSelected);
  return s;
}

void TStringGridEx::GetCellColor(int32_t ACol, int32_t ARow, TGridDrawState AState, Graphics::TBrush* ABrush,
                                 Graphics::TFont* AFont) {
  // The colours are set before the inherited call, so whatever that call sets takes precedence.
  if (AState.Contains(gdSelected) && !AState.Contains(gdFixed)) {
    ABrush->SetColor(FSelectedColor);
    AFont->SetColor(FSelectedTextColor);
  }
  inherited::GetCellColor(ACol, ARow, AState, ABrush, AFont);
}

void TStringGridEx::DrawCell(int32_t ACol, int32_t ARow, Graphics::TRect ARect, TGridDrawState AState) {
  inherited::DrawCell(ACol, ARow, ARect, AState);
  // The constructor turns the 3D look off, so these highlight lines along the left and top edges
  // appear only after it is switched on, and only with both kinds of grid line shown.
  if (!CTL3D() || !Options().Contains(goVertLine) || !Options().Contains(goHorzLine)) return;
  if (TCanvas* c = Canvas()) {
    c->Pen()->SetColor(Graphics::clBtnHighlight);
    c->Pen()->SetWidth(1);
    c->MoveTo(ARect.Left, ARect.Bottom - 1);
    c->LineTo(ARect.Left, ARect.Top);
    c->LineTo(ARect.Right, ARect.Top);
  }
}

void Register() { Classes::RegisterComponents("Samples", {TStringGridEx::StaticClass()}); }

}  // namespace vexa::StrGrdEx
