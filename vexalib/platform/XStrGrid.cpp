/*
 * Connects a string grid to reusable editing controls. EditorFor looks up the column's cell editor
 * and calls Attach, which makes the control through CreateControl if there is none yet, moves it
 * to the grid, records the cell and runs Prepare to copy the editor's current settings into it.
 * Grid, columns and editors refer to each other by plain pointers, so the grid and the editors
 * register for free notifications and clear those pointers in Notification. The list of column
 * items follows the grid's column count through SizeChanged.
 */
#include "vexalib/platform/XStrGrid.h"

#include <algorithm>

#include "vexalib/platform/Mask.h"
#include "vexalib/platform/Spin.h"

using namespace vexa::System;
using namespace vexa::Controls;

namespace vexa::XStrGrid {

namespace {

// The edit of TButtonCellEditor: the text, and a square "..." button at its right end.
class TCellButtonEdit : public StdCtrls::TCustomEdit {
  VX_CLASS(TCellButtonEdit, StdCtrls::TCustomEdit);

 public:
  // Back pointer set by TButtonCellEditor::CreateControl. That editor owns this edit, so the
  // pointer does not outlive it.
  TButtonCellEditor* Editor = nullptr;

  // Worked out from the current size on every call, so layout, hit test and painting agree. An
  // edit of 100 x 20 gives a button from x = 80 to 100; one of 10 x 20 is all button.
  Graphics::TRect ButtonRect() const {
    const int32_t side = std::min(Height(), Width());
    return Graphics::Rect(Width() - side, 0, Width(), Height());
  }

 protected:
  using TCustomEdit::TCustomEdit;

  void Resized() override {
    const Graphics::TRect b = ButtonRect();
    // The text stops 2 pixels before the button, at x = 78 for an edit of 100 x 20. The max keeps
    // the width from going negative when the button fills the edit.
    SetEditRect(Graphics::Rect(0, 0, std::max(0, b.Left - 2), Height()));
    inherited::Resized();
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
    if (Button == mbLeft && ButtonRect().Contains(Graphics::Point(X, Y))) {
      // The press ends here: the inherited edit does not see it, so it cannot move the caret or
      // start a selection.
      if (Editor) Editor->Click();
      return;
    }
    inherited::MouseDown(Button, Shift, X, Y);
  }
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    if (Key == VK_RETURN && Shift.Contains(ssCtrl)) {
      if (Editor) Editor->Click();
      // A zero Key marks the keystroke as used, so Ctrl+Enter is not also taken as the Enter that
      // commits the cell.
      Key = 0;
      return;
    }
    inherited::KeyDown(Key, Shift);
  }
  void Paint(TCanvas& ACanvas) override {
    // The inherited painting comes first, so that the button is drawn over it.
    inherited::Paint(ACanvas);
    Graphics::TRect b = ButtonRect();
    ACanvas.Brush()->SetStyle(Graphics::bsSolid);
    ACanvas.Brush()->SetColor(Graphics::clBtnFace);
    ACanvas.FillRect(b);
    StdCtrls::DrawRaisedEdge(ACanvas, b);
    ACanvas.Brush()->SetStyle(Graphics::bsClear);
    ACanvas.Font()->SetColor(Graphics::clBtnText);
    ACanvas.DrawText("...", b, Graphics::DT_CENTER | Graphics::DT_VCENTER | Graphics::DT_SINGLELINE);
  }
};

// The edits borrowed by a cell show no border and keep the cell's size.
template <class T>
T* MakeCellEdit(Classes::TComponent* AOwner) {
  T* e = T::Create(AOwner);
  e->SetBorderStyle(Forms::bsNone);
  e->SetAutoSize(false);
  e->SetVisible(false);
  return e;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TCellEditor

void TCellEditor::BeforeDestruction() {
  FControl = nullptr;  // freed with the editor's components
  inherited::BeforeDestruction();
}

// One control serves every cell that uses this editor, so it can be in only one cell at a time.
// Notification nulls FControl when the control is freed, and the next call then makes a new one.
TWinControl* TCellEditor::Attach(TXStringGrid* AGrid, int32_t ACol, int32_t ARow) {
  if (!FControl) {
    FControl = CreateControl();
    FControl->SetVisible(false);
  }
  // The free notification moves along with the editor from one grid to the next; repeated edits in
  // the same grid leave it alone.
  if (FGrid != AGrid) {
    if (FGrid) FGrid->RemoveFreeNotification(this);
    FGrid = AGrid;
    if (AGrid) AGrid->FreeNotification(this);
  }
  FControl->SetParent(AGrid);
  FCol = ACol;
  FRow = ARow;
  // Runs on every call, so a setting changed on the editor takes effect at the next edit, not in
  // one already open.
  Prepare(FControl);
  return FControl;
}

void TCellEditor::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove) {
    if (AComponent == FControl) FControl = nullptr;
    if (AComponent == FGrid) {
      FGrid = nullptr;
      FCol = FRow = -1;
    }
  }
  inherited::Notification(AComponent, Operation);
}

TWinControl* TEditCellEditor::CreateControl() { return MakeCellEdit<StdCtrls::TEdit>(this); }

// The cast relies on Attach passing the control that CreateControl made. A subclass that makes
// another type of control must override Prepare too.
void TEditCellEditor::Prepare(TWinControl* AControl) {
  static_cast<StdCtrls::TEdit*>(AControl)->SetMaxLength(FMaxLength);
}

TWinControl* TMaskEditCellEditor::CreateControl() { return MakeCellEdit<Mask::TMaskEdit>(this); }

void TMaskEditCellEditor::Prepare(TWinControl* AControl) {
  static_cast<Mask::TMaskEdit*>(AControl)->SetEditMask(FEditMask);
}

TComboCellEditor::TComboCellEditor(Classes::TComponent* AOwner)
    : TCellEditor(AOwner), FItems(Classes::TStringList::Create()) {}

TComboCellEditor::~TComboCellEditor() = default;

void TComboCellEditor::SetItems(Classes::TStrings* Value) {
  // Null, or the editor's own list, leaves the items as they are.
  if (Value && Value != FItems.get()) FItems->Assign(*Value);
}

TWinControl* TComboCellEditor::CreateControl() { return StdCtrls::TComboBox::Create(this); }

void TComboCellEditor::Prepare(TWinControl* AControl) {
  auto* combo = static_cast<StdCtrls::TComboBox*>(AControl);
  combo->SetStyle(FStyle);
  combo->SetDropDownCount(FDropDownCount);
  combo->Items()->Assign(*FItems);
}

TWinControl* TButtonCellEditor::CreateControl() {
  auto* e = MakeCellEdit<TCellButtonEdit>(this);
  e->Editor = this;
  return e;
}

void TButtonCellEditor::Prepare(TWinControl* AControl) {
  // Read-only stops typing only: the button and Ctrl+Enter are handled before the inherited edit
  // code and still work.
  static_cast<TCellButtonEdit*>(AControl)->SetReadOnly(!FEditorEnabled);
}

TWinControl* TSpinCellEditor::CreateControl() { return MakeCellEdit<Spin::TSpinEdit>(this); }

void TSpinCellEditor::Prepare(TWinControl* AControl) {
  auto* spin = static_cast<Spin::TSpinEdit*>(AControl);
  spin->SetMinValue(FMinValue);
  spin->SetMaxValue(FMaxValue);
  spin->SetIncrement(FIncrement);
}

// ---------------------------------------------------------------------------------------
// Columns

int32_t TXStringColumnItem::Width() const { return FColumns->Grid()->ColWidths(FIndex); }

// The item stores no width of its own, so it cannot disagree with the grid.
void TXStringColumnItem::SetWidth(int32_t Value) { FColumns->Grid()->SetColWidths(FIndex, Value); }

// Repaints the cells, but an edit that is already open keeps the alignment it got in EditorFor.
void TXStringColumnItem::SetAlignment(StdCtrls::TAlignment Value) {
  FAlignment = Value;
  FColumns->Grid()->Invalidate();
}

void TXStringColumnItem::SetColor(Graphics::TColor Value) {
  FColor = Value;
  FColumns->Grid()->Invalidate();
}

void TXStringColumnItem::SetEditor(TCellEditor* Value) {
  if (Value == FEditor) return;
  TXStringGrid* grid = FColumns->Grid();
  // Compares editors, not columns: if columns 1 and 2 share an editor, replacing it in column 2
  // also cancels an edit open in column 1.
  if (FEditor && FEditor == grid->FActiveCellEditor) grid->CancelEditor();
  FEditor = Value;
  if (Value) Value->FreeNotification(grid);
}

TXStringColumns::~TXStringColumns() = default;

TXStringColumnItem* TXStringColumns::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw Grids::EInvalidGridOperation("Grid index out of range");
  return FItems[static_cast<std::size_t>(Index)].get();
}

// Adds and removes at the end only, so an item's FIndex stays equal to its position. Going from 6
// columns to 4 and back to 6 gives columns 4 and 5 new items with default settings.
void TXStringColumns::SetCount(int32_t Value) {
  while (Count() > Value) FItems.pop_back();
  while (Count() < Value) FItems.emplace_back(TXStringColumnItem::Create(this, Count()));
}

// Goes through all items because several columns may share the editor. It clears the field
// directly, as SetEditor could try to cancel the edit again.
void TXStringColumns::EditorRemoved(TCellEditor* AEditor) {
  for (auto& item : FItems)
    if (item->FEditor == AEditor) item->FEditor = nullptr;
}

// ---------------------------------------------------------------------------------------
// TXStringGrid

TXStringGrid::TXStringGrid(Classes::TComponent* AOwner)
    : TStringGrid(AOwner), FColumns(TXStringColumns::Create(this)) {
  // While the base constructor runs, virtual calls do not reach this class's SizeChanged, so the
  // first items are made here.
  FColumns->SetCount(ColCount());
}

void TXStringGrid::SizeChanged(int32_t OldColCount, int32_t OldRowCount) {
  // Done before the inherited call, so that code run by it already finds an item for each column.
  FColumns->SetCount(ColCount());
  inherited::SizeChanged(OldColCount, OldRowCount);
}

TWinControl* TXStringGrid::EditorFor(int32_t ACol, int32_t ARow) {
  // Cleared first, so that the early returns leave no editor from a previous edit behind.
  FActiveCellEditor = nullptr;
  if (ACol < 0 || ACol >= FColumns->Count()) return nullptr;
  TCellEditor* editor = Column(ACol)->Editor();
  if (!editor) return nullptr;
  FActiveCellEditor = editor;
  TWinControl* control = editor->Attach(this, ACol, ARow);
  // An edit places its text as the column places the cell's.
  if (auto* edit = dynamic_cast<StdCtrls::TCustomEdit*>(control)) edit->SetAlignment(Column(ACol)->Alignment());
  return control;
}

bool TXStringGrid::EditorKeepsKey(TWinControl* AEditor, uint16_t Key, TShiftState Shift) {
  // Up and Down step the number; without this they would be left to the inherited rule for grid
  // keys.
  if (Is<Spin::TSpinEdit>(AEditor) && (Key == VK_UP || Key == VK_DOWN)) return true;
  return inherited::EditorKeepsKey(AEditor, Key, Shift);
}

void TXStringGrid::GetCellColor(int32_t ACol, int32_t ARow, Grids::TGridDrawState AState, Graphics::TBrush* ABrush,
                                Graphics::TFont* AFont) {
  // Fixed and selected cells keep the grid's own colours. The column's colour is set before the
  // inherited call, which therefore has the last word.
  if (!AState.Contains(Grids::gdFixed) && !AState.Contains(Grids::gdSelected) && ACol < FColumns->Count()) {
    const Graphics::TColor c = Column(ACol)->Color();
    if (c != Graphics::clNone) ABrush->SetColor(c);
  }
  inherited::GetCellColor(ACol, ARow, AState, ABrush, AFont);
}

StdCtrls::TAlignment TXStringGrid::CellAlignment(int32_t ACol, int32_t ARow) {
  // Only header rows are forced to the left. A fixed column below them still follows its column
  // item.
  if (ARow < FixedRows() || ACol >= FColumns->Count()) return StdCtrls::taLeftJustify;
  return Column(ACol)->Alignment();
}

void TXStringGrid::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove) {
    if (auto* editor = dynamic_cast<TCellEditor*>(AComponent)) {
      if (editor == FActiveCellEditor) {
        // FActiveCellEditor can still be set after an edit has ended, so the mode is checked
        // before cancelling.
        if (EditorMode()) {
          // The editor is being destroyed. An exception leaving here would skip the lines below
          // and leave the grid and its columns pointing at a freed editor.
          try {
            CancelEditor();
          } catch (...) {
          }
        }
        FActiveCellEditor = nullptr;
      }
      FColumns->EditorRemoved(editor);
    }
  }
  inherited::Notification(AComponent, Operation);
}

void TXStringGrid::DeclareProps(TypInfo::TPropDecl<TXStringGrid>& p) {
  p.Prop<&Grids::TCustomGrid::OnGetCellColor>("OnGetCellColor");
}

void Register() {
  Classes::RegisterComponents(
      "XStringGrid", {TXStringGrid::StaticClass(), TEditCellEditor::StaticClass(), TMaskEditCellEditor::StaticClass(),
                      TComboCellEditor::StaticClass(), TButtonCellEditor::StaticClass(),
                      TSpinCellEditor::StaticClass()});
}

}  // namespace vexa::XStrGrid
