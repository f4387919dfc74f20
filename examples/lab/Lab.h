// Lab: the example application of the object library — a small chromatography data set
// (methods with their gradient steps, sequences of samples, chromatograms with their
// detector data) as an application built on the library would declare it.
//
// Record IDs and record lengths (GetMinRecLen) are part of the file format: MET 83,
// STP 58, SEQ 67, SMP 100, CHR 49, RUN 44. Fields are the published properties after
// ChangeTime, in the order declared below; changing that order changes the files.
//
// TLabFile is the file object (record ID VXF): it makes the kinds below and a plain TVXObj
// for any other record ID, so a file of another application still loads (its unknown
// records keep their header, their field area is skipped and their children are read).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexalib/objects/VXObju.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::Lab {

using VXRecTyp::TVXRecID;

constexpr TVXRecID METRecID = VXRecTyp::StrToVXRecID("MET");
constexpr TVXRecID STPRecID = VXRecTyp::StrToVXRecID("STP");
constexpr TVXRecID SEQRecID = VXRecTyp::StrToVXRecID("SEQ");
constexpr TVXRecID SMPRecID = VXRecTyp::StrToVXRecID("SMP");
constexpr TVXRecID CHRRecID = VXRecTyp::StrToVXRecID("CHR");
constexpr TVXRecID RUNRecID = VXRecTyp::StrToVXRecID("RUN");

// ---------------------------------------------------------------------------------------
// Enumerations (one byte each) and sets (one byte)

VX_ENUM(TDetectorKind, dtUV, dtRI, dtFluorescence, dtConductivity)
VX_ENUM(TChannel, chA, chB, chC, chD)
using TChannels = System::TSet<TChannel>;
VX_ENUM(TSeqStatus, ssIdle, ssRunning, ssDone)
VX_ENUM(TSampleKind, skUnknown, skStandard, skBlank, skCalibration)

// ---------------------------------------------------------------------------------------
// A separation method: its gradient steps are kept sorted by time.
class TLabMethod : public VXObju::TVXObj {
  VX_CLASS(TLabMethod, VXObju::TVXObj);

 public:
  float FFlowRate = 0;
  double FTemperature = 0;
  TDetectorKind FDetector = dtUV;
  TChannels FChannels{};
  int32_t FRunTime = 0;
  std::string FNote;

  // The record name; the property reads it in place (MethodNameView).
  System::ShortString<20> GetMethodName() const;
  std::string_view MethodNameView() const { return GetRecStrView(VXRecTyp::rhRecName); }
  void SetMethodName(const System::ShortString<20>& Value);

  static void DeclareProps(TypInfo::TPropDecl<TLabMethod>& p) {
    p.Prop<&TLabMethod::MethodNameView, &TLabMethod::SetMethodName>("MethodName");
    p.Prop<&TLabMethod::FFlowRate>("FlowRate");
    p.Prop<&TLabMethod::FTemperature>("Temperature");
    p.Prop<&TLabMethod::FDetector>("Detector");
    p.Prop<&TLabMethod::FChannels>("Channels");
    p.Prop<&TLabMethod::FRunTime>("RunTime");
    p.Prop<&TLabMethod::FNote>("Note");
  }
  VXRecTyp::TVXRecDesc* GetVXRecDesc() override;

 protected:
  using TVXObj::TVXObj;
};

// One step of a method's gradient; StepTime in minutes.
class TMethodStep : public VXObju::TVXObj {
  VX_CLASS(TMethodStep, VXObju::TVXObj);

 public:
  double FStepTime = 0;
  float FPercentB = 0;
  float FFlow = 0;
  int16_t FCurve = 0;

  static void DeclareProps(TypInfo::TPropDecl<TMethodStep>& p) {
    p.Prop<&TMethodStep::FStepTime>("StepTime");
    p.Prop<&TMethodStep::FPercentB>("PercentB");
    p.Prop<&TMethodStep::FFlow>("Flow");
    p.Prop<&TMethodStep::FCurve>("Curve");
  }
  VXRecTyp::TVXRecDesc* GetVXRecDesc() override;
  // The step time in thousandths of a minute, rounded, as 10 digits with leading zeros.
  std::string GetSortStr() const override;
  double GetSortNum() const override;

 protected:
  using TVXObj::TVXObj;
};

// A sequence of injections: its samples and, while it runs, a transient run status.
class TLabSequence : public VXObju::TVXObj {
  VX_CLASS(TLabSequence, VXObju::TVXObj);

 public:
  std::string FOperator;
  uint8_t FInjectionsPerVial = 0;
  TSeqStatus FStatus = ssIdle;

  // The record name; the property reads it in place (SequenceNameView).
  System::ShortString<20> GetSequenceName() const;
  std::string_view SequenceNameView() const { return GetRecStrView(VXRecTyp::rhRecName); }
  void SetSequenceName(const System::ShortString<20>& Value);

  static void DeclareProps(TypInfo::TPropDecl<TLabSequence>& p) {
    p.Prop<&TLabSequence::SequenceNameView, &TLabSequence::SetSequenceName>("SequenceName");
    p.Prop<&TLabSequence::FOperator>("Operator");
    p.Prop<&TLabSequence::FInjectionsPerVial>("InjectionsPerVial");
    p.Prop<&TLabSequence::FStatus>("Status");
  }
  VXRecTyp::TVXRecDesc* GetVXRecDesc() override;

 protected:
  using TVXObj::TVXObj;
};

// One sample of a sequence. InjVolume is stored in nanolitres and shown in microlitres.
// A file holds a great many samples, so a sample keeps its fixed-size fields in its record
// block, each at the offset of its binary form (no value is held twice); only the method
// file name, a long text, is a member.
class TSample : public VXObju::TVXObj {
  VX_CLASS(TSample, VXObju::TVXObj);

 public:
  // Offsets of the fields in the record block (the record name is at rhRecName).
  static constexpr int ofsVial = VXRecTyp::rhRecName + 21;
  static constexpr int ofsInjVolume = ofsVial + 4;
  static constexpr int ofsKind = ofsInjVolume + 8;
  static constexpr int ofsAcquired = ofsKind + 1 + 4;  // after the method file's 4 bytes
  static constexpr int ofsDilution = ofsAcquired + 4;
  static constexpr int ofsAmount = ofsDilution + 10;

  std::string FMethodFile;

  // The record name; the property reads it in place (SampleNameView).
  System::ShortString<20> GetSampleName() const;
  std::string_view SampleNameView() const { return GetRecStrView(VXRecTyp::rhRecName); }
  void SetSampleName(const System::ShortString<20>& Value);
  int32_t GetVial() const { return GetRecValue<int32_t>(ofsVial); }
  void SetVial(int32_t Value) { SetRecValue(ofsVial, Value); }
  double GetInjVolume() const { return GetRecValue<double>(ofsInjVolume); }
  void SetInjVolume(double Value) { SetRecValue(ofsInjVolume, Value); }
  TSampleKind GetKind() const { return GetRecValue<TSampleKind>(ofsKind); }
  void SetKind(TSampleKind Value) { SetRecValue(ofsKind, Value); }
  int32_t GetAcquired() const { return GetRecValue<int32_t>(ofsAcquired); }
  void SetAcquired(int32_t Value) { SetRecValue(ofsAcquired, Value); }
  long double GetDilution() const { return GetRecValue<long double, 10>(ofsDilution); }
  void SetDilution(long double Value) { SetRecValue<long double, 10>(ofsDilution, Value); }
  System::Currency GetAmount() const { return GetRecValue<System::Currency>(ofsAmount); }
  void SetAmount(System::Currency Value) { SetRecValue(ofsAmount, Value); }

  static void DeclareProps(TypInfo::TPropDecl<TSample>& p) {
    p.Prop<&TSample::SampleNameView, &TSample::SetSampleName>("SampleName");
    p.Prop<&TSample::GetVial, &TSample::SetVial>("Vial");
    p.Prop<&TSample::GetInjVolume, &TSample::SetInjVolume>("InjVolume");
    p.Prop<&TSample::GetKind, &TSample::SetKind>("Kind");
    p.Prop<&TSample::FMethodFile>("MethodFile");
    p.Prop<&TSample::GetAcquired, &TSample::SetAcquired>("Acquired");
    p.Prop<&TSample::GetDilution, &TSample::SetDilution>("Dilution");
    p.Prop<&TSample::GetAmount, &TSample::SetAmount>("Amount");
  }
  VXRecTyp::TVXRecDesc* GetVXRecDesc() override;
  // A new sample has Dilution 1.
  void DoOnCreate(TVXRecID ID) override;

 protected:
  using TVXObj::TVXObj;
};

// The detector signal of one injection: a data object whose data are the raw points.
class TChromatogram : public VXObju::TVXObj {
  VX_CLASS(TChromatogram, VXObju::TVXObj);

 public:
  int32_t FPoints = 0;
  float FInterval = 0;
  TDetectorKind FDetector = dtUV;

  static void DeclareProps(TypInfo::TPropDecl<TChromatogram>& p) {
    p.Prop<&TChromatogram::FPoints>("Points");
    p.Prop<&TChromatogram::FInterval>("Interval");
    p.Prop<&TChromatogram::FDetector>("Detector");
  }
  VXRecTyp::TVXRecDesc* GetVXRecDesc() override;

 protected:
  using TVXObj::TVXObj;
};

// The progress of a running sequence: never saved.
class TRunStatus : public VXObju::TVXObj {
  VX_CLASS(TRunStatus, VXObju::TVXObj);

 public:
  int32_t FProgress = 0;

  static void DeclareProps(TypInfo::TPropDecl<TRunStatus>& p) { p.Prop<&TRunStatus::FProgress>("Progress"); }
  VXRecTyp::TVXRecDesc* GetVXRecDesc() override;

 protected:
  using TVXObj::TVXObj;
};

// ---------------------------------------------------------------------------------------
// The file object of the lab application (record ID VXF).
class TLabFile : public VXObju::TVXObj {
  VX_CLASS(TLabFile, VXObju::TVXObj);

 public:
  // The lab kinds by record ID; any other ID gives a plain TVXObj of that ID.
  VXObju::TVXObj* CreateObj(VXObju::TVXObj* Parent, TVXRecID ID) override;
  // The record description of a lab kind; the base answer for any other ID.
  VXRecTyp::TVXRecDesc* GetVXRecDescOf(TVXRecID ID) override;
  // The base clone (same owner, fields and children) carrying this one's file name.
  VXObju::TVXObj* Clone() override;
  // A path starting with "/" names an open file by the base of its file name:
  // "/run1/SEQ:..." is looked up in the kept file whose name's base is "run1" (letter case
  // ignored), the rest of the path from there. Other paths go the base way.
  bool FindByVXObjPath(const std::string& Path, int Opt, VXObju::TVXObj*& Obj) override;
  // Opens a browse window of Obj: a plain form holding a TVXStringGrid of Obj, captioned
  // with Obj's window caption, shown. The file keeps its browse windows and frees those
  // still open when it goes away.
  void BrowseObj(VXObju::TVXObj* Obj) override;
  // The browse windows open on this file's objects, the last opened last.
  const std::vector<Forms::TForm*>& BrowseForms() const noexcept { return FBrowseForms; }
  // Opens the edit form of a sample, a method or a method step (LabForms) bound to Obj:
  // shown, or run modally with Modal (a form frees itself when it closes). Other kinds go
  // the base way.
  void EditObj(VXObju::TVXObj* Obj, bool Modal) override;
  // The edit forms open on this file's objects, the last opened last.
  const std::vector<Forms::TForm*>& EditForms() const noexcept { return FEditForms; }
  // The clipboard carries objects as their VXF records ("VXObjFormat").
  bool ObjCopyToClipboard(VXObju::TVXObj* Obj) override;
  bool ObjCopyFromClipboard(VXObju::TVXObj* Obj) override;
  // A file object that goes away closes its browse windows and leaves the keeper, so no
  // path search finds it dead.
  void BeforeDestruction() override;

 protected:
  using TVXObj::TVXObj;
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  std::vector<Forms::TForm*> FBrowseForms;
  std::vector<Forms::TForm*> FEditForms;
};

// Registers the lab classes with the platform's class registry (idempotent).
void RegisterLabClasses();
// A new lab file object without owner (the caller frees it).
TLabFile* NewLabFile();

// ---------------------------------------------------------------------------------------
// Comparing trees

// True when A and B have the same record IDs, header flags, options, create and change
// times, stored field values, data and children (in order, recursively). Otherwise false
// with Diff naming the first difference ("MET[0]/STP[2]: field PercentB: 30 <> 35").
// Objects that are not saved (ofNotSaved) are left out on both sides.
bool SameTree(VXObju::TVXObj* A, VXObju::TVXObj* B, std::string& Diff);

// ---------------------------------------------------------------------------------------
// The demo data set

struct TDemoSize {
  int Steps = 5;            // gradient steps of the method
  int Samples = 6;          // samples of the sequence
  int ChromPoints = 600;    // points of each chromatogram (4-byte integers)
  int ChromSamples = 2;     // how many of the samples get a chromatogram
};

// Adds to File a method "Gradient A" with its steps (added out of time order, so the
// sorted list shows), and a sequence "Run 2026-01" of samples, the first ChromSamples with
// a chromatogram carrying deterministic data. Times are fixed, so the files written from
// it are the same on every run, and every float value (times included) has at most six
// significant digits, so the ASC form holds the tree exactly (with the default size).
void BuildDemoTree(VXObju::TVXObj* File, const TDemoSize& Size = {});
// The two halves of BuildDemoTree, for a method file and a sequence file of their own.
void BuildDemoMethod(VXObju::TVXObj* File, const TDemoSize& Size = {});
void BuildDemoSequence(VXObju::TVXObj* File, const TDemoSize& Size = {});

// ---------------------------------------------------------------------------------------
// The sample report

// The samples of a sequence as a table for the sample report: the first row names the
// columns ("SequenceName", "Operator", then the sample fields "SampleName", "Vial", ...),
// each further row is one sample's user values (as the browse grid shows them), grouped
// by kind in the order the kinds first appear and otherwise in sequence order.
std::vector<std::vector<std::string>> SampleReportTable(VXObju::TVXObj* Sequence);

// ---------------------------------------------------------------------------------------
// Printing

// The directory of the report layouts of the data set in DataSetDir: its "RepFrm".
// Printed are the sequence's name, operator and injections per vial as its header, and
// each sample's name, vial, injection volume (with a footer field), kind and method file.
std::string LabReportDir(const std::string& DataSetDir);

}  // namespace vexa::Lab
