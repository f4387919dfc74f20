#include "vexalib/platform/Grids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/platform/TypInfo.h"

namespace {

using namespace vexa;
using namespace vexa::Grids;
using namespace vexa::Controls;
using System::TObject;

// A string grid that records its hooks.
class TProbeGrid : public TStringGrid {
  VX_CLASS(TProbeGrid, TStringGrid);

 public:
  int RangeCalls = 0;
  int Canceled = 0;
  std::vector<std::string> SetTexts;
  std::set<std::pair<int, int>> Refused;
  std::set<std::pair<int, int>> Drawn;
  bool FailSet = false;

  void SetSelectedRows(int32_t ACol, int32_t AFirst, int32_t ALast, bool Value) override {
    ++RangeCalls;
    inherited::SetSelectedRows(ACol, AFirst, ALast, Value);
  }

 protected:
  using TStringGrid::TStringGrid;
  bool SelectCell(int32_t ACol, int32_t ARow) override {
    return !Refused.count({ACol, ARow}) && inherited::SelectCell(ACol, ARow);
  }
  void SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) override {
    if (FailSet) throw SysUtils::Exception("rejected");
    SetTexts.push_back(Value);
    inherited::SetEditText(ACol, ARow, Value);
  }
  void EditCanceled(int32_t, int32_t) override { ++Canceled; }
  void DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) override {
    Drawn.insert({ACol, ARow});
    inherited::DrawCell(ACol, ARow, ARect, AState);
  }
};

// Handlers for the grid's events.
struct THandlers {
  void Bracket(TObject*, int32_t, int32_t, std::string& Value) { Value = "<" + Value + ">"; }
  void Colour(TObject*, int32_t ACol, int32_t ARow, TGridDrawState AState, Graphics::TBrush* ABrush,
              Graphics::TFont* AFont) {
    if (ACol == 3 && ARow == 4 && !AState.Contains(gdSelected)) {
      ABrush->SetColor(Graphics::clRed);
      AFont->SetColor(Graphics::clYellow);
    }
  }
};

struct TKey {
  uint16_t Key;
  TShiftState Shift{};
};

class GridsTest : public ::testing::Test {
 protected:
  GridsTest() : Form(Forms::TForm::Create(nullptr)) {
    Form->SetBounds(0, 0, 500, 400);
    Grid = TProbeGrid::Create(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(0, 0, 340, 204);  // 2 border + 200 of cells + 2 border
    Grid->SetColCount(10);
    Grid->SetRowCount(100);
    Other = StdCtrls::TEdit::Create(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(0, 300, 100, 21);
    Form->Show();
    Grid->SetFocus();
  }

  void Keys(std::initializer_list<TKey> AKeys) {
    for (const TKey& k : AKeys) SimulateKey(Form.get(), k.Key, k.Shift);
  }
  void Mouse(uint32_t Msg, int X, int Y, uintptr_t Keys = 0) { Grid->Perform(Msg, Keys, PointToLParam(X, Y)); }
  // A click in the middle of a cell.
  void ClickCell(int ACol, int ARow, TShiftState Shift = {}) {
    const TRect r = Grid->CellRect(ACol, ARow);
    ASSERT_FALSE(r.IsEmpty());
    SimulateClick(Form.get(), r.Left + r.Width() / 2, r.Top + r.Height() / 2, mbLeft,
                  Shift);
  }
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (int r = 0; r < Grid->RowCount(); ++r)
      if (Grid->Selected(r)) rows.push_back(r);
    return rows;
  }

  System::TOwned<Forms::TForm> Form;
  TProbeGrid* Grid;
  StdCtrls::TEdit* Other;
};

TEST_F(GridsTest, KeysMoveTheCurrentCellAsADesktopGridDoes) {
  // Cells are 64 x 24 with a 1-pixel line; the horizontal scroll bar leaves 184 pixels:
  // the fixed row and 6 whole rows.
  ASSERT_EQ(Grid->VisibleRowCount(), 6);
  struct TCase {
    const char* Name;
    int Col, Row;
    TKey Key;
    bool Tabs;
    int WantCol, WantRow;
  } cases[] = {
      {"down", 1, 1, {VK_DOWN}, false, 1, 2},
      {"up stops at the first data row", 1, 1, {VK_UP}, false, 1, 1},
      {"left stops at the first data column", 1, 5, {VK_LEFT}, false, 1, 5},
      {"right", 3, 5, {VK_RIGHT}, false, 4, 5},
      {"right stops at the last column", 9, 5, {VK_RIGHT}, false, 9, 5},
      {"home goes to the first data column", 6, 5, {VK_HOME}, false, 1, 5},
      {"end goes to the last column", 2, 5, {VK_END}, false, 9, 5},
      {"ctrl+home goes to the first cell", 6, 50, {VK_HOME, {ssCtrl}}, false, 1, 1},
      {"ctrl+end goes to the last cell", 2, 5, {VK_END, {ssCtrl}}, false, 9, 99},
      {"page down moves a screenful", 2, 1, {VK_NEXT}, false, 2, 7},
      {"page up moves a screenful", 2, 20, {VK_PRIOR}, false, 2, 14},
      {"page down stops at the last row", 2, 97, {VK_NEXT}, false, 2, 99},
      {"tab with goTabs goes right", 3, 4, {VK_TAB}, true, 4, 4},
      {"tab wraps to the next row", 9, 4, {VK_TAB}, true, 1, 5},
      {"shift+tab wraps to the previous row", 1, 4, {VK_TAB, {ssShift}}, true, 9, 3},
      {"tab without goTabs leaves the grid alone", 3, 4, {VK_TAB}, false, 3, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGridOptions o = Grid->Options();
    if (c.Tabs) o.Include(goTabs); else o.Exclude(goTabs);
    Grid->SetOptions(o);
    Grid->SetFocus();
    Grid->FocusCell(c.Col, c.Row);
    Keys({c.Key});
    EXPECT_EQ(Grid->Col(), c.WantCol);
    EXPECT_EQ(Grid->Row(), c.WantRow);
    // The current cell is always scrolled into view.
    EXPECT_FALSE(Grid->CellRect(Grid->Col(), Grid->Row()).IsEmpty());
  }
  // Tab without goTabs went on to the next control.
  EXPECT_EQ(Form->ActiveControl(), Other);
}

TEST_F(GridsTest, SelectCellCanRefuseMovesByKeyAndByProgram) {
  Grid->Refused = {{1, 3}};
  Grid->FocusCell(1, 2);
  Keys({{VK_DOWN}});
  EXPECT_EQ(Grid->Row(), 2);
  Grid->SetRow(3);
  EXPECT_EQ(Grid->Row(), 2);
  Grid->SetRow(4);
  EXPECT_EQ(Grid->Row(), 4);
  // Fixed cells are never current; counts that leave no data row leave none current.
  Grid->SetCol(0);
  EXPECT_EQ(Grid->Col(), 1);
  Grid->SetRowCount(1);
  EXPECT_EQ(Grid->FixedRows(), 1);
  EXPECT_EQ(Grid->Row(), 1);
  Keys({{VK_DOWN}});
  EXPECT_EQ(Grid->Row(), 1);
  EXPECT_THROW(Grid->SetFixedRows(2), EInvalidGridOperation);
  EXPECT_THROW(Grid->SetCells(0, 1, "x"), EInvalidGridOperation);
  EXPECT_EQ(Grid->Cells(0, 1), "");
}

TEST_F(GridsTest, TheEditorOpensCommitsAndCancelsAsTheKeysSay) {
  Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
  struct TCase {
    const char* Name;
    std::vector<TKey> Before;  // keys before the typing
    const char* Typed;
    std::vector<TKey> After;
    const char* Cell;        // the text of cell (1, 1) afterwards
    int SetCount;            // SetEditText calls
    bool Open;               // the editor is still open
    int Row;
  } cases[] = {
      {"F2 keeps the text and Enter commits", {{VK_F2}}, "x", {{VK_RETURN}}, "abcx", 1, false, 1},
      {"Enter selects the text, typing replaces it", {{VK_RETURN}}, "new", {{VK_RETURN}}, "new", 1, false, 1},
      {"typing opens the editor with the character", {}, "zq", {{VK_RETURN}}, "zq", 1, false, 1},
      {"Escape cancels", {{VK_F2}}, "x", {{VK_ESCAPE}}, "abc", 0, false, 1},
      {"a move commits", {{VK_F2}}, "y", {{VK_DOWN}}, "abcy", 1, false, 2},
      {"an unchanged text is not written", {{VK_F2}}, "", {{VK_RETURN}}, "abc", 0, false, 1},
      {"left inside the text stays in the editor", {{VK_F2}}, "", {{VK_LEFT}}, "abc", 0, true, 1},
      {"the editor stays open while typing", {{VK_F2}}, "12", {}, "abc", 0, true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Grid->CancelEditor();
    Grid->SetTexts.clear();
    Grid->SetCells(1, 1, "abc");
    Grid->FocusCell(1, 1);
    Grid->SetFocus();
    for (const TKey& k : c.Before) SimulateKey(Form.get(), k.Key, k.Shift);
    SimulateTyping(Form.get(), c.Typed);
    for (const TKey& k : c.After) SimulateKey(Form.get(), k.Key, k.Shift);
    EXPECT_EQ(Grid->Cells(1, 1), c.Cell);
    EXPECT_EQ(static_cast<int>(Grid->SetTexts.size()), c.SetCount);
    EXPECT_EQ(Grid->EditorMode(), c.Open);
    EXPECT_EQ(Grid->Row(), c.Row);
    // Focus: in the open editor, back on the grid after it closed.
    EXPECT_EQ(Form->ActiveControl(), c.Open ? Grid->InplaceEditor() : static_cast<TWinControl*>(Grid));
  }
}

TEST_F(GridsTest, ARejectedCommitKeepsTheEditorAndLeavingTheGridCommits) {
  Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
  THandlers h;
  Grid->OnGetEditText = System::MakeEvent<&THandlers::Bracket>(&h);
  Grid->SetCells(2, 3, "v");
  Grid->FocusCell(2, 3);
  Keys({{VK_F2}});
  ASSERT_TRUE(Grid->EditorMode());
  EXPECT_EQ(Grid->InplaceEditor()->Text(), "<v>");
  // The editor lies over its cell.
  EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(), Grid->CellRect(2, 3));
  Grid->FailSet = true;
  EXPECT_THROW(Keys({{'X'}, {VK_RETURN}}), SysUtils::Exception);
  EXPECT_TRUE(Grid->EditorMode());
  EXPECT_THROW(Grid->SetRow(5), SysUtils::Exception);
  EXPECT_EQ(Grid->Row(), 3);
  Grid->FailSet = false;
  Other->SetFocus();  // the focus leaves: the edit is written
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(Grid->Cells(2, 3), "<v>x");
  EXPECT_EQ(Form->ActiveControl(), Other);
  // A click on the current cell opens its editor again; Escape counts as cancelled.
  ClickCell(2, 3);
  EXPECT_TRUE(Grid->EditorMode());
  Keys({{VK_ESCAPE}});
  EXPECT_EQ(Grid->Canceled, 1);
  // goAlwaysShowEditor opens it on every cell moved to.
  Grid->SetOptions(Grid->Options() + TGridOptions{goAlwaysShowEditor});
  Keys({{VK_DOWN}});
  EXPECT_TRUE(Grid->EditorMode());
  EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(), Grid->CellRect(2, 4));
}

TEST_F(GridsTest, TheEditorKeepsItsTextThroughChangesThatKeepItsCell) {
  Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
  Grid->FocusCell(2, 3);
  SimulateTyping(Form.get(), "typed");
  ASSERT_TRUE(Grid->EditorMode());
  // More rows, new cell texts, a wider column before it: the edit stays, over its cell.
  Grid->SetRowCount(200);
  Grid->SetCells(2, 3, "refreshed");
  Grid->SetColWidths(1, 100);
  ASSERT_TRUE(Grid->EditorMode());
  EXPECT_EQ(Grid->InplaceEditor()->Text(), "typed");
  EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(), Grid->CellRect(2, 3));
  // Scrolled out, the editor has no room; back again, it lies over its cell.
  Grid->SetTopRow(50);
  EXPECT_TRUE(Grid->InplaceEditor()->BoundsRect().IsEmpty());
  Grid->SetTopRow(1);
  EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(), Grid->CellRect(2, 3));
  // The cell's row goes: the edit is cancelled.
  Grid->SetRowCount(3);
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(Grid->Canceled, 1);
  EXPECT_TRUE(Grid->SetTexts.empty());
  EXPECT_EQ(Form->ActiveControl(), Grid);
}

TEST_F(GridsTest, ShiftAndCtrlSelectRowsWithTheMouseAndTheKeys) {
  Grid->SetMultiSelect(true);
  ClickCell(1, 2);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
  ClickCell(1, 5, {ssShift});
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3, 4, 5}));
  ClickCell(1, 3, {ssCtrl});
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(Grid->SelectedCount(), 3);
  // The anchor is still row 2: Shift+Down from row 3 selects 2 to 4.
  Keys({{VK_DOWN, {ssShift}}});
  EXPECT_EQ(Grid->Row(), 4);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3, 4}));
  // Ctrl moves keep the marks; Ctrl+Space toggles the current row.
  Keys({{VK_DOWN, {ssCtrl}}, {VK_DOWN, {ssCtrl}}, {VK_SPACE, {ssCtrl}}});
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3, 4, 6}));
  // A plain move leaves only the current row selected, in one range call after clearing.
  Grid->RangeCalls = 0;
  Keys({{VK_DOWN}});
  EXPECT_EQ(SelectedRows(), (std::vector<int>{7}));
  EXPECT_EQ(Grid->RangeCalls, 2);
  // Dragging with the left button selects from the pressed row on.
  const TRect r8 = Grid->CellRect(1, 8);
  const TRect r3 = Grid->CellRect(1, 3);
  Mouse(Messages::WM_LBUTTONDOWN, r3.Left + 5, r3.Top + 5, MK_LBUTTON);
  Mouse(Messages::WM_MOUSEMOVE, r8.Left + 5, r8.Top + 5, MK_LBUTTON);
  Mouse(Messages::WM_LBUTTONUP, r8.Left + 5, r8.Top + 5);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{3, 4, 5, 6, 7, 8}));
  // Moves by program leave the marks; fewer rows drop the marks beyond them.
  Grid->SetRow(20);
  EXPECT_EQ(Grid->SelectedCount(), 6);
  Grid->SetRowCount(6);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(Grid->SelectedCount(), 3);
  // Without MultiSelect the marks go and clicks make none.
  Grid->SetMultiSelect(false);
  ClickCell(1, 2);
  EXPECT_EQ(Grid->SelectedCount(), 0);
}

TEST_F(GridsTest, TheMouseSizesColumnsOnTheLinesOfTheFixedRow) {
  Grid->SetOptions(Grid->Options() + TGridOptions{goColSizing});
  // Column 1 ends at 2 + 65 + 64 = 131 (its line is pixel 131).
  const int line = Grid->CellRect(1, 0).Right;
  ASSERT_EQ(line, 131);
  Mouse(Messages::WM_MOUSEMOVE, line, 10);
  EXPECT_EQ(Grid->Cursor(), crHSplit);
  Mouse(Messages::WM_MOUSEMOVE, line - 20, 10);
  EXPECT_EQ(Grid->Cursor(), crDefault);
  Mouse(Messages::WM_LBUTTONDOWN, line, 10, MK_LBUTTON);
  Mouse(Messages::WM_MOUSEMOVE, line + 30, 10, MK_LBUTTON);
  Mouse(Messages::WM_LBUTTONUP, line + 30, 10);
  EXPECT_EQ(Grid->ColWidths(1), 94);
  EXPECT_EQ(Grid->ColWidths(2), 64);
  // Narrowing stops at 2 pixels; the cell under the old place is the next column now.
  Mouse(Messages::WM_LBUTTONDOWN, line + 30, 10, MK_LBUTTON);
  Mouse(Messages::WM_MOUSEMOVE, line - 200, 10, MK_LBUTTON);
  Mouse(Messages::WM_LBUTTONUP, line - 200, 10);
  EXPECT_EQ(Grid->ColWidths(1), 2);
  // On a data row, or without goColSizing, the line sizes nothing.
  const int row5 = Grid->CellRect(1, 5).Top + 3;
  const int line2 = Grid->CellRect(2, 0).Right;
  Mouse(Messages::WM_LBUTTONDOWN, line2, row5, MK_LBUTTON);
  Mouse(Messages::WM_MOUSEMOVE, line2 + 40, row5, MK_LBUTTON);
  Mouse(Messages::WM_LBUTTONUP, line2 + 40, row5);
  EXPECT_EQ(Grid->ColWidths(2), 64);
  Grid->SetOptions(Grid->Options() - TGridOptions{goColSizing});
  Mouse(Messages::WM_LBUTTONDOWN, line2, 10, MK_LBUTTON);
  Mouse(Messages::WM_MOUSEMOVE, line2 + 40, 10, MK_LBUTTON);
  Mouse(Messages::WM_LBUTTONUP, line2 + 40, 10);
  EXPECT_EQ(Grid->ColWidths(2), 64);
}

TEST_F(GridsTest, MouseCoordAndScrollBarsFollowTheScrolledCells) {
  // 10 columns of 65 do not fit 340 - 4 - 16: both bars show.
  const TRect d = Grid->DataRect();
  EXPECT_EQ(d, Graphics::Rect(2, 2, 322, 186));
  struct TCase {
    int X, Y, Col, Row;
  } cases[] = {{3, 3, 0, 0}, {70, 30, 1, 1}, {66, 26, 0, 0}, {67, 27, 1, 1}, {0, 0, -1, -1}, {330, 30, -1, 1}};
  for (const TCase& c : cases) {
    const TGridCoord g = Grid->MouseCoord(c.X, c.Y);
    EXPECT_EQ(g, (TGridCoord{c.Col, c.Row})) << c.X << "," << c.Y;
  }
  // The down arrow, the track below the thumb and the right arrow scroll.
  Mouse(Messages::WM_LBUTTONDOWN, d.Right + 8, d.Bottom - 4, MK_LBUTTON);
  Mouse(Messages::WM_LBUTTONUP, d.Right + 8, d.Bottom - 4);
  EXPECT_EQ(Grid->TopRow(), 2);
  Mouse(Messages::WM_LBUTTONDOWN, d.Right + 8, d.Bottom - 30, MK_LBUTTON);
  Mouse(Messages::WM_LBUTTONUP, d.Right + 8, d.Bottom - 30);
  const int page = Grid->VisibleRowCount();
  EXPECT_EQ(Grid->TopRow(), 2 + page);
  Mouse(Messages::WM_LBUTTONDOWN, d.Right - 4, d.Bottom + 8, MK_LBUTTON);
  Mouse(Messages::WM_LBUTTONUP, d.Right - 4, d.Bottom + 8);
  EXPECT_EQ(Grid->LeftCol(), 2);
  EXPECT_EQ(Grid->MouseCoord(70, 30), (TGridCoord{2, 2 + page}));
  // Scrolling stops where the last row and column show wholly.
  Grid->SetTopRow(1000);
  EXPECT_EQ(Grid->TopRow(), 100 - Grid->VisibleRowCount());
  EXPECT_EQ(Grid->CellRect(2, 99).Bottom, Grid->CellRect(2, 99).Top + 24);
  EXPECT_TRUE(Grid->CellRect(1, 99).IsEmpty());  // scrolled out to the left
}

TEST_F(GridsTest, PaintingDrawsOnlyTheVisibleCells) {
  auto paintedRows = [&](int Rows, int Top) {
    Grid->SetRowCount(Rows);
    Grid->SetTopRow(Top);
    Grid->Drawn.clear();
    System::TOwned<Graphics::TBitmap> bmp(Grid->RenderToBitmap());
    std::set<int> rows;
    for (const auto& cell : Grid->Drawn) rows.insert(cell.second);
    return std::make_pair(Grid->PaintedCellCount(), rows);
  };
  const auto small = paintedRows(10, 1);
  const auto large = paintedRows(100000, 1);
  const auto far = paintedRows(100000, 60000);
  // 8 rows (the fixed one, 6 whole, one cut) of 5 columns (4 whole, one cut), the fixed ones included.
  EXPECT_EQ(small.first, 40);
  EXPECT_EQ(large.first, small.first);
  EXPECT_EQ(far.first, small.first);
  EXPECT_EQ(far.second, (std::set<int>{0, 60000, 60001, 60002, 60003, 60004, 60005, 60006}));
}

TEST_F(GridsTest, ARenderingShowsFixedCellsTheSelectedRowAndHookColours) {
  Grid->SetColCount(4);
  Grid->SetRowCount(6);
  Grid->SetOptions(Grid->Options() + TGridOptions{goRowSelect});
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 6; ++r) Grid->SetCells(c, r, r == 0 ? "Head" + std::to_string(c) : "v" + std::to_string(r));
  Grid->SetRow(2);
  THandlers h;
  Grid->OnGetCellColor = System::MakeEvent<&THandlers::Colour>(&h);
  TestTemp::TTempDir tmp("grid");
  Grid->SaveAsPNG(tmp.File("grid.png"));
  Graphics::TBitmap bmp;
  bmp.LoadFromFile(tmp.File("grid.png"));
  auto at = [&](int ACol, int ARow) {
    // A pixel near the cell's bottom-right corner, away from its text and focus frame.
    const TRect r = Grid->CellRect(ACol, ARow);
    return Graphics::ColorToRGB(bmp.Canvas()->Pixel(r.Right - 3, r.Bottom - 3));
  };
  using Graphics::ColorToRGB;
  EXPECT_EQ(at(0, 0), ColorToRGB(Graphics::clBtnFace));
  EXPECT_EQ(at(0, 3), ColorToRGB(Graphics::clBtnFace));
  for (int c = 1; c < 4; ++c) EXPECT_EQ(at(c, 2), ColorToRGB(Graphics::clHighlight)) << c;
  EXPECT_EQ(at(1, 3), ColorToRGB(Graphics::clWindow));
  EXPECT_EQ(at(3, 4), ColorToRGB(Graphics::clRed));
  // The text of a cell is drawn: some pixel of the cell differs from its background.
  const TRect t = Grid->CellRect(1, 3);
  const Graphics::TColor background = bmp.Canvas()->Pixel(t.Right - 3, t.Bottom - 3);
  bool ink = false;
  for (int x = t.Left; x < t.Right && !ink; ++x)
    for (int y = t.Top; y < t.Bottom && !ink; ++y) ink = bmp.Canvas()->Pixel(x, y) != background;
  EXPECT_TRUE(ink);
  // The grid lines: black between fixed cells, silver between data cells.
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->Pixel(Grid->CellRect(0, 3).Right, t.Top + 3)), ColorToRGB(Graphics::clBlack));
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->Pixel(t.Right, t.Top + 3)), ColorToRGB(Graphics::clSilver));
}

TEST_F(GridsTest, PropertiesArePublishedAndTheGridsRegistered) {
  TypInfo::PPropInfo p = TypInfo::GetPropInfo(Grid, "RowCount");
  ASSERT_NE(p, nullptr);
  TypInfo::SetOrdProp(Grid, p, 12);
  EXPECT_EQ(Grid->RowCount(), 12);
  for (const char* name : {"ColCount", "FixedCols", "FixedRows", "Options", "DefaultRowHeight", "ScrollBars",
                           "OnDrawCell", "OnSelectCell", "OnGetEditText", "OnSetEditText"})
    EXPECT_NE(TypInfo::GetPropInfo(Grid, name), nullptr) << name;
  Register();
  EXPECT_EQ(Classes::PalettePageOf(TStringGrid::StaticClass()), "Additional");
  EXPECT_EQ(Classes::GetClass("TDrawGrid"), TDrawGrid::StaticClass());
}

}  // namespace
