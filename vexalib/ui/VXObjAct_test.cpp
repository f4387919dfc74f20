/*
 * Tests the local menu and the actions of an object, with scripted answers in place of dialogs.
 * The fixture browses Seq, builds a popup through GetActions and LocalMenuBuild and flattens it to
 * a list of captions, which the tests search for exact matches. The popup stays in the fixture, so
 * a test can click its items after looking at the captions. Tests that open dialogs install the
 * scripted provider and queue its answers before they run an action, then check the questions
 * asked or the forms shown.
 */
#include "vexalib/ui/VXObjAct.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/ui/BrowseTestKit.h"

namespace {

using namespace vexa;
using namespace vexa::BrowseTestKit;
using VXObjAct::TVXObjActions;

// The captions of a menu, a submenu's items as "Sub>Item", a disabled item with "(off)"
// and a checked one with "(on)".
std::vector<std::string> Captions(Menus::TMenuItem* M, const std::string& Prefix = "") {
  std::vector<std::string> out;
  for (int i = 0; i < M->Count(); ++i) {
    Menus::TMenuItem* item = M->Items(i);
    std::string c = Prefix + item->Caption();
    // The marks are part of the string, so a disabled Save is listed as "Save(off)" and a search
    // for "Save" does not find it.
    if (!item->Enabled()) c += "(off)";
    if (item->Checked()) c += "(on)";
    out.push_back(c);
    // A parent comes before its items. Only the direct parent's caption is handed down as prefix,
    // so deeper levels do not show the whole path.
    for (const std::string& s : Captions(item, item->Caption() + ">")) out.push_back(s);
  }
  return out;
}

bool Has(const std::vector<std::string>& V, const std::string& S) {
  return std::find(V.begin(), V.end(), S) != V.end();
}

// A user that adds one item on each of the two menu notifications.
class TMenuUser : public TVXObjBasicUsr {
  VX_CLASS(TMenuUser, TVXObjBasicUsr);

 public:
  TVXObjAction* First = nullptr;
  TVXObjAction* Last = nullptr;
  // Both items share one handler, so a click on each gives 2.
  int Runs = 0;
  void Run(System::TObject*) { ++Runs; }
  void FirstMenuActionNeeded() override { ActionUpdate(First, System::MakeEvent<&TMenuUser::Run>(this), "Mine first"); }
  void MenuActionNeeded() override { ActionUpdate(Last, System::MakeEvent<&TMenuUser::Run>(this), "Mine last"); }

 protected:
  explicit TMenuUser(Classes::TComponent* AOwner) : TVXObjBasicUsr(AOwner) {}
};

class VXObjActTest : public BrowseTest {
 protected:
  // The menu built for Seq on the browse grid (or on Other when given).
  std::vector<std::string> Menu(Classes::TComponent* On = nullptr) {
    // A window that a test has already opened is kept, together with the user mode and grid state
    // it was opened with.
    if (!Window) Browse(Seq);
    Classes::TComponent* c = On ? On : static_cast<Classes::TComponent*>(FindBrowseGrid(Window.get()));
    // Each build gets a new popup and frees the one before, so item pointers from an earlier call
    // must not be kept.
    Items.reset(Menus::TPopupMenu::Create(nullptr));
    VXObjAct::GetActions(Seq)->LocalMenuBuild(c, Items.get());
    return Captions(Items->Items());
  }
  System::TOwned<Menus::TPopupMenu> Items;
};

TEST_F(VXObjActTest, TheLocalMenuFollowsTheObjectsState) {
  TTSmp* s = AddSample(Seq, 1, 0);
  struct {
    const char* What;
    std::function<void()> Setup;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  } cases[] = {
      {"plain, no active child",
       [] {},
       {"Header", "Delete All", "Save", "Save As", "Add", "Insert", "Grid Options", "Grid Options>Edit Enabled(on)",
        "Grid Options>Internal values", "Print options", "Print"},
       {"Copy Selected", "Delete Selected", "Paste", "Sort", "Delete", "Select File"}},
      {"a selected child",
       [&] { s->SetFlag(ofSelected, true); },
       {"Copy Selected", "Delete Selected"},
       {}},
      {"an active child, user mode",
       [&] { Seq->SetActiveChild(s); },
       {"Sample", "Sample>Edit", "Sample>Delete", "Delete"},
       {"Sample>Edit Modal", "Sample>Browse"}},
      {"an active child, sysop mode",
       [&] {
         // The loop has already browsed in user mode, so the grid is opened again after the mode
         // change; the options expected as checked belong to a grid opened as sysop.
         UserMode = VXRecTyp::umSysop;
         Browse(Seq);
         Seq->SetActiveChild(s);
       },
       {"Sample>Edit Modal", "Grid Options>Internal values(on)", "Grid Options>All Details(on)"},
       {}},
      {"a sorted object",
       [&] { Seq->SetFlag(ofSorted, true); },
       {"Sort"},
       {"Insert"}},
      {"objects on the clipboard",
       [&] { VXObjAct::ObjToClipboard(s); },
       {"Paste"},
       {}},
      {"a document of a named file without changes",
       [&] {
         File->SetFileName("seq.VXF");
         File->SetModified(false);
       },
       {"Save(off)", "Save As"},
       {}},
      {"hidden items",
       [&] {
         // omPrint is in the set too, yet the case expects Print to stay in the menu while the
         // other four items are gone.
         Seq->GetObjDesc()->SetHiddenMenuItems(
             VXRecTyp::TVXObjMenuItems{VXRecTyp::omDeleteAll, VXRecTyp::omGridOptions, VXRecTyp::omChildAdd,
                                       VXRecTyp::omPrintOptions, VXRecTyp::omPrint});
       },
       {"Print"},
       {"Delete All", "Grid Options", "Add", "Print options"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Everything a case may change is put back first, so the cases do not depend on their order.
    // The mode is set before Browse opens the new window.
    UserMode = VXRecTyp::umUser;
    Window.reset();
    s->SetFlag(ofSelected, false);
    Seq->SetFlag(ofSorted, false);
    Seq->SetActiveChild(nullptr);
    Seq->GetObjDesc()->SetHiddenMenuItems({});
    Clipbrd::Clipboard()->Clear();
    File->SetFileName("");
    Browse(Seq);
    // Setup runs on the open grid, after the resets; Menu then finds the window and does not
    // browse again.
    c.Setup();
    const std::vector<std::string> m = Menu();
    for (const std::string& p : c.Present) EXPECT_TRUE(Has(m, p)) << p;
    for (const std::string& a : c.Absent) EXPECT_FALSE(Has(m, a)) << a;
  }
  // The hidden items belong to the descriptor, not to Seq, so the set of the last case is cleared
  // for whatever uses the descriptor next.
  Seq->GetObjDesc()->SetHiddenMenuItems({});
}

TEST_F(VXObjActTest, UsersItemsComeFirstAndLastAndRun) {
  auto* user = TMenuUser::Create(nullptr);
  System::TOwned<TMenuUser> owned(user);
  user->SetObj(Seq);
  const std::vector<std::string> m = Menu();
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[0], "Mine first");
  // The separator divides the users' first items from the standard ones.
  EXPECT_EQ(m[1], "-");
  EXPECT_EQ(m.back(), "Mine last");
  Items->Items()->Items(0)->Click();
  // The index comes from the real menu, because the flattened list also counts the items of
  // submenus.
  Items->Items()->Items(Items->Items()->Count() - 1)->Click();
  EXPECT_EQ(user->Runs, 2);
}

TEST_F(VXObjActTest, OffTheGridTheGridActionsDoNothing) {
  System::TOwned<Classes::TComponent> other(Classes::TComponent::Create(nullptr));
  // A plain component takes the place of the grid, so the builder has no grid to remember and
  // leaves out Grid Options.
  const std::vector<std::string> m = Menu(other.get());
  EXPECT_FALSE(Has(m, "Grid Options"));
  EXPECT_TRUE(Has(m, "Add"));
  TVXObjActions* a = VXObjAct::GetActions(Seq);
  EXPECT_EQ(a->Grid(), nullptr);
  // The actions exist and can be executed, but without a grid they must leave the object with no
  // children.
  a->FindAction("Add")->Execute();
  a->FindAction("Insert")->Execute();
  a->FindAction("Delete")->Execute();
  EXPECT_EQ(Seq->GetChildCount(), 0);
}

TEST_F(VXObjActTest, AMethodFieldWithAHandlerIsAnItemOfItsOwn) {
  System::TOwned<TMenuUser> handler(TMenuUser::Create(nullptr));
  EXPECT_FALSE(Has(Menu(), "Check"));
  // The item depends on the field having a handler when the menu is built, so the menu is built
  // again after this.
  Seq->GetFields()->GetField(1)->SetMethod(System::MakeEvent<&TMenuUser::Run>(handler.get()).Method());
  const std::vector<std::string> m = Menu();
  ASSERT_TRUE(Has(m, "Check"));
  EXPECT_EQ(m.back(), "Check");  // after the standard items
  Items->Items()->Find("Check")->Click();
  EXPECT_EQ(handler->Runs, 1);
}

TEST_F(VXObjActTest, ThePrintActionsShowTheLayoutFormAndThePreview) {
  const TestTemp::TTempDir tmp("actprn");
  // The layout is saved below this directory; the temporary one keeps the test's output out of the
  // working directory.
  VXObju::RepFrmDir = tmp.Path() + "/RepFrm";
  System::TScopeExit restore([] { VXObju::RepFrmDir = "RepFrm"; });
  const std::vector<std::string> m = Menu();
  EXPECT_TRUE(Has(m, "Print options"));
  EXPECT_TRUE(Has(m, "Print"));
  Interaction::TScriptedProvider p;
  Interaction::TProviderScope scope(p);
  std::vector<std::string> shown;
  // One modal answer for each of the two forms, in the order the actions run.
  for (int i = 0; i < 2; ++i)
    p.AnswerModal([&](System::TObject& Form) {
      shown.push_back(Form.ClassName() + " " + dynamic_cast<Forms::TForm&>(Form).Caption().substr(0, 6));  // the preview's caption is its own
      return Interaction::mrOk;
    });
  VXObjAct::GetActions(Seq)->FindAction("Print options")->Execute();
  VXObjAct::GetActions(Seq)->FindAction("Print")->Execute();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "TVXReportForm Report");
  // The 12 characters are the 11 of the class name and the space after it, so the preview's
  // caption is not compared.
  EXPECT_EQ(shown[1].substr(0, 12), "TfrmPreview ");
  EXPECT_TRUE(FileSys::FileExists(tmp.Path() + "/RepFrm/TSQRep.dfm"));  // the layout was saved
}

TEST_F(VXObjActTest, DeletionsAskFirstAndDeleteOnlyOnYes) {
  for (int i = 0; i < 4; ++i) AddSample(Seq, i, 0);
  Seq->GetChild(1)->SetFlag(ofSelected, true);
  Seq->GetChild(2)->SetFlag(ofSelected, true);
  Seq->GetChild(3)->SetFlag(ofNoDelete, true);
  Interaction::TScriptedProvider p;
  Interaction::TProviderScope scope(p);
  TVXObjActions* a = VXObjAct::GetActions(Seq);
  // The first answer leaves all 4 children; the second deletes the selected children 1 and 2,
  // which leaves 2.
  p.AnswerMessageBox(Interaction::IDNO).AnswerMessageBox(Interaction::IDYES);
  a->DeleteSelected(nullptr);
  EXPECT_EQ(Seq->GetChildCount(), 4);
  a->DeleteSelected(nullptr);
  EXPECT_EQ(Seq->GetChildCount(), 2);
  // Children 0 and 3 of the original four are left; only the first of them may be deleted.
  p.AnswerMessageBox(Interaction::IDYES);
  a->DeleteAll(nullptr);
  ASSERT_EQ(Seq->GetChildCount(), 1);  // the child with ofNoDelete stays
  ASSERT_EQ(p.Questions().size(), 3u);
  EXPECT_EQ(p.Questions()[0].Text, "Really delete selected items?");
  EXPECT_EQ(p.Questions()[2].Text, "Really delete all items?");
  // The buttons count from zero, so 1 is No.
  EXPECT_EQ(p.Questions()[2].MessageBox.DefaultButton, 1);
}

TEST_F(VXObjActTest, SaveSavesTheRootFileAtAnyDepth) {
  TestTemp::TTempDir dir("vxobjact");
  TTSmp* s = AddSample(Seq, 4, 0);
  s->SetFlag(ofSaveable, true);
  Interaction::TScriptedProvider p;
  Interaction::TProviderScope scope(p);
  // Only one file answer is queued, for the first save.
  p.AcceptFile(dir.File("saved.VXF"));
  VXObjAct::GetActions(s)->Save(nullptr);  // unnamed: Save As
  EXPECT_TRUE(FileSys::FileExists(dir.File("saved.VXF")));
  EXPECT_EQ(File->GetFileName(), dir.File("saved.VXF"));
  EXPECT_FALSE(File->GetModified());
  // Named: saved without a question.
  s->FVial = 5;
  // Reports the new value as a change, so the second save has something to write.
  s->DoChange();
  VXObjAct::GetActions(s)->Save(nullptr);
  EXPECT_FALSE(File->GetModified());
  // Still the one question of the first save.
  EXPECT_EQ(p.Questions().size(), 1u);
}

TEST_F(VXObjActTest, TheButtonEditorOpensTheFileSelectionOfTheActiveField) {
  TestTemp::TTempDir dir("vxobjact");
  TTSmp* s = AddSample(Seq, 4, 0);
  Seq->SetActiveChild(s);
  // The button click and the menu's Select File both depend on this active field.
  Seq->SetActiveChildFieldIndex(3);  // MethodFile
  Interaction::TScriptedProvider p;
  Interaction::TProviderScope scope(p);
  p.AcceptFile(dir.File("m1.MET"));
  VXObjAct::GetActions(Seq)->ChildBtnEditClick(nullptr);
  EXPECT_EQ(s->FMethodFile, dir.File("m1.MET"));
  EXPECT_TRUE(Has(Menu(), "Select File"));
  // Without an active field nothing opens.
  Seq->SetActiveChildFieldIndex(-1);
  VXObjAct::GetActions(Seq)->ChildBtnEditClick(nullptr);
  // The count stays at 1, the question from the first click.
  EXPECT_EQ(p.Questions().size(), 1u);
}

}  // namespace
