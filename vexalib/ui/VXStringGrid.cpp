// VXStringGrid: the browse grid — binding, refresh, headers, editors, editing, cursor and
// selection, keys and mouse, adding and deleting children, notifications.
//
// Design notes:
// 1. The refresh (UpdateGrid) is the only place that writes cells, headers and row marks
//    from the object; everything else sets Modified and lets it run, at once or at the last
//    unlock. FUpdating keeps it from re-entering itself through the notifications that its
//    own SetCurChild causes.
// 2. Rows may point to children that are gone between a destruction and the refresh that
//    follows it: only the current child and the child of the edit in progress are read
//    outside the refresh, and the grid asks for the free notification of both, so neither
//    is ever read after it is freed.
// 3. The sort by a header click compares by field name when the rows hold several kinds,
//    so that a child without that field sorts last.
#include "vexalib/ui/VXStringGrid.h"

#include <algorithm>
#include <unordered_map>

#include "vexalib/logging/ExeLogu.h"
#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/Controls.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/ui/VXEdUtl.h"
#include "vexalib/ui/VXObjAct.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Showmsg.h"

namespace vexa::VXStringGrid {

using namespace vexa::VXObju;
using Controls::TShiftState;
using Messages::TMessage;
using SysUtils::Trim;
using VXObjDes::TVXObjDesc;
using VXObjDes::TVXObjFldDesc;
using XStrGrid::TCellEditor;

// The grid constructed last, or null once that grid is destroyed, even if older grids still exist.
TVXStringGrid* CurVXStringGrid = nullptr;

namespace {

// The number of entries used in FAutoSizeWidths. Columns from index 40 on are neither measured nor
// resized.
constexpr int AutoSizeCols = 40;

// ---------------------------------------------------------------------------------------
// The in-place editors of fields, by field kind.
class TGridCellEditorFactory : public VXObjDes::TVXCellEditorFactory {
 public:
  // The field kind picks the editor: a drop-down list for enumerations, a button for file names
  // and sets, a masked edit for the rest. Owner becomes the editor's owner.
  Classes::TComponent* CreateCellEditor(TVXObjFldDesc& Fld, Classes::TComponent* Owner, TVXObj* Obj) override {
    if (Fld.GetIsEnum() || Fld.GetIsVXEnum()) {
      auto* combo = XStrGrid::TComboCellEditor::Create(Owner);
      combo->SetStyle(StdCtrls::csDropDownList);
      System::TOwned<Classes::TStringList> names(Classes::TStringList::Create());
      if (Fld.GetIsEnum()) {
        Fld.FillComboBoxItems(names.get());
      } else {
        // A vexa enumeration without a source offers nothing to choose.
        try {
          Obj->FillVXEnumNames(Fld.GetVXIndex(), names.get());
        } catch (const EVXObj&) {
          // Names added before the exception are dropped too, so the list is never half filled.
          names->Clear();
        }
      }
      combo->SetItems(names.get());
      return combo;
    }
    if (Fld.GetIsFileName() || Fld.GetIsSetType()) return XStrGrid::TButtonCellEditor::Create(Owner);
    auto* mask = XStrGrid::TMaskEditCellEditor::Create(Owner);
    std::string m = Fld.GetEditMask();
    // An integer field without a mask of its own accepts a sign or digit first and then optional
    // digits, with blanks for unused places. A mask set on the field has priority.
    if (m.empty() && Fld.GetTypeKind() == TypInfo::tkInteger) m = "#9999999999;0; ";
    mask->SetEditMask(m);
    return mask;
  }
};

TGridCellEditorFactory GFactory;

// The field name each sorted object was last sorted by through a header click on a grid
// of mixed kinds.
std::unordered_map<const TVXObj*, std::string>& SortNames() {
  // Keyed by the object's address alone. SortByColumn adds entries, and SetObj erases them on
  // unbinding, so that a later object at the same address does not inherit a sort name.
  static std::unordered_map<const TVXObj*, std::string> names;
  return names;
}

// Compares the field named as the owner's header sort; a child without it sorts last.
int CompareByFieldName(TVXObj* A, TVXObj* B) {
  TVXObj* owner = A->GetOwnerObj();
  if (!owner) A->RaiseError(erCompareWithoutOwner, "ChildCompareField");
  auto it = SortNames().find(owner);
  // Without a recorded name the children count as equal.
  if (it == SortNames().end()) return 0;
  TVXObjFldDesc* fa = A->GetObjDesc()->GetFields().Find(it->second);
  TVXObjFldDesc* fb = B->GetObjDesc()->GetFields().Find(it->second);
  // A missing field counts 1 and a present one 0. If only A lacks it the result is 1 - 0 = 1, so A
  // goes after B; if only B lacks it, 0 - 1 = -1; if both do, 0.
  if (!fa || !fb) return (fa ? 0 : 1) - (fb ? 0 : 1);
  const TypInfo::TTypeKind ka = fa->GetTypeKind(), kb = fb->GetTypeKind();
  const bool numA = ka == TypInfo::tkFloat || ka == TypInfo::tkInteger || ka == TypInfo::tkEnumeration;
  const bool numB = kb == TypInfo::tkFloat || kb == TypInfo::tkInteger || kb == TypInfo::tkEnumeration;
  TVXObjField* xa = A->GetFields()->GetField(fa->GetVXIndex());
  TVXObjField* xb = B->GetFields()->GetField(fb->GetVXIndex());
  // Numeric kinds are compared as numbers, so 9 comes before 10, and an integer field of one kind
  // can meet a float field of another. If either side is not numeric, both are compared as text,
  // where "10" comes before "9".
  if (numA && numB) {
    const long double va = ka == TypInfo::tkFloat ? xa->GetFloat() : xa->GetInteger();
    const long double vb = kb == TypInfo::tkFloat ? xb->GetFloat() : xb->GetInteger();
    return va < vb ? -1 : (va > vb ? 1 : 0);
  }
  const int c = xa->GetValue().compare(xb->GetValue());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool HasModifier(TShiftState Shift) {
  return Shift.Contains(Controls::ssShift) || Shift.Contains(Controls::ssCtrl) || Shift.Contains(Controls::ssAlt);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TBrowseChilds, TCellEditorItem, TCellEditors

int TBrowseChilds::IndexOf(const TVXObj* Child) const noexcept {
  // Header rows are stored as null entries, so searching for null would find row 0. The index
  // found is also the grid row: with one header row the first child gives 1.
  if (!Child) return -1;
  auto it = std::find(FItems.begin(), FItems.end(), Child);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TCellEditorItem::TCellEditorItem(Forms::TForm* AForm, TVXObj* AObj, int AFieldIndex) : FFieldIndex(AFieldIndex) {
  if (!AForm) throw System::Exception("TCellEditorItem.Create AForm nil");
  if (!AObj) throw System::Exception("TCellEditorItem.Create AObj nil");
  // The record kind and the field index together are the key by which TCellEditors::Get finds this
  // item again.
  FRecID = AObj->GetRecID();
  Classes::TComponent* made = AObj->GetObjDesc()->GetField(AFieldIndex)->CreateCellEditor(AForm, AObj);
  FEditor = dynamic_cast<TCellEditor*>(made);
  // A component that is no cell editor is of no use here and is freed at once. FEditor then stays
  // null, and the column gets no editor.
  if (made && !FEditor) made->Free();
}

TCellEditors::TCellEditors(Forms::TForm* AForm) : FForm(AForm) {
  if (!AForm) throw System::Exception("TCellEditors.Create AForm nil");
}

// Editors are shared by all children of one kind: a hundred rows of a kind with five browse fields
// need at most five items. A new item is made the first time a kind and field are asked for.
TCellEditorItem* TCellEditors::Get(TVXObj* Obj, int AFieldIndex) {
  const VXRecTyp::TVXRecID id = Obj->GetRecID();
  for (auto& item : FItems)
    if (item->RecID() == id && item->FieldIndex() == AFieldIndex) return item.get();
  return AddCellEditor(Obj, AFieldIndex);
}

TCellEditorItem* TCellEditors::AddCellEditor(TVXObj* Obj, int AFieldIndex) {
  FItems.emplace_back(TCellEditorItem::Create(FForm, Obj, AFieldIndex));
  return FItems.back().get();
}

// Only the address is compared, because the editor is already being destroyed when the grid's
// Notification calls this.
void TCellEditors::Remove(const Classes::TComponent* Editor) noexcept {
  std::erase_if(FItems, [Editor](const auto& item) { return item->Editor() == Editor; });
}

// ---------------------------------------------------------------------------------------
// TLastEdit

bool TLastEdit::Start(int ACol, int ARow, const std::string& AText) {
  TVXObjField* field = nullptr;
  // A cell without a field, such as a header or a blank cell past the child's last field, starts
  // no edit and leaves the record as it was.
  if (!FGrid->CellToField(ACol, ARow, field)) return false;
  FField = field;
  FObj = field->GetObj();
  FCol = ACol;
  FRow = ARow;
  FText = AText;
  // FObj is now a child that will be read later, so its free notification has to be asked for
  // here.
  FGrid->FollowChildren();
  return true;
}

void TLastEdit::Stop(int ACol, int ARow, const std::string& AText) {
  // SetResult throws, so text meant for another cell is never written into the remembered field.
  if (ACol != FCol || ARow != FRow) FGrid->SetResult("SetEditText - dif row/col from GetEditText");
  TVXObjField* field = FField;
  // Kept in a local because the notices at the end still need the child after Clear has emptied
  // the members.
  TVXObj* obj = FObj;
  // The write and the change it counts make one update of the object's users; the change
  // goes up to the file object, which becomes modified.
  TChangeLock lock(obj);
  // This must match CellText: what was shown as an internal value is written back as one, and what
  // was shown as user text is parsed as user text.
  if (FGrid->InternalValuesEnabled())
    field->SetValue(AText);
  else
    field->SetUsrValue(AText);
  obj->DoChange();
  // Unlocked by hand before Clear, so a refresh set off here still finds the edit recorded, and
  // Rebuild leaves the cell alone while its editor is open.
  lock.Unlock();
  Clear();
  FGrid->NotifyMainForm(ncObjChanged, obj);
  FGrid->NotifyMainForm(ncObjChanged, FGrid->Obj());
}

void TLastEdit::Clear() noexcept {
  FCol = -1;
  FRow = -1;
  FField = nullptr;
  FObj = nullptr;
  FText.clear();
  FGrid->FollowChildren();
}

// ---------------------------------------------------------------------------------------
// Construction and destruction

TVXStringGrid::TVXStringGrid(Classes::TComponent* AOwner) : TXStringGrid(AOwner) {
  // Editing is not among the first options; SetObj switches it on when an object is bound.
  SetOptions(Grids::TGridOptions{Grids::goFixedVertLine, Grids::goFixedHorzLine, Grids::goVertLine,
                                 Grids::goHorzLine, Grids::goColSizing});
  FLastEdit.reset(TLastEdit::Create(this));
  SetMultiSelect(true);
  // The fixed counts are remembered because the grid can lose them when its rows or columns
  // shrink. RestoreFixed brings them back from these two fields.
  FHeaderRows = FixedRows();
  FFixedCols = FixedCols();
}

void TVXStringGrid::AfterConstruction() {
  inherited::AfterConstruction();
  if (IsDesigning()) return;
  // The object comes in through CurVXObj, so the creator must set it just before Create. SetObj
  // below uses it up.
  if (!CurVXObj) throw EEmptyCurVXObj("TVXStringGrid.Create");
  // The first grid installs the shared factory, before any column can ask for an editor. A factory
  // that is already in place is kept.
  if (!VXObjDes::CurrentCellEditorFactory()) VXObjDes::InstallCellEditorFactory(&GFactory);
  TVXObj* obj = CurVXObj;
  SetObj(obj);
  FLocalMenu = Menus::TPopupMenu::Create(this);
  FNewRecMenu = Menus::TPopupMenu::Create(this);
  OnGetEditText = System::MakeEvent<&TVXStringGrid::GridGetEditText>(this);
  OnSetEditText = System::MakeEvent<&TVXStringGrid::GridSetEditText>(this);
  CurVXStringGrid = this;
  // Sent last, when the menus and the edit handlers are in place and the grid can answer.
  if (FObj) FObj->UsersNotify(ncBrowserCreated);
}

void TVXStringGrid::BeforeDestruction() {
  // The object is remembered so that its users hear of the destruction after the grid has unbound
  // itself.
  TVXObj* former = FObj;
  if (former) {
    SetObj(nullptr);
    former->UsersNotify(ncBrowserDestroyed);
  }
  // The columns point at editors kept by FCellEditors, so they let go of them before that list is
  // reset.
  for (int c = 0; c < Columns()->Count(); ++c) Column(c)->SetEditor(nullptr);
  FollowChildren();
  FBrowseChilds.reset();
  FCellEditors.reset();
  // A newer grid may have taken the variable over, and its entry must stay.
  if (CurVXStringGrid == this) CurVXStringGrid = nullptr;
  inherited::BeforeDestruction();
}

// ---------------------------------------------------------------------------------------
// Binding

void TVXStringGrid::SetObj(TVXObj* AObj) {
  // Cleared even when the object is the same one: the hand-over is used up by this call.
  CurVXObj = nullptr;
  if (AObj == FObj) return;
  UpdateLock();
  // The setters below each ask for a refresh. Under the lock these only set FModified, and the
  // release at the end of the scope runs one refresh for all of them.
  System::TScopeExit unlock([this] { UpdateUnlock(); });
  if (FObj) {
    FObj->UserUnregister(this);
    // The button editors call the actions that are about to go.
    for (int c = 0; c < Columns()->Count(); ++c) Column(c)->SetEditor(nullptr);
    if (FCellEditors)
      for (int i = 0; i < FCellEditors->Count(); ++i)
        if (auto* button = dynamic_cast<XStrGrid::TButtonCellEditor*>(FCellEditors->Items(i)->Editor()))
          button->OnClick = {};
    VXObjAct::ActionsFree(FObj);
    FObj->ActionsFree();
    // An open edit is dropped without writing, since its child belongs to the object being left.
    FLastEdit->Clear();
    SortNames().erase(FObj);
    FObj = nullptr;
    FCurChild = nullptr;
    FollowChildren();
    FUseFieldColors = false;
  }
  if (AObj) {
    FObj = AObj;
    AObj->UserRegister(this);
    // Decided once at binding: the fields are asked for colours if the object itself or at least
    // one of its children has the flag.
    FUseFieldColors = AObj->IsFlagSet(ofColored) || AObj->ChildWithFlagCount(ofColored) > 0;
    CaptionUpdate();
    GetBrowseChilds()->Clear();
    // The flag is set directly, as the refresh is due at the unlock anyway. The cursor values of
    // -1 and the header kind of 0 match no real state, so that refresh also sets the current child
    // and the headers.
    FModified = true;
    FLastCol = -1;
    FLastRow = -1;
    FHeaderRecID = 0;
    SetEditEnabled(true);
    // In user mode the class's grid options decide, and apart from editing they only switch things
    // on: a setting whose option is missing keeps its value. The other modes show internal values
    // and all details.
    if (UserMode == VXRecTyp::umUser) {
      const VXRecTyp::TVXObjGridOptions o = AObj->GetObjDesc()->GetGridOptions();
      if (o.Contains(VXRecTyp::ogEditDisabled)) SetEditEnabled(false);
      if (o.Contains(VXRecTyp::ogAlwaysShowEditor)) SetAlwaysShowEditor(true);
      if (o.Contains(VXRecTyp::ogInternalValuesEnabled)) SetInternalValuesEnabled(true);
      if (o.Contains(VXRecTyp::ogAllDetails)) SetAllDetails(true);
      if (o.Contains(VXRecTyp::ogAutoSizeBrowseCols)) SetAutoSizeBrowseCols(true);
      if (o.Contains(VXRecTyp::ogColumnSortEnabled)) FColumnSort = true;
      if (o.Contains(VXRecTyp::ogFocusSelectedEnabled)) FFocusSelected = true;
    } else {
      SetInternalValuesEnabled(true);
      SetAllDetails(true);
    }
    UpdateBrowseMode();
  } else {
    // There is no object to refresh from now, but the raised flag keeps SetSelected and
    // GetCellColor from reading the old rows.
    SetModified(true);
  }
}

void TVXStringGrid::SetCurChild(TVXObj* Child) {
  // The same child is still worked through when the column count has changed, because new columns
  // have no editor yet.
  if (Child == FCurChild && ColCount() == FRememberedColCount) return;
  FRememberedColCount = ColCount();
  const VXRecTyp::TVXRecID oldID = FCurChild ? FCurChild->GetRecID() : 0;
  // Set before the object is told, so that the ncActiveChildChanged coming back finds both sides
  // equal and causes no refresh.
  FCurChild = Child;
  FollowChildren();
  if (FObj) FObj->SetActiveChild(Child);
  if (FCurChild != Child) return;  // a handler of the change moved on
  int first = FFixedCols;
  if (Child) {
    TVXObjDesc* desc = Child->GetObjDesc();
    // The descriptor holds the browse mode, and the count and order of browse fields depend on it.
    // The grid's own mode must therefore be set before these are read, here and in the other
    // methods that do so.
    desc->SetBrowseMode(FBrowseMode);
    const int m = desc->GetBrowseFieldCount();
    TCellEditors* editors = GetCellEditors();
    for (int i = 0; i < m && FFixedCols + i < ColCount(); ++i) {
      TVXObjFldDesc* fld = desc->GetBrowseField(i);
      TCellEditor* editor = nullptr;
      // For a user, a read-only child or a disabled field gets no editor, so the cell cannot be
      // edited. Other modes ignore both.
      const bool locked =
          UserMode == VXRecTyp::umUser && (Child->IsFlagSet(ofFieldsReadOnly) || !fld->GetEnabled());
      if (editors && !locked) {
        editor = editors->Get(Child, fld->GetVXIndex())->Editor();
        // The form owns the editor and may free it first. The notification lets the grid drop its
        // item in time.
        if (editor) FreeNotification(editor);
        if (auto* button = dynamic_cast<XStrGrid::TButtonCellEditor*>(editor))
          button->OnClick = System::MakeEvent<&VXObjAct::TVXObjActions::ChildBtnEditClick>(VXObjAct::GetActions(FObj));
      }
      Column(FFixedCols + i)->SetEditor(editor);
    }
    first = FFixedCols + m;
  }
  // Columns past this child's fields lose editors left by a child with more fields. With one fixed
  // column and three fields, these are the columns from 4 on.
  for (int c = std::max(first, 0); c < ColCount(); ++c) Column(c)->SetEditor(nullptr);
  if (!Child)
    for (int c = 0; c < ColCount(); ++c) Column(c)->SetEditor(nullptr);
  const VXRecTyp::TVXRecID newID = Child ? Child->GetRecID() : 0;
  // The titles depend only on the record kind, so moving between children of one kind leaves them
  // alone.
  if (newID != oldID) {
    bool widths = false;
    UpdateColHeaders(Child ? Child->GetObjDesc() : nullptr, widths);
    FHeaderRecID = newID;
  }
}

void TVXStringGrid::UpdateCurChildFromObj(bool Direct) {
  if (!FObj) {
    FCurChild = nullptr;
    return;
  }
  // After a rebuild the object's active child is taken as it is. Otherwise it is taken only if it
  // is browsable, so a hidden child does not become current.
  if (Direct) {
    SetCurChild(FObj->GetActiveChild());
  } else {
    const int active = FObj->GetActiveChildIndex();
    const auto& kids = FObj->GetChildList();
    for (int j = 0; j < static_cast<int>(kids.size()); ++j)
      if (j == active && kids[static_cast<std::size_t>(j)]->IsFlagSet(ofBrowsable)) {
        SetCurChild(FObj->GetActiveChild());
        break;
      }
  }
  // The cursor follows the child to its row. SelectCell does not set the child again during a
  // refresh, so this cannot go round in circles.
  if (FCurChild && GetBrowseChilds()->Count() > 0) {
    const int r = GetBrowseChilds()->IndexOf(FCurChild);
    if (r >= FHeaderRows && r < RowCount() && r != Row()) FocusCell(std::max(Col(), FFixedCols), r);
  }
}

// ---------------------------------------------------------------------------------------
// Refresh

void TVXStringGrid::SetModified(bool Value) {
  FModified = Value;
  if (Value && !FUpdating) UpdateGrid();
}

void TVXStringGrid::UpdateUnlock() {
  // An unlock without a lock is ignored, so the count never goes below zero. With nested locks
  // only the last unlock refreshes, and only if something changed meanwhile.
  if (FUpdateLockCount <= 0) return;
  if (--FUpdateLockCount == 0 && FModified) UpdateGrid();
}

void TVXStringGrid::RestoreFixed() {
  // The fixed count is set only while there are more rows or columns than that, because a grid
  // needs at least one ordinary one beside the fixed ones.
  if (FixedRows() != FHeaderRows && RowCount() > FHeaderRows) SetFixedRows(FHeaderRows);
  if (FixedCols() != FFixedCols && ColCount() > FFixedCols) SetFixedCols(FFixedCols);
}

void TVXStringGrid::Clear() {
  FCurChild = nullptr;
  SetColCount(FFixedCols + 1);
  // Only the header rows remain, so their fixed count may not be restored below. The next Rebuild
  // with children does that.
  SetRowCount(FHeaderRows);
  for (int c = 0; c < ColCount(); ++c)
    for (int r = 0; r < FHeaderRows; ++r) SetCells(c, r, "");
  RestoreFixed();
}

// Returns true only when the text needs more room than the widest seen so far; the two blanks are
// a margin. UpdateGrid sets the real column widths later, once for all cells.
bool TVXStringGrid::MeasureAutoSize(int ACol, const std::string& Text) {
  if (!FAutoSizeBrowseCols || ACol < 0 || ACol >= AutoSizeCols) return false;
  const int32_t w = Canvas()->TextWidth(Text + "  ");
  if (w <= FAutoSizeWidths[ACol]) return false;
  FAutoSizeWidths[ACol] = w;
  return true;
}

std::string TVXStringGrid::CellText(TVXObj* Child, int FieldIndex) {
  if (FInternalValuesEnabled) return Trim(Child->GetFields()->GetField(FieldIndex)->GetValue());
  return Trim(Child->GetFieldUsrValue(FieldIndex));
}

void TVXStringGrid::Rebuild(int N, int Rows, int ActiveIndex, bool& Found, TVXObj*& LastFilled, bool& Widths) {
  ++FRebuildCount;
  TBrowseChilds* rows = GetBrowseChilds();
  rows->Clear();
  // The header rows get null entries, so that a grid row can be used as an index into the list
  // without conversion. With no children the list stays empty.
  if (N > 0)
    for (int r = 0; r < FHeaderRows; ++r) rows->Add(nullptr);
  // Measuring starts from the present widths, so columns only grow. Columns that do not exist yet
  // start at 0.
  if (FAutoSizeBrowseCols)
    for (int c = 0; c < AutoSizeCols; ++c) FAutoSizeWidths[c] = c < ColCount() ? ColWidths(c) : 0;
  // No cursor column matches -1, so UpdateGrid goes on to set the current child after this
  // rebuild.
  FLastCol = -1;
  if (Rows != N) {
    if (N > 0) {
      SetRowCount(N + FHeaderRows);
      RestoreFixed();
    } else {
      Clear();
    }
  }
  FMixedKinds = false;
  int maxM = 0;
  int r = FHeaderRows;
  VXRecTyp::TVXRecID prevID = 0;
  const bool editing = FLastEdit->Started() && EditorMode();
  const auto& kids = FObj->GetChildList();
  for (int j = 0; j < static_cast<int>(kids.size()); ++j) {
    TVXObj* child = kids[static_cast<std::size_t>(j)];
    if (!child->IsFlagSet(ofBrowsable)) continue;
    rows->Add(child);
    TVXObjDesc* desc = child->GetObjDesc();
    desc->SetBrowseMode(FBrowseMode);
    const int m = desc->GetBrowseFieldCount();
    // Inside the loop columns are only added, so the grid ends up wide enough for the child with
    // the most fields.
    if (ColCount() < m + FFixedCols) {
      SetColCount(m + FFixedCols);
      RestoreFixed();
    }
    maxM = std::max(maxM, m);
    const VXRecTyp::TVXRecID id = child->GetRecID();
    // LastFilled is null for the first row, so its kind is not compared with the starting 0. One
    // change of kind between neighbouring rows is enough to make the grid mixed.
    if (LastFilled && id != prevID) FMixedKinds = true;
    prevID = id;
    // The base method is called because the mark follows the child's flag here; the grid's own
    // SetSelected works the other way and writes the flag.
    inherited::SetSelected(Col(), r, child->IsFlagSet(ofSelected));
    for (int i = 0; i < m; ++i) {
      const int c = i + FFixedCols;
      // The cell being edited is skipped, or a refresh in the middle of typing would replace the
      // user's text.
      if (editing && FLastEdit->Col() == c && FLastEdit->Row() == r && FLastEdit->Obj() == child) continue;
      const std::string text = CellText(child, desc->GetBrowseField(i)->GetVXIndex());
      SetCells(c, r, text);
      if (MeasureAutoSize(c, text)) Widths = true;
    }
    // Blanks what an earlier row with more fields left in this line.
    for (int c = m + FFixedCols; c < ColCount(); ++c) SetCells(c, r, "");
    if (FFixedCols > 0) {
      const std::string text = Trim(FInternalValuesEnabled ? child->GetRecIDStr() : desc->GetCaption());
      SetCells(0, r, text);
      if (MeasureAutoSize(0, text)) Widths = true;
    }
    // j counts all children, as the active index does, while r counts only browsable ones. If
    // child 1 of three is hidden and there is one header row, child 2 has j = 2 and stands in row
    // 2, directly below child 0.
    if (j == ActiveIndex) Found = true;
    LastFilled = child;
    ++r;
  }
  // The found child becomes current through SetCurChild after the rebuild, which gives the
  // columns its editors.
  FCurChild = nullptr;
  // Only with automatic sizing are surplus columns taken away: three fields and one fixed column
  // give 4, and no fields give 2.
  if (FAutoSizeBrowseCols && RowCount() > 0) {
    const int target = maxM > 0 ? maxM + FFixedCols : FFixedCols + 1;
    if (ColCount() != target) {
      SetColCount(target);
      RestoreFixed();
    }
  }
  // Called when the list of rows is complete, as it looks there for the edited child.
  CheckLastEdit();
}

void TVXStringGrid::UpdateGrid() {
  if (!FObj || FUpdating) return;
  FUpdating = true;
  System::TScopeExit done([this] { FUpdating = false; });
  // Under a lock, or before the grid has a parent, the work is only noted. UpdateUnlock or
  // SetParent picks it up later.
  if (FUpdateLockCount > 0 || !Parent()) {
    FModified = true;
    return;
  }
  if (FModified) FCurChild = nullptr;
  int n = 0;
  for (TVXObj* child : FObj->GetChildList())
    if (child->IsFlagSet(ofBrowsable)) ++n;
  const int rows = RowCount() - FHeaderRows;
  const int active = FObj->GetActiveChildIndex();
  bool rebuilt = false, found = false, widths = false;
  TVXObj* lastFilled = nullptr;
  // Cells are written again only if the number of browsable children differs from the rows shown
  // or something was marked as changed. A mere move of the cursor needs just the part below.
  if (rows != n || FModified) {
    Rebuild(n, rows, active, found, lastFilled, widths);
    rebuilt = true;
  }
  if (Col() != FLastCol || Row() != FLastRow || FModified) {
    if (n > 0 && active < n) {
      UpdateCurChildFromObj(rebuilt);
      const VXRecTyp::TVXRecID id = FCurChild ? FCurChild->GetRecID() : 0;
      if (id != FHeaderRecID || FModified) {
        // The titles come from the current child. Without one, a fresh rebuild of a single kind
        // can still take them from the last row, but mixed kinds have no common titles and leave
        // the header blank.
        TVXObjDesc* desc = FCurChild ? FCurChild->GetObjDesc()
                                     : (rebuilt && !FMixedKinds && lastFilled ? lastFilled->GetObjDesc() : nullptr);
        UpdateColHeaders(desc, widths);
      }
      FHeaderRecID = id;
    } else {
      FHeaderRecID = 0;
    }
    FLastCol = Col();
    FLastRow = Row();
  }
  if (found && !FCurChild) SetCurChild(FObj->GetActiveChild());
  // Applied after both the cells and the headers were measured, so each column is set once to its
  // final width. A width of 0 means the column was not measured.
  if (FAutoSizeBrowseCols && widths)
    for (int c = 0; c < AutoSizeCols && c < ColCount(); ++c)
      if (FAutoSizeWidths[c] != 0) SetColWidths(c, FAutoSizeWidths[c]);
  CheckAutoSizeForm();
  // Cleared last, because the steps above test it to decide how much to redo.
  FModified = false;
}

// Without a descriptor all titles except those of the fixed columns are blanked.
void TVXStringGrid::UpdateColHeaders(TVXObjDesc* Desc, bool& WidthsChanged) {
  int next = FFixedCols;
  if (Desc) {
    Desc->SetBrowseMode(FBrowseMode);
    const int m = Desc->GetBrowseFieldCount();
    if (ColCount() < m + FFixedCols) {
      SetColCount(m + FFixedCols);
      RestoreFixed();
    }
    const int sortIndex = FObj ? FObj->GetSortFieldIndex() : -1;
    for (int i = 0; i < m; ++i) {
      TVXObjFldDesc* fld = Desc->GetBrowseField(i);
      const int c = FFixedCols + i;
      // The sort field is marked in its title: a caption "Name" becomes "[v]Name". The mark is
      // part of the measured text, so the column has room for it.
      std::string text = fld->GetVXIndex() == sortIndex ? "[v]" : "";
      text += Trim(FInternalValuesEnabled ? fld->GetName() : fld->GetCaption());
      SetCells(c, 0, text);
      if (MeasureAutoSize(c, text)) WidthsChanged = true;
    }
    next = FFixedCols + m;
  }
  for (int c = next; c < ColCount(); ++c) SetCells(c, 0, "");
  CheckAutoSizeForm();
}

void TVXStringGrid::CheckAutoSizeForm() {
  Forms::TForm* form = dynamic_cast<Forms::TForm*>(Parent());
  // Only a form that holds the grid directly is resized. ParentForm, in contrast, also climbs
  // through panels in between.
  if (!FAutoSizeForm || !form) return;
  int32_t w = 0, h = 0;
  for (int c = 0; c < ColCount(); ++c) w += ColWidths(c);
  for (int r = 0; r < RowCount(); ++r) h += RowHeights(r);
  const int32_t v = Controls::GetSystemMetrics(Controls::SM_CXVSCROLL);
  const int32_t s = Controls::GetSystemMetrics(Controls::SM_CYHSCROLL);
  const int32_t screenW = Controls::GetSystemMetrics(Controls::SM_CXSCREEN);
  const int32_t screenH = Controls::GetSystemMetrics(Controls::SM_CYSCREEN);
  // With a client size of 600 and a bar of 17, contents of 500 give 517, 590 leaves 600, and 700
  // gives 717. On a screen of 1920 with a frame of 16 the result stops at 1920 - 16 - 17 = 1887.
  // Contents that nearly fill the window leave it alone.
  auto fit = [](int32_t Size, int32_t Client, int32_t Bar, int32_t Frame, int32_t Screen) {
    if (Size < Client - Bar) return Size + Bar;
    if (Size > Client) return Size > Screen - (Frame + Bar) ? Screen - Frame - Bar : Size + Bar;
    return Client;
  };
  const int32_t cw = fit(w, form->ClientWidth(), v, form->Width() - form->ClientWidth(), screenW);
  const int32_t ch = fit(h, form->ClientHeight(), s, form->Height() - form->ClientHeight(), screenH);
  if (cw != form->ClientWidth()) form->SetClientWidth(cw);
  if (ch != form->ClientHeight()) form->SetClientHeight(ch);
}

Forms::TForm* TVXStringGrid::ParentForm() const noexcept {
  for (Controls::TWinControl* p = Parent(); p; p = p->Parent())
    if (auto* form = dynamic_cast<Forms::TForm*>(p)) return form;
  return nullptr;
}

void TVXStringGrid::CaptionUpdate() {
  Forms::TForm* form = ParentForm();
  if (!form || !FObj) return;
  std::string caption;
  FObj->GetWindowCaption(form, caption);
  form->SetCaption(caption);
}

void TVXStringGrid::SetParent(Controls::TWinControl* AParent) {
  inherited::SetParent(AParent);
  if (AParent && FObj) {
    CaptionUpdate();
    // A grid bound before it had a parent could not refresh, so the pending refresh runs here.
    if (FModified) UpdateGrid();
  }
}

// ---------------------------------------------------------------------------------------
// Settings

void TVXStringGrid::SetBrowseMode(TVXBrowseMode Value) {
  if (Value == FBrowseMode) return;
  FBrowseMode = Value;
  // The kind stays the same but its fields differ between the modes, so the remembered header kind
  // is made invalid to have the titles written again.
  FHeaderRecID = 0;
  SetModified(true);
}

void TVXStringGrid::UpdateBrowseMode() { SetBrowseMode(FAllDetails ? VXRecTyp::bmFull : VXRecTyp::bmShort); }

void TVXStringGrid::SetAllDetails(bool Value) {
  FAllDetails = Value;
  UpdateBrowseMode();
}

void TVXStringGrid::SetInternalValuesEnabled(bool Value) {
  if (Value == FInternalValuesEnabled) return;
  FInternalValuesEnabled = Value;
  SetModified(true);
}

// The grid option itself is the only record of this setting; there is no second field to keep in
// step.
bool TVXStringGrid::GetEditEnabled() const noexcept { return Options().Contains(Grids::goEditing); }

void TVXStringGrid::SetEditEnabled(bool Value) {
  if (Value == GetEditEnabled()) return;
  Grids::TGridOptions o = Options();
  if (Value)
    o.Include(Grids::goEditing);
  else
    o.Exclude(Grids::goEditing);
  SetOptions(o);
  SetModified(true);
}

bool TVXStringGrid::GetAlwaysShowEditor() const noexcept { return Options().Contains(Grids::goAlwaysShowEditor); }

void TVXStringGrid::SetAlwaysShowEditor(bool Value) {
  Grids::TGridOptions o = Options();
  if (Value)
    o.Include(Grids::goAlwaysShowEditor);
  else
    o.Exclude(Grids::goAlwaysShowEditor);
  SetOptions(o);
}

void TVXStringGrid::SetAutoSizeBrowseCols(bool Value) {
  if (Value == FAutoSizeBrowseCols) return;
  FAutoSizeBrowseCols = Value;
  SetModified(true);
}

void TVXStringGrid::SetAutoSizeForm(bool Value) {
  if (Value == FAutoSizeForm) return;
  FAutoSizeForm = Value;
  SetModified(true);
}

TCellEditors* TVXStringGrid::GetCellEditors() {
  if (!FCellEditors) {
    // The editors need a form as their owner. A grid owned by something else gets no editor list,
    // and SetCurChild then leaves its columns without editors.
    auto* form = dynamic_cast<Forms::TForm*>(Owner());
    if (!form) return nullptr;
    FCellEditors.reset(TCellEditors::Create(form));
  }
  return FCellEditors.get();
}

TBrowseChilds* TVXStringGrid::GetBrowseChilds() {
  if (!FBrowseChilds) FBrowseChilds.reset(TBrowseChilds::Create());
  return FBrowseChilds.get();
}

// Despite its name this throws, so the lines after a call do not run.
void TVXStringGrid::SetResult(const std::string& Message) const { throw EVXStringGrid(Message); }

// ---------------------------------------------------------------------------------------
// Fields and editing

bool TVXStringGrid::CellToField(int ACol, int ARow, TVXObjField*& Field) {
  TVXObj* child = GetBrowseChilds()->GetChild(ARow);
  if (!child) return false;
  // The fixed columns come before the fields: with one of them, column 3 is browse field 2, and
  // column 0 gives -1 and is refused. Field is set only when the result is true.
  const int i = ACol - FFixedCols;
  TVXObjDesc* desc = child->GetObjDesc();
  desc->SetBrowseMode(FBrowseMode);
  if (i < 0 || i >= desc->GetBrowseFieldCount()) return false;
  Field = child->GetFields()->GetField(desc->GetBrowseField(i)->GetVXIndex());
  return true;
}

void TVXStringGrid::UpdateActiveField(int ACol) {
  if (!FObj || !FCurChild) return;
  const int i = ACol - FFixedCols;
  TVXObjDesc* desc = FCurChild->GetObjDesc();
  desc->SetBrowseMode(FBrowseMode);
  if (i < 0 || i >= desc->GetBrowseFieldCount()) {
    // -1 tells the object that the cursor is on no field of the child.
    FObj->SetActiveChildFieldIndex(-1);
    return;
  }
  TVXObjFldDesc* fld = desc->GetBrowseField(i);
  FObj->SetActiveChildFieldIndex(fld->GetVXIndex());
  SetHint(fld->GetHint());
}

void TVXStringGrid::GridGetEditText(System::TObject*, int32_t ACol, int32_t ARow, std::string& Value) {
  // The result is not needed: if the cell has no field nothing is recorded, and GridSetEditText
  // checks for that.
  FLastEdit->Start(ACol, ARow, Value);
}

void TVXStringGrid::GridSetEditText(System::TObject*, int32_t ACol, int32_t ARow, const std::string& Value) {
  // Text that arrives after the edit was cancelled, or after its child went away, has no target
  // and is dropped.
  if (!FLastEdit->Started()) return;
  FLastEdit->Stop(ACol, ARow, Value);
}

void TVXStringGrid::EditCanceled(int32_t ACol, int32_t ARow) {
  // Cleared first, so that text still sent while the editor closes is not written.
  FLastEdit->Clear();
  inherited::EditCanceled(ACol, ARow);
}

void TVXStringGrid::FollowChildren() {
  for (TVXObj* o : {FCurChild, FLastEdit ? FLastEdit->Obj() : nullptr})
    if (o) FreeNotification(o);
}

void TVXStringGrid::CheckLastEdit() {
  if (!FLastEdit->Started()) return;
  // A row below the headers means the edited child is still shown. Otherwise the record is cleared
  // before the editor is cancelled, so nothing is written to a child that left the grid.
  if (GetBrowseChilds()->IndexOf(FLastEdit->Obj()) >= FHeaderRows) return;
  FLastEdit->Clear();
  if (EditorMode()) CancelEditor();
}

void TVXStringGrid::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove && AComponent) {
    if (FLastEdit && AComponent == FLastEdit->Obj()) {
      // The child being edited goes away: nothing may be written into it.
      FLastEdit->Clear();
      if (EditorMode()) CancelEditor();
    }
    // Only addresses are compared here, since the component is already being destroyed and must
    // not be read.
    if (AComponent == FCurChild) FCurChild = nullptr;
    if (FCellEditors) FCellEditors->Remove(AComponent);
  }
  inherited::Notification(AComponent, Operation);
}

void TVXStringGrid::NotifyMainForm(uint32_t Code, TVXObj* AObj) {
  VXEdUtl::NotifyMainForm(Code, reinterpret_cast<Messages::LPARAM>(AObj));
}

// ---------------------------------------------------------------------------------------
// Cursor, selection and colours

bool TVXStringGrid::SelectCell(int32_t ACol, int32_t ARow) {
  if (!inherited::SelectCell(ACol, ARow)) return false;
  ExeLogu::DebLog("SelectCell(" + std::to_string(ACol) + "," + std::to_string(ARow) + "), from Col=" +
                  std::to_string(Col()) + " Row=" + std::to_string(Row()));
  // During a refresh UpdateCurChildFromObj moves the cursor to fit the child. Setting the child
  // from the row at that moment would turn the direction round.
  if (!FUpdating) {
    SetCurChild(GetBrowseChilds()->GetChild(ARow));
    UpdateActiveField(ACol);
  }
  return true;
}

Grids::TGridDrawState TVXStringGrid::GetDrawState(int32_t ACol, int32_t ARow) {
  Grids::TGridDrawState st = inherited::GetDrawState(ACol, ARow);
  // Between a change and its refresh the rows may point to destroyed children, so only the base
  // state is used.
  if (!FObj || ARow < FHeaderRows || FModified) return st;
  TVXObj* child = GetBrowseChilds()->GetChild(ARow);
  if (!child) return st;
  // The child's flag overrides the grid's own mark, so a selection made elsewhere is painted as
  // well.
  if (child->IsFlagSet(ofSelected))
    st.Include(Grids::gdSelected);
  else
    st.Exclude(Grids::gdSelected);
  return st;
}

void TVXStringGrid::GetCellColor(int32_t ACol, int32_t ARow, Grids::TGridDrawState AState, Graphics::TBrush* ABrush,
                                 Graphics::TFont* AFont) {
  inherited::GetCellColor(ACol, ARow, AState, ABrush, AFont);
  if (!FUseFieldColors || FModified) return;
  TVXObjField* field = nullptr;
  if (!CellToField(ACol, ARow, field)) return;
  // The field starts from the colours the grid has already chosen, and whatever it leaves
  // unchanged stays as it was.
  VXRecTyp::TColor pen = static_cast<VXRecTyp::TColor>(AFont->Color());
  VXRecTyp::TColor brush = static_cast<VXRecTyp::TColor>(ABrush->Color());
  field->DoGetColor(AState.Contains(Grids::gdSelected) ? 1 : 0, pen, brush);
  AFont->SetColor(static_cast<Graphics::TColor>(pen));
  ABrush->SetColor(static_cast<Graphics::TColor>(brush));
}

void TVXStringGrid::SetSelected(int32_t ACol, int32_t ARow, bool Value) {
  TVXObj* child = FModified ? nullptr : GetBrowseChilds()->GetChild(ARow);
  // The flag is touched only when it differs, which spares the object a change that is none.
  if (child && child->IsFlagSet(ofSelected) != Value) child->SetFlag(ofSelected, Value);
  inherited::SetSelected(ACol, ARow, Value);
}

void TVXStringGrid::SetSelectedRows(int32_t ACol, int32_t AFirst, int32_t ALast, bool Value) {
  if (FObj) {
    // Every row can change a child's flag. The lock on the object joins these changes into one
    // update, and it is released before the focus moves.
    TChangeLock lock(FObj);
    inherited::SetSelectedRows(ACol, AFirst, ALast, Value);
    lock.Unlock();
  } else {
    inherited::SetSelectedRows(ACol, AFirst, ALast, Value);
  }
  // The cursor follows only when exactly one row was selected, not for a range or when a selection
  // is removed.
  if (FFocusSelected && AFirst == ALast && Value && AFirst >= FHeaderRows && AFirst < RowCount())
    FocusCell(std::max(Col(), FFixedCols), AFirst);
}

// ---------------------------------------------------------------------------------------
// Keys and mouse

void TVXStringGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Insert appends a child, while Shift+Insert puts it at the active child's position. The key is
  // set to 0 so that nothing else acts on it.
  if (Key == Controls::VK_INSERT) {
    Key = 0;
    NewRec(Shift.Contains(Controls::ssShift));
    return;
  }
  if (Key == Controls::VK_DELETE) {
    Key = 0;
    DelRec();
    return;
  }
  inherited::KeyDown(Key, Shift);
}

void TVXStringGrid::SortByColumn(int ACol) {
  if (!FObj) return;
  TVXObj* first = GetBrowseChilds()->GetChild(FHeaderRows);
  if (!first) return;  // an empty grid has no field to sort by
  // The column is translated through the first row's class, whose fields also decide which columns
  // can be sorted.
  TVXObjDesc* desc = first->GetObjDesc();
  desc->SetBrowseMode(FBrowseMode);
  const int i = ACol - FFixedCols;
  if (i < 0 || i >= desc->GetBrowseFieldCount()) return;
  TVXObjFldDesc* fld = desc->GetBrowseField(i);
  // With one kind the field index is enough, so a name left from an earlier mixed sort is erased.
  if (!FMixedKinds) {
    SortNames().erase(FObj);
    FObj->SortByField(fld->GetVXIndex());
    return;
  }
  // Several kinds: the same field index names different fields in other kinds. The index
  // stays the sort field (its header shows "[v]"); the order comes from the field's name.
  UpdateLock();
  System::TScopeExit unlock([this] { UpdateUnlock(); });
  // The name must be stored before the compare function is set, as CompareByFieldName looks it up
  // by the owner.
  SortNames()[FObj] = fld->GetName();
  FObj->SortByField(fld->GetVXIndex());
  // SortByField has set the sort field; this replaces its comparison afterwards, so the order of
  // the two calls matters. The lock keeps the grid from showing the order in between.
  FObj->SetSortProc(&CompareByFieldName);
  FModified = true;
}

void TVXStringGrid::MouseDown(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // Clicks with a modifier and double clicks are left to the base class and neither sort nor move
  // the window.
  if (Button != Controls::mbLeft || HasModifier(Shift) || Shift.Contains(Controls::ssDouble)) return;
  int32_t c = -1, r = -1;
  MouseToCell(X, Y, c, r);
  // In the top row the leftmost cell drags the window and the others sort, if sorting is enabled.
  // A press outside all cells, reported as -1 and -1, resizes the window. Data cells need nothing
  // more.
  if (r == 0 && c >= 0) {
    if (c == 0) {
      FFormCommand = scDragMove;
    } else {
      if (FColumnSort) SortByColumn(c);
      return;
    }
  } else if (c == -1 && r == -1) {
    FFormCommand = scSizeBottomRight;
  } else {
    return;
  }
  const Graphics::TPoint p = ClientToScreen(Graphics::TPoint{X, Y});
  FFormStartX = p.X;
  FFormStartY = p.Y;
}

void TVXStringGrid::PlaceFormRequest(int32_t X, int32_t Y) {
  Forms::TForm* form = ParentForm();
  if (!form) return;
  const Graphics::TPoint p = ClientToScreen(Graphics::TPoint{X, Y});
  const int32_t dx = p.X - FFormStartX, dy = p.Y - FFormStartY;
  // Moving keeps the size, and sizing keeps the top left corner with at least 50 each way: a width
  // of 300 dragged by -300 would give 0 and becomes 50.
  if (FFormCommand == scDragMove)
    form->SetBounds(form->Left() + dx, form->Top() + dy, form->Width(), form->Height());
  else
    form->SetBounds(form->Left(), form->Top(), std::max(form->Width() + dx, 50), std::max(form->Height() + dy, 50));
  // The grid moved with the form: the same screen point is where the mouse is now.
  FFormStartX = p.X;
  FFormStartY = p.Y;
}

void TVXStringGrid::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // While the window is dragged the base class gets no moves, so the drag does not also select
  // rows.
  if (FFormCommand) {
    PlaceFormRequest(X, Y);
    return;
  }
  inherited::MouseMove(Shift, X, Y);
}

void TVXStringGrid::MouseUp(Controls::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FFormCommand) {
    // The last stretch is applied before the command ends, so the window stops where the button
    // was released.
    PlaceFormRequest(X, Y);
    FFormCommand = 0;
    inherited::MouseUp(Button, Shift, X, Y);
    return;
  }
  if (Button == Controls::mbRight && FObj && FLocalMenu) {
    // The object learns the cursor's field before the menu is built. The menu is built anew for
    // each click, so it fits the present state.
    UpdateActiveField(Col());
    VXObjAct::GetActions(FObj)->LocalMenuBuild(this, FLocalMenu);
    const Graphics::TPoint p = ClientToScreen(Graphics::TPoint{X, Y});
    FLocalMenu->SetPopupComponent(this);
    FLocalMenu->Popup(p.X, p.Y);
    return;
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

void TVXStringGrid::DoEnter() {
  inherited::DoEnter();
  CaptionUpdate();
  SetModified(true);
}

// ---------------------------------------------------------------------------------------
// Adding, opening and deleting children

void TVXStringGrid::NewRec(bool Insert) {
  if (!FObj) return;
  TVXObjDesc* desc = FObj->GetObjDesc();
  const int count = desc->GetChildRecIDCount();
  if (count == 0) return;
  // Later only the sign counts: 0 or more means insert, and -1 means append.
  FInsertPos = Insert ? FObj->GetActiveChildIndex() : -1;
  VXRecTyp::TVXRecDesc* rd = nullptr;
  if (count == 1) {
    if (FObj->CanAddChildInBrowser(desc->GetChildRecID(0), rd)) AddNewRec(0);
    return;
  }
  Menus::TMenuItem* items = FNewRecMenu->Items();
  items->Clear();
  for (int i = 0; i < count; ++i) {
    const VXRecTyp::TVXRecID id = desc->GetChildRecID(i);
    if (!FObj->CanAddChildInBrowser(id, rd)) continue;
    auto* item = Menus::TMenuItem::Create(this);
    item->SetCaption(rd && !rd->Caption.empty() ? Links::GetTxt(rd->Caption) : VXRecTyp::VXRecIDToStrStrip(id));
    item->OnClick = System::MakeEvent<&TVXStringGrid::MenuItemClick>(this);
    items->Add(item);
  }
  // A menu with a single entry would be no choice, so that kind is added directly.
  if (items->Count() == 1) {
    AddNewRec(0);
  } else if (items->Count() > 1) {
    const Graphics::TPoint p = ClientToScreen(Graphics::TPoint{0, 0});
    FNewRecMenu->SetPopupComponent(this);
    FNewRecMenu->Popup(p.X, p.Y);
  }
}

void TVXStringGrid::AddNewRec(int N) {
  if (!FObj) return;
  TVXObjDesc* desc = FObj->GetObjDesc();
  VXRecTyp::TVXRecDesc* rd = nullptr;
  VXRecTyp::TVXRecID chosen = 0;
  // N counts only the kinds the object accepts, just as NewRec fills its menu. If the kinds are A,
  // B and C and B is refused, the menu shows A and C, and N = 1 gives C.
  for (int i = 0, k = 0; i < desc->GetChildRecIDCount(); ++i) {
    const VXRecTyp::TVXRecID id = desc->GetChildRecID(i);
    if (!FObj->CanAddChildInBrowser(id, rd)) continue;
    if (k++ == N) {
      chosen = id;
      break;
    }
  }
  if (!chosen) return;
  {
    // While this is set, ObjNotify ignores the object's updates, so there is no refresh until the
    // new child is current.
    FAdding = true;
    System::TScopeExit adding([this] { FAdding = false; });
    if (FInsertPos >= 0) {
      FObj->SetInsertNextChild(true);
      // The insert request holds for one child only.
      FInsertPos = -1;
    }
    TVXObj* child = FObj->Add(chosen);
    SetCurChild(child);
    child->SetJustCreated(true);
  }
  // If cells can be edited, typing starts in the first field column of the new row; otherwise the
  // child's own window opens.
  if (GetEditEnabled()) {
    SetModified(true);
    if (ColCount() > FFixedCols) SetCol(FFixedCols);
  } else {
    EditRec();
  }
}

int TVXStringGrid::EditRec() {
  TVXObj* child = FCurChild;
  // The result is 2 when nothing was opened and 1 when a window was.
  if (!child || !child->IsFlagSet(ofBrowsable) || !child->IsFlagSet(ofEditable)) return 2;
  if (child->IsFlagSet(ofEditByBrowse)) {
    child->Browse();
    return 1;
  }
  auto* form = dynamic_cast<Forms::TForm*>(Owner());
  // A modal form blocks other windows, so from one the edit window must be modal too or it could
  // not be used.
  if (form && form->Modal())
    child->EditModal();
  else
    child->Edit();
  return 1;
}

void TVXStringGrid::DelRec() {
  TVXObj* child = FCurChild;
  if (!child || !FObj) return;
  int answer = 0;
  // A child that is protected or still in use cannot be deleted in user mode, and the call ends
  // silently. Other modes get a stronger question instead.
  if (child->IsFlagSet(ofNoDelete) || !child->CanDestroy()) {
    if (UserMode == VXRecTyp::umUser) return;
    answer = Showmsg::ShowMessage(Links::GetTxt("Really destroy object used by other objects (GPF can follow)?"), 768);
  } else {
    answer = Showmsg::ShowMessage(Links::GetTxt("Really delete the current row?"), VXObjAct::ConfirmKind);
  }
  if (answer != VXObjAct::mrYesAnswer) return;
  // The child's users get ncObjDestroyed and drop it; the object's change refreshes the rows.
  child->Free();
  // The freed child is followed by whichever one now stands in the cursor's row. The bounds are
  // checked because the last row may have gone, and then no child is current.
  if (Col() >= FFixedCols && Row() >= FHeaderRows && Row() < RowCount())
    SetCurChild(GetBrowseChilds()->GetChild(Row()));
  else
    FCurChild = nullptr;
  NotifyMainForm(ncObjChanged, FObj);
}

bool TVXStringGrid::HandleCommand(uint16_t Command) {
  // Adding a child can open windows that deliver further commands, and the guard refuses those
  // until the first is done. The menu is missing until AfterConstruction has made it.
  if (FMenuCommandGuard || !FNewRecMenu) return false;
  FMenuCommandGuard = true;
  System::TScopeExit guard([this] { FMenuCommandGuard = false; });
  Menus::TMenuItem* items = FNewRecMenu->Items();
  for (int i = 0; i < items->Count(); ++i)
    if (items->Items(i)->Command() == Command) {
      // The item's position, not its command number, is what AddNewRec expects.
      AddNewRec(i);
      return true;
    }
  return false;
}

void TVXStringGrid::MenuItemClick(System::TObject* Sender) {
  // A click goes the same way as WM_COMMAND, so the same guard covers both.
  if (auto* item = dynamic_cast<Menus::TMenuItem*>(Sender)) HandleCommand(item->Command());
}

void TVXStringGrid::EditRecBtnClick(System::TObject*) { EditRec(); }
void TVXStringGrid::NewRecBtnClick(System::TObject*) { NewRec(false); }
void TVXStringGrid::DelRecBtnClick(System::TObject*) { DelRec(); }
void TVXStringGrid::AllDetailsCheckBoxClick(System::TObject*) { UpdateBrowseMode(); }
void TVXStringGrid::InternalValuesCheckBoxClick(System::TObject*) {
  SetInternalValuesEnabled(!FInternalValuesEnabled);
}

// ---------------------------------------------------------------------------------------
// Messages

void TVXStringGrid::ClipboardMessage(uint32_t Msg) {
  if (!FObj) return;
  VXObjAct::TVXObjActions* actions = VXObjAct::GetActions(FObj);
  if (Msg == Messages::WM_CUT) {
    // Nothing is deleted unless the copy went onto the clipboard.
    Clipbrd::Clipboard()->Clear();
    FObj->AssignTo(Clipbrd::Clipboard());
    if (!ClipboardHasObjects()) return;
    FObj->ChildsDelete(0, ofSelected);
  } else if (Msg == Messages::WM_COPY) {
    actions->CopySelected(this);
  } else {
    actions->Paste(this);
  }
}

void TVXStringGrid::ObjNotify(TMessage& Msg) {
  const uint32_t code = static_cast<uint32_t>(Msg.WParam);
  auto* obj = reinterpret_cast<System::TObject*>(Msg.LParam);
  // Answered before the sender is checked, as this question concerns the grid and not one object.
  // Selected children give 3 and objects on the clipboard add 4, so both together give 7.
  if (code == ncGridClipboardQuery) {
    if (!FObj) {
      Msg.Result = 0;
      return;
    }
    Msg.Result = (FObj->ChildWithFlagCount(ofSelected) > 0 ? 3 : 0) + (ClipboardHasObjects() ? 4 : 0);
    return;
  }
  // Notices from objects other than the bound one are ignored.
  if (!FObj || obj != FObj) return;
  switch (code) {
    case ncObjUpdated:
      // Updates caused by the grid's own adding or refreshing are skipped; AddNewRec and
      // UpdateGrid finish the display themselves.
      if (!FAdding && !FUpdating) SetModified(true);
      break;
    case ncObjDestroyed:
      // Unbinding still calls methods of the object, so this notice has to arrive while the object
      // can be used.
      SetObj(nullptr);
      break;
    case ncBrowserToFront:
      // The result tells the sender that a browser has answered.
      Msg.Result = 1;
      if (Forms::TForm* form = dynamic_cast<Forms::TForm*>(Parent()))
        form->BringToFront();
      else
        BringToFront();
      break;
    case ncFileNameChanged:
      CaptionUpdate();
      break;
    case ncBrowserClose:
      // Release and not Free: the grid is still inside its own message handler, so the form may go
      // only after this message is done.
      if (auto* form = dynamic_cast<Forms::TForm*>(Owner())) form->Release();
      break;
    case ncActiveChildChanged:
      // The grid's own move of the current child needs no refresh.
      if (FObj->GetActiveChild() == FCurChild) break;
      [[fallthrough]];
    case ncSorted:
      FModified = true;
      UpdateGrid();
      break;
    case ncChangeLocked:
      // The object's change lock is mirrored in the grid's count, so any number of changes under
      // it end in a single refresh.
      UpdateLock();
      break;
    case ncChangeUnlocked:
      UpdateUnlock();
      break;
    default:
      break;
  }
}

void TVXStringGrid::Dispatch(TMessage& Msg) {
  switch (Msg.Msg) {
    case Messages::WM_VXOBJNOTIFY:
      ObjNotify(Msg);
      return;
    case Messages::WM_COMMAND:
      // The low word holds the command number. A command that is not in the menu goes on to the
      // base class.
      if (HandleCommand(static_cast<uint16_t>(Msg.WParam & 0xFFFF))) return;
      break;
    case Messages::WM_CUT:
    case Messages::WM_COPY:
    case Messages::WM_PASTE:
      ClipboardMessage(Msg.Msg);
      return;
    default:
      break;
  }
  inherited::Dispatch(Msg);
}

// ---------------------------------------------------------------------------------------
// The browse window

bool TVXBrowseForm::CloseQuery() {
  if (!inherited::CloseQuery()) return false;
  TVXStringGrid* grid = FindBrowseGrid(this);
  // A window without a grid, or with an unbound one, closes freely. Otherwise the file check
  // decides, and it can refuse the close.
  return !grid || !grid->Obj() || VXObjFile::CanClose(grid->Obj(), grid);
}

Forms::TForm* CreateBrowseForm(Classes::TComponent* AOwner, TVXObj* Obj) {
  if (!Obj) throw EEmptyCurVXObj("TVXStringGrid.Create");
  Forms::TForm* form = TVXBrowseForm::Create(AOwner);
  try {
    form->SetBounds(40, 40, 640, 360);
    // Set directly before the grid is made, because AfterConstruction binds whatever object stands
    // here.
    CurVXObj = Obj;
    TVXStringGrid* grid = TVXStringGrid::Create(form);
    grid->SetName("BrowseGrid");
    // The grid gets its parent after binding, and this call runs the refresh that was waiting for
    // it.
    grid->SetParent(form);
    grid->SetAlign(Controls::alClient);
    grid->SetModified(true);
  } catch (...) {
    // A failed construction may leave the hand-over set, and the next grid would bind to this
    // object. Freeing the form also frees a grid it already owns.
    CurVXObj = nullptr;
    form->Free();
    throw;
  }
  return form;
}

TVXStringGrid* FindBrowseGrid(Forms::TForm* Form) {
  if (!Form) return nullptr;
  // Only components owned directly by the form are searched, and the first grid wins.
  // CreateBrowseForm makes the form the grid's owner, so its grid is found.
  for (int i = 0; i < Form->ComponentCount(); ++i)
    if (auto* grid = dynamic_cast<TVXStringGrid*>(Form->Components(i))) return grid;
  return nullptr;
}

}  // namespace vexa::VXStringGrid
