#include "vexalib/ui/VXStringGrid.h"

#include <gtest/gtest.h>

#include "vexalib/ui/BrowseTestKit.h"

namespace {

using namespace vexa;
using namespace vexa::BrowseTestKit;
using VXStringGridTest = BrowseTest;

// ---------------------------------------------------------------------------------------
// Construction and binding

TEST_F(VXStringGridTest, ConstructionTakesCurVXObjNotifiesTheObjectAndRefusesWithoutOne) {
  auto* user = TTUser::Create(nullptr);
  System::TOwned<TTUser> owned(user);
  user->SetObj(Seq);
  {
    System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
    CurVXObj = nullptr;
    try {
      TVXStringGrid::Create(form.get());
      FAIL() << "no exception";
    } catch (const EEmptyCurVXObj& e) {
      EXPECT_EQ(e.Message(), "TVXStringGrid.Create");
    }
    CurVXObj = Seq;
    TVXStringGrid* g = TVXStringGrid::Create(form.get());
    EXPECT_EQ(CurVXObj, nullptr);
    EXPECT_EQ(CurVXStringGrid, g);
    EXPECT_EQ(g->Obj(), Seq);
    EXPECT_EQ(user->Count(ncBrowserCreated), 1);
  }
  EXPECT_EQ(CurVXStringGrid, nullptr);
  EXPECT_EQ(user->Count(ncBrowserDestroyed), 1);
  EXPECT_EQ(Seq->GetUserCount(), 1);  // only the recording user is left
}

TEST_F(VXStringGridTest, BrowseOfTwoKindsFollowsTheCurrentChildsDescriptor) {
  AddSample(Seq, 3, 1.5);
  Seq->Add(StdID);
  AddSample(Seq, 7, 2.25);
  TVXStringGrid* g = Browse(Seq);
  EXPECT_EQ(Window->Caption(), ":Sequence");  // an unnamed file
  ASSERT_EQ(g->RowCount(), 4);
  EXPECT_EQ(g->GetBrowseChilds()->Count(), 4);
  EXPECT_EQ(g->GetBrowseChilds()->GetChild(0), nullptr);
  EXPECT_EQ(g->GetBrowseChilds()->GetChild(2), Seq->GetChild(1));
  EXPECT_EQ(g->GetBrowseChilds()->GetChild(4), nullptr);
  EXPECT_TRUE(g->MixedKinds());
  // The fixed column shows the kind, the cells the user values.
  EXPECT_EQ(g->Cells(0, 1), "Sample");
  EXPECT_EQ(g->Cells(0, 2), "Standard");
  EXPECT_EQ(g->Cells(1, 1), "3");
  EXPECT_EQ(g->Cells(2, 3), "2.25");
  EXPECT_EQ(g->Cells(3, 1), "Unknown");  // prefix kd stripped
  EXPECT_EQ(g->Cells(1, 2), "0");        // Level of the standard
  // No current child after the rebuild and mixed kinds: no headers.
  EXPECT_EQ(g->GetCurChild(), nullptr);
  EXPECT_EQ(g->Cells(1, 0), "");
  // The headers follow the current child's kind.
  Seq->SetActiveChild(Seq->GetChild(1));
  EXPECT_EQ(g->GetCurChild(), Seq->GetChild(1));
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(g->Cells(1, 0), "Level");
  EXPECT_EQ(g->Cells(2, 0), "");
  Seq->SetActiveChild(Seq->GetChild(2));
  EXPECT_EQ(g->Cells(1, 0), "Vial");
  EXPECT_EQ(g->Cells(4, 0), "Method File");
  // Sysop mode: stored values, field names, record IDs.
  UserMode = VXRecTyp::umSysop;
  g = Browse(Seq);
  Seq->SetActiveChild(Seq->GetChild(0));
  EXPECT_EQ(g->Cells(0, 1), "TSM");
  EXPECT_EQ(g->Cells(3, 1), "kdUnknown");
  EXPECT_EQ(g->Cells(4, 0), "MethodFile");
}

TEST_F(VXStringGridTest, AnObjectWithoutVisibleChildrenLeavesNoRows) {
  TVXStringGrid* g = Browse(Seq);
  EXPECT_EQ(g->RowCount(), 1);
  EXPECT_EQ(g->GetCurChild(), nullptr);
  EXPECT_EQ(g->GetBrowseChilds()->Count(), 0);
  // A header click on the empty grid sorts nothing.
  g->SetColumnSortEnabled(true);
  Controls::SimulateClick(Window.get(), g->CellRect(1, 0).Left + 5, g->CellRect(1, 0).Top + 5);
  EXPECT_EQ(Seq->GetSortFieldIndex(), -1);
}

// ---------------------------------------------------------------------------------------
// Editing

TEST_F(VXStringGridTest, AnEditWritesTheFieldMarksTheObjectChangedAndTellsTheMainWindowTwice) {
  TTSmp* s = AddSample(Seq, 1, 1);
  AddSample(Seq, 2, 2);
  File->SetModified(false);
  TVXStringGrid* g = Browse(Seq);
  auto* user = TTUser::Create(nullptr);
  System::TOwned<TTUser> owned(user);
  user->SetObj(s);
  g->FocusCell(2, 1);
  Controls::SimulateTyping(Window.get(), "4.5");
  ASSERT_TRUE(g->EditorMode());
  ASSERT_TRUE(g->LastEdit()->Started());
  EXPECT_EQ(g->LastEdit()->Obj(), s);
  // A refresh during the edit keeps the typed text.
  g->SetModified(true);
  ASSERT_TRUE(g->EditorMode());
  Controls::SimulateTyping(Window.get(), "5");
  Key(Controls::VK_RETURN);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_DOUBLE_EQ(s->FVolume, 4.55);
  EXPECT_FALSE(g->LastEdit()->Started());
  EXPECT_EQ(g->Cells(2, 1), "4.55");
  // One update for the sample's users; the file is modified.
  EXPECT_EQ(user->Count(ncObjUpdated), 1);
  EXPECT_TRUE(File->GetModified());
  ASSERT_EQ(Count(ncObjChanged), 2);
  EXPECT_EQ(Main->Got[Main->Got.size() - 2].second, s);
  EXPECT_EQ(Main->Got.back().second, Seq);
}

TEST_F(VXStringGridTest, AnEnumerationIsChosenInItsComboEditor) {
  TTSmp* s = AddSample(Seq, 1, 1);
  TVXStringGrid* g = Browse(Seq);
  Seq->SetActiveChild(s);
  g->FocusCell(3, 1);
  Key(Controls::VK_F2);
  ASSERT_TRUE(g->EditorMode());
  Key(Controls::VK_DOWN);
  Key(Controls::VK_RETURN);
  EXPECT_EQ(s->FKind, kdStandard);
  EXPECT_EQ(g->Cells(3, 1), "Standard");
}

TEST_F(VXStringGridTest, ARejectedOrMisplacedEditWritesNothing) {
  TTSmp* s = AddSample(Seq, 1, 1);
  TVXStringGrid* g = Browse(Seq);
  std::string text = "1";
  g->GridGetEditText(g, 2, 1, text);
  ASSERT_TRUE(g->LastEdit()->Started());
  try {
    g->GridSetEditText(g, 1, 1, "9");
    FAIL() << "no exception";
  } catch (const EVXStringGrid& e) {
    EXPECT_EQ(e.Message(), "SetEditText - dif row/col from GetEditText");
  }
  EXPECT_EQ(s->FVial, 1);
  EXPECT_ANY_THROW(g->GridSetEditText(g, 2, 1, "not a number"));
  EXPECT_DOUBLE_EQ(s->FVolume, 1);
  EXPECT_EQ(Count(ncObjChanged), 0);
}

TEST_F(VXStringGridTest, TheEditOfAChildThatGoesAwayIsForgotten) {
  AddSample(Seq, 1, 1);
  TTSmp* s = AddSample(Seq, 2, 2);
  TVXStringGrid* g = Browse(Seq);
  g->FocusCell(2, 2);
  Controls::SimulateTyping(Window.get(), "7");
  ASSERT_EQ(g->LastEdit()->Obj(), s);
  s->Free();  // another window deletes it
  EXPECT_FALSE(g->LastEdit()->Started());
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->RowCount(), 2);
  // A late set-edit-text writes nowhere.
  g->GridSetEditText(g, 2, 2, "9");
  EXPECT_EQ(Count(ncObjChanged), 0);
}

TEST_F(VXStringGridTest, EditorsFollowTheFieldKindAndTheReadOnlyRule) {
  TTSmp* s = AddSample(Seq, 1, 1);
  TVXStringGrid* g = Browse(Seq);
  Seq->SetActiveChild(s);
  auto* combo = dynamic_cast<XStrGrid::TComboCellEditor*>(g->Column(3)->Editor());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->Items()->Count(), 3);
  EXPECT_EQ(combo->Items()->Strings(1), "Standard");
  EXPECT_NE(dynamic_cast<XStrGrid::TButtonCellEditor*>(g->Column(4)->Editor()), nullptr);
  auto* mask = dynamic_cast<XStrGrid::TMaskEditCellEditor*>(g->Column(1)->Editor());
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->EditMask(), "#9999999999;0; ");
  // One editor per kind and field.
  TTSmp* s2 = AddSample(Seq, 2, 2);
  Seq->SetActiveChild(s2);
  EXPECT_EQ(g->Column(3)->Editor(), combo);
  EXPECT_EQ(g->GetCellEditors()->Count(), 4);
  // Read-only fields: no editors in user mode, editors in sysop mode.
  s2->SetFlag(ofFieldsReadOnly, true);
  Seq->SetActiveChild(s);
  Seq->SetActiveChild(s2);
  EXPECT_EQ(g->Column(1)->Editor(), nullptr);
  UserMode = VXRecTyp::umSysop;
  g = Browse(Seq);
  Seq->SetActiveChild(s);
  Seq->SetActiveChild(s2);
  EXPECT_NE(g->Column(1)->Editor(), nullptr);
}

TEST_F(VXStringGridTest, CellEditorItemsAndCacheNeedAFormAndAnObject) {
  struct {
    const char* What;
    std::function<void()> Make;
    const char* Message;
  } cases[] = {
      {"item without form", [&] { TCellEditorItem::Create(nullptr, Seq, 0); }, "TCellEditorItem.Create AForm nil"},
      {"item without object", [&] { TCellEditorItem::Create(Main.get(), nullptr, 0); },
       "TCellEditorItem.Create AObj nil"},
      {"cache without form", [&] { TCellEditors::Create(nullptr); }, "TCellEditors.Create AForm nil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    try {
      c.Make();
      ADD_FAILURE() << "no exception";
    } catch (const System::Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  // A grid whose owner is not a form gives no column an editor.
  System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  auto* panel = Classes::TComponent::Create(nullptr);
  System::TOwned<Classes::TComponent> owner(panel);
  AddSample(Seq, 1, 1);
  CurVXObj = Seq;
  TVXStringGrid* g = TVXStringGrid::Create(panel);
  g->SetParent(form.get());
  Seq->SetActiveChild(Seq->GetChild(0));
  EXPECT_EQ(g->GetCellEditors(), nullptr);
  EXPECT_EQ(g->Column(1)->Editor(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Adding and deleting

TEST_F(VXStringGridTest, InsertAppendsShiftInsertInsertsAtTheActiveChild) {
  TVXObj* tray = File->Add(TrayID);
  AddSample(tray, 1, 0);
  AddSample(tray, 2, 0);
  TVXStringGrid* g = Browse(tray);
  Key(Controls::VK_INSERT);  // one kind: no menu
  ASSERT_EQ(tray->GetChildCount(), 3);
  EXPECT_EQ(g->GetCurChild(), tray->GetChild(2));
  EXPECT_TRUE(tray->GetChild(2)->GetJustCreated());
  EXPECT_EQ(g->RowCount(), 4);
  EXPECT_EQ(g->Col(), 1);
  tray->SetActiveChild(tray->GetChild(1));
  Key(Controls::VK_INSERT, TShiftState{Controls::ssShift});
  ASSERT_EQ(tray->GetChildCount(), 4);
  EXPECT_EQ(static_cast<TTSmp*>(tray->GetChild(1))->FVial, 0);
  EXPECT_EQ(static_cast<TTSmp*>(tray->GetChild(2))->FVial, 2);
  EXPECT_EQ(g->GetCurChild(), tray->GetChild(1));
}

TEST_F(VXStringGridTest, TheNewRecordMenuOffersOnlyTheKindsThatMayBeAdded) {
  Interaction::TScriptedProvider p;
  Interaction::TProviderScope scope(p);
  TVXStringGrid* g = Browse(Seq);
  p.AnswerPopupMenu([](System::TObject& M) -> System::TObject* {
    auto& menu = static_cast<Menus::TPopupMenu&>(M);
    return menu.Items()->Find("Standard");
  });
  Key(Controls::VK_INSERT);
  ASSERT_EQ(p.Questions().size(), 1u);
  EXPECT_EQ(g->NewRecMenu()->Items()->Count(), 2);
  EXPECT_EQ(g->NewRecMenu()->Items()->Items(0)->Caption(), "Sample");
  ASSERT_EQ(Seq->GetChildCount(), 1);
  EXPECT_EQ(Seq->GetChild(0)->GetRecID(), StdID);
  // A single addable kind among several is added at once.
  StdDesc.Flags &= ~ofUserVisible;
  System::TScopeExit restore([] { StdDesc.Flags |= ofUserVisible; });
  Key(Controls::VK_INSERT);
  EXPECT_EQ(p.Questions().size(), 1u);
  ASSERT_EQ(Seq->GetChildCount(), 2);
  EXPECT_EQ(Seq->GetChild(1)->GetRecID(), SmpID);
}

TEST_F(VXStringGridTest, DeleteAsksInBothUserModes) {
  TTSmp* used = AddSample(Seq, 1, 0);
  AddSample(Seq, 2, 0);
  AddSample(Seq, 3, 0);
  auto* user = TTUser::Create(nullptr);
  System::TOwned<TTUser> owned(user);
  user->SetObj(used);
  user->Busy = true;
  Interaction::TScriptedProvider p;
  Interaction::TProviderScope scope(p);
  TVXStringGrid* g = Browse(Seq);
  // A plain row: the question with no as default; no keeps it, yes deletes it.
  Seq->SetActiveChild(Seq->GetChild(2));
  g->SetCol(1);
  p.AnswerMessageBox(Interaction::IDNO).AnswerMessageBox(Interaction::IDYES);
  Key(Controls::VK_DELETE);
  EXPECT_EQ(Seq->GetChildCount(), 3);
  Key(Controls::VK_DELETE);
  ASSERT_EQ(Seq->GetChildCount(), 2);
  ASSERT_EQ(p.Questions().size(), 2u);
  EXPECT_EQ(p.Questions()[0].Text, "Really delete the current row?");
  EXPECT_EQ(p.Questions()[0].MessageBox.DefaultButton, 1);
  EXPECT_EQ(Count(ncObjChanged), 1);
  EXPECT_EQ(g->RowCount(), 3);
  // A child used by others: nothing in user mode ...
  Seq->SetActiveChild(used);
  Key(Controls::VK_DELETE);
  EXPECT_EQ(p.Questions().size(), 2u);
  EXPECT_EQ(Seq->GetChildCount(), 2);
  // ... in sysop mode the warning, and on yes its users drop it.
  UserMode = VXRecTyp::umSysop;
  p.AnswerMessageBox(Interaction::IDYES);
  Key(Controls::VK_DELETE);
  ASSERT_EQ(p.Questions().size(), 3u);
  EXPECT_EQ(p.Questions()[2].Text, "Really destroy object used by other objects (GPF can follow)?");
  EXPECT_EQ(Seq->GetChildCount(), 1);
  EXPECT_EQ(user->GetObj(), nullptr);
  EXPECT_FALSE(user->GetRegistered());
  EXPECT_EQ(user->Count(ncObjDestroyed), 1);
  EXPECT_EQ(g->GetCurChild(), Seq->GetChild(0));
  // A plain row in sysop mode: the plain question.
  p.AnswerMessageBox(Interaction::IDYES);
  Key(Controls::VK_DELETE);
  ASSERT_EQ(p.Questions().size(), 4u);
  EXPECT_EQ(p.Questions()[3].Text, "Really delete the current row?");
  EXPECT_EQ(Seq->GetChildCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Sorting, selection, notifications

TEST_F(VXStringGridTest, AHeaderClickSortsByItsColumnWhenColumnSortIsOn) {
  AddSample(Seq, 5, 0);
  AddSample(Seq, 2, 0);
  AddSample(Seq, 9, 0);
  TVXStringGrid* g = Browse(Seq);
  Seq->SetActiveChild(Seq->GetChild(0));
  auto click = [&](int c) { Controls::SimulateClick(Window.get(), g->CellRect(c, 0).Left + 5, g->CellRect(c, 0).Top + 5); };
  click(1);
  EXPECT_EQ(static_cast<TTSmp*>(Seq->GetChild(0))->FVial, 5);  // column sort off
  g->SetColumnSortEnabled(true);
  click(1);
  EXPECT_EQ(static_cast<TTSmp*>(Seq->GetChild(0))->FVial, 2);
  EXPECT_EQ(static_cast<TTSmp*>(Seq->GetChild(2))->FVial, 9);
  EXPECT_EQ(g->Cells(1, 1), "2");
  EXPECT_EQ(g->Cells(1, 0), "[v]Vial");
  EXPECT_EQ(g->Cells(2, 0), "Volume");
}

TEST_F(VXStringGridTest, AHeaderSortOverMixedKindsPutsChildrenWithoutTheFieldLast) {
  AddSample(Seq, 5, 0);
  Seq->Add(StdID);
  AddSample(Seq, 2, 0);
  TVXStringGrid* g = Browse(Seq);
  g->SetColumnSortEnabled(true);
  // Column 1 of the first row's child (a sample) is Vial; the standard has no Vial.
  Controls::SimulateClick(Window.get(), g->CellRect(1, 0).Left + 5, g->CellRect(1, 0).Top + 5);
  ASSERT_EQ(Seq->GetChildCount(), 3);
  EXPECT_EQ(static_cast<TTSmp*>(Seq->GetChild(0))->FVial, 2);
  EXPECT_EQ(static_cast<TTSmp*>(Seq->GetChild(1))->FVial, 5);
  EXPECT_EQ(Seq->GetChild(2)->GetRecID(), StdID);
  EXPECT_EQ(g->Cells(0, 3), "Standard");
  Seq->SetActiveChild(Seq->GetChild(0));
  EXPECT_EQ(g->Cells(1, 0), "[v]Vial");
}

TEST_F(VXStringGridTest, MultiSelectSetsTheFlagsInsideOneChangeLock) {
  for (int i = 0; i < 5; ++i) AddSample(Seq, i, 0);
  TVXStringGrid* g = Browse(Seq);
  auto* user = TTUser::Create(nullptr);
  System::TOwned<TTUser> owned(user);
  user->SetObj(Seq);
  const int rebuilds = g->RebuildCount();
  g->SetSelectedRows(1, 2, 4, true);
  EXPECT_EQ(Seq->ChildWithFlagCount(ofSelected), 3);
  EXPECT_TRUE(Seq->GetChild(1)->IsFlagSet(ofSelected));
  EXPECT_FALSE(Seq->GetChild(0)->IsFlagSet(ofSelected));
  EXPECT_EQ(user->Count(ncObjUpdated), 1);
  EXPECT_EQ(user->Count(ncChangeLocked), 1);
  EXPECT_EQ(g->RebuildCount(), rebuilds + 1);
  EXPECT_TRUE(g->Selected(3));
  // The draw state follows the flag.
  Seq->GetChild(4)->SetFlag(ofSelected, false);
  EXPECT_FALSE(g->Selected(5));
  // Focus-selected: selecting one row makes it current.
  g->SetFocusSelectedEnabled(true);
  g->SetSelectedRows(1, 1, 1, true);
  EXPECT_EQ(g->Row(), 1);
}

TEST_F(VXStringGridTest, ABurstOfChangesUnderOneLockRebuildsOnce) {
  for (int i = 0; i < 20; ++i) AddSample(Seq, i, 0);
  TVXStringGrid* g = Browse(Seq);
  const int rebuilds = g->RebuildCount();
  {
    TChangeLock lock(Seq);
    for (int i = 0; i < 10000; ++i) {
      TVXObj* s = Seq->GetChild(i % 20);
      s->GetFields()->GetField(1)->SetValue(std::to_string(i));
      s->DoChange();
    }
    EXPECT_EQ(g->RebuildCount(), rebuilds);
  }
  EXPECT_EQ(g->RebuildCount(), rebuilds + 1);
  EXPECT_EQ(g->Cells(2, 20), "9999");
}

TEST_F(VXStringGridTest, NotificationsOfTheObject) {
  AddSample(Seq, 1, 0);
  TVXStringGrid* g = Browse(Seq);
  Seq->GetChild(0)->SetFlag(ofSelected, true);
  Messages::TMessage m{Messages::WM_VXOBJNOTIFY, ncGridClipboardQuery, 0, 0};
  g->Dispatch(m);
  EXPECT_EQ(m.Result, 3);
  VXObjAct::ObjToClipboard(Seq);
  m.Result = 0;
  g->Dispatch(m);
  EXPECT_EQ(m.Result, 7);
  EXPECT_EQ(g->Perform(Messages::WM_VXOBJNOTIFY, ncBrowserToFront, reinterpret_cast<intptr_t>(Seq)), 1);
  EXPECT_EQ(g->Perform(Messages::WM_VXOBJNOTIFY, ncCanDestroy, reinterpret_cast<intptr_t>(Seq)), 0);
  EXPECT_TRUE(Seq->CanDestroy());
  // The object goes away: the grid lets go of it.
  Seq->Free();
  Seq = nullptr;
  EXPECT_EQ(g->Obj(), nullptr);
  m.Result = 9;
  g->Dispatch(m);
  EXPECT_EQ(m.Result, 0);
}

// A grid whose colour hook the test calls.
class TTColorGrid : public TVXStringGrid {
  VX_CLASS(TTColorGrid, TVXStringGrid);

 public:
  using TVXStringGrid::GetCellColor;

 protected:
  using TVXStringGrid::TVXStringGrid;
};

TEST_F(VXStringGridTest, ColouredChildrenColourTheirCellsByTheFieldColours) {
  SmpFields[2].ColorCount = 3;
  SmpFields[2].Colors = KindColors;
  System::TScopeExit restore([] {
    SmpFields[2].ColorCount = 0;
    SmpFields[2].Colors = nullptr;
  });
  TTSmp* s = AddSample(Seq, 1, 0);
  s->FKind = kdStandard;
  System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  auto colours = [&](int ACol) {
    CurVXObj = Seq;
    auto* g = TTColorGrid::Create(form.get());
    g->SetParent(form.get());
    Graphics::TBrush* brush = g->Canvas()->Brush();
    Graphics::TFont* font = g->Canvas()->Font();
    brush->SetColor(Graphics::clWhite);
    font->SetColor(Graphics::clBlack);
    g->GetCellColor(ACol, 1, {}, brush, font);
    std::pair<int, int> got{static_cast<int>(font->Color()), static_cast<int>(brush->Color())};
    g->Free();
    return got;
  };
  // Without ofColored the field colours are not used.
  EXPECT_EQ(colours(3), std::make_pair(static_cast<int>(Graphics::clBlack), static_cast<int>(Graphics::clWhite)));
  s->SetFlag(ofColored, true);
  EXPECT_EQ(colours(3), std::make_pair(0x000002, 0x000022));
  // A field without colours keeps the grid's.
  EXPECT_EQ(colours(1), std::make_pair(static_cast<int>(Graphics::clBlack), static_cast<int>(Graphics::clWhite)));
}

// ---------------------------------------------------------------------------------------
// Clipboard

TEST_F(VXStringGridTest, CopyInOneWindowPastesIntoAnother) {
  AddSample(Seq, 1, 0.5);
  AddSample(Seq, 2, 0.25);
  AddSample(Seq, 3, 0);
  TVXObj* other = File->Add(SeqID);
  TVXStringGrid* g = Browse(Seq);
  g->SetSelectedRows(1, 2, 3, true);
  g->Perform(Messages::WM_COPY);
  ASSERT_TRUE(VXObjAct::ClipboardHasObjects());
  System::TOwned<Forms::TForm> second(CreateBrowseForm(nullptr, other));
  TVXStringGrid* g2 = FindBrowseGrid(second.get());
  g2->Perform(Messages::WM_PASTE);
  ASSERT_EQ(other->GetChildCount(), 2);
  EXPECT_EQ(static_cast<TTSmp*>(other->GetChild(0))->FVial, 2);
  EXPECT_DOUBLE_EQ(static_cast<TTSmp*>(other->GetChild(1))->FVolume, 0);
  EXPECT_EQ(g2->RowCount(), 3);
  // A cut deletes what it copied; a cut whose copy fails deletes nothing.
  g->Perform(Messages::WM_CUT);
  EXPECT_EQ(Seq->GetChildCount(), 1);
  Clipbrd::Clipboard()->Clear();
  Seq->GetChild(0)->SetFlag(ofSelected, true);
  TTFile::FailCopy = true;
  EXPECT_ANY_THROW(g->Perform(Messages::WM_CUT));
  EXPECT_EQ(Seq->GetChildCount(), 1);
}

TEST_F(VXStringGridTest, APressOnTheTopLeftCellMovesTheWindowOneOutsideTheCellsResizesIt) {
  AddSample(Seq, 1, 0);
  TVXStringGrid* g = Browse(Seq);
  auto at = [](int X, int Y) { return static_cast<intptr_t>(Y) << 16 | X; };
  const int left = Window->Left(), top = Window->Top(), width = Window->Width(), height = Window->Height();
  const Graphics::TRect r = g->CellRect(0, 0);
  g->Perform(Messages::WM_LBUTTONDOWN, 0, at(r.Left + 5, r.Top + 5));
  g->Perform(Messages::WM_MOUSEMOVE, 0, at(r.Left + 35, r.Top + 25));
  // The grid moved with the mouse: the release is where the press was.
  g->Perform(Messages::WM_LBUTTONUP, 0, at(r.Left + 5, r.Top + 5));
  EXPECT_EQ(Window->Left(), left + 30);
  EXPECT_EQ(Window->Top(), top + 20);
  EXPECT_EQ(Window->Width(), width);
  // Below the last row and right of the last column: the corner resize.
  const Graphics::TRect last = g->CellRect(g->ColCount() - 1, g->RowCount() - 1);
  const int x = last.Right + 10, y = last.Bottom + 10;
  g->Perform(Messages::WM_LBUTTONDOWN, 0, at(x, y));
  g->Perform(Messages::WM_MOUSEMOVE, 0, at(x + 40, y + 15));
  g->Perform(Messages::WM_LBUTTONUP, 0, at(x + 40, y + 15));
  EXPECT_EQ(Window->Left(), left + 30);
  EXPECT_EQ(Window->Width(), width + 40);
  EXPECT_EQ(Window->Height(), height + 15);
}

TEST_F(VXStringGridTest, ARightClickPopsUpTheLocalMenuForTheCurrentCell) {
  TTSmp* s = AddSample(Seq, 1, 0);
  AddSample(Seq, 2, 0);
  Interaction::TScriptedProvider p;
  Interaction::TProviderScope scope(p);
  TVXStringGrid* g = Browse(Seq);
  Seq->SetActiveChild(s);
  g->SetCol(4);
  p.AnswerPopupMenu([](System::TObject& M) -> System::TObject* {
     return static_cast<Menus::TPopupMenu&>(M).Items()->Find("Delete All");
   }).AnswerMessageBox(Interaction::IDYES);
  const Graphics::TRect r = g->CellRect(2, 2);
  Controls::SimulateClick(Window.get(), r.Left + 3, r.Top + 3, Controls::mbRight);
  ASSERT_EQ(p.Questions().size(), 2u);
  EXPECT_EQ(p.Questions()[0].Kind, Interaction::qkPopupMenu);
  EXPECT_EQ(Seq->GetActiveChildFieldIndex(), 3);  // the current column's field: MethodFile
  EXPECT_EQ(Seq->GetChildCount(), 0);
  EXPECT_EQ(g->RowCount(), 1);
}

TEST_F(VXStringGridTest, EditRecOpensTheCurrentChildAsItsFlagsSay) {
  TTSmp* s = AddSample(Seq, 1, 0);
  TVXStringGrid* g = Browse(Seq);
  EXPECT_EQ(g->EditRec(), 2);  // no current child
  Seq->SetActiveChild(s);
  struct {
    const char* What;
    uint32_t Set, Clear;
    int Result;
    size_t Browsed, Edited;
  } cases[] = {
      {"not editable", 0, ofEditable, 2, 0, 0},
      {"edited", ofEditable, 0, 1, 0, 1},
      {"browsed", ofEditByBrowse, 0, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Set) s->SetFlag(c.Set, true);
    if (c.Clear) s->SetFlag(c.Clear, false);
    EXPECT_EQ(g->EditRec(), c.Result);
    EXPECT_EQ(TTFile::Browsed.size(), c.Browsed);
    EXPECT_EQ(TTFile::Edited.size(), c.Edited);
  }
  EXPECT_FALSE(TTFile::EditedModal.at(0));
}

TEST_F(VXStringGridTest, TheWindowFollowsTheFileNameAndClosesOnRequest) {
  Browse(Seq);
  File->SetFileName("/data/seq1.VXF");
  EXPECT_EQ(Window->Caption(), "/data/seq1:Sequence");
  Forms::TForm* second = CreateBrowseForm(nullptr, Seq);
  ASSERT_EQ(CurVXStringGrid, FindBrowseGrid(second));
  ASSERT_EQ(Seq->GetUserCount(), 2);
  // Both windows are released: they go when the messages are handled.
  Seq->UsersNotify(ncBrowserClose);
  Window.release();
  Messages::Application()->ProcessMessages();
  EXPECT_EQ(CurVXStringGrid, nullptr);
  EXPECT_EQ(Seq->GetUserCount(), 0);
}

}  // namespace
