#include "vexalib/util/Showmsg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vexalib/platform/Interaction.h"
#include "vexalib/util/Links.h"

namespace {

using namespace vexa;
using namespace vexa::Interaction;

class TPrefixTranslator : public Links::TTranslator {
 public:
  std::string Translate(const std::string& Text) override { return "de:" + Text; }
};

// A provider whose message box answer is computed while the box is up.
class TCallbackProvider : public TDefaultProvider {
 public:
  std::function<int(const TMessageBoxRequest&)> OnBox;
  int MessageBox(const TMessageBoxRequest& Request) override { return OnBox(Request); }
};

TEST(Showmsg, CaptionButtonsIconAndDefaultButtonFollowTheKind) {
  struct TCase {
    int32_t Kind;
    std::string Caption;
    unsigned Buttons;
    unsigned Icon;
    int DefaultButton;
  };
  const TCase Cases[] = {
      {1, "Error", MB_OK, MB_ICONWARNING, 0},
      {2, "Info", MB_OK, MB_ICONINFORMATION, 0},
      {11, "Confirmation", MB_YESNOCANCEL, MB_ICONQUESTION, 0},
      {768, "Confirmation", MB_YESNO, MB_ICONQUESTION, 0},
      {2816, "Confirmation", MB_YESNOCANCEL, MB_ICONQUESTION, 0},
      {4864, "Confirmation", MB_YESNO, MB_ICONQUESTION, 1},
      {0, "", MB_OK, 0, 0},
      {3, "", MB_OK, 0, 0},
      {0x0301, "", MB_OK, 0, 0},
  };
  TScriptedProvider Provider;
  TProviderScope Scope(Provider);
  for (const TCase& C : Cases) Provider.AnswerMessageBox(MessageBoxButtonResult(C.Buttons, 0));
  for (const TCase& C : Cases) Showmsg::ShowMessage("text", C.Kind, 0);
  const std::vector<TQuestion> Q = Provider.Questions();
  ASSERT_EQ(Q.size(), std::size(Cases));
  for (std::size_t I = 0; I < Q.size(); ++I) {
    const TCase& C = Cases[I];
    EXPECT_EQ(Q[I].Caption, C.Caption) << C.Kind;
    EXPECT_EQ(Q[I].MessageBox.Buttons, C.Buttons) << C.Kind;
    EXPECT_EQ(Q[I].MessageBox.Icon, C.Icon) << C.Kind;
    EXPECT_EQ(Q[I].MessageBox.DefaultButton, C.DefaultButton) << C.Kind;
    if (C.Kind != 11) {
      EXPECT_EQ(Q[I].Text, "text") << C.Kind;
    }
  }
}

TEST(Showmsg, AnswersBecomeResultCodesAndOthersPassUnchanged) {
  TScriptedProvider Provider;
  TProviderScope Scope(Provider);
  Provider.AnswerMessageBox(IDOK).AnswerMessageBox(IDCANCEL).AnswerMessageBox(IDYES).AnswerMessageBox(IDNO);
  EXPECT_EQ(Showmsg::ShowMessage("a", 1), 10);
  EXPECT_EQ(Showmsg::ShowMessage("a", 2816), 11);
  EXPECT_EQ(Showmsg::ShowMessage("a", 768), 12);
  EXPECT_EQ(Showmsg::ShowMessage("a", 4864), 13);

  TCallbackProvider Odd;
  Odd.OnBox = [](const TMessageBoxRequest&) { return IDRETRY; };
  TProviderScope OddScope(Odd);
  EXPECT_EQ(Showmsg::ShowMessage("a", 1), IDRETRY);
}

TEST(Showmsg, TheSaveChangesQuestionNamesTheFile) {
  TScriptedProvider Provider;
  TProviderScope Scope(Provider);
  Provider.AnswerMessageBox(IDYES).AnswerMessageBox(IDCANCEL).AnswerMessageBox(IDNO);
  EXPECT_EQ(Showmsg::ShowMessage("RUN1.MTH", 11), 12);
  EXPECT_EQ(Showmsg::ShowMessage("", 11), 11);
  EXPECT_EQ(Showmsg::ShowMessage("/data/RUN1.MTH", 11), 13);
  const std::vector<TQuestion> Q = Provider.Questions();
  ASSERT_EQ(Q.size(), 3u);
  EXPECT_EQ(Q[0].Text, "RUN1.MTH modified. Save changes?");
  EXPECT_EQ(Q[1].Text, "File modified. Save changes?");
  EXPECT_EQ(Q[2].Text, "/data/RUN1.MTH modified. Save changes?");
}

TEST(Showmsg, CaptionsAndTheSaveQuestionAreTranslatedButTheTextIsNot) {
  TPrefixTranslator De;
  Links::InstallTranslator(&De);
  TScriptedProvider Provider;
  TProviderScope Scope(Provider);
  Provider.AnswerMessageBox(IDOK).AnswerMessageBox(IDYES).AnswerMessageBox(IDYES).AnswerMessageBox(IDOK);
  Showmsg::ShowMessage("Disk full", 1);
  Showmsg::ShowMessage("RUN1.MTH", 11);
  Showmsg::ShowMessage("", 11);
  Showmsg::ShowMessage("plain", 7);
  Links::RemoveTranslator(&De);
  const std::vector<TQuestion> Q = Provider.Questions();
  ASSERT_EQ(Q.size(), 4u);
  EXPECT_EQ(Q[0].Caption, "de:Error");
  EXPECT_EQ(Q[0].Text, "Disk full");
  EXPECT_EQ(Q[1].Caption, "de:Confirmation");
  EXPECT_EQ(Q[1].Text, "RUN1.MTHde: modified. Save changes?");
  EXPECT_EQ(Q[2].Text, "de:File modified. Save changes?");
  EXPECT_EQ(Q[3].Caption, "");
}

TEST(Showmsg, TheTextIsCutTo255Characters) {
  TScriptedProvider Provider;
  TProviderScope Scope(Provider);
  Provider.AnswerMessageBox(IDOK).AnswerMessageBox(IDYES).AnswerMessageBox(IDOK);
  const std::string Long(300, 'x');
  Showmsg::ShowMessage(Long, 2);
  Showmsg::ShowMessage(std::string(250, 'y'), 11);
  Showmsg::ShowMessage(std::string(255, 'z'), 2);
  const std::vector<TQuestion> Q = Provider.Questions();
  ASSERT_EQ(Q.size(), 3u);
  EXPECT_EQ(Q[0].Text, std::string(255, 'x'));
  EXPECT_EQ(Q[1].Text, std::string(250, 'y') + " modi");
  EXPECT_EQ(Q[2].Text, std::string(255, 'z'));
}

TEST(Showmsg, KindFiveCountsTheBoxesUpAndShowsNothing) {
  std::vector<int32_t> Seen;
  TCallbackProvider Provider;
  Provider.OnBox = [&](const TMessageBoxRequest& R) {
    Seen.push_back(Showmsg::ShowMessage("", 5));
    if (R.Text == "outer") Showmsg::ShowMessage("inner", 2);  // a box from a handler of the first
    return IDOK;
  };
  TProviderScope Scope(Provider);
  EXPECT_EQ(Showmsg::ShowMessage("", 5), 0);
  EXPECT_EQ(Showmsg::ShowMessage("outer", 1), 10);
  EXPECT_EQ(Seen, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Showmsg::ShowMessage("", 5), 0);
}

TEST(Showmsg, TheCountFallsAgainWhenTheProviderRaises) {
  TScriptedProvider Provider;  // nothing planned: every box raises
  TProviderScope Scope(Provider);
  EXPECT_THROW(Showmsg::ShowMessage("unplanned", 2), EUnexpectedQuestion);
  EXPECT_EQ(Showmsg::ShowMessage("", 5), 0);
  EXPECT_EQ(Provider.Questions().size(), 1u);
}

TEST(Showmsg, SysErrorShowsAnErrorBox) {
  TScriptedProvider Provider;
  TProviderScope Scope(Provider);
  Provider.AnswerMessageBox(IDOK);
  Showmsg::SysError("Object locked");
  const std::vector<TQuestion> Q = Provider.Questions();
  ASSERT_EQ(Q.size(), 1u);
  EXPECT_EQ(Q[0].Text, "Object locked");
  EXPECT_EQ(Q[0].Caption, "Error");
  EXPECT_EQ(Q[0].MessageBox.Icon, MB_ICONWARNING);
}

}  // namespace
