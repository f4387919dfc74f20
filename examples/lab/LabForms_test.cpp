/*
 * Checks that the built-in form files agree with the designs in code, and that the edit and live
 * forms carry values between their controls and a sample. The fixture builds the demo tree in a
 * file that has a name, and a form opened with Edit is then looked up as the last entry of that
 * file's edit forms. The live form finds its sample through the keeper instead, so the file is
 * checked in before that form is made. Changes are driven through the controls, and queued
 * messages are handled before a closed form is checked to be gone.
 */
#include "examples/lab/LabForms.h"

#include <gtest/gtest.h>

#include <string>

#include "examples/lab/Lab.h"
#include "vexalib/controls/BtnEdit.h"
#include "vexalib/objects/VXObjDes.h"
#include "vexalib/platform/ComCtrls.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/util/Links.h"

namespace {

using namespace vexa;
using namespace vexa::VXObju;
using Lab::TLabFile;
using Lab::TSample;

// The execution log of the tests: the lines it gets.
struct TTLog : Links::TExeLogTarget {
  std::vector<std::string> Lines;
  void ExeLogLine(const std::string& Msg) override { Lines.push_back(Msg); }
  void ExeLogError(const std::string& Msg) override { Lines.push_back(Msg); }
};

TEST(LabFormFiles, EachFormFileIsItsDesignWrittenOutAndReadsBackTheSame) {
  TTLog log;
  // Connected before the loop because reading LiveSample looks up its designed path while no such
  // file is open, and the message about it must land here.
  Links::ConnectExeLog(&log);
  for (const std::string& name : LabForms::LabFormNames()) {
    SCOPED_TRACE(name);
    System::TOwned<Forms::TForm> designed(LabForms::DesignLabForm(name));
    System::TOwned<Forms::TForm> read(LabForms::ReadLabForm(name));
    const std::string text(LabForms::LabFormText(name));
    // A design changed without writing the files again: LabForms::WriteLabFormFiles.
    EXPECT_EQ(Classes::ComponentToText(designed.get()), text);
    EXPECT_EQ(Classes::ComponentToText(read.get()), text);
    EXPECT_EQ(read->ClassType(), designed->ClassType());
    EXPECT_EQ(read->ComponentCount(), designed->ComponentCount());
  }
  Links::DisconnectExeLog(&log);
  // The live form read without its sample open says so in the execution log.
  EXPECT_FALSE(log.Lines.empty());
  EXPECT_THROW(LabForms::LabFormText("Nonesuch"), Classes::EFilerError);
}

class LabFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    File.reset(Lab::NewLabFile());
    File->SetFileName("/data/run1.SEQ");
    Lab::BuildDemoTree(File.get());
    // Cleared after the tree is built, so a modified flag seen later comes from what the test
    // itself does.
    File->SetModified(false);
    TVXObj* found = nullptr;
    ASSERT_TRUE(File->FindByVXObjPath("SMP:Standard 2", 0, found));
    Sample = static_cast<TSample*>(found);
  }
  void TearDown() override {
    File.reset();
    Messages::Application()->ProcessMessages();
  }
  // The control named Name of the file's last edit form.
  template <class T>
  T* Control(const std::string& Name) {
    // Needs an open edit form, since back() of an empty list is undefined. The result is null when
    // the name is missing or the control is of another class.
    Classes::TComponent* c = File->EditForms().back()->FindComponent(Name);
    return dynamic_cast<T*>(c);
  }
  System::TOwned<TLabFile> File;
  TSample* Sample = nullptr;
};

TEST_F(LabFormsTest, EachEditableKindHasAFormWithAControlForEveryField) {
  for (const char* path : {"SMP:Standard 2", "MET:", "STP:"}) {
    SCOPED_TRACE(path);
    TVXObj* obj = nullptr;
    ASSERT_TRUE(File->FindByVXObjPath(path, 0, obj));
    obj->Edit();
    ASSERT_FALSE(File->EditForms().empty());
    auto* form = dynamic_cast<VXEdFrm::TVXEditForm*>(File->EditForms().back());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetObj(), obj);
    const VXObjDes::TVXObjFldDescs& fields = obj->GetObjDesc()->GetFields();
    for (int i = 0; i < fields.Count(); ++i)
      EXPECT_NE(form->FindComponent(fields[i]->GetName() + "Edit"), nullptr) << fields[i]->GetName();
    EXPECT_NE(form->OKBtn(), nullptr);
    EXPECT_NE(form->CancelBtn(), nullptr);
    EXPECT_NE(form->ParamBtn(), nullptr);
    form->Free();
  }
  // A kind without a form goes the base way.
  EXPECT_THROW(File->EditObj(File->GetChild(1), false), EVXObj);
}

TEST_F(LabFormsTest, TheSampleFormShowsUserValuesAndOKWritesThemBack) {
  Sample->Edit();
  auto* volume = Control<StdCtrls::TEdit>("InjVolumeEdit");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->Text(), Sample->GetFieldUsrValue(2));  // microlitres
  EXPECT_EQ(Control<StdCtrls::TComboBox>("KindEdit")->Text(), "Standard");
  auto* method = Control<BtnEdit::TBtnEdit>("MethodFileEdit");
  EXPECT_EQ(method->Text(), "GradientA");
  // FieldIndex counts from the first field after ChangeTime: SampleName 0, Vial 1, InjVolume 2,
  // Kind 3, MethodFile 4.
  EXPECT_EQ(method->Tag(), 4);
  volume->SetText("12.5");
  Controls::ClickControl(Control<StdCtrls::TButton>("OKBtn"));
  Messages::Application()->ProcessMessages();
  // 12.5 microlitres times the factor 1000 gives 12500 nanolitres.
  EXPECT_EQ(Sample->GetInjVolume(), 12500);
  EXPECT_TRUE(File->GetModified());
  EXPECT_TRUE(File->EditForms().empty());
}

TEST_F(LabFormsTest, EditModalRunsTheFormThroughTheProvider) {
  Interaction::TScriptedProvider provider;
  Interaction::TProviderScope scope(provider);
  provider.AnswerModal([](System::TObject& Form) {
    auto& f = static_cast<Forms::TForm&>(Form);
    static_cast<StdCtrls::TEdit*>(f.FindComponent("VialEdit"))->SetText("42");
    Controls::ClickControl(static_cast<StdCtrls::TButton*>(f.FindComponent("OKBtn")));
    // The handler gives no result of its own, so closing rests on the click: the design gives
    // OKBtn the result mrOk.
    return Interaction::mrNone;
  });
  Sample->EditModal();
  EXPECT_EQ(Sample->GetVial(), 42);
  ASSERT_EQ(provider.Questions().size(), 1u);
  EXPECT_EQ(provider.Questions()[0].Text, "TSampleEditForm");
}

TEST_F(LabFormsTest, TheLiveFormFollowsTheSampleBothWays) {
  VXFKeeper()->CheckIn(File.get());
  Sample->SetInjVolume(2500);
  Sample->SetVial(12);
  System::TOwned<LabForms::TLiveSampleForm> form(LabForms::CreateLiveSampleForm());
  form->BindTo("/run1/SMP:Standard 2");
  auto* volume = static_cast<StdCtrls::TEdit*>(form->FindComponent("InjVolumeEdit"));
  auto* vial = static_cast<StdCtrls::TEdit*>(form->FindComponent("VialEdit"));
  auto* bar = static_cast<ComCtrls::TTrackBar*>(form->FindComponent("VialBar"));
  EXPECT_EQ(volume->Text(), "2.5");
  EXPECT_EQ(vial->Text(), "12");
  EXPECT_EQ(bar->Position(), 12);
  bar->SetPosition(30);
  EXPECT_EQ(Sample->GetVial(), 30);
  EXPECT_EQ(vial->Text(), "30");  // through the sample's update
  volume->SetText("3.75");
  // The binding's one decimal limits the shown text, not the stored value: 3.75 times 1000 is
  // 3750, without rounding to 3.8 first.
  EXPECT_EQ(Sample->GetInjVolume(), 3750);
  EXPECT_TRUE(File->GetModified());
  VXFKeeper()->CheckOut(File.get());
}

}  // namespace
