// The printer object's measurements and pages, and the recorded page images.
#include "vexalib/report/DrawMeta.h"

#include <gtest/gtest.h>

#include "vexalib/platform/Graphics.h"

namespace {

using namespace vexa;
using namespace vexa::DrawMeta;
using System::TOwned;

// The tests share the one printer object of the process, so each must leave it in preview mode
// with A4 portrait and its own page list.
class AlPrinterTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Preview comes first, because the two setters after it measure again in whatever mode is set.
    P->SetPreview(true);
    P->SetPaperSize(alr_A4);
    P->SetOrientation(Printers::poPortrait);
    // The list a test selected was freed when its body ended, so the printer object must let go of
    // it.
    P->SetPages(nullptr);
  }
  TAlPrinter* P = AlPrinter();
};

// The expected sizes follow from millimetres * 96 / 25.4: A5 is 148 wide, 559.4, so 559; Legal in
// landscape is 355 wide, 1341.7, so 1342.
TEST_F(AlPrinterTest, PreviewPagesHaveThePapersSizeAtScreenResolution) {
  const struct {
    tPapersize Paper;
    Printers::TPrinterOrientation Orientation;
    int32_t Width;
    int32_t Height;
  } Cases[] = {
      {alr_A4, Printers::poPortrait, 794, 1123},   {alr_A4, Printers::poLandscape, 1123, 794},
      {alr_A5, Printers::poPortrait, 559, 794},    {alr_Letter, Printers::poPortrait, 813, 1054},
      {alr_Legal, Printers::poLandscape, 1342, 813},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(int(C.Paper));
    P->SetPaperSize(C.Paper);
    P->SetOrientation(C.Orientation);
    EXPECT_EQ(P->GetPageWidth(), C.Width);
    EXPECT_EQ(P->GetPageHeight(), C.Height);
    EXPECT_EQ(P->XPixelsPerInch(), 96);
    EXPECT_EQ(P->XOffset(), 0);
  }
}

TEST_F(AlPrinterTest, PrinterModeMeasuresTheSystemPrinter) {
  P->SetPreview(false);
  // SetPreview changes only the flag, so the fields need a new measurement.
  P->CalcMeasurements();
  EXPECT_EQ(P->YPixelsPerInch(), Printers::Printer()->YDPI());
  EXPECT_EQ(P->GetPageHeight(), Printers::Printer()->PageHeight());
  EXPECT_EQ(P->GetPageCount(), 0);
}

TEST_F(AlPrinterTest, PreviewDocumentsRecordOnePageImageAfterAnother) {
  TOwned<TPages> Pages(TPages::Create());
  P->SetPages(Pages.get());
  P->BeginDoc();
  EXPECT_EQ(P->CurrentPage(), nullptr);
  // The first canvas makes the first page.
  P->GetCanvas()->TextOut(10, 10, "one");
  // With the page made by GetCanvas these two calls give three pages; the next GetCanvas reuses
  // the third.
  P->NewPage();
  P->NewPage();
  Graphics::TCanvas* C = P->GetCanvas();
  C->Brush()->SetColor(Graphics::clRed);
  C->FillRect(Graphics::Rect(0, 0, 50, 50));
  EXPECT_EQ(P->GetPageNumber(), 3);
  ASSERT_EQ(Pages->Count(), 3);
  // Only the last page is open.
  EXPECT_FALSE(Pages->GetPage(0)->IsOpen());
  EXPECT_FALSE(Pages->GetPage(1)->IsOpen());
  EXPECT_TRUE(Pages->GetPage(2)->IsOpen());
  P->EndDoc();
  EXPECT_FALSE(Pages->GetPage(2)->IsOpen());
  EXPECT_EQ(Pages->GetPage(3), nullptr);
  EXPECT_EQ(Pages->GetPage(-1), nullptr);
  // The page image replays at any size: half size puts the square at 0..24.
  TOwned<Graphics::TBitmap> B(Graphics::TBitmap::Create(397, 562));
  Pages->GetPage(2)->DrawOn(*B->Canvas(), Graphics::Rect(0, 0, 397, 562));
  // The edge at 50 lands on 25, so 20 is inside the square and 30 outside.
  EXPECT_EQ(B->Canvas()->Pixel(20, 20), Graphics::clRed);
  EXPECT_EQ(B->Canvas()->Pixel(30, 30), Graphics::clWhite);
  // A new document empties the list.
  P->BeginDoc();
  EXPECT_EQ(Pages->Count(), 0);
  P->EndDoc();
}

// This test runs without the fixture: it expects the A4 portrait preview state and puts the page
// list back itself.
TEST(TDrawMetaFile, IsOpenAtCreationAndClosedByDrawingOrAssigning) {
  TOwned<TPages> Pages(TPages::Create());
  TAlPrinter* P = AlPrinter();
  P->SetPages(Pages.get());
  P->BeginDoc();
  P->GetCanvas()->FillRect(Graphics::Rect(0, 0, 10, 10));
  TDrawMetaFile* Page = P->CurrentPage();
  ASSERT_TRUE(Page->IsOpen());
  TOwned<Graphics::TMetafile> Copy(Graphics::TMetafile::Create());
  Copy->Assign(Page);
  EXPECT_FALSE(Page->IsOpen());
  EXPECT_EQ(Copy->Width(), 794);
  EXPECT_EQ(Page->Canvas(), nullptr);
  // Ending the document makes the printer forget the page, and the null list follows, both before
  // Pages is freed.
  P->EndDoc();
  P->SetPages(nullptr);
}

}  // namespace
