#include "vexalib/platform/Menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/platform/ActnList.h"
#include "vexalib/platform/Interaction.h"

namespace {

using namespace vexa;
using namespace vexa::Menus;
using Classes::TComponent;
using Controls::ssAlt;
using Controls::ssCtrl;
using Controls::ssLeft;
using Controls::ssShift;
using Controls::TShiftState;

// Records who was clicked or executed, by caption.
struct TLog {
  std::vector<std::string> Lines;
  void Clicked(System::TObject* Sender) {
    if (auto* item = dynamic_cast<TMenuItem*>(Sender))
      Lines.push_back("item " + item->Caption());
    else if (auto* action = dynamic_cast<ActnList::TAction*>(Sender))
      Lines.push_back("action " + action->Caption());
    else
      Lines.push_back("?");
  }
  void Popped(System::TObject* /*Sender*/) { Lines.push_back("popup"); }
  void Other(System::TObject* /*Sender*/) { Lines.push_back("other"); }
};

// A form stand-in owning its menus and items.
class MenusTest : public ::testing::Test {
 protected:
  System::TOwned<TComponent> Form{TComponent::Create(nullptr)};
  TLog Log;

  TMenuItem* Item(TMenuItem* Parent, const std::string& Caption, TShortCut Sc = 0) {
    TMenuItem* item = TMenuItem::Create(Form.get());
    item->SetCaption(Caption);
    item->SetShortCut(Sc);
    item->OnClick = System::MakeEvent<&TLog::Clicked>(&Log);
    if (Parent) Parent->Add(item);
    return item;
  }
};

TEST(MenusShortCut, TextOfShortCutsAndBack) {
  struct TCase {
    TShortCut ShortCut;
    const char* Text;
  };
  const TCase cases[] = {
      {ShortCut('S', {ssCtrl}), "Ctrl+S"},
      {ShortCut(Controls::VK_F2, {}), "F2"},
      {ShortCut(Controls::VK_DELETE, {ssShift}), "Shift+Del"},
      {ShortCut('A', {ssAlt}), "Alt+A"},
      {ShortCut('1', {ssAlt}), "Alt+1"},
      {ShortCut(Controls::VK_F12, {ssCtrl, ssShift}), "Shift+Ctrl+F12"},
      {ShortCut('X', {ssShift, ssCtrl, ssAlt}), "Shift+Ctrl+Alt+X"},
      {ShortCut(Controls::VK_RETURN, {ssCtrl}), "Ctrl+Enter"},
      {ShortCut(Controls::VK_ESCAPE, {}), "Esc"},
      {ShortCut(Controls::VK_BACK, {ssAlt}), "Alt+BkSp"},
      {ShortCut(Controls::VK_INSERT, {}), "Ins"},
      {ShortCut(Controls::VK_PRIOR, {}), "PgUp"},
      {ShortCut(0x6B, {ssCtrl}), "Ctrl+Num +"},
      {ShortCut(0xBD, {ssCtrl}), "Ctrl+-"},
      {0x4000 | 'S', "Ctrl+S"},
      {0x2000 | 0x2E, "Shift+Del"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ShortCutToText(c.ShortCut), c.Text);
    EXPECT_EQ(TextToShortCut(c.Text), c.ShortCut) << c.Text;
  }
  // Mouse states are no part of a shortcut; keys above 255 have none.
  EXPECT_EQ(ShortCut('S', {ssCtrl, ssLeft}), ShortCut('S', {ssCtrl}));
  EXPECT_EQ(ShortCut(0x100, {ssCtrl}), 0);
  uint16_t key = 0;
  TShiftState shift;
  ShortCutToKey(ShortCut(Controls::VK_F5, {ssShift, ssAlt}), key, shift);
  EXPECT_EQ(key, Controls::VK_F5);
  EXPECT_EQ(shift, (TShiftState{ssShift, ssAlt}));

  struct TParse {
    const char* Text;
    TShortCut ShortCut;
  };
  const TParse parses[] = {
      {"ctrl+s", ShortCut('S', {ssCtrl})},
      {"Alt+Shift+X", ShortCut('X', {ssShift, ssAlt})},
      {"DEL", ShortCut(Controls::VK_DELETE, {})},
      {"", 0},
      {"Ctrl+", 0},
      {"Ctrl+Foo", 0},
      {"Hyper+S", 0},
      {"S+Ctrl", 0},
  };
  for (const TParse& p : parses) EXPECT_EQ(TextToShortCut(p.Text), p.ShortCut) << p.Text;
  EXPECT_EQ(ShortCutToText(0), "");
  EXPECT_EQ(ShortCutToText(0x4007), "");  // a key without a name
}

TEST(MenusShortCut, EveryNamedKeyWithEveryModifierRoundTrips) {
  int named = 0;
  for (uint16_t key = 1; key <= 0xFF; ++key) {
    if (ShortCutToText(key).empty()) continue;
    ++named;
    for (TShortCut mods : {0, 0x2000, 0x4000, 0x8000, 0x6000, 0xE000}) {
      TShortCut sc = static_cast<TShortCut>(key | mods);
      EXPECT_EQ(TextToShortCut(ShortCutToText(sc)), sc) << ShortCutToText(sc);
    }
  }
  EXPECT_GE(named, 36 + 12 + 15);  // letters, digits, F1..F12 and the named keys at least
}

TEST(MenusStripHotkey, RemovesSingleMarksAndKeepsDoubledOnes) {
  EXPECT_EQ(StripHotkey("&Open"), "Open");
  EXPECT_EQ(StripHotkey("E&xit"), "Exit");
  EXPECT_EQ(StripHotkey("Copy && Paste"), "Copy & Paste");
  EXPECT_EQ(StripHotkey("&1 run.vxf&"), "1 run.vxf");
}

TEST_F(MenusTest, NestedItemsKeepOrderParentsAndFindByCaption) {
  System::TOwned<TMainMenu> menu(TMainMenu::Create(nullptr));
  TMenuItem* root = menu->Items();
  TMenuItem* file = Item(root, "&File");
  TMenuItem* open = Item(file, "&Open...");
  TMenuItem* line = Item(file, "-");
  TMenuItem* exit = Item(file, "E&xit");
  TMenuItem* edit = Item(root, "&Edit");
  TMenuItem* copy = Item(edit, "Copy && Paste");

  EXPECT_EQ(root->Count(), 2);
  EXPECT_EQ(file->Count(), 3);
  EXPECT_EQ(file->Items(2), exit);
  EXPECT_EQ(exit->MenuIndex(), 2);
  EXPECT_EQ(exit->Parent(), file);
  EXPECT_EQ(file->Parent(), root);
  EXPECT_EQ(copy->Menu(), menu.get());
  EXPECT_TRUE(line->IsLine());
  EXPECT_FALSE(open->IsLine());
  EXPECT_EQ(root->Find("file"), file);
  EXPECT_EQ(file->Find("&Open..."), open);
  EXPECT_EQ(file->Find("open..."), open);
  EXPECT_EQ(file->Find("Exit"), exit);
  EXPECT_EQ(edit->Find("copy && paste"), copy);  // both sides lose their marks
  EXPECT_EQ(root->Find("Open..."), nullptr);  // only the direct sub-items

  // Insert, move, take out.
  TMenuItem* recent = Item(nullptr, "Recent");
  file->Insert(1, recent);
  EXPECT_EQ(file->IndexOf(recent), 1);
  EXPECT_EQ(file->IndexOf(exit), 3);
  recent->SetMenuIndex(99);
  EXPECT_EQ(file->Items(3), recent);
  recent->SetMenuIndex(-5);
  EXPECT_EQ(file->Items(0), recent);
  file->Remove(recent);
  EXPECT_EQ(recent->Parent(), nullptr);
  EXPECT_EQ(recent->MenuIndex(), -1);
  EXPECT_EQ(file->IndexOf(recent), -1);
  file->Delete(0);  // Open, taken out but not freed
  EXPECT_EQ(open->Parent(), nullptr);
  EXPECT_EQ(file->Items(0), line);
  edit->Add(open);
  EXPECT_EQ(open->Menu(), menu.get());

  // Faults.
  EXPECT_THROW(file->Items(2), EMenuError);
  EXPECT_THROW(file->Delete(-1), EMenuError);
  EXPECT_THROW(file->Remove(recent), EMenuError);
  EXPECT_THROW(file->Add(copy), EMenuError);  // in a menu already
  EXPECT_THROW(recent->Insert(2, Item(nullptr, "x")), EMenuError);
  EXPECT_THROW(copy->Add(menu->Items()), EMenuError);
  TMenuItem* loose = Item(nullptr, "loose");
  loose->Add(recent);
  EXPECT_THROW(recent->Add(loose), EMenuError);  // an item into its own sub-tree
}

TEST_F(MenusTest, FreeingItemsAndMenusLeavesNoDanglingItem) {
  System::TOwned<TPopupMenu> menu(TPopupMenu::Create(nullptr));
  TMenuItem* a = Item(menu->Items(), "A");
  Item(a, "A1");
  Item(a, "A2");
  TMenuItem* b = Item(menu->Items(), "B");
  EXPECT_EQ(Form->ComponentCount(), 4);

  b->Free();  // leaves its parent
  EXPECT_EQ(menu->Items()->Count(), 1);
  a->Clear();  // frees the sub-items
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(Form->ComponentCount(), 1);

  Item(a, "A3");
  menu.reset();  // the menu frees its whole tree, whoever owns the items
  EXPECT_EQ(Form->ComponentCount(), 0);

  // An owner that goes first takes its items out of the menu.
  System::TOwned<TPopupMenu> other(TPopupMenu::Create(nullptr));
  Item(Item(other->Items(), "C"), "C1");
  Form.reset();
  EXPECT_EQ(other->Items()->Count(), 0);
}

TEST_F(MenusTest, ClickTogglesAutoCheckAndRadioGroupsAndSkipsDisabledItems) {
  System::TOwned<TPopupMenu> menu(TPopupMenu::Create(nullptr));
  TMenuItem* grid = Item(menu->Items(), "Grid");
  grid->SetAutoCheck(true);
  grid->Click();
  EXPECT_TRUE(grid->Checked());
  grid->Click();
  EXPECT_FALSE(grid->Checked());

  TMenuItem* r1 = Item(menu->Items(), "Short");
  TMenuItem* r2 = Item(menu->Items(), "Long");
  TMenuItem* other = Item(menu->Items(), "Other group");
  for (TMenuItem* r : {r1, r2, other}) {
    r->SetRadioItem(true);
    r->SetAutoCheck(true);
  }
  other->SetGroupIndex(1);
  other->SetChecked(true);
  r1->SetChecked(true);
  r2->Click();
  EXPECT_TRUE(r2->Checked());
  EXPECT_FALSE(r1->Checked());
  EXPECT_TRUE(other->Checked());  // another group
  r2->Click();
  EXPECT_TRUE(r2->Checked());  // a radio item stays checked

  r1->SetEnabled(false);
  r1->Click();
  EXPECT_FALSE(r1->Checked());
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"item Grid", "item Grid", "item Long", "item Long"}));

  r1->SetDefault(true);
  r2->SetDefault(true);
  EXPECT_FALSE(r1->Default());
  EXPECT_TRUE(r2->Default());
}

TEST_F(MenusTest, PopupRunsOnPopupThenClicksTheItemTheProviderChooses) {
  System::TOwned<TPopupMenu> menu(TPopupMenu::Create(Form.get()));
  menu->OnPopup = System::MakeEvent<&TLog::Popped>(&Log);
  TMenuItem* open = Item(menu->Items(), "&Open");
  TMenuItem* line = Item(menu->Items(), "-");
  TMenuItem* off = Item(menu->Items(), "Disabled");
  off->SetEnabled(false);
  TMenuItem* sub = Item(menu->Items(), "Hidden submenu");
  sub->SetVisible(false);
  TMenuItem* deep = Item(sub, "Deep");

  Interaction::TScriptedProvider p;
  Interaction::TProviderScope scope(p);
  auto choose = [&](TMenuItem* AItem) {
    p.AnswerPopupMenu([this, AItem](System::TObject&) -> System::TObject* {
      EXPECT_EQ(Log.Lines.back(), "popup");  // OnPopup ran before the choice
      return AItem;
    });
  };
  choose(open);
  menu->Popup(120, 80);
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"popup", "item &Open"}));
  EXPECT_EQ(menu->PopupPoint(), Graphics::Point(120, 80));
  std::vector<Interaction::TQuestion> q = p.Questions();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].Kind, Interaction::qkPopupMenu);
  EXPECT_EQ(q[0].Menu, menu.get());
  EXPECT_EQ(q[0].X, 120);
  EXPECT_EQ(q[0].Y, 80);

  // What a person cannot click does nothing: a separator, a disabled item, an item under a
  // hidden one; and closing the menu chooses nothing.
  Log.Lines.clear();
  choose(line);
  menu->Popup(0, 0);
  choose(off);
  menu->Popup(0, 0);
  choose(deep);
  menu->Popup(0, 0);
  p.Cancel(Interaction::qkPopupMenu);
  menu->Popup(0, 0);
  EXPECT_EQ(Log.Lines, (std::vector<std::string>(4, "popup")));

  // A choice from another menu is a fault of the provider.
  System::TOwned<TPopupMenu> foreign(TPopupMenu::Create(nullptr));
  TMenuItem* stranger = Item(foreign->Items(), "Stranger");
  p.AnswerPopupMenu([&](System::TObject&) -> System::TObject* { return stranger; });
  EXPECT_THROW(menu->Popup(0, 0), EMenuError);
  EXPECT_EQ(p.Pending(), 0);
}

TEST_F(MenusTest, TheDefaultProviderChoosesNothing) {
  Interaction::SetProvider(nullptr);
  System::TOwned<TPopupMenu> menu(TPopupMenu::Create(nullptr));
  Item(menu->Items(), "Open");
  menu->OnPopup = System::MakeEvent<&TLog::Popped>(&Log);
  menu->Popup(5, 5);
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"popup"});
}

TEST_F(MenusTest, PopupComponentIsClearedWhenItIsFreed) {
  System::TOwned<TPopupMenu> menu(TPopupMenu::Create(nullptr));
  EXPECT_TRUE(menu->AutoPopup());
  TComponent* grid = TComponent::Create(Form.get());
  TComponent* other = TComponent::Create(Form.get());
  menu->SetPopupComponent(other);
  menu->SetPopupComponent(grid);
  EXPECT_EQ(menu->PopupComponent(), grid);
  other->Free();  // no longer the popup component
  EXPECT_EQ(menu->PopupComponent(), grid);
  grid->Free();
  EXPECT_EQ(menu->PopupComponent(), nullptr);
}

TEST_F(MenusTest, ActionsUpdateLinkedItemsAndRunOnClickUntilTheyAreFreed) {
  System::TOwned<TPopupMenu> menu(TPopupMenu::Create(nullptr));
  ActnList::TAction* save = ActnList::TAction::Create(Form.get());
  save->SetCaption("&Save");
  save->SetShortCut(ShortCut('S', {ssCtrl}));
  save->SetHint("Save the run");
  save->SetImageIndex(3);
  save->OnExecute = System::MakeEvent<&TLog::Clicked>(&Log);
  TMenuItem* a = Item(menu->Items(), "");
  TMenuItem* b = Item(menu->Items(), "");
  a->OnClick = nullptr;
  b->OnClick = nullptr;
  a->SetAction(save);
  b->SetAction(save);

  EXPECT_EQ(a->Action(), save);
  EXPECT_EQ(a->Caption(), "&Save");
  EXPECT_EQ(b->ShortCut(), save->ShortCut());
  EXPECT_EQ(b->Hint(), "Save the run");
  EXPECT_EQ(b->ImageIndex(), 3);
  save->SetEnabled(false);
  save->SetChecked(true);
  save->SetCaption("Save &As");
  for (TMenuItem* i : {a, b}) {
    EXPECT_FALSE(i->Enabled());
    EXPECT_TRUE(i->Checked());
    EXPECT_EQ(i->Caption(), "Save &As");
  }
  a->Click();  // disabled
  EXPECT_TRUE(Log.Lines.empty());
  save->SetEnabled(true);
  save->SetAutoCheck(true);
  EXPECT_TRUE(b->AutoCheck());
  b->Click();
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"action Save &As"});
  EXPECT_FALSE(a->Checked());  // the action's AutoCheck reached both items
  EXPECT_EQ(save->ActionComponent(), nullptr);

  // An OnClick of the item's own runs in place of the action, unless it is the action's.
  b->OnClick = System::MakeEvent<&TLog::Other>(&Log);
  b->Click();
  EXPECT_EQ(Log.Lines.back(), "other");
  EXPECT_FALSE(save->Checked());
  b->OnClick = save->OnExecute;
  b->Click();
  EXPECT_EQ(Log.Lines.back(), "action Save &As");
  EXPECT_TRUE(save->Checked());

  save->Free();
  EXPECT_EQ(a->Action(), nullptr);
  EXPECT_EQ(b->Action(), nullptr);
  EXPECT_EQ(a->Caption(), "Save &As");  // what it last took stays
  a->Click();                           // no action, no OnClick: nothing, and no crash
  EXPECT_EQ(Log.Lines.size(), 3u);
}

TEST_F(MenusTest, ItemsAndActionsMayGoInEitherOrder) {
  ActnList::TAction* action = ActnList::TAction::Create(nullptr);
  {
    System::TOwned<TMainMenu> menu(TMainMenu::Create(nullptr));
    Item(menu->Items(), "x")->SetAction(action);
    EXPECT_EQ(action->ClientCount(), 1);
  }
  EXPECT_EQ(action->ClientCount(), 0);
  TMenuItem* item = Item(nullptr, "y");
  item->SetAction(action);
  item->SetAction(nullptr);
  EXPECT_EQ(action->ClientCount(), 0);
  action->Free();
}

TEST_F(MenusTest, FormShortCutsClickTheFirstEnabledVisibleItemOfAnyMenuOfTheForm) {
  TMainMenu* main = TMainMenu::Create(Form.get());
  TPopupMenu* popup = TPopupMenu::Create(Form.get());
  TMenuItem* file = Item(main->Items(), "File");
  Item(file, "Save", ShortCut('S', {ssCtrl}));
  TMenuItem* print = Item(file, "Print", ShortCut('P', {ssCtrl}));
  print->SetEnabled(false);
  TMenuItem* tools = Item(main->Items(), "Tools");
  tools->SetEnabled(false);
  Item(tools, "Options", ShortCut(Controls::VK_F9, {}));
  TMenuItem* hidden = Item(popup->Items(), "Hidden", ShortCut('H', {ssCtrl}));
  hidden->SetVisible(false);
  Item(popup->Items(), "Rename", ShortCut(Controls::VK_F2, {}));
  Item(popup->Items(), "Print too", ShortCut('P', {ssCtrl}));

  EXPECT_TRUE(IsShortCut(Form.get(), 'S', {ssCtrl}));
  EXPECT_TRUE(IsShortCut(Form.get(), Controls::VK_F2, {}));
  EXPECT_TRUE(IsShortCut(Form.get(), 'P', {ssCtrl}));  // the disabled one is passed over
  EXPECT_FALSE(IsShortCut(Form.get(), 'S', {}));
  EXPECT_FALSE(IsShortCut(Form.get(), 'S', {ssCtrl, ssShift}));
  EXPECT_FALSE(IsShortCut(Form.get(), 'H', {ssCtrl}));
  EXPECT_FALSE(IsShortCut(Form.get(), Controls::VK_F9, {}));  // under a disabled item
  EXPECT_FALSE(IsShortCut(nullptr, 'S', {ssCtrl}));
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"item Save", "item Rename", "item Print too"}));

  // An action's OnUpdate runs first and may enable its item.
  struct TEnabler {
    void Update(System::TObject* Sender) { static_cast<ActnList::TAction*>(Sender)->SetEnabled(true); }
  } enabler;
  ActnList::TAction* action = ActnList::TAction::Create(Form.get());
  action->SetEnabled(false);
  action->SetShortCut(ShortCut('E', {ssCtrl, ssAlt}));
  action->SetCaption("Export");
  action->OnExecute = System::MakeEvent<&TLog::Clicked>(&Log);
  TMenuItem* exp = Item(file, "");
  exp->OnClick = nullptr;
  exp->SetAction(action);
  EXPECT_FALSE(IsShortCut(Form.get(), 'E', {ssCtrl, ssAlt}));
  action->OnUpdate = System::MakeEvent<&TEnabler::Update>(&enabler);
  EXPECT_TRUE(IsShortCut(Form.get(), 'E', {ssCtrl, ssAlt}));
  EXPECT_EQ(Log.Lines.back(), "action Export");
}

TEST_F(MenusTest, CommandNumbersAreUniqueAndDispatchClicksTheirItem) {
  System::TOwned<TMainMenu> menu(TMainMenu::Create(nullptr));
  TMenuItem* a = Item(menu->Items(), "A");
  TMenuItem* b = Item(a, "B");
  TMenuItem* c = Item(menu->Items(), "C", ShortCut('C', {ssAlt}));
  EXPECT_NE(a->Command(), 0);
  EXPECT_NE(a->Command(), b->Command());
  EXPECT_NE(b->Command(), c->Command());
  EXPECT_EQ(menu->FindItem(b->Command(), fkCommand), b);
  EXPECT_EQ(menu->FindItem(c->ShortCut(), fkShortCut), c);
  EXPECT_EQ(menu->FindItem(0, fkShortCut), nullptr);
  EXPECT_TRUE(menu->DispatchCommand(b->Command()));
  EXPECT_FALSE(menu->DispatchCommand(0));
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"item B"});
}

TEST(MenusProps, ItemsPublishTheirProperties) {
  System::TOwned<TMenuItem> item(TMenuItem::Create(nullptr));
  for (const char* name : {"Action", "AutoCheck", "Caption", "Checked", "Default", "Enabled", "GroupIndex", "Hint",
                           "ImageIndex", "RadioItem", "ShortCut", "Visible", "OnClick", "Name", "Tag"})
    EXPECT_TRUE(TypInfo::IsPublishedProp(item.get(), name)) << name;
  TypInfo::SetStrProp(item.get(), TypInfo::GetPropInfo(item.get(), "Caption"), "&Close");
  TypInfo::SetOrdProp(item.get(), TypInfo::GetPropInfo(item.get(), "ShortCut"), TextToShortCut("Ctrl+W"));
  EXPECT_EQ(item->Caption(), "&Close");
  EXPECT_EQ(ShortCutToText(item->ShortCut()), "Ctrl+W");
}

}  // namespace
