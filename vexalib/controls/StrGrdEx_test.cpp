/*
 * Checks row selection and drawing of the string grid on a form. The fixture gives each test an
 * eight-row grid; the tests drive it with simulated clicks and keys or with direct calls, then
 * compare the marked rows, read back through GetSelectRow, with the expected list. The last test
 * renders the grid to a PNG and counts pixels instead. MultiSelect starts off, so the tests that
 * extend a selection by mouse or keys turn it on first.
 */
#include "vexalib/controls/StrGrdEx.h"

#include <gtest/gtest.h>

#include "vexalib/controls/internal/ControlsTestKit.h"

namespace {

using namespace vexa;
using namespace vexa::StrGrdEx;
using Controls::TShiftState;

class StringGridExTest : public ControlsTestKit::TFormFixture {
 protected:
  StringGridExTest() : Grid(Add<TStringGridEx>("Grid1", 10, 10)) {
    Grid->SetBounds(10, 10, 330, 250);
    Grid->SetRowCount(8);
    for (int r = 1; r < 8; ++r) Grid->SetCells(1, r, "Sample " + std::to_string(r));
  }
  // CellRect is relative to the grid while the click goes to the form, so the grid's own position
  // is added. The 5 pixels keep the point off the edge of the cell, and the row must be in view.
  void ClickRow(int Row, TShiftState Shift = {}) {
    const Graphics::TRect r = Grid->CellRect(1, Row);
    Controls::SimulateClick(Form.get(), Grid->Left() + r.Left + 5, Grid->Top() + r.Top + 5, Controls::mbLeft, Shift);
  }
  std::vector<int> Selected() const {
    std::vector<int> rows;
    for (int r = 0; r < Grid->RowCount(); ++r)
      if (Grid->GetSelectRow(r)) rows.push_back(r);
    return rows;
  }
  TStringGridEx* Grid;
};

TEST_F(StringGridExTest, StartsWithTheFirstRowSelectedAndItsOptions) {
  EXPECT_EQ(Selected(), std::vector<int>{1});
  EXPECT_EQ(Grid->AnchorRow(), 1);
  EXPECT_FALSE(Grid->MultiSelect());
  EXPECT_FALSE(Grid->CTL3D());
  EXPECT_EQ(Grid->SelectedColor(), Graphics::clHighlight);
  const Grids::TGridOptions o = Grid->Options();
  for (auto opt : {Grids::goFixedVertLine, Grids::goFixedHorzLine, Grids::goVertLine, Grids::goHorzLine,
                   Grids::goDrawFocusSelected, Grids::goRowSelect})
    EXPECT_TRUE(o.Contains(opt)) << int(opt);
}

TEST_F(StringGridExTest, ShiftAndCtrlClicksSelectRangesAndToggleRows) {
  Grid->SetMultiSelect(true);
  ClickRow(2);
  ClickRow(5, TShiftState{Controls::ssShift});
  // The extra parentheses keep the commas of the list from splitting the macro's arguments.
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5}));
  ClickRow(3, TShiftState{Controls::ssCtrl});
  EXPECT_EQ(Selected(), (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(Grid->GetSelectRowCount(), 3);
  // Selecting by Ctrl makes the row the anchor of the next Shift click.
  ClickRow(7, TShiftState{Controls::ssCtrl});
  // The range runs upwards from anchor 7 to row 6, and the marks left on 2, 4 and 5 are dropped.
  ClickRow(6, TShiftState{Controls::ssShift});
  EXPECT_EQ(Selected(), (std::vector<int>{6, 7}));
  // A plain click selects only its row.
  ClickRow(4);
  EXPECT_EQ(Selected(), std::vector<int>{4});
}

TEST_F(StringGridExTest, WithoutMultiSelectAClickMovesTheOneSelectedRow) {
  ClickRow(3);
  ClickRow(6, TShiftState{Controls::ssShift});
  EXPECT_EQ(Selected(), std::vector<int>{6});
  EXPECT_EQ(Grid->AnchorRow(), 6);
}

TEST_F(StringGridExTest, NavigationKeysMoveOrExtendTheSelectionWhenTheyGoUp) {
  Grid->SetMultiSelect(true);
  Grid->SetFocus();
  ClickRow(2);
  Controls::SimulateKey(Form.get(), Controls::VK_DOWN);
  EXPECT_EQ(Selected(), std::vector<int>{3});
  Controls::SimulateKey(Form.get(), Controls::VK_DOWN, TShiftState{Controls::ssShift});
  Controls::SimulateKey(Form.get(), Controls::VK_DOWN, TShiftState{Controls::ssShift});
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5}));
  // The anchor moves along with the Shift keys: it ends at 5, not at 3 where the range began.
  EXPECT_EQ(Grid->AnchorRow(), 5);
  Controls::SimulateKey(Form.get(), Controls::VK_HOME);
  // Compared with the grid's current row, so the test does not fix which row Home leads to.
  EXPECT_EQ(Selected(), std::vector<int>{Grid->Row()});
}

TEST_F(StringGridExTest, TheMarksFollowTheRowCountAndCheckTheirIndex) {
  Grid->SetSelectRow(7, true);
  Grid->SetRowCount(12);
  Grid->SetSelectRow(11, true);
  // Row 1 is marked from the start, so 7 and 11 make three. MultiSelect is off here and does not
  // limit SetSelectRow.
  EXPECT_EQ(Grid->GetSelectRowCount(), 3);
  Grid->SetRowCount(6);
  EXPECT_EQ(Grid->GetSelectRowCount(), 1);
  EXPECT_FALSE(Grid->GetSelectRow(11));
  try {
    Grid->SetSelectRow(-1, true);
    FAIL() << "no error";
  } catch (const Grids::EInvalidGridOperation& e) {
    EXPECT_STREQ(e.what(), "TStringGridEx Index out of range");
  }
  // With 6 rows the last valid index is 5, so 6 is the first one past the end.
  EXPECT_THROW(Grid->SetSelectRow(6, true), Grids::EInvalidGridOperation);
  Grid->DeSelectAll();
  EXPECT_EQ(Grid->GetSelectRowCount(), 0);
}

TEST_F(StringGridExTest, SelectedRowsAreDrawnInTheirOwnColoursWithTheRaisedLook) {
  Grid->SetMultiSelect(true);
  Grid->SetSelectedColor(Graphics::clLime);
  Grid->SetSelectedTextColor(Graphics::clRed);
  Grid->DeSelectAll();
  Grid->SetSelectRow(2, true);
  Grid->SetSelectRow(4, true);
  Grid->SetCTL3D(true);
  auto png = RenderPNG(Grid, "string-grid-ex");
  auto cellInside = [this](int Col, int Row) {
    Graphics::TRect r = Grid->CellRect(Col, Row);
    // Two pixels off each side keep the grid lines and the light edge lines out of the counts.
    Graphics::InflateRect(r, -2, -2);
    return r;
  };
  for (int row : {2, 4}) {
    SCOPED_TRACE(row);
    EXPECT_GT(CountColor(png.get(), cellInside(2, row), Graphics::clLime), 100);
    EXPECT_GT(CountColor(png.get(), cellInside(1, row), Graphics::clLime), 100);
    EXPECT_GT(CountReddish(png.get(), cellInside(1, row)), 5);  // the text
  }
  EXPECT_EQ(CountColor(png.get(), cellInside(2, 3), Graphics::clLime), 0);
  // The light line along the top of a cell.
  const Graphics::TRect c = Grid->CellRect(2, 3);
  // Ten pixels in from the corner, the pixel can only come from the top line, not the left one.
  EXPECT_EQ(png->Canvas()->Pixel(c.Left + 10, c.Top), Graphics::ColorToRGB(Graphics::clBtnHighlight));
}

}  // namespace
