// Menus: menu items, main and popup menus, and keyboard shortcuts.
//
// A menu item is a component (owned by whoever created it, usually the form) and also a
// node of its menu's tree: each item keeps its sub-items in order and knows its parent.
// An item leaves its parent when it is freed and frees its sub-items first, last first;
// Clear frees the sub-items, Delete and Remove only take them out. A menu holds the root
// item (Items), which it frees with itself. An item with the caption "-" is a separator.
//
// A popup menu asks the interaction provider which item the user chose (none by default)
// and clicks it. A shortcut is a key code with the bits scShift, scCtrl and scAlt; its
// text form is "Shift+Ctrl+Alt+Key" with the key's name ("Ctrl+S", "F2", "Shift+Del").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexalib/platform/ActnList.h"
#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Controls.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::Menus {

using ActnList::TShortCut;

constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// The caption of a separator item.
constexpr const char* cLineCaption = "-";

VX_EXCEPTION(EMenuError, SysUtils::Exception);

// The shortcut of a key (0..255) with the Shift, Ctrl and Alt states of Shift (the mouse
// states are ignored); 0 for a key above 255.
TShortCut ShortCut(uint16_t Key, Controls::TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, uint16_t& Key, Controls::TShiftState& Shift);
// "Shift+", "Ctrl+", "Alt+" in that order, then the key's name; "" for 0 or a key
// without a name.
std::string ShortCutToText(TShortCut ShortCut);
// The shortcut of a text as ShortCutToText writes it; the modifiers may come in any order
// and case is ignored. 0 for a text that names no key.
TShortCut TextToShortCut(std::string_view Text);
// The caption without its hotkey marks: "&Open" gives "Open", "&&" gives "&".
std::string StripHotkey(std::string_view Text);

class TMenu;
class TMenuItem;

// The link of a menu item to its action.
class TMenuActionLink : public ActnList::TActionLink {
  VX_CLASS(TMenuActionLink, ActnList::TActionLink);

 public:
  TMenuItem* Client() const noexcept { return FClient; }
  void SetCaption(const std::string& Value) override;
  void SetChecked(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetVisible(bool Value) override;
  void SetHint(const std::string& Value) override;
  void SetShortCut(TShortCut Value) override;
  void SetImageIndex(int32_t Value) override;
  void SetAutoCheck(bool Value) override;

 protected:
  explicit TMenuActionLink(TMenuItem* AClient) : TActionLink(nullptr), FClient(AClient) {}

 private:
  TMenuItem* FClient;
};

class TMenuItem : public Classes::TComponent {
  VX_CLASS(TMenuItem, Classes::TComponent);

 public:
  ~TMenuItem() override;
  void BeforeDestruction() override;

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  // A separator ("-").
  bool IsLine() const noexcept { return FCaption == cLineCaption; }
  bool Checked() const noexcept { return FChecked; }
  // Checking a radio item unchecks the radio items of the same GroupIndex beside it.
  void SetChecked(bool Value);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  // The default item of its submenu (shown bold); setting it clears it on the others.
  bool Default() const noexcept { return FDefault; }
  void SetDefault(bool Value);
  bool RadioItem() const noexcept { return FRadioItem; }
  void SetRadioItem(bool Value) { FRadioItem = Value; }
  uint8_t GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(uint8_t Value) { FGroupIndex = Value; }
  // A click toggles Checked (a radio item is checked) before OnClick runs.
  bool AutoCheck() const noexcept { return FAutoCheck; }
  void SetAutoCheck(bool Value) { FAutoCheck = Value; }
  TShortCut ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  int32_t ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int32_t Value) { FImageIndex = Value; }
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  int32_t HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int32_t Value) { FHelpContext = Value; }
  // The item's command number, unique among the living items: WM_COMMAND carries it.
  uint16_t Command() const noexcept { return FCommand; }

  // The linked action, or null. Linking takes the action's Caption, Checked, Enabled,
  // Visible, Hint, ShortCut, ImageIndex and AutoCheck now and whenever they change.
  ActnList::TBasicAction* Action() const noexcept;
  void SetAction(ActnList::TBasicAction* Value);

  // Sub-items.
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  // The sub-item at Index; raises EMenuError outside 0..Count-1.
  TMenuItem* Items(int Index) const;
  // Appends Item; raises EMenuError when it is in a menu already.
  void Add(TMenuItem* Item);
  // Inserts Item before position Index (0..Count); raises EMenuError when it is in a menu
  // already or Index is out of range.
  void Insert(int Index, TMenuItem* Item);
  // Takes the sub-item at Index out (it is not freed); raises EMenuError out of range.
  void Delete(int Index);
  // Takes Item out (it is not freed); raises EMenuError when it is not a sub-item.
  void Remove(TMenuItem* Item);
  // Frees every sub-item, last first.
  void Clear();
  // The position of Item among the sub-items, or -1.
  int IndexOf(const TMenuItem* Item) const noexcept;
  // The first sub-item whose caption without hotkey marks equals ACaption's, ignoring
  // ASCII case; or null.
  TMenuItem* Find(std::string_view ACaption) const;
  // The position among the parent's sub-items (-1 without a parent); setting it moves
  // the item, clamped to the first and last position.
  int MenuIndex() const noexcept;
  void SetMenuIndex(int Value);
  TMenuItem* Parent() const noexcept { return FParent; }
  // The menu whose tree holds the item, or null.
  TMenu* Menu() const noexcept;

  // Does what a click does, when the item is enabled: with a linked action and no
  // OnClick of its own (or the action's OnExecute as OnClick), the action executes
  // (its AutoCheck toggles); otherwise AutoCheck toggles Checked and OnClick runs.
  virtual void Click();
  // Updates the linked action (OnUpdate), which may change the item.
  void InitiateAction();

  System::TNotifyEvent OnClick;

  static void DeclareProps(TypInfo::TPropDecl<TMenuItem>& p) {
    p.Prop<&TMenuItem::Action, &TMenuItem::SetAction>("Action");
    p.Prop<&TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck>("AutoCheck");
    p.Prop<&TMenuItem::Caption, &TMenuItem::SetCaption>("Caption");
    p.Prop<&TMenuItem::Checked, &TMenuItem::SetChecked>("Checked");
    p.Prop<&TMenuItem::Default, &TMenuItem::SetDefault>("Default");
    p.Prop<&TMenuItem::Enabled, &TMenuItem::SetEnabled>("Enabled");
    p.Prop<&TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex>("GroupIndex");
    p.Prop<&TMenuItem::HelpContext, &TMenuItem::SetHelpContext>("HelpContext");
    p.Prop<&TMenuItem::Hint, &TMenuItem::SetHint>("Hint");
    p.Prop<&TMenuItem::ImageIndex, &TMenuItem::SetImageIndex>("ImageIndex");
    p.Prop<&TMenuItem::RadioItem, &TMenuItem::SetRadioItem>("RadioItem");
    p.Prop<&TMenuItem::ShortCut, &TMenuItem::SetShortCut>("ShortCut");
    p.Prop<&TMenuItem::Visible, &TMenuItem::SetVisible>("Visible");
    p.Prop<&TMenuItem::OnClick>("OnClick");
  }

 protected:
  explicit TMenuItem(Classes::TComponent* AOwner);

 private:
  friend class TMenu;
  friend class TMenuActionLink;
  void CheckIndex(int Index) const;

  std::string FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FDefault = false;
  bool FRadioItem = false;
  uint8_t FGroupIndex = 0;
  bool FAutoCheck = false;
  TShortCut FShortCut = 0;
  int32_t FImageIndex = -1;
  std::string FHint;
  int32_t FHelpContext = 0;
  uint16_t FCommand = 0;
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
  TMenu* FMenu = nullptr;  // set on the root item only
  TMenuActionLink* FActionLink = nullptr;
};

VX_ENUM(TFindItemKind, fkCommand, fkHandle, fkShortCut)

// The base of menus: the root item and searches over the whole tree.
class TMenu : public Classes::TComponent {
  VX_CLASS(TMenu, Classes::TComponent);

 public:
  void BeforeDestruction() override;

  // The root item; the menu's items are its sub-items.
  TMenuItem* Items() const noexcept { return FItems; }
  // The first item (depth first) whose command (fkCommand) or shortcut (fkShortCut) is
  // Value; null when none is (and always for fkHandle: items have no handles here).
  TMenuItem* FindItem(uint32_t Value, TFindItemKind Kind) const;
  // Clicks the item with command number Command; false when there is none.
  bool DispatchCommand(uint16_t Command);
  // Clicks the first item with that shortcut that is (after its action's update) enabled
  // and visible, under enabled items; false when there is none.
  bool IsShortCut(uint16_t Key, Controls::TShiftState Shift);

 protected:
  explicit TMenu(Classes::TComponent* AOwner);

 private:
  TMenuItem* FItems = nullptr;
};

class TMainMenu : public TMenu {
  VX_CLASS(TMainMenu, TMenu);

 protected:
  using TMenu::TMenu;
};

VX_ENUM(TPopupAlignment, paLeft, paRight, paCenter)

class TPopupMenu : public TMenu {
  VX_CLASS(TPopupMenu, TMenu);

 public:
  // Shows the menu at screen point (X, Y): OnPopup runs, the linked actions of the items
  // update, and the interaction provider gives the user's choice, whose Click runs. A
  // choice of a separator, or of an item that is (or sits under an item that is) disabled
  // or hidden, does nothing; a choice that is not an item of this menu raises EMenuError.
  virtual void Popup(int32_t X, int32_t Y);
  // The point of the last Popup.
  Graphics::TPoint PopupPoint() const noexcept { return FPopupPoint; }
  // The component the menu was last shown for (a control sets itself before Popup);
  // cleared when that component is freed.
  Classes::TComponent* PopupComponent() const noexcept { return FPopupComponent; }
  void SetPopupComponent(Classes::TComponent* Value);
  // Whether a right click on a control that names this menu pops it up.
  bool AutoPopup() const noexcept { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  TPopupAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }

  System::TNotifyEvent OnPopup;

  static void DeclareProps(TypInfo::TPropDecl<TPopupMenu>& p) {
    p.Prop<&TPopupMenu::Alignment, &TPopupMenu::SetAlignment>("Alignment");
    p.Prop<&TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup>("AutoPopup");
    p.Prop<&TPopupMenu::OnPopup>("OnPopup");
  }

 protected:
  using TMenu::TMenu;
  virtual void DoPopup() { OnPopup(this); }
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  Graphics::TPoint FPopupPoint;
  Classes::TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
};

// A form's key shortcuts: offers the key to every menu (main or popup) that AForm owns,
// in the order of its components; the first that clicks an item ends the search. True
// when an item was clicked.
bool IsShortCut(Classes::TComponent* AForm, uint16_t Key, Controls::TShiftState Shift);

}  // namespace vexa::Menus
