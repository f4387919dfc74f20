/*
 * Tests the ASC text form by building small object trees, writing them to a string stream and
 * reading that text, or hand-made text, into a second tree. The object classes below supply the
 * record kinds the format treats differently: memo fields, data objects, sorted parents and plain
 * fields of several kinds. Saves and loads go through the VXF stream operations with soAsc set, so
 * the dispatch to the text form is exercised too. Many tests close the circle by writing the tree
 * they read and comparing it with the first text, which also covers flags and time stamps. Others
 * compare exact error texts, or check limits such as the 255-character line.
 */
#include "vexalib/objects/VXObjASC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXObjVXF.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"

namespace {

using namespace vexa;
using namespace vexa::VXObju;
using System::TOwned;
using VXObjVXF::TStreamOptions;
using VXRecTyp::StrToVXRecID;
using VXRecTyp::TVXFldDescs;
using VXRecTyp::TVXRecDesc;

// These IDs must be constexpr because TAscFile::CreateObj uses them as case labels. The texts in
// the tests use the record ID, not the constant's name, so a sample block opens with "ASM begin".
constexpr TVXRecID SMP = StrToVXRecID("ASM");
constexpr TVXRecID CHR = StrToVXRecID("ACR");
constexpr TVXRecID MET = StrToVXRecID("AMT");
constexpr TVXRecID STP = StrToVXRecID("AST");
constexpr TVXRecID VAL = StrToVXRecID("AVL");
constexpr TVXRecID VXF = VXRecTyp::VXFRecID;

// The value names matter here: an enumeration field is written as the name of its value and looked
// up by that name when read, so renaming one changes the file text.
VX_ENUM(TAscDet, adNone, adUV, adRI)

// Record IDs of their own, since a record ID has one class descriptor per process.
// Samples with a memo note and chromatogram children (data objects), methods whose steps
// are kept in sort order, and a class with plain fields of several kinds.
TVXRecID AscSampleChildren[] = {CHR};
// The index counts the fields in the order of DeclareProps, starting at 0 with SampleName, so d[1]
// is Note. Reordering the properties without moving this flag would make the wrong field a memo.
TVXFldDescs AscSampleFields = [] {
  TVXFldDescs d{};
  d[1].Flags = VXRecTyp::ffMemo;
  return d;
}();
// The descriptor holds plain pointers to the child list and field table above, so those must have
// static lifetime, and ChildRecIDCount must agree with the array. The child list names CHR alone,
// yet the nesting tests add samples to samples and expect that to work.
TVXRecDesc AscSampleDesc = [] {
  TVXRecDesc r;
  r.Caption = "Sample";
  r.ChildRecIDs = AscSampleChildren;
  r.ChildRecIDCount = 1;
  r.FldDescs = &AscSampleFields;
  r.Flags = ofHasRecName | ofHasChildren;
  return r;
}();

// SampleName has no member of its own: it reads and writes the rhRecName record string, so a name
// given with SetRecName appears on the "SampleName=" line. Note is an ordinary string member, made
// a memo by the field table.
class TAscSample : public TVXObj {
  VX_CLASS(TAscSample, TVXObj);

 public:
  std::string FNote;
  System::ShortString<20> GetSampleName() const { return GetRecStr(VXRecTyp::rhRecName); }
  void SetSampleName(const System::ShortString<20>& Value) { SetRecStr(VXRecTyp::rhRecName, Value.View(), 20); }
  static void DeclareProps(TypInfo::TPropDecl<TAscSample>& p) {
    p.Prop<&TAscSample::GetSampleName, &TAscSample::SetSampleName>("SampleName");
    p.Prop<&TAscSample::FNote>("Note");
  }
  TVXRecDesc* GetVXRecDesc() override { return &AscSampleDesc; }

 protected:
  using TVXObj::TVXObj;
};

// With ofDataChild the object counts as ctDataChild, so its content is written as a hex block and
// a nested block inside it is refused. The kind follows the Flags property, which is itself read
// from the text, so a "Flags=" line can change it.
TVXRecDesc AscChromDesc = [] {
  TVXRecDesc r;
  r.Caption = "Chromatogram";
  r.Flags = ofHasChildren | ofDataChild;
  return r;
}();

class TAscChrom : public TVXObj {
  VX_CLASS(TAscChrom, TVXObj);

 public:
  int32_t FPoints = 0;
  static void DeclareProps(TypInfo::TPropDecl<TAscChrom>& p) { p.Prop<&TAscChrom::FPoints>("Points"); }
  TVXRecDesc* GetVXRecDesc() override { return &AscChromDesc; }

 protected:
  using TVXObj::TVXObj;
};

TVXRecID AscMethodChildren[] = {STP};
// ofSorted makes the reader place each child again after its block is read. That second placing is
// needed because a child is added before its fields, and thus its sort text, are known.
TVXRecDesc AscMethodDesc = [] {
  TVXRecDesc r;
  r.Caption = "Method";
  r.ChildRecIDs = AscMethodChildren;
  r.ChildRecIDCount = 1;
  r.Flags = ofHasChildren | ofSorted;
  return r;
}();

class TAscMethod : public TVXObj {
  VX_CLASS(TAscMethod, TVXObj);

 public:
  std::string FTitle;
  static void DeclareProps(TypInfo::TPropDecl<TAscMethod>& p) { p.Prop<&TAscMethod::FTitle>("Title"); }
  TVXRecDesc* GetVXRecDesc() override { return &AscMethodDesc; }

 protected:
  using TVXObj::TVXObj;
};

TVXRecDesc AscStepDesc = [] {
  TVXRecDesc r;
  r.Caption = "Step";
  return r;
}();

// Steps sort by Time alone. A new step has Time 0 until its body is read, and steps with equal
// times are told apart in the tests by Label.
class TAscStep : public TVXObj {
  VX_CLASS(TAscStep, TVXObj);

 public:
  int32_t FTime = 0;
  std::string FLabel;
  static void DeclareProps(TypInfo::TPropDecl<TAscStep>& p) {
    p.Prop<&TAscStep::FTime>("Time");
    p.Prop<&TAscStep::FLabel>("Label");
  }
  TVXRecDesc* GetVXRecDesc() override { return &AscStepDesc; }
  std::string GetSortStr() const override { return NumToSortStr(FTime); }

 protected:
  using TVXObj::TVXObj;
};

TVXRecDesc AscValuesDesc = [] {
  TVXRecDesc r;
  r.Caption = "Values";
  return r;
}();

// One property for each value kind the reader converts differently: integer, enumeration, double
// and text. Text has no memo flag, so it shows how ordinary strings with line breaks are handled.
// Without ofHasChildren or ofDataChild the object takes neither nested blocks nor data, which the
// error tests rely on.
class TAscValues : public TVXObj {
  VX_CLASS(TAscValues, TVXObj);

 public:
  int32_t FCount = 0;
  TAscDet FDet = adNone;
  double FRatio = 0;
  std::string FText;
  static void DeclareProps(TypInfo::TPropDecl<TAscValues>& p) {
    p.Prop<&TAscValues::FCount>("Count");
    p.Prop<&TAscValues::FDet>("Det");
    p.Prop<&TAscValues::FRatio>("Ratio");
    p.Prop<&TAscValues::FText>("Text");
  }
  TVXRecDesc* GetVXRecDesc() override { return &AscValuesDesc; }

 protected:
  using TVXObj::TVXObj;
};

// The root of both trees. Its CreateObj decides the class for a record ID, also for objects added
// further down, which is what makes the static_casts on Add results and on children read back
// valid. A new test class needs a case here, or its ID gives a plain TVXObj.
class TAscFile : public TVXObj {
  VX_CLASS(TAscFile, TVXObj);

 public:
  TVXObj* CreateObj(TVXObj* Parent, TVXRecID ID) override {
    switch (ID) {
      case SMP: return TAscSample::Create(Parent, ID);
      case CHR: return TAscChrom::Create(Parent, ID);
      case MET: return TAscMethod::Create(Parent, ID);
      case STP: return TAscStep::Create(Parent, ID);
      case VAL: return TAscValues::Create(Parent, ID);
      default: return TVXObj::Create(Parent, ID);
    }
  }

 protected:
  using TVXObj::TVXObj;
};

// Ends every line with CR LF, the last one included, as the writer does. A test that wants an
// unfinished last line must cut two characters off the result.
std::string Join(const std::vector<std::string>& Lines) {
  std::string s;
  for (const std::string& l : Lines) s += l + "\r\n";
  return s;
}

// Fetches a property in the same text form the file uses. It serves the time stamps, whose values
// a test cannot know beforehand.
std::string PropText(TVXObj* X, const char* Name) {
  std::string t;
  PropUtl::ClassGetPropStr(X, PropUtl::GetPropIndex(X, Name), t);
  return t;
}

// The properties every object writes before its fields.
std::vector<std::string> HeadLines(TVXObj* X, const std::string& Indent) {
  // The order must match the property order of the base class, since the result is compared with
  // whole files. Empty Name and zero Tag and Options hold just for objects whose base properties
  // were left alone; SetRecName does not touch Name.
  return {Indent + "Name=",
          Indent + "Tag=0",
          Indent + "Flags=" + std::to_string(X->GetFlags()),
          Indent + "Options=0",
          Indent + "CreateTime=" + PropText(X, "CreateTime"),
          Indent + "ChangeTime=" + PropText(X, "ChangeTime")};
}

// File is the tree to write and Back the tree to read into. Reading adds to Back without emptying
// it, so a test that reads more than once has to clear it, swap in a fresh one or pick the child
// it means.
class ASCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VXObjASC::InstallAscForm();
    // With a file object as root the writer emits the children's blocks at indentation zero and no
    // block for the root itself, and the reader adds top-level blocks straight to Back.
    File.reset(TAscFile::Create(nullptr, VXF));
    Back.reset(TAscFile::Create(nullptr, VXF));
  }
  // Returns the whole stream content, so leftover filler would show in exact comparisons. The ASC
  // writer cuts the stream at its end position when X is a file object; for another X it leaves
  // the size alone, so such text is better searched than compared whole.
  std::string Write(TVXObj* X) {
    // What a longer file left behind is cut off.
    Classes::TStringStream s(std::string(5000, '#'));
    TStreamOptions o;
    o.Options = VXObjVXF::soAsc;
    VXObjVXF::SaveToStream(X, s, o);
    return s.DataString();
  }
  // Reads Text into Back as a file is read: blocks until the stream is at its end.
  void Read(const std::string& Text) {
    Classes::TStringStream s(Text);
    TStreamOptions o;
    o.Options = VXObjVXF::soAsc;
    TVXObj* obj = nullptr;
    // One call reads one top-level block and puts the stream back just after its end line, where
    // the next call starts. The options live across the calls, so the line numbers in error texts
    // count from the start of the text and not of the block.
    while (VXObjVXF::LoadFromStream(Back.get(), s, o, obj)) {
    }
  }
  // Turns the outcome of a read into one comparable string. The EVXObj handler must come first, so
  // that framework errors keep their bare "ID code text" form, while other system errors such as
  // EConvertError get the "other: " mark.
  std::string ReadError(const std::string& Text) {
    try {
      Read(Text);
    } catch (const EVXObj& e) {
      return e.Message();
    } catch (const System::Exception& e) {
      return std::string("other: ") + e.Message();
    }
    return "no error";
  }
  TAscSample* AddSample(const std::string& Name, const std::string& Note) {
    auto* s = static_cast<TAscSample*>(File->Add(SMP));
    s->SetRecName(Name);
    s->FNote = Note;
    return s;
  }

  TOwned<TAscFile> File;
  TOwned<TAscFile> Back;
};

TEST_F(ASCTest, SampleWithMemoAndChildIsWrittenLineByLineAndReadBackExactly) {
  TAscSample* s = AddSample("S1", "first line\r\nsecond line");
  auto* c = static_cast<TAscChrom*>(s->Add(CHR));
  c->FPoints = 3;
  std::vector<std::string> want = {"ASM begin"};
  for (auto& l : HeadLines(s, "  ")) want.push_back(l);
  // The second memo line stands after 7 blanks: 2 of indentation plus the 5 characters of "Note=".
  // The child block follows at the sample's own property indentation, which is shorter than that
  // prefix and therefore ends the memo.
  want.insert(want.end(), {"  SampleName=S1", "  Note=first line", "       second line", "  ACR begin"});
  for (auto& l : HeadLines(c, "    ")) want.push_back(l);
  want.insert(want.end(), {"    Points=3", "  end", "end"});
  const std::string text = Write(File.get());
  EXPECT_EQ(text, Join(want));

  Read(text);
  ASSERT_EQ(Back->GetChildCount(), 1);
  auto* b = dynamic_cast<TAscSample*>(Back->GetChild(0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetRecName(), "S1");
  EXPECT_EQ(b->FNote, "first line\r\nsecond line");
  ASSERT_EQ(b->GetChildCount(), 1);
  EXPECT_EQ(static_cast<TAscChrom*>(b->GetChild(0))->FPoints, 3);
  // Writing the tree that was read must give the same text again. Time stamps and flags do not
  // spoil this, because they are properties in the text and are set from it.
  EXPECT_EQ(Write(Back.get()), text);
}

TEST_F(ASCTest, ValuesOfEveryKindComeBackAndFloatsKeepSixDigits) {
  auto* v = static_cast<TAscValues*>(File->Add(VAL));
  v->FCount = -42;
  v->FDet = adRI;
  v->FRatio = 3.14159265;
  // The reader splits a property line at its first "=", here the one after "Text", so later ones
  // belong to the value.
  v->FText = "a long text = with an equals sign";
  const std::string text = Write(File.get());
  EXPECT_NE(text.find("  Det=adRI\r\n"), std::string::npos);
  Read(text);
  auto* b = static_cast<TAscValues*>(Back->GetChild(0));
  EXPECT_EQ(b->FCount, -42);
  EXPECT_EQ(b->FDet, adRI);
  // The file holds "3.14159", so the value read is the rounded one. Writing it again gives the
  // same six digits, which is why the texts can still be compared at the end.
  EXPECT_DOUBLE_EQ(b->FRatio, 3.14159);
  EXPECT_EQ(b->FText, v->FText);
  EXPECT_EQ(Write(Back.get()), text);
}

// Infinity and not-a-number are written as texts the reader takes back, in either case.
TEST_F(ASCTest, NonFiniteFloatsAreWrittenAndReadBack) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    double Value;
    const char* Text;
  } written[] = {{inf, "INF"}, {-inf, "-INF"}, {std::numeric_limits<double>::quiet_NaN(), "NAN"}};
  for (const auto& w : written) {
    SCOPED_TRACE(w.Text);
    File->Clear();
    static_cast<TAscValues*>(File->Add(VAL))->FRatio = w.Value;
    const std::string text = Write(File.get());
    EXPECT_NE(text.find("\r\n  Ratio=" + std::string(w.Text) + "\r\n"), std::string::npos) << text;
    Back->Clear();
    Read(text);
    ASSERT_EQ(Back->GetChildCount(), 1);
    const double got = static_cast<TAscValues*>(Back->GetChild(0))->FRatio;
    if (std::isnan(w.Value))
      EXPECT_TRUE(std::isnan(got)) << got;
    else
      EXPECT_EQ(got, w.Value);
    EXPECT_EQ(Write(Back.get()), text);
  }
  const struct {
    const char* Text;
    double Value;
  } read[] = {{"inf", inf}, {"-Inf", -inf}, {"+INF", inf}, {"nan", 0}};
  // The value 0 in this table stands for not-a-number, since NaN equals nothing and could not be
  // tested with ==. The spellings also cover the explicit plus sign, which the reader takes before
  // INF though the writer does not produce it.
  for (const auto& r : read) {
    SCOPED_TRACE(r.Text);
    Back->Clear();
    // A hand-made block may leave properties out: each line sets its own property and the others
    // keep their initial values.
    Read(Join({"AVL begin", std::string("  Ratio=") + r.Text, "end"}));
    const double got = static_cast<TAscValues*>(Back->GetChild(0))->FRatio;
    if (r.Value == 0)
      EXPECT_TRUE(std::isnan(got)) << got;
    else
      EXPECT_EQ(got, r.Value);
  }
  // Other words stay conversion errors.
  EXPECT_EQ(ReadError(Join({"AVL begin", "  Ratio=INFINITE", "end"})).rfind("other: ", 0), 0u);
}

// A float whose six digits in plain notation would be cut by the 255-character line is
// written in scientific notation and reads back with its six digits; others stay plain.
TEST_F(ASCTest, FloatsTooLongForTheirLineAreWrittenInScientificNotation) {
  const double tiny = std::numeric_limits<double>::denorm_min(), huge = std::numeric_limits<double>::max();
  const struct {
    double Value;
    const char* Text;
    double Back;
  } cases[] = {
      {1e300, "1E300", 1e300},
      {-1.5e-300, "-1.5E-300", -1.5e-300},
      {1.23456789e250, "1.23457E250", 1.23457e250},
      {huge, "1.79769E308", 1.79769e308},
      {tiny, "4.94066E-324", tiny},
      {1e20, "100000000000000000000", 1e20},
      {-0.00125, "-0.00125", -0.00125},
  };
  // Writer and reader both take the decimal separator from this process-wide setting, so the tests
  // that change it keep the old value and put it back for those that follow.
  const char savedSep = SysUtils::FormatSettings.DecimalSeparator;
  for (const char sep : {'.', ','}) {
    SysUtils::FormatSettings.DecimalSeparator = sep;
    for (const auto& c : cases) {
      std::string want = c.Text;
      std::replace(want.begin(), want.end(), '.', sep);
      SCOPED_TRACE(want);
      File->Clear();
      static_cast<TAscValues*>(File->Add(VAL))->FRatio = c.Value;
      const std::string text = Write(File.get());
      EXPECT_NE(text.find("\r\n  Ratio=" + want + "\r\n"), std::string::npos) << text;
      Back->Clear();
      Read(text);
      ASSERT_EQ(Back->GetChildCount(), 1);
      const double got = static_cast<TAscValues*>(Back->GetChild(0))->FRatio;
      EXPECT_EQ(got, static_cast<double>(SysUtils::StrToFloat(want)));
      // The comparison is a ratio because the values run from the smallest denormal to the largest
      // double, where no single absolute tolerance would fit.
      EXPECT_NEAR(got / c.Back, 1.0, 1e-15);
      EXPECT_EQ(Write(Back.get()), text);
    }
  }
  SysUtils::FormatSettings.DecimalSeparator = savedSep;
}

// The float texts the writer writes are read to the value the full conversion gives, with
// either decimal separator; other forms take the full conversion.
TEST_F(ASCTest, FloatTextsReadAsTheFullConversionReadsThem) {
  // The list mixes both reading paths. "3.14159" and the 19-digit integer are handled by the
  // reader's quick conversion; "1e5" and "12." are not, for the letter and for the missing digits
  // after the separator, and go on to the full conversion. "1.5.5x" is there for texts that may be
  // refused.
  const char* texts[] = {"3.14159", "-0.00125", "1200", "0.1", "-0", "46377.1", "9999999999999999999",
                         "0.0000000000000000001", "123456789012345678", "1e5", "12.", "1.5.5x", "00.30"};
  const char savedSep = SysUtils::FormatSettings.DecimalSeparator;
  for (const char sep : {'.', ','}) {
    SysUtils::FormatSettings.DecimalSeparator = sep;
    for (std::string t : texts) {
      if (sep == ',') std::replace(t.begin(), t.end(), '.', ',');
      SCOPED_TRACE(t);
      long double want = 0;
      const bool valid = SysUtils::TryStrToFloat(t, want);
      Back->Clear();
      const std::string e = ReadError(Join({"AVL begin", "  Ratio=" + t, "end"}));
      if (!valid) {
        EXPECT_NE(e, "no error");
        continue;
      }
      ASSERT_EQ(e, "no error");
      const double got = static_cast<TAscValues*>(Back->GetChild(0))->FRatio;
      EXPECT_EQ(got, static_cast<double>(want));
      // Minus zero compares equal to zero, so the sign has to be checked separately for "-0".
      EXPECT_EQ(std::signbit(got), std::signbit(want));
    }
  }
  SysUtils::FormatSettings.DecimalSeparator = savedSep;
}

TEST_F(ASCTest, PlainTextFieldsTakeContinuationLinesAfterTheirPrefix) {
  // The prefix is 7 blanks, the width of "  Text=". The line with 9 blanks keeps the 2 beyond it,
  // and the empty line adds an empty text line although it lacks the prefix. "Count=7" ends the
  // field, and the collected text is then set in one go.
  Read(Join({"AVL begin", "  Text=a", "       b", "", "         c", "  Count=7", "end"}));
  auto* b = static_cast<TAscValues*>(Back->GetChild(0));
  EXPECT_EQ(b->FText, "a\r\nb\r\n\r\n  c");
  EXPECT_EQ(b->FCount, 7);
}

TEST_F(ASCTest, ALongMemoIsReadInTimeProportionalToItsLength) {
  std::vector<std::string> lines = {"ASM begin", "  Note=0"};
  std::string note = "0";
  // No time is measured: a reader that set the property anew for each of these lines would copy
  // the growing text every time, and the test would become very slow. The comparison at the end
  // checks that no line is lost.
  for (int i = 1; i < 200000; ++i) {
    lines.push_back("       line " + std::to_string(i));
    note += "\r\nline " + std::to_string(i);
  }
  lines.push_back("end");
  Read(Join(lines));
  EXPECT_EQ(static_cast<TAscSample*>(Back->GetChild(0))->FNote, note);
}

TEST_F(ASCTest, DataOf37BytesGivesHexLinesOf72And2Digits) {
  TAscSample* s = AddSample("S", "");
  auto* c = static_cast<TAscChrom*>(s->Add(CHR));
  std::string bytes;
  // A hex line holds 36 bytes, so 37 is the smallest size that needs a second line. The last byte
  // is 36 * 7 = 252, written as "FC".
  for (int i = 0; i < 37; ++i) bytes += static_cast<char>(i * 7);
  c->GetData()->WriteBuffer(bytes.data(), 37);
  const std::string text = Write(File.get());
  std::string hex72;
  const char* digits = "0123456789ABCDEF";
  for (int i = 0; i < 36; ++i) {
    hex72 += digits[(static_cast<unsigned char>(bytes[i]) >> 4) & 15];
    hex72 += digits[static_cast<unsigned char>(bytes[i]) & 15];
  }
  EXPECT_NE(text.find("    Points=0\r\n    Data begin\r\n      " + hex72 + "\r\n      FC\r\n    end\r\n  end\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Note="), std::string::npos) << "an empty memo writes no line";

  Read(text);
  Classes::TStream* d = static_cast<TVXObj*>(Back->GetChild(0)->GetChild(0))->GetData();
  ASSERT_EQ(d->Size(), 37);
  std::string got(37, '\0');
  // Loading leaves the data stream positioned at its end, so it has to be rewound before the bytes
  // can be read.
  d->SetPosition(0);
  d->ReadBuffer(got.data(), 37);
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(Write(Back.get()), text);
}

// Memo lines that look like structure: "end", " begin", "Data begin", an empty line.
TEST_F(ASCTest, MemoContinuationLinesThatLookLikeStructureStayInTheMemo) {
  // Each of these lines would end or open a block if it stood at the block's own indentation. They
  // stay text because they begin with the 7-blank prefix while a text field is open.
  const std::string note = "intro\r\n\r\nend\r\nACR begin\r\nData begin\r\n  end\r\nlast";
  AddSample("S1", note);
  TAscSample* s2 = AddSample("S2", "x\r\nend");
  s2->Add(CHR);
  const std::string text = Write(File.get());
  // The empty memo line is written as the bare prefix of 7 blanks, not as an empty line.
  EXPECT_NE(text.find("  Note=intro\r\n       \r\n       end\r\n"), std::string::npos) << text;
  Read(text);
  ASSERT_EQ(Back->GetChildCount(), 2);
  EXPECT_EQ(static_cast<TAscSample*>(Back->GetChild(0))->FNote, note);
  // No child may appear here: the "ACR begin" inside the note must not open a block, while the
  // real one in the second sample must.
  EXPECT_EQ(Back->GetChild(0)->GetChildCount(), 0);
  EXPECT_EQ(static_cast<TAscSample*>(Back->GetChild(1))->FNote, "x\r\nend");
  EXPECT_EQ(Back->GetChild(1)->GetChildCount(), 1);
  EXPECT_EQ(Write(Back.get()), text);
}

// A text field without ffMemo that holds line breaks is written over continuation lines
// and read back; its line breaks come back as CR LF.
TEST_F(ASCTest, PlainTextFieldWithLineBreaksGoesOverContinuationLinesAndReadsBack) {
  struct TCase {
    std::string Text;
    std::string Back;
  };
  // The second text ends with a line break, which gives one more, empty, continuation line and so
  // comes back. The third has an empty first line, written as "Text=" with nothing after it. The
  // fourth shows a lone LF and a lone CR both turning into CR LF.
  const TCase cases[] = {
      {"a\r\nb", "a\r\nb"},
      {"first\r\nend\r\n  AVL begin\r\nData begin\r\n\r\nCount=9\r\n", "first\r\nend\r\n  AVL begin\r\nData begin\r\n\r\nCount=9\r\n"},
      {"\r\nafter an empty first line", "\r\nafter an empty first line"},
      {"lf\nalone\rcr", "lf\r\nalone\r\ncr"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    File->Clear();
    auto* v = static_cast<TAscValues*>(File->Add(VAL));
    v->FCount = 4;
    v->FText = c.Text;
    // A second object follows so that a text which ran on too far or stopped too early would show
    // as a wrong child count or a wrong Count. In the same way, Count 4 in the first object would
    // change if the text line "Count=9" were taken for a property.
    static_cast<TAscValues*>(File->Add(VAL))->FCount = 5;
    const std::string text = Write(File.get());
    TOwned<TAscFile> fresh(TAscFile::Create(nullptr, VXF));
    std::swap(Back, fresh);
    Read(text);
    ASSERT_EQ(Back->GetChildCount(), 2) << text;
    EXPECT_EQ(static_cast<TAscValues*>(Back->GetChild(0))->FText, c.Back);
    EXPECT_EQ(static_cast<TAscValues*>(Back->GetChild(0))->FCount, 4);
    EXPECT_EQ(static_cast<TAscValues*>(Back->GetChild(1))->FCount, 5);
    EXPECT_EQ(Write(Back.get()), text);
  }
  File->Clear();
  static_cast<TAscValues*>(File->Add(VAL))->FText = "one\r\ntwo";
  EXPECT_NE(Write(File.get()).find("\r\n  Text=one\r\n       two\r\nend\r\n"), std::string::npos);
}

// Property and memo lines are cut to 255 characters where they are written.
TEST_F(ASCTest, LongPropertyAndMemoLinesAreCutTo255CharactersWhenWritten) {
  static_cast<TAscValues*>(File->Add(VAL))->FText = std::string(400, 't');
  AddSample("S", std::string(300, 'm') + "\r\n" + std::string(300, 'n'));
  const std::string text = Write(File.get());
  // "  Text=" and the continuation prefix are both 7 characters wide, so 255 - 7 = 248 characters
  // of text remain on either kind of line.
  EXPECT_NE(text.find("\r\n  Text=" + std::string(248, 't') + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n  Note=" + std::string(248, 'm') + "\r\n" + std::string(7, ' ') + std::string(248, 'n') +
                      "\r\n"),
            std::string::npos);
  Read(text);
  ASSERT_EQ(Back->GetChildCount(), 2);
  EXPECT_EQ(static_cast<TAscValues*>(Back->GetChild(0))->FText, std::string(248, 't'));
  EXPECT_EQ(static_cast<TAscSample*>(Back->GetChild(1))->FNote, std::string(248, 'm') + "\r\n" + std::string(248, 'n'));
}

// A value that holds " begin" or "Data begin" stays a value: a block starts only on a line
// with no "=" before that text.
TEST_F(ASCTest, ValuesHoldingBeginTextStayValuesAndBlocksStillOpen) {
  TAscSample* s = AddSample("S1 begin", "Data begin");
  auto* c = static_cast<TAscChrom*>(s->Add(CHR));
  c->GetData()->WriteBuffer("abc", 3);
  auto* m = static_cast<TAscMethod*>(File->Add(MET));
  m->FTitle = "AST begin";
  // The value has an "=" after its "Data begin". The line still counts as a property, because the
  // reader looks for block openings just in the part before the first "=", here the blanks and
  // "Label".
  static_cast<TAscStep*>(m->Add(STP))->FLabel = "Data begin=x";
  static_cast<TAscValues*>(File->Add(VAL))->FText = "a = b begin";
  const std::string text = Write(File.get());
  EXPECT_NE(text.find("\r\n  Title=AST begin\r\n"), std::string::npos);
  Read(text);
  ASSERT_EQ(Back->GetChildCount(), 3);
  EXPECT_EQ(Back->GetChild(0)->GetRecName(), "S1 begin");
  EXPECT_EQ(static_cast<TAscSample*>(Back->GetChild(0))->FNote, "Data begin");
  ASSERT_EQ(Back->GetChild(0)->GetChildCount(), 1);
  Classes::TStream* d = Back->GetChild(0)->GetChild(0)->GetData();
  EXPECT_EQ(d->Size(), 3);
  EXPECT_EQ(static_cast<TAscMethod*>(Back->GetChild(1))->FTitle, "AST begin");
  ASSERT_EQ(Back->GetChild(1)->GetChildCount(), 1);
  EXPECT_EQ(static_cast<TAscStep*>(Back->GetChild(1)->GetChild(0))->FLabel, "Data begin=x");
  EXPECT_EQ(static_cast<TAscValues*>(Back->GetChild(2))->FText, "a = b begin");
  EXPECT_EQ(Write(Back.get()), text);
}

// A data block is the object's whole data: what the stream held before is not kept behind it.
TEST_F(ASCTest, DataBlockReplacesTheWholeDataOfItsObject) {
  auto* c = static_cast<TAscChrom*>(Back->Add(SMP)->Add(CHR));
  c->GetData()->WriteBuffer("0123456789", 10);
  // The text starts after the begin line, as LoadRecFromStream expects. "4142" stands for two
  // bytes; they are written from position 0 and the stream is then cut there, so 8 of the 10 old
  // bytes go.
  Classes::TStringStream s(Join({"  Points=2", "  Data begin", "    4142", "  end", "end"}));
  TStreamOptions o;
  o.Options = VXObjVXF::soAsc;
  // The caller has to supply the indentation that a begin line would have added. With an empty
  // one, "  Points=2" would stand deeper than the block allows and be refused as a line without
  // "=". The end line takes the two blanks off again.
  o.Indent = "  ";
  VXObjVXF::LoadRecFromStream(c, s, o);
  EXPECT_EQ(c->FPoints, 2);
  EXPECT_EQ(c->GetData()->Size(), 2);
}

TEST_F(ASCTest, SortedParentGetsItsChildrenInSortTextOrderKeepingEqualOnesInFileOrder) {
  const std::string text = Join({"AMT begin", "  Title=m", "  AST begin", "    Time=30", "    Label=a", "  end",
                                 "  AST begin", "    Time=10", "    Label=b", "  end", "  AST begin", "    Time=30",
                                 "    Label=c", "  end", "  AST begin", "    Time=20", "    Label=d", "  end", "end"});
  Read(text);
  ASSERT_EQ(Back->GetChildCount(), 1);
  std::string order;
  for (TVXObj* c : Back->GetChild(0)->GetChildList()) order += static_cast<TAscStep*>(c)->FLabel;
  // The times are a=30, b=10, c=30 and d=20. Sorting gives b, d and then a before c, since equal
  // sort texts keep the order of the file.
  EXPECT_EQ(order, "bdac");
  // A sorted tree written and read again keeps its order.
  const std::string again = Write(Back.get());
  TOwned<TAscFile> third(TAscFile::Create(nullptr, VXF));
  std::swap(Back, third);
  Read(again);
  EXPECT_EQ(Write(Back.get()), again);
}

TEST_F(ASCTest, BlankLinesBetweenAndAfterTopLevelBlocksAreSkipped) {
  // Blank lines are skipped at indentation zero only. Inside a body an empty line counts as a
  // continuation of the last field, which a number field refuses.
  Read(Join({"", "AVL begin", "  Count=1", "end", "", "   ", "AVL begin", "  Count=2", "end", "", ""}));
  ASSERT_EQ(Back->GetChildCount(), 2);
  EXPECT_EQ(static_cast<TAscValues*>(Back->GetChild(1))->FCount, 2);
}

TEST_F(ASCTest, SelectedOnlyAndNotSavedChildrenAreLeftOut) {
  TAscSample* s = AddSample("S", "");
  TVXObj* a = s->Add(CHR);
  TVXObj* b = s->Add(CHR);
  static_cast<TAscChrom*>(a)->FPoints = 1;
  static_cast<TAscChrom*>(b)->FPoints = 2;
  b->SetFlag(ofSelected, true);
  Classes::TStringStream out;
  TStreamOptions o;
  o.Options = VXObjVXF::soAsc | VXObjVXF::soSelectedOnly;
  // The sample itself is not selected and is still written: the selection filters children, not
  // the object passed in. Its ofNotSaved flag would be obeyed, though.
  VXObjVXF::SaveToStream(s, out, o);
  EXPECT_EQ(out.DataString().find("Points=1"), std::string::npos);
  EXPECT_NE(out.DataString().find("Points=2"), std::string::npos);
  // ofNotSaved leaves a child out whatever the options are, so this second write goes without
  // soSelectedOnly.
  a->SetFlag(ofNotSaved, true);
  EXPECT_EQ(Write(s).find("Points=1"), std::string::npos);
}

TEST_F(ASCTest, MalformedInputEndsWithTheFormatErrors) {
  struct Case {
    std::vector<std::string> Lines;
    bool EndsWithNewLine;
    std::string Error;
  };
  // Each message starts with the ID of the object being read, which for a bad begin line is the
  // parent, hence "VXF" in the first case. Expected texts built with length 17 have 16 visible
  // characters and a closing zero byte from the padded record ID; the explicit length keeps that
  // byte in the comparison. "Name" gives 4019 since it is not among the class's own described
  // fields and so takes no continuation.
  const std::vector<Case> cases = {
      {{"VAL"}, true, "VXF 4017 Invalid ASC format - \" begin\" missing. Line 1"},
      {{"AVL begin", "  Count=1"}, true, "AVL 4017 Invalid Asc format: \"end\" missing. Line 2"},
      {{"AVL begin", "  Count=1"}, false, "AVL 4017 Invalid Asc format: \"end\" missing. Line 2"},
      {{"AVL begin", "  Count", "end"}, true, "AVL 4017 Invalid Asc format: \"=\" missing. Line 2"},
      {{"AVL begin", "  Missing=5", "end"}, true, "AVL 4027 Missing=5"},
      {{"AVL begin", "  Count =5", "end"}, true, "AVL 4027 Count =5"},
      {{"AVL begin", "  Count=5", "   more", "end"}, true, "AVL 4017 Invalid Asc format: \"=\" missing. Line 3"},
      {{"AVL begin", "  Name=n", "       more", "end"}, true, "AVL 4019 Name"},
      {{"AVL begin", "  Data begin", "end"}, true, "AVL 4007 Data 0"},
      {{"AVL begin", "  AVL begin", "  end", "end"}, true, std::string("AVL 4006 Add AVL\0", 17)},
      {{"ASM begin", "  ACR begin", "    Data begin", "      0102"}, true,
       "ACR 4017 Invalid Asc format: \"end\" missing. Line 4"},
      // A file object takes no record, here as in the binary form.
      {{"VXF begin", "end"}, true, "VXF 4008 VXF can not LoadRecFromStream"},
      {{"AVL begin", "  Count=1", "end", "VXF begin", "  Name=", "end"}, true, "VXF 4008 VXF can not LoadRecFromStream"},
      // A field that is not text takes no continuation: its new text is no complete value.
      {{"AVL begin", "  Count=7", "", "end"}, true, "AVL 4027 Count=7\r\n"},
      {{"AVL begin", "  Count=7", "        8", "end"}, true, "AVL 4027 Count=7\r\n8"},
      {{"AVL begin", "  Det=adUV", "", "  Count=1", "end"}, true, "AVL 4027 Det=adUV\r\n"},
      {{"AVL begin", "  Ratio=2.5", "        5", "end"}, true, "AVL 4027 Ratio=2.5\r\n5"},
      // What no form would write back: children of a data object, also when a "Flags=" line
      // after the blocks makes the object one; data of an object that is then no data object.
      {{"ACR begin", "  Points=1", "  AST begin", "  end", "end"}, true, std::string("ACR 4006 Add AST\0", 17)},
      {{"AMT begin", "  AST begin", "  end", "  Flags=" + std::to_string(ofHasChildren | ofDataChild), "end"}, true,
       std::string("AMT 4006 Add AST\0", 17)},
      {{"ACR begin", "  Data begin", "    0102", "  end", "  Flags=" + std::to_string(ofHasChildren), "end"}, true,
       "ACR 4007 Data 2"},
      // A number beyond the range of a double is no value of the field, not infinity.
      {{"AVL begin", "  Ratio=1e4932", "end"}, true, "other: '1e4932' is not a valid floating point value"},
      {{"AVL begin", "  Ratio=-2e308", "end"}, true, "other: '-2e308' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    std::string text = Join(c.Lines);
    if (!c.EndsWithNewLine) text.resize(text.size() - 2);
    // A block that fails midway can leave its object in the tree, so every case starts with a new
    // file object.
    TOwned<TAscFile> fresh(TAscFile::Create(nullptr, VXF));
    std::swap(Back, fresh);
    EXPECT_EQ(ReadError(text), c.Error) << text;
  }
}

TEST_F(ASCTest, DeepNestingAndLongLinesStayBounded) {
  // Samples may hold samples; a file nested deeper than the indentation can hold ends with
  // an error instead of running out of stack.
  std::string deep;
  // Each open block adds 2 blanks of indentation, and the reader stops before that passes 255. So
  // 127 blocks open and the 128th begin line raises the error, which bounds the recursion however
  // long the file is.
  for (int i = 0; i < 100000; ++i) deep += "ASM begin\n";
  const std::string e = ReadError(deep);
  EXPECT_NE(e.find("4017"), std::string::npos) << e;
  // A line longer than 255 characters is cut where it is read.
  Read(Join({"AVL begin", "  Text=" + std::string(400, 'x'), "end"}));
  // The failed read above may have left a child in Back, so the last child is the one to look at.
  EXPECT_EQ(static_cast<TAscValues*>(Back->GetChild(Back->GetChildCount() - 1))->FText.size(), 255u - 7u);
}

// Only text values may lose their end to the 255-character line: a tree nested so deep
// that a line's indentation and name (or a number) no longer fit is refused, not written
// as a file that reads back otherwise. Up to there the tree comes back whole.
TEST_F(ASCTest, TreesNestedTooDeepForTheirLinesAreRefusedWhenWritten) {
  auto depthOf = [](TVXObj* X) {
    int n = 0;
    for (; X->GetChildCount() > 0; X = X->GetChild(0)) ++n;
    return n;
  };
  TVXObj* x = AddSample("S", "");
  // AddSample made the first level, so this loop brings the tree to 100. The properties of the
  // deepest sample then stand after 200 blanks, with 55 characters left for name and value.
  for (int depth = 1; depth < 100; ++depth) x = x->Add(SMP);
  const std::string text = Write(File.get());
  Read(text);
  EXPECT_EQ(depthOf(Back.get()), 100);
  EXPECT_EQ(Write(Back.get()), text);
  // 27 more levels make 127, where properties would follow 254 blanks and not even "Name=" fits.
  for (int depth = 100; depth < 127; ++depth) x = x->Add(SMP);
  try {
    Write(File.get());
    ADD_FAILURE() << "written";
  } catch (const EVXObj& e) {
    // The level reported is the first one with a line that does not fit, and that depends on the
    // widths of names and values. Hence the check stops at the leading digit.
    EXPECT_EQ(e.Message().rfind("ASM 4017 Invalid ASC format - nesting too deep to write. Depth 1", 0), 0u)
        << e.Message();
  }
}

// Cut, doubled, dropped and changed lines and characters of a valid file end in a tree or
// in an error of the system, never in anything else.
TEST_F(ASCTest, MutatedFilesEndInATreeOrAnErrorOfTheSystem) {
  // The starting tree holds a memo with lines like structure, two hex lines (36 and 4 bytes), a
  // sorted parent and a float, so that the edits reach the different branches of the reader.
  TAscSample* s = AddSample("S1", "one\r\nend\r\n\r\nX begin");
  auto* c = static_cast<TAscChrom*>(s->Add(CHR));
  c->GetData()->WriteBuffer("0123456789012345678901234567890123456789", 40);
  auto* m = File->Add(MET);
  static_cast<TAscStep*>(m->Add(STP))->FTime = 5;
  static_cast<TAscValues*>(File->Add(VAL))->FRatio = 2.5;
  const std::string base = Write(File.get());
  // The fixed seed makes a failing round come back on the next run, and the failure message prints
  // the text that caused it.
  std::mt19937 rng(7);
  // Mostly characters that mean something to the reader: blanks, "=", line ends, letters of the
  // keywords and hex digits. Random bytes would seldom get past the first checks.
  const std::string alphabet = " =\r\nbeginendData0A9x-.,";
  for (int round = 0; round < 3000; ++round) {
    std::string t = base;
    const int edits = 1 + static_cast<int>(rng() % 4);
    // A cut can leave the text empty, and the modulo by its size needs at least one character.
    for (int e = 0; e < edits && !t.empty(); ++e) {
      const std::size_t at = rng() % t.size();
      // The four edits delete 1 to 12 characters, insert a copy of up to 39 from elsewhere in the
      // text, replace one character, or cut off the rest.
      switch (rng() % 4) {
        case 0: t.erase(at, 1 + rng() % 12); break;
        case 1: t.insert(at, t.substr(rng() % t.size(), rng() % 40)); break;
        case 2: t[at] = alphabet[rng() % alphabet.size()]; break;
        default: t.resize(at); break;
      }
    }
    TOwned<TAscFile> fresh(TAscFile::Create(nullptr, VXF));
    std::swap(Back, fresh);
    try {
      Read(t);
    } catch (const System::Exception&) {
      // an error of the system: the format's, a conversion's or a list's
    } catch (const std::exception& e) {
      // An exception from the standard library, such as an out-of-range position, is not an
      // accepted way to refuse a file and fails the test.
      ADD_FAILURE() << e.what() << " for\n" << t;
    }
  }
}

}  // namespace
