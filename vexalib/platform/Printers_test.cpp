#include "vexalib/platform/Printers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa::Printers;
using vexa::Graphics::Rect;
using vexa::TestTemp::TEnvScope;
using vexa::TestTemp::TTempDir;

using vexa::TestTemp::ReadAll;

void WriteFile(const std::string& FileName, const std::string& Text) { std::ofstream(FileName, std::ios::binary) << Text; }

struct TPdfPage {
  double Width;
  double Height;
};

// The pages of a PDF file as cairo writes it: each page object has "/Type /Page" and its
// own "/MediaBox [ 0 0 W H ]".
std::vector<TPdfPage> PdfPages(const std::string& Pdf) {
  std::vector<TPdfPage> Pages;
  const std::string Page = "/Type /Page";
  for (std::size_t At = Pdf.find(Page); At != std::string::npos; At = Pdf.find(Page, At + 1)) {
    if (Pdf.compare(At + Page.size(), 1, "s") == 0) continue;  // the page tree
    const std::size_t End = Pdf.find(">>", At);
    const std::size_t Box = Pdf.find("/MediaBox", At);
    TPdfPage P{0, 0};
    if (Box != std::string::npos && Box < End) {
      std::istringstream In(Pdf.substr(Pdf.find('[', Box) + 1));
      double X0 = -1;
      double Y0 = -1;
      In >> X0 >> Y0 >> P.Width >> P.Height;
      if (X0 != 0 || Y0 != 0) P = {0, 0};
    }
    Pages.push_back(P);
  }
  return Pages;
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Out;
  std::istringstream In(Text);
  for (std::string L; std::getline(In, L);) Out.push_back(L);
  return Out;
}

// Points PATH at Dir (and optionally the system's folders) while it exists.
class TPathScope : public TEnvScope {
 public:
  TPathScope(const std::string& Dir, bool WithSystem)
      : TEnvScope("PATH", Dir + (WithSystem ? ":/usr/bin:/bin" : "")) {}
};

// A stand-in for a system program: a shell script in Dir.
void FakeProgram(const TTempDir& Dir, const std::string& Name, const std::string& Body) {
  const std::string File = Dir.File(Name);
  WriteFile(File, "#!/bin/sh\n" + Body);
  ::chmod(File.c_str(), 0755);
}

// Changes the current directory while it exists.
class TCwdScope {
 public:
  explicit TCwdScope(const std::string& Dir) : FOld(std::filesystem::current_path()) {
    std::filesystem::current_path(Dir);
  }
  ~TCwdScope() {
    std::error_code Ec;
    std::filesystem::current_path(FOld, Ec);
  }
  TCwdScope(const TCwdScope&) = delete;
  TCwdScope& operator=(const TCwdScope&) = delete;

 private:
  std::filesystem::path FOld;
};

TEST(Printers, ATwoPageJobWritesAPdfWithTwoPagesOfThePageSize) {
  struct {
    TPaperSize Paper;
    TPrinterOrientation Orientation;
    int Dpi;
    int Width;  // dots
    int Height;
  } const Cases[] = {
      {paA4, poPortrait, 300, 2480, 3508},
      {paA4, poLandscape, 300, 3508, 2480},
      {paLetter, poPortrait, 300, 2550, 3300},
      {paA5, poPortrait, 300, 1748, 2480},
      {paLegal, poLandscape, 300, 4200, 2550},
      {paA4, poPortrait, 150, 1240, 1754},
  };
  for (const auto& Case : Cases) {
    TTempDir Dir;
    vexa::System::TOwned<TPrinter> P(TPrinter::Create());
    P->SetPaperSize(Case.Paper);
    P->SetOrientation(Case.Orientation);
    P->SetResolution(Case.Dpi, Case.Dpi);
    P->SetFileName(Dir.File("job.pdf"));
    P->SetTitle("Two pages");
    EXPECT_EQ(P->PageWidth(), Case.Width);
    EXPECT_EQ(P->PageHeight(), Case.Height);

    P->BeginDoc();
    EXPECT_TRUE(P->Printing());
    EXPECT_EQ(P->PageNumber(), 1);
    // One canvas unit is one printer dot: the whole page is the canvas's clip.
    EXPECT_EQ(P->Canvas()->ClipRect(), Rect(0, 0, Case.Width, Case.Height));
    P->Canvas()->TextOut(100, 100, "Page one");
    P->Canvas()->Rectangle(0, 0, P->PageWidth(), P->PageHeight());
    P->NewPage();
    EXPECT_EQ(P->PageNumber(), 2);  // left blank
    EXPECT_FALSE(vexa::FileSys::FileExists(Dir.File("job.pdf")));
    P->EndDoc();
    EXPECT_FALSE(P->Printing());

    const std::string Pdf = ReadAll(Dir.File("job.pdf"));
    ASSERT_EQ(Pdf.substr(0, 5), "%PDF-");
    const std::vector<TPdfPage> Pages = PdfPages(Pdf);
    ASSERT_EQ(Pages.size(), 2u) << Case.Width;
    for (const TPdfPage& Page : Pages) {
      EXPECT_NEAR(Page.Width, Case.Width * 72.0 / Case.Dpi, 0.01);
      EXPECT_NEAR(Page.Height, Case.Height * 72.0 / Case.Dpi, 0.01);
    }
    EXPECT_NE(Pdf.find("Two pages"), std::string::npos);  // the title in the document's information
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 1);  // no temporary left
  }
}

TEST(Printers, TheCanvasMeasuresAtThePrinterResolution) {
  vexa::System::TOwned<TPrinter> P(TPrinter::Create());
  EXPECT_EQ(P->XDPI(), 300);
  EXPECT_EQ(P->PrintOffsetX(), 0);
  EXPECT_FALSE(P->Canvas()->HandleAllocated());
  P->Canvas()->Font()->SetSize(10);
  EXPECT_EQ(P->Canvas()->Font()->Height(), -42);
  vexa::Graphics::TCanvas Screen;
  Screen.Font()->SetSize(10);
  const int Dots = P->Canvas()->TextWidth("Chromatogram");
  EXPECT_NEAR(Dots, Screen.TextWidth("Chromatogram") * 300.0 / 96.0, 3.0);

  TTempDir Dir;
  P->SetFileName(Dir.File("m.pdf"));
  P->BeginDoc();
  EXPECT_TRUE(P->Canvas()->HandleAllocated());
  EXPECT_EQ(P->Canvas()->TextWidth("Chromatogram"), Dots);
  P->EndDoc();
  EXPECT_FALSE(P->Canvas()->HandleAllocated());
}

TEST(Printers, TheDefaultFileIsNamedAfterTheTitleInTheCurrentDirectory) {
  TTempDir Dir;
  TCwdScope Cwd(Dir.Path());
  vexa::System::TOwned<TPrinter> P(TPrinter::Create());
  EXPECT_EQ(P->OutputFileName(), Dir.File("document.pdf"));
  P->SetTitle("Run 3/4");
  EXPECT_EQ(P->OutputFileName(), Dir.File("Run 3_4.pdf"));
  P->BeginDoc();
  P->EndDoc();
  EXPECT_EQ(PdfPages(ReadAll(Dir.File("Run 3_4.pdf"))).size(), 1u);
}

TEST(Printers, AbortWritesNothingAndLeavesAnOldFileAlone) {
  TTempDir Dir;
  const std::string Target = Dir.File("kept.pdf");
  WriteFile(Target, "old");
  vexa::System::TOwned<TPrinter> P(TPrinter::Create());
  P->SetFileName(Target);
  P->BeginDoc();
  P->Canvas()->TextOut(0, 0, "never printed");
  P->Abort();
  EXPECT_TRUE(P->Aborted());
  EXPECT_FALSE(P->Printing());
  EXPECT_EQ(P->PageNumber(), 0);
  EXPECT_EQ(ReadAll(Target), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 1);
  P->BeginDoc();
  EXPECT_FALSE(P->Aborted());
  P.reset();  // freeing a printing printer drops its job
  EXPECT_EQ(ReadAll(Target), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 1);
}

TEST(Printers, StateErrorsRaiseEPrinter) {
  TTempDir Dir;
  vexa::System::TOwned<TPrinter> P(TPrinter::Create());
  EXPECT_THROW(P->EndDoc(), EPrinter);
  EXPECT_THROW(P->NewPage(), EPrinter);
  EXPECT_THROW(P->Abort(), EPrinter);
  EXPECT_THROW(P->SetResolution(0, 300), EPrinter);
  P->SetFileName(Dir.File("s.pdf"));
  P->BeginDoc();
  EXPECT_THROW(P->BeginDoc(), EPrinter);
  EXPECT_THROW(P->SetOrientation(poLandscape), EPrinter);
  EXPECT_THROW(P->SetResolution(600, 600), EPrinter);
  EXPECT_THROW(P->SetQueue("q"), EPrinter);
  P->EndDoc();

  P->SetFileName(Dir.File("no/such/dir/x.pdf"));
  try {
    P->BeginDoc();
    FAIL() << "no error";
  } catch (const EPrinter& E) {
    EXPECT_NE(E.Message().find("x.pdf"), std::string::npos) << E.Message();
  }
  EXPECT_FALSE(P->Printing());
}

TEST(Printers, AQueueGetsThePdfThroughLp) {
  TTempDir Dir;
  TTempDir Spool;
  TEnvScope Tmp("TMPDIR", Spool.Path());
  FakeProgram(Dir, "lp",
              "printf '%s\\n' \"$@\" > '" + Dir.File("args") + "'\n"
              "for last; do :; done\n"
              "cp \"$last\" '" + Dir.File("printed.pdf") + "'\n");
  TPathScope Path(Dir.Path(), true);
  vexa::System::TOwned<TPrinter> P(TPrinter::Create());
  P->SetQueue("lab-laser");
  P->SetCopies(2);
  P->SetTitle("Batch 7");
  P->BeginDoc();
  P->NewPage();
  P->EndDoc();

  const std::vector<std::string> Args = Lines(ReadAll(Dir.File("args")));
  ASSERT_EQ(Args.size(), 7u);
  EXPECT_EQ(Args[0], "-d");
  EXPECT_EQ(Args[1], "lab-laser");
  EXPECT_EQ(Args[2], "-n");
  EXPECT_EQ(Args[3], "2");
  EXPECT_EQ(Args[4], "-t");
  EXPECT_EQ(Args[5], "Batch 7");
  const std::string Spooled = Args[6];
  EXPECT_EQ(Spooled.rfind(Spool.File("vexa-print-"), 0), 0u) << Spooled;
  EXPECT_EQ(Spooled.substr(Spooled.size() - 4), ".pdf");
  EXPECT_FALSE(vexa::FileSys::FileExists(Spooled));  // the spooled file is removed
  EXPECT_EQ(PdfPages(ReadAll(Dir.File("printed.pdf"))).size(), 2u);
}

TEST(Printers, AFailingOrMissingLpRaisesEPrinterWithItsExitStatus) {
  TTempDir Dir;
  TTempDir Spool;  // the job is spooled here, whatever the caller's TMPDIR
  TEnvScope Tmp("TMPDIR", Spool.Path());
  FakeProgram(Dir, "lp", "echo 'lp: The printer or class does not exist.' >&2\nexit 3\n");
  vexa::System::TOwned<TPrinter> P(TPrinter::Create());
  P->SetQueue("nowhere");
  {
    TPathScope Path(Dir.Path(), true);
    P->BeginDoc();
    try {
      P->EndDoc();
      FAIL() << "no error";
    } catch (const EPrinter& E) {
      EXPECT_EQ(E.ExitStatus, 3);
      EXPECT_NE(E.Message().find("does not exist"), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find("nowhere"), std::string::npos) << E.Message();
    }
    EXPECT_FALSE(P->Printing());
  }
  TTempDir Empty;
  TPathScope Path(Empty.Path(), false);
  P->BeginDoc();
  try {
    P->EndDoc();
    FAIL() << "no error";
  } catch (const EPrinter& E) {
    EXPECT_EQ(E.ExitStatus, -1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Spool.Path()));  // no spooled file is left
}

TEST(Printers, PrintersListsThePdfPrinterAndTheQueuesOfLpstat) {
  TTempDir Dir;
  FakeProgram(Dir, "lpstat", "[ \"$1\" = -e ] || exit 1\nprintf 'lab-laser\\nwards_inkjet\\n'\n");
  vexa::System::TOwned<TPrinter> P(TPrinter::Create());
  {
    TPathScope Path(Dir.Path(), true);
    vexa::Classes::TStrings* List = P->Printers();
    ASSERT_EQ(List->Count(), 3);
    EXPECT_EQ(List->Strings(0), PdfFilePrinterName);
    EXPECT_EQ(List->Strings(1), "lab-laser");
    EXPECT_EQ(List->Strings(2), "wards_inkjet");
  }
  EXPECT_EQ(P->PrinterIndex(), 0);
  P->SetPrinterIndex(2);
  EXPECT_EQ(P->Queue(), "wards_inkjet");
  EXPECT_EQ(P->PrinterIndex(), 2);
  P->SetQueue("elsewhere");
  EXPECT_EQ(P->PrinterIndex(), -1);
  EXPECT_THROW(P->SetPrinterIndex(3), EPrinter);
  P->SetPrinterIndex(0);
  EXPECT_EQ(P->Queue(), "");

  TTempDir Empty;
  TPathScope Path(Empty.Path(), false);
  P->Refresh();
  ASSERT_EQ(P->Printers()->Count(), 1);
  EXPECT_EQ(P->Printers()->Strings(0), PdfFilePrinterName);
}

TEST(Printers, ThePrinterOfTheProcessCanBeReplaced) {
  TPrinter* First = Printer();
  EXPECT_EQ(Printer(), First);
  TPrinter* Mine = TPrinter::Create();
  TPrinter* Old = SetPrinter(Mine);
  EXPECT_EQ(Old, First);
  EXPECT_EQ(Printer(), Mine);
  TPrinter* Back = SetPrinter(Old);
  EXPECT_EQ(Back, Mine);
  Back->Free();
  EXPECT_EQ(Printer(), First);
}

}  // namespace
