/*
 * Tests the grid from the outside: a form is shown and simulated keys, typing and clicks are sent
 * to it. The fixture builds a 6 x 10 editable grid, Editor gives a column a new cell editor, and
 * Edit fills a cell in row 1 and presses F2 on it. TRecorder collects the texts the grid reports
 * and the senders of clicks, so tests can check events as well as cell contents.
 */
#include "vexalib/platform/XStrGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Mask.h"
#include "vexalib/platform/Spin.h"

namespace {

using namespace vexa;
using namespace vexa::XStrGrid;
using namespace vexa::Controls;
using System::TObject;

// Written holds one "col,row=value" entry per event, such as "2,1=abcdefg"; Clicks holds the
// senders in order.
struct TRecorder {
  std::vector<std::string> Written;
  std::vector<TObject*> Clicks;
  void SetText(TObject*, int32_t ACol, int32_t ARow, const std::string& Value) {
    Written.push_back(std::to_string(ACol) + "," + std::to_string(ARow) + "=" + Value);
  }
  void Click(TObject* Sender) { Clicks.push_back(Sender); }
};

class XStrGridTest : public ::testing::Test {
 protected:
  XStrGridTest() : Form(Forms::TForm::Create(nullptr)) {
    Form->SetBounds(0, 0, 500, 400);
    Grid = TXStringGrid::Create(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(0, 0, 400, 200);
    Grid->SetColCount(6);
    Grid->SetRowCount(10);
    // Without goEditing the grid would open no editor, whatever its columns hold.
    Grid->SetOptions(Grid->Options() + Grids::TGridOptions{Grids::goEditing});
    Grid->OnSetEditText = System::MakeEvent<&TRecorder::SetText>(&Rec);
    Form->Show();
    Grid->SetFocus();
  }

  // The form owns the editor, not the grid or the column, so it survives when the grid is freed.
  template <class T>
  T* Editor(int ACol) {
    T* e = T::Create(Form.get());
    Grid->Column(ACol)->SetEditor(e);
    return e;
  }
  void Key(uint16_t AKey, TShiftState Shift = {}) { SimulateKey(Form.get(), AKey, Shift); }
  // Opens the editor of (ACol, 1) with F2.
  void Edit(int ACol, const std::string& Text) {
    // Set before F2, because the editor starts from the cell's text. Cells set from code do not
    // show up in Rec.Written; the tests count on finding only committed edits there.
    Grid->SetCells(ACol, 1, Text);
    Grid->FocusCell(ACol, 1);
    // A test may have added other controls, and F2 goes to whichever one has the focus.
    Grid->SetFocus();
    Key(VK_F2);
  }

  // Declared before Form, so it is destroyed after it and the event handlers bound to it stay
  // valid while the form goes down.
  TRecorder Rec;
  System::TOwned<Forms::TForm> Form;
  TXStringGrid* Grid;
};

TEST_F(XStrGridTest, ColumnsFollowTheColumnCountAndOnlyColumnsWithAnEditorEdit) {
  EXPECT_EQ(Grid->Columns()->Count(), 6);
  Grid->SetColCount(8);
  EXPECT_EQ(Grid->Columns()->Count(), 8);
  // With 8 columns the valid indexes are 0 to 7.
  EXPECT_THROW(Grid->Column(8), Grids::EInvalidGridOperation);
  Grid->Column(3)->SetWidth(90);
  EXPECT_EQ(Grid->ColWidths(3), 90);
  Grid->SetColCount(4);
  EXPECT_EQ(Grid->Columns()->Count(), 4);
  // No editor: neither F2 nor typing opens one, and Enter presses the default button.
  auto* ok = StdCtrls::TButton::Create(Form.get());
  ok->SetParent(Form.get());
  ok->SetBounds(0, 300, 75, 25);
  // A default button gets the Enter that the focused control does not use, so its click shows that
  // the grid let the key pass.
  ok->SetDefault(true);
  ok->OnClick = System::MakeEvent<&TRecorder::Click>(&Rec);
  Edit(2, "plain");
  SimulateTyping(Form.get(), "x");
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(Grid->Cells(2, 1), "plain");
  Key(VK_RETURN);
  EXPECT_EQ(Rec.Clicks, (std::vector<TObject*>{ok}));
  Rec.Clicks.clear();
  // A plain edit editor.
  auto* ed = Editor<TEditCellEditor>(2);
  // Set after the editor was given to the column but before the edit opens, which is when Prepare
  // copies it to the control.
  ed->SetMaxLength(7);
  Edit(2, "abc");
  ASSERT_TRUE(Grid->EditorMode());
  EXPECT_EQ(Grid->ActiveCellEditor(), ed);
  EXPECT_EQ(Grid->InplaceEditor(), ed->Control());
  EXPECT_EQ(ed->Control()->Parent(), Grid);
  // "abc" plus these seven letters would make ten; the limit of 7 leaves "abcdefg". The single
  // entry in Written shows that the event comes with the commit, not with each key.
  SimulateTyping(Form.get(), "defghij");
  Key(VK_RETURN);
  EXPECT_EQ(Grid->Cells(2, 1), "abcdefg");
  EXPECT_EQ(Rec.Written, (std::vector<std::string>{"2,1=abcdefg"}));
}

TEST_F(XStrGridTest, TheComboEditorKeepsItsKeysUntilItIsClosed) {
  auto* combo = Editor<TComboCellEditor>(1);
  for (const char* s : {"one", "two", "three"}) combo->Items()->Add(s);
  Edit(1, "two");
  auto* box = dynamic_cast<StdCtrls::TComboBox*>(Grid->InplaceEditor());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Style(), StdCtrls::csDropDownList);
  // The cell's text "two" selects the item at index 1, so Down moves to index 2, "three".
  EXPECT_EQ(box->ItemIndex(), 1);
  Key(VK_DOWN);  // the combo's, not the grid's
  EXPECT_EQ(Grid->Row(), 1);
  EXPECT_EQ(box->Text(), "three");
  // Escape first closes the list, then cancels.
  Key(VK_DOWN, {ssAlt});
  EXPECT_TRUE(box->DroppedDown());
  Key(VK_ESCAPE);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_TRUE(Grid->EditorMode());
  // The combo shows "three" by now, but cancelling drops that choice: the cell keeps "two" and no
  // event is recorded.
  Key(VK_ESCAPE);
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(Grid->Cells(1, 1), "two");
  EXPECT_TRUE(Rec.Written.empty());
  // Enter commits the chosen item.
  Key(VK_F2);
  // The reopened editor starts again from the cell's "two", so one step up gives "one".
  Key(VK_UP);
  Key(VK_RETURN);
  EXPECT_EQ(Grid->Cells(1, 1), "one");
  EXPECT_EQ(Rec.Written, (std::vector<std::string>{"1,1=one"}));
}

TEST_F(XStrGridTest, TheMaskEditorRefusesAnIncompleteValue) {
  auto* mask = Editor<TMaskEditCellEditor>(3);
  // Two required digits. A lone "4" leaves the second place blank, so the commit is refused.
  mask->SetEditMask("00;0;_");
  Edit(3, "");
  SimulateTyping(Form.get(), "4");
  // The exception comes out through the simulated key and the editor stays open with the "4" in
  // it, so typing "2" completes "42".
  EXPECT_THROW(Key(VK_RETURN), Mask::EDBEditError);
  EXPECT_TRUE(Grid->EditorMode());
  SimulateTyping(Form.get(), "2");
  Key(VK_RETURN);
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(Grid->Cells(3, 1), "42");
}

TEST_F(XStrGridTest, TheButtonEditorRunsItsClickEventAndTheSpinEditorSteps) {
  auto* button = Editor<TButtonCellEditor>(4);
  button->OnClick = System::MakeEvent<&TRecorder::Click>(&Rec);
  button->SetEditorEnabled(false);
  Edit(4, "file.txt");
  TWinControl* e = Grid->InplaceEditor();
  ASSERT_NE(e, nullptr);
  SimulateTyping(Form.get(), "zz");
  EXPECT_EQ(e->Text(), "file.txt");  // only the button changes it
  // A click at the button (the right end of the cell), then Ctrl+Enter.
  const TRect r = Grid->CellRect(4, 1);
  // Four pixels in from the right edge lies inside the square button. The grid sits at the form's
  // origin, so its cell rectangle can be used as form coordinates.
  SimulateClick(Form.get(), r.Right - 4, r.Top + r.Height() / 2);
  Key(VK_RETURN, {ssCtrl});
  // Both ways of clicking report the cell editor as sender, not the edit inside the cell.
  EXPECT_EQ(Rec.Clicks, (std::vector<TObject*>{button, button}));
  EXPECT_EQ(button->Col(), 4);
  EXPECT_EQ(button->Row(), 1);
  EXPECT_TRUE(Grid->EditorMode());
  Key(VK_ESCAPE);

  auto* spin = Editor<TSpinCellEditor>(5);
  spin->SetMaxValue(10);
  spin->SetIncrement(3);
  Edit(5, "5");
  // From 5 the first step gives 8; the second would give 11 and is held at the maximum of 10. The
  // row stays at 1 because EditorKeepsKey leaves the arrows to the spin edit.
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(Grid->Row(), 1);
  Key(VK_RETURN);
  EXPECT_EQ(Grid->Cells(5, 1), "10");
}

TEST_F(XStrGridTest, AnEditorFreedWhileItEditsLeavesTheGridSound) {
  auto* ed = Editor<TEditCellEditor>(1);
  Grid->Column(2)->SetEditor(ed);  // shared by two columns
  Edit(1, "keep");
  SimulateTyping(Form.get(), "x");
  ASSERT_TRUE(Grid->EditorMode());
  // Freeing the editor cancels the edit, so the typed "x" is lost and "keep" remains. Both columns
  // forget the editor and the focus goes back to the grid.
  ed->Free();
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(Grid->InplaceEditor(), nullptr);
  EXPECT_EQ(Grid->Column(1)->Editor(), nullptr);
  EXPECT_EQ(Grid->Column(2)->Editor(), nullptr);
  EXPECT_EQ(Grid->Cells(1, 1), "keep");
  EXPECT_EQ(Form->ActiveControl(), Grid);
  Key(VK_F2);
  EXPECT_FALSE(Grid->EditorMode());
  // A grid freed before its editor: the editor forgets it.
  auto* ed2 = Editor<TEditCellEditor>(1);
  Edit(1, "v");
  ASSERT_TRUE(Grid->EditorMode());
  // The control is a child of the grid and goes with it, while the editor belongs to the form and
  // lives on with both pointers cleared.
  Grid->Free();
  EXPECT_EQ(ed2->Grid(), nullptr);
  EXPECT_EQ(ed2->Control(), nullptr);
}

TEST_F(XStrGridTest, ColumnColourAndAlignmentShowInTheRendering) {
  Grid->Column(2)->SetColor(Graphics::clLime);
  Grid->Column(3)->SetAlignment(StdCtrls::taRightJustify);
  Grid->SetCells(3, 2, "7");
  Grid->SetCells(3, 0, "7");
  System::TOwned<Graphics::TBitmap> bmp(Grid->RenderToBitmap());
  const TRect lime = Grid->CellRect(2, 3);
  // A point 3 pixels in from the corner of an empty cell misses the grid lines and shows plain
  // background.
  EXPECT_EQ(Graphics::ColorToRGB(bmp->Canvas()->Pixel(lime.Left + 3, lime.Top + 3)), Graphics::clLime);
  // The header keeps the fixed colour.
  const TRect head = Grid->CellRect(2, 0);
  EXPECT_EQ(Graphics::ColorToRGB(bmp->Canvas()->Pixel(head.Left + 3, head.Bottom - 3)),
            Graphics::ColorToRGB(Graphics::clBtnFace));
  // Where the ink of a cell's text lies: the right half for the data cell, the left half
  // for the header (headers are not aligned by the column).
  auto inkHalf = [&](int ARow) {
    const TRect r = Grid->CellRect(3, ARow);
    const Graphics::TColor bg = bmp->Canvas()->Pixel(r.Left + 1, r.Bottom - 2);
    int left = 0, right = 0;
    for (int x = r.Left + 2; x < r.Right - 2; ++x)
      for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
        if (bmp->Canvas()->Pixel(x, y) != bg) (x < (r.Left + r.Right) / 2 ? left : right)++;
    return right > 0 && left == 0 ? 'R' : left > 0 && right == 0 ? 'L' : '?';
  };
  EXPECT_EQ(inkHalf(2), 'R');
  EXPECT_EQ(inkHalf(0), 'L');
  // The editor of the column places its text alike.
  Editor<TEditCellEditor>(3);
  // EditorFor copies the column's alignment to the edit, so it must have been set before this
  // opens the editor.
  Edit(3, "7");
  auto* edit = dynamic_cast<StdCtrls::TCustomEdit*>(Grid->InplaceEditor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Alignment(), StdCtrls::taRightJustify);
}

}  // namespace
