#include "vexalib/controls/FileMenuHdl.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/MyLib.h"

namespace vexa::FileMenuHdl {
namespace {

using Interaction::IDCANCEL;
using Interaction::IDNO;
using Interaction::IDYES;
using TestTemp::ReadAll;
using TestTemp::WriteAll;

// The owner's document: records the calls and answers as told.
struct TDoc {
  // What the callbacks below return; a test sets one to false to play a document that refuses.
  bool OpenResult = true;
  bool SaveResult = true;
  bool NewResult = true;
  std::vector<std::string> Calls;
  std::vector<std::string> Captions;
  bool Open(std::string& Name) {
    Calls.push_back("open " + Name);
    return OpenResult;
  }
  bool Save(std::string& Name) {
    Calls.push_back("save " + Name);
    return SaveResult;
  }
  bool New(std::string&) {
    Calls.push_back("new");
    return NewResult;
  }
  void Caption(const std::string& Name) { Captions.push_back(Name); }
  bool PreviousCloseRan = false;
  // Plays the form's own close query from before the handler came. It leaves CanClose alone, so
  // the handler's verdict stands.
  void CloseQuery(System::TObject*, bool&) { PreviousCloseRan = true; }
};

// A form with a File menu, the dialogs and the handler; the executable in a fresh folder.
class FileMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldModule = FileSys::GetModuleFileName();
    // Done before the first show, when the handler derives the INI directory from this name. The
    // file "lab" itself is not created; its folder is what counts.
    FileSys::SetModuleFileName(Tmp.File("lab"));
    Form.reset(Forms::TForm::Create(nullptr));
    // Assigned before the handler is made, so this is the event it saves and later calls after its
    // own.
    Form->OnCloseQuery = System::MakeEvent<&TDoc::CloseQuery>(&Doc);
    auto* menu = Menus::TMainMenu::Create(Form.get());
    File = Menus::TMenuItem::Create(Form.get());
    File->SetCaption("&File");
    menu->Items()->Add(File);
    auto* exit = Menus::TMenuItem::Create(Form.get());
    exit->SetCaption("E&xit");
    // Exit stands at index 0, so the separator comes at 1 and recent entry J at J + 2.
    File->Add(exit);
    H = TFileMenuHandler::Create(Form.get());
    H->SetFileMenu(File);
    H->SetOpenDialog(Dialogs::TOpenDialog::Create(Form.get()));
    H->SetSaveDialog(Dialogs::TSaveDialog::Create(Form.get()));
    H->SetDefaultFileName("Untitled.vxf");
    H->OnOpen = System::MakeEvent<&TDoc::Open>(&Doc);
    H->OnSave = System::MakeEvent<&TDoc::Save>(&Doc);
    H->OnNew = System::MakeEvent<&TDoc::New>(&Doc);
    H->OnNewFormCaption = System::MakeEvent<&TDoc::Caption>(&Doc);
  }
  void TearDown() override {
    // Frees the handler as well, since the form owns it; otherwise the next SetUp would be refused
    // as making a second instance.
    Form.reset();
    // The command line and the module name outlive the fixture, so they are put back for the next
    // test.
    MyLib::SetParams(0, nullptr);
    FileSys::SetModuleFileName(FOldModule);
  }
  std::string Existing(const std::string& Name) {
    WriteAll(Tmp.File(Name), "x");
    return Tmp.File(Name);
  }
  // The captions of the items after the separator.
  std::vector<std::string> RecentCaptions() const {
    std::vector<std::string> out;
    bool after = false;
    for (int i = 0; i < File->Count(); ++i) {
      // Pushing comes before the check for the line, which keeps the separator's own caption out
      // of the result.
      if (after) out.push_back(File->Items(i)->Caption());
      if (File->Items(i)->IsLine()) after = true;
    }
    return out;
  }
  Menus::TMenuItem* Separator() const {
    for (int i = 0; i < File->Count(); ++i)
      if (File->Items(i)->IsLine()) return File->Items(i);
    return nullptr;
  }

  TestTemp::TTempDir Tmp{"filemenu"};
  TDoc Doc;
  System::TOwned<Forms::TForm> Form;
  Menus::TMenuItem* File = nullptr;
  TFileMenuHandler* H = nullptr;
  Interaction::TScriptedProvider Script;
  // Declared after Script, which it refers to: members are built in this order and destroyed in
  // the reverse one.
  Interaction::TProviderScope Scope{Script};

 private:
  std::string FOldModule;
};

TEST_F(FileMenuTest, RecentItemsAreNumberedThenLetteredUpTo35) {
  H->SetMaxList(50);
  EXPECT_EQ(H->MaxList(), 35);
  // Filled directly, so the names need no files behind them. f12 goes in first and is entry 0;
  // entry 8 is f4 and entry 9 is f3.
  for (int i = 12; i >= 1; --i) H->RecentList()->Add("f" + std::to_string(i));  // f12 is oldest
  H->UpdateList();
  const std::vector<std::string> captions = RecentCaptions();
  ASSERT_EQ(captions.size(), 12u);
  EXPECT_EQ(captions[0], "&1 f12");
  EXPECT_EQ(captions[8], "&9 f4");
  EXPECT_EQ(captions[9], "&A f3");
  // Of 12 entries the last three are 9, 10 and 11, so Count() - 3 is entry 9, the first with a
  // letter.
  Menus::TMenuItem* tenth = File->Items(File->Count() - 3);
  EXPECT_EQ(Menus::ShortCutToText(tenth->ShortCut()), "Alt+A");
  EXPECT_TRUE(Separator()->Visible());

  // The setter rebuilds the menu by itself, while SetAddShortcut just stores its value and needs
  // the UpdateList after it.
  H->SetMaxList(2);
  EXPECT_EQ(RecentCaptions(), (std::vector<std::string>{"&1 f12", "&2 f11"}));
  H->SetAddShortcut(false);
  H->UpdateList();
  EXPECT_EQ(RecentCaptions(), (std::vector<std::string>{"f12", "f11"}));
  EXPECT_EQ(File->Items(File->Count() - 1)->ShortCut(), 0);

  H->RecentList()->Clear();
  H->UpdateList();
  EXPECT_FALSE(Separator()->Visible()) << "an empty list hides the separator";
  H->SetEnableMenuList(false);
  EXPECT_EQ(Separator(), nullptr);
  // Just Exit is left.
  EXPECT_EQ(File->Count(), 1);
}

// Each case brings the handler to a named or a new document, marks it modified and calls New,
// which stands for any caller of SaveQuery. The second New of a case must reach the document just
// when GoesOn says so.
TEST_F(FileMenuTest, AYesWhoseSaveFailsDoesNotLetTheCallerGoOn) {
  const std::string doc = Existing("run.vxf");
  struct {
    const char* What;
    int Answer;
    bool IsNew;        // the document was never saved: Yes goes to Save As
    bool SaveResult;
    bool CancelDialog;
    bool GoesOn;
  } cases[] = {
      {"Cancel", IDCANCEL, false, true, false, false},
      {"No", IDNO, false, true, false, true},
      {"Yes, saved", IDYES, false, true, false, true},
      {"Yes, the save fails", IDYES, false, false, false, false},
      {"Yes, Save As cancelled", IDYES, true, true, true, false},
      {"Yes, Save As fails", IDYES, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Doc.Calls.clear();
    Doc.SaveResult = true;
    // Keeps the preparing New from asking about the document the previous case left unsaved.
    H->SetModified(false);
    H->SetFileName(doc);
    if (c.IsNew) {
      ASSERT_TRUE(H->New());
      H->SetFileName("Untitled.vxf");
    } else {
      // A successful Save As clears IsNew, which a previous case may have set; a later Yes then
      // saves in place, without a dialog.
      Script.AcceptFile(doc);
      ASSERT_TRUE(H->SaveAs()) << "the document gets its name";
    }
    H->SetModified(true);
    Doc.Calls.clear();
    Doc.SaveResult = c.SaveResult;
    Script.AnswerMessageBox(c.Answer);
    // A Yes on a new document asks a second question, the Save As dialog, so a second answer is
    // queued.
    if (c.IsNew && c.Answer == IDYES) {
      if (c.CancelDialog)
        Script.Cancel(Interaction::qkFileDialog);
      else
        Script.AcceptFile(Tmp.File("new.vxf"));
    }
    EXPECT_EQ(H->New(), c.GoesOn);
    // The unsaved document is kept unless it was saved or given up.
    EXPECT_EQ(std::find(Doc.Calls.begin(), Doc.Calls.end(), "new") != Doc.Calls.end(), c.GoesOn);
    EXPECT_EQ(H->Modified(), !c.GoesOn);
    // No answer may be left over: one would mean that an expected question was never asked, and it
    // would also spoil the next case.
    EXPECT_EQ(Script.Pending(), 0);
  }
  // Question 0 is the Save As dialog that prepared the first case, so 1 is its message box.
  EXPECT_EQ(Script.Questions()[1].MessageBox.Text, "File " + doc + " has changed. Save Changes?");
  EXPECT_EQ(Script.Questions()[1].Caption, "Save changes");
}

TEST_F(FileMenuTest, ARecentClickWaitsForTheSaveToSucceed) {
  const std::string a = Existing("a.vxf"), b = Existing("b.vxf");
  H->RecentList()->Add(a);
  H->RecentList()->Add(b);
  H->UpdateList();
  H->SetFileName(Tmp.File("current.vxf"));
  H->SetModified(true);
  // The save is refused, so after the Yes the document must see the save call alone and no open.
  Doc.SaveResult = false;
  Script.AnswerMessageBox(IDYES);
  File->Items(File->Count() - 1)->Click();  // b
  EXPECT_EQ(Doc.Calls, (std::vector<std::string>{"save " + Tmp.File("current.vxf")}));
  EXPECT_EQ(H->FileName(), Tmp.File("current.vxf"));

  // The click before changed nothing, so the same item is still last. This time b is opened and
  // moves from entry 1 to 0.
  Doc.SaveResult = true;
  Script.AnswerMessageBox(IDYES);
  File->Items(File->Count() - 1)->Click();
  EXPECT_EQ(H->FileName(), b);
  EXPECT_FALSE(H->Modified());
  EXPECT_EQ(RecentCaptions(), (std::vector<std::string>{"&1 " + b, "&2 " + a}));
  EXPECT_EQ(Doc.Captions.back(), b);

  // A file gone meanwhile: the error box, and the entry leaves the list.
  FileSys::DeleteFile(a);
  Script.AnswerMessageBox(Interaction::IDOK);
  File->Items(File->Count() - 1)->Click();
  EXPECT_EQ(Script.Questions().back().MessageBox.Text, "File " + a + " not found.");
  EXPECT_EQ(Script.Questions().back().MessageBox.Icon, Interaction::MB_ICONERROR);
  EXPECT_EQ(RecentCaptions(), (std::vector<std::string>{"&1 " + b}));
}

TEST_F(FileMenuTest, CancellingTheNameOfANewDocumentAtExitKeepsTheWindowOpen) {
  // No file is named on the command line, so the first show calls New and the document counts as
  // new.
  Form->Show();  // a new document
  ASSERT_TRUE(H->IsNew());
  H->SetModified(true);
  // Yes leads a new document to the Save As dialog. Its cancel makes Save and SaveQuery false, and
  // so CanClose.
  Script.AnswerMessageBox(IDYES).Cancel(Interaction::qkFileDialog);
  Form->Close();
  EXPECT_TRUE(Form->Visible());
  EXPECT_TRUE(Doc.PreviousCloseRan) << "the form's own close query still runs";
  // The document is still modified, so Exit asks again; No gives the changes up.
  Script.AnswerMessageBox(IDNO);
  bool can = false;
  H->Exit(can);
  EXPECT_TRUE(can);
}

TEST_F(FileMenuTest, OpenTakesTheChosenFilesThatExist) {
  const std::string a = Existing("a.vxf"), b = Existing("b.vxf");
  // Two answers: the dialog accepts a name without a file, then the error box is closed.
  Script.AcceptFile(Tmp.File("gone.vxf")).AnswerMessageBox(Interaction::IDOK);
  EXPECT_FALSE(H->Open());
  EXPECT_EQ(Script.Questions().back().MessageBox.Text, "File " + Tmp.File("gone.vxf") + " not found.");

  Script.AcceptFile(a);
  EXPECT_TRUE(H->Open());
  EXPECT_EQ(H->FileName(), a);
  EXPECT_FALSE(H->IsNew());

  H->OpenDialog()->SetOptions({Dialogs::ofAllowMultiSelect});
  Interaction::TFileDialogAnswer many;
  many.Accepted = true;
  many.FileName = Tmp.File("gone.vxf");
  many.Files = {Tmp.File("gone.vxf"), b};
  Script.AnswerFileDialog(many);
  // The dialog is the one question expected from here on. The error box for gone.vxf would make it
  // two.
  const auto asked = Script.Questions().size();
  EXPECT_TRUE(H->Open());
  EXPECT_EQ(Script.Questions().size(), asked + 1) << "a missing file of many is skipped silently";
  EXPECT_EQ(H->FileName(), b);
  EXPECT_EQ(RecentCaptions(), (std::vector<std::string>{"&1 " + b, "&2 " + a}));

  // The document refuses a file that exists, so the failure comes from OnOpen and not from the
  // check for the file.
  Doc.OpenResult = false;
  Script.AcceptFile(a);
  EXPECT_FALSE(H->Open());
  EXPECT_EQ(H->FileName(), b) << "a refused open changes nothing";
}

TEST_F(FileMenuTest, FirstShowReadsTheListAndOpensTheCommandLineFile) {
  const std::string a = Existing("a.vxf"), b = Existing("b.vxf");
  // The load drops gone.vxf and leaves b, a. Opening a from the command line then moves it to the
  // top, giving a, b, and no new document is made although LoadNewOnStart is on.
  WriteAll(Tmp.File("Options.ini"),
           "[RecentFiles]\nFile0=" + b + "\nFile1=" + Tmp.File("gone.vxf") + "\nFile2=" + a + "\n");
  const char* argv[] = {"lab", a.c_str()};
  MyLib::SetParams(2, argv);
  Form->Show();
  EXPECT_EQ(H->IniDir(), Tmp.Path() + "/");
  EXPECT_EQ(Doc.Calls, (std::vector<std::string>{"open " + a}));
  EXPECT_EQ(H->FileName(), a);
  EXPECT_EQ(RecentCaptions(), (std::vector<std::string>{"&1 " + a, "&2 " + b}));
  // Freed, the handler writes the list back, most recent first.
  H->Free();
  EXPECT_EQ(ReadAll(Tmp.File("Options.ini")), "[RecentFiles]\nFile0=" + a + "\nFile1=" + b + "\n");
  EXPECT_FALSE(Form->OnShow.Assigned()) << "the form's own (empty) OnShow is back";
}

TEST_F(FileMenuTest, WithoutAFileToOpenTheFirstShowMakesANewDocument) {
  Form->Show();
  EXPECT_EQ(Doc.Calls, (std::vector<std::string>{"new"}));
  EXPECT_EQ(H->FileName(), "Untitled.vxf");
  EXPECT_TRUE(H->IsNew());
  EXPECT_EQ(Doc.Captions, (std::vector<std::string>{"Untitled.vxf"}));
}

// The modes set the scene: 0555 makes bin readable but not writable, 0711 on the temporary folder
// lets another user pass through it, and 0644 lets that user read the document.
TEST_F(FileMenuTest, AnUnwritableProgramFolderKeepsTheListInTheConfigDirectory) {
  const std::string bin = Tmp.File("bin"), home = Tmp.File("home");
  ::mkdir(bin.c_str(), 0555);
  ::mkdir(home.c_str(), 0700);
  ::chmod(Tmp.Path().c_str(), 0711);
  FileSys::SetModuleFileName(bin + "/lab");
  const std::string doc = Existing("a.vxf");
  ::chmod(doc.c_str(), 0644);
  TestTemp::TEnvScope config("XDG_CONFIG_HOME", home + "/config");
  {
    // The superuser may write despite the mode bits, so the part that picks the directory needs an
    // ordinary user. When Why() is not empty the test is skipped.
    TestTemp::TUnprivileged user(home);
    if (!user.Why().empty()) GTEST_SKIP() << user.Why();
    H->SetLoadNewOnStart(false);
    Form->Show();
    EXPECT_EQ(H->IniDir(), home + "/config/lab/");
    Script.AcceptFile(doc);
    ASSERT_TRUE(H->Open());
    // Freed inside this block, so that the list is also written as the unprivileged user.
    H->Free();
  }
  EXPECT_EQ(ReadAll(home + "/config/lab/Options.ini"), "[RecentFiles]\nFile0=" + doc + "\n");
  EXPECT_FALSE(FileSys::FileExists(bin + "/Options.ini"));
}

TEST_F(FileMenuTest, OnlyOneHandlerMayExist) {
  try {
    // The exception comes from AfterConstruction, before the new object registers itself, so H
    // stays the registered handler.
    TFileMenuHandler::Create(nullptr);
    ADD_FAILURE() << "a second handler was made";
  } catch (const EFileMenuHandler& E) {
    EXPECT_EQ(E.Message(), "Only one TFileMenuHandler instance allowed");
  }
  // Freeing H clears the registration, and the next Create must succeed. That handler has no owner
  // form, so it hooks no events.
  H->Free();
  System::TOwned<TFileMenuHandler> again(TFileMenuHandler::Create(nullptr));
  EXPECT_EQ(again->IniFileName(), "Options.ini");
}

TEST(FileMenuRegisterTest, IsRegisteredOnTheFileUtilsPage) {
  // The palette is shared by the whole program. It is cleared below just when it was empty before,
  // so pages registered elsewhere are kept.
  const bool empty = Classes::PalettePages().empty();
  Register();
  EXPECT_EQ(Classes::PalettePageOf(TFileMenuHandler::StaticClass()), "File Utils");
  if (empty) Classes::ClearPalette();
  Classes::UnRegisterClass(TFileMenuHandler::StaticClass());
}

}  // namespace
}  // namespace vexa::FileMenuHdl
