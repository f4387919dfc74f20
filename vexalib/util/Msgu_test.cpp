#include "vexalib/util/Msgu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/platform/Interaction.h"

namespace {

using namespace vexa;
using namespace vexa::Msgu;
using namespace vexa::Interaction;

// Every box goes to a scripted provider; all slots are empty and no progress box is open
// before and after each test.
class MsguTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMsgProc(mpClearAll, nullptr); }
  void TearDown() override {
    SetMsgProc(mpClearAll, nullptr);
    TProgBox* B = DefaultProgressBox;
    while (ProgressBox(B, pbClose, "", 0, 0) == 1) B = DefaultProgressBox;
  }

  TScriptedProvider Provider;
  TProviderScope Scope{Provider};
};

TEST_F(MsguTest, ShowMessageShowsAnInformationBoxOrAYesNoQuestionByKind) {
  struct TCase {
    int32_t Kind;
    std::string Text;
    int Answer;
    std::string Shown;
    bool Question;
    int Expected;
  };
  const TCase Cases[] = {
      {mkError, "Disk error", IDOK, "Disk error", false, rcOK},
      {mkInfo, "Done", IDOK, "Done", false, rcOK},
      {0x0301, "Proceed?", IDYES, "Proceed?", true, rcYes},
      {0x0301, "Proceed?", IDNO, "Proceed?", true, rcNo},
      {mkYesNo, "Delete?", IDYES, "Delete?", true, rcYes},
      {mkYesNoCancel, "Save?", IDNO, "Save?", true, rcNo},
      {0x0100, "one flag bit is not a question", IDOK, "one flag bit is not a question", false, rcOK},
      {mkNoMemory, "ignored", IDOK, "Not enough memory", false, rcOK},
      {mkFileNotFound, "RUN1.MTH", IDOK, "File not found RUN1.MTH", false, rcOK},
      {mkFileExists, "/data/RUN1.MTH", IDYES, "File exist, overwrite?/data/RUN1.MTH", true, rcYes},
      {mkFileExists, "/data/RUN1.MTH", IDNO, "File exist, overwrite?/data/RUN1.MTH", true, rcNo},
  };
  for (const TCase& C : Cases) Provider.AnswerMessageBox(C.Answer);
  for (const TCase& C : Cases) EXPECT_EQ(ShowMessage(C.Text, C.Kind, 0), C.Expected) << C.Kind << " " << C.Text;

  const std::vector<TQuestion> Q = Provider.Questions();
  ASSERT_EQ(Q.size(), std::size(Cases));
  for (std::size_t I = 0; I < Q.size(); ++I) {
    const TCase& C = Cases[I];
    EXPECT_EQ(Q[I].Text, C.Shown) << C.Kind;
    EXPECT_EQ(Q[I].Caption, C.Question ? "Confirmation" : "Information") << C.Kind;
    EXPECT_EQ(Q[I].MessageBox.Buttons, C.Question ? MB_YESNO : MB_OK) << C.Kind;
    EXPECT_EQ(Q[I].MessageBox.Icon, C.Question ? MB_ICONQUESTION : MB_ICONINFORMATION) << C.Kind;
  }
}

TEST(MsguDefaultProvider, AQuestionWithNoAsTheDefaultIsAnsweredNoWithoutADisplay) {
  SetProvider(nullptr);
  EXPECT_EQ(ShowMessage("Delete all?", mkYesNoDefNo), rcNo);
  EXPECT_EQ(ShowMessage("Delete all?", mkYesNo), rcYes);
  EXPECT_EQ(ShowMessage("Done", mkInfo), rcOK);
}

TEST_F(MsguTest, SysErrorAndSysOutputShowInformationBoxesWithoutRedirection) {
  Provider.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
  SysError("ListRecAdd unknown recsize");
  SysOutput("table full");
  const std::vector<TQuestion> Q = Provider.Questions();
  ASSERT_EQ(Q.size(), 2u);
  EXPECT_EQ(Q[0].Text, "ListRecAdd unknown recsize");
  EXPECT_EQ(Q[1].Text, "table full");
  for (const TQuestion& X : Q) {
    EXPECT_EQ(X.MessageBox.Buttons, MB_OK);
    EXPECT_EQ(X.MessageBox.Icon, MB_ICONINFORMATION);
  }
}

TEST_F(MsguTest, RedirectedSlotsReceiveTheCallsAndClearingAllRestoresTheBuiltInBehaviour) {
  std::vector<std::string> Calls;
  SetMsgProc(mpShowMessage, TShowMessageProc([&](const std::string& T, int32_t K, int32_t H) {
               Calls.push_back("msg " + T + " " + std::to_string(K) + " " + std::to_string(H));
               return 77;
             }));
  SetMsgProc(mpSysError, TSysErrorProc([&](const std::string& T) { Calls.push_back("err " + T); }));
  SetMsgProc(mpProgressBox,
             TProgressBoxProc([&](TProgBox*& Box, int32_t W, const std::string& T, int32_t V, int32_t M) -> std::intptr_t {
               Box = nullptr;
               Calls.push_back("pb " + std::to_string(W) + " " + T + " " + std::to_string(V) + " " + std::to_string(M));
               return 5;
             }));

  EXPECT_EQ(ShowMessage("hello", 0x0301, 42), 77);
  SysError("bad");
  SysOutput("out");  // falls back to ShowMessage, which is redirected
  TProgBox* B = DefaultProgressBox;
  EXPECT_EQ(ProgressBox(B, 99, "x", 1, 2), 5);
  EXPECT_EQ(B, nullptr);
  EXPECT_EQ(Calls, (std::vector<std::string>{"msg hello 769 42", "err bad", "msg out 2 0", "pb 99 x 1 2"}));
  EXPECT_TRUE(Provider.Questions().empty());

  SetMsgProc(mpClearAll, nullptr);
  Calls.clear();
  Provider.AnswerMessageBox(IDYES).AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
  EXPECT_EQ(ShowMessage("hello", 0x0301, 42), rcYes);
  SysError("bad");
  B = nullptr;
  EXPECT_NE(ProgressBox(B, pbOpen, "Load", 0, 100), 0);  // the built-in box
  EXPECT_EQ(ProgressBox(B, 99, "", 0, 0), 0);            // reported through the built-in SysError
  EXPECT_TRUE(Calls.empty());
  const std::vector<TQuestion> Q = Provider.Questions();
  ASSERT_EQ(Q.size(), 3u);
  EXPECT_EQ(Q[1].Text, "bad");
  EXPECT_EQ(Q[2].Text, "ProgressBox unknown what");
}

TEST_F(MsguTest, SetMsgProcStoresOnlyInTheSlotItNamesAndClearsOneSlotWithNone) {
  int Errors = 0;
  const TSysErrorProc Count = [&](const std::string&) { ++Errors; };
  SetMsgProc(mpShowMessage, Count);  // a SysError procedure for slot 1: nothing
  SetMsgProc(4, Count);              // no such slot: nothing
  Provider.AnswerMessageBox(IDOK);
  SysError("shown");
  EXPECT_EQ(Errors, 0);
  EXPECT_EQ(Provider.Questions().size(), 1u);

  SetMsgProc(mpSysError, Count);
  SysError("counted");
  EXPECT_EQ(Errors, 1);
  SetMsgProc(mpShowMessage, nullptr);  // clears slot 1 only
  SysError("counted");
  EXPECT_EQ(Errors, 2);
  SetMsgProc(mpSysError, nullptr);
  Provider.AnswerMessageBox(IDOK);
  SysError("shown");
  EXPECT_EQ(Errors, 2);

  SetMsgProc(mpSysError, Count);
  SetMsgProc(mpClearAll, TShowMessageProc([](const std::string&, int32_t, int32_t) { return 0; }));
  Provider.AnswerMessageBox(IDOK);
  SysError("shown");  // Which 10 cleared every slot and stored nothing
  EXPECT_EQ(Errors, 2);
  EXPECT_EQ(Provider.Questions().size(), 3u);
}

TEST_F(MsguTest, ARedirectionProcedureMayClearItsOwnSlotWhileItRuns) {
  std::vector<std::string> Seen;
  const std::string Tail(64, '!');  // captured state large enough to live on the heap
  SetMsgProc(mpSysError, TSysErrorProc([&Seen, Tail](const std::string& T) {
               SetMsgProc(mpSysError, nullptr);
               Seen.push_back(T + Tail);  // uses the captures after its slot was cleared
             }));
  SysError("once");
  Provider.AnswerMessageBox(IDOK);
  SysError("shown");
  EXPECT_EQ(Seen, std::vector<std::string>{"once" + Tail});
  EXPECT_EQ(Provider.Questions().size(), 1u);
}

TEST_F(MsguTest, StagesOfTheirOwnSizeDriveABoxOpenedWithItsTotal) {
  TProgBox* B = nullptr;
  const std::intptr_t R = ProgressBox(B, pbOpen, "Import", 0, 100);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(R, reinterpret_cast<std::intptr_t>(B));
  EXPECT_EQ(B->Title, "Import");
  EXPECT_EQ(B->Total, 100);

  struct TStep {
    int32_t Value, Max;
    int32_t Percent;
  };
  const TStep Steps[] = {{40, 100, 40}, {5, 10, 45}, {10, 10, 50}, {3, 20, 53}, {20, 20, 70}};
  for (const TStep& S : Steps) {
    EXPECT_EQ(ProgressBox(B, pbUpdate, "", S.Value, S.Max), 1);
    EXPECT_EQ(B->Percent, S.Percent) << S.Value << " of " << S.Max;
  }
  EXPECT_EQ(B->LastValue, 70);
  EXPECT_EQ(B->LastMax, 100);
  // An update of the box's own size starts over from its value.
  EXPECT_EQ(ProgressBox(B, pbUpdate, "", 10, 100), 1);
  EXPECT_EQ(B->Percent, 10);
  EXPECT_EQ(B->Base, 10);
  EXPECT_EQ(B->StageMax, 0);
}

TEST_F(MsguTest, UpdatesAreRejectedOrRoundedByTheirValueAndMaximum) {
  struct TCase {
    int32_t Total, Value, Max;
    std::intptr_t Result;
    int32_t Percent;  // after the update; 0 when rejected
  };
  const TCase Cases[] = {
      {100, 5, 0, 0, 0},     // no maximum
      {100, 11, 10, 0, 0},   // value past the maximum
      {100, -30, 100, 1, 30},  // signs are ignored
      {100, 30, -100, 1, 30},
      {0, 1, 8, 1, 12},      // a box without total: value of maximum; 12.5 to even
      {0, 3, 8, 1, 38},      // 37.5 to even
      {0, 1, 3, 1, 33},
      {0, INT32_MIN + 1, INT32_MAX, 1, 100},
      {8, 1, 8, 1, 12},
  };
  for (const TCase& C : Cases) {
    TProgBox* B = nullptr;
    ProgressBox(B, pbOpen, "", 0, C.Total);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(ProgressBox(B, pbUpdate, "", C.Value, C.Max), C.Result) << C.Value << " of " << C.Max;
    EXPECT_EQ(B->Percent, C.Percent) << C.Value << " of " << C.Max;
    EXPECT_EQ(ProgressBox(B, pbClose, "", 0, 0), 1);
  }
}

TEST_F(MsguTest, CancelAndTextRequests) {
  TProgBox* B = nullptr;
  ProgressBox(B, pbOpen, "Copy", 0, 10);
  EXPECT_EQ(ProgressBox(B, pbIsAborted, "", 0, 0), 0);
  EXPECT_EQ(ProgressBox(B, pbSetText, "file 2", 0, 0), 0);
  EXPECT_EQ(ProgressBox(B, pbAbort, "", 0, 0), 1);
  EXPECT_EQ(ProgressBox(B, pbIsAborted, "", 0, 0), 1);
  EXPECT_TRUE(B->Aborted);
}

TEST_F(MsguTest, TheDefaultBoxIsTheFirstOpenBoxAndClosingItClearsTheReference) {
  TProgBox* First = nullptr;
  TProgBox* Second = nullptr;
  ProgressBox(First, pbOpen, "first", 0, 100);
  ProgressBox(Second, pbOpen, "second", 0, 100);
  ProgressBox(Second, pbAbort, "", 0, 0);

  TProgBox* D = DefaultProgressBox;
  EXPECT_EQ(ProgressBox(D, pbIsAborted, "", 0, 0), 0);  // the first box
  EXPECT_EQ(ProgressBox(D, pbUpdate, "", 25, 100), 1);
  EXPECT_EQ(First->Percent, 25);
  EXPECT_EQ(Second->Percent, 0);

  EXPECT_EQ(ProgressBox(D, pbClose, "", 0, 0), 1);
  EXPECT_EQ(D, nullptr);
  D = DefaultProgressBox;
  EXPECT_EQ(ProgressBox(D, pbIsAborted, "", 0, 0), 1);  // now the second box

  // The first box is gone: a reference to it is not open any more.
  EXPECT_EQ(ProgressBox(First, pbAbort, "", 0, 0), 0);
  EXPECT_EQ(ProgressBox(First, pbClose, "", 0, 0), 0);
  EXPECT_NE(First, nullptr);  // a request on a box that is not open changes nothing

  EXPECT_EQ(ProgressBox(Second, pbClose, "", 0, 0), 1);
  EXPECT_EQ(Second, nullptr);
  D = DefaultProgressBox;
  EXPECT_EQ(ProgressBox(D, pbUpdate, "", 1, 2), 0);  // no box open at all
}

TEST_F(MsguTest, RequestsOnABoxThatIsNotOpenGiveZeroSilently) {
  TProgBox* Open = nullptr;
  ProgressBox(Open, pbOpen, "open", 0, 10);
  for (int32_t What : {pbClose, pbUpdate, pbSetText, pbIsAborted, pbAbort}) {
    TProgBox* None = nullptr;
    EXPECT_EQ(ProgressBox(None, What, "", 1, 10), 0) << What;
  }
  EXPECT_EQ(Open->Percent, 0);
  EXPECT_FALSE(Open->Aborted);
  EXPECT_TRUE(Provider.Questions().empty());
}

TEST_F(MsguTest, AnUnknownRequestIsReportedThroughSysError) {
  std::vector<std::string> Errors;
  SetMsgProc(mpSysError, TSysErrorProc([&](const std::string& T) { Errors.push_back(T); }));
  TProgBox* B = nullptr;
  ProgressBox(B, pbOpen, "", 0, 10);
  for (int32_t What : {0, 29, 36, -1}) EXPECT_EQ(ProgressBox(B, What, "", 1, 10), 0) << What;
  EXPECT_EQ(Errors, std::vector<std::string>(4, "ProgressBox unknown what"));
  EXPECT_EQ(B->Percent, 0);
}

TEST_F(MsguTest, AFreedBoxLeavesTheRegistry) {
  TProgBox* First = nullptr;
  TProgBox* Second = nullptr;
  ProgressBox(First, pbOpen, "first", 0, 10);
  ProgressBox(Second, pbOpen, "second", 0, 10);
  First->Free();
  TProgBox* D = DefaultProgressBox;
  EXPECT_EQ(ProgressBox(D, pbUpdate, "", 5, 10), 1);
  EXPECT_EQ(Second->Percent, 50);
  EXPECT_EQ(ProgressBox(First, pbUpdate, "", 5, 10), 0);
}

TEST_F(MsguTest, ABoxOpensAgainAfterTheLastOneClosed) {
  for (int Round = 0; Round < 3; ++Round) {
    std::vector<TProgBox*> Boxes(12, nullptr);  // more than the registry's first room
    for (TProgBox*& B : Boxes) ASSERT_NE(ProgressBox(B, pbOpen, "", 0, 10), 0);
    for (TProgBox*& B : Boxes) EXPECT_EQ(ProgressBox(B, pbClose, "", 0, 0), 1);
    TProgBox* D = DefaultProgressBox;
    EXPECT_EQ(ProgressBox(D, pbIsAborted, "", 0, 0), 0);
    EXPECT_EQ(ProgressBox(D, pbAbort, "", 0, 0), 0);
  }
}

}  // namespace
