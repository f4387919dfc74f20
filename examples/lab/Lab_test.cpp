/*
 * Exercises the lab's record classes: their fields and flags, saving and loading in binary and
 * text form, sorting, reloading, paths to open files, browse windows and the sample report.
 * Typically a test builds a tree with Add, sets values through the typed classes, saves into a
 * temporary directory, loads into a second file and compares the two. The binary layout is held
 * fixed by expected bytes put together by hand, with fixed times in place of the clock's. The
 * keeper and UserMode are shared beyond a single test, so tests that change them put them back at
 * their end.
 */
#include "examples/lab/Lab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexalib/objects/VXObjASC.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/ui/VXStringGrid.h"

namespace {

using namespace vexa;
using namespace vexa::Lab;
using namespace vexa::VXObju;
using System::TOwned;
using TestTemp::TTempDir;

using vexa::TestTemp::ReadAll;

using vexa::TestTemp::WriteAll;

// Little-endian bytes written by hand.
struct TBytes {
  // Each writer appends here and returns the object, so a chained line reads in the order of the
  // bytes in the file.
  std::string B;
  TBytes& U8(uint8_t v) {
    B += char(v);
    return *this;
  }
  // The value goes through an unsigned type before the shift, so a negative number gives its two's
  // complement bytes: -3 becomes FD FF.
  TBytes& I16(int16_t v) { return U8(uint8_t(uint16_t(v))).U8(uint8_t(uint16_t(v) >> 8)); }
  TBytes& I32(int32_t v) {
    for (int k = 0; k < 4; ++k) U8(uint8_t(uint32_t(v) >> (8 * k)));
    return *this;
  }
  TBytes& I64(int64_t v) {
    for (int k = 0; k < 8; ++k) U8(uint8_t(uint64_t(v) >> (8 * k)));
    return *this;
  }
  TBytes& F32(float v) {
    uint32_t u;
    // The bits are copied, not converted: 1.5f is 0x3FC00000 and is written as 00 00 C0 3F.
    std::memcpy(&u, &v, 4);
    return I32(int32_t(u));
  }
  TBytes& F64(double v) {
    int64_t u;
    std::memcpy(&u, &v, 8);
    return I64(u);
  }
  TBytes& Raw(const std::string& s) {
    B += s;
    return *this;
  }
  // string[20]: a length byte, the characters, zeros up to 21 bytes.
  TBytes& Short20(const std::string& s) {
    // Takes at most 20 characters. "M1" gives the byte 2, the two characters and 18 zeros, 21
    // bytes in all.
    U8(uint8_t(s.size())).Raw(s);
    B.append(20 - s.size(), '\0');
    return *this;
  }
  TBytes& Long(const std::string& s) { return I32(int32_t(s.size())).Raw(s); }
  // The header takes 40 bytes: three 4-byte numbers, two 8-byte times, three more 4-byte numbers.
  // FieldsLen counts the header and the field area with its string characters. RecLen counts a
  // long string as its 4 length bytes only, and DataLen is the size of the children or data that
  // follow.
  TBytes& Header(TVXRecID ID, int32_t RecLen, uint32_t Flags, int32_t DataLen, int32_t FieldsLen) {
    return I32(ID).I32(RecLen).I32(int32_t(Flags)).F64(CT).F64(MT).I32(DataLen).I32(FieldsLen).I32(0);
  }
  static constexpr double CT = 46010.25;
  static constexpr double MT = 46011.5;
};

// Stamps everything below X but not X itself. A child added after the call keeps its own times, so
// the tree has to be complete first.
void StampAll(TVXObj* X) {
  for (TVXObj* c : X->GetChildList()) {
    c->SetCreateTime(TBytes::CT);
    c->SetChangeTime(TBytes::MT);
    StampAll(c);
  }
}

class LabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // File is made by its member initialiser, so it already exists when the classes are registered
    // here.
    RegisterLabClasses();
    VXObjASC::InstallAscForm();
  }
  TTempDir Dir{"lab"};
  // Declared after Dir and therefore destroyed before it, so the file object is gone when the
  // directory object goes.
  TOwned<TLabFile> File{NewLabFile()};
};

TEST_F(LabTest, EachKindHasItsRecordLengthFieldsAndClassFlags) {
  auto* seq = File->Add(SEQRecID);
  auto* smp = seq->Add(SMPRecID);
  auto* met = File->Add(METRecID);
  // RecLen is the 40-byte header plus the fields with long strings empty. For a sample that is 40
  // + 21 + 4 + 8 + 1 + 4 + 4 + 10 + 8 = 100. A new field in a class changes both its length and
  // its list of names here.
  struct TCase {
    TVXObj* Obj;
    int32_t RecLen;
    std::vector<std::string> Fields;
    uint32_t Flags;
    const char* Caption;
  } cases[] = {
      {met, 83, {"MethodName", "FlowRate", "Temperature", "Detector", "Channels", "RunTime", "Note"},
       ofSaveable | ofHasRecName | ofHasChildren | ofSorted | ofBrowsable | ofUserVisible | ofEditable, "Method"},
      {met->Add(STPRecID), 58, {"StepTime", "PercentB", "Flow", "Curve"}, ofBrowsable | ofUserVisible | ofEditable,
       "Step"},
      {seq, 67, {"SequenceName", "Operator", "InjectionsPerVial", "Status"},
       ofSaveable | ofHasRecName | ofHasChildren | ofBrowsable | ofUserVisible | ofEditable, "Sequence"},
      {smp, 100, {"SampleName", "Vial", "InjVolume", "Kind", "MethodFile", "Acquired", "Dilution", "Amount"},
       ofHasRecName | ofHasChildren | ofBrowsable | ofUserVisible | ofEditable, "Sample"},
      {smp->Add(CHRRecID), 49, {"Points", "Interval", "Detector"}, ofHasChildren | ofDataChild | ofBrowsable,
       "Chromatogram"},
      {seq->Add(RUNRecID), 44, {"Progress"}, ofNotSaved, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Obj->GetRecIDStr());
    EXPECT_EQ(c.Obj->GetMinRecLen(), c.RecLen);
    EXPECT_EQ(c.Obj->GetRecLen(), c.RecLen);
    std::vector<std::string> names;
    for (int i = 0; i < c.Obj->GetFieldCount(); ++i) names.push_back(c.Obj->GetObjDesc()->GetField(i)->GetName());
    EXPECT_EQ(names, c.Fields);
    // The table holds the flags of the class; ofNew is added because the objects were just made
    // and not loaded.
    EXPECT_EQ(c.Obj->GetFlags(), c.Flags | ofNew);
    if (c.Caption) {
      EXPECT_EQ(c.Obj->GetClassCaption(), c.Caption);
    }
  }
  // Any other record ID: a plain object of that ID.
  TVXObj* other = File->Add(VXRecTyp::StrToVXRecID("XYZ"));
  EXPECT_EQ(other->ClassType(), TVXObj::StaticClass());
  EXPECT_EQ(other->GetRecIDStr().substr(0, 3), "XYZ");
}

TEST_F(LabTest, FieldDescriptorsGiveUserValues) {
  auto* smp = dynamic_cast<TSample*>(File->Add(SEQRecID)->Add(SMPRecID));
  smp->SetInjVolume(12345);
  smp->SetKind(skCalibration);
  auto* met = dynamic_cast<TLabMethod*>(File->Add(METRecID));
  met->FDetector = dtFluorescence;
  // Field indexes follow the declared order, so 2 is InjVolume and 3 is Kind in a sample, while 3
  // is Detector in a method. Here 12345 / 1000 = 12.345, which one decimal shows as 12.3.
  EXPECT_EQ(smp->GetFieldUsrValue(2), "12.3");  // nanolitres shown in microlitres, one decimal
  EXPECT_EQ(smp->GetFieldUsrValue(3), "Calibration");
  EXPECT_EQ(met->GetFieldUsrValue(3), "Fluorescence");
  VXObjDes::TVXObjFldDesc* file = smp->GetObjDesc()->GetField(4);
  EXPECT_TRUE(file->GetIsFileName());
  EXPECT_EQ(file->GetDefDir(), "Methods");
  EXPECT_EQ(file->GetDefExt(), ".MET");
  EXPECT_TRUE(smp->GetObjDesc()->GetField(5)->GetIsFileDateTime());
  EXPECT_TRUE(met->GetObjDesc()->GetField(6)->GetIsMemo());
}

TEST_F(LabTest, NewSampleHasDilutionOneAndEverythingElseEmpty) {
  auto* smp = dynamic_cast<TSample*>(File->Add(SEQRecID)->Add(SMPRecID));
  // The reload test relies on this default as well: its samples are stored without setting
  // Dilution and must come back with 1.
  EXPECT_EQ(smp->GetDilution(), 1.0L);
  EXPECT_EQ(smp->GetSampleName(), "");
  EXPECT_EQ(smp->GetVial(), 0);
  EXPECT_EQ(smp->GetInjVolume(), 0.0);
  EXPECT_EQ(smp->GetKind(), skUnknown);
  EXPECT_EQ(smp->FMethodFile, "");
  EXPECT_EQ(smp->GetAcquired(), 0);
  EXPECT_EQ(smp->GetAmount().Value(), 0);
}

TEST_F(LabTest, StepSortTextIsThousandthsOfAMinuteInTenDigits) {
  auto* step = dynamic_cast<TMethodStep*>(File->Add(METRecID)->Add(STPRecID));
  const struct {
    double Time;
    const char* Text;
  } cases[] = {{0, "0000000000"}, {2.5, "0000002500"}, {12.3456, "0000012346"}, {1234.5678, "0001234568"}};
  // Zero padding makes text order agree with time order: unpadded, "10000" would sort before
  // "2500". The text is rounded, 12.3456 * 1000 = 12345.6 giving 12346, while GetSortNum returns
  // the time unrounded.
  for (const auto& c : cases) {
    step->FStepTime = c.Time;
    EXPECT_EQ(step->GetSortStr(), c.Text) << c.Time;
    EXPECT_EQ(step->GetSortNum(), c.Time);
  }
}

// MET "M1" with one step, then SEQ "S" with sample "X1" (a chromatogram with two points) and
// a run status, which is not saved.
TEST_F(LabTest, SavedFileMatchesTheRecordLayoutByteForByte) {
  auto* met = dynamic_cast<TLabMethod*>(File->Add(METRecID));
  met->SetMethodName("M1");
  met->FFlowRate = 1.5f;
  met->FTemperature = 35.25;
  met->FDetector = dtRI;
  // Written as one byte with a bit for each channel in the set: bits 1 and 3 give 0x02 + 0x08 =
  // 0x0A.
  met->FChannels = TChannels{chB, chD};
  met->FRunTime = 600;
  met->FNote = "ab";
  auto* stp = dynamic_cast<TMethodStep*>(met->Add(STPRecID));
  stp->FStepTime = 2.5;
  stp->FPercentB = 40;
  stp->FFlow = 1.25f;
  stp->FCurve = -3;
  auto* seq = dynamic_cast<TLabSequence*>(File->Add(SEQRecID));
  seq->SetSequenceName("S");
  seq->FOperator = "Op";
  seq->FInjectionsPerVial = 3;
  seq->FStatus = ssDone;
  auto* smp = dynamic_cast<TSample*>(seq->Add(SMPRecID));
  smp->SetSampleName("X1");
  smp->SetVial(7);
  smp->SetInjVolume(12500);
  smp->SetKind(skStandard);
  smp->FMethodFile = "M1.MET";
  smp->SetAcquired(0x12345678);
  smp->SetDilution(2);
  // FromScaled takes ten-thousandths, so the amount is 1.2345 and the file holds the integer
  // 12345.
  smp->SetAmount(System::Currency::FromScaled(12345));
  auto* chr = dynamic_cast<TChromatogram*>(smp->Add(CHRRecID));
  chr->FPoints = 2;
  chr->FInterval = 0.25f;
  chr->FDetector = dtFluorescence;
  // Two points of four bytes each, matching FPoints. The length is passed because the data
  // contains zero bytes.
  chr->GetData()->WriteBuffer("\x01\x00\x00\x00\xff\xff\xff\xff", 8);
  dynamic_cast<TRunStatus*>(seq->Add(RUNRecID))->FProgress = 99;
  // Stamping comes last, when the tree is complete, so the saved headers hold the two constants
  // that Header writes.
  StampAll(File.get());

  // The flags are spelled out again instead of being read from the objects, so a changed class
  // flag shows up as a difference in the bytes. ofNew is part of what is saved.
  const uint32_t fMet = ofSaveable | ofHasRecName | ofHasChildren | ofSorted | ofBrowsable | ofUserVisible | ofEditable | ofNew;
  const uint32_t fStp = ofBrowsable | ofUserVisible | ofEditable | ofNew;
  const uint32_t fSeq = ofSaveable | ofHasRecName | ofHasChildren | ofBrowsable | ofUserVisible | ofEditable | ofNew;
  const uint32_t fSmp = ofHasRecName | ofHasChildren | ofBrowsable | ofUserVisible | ofEditable | ofNew;
  const uint32_t fChr = ofHasChildren | ofDataChild | ofBrowsable | ofNew;
  // Field areas: MET 21+4+8+1+1+4+(4+2) = 45; STP 18; SEQ 21+(4+2)+1+1 = 29;
  // SMP 21+4+8+1+(4+6)+4+10+8 = 66; CHR 9.
  TBytes t;
  // FieldsLen is 40 + 45 = 85, and RecLen is 83 because it leaves out the two characters of the
  // note. DataLen 58 is the step that follows.
  t.Header(METRecID, 83, fMet, 58, 85).Short20("M1").F32(1.5f).F64(35.25).U8(dtRI).U8(0x0A).I32(600).Long("ab");
  t.Header(STPRecID, 58, fStp, 0, 58).F64(2.5).F32(40).F32(1.25f).I16(-3);
  // The data length covers the whole sample, 106 bytes of header and fields plus the 57 bytes of
  // its chromatogram. The run status is flagged ofNotSaved and adds nothing.
  t.Header(SEQRecID, 67, fSeq, 106 + 57, 69).Short20("S").Long("Op").U8(3).U8(ssDone);
  // FieldsLen is 40 + 66 = 106, six more than RecLen for the characters of "M1.MET". DataLen 57 is
  // the chromatogram's 49 bytes and its 8 bytes of data.
  t.Header(SMPRecID, 100, fSmp, 57, 106).Short20("X1").I32(7).F64(12500).U8(skStandard).Long("M1.MET").I32(0x12345678);
  // The mantissa comes first, with its explicit integer bit set for 1.0, then sign and exponent:
  // 0x4000 is the bias 16383 plus 1, so the value is 1.0 * 2.
  t.I64(int64_t(0x8000000000000000ull)).I16(0x4000);  // 2 as an 80-bit extended
  t.I64(12345);                                       // 1.2345 as currency
  t.Header(CHRRecID, 49, fChr, 8, 49).I32(2).F32(0.25f).U8(dtFluorescence).Raw(std::string("\x01\x00\x00\x00\xff\xff\xff\xff", 8));

  const std::string path = Dir.File("hand.VXF");
  VXObjFile::SaveToFile(File.get(), path);
  const std::string written = ReadAll(path);
  // The expected size is 85 + 58 + 69 + 106 + 57 = 375. Asserting it first reports a wrong length
  // as two numbers before the contents are compared.
  ASSERT_EQ(written.size(), t.B.size());
  EXPECT_EQ(written, t.B);

  // The hand-built bytes read back as the same tree, less the run status.
  const std::string hand = Dir.File("byhand.VXF");
  // Loading these bytes tests the reader apart from the writer; a mistake shared by both would go
  // unnoticed in a plain round trip.
  WriteAll(hand, t.B);
  TOwned<TLabFile> loaded(NewLabFile());
  VXObjFile::LoadFromFile(loaded.get(), hand);
  std::string diff;
  // File still holds the run status and the loaded tree does not, so the comparison has to pass
  // over children that are not saved.
  EXPECT_TRUE(SameTree(File.get(), loaded.get(), diff)) << diff;
  ASSERT_EQ(loaded->GetChildCount(), 2);
  EXPECT_EQ(loaded->GetChild(1)->GetChildCount(), 1);  // no RUN
  EXPECT_EQ(dynamic_cast<TSample*>(loaded->GetChild(1)->GetChild(0))->GetDilution(), 2.0L);
}

TEST_F(LabTest, DemoTreeRoundTripsThroughVxfAndAsc) {
  BuildDemoTree(File.get());
  for (const char* name : {"demo.VXF", "demo.ASC"}) {
    SCOPED_TRACE(name);
    const std::string path = Dir.File(name);
    // The extension in the name chooses the form, binary for VXF and text for ASC. The text form
    // is available because SetUp installs it.
    VXObjFile::SaveToFile(File.get(), path);
    TOwned<TLabFile> loaded(NewLabFile());
    VXObjFile::LoadFromFile(loaded.get(), path);
    std::string diff;
    EXPECT_TRUE(SameTree(File.get(), loaded.get(), diff)) << diff;
    // The comparison sees a change in a field, in data and in the children.
    auto* smp = dynamic_cast<TSample*>(loaded->GetChild(1)->GetChild(1));
    smp->SetVial(99);
    EXPECT_FALSE(SameTree(File.get(), loaded.get(), diff));
    EXPECT_EQ(diff, "/SEQ[1]/SMP[1]: field Vial: 2 <> 99");
    // The vial is put back so that the next comparison gets past the field and reports the data.
    // In the message the first tree's value stands on the left.
    smp->SetVial(2);
    smp->GetChild(0)->GetData()->SetSize(10);
    EXPECT_FALSE(SameTree(File.get(), loaded.get(), diff));
    EXPECT_EQ(diff, "/SEQ[1]/SMP[1]/CHR[0]: data (2400 <> 10 bytes)");
    // The shortened data is still there, yet the message names the method: the comparison goes in
    // tree order and reports the first difference, and MET[0] comes before SEQ[1].
    loaded->GetChild(0)->GetChild(0)->Free();
    EXPECT_FALSE(SameTree(File.get(), loaded.get(), diff));
    EXPECT_EQ(diff, "/MET[0]: children 5 <> 4");
  }
}

TEST_F(LabTest, MemoNoteWithLinesThatLookStructuralSurvivesAsc) {
  const char* notes[] = {"end", "first\r\nend", "a\r\n  STP begin\r\nend\r\nb", "x\r\n\r\ny", "Data begin\r\n00FF\r\nend"};
  for (const char* note : notes) {
    SCOPED_TRACE(note);
    TOwned<TLabFile> file(NewLabFile());
    auto* met = dynamic_cast<TLabMethod*>(file->Add(METRecID));
    met->SetMethodName("M");
    met->FNote = note;
    // The step and the sequence come after the note in the file. A note line taken for structure
    // would end the method early or add an object, and the counts below would no longer be 2 and
    // 1.
    dynamic_cast<TMethodStep*>(met->Add(STPRecID))->FStepTime = 1;
    file->Add(SEQRecID);
    VXObjFile::SaveToFile(file.get(), Dir.File("memo.ASC"));
    TOwned<TLabFile> loaded(NewLabFile());
    VXObjFile::LoadFromFile(loaded.get(), Dir.File("memo.ASC"));
    ASSERT_EQ(loaded->GetChildCount(), 2);
    EXPECT_EQ(dynamic_cast<TLabMethod*>(loaded->GetChild(0))->FNote, note);
    EXPECT_EQ(loaded->GetChild(0)->GetChildCount(), 1);
  }
}

TEST_F(LabTest, StepsLoadSortedByTimeWhateverTheirOrderInTheFile) {
  auto* met = File->Add(METRecID);
  // A new step goes where an empty sort text goes (first), and its time is set afterwards;
  // PercentB tells the steps apart (two steps at 5 minutes).
  const double times[] = {2.5, 5.0, 10.0, 7.5, 5.0};
  for (int i = 0; i < 5; ++i) {
    auto* step = dynamic_cast<TMethodStep*>(met->Add(STPRecID));
    // Setting the field directly does not move the step among its siblings, so the tree keeps the
    // order in which steps were inserted.
    step->FStepTime = times[i];
    step->FPercentB = float(i);
  }
  auto order = [](TVXObj* M) {
    std::vector<std::pair<double, float>> out;
    for (TVXObj* s : M->GetChildList()) {
      auto* step = dynamic_cast<TMethodStep*>(s);
      out.emplace_back(step->FStepTime, step->FPercentB);
    }
    return out;
  };
  using TOrder = std::vector<std::pair<double, float>>;
  // Each new step went in first, so the tree is the times array reversed. This is asserted because
  // a tree already in order would prove nothing about sorting on load.
  ASSERT_EQ(order(met), (TOrder{{5, 4}, {7.5, 3}, {10, 2}, {5, 1}, {2.5, 0}}));  // written out of order
  for (const char* name : {"steps.MET", "steps.ASC"}) {
    SCOPED_TRACE(name);
    VXObjFile::SaveToFile(File.get(), Dir.File(name));
    TOwned<TLabFile> loaded(NewLabFile());
    VXObjFile::LoadFromFile(loaded.get(), Dir.File(name));
    // Sorted by time; the two at 5 minutes in their file order.
    EXPECT_EQ(order(loaded->GetChild(0)), (TOrder{{2.5, 0}, {5, 4}, {5, 1}, {7.5, 3}, {10, 2}}));
  }
}

TEST_F(LabTest, UnknownKindLoadsAsPlainObjectWithItsChildren) {
  // XYZ (no fields) holding a step; its field area of 3 bytes is skipped.
  TBytes t;
  // The field area is the 3 bytes by which FieldsLen 43 exceeds the 40-byte header, and DataLen 58
  // is the step. A reader that did not skip those bytes would start the step's header at the wrong
  // place.
  t.Header(VXRecTyp::StrToVXRecID("XYZ"), 40, ofHasChildren, 58, 43).Raw("abc");
  t.Header(STPRecID, 58, ofBrowsable, 0, 58).F64(7.5).F32(1).F32(2).I16(3);
  WriteAll(Dir.File("other.VXF"), t.B);
  VXObjFile::LoadFromFile(File.get(), Dir.File("other.VXF"));
  ASSERT_EQ(File->GetChildCount(), 1);
  TVXObj* x = File->GetChild(0);
  EXPECT_EQ(x->ClassType(), TVXObj::StaticClass());
  ASSERT_EQ(x->GetChildCount(), 1);
  EXPECT_EQ(dynamic_cast<TMethodStep*>(x->GetChild(0))->FStepTime, 7.5);
  EXPECT_EQ(dynamic_cast<TMethodStep*>(x->GetChild(0))->FCurve, 3);
}

// Reload works on the direct children of a file: a sequence in a sequence file, samples
// kept in a sample file.
TEST_F(LabTest, ReloadRevertsASequenceAndSamplesToTheirStoredVersions) {
  BuildDemoSequence(File.get());
  VXObjFile::SaveToFile(File.get(), Dir.File("run.SEQ"));
  auto* seq = dynamic_cast<TLabSequence*>(File->GetChild(0));
  seq->FOperator = "someone else";
  // This leaves both a changed field and a missing child for the reload to undo.
  seq->GetChild(0)->Free();
  seq->SetModified(true);
  VXObjFile::Reload(seq);  // by its unique name
  EXPECT_EQ(seq->FOperator, "J. Novak");
  // The count is the six samples alone, because the demo's run status is not saved and so does not
  // come back. The name below shows that the freed first sample has returned.
  EXPECT_EQ(seq->GetChildCount(), 6);
  EXPECT_EQ(seq->GetChild(0)->GetRecName(), "Blank");

  // Two samples named alike: each is its own stored version, found by position.
  TOwned<TLabFile> samples(NewLabFile());
  for (int vial : {1, 2}) {
    auto* smp = dynamic_cast<TSample*>(samples->Add(SMPRecID));
    smp->SetSampleName("Same");
    smp->SetVial(vial);
  }
  VXObjFile::SaveToFile(samples.get(), Dir.File("two.SMP"));
  auto* second = dynamic_cast<TSample*>(samples->GetChild(1));
  second->SetVial(42);
  second->SetDilution(3);
  VXObjFile::Reload(second);
  // A lookup by name alone would find the first sample called "Same" and give vial 1.
  EXPECT_EQ(second->GetVial(), 2);
  EXPECT_EQ(second->GetDilution(), 1.0L);
  EXPECT_EQ(samples->GetFileName(), Dir.File("two.SMP"));
}

// Checks files in and out of the keeper around a test.
struct TKept {
  // Obj is held but not owned, so the file has to outlive this object, whose destructor still
  // passes it to the keeper.
  explicit TKept(TVXObj* AObj) : Obj(AObj) { VXFKeeper()->CheckIn(Obj); }
  ~TKept() { VXFKeeper()->CheckOut(Obj); }
  TVXObj* Obj;
};

TEST_F(LabTest, SlashPathsNameOpenFilesByBaseName) {
  TOwned<TLabFile> run(NewLabFile());
  BuildDemoSequence(run.get());
  run->SetFileName(Dir.File("run1.SEQ"));
  BuildDemoMethod(File.get());
  // The dot in the directory name checks that the base name comes from the last part of the path
  // only: GradientA, not Methods.
  File->SetFileName(Dir.File("Methods.x/GradientA.MET"));
  // Declared after run, so both files are checked out before run is freed; File belongs to the
  // fixture and lives longer.
  TKept k1(File.get()), k2(run.get());

  TVXObj* seq = run->GetChild(0);
  // An empty name after the colon finds an object of that kind, and case does not matter in the
  // file's name. A null Want covers an open file without such an object, a file that is not open,
  // and a bare slash.
  const struct {
    const char* Path;
    TVXObj* Want;
  } cases[] = {
      {"/run1/SEQ:", seq},
      {"/RUN1/SMP:Sample A", seq->GetChild(4)},
      {"/run1", run.get()},
      {"/GradientA/MET:Gradient A", File->GetChild(0)},
      {"/GradientA/SEQ:", nullptr},
      {"/nosuch/SEQ:", nullptr},
      {"/", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    TVXObj* found = nullptr;
    // Asked from deep inside another file: the path goes to the top and then the keeper.
    const bool ok = File->GetChild(0)->GetChild(1)->FindByVXObjPath(c.Path, 0, found);
    EXPECT_EQ(ok, c.Want != nullptr);
    if (c.Want) {
      EXPECT_EQ(found, c.Want);
    }
  }
}

TEST_F(LabTest, DestroyedFileLeavesTheKeeper) {
  // The test compares with the count at its start, so files that were already in the keeper do not
  // disturb it.
  const int before = VXFKeeper()->Count();
  TLabFile* gone = NewLabFile();
  gone->SetFileName(Dir.File("gone.SEQ"));
  BuildDemoSequence(gone);
  VXFKeeper()->CheckIn(gone);
  ASSERT_EQ(VXFKeeper()->Count(), before + 1);
  // Freed while still checked in and without a CheckOut, so it is the file's destruction that must
  // take it out of the keeper. Otherwise the path lookup below would reach a freed object.
  gone->Free();
  EXPECT_EQ(VXFKeeper()->Count(), before);
  TVXObj* found = nullptr;
  EXPECT_FALSE(File->FindByVXObjPath("/gone/SEQ:", 0, found));
}

TEST_F(LabTest, CloneCarriesTheFileName) {
  File->SetFileName(Dir.File("x.VXF"));
  TOwned<TVXObj> clone(File->Clone());
  // Clone is held through the base class here, so the class is checked to show that the copy is a
  // full TLabFile.
  EXPECT_EQ(clone->ClassType(), TLabFile::StaticClass());
  EXPECT_EQ(clone->GetFileName(), Dir.File("x.VXF"));
}

TEST_F(LabTest, RegisteredClassesAreFoundByName) {
  RegisterLabClasses();  // a second call changes nothing
  for (const char* name : {"TLabFile", "TLabMethod", "TMethodStep", "TLabSequence", "TSample", "TChromatogram",
                           "TRunStatus"})
    EXPECT_NE(Classes::GetClass(name), nullptr) << name;
  EXPECT_EQ(Classes::GetClass("TSample"), TSample::StaticClass());
}

}  // namespace

namespace {

using namespace vexa;
using namespace vexa::Lab;
using namespace vexa::VXObju;

// ---------------------------------------------------------------------------------------
// Browse windows

TEST(LabBrowse, BrowseOpensAWindowOfTheObjectsChildren) {
  System::TOwned<TLabFile> file(NewLabFile());
  BuildDemoSequence(file.get());
  file->SetFileName("run1.SEQ");
  TVXObj* seq = file->GetChild(0);
  struct {
    const char* What;
    VXRecTyp::TUserMode Mode;
    int Rows;  // data rows
  } cases[] = {
      {"user mode: the samples", VXRecTyp::umUser, 6},
      {"sysop mode: the samples and the run status", VXRecTyp::umSysop, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Set before Browse, because the mode decides both the rows and the text of the first column.
    UserMode = c.Mode;
    seq->Browse();
    ASSERT_FALSE(file->BrowseForms().empty());
    Forms::TForm* form = file->BrowseForms().back();
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Caption(), "run1.SEQ:Sequence");
    VXStringGrid::TVXStringGrid* grid = VXStringGrid::FindBrowseGrid(form);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Obj(), seq);
    // The extra row is the heading, which is why the first data row is read as row 1 below.
    EXPECT_EQ(grid->RowCount(), c.Rows + 1);
    EXPECT_EQ(grid->Cells(0, 1), c.Mode == VXRecTyp::umUser ? "Sample" : "SMP");
  }
  UserMode = VXRecTyp::umUser;
  // Closing a window forgets it; the file closes the others when it goes away.
  file->BrowseForms().front()->Free();
  // The loop opened two windows, one for each mode, and one of them was just freed. The other is
  // still open when the file is reset.
  EXPECT_EQ(file->BrowseForms().size(), 1u);
  file.reset();
}

TEST_F(LabTest, TheSampleReportTableGroupsTheSamplesByKind) {
  BuildDemoSequence(File.get());
  // Added at the end of the sequence, after the unknown samples, so it can stand second in the
  // table only if the rows are grouped by kind.
  auto* Late = dynamic_cast<TSample*>(File->GetChild(0)->Add(SMPRecID));
  Late->SetSampleName("Blank 2");
  Late->SetKind(skBlank);
  const auto Table = SampleReportTable(File->GetChild(0));
  // One heading row, the six demo samples and the one added here.
  ASSERT_EQ(Table.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(Table[0].begin(), Table[0].begin() + 4),
            (std::vector<std::string>{"SequenceName", "Operator", "SampleName", "Vial"}));
  std::vector<std::string> Names;
  for (size_t R = 1; R < Table.size(); ++R) {
    ASSERT_EQ(Table[R].size(), Table[0].size());
    // The sequence's own fields lead every row, so its name is repeated for each sample.
    EXPECT_EQ(Table[R][0], "Run 2026-01");
    Names.push_back(Table[R][2]);
  }
  // The blanks, the standards, the calibration, then the unknown samples.
  EXPECT_EQ(Names, (std::vector<std::string>{"Blank", "Blank 2", "Standard 1", "Standard 2", "Calibration", "Sample A",
                                             "Sample B"}));
  // Row 0 is the heading and rows 1 and 2 are the blanks, so row 3 is Standard 1; column 3 is its
  // vial.
  EXPECT_EQ(Table[3][3], "2");
}

}  // namespace
