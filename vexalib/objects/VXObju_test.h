// VXObju_test.h: the small application the object core's tests share: kinds of every
// sort, a file class, a recording user and the fixture that puts the globals back.
#pragma once

#include <gtest/gtest.h>

#include "vexalib/objects/VXObju.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXRecUtl.h"
#include "vexalib/platform/Controls.h"
#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Msgu.h"

namespace vexa::VXObjuTest {

using namespace vexa;
using namespace vexa::VXObju;
using Messages::LRESULT;
using Messages::TMessage;
using System::TOwned;
using VXRecTyp::StrToVXRecID;
using VXRecTyp::TVXFldDescs;
using VXRecTyp::TVXRecDesc;

constexpr TVXRecID SMP = StrToVXRecID("SMP");
constexpr TVXRecID CHR = StrToVXRecID("CHR");
constexpr TVXRecID MET = StrToVXRecID("MET");
constexpr TVXRecID STP = StrToVXRecID("STP");
constexpr TVXRecID VAL = StrToVXRecID("VAL");
constexpr TVXRecID NOD = StrToVXRecID("NOD");
constexpr TVXRecID EAR = StrToVXRecID("EAR");
constexpr TVXRecID RSV = StrToVXRecID("RSV");
constexpr TVXRecID TRN = StrToVXRecID("TRN");
constexpr TVXRecID VXF = VXRecTyp::VXFRecID;
constexpr TVXRecID VXR = VXRecTyp::VXRRecID;

VX_ENUM(TDetKind, dtNone, dtDetector, dtPump)

// ---------------------------------------------------------------------------------------
// A small application: a file class that makes the kinds below, samples with
// chromatograms, methods with steps, and a class with one field of every kind the user
// text handles. Each class declares its fields, its description and its overrides in a
// few lines; the record length comes from the fields.

inline TVXRecID SampleChildren[] = {CHR};
inline TVXFldDescs SampleFields = [] {
  TVXFldDescs d{};
  d[0].Caption = "Sample name";
  d[2].Flags = VXRecTyp::ffMemo;
  return d;
}();
inline TVXRecDesc SampleDesc = [] {
  TVXRecDesc r;
  r.Caption = "Sample";
  r.ChildRecIDs = SampleChildren;
  r.ChildRecIDCount = 1;
  r.FldDescs = &SampleFields;
  r.Flags = ofHasRecName | ofHasChildren;
  r.BrowseFields = "SampleName,Volume";
  return r;
}();

class TTstSample : public TVXObj {
  VX_CLASS(TTstSample, TVXObj);

 public:
  int32_t FVolume = 0;
  std::string FNote;
  double FConc = 0;
  TDetKind FKind = dtNone;

  // Field 0, the record name, lives in the record block right after the header.
  System::ShortString<20> GetSampleName() const { return GetRecStr(VXRecTyp::rhRecName); }
  void SetSampleName(const System::ShortString<20>& Value) { SetRecStr(VXRecTyp::rhRecName, Value.View(), 20); }

  static void DeclareProps(TypInfo::TPropDecl<TTstSample>& p) {
    p.Prop<&TTstSample::GetSampleName, &TTstSample::SetSampleName>("SampleName");
    p.Prop<&TTstSample::FVolume>("Volume");
    p.Prop<&TTstSample::FNote>("Note");
    p.Prop<&TTstSample::FConc>("Conc");
    p.Prop<&TTstSample::FKind>("Kind");
  }
  TVXRecDesc* GetVXRecDesc() override { return &SampleDesc; }
  std::string GetSortStr() const override { return GetRecName(); }
  void DoOnCreate(TVXRecID ID) override {
    inherited::DoOnCreate(ID);
    FVolume = 10;
  }

 protected:
  using TVXObj::TVXObj;
};

inline TVXRecDesc ChromDesc = [] {
  TVXRecDesc r;
  r.Caption = "Chromatogram";
  r.Flags = ofHasRecName | ofHasChildren;
  return r;
}();

class TTstChrom : public TTstSample {
  VX_CLASS(TTstChrom, TTstSample);

 public:
  float FArea = 0;
  static void DeclareProps(TypInfo::TPropDecl<TTstChrom>& p) { p.Prop<&TTstChrom::FArea>("Area"); }
  TVXRecDesc* GetVXRecDesc() override { return &ChromDesc; }

 protected:
  using TTstSample::TTstSample;
};

inline TVXRecID MethodChildren[] = {STP};
inline TVXRecDesc MethodDesc = [] {
  TVXRecDesc r;
  r.Caption = "Method";
  r.ChildRecIDs = MethodChildren;
  r.ChildRecIDCount = 1;
  r.Flags = ofHasChildren;
  return r;
}();

class TTstMethod : public TVXObj {
  VX_CLASS(TTstMethod, TVXObj);

 public:
  std::string FTitle;
  static void DeclareProps(TypInfo::TPropDecl<TTstMethod>& p) { p.Prop<&TTstMethod::FTitle>("Title"); }
  TVXRecDesc* GetVXRecDesc() override { return &MethodDesc; }

 protected:
  using TVXObj::TVXObj;
};

inline TVXFldDescs StepFields = [] {
  TVXFldDescs d{};
  d[0].Flags = VXRecTyp::ffSortField;
  return d;
}();
inline TVXRecDesc StepDesc = [] {
  TVXRecDesc r;
  r.Caption = "Step";
  r.FldDescs = &StepFields;
  r.NameProp = "Label";
  return r;
}();

class TTstStep : public TVXObj {
  VX_CLASS(TTstStep, TVXObj);

 public:
  int32_t FTime = 0;
  std::string FLabel;
  static void DeclareProps(TypInfo::TPropDecl<TTstStep>& p) {
    p.Prop<&TTstStep::FTime>("Time");
    p.Prop<&TTstStep::FLabel>("Label");
  }
  TVXRecDesc* GetVXRecDesc() override { return &StepDesc; }
  std::string GetSortStr() const override { return NumToSortStr(FTime); }

 protected:
  using TVXObj::TVXObj;
};

// Field indices of TTstValues.
enum { vVol, vAmount, vRatio, vDet, vStamp, vFile, vDir, vRun, vModes, vSrc, vSrcPtr, vCode, vGain };

inline TVXFldDescs ValueFields = [] {
  TVXFldDescs d{};
  d[vVol].UserCoef = 100;
  d[vAmount].UserCoef = 1000;
  d[vAmount].NumDec = 2;
  d[vRatio].UserCoef = 1000;
  d[vDet].StripPrefix = "dt";
  d[vStamp].Flags = VXRecTyp::ffFileDateTime;
  d[vFile].Flags = VXRecTyp::ffFileName;
  d[vFile].DefDir = "/data/methods";
  d[vFile].Filter = "Methods|*.met";
  d[vFile].Caption = "Method file";
  d[vDir].Flags = VXRecTyp::ffDir;
  d[vDir].Caption = "Data folder";
  d[vRun].Flags = VXRecTyp::ffMethod;
  d[vSrc].Flags = VXRecTyp::ffVXEnum;
  d[vSrc].ValuesSourceRecID = SMP;
  return d;
}();
inline TVXRecDesc ValuesDesc = [] {
  TVXRecDesc r;
  r.Caption = "Values";
  r.FldDescs = &ValueFields;
  return r;
}();

class TTstValues : public TVXObj {
  VX_CLASS(TTstValues, TVXObj);

 public:
  int32_t FVol = 0;
  int32_t FAmount = 0;
  double FRatio = 0;
  TDetKind FDet = dtNone;
  int32_t FStamp = 0;
  std::string FFile;
  std::string FDir;
  System::TNotifyEvent FRun;
  System::TSet<TDetKind> FModes;
  std::string FSrc;
  int32_t FSrcPtr = 0;
  System::ShortString<8> FCode;
  float FGain = 0;
  static void DeclareProps(TypInfo::TPropDecl<TTstValues>& p) {
    p.Prop<&TTstValues::FVol>("Vol");
    p.Prop<&TTstValues::FAmount>("Amount");
    p.Prop<&TTstValues::FRatio>("Ratio");
    p.Prop<&TTstValues::FDet>("Det");
    p.Prop<&TTstValues::FStamp>("Stamp");
    p.Prop<&TTstValues::FFile>("File");
    p.Prop<&TTstValues::FDir>("Dir");
    p.Prop<&TTstValues::FRun>("Run");
    p.Prop<&TTstValues::FModes>("Modes");
    p.Prop<&TTstValues::FSrc>("Src");
    p.Prop<&TTstValues::FSrcPtr>("Src_Src_Ptr");
    p.Prop<&TTstValues::FCode>("Code");
    p.Prop<&TTstValues::FGain>("Gain");
  }
  TVXRecDesc* GetVXRecDesc() override { return &ValuesDesc; }

 protected:
  using TVXObj::TVXObj;
};

// Reads a header field before the record block exists.
class TTstEarly : public TVXObj {
  VX_CLASS(TTstEarly, TVXObj);

 public:
  void DoOnCreate(TVXRecID ID) override {
    (void)GetFlags();
    inherited::DoOnCreate(ID);
  }

 protected:
  using TVXObj::TVXObj;
};

// Reserves storage beyond its fields.
class TTstReserved : public TVXObj {
  VX_CLASS(TTstReserved, TVXObj);

 public:
  int32_t GetMinRecLen() const override { return 200; }

 protected:
  using TVXObj::TVXObj;
};

// A kind whose caption is translated (made only while a translator is installed).
inline TVXRecDesc TranslatedDesc = [] {
  TVXRecDesc r;
  r.Caption = "Translated kind";
  return r;
}();

class TTstTranslated : public TVXObj {
  VX_CLASS(TTstTranslated, TVXObj);

 public:
  TVXRecDesc* GetVXRecDesc() override { return &TranslatedDesc; }

 protected:
  using TVXObj::TVXObj;
};

// The file class: makes the kinds above; remembers the "/" paths it was handed; copies
// through the clipboard form of objects.
class TTstFile : public TVXObj {
  VX_CLASS(TTstFile, TVXObj);

 public:
  int SlashPaths = 0;
  TVXObj* CreateObj(TVXObj* Parent, TVXRecID ID) override {
    switch (ID) {
      case SMP: return TTstSample::Create(Parent, ID);
      case CHR: return TTstChrom::Create(Parent, ID);
      case MET: return TTstMethod::Create(Parent, ID);
      case STP: return TTstStep::Create(Parent, ID);
      case VAL: return TTstValues::Create(Parent, ID);
      case EAR: return TTstEarly::Create(Parent, ID);
      case RSV: return TTstReserved::Create(Parent, ID);
      case TRN: return TTstTranslated::Create(Parent, ID);
      default: return TVXObj::Create(Parent, ID);
    }
  }
  bool FindByVXObjPath(const std::string& Path, int Opt, TVXObj*& Obj) override {
    if (!Path.empty() && Path[0] == '/') ++SlashPaths;
    return inherited::FindByVXObjPath(Path, Opt, Obj);
  }
  // Copies go through the clipboard form of objects.
  bool ObjCopyToClipboard(TVXObj* Obj) override { return ObjToClipboard(Obj); }
  bool ObjCopyFromClipboard(TVXObj* Obj) override { return ClipboardToObj(Obj); }

 protected:
  using TVXObj::TVXObj;
};

// A user that records what it is told.
class TTstUser : public Classes::TComponent {
  VX_CLASS(TTstUser, Classes::TComponent);

 public:
  std::vector<std::string>* Log = nullptr;
  std::vector<uint32_t> Codes;
  TVXObj* Obj = nullptr;
  bool UnregisterOnDestroyed = true;
  uint32_t ThrowOn = 0;
  std::map<uint32_t, LRESULT> Answers;
  std::function<void(uint32_t)> OnNotify;

  void BeforeDestruction() override {
    if (Obj) Obj->UserUnregister(this);
    Obj = nullptr;
    inherited::BeforeDestruction();
  }
  void Use(TVXObj* AObj) {
    Obj = AObj;
    AObj->UserRegister(this);
  }
  int Count(uint32_t Code) const { return static_cast<int>(std::count(Codes.begin(), Codes.end(), Code)); }
  void Dispatch(TMessage& Msg) override {
    if (Msg.Msg != Messages::WM_VXOBJNOTIFY) return inherited::Dispatch(Msg);
    const auto code = static_cast<uint32_t>(Msg.WParam);
    Codes.push_back(code);
    if (Log) Log->push_back(Name() + ":" + std::to_string(code));
    if (auto it = Answers.find(code); it != Answers.end()) Msg.Result = it->second;
    if (OnNotify) OnNotify(code);
    if (code == ThrowOn) throw System::Exception("handler " + std::to_string(code));
    if (code == ncObjDestroyed && UnregisterOnDestroyed && Obj) {
      TVXObj* o = Obj;
      Obj = nullptr;
      o->UserUnregister(this);
    }
  }

 protected:
  using TComponent::TComponent;
};

class TLogCapture : public Links::TExeLogTarget {
 public:
  std::vector<std::string> Lines, Errors;
  void ExeLogLine(const std::string& Msg) override { Lines.push_back(Msg); }
  void ExeLogError(const std::string& Msg) override { Errors.push_back(Msg); }
};

class TVXObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Links::ConnectExeLog(&Log);
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([this](const std::string& T) { SysErrors.push_back(T); }));
    File.reset(TTstFile::Create(nullptr, VXF));
  }
  void TearDown() override {
    File.reset();
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
    Links::DisconnectExeLog(&Log);
    UserMode = VXRecTyp::umUser;
    FLogUsersNotify = FLogUserRegUnreg = false;
  }
  TTstSample* AddSample(TVXObj* Parent, const std::string& Name) {
    auto* s = static_cast<TTstSample*>(Parent->Add(SMP));
    s->SetRecName(Name);
    return s;
  }
  TOwned<TTstUser> NewUser(const std::string& Name, TVXObj* Obj, std::vector<std::string>* ALog = nullptr) {
    TOwned<TTstUser> u(TTstUser::Create(nullptr));
    if (!Name.empty()) u->SetName(Name);
    u->Log = ALog;
    if (Obj) u->Use(Obj);
    return u;
  }

  TLogCapture Log;
  std::vector<std::string> SysErrors;
  TOwned<TTstFile> File;
};

template <class F>
std::string ErrorOf(F&& Action) {
  try {
    Action();
  } catch (const EVXObj& e) {
    return e.Message();
  } catch (const System::Exception& e) {
    return std::string("other: ") + e.Message();
  }
  return "no error";
}

}  // namespace vexa::VXObjuTest
