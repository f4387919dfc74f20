// vexa report: a report layout filled from a CSV file, written as PDF (and PNG pages).
//
// The CSV text follows RFC 4180 (libcsv in strict mode): the header row names the data
// fields, each further row is one record; fields may be quoted, with "" for a quote and
// line breaks inside quotes. A record shorter than the header leaves its last fields
// empty; a longer one is an error naming the record, a stray quote one naming the line.
#include "tools/vexa/Vexa.h"

#include <csv.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "examples/lab/Lab.h"
#include "examples/lab/LabForms.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Printers.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/report/AlPrev.h"
#include "vexalib/report/AlRep.h"

namespace vexa::VexaTool {

// The static is built on the first call and lives as long as the process, so the returned
// reference stays valid for callers.
const std::string& SampleLayoutText() {
  static const std::string Text(LabForms::LabFormText("SMPRep"));
  return Text;
}

using System::TOwned;

namespace {

// Collects what libcsv delivers: Field appends to Row and EndRow closes it. The first closed row
// becomes the header, later ones become records. The callbacks are static because the C library
// takes plain function pointers; the object comes back to them through the void pointer.
struct TCsvReader {
  TCsvTable Table;
  std::vector<std::string> Row;
  bool HeaderDone = false;
  std::string Error;

  static void Field(void* Data, size_t Length, void* Self) {
    static_cast<TCsvReader*>(Self)->Row.emplace_back(static_cast<const char*>(Data), Length);
  }
  static void EndRow(int, void* Self) { static_cast<TCsvReader*>(Self)->RowDone(); }
  void RowDone() {
    if (!HeaderDone) {
      Table.Names = std::move(Row);
      HeaderDone = true;
    } else if (Row.size() > Table.Names.size()) {
      // A callback has no way to stop the parser, so parsing goes on after a bad record and only
      // the first error is kept. Rows holds the good records before it: with one stored, the next
      // is named record 2.
      if (Error.empty())
        Error = "record " + std::to_string(Table.Rows.size() + 1) + ": " + std::to_string(Row.size()) +
                " fields, the header names " + std::to_string(Table.Names.size());
    } else {
      Row.resize(Table.Names.size());
      Table.Rows.push_back(std::move(Row));
    }
    // A vector that was moved from has an unspecified content; clearing it gives the next record
    // an empty start.
    Row.clear();
  }
};

// The line, counted from 1, that holds the character at Pos: two line breaks before it give 3.
// Breaks inside quoted fields count too, so this is a line of the text and not a record number.
size_t LineAt(const std::string& Text, size_t Pos) {
  size_t Line = 1;
  for (size_t I = 0; I < Pos && I < Text.size(); ++I) Line += Text[I] == '\n';
  return Line;
}

// Nothing is a blank to be trimmed: RFC 4180 keeps the spaces of a field.
int NoSpace(unsigned char) { return 0; }

}  // namespace

TCsvTable ReadCsv(const std::string& Text) {
  csv_parser P;
  // CSV_STRICT stops the parse at a stray quote. CSV_STRICT_FINI makes csv_fini fail while a
  // quoted field is still open, where it would otherwise accept the field as it stands.
  if (csv_init(&P, CSV_STRICT | CSV_STRICT_FINI) != 0) throw ECsvError("CSV: out of memory");
  csv_set_space_func(&P, NoSpace);
  TCsvReader R;
  const size_t Done = csv_parse(&P, Text.data(), Text.size(), &TCsvReader::Field, &TCsvReader::EndRow, &R);
  // csv_fini also delivers a last record that has no line break, so R is complete only after it.
  // It is skipped when the parse stopped early.
  const bool Closed = Done == Text.size() && csv_fini(&P, &TCsvReader::Field, &TCsvReader::EndRow, &R) == 0;
  // Freed ahead of the checks below, since each of them may leave by throwing.
  csv_free(&P);
  // Tested before Closed, which is false in this case as well and would give the wrong message.
  if (Done != Text.size())
    throw ECsvError("CSV line " + std::to_string(LineAt(Text, Done)) + ": a quote inside a field that is not quoted");
  if (!Closed) throw ECsvError("CSV: a quoted field is not closed at the end of the text");
  if (!R.Error.empty()) throw ECsvError("CSV " + R.Error);
  if (!R.HeaderDone) throw ECsvError("CSV: no header row");
  return R.Table;
}

// Adds one value for each header name, record by record, so the fields stay in step. Row[I] needs
// rows at least as long as Names: ReadCsv pads its rows, and a table from elsewhere must keep the
// same rule.
void FillReport(AlRep::TAlReport* Report, const TCsvTable& Table) {
  Report->ClearData();
  for (const auto& Row : Table.Rows)
    for (size_t I = 0; I < Table.Names.size(); ++I) Report->AddNamedValue(Table.Names[I], Row[I]);
}

int WriteReport(AlRep::TAlReport* Report, const std::string& PdfFile, const std::string& PngDir) {
  TOwned<DrawMeta::TPages> Pages(DrawMeta::TPages::Create());
  Report->MakePreviewPages(Pages.get());
  TOwned<AlPrev::TAlPreview> Preview(AlPrev::TAlPreview::Create(nullptr));
  Preview->SetPages(Pages.get());
  Preview->SetTitle(Report->ReportTitle());
  Printers::TPrinter* P = Printers::Printer();
  const std::string OldFile = P->FileName();
  P->SetFileName(FileSys::ExpandFileName(PdfFile));
  // The output file is a setting of the printer that Printer() hands out, so the former name is
  // put back on both ways out, after a failed print too.
  try {
    Preview->Print(1, Pages->Count());
  } catch (...) {
    P->SetFileName(OldFile);
    throw;
  }
  P->SetFileName(OldFile);
  if (!PngDir.empty()) {
    if (!FileSys::ForceDirectories(PngDir)) throw ECsvError("cannot create the directory " + PngDir);
    for (int N = 1; N <= Pages->Count(); ++N) {
      Preview->SetPageNumber(N);
      TOwned<Graphics::TBitmap> B(Preview->PaintBox()->RenderToBitmap());
      char Name[32];
      // Page 7 becomes page-007.png; from 1000 on the name just grows a digit, which the buffer
      // has room for.
      std::snprintf(Name, sizeof Name, "page-%03d.png", N);
      B->SaveToFile(FileSys::IncludeTrailingPathDelimiter(PngDir) + Name);
    }
  }
  return Pages->Count();
}

int RunReport(const std::vector<std::string>& Args, std::ostream& Out) {
  std::vector<std::string> A(Args.begin() + 1, Args.end());
  std::string PngDir;
  // The option may stand anywhere after the command. It is erased with its directory so that the
  // three paths keep their positions. Only the first one is taken: a second leaves five entries
  // and gets the usage error.
  for (size_t I = 0; I < A.size(); ++I)
    if (A[I] == "--png") {
      if (I + 1 >= A.size()) throw ECsvError("--png needs a directory");
      PngDir = A[I + 1];
      A.erase(A.begin() + static_cast<std::ptrdiff_t>(I), A.begin() + static_cast<std::ptrdiff_t>(I) + 2);
      break;
    }
  if (A.size() != 3) throw ECsvError("usage: vexa report LAYOUT.dfm DATA.csv OUT.pdf [--png DIR]");
  // These refer into A, which must not change from here on.
  const std::string& Layout = A[0];
  const std::string& Data = A[1];
  const std::string& Pdf = A[2];
  if (!FileSys::FileExists(Layout)) throw ECsvError("file not found: " + Layout);
  std::ifstream In(Data, std::ios::binary);
  if (!In) throw ECsvError("cannot read " + Data);
  std::stringstream Text;
  Text << In.rdbuf();
  // The data is parsed before the layout is loaded, so malformed CSV ends the command before a PDF
  // is begun.
  const TCsvTable Table = ReadCsv(Text.str());

  AlRep::Register();
  AlRep::TAlReport* Report = nullptr;
  Forms::TForm* Form = nullptr;
  if (!AlRep::LoadReport(Layout, Report, Form)) {
    // A failed load may still have handed out a form, and Owner does not hold it yet.
    if (Form) Form->Free();
    throw ECsvError("no report layout in " + Layout);
  }
  TOwned<Forms::TForm> Owner(Form);
  FillReport(Report, Table);
  const int Count = WriteReport(Report, Pdf, PngDir);
  Out << Pdf << ": " << Count << (Count == 1 ? " page" : " pages") << " of " << Table.Rows.size()
      << (Table.Rows.size() == 1 ? " record" : " records") << "\n";
  if (!PngDir.empty()) Out << PngDir << ": " << Count << (Count == 1 ? " PNG page" : " PNG pages") << "\n";
  return 0;
}

namespace {

TCsvTable TableOf(const std::vector<std::vector<std::string>>& Rows) {
  TCsvTable T;
  // Without this return, begin() + 1 below would run past the end of an empty list.
  if (Rows.empty()) return T;
  T.Names = Rows.front();
  T.Rows.assign(Rows.begin() + 1, Rows.end());
  return T;
}

}  // namespace

int PrintSampleReport(VXObju::TVXObj* Sequence, const std::string& Dir, const std::string& PdfFile) {
  const std::string RepDir = FileSys::IncludeTrailingPathDelimiter(Dir) + "RepFrm";
  if (!FileSys::ForceDirectories(RepDir)) throw ECsvError("cannot create the directory " + RepDir);
  const std::string Layout = FileSys::IncludeTrailingPathDelimiter(RepDir) + "SMPRep.dfm";
  {
    // The block closes the stream before LoadReport opens the same file. The flush is checked
    // because buffered text may fail only when it is written out.
    std::ofstream Out(Layout, std::ios::binary | std::ios::trunc);
    Out << SampleLayoutText();
    if (!Out.flush()) throw ECsvError("cannot write " + Layout);
  }
  AlRep::Register();
  AlRep::TAlReport* Report = nullptr;
  Forms::TForm* Form = nullptr;
  const bool Loaded = AlRep::LoadReport(Layout, Report, Form);
  // Taken over before the check, so that a form left by a failed load is freed as well.
  TOwned<Forms::TForm> Owner(Form);
  if (!Loaded) throw ECsvError("no report layout in " + Layout);
  FillReport(Report, TableOf(Lab::SampleReportTable(Sequence)));
  return WriteReport(Report, PdfFile, "");
}

}  // namespace vexa::VexaTool
