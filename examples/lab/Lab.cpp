/*
 * Implements the lab record kinds, the file object that creates them, and helpers that build,
 * compare and tabulate trees of them. The description tables are shared objects: an instance hands
 * out a pointer to the one for its kind, and TLabFile finds the same one by record ID. TLabFile
 * also keeps lists of its open windows, which Notification prunes as forms go away and
 * BeforeDestruction empties before the file leaves the shared keeper. SameTree walks two trees in
 * step and stops at the first difference. The demo builders fill a file with fixed values and
 * stamp the times last, so that repeated builds can be compared.
 */
#include "examples/lab/Lab.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "examples/lab/LabForms.h"
#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXObjDes.h"
#include "vexalib/platform/Classes.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/ui/VXObjAct.h"
#include "vexalib/ui/VXStringGrid.h"
#include "vexalib/util/Stru.h"

namespace vexa::Lab {

using namespace vexa::VXObju;
using VXRecTyp::TVXFldDesc;
using VXRecTyp::TVXFldDescs;
using VXRecTyp::TVXRecDesc;

namespace {

// ---------------------------------------------------------------------------------------
// Description tables

const TVXRecID MethodChildren[] = {STPRecID};
const TVXRecID SequenceChildren[] = {SMPRecID, RUNRecID};
const TVXRecID SampleChildren[] = {CHRRecID};

// Indexes count the properties in the order TLabMethod::DeclareProps declares them, from 0:
// MethodName is 0, Detector 3, Note 6. Moving or inserting a property there means renumbering
// here. Entries not set keep their value-initialized defaults.
TVXFldDescs MethodFields = [] {
  TVXFldDescs d{};
  d[3].StripPrefix = "dt";             // Detector
  d[6].Flags = VXRecTyp::ffMemo;       // Note
  return d;
}();

TVXRecDesc MethodDesc = [] {
  TVXRecDesc r;
  r.Caption = "Method";
  r.ChildRecIDs = MethodChildren;
  // The count is not derived from the array, so adding an ID to MethodChildren means raising it
  // here too. The same goes for the sequence and sample descriptions.
  r.ChildRecIDCount = 1;
  r.FldDescs = &MethodFields;
  r.Flags = ofSaveable | ofHasRecName | ofHasChildren | ofSorted | ofBrowsable | ofUserVisible | ofEditable;
  return r;
}();

TVXRecDesc StepDesc = [] {
  TVXRecDesc r;
  r.Caption = "Step";
  r.Flags = ofBrowsable | ofUserVisible | ofEditable;
  return r;
}();

// SequenceName, Operator and InjectionsPerVial are printed.
TVXFldDescs SequenceFields = [] {
  TVXFldDescs d{};
  for (int i = 0; i < 3; ++i) d[i].Flags = VXRecTyp::ffPrint;
  return d;
}();

TVXRecDesc SequenceDesc = [] {
  TVXRecDesc r;
  r.Caption = "Sequence";
  r.FldDescs = &SequenceFields;
  r.ChildRecIDs = SequenceChildren;
  r.ChildRecIDCount = 2;
  r.Flags = ofSaveable | ofHasRecName | ofHasChildren | ofBrowsable | ofUserVisible | ofEditable;
  return r;
}();

TVXFldDescs SampleFields = [] {
  TVXFldDescs d{};
  // SampleName, Vial, InjVolume (with a footer field), Kind and MethodFile are printed.
  for (int i = 0; i < 5; ++i) d[i].Flags = VXRecTyp::ffPrint;
  // With this factor and one decimal, a stored 10000 shows as 10.0.
  d[2].UserCoef = 1000;  // InjVolume: nanolitres stored, microlitres shown
  d[2].NumDec = 1;
  // Or-ed in, because the loop above has already set ffPrint on this entry and an assignment would
  // drop it.
  d[2].Flags |= VXRecTyp::ffPrintFoot;
  d[3].StripPrefix = "sk";  // Kind
  d[4].Flags |= VXRecTyp::ffFileName;  // MethodFile
  d[4].DefDir = "Methods";
  d[4].Filter = "Method (*.MET)|*.MET";
  // A plain assignment loses nothing here: the loop stops at index 4, so this field has no print
  // flag.
  d[5].Flags = VXRecTyp::ffFileDateTime;  // Acquired
  return d;
}();

TVXRecDesc SampleDesc = [] {
  TVXRecDesc r;
  r.Caption = "Sample";
  r.ChildRecIDs = SampleChildren;
  r.ChildRecIDCount = 1;
  r.FldDescs = &SampleFields;
  r.Flags = ofHasRecName | ofHasChildren | ofBrowsable | ofUserVisible | ofEditable;
  return r;
}();

TVXRecDesc ChromDesc = [] {
  TVXRecDesc r;
  r.Caption = "Chromatogram";
  r.Flags = ofHasChildren | ofDataChild | ofBrowsable;
  return r;
}();

TVXRecDesc RunStatusDesc = [] {
  TVXRecDesc r;
  r.Caption = "Run status";
  r.Flags = ofNotSaved;
  return r;
}();

}  // namespace

// ---------------------------------------------------------------------------------------
// The kinds

System::ShortString<20> TLabMethod::GetMethodName() const { return GetRecStrView(VXRecTyp::rhRecName); }
// The name lives in the record block at rhRecName, not in a member. The limit of 20 must match the
// ShortString<20> of the property.
void TLabMethod::SetMethodName(const System::ShortString<20>& Value) {
  SetRecStr(VXRecTyp::rhRecName, Value.View(), 20);
}
TVXRecDesc* TLabMethod::GetVXRecDesc() { return &MethodDesc; }

TVXRecDesc* TMethodStep::GetVXRecDesc() { return &StepDesc; }
std::string TMethodStep::GetSortStr() const {
  return Stru::IToZS(static_cast<int32_t>(std::lround(FStepTime * 1000.0)), 10);
}
double TMethodStep::GetSortNum() const { return FStepTime; }

System::ShortString<20> TLabSequence::GetSequenceName() const { return GetRecStrView(VXRecTyp::rhRecName); }
void TLabSequence::SetSequenceName(const System::ShortString<20>& Value) {
  SetRecStr(VXRecTyp::rhRecName, Value.View(), 20);
}
TVXRecDesc* TLabSequence::GetVXRecDesc() { return &SequenceDesc; }

System::ShortString<20> TSample::GetSampleName() const { return GetRecStrView(VXRecTyp::rhRecName); }
// The capacity of 20 is tied to the record layout: TSample::ofsVial starts 21 bytes after the
// name, one length byte plus 20 characters. A longer name would need every later offset moved.
void TSample::SetSampleName(const System::ShortString<20>& Value) {
  SetRecStr(VXRecTyp::rhRecName, Value.View(), 20);
}
TVXRecDesc* TSample::GetVXRecDesc() { return &SampleDesc; }
// Dilution has no member that could carry an initializer, so its default is written into the
// record block here, after the base has done its own creation work.
void TSample::DoOnCreate(TVXRecID ID) {
  inherited::DoOnCreate(ID);
  SetDilution(1);
}

TVXRecDesc* TChromatogram::GetVXRecDesc() { return &ChromDesc; }
TVXRecDesc* TRunStatus::GetVXRecDesc() { return &RunStatusDesc; }

// ---------------------------------------------------------------------------------------
// The file object

TVXObj* TLabFile::CreateObj(TVXObj* Parent, TVXRecID ID) {
  switch (ID) {
    case METRecID: return TLabMethod::Create(Parent, ID);
    case STPRecID: return TMethodStep::Create(Parent, ID);
    case SEQRecID: return TLabSequence::Create(Parent, ID);
    case SMPRecID: return TSample::Create(Parent, ID);
    case CHRRecID: return TChromatogram::Create(Parent, ID);
    case RUNRecID: return TRunStatus::Create(Parent, ID);
    default: return TVXObj::Create(Parent, ID);
  }
}

// Answers from the ID alone, without an instance. Each case must return the same table as
// GetVXRecDesc of the class that CreateObj makes for that ID.
TVXRecDesc* TLabFile::GetVXRecDescOf(TVXRecID ID) {
  switch (ID) {
    case METRecID: return &MethodDesc;
    case STPRecID: return &StepDesc;
    case SEQRecID: return &SequenceDesc;
    case SMPRecID: return &SampleDesc;
    case CHRRecID: return &ChromDesc;
    case RUNRecID: return &RunStatusDesc;
    default: return inherited::GetVXRecDescOf(ID);
  }
}

TVXObj* TLabFile::Clone() {
  TVXObj* clone = inherited::Clone();
  try {
    clone->SetFileName(GetFileName());
  } catch (...) {
    // The caller never receives the pointer when the name cannot be set, so the clone is freed
    // here before the exception goes on.
    clone->Free();
    throw;
  }
  return clone;
}

bool TLabFile::FindByVXObjPath(const std::string& Path, int Opt, TVXObj*& Obj) {
  if (Path.empty() || Path[0] != '/') return inherited::FindByVXObjPath(Path, Opt, Obj);
  // "/" base name ["/" rest]
  const std::size_t slash = Path.find('/', 1);
  // For "/run1/SEQ" the second slash is at 5, so base takes 4 characters from position 1, "run1",
  // and rest is "SEQ". Without a second slash, base is everything after the first one and rest
  // stays empty, which asks for the file itself.
  const std::string base = Path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string rest = slash == std::string::npos ? std::string() : Path.substr(slash + 1);
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  // A path such as "//x" has nothing between its slashes and names no file.
  if (base.empty()) return false;
  TVXFKeeper* keeper = VXFKeeper();
  for (int i = 0; i < keeper->Count(); ++i) {
    TVXObj* file = keeper->Items(i);
    if (!file) continue;
    const std::string name = FileSys::ExtractFileName(file->GetFileName());
    const std::string ext = FileSys::ExtractFileExt(name);
    // Compares the file name without directory and extension.
    if (!SysUtils::SameText(name.substr(0, name.size() - ext.size()), base)) continue;
    if (rest.empty()) {
      Obj = file;
      return true;
    }
    // The rest names an object below that file: its children are searched, not the file.
    for (TVXObj* child : file->GetChildList())
      if (child->FindByVXObjPath(rest, Opt, Obj)) return true;
    // The first file whose base matches decides. When the rest is not found in it, later files
    // with the same base are not tried.
    return false;
  }
  return false;
}

// The form is listed and FreeNotification requested before it is shown, so the list entry is
// dropped through Notification whenever the form is destroyed.
void TLabFile::BrowseObj(TVXObj* Obj) {
  Forms::TForm* form = VXStringGrid::CreateBrowseForm(nullptr, Obj);
  FBrowseForms.push_back(form);
  FreeNotification(form);
  form->Show();
}

void TLabFile::EditObj(TVXObj* Obj, bool Modal) {
  Forms::TForm* form = LabForms::CreateEditForm(Obj);
  // A null form means there is no edit form for this kind, and the base takes over.
  if (!form) {
    inherited::EditObj(Obj, Modal);
    return;
  }
  FEditForms.push_back(form);
  // Must come before ShowModal, which returns only after the form has closed. A form that frees
  // itself on closing would otherwise leave a dangling pointer in FEditForms.
  FreeNotification(form);
  if (Modal)
    form->ShowModal();
  else
    form->Show();
}

bool TLabFile::ObjCopyToClipboard(TVXObj* Obj) { return VXObjAct::ObjToClipboard(Obj); }

bool TLabFile::ObjCopyFromClipboard(TVXObj* Obj) { return VXObjAct::ClipboardToObj(Obj); }

// Drops a destroyed form from both lists. Erasing a component that is in neither does nothing, so
// no check of its kind is needed.
void TLabFile::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  if (Operation == Classes::opRemove) {
    std::erase(FBrowseForms, AComponent);
    std::erase(FEditForms, AComponent);
  }
  inherited::Notification(AComponent, Operation);
}

void TLabFile::BeforeDestruction() {
  // The windows go first, while everything they show is whole.
  std::vector<Forms::TForm*> forms;
  // Both lists are emptied into a local one first. Freeing a form can call Notification, which
  // erases from the member lists and would invalidate a loop running over them.
  forms.swap(FBrowseForms);
  forms.insert(forms.end(), FEditForms.begin(), FEditForms.end());
  FEditForms.clear();
  for (Forms::TForm* f : forms) f->Free();
  // FindByVXObjPath walks the keeper's items, so this file has to be out of it before destruction
  // goes further.
  VXFKeeper()->CheckOut(this);
  inherited::BeforeDestruction();
}

// The initializer of the local static runs once, even with several threads calling. If
// registration throws, the static stays uninitialized and the next call tries again.
void RegisterLabClasses() {
  static const bool done = [] {
    Classes::RegisterClasses({TLabFile::StaticClass(), TLabMethod::StaticClass(), TMethodStep::StaticClass(),
                              TLabSequence::StaticClass(), TSample::StaticClass(), TChromatogram::StaticClass(),
                              TRunStatus::StaticClass()});
    return true;
  }();
  (void)done;
}

TLabFile* NewLabFile() { return TLabFile::Create(nullptr, VXRecTyp::VXFRecID); }

// ---------------------------------------------------------------------------------------
// Comparing trees

namespace {

// The binary form of the fields from the first field index on, with the header properties before
// it left out. SameObj compares these bytes, so a difference too small for the text form still
// counts.
std::string FieldBytes(TVXObj* X) {
  System::TOwned<Classes::TMemoryStream> m(Classes::TMemoryStream::Create());
  PropUtl::ClassWritePropsToStream(X, X->GetObjDesc()->GetFirstPropIndex(), *m);
  return std::string(static_cast<const char*>(m->Memory()), static_cast<std::size_t>(m->Size()));
}

// Objects that are not data children, or whose stream is missing or empty, all give an empty
// string and so compare equal here. The size passes through int32_t for the read, which limits the
// data to below 2 GiB.
std::string DataBytes(TVXObj* X) {
  if (X->GetChildType() != ctDataChild) return {};
  Classes::TStream* s = X->GetData();
  if (!s || s->Size() == 0) return {};
  // The stream belongs to the object, so its position is put back and a comparison leaves it where
  // the owner had it.
  const int64_t keep = s->Position();
  std::string out(static_cast<std::size_t>(s->Size()), '\0');
  s->SetPosition(0);
  s->ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
  s->SetPosition(keep);
  return out;
}

// Compares bits, not values: a NaN equals the same NaN, while 0.0 and -0.0 differ.
bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<TVXObj*> SavedChildren(TVXObj* X) {
  std::vector<TVXObj*> out;
  for (TVXObj* c : X->GetChildList())
    if (!(c->GetFlags() & ofNotSaved)) out.push_back(c);
  return out;
}

// The first field whose stored text differs, or "".
std::string FieldDiff(TVXObj* A, TVXObj* B) {
  // A's property indexes are used on B as well. That works because SameObj has already found both
  // to be of one class. GetPropCount is the total count, so the loop runs from the first field up
  // to it.
  const int first = A->GetObjDesc()->GetFirstPropIndex();
  const int n = TypInfo::GetPropCount(A);
  for (int i = first; i < n; ++i) {
    std::string va, vb;
    PropUtl::ClassGetPropStr(A, i, va);
    PropUtl::ClassGetPropStr(B, i, vb);
    if (va != vb) return "field " + TypInfo::GetPropList(A)[i]->Name + ": " + va + " <> " + vb;
  }
  // Reached when the bytes differ but every field reads the same as text, for instance two floats
  // that differ beyond the digits written.
  return "field area differs";
}

bool SameObj(TVXObj* A, TVXObj* B, const std::string& Where, std::string& Diff) {
  auto fail = [&](const std::string& What) {
    Diff = (Where.empty() ? std::string("/") : Where) + ": " + What;
    return false;
  };
  // Of a file object only the record ID is compared, then its children. Its own header and fields
  // are left out, so two files can match although their own times differ.
  const bool file = A->GetRecID() == VXRecTyp::VXFRecID;
  if (A->GetRecID() != B->GetRecID()) return fail("record ID " + A->GetRecIDStr() + " <> " + B->GetRecIDStr());
  if (!file) {
    if (A->GetRecLen() != B->GetRecLen())
      return fail("RecLen " + std::to_string(A->GetRecLen()) + " <> " + std::to_string(B->GetRecLen()));
    if (A->GetFlags() != B->GetFlags())
      return fail("flags " + std::to_string(A->GetFlags()) + " <> " + std::to_string(B->GetFlags()));
    if (A->GetOptions() != B->GetOptions()) return fail("options");
    if (!SameDouble(A->GetCreateTime(), B->GetCreateTime())) return fail("create time");
    if (!SameDouble(A->GetChangeTime(), B->GetChangeTime())) return fail("change time");
    // Has to precede the field comparison, since FieldDiff applies one class's property list to
    // both objects.
    if (A->ClassType() != B->ClassType()) return fail("class " + A->ClassName() + " <> " + B->ClassName());
    if (A->GetObjDesc() && FieldBytes(A) != FieldBytes(B)) return fail(FieldDiff(A, B));
    if (A->GetChildType() != B->GetChildType()) return fail("child type");
    const std::string da = DataBytes(A), db = DataBytes(B);
    if (da != db) return fail("data (" + std::to_string(da.size()) + " <> " + std::to_string(db.size()) + " bytes)");
  }
  // Unsaved children are removed before counting and pairing, so a run status on one side neither
  // changes the count nor shifts the index shown in Diff.
  const std::vector<TVXObj*> ca = SavedChildren(A), cb = SavedChildren(B);
  if (ca.size() != cb.size())
    return fail("children " + std::to_string(ca.size()) + " <> " + std::to_string(cb.size()));
  for (std::size_t i = 0; i < ca.size(); ++i) {
    const std::string here = Where + "/" + VXRecTyp::VXRecIDToStrStrip(ca[i]->GetRecID()) + "[" + std::to_string(i) + "]";
    // The nested call has already filled Diff with the deeper path, so it is passed up unchanged.
    if (!SameObj(ca[i], cb[i], here, Diff)) return false;
  }
  return true;
}

}  // namespace

bool SameTree(TVXObj* A, TVXObj* B, std::string& Diff) {
  Diff.clear();
  return SameObj(A, B, "", Diff);
}

// ---------------------------------------------------------------------------------------
// The demo data set

namespace {

// Tenths of a day from 2026-01-01 09:36 (day 46023.4). The ASC form keeps six significant
// digits of a float, so the demo's times and values are chosen to survive it exactly; an
// integer divided by 10 is the double the text "46023.5" reads as.
double DemoTime(int Tenths) { return double(460234 + Tenths) / 10.0; }

// A packed file date-time: 2026-01-05 14:30:00 plus Minutes.
int32_t PackedDateTime(int Minutes) {
  // Minutes = 90 gives (30 + 90) / 60 = 2 hours and no minutes left, so 16:00. The hour wraps at
  // 24 while the day stays fixed: 570 gives 00:00 of the same 5 January.
  const int hour = (14 + (30 + Minutes) / 60) % 24, minute = (30 + Minutes) % 60;
  // The DOS layout: years since 1980 from bit 25, month from 21, day from 16, hour from 11, minute
  // from 5. The low five bits, the seconds, stay zero.
  return static_cast<int32_t>(uint32_t(2026 - 1980) << 25 | 1u << 21 | 5u << 16 | uint32_t(hour) << 11 |
                              uint32_t(minute) << 5);
}

// Stamps everything below X, parents before their children, but not X itself. The counter is
// shared through the recursion, so an object's times depend on its place in the whole tree.
void StampTimes(TVXObj* X, int& Counter) {
  for (TVXObj* c : X->GetChildList()) {
    // The remainder keeps the times in a narrow range: counter 0 gives 46023.4 and 46023.7,
    // counter 7 gives 46024.1 and 46024.4, counter 8 starts over. The change time is thus three
    // tenths of a day after creation.
    c->SetCreateTime(DemoTime(Counter % 8));
    c->SetChangeTime(DemoTime(Counter % 8 + 3));
    ++Counter;
    StampTimes(c, Counter);
  }
}

// Detector signal in microvolt: a baseline with a slow drift and Gaussian peaks.
std::vector<int32_t> ChromSignal(int Points, int Seed) {
  std::vector<int32_t> y(static_cast<std::size_t>(Points));
  // Each row is a peak's centre and width (standard deviation), both as fractions of the run, and
  // its height.
  const double peaks[][3] = {{0.18, 0.010, 52000}, {0.41, 0.014, 87000}, {0.47, 0.012, 31000}, {0.73, 0.020, 64000}};
  for (int i = 0; i < Points; ++i) {
    // Runs from 0 at the first point to 1 at the last. A single point would divide by zero, so it
    // gets 0.
    const double t = Points > 1 ? double(i) / (Points - 1) : 0;
    double v = 1200 + 800 * t;
    // Seed raises every peak by a tenth of its height: with Seed 1 the first goes from 52000 to
    // 57200.
    for (const auto& p : peaks) v += p[2] * (1 + 0.1 * Seed) * std::exp(-0.5 * std::pow((t - p[0]) / p[1], 2));
    // The remainder is 0 to 60, so the noise stays within -30 to 30. Point 0 with Seed 0 gets -30
    // and comes out as 1170, the peaks being negligible there.
    v += ((i * 7919 + Seed * 104729) % 61) - 30;  // a deterministic noise
    y[static_cast<std::size_t>(i)] = static_cast<int32_t>(std::lround(v));
  }
  return y;
}

}  // namespace

void BuildDemoTree(TVXObj* File, const TDemoSize& Size) {
  TChangeLock lock(File);
  BuildDemoMethod(File, Size);
  BuildDemoSequence(File, Size);
  int counter = 0;
  StampTimes(File, counter);
  lock.Unlock();
}

void BuildDemoMethod(TVXObj* File, const TDemoSize& Size) {
  TChangeLock lock(File);
  // The builders use their cast results unchecked, so File must be an object whose Add makes the
  // lab classes for these IDs, such as a TLabFile.
  auto* method = dynamic_cast<TLabMethod*>(File->Add(METRecID));
  method->SetMethodName("Gradient A");
  method->FFlowRate = 1.0f;
  method->FTemperature = 30.0;
  method->FDetector = dtUV;
  method->FChannels = TChannels{chA, chC};
  method->FRunTime = 1800;
  method->FNote = "Reversed phase, C18 150 x 4.6 mm\r\nA: water + 0.1% formic acid\r\nB: acetonitrile";
  // Steps in the order a user might type them; the method keeps them sorted by time.
  for (int i = 0; i < Size.Steps; ++i) {
    // Five steps give k = 0, 3, 1, 4, 2. Each value comes up once only while Steps is not a
    // multiple of 3; six would give 0, 3, 0, 3, 0, 3.
    const int k = (i * 3) % (Size.Steps > 0 ? Size.Steps : 1);
    auto* step = dynamic_cast<TMethodStep*>(method->Add(STPRecID));
    step->FStepTime = 2.5 * k;
    step->FPercentB = 5.0f + 15.0f * float(k);
    step->FFlow = 1.0f;
    step->FCurve = static_cast<int16_t>(k % 3 == 0 ? 0 : k % 3 == 1 ? 1 : -1);
    // Comes after FStepTime is set, because the sort string is made from it.
    method->PlaceChildBySortStr(step);
  }
  int counter = 0;
  // Counts from zero over the whole file, so objects that were in File before the call get new
  // times too.
  StampTimes(File, counter);
  lock.Unlock();
}

void BuildDemoSequence(TVXObj* File, const TDemoSize& Size) {
  TChangeLock lock(File);

  auto* seq = dynamic_cast<TLabSequence*>(File->Add(SEQRecID));
  seq->SetSequenceName("Run 2026-01");
  seq->FOperator = "J. Novak";
  seq->FInjectionsPerVial = 2;
  seq->FStatus = ssRunning;
  static const char* const names[] = {"Blank", "Standard 1", "Standard 2", "Calibration", "Sample A", "Sample B"};
  static const TSampleKind kinds[] = {skBlank, skStandard, skStandard, skCalibration, skUnknown, skUnknown};
  for (int i = 0; i < Size.Samples; ++i) {
    auto* smp = dynamic_cast<TSample*>(seq->Add(SMPRecID));
    // Names and kinds are parallel tables indexed by k. From the seventh sample on only the kind
    // repeats: i = 6 is "Sample 7" with kind skBlank.
    const int k = i % 6;
    smp->SetSampleName(i < 6 ? std::string(names[k]) : "Sample " + std::to_string(i + 1));
    smp->SetVial(i + 1);
    smp->SetInjVolume(10000.0 + 5000.0 * (i % 3));  // nl
    smp->SetKind(kinds[k]);
    smp->FMethodFile = "GradientA.MET";
    smp->SetAcquired(PackedDateTime(i * 30));
    // Samples 3, 9 and so on get 2.5; the others keep the 1 set by DoOnCreate.
    if (k == 3) smp->SetDilution(2.5L);
    smp->SetAmount(System::Currency::FromScaled(125000 + 2500 * i));  // 12.5 + 0.25 i
    if (i < Size.ChromSamples) {
      auto* chr = dynamic_cast<TChromatogram*>(smp->Add(CHRRecID));
      chr->FPoints = Size.ChromPoints;
      chr->FInterval = 0.5f;
      chr->FDetector = dtUV;
      const std::vector<int32_t> y = ChromSignal(Size.ChromPoints, i);
      // Writes the points as raw 4-byte integers in the machine's byte order, 2400 bytes for 600
      // points. FPoints above has to match the number written.
      if (!y.empty()) chr->GetData()->WriteBuffer(y.data(), static_cast<int32_t>(y.size() * sizeof(int32_t)));
    }
  }
  // A sequence being run carries a status that never reaches the file.
  auto* run = dynamic_cast<TRunStatus*>(seq->Add(RUNRecID));
  run->FProgress = 50;

  int counter = 0;
  StampTimes(File, counter);
  lock.Unlock();
}

std::vector<std::vector<std::string>> SampleReportTable(TVXObj* Sequence) {
  std::vector<std::vector<std::string>> Table(1, std::vector<std::string>{"SequenceName", "Operator"});
  std::vector<TSample*> Samples;
  for (TVXObj* C : Sequence->GetChildList())
    if (auto* S = dynamic_cast<TSample*>(C)) Samples.push_back(S);
  // The field columns come from the first sample's description, so a sequence without samples
  // gives a single row with only the two sequence columns.
  if (Samples.empty()) return Table;
  VXObjDes::TVXObjDesc* Desc = Samples.front()->GetObjDesc();
  for (int F = 0; F < Desc->GetFieldCount(); ++F) Table[0].push_back(Desc->GetField(F)->GetName());
  // Grouped by kind, the kinds in the order they first appear.
  std::vector<TSampleKind> Kinds;
  // For the default demo samples this gives skBlank, skStandard, skCalibration, skUnknown.
  for (TSample* S : Samples)
    if (std::find(Kinds.begin(), Kinds.end(), S->GetKind()) == Kinds.end()) Kinds.push_back(S->GetKind());
  auto* Seq = dynamic_cast<TLabSequence*>(Sequence);
  // One pass over all samples per kind, which keeps sequence order inside each group without a
  // sort.
  for (TSampleKind K : Kinds)
    for (TSample* S : Samples) {
      if (S->GetKind() != K) continue;
      // When Sequence is not a TLabSequence the operator is left empty, and the columns still line
      // up with the header row.
      std::vector<std::string> Row{Sequence->GetRecName(), Seq ? Seq->FOperator : std::string()};
      for (int F = 0; F < Desc->GetFieldCount(); ++F)
        Row.push_back(S->GetFieldUsrValue(Desc->GetField(F)->GetVXIndex()));
      Table.push_back(std::move(Row));
    }
  return Table;
}

std::string LabReportDir(const std::string& DataSetDir) {
  // The delimiter is added only where it is missing, so a directory given with or without one
  // leads to the same result.
  return FileSys::IncludeTrailingPathDelimiter(DataSetDir) + "RepFrm";
}

}  // namespace vexa::Lab
