// Popup windows: menus with submenus, drop-down lists and hints. Their logic headless,
// then through a real X server (Xvfb on a free display number).
#include "vexalib/platform/internal/DisplayPopups.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexalib/platform/Display.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/StdCtrls.h"
#include "tests/support/DisplayLoop.h"
#include "tests/support/DisplaySteps.h"
#include "tests/support/XvfbServer.h"

namespace {

using namespace vexa;
using namespace vexa::Controls;
using Display::TMenuLevel;
using Display::TMenuSession;
using Graphics::Rect;

// Saves the control's rendering as Name.png in VEXALIB_PNG_DIR when it is set, for a
// person to look at.
void SaveForLooking(TControl* C, const std::string& Name) {
  if (const char* dir = std::getenv("VEXALIB_PNG_DIR"); dir && *dir) C->SaveAsPNG(std::string(dir) + "/" + Name + ".png");
}

TEST(PopupPlacement, PopupsFlipAtTheScreensEdges) {
  const TRect screen = Rect(0, 0, 1000, 800);
  const struct {
    const char* What;
    TPoint Got;
    TPoint Want;
  } cases[] = {
      {"popup with room", Display::PlacePopup({100, 100}, 200, 300, screen), {100, 100}},
      {"popup at the right edge", Display::PlacePopup({900, 100}, 200, 300, screen), {700, 100}},
      {"popup at the bottom", Display::PlacePopup({100, 700}, 200, 300, screen), {100, 400}},
      {"popup taller than the room above", Display::PlacePopup({100, 790}, 200, 900, screen), {100, 0}},
      {"submenu right of its level", Display::PlaceSubmenu(Rect(100, 100, 250, 300), Rect(102, 142, 248, 162), 150, 100, screen), {250, 140}},
      {"submenu at the right edge", Display::PlaceSubmenu(Rect(800, 100, 950, 300), Rect(802, 142, 948, 162), 150, 100, screen), {650, 140}},
      {"submenu at the bottom ends at its row", Display::PlaceSubmenu(Rect(100, 600, 250, 790), Rect(102, 760, 248, 780), 150, 100, screen), {250, 682}},
      {"drop-down below", Display::PlaceDropDown(Rect(50, 100, 195, 121), 145, 200, screen), {50, 121}},
      {"drop-down above at the bottom", Display::PlaceDropDown(Rect(50, 700, 195, 721), 145, 200, screen), {50, 500}},
      {"drop-down kept on the screen", Display::PlaceDropDown(Rect(950, 100, 1095, 121), 145, 200, screen), {855, 121}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Got.X, c.Want.X) << c.What;
    EXPECT_EQ(c.Got.Y, c.Want.Y) << c.What;
  }
}

TEST(PopupMenus, HotkeysAreTheMarkedLetters) {
  EXPECT_EQ(Display::HotkeyOf("&File"), 'F');
  EXPECT_EQ(Display::HotkeyOf("Sa&ve as"), 'V');
  EXPECT_EQ(Display::HotkeyOf("Fish && &chips"), 'C');
  EXPECT_EQ(Display::HotkeyOf("Fish && chips"), 0);
  EXPECT_EQ(Display::HotkeyOf("End&"), 0);
}

// A menu: New, Recent > (a.seq, b.seq), -, Close (disabled), Exit (checked), Export, Edit
// (with a shortcut).
struct TSampleMenu {
  System::TOwned<Menus::TPopupMenu> Menu{Menus::TPopupMenu::Create(nullptr)};
  Menus::TMenuItem *New, *Recent, *A, *B, *Line, *Close, *Exit, *Export, *Edit;

  Menus::TMenuItem* Add(Menus::TMenuItem* Parent, const char* Caption) {
    Menus::TMenuItem* item = Menus::TMenuItem::Create(Menu.get());
    item->SetCaption(Caption);
    Parent->Add(item);
    return item;
  }
  TSampleMenu() {
    Menus::TMenuItem* root = Menu->Items();
    New = Add(root, "&New");
    Recent = Add(root, "&Recent");
    A = Add(Recent, "&a.seq");
    B = Add(Recent, "&b.seq");
    Line = Add(root, "-");
    Close = Add(root, "&Close");
    Close->SetEnabled(false);
    Exit = Add(root, "E&xit");
    Exit->SetChecked(true);
    Export = Add(root, "&Export");
    Edit = Add(root, "&Edit");
    Edit->SetShortCut(Menus::ShortCut('E', TShiftState{ssCtrl}));
  }
};

// The centre of a level's row, on the screen.
TPoint RowCentre(const TMenuLevel* L, int Row) {
  const TRect r = L->RowRect(Row);
  return TPoint{L->Left() + (r.Left + r.Right) / 2, L->Top() + (r.Top + r.Bottom) / 2};
}

TEST(PopupMenus, RowsSkipHiddenItemsAndSeparatorsAreLower) {
  TSampleMenu m;
  Menus::TMenuItem* hidden = m.Add(m.Menu->Items(), "Hidden");
  hidden->SetVisible(false);
  TMenuSession s(m.Menu->Items());
  ASSERT_TRUE(s.Open(TPoint{100, 100}));
  TMenuLevel* l = s.Level(0);
  ASSERT_EQ(l->RowCount(), 7);
  EXPECT_EQ(l->RowRect(2).Height(), TMenuLevel::LineHeight);
  EXPECT_EQ(l->RowRect(3).Top, l->RowRect(2).Bottom);
  EXPECT_EQ(l->Height(), 6 * TMenuLevel::RowHeight + TMenuLevel::LineHeight + 2 * TMenuLevel::Edge);
  EXPECT_EQ(l->Left(), 100);
  EXPECT_TRUE(l->Visible());
  // The shortcut's text makes room for itself.
  TSampleMenu plain;
  plain.Edit->SetShortCut(0);
  TMenuSession p(plain.Menu->Items());
  ASSERT_TRUE(p.Open(TPoint{100, 100}));
  EXPECT_GT(l->Width(), p.Level(0)->Width());
  // A menu with nothing visible does not open.
  System::TOwned<Menus::TPopupMenu> empty(Menus::TPopupMenu::Create(nullptr));
  TMenuSession e(empty->Items());
  EXPECT_FALSE(e.Open(TPoint{100, 100}));
}

TEST(PopupMenus, KeysMoveOpenAndCloseLevels) {
  TSampleMenu m;
  TMenuSession s(m.Menu->Items());
  ASSERT_TRUE(s.Open(TPoint{100, 100}));
  TMenuLevel* first = s.Level(0);
  // Down from nothing takes the first item; Up wraps round; the separator and the disabled
  // Close are passed over.
  s.Key(VK_DOWN, {});
  EXPECT_EQ(first->Hot(), 0);
  s.Key(VK_UP, {});
  EXPECT_EQ(first->Hot(), 6);
  s.Key(VK_DOWN, {});
  s.Key(VK_DOWN, {});
  s.Key(VK_DOWN, {});
  EXPECT_EQ(first->Hot(), 4) << "Down from Recent goes to Exit";
  s.Key(VK_UP, {});
  EXPECT_EQ(first->RowItem(first->Hot()), m.Recent);
  // Right opens the submenu with its first item, beside the parent row.
  s.Key(VK_RIGHT, {});
  ASSERT_EQ(s.LevelCount(), 2);
  TMenuLevel* sub = s.Level(1);
  EXPECT_EQ(sub->ParentItem(), m.Recent);
  EXPECT_EQ(sub->RowItem(sub->Hot()), m.A);
  EXPECT_EQ(sub->Left(), first->Left() + first->Width());
  EXPECT_EQ(sub->Top() + sub->RowRect(0).Top, first->Top() + first->RowRect(1).Top);
  // Left and Escape close one level; Escape on the first closes the menu.
  s.Key(VK_LEFT, {});
  EXPECT_EQ(s.LevelCount(), 1);
  EXPECT_FALSE(sub->Visible());
  s.Key(VK_RETURN, {});
  ASSERT_EQ(s.LevelCount(), 2);
  s.Key(VK_ESCAPE, {});
  EXPECT_EQ(s.LevelCount(), 1);
  EXPECT_FALSE(s.Done());
  s.Key(VK_ESCAPE, {});
  EXPECT_TRUE(s.Done());
  EXPECT_EQ(s.Chosen(), nullptr);
}

TEST(PopupMenus, AMarkedLetterChoosesOrTakesTurns) {
  TSampleMenu m;
  {
    // R opens Recent's submenu, whose b chooses b.seq.
    TMenuSession s(m.Menu->Items());
    ASSERT_TRUE(s.Open(TPoint{100, 100}));
    s.Key('R', {});
    ASSERT_EQ(s.LevelCount(), 2);
    s.Key('B', {});
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(s.Chosen(), m.B);
  }
  {
    // Two items are marked E: the letter moves between them; C (disabled) does nothing;
    // Enter chooses the hot one.
    TMenuSession s(m.Menu->Items());
    ASSERT_TRUE(s.Open(TPoint{100, 100}));
    s.Key('E', {});
    EXPECT_EQ(s.Level(0)->RowItem(s.Level(0)->Hot()), m.Export);
    s.Key('E', {});
    EXPECT_EQ(s.Level(0)->RowItem(s.Level(0)->Hot()), m.Edit);
    s.Key('E', {});
    EXPECT_EQ(s.Level(0)->RowItem(s.Level(0)->Hot()), m.Export);
    s.Key('C', {});
    EXPECT_FALSE(s.Done());
    s.Key(VK_RETURN, {});
    EXPECT_EQ(s.Chosen(), m.Export);
  }
}

TEST(PopupMenus, ThePointerOpensSubmenusAndAClickChooses) {
  TSampleMenu m;
  TMenuSession s(m.Menu->Items());
  ASSERT_TRUE(s.Open(TPoint{100, 100}));
  TMenuLevel* first = s.Level(0);
  // Resting on Recent opens its submenu; moving to New closes it again.
  s.MouseMove(RowCentre(first, 1));
  ASSERT_EQ(s.LevelCount(), 2);
  EXPECT_EQ(s.Level(1)->Hot(), -1);
  s.MouseMove(RowCentre(first, 0));
  EXPECT_EQ(s.LevelCount(), 1);
  s.MouseMove(RowCentre(first, 1));
  ASSERT_EQ(s.LevelCount(), 2);
  // The separator and the disabled item neither highlight nor choose.
  for (int row : {2, 3}) {
    s.MouseMove(RowCentre(first, row));
    s.MouseDown(RowCentre(first, row));
    s.MouseUp(RowCentre(first, row));
    EXPECT_EQ(first->RowItem(first->Hot()), m.Recent) << row;
    EXPECT_FALSE(s.Done()) << row;
  }
  // A click on an item of the submenu chooses it.
  TMenuLevel* sub = s.Level(1);
  s.MouseMove(RowCentre(sub, 1));
  EXPECT_EQ(sub->Hot(), 1);
  s.MouseDown(RowCentre(sub, 1));
  EXPECT_FALSE(s.Done());
  s.MouseUp(RowCentre(sub, 1));
  EXPECT_TRUE(s.Done());
  EXPECT_EQ(s.Chosen(), m.B);
  // A press outside every level closes the menu.
  TMenuSession t(m.Menu->Items());
  ASSERT_TRUE(t.Open(TPoint{100, 100}));
  t.MouseMove(RowCentre(t.Level(0), 1));
  t.MouseDown(TPoint{t.Level(1)->Left() + 5, t.Level(1)->Top() + t.Level(1)->Height() + 5});
  EXPECT_TRUE(t.Done());
  EXPECT_EQ(t.Chosen(), nullptr);
}

TEST(PopupMenus, TheLevelsArePaintedWithTheirMarks) {
  TSampleMenu m;
  TMenuSession s(m.Menu->Items());
  ASSERT_TRUE(s.Open(TPoint{100, 100}));
  s.Key(VK_DOWN, {});
  s.Key(VK_DOWN, {});
  s.Key(VK_RIGHT, {});
  TMenuLevel* first = s.Level(0);
  std::unique_ptr<Graphics::TBitmap> bmp(first->RenderToBitmap());
  Graphics::TCanvas& c = *bmp->Canvas();
  const TRect recent = first->RowRect(1);
  EXPECT_EQ(c.Pixel(recent.Left + 2, recent.Top + 2), Graphics::ColorToRGB(Graphics::clHighlight)) << "the hot row";
  EXPECT_EQ(c.Pixel(recent.Left + 2, first->RowRect(0).Top + 2), Graphics::ColorToRGB(Graphics::clMenu));
  // The submenu's arrow at the right of its row, the check mark of Exit at the left.
  auto inked = [&](const TRect& R, Graphics::TColor Ground) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) n += c.Pixel(x, y) != Graphics::ColorToRGB(Ground);
    return n;
  };
  EXPECT_GT(inked(Rect(recent.Right - 20, recent.Top, recent.Right, recent.Bottom), Graphics::clHighlight), 0);
  EXPECT_EQ(inked(Rect(first->RowRect(0).Right - 20, first->RowRect(0).Top, first->RowRect(0).Right,
                       first->RowRect(0).Bottom),
                  Graphics::clMenu),
            0)
      << "no arrow without a submenu";
  const TRect exit = first->RowRect(4);
  EXPECT_GT(inked(Rect(exit.Left, exit.Top, exit.Left + 18, exit.Bottom), Graphics::clMenu), 0);
  EXPECT_EQ(inked(Rect(recent.Left, first->RowRect(0).Top, recent.Left + 18, first->RowRect(0).Bottom),
                  Graphics::clMenu),
            0)
      << "no check mark on New";
  SaveForLooking(first, "popup-menu");
  SaveForLooking(s.Level(1), "popup-submenu");
}

// A form with a combo box of Count items ("item 0" ...).
struct TComboForm {
  System::TOwned<Forms::TForm> Form{Forms::TForm::Create(nullptr)};
  StdCtrls::TComboBox* Combo;
  int Changes = 0;
  int Selects = 0;
  int CloseUps = 0;
  void Changed(System::TObject*) { ++Changes; }
  void Selected(System::TObject*) { ++Selects; }
  void ClosedUp(System::TObject*) { ++CloseUps; }

  explicit TComboForm(int Count) {
    Form->SetBounds(40, 30, 300, 200);
    Combo = StdCtrls::TComboBox::Create(Form.get());
    Combo->SetParent(Form.get());
    Combo->SetBounds(10, 10, 145, 21);
    Combo->SetStyle(StdCtrls::csDropDownList);
    for (int i = 0; i < Count; ++i) Combo->Items()->Add("item " + std::to_string(i));
    Combo->OnChange = System::MakeEvent<&TComboForm::Changed>(this);
    Combo->OnSelect = System::MakeEvent<&TComboForm::Selected>(this);
    Combo->OnCloseUp = System::MakeEvent<&TComboForm::ClosedUp>(this);
  }
};

TEST(DropDownLists, TheListHasDropDownCountRowsAndAScrollBarBeyond) {
  TComboForm f(12);
  f.Combo->SetItemIndex(9);
  Display::TDropDownList* list = Display::DropDownListOf(f.Combo);
  EXPECT_EQ(Display::DropDownListOf(f.Combo), list) << "one list per combo box";
  list->Prepare();
  EXPECT_EQ(list->VisibleRows(), 8);
  EXPECT_TRUE(list->HasScrollBar());
  EXPECT_EQ(list->Height(), 8 * list->RowHeight() + 2);
  EXPECT_EQ(list->Width(), f.Combo->Width());
  const TPoint combo = f.Combo->ClientToScreen(TPoint{});
  EXPECT_EQ(list->Left(), combo.X);
  EXPECT_EQ(list->Top(), combo.Y + f.Combo->Height());
  // The current item is in view and highlighted.
  EXPECT_EQ(list->TopIndex(), 2);
  EXPECT_EQ(list->Hot(), 9);
  EXPECT_EQ(list->ItemAt(TPoint{5, 1}), 2);
  EXPECT_EQ(list->ItemAt(TPoint{list->Width() - 5, 20}), -1) << "on the scroll bar";
  SaveForLooking(list, "dropdown-list");
  // A short list has no bar; a combo box at the screen's bottom drops up.
  TComboForm g(3);
  g.Form->SetBounds(40, Forms::Screen()->Height() - 60, 300, 50);
  Display::TDropDownList* up = Display::DropDownListOf(g.Combo);
  up->Prepare();
  EXPECT_EQ(up->VisibleRows(), 3);
  EXPECT_FALSE(up->HasScrollBar());
  EXPECT_EQ(up->Top() + up->Height(), g.Combo->ClientToScreen(TPoint{}).Y);
}

TEST(DropDownLists, AClickChoosesAsTheKeysChoose) {
  TComboForm f(5);
  f.Combo->SetItemIndex(0);
  f.Combo->SetDroppedDown(true);  // headless: the model only
  Display::TDropDownList* list = Display::DropDownListOf(f.Combo);
  list->Prepare();
  const TRect third = list->ItemRect(3);
  SimulateMouseMove(list, third.Left + 5, third.Top + 3);
  EXPECT_EQ(list->Hot(), 3);
  SimulateClick(list, third.Left + 5, third.Top + 3);
  EXPECT_EQ(f.Combo->ItemIndex(), 3);
  EXPECT_EQ(f.Combo->Text(), "item 3");
  EXPECT_EQ(f.Selects, 1);
  EXPECT_FALSE(f.Combo->DroppedDown());
  EXPECT_EQ(f.CloseUps, 1);
  // Keys sent to the list reach the combo box, and the list follows its choice.
  f.Form->SetActiveControl(f.Combo);
  f.Combo->SetDroppedDown(true);
  SimulateKey(list, VK_DOWN);
  EXPECT_EQ(f.Combo->ItemIndex(), 4);
  EXPECT_EQ(list->Hot(), 4);
  SimulateKey(list, VK_ESCAPE);
  EXPECT_FALSE(f.Combo->DroppedDown());
  EXPECT_EQ(f.Selects, 2);
  // A press outside closes it with the choice unchanged.
  f.Combo->SetDroppedDown(true);
  SimulateClick(list, -10, -10);
  EXPECT_FALSE(f.Combo->DroppedDown());
  EXPECT_EQ(f.Combo->ItemIndex(), 4);
}

TEST(Hints, TheShortAndLongParts) {
  const struct {
    const char* Hint;
    const char* Short;
    const char* Long;
  } cases[] = {
      {"Save|Saves the sequence", "Save", "Saves the sequence"},
      {"Save", "Save", "Save"},
      {"|Only long", "", "Only long"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Forms::GetShortHint(c.Hint), c.Short) << c.Hint;
    EXPECT_EQ(Forms::GetLongHint(c.Hint), c.Long) << c.Hint;
  }
}

// ---------------------------------------------------------------------------------------
// On an X server

using vexa_test::OnPath;
using vexa_test::PumpUntil;
using vexa_test::Settle;

class PopupsOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    ASSERT_TRUE(FServer.Start("1024x768x24")) << "Xvfb did not start";
    Display::SetActive(Display::OpenX11(FServer.Name()));
    FConn = xcb_connect(FServer.Name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(FConn), 0);
  }
  void TearDown() override {
    Display::SetActive(nullptr);
    if (FConn) xcb_disconnect(FConn);
    FServer.Stop();
  }

  void Xdotool(const std::string& Args) {
    const std::string cmd = "DISPLAY=" + FServer.Name() + " xdotool " + Args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void Click(TPoint P) { Xdotool("mousemove --sync " + std::to_string(P.X) + " " + std::to_string(P.Y) + " click 1"); }
  void MoveTo(TPoint P) { Xdotool("mousemove --sync " + std::to_string(P.X) + " " + std::to_string(P.Y)); }

  // The mapped override-redirect windows of the server, as their bounds.
  std::vector<TRect> PopupsShown() {
    std::vector<TRect> out;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(FConn)).data->root;
    auto tree = xcb_query_tree_reply(FConn, xcb_query_tree(FConn, root), nullptr);
    if (!tree) return out;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      auto attrs = xcb_get_window_attributes_reply(FConn, xcb_get_window_attributes(FConn, kids[i]), nullptr);
      auto geo = xcb_get_geometry_reply(FConn, xcb_get_geometry(FConn, kids[i]), nullptr);
      if (attrs && geo && attrs->override_redirect && attrs->map_state == XCB_MAP_STATE_VIEWABLE)
        out.push_back(Graphics::Bounds(geo->x, geo->y, geo->width, geo->height));
      free(attrs);
      free(geo);
    }
    free(tree);
    return out;
  }

  // A screen point of a control's client area.
  static TPoint On(const TControl* C, int X, int Y) { return C->ClientToScreen(TPoint{X, Y}); }

  vexa_test::TXvfbServer FServer;
  xcb_connection_t* FConn = nullptr;
};

using vexa_test::TSteps;

// The menu level whose window is shown last, or null.
TMenuLevel* ShownLevel(int Depth) {
  std::vector<TMenuLevel*> levels;
  for (int i = 0; i < Forms::Screen()->FormCount(); ++i)
    if (auto* l = dynamic_cast<TMenuLevel*>(Forms::Screen()->Forms(i)); l && l->Visible()) levels.push_back(l);
  return Depth < static_cast<int>(levels.size()) ? levels[static_cast<std::size_t>(Depth)] : nullptr;
}

struct TClicks {
  std::vector<std::string> Names;
  void Clicked(System::TObject* Sender) { Names.push_back(static_cast<Menus::TMenuItem*>(Sender)->Caption()); }
};

TEST_F(PopupsOnX, ASubmenuOpensUnderThePointerAndAClickChoosesItsItem) {
  TSampleMenu m;
  TClicks clicks;
  for (Menus::TMenuItem* item : {m.New, m.A, m.B}) item->OnClick = System::MakeEvent<&TClicks::Clicked>(&clicks);
  std::vector<TRect> popups;
  TSteps steps({
      {[] { return ShownLevel(0) != nullptr; }, [&] { MoveTo(RowCentre(ShownLevel(0), 1)); }},
      {[] { return ShownLevel(1) != nullptr; },
       [&] {
         Settle();
         popups = PopupsShown();
         SaveForLooking(ShownLevel(1), "x-submenu");
         // Along the parent row into the submenu, then a click on b.seq.
         TMenuLevel* sub = ShownLevel(1);
         MoveTo(TPoint{sub->Left() + 10, RowCentre(ShownLevel(0), 1).Y});
         Click(RowCentre(sub, 1));
       }},
  });
  m.Menu->Popup(600, 400);
  EXPECT_TRUE(steps.AllRan());
  EXPECT_EQ(clicks.Names, std::vector<std::string>{"&b.seq"});
  ASSERT_EQ(popups.size(), 2u) << "the menu and its submenu are override-redirect windows";
  EXPECT_EQ(popups[1].Left, popups[0].Right);
  // Closed: no popup stays on the screen.
  Settle();
  EXPECT_TRUE(PopupsShown().empty());
}

TEST_F(PopupsOnX, KeysReachTheMenuWhileItIsUp) {
  TSampleMenu m;
  TClicks clicks;
  m.A->OnClick = System::MakeEvent<&TClicks::Clicked>(&clicks);
  TSteps steps({{[] { return ShownLevel(0) != nullptr; }, [&] { Xdotool("key r Down Down Return"); }}});
  m.Menu->Popup(600, 400);
  EXPECT_EQ(clicks.Names, std::vector<std::string>{"&a.seq"}) << "r opens Recent with a.seq hot; Down, Down wraps";
}

TEST_F(PopupsOnX, AComboBoxDropsItsListAndAClickChooses) {
  TComboForm f(12);
  f.Combo->SetItemIndex(1);
  f.Form->Show();
  Settle();
  // The arrow button drops the list under the combo box.
  Click(On(f.Combo, f.Combo->Width() - 5, 10));
  ASSERT_TRUE(PumpUntil([] { return Display::OpenDropDown() != nullptr; }));
  Settle();
  Display::TDropDownList* list = Display::OpenDropDown();
  std::vector<TRect> popups = PopupsShown();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].Left, On(f.Combo, 0, 0).X);
  EXPECT_EQ(popups[0].Top, On(f.Combo, 0, f.Combo->Height()).Y);
  EXPECT_EQ(popups[0].Height(), list->Height());
  EXPECT_TRUE(f.Combo->Focused()) << "the combo box keeps the focus";
  SaveForLooking(list, "x-dropdown");
  // A click on the fourth row chooses item 3.
  const TRect row = list->ItemRect(3);
  Click(On(list, row.Left + 10, row.Top + 3));
  ASSERT_TRUE(PumpUntil([&] { return !f.Combo->DroppedDown(); }));
  EXPECT_EQ(f.Combo->ItemIndex(), 3);
  EXPECT_EQ(f.Selects, 1);
  Settle();
  EXPECT_TRUE(PopupsShown().empty());
  // Alt+Down drops it again; the keys move the choice, Escape closes it.
  Xdotool("key alt+Down");
  ASSERT_TRUE(PumpUntil([] { return Display::OpenDropDown() != nullptr; }));
  Xdotool("key Down Down Escape");
  ASSERT_TRUE(PumpUntil([&] { return !f.Combo->DroppedDown(); }));
  EXPECT_EQ(f.Combo->ItemIndex(), 5);
  // F4 drops it; a press outside closes it with the choice unchanged.
  Xdotool("key F4");
  ASSERT_TRUE(PumpUntil([] { return Display::OpenDropDown() != nullptr; }));
  Click(On(f.Form.get(), 250, 150));
  ASSERT_TRUE(PumpUntil([&] { return !f.Combo->DroppedDown(); }));
  EXPECT_EQ(f.Combo->ItemIndex(), 5);
  EXPECT_EQ(f.CloseUps, 3);
  // The keyboard is the form's again.
  Xdotool("key Down");
  ASSERT_TRUE(PumpUntil([&] { return f.Combo->ItemIndex() == 6; }));
  // A combo box freed while its list is down takes the list with it.
  Xdotool("key F4");
  ASSERT_TRUE(PumpUntil([] { return Display::OpenDropDown() != nullptr; }));
  f.Combo->Free();
  EXPECT_EQ(Display::OpenDropDown(), nullptr);
  Settle();
  EXPECT_TRUE(PopupsShown().empty());
}

TEST_F(PopupsOnX, AHintShowsUnderTheRestingPointerAndGoesOnLeave) {
  Forms::SetHintPause(50);
  Forms::TForm* form = Forms::TForm::Create(nullptr);
  form->SetBounds(40, 30, 300, 200);
  auto* save = StdCtrls::TButton::Create(form);
  save->SetParent(form);
  save->SetBounds(20, 20, 80, 26);
  save->SetCaption("Save");
  save->SetShowHint(true);
  save->SetHint("Save the sequence|Writes the sequence to its file");
  auto* other = StdCtrls::TButton::Create(form);
  other->SetParent(form);
  other->SetBounds(20, 80, 80, 26);
  other->SetCaption("Other");  // no hint
  form->Show();
  Settle();
  const TPoint at = On(save, 30, 10);
  MoveTo(at);
  ASSERT_TRUE(PumpUntil([] { return Display::ShownHint() != nullptr; }));
  Settle();
  std::vector<TRect> popups = PopupsShown();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].Left, at.X);
  EXPECT_GT(popups[0].Top, at.Y) << "below the pointer";
  EXPECT_FALSE(popups[0].Contains(at));
  EXPECT_EQ(Forms::Screen()->ActiveForm(), form) << "the hint does not take the form's place";
  SaveForLooking(Display::ShownHint(), "x-hint");
  // Another control without a hint: gone.
  MoveTo(On(other, 30, 10));
  ASSERT_TRUE(PumpUntil([] { return Display::ShownHint() == nullptr; }));
  // Back on the button it shows again; leaving the window takes it away.
  MoveTo(at);
  ASSERT_TRUE(PumpUntil([] { return Display::ShownHint() != nullptr; }));
  MoveTo(TPoint{700, 600});
  ASSERT_TRUE(PumpUntil([] { return Display::ShownHint() == nullptr; }));
  Settle();
  EXPECT_TRUE(PopupsShown().empty());
  // A click takes it away too; it stays away while the pointer rests there.
  MoveTo(at);
  ASSERT_TRUE(PumpUntil([] { return Display::ShownHint() != nullptr; }));
  Xdotool("click 1");
  ASSERT_TRUE(PumpUntil([] { return Display::ShownHint() == nullptr; }));
  for (int i = 0; i < 5; ++i) Messages::Application()->HandleMessage(30);
  EXPECT_EQ(Display::ShownHint(), nullptr);
  // A form freed under its hint takes the hint away.
  MoveTo(On(other, 30, 10));
  MoveTo(at);
  ASSERT_TRUE(PumpUntil([] { return Display::ShownHint() != nullptr; }));
  form->Free();
  EXPECT_EQ(Display::ShownHint(), nullptr);
  Settle();
  EXPECT_TRUE(PopupsShown().empty());
  Forms::SetHintPause(500);
}

}  // namespace
