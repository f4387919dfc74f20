#include "vexalib/platform/Dialogs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::Dialogs;
using namespace vexa::Interaction;

struct TEvents {
  std::vector<std::string> Lines;
  bool Allow = true;
  void TypeChange(System::TObject* Sender) {
    Lines.push_back("type " + std::to_string(static_cast<TOpenDialog*>(Sender)->FilterIndex()));
  }
  void CanClose(System::TObject* Sender, bool& CanClose) {
    Lines.push_back("can close " + static_cast<TOpenDialog*>(Sender)->FileName());
    CanClose = Allow;
  }
  void Show(System::TObject*) { Lines.push_back("show"); }
  void Close(System::TObject*) { Lines.push_back("close"); }
};

class DialogsTest : public ::testing::Test {
 protected:
  TestTemp::TTempDir Dir{"dialogs"};
  TScriptedProvider Provider;
  TProviderScope Scope{Provider};
  TEvents Events;

  std::string Touch(const std::string& Name) {
    std::string path = Dir.File(Name);
    std::ofstream(path) << "x";
    return path;
  }
  static std::vector<std::string> Lines(const Classes::TStrings* S) {
    std::vector<std::string> v;
    for (int i = 0; i < S->Count(); ++i) v.push_back(S->Strings(i));
    return v;
  }
  TFileDialogAnswer Chosen(std::vector<std::string> Files, int FilterIndex = 1) {
    TFileDialogAnswer a;
    a.Accepted = true;
    a.FileName = Files.empty() ? "" : Files.front();
    a.Files = std::move(Files);
    a.FilterIndex = FilterIndex;
    return a;
  }
};

TEST_F(DialogsTest, OpenDialogTakesTheChosenFilesWithTheDefaultExtension) {
  std::string a = Touch("a.vxf");
  std::string b = Touch("b.VXF");
  System::TOwned<TOpenDialog> d(TOpenDialog::Create(nullptr));
  d->SetTitle("Open run");
  d->SetFilter("Runs|*.vxf|All|*.*");
  d->SetDefaultExt(".vxf");  // the dot is not part of it
  d->SetInitialDir(Dir.Path());
  d->SetOptions({ofAllowMultiSelect, ofFileMustExist});
  d->OnTypeChange = System::MakeEvent<&TEvents::TypeChange>(&Events);
  d->OnCanClose = System::MakeEvent<&TEvents::CanClose>(&Events);
  d->OnShow = System::MakeEvent<&TEvents::Show>(&Events);
  d->OnClose = System::MakeEvent<&TEvents::Close>(&Events);

  Provider.AnswerFileDialog(Chosen({Dir.File("a"), b}, 2));
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName(), a);
  EXPECT_EQ(Lines(d->Files()), (std::vector<std::string>{a, b}));
  EXPECT_EQ(d->FilterIndex(), 2);
  EXPECT_FALSE(d->Options().Contains(ofExtensionDifferent));  // extensions compare ignoring case
  EXPECT_EQ(Events.Lines, (std::vector<std::string>{"show", "close", "type 2", "can close " + a}));

  std::vector<TQuestion> q = Provider.Questions();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].FileDialog.Kind, fdOpen);
  EXPECT_EQ(q[0].Caption, "Open run");
  EXPECT_EQ(q[0].FileDialog.Filter, "Runs|*.vxf|All|*.*");
  EXPECT_EQ(q[0].FileDialog.FilterIndex, 1);
  EXPECT_EQ(q[0].FileDialog.DefaultExt, "vxf");
  EXPECT_EQ(q[0].FileDialog.InitialDir, Dir.Path());
  EXPECT_TRUE(q[0].FileDialog.Options.Contains(ofAllowMultiSelect));

  // Without multi-select only the first file counts; an unchanged filter is no type change.
  d->SetOptions({});
  Events.Lines.clear();
  Provider.AnswerFileDialog(Chosen({b, a}, 2));
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(Lines(d->Files()), std::vector<std::string>{b});
  EXPECT_EQ(Events.Lines, (std::vector<std::string>{"show", "close", "can close " + b}));
}

TEST_F(DialogsTest, MustExistOptionsAndOnCanCloseTurnTheAnswerDownAndKeepTheOldNames) {
  std::string a = Touch("a.vxf");
  std::string missing = Dir.File("missing.vxf");
  System::TOwned<TOpenDialog> d(TOpenDialog::Create(nullptr));
  d->SetFileName("old.vxf");
  d->SetOptions({ofFileMustExist});
  Provider.AnswerFileDialog(Chosen({missing}))
      .AnswerFileDialog(Chosen({Dir.File("nodir/x.vxf")}))
      .AnswerFileDialog(Chosen({missing}))
      .AnswerFileDialog(Chosen({a}))
      .Cancel(qkFileDialog);
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(d->FileName(), "old.vxf");
  EXPECT_EQ(d->Files()->Count(), 0);

  d->SetOptions({ofPathMustExist});
  EXPECT_FALSE(d->Execute());
  d->SetOptions({});
  EXPECT_TRUE(d->Execute());  // no check: a missing file is a fine answer
  EXPECT_EQ(d->FileName(), missing);

  Events.Allow = false;
  d->OnCanClose = System::MakeEvent<&TEvents::CanClose>(&Events);
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(Events.Lines, std::vector<std::string>{"can close " + a});  // it saw the new name
  EXPECT_EQ(d->FileName(), missing);
  EXPECT_EQ(Lines(d->Files()), std::vector<std::string>{missing});

  EXPECT_FALSE(d->Execute());  // cancelled
  EXPECT_EQ(d->FileName(), missing);
  EXPECT_EQ(Provider.Pending(), 0);

  // The default provider cancels.
  SetProvider(nullptr);
  EXPECT_FALSE(d->Execute());
  SetProvider(&Provider);
}

TEST_F(DialogsTest, SaveDialogAddsTheExtensionAndAsksBeforeReplacing) {
  std::string existing = Touch("run.vxf");
  System::TOwned<TSaveDialog> d(TSaveDialog::Create(nullptr));
  d->SetDefaultExt("vxf");
  d->SetOptions({ofOverwritePrompt});
  Provider.AnswerFileDialog(Chosen({Dir.File("new")}))
      .AnswerFileDialog(Chosen({Dir.File("run")}))
      .AnswerMessageBox(IDNO)
      .AnswerFileDialog(Chosen({existing}))
      .AnswerMessageBox(IDYES)
      .AnswerFileDialog(Chosen({Dir.File("notes.txt")}));

  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName(), Dir.File("new.vxf"));
  EXPECT_FALSE(d->Execute());  // "run" is run.vxf, which exists: not replaced
  EXPECT_EQ(d->FileName(), Dir.File("new.vxf"));
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName(), existing);
  EXPECT_FALSE(d->Options().Contains(ofExtensionDifferent));
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName(), Dir.File("notes.txt"));
  EXPECT_TRUE(d->Options().Contains(ofExtensionDifferent));

  std::vector<TQuestion> q = Provider.Questions();
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(q[0].FileDialog.Kind, fdSave);
  EXPECT_EQ(q[2].Kind, qkMessageBox);
  EXPECT_EQ(q[2].Text, existing + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(q[2].MessageBox.Buttons, MB_YESNO);
  EXPECT_EQ(q[2].MessageBox.DefaultButton, 1);  // No
}

TEST_F(DialogsTest, MessageDlgMapsTypeAndButtonsAndReturnsTheProvidersAnswer) {
  struct TCase {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    unsigned Flags;
    const char* Caption;
  };
  const TCase cases[] = {
      {mtConfirmation, {mbYes, mbNo}, MB_YESNO | MB_ICONQUESTION, "Confirm"},
      {mtConfirmation, mbYesNoCancel, MB_YESNOCANCEL | MB_ICONQUESTION, "Confirm"},
      {mtWarning, {mbOK}, MB_OK | MB_ICONWARNING, "Warning"},
      {mtError, mbOKCancel, MB_OKCANCEL | MB_ICONERROR, "Error"},
      {mtError, mbAbortRetryIgnore, MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2, "Error"},
      {mtInformation, {mbRetry, mbCancel}, MB_RETRYCANCEL | MB_ICONINFORMATION, "Information"},
      {mtWarning, {mbYes, mbNo, mbAll, mbHelp}, MB_YESNO | MB_ICONWARNING, "Warning"},
      {mtInformation, {}, MB_OK | MB_ICONINFORMATION, "Information"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MessageDlgFlags(c.Type, c.Buttons), c.Flags) << c.Caption << " " << c.Buttons.Mask();
    EXPECT_EQ(MessageDlgCaption(c.Type), c.Caption);
  }
  EXPECT_EQ(MessageDlgFlags(mtConfirmation, mbYesNoCancel, mbCancel), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
  EXPECT_EQ(MessageDlgFlags(mtConfirmation, {mbYes, mbNo}, mbIgnore), MB_YESNO | MB_ICONQUESTION);

  Provider.AnswerMessageBox(IDNO).AnswerMessageBox(IDCANCEL).AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
  EXPECT_EQ(MessageDlg("Delete run1?", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
  EXPECT_EQ(MessageDlg("Save changes?", mtWarning, mbYesNoCancel, 0, mbNo), mrCancel);
  std::string title = Forms::ApplicationTitle();
  Forms::SetApplicationTitle("Lab");
  EXPECT_EQ(MessageDlg("Custom", mtCustom, {mbOK}, 0), mrOk);
  ShowMessage("Done");
  Forms::SetApplicationTitle(title);

  std::vector<TQuestion> q = Provider.Questions();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].Text, "Delete run1?");
  EXPECT_EQ(q[0].Caption, "Confirm");
  EXPECT_EQ(q[0].Flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(q[1].MessageBox.DefaultButton, 1);
  EXPECT_EQ(q[2].Caption, "Lab");
  EXPECT_EQ(q[2].MessageBox.Icon, 0u);
  EXPECT_EQ(q[3].Text, "Done");
  EXPECT_EQ(q[3].Caption, "Lab");
  EXPECT_EQ(q[3].Flags, MB_OK);

  SetProvider(nullptr);  // the default provider answers the default button
  EXPECT_EQ(MessageDlg("Really?", mtConfirmation, mbYesNoCancel, 0, mbNo), mrNo);
  SetProvider(&Provider);
}

TEST_F(DialogsTest, PrintDialogTakesCopiesAndTheRangeItAllows) {
  System::TOwned<TPrintDialog> d(TPrintDialog::Create(nullptr));
  d->SetMinPage(1);
  d->SetMaxPage(5);
  d->SetOptions({poPageNums});
  TPrintDialogAnswer pages;
  pages.Accepted = true;
  pages.Copies = 2;
  pages.PrintRange = prPageNums;
  pages.FromPage = 2;
  pages.ToPage = 3;
  TPrintDialogAnswer beyond = pages;
  beyond.ToPage = 6;
  Provider.AnswerPrintDialog(pages).AnswerPrintDialog(beyond).AnswerPrintDialog(pages).Cancel(qkPrintDialog);

  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(d->Copies(), 2);
  EXPECT_EQ(d->PrintRange(), prPageNums);
  EXPECT_EQ(d->FromPage(), 2);
  EXPECT_EQ(d->ToPage(), 3);
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(d->ToPage(), 3);
  d->SetOptions({});  // page numbers not offered: all pages
  d->SetPrintRange(prAllPages);
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(d->PrintRange(), prAllPages);
  EXPECT_FALSE(d->Execute());

  std::vector<TQuestion> q = Provider.Questions();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].PrintDialog.MinPage, 1);
  EXPECT_EQ(q[0].PrintDialog.MaxPage, 5);
  EXPECT_EQ(q[1].PrintDialog.Copies, 2);  // asked with what the last answer set
}

TEST_F(DialogsTest, FontDialogTakesTheChosenFontAndItsEffectsOnlyWhenOffered) {
  System::TOwned<TFontDialog> d(TFontDialog::Create(nullptr));
  d->Font()->SetName("DejaVu Sans");
  d->Font()->SetSize(9);
  d->Font()->SetStyle({Graphics::fsUnderline});
  TFontDialogAnswer chosen;
  chosen.Accepted = true;
  chosen.Name = "DejaVu Serif";
  chosen.Size = 14;
  chosen.Style = FS_BOLD | FS_STRIKEOUT;
  chosen.Color = Graphics::clRed;
  Provider.AnswerFontDialog(chosen).AnswerFontDialog(chosen).AnswerFontDialog(chosen);

  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(d->Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(d->Font()->Size(), 14);
  EXPECT_EQ(d->Font()->Style(), (Graphics::TFontStyles{Graphics::fsBold, Graphics::fsStrikeOut}));
  EXPECT_EQ(d->Font()->Color(), Graphics::clRed);
  std::vector<TQuestion> q = Provider.Questions();
  EXPECT_EQ(q[0].FontDialog.Name, "DejaVu Sans");
  EXPECT_EQ(q[0].FontDialog.Size, 9);
  EXPECT_EQ(q[0].FontDialog.Style, FS_UNDERLINE);

  d->Font()->SetStyle({Graphics::fsUnderline, Graphics::fsItalic});
  d->Font()->SetColor(Graphics::clBlue);
  d->SetOptions({});  // no effects offered
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(d->Font()->Style(), (Graphics::TFontStyles{Graphics::fsBold, Graphics::fsUnderline}));
  EXPECT_EQ(d->Font()->Color(), Graphics::clBlue);

  d->SetOptions({fdLimitSize});
  d->SetMinFontSize(6);
  d->SetMaxFontSize(12);
  EXPECT_FALSE(d->Execute());  // 14 is too big
  EXPECT_EQ(Provider.Questions()[2].FontDialog.MaxFontSize, 12);

  SetProvider(nullptr);
  EXPECT_FALSE(d->Execute());
  SetProvider(&Provider);
  EXPECT_EQ(d->Font()->Name(), "DejaVu Serif");
}

}  // namespace
