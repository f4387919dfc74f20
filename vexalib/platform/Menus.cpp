#include "vexalib/platform/Menus.h"

#include <algorithm>
#include <mutex>

#include "vexalib/platform/Interaction.h"

using namespace vexa::System;
using namespace vexa::Classes;
using namespace vexa::Controls;

namespace vexa::Menus {

namespace {

// ---------------------------------------------------------------------------------------
// Key names

struct TKeyName {
  uint16_t Key;
  const char* Name;
};

// Keys whose name is not their character; letters and digits are their own names.
constexpr TKeyName KeyNames[] = {
    {0x08, "BkSp"},  {0x09, "Tab"},   {0x0D, "Enter"}, {0x1B, "Esc"},   {0x20, "Space"},
    {0x21, "PgUp"},  {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"},  {0x25, "Left"},
    {0x26, "Up"},    {0x27, "Right"}, {0x28, "Down"},  {0x2D, "Ins"},   {0x2E, "Del"},
    {0x60, "Num 0"}, {0x61, "Num 1"}, {0x62, "Num 2"}, {0x63, "Num 3"}, {0x64, "Num 4"},
    {0x65, "Num 5"}, {0x66, "Num 6"}, {0x67, "Num 7"}, {0x68, "Num 8"}, {0x69, "Num 9"},
    {0x6A, "Num *"}, {0x6B, "Num +"}, {0x6D, "Num -"}, {0x6E, "Num ."}, {0x6F, "Num /"},
    {0xBA, ";"},     {0xBB, "="},     {0xBC, ","},     {0xBD, "-"},     {0xBE, "."},
    {0xBF, "/"},     {0xC0, "`"},     {0xDB, "["},     {0xDC, "\\"},    {0xDD, "]"},
    {0xDE, "'"},
};

std::string KeyName(uint16_t Key) {
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return std::string(1, static_cast<char>(Key));
  if (Key >= 0x70 && Key <= 0x87) return "F" + std::to_string(Key - 0x70 + 1);
  for (const TKeyName& k : KeyNames)
    if (k.Key == Key) return k.Name;
  return "";
}

// The key of a name, ignoring case; 0 when none has it.
uint16_t KeyOfName(std::string_view Name) {
  if (Name.empty()) return 0;
  for (uint16_t key = 1; key <= 0xFF; ++key) {
    std::string name = KeyName(key);
    if (!name.empty() && SysUtils::SameText(name, Name)) return key;
  }
  return 0;
}

bool StartsWithText(std::string_view Text, std::string_view Prefix) {
  return Text.size() >= Prefix.size() && SysUtils::SameText(Text.substr(0, Prefix.size()), Prefix);
}

// ---------------------------------------------------------------------------------------
// Command numbers of living items

std::mutex GCommandMutex;
std::vector<bool> GCommandsUsed(0x10000, false);
uint16_t GNextCommand = 1;

uint16_t AllocateCommand() {
  std::lock_guard lock(GCommandMutex);
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    uint16_t c = GNextCommand;
    GNextCommand = static_cast<uint16_t>(GNextCommand == 0xFFFF ? 1 : GNextCommand + 1);
    if (!GCommandsUsed[c]) {
      GCommandsUsed[c] = true;
      return c;
    }
  }
  return 0;  // all 65535 in use: the item gets none
}

void ReleaseCommand(uint16_t ACommand) {
  if (!ACommand) return;
  std::lock_guard lock(GCommandMutex);
  GCommandsUsed[ACommand] = false;
}

// Depth first over the sub-items of AItem; stops at the first for which F returns true.
template <class F>
TMenuItem* FindInTree(TMenuItem* AItem, F&& AMatch) {
  for (int i = 0; i < AItem->Count(); ++i) {
    TMenuItem* sub = AItem->Items(i);
    if (AMatch(sub)) return sub;
    if (TMenuItem* found = FindInTree(sub, AMatch)) return found;
  }
  return nullptr;
}

void InitiateActions(TMenuItem* AItem) {
  for (int i = 0; i < AItem->Count(); ++i) {
    TMenuItem* sub = AItem->Items(i);
    sub->InitiateAction();
    InitiateActions(sub);
  }
}

// Whether a person could reach the item: it and the items above it are enabled and
// visible (the root counts as neither).
bool Reachable(const TMenuItem* AItem) {
  for (const TMenuItem* p = AItem; p && p->Parent(); p = p->Parent())
    if (!p->Enabled() || !p->Visible()) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Shortcuts

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
  if (Key > 0xFF) return 0;
  TShortCut sc = Key;
  if (Shift.Contains(ssShift)) sc |= scShift;
  if (Shift.Contains(ssCtrl)) sc |= scCtrl;
  if (Shift.Contains(ssAlt)) sc |= scAlt;
  return sc;
}

void ShortCutToKey(TShortCut ShortCut, uint16_t& Key, TShiftState& Shift) {
  Key = ShortCut & 0xFF;
  Shift = {};
  if (ShortCut & scShift) Shift.Include(ssShift);
  if (ShortCut & scCtrl) Shift.Include(ssCtrl);
  if (ShortCut & scAlt) Shift.Include(ssAlt);
}

std::string ShortCutToText(TShortCut ShortCut) {
  std::string name = KeyName(ShortCut & 0xFF);
  if (name.empty()) return "";
  std::string text;
  if (ShortCut & scShift) text += "Shift+";
  if (ShortCut & scCtrl) text += "Ctrl+";
  if (ShortCut & scAlt) text += "Alt+";
  return text + name;
}

TShortCut TextToShortCut(std::string_view Text) {
  TShortCut bits = 0;
  for (;;) {
    TShortCut bit = 0;
    std::size_t length = 0;
    if (StartsWithText(Text, "Shift+")) {
      bit = scShift;
      length = 6;
    } else if (StartsWithText(Text, "Ctrl+")) {
      bit = scCtrl;
      length = 5;
    } else if (StartsWithText(Text, "Alt+")) {
      bit = scAlt;
      length = 4;
    }
    if (!bit) break;
    bits |= bit;
    Text.remove_prefix(length);
  }
  uint16_t key = KeyOfName(Text);
  return key ? static_cast<TShortCut>(key | bits) : 0;
}

std::string StripHotkey(std::string_view Text) {
  std::string s;
  s.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '&') {
      if (i + 1 < Text.size() && Text[i + 1] == '&') {
        s += '&';
        ++i;
      }
      continue;
    }
    s += Text[i];
  }
  return s;
}

// ---------------------------------------------------------------------------------------
// The link to an action

void TMenuActionLink::SetCaption(const std::string& Value) { FClient->SetCaption(Value); }
void TMenuActionLink::SetChecked(bool Value) { FClient->SetChecked(Value); }
void TMenuActionLink::SetEnabled(bool Value) { FClient->SetEnabled(Value); }
void TMenuActionLink::SetVisible(bool Value) { FClient->SetVisible(Value); }
void TMenuActionLink::SetHint(const std::string& Value) { FClient->SetHint(Value); }
void TMenuActionLink::SetShortCut(TShortCut Value) { FClient->SetShortCut(Value); }
void TMenuActionLink::SetImageIndex(int32_t Value) { FClient->SetImageIndex(Value); }
void TMenuActionLink::SetAutoCheck(bool Value) { FClient->SetAutoCheck(Value); }

// ---------------------------------------------------------------------------------------
// Menu items

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(AllocateCommand()) {}

TMenuItem::~TMenuItem() { ReleaseCommand(FCommand); }

void TMenuItem::BeforeDestruction() {
  FreeAndNil(FActionLink);
  Clear();
  if (FParent) FParent->Remove(this);
  inherited::BeforeDestruction();
}

void TMenuItem::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  if (Value && FRadioItem && FParent)
    for (TMenuItem* other : FParent->FItems)
      if (other != this && other->FRadioItem && other->FGroupIndex == FGroupIndex) other->FChecked = false;
}

void TMenuItem::SetDefault(bool Value) {
  if (Value && FParent)
    for (TMenuItem* other : FParent->FItems)
      if (other != this) other->FDefault = false;
  FDefault = Value;
}

ActnList::TBasicAction* TMenuItem::Action() const noexcept { return FActionLink ? FActionLink->Action() : nullptr; }

void TMenuItem::SetAction(ActnList::TBasicAction* Value) {
  if (!Value) {
    FreeAndNil(FActionLink);
    return;
  }
  if (!FActionLink) FActionLink = TMenuActionLink::Create(this);
  FActionLink->SetAction(Value);
}

void TMenuItem::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range (" + std::to_string(Index) + ")");
}

TMenuItem* TMenuItem::Items(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) throw EMenuError("No menu item to insert");
  if (Item->FParent || Item->FMenu) throw EMenuError("Menu inserted twice");
  for (const TMenuItem* p = this; p; p = p->FParent)
    if (p == Item) throw EMenuError("A menu item cannot be inserted into itself");
  if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range (" + std::to_string(Index) + ")");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

void TMenuItem::Delete(int Index) {
  CheckIndex(Index);
  TMenuItem* item = FItems[static_cast<std::size_t>(Index)];
  FItems.erase(FItems.begin() + Index);
  item->FParent = nullptr;
}

void TMenuItem::Remove(TMenuItem* Item) {
  int i = IndexOf(Item);
  if (i < 0) throw EMenuError("Sub-menu is not in menu");
  Delete(i);
}

void TMenuItem::Clear() {
  while (!FItems.empty()) {
    TMenuItem* item = FItems.back();
    item->Free();  // leaves this list in its BeforeDestruction
    if (!FItems.empty() && FItems.back() == item) FItems.pop_back();
  }
}

int TMenuItem::IndexOf(const TMenuItem* Item) const noexcept {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(std::string_view ACaption) const {
  std::string wanted = StripHotkey(ACaption);
  for (TMenuItem* item : FItems)
    if (SysUtils::SameText(StripHotkey(item->FCaption), wanted)) return item;
  return nullptr;
}

int TMenuItem::MenuIndex() const noexcept { return FParent ? FParent->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(int Value) {
  if (!FParent) return;
  TMenuItem* parent = FParent;
  int current = parent->IndexOf(this);
  Value = std::clamp(Value, 0, parent->Count() - 1);
  if (Value == current) return;
  parent->FItems.erase(parent->FItems.begin() + current);
  parent->FItems.insert(parent->FItems.begin() + Value, this);
}

TMenu* TMenuItem::Menu() const noexcept {
  const TMenuItem* p = this;
  while (p->FParent) p = p->FParent;
  return p->FMenu;
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  ActnList::TBasicAction* action = Action();
  if (action && (!OnClick || OnClick == action->OnExecute)) {
    FActionLink->Execute(this);
    return;
  }
  if (FAutoCheck) SetChecked(FRadioItem ? true : !FChecked);
  OnClick(this);
}

void TMenuItem::InitiateAction() {
  if (FActionLink) FActionLink->Update();
}

// ---------------------------------------------------------------------------------------
// Menus

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
  FItems = TMenuItem::Create(nullptr);
  FItems->FMenu = this;
}

void TMenu::BeforeDestruction() {
  FreeAndNil(FItems);
  inherited::BeforeDestruction();
}

TMenuItem* TMenu::FindItem(uint32_t Value, TFindItemKind Kind) const {
  if (!FItems) return nullptr;
  switch (Kind) {
    case fkCommand:
      return FindInTree(FItems, [&](const TMenuItem* i) { return i->Command() == Value; });
    case fkShortCut:
      if (!Value) return nullptr;
      return FindInTree(FItems, [&](const TMenuItem* i) { return i->ShortCut() == Value; });
    case fkHandle:
      return nullptr;
  }
  return nullptr;
}

bool TMenu::DispatchCommand(uint16_t Command) {
  TMenuItem* item = Command ? FindItem(Command, fkCommand) : nullptr;
  if (!item) return false;
  item->Click();
  return true;
}

bool TMenu::IsShortCut(uint16_t Key, TShiftState Shift) {
  TShortCut sc = Menus::ShortCut(Key, Shift);
  if (!sc || !FItems) return false;
  TMenuItem* item = FindInTree(FItems, [&](TMenuItem* i) {
    if (i->ShortCut() != sc) return false;
    i->InitiateAction();
    return Reachable(i);
  });
  if (!item) return false;
  item->Click();
  return true;
}

void TPopupMenu::Popup(int32_t X, int32_t Y) {
  FPopupPoint = Graphics::Point(X, Y);
  DoPopup();
  InitiateActions(Items());
  TObject* chosen = Interaction::ChooseMenuItem(*this, X, Y);
  if (!chosen) return;
  auto* item = dynamic_cast<TMenuItem*>(chosen);
  if (!item || item == Items() || item->Menu() != this)
    throw EMenuError("The item chosen from " + (Name().empty() ? ClassName() : Name()) +
                     " is not an item of that menu");
  if (item->IsLine() || !Reachable(item)) return;
  item->Click();
}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
  if (Value == FPopupComponent) return;
  // The old component keeps its free notification: removing it would take away the one
  // that component asked of this menu for itself (a control's PopupMenu).
  FPopupComponent = Value;
  if (Value) FreeNotification(Value);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent && AComponent == FPopupComponent) FPopupComponent = nullptr;
  inherited::Notification(AComponent, Operation);
}

bool IsShortCut(TComponent* AForm, uint16_t Key, TShiftState Shift) {
  if (!AForm || !ShortCut(Key, Shift)) return false;
  for (int i = 0; i < AForm->ComponentCount(); ++i)
    if (auto* menu = dynamic_cast<TMenu*>(AForm->Components(i)))
      if (menu->IsShortCut(Key, Shift)) return true;
  return false;
}

}  // namespace vexa::Menus
