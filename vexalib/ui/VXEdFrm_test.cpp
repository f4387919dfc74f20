/*
 * Drives a record's edit form by typing, key presses and button clicks, and checks what reaches
 * the record and when the form goes away. OpenForm binds a form to Rec; with false it comes back
 * unshown, so a test can prepare it before Show fills the controls. OK asks the object, then the
 * main window, and only then writes back, which the tests follow through Rec's fields and the
 * messages gathered in Main. A posted click has not yet acted when the key call returns, so checks
 * before and after Released() can differ.
 */
#include "vexalib/ui/VXEdFrm.h"

#include <gtest/gtest.h>

#include "vexalib/ui/EditTestKit.h"

namespace {

using namespace vexa;
using namespace vexa::EditTestKit;
using Controls::ClickControl;

class EdFrmTest : public EditTest {
 protected:
  // Types Text over the whole text of Edit.
  void TypeInto(TTRecForm* F, StdCtrls::TCustomEdit* Edit, const std::string& Text) {
    // The keys are sent to the form, not to Edit, so Edit needs the focus first; with everything
    // selected the new text replaces the old one instead of joining it.
    Edit->SetFocus();
    Edit->SelectAll();
    Controls::SimulateTyping(F, Text);
  }
};

TEST_F(EdFrmTest, TheFormTakesCurVXObjAndIsFilledWhenItIsActivated) {
  TTRecForm* f = OpenForm(false);
  // Creation uses up the global: the form now holds the object itself and CurVXObj is null again.
  EXPECT_EQ(CurVXObj, nullptr);
  EXPECT_EQ(f->GetObj(), Rec);
  EXPECT_EQ(f->RootDir(), Tmp.Path() + "/");
  EXPECT_TRUE(f->KeyPreview());
  EXPECT_TRUE(f->AutoSize());
  EXPECT_EQ(f->Position(), Forms::poDesktopCenter);
  EXPECT_TRUE(f->MethodEdit->EmptyAllowed());
  EXPECT_TRUE(f->MethodEdit->OnBtnClick.Assigned());
  // Still empty, because creating the form binds the object but does not transfer its values; the
  // standard buttons are likewise looked up later.
  EXPECT_EQ(f->RecNameEdit->Text(), "");
  EXPECT_EQ(f->OKBtn(), nullptr);
  f->Show();
  EXPECT_EQ(f->RecNameEdit->Text(), "first");
  EXPECT_EQ(f->Caption(), "Record (" + Tmp.Path() + "/) lab.VXF");
  EXPECT_EQ(f->OKBtn(), f->OK);
  EXPECT_EQ(f->CancelBtn(), f->Cancel);
  EXPECT_EQ(f->ParamBtn(), f->Params);
  EXPECT_FALSE(f->Changed());
  // Bound while it lives: the form is a user of the record.
  EXPECT_EQ(Rec->GetUserCount(), 1);
  f->Free();
  EXPECT_EQ(Rec->GetUserCount(), 0);
}

TEST_F(EdFrmTest, AButtonEditReadWithTheFormIsHookedWhenLoadingEnds) {
  TTRecForm* f = OpenForm(false);
  // Stands for reading a form from its resource: a button edit that appears between the two calls
  // gets its handler only at EndLoading.
  f->BeginLoading();
  auto* late = BtnEdit::TBtnEdit::Create(f);
  late->SetParent(f);
  EXPECT_FALSE(late->OnBtnClick.Assigned());
  f->EndLoading();
  EXPECT_TRUE(late->OnBtnClick.Assigned());
  EXPECT_TRUE(late->EmptyAllowed());
}

TEST_F(EdFrmTest, EnterPressesOKWhichWritesBackAndReleasesTheForm) {
  TTRecForm* f = OpenForm();
  TypeInto(f, f->RecNameEdit, "second");
  EXPECT_TRUE(f->Changed());
  Controls::SimulateKey(f, Controls::VK_RETURN);
  EXPECT_EQ(Rec->FRecName, "first");  // the click is posted
  EXPECT_TRUE(Released());
  EXPECT_EQ(Rec->FRecName, "second");
  // Exactly two messages, in this order: the close query precedes the write and ncFormToObj
  // follows it.
  ASSERT_EQ(Main->Got.size(), 2u);
  EXPECT_EQ(Main->Got[0].first, ncEditFormCloseQuery);
  EXPECT_EQ(Main->Got[1].first, ncFormToObj);
  EXPECT_EQ(Rec->GetUserCount(), 0);
}

TEST_F(EdFrmTest, EnterDoesNothingSpecialWithoutAnOKButton) {
  TTRecForm* f = OpenForm(false);
  // Has to happen before Show, since OKBtn() is determined only then.
  f->OK->Free();
  f->Show();
  TypeInto(f, f->RecNameEdit, "second");
  Controls::SimulateKey(f, Controls::VK_RETURN);
  EXPECT_FALSE(Released());
  EXPECT_EQ(Rec->FRecName, "first");
}

TEST_F(EdFrmTest, AModalOKVetoedByTheMainWindowKeepsTheFormOpenAndWritesNothing) {
  Interaction::TScriptedProvider provider;
  Interaction::TProviderScope scope(provider);
  Main->CloseAnswer = 1;
  std::string seenBetween;
  // Two rounds of the modal loop. Both answers return mrNone, so the final mrOk can only come from
  // the form's own OK handling, and the second round runs only because the first click was vetoed.
  provider
      .AnswerModal([&](System::TObject& Form) {
        auto& f = static_cast<TTRecForm&>(Form);
        f.RecNameEdit->SetText("vetoed first");
        ClickControl(f.OK);
        return Interaction::mrNone;
      })
      .AnswerModal([&](System::TObject& Form) {
        auto& f = static_cast<TTRecForm&>(Form);
        seenBetween = Rec->FRecName;
        Main->CloseAnswer = 0;
        ClickControl(f.OK);
        return Interaction::mrNone;
      });
  TTRecForm* f = OpenForm(false);
  EXPECT_EQ(f->ShowModal(), Interaction::mrOk);
  EXPECT_EQ(seenBetween, "first");
  EXPECT_EQ(Rec->FRecName, "vetoed first");
  // One query for each click on OK, but only the second click got as far as writing.
  EXPECT_EQ(Main->Count(ncEditFormCloseQuery), 2);
  EXPECT_EQ(Main->Count(ncFormToObj), 1);
  EXPECT_TRUE(Released());  // a closed form is freed
}

TEST_F(EdFrmTest, ANonModalOKAsksTheObjectAndTheMainWindowBeforeWriting) {
  TTRecForm* f = OpenForm();
  f->RecNameEdit->SetText("second");
  Rec->Valid = false;
  ClickControl(f->OK);
  EXPECT_FALSE(Released());
  EXPECT_EQ(Rec->FRecName, "first");
  EXPECT_EQ(Main->Count(ncEditFormCloseQuery), 0);  // the object said no first

  Rec->Valid = true;
  Main->CloseAnswer = 1;
  ClickControl(f->OK);
  EXPECT_FALSE(Released());
  EXPECT_EQ(Rec->FRecName, "first");
  EXPECT_EQ(Main->Count(ncEditFormCloseQuery), 1);

  Main->CloseAnswer = 0;
  ClickControl(f->OK);
  EXPECT_EQ(Rec->FRecName, "second");
  EXPECT_TRUE(Released());
}

TEST_F(EdFrmTest, CancelDestroysAJustCreatedChildAndOtherwiseOnlyCloses) {
  TTRecForm* f = OpenForm();
  f->RecNameEdit->SetText("dropped");
  ClickControl(f->Cancel);
  EXPECT_TRUE(Released());
  EXPECT_EQ(Rec->FRecName, "first");
  EXPECT_EQ(File->GetChildCount(), 1);

  auto* child = static_cast<TTRec*>(File->Add(RecID));
  // The mark is what makes Cancel remove the child from File; Rec, which lacks it, survived the
  // Cancel above.
  child->SetJustCreated(true);
  // Must be set before Create, which takes its object from here.
  CurVXObj = child;
  auto* g = TTRecForm::Create(nullptr);
  Watch->Watch(g);
  g->Show();
  ASSERT_EQ(File->GetChildCount(), 2);
  ClickControl(g->Cancel);
  EXPECT_EQ(File->GetChildCount(), 1);
  EXPECT_EQ(File->GetChild(0), Rec);
  EXPECT_TRUE(Released());
}

TEST_F(EdFrmTest, AnUpdateAfterTypingLeavesTheControlsAlone) {
  TTRecForm* f = OpenForm();
  Rec->FCount = 8;
  Rec->DoChange();
  EXPECT_EQ(f->CountEdit->Text(), "8");  // nothing typed yet: refreshed
  TypeInto(f, f->RecNameEdit, "typed");
  Rec->FCount = 9;
  Rec->DoChange();
  // The record holds 9 by now, yet the control keeps 8: typing in one control stops the refresh of
  // the whole form, not just of that control.
  EXPECT_EQ(f->CountEdit->Text(), "8");
  EXPECT_EQ(f->RecNameEdit->Text(), "typed");
}

TEST_F(EdFrmTest, ParametersWriteBackAndTheFormStaysOpen) {
  TTRecForm* f = OpenForm();
  f->CountEdit->SetText("21");
  ClickControl(f->Params);
  EXPECT_EQ(Rec->FCount, 21);
  EXPECT_FALSE(Released());
  EXPECT_EQ(f->GetObj(), Rec);
}

TEST_F(EdFrmTest, TheObjectGoingAwayReleasesTheFormAndToFrontIsAnswered) {
  TTRecForm* f = OpenForm();
  EXPECT_EQ(Rec->UsersNotify(ncEditFormToFront), 1);
  Rec->Free();
  // The object was freed by hand, so the fixture's pointer would dangle if it were kept.
  Rec = nullptr;
  EXPECT_EQ(f->GetObj(), nullptr);
  EXPECT_TRUE(Released());
}

TEST_F(EdFrmTest, TheButtonOfAFileEditOffersTheFileAndShowsTheChoiceRelative) {
  Interaction::TScriptedProvider provider;
  Interaction::TProviderScope scope(provider);
  // The answers are used up in order: the first click gets M7.MET, the second a cancelled dialog.
  provider.AcceptFile(MethodDir() + "/M7.MET").Cancel(Interaction::qkFileDialog);
  Rec->FMethod = "M1";
  TTRecForm* f = OpenForm();
  ClickControl(f->MethodEdit->Button());
  // The chosen full path loses the method directory and the default extension .MET on its way into
  // the control.
  EXPECT_EQ(f->MethodEdit->Text(), "M7");
  ASSERT_EQ(provider.Questions().size(), 1u);
  // The opposite direction: the stored "M1" is offered to the dialog with directory and extension
  // added.
  EXPECT_EQ(provider.Questions()[0].FileDialog.FileName, MethodDir() + "/M1.MET");
  // A cancelled choice keeps the text.
  ClickControl(f->MethodEdit->Button());
  EXPECT_EQ(f->MethodEdit->Text(), "M7");
  EXPECT_EQ(provider.Pending(), 0);
  // Until OK nothing is written.
  EXPECT_EQ(Rec->FMethod, "M1");
}

}  // namespace
