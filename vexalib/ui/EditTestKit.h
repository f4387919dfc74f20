// EditTestKit: the object kind, file class, main window and form of the tests of the edit
// form, the value transfer and the control binding (tests only).
//
// A record (TRC) has one field of each kind the transfer knows: a name with a hint, an
// integer, a float, an enumeration shown without its prefix, a Boolean, a method file
// with a default directory, a data file without one, a set and a memo. The main window
// records its object notifications and answers ncEditFormCloseQuery with CloseAnswer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "vexalib/controls/BtnEdit.h"
#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/ui/VXEdFrm.h"

namespace vexa::EditTestKit {

using namespace vexa;
using namespace vexa::VXObju;
using VXRecTyp::TVXRecDesc;
using VXRecTyp::TVXRecID;

constexpr TVXRecID RecID = VXRecTyp::StrToVXRecID("TRC");

VX_ENUM(TTMode, mdOff, mdSlow, mdFast)
VX_ENUM(TTPart, ptA, ptB, ptC)
using TTParts = System::TSet<TTPart>;

// Field indexes.
enum : int { fiName, fiCount, fiRatio, fiMode, fiActive, fiMethod, fiData, fiParts, fiNotes };

inline VXRecTyp::TVXFldDescs RecFields = [] {
  VXRecTyp::TVXFldDescs d{};
  d[fiName].Hint = "The name of the record";
  d[fiRatio].UserCoef = 1;  // its user text is read as a number
  d[fiMode].StripPrefix = "md";
  d[fiMethod].Flags = VXRecTyp::ffFileName;
  d[fiMethod].Filter = "Method (*.MET)|*.MET";
  d[fiData].Flags = VXRecTyp::ffFileName;
  d[fiData].Filter = "Data (*.DAT)|*.DAT";
  d[fiNotes].Flags = VXRecTyp::ffMemo;
  return d;
}();
inline TVXRecDesc RecDesc = [] {
  TVXRecDesc r;
  r.Caption = "Record";
  r.FldDescs = &RecFields;
  r.Flags = ofBrowsable | ofUserVisible | ofEditable;
  return r;
}();

class TTRec : public TVXObj {
  VX_CLASS(TTRec, TVXObj);

 public:
  std::string FRecName;
  int32_t FCount = 0;
  double FRatio = 0;
  TTMode FMode = mdOff;
  bool FActive = false;
  std::string FMethod;
  std::string FData;
  TTParts FParts;
  std::string FNotes;
  bool Valid = true;
  static void DeclareProps(TypInfo::TPropDecl<TTRec>& p) {
    p.Prop<&TTRec::FRecName>("RecName");
    p.Prop<&TTRec::FCount>("Count");
    p.Prop<&TTRec::FRatio>("Ratio");
    p.Prop<&TTRec::FMode>("Mode");
    p.Prop<&TTRec::FActive>("Active");
    p.Prop<&TTRec::FMethod>("Method");
    p.Prop<&TTRec::FData>("Data");
    p.Prop<&TTRec::FParts>("Parts");
    p.Prop<&TTRec::FNotes>("Notes");
  }
  TVXRecDesc* GetVXRecDesc() override { return &RecDesc; }
  bool IsValidInput(System::TObject*) override { return Valid; }

 protected:
  using TVXObj::TVXObj;
};

class TTFile : public TVXObj {
  VX_CLASS(TTFile, TVXObj);

 public:
  TVXObj* CreateObj(TVXObj* Parent, TVXRecID ID) override {
    return ID == RecID ? static_cast<TVXObj*>(TTRec::Create(Parent, ID)) : TVXObj::Create(Parent, ID);
  }
  VXRecTyp::TVXRecDesc* GetVXRecDescOf(TVXRecID ID) override { return ID == RecID ? &RecDesc : nullptr; }

 protected:
  using TVXObj::TVXObj;
};

// A main window that records its object notifications and answers the close question.
class TTMain : public Forms::TForm {
  VX_CLASS(TTMain, Forms::TForm);

 public:
  std::vector<std::pair<uint32_t, Messages::LPARAM>> Got;
  Messages::LRESULT CloseAnswer = 0;
  void Dispatch(Messages::TMessage& Msg) override {
    if (Msg.Msg == Messages::WM_VXOBJNOTIFY) {
      Got.emplace_back(static_cast<uint32_t>(Msg.WParam), Msg.LParam);
      if (Msg.WParam == ncEditFormCloseQuery) Msg.Result = CloseAnswer;
      return;
    }
    inherited::Dispatch(Msg);
  }
  int Count(uint32_t Code) const {
    return static_cast<int>(std::count_if(Got.begin(), Got.end(), [&](auto& g) { return g.first == Code; }));
  }

 protected:
  explicit TTMain(Classes::TComponent* AOwner) : TForm(AOwner) {}
};

// An edit form of a record: one control per field, OK, Cancel and Parameters buttons.
class TTRecForm : public VXEdFrm::TVXEditForm {
  VX_CLASS(TTRecForm, VXEdFrm::TVXEditForm);

 public:
  StdCtrls::TEdit* RecNameEdit;
  StdCtrls::TEdit* CountEdit;
  StdCtrls::TEdit* RatioEdit;
  StdCtrls::TComboBox* ModeEdit;
  StdCtrls::TCheckBox* ActiveEdit;
  BtnEdit::TBtnEdit* MethodEdit;
  BtnEdit::TBtnEdit* DataEdit;
  BtnEdit::TBtnEdit* PartsEdit;
  StdCtrls::TMemo* NotesEdit;
  StdCtrls::TButton* OK;
  StdCtrls::TButton* Cancel;
  StdCtrls::TButton* Params;

 protected:
  template <class T>
  T* Add(const char* Name, int Row) {
    T* c = T::Create(this);
    c->SetName(Name);
    c->SetParent(this);
    c->SetBounds(10, 8 + 28 * Row, 200, 21);
    return c;
  }
  explicit TTRecForm(Classes::TComponent* AOwner) : TVXEditForm(AOwner) {
    RecNameEdit = Add<StdCtrls::TEdit>("RecNameEdit", 0);
    CountEdit = Add<StdCtrls::TEdit>("CountEdit", 1);
    RatioEdit = Add<StdCtrls::TEdit>("RatioEdit", 2);
    ModeEdit = Add<StdCtrls::TComboBox>("ModeEdit", 3);
    ModeEdit->SetStyle(StdCtrls::csDropDownList);
    ActiveEdit = Add<StdCtrls::TCheckBox>("ActiveEdit", 4);
    MethodEdit = Add<BtnEdit::TBtnEdit>("MethodEdit", 5);
    MethodEdit->SetTag(fiMethod);
    DataEdit = Add<BtnEdit::TBtnEdit>("DataEdit", 6);
    DataEdit->SetTag(fiData);
    PartsEdit = Add<BtnEdit::TBtnEdit>("PartsEdit", 7);
    PartsEdit->SetTag(fiParts);
    NotesEdit = Add<StdCtrls::TMemo>("NotesEdit", 8);
    OK = Add<StdCtrls::TButton>("OKBtn", 10);
    OK->SetCaption("OK");
    OK->SetModalResult(Interaction::mrOk);
    Cancel = Add<StdCtrls::TButton>("CancelBtn", 11);
    Cancel->SetCaption("Cancel");
    Cancel->SetModalResult(Interaction::mrCancel);
    Params = Add<StdCtrls::TButton>("ParamBtn", 12);
    Params->SetCaption("&Parameters");
  }
};

// Forgets a component that is freed (a form that released itself).
class TTWatch : public Classes::TComponent {
  VX_CLASS(TTWatch, Classes::TComponent);

 public:
  Classes::TComponent* Watched = nullptr;
  void Watch(Classes::TComponent* C) {
    Watched = C;
    C->FreeNotification(this);
  }

 protected:
  explicit TTWatch(Classes::TComponent* AOwner) : TComponent(AOwner) {}
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override {
    if (Operation == Classes::opRemove && AComponent == Watched) Watched = nullptr;
    inherited::Notification(AComponent, Operation);
  }
};

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Main.reset(TTMain::Create(nullptr));
    Forms::SetMainForm(Main.get());
    File.reset(TTFile::Create(nullptr, VXRecTyp::VXFRecID));
    File->SetFileName(Tmp.File("lab.VXF"));
    Rec = static_cast<TTRec*>(File->Add(RecID));
    Rec->SetName("R1");
    Rec->FRecName = "first";
    Rec->FCount = 7;
    Rec->FRatio = 0.5;
    Rec->FMode = mdSlow;
    Rec->FActive = true;
    Rec->GetObjDesc()->GetField(fiMethod)->SetDefDir(MethodDir());
    File->SetModified(false);
    Main->Got.clear();
  }
  void TearDown() override {
    Messages::Application()->ProcessMessages();  // forms released by their close
    if (Watch->Watched) Watch->Watched->Free();
    File.reset();
    Messages::Application()->ProcessMessages();
    Forms::SetMainForm(nullptr);
    Main.reset();
  }
  std::string MethodDir() const { return Tmp.File("Methods"); }
  // An edit form of Rec made as the file class makes one (CurVXObj), shown.
  TTRecForm* OpenForm(bool Show = true) {
    CurVXObj = Rec;
    TTRecForm* form = TTRecForm::Create(nullptr);
    Watch->Watch(form);
    if (Show) form->Show();
    return form;
  }
  // Delivers the queued messages; true when the form released itself.
  bool Released() {
    Messages::Application()->ProcessMessages();
    return Watch->Watched == nullptr;
  }

  TestTemp::TTempDir Tmp{"vxedit"};
  System::TOwned<TTMain> Main;
  System::TOwned<TVXObj> File;
  TTRec* Rec = nullptr;
  System::TOwned<TTWatch> Watch{TTWatch::Create(nullptr)};
};

}  // namespace vexa::EditTestKit
