// The preview control and form: paging, zoom, keys, printing page ranges, closing.
#include "vexalib/report/AlPrev.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/report/AlPrevFr.h"

namespace {

using namespace vexa;
using namespace vexa::AlPrev;
using namespace vexa::AlPrevFr;
using System::TOwned;
using vexa::TestTemp::TTempDir;

// Pages that say their number, made through the printer object as a report makes them.
void MakePages(TPages* Pages, int Count) {
  // The printer object is shared, so its list is switched to Pages for this document only.
  DrawMeta::TAlPrinter* P = DrawMeta::AlPrinter();
  P->SetPages(Pages);
  P->BeginDoc();
  for (int N = 1; N <= Count; ++N) {
    // The first page comes into being without NewPage, when its canvas is asked for. With a Count
    // of 0 no canvas is requested and the list stays empty.
    if (N > 1) P->NewPage();
    P->GetCanvas()->TextOut(100, 100, "Page " + std::to_string(N));
  }
  P->EndDoc();
  // Takes the printer object off the list, which belongs to the test and is freed with it.
  P->SetPages(nullptr);
}

// Reads in binary mode, so that the bytes of a PDF stay unchanged. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The page objects of a PDF file ("/Type /Page", not "/Type /Pages").
int PdfPageCount(const std::string& Pdf) {
  int N = 0;
  const std::string Key = "/Type /Page";
  // Looks at the character after each match: an "s" means the page tree, which is not counted. The
  // search goes on one character further, so no match is missed.
  for (size_t At = Pdf.find(Key); At != std::string::npos; At = Pdf.find(Key, At + 1))
    N += At + Key.size() < Pdf.size() && Pdf[At + Key.size()] != 's';
  return N;
}

// Each test gets its own page list and temporary directory, and the system printer writes to
// out.pdf in that directory.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Pages.reset(TPages::Create());
    Printers::Printer()->SetFileName(Dir.File("out.pdf"));
  }
  void TearDown() override {
    // The form goes first, because its preview still points to Pages, which is destroyed only
    // after TearDown. The file name is reset since the printer is shared between tests.
    if (frmPreview) frmPreview->Free();
    Printers::Printer()->SetFileName("");
  }
  TfrmPreview* Open(int Count) {
    MakePages(Pages.get(), Count);
    return PreviewPages(Pages.get());
  }
  TTempDir Dir;
  TOwned<TPages> Pages;
};

TEST_F(PreviewTest, PagesAreSteppedThroughWithinTheirCountAndThePanelShowsWhere) {
  TfrmPreview* F = Open(5);
  ASSERT_EQ(frmPreview, F);
  EXPECT_EQ(F->Panel1->Caption(), "1/5");
  TAlPreview* P = F->Previewer;
  // Numbers outside 1 to 5 are ignored rather than moved to the nearest page; 6 would otherwise
  // have led to page 5.
  P->SetPageNumber(6);
  P->SetPageNumber(0);
  EXPECT_EQ(P->PageNumber(), 1);
  F->spbPrev->Click();
  EXPECT_EQ(P->PageNumber(), 1);
  F->spbNext->Click();
  F->spbNext->Click();
  EXPECT_EQ(F->Panel1->Caption(), "3/5");
  F->spbLast->Click();
  EXPECT_EQ(F->Panel1->Caption(), "5/5");
  F->spbNext->Click();
  // The button on the last page does nothing, just as spbPrev did on page 1.
  EXPECT_EQ(P->PageNumber(), 5);
  F->spbfirst->Click();
  EXPECT_EQ(F->Panel1->Caption(), "1/5");
}

TEST_F(PreviewTest, WithoutPagesThePageIsWhiteAndThePanelShowsOneOfNone) {
  TfrmPreview* F = Open(0);
  // With no page to go to, the number stays at 1 while the count is 0, hence "1/0".
  F->spbfirst->Click();
  EXPECT_EQ(F->Panel1->Caption(), "1/0");
  TOwned<Graphics::TBitmap> B(F->Previewer->PaintBox()->RenderToBitmap());
  EXPECT_EQ(B->Canvas()->Pixel(100, 100), Graphics::clWhite);
  EXPECT_EQ(B->Canvas()->Pixel(400, 500), Graphics::clWhite);
}

TEST_F(PreviewTest, ThePageShowsScaledByTheZoomWithRoomRoundIt) {
  TfrmPreview* F = Open(2);
  TAlPreview* P = F->Previewer;
  // The sizes show halves going to the even number: 1123 at 150 percent is 1684.5 and gives 1684,
  // at 50 percent 561.5 gives 562, and 794 at 25 percent is 198.5 and gives 198.
  const struct {
    int Zoom;
    int32_t Width;
    int32_t Height;
  } Cases[] = {{100, 794, 1123}, {150, 1191, 1684}, {50, 397, 562}, {25, 198, 281}, {200, 1588, 2246}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Zoom);
    P->SetZoom(C.Zoom);
    TOwned<Graphics::TBitmap> B(P->PaintBox()->RenderToBitmap());
    EXPECT_EQ(P->PaintBox()->Width(), C.Width);
    EXPECT_EQ(P->PaintBox()->Height(), C.Height);
    // The 30 are the 15 pixels of room on either side of the page.
    EXPECT_EQ(P->HorzScrollBar()->Range(), C.Width + 30);
    EXPECT_EQ(P->VertScrollBar()->Range(), C.Height + 30);
  }
  // Out of range: unchanged.
  P->SetZoom(24);
  // 24 and 201 lie just outside the limits, so the 200 of the last case remains.
  P->SetZoom(201);
  EXPECT_EQ(P->Zoom(), 200);
  // The text of page 2 shows at its zoomed place: "Page 2" at (100, 100) of the page.
  P->SetZoom(100);
  P->SetPageNumber(2);
  TOwned<Graphics::TBitmap> B(P->PaintBox()->RenderToBitmap());
  // Any pixel that is not white in this small area will do, so the check does not depend on the
  // exact shape of the letters.
  bool Ink = false;
  for (int X = 100; X < 130 && !Ink; ++X)
    for (int Y = 100; Y < 112 && !Ink; ++Y) Ink = B->Canvas()->Pixel(X, Y) != Graphics::clWhite;
  EXPECT_TRUE(Ink);
  B->SaveToFile(Dir.File("page2.png"));
}

TEST_F(PreviewTest, ClicksStepTheZoomUpAndDownAndTheZoomBoxSetsAnyValue) {
  TfrmPreview* F = Open(1);
  TAlPreview* P = F->Previewer;
  EXPECT_EQ(P->PaintBox()->Cursor(), crLupe);
  EXPECT_EQ(Forms::Screen()->CursorName(crLupe), "LUPE");
  int Downs = 0;
  // An event needs an object and a method, so this small type counts the calls of the preview's
  // own OnMouseDown.
  struct TCounter {
    int* N;
    void Down(System::TObject*, Controls::TMouseButton, Controls::TShiftState, int32_t, int32_t) { ++*N; }
  } Counter{&Downs};
  P->OnMouseDown = System::MakeEvent<&TCounter::Down>(&Counter);
  // The ends of the ladder stay where they are, and so do 30 and 120, which are not steps of it.
  const struct {
    Controls::TMouseButton Button;
    int Before;
    int After;
  } Cases[] = {{Controls::mbLeft, 50, 75},   {Controls::mbLeft, 100, 150}, {Controls::mbLeft, 200, 200},
               {Controls::mbRight, 200, 150}, {Controls::mbRight, 75, 50}, {Controls::mbRight, 50, 50},
               {Controls::mbLeft, 30, 30},    {Controls::mbRight, 120, 120}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Before);
    P->SetZoom(C.Before);
    P->pbxMouseDown(P->PaintBox(), C.Button, {}, 5, 5);
    EXPECT_EQ(P->Zoom(), C.After);
  }
  // One call for each of the eight cases, including those where the zoom did not change.
  EXPECT_EQ(Downs, 8);
  // A real click on the page goes through the same handler.
  P->SetZoom(100);
  F->Show();
  // The page box lies at (15, 15) of the preview, under the 29 pixels of the tool bar.
  Controls::SimulateClick(F, 40, 29 + 40);
  EXPECT_EQ(P->Zoom(), 150);
  // The zoom box: its text as a number, 100 when it is none.
  F->cbxScale->SetText("30");
  F->cbxScaleChange(F->cbxScale);
  EXPECT_EQ(P->Zoom(), 30);
  F->cbxScale->SetText("abc");
  F->cbxScaleChange(F->cbxScale);
  EXPECT_EQ(P->Zoom(), 100);
}

TEST_F(PreviewTest, KeysPageScrollAndClose) {
  TfrmPreview* F = Open(5);
  TAlPreview* P = F->Previewer;
  // The cases build on each other, each key starting from the page the last one reached: 1, 2, 5,
  // 5, 4, 1, 1.
  const struct {
    uint16_t Key;
    int Page;
  } Cases[] = {{Controls::VK_NEXT, 2}, {Controls::VK_END, 5}, {Controls::VK_NEXT, 5},
               {Controls::VK_PRIOR, 4}, {Controls::VK_HOME, 1}, {Controls::VK_PRIOR, 1}};
  for (const auto& C : Cases) {
    Controls::SimulateKey(F, C.Key);
    EXPECT_EQ(P->PageNumber(), C.Page) << C.Key;
  }
  EXPECT_EQ(F->Panel1->Caption(), "1/5");
  // The arrows scroll by 10, never below 0.
  Controls::SimulateKey(F, Controls::VK_DOWN);
  Controls::SimulateKey(F, Controls::VK_DOWN);
  Controls::SimulateKey(F, Controls::VK_RIGHT);
  EXPECT_EQ(P->VertScrollBar()->Position(), 20);
  EXPECT_EQ(P->HorzScrollBar()->Position(), 10);
  // Scrolling moves the page box itself, so its top goes from 15 to -5.
  EXPECT_EQ(P->PaintBox()->Top(), 15 - 20);
  Controls::SimulateKey(F, Controls::VK_UP);
  Controls::SimulateKey(F, Controls::VK_LEFT);
  // The first Left goes from 10 to 0, and the second has to stay there.
  Controls::SimulateKey(F, Controls::VK_LEFT);
  EXPECT_EQ(P->VertScrollBar()->Position(), 10);
  EXPECT_EQ(P->HorzScrollBar()->Position(), 0);
  F->SaveAsPNG(Dir.File("preview.png"));
  Controls::SimulateKey(F, Controls::VK_ESCAPE);
  // The closed form is freed while messages are processed; only then is the pointer null.
  Messages::Application()->ProcessMessages();
  EXPECT_EQ(frmPreview, nullptr);
}

TEST_F(PreviewTest, PrintingPagesTwoToThreeOfFiveGivesTwoPdfPages) {
  TfrmPreview* F = Open(5);
  F->Previewer->SetTitle("Samples");
  // Answers the print dialog in place of a user. Scope has to be in force when the button is
  // clicked.
  Interaction::TScriptedProvider Script;
  Interaction::TPrintDialogAnswer Answer;
  Answer.Accepted = true;
  Answer.PrintRange = Interaction::prPageNums;
  Answer.FromPage = 2;
  Answer.ToPage = 3;
  Answer.MinPage = 1;
  Answer.MaxPage = 5;
  Answer.Copies = 1;
  Script.AnswerPrintDialog(Answer);
  Interaction::TProviderScope Scope(Script);
  F->btnPrintNow->Click();
  // Stops the test here if no dialog came up, since the next lines read the first question.
  ASSERT_EQ(Script.Questions().size(), 1u);
  EXPECT_EQ(Script.Questions()[0].PrintDialog.MaxPage, 5);
  // The question carries what the form proposed, so 5 is the page count and not the 3 of the
  // answer.
  EXPECT_EQ(Script.Questions()[0].PrintDialog.ToPage, 5);
  EXPECT_EQ(F->Caption(), "Samples");
  const std::string Pdf = ReadFile(Dir.File("out.pdf"));
  EXPECT_EQ(PdfPageCount(Pdf), 2);
  // Replayed as vectors: text in fonts, no bitmap.
  EXPECT_NE(Pdf.find("/Font"), std::string::npos);
  EXPECT_EQ(Pdf.find("/Subtype /Image"), std::string::npos);
  EXPECT_FALSE(F->Previewer->Printing());
}

// A page that does something while it is printed.
class TProbePage : public DrawMeta::TDrawMetaFile {
  VX_CLASS(TProbePage, DrawMeta::TDrawMetaFile);

 public:
  std::function<void()> WhilePrinted;
  // Runs the hook before drawing, which puts the test's code in the middle of a print run.
  void DrawOn(Graphics::TCanvas& ACanvas, const Graphics::TRect& R) const override {
    if (WhilePrinted) WhilePrinted();
    inherited::DrawOn(ACanvas, R);
  }

 protected:
  TProbePage() : TDrawMetaFile(794, 1123) {}
};

TEST_F(PreviewTest, TheFormRefusesToCloseWhilePrintingAndAPrinterErrorLeavesItClosable) {
  TfrmPreview* F = Open(0);
  TProbePage* Page = TProbePage::Create();
  Pages->Add(Page);
  // Set again because the list was still empty when the form was opened.
  F->Previewer->SetPages(Pages.get());
  // The count goes on across tests, so only the difference is compared.
  const int Beeps = Forms::MessageBeepCount();
  bool StillOpen = false;
  // Tries to close the form from inside Print and lets messages run, so that a form wrongly
  // released would be gone before StillOpen is taken.
  Page->WhilePrinted = [&] {
    F->Close();
    Messages::Application()->ProcessMessages();
    StillOpen = frmPreview == F && F->Visible();
  };
  F->Previewer->Print(1, 1);
  EXPECT_TRUE(StillOpen);
  EXPECT_EQ(Forms::MessageBeepCount(), Beeps + 1);
  EXPECT_EQ(PdfPageCount(ReadFile(Dir.File("out.pdf"))), 1);

  // Replaces the first hook, so the next Print fails in the middle of its page.
  Page->WhilePrinted = [] { throw Printers::EPrinter("paper jam"); };
  EXPECT_THROW(F->Previewer->Print(1, 1), Printers::EPrinter);
  // Both the preview and the printer have to leave the printing state after the error, or the form
  // could no longer be closed.
  EXPECT_FALSE(F->Previewer->Printing());
  EXPECT_FALSE(Printers::Printer()->Printing());
  F->btnClose->Click();
  Messages::Application()->ProcessMessages();
  EXPECT_EQ(frmPreview, nullptr);
}

TEST(PreviewRegister, PutsThePreviewOnThePalettePageAlRep) {
  // The palette entry exists only after this call.
  AlPrev::Register();
  EXPECT_EQ(Classes::PalettePageOf(TAlPreview::StaticClass()), "AlRep");
}

}  // namespace
