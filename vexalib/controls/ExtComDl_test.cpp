/*
 * Runs the open and save dialogs headless and checks what a change of file type does to the name.
 * A table tests FilterExtension by itself; the other tests run Execute against a scripted
 * provider, whose queued answer carries both a name and a filter index. When that index differs
 * from the one the dialog asked with, the answer counts as the user's type change, so one answer
 * drives the rename, OnTypeChange and the result. The provider also records its questions, which
 * shows the name a dialog opened with. Answers must be queued before Execute.
 */
#include "vexalib/controls/ExtComDl.h"

#include <gtest/gtest.h>

#include "vexalib/controls/internal/ControlsTestKit.h"
#include "vexalib/platform/Interaction.h"

namespace {

using namespace vexa;
using namespace vexa::ExtComDl;
using Interaction::TFileDialogAnswer;

// From its first dot on, "*.txt;*.log" is ".txt;*.log", too long and with a "*", so it gives
// nothing without a DefaultExt. ".html" has 5 characters, one over the limit, and DefaultExt "htm"
// is taken; ".r?n" fits but has a "?". Index 3 of a one-pair filter falls back to DefaultExt.
TEST(ExtComDlFilter, TheSelectedTypeGivesItsExtension) {
  struct {
    const char* Filter;
    int Index;
    const char* DefaultExt;
    const char* Ext;
  } cases[] = {
      {"Text|*.txt|Data|*.dat", 1, "", ".txt"}, {"Text|*.txt|Data|*.dat", 2, "", ".dat"},
      {"Logs|*.txt;*.log", 1, "", ""},           {"Logs|*.txt;*.log", 1, "log", ".log"},
      {"Pages|*.html", 1, "htm", ".htm"},       {"All|*.*", 1, "", ""},
      {"Any|data.r?n", 1, "", ""},              {"Text|*.txt", 3, "vxf", ".vxf"},
      {"", 1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Filter << " " << c.Index);
    EXPECT_EQ(FilterExtension(c.Filter, c.Index, c.DefaultExt), c.Ext);
  }
}

class ExtComDlTest : public ControlsTestKit::TFormFixture {
 protected:
  // An accepted dialog. FilterIndex is 1-based, so 2 picks the "Data" pair in these tests.
  static TFileDialogAnswer Answer(const std::string& Name, int FilterIndex) {
    TFileDialogAnswer a;
    a.Accepted = true;
    a.FileName = Name;
    a.FilterIndex = FilterIndex;
    return a;
  }
};

// The dialog asks with index 1, so the answer's 2 is a type change: FileName and Files must both
// carry the renamed file.
TEST_F(ExtComDlTest, PickingAnotherTypeReplacesTheTypedExtension) {
  auto* dlg = TESaveDialog::Create(Form.get());
  EXPECT_TRUE(dlg->AutoExtention());
  dlg->SetFilter("Text|*.txt|Data|*.dat");
  dlg->SetFileName("/runs/run1.txt");
  Interaction::TScriptedProvider provider;
  provider.AnswerFileDialog(Answer("/runs/run1.txt", 2));
  Interaction::TProviderScope scope(provider);
  ASSERT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->FileName(), "/runs/run1.dat");
  EXPECT_EQ(dlg->Files()->Strings(0), "/runs/run1.dat");
  EXPECT_EQ(dlg->FilterIndex(), 2);
  EXPECT_EQ(provider.Questions().at(0).FileDialog.Kind, Interaction::fdSave);
}

// The start counts as a change to the first pair though the user picks nothing, so OnTypeChange
// fires once even for a cancelled dialog.
TEST_F(ExtComDlTest, TheTypeChangeAlsoRunsWhenTheDialogStarts) {
  auto* dlg = TESaveDialog::Create(Form.get());
  dlg->SetFilter("Text|*.txt|Data|*.dat");
  dlg->SetFileName("run1.dat");
  ControlsTestKit::TNotifyCounter changes;
  dlg->OnTypeChange = changes.Event();
  Interaction::TScriptedProvider provider;
  provider.Cancel(Interaction::qkFileDialog);
  Interaction::TProviderScope scope(provider);
  EXPECT_FALSE(dlg->Execute());
  // The dialog opened with the name of the selected type; a cancel keeps the old name.
  EXPECT_EQ(provider.Questions().at(0).FileDialog.FileName, "run1.txt");
  EXPECT_EQ(dlg->FileName(), "run1.dat");
  EXPECT_EQ(changes.Count, 1);
}

// At the start the field is empty and stays so, as there is no name to extend. After the pick the
// handler sees the extension already replaced, and the name it sets itself becomes the result.
TEST_F(ExtComDlTest, TheHandlerSeesAndMayRewriteTheNameFieldWhileTheDialogIsOpen) {
  auto* dlg = TEOpenDialog::Create(Form.get());
  dlg->SetAutoExtention(true);
  dlg->SetFilter("Text|*.txt|Data|*.dat");
  struct TSink {
    TEOpenDialog* Dlg;
    std::vector<std::string> Seen;
    void Changed(System::TObject*) {
      Seen.push_back(Dlg->FileName());
      if (Dlg->FilterIndex() == 2) Dlg->SetFileName("picked.dat");
    }
  } sink{dlg, {}};
  dlg->OnTypeChange = System::MakeEvent<&TSink::Changed>(&sink);
  Interaction::TScriptedProvider provider;
  provider.AnswerFileDialog(Answer("typed.txt", 2));
  Interaction::TProviderScope scope(provider);
  ASSERT_TRUE(dlg->Execute());
  EXPECT_EQ(sink.Seen, (std::vector<std::string>{"", "typed.dat"}));
  EXPECT_EQ(dlg->FileName(), "picked.dat");
  EXPECT_FALSE(dlg->IsOpen());
}

// TEOpenDialog starts with AutoExtention off, unlike TESaveDialog. OnTypeChange does not depend on
// it.
TEST_F(ExtComDlTest, WithoutAutoExtentionTheNameStays) {
  auto* dlg = TEOpenDialog::Create(Form.get());
  EXPECT_FALSE(dlg->AutoExtention());
  dlg->SetFilter("Text|*.txt|Data|*.dat");
  ControlsTestKit::TNotifyCounter changes;
  dlg->OnTypeChange = changes.Event();
  Interaction::TScriptedProvider provider;
  provider.AnswerFileDialog(Answer("run1.txt", 2));
  Interaction::TProviderScope scope(provider);
  ASSERT_TRUE(dlg->Execute());
  EXPECT_EQ(dlg->FileName(), "run1.txt");
  EXPECT_EQ(changes.Count, 2);  // at the start and for the change
}

TEST_F(ExtComDlTest, OtherQuestionsOfTheDialogStillReachTheProvider) {
  TestTemp::TTempDir dir;
  const std::string existing = dir.File("run1.dat");
  TestTemp::WriteAll(existing, "x");
  auto* dlg = TESaveDialog::Create(Form.get());
  dlg->SetFilter("Text|*.txt|Data|*.dat");
  dlg->SetOptions(Interaction::TOpenOptions{Interaction::ofOverwritePrompt});
  Interaction::TScriptedProvider provider;
  provider.AnswerFileDialog(Answer(dir.File("run1.txt"), 2)).AnswerMessageBox(Interaction::IDNO);
  Interaction::TProviderScope scope(provider);
  // The renamed file exists: the overwrite question is asked about it, and No refuses.
  EXPECT_FALSE(dlg->Execute());
  ASSERT_EQ(provider.Questions().size(), 2u);
  EXPECT_NE(provider.Questions()[1].Text.find(existing), std::string::npos);
}

}  // namespace
