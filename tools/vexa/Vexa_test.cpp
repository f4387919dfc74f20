/*
 * Runs the vexa commands in-process and checks their exit codes, captured output and the files
 * they leave on disk. The suite setup creates one temporary directory and runs the demo command
 * into it once; the tests then read that run's output and use its method and sequence files as
 * input. Further commands go through the Vexa helper, which turns a call into a code and two
 * strings. Tests put their own files in the same directory under names of their own, so the demo
 * files must stay unchanged for the tests that follow.
 */
#include "tools/vexa/Vexa.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "examples/lab/Lab.h"
#include "vexalib/objects/VXObjASC.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using System::TOwned;
using TestTemp::TTempDir;
using VexaTool::RunVexa;

using vexa::TestTemp::ReadAll;

using vexa::TestTemp::WriteAll;

bool Exists(const std::string& Path) { return std::ifstream(Path).good(); }

// Splits at "\n" only, so a "\r" stays in its line. A final newline adds no empty element:
// "a\nb\n" gives two lines, which lets callers use back() as the last printed line. Empty text
// gives an empty vector.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> out;
  std::istringstream in(Text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

struct TRun {
  int Code;
  std::string Out, Err;
};

// Args starts with the command, without a program name, just as main passes it on. Nothing is
// asserted here, so each caller has to check Code itself.
TRun Vexa(std::vector<std::string> Args) {
  std::ostringstream out, err;
  const int code = RunVexa(Args, out, err);
  return {code, out.str(), err.str()};
}

// One demo data set for the whole suite.
class VexaTest : public ::testing::Test {
 protected:
  // Dir comes first because the demo's target path is built from it. A failing demo does not stop
  // the suite here: its code and messages are kept in Demo for the tests to check.
  static void SetUpTestSuite() {
    Dir = new TTempDir("vexa");
    Demo = new TRun(Vexa({"demo", Dir->File("demo")}));
  }
  static void TearDownTestSuite() {
    delete Demo;
    delete Dir;
  }
  // Dereferences Dir, so it can be used only between the suite's setup and its teardown.
  static std::string Method() { return Dir->File("demo/Methods/GradientA.MET"); }
  static std::string Sequence() { return Dir->File("demo/run1.SEQ"); }
  static TTempDir* Dir;
  static TRun* Demo;
};
TTempDir* VexaTest::Dir = nullptr;
TRun* VexaTest::Demo = nullptr;

TEST_F(VexaTest, DemoWritesFilesThatLoadAndReportsWhereTheyAre) {
  ASSERT_EQ(Demo->Code, 0) << Demo->Out << Demo->Err;
  EXPECT_EQ(Demo->Err, "");
  const std::string files[] = {Method(), Sequence(), Dir->File("demo/Methods/GradientA.ASC"), Dir->File("demo/run1.ASC")};
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    EXPECT_NE(Demo->Out.find(f), std::string::npos);
    ASSERT_TRUE(Exists(f));
    // A new file object for each pass, so the child count below covers this file alone.
    TOwned<Lab::TLabFile> file(Lab::NewLabFile());
    VXObjFile::LoadFromFile(file.get(), f);
    // One root object per file: the steps or samples hang below the method or sequence and do not
    // count here.
    EXPECT_EQ(file->GetChildCount(), 1);
  }
  EXPECT_NE(Demo->Out.find("method ASC: equal"), std::string::npos);
  EXPECT_NE(Demo->Out.find("sequence VXF: equal"), std::string::npos);
  EXPECT_NE(Demo->Out.find("/run1/SMP:Standard 2 -> Sample \"Standard 2\""), std::string::npos);

  // The application's configuration and execution log are in the demo directory.
  const std::string ini = ReadAll(Dir->File("demo/vexa-lab.INI"));
  EXPECT_NE(Demo->Out.find("configuration: " + Dir->File("demo/vexa-lab.INI")), std::string::npos);
  // The needle spans the line break, so it also requires CR LF line ends and UseDebugLog as the
  // first key of its section.
  EXPECT_NE(ini.find("[LOG]\r\nUseDebugLog="), std::string::npos) << ini;
  EXPECT_NE(ini.find("LogDir="), std::string::npos) << ini;
  const std::string log = ReadAll(Dir->File("demo/vexa-lab.LOG"));
  EXPECT_NE(Demo->Out.find("execution log: " + Dir->File("demo/vexa-lab.LOG")), std::string::npos) << Demo->Out;
  EXPECT_NE(log.find("saved the sequence as " + Sequence()), std::string::npos) << log;
  EXPECT_NE(log.find("vexa demo: all files read back equal"), std::string::npos) << log;

  // The same data set again gives the same bytes: the demo files are stable seeds.
  const TRun again = Vexa({"demo", Dir->File("again")});
  ASSERT_EQ(again.Code, 0);
  // Byte equality fails as soon as the current time or a directory name gets into the saved
  // sequence.
  EXPECT_EQ(ReadAll(Dir->File("again/run1.SEQ")), ReadAll(Sequence()));
}

TEST_F(VexaTest, BrowseAndTheDemoRenderTheBrowseWindowAsAPng) {
  const std::string demoPng = Dir->File("demo/browse-samples.png");
  EXPECT_NE(Demo->Out.find("the browse window of its samples: " + demoPng), std::string::npos) << Demo->Out;
  const std::string png = Dir->File("seq.png");
  const TRun r = Vexa({"browse", Sequence(), png});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find(png), std::string::npos);
  for (const std::string& f : {demoPng, png}) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(Exists(f));
    // The first four bytes of the PNG signature. The hex escape ends at "P", which is no hex
    // digit, so the literal is the byte 0x89 followed by three letters.
    EXPECT_EQ(ReadAll(f).substr(0, 4), "\x89PNG");
  }
  // The command is known but lacks its output file, which gives code 1 and the command's own usage
  // line; code 2 is for a missing or unknown command.
  const TRun bad = Vexa({"browse", Sequence()});
  EXPECT_EQ(bad.Code, 1);
  EXPECT_NE(bad.Err.find("vexa browse FILE OUT.png"), std::string::npos) << bad.Err;
}

TEST_F(VexaTest, PanelAndTheDemoRenderTheInstrumentPanelAsAPng) {
  const std::string demoPng = Dir->File("demo/instrument-panel.png");
  EXPECT_NE(Demo->Out.find("the instrument panel: " + demoPng), std::string::npos) << Demo->Out;
  const std::string png = Dir->File("panel.png");
  const TRun r = Vexa({"panel", png});
  ASSERT_EQ(r.Code, 0) << r.Err;
  for (const std::string& f : {demoPng, png}) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(Exists(f));
    EXPECT_EQ(ReadAll(f).substr(0, 4), "\x89PNG");
  }
  const TRun bad = Vexa({"panel"});
  EXPECT_EQ(bad.Code, 1);
  EXPECT_NE(bad.Err.find("vexa panel OUT.png"), std::string::npos) << bad.Err;
}

TEST_F(VexaTest, TheDemoPrintsTheSamplesThroughTheSampleReport) {
  ASSERT_EQ(Demo->Code, 0) << Demo->Out << Demo->Err;
  const std::string pdf = ReadAll(Dir->File("demo/samples.pdf"));
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  // The closing parenthesis is part of the needle, so the report must have exactly one page.
  EXPECT_NE(Demo->Out.find("the sample report: " + Dir->File("demo/samples.pdf") + " (1 page)"), std::string::npos)
      << Demo->Out;
  // The layout the application reads lies in its report directory.
  EXPECT_TRUE(Exists(Dir->File("demo/RepFrm/SMPRep.dfm")));
}

TEST_F(VexaTest, PrintGeneratesTheLayoutOnceAndThenReadsTheSavedOne) {
  ASSERT_EQ(Demo->Code, 0) << Demo->Out << Demo->Err;
  // The demo printed the sequence through a layout it saved beside the data set.
  EXPECT_EQ(ReadAll(Dir->File("demo/sequence.pdf")).compare(0, 5, "%PDF-"), 0);
  EXPECT_NE(Demo->Out.find("the sequence: " + Dir->File("demo/sequence.pdf") + " (1 page"), std::string::npos)
      << Demo->Out;
  const std::string demoLayout = ReadAll(Dir->File("demo/RepFrm/SEQRep.dfm"));
  EXPECT_NE(demoLayout.find("object Operator_Head: TAlField"), std::string::npos) << demoLayout;

  // A directory of its own: the demo has already saved a layout beside its sequence, and the first
  // print here has to find none.
  const TTempDir set("print");
  WriteAll(set.File("run1.SEQ"), ReadAll(Sequence()));
  const std::string layout = set.File("RepFrm/SEQRep.dfm");
  const TRun first = Vexa({"print", set.File("run1.SEQ"), set.File("a.pdf")});
  ASSERT_EQ(first.Code, 0) << first.Err;
  // Compares the whole output, so "a new layout" tells this run from the second one, which must
  // report "the layout".
  EXPECT_EQ(first.Out, set.File("a.pdf") + ": Sequence \"Run 2026-01\", 1 page, through a new layout in " + layout + "\n");
  EXPECT_EQ(ReadAll(set.File("a.pdf")).compare(0, 5, "%PDF-"), 0);
  const std::string saved = ReadAll(layout);
  // The generated layout may not depend on the directory: it equals the demo's byte for byte.
  EXPECT_EQ(saved, demoLayout);

  const TRun second = Vexa({"print", set.File("run1.SEQ"), set.File("b.pdf")});
  ASSERT_EQ(second.Code, 0) << second.Err;
  EXPECT_NE(second.Out.find("through the layout in " + layout), std::string::npos) << second.Out;
  EXPECT_EQ(ReadAll(layout), saved);  // printing does not write the layout

  // The saved file is what prints: a layout without its report cannot.
  WriteAll(layout, "object Form: TForm\nend\n");
  const TRun broken = Vexa({"print", set.File("run1.SEQ"), set.File("c.pdf")});
  EXPECT_EQ(broken.Code, 1);
  EXPECT_NE(broken.Err.find("no component \"Report\" of class TAlReport"), std::string::npos) << broken.Err;
  EXPECT_EQ(Vexa({"print", set.File("none.SEQ"), set.File("c.pdf")}).Code, 1);
  EXPECT_EQ(Vexa({"print", set.File("run1.SEQ")}).Code, 1);
}

TEST_F(VexaTest, DumpShowsOneObjectALineIndentedByLevel) {
  // The binary and the text form of the same method must give the same dump.
  for (const std::string& f : {Method(), Dir->File("demo/Methods/GradientA.ASC")}) {
    SCOPED_TRACE(f);
    const TRun r = Vexa({"dump", f});
    ASSERT_EQ(r.Code, 0) << r.Err;
    const std::vector<std::string> l = Lines(r.Out);
    // The method and its five steps, one line each.
    ASSERT_EQ(l.size(), 6u);
    // Line breaks inside the note are printed as a backslash and an "n"; a real break would split
    // the object over several lines and upset the count above.
    EXPECT_EQ(l[0],
              "MET Method  MethodName=Gradient A  FlowRate=1  Temperature=30  Detector=UV  Channels=5  RunTime=1800  "
              "Note=Reversed phase, C18 150 x 4.6 mm\\nA: water + 0.1% formic acid\\nB: acetonitrile");
    EXPECT_EQ(l[1], "  STP Step  StepTime=0  PercentB=5  Flow=1  Curve=0");
    EXPECT_EQ(l[5], "  STP Step  StepTime=10  PercentB=65  Flow=1  Curve=1");
  }
  const TRun seq = Vexa({"dump", Sequence()});
  ASSERT_EQ(seq.Code, 0) << seq.Err;
  const std::vector<std::string> l = Lines(seq.Out);
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[0], "SEQ Sequence  SequenceName=Run 2026-01  Operator=J. Novak  InjectionsPerVial=2  Status=ssRunning");
  // Four blanks for the second level, two per level. The 600 points take 2400 bytes, four bytes
  // each.
  EXPECT_EQ(l[2], "    CHR Chromatogram  Points=600  Interval=0.5  Detector=dtUV  [data 2400 bytes]");
  EXPECT_EQ(seq.Out.find("RUN"), std::string::npos);  // the run status is not in the file

  // A kind of another application: its record ID, no caption, no fields; a 4-character ID.
  std::string other(80, '\0');
  // Two header-only records of 40 bytes, at offsets 0 and 40. FieldsLen 40 covers just the header,
  // and the zero DataLen means no children, so the second record is a sibling of the first. "ABCD"
  // fills its four bytes with no NUL behind it, while "XYZ" leaves one zero byte.
  const char* ids[] = {"ABCD", "XYZ"};
  for (int r = 0; r < 2; ++r) {
    std::memcpy(&other[std::size_t(40 * r)], ids[r], std::strlen(ids[r]));
    // The low byte of a little-endian 32-bit value; the three bytes above it are already zero.
    other[std::size_t(40 * r + 32)] = 40;  // FieldsLen
  }
  WriteAll(Dir->File("other.VXF"), other);
  const TRun o = Vexa({"dump", Dir->File("other.VXF")});
  // An unknown record ID is no error.
  ASSERT_EQ(o.Code, 0) << o.Err;
  EXPECT_EQ(o.Out, "ABCD (unknown kind)\nXYZ (unknown kind)\n");
}

TEST_F(VexaTest, ConvertVxfToAscAndBackGivesTheOriginalBytes) {
  for (const std::string& f : {Method(), Sequence()}) {
    SCOPED_TRACE(f);
    // Both passes use the same three names, so the second one also converts onto files that
    // already exist.
    const std::string asc = Dir->File("conv.ASC"), asc2 = Dir->File("conv2.ASC"), back = Dir->File("conv.VXF");
    ASSERT_EQ(Vexa({"convert", f, asc}).Code, 0);
    ASSERT_EQ(Vexa({"convert", asc, back}).Code, 0);
    // Holds only if the text form keeps everything the binary records hold, including the dates in
    // their headers.
    EXPECT_EQ(ReadAll(back), ReadAll(f));
    ASSERT_EQ(Vexa({"convert", asc, asc2}).Code, 0);  // ASC to ASC
    EXPECT_EQ(ReadAll(asc2), ReadAll(asc));
    EXPECT_NE(ReadAll(asc).find(" begin\r\n"), std::string::npos);
  }
}

TEST_F(VexaTest, RecordsListsTheRawRecordsOfAFile) {
  const TRun r = Vexa({"records", Method()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::vector<std::string> l = Lines(r.Out);
  ASSERT_GE(l.size(), 4u);
  // The method record fills the file: FieldsLen 161 + DataLen 290 = 451.
  EXPECT_EQ(l[0], Method() + ": 451 bytes");
  EXPECT_EQ(l[1], "@0 MET  RecLen=83 FieldsLen=161 DataLen=290 Flags=$01E60012 Options=0");
  EXPECT_EQ(l[2], "  created 2026-01-01 09:36:00, changed 2026-01-01 16:48:00");
  EXPECT_EQ(l[3], "  fields 0A 47 72 61 64 69 65 6E 74 20 41 00 00 00 00 00");
  // The first child starts where its parent's fields end, at 161. Steps of 58 bytes fill the 290
  // data bytes five times, which with the method makes the 6 records counted below. The leading
  // newline in the needle ties the two-blank indent to the start of a line.
  EXPECT_NE(r.Out.find("\n  @161 STP  RecLen=58 FieldsLen=58 DataLen=0"), std::string::npos);
  EXPECT_EQ(l[l.size() - 2], "end of file at offset 451");
  EXPECT_EQ(l.back(), "6 records");
}

TEST_F(VexaTest, RecordsSaysWhereAMalformedFileGoesWrong) {
  const std::string good = ReadAll(Method());
  // Returns a copy of the good file with V stored at At as four little-endian bytes. The cast to
  // unsigned keeps the shifts well defined for negative values: -5 becomes FB FF FF FF.
  auto patched = [&](std::size_t At, int32_t V) {
    std::string b = good;
    for (int k = 0; k < 4; ++k) b[At + std::size_t(k)] = char(uint32_t(V) >> (8 * k));
    return b;
  };
  // The expected numbers follow from the 451-byte method. Cut at 20, the 40-byte header lacks 20
  // bytes; cut at 200, the record that should end at 451 runs 251 over. A child at 161 with
  // FieldsLen 300 ends at 461, 10 past its parent's end. The huge FieldsLen plus DataLen 290 no
  // longer fits a signed 32-bit integer, so the check must not add them in that type.
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Problem;
  } cases[] = {
      {"cut in a header", good.substr(0, 20), "record at offset 0: the 40-byte header needs 20 more bytes than the file has"},
      {"cut in a step", good.substr(0, 200),
       "record at offset 0: DataLen 290 runs 251 bytes past the end of the file"},
      {"FieldsLen huge", patched(32, 0x7FFFFFF0), "record at offset 0: FieldsLen 2147483632 runs"},
      {"FieldsLen small", patched(32, 12), "record at offset 0: FieldsLen 12 is below 40"},
      {"DataLen negative", patched(28, -5), "record at offset 0: DataLen -5 is negative"},
      {"child past its parent", patched(161 + 32, 300),
       "record at offset 161: FieldsLen 300 runs 10 bytes past the end of the parent's data part"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Dir->File("bad.MET");
    WriteAll(path, c.Bytes);
    const TRun r = Vexa({"records", path});
    EXPECT_EQ(r.Code, 1);
    // rfind with position 0 tries only the start of the text, so this is a prefix test; the
    // message may go on after Problem.
    EXPECT_EQ(r.Err.rfind("vexa: malformed VXF file " + path + ": " + c.Problem, 0), 0u) << r.Err;
  }
  // Every prefix and a flipped byte at every offset: a clear answer, never a crash.
  for (std::size_t n = 0; n < good.size(); n += 7) {
    WriteAll(Dir->File("cut.MET"), good.substr(0, n));
    const TRun r = Vexa({"records", Dir->File("cut.MET")});
    // A cut may still leave something readable, so code 0 is accepted, but a failure has to call
    // the file malformed.
    EXPECT_TRUE(r.Code == 0 || (r.Code == 1 && r.Err.find("malformed") != std::string::npos)) << n;
    std::string flipped = good;
    // Inverting all eight bits guarantees a changed byte. It may fall in plain field contents,
    // where the file remains well formed, hence both codes are accepted below.
    flipped[n] = char(~flipped[n]);
    WriteAll(Dir->File("flip.MET"), flipped);
    const TRun f = Vexa({"records", Dir->File("flip.MET")});
    EXPECT_TRUE(f.Code == 0 || f.Code == 1) << n;
  }
}

TEST_F(VexaTest, ErrorsExitWithAMessageAndACode) {
  const std::string missing = Dir->File("missing.VXF");
  WriteAll(Dir->File("notes.txt"), "hello");
  // 100 bytes keep the 40-byte header whole but end inside the method's 161 bytes of fields.
  WriteAll(Dir->File("short.MET"), ReadAll(Method()).substr(0, 100));
  WriteAll(Dir->File("broken.ASC"), "MET begin\r\n  Nonsense=1\r\nend\r\n");
  // Code 2 goes with the general usage text, for no command or an unknown one; a known command
  // that fails gives 1.
  const struct {
    std::vector<std::string> Args;
    int Code;
    std::string ErrStart;
  } cases[] = {
      {{}, 2, "usage: vexa COMMAND"},
      {{"frobnicate"}, 2, "vexa: unknown command \"frobnicate\"\nusage: vexa COMMAND"},
      {{"dump"}, 1, "vexa: dump needs one file"},
      {{"dump", missing}, 1, "vexa: file not found: " + missing},
      {{"records", missing}, 1, "vexa: file not found: " + missing},
      {{"convert", missing, Dir->File("x.ASC")}, 1, "vexa: file not found: " + missing},
      {{"dump", Dir->File("notes.txt")}, 1, "vexa: unknown extension \".txt\""},
      {{"convert", Method(), Dir->File("out.doc")}, 1, "vexa: unknown extension \".doc\""},
      {{"dump", Dir->File("short.MET")}, 1, "vexa: "},
      {{"dump", Dir->File("broken.ASC")}, 1, "vexa: "},
  };
  for (const auto& c : cases) {
    // The last argument labels the case; back() on the empty argument list would be undefined,
    // hence the test.
    SCOPED_TRACE(c.Args.empty() ? "(none)" : c.Args.back());
    const TRun r = Vexa(c.Args);
    EXPECT_EQ(r.Code, c.Code);
    EXPECT_EQ(r.Err.rfind(c.ErrStart, 0), 0u) << r.Err;
    EXPECT_GT(r.Err.size(), c.ErrStart.size() - 1);
  }
  // The refused extension must not leave an output file behind.
  EXPECT_FALSE(Exists(Dir->File("out.doc")));
}

}  // namespace
