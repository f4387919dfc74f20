// vexa report: the CSV reader and the report command.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/vexa/Vexa.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using VexaTool::ECsvError;
using VexaTool::ReadCsv;
using Rows = std::vector<std::vector<std::string>>;

// Each case gives a text with the header and records it must yield. In the short record case ",,"
// is three empty fields, while "1" has one field and is padded to the header's three.
TEST(ReadCsv, ReadsQuotedFieldsAsRfc4180SaysAndPadsShortRecords) {
  const struct {
    const char* What;
    const char* Text;
    std::vector<std::string> Names;
    Rows Records;
  } Cases[] = {
      {"plain, CRLF", "A,B\r\n1,2\r\n3,4\r\n", {"A", "B"}, {{"1", "2"}, {"3", "4"}}},
      {"no final line break", "A,B\n1,2", {"A", "B"}, {{"1", "2"}}},
      {"quotes, commas, doubled quotes and line breaks",
       "Name,Note\n\"Smith, J.\",\"said \"\"hi\"\"\"\nx,\"two\nlines\"\n",
       {"Name", "Note"},
       {{"Smith, J.", "said \"hi\""}, {"x", "two\nlines"}}},
      {"spaces are kept", "A,B\n 1 , 2\n", {"A", "B"}, {{" 1 ", " 2"}}},
      {"empty fields and a short record", "A,B,C\n,,\n1\n", {"A", "B", "C"}, {{"", "", ""}, {"1", "", ""}}},
      {"a header alone", "A,B\n", {"A", "B"}, {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    const auto T = ReadCsv(C.Text);
    EXPECT_EQ(T.Names, C.Names);
    EXPECT_EQ(T.Rows, C.Records);
  }
}

TEST(ReadCsv, MalformedTextIsRefusedNamingWhere) {
  const struct {
    const char* Text;
    const char* Message;
  } Cases[] = {
      {"A,B\n1,2\nab\"c,3\n", "CSV line 3: a quote inside a field that is not quoted"},
      {"A,B\n1,\"open\n", "CSV: a quoted field is not closed at the end of the text"},
      {"A,B\n1,2\n1,2,3\n", "CSV record 2: 3 fields, the header names 2"},
      {"", "CSV: no header row"},
  };
  for (const auto& C : Cases) {
    try {
      ReadCsv(C.Text);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << C.Text;
    } catch (const ECsvError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
}

std::string ReadAll(const std::string& Name) { return TestTemp::ReadAll(Name); }

// Counts the page objects in the raw PDF text. "/Type /Pages", the node of the page tree, begins
// with the same key and is left out by its next character, "s". This works only while the PDF
// holds these dictionaries uncompressed and spaced like Key.
int PdfPages(const std::string& Pdf) {
  int N = 0;
  const std::string Key = "/Type /Page";
  for (size_t At = Pdf.find(Key); At != std::string::npos; At = Pdf.find(Key, At + 1))
    N += At + Key.size() < Pdf.size() && Pdf[At + Key.size()] != 's';
  return N;
}

TEST(VexaReport, FillsTheSampleLayoutFromACsvFileAndWritesPdfAndPngPages) {
  TestTemp::TTempDir Dir;
  // The tool carries the layout file as it is in the source tree.
  EXPECT_EQ(VexaTool::SampleLayoutText(), ReadAll(VEXA_SAMPLE_LAYOUT_FILE));
  // Nine names, and nine fields in each record only if the comma in the quoted operator is kept
  // inside its field; split there, a record would have ten and be refused.
  std::string Csv = "SequenceName,Operator,SampleName,Vial,InjVolume,Kind,MethodFile,Dilution,Amount\r\n";
  for (int I = 1; I <= 60; ++I)
    Csv += "Run 7,\"Novak, J.\",S" + std::to_string(I) + "," + std::to_string(I) + ",10.000," +
           (I <= 30 ? "Standard" : "Unknown") + ",GradientA.MET,1,12.50\r\n";
  TestTemp::WriteAll(Dir.File("data.csv"), Csv);
  std::ostringstream Out, Err;
  const int Code = VexaTool::RunVexa({"report", VEXA_SAMPLE_LAYOUT_FILE, Dir.File("data.csv"), Dir.File("out.pdf"),
                                      "--png", Dir.File("png")},
                                     Out, Err);
  ASSERT_EQ(Code, 0) << Err.str();
  // Counted from the file itself, so the check does not rest on the number the command prints.
  const int Pages = PdfPages(ReadAll(Dir.File("out.pdf")));
  EXPECT_EQ(Pages, 2);
  EXPECT_NE(Out.str().find("2 pages of 60 records"), std::string::npos) << Out.str();
  EXPECT_TRUE(std::ifstream(Dir.File("png/page-001.png")).good());
  EXPECT_TRUE(std::ifstream(Dir.File("png/page-002.png")).good());
  // Two pages must leave exactly two images, numbered from 1.
  EXPECT_FALSE(std::ifstream(Dir.File("png/page-003.png")).good());
}

TEST(VexaReport, RefusesMalformedDataAndMissingFiles) {
  TestTemp::TTempDir Dir;
  TestTemp::WriteAll(Dir.File("bad.csv"), "SampleName\nab\"c\n");
  const struct {
    std::vector<std::string> Args;
    const char* Error;
  } Cases[] = {
      {{"report", VEXA_SAMPLE_LAYOUT_FILE, Dir.File("bad.csv"), Dir.File("o.pdf")}, "CSV line 2"},
      {{"report", Dir.File("none.dfm"), Dir.File("bad.csv"), Dir.File("o.pdf")}, "file not found"},
      {{"report", VEXA_SAMPLE_LAYOUT_FILE, Dir.File("bad.csv")}, "usage: vexa report"},
  };
  // The second case joins a missing layout to malformed data: "file not found" shows that the
  // layout is looked for before the data is parsed. The third lacks the PDF path and still ends
  // with 1, because RunReport throws its usage text as an error.
  for (const auto& C : Cases) {
    std::ostringstream Out, Err;
    EXPECT_EQ(VexaTool::RunVexa(C.Args, Out, Err), 1) << C.Error;
    EXPECT_NE(Err.str().find(C.Error), std::string::npos) << Err.str();
  }
  // The cases that name o.pdf fail before WriteReport is reached, so not even an empty file may be
  // there.
  EXPECT_FALSE(std::ifstream(Dir.File("o.pdf")).good());
}

}  // namespace
