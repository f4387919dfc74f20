// BrowseTestKit: the object kinds, file class, main window, recording user and fixture
// shared by the tests of the browse grid and of the object actions (tests only).
//
// A sequence (TSQ) holds samples (TSM) and standards (TST); a tray (TTR) holds samples
// only. The file class copies through the clipboard form of VXObjAct, or fails to on
// request, and records what it was asked to browse and edit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vexalib/objects/VXObjDes.h"
#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/ui/VXObjAct.h"
#include "vexalib/ui/VXStringGrid.h"

namespace vexa::BrowseTestKit {

using namespace vexa;
using namespace vexa::VXObju;
using namespace vexa::VXStringGrid;
using Controls::TShiftState;
using VXRecTyp::TVXRecID;
using VXRecTyp::TVXRecDesc;



constexpr TVXRecID SeqID = VXRecTyp::StrToVXRecID("TSQ");
constexpr TVXRecID SmpID = VXRecTyp::StrToVXRecID("TSM");
constexpr TVXRecID StdID = VXRecTyp::StrToVXRecID("TST");
constexpr TVXRecID TrayID = VXRecTyp::StrToVXRecID("TTR");

VX_ENUM(TTestKind, kdUnknown, kdStandard, kdBlank)

inline const TVXRecID SeqKids[] = {SmpID, StdID};
inline const TVXRecID TrayKids[] = {SmpID};
constexpr uint32_t ChildFlags = ofBrowsable | ofUserVisible | ofEditable;

inline VXRecTyp::TVXFldDescs SmpFields = [] {
  VXRecTyp::TVXFldDescs d{};
  for (auto& f : d) f.Flags = VXRecTyp::ffEnabled;
  d[2].StripPrefix = "kd";
  d[3].Flags |= VXRecTyp::ffFileName;
  return d;
}();

inline VXRecTyp::TVXFldDescs SeqFields = [] {
  VXRecTyp::TVXFldDescs d{};
  d[1].Flags = VXRecTyp::ffMethod;  // OnCheck
  d[1].Caption = "Check";
  return d;
}();
// Pen and brush of the sample kinds.
inline const VXRecTyp::TVXFldColor KindColors[3] = {{0x000001, 0x000011}, {0x000002, 0x000022}, {0x000003, 0x000033}};
inline TVXRecDesc SeqDesc = [] {
  TVXRecDesc r;
  r.Caption = "Sequence";
  r.FldDescs = &SeqFields;
  r.ChildRecIDs = SeqKids;
  r.ChildRecIDCount = 2;
  r.Flags = ofHasChildren | ofSaveable | ChildFlags;
  return r;
}();
inline TVXRecDesc TrayDesc = [] {
  TVXRecDesc r;
  r.Caption = "Tray";
  r.ChildRecIDs = TrayKids;
  r.ChildRecIDCount = 1;
  r.Flags = ofHasChildren | ChildFlags;
  return r;
}();
inline TVXRecDesc SmpDesc = [] {
  TVXRecDesc r;
  r.Caption = "Sample";
  r.FldDescs = &SmpFields;
  r.BrowseFields = "Vial,Volume,Kind,MethodFile";
  r.Flags = ChildFlags;
  return r;
}();
inline TVXRecDesc StdDesc = [] {
  TVXRecDesc r;
  r.Caption = "Standard";
  r.Flags = ChildFlags;
  return r;
}();

class TTSeq : public TVXObj {
  VX_CLASS(TTSeq, TVXObj);

 public:
  std::string FTitle;
  System::TNotifyEvent FOnCheck;
  static void DeclareProps(TypInfo::TPropDecl<TTSeq>& p) {
    p.Prop<&TTSeq::FTitle>("Title");
    p.Prop<&TTSeq::FOnCheck>("OnCheck");
  }
  TVXRecDesc* GetVXRecDesc() override { return GetRecID() == TrayID ? &TrayDesc : &SeqDesc; }

 protected:
  using TVXObj::TVXObj;
};

class TTSmp : public TVXObj {
  VX_CLASS(TTSmp, TVXObj);

 public:
  int32_t FVial = 0;
  double FVolume = 0;
  TTestKind FKind = kdUnknown;
  std::string FMethodFile;
  static void DeclareProps(TypInfo::TPropDecl<TTSmp>& p) {
    p.Prop<&TTSmp::FVial>("Vial");
    p.Prop<&TTSmp::FVolume>("Volume");
    p.Prop<&TTSmp::FKind>("Kind");
    p.Prop<&TTSmp::FMethodFile>("MethodFile");
  }
  TVXRecDesc* GetVXRecDesc() override { return &SmpDesc; }

 protected:
  using TVXObj::TVXObj;
};

class TTStd : public TVXObj {
  VX_CLASS(TTStd, TVXObj);

 public:
  double FLevel = 0;
  static void DeclareProps(TypInfo::TPropDecl<TTStd>& p) { p.Prop<&TTStd::FLevel>("Level"); }
  TVXRecDesc* GetVXRecDesc() override { return &StdDesc; }

 protected:
  using TVXObj::TVXObj;
};

// The file class of the tests: copies through the clipboard form of VXObjAct (or fails to,
// on request) and records what it was asked to open.
class TTFile : public TVXObj {
  VX_CLASS(TTFile, TVXObj);

 public:
  static inline bool FailCopy = false;
  static inline std::vector<TVXObj*> Browsed;
  static inline std::vector<TVXObj*> Edited;
  static inline std::vector<bool> EditedModal;
  TVXObj* CreateObj(TVXObj* Parent, TVXRecID ID) override {
    if (ID == SeqID || ID == TrayID) return TTSeq::Create(Parent, ID);
    if (ID == SmpID) return TTSmp::Create(Parent, ID);
    if (ID == StdID) return TTStd::Create(Parent, ID);
    return TVXObj::Create(Parent, ID);
  }
  TVXRecDesc* GetVXRecDescOf(TVXRecID ID) override {
    if (ID == SeqID) return &SeqDesc;
    if (ID == TrayID) return &TrayDesc;
    if (ID == SmpID) return &SmpDesc;
    if (ID == StdID) return &StdDesc;
    return nullptr;
  }
  bool ObjCopyToClipboard(TVXObj* Obj) override { return !FailCopy && VXObjAct::ObjToClipboard(Obj); }
  bool ObjCopyFromClipboard(TVXObj* Obj) override { return VXObjAct::ClipboardToObj(Obj); }
  void BrowseObj(TVXObj* Obj) override { Browsed.push_back(Obj); }
  void EditObj(TVXObj* Obj, bool Modal) override {
    Edited.push_back(Obj);
    EditedModal.push_back(Modal);
  }

 protected:
  using TVXObj::TVXObj;
};

// A main window that records the object notifications it gets.
class TTMainForm : public Forms::TForm {
  VX_CLASS(TTMainForm, Forms::TForm);

 public:
  std::vector<std::pair<uint32_t, TVXObj*>> Got;
  void Dispatch(Messages::TMessage& Msg) override {
    if (Msg.Msg == Messages::WM_VXOBJNOTIFY)
      Got.emplace_back(static_cast<uint32_t>(Msg.WParam), reinterpret_cast<TVXObj*>(Msg.LParam));
    inherited::Dispatch(Msg);
  }

 protected:
  explicit TTMainForm(Classes::TComponent* AOwner) : TForm(AOwner) {}
};

// A user of an object that records the codes it gets, may refuse the object's destruction,
// and drops the object when it is destroyed (staying alive itself).
class TTUser : public TVXObjBasicUsr {
  VX_CLASS(TTUser, TVXObjBasicUsr);

 public:
  std::vector<uint32_t> Codes;
  bool Busy = false;
  void ObjDestroyed() override { SetObj(nullptr); }
  void Dispatch(Messages::TMessage& Msg) override {
    if (Msg.Msg == Messages::WM_VXOBJNOTIFY && reinterpret_cast<TObject*>(Msg.LParam) == GetObj()) {
      Codes.push_back(static_cast<uint32_t>(Msg.WParam));
      if (Msg.WParam == ncCanDestroy && Busy) Msg.Result = 1;
    }
    inherited::Dispatch(Msg);
  }
  int Count(uint32_t Code) const { return static_cast<int>(std::count(Codes.begin(), Codes.end(), Code)); }

 protected:
  explicit TTUser(Classes::TComponent* AOwner) : TVXObjBasicUsr(AOwner) {}
};

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserMode = VXRecTyp::umUser;
    TTFile::FailCopy = false;
    TTFile::Browsed.clear();
    TTFile::Edited.clear();
    TTFile::EditedModal.clear();
    Clipbrd::Clipboard()->Clear();
    Main.reset(TTMainForm::Create(nullptr));
    Forms::SetMainForm(Main.get());
    File.reset(TTFile::Create(nullptr, VXRecTyp::VXFRecID));
    Seq = File->Add(SeqID);
  }
  void TearDown() override {
    Window.reset();
    File.reset();
    Forms::SetMainForm(nullptr);
    Main.reset();
    UserMode = VXRecTyp::umUser;
  }

  TTSmp* AddSample(TVXObj* Parent, int Vial, double Volume) {
    auto* s = static_cast<TTSmp*>(Parent->Add(SmpID));
    s->FVial = Vial;
    s->FVolume = Volume;
    return s;
  }
  // A browse window of Obj, shown, its grid focused.
  TVXStringGrid* Browse(TVXObj* Obj) {
    Window.reset(CreateBrowseForm(nullptr, Obj));
    Window->Show();
    TVXStringGrid* g = FindBrowseGrid(Window.get());
    g->SetFocus();
    return g;
  }
  void Key(uint16_t K, TShiftState Shift = {}) { Controls::SimulateKey(Window.get(), K, Shift); }
  int Count(uint32_t Code) const {
    return static_cast<int>(std::count_if(Main->Got.begin(), Main->Got.end(), [&](auto& g) { return g.first == Code; }));
  }

  System::TOwned<TTMainForm> Main;
  System::TOwned<TVXObj> File;
  TVXObj* Seq = nullptr;
  System::TOwned<Forms::TForm> Window;
};

}  // namespace vexa::BrowseTestKit
