// VXStringGrid: the object browse grid. TVXStringGrid shows the children of one TVXObj
// (the browsed object) as rows and the browse fields of each child as columns; it edits
// field values in place, adds, inserts and deletes children, selects rows, sorts by a
// column and opens the object's local menu (VXObjAct).
//
// The grid is a user of the browsed object: it registers with it and keeps its rows,
// cells, headers and current row in step with the object's notifications. It holds no data
// beyond the cell texts it last wrote; row r shows BrowseChilds()->GetChild(r).
//
// Refreshes are coalesced: while the update lock is held (also during SetObj and while the
// object is change-locked, between ncChangeLocked and ncChangeUnlocked) changes only mark
// the grid modified, and the rebuild runs once at the last unlock. The cell of the edit in
// progress (LastEdit) is never rewritten by a refresh. Editors are made once per record
// kind and field, owned by the grid's form; a grid whose owner is not a form has none.
//
// Edits: the in-place editor's text is written to the field (stored or user value) inside
// a change lock of the edited object, which then counts a change, so its users get one
// update and its file is marked modified; the main window then gets WM_VXOBJNOTIFY with
// ncObjChanged twice (edited object, browsed object). Messages to the main window go to
// Forms::MainForm() through the platform's dispatch and are dropped without one.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vexalib/objects/VXObju.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/XStrGrid.h"

namespace vexa::VXStringGrid {

using VXObju::TVXObj;
using VXObju::TVXObjField;
using VXRecTyp::TVXBrowseMode;

// Errors of the grid.
VX_EXCEPTION(EVXStringGrid, System::Exception);

// The query the application sends to a grid (any object): answers 3 when a child is
// selected, plus 4 when the clipboard holds objects.
constexpr uint32_t ncGridClipboardQuery = 5451;
// System commands of a press on the top-left cell (move the window) and outside all cells
// (resize it from the bottom-right corner).
constexpr uint32_t scDragMove = 0xF012;
constexpr uint32_t scSizeBottomRight = 0xF008;

class TVXStringGrid;

// Row-to-child map: entry r is the child of grid row r; one empty entry per header row,
// then the visible children in object order.
class TBrowseChilds : public System::TObject {
  VX_CLASS(TBrowseChilds, System::TObject);

 public:
  void Clear() noexcept { FItems.clear(); }
  void Add(TVXObj* Child) { FItems.push_back(Child); }
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  // The child of row r, or none when r is not below the count.
  TVXObj* GetChild(int r) const noexcept {
    return r >= 0 && r < Count() ? FItems[static_cast<std::size_t>(r)] : nullptr;
  }
  // The row of Child, or -1.
  int IndexOf(const TVXObj* Child) const noexcept;

 protected:
  TBrowseChilds() = default;

 private:
  std::vector<TVXObj*> FItems;
};

// One cached in-place editor: made for one record kind and field index.
class TCellEditorItem : public System::TObject {
  VX_CLASS(TCellEditorItem, System::TObject);

 public:
  XStrGrid::TCellEditor* Editor() const noexcept { return FEditor; }
  VXRecTyp::TVXRecID RecID() const noexcept { return FRecID; }
  int FieldIndex() const noexcept { return FFieldIndex; }

 protected:
  // Asks field AFieldIndex's descriptor of AObj for an editor owned by AForm. Raises
  // "TCellEditorItem.Create AForm nil" / "... AObj nil".
  TCellEditorItem(Forms::TForm* AForm, TVXObj* AObj, int AFieldIndex);

 private:
  XStrGrid::TCellEditor* FEditor = nullptr;
  VXRecTyp::TVXRecID FRecID = 0;
  int FFieldIndex = -1;
};

// The editor cache of one grid; the editors belong to the form.
class TCellEditors : public System::TObject {
  VX_CLASS(TCellEditors, System::TObject);

 public:
  Forms::TForm* Form() const noexcept { return FForm; }
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TCellEditorItem* Items(int i) const { return FItems.at(static_cast<std::size_t>(i)).get(); }
  // The item of Obj's record ID and AFieldIndex, made by AddCellEditor when missing.
  TCellEditorItem* Get(TVXObj* Obj, int AFieldIndex);
  TCellEditorItem* AddCellEditor(TVXObj* Obj, int AFieldIndex);
  // Forgets the items of an editor that is going away.
  void Remove(const Classes::TComponent* Editor) noexcept;

 protected:
  // Raises "TCellEditors.Create AForm nil" without a form.
  explicit TCellEditors(Forms::TForm* AForm);

 private:
  Forms::TForm* FForm;
  std::vector<System::TOwned<TCellEditorItem>> FItems;
};

// The edit in progress: idle (no field) or started (field recorded).
class TLastEdit : public System::TObject {
  VX_CLASS(TLastEdit, System::TObject);

 public:
  // Maps the cell to a field; on success records it with its object, cell and text.
  bool Start(int ACol, int ARow, const std::string& AText);
  // Writes AText to the recorded field (EVXStringGrid "SetEditText - dif row/col from
  // GetEditText" for another cell) and returns to idle.
  void Stop(int ACol, int ARow, const std::string& AText);
  bool Started() const noexcept { return FField != nullptr; }
  void Clear() noexcept;
  int Col() const noexcept { return FCol; }
  int Row() const noexcept { return FRow; }
  TVXObjField* Field() const noexcept { return FField; }
  TVXObj* Obj() const noexcept { return FObj; }
  const std::string& Text() const noexcept { return FText; }

 protected:
  explicit TLastEdit(TVXStringGrid* AGrid) : FGrid(AGrid) {}

 private:
  TVXStringGrid* FGrid;
  int FCol = -1;
  int FRow = -1;
  TVXObjField* FField = nullptr;
  TVXObj* FObj = nullptr;
  std::string FText;
};

// The grid constructed last; cleared when it is destroyed.
extern TVXStringGrid* CurVXStringGrid;

class TVXStringGrid : public XStrGrid::TXStringGrid {
  VX_CLASS(TVXStringGrid, XStrGrid::TXStringGrid);

 public:
  void AfterConstruction() override;
  void BeforeDestruction() override;

  Menus::TPopupMenu* LocalMenu() const noexcept { return FLocalMenu; }
  Menus::TPopupMenu* NewRecMenu() const noexcept { return FNewRecMenu; }
  TVXObj* Obj() const noexcept { return FObj; }
  TLastEdit* LastEdit() const noexcept { return FLastEdit.get(); }

  void SetObj(TVXObj* AObj);
  TVXObj* GetCurChild() const noexcept { return FCurChild; }
  void SetCurChild(TVXObj* Child);
  // Directly: the object's active child; otherwise only when a visible child has the
  // active index. Then the current row follows the current child.
  void UpdateCurChildFromObj(bool Direct);

  void UpdateGrid();
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool Value);
  void UpdateLock() noexcept { ++FUpdateLockCount; }
  void UpdateUnlock();
  int UpdateLockCount() const noexcept { return FUpdateLockCount; }
  // No rows, no current child, the fewest columns.
  void Clear();

  void UpdateColHeaders(VXObjDes::TVXObjDesc* Desc, bool& WidthsChanged);
  void CheckAutoSizeForm();
  void CaptionUpdate();

  TVXBrowseMode BrowseMode() const noexcept { return FBrowseMode; }
  void SetBrowseMode(TVXBrowseMode Value);
  void UpdateBrowseMode();
  bool AllDetails() const noexcept { return FAllDetails; }
  void SetAllDetails(bool Value);
  bool InternalValuesEnabled() const noexcept { return FInternalValuesEnabled; }
  void SetInternalValuesEnabled(bool Value);
  bool GetEditEnabled() const noexcept;
  void SetEditEnabled(bool Value);
  bool GetAlwaysShowEditor() const noexcept;
  void SetAlwaysShowEditor(bool Value);
  bool AutoSizeBrowseCols() const noexcept { return FAutoSizeBrowseCols; }
  void SetAutoSizeBrowseCols(bool Value);
  bool AutoSizeForm() const noexcept { return FAutoSizeForm; }
  void SetAutoSizeForm(bool Value);
  bool ColumnSortEnabled() const noexcept { return FColumnSort; }
  void SetColumnSortEnabled(bool Value) noexcept { FColumnSort = Value; }
  bool FocusSelectedEnabled() const noexcept { return FFocusSelected; }
  void SetFocusSelectedEnabled(bool Value) noexcept { FFocusSelected = Value; }
  bool MixedKinds() const noexcept { return FMixedKinds; }
  VXRecTyp::TVXRecID HeaderRecID() const noexcept { return FHeaderRecID; }
  // How many times the rows were rebuilt from the object.
  int RebuildCount() const noexcept { return FRebuildCount; }

  // The field of a data cell.
  bool CellToField(int ACol, int ARow, TVXObjField*& Field);
  void UpdateActiveField(int ACol);

  // Adds a child (Insert: at the object's active child).
  void NewRec(bool Insert);
  // Adds the N-th kind that may be added in the browser.
  void AddNewRec(int N);
  // Opens the current child: 2 when there is none or it may not be opened.
  int EditRec();
  void DelRec();
  bool HandleCommand(uint16_t Command);
  void MenuItemClick(System::TObject* Sender);

  void EditRecBtnClick(System::TObject* Sender);
  void NewRecBtnClick(System::TObject* Sender);
  void DelRecBtnClick(System::TObject* Sender);
  void AllDetailsCheckBoxClick(System::TObject* Sender);
  void InternalValuesCheckBoxClick(System::TObject* Sender);

  TCellEditors* GetCellEditors();
  TBrowseChilds* GetBrowseChilds();
  [[noreturn]] void SetResult(const std::string& Message) const;

  // The form the grid sits on (its parent form), or none.
  Forms::TForm* ParentForm() const noexcept;

  void GridGetEditText(System::TObject* Sender, int32_t ACol, int32_t ARow, std::string& Value);
  void GridSetEditText(System::TObject* Sender, int32_t ACol, int32_t ARow, const std::string& Value);

  // Row selection: the rows' children carry ofSelected; a range changes inside one change
  // lock of the object.
  void SetSelected(int32_t ACol, int32_t ARow, bool Value) override;
  void SetSelectedRows(int32_t ACol, int32_t AFirst, int32_t ALast, bool Value) override;

  void Dispatch(Messages::TMessage& Msg) override;
  void SetParent(Controls::TWinControl* AParent) override;

 protected:
  explicit TVXStringGrid(Classes::TComponent* AOwner);

  Grids::TGridDrawState GetDrawState(int32_t ACol, int32_t ARow) override;
  void GetCellColor(int32_t ACol, int32_t ARow, Grids::TGridDrawState AState, Graphics::TBrush* ABrush,
                    Graphics::TFont* AFont) override;
  bool SelectCell(int32_t ACol, int32_t ARow) override;
  void EditCanceled(int32_t ACol, int32_t ARow) override;
  void KeyDown(uint16_t& Key, Controls::TShiftState Shift) override;
  void MouseDown(Controls::TMouseButton Button, Controls::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(Controls::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(Controls::TMouseButton Button, Controls::TShiftState Shift, int32_t X, int32_t Y) override;
  void DoEnter() override;
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  friend class TLastEdit;
  void ObjNotify(Messages::TMessage& Msg);
  void ClipboardMessage(uint32_t Msg);
  // Sends WM_VXOBJNOTIFY (Code, AObj) to the main window.
  void NotifyMainForm(uint32_t Code, TVXObj* AObj);
  void RestoreFixed();
  // Measures Text (plus two blanks) for auto-sizing column ACol; true when it grew.
  bool MeasureAutoSize(int ACol, const std::string& Text);
  // The cell text of a child's field.
  std::string CellText(TVXObj* Child, int FieldIndex);
  // The rebuild of UpdateGrid (step 4); the child whose descriptor filled the last row.
  void Rebuild(int N, int Rows, int ActiveIndex, bool& Found, TVXObj*& LastFilled, bool& Widths);
  void SortByColumn(int ACol);
  // Forgets LastEdit and closes the editor when its object is not among the rows.
  void CheckLastEdit();
  // Asks for the free notification of the current child and of the edited object.
  void FollowChildren();
  void PlaceFormRequest(int32_t X, int32_t Y);

  Menus::TPopupMenu* FLocalMenu = nullptr;
  Menus::TPopupMenu* FNewRecMenu = nullptr;
  TVXObj* FObj = nullptr;
  TVXObj* FCurChild = nullptr;
  int FLastCol = -1;
  int FLastRow = -1;
  VXRecTyp::TVXRecID FHeaderRecID = 0;
  bool FMenuCommandGuard = false;
  System::TOwned<TLastEdit> FLastEdit;
  bool FAdding = false;
  bool FUpdating = false;
  int FInsertPos = -1;
  bool FModified = false;
  bool FInternalValuesEnabled = false;
  bool FAllDetails = false;
  bool FAutoSizeBrowseCols = false;
  bool FAutoSizeForm = false;
  int32_t FAutoSizeWidths[40] = {};
  int FHeaderRows = 1;
  int FFixedCols = 1;
  System::TOwned<TBrowseChilds> FBrowseChilds;
  TVXBrowseMode FBrowseMode = VXRecTyp::bmShort;
  System::TOwned<TCellEditors> FCellEditors;
  int FUpdateLockCount = 0;
  bool FUseFieldColors = false;
  bool FMixedKinds = false;
  int FRememberedColCount = -1;
  bool FColumnSort = false;
  bool FFocusSelected = false;
  TVXObj* FFollowed = nullptr;  // the object whose free notification LastEdit asked for
  // A press on the top-left cell moves the form, one outside all cells resizes it, until
  // the button is released.
  uint32_t FFormCommand = 0;
  int32_t FFormStartX = 0;
  int32_t FFormStartY = 0;
  int FRebuildCount = 0;
};

// The window of a browse grid (made by CreateBrowseForm). Closing it asks the browsed
// object whether it may close (VXObjFile::CanClose with the grid): a document with unsaved
// changes, or one whose BrowserAutoClose state is set, asks to save first.
class TVXBrowseForm : public Forms::TForm {
  VX_CLASS(TVXBrowseForm, Forms::TForm);

 public:
  bool CloseQuery() override;

 protected:
  using TForm::TForm;
};

// The window of a browse grid: a TVXBrowseForm holding a TVXStringGrid of Obj filling it,
// captioned with Obj's window caption. Owned by AOwner (none: the caller frees it).
Forms::TForm* CreateBrowseForm(Classes::TComponent* AOwner, TVXObj* Obj);
// The grid of a form made by CreateBrowseForm (or any form holding one), or none.
TVXStringGrid* FindBrowseGrid(Forms::TForm* Form);

}  // namespace vexa::VXStringGrid
