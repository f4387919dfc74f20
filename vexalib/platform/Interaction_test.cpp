#include "vexalib/platform/Interaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vexa;
using namespace vexa::Interaction;

TEST(Interaction, MessageBoxFlagsDecodeToButtonsIconAndDefaultAnswer) {
  struct TCase {
    unsigned Flags;
    unsigned Buttons;
    unsigned Icon;
    int DefaultButton;
    int DefaultResult;
  };
  const TCase cases[] = {
      {MB_OK, MB_OK, 0, 0, IDOK},
      {MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, MB_OKCANCEL, MB_ICONEXCLAMATION, 1, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_ICONSTOP | MB_DEFBUTTON2, MB_ABORTRETRYIGNORE, MB_ICONHAND, 1, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, MB_ABORTRETRYIGNORE, 0, 2, IDIGNORE},
      {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3, MB_YESNOCANCEL, MB_ICONQUESTION, 2, IDCANCEL},
      {MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2, MB_YESNO, MB_ICONASTERISK, 1, IDNO},
      {MB_RETRYCANCEL, MB_RETRYCANCEL, 0, 0, IDRETRY},
      // A default button past the last one falls back to the first.
      {MB_YESNO | MB_DEFBUTTON4, MB_YESNO, 0, 3, IDYES},
  };
  for (const TCase& c : cases) {
    TMessageBoxRequest r = TMessageBoxRequest::Decode("text", "caption", c.Flags);
    EXPECT_EQ(r.Buttons, c.Buttons) << c.Flags;
    EXPECT_EQ(r.Icon, c.Icon) << c.Flags;
    EXPECT_EQ(r.DefaultButton, c.DefaultButton) << c.Flags;
    EXPECT_EQ(r.DefaultResult(), c.DefaultResult) << c.Flags;
    EXPECT_EQ(r.Flags, c.Flags);
  }
  EXPECT_EQ(MessageBoxButtonResults(MB_YESNOCANCEL), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
}

// A stand-in for a form: the form model arrives later.
class TFakeForm : public System::TObject {
  VX_CLASS(TFakeForm, System::TObject);

 public:
  std::string EditText;

 protected:
  TFakeForm() = default;
};

TEST(Interaction, TheDefaultProviderAnswersTheDefaultButtonAndCancelsEverythingElse) {
  SetProvider(nullptr);
  EXPECT_EQ(MessageBox("Save changes?", "Edit", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox("Done", "Edit"), IDOK);

  TFileDialogRequest file;
  file.FileName = "run.txt";
  file.FilterIndex = 2;
  TFileDialogAnswer fa = FileDialog(file);
  EXPECT_FALSE(fa.Accepted);
  EXPECT_TRUE(fa.FileName.empty());
  EXPECT_TRUE(fa.Files.empty());

  EXPECT_FALSE(FolderDialog({"Pick", "/", "/tmp"}).Accepted);

  TPrintDialogRequest print;
  print.Copies = 3;
  print.PrinterName = "PDF";
  TPrintDialogAnswer pa = PrintDialog(print);
  EXPECT_FALSE(pa.Accepted);
  EXPECT_EQ(pa.Copies, 3);
  EXPECT_EQ(pa.PrinterName, "PDF");

  System::TOwned<TFakeForm> form(TFakeForm::Create());
  EXPECT_EQ(RunModal(*form), mrCancel);
}

TEST(Interaction, TheScriptedProviderGivesPlannedAnswersInOrderAndRecordsEachQuestion) {
  TScriptedProvider p;
  TProviderScope scope(p);
  p.AnswerMessageBox(IDYES)
      .AcceptFile("/data/run1.vxf")
      .AnswerFolderDialog({true, "/data"})
      .AcceptPrint()
      .AnswerModal([](System::TObject& Form) {
        static_cast<TFakeForm&>(Form).EditText = "typed";
        // A question asked while the form is up goes through the same provider.
        return MessageBox("Really?", "Form", MB_OKCANCEL) == IDOK ? mrOk : mrCancel;
      })
      .AnswerMessageBox(IDOK)
      .Cancel(qkFileDialog);

  EXPECT_EQ(MessageBox("Save changes?", "Edit", MB_YESNO | MB_ICONQUESTION), IDYES);

  TFileDialogRequest open;
  open.Title = "Open run";
  open.Filter = "Runs|*.vxf|All|*.*";
  open.FilterIndex = 2;
  open.Options = {ofFileMustExist, ofAllowMultiSelect};
  TFileDialogAnswer fa = FileDialog(open);
  EXPECT_TRUE(fa.Accepted);
  EXPECT_EQ(fa.FileName, "/data/run1.vxf");
  EXPECT_EQ(fa.Files, std::vector<std::string>{"/data/run1.vxf"});
  EXPECT_EQ(fa.FilterIndex, 2);

  TFolderDialogAnswer folder = FolderDialog({"Data folder", "", "/tmp"});
  EXPECT_TRUE(folder.Accepted);
  EXPECT_EQ(folder.Folder, "/data");

  TPrintDialogRequest print;
  print.PrintRange = prPageNums;
  print.FromPage = 2;
  print.ToPage = 4;
  TPrintDialogAnswer pa = PrintDialog(print);
  EXPECT_TRUE(pa.Accepted);
  EXPECT_EQ(pa.PrintRange, prPageNums);
  EXPECT_EQ(pa.ToPage, 4);

  System::TOwned<TFakeForm> form(TFakeForm::Create());
  EXPECT_EQ(RunModal(*form), mrOk);
  EXPECT_EQ(form->EditText, "typed");

  TFileDialogRequest save;
  save.Kind = fdSave;
  save.Title = "Save run";
  EXPECT_FALSE(FileDialog(save).Accepted);
  EXPECT_EQ(p.Pending(), 0);

  std::vector<TQuestion> q = p.Questions();
  ASSERT_EQ(q.size(), 7u);
  EXPECT_EQ(q[0].Kind, qkMessageBox);
  EXPECT_EQ(q[0].Text, "Save changes?");
  EXPECT_EQ(q[0].Caption, "Edit");
  EXPECT_EQ(q[0].Flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(q[0].MessageBox.Icon, MB_ICONQUESTION);
  EXPECT_EQ(q[1].Kind, qkFileDialog);
  EXPECT_EQ(q[1].Caption, "Open run");
  EXPECT_EQ(q[1].FileDialog.Filter, "Runs|*.vxf|All|*.*");
  EXPECT_TRUE(q[1].FileDialog.Options.Contains(ofAllowMultiSelect));
  EXPECT_EQ(q[2].FolderDialog.InitialDir, "/tmp");
  EXPECT_EQ(q[3].PrintDialog.FromPage, 2);
  EXPECT_EQ(q[4].Kind, qkModalForm);
  EXPECT_EQ(q[4].Text, "TFakeForm");
  EXPECT_EQ(q[4].Form, form.get());
  EXPECT_EQ(q[5].Text, "Really?");  // asked from inside the modal form
  EXPECT_EQ(q[6].FileDialog.Kind, fdSave);
}

TEST(Interaction, AQuestionTheScriptDidNotPlanFailsClearly) {
  TScriptedProvider p;
  TProviderScope scope(p);
  try {
    MessageBox("Overwrite run1.vxf?", "Save", MB_YESNO);
    FAIL() << "no answer was planned";
  } catch (const EUnexpectedQuestion& e) {
    EXPECT_EQ(e.Message(), "Unexpected message box: Overwrite run1.vxf?");
  }
  ASSERT_EQ(p.Questions().size(), 1u);  // recorded all the same

  p.AcceptFile("a.txt");
  try {
    MessageBox("Overwrite run1.vxf?", "Save", MB_YESNO);
    FAIL() << "the planned answer is for another kind of question";
  } catch (const EUnexpectedQuestion& e) {
    EXPECT_EQ(e.Message(),
              "Unexpected message box: Overwrite run1.vxf? (the next planned answer is for a file dialog)");
  }
  EXPECT_EQ(p.Pending(), 1);
  EXPECT_EQ(FileDialog({}).FileName, "a.txt");

  // An answer no button of the box gives is a fault of the script.
  p.AnswerMessageBox(IDYES);
  EXPECT_THROW(MessageBox("Continue?", "Run", MB_OKCANCEL), EUnexpectedQuestion);

  System::TOwned<TFakeForm> form(TFakeForm::Create());
  try {
    RunModal(*form);
    FAIL() << "no answer was planned";
  } catch (const EUnexpectedQuestion& e) {
    EXPECT_EQ(e.Message(), "Unexpected modal form: TFakeForm");
  }
}

TEST(Interaction, FontAndPopupMenuQuestionsAreCancelledByDefaultAndScriptable) {
  SetProvider(nullptr);
  TFontDialogRequest font;
  font.Name = "DejaVu Sans";
  font.Size = 10;
  font.Style = FS_BOLD;
  TFontDialogAnswer fa = FontDialog(font);
  EXPECT_FALSE(fa.Accepted);
  EXPECT_EQ(fa.Name, "DejaVu Sans");
  EXPECT_EQ(fa.Size, 10);
  System::TOwned<TFakeForm> menu(TFakeForm::Create());  // any object stands for a menu here
  System::TOwned<TFakeForm> item(TFakeForm::Create());
  EXPECT_EQ(ChooseMenuItem(*menu, 10, 20), nullptr);

  TScriptedProvider p;
  TProviderScope scope(p);
  TFontDialogAnswer chosen;
  chosen.Accepted = true;
  chosen.Name = "DejaVu Serif";
  chosen.Size = 12;
  chosen.Style = FS_ITALIC | FS_UNDERLINE;
  p.AnswerFontDialog(chosen)
      .Cancel(qkFontDialog)
      .AnswerPopupMenu([&](System::TObject& Menu) -> System::TObject* {
        EXPECT_EQ(&Menu, menu.get());
        return item.get();
      })
      .Cancel(qkPopupMenu);
  fa = FontDialog(font);
  EXPECT_TRUE(fa.Accepted);
  EXPECT_EQ(fa.Name, "DejaVu Serif");
  EXPECT_EQ(fa.Style, FS_ITALIC | FS_UNDERLINE);
  fa = FontDialog(font);
  EXPECT_FALSE(fa.Accepted);
  EXPECT_EQ(fa.Style, FS_BOLD);
  EXPECT_EQ(ChooseMenuItem(*menu, 30, 40), item.get());
  EXPECT_EQ(ChooseMenuItem(*menu, 50, 60), nullptr);

  std::vector<TQuestion> q = p.Questions();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].Kind, qkFontDialog);
  EXPECT_EQ(q[0].FontDialog.Size, 10);
  EXPECT_EQ(q[2].Kind, qkPopupMenu);
  EXPECT_EQ(q[2].Menu, menu.get());
  EXPECT_EQ(q[2].Text, "TFakeForm");
  EXPECT_EQ(q[2].X, 30);
  EXPECT_EQ(q[2].Y, 40);
  try {
    ChooseMenuItem(*menu, 0, 0);
    FAIL() << "no answer was planned";
  } catch (const EUnexpectedQuestion& e) {
    EXPECT_EQ(e.Message(), "Unexpected popup menu: TFakeForm");
  }
}

TEST(Interaction, ProviderScopesNestAndRestoreThePreviousProvider) {
  TScriptedProvider outer, inner;
  {
    TProviderScope a(outer);
    EXPECT_EQ(&CurrentProvider(), &outer);
    {
      TProviderScope b(inner);
      EXPECT_EQ(&CurrentProvider(), &inner);
    }
    EXPECT_EQ(&CurrentProvider(), &outer);
  }
  TInteractionProvider& fallback = CurrentProvider();
  EXPECT_NE(&fallback, &outer);
  EXPECT_EQ(MessageBox("Hi", "", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);  // the default provider
  SetProvider(&inner);
  EXPECT_EQ(&CurrentProvider(), &inner);
  SetProvider(nullptr);
  EXPECT_EQ(&CurrentProvider(), &fallback);
}

}  // namespace
