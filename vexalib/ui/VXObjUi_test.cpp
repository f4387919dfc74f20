// The windows' answers to the object core: the folder dialog of directory fields, the
// print options window, and the save question when a browse window or an edit form of an
// object with BrowserAutoClose or EditorAutoClose closes.
#include "vexalib/ui/VXObjUi.h"

#include <gtest/gtest.h>

#include <memory>

#include "vexalib/objects/VXObjDes.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/ui/BrowseTestKit.h"
#include "vexalib/ui/EditTestKit.h"
#include "vexalib/ui/VXPrnFrm.h"

namespace {

using namespace vexa;
using Interaction::TScriptedProvider;
using VXObju::TVXObj;

// Installs the windows' answers for a test and takes them out again.
struct TUiScope {
  TUiScope() { VXObjUi::Install(); }
  ~TUiScope() { VXObjUi::Uninstall(); }
  TUiScope(const TUiScope&) = delete;
  TUiScope& operator=(const TUiScope&) = delete;
};

// ---------------------------------------------------------------------------------------
// A kind with a directory field, for the folder dialog.

constexpr VXRecTyp::TVXRecID DirRecID = VXRecTyp::StrToVXRecID("TDR");

inline VXRecTyp::TVXFldDescs DirFields = [] {
  VXRecTyp::TVXFldDescs d{};
  d[0].Flags = VXRecTyp::ffDir;
  d[0].Caption = "Data folder";
  return d;
}();
inline VXRecTyp::TVXRecDesc DirDesc = [] {
  VXRecTyp::TVXRecDesc r;
  r.Caption = "Folders";
  r.FldDescs = &DirFields;
  return r;
}();

class TTDirs : public TVXObj {
  VX_CLASS(TTDirs, TVXObj);

 public:
  std::string FDataDir;
  static void DeclareProps(TypInfo::TPropDecl<TTDirs>& p) { p.Prop<&TTDirs::FDataDir>("DataDir"); }
  VXRecTyp::TVXRecDesc* GetVXRecDesc() override { return &DirDesc; }

 protected:
  using TVXObj::TVXObj;
};

TEST(VXObjUiTest, ADirectoryFieldChoosesThroughTheSharedFolderDialog) {
  TestTemp::TTempDir tmp{"vxobjui"};
  const std::string start = tmp.File("start"), chosen = tmp.File("chosen");
  ASSERT_TRUE(FileSys::ForceDirectories(start));
  ASSERT_TRUE(FileSys::ForceDirectories(chosen));
  System::TOwned<TVXObj> file(TVXObj::Create(nullptr, VXRecTyp::VXFRecID));
  TTDirs* obj = TTDirs::Create(file.get(), DirRecID);
  obj->FDataDir = start;
  VXObju::TVXObjField* field = obj->GetFields()->GetField(0);
  ASSERT_EQ(field->GetName(), "DataDir");

  TUiScope ui;
  EXPECT_EQ(VXObju::CurrentVXObjUi(), VXObjUi::WindowsUi());
  TScriptedProvider p;
  Interaction::TProviderScope scope(p);
  p.AnswerFolderDialog({true, chosen}).Cancel(Interaction::qkFolderDialog);
  field->DoDirSelect();
  ASSERT_EQ(p.Questions().size(), 1u);
  const Interaction::TFolderDialogRequest asked = p.Questions()[0].FolderDialog;
  // The dialog's own window is on the question, titled with the field caption and
  // showing the field's folder.
  EXPECT_NE(asked.Dialog, nullptr);
  EXPECT_EQ(asked.Title, "Data folder");
  EXPECT_EQ(asked.InitialDir, start);
  EXPECT_EQ(obj->FDataDir, FileSys::IncludeTrailingPathDelimiter(chosen));

  // Cancelled: the value stays; the same dialog asked again.
  FoldrDlg::TFolderDialog* dialog = VXObjUi::WindowsUi()->FolderDialog();
  field->DoDirSelect();
  ASSERT_EQ(p.Questions().size(), 2u);
  EXPECT_EQ(obj->FDataDir, FileSys::IncludeTrailingPathDelimiter(chosen));
  EXPECT_EQ(VXObjUi::WindowsUi()->FolderDialog(), dialog);
}

// ---------------------------------------------------------------------------------------
// The print options window and what counts as a browser or an edit window.

class VXObjUiBrowseTest : public BrowseTestKit::BrowseTest {};

TEST_F(VXObjUiBrowseTest, PrintOptionsEditShowsThePrintOptionsWindowOfTheObject) {
  AddSample(Seq, 1, 0);
  VXObjDes::TVXObjFldDesc* vial = Seq->GetChild(0)->GetObjDesc()->GetField(0);
  ASSERT_FALSE(vial->IsFlagSet(VXRecTyp::ffPrint));
  System::TScopeExit restore([&] { vial->SetFlag(VXRecTyp::ffPrint, false); });
  TScriptedProvider p;
  Interaction::TProviderScope scope(p);
  // Without the windows' answers nothing is shown.
  Seq->PrintOptionsEdit();
  EXPECT_TRUE(p.Questions().empty());

  TUiScope ui;
  TVXObj* bound = nullptr;
  p.AnswerModal([&](System::TObject& Form) {
    auto& f = static_cast<VXPrnFrm::TVXPrnForm&>(Form);
    bound = f.Obj();
    // The items list holds the sample's fields; check the first one and confirm.
    f.ItemsListBox->SetChecked(0, true);
    f.OKButton->Click();
    return Interaction::mrOk;
  });
  Seq->PrintOptionsEdit();
  ASSERT_EQ(p.Questions().size(), 1u);
  EXPECT_EQ(p.Questions()[0].Text, "TVXPrnForm");
  EXPECT_EQ(bound, Seq);
  EXPECT_EQ(VXObju::CurVXObj, nullptr);
  EXPECT_TRUE(vial->IsFlagSet(VXRecTyp::ffPrint));
}

TEST_F(VXObjUiBrowseTest, BrowseGridsAndTheirWindowsAreBrowsersEditFormsAreEditWindows) {
  BrowseTestKit::TVXStringGrid* grid = Browse(Seq);
  System::TOwned<Forms::TForm> plain(Forms::TForm::Create(nullptr));
  VXObju::CurVXObj = Seq;
  System::TOwned<VXEdFrm::TVXEditForm> edit(VXEdFrm::TVXEditForm::Create(nullptr));
  VXObjUi::TVXWindowsUi* ui = VXObjUi::WindowsUi();
  struct {
    System::TObject* Control;
    bool Browser, Editor;
  } cases[] = {{grid, true, false},   {Window.get(), true, false}, {edit.get(), false, true},
               {plain.get(), false, false}, {Seq, false, false},  {nullptr, false, false}};
  for (auto& c : cases) {
    EXPECT_EQ(ui->IsBrowser(c.Control), c.Browser) << (c.Control ? c.Control->ClassName() : "null");
    EXPECT_EQ(ui->IsEditWindow(c.Control), c.Editor) << (c.Control ? c.Control->ClassName() : "null");
  }
}

// ---------------------------------------------------------------------------------------
// Closing a browse window of an object of a named file: a tray is no document of its own
// (no ofSaveable), so only BrowserAutoClose makes its window ask.

TEST_F(VXObjUiBrowseTest, ClosingABrowseWindowAsksToSaveWhenBrowserAutoCloseIsSet) {
  TestTemp::TTempDir tmp{"vxobjui"};
  File->SetFileName(tmp.File("trays.VXF"));
  TVXObj* tray = File->Add(BrowseTestKit::TrayID);
  AddSample(tray, 1, 0);
  struct {
    bool AutoClose, Installed;
    int Answer;  // 0: no question expected
    bool Closes;
  } cases[] = {
      {false, true, 0, true},                   // no reason to ask
      {true, false, 0, true},                   // nobody says the window is a browser
      {true, true, Interaction::IDCANCEL, false},
      {true, true, Interaction::IDYES, true},   // saved first
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "auto close " << c.AutoClose << ", installed " << c.Installed);
    tray->SetBrowserAutoClose(c.AutoClose);
    tray->SetModified(true);
    std::unique_ptr<TUiScope> ui(c.Installed ? new TUiScope : nullptr);
    TScriptedProvider p;
    Interaction::TProviderScope scope(p);
    if (c.Answer) p.AnswerMessageBox(c.Answer);
    Browse(tray);
    Window->Close();
    EXPECT_EQ(!Window->Visible(), c.Closes);
    ASSERT_EQ(p.Questions().size(), c.Answer ? 1u : 0u);
    if (c.Answer) {
      EXPECT_EQ(p.Questions()[0].Text, File->GetFileName() + " modified. Save changes?");
    }
    EXPECT_EQ(FileSys::FileExists(File->GetFileName()), c.Answer == Interaction::IDYES);
  }
}

// ---------------------------------------------------------------------------------------
// Closing an edit form (the record kind is no document of its own either).

class VXObjUiEditTest : public EditTestKit::EditTest {};

TEST_F(VXObjUiEditTest, ClosingAnEditFormAsksToSaveWhenEditorAutoCloseIsSet) {
  enum TWay { wClose, wOK, wCancel };
  struct {
    TWay Way;
    bool AutoClose, Installed;
    int Answer;
    bool Closes;
  } cases[] = {
      {wClose, false, true, 0, true},
      {wClose, true, false, 0, true},
      {wClose, true, true, Interaction::IDCANCEL, false},
      {wOK, true, true, Interaction::IDCANCEL, false},
      {wOK, true, true, Interaction::IDYES, true},
      {wCancel, true, true, Interaction::IDCANCEL, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "way " << c.Way << ", auto close " << c.AutoClose << ", installed "
                                    << c.Installed);
    FileSys::DeleteFile(File->GetFileName());
    Rec->FRecName = "first";
    Rec->SetEditorAutoClose(c.AutoClose);
    Rec->SetModified(true);
    std::unique_ptr<TUiScope> ui(c.Installed ? new TUiScope : nullptr);
    TScriptedProvider p;
    Interaction::TProviderScope scope(p);
    if (c.Answer) p.AnswerMessageBox(c.Answer);
    EditTestKit::TTRecForm* f = OpenForm();
    f->RecNameEdit->SetText("typed");
    switch (c.Way) {
      case wClose: f->Close(); break;
      case wOK: Controls::ClickControl(f->OK); break;
      case wCancel: Controls::ClickControl(f->Cancel); break;
    }
    EXPECT_EQ(Released(), c.Closes);
    ASSERT_EQ(p.Questions().size(), c.Answer ? 1u : 0u);
    if (c.Answer) {
      EXPECT_EQ(p.Questions()[0].Text, File->GetFileName() + " modified. Save changes?");
    }
    // OK wrote the typed name back before the question; Yes saved the file with it.
    EXPECT_EQ(Rec->FRecName, c.Way == wOK ? "typed" : "first");
    EXPECT_EQ(FileSys::FileExists(File->GetFileName()), c.Answer == Interaction::IDYES);
    if (Watch->Watched) Watch->Watched->Free();
  }
}

}  // namespace
