/*
 * Checks the transfer between a record and a form's controls in both directions by calling
 * VXObjToForm and FormToVXObj directly. The form stays unshown, so nothing but these calls fills
 * it. A typical test fills the controls, changes their texts, writes them back and then compares
 * the record's fields, the modified mark of File and the messages received by Main. The fill has
 * to come first, as it would overwrite whatever a test had put into the controls.
 */
#include "vexalib/ui/VXEdUtl.h"

#include <gtest/gtest.h>

#include "vexalib/platform/SysUtils.h"
#include "vexalib/ui/EditTestKit.h"

namespace {

using namespace vexa;
using namespace vexa::EditTestKit;
using namespace vexa::VXEdUtl;

// A user of the record that counts its updates.
class TTCounter : public TVXObjBasicUsr {
  VX_CLASS(TTCounter, TVXObjBasicUsr);

 public:
  int Updates = 0;
  void ObjUpdated() override { ++Updates; }

 protected:
  explicit TTCounter(Classes::TComponent* AOwner) : TVXObjBasicUsr(AOwner) {}
};

class EdUtlTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    F = OpenForm(false);  // not shown: nothing fills it but the calls of the test
  }
  // Ends in a slash like the RootDir() the form itself reports.
  std::string Root() const { return Tmp.Path() + "/"; }
  TTRecForm* F = nullptr;
};

TEST_F(EdUtlTest, EachKindOfControlShowsItsFieldsUserValue) {
  Rec->FMethod = "M1";
  Rec->FNotes = "line 1\nline 2";
  Rec->FParts = {ptA, ptC};
  VXObjToForm(Rec, F, {foCaption}, Root());
  EXPECT_EQ(F->Caption(), "Record (" + Root() + ") lab.VXF");
  EXPECT_EQ(F->RecNameEdit->Text(), "first");
  EXPECT_EQ(F->RecNameEdit->Hint(), "The name of the record");
  EXPECT_EQ(F->CountEdit->Text(), "7");
  EXPECT_EQ(F->RatioEdit->Text(), "0.5");
  ASSERT_EQ(F->ModeEdit->Items()->Count(), 3);
  EXPECT_EQ(F->ModeEdit->Items()->Strings(0), "Off");  // without the prefix
  // The index of the record's current mode among the three items just filled in; the selection is
  // found by comparing texts.
  EXPECT_EQ(F->ModeEdit->ItemIndex(), 1);
  EXPECT_TRUE(F->ActiveEdit->Checked());
  EXPECT_EQ(F->MethodEdit->Text(), "M1");
  EXPECT_EQ(F->PartsEdit->Text(), Rec->GetFieldUsrValue(fiParts));
  EXPECT_EQ(F->NotesEdit->Text(), "line 1\nline 2");
  EXPECT_FALSE(F->RecNameEdit->ReadOnly());
  EXPECT_TRUE(F->ModeEdit->Enabled());

  // Fields marked read-only: edits refuse typing, the other kinds are disabled.
  Rec->SetFlag(ofFieldsReadOnly, true);
  // Changed together with the flag to show that a disabled control still receives its value.
  Rec->FActive = false;
  VXObjToForm(Rec, F, {}, Root());
  EXPECT_TRUE(F->RecNameEdit->ReadOnly());
  EXPECT_TRUE(F->MethodEdit->ReadOnly());
  EXPECT_FALSE(F->ModeEdit->Enabled());
  EXPECT_FALSE(F->ActiveEdit->Enabled());
  EXPECT_FALSE(F->ActiveEdit->Checked());
  EXPECT_FALSE(F->NotesEdit->Enabled());
  // Without foCaption the caption stays.
  EXPECT_EQ(F->Caption(), "Record (" + Root() + ") lab.VXF");
}

TEST_F(EdUtlTest, OnlyFileNamesRefreshesOnlyTheButtonEditsOfFileAndSetFields) {
  // A full fill gives the controls known values; the record then changes in five fields, so a
  // control still showing its old value is one the second call skipped.
  VXObjToForm(Rec, F, {}, Root());
  Rec->FRecName = "second";
  Rec->FCount = 8;
  Rec->FMethod = "M9";
  Rec->FParts = {ptB};
  Rec->FActive = false;
  VXObjToForm(Rec, F, {foOnlyFileNames}, Root());
  EXPECT_EQ(F->RecNameEdit->Text(), "first");
  EXPECT_EQ(F->CountEdit->Text(), "7");
  EXPECT_TRUE(F->ActiveEdit->Checked());
  EXPECT_EQ(F->MethodEdit->Text(), "M9");
  EXPECT_EQ(F->PartsEdit->Text(), Rec->GetFieldUsrValue(fiParts));
  // And writing back with it writes those alone.
  F->RecNameEdit->SetText("ignored");
  F->MethodEdit->SetText("M10");
  FormToVXObj(F, Rec, {foOnlyFileNames}, Root());
  // Neither the typed "ignored" nor the "first" shown earlier reached the record.
  EXPECT_EQ(Rec->FRecName, "second");
  EXPECT_EQ(Rec->FMethod, "M10");
}

TEST_F(EdUtlTest, TypedFileNamesAreStoredByTheRulesOfTheirField) {
  const std::string methods = MethodDir();
  // Before is put into the field, Typed into its control, and Stored is what the field must hold
  // afterwards. Typed names lose the field's default extension when stored, as "/elsewhere/M4.MET"
  // becomes "/elsewhere/M4".
  struct {
    const char* What;
    int Field;
    std::string Before, Typed, Stored;
  } cases[] = {
      {"bare name, own directory", fiMethod, "", "M2", "M2"},
      {"in the own directory", fiMethod, "", methods + "/M3.MET", "M3"},
      {"elsewhere", fiMethod, "", "/elsewhere/M4.MET", "/elsewhere/M4"},
      {"unchanged text is not written", fiMethod, "Q.MET", "Q", "Q.MET"},
      {"bare name, no own directory: the root directory", fiData, "", "D1", Tmp.Path() + "/D1"},
      {"absolute, no own directory", fiData, "", "/x/D2.DAT", "/x/D2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // A reference, so the assignment below sets up the record itself and the final check reads
    // what FormToVXObj wrote there.
    std::string& field = c.Field == fiMethod ? Rec->FMethod : Rec->FData;
    field = c.Before;
    BtnEdit::TBtnEdit* edit = c.Field == fiMethod ? F->MethodEdit : F->DataEdit;
    // Shows the Before value first. For "Q.MET" the control then reads "Q", so typing "Q" is no
    // edit and the extension survives in the field.
    VXObjToForm(Rec, F, {}, Root());
    edit->SetText(c.Typed);
    FormToVXObj(F, Rec, {}, Root());
    EXPECT_EQ(field, c.Stored);
  }
}

TEST_F(EdUtlTest, ADropDownListWithoutASelectionLeavesItsFieldAlone) {
  // A text field offered as a list of names: its value is not among them.
  System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  auto* combo = StdCtrls::TComboBox::Create(form.get());
  // The name alone binds the combo to the field RecName; the form needs no other preparation.
  combo->SetName("RecNameEdit");
  combo->SetParent(form.get());
  combo->SetStyle(StdCtrls::csDropDownList);
  auto* count = StdCtrls::TEdit::Create(form.get());
  count->SetName("CountEdit");
  count->SetParent(form.get());
  VXObjToForm(Rec, form.get(), {}, Root());
  // The precondition of the test: "first" is not in the list, so the fill selects nothing.
  ASSERT_EQ(combo->ItemIndex(), -1);
  count->SetText("9");
  FormToVXObj(form.get(), Rec, {}, Root());
  EXPECT_EQ(Rec->FRecName, "first");
  // The second control proves that the write did run and passed over the combo alone.
  EXPECT_EQ(Rec->FCount, 9);
  // With a selection the combo's text is written.
  combo->Items()->Add("chosen");
  combo->SetItemIndex(0);
  FormToVXObj(form.get(), Rec, {}, Root());
  EXPECT_EQ(Rec->FRecName, "chosen");
}

TEST_F(EdUtlTest, WritingBackCountsOneChangeAndThenTellsTheMainWindow) {
  System::TOwned<TTCounter> user(TTCounter::Create(nullptr));
  user->SetObj(Rec);
  VXObjToForm(Rec, F, {}, Root());
  // Cleared so that a set mark further down can only come from the write.
  File->SetModified(false);
  F->RecNameEdit->SetText("second");
  F->CountEdit->SetText("12");
  F->ActiveEdit->SetChecked(false);
  FormToVXObj(F, Rec, {}, Root());
  EXPECT_EQ(Rec->FRecName, "second");
  EXPECT_EQ(Rec->FCount, 12);
  EXPECT_FALSE(Rec->FActive);
  // Three fields changed but one update arrived, because FormToVXObj reports once, after the last
  // control.
  EXPECT_EQ(user->Updates, 1);
  EXPECT_TRUE(File->GetModified());  // so closing the file asks before the edits are lost
  ASSERT_EQ(Main->Count(ncFormToObj), 1);
  EXPECT_EQ(Main->Got.back().second, reinterpret_cast<Messages::LPARAM>(Rec));
  EXPECT_EQ(Rec->GetChangeLockCount(), 0);

  // Nothing edited: nothing changes, the main window still hears of it.
  File->SetModified(false);
  FormToVXObj(F, Rec, {}, Root());
  // The same values were written again, and equal stored values before and after count as no
  // change.
  EXPECT_FALSE(File->GetModified());
  EXPECT_EQ(user->Updates, 1);
  EXPECT_EQ(Main->Count(ncFormToObj), 2);

  // A new object written back is new no more.
  Rec->SetJustCreated(true);
  FormToVXObj(F, Rec, {}, Root());
  // The mark goes even though no field changed in this call.
  EXPECT_FALSE(Rec->GetJustCreated());
}

TEST_F(EdUtlTest, ARejectedTextRaisesAfterTheFieldsBeforeItWereWritten) {
  VXObjToForm(Rec, F, {}, Root());
  File->SetModified(false);
  F->RecNameEdit->SetText("second");  // the form's first control
  // Not a number, so the setter of the ratio raises; the exception passes through FormToVXObj to
  // the caller.
  F->RatioEdit->SetText("many");
  EXPECT_THROW(FormToVXObj(F, Rec, {}, Root()), SysUtils::EConvertError);
  EXPECT_EQ(Rec->FRecName, "second");
  EXPECT_EQ(Rec->FRatio, 0.5);
  // The lock is released while the exception unwinds; a count left above zero would hold back
  // later updates.
  EXPECT_EQ(Rec->GetChangeLockCount(), 0);
  // The name written before the failure still counts as a change.
  EXPECT_TRUE(File->GetModified());
  // The exception leaves before the message to the main window is sent.
  EXPECT_EQ(Main->Count(ncFormToObj), 0);
}

TEST_F(EdUtlTest, NothingHappensWithoutObjectOrFormOrWithoutAMainWindow) {
  EXPECT_NO_THROW(VXObjToForm(nullptr, F, {foCaption}, Root()));
  EXPECT_NO_THROW(FormToVXObj(nullptr, Rec, {}, Root()));
  EXPECT_TRUE(Main->Got.empty());
  Forms::SetMainForm(nullptr);
  EXPECT_EQ(NotifyMainForm(ncEditFormCloseQuery, 0), 0);
  // Put back so that the next call reaches a window again; its answer 5 must come through
  // unaltered.
  Forms::SetMainForm(Main.get());
  Main->CloseAnswer = 5;
  EXPECT_EQ(NotifyMainForm(ncEditFormCloseQuery, 0), 5);
}

}  // namespace
