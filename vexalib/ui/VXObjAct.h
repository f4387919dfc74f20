// VXObjAct: the actions of an object and the builder of its local popup menu.
//
// Every TVXObj can have one TVXObjActions, owned by the object, made on first use by
// GetActions and destroyed with the object or by ActionsFree. Each action is a platform
// action with a translated caption and an execute handler. LocalMenuBuild fills a menu for
// a component (the browse grid, or any other): first what the object's users add on
// ncFirstMenuActionNeeded, then the standard items that fit the object's state, the active
// child and field, the clipboard, the user mode and the descriptor's hidden items, then an
// item per assigned method field, then what users add on ncMenuActionNeeded. Users add
// items through the object's MenuActionAdd (VXObju::TVXObjBasicUsr::ActionUpdate), which
// collects them in the core's list; the builder takes them from there.
//
// Confirmations are message boxes of kind 4864 (yes/no, no the default) with translated
// texts; only yes (12) deletes. The actions "on the grid" do nothing when the menu was not
// built on a grid. Copy Selected assigns the object to the platform clipboard and Paste
// the clipboard to the object (the core hands both to the file object). Print and Print
// options go through the object's print object (VXObjPrn), made on first use with the
// object as header and detail object and freed with the actions.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/ActnList.h"
#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/Menus.h"

namespace vexa::VXStringGrid {
class TVXStringGrid;
}

namespace vexa::VXObjPrn {
class TVXObjPrn;
}

namespace vexa::VXObjAct {

using VXObju::TVXObj;

// Raised by actions that cannot run.
VX_EXCEPTION(EVXObjActions, System::Exception);

// The answer "yes" of a confirmation.
constexpr int32_t mrYesAnswer = 12;
// The kind of the confirmations: yes/no with no the default.
constexpr int32_t ConfirmKind = 4864;

// The clipboard form of objects is the object core's (VXObju); the application's file class
// uses it for its clipboard operations, and Copy Selected and Paste assign through them.
using VXObju::ClipboardHasObjects;
using VXObju::ClipboardToObj;
using VXObju::ObjToClipboard;
using VXObju::VXObjClipboardFormat;

class TVXObjActions : public Classes::TComponent {
  VX_CLASS(TVXObjActions, Classes::TComponent);

 public:
  void BeforeDestruction() override;
  TVXObj* Obj() const noexcept { return FObj; }

  // Empties Menu and fills it for Component (the items are owned by Component).
  void LocalMenuBuild(Classes::TComponent* Component, Menus::TMenuItem* Menu);
  void LocalMenuBuild(Classes::TComponent* Component, Menus::TMenu* Menu) { LocalMenuBuild(Component, Menu->Items()); }
  // While a menu is built: appends an item bound to Action (a platform action or an object
  // action); otherwise nothing.
  void MenuActionAdd(Classes::TComponent* Action);
  // The grid the last menu was built on, or none.
  VXStringGrid::TVXStringGrid* Grid() const noexcept { return FGrid; }

  // The action with that (untranslated) caption, or none.
  ActnList::TAction* FindAction(const std::string& Caption) const;

  void Edit(System::TObject* Sender);
  void EditFocused(System::TObject* Sender);
  void BrowseFocused(System::TObject* Sender);
  void CopySelected(System::TObject* Sender);
  void DeleteSelected(System::TObject* Sender);
  void DeleteAll(System::TObject* Sender);
  void Paste(System::TObject* Sender);
  void Save(System::TObject* Sender);
  void SaveAs(System::TObject* Sender);
  void ChildEditModal(System::TObject* Sender);
  void ChildAdd(System::TObject* Sender);
  void ChildInsert(System::TObject* Sender);
  void ChildDelete(System::TObject* Sender);
  void ChildFileSelect(System::TObject* Sender);
  void ChildsSort(System::TObject* Sender);
  void GridEditEnabled(System::TObject* Sender);
  void GridInternalValuesEnabled(System::TObject* Sender);
  void GridAllDetails(System::TObject* Sender);
  void GridAutoSizeBrowseCols(System::TObject* Sender);
  void GridAlwaysShowEditor(System::TObject* Sender);
  // The report layout form of the object shown modally, then saved to the layout file.
  void PrintOptionsEdit(System::TObject* Sender);
  // The object printed through the preview.
  void Print(System::TObject* Sender);
  // The print object of the object (header and detail object both the object), made on
  // first use and freed with the actions.
  VXObjPrn::TVXObjPrn* GetPrn();
  // The click of a button cell editor: the selection dialog of the active field of the
  // active child (file name, set or directory).
  void ChildBtnEditClick(System::TObject* Sender);

 protected:
  explicit TVXObjActions(TVXObj* AObj);
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  struct TEntry {
    const char* Caption;
    void (TVXObjActions::*Handler)(System::TObject*);
    ActnList::TAction* Action;
  };
  ActnList::TAction* Act(const char* Caption) const;
  Menus::TMenuItem* AddItem(Menus::TMenuItem* Parent, const char* Caption);
  Menus::TMenuItem* AddLine(Menus::TMenuItem* Parent);
  Menus::TMenuItem* NewItem(Menus::TMenuItem* Parent);
  // The items users put into the core's list while the object notified Code.
  void CollectUserItems(uint32_t Code);
  void ObjectActionClick(System::TObject* Sender);
  bool Confirm(const std::string& Text);
  VXObju::TVXObjField* ActiveField() const;

  TVXObj* FObj;
  std::vector<TEntry> FEntries;
  Classes::TComponent* FItemOwner = nullptr;
  VXStringGrid::TVXStringGrid* FGrid = nullptr;
  Menus::TMenuItem* FMenu = nullptr;
  // Items bound to object actions (VXObju::TVXObjAction), made by the last build.
  std::vector<std::pair<Menus::TMenuItem*, VXObju::TVXObjAction*>> FObjectItems;
  VXObjPrn::TVXObjPrn* FPrn = nullptr;
};

// The actions of Obj, made on first use (owned by Obj).
TVXObjActions* GetActions(TVXObj* Obj);
// The actions of Obj when made, else none.
TVXObjActions* FindActions(const TVXObj* Obj) noexcept;
// Destroys the actions of Obj (and the core's list of user actions).
void ActionsFree(TVXObj* Obj) noexcept;

}  // namespace vexa::VXObjAct
