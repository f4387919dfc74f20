// VXObjAct: the actions of an object, the local menu and the clipboard form of objects.
#include "vexalib/ui/VXObjAct.h"

#include <unordered_map>

#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/ui/VXObjPrn.h"
#include "vexalib/ui/VXStringGrid.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Showmsg.h"

namespace vexa::VXObjAct {

using namespace vexa::VXObju;
using Menus::TMenuItem;
using VXStringGrid::TVXStringGrid;

namespace {

// Maps an object to its actions without owning either. The constructor enters the pair and
// BeforeDestruction takes it out; an entry left behind would make FindActions return a dangling
// pointer. Being local to the function, the map is built on first use.
std::unordered_map<const TVXObj*, TVXObjActions*>& Registry() {
  static std::unordered_map<const TVXObj*, TVXObjActions*> map;
  return map;
}

constexpr const char* cGridOptions = "Grid Options";

}  // namespace

// ---------------------------------------------------------------------------------------
// Finding the actions of an object

TVXObjActions* GetActions(TVXObj* Obj) {
  // Creating the actions also registers them, so a second call for the same object finds the first
  // result. They are owned by Obj.
  if (TVXObjActions* a = FindActions(Obj)) return a;
  return TVXObjActions::Create(Obj);
}

TVXObjActions* FindActions(const TVXObj* Obj) noexcept {
  // Obj serves only as a key and is not dereferenced; an unknown or null pointer simply gives
  // null.
  auto it = Registry().find(Obj);
  return it == Registry().end() ? nullptr : it->second;
}

void ActionsFree(TVXObj* Obj) noexcept {
  // Freeing removes the registry entry in BeforeDestruction, so calling this again does nothing.
  if (TVXObjActions* a = FindActions(Obj)) a->Free();
}

// ---------------------------------------------------------------------------------------
// Construction

TVXObjActions::TVXObjActions(TVXObj* AObj) : TComponent(AObj), FObj(AObj) {
  // The action shows the translated caption, while the entry keeps the untranslated one as the key
  // for FindAction. Lookups therefore work in any language.
  auto add = [this](const char* Caption, void (TVXObjActions::*Handler)(System::TObject*), System::TNotifyEvent E) {
    auto* action = ActnList::TAction::Create(this);
    action->SetCaption(Links::GetTxt(Caption));
    action->OnExecute = E;
    FEntries.push_back({Caption, Handler, action});
  };
#define VX_ACTION(Caption, Handler) add(Caption, &TVXObjActions::Handler, System::MakeEvent<&TVXObjActions::Handler>(this))
  // These captions are also the keys LocalMenuBuild passes to Act(). They must be spelled alike in
  // both places: an unknown key gives null, and the menu code calls methods on some results
  // without a test.
  VX_ACTION("Header", Edit);
  VX_ACTION("Edit", EditFocused);
  VX_ACTION("Browse", BrowseFocused);
  VX_ACTION("Copy Selected", CopySelected);
  VX_ACTION("Delete Selected", DeleteSelected);
  VX_ACTION("Delete All", DeleteAll);
  VX_ACTION("Paste", Paste);
  VX_ACTION("Save", Save);
  VX_ACTION("Save As", SaveAs);
  VX_ACTION("Edit Modal", ChildEditModal);
  VX_ACTION("Add", ChildAdd);
  VX_ACTION("Insert", ChildInsert);
  VX_ACTION("Delete", ChildDelete);
  VX_ACTION("Select File", ChildFileSelect);
  VX_ACTION("Sort", ChildsSort);
  VX_ACTION("Edit Enabled", GridEditEnabled);
  VX_ACTION("Internal values", GridInternalValuesEnabled);
  VX_ACTION("All Details", GridAllDetails);
  VX_ACTION("Autosize Columns", GridAutoSizeBrowseCols);
  VX_ACTION("Always Show Editor", GridAlwaysShowEditor);
  VX_ACTION("Print options", PrintOptionsEdit);
  VX_ACTION("Print", Print);
#undef VX_ACTION
  Registry()[AObj] = this;
}

void TVXObjActions::BeforeDestruction() {
  auto it = Registry().find(FObj);
  // The entry is erased only if it is still this one, since a second instance created for the same
  // object would have replaced it.
  if (it != Registry().end() && it->second == this) Registry().erase(it);
  if (FPrn) {
    VXObjPrn::TVXObjPrn* prn = FPrn;
    // Emptied before Free, so that nothing called during the teardown can find the dying printer
    // object here.
    FPrn = nullptr;
    prn->Free();
  }
  inherited::BeforeDestruction();
}

// Clears the raw pointers to components that go away. LocalMenuBuild and MenuActionAdd ask for
// these notices with FreeNotification; without them a later click could reach a freed grid or
// action. A pair in FObjectItems is useless once either half is gone, so either one removes it.
void TVXObjActions::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove) {
    if (AComponent == FItemOwner) FItemOwner = nullptr;
    if (AComponent == FGrid) FGrid = nullptr;
    std::erase_if(FObjectItems, [AComponent](const auto& e) { return e.first == AComponent || e.second == AComponent; });
  }
  inherited::Notification(AComponent, Operation);
}

ActnList::TAction* TVXObjActions::FindAction(const std::string& Caption) const {
  for (const TEntry& e : FEntries)
    if (Caption == e.Caption) return e.Action;
  return nullptr;
}

ActnList::TAction* TVXObjActions::Act(const char* Caption) const { return FindAction(Caption); }

// ---------------------------------------------------------------------------------------
// The local menu

TMenuItem* TVXObjActions::NewItem(TMenuItem* Parent) {
  // Items belong to the component the menu was built for, or to this object when there is none.
  auto* item = TMenuItem::Create(FItemOwner ? FItemOwner : static_cast<Classes::TComponent*>(this));
  Parent->Add(item);
  return item;
}

TMenuItem* TVXObjActions::AddItem(TMenuItem* Parent, const char* Caption) {
  TMenuItem* item = NewItem(Parent);
  // Linking the action gives the item its caption, its enabled and checked state and its click, so
  // later changes to the action show in the item.
  item->SetAction(Act(Caption));
  return item;
}

TMenuItem* TVXObjActions::AddLine(TMenuItem* Parent) {
  TMenuItem* item = NewItem(Parent);
  item->SetCaption(Menus::cLineCaption);
  return item;
}

void TVXObjActions::MenuActionAdd(Classes::TComponent* Action) {
  // FMenu is set only while LocalMenuBuild runs; at other times the call has no effect.
  if (!FMenu || !Action) return;
  if (auto* a = dynamic_cast<ActnList::TBasicAction*>(Action)) {
    NewItem(FMenu)->SetAction(a);
  } else if (auto* oa = dynamic_cast<TVXObjAction*>(Action)) {
    TMenuItem* item = NewItem(FMenu);
    // An object action is not linked to its item as a TBasicAction is. Its caption is copied, and
    // clicks find the action through the pair kept in FObjectItems.
    item->SetCaption(oa->Caption());
    item->OnClick = System::MakeEvent<&TVXObjActions::ObjectActionClick>(this);
    FObjectItems.emplace_back(item, oa);
    FreeNotification(item);
    FreeNotification(oa);
  }
}

void TVXObjActions::ObjectActionClick(System::TObject* Sender) {
  for (const auto& [item, action] : FObjectItems)
    if (item == Sender) {
      action->Execute();
      // Leaves at once, because the executed action may rebuild the menu and so clear the list
      // being walked.
      return;
    }
}

void TVXObjActions::CollectUserItems(uint32_t Code) {
  // This is the class of the same name in VXObju, a list the object's users append to when
  // notified, not the class implemented here. It is emptied before the notification, so only
  // answers to Code are collected, and again afterwards, so they do not turn up in the next round.
  VXObju::TVXObjActions* collected = FObj->GetActions();
  collected->MenuActionsClear();
  FObj->UsersNotify(Code);
  for (int i = 0; i < collected->MenuActionCount(); ++i) MenuActionAdd(collected->MenuAction(i));
  collected->MenuActionsClear();
}

// Rebuilds Menu from the object's present state, so it has to run again before each showing. The
// order is fixed: the users' first items, the object's own entries, its method fields, then the
// users' remaining items. Component and FGrid stay remembered afterwards, because the handlers
// need the grid when an item is clicked.
void TVXObjActions::LocalMenuBuild(Classes::TComponent* Component, TMenuItem* Menu) {
  FItemOwner = Component;
  FGrid = dynamic_cast<TVXStringGrid*>(Component);
  if (Component) FreeNotification(Component);
  FMenu = Menu;
  // Resets FMenu on every way out, exceptions included.
  System::TScopeExit done([this] { FMenu = nullptr; });

  TVXObj* a = FObj->GetActiveChild();
  VXObjDes::TVXObjDesc* da = a ? a->GetObjDesc() : nullptr;
  VXObjDes::TVXObjFldDesc* f = nullptr;
  const int fi = FObj->GetActiveChildFieldIndex();
  // f is set only for a valid index in an existing active child, so a non-null f implies a
  // non-null a further down. The test of a comes first because da is null without it.
  if (a && fi >= 0 && fi < da->GetFieldCount()) f = da->GetField(fi);

  Menu->Clear();
  // Pairs of the previous build would tie old items to actions, so they go together with the old
  // menu.
  FObjectItems.clear();

  CollectUserItems(ncFirstMenuActionNeeded);
  // The line separates the users' first items from the rest, and is left out when there are none.
  if (Menu->Count() > 0) AddLine(Menu);

  VXObjDes::TVXObjDesc* d = FObj->GetObjDesc();
  // The descriptor lists what to hide, so an entry appears unless its flag is in h. Save, Save As
  // and Print are not governed by it.
  const VXRecTyp::TVXObjMenuItems h = d->GetHiddenMenuItems();
  using namespace VXRecTyp;
  if (!h.Contains(omHeader) && d->GetFieldCount() > 0) AddItem(Menu, "Header");
  if (!h.Contains(omFocused) && a && a->IsFlagSet(ofUserVisible) && a->IsFlagSet(ofEditable)) {
    TMenuItem* sub = NewItem(Menu);
    sub->SetCaption(da->GetCaption());
    AddItem(sub, "Edit");
    if (UserMode == umSysop) AddItem(sub, "Edit Modal");
    if (da->GetChildRecIDCount() > 0) AddItem(sub, "Browse");
    if (!a->IsFlagSet(ofNoDelete)) AddItem(sub, "Delete");
  }
  if (FObj->ChildWithFlagCount(ofSelected) > 0) {
    if (!h.Contains(omCopySelected)) AddItem(Menu, "Copy Selected");
    if (!h.Contains(omDeleteSelected)) AddItem(Menu, "Delete Selected");
  }
  if (FObj->GetChildCount() > 0 && !h.Contains(omDeleteAll)) AddItem(Menu, "Delete All");
  if (ClipboardHasObjects() && !h.Contains(omPaste)) AddItem(Menu, "Paste");
  TVXObj* owner = FObj->GetOwnerObj();
  // Two ways to qualify: the object lies directly in a file record that already has a file name,
  // or it is marked saveable itself.
  if ((owner && owner->GetRecID() == VXFRecID && !owner->GetFileName().empty()) || FObj->IsFlagSet(ofSaveable)) {
    // Set on the action, which hands the state on to the item added next.
    Act("Save")->SetEnabled(FObj->GetModified());
    AddItem(Menu, "Save");
    AddItem(Menu, "Save As");
  }
  AddLine(Menu);
  if (FObj->GetChildCount() > 0 && FObj->IsFlagSet(ofSorted) && !h.Contains(omSort)) AddItem(Menu, "Sort");
  if (!h.Contains(omChildAdd)) AddItem(Menu, "Add");
  if (!FObj->IsFlagSet(ofSorted) && !h.Contains(omChildInsert)) AddItem(Menu, "Insert");
  if (a && !h.Contains(omChildDelete)) AddItem(Menu, "Delete");
  if (f && f->GetIsFileName() && !h.Contains(omChildFileSelect)) AddItem(Menu, "Select File");
  AddLine(Menu);
  if (FGrid && !h.Contains(omGridOptions)) {
    TMenuItem* sub = NewItem(Menu);
    sub->SetCaption(Links::GetTxt(cGridOptions));
    // The toggle handlers change only the grid, not the check marks, so the marks are read from
    // the grid anew at each build.
    Act("Edit Enabled")->SetChecked(FGrid->GetEditEnabled());
    Act("Internal values")->SetChecked(FGrid->InternalValuesEnabled());
    Act("All Details")->SetChecked(FGrid->AllDetails());
    Act("Autosize Columns")->SetChecked(FGrid->AutoSizeBrowseCols());
    Act("Always Show Editor")->SetChecked(FGrid->GetAlwaysShowEditor());
    for (const char* c : {"Edit Enabled", "Internal values", "All Details", "Autosize Columns", "Always Show Editor"})
      AddItem(sub, c);
  }
  AddLine(Menu);
  if (!h.Contains(omPrintOptions)) AddItem(Menu, "Print options");
  AddItem(Menu, "Print");

  // The object's own method fields whose handler is set.
  for (int i = 0; i < d->GetFieldCount(); ++i) {
    VXObjDes::TVXObjFldDesc* fd = d->GetField(i);
    if (fd->GetTypeKind() != TypInfo::tkMethod) continue;
    TVXObjField* field = FObj->GetFields()->GetField(i);
    // A method field without handler code or without an action would give an item that does
    // nothing.
    if (!field->GetMethod().Code || !field->GetAction()) continue;
    TVXObjAction* action = field->GetAction();
    action->SetCaption(fd->GetCaption());
    TMenuItem* item = NewItem(Menu);
    item->SetCaption(fd->GetCaption());
    item->OnClick = System::MakeEvent<&TVXObjActions::ObjectActionClick>(this);
    FObjectItems.emplace_back(item, action);
    FreeNotification(item);
    FreeNotification(action);
  }

  CollectUserItems(ncMenuActionNeeded);
}

// ---------------------------------------------------------------------------------------
// Handlers

bool TVXObjActions::Confirm(const std::string& Text) {
  // Translates the text itself, so callers pass the untranslated one. Any answer but yes counts as
  // a refusal.
  return Showmsg::ShowMessage(Links::GetTxt(Text), ConfirmKind) == mrYesAnswer;
}

// Looks up the active child at the moment of the click, not as it was when the menu was built.
// Null without a child or with an index outside its fields, so callers have to test the result.
TVXObjField* TVXObjActions::ActiveField() const {
  TVXObj* a = FObj->GetActiveChild();
  const int i = FObj->GetActiveChildFieldIndex();
  if (!a || i < 0 || i >= a->GetFieldCount()) return nullptr;
  return a->GetFields()->GetField(i);
}

void TVXObjActions::Edit(System::TObject*) { FObj->Edit(); }

void TVXObjActions::EditFocused(System::TObject*) {
  if (TVXObj* a = FObj->GetActiveChild()) a->Edit();
}

void TVXObjActions::BrowseFocused(System::TObject*) {
  if (TVXObj* a = FObj->GetActiveChild()) a->Browse();
}

void TVXObjActions::CopySelected(System::TObject*) { FObj->AssignTo(Clipbrd::Clipboard()); }

void TVXObjActions::DeleteSelected(System::TObject*) {
  if (Confirm("Really delete selected items?")) FObj->ChildsDelete(0, ofSelected);
}

void TVXObjActions::DeleteAll(System::TObject*) {
  // No flag is given, so the deletion is not limited to marked children as it is in
  // DeleteSelected.
  if (Confirm("Really delete all items?")) FObj->ChildsDelete(0, 0);
}

void TVXObjActions::Paste(System::TObject*) { FObj->Assign(Clipbrd::Clipboard()); }

void TVXObjActions::Save(System::TObject*) {
  // The document is saved as its file: the file object at the top, at any depth.
  TVXObj* root = FObj->GetRootObj();
  if (root && root->GetRecID() == VXRecTyp::VXFRecID) VXObjFile::DoFileSave(root);
}

void TVXObjActions::SaveAs(System::TObject*) { VXObjFile::DoFileSaveAs(FObj); }

void TVXObjActions::ChildEditModal(System::TObject*) {
  if (TVXObj* a = FObj->GetActiveChild()) a->EditModal();
}

void TVXObjActions::ChildAdd(System::TObject*) {
  // FGrid is null when the menu was built for something other than a grid or the grid has gone
  // since; the click then does nothing. The same test guards the other grid handlers.
  if (FGrid) FGrid->NewRec(false);
}

void TVXObjActions::ChildInsert(System::TObject*) {
  if (FGrid) FGrid->NewRec(true);
}

void TVXObjActions::ChildDelete(System::TObject*) {
  if (FGrid) FGrid->DelRec();
}

void TVXObjActions::ChildFileSelect(System::TObject*) {
  if (TVXObjField* field = ActiveField()) field->DoFieldFileNameOpenSelect();
}

void TVXObjActions::ChildsSort(System::TObject*) { FObj->Sort(); }

void TVXObjActions::GridEditEnabled(System::TObject*) {
  // Inverts the grid's current setting rather than the item's check mark, so the two cannot drift
  // apart even if the setting was changed elsewhere.
  if (FGrid) FGrid->SetEditEnabled(!FGrid->GetEditEnabled());
}

void TVXObjActions::GridInternalValuesEnabled(System::TObject*) {
  if (FGrid) FGrid->SetInternalValuesEnabled(!FGrid->InternalValuesEnabled());
}

void TVXObjActions::GridAllDetails(System::TObject*) {
  if (FGrid) FGrid->SetAllDetails(!FGrid->AllDetails());
}

void TVXObjActions::GridAutoSizeBrowseCols(System::TObject*) {
  if (FGrid) FGrid->SetAutoSizeBrowseCols(!FGrid->AutoSizeBrowseCols());
}

void TVXObjActions::GridAlwaysShowEditor(System::TObject*) {
  if (FGrid) FGrid->SetAlwaysShowEditor(!FGrid->GetAlwaysShowEditor());
}

VXObjPrn::TVXObjPrn* TVXObjActions::GetPrn() {
  // Created on first need and then kept, so the options form and Print work on the same printer
  // object. BeforeDestruction frees it.
  if (!FPrn) FPrn = VXObjPrn::TVXObjPrn::Create(FObj, FObj);
  return FPrn;
}

void TVXObjActions::PrintOptionsEdit(System::TObject*) {
  VXObjPrn::TVXObjPrn* prn = GetPrn();
  // The form exists only for this call: it is created, shown and destroyed in that order. If
  // showing it raises, it is released instead and the exception goes on to the caller.
  prn->ReportFormCreate();
  try {
    prn->ReportFormShowModal();
  } catch (...) {
    prn->ReportFormRelease();
    throw;
  }
  prn->ReportFormDestroy();
}

void TVXObjActions::Print(System::TObject*) { GetPrn()->Print(); }

// No entry of the constructor's table leads here. The kind of the active field picks the dialog,
// and the first match wins: file name, then set, then directory. Other fields have no dialog and
// the click does nothing.
void TVXObjActions::ChildBtnEditClick(System::TObject*) {
  TVXObjField* field = ActiveField();
  if (!field) return;
  VXObjDes::TVXObjFldDesc* fd = field->GetFldDesc();
  if (fd->GetIsFileName())
    field->DoFieldFileNameOpenSelect();
  else if (fd->GetIsSetType())
    field->DoCheckListBoxFormExecute();
  else if (fd->GetIsDir())
    field->DoDirSelect();
}

}  // namespace vexa::VXObjAct
