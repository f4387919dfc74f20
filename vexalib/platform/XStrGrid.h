// XStrGrid: the extended string grid. TXStringGrid is a string grid with one column item
// per column (its width, alignment, colour and in-place editor) and cell editors: a cell
// editor is a component (usually owned by the form) that makes one editing control and
// lends it to the cell being edited. Only columns with an editor can be edited.
//
// Editors: TEditCellEditor (a plain edit), TMaskEditCellEditor (an edit with EditMask),
// TComboCellEditor (a combo box, by default a drop-down list, with Items), TButtonCellEditor
// (an edit with a "..." button at its right end: a click on it, or Ctrl+Enter, runs
// OnClick with the editor as Sender) and TSpinCellEditor (a whole number with up and down
// buttons; Up and Down step it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Grids.h"
#include "vexalib/platform/Lists.h"

namespace vexa::XStrGrid {

class TXStringGrid;

// ---------------------------------------------------------------------------------------
// Cell editors

class TCellEditor : public Classes::TComponent {
  VX_CLASS(TCellEditor, Classes::TComponent);

 public:
  void BeforeDestruction() override;
  // The control, made on first use, its parent AGrid, set up for (ACol, ARow).
  Controls::TWinControl* Attach(TXStringGrid* AGrid, int32_t ACol, int32_t ARow);
  // The control, or null before the first edit.
  Controls::TWinControl* Control() const noexcept { return FControl; }
  // The grid and cell of the last edit.
  TXStringGrid* Grid() const noexcept { return FGrid; }
  int32_t Col() const noexcept { return FCol; }
  int32_t Row() const noexcept { return FRow; }

 protected:
  explicit TCellEditor(Classes::TComponent* AOwner) : TComponent(AOwner) {}
  // Makes the control (owned by the editor).
  virtual Controls::TWinControl* CreateControl() = 0;
  // Gives the control the editor's settings before each edit.
  virtual void Prepare(Controls::TWinControl* AControl) { (void)AControl; }
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  Controls::TWinControl* FControl = nullptr;
  TXStringGrid* FGrid = nullptr;
  int32_t FCol = -1;
  int32_t FRow = -1;
};

class TEditCellEditor : public TCellEditor {
  VX_CLASS(TEditCellEditor, TCellEditor);

 public:
  int32_t MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(int32_t Value) { FMaxLength = Value; }

  static void DeclareProps(TypInfo::TPropDecl<TEditCellEditor>& p) {
    p.Prop<&TEditCellEditor::MaxLength, &TEditCellEditor::SetMaxLength>("MaxLength");
  }

 protected:
  using TCellEditor::TCellEditor;
  Controls::TWinControl* CreateControl() override;
  void Prepare(Controls::TWinControl* AControl) override;

 private:
  int32_t FMaxLength = 0;
};

class TMaskEditCellEditor : public TCellEditor {
  VX_CLASS(TMaskEditCellEditor, TCellEditor);

 public:
  const std::string& EditMask() const noexcept { return FEditMask; }
  void SetEditMask(const std::string& Value) { FEditMask = Value; }

  static void DeclareProps(TypInfo::TPropDecl<TMaskEditCellEditor>& p) {
    p.Prop<&TMaskEditCellEditor::EditMask, &TMaskEditCellEditor::SetEditMask>("EditMask");
  }

 protected:
  using TCellEditor::TCellEditor;
  Controls::TWinControl* CreateControl() override;
  void Prepare(Controls::TWinControl* AControl) override;

 private:
  std::string FEditMask;
};

class TComboCellEditor : public TCellEditor {
  VX_CLASS(TComboCellEditor, TCellEditor);

 public:
  ~TComboCellEditor() override;
  StdCtrls::TComboBoxStyle Style() const noexcept { return FStyle; }
  void SetStyle(StdCtrls::TComboBoxStyle Value) { FStyle = Value; }
  Classes::TStrings* Items() const noexcept { return FItems.get(); }
  // Copies the items of Value.
  void SetItems(Classes::TStrings* Value);
  int32_t DropDownCount() const noexcept { return FDropDownCount; }
  void SetDropDownCount(int32_t Value) { FDropDownCount = Value; }

  static void DeclareProps(TypInfo::TPropDecl<TComboCellEditor>& p) {
    p.Prop<&TComboCellEditor::DropDownCount, &TComboCellEditor::SetDropDownCount>("DropDownCount");
    p.Prop<&TComboCellEditor::Items, &TComboCellEditor::SetItems>("Items");
    p.Prop<&TComboCellEditor::Style, &TComboCellEditor::SetStyle>("Style");
  }

 protected:
  explicit TComboCellEditor(Classes::TComponent* AOwner);
  Controls::TWinControl* CreateControl() override;
  void Prepare(Controls::TWinControl* AControl) override;

 private:
  std::unique_ptr<Classes::TStringList, System::TFreeDeleter> FItems;
  StdCtrls::TComboBoxStyle FStyle = StdCtrls::csDropDownList;
  int32_t FDropDownCount = 8;
};

class TButtonCellEditor : public TCellEditor {
  VX_CLASS(TButtonCellEditor, TCellEditor);

 public:
  // The typed text may be changed (else only OnClick changes it).
  bool EditorEnabled() const noexcept { return FEditorEnabled; }
  void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }
  // Runs OnClick (Sender: the editor).
  void Click() { OnClick(this); }

  System::TNotifyEvent OnClick;

  static void DeclareProps(TypInfo::TPropDecl<TButtonCellEditor>& p) {
    p.Prop<&TButtonCellEditor::EditorEnabled, &TButtonCellEditor::SetEditorEnabled>("EditorEnabled");
    p.Prop<&TButtonCellEditor::OnClick>("OnClick");
  }

 protected:
  using TCellEditor::TCellEditor;
  Controls::TWinControl* CreateControl() override;
  void Prepare(Controls::TWinControl* AControl) override;

 private:
  bool FEditorEnabled = true;
};

class TSpinCellEditor : public TCellEditor {
  VX_CLASS(TSpinCellEditor, TCellEditor);

 public:
  int32_t MinValue() const noexcept { return FMinValue; }
  void SetMinValue(int32_t Value) { FMinValue = Value; }
  int32_t MaxValue() const noexcept { return FMaxValue; }
  void SetMaxValue(int32_t Value) { FMaxValue = Value; }
  int32_t Increment() const noexcept { return FIncrement; }
  void SetIncrement(int32_t Value) { FIncrement = Value; }

  static void DeclareProps(TypInfo::TPropDecl<TSpinCellEditor>& p) {
    p.Prop<&TSpinCellEditor::Increment, &TSpinCellEditor::SetIncrement>("Increment");
    p.Prop<&TSpinCellEditor::MaxValue, &TSpinCellEditor::SetMaxValue>("MaxValue");
    p.Prop<&TSpinCellEditor::MinValue, &TSpinCellEditor::SetMinValue>("MinValue");
  }

 protected:
  using TCellEditor::TCellEditor;
  Controls::TWinControl* CreateControl() override;
  void Prepare(Controls::TWinControl* AControl) override;

 private:
  int32_t FMinValue = 0;
  int32_t FMaxValue = 0;
  int32_t FIncrement = 1;
};

// ---------------------------------------------------------------------------------------
// Columns

class TXStringColumns;

class TXStringColumnItem : public Classes::TPersistent {
  VX_CLASS(TXStringColumnItem, Classes::TPersistent);

 public:
  TXStringColumnItem(TXStringColumns* AColumns, int32_t AIndex) : FColumns(AColumns), FIndex(AIndex) {}
  int32_t Index() const noexcept { return FIndex; }
  // The grid's ColWidths of this column.
  int32_t Width() const;
  void SetWidth(int32_t Value);
  StdCtrls::TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(StdCtrls::TAlignment Value);
  // The background of the column's data cells; clNone: the grid's colour.
  Graphics::TColor Color() const noexcept { return FColor; }
  void SetColor(Graphics::TColor Value);
  // The in-place editor of the column's cells, or null (not editable).
  TCellEditor* Editor() const noexcept { return FEditor; }
  void SetEditor(TCellEditor* Value);

 private:
  friend class TXStringColumns;
  TXStringColumns* FColumns;
  int32_t FIndex;
  StdCtrls::TAlignment FAlignment = StdCtrls::taLeftJustify;
  Graphics::TColor FColor = Graphics::clNone;
  TCellEditor* FEditor = nullptr;
};

// One item per column of the grid: it grows and shrinks with ColCount.
class TXStringColumns : public Classes::TPersistent {
  VX_CLASS(TXStringColumns, Classes::TPersistent);

 public:
  explicit TXStringColumns(TXStringGrid* AGrid) : FGrid(AGrid) {}
  ~TXStringColumns() override;
  TXStringGrid* Grid() const noexcept { return FGrid; }
  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  // Raises EInvalidGridOperation "Grid index out of range" outside 0..Count - 1.
  TXStringColumnItem* Items(int32_t Index) const;

 private:
  friend class TXStringGrid;
  void SetCount(int32_t Value);
  // Forgets an editor that is going away.
  void EditorRemoved(TCellEditor* AEditor);
  TXStringGrid* FGrid;
  std::vector<std::unique_ptr<TXStringColumnItem, System::TFreeDeleter>> FItems;
};

// ---------------------------------------------------------------------------------------
// The grid

class TXStringGrid : public Grids::TStringGrid {
  VX_CLASS(TXStringGrid, Grids::TStringGrid);

 public:
  TXStringColumns* Columns() const noexcept { return FColumns.get(); }
  TXStringColumnItem* Column(int32_t ACol) const { return FColumns->Items(ACol); }
  // The editor of the current edit, or null.
  TCellEditor* ActiveCellEditor() const noexcept { return FActiveCellEditor; }

  static void DeclareProps(TypInfo::TPropDecl<TXStringGrid>& p);

 protected:
  explicit TXStringGrid(Classes::TComponent* AOwner);
  void SizeChanged(int32_t OldColCount, int32_t OldRowCount) override;
  Controls::TWinControl* EditorFor(int32_t ACol, int32_t ARow) override;
  void GetCellColor(int32_t ACol, int32_t ARow, Grids::TGridDrawState AState, Graphics::TBrush* ABrush,
                    Graphics::TFont* AFont) override;
  StdCtrls::TAlignment CellAlignment(int32_t ACol, int32_t ARow) override;
  bool EditorKeepsKey(Controls::TWinControl* AEditor, uint16_t Key, Controls::TShiftState Shift) override;
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  friend class TXStringColumnItem;
  std::unique_ptr<TXStringColumns, System::TFreeDeleter> FColumns;
  TCellEditor* FActiveCellEditor = nullptr;
};

// Registers TXStringGrid and the cell editors on the palette page "XStringGrid".
void Register();

}  // namespace vexa::XStrGrid
