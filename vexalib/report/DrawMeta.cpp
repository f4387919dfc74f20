// DrawMeta: page images, page lists and the report's printer object.
#include "vexalib/report/DrawMeta.h"

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::DrawMeta {

using namespace vexa::Graphics;

// The sizes are whole millimetres, so 215 stands for Letter and Legal alike. A value outside the
// enumeration falls through to A4, as it does in SystemPaper; a new paper needs a case in both.
TPaperMM PaperMM(tPapersize APaper) noexcept {
  switch (APaper) {
    case alr_A5:
      return {148, 210};
    case alr_Legal:
      return {215, 355};
    case alr_Letter:
      return {215, 279};
    case alr_A4:
    default:
      return {210, 297};
  }
}

// ---------------------------------------------------------------------------------------
// TDrawMetaFile

TDrawMetaFile::TDrawMetaFile(int32_t AWidth, int32_t AHeight) {
  // The size is set first, because Open makes the recording canvas from this image.
  SetSize(AWidth, AHeight);
  Open();
}

// The canvas was made on this image, so it is released while the metafile part still exists.
TDrawMetaFile::~TDrawMetaFile() { FCanvas.reset(); }

void TDrawMetaFile::Open() {
  if (FCanvas) return;
  FCanvas.reset(TMetafileCanvas::Create(this));
}

void TDrawMetaFile::Close() noexcept { FCanvas.reset(); }

// FCanvas is mutable so that a const draw can end the recording. Afterwards Canvas() is null until
// Open starts a new one.
void TDrawMetaFile::DrawOn(TCanvas& ACanvas, const TRect& R) const {
  FCanvas.reset();
  inherited::DrawOn(ACanvas, R);
}

void TDrawMetaFile::AssignTo(Classes::TPersistent* Dest) {
  Close();
  inherited::AssignTo(Dest);
}

// ---------------------------------------------------------------------------------------
// TPages

TPages::~TPages() { Clear(); }

TDrawMetaFile* TPages::GetPage(int Index) const noexcept {
  // The sign is checked before the cast, since -1 as size_t would be a huge index.
  if (Index < 0 || Index >= Count()) return nullptr;
  return FPages[static_cast<size_t>(Index)];
}

// Ownership passes with the call, even when the list cannot grow: the page is then freed here and
// the exception goes on, so the caller must not free it. Null is ignored.
void TPages::Add(TDrawMetaFile* APage) {
  if (!APage) return;
  try {
    FPages.push_back(APage);
  } catch (...) {
    APage->Free();
    throw;
  }
}

void TPages::Clear() noexcept {
  std::vector<TDrawMetaFile*> Pages;
  // The list is emptied before the first page is freed, so it holds no pointer to a freed page at
  // any moment.
  Pages.swap(FPages);
  for (TDrawMetaFile* P : Pages) P->Free();
}

// ---------------------------------------------------------------------------------------
// TAlPrinter

namespace {
Printers::TPaperSize SystemPaper(tPapersize APaper) noexcept {
  switch (APaper) {
    case alr_A5:
      return Printers::paA5;
    case alr_Legal:
      return Printers::paLegal;
    case alr_Letter:
      return Printers::paLetter;
    case alr_A4:
    default:
      return Printers::paA4;
  }
}
}  // namespace

TAlPrinter::TAlPrinter() : FOwnPages(TPages::Create()) {
  FPages = FOwnPages.get();
  CalcMeasurements();
}

TAlPrinter::~TAlPrinter() {
  if (FCurrentPage) FCurrentPage->Close();
}

// In printer mode the values are copied from the system printer, in preview they are worked out
// from paper and orientation. SetPreview only flips the flag, so call this after a change of mode.
void TAlPrinter::CalcMeasurements() {
  if (!FPreview) {
    Printers::TPrinter* P = Printers::Printer();
    FXRes = P->XDPI();
    FYRes = P->YDPI();
    FXOffset = P->PrintOffsetX();
    FYOffset = P->PrintOffsetY();
    FPageWidth = P->PageWidth();
    FPageHeight = P->PageHeight();
    return;
  }
  const int32_t R = Forms::Screen()->PixelsPerInch();
  FXRes = R;
  FYRes = R;
  FXOffset = 0;
  FYOffset = 0;
  TPaperMM Paper = PaperMM(FPaperSize);
  if (FOrientation == Printers::poLandscape) std::swap(Paper.Width, Paper.Height);
  // Letter at 96 pixels per inch: 215 * 96 / 25.4 = 812.6 gives 813, and 279 * 96 / 25.4 = 1054.5
  // (just under the half) gives 1054.
  FPageWidth = static_cast<int32_t>(SysUtils::Round(static_cast<long double>(Paper.Width) * R / 25.4L));
  FPageHeight = static_cast<int32_t>(SysUtils::Round(static_cast<long double>(Paper.Height) * R / 25.4L));
}

void TAlPrinter::SetOrientation(TPrinterOrientation O) {
  FOrientation = O;
  Printers::TPrinter* P = Printers::Printer();
  // The printer is told before the measuring, because in printer mode CalcMeasurements reads the
  // page size back from it.
  if (!P->Printing()) P->SetOrientation(O);
  CalcMeasurements();
}

void TAlPrinter::SetPaperSize(tPapersize Value) {
  FPaperSize = Value;
  Printers::TPrinter* P = Printers::Printer();
  if (!P->Printing()) P->SetPaperSize(SystemPaper(Value));
  CalcMeasurements();
}

void TAlPrinter::SetTitle(const std::string& T) {
  FTitle = T;
  Printers::TPrinter* P = Printers::Printer();
  if (!FPreview && !P->Printing()) P->SetTitle(T);
}

void TAlPrinter::DoAfterPrinterSetupDialog() {
  // The field is set directly, since the value comes from the printer and need not be handed back.
  FOrientation = Printers::Printer()->Orientation();
  CalcMeasurements();
}

// The caller keeps ownership of its list and must select another, or null, before freeing it. The
// page being recorded is not touched, so switch lists between documents.
void TAlPrinter::SetPages(TPages* AList) noexcept { FPages = AList ? AList : FOwnPages.get(); }

void TAlPrinter::BeginDoc() {
  if (!FPreview) {
    Printers::Printer()->BeginDoc();
    return;
  }
  // The current page belongs to the list, so it is closed and forgotten before Clear frees it.
  if (FCurrentPage) FCurrentPage->Close();
  FCurrentPage = nullptr;
  FPages->Clear();
}

void TAlPrinter::EndDoc() {
  if (!FPreview) {
    Printers::Printer()->EndDoc();
    return;
  }
  // The finished pages stay in the list for replay; only the recording ends.
  if (FCurrentPage) FCurrentPage->Close();
  FCurrentPage = nullptr;
}

void TAlPrinter::NewPage() {
  if (!FPreview) {
    Printers::Printer()->NewPage();
    return;
  }
  if (FCurrentPage) FCurrentPage->Close();
  FCurrentPage = nullptr;
  TDrawMetaFile* Page = TDrawMetaFile::Create(FPageWidth, FPageHeight);
  // Add frees the page if it throws, so FCurrentPage is set only after it has succeeded and cannot
  // point at a freed page.
  FPages->Add(Page);
  FCurrentPage = Page;
  // The page's pixel size was derived from this resolution, so its canvas gets the same one.
  Page->Canvas()->SetPixelsPerInch(FYRes);
}

TCanvas* TAlPrinter::GetCanvas() {
  if (!FPreview) return Printers::Printer()->Canvas();
  if (!FCurrentPage) NewPage();
  // A current page has no canvas once it was drawn or assigned during recording, because both
  // close it.
  if (!FCurrentPage || !FCurrentPage->Canvas()) throw EAlPrinter("AlPrinter could not assign the Canvas");
  return FCurrentPage->Canvas();
}

int32_t TAlPrinter::GetPageWidth() const { return FPreview ? FPageWidth : Printers::Printer()->PageWidth(); }

int32_t TAlPrinter::GetPageHeight() const { return FPreview ? FPageHeight : Printers::Printer()->PageHeight(); }

int32_t TAlPrinter::GetPageNumber() const { return FPreview ? FPages->Count() : Printers::Printer()->PageNumber(); }

int32_t TAlPrinter::GetPageCount() const { return FPreview ? FPages->Count() : 0; }

void* TAlPrinter::GetHandle() const {
  // The preview flag plays no part here: only a running print job yields a handle.
  Printers::TPrinter* P = Printers::Printer();
  return P->Printing() ? P->Canvas()->Handle() : nullptr;
}

void TAlPrinter::GetPrinter(std::string& Device, std::string& Driver, std::string& Port, intptr_t& Mode) const {
  Printers::TPrinter* P = Printers::Printer();
  Device = P->Queue().empty() ? std::string(Printers::PdfFilePrinterName) : P->Queue();
  Driver.clear();
  Port.clear();
  Mode = 0;
}

TAlPrinter* AlPrinter() {
  static System::TOwned<TAlPrinter> Instance(TAlPrinter::Create());
  return Instance.get();
}

void Register() { Classes::RegisterClasses({TDrawMetaFile::StaticClass(), TPages::StaticClass()}); }

}  // namespace vexa::DrawMeta
