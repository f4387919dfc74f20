// AlPrev: the preview control and the magnifier cursor.
#include "vexalib/report/AlPrev.h"

#include "vexalib/platform/Printers.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::AlPrev {

using namespace vexa::Graphics;
using DrawMeta::AlPrinter;

// Draws the cursor once per screen: if crLupe already has an image, later previews reuse it.
void InstallLupeCursor() {
  Forms::TScreen* S = Forms::Screen();
  if (S->CursorImage(crLupe)) return;
  // A magnifying glass: a ring with a handle to the lower right; it aims at the ring's
  // centre.
  System::TOwned<TBitmap> B(TBitmap::Create(32, 32));
  TCanvas* C = B->Canvas();
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetWidth(2);
  // A clear brush leaves the inside of the ring unfilled.
  C->Brush()->SetStyle(bsClear);
  C->Ellipse(2, 2, 22, 22);
  C->Pen()->SetWidth(4);
  C->MoveTo(19, 19);
  C->LineTo(29, 29);
  // The ellipse spans 2 to 22 both ways, so its centre and the hot spot are at (12, 12). Moving
  // the ring means moving this point too.
  S->SetCursorImage(crLupe, "LUPE", B.get(), Point(12, 12));
}

// The box size set here is provisional, as SizePage replaces it on the first change. In the
// designer no page list is created, so FPages stays null and GetPageCount gives 0.
TAlPreview::TAlPreview(Classes::TComponent* AOwner) : TScrollBox(AOwner) {
  InstallLupeCursor();
  SetBounds(0, 0, 400, 300);
  FPaintBox = ExtCtrls::TPaintBox::Create(this);
  FPaintBox->SetParent(this);
  FPaintBox->SetBounds(15, 15, 823, 1164);
  FPaintBox->SetColor(clWhite);
  FPaintBox->SetCursor(crLupe);
  FPaintBox->OnPaint = System::MakeEvent<&TAlPreview::UpdatePage>(this);
  FPaintBox->OnMouseDown = System::MakeEvent<&TAlPreview::pbxMouseDown>(this);
  if (!IsDesigning()) FOwnPages.reset(TPages::Create());
  FPages = FOwnPages.get();
}

// A list passed in is only pointed to and must outlive its use here; null switches back to the
// control's own list. The page number is left as it is, even if the new list is shorter.
void TAlPreview::SetPages(TPages* AList) {
  FPages = AList ? AList : FOwnPages.get();
  Changed();
}

int TAlPreview::GetPageCount() const noexcept { return FPages ? FPages->Count() : 0; }

void TAlPreview::Changed() {
  SizePage();
  FPaintBox->Invalidate();
}

// Pages count from 1. A number out of range is ignored, not clamped, so with an empty list nothing
// changes.
void TAlPreview::SetPageNumber(int N) {
  if (N < 1 || N > GetPageCount()) return;
  FPageNumber = N;
  Changed();
}

void TAlPreview::FirstPage() { SetPageNumber(1); }

void TAlPreview::LastPage() {
  if (GetPageCount() > 0) SetPageNumber(GetPageCount());
}

void TAlPreview::NextPage() {
  if (FPageNumber < GetPageCount()) SetPageNumber(FPageNumber + 1);
}

void TAlPreview::PrevPage() {
  if (FPageNumber > 1) SetPageNumber(FPageNumber - 1);
}

// Zoom is a percentage from 25 to 200; values outside that leave the current zoom in place.
void TAlPreview::SetZoom(int Z) {
  if (Z == FZoom || Z < 25 || Z > 200) return;
  FZoom = Z;
  Changed();
}

// Scales the printer's page by the zoom and leaves a margin of 15 on each side, hence the 30 added
// to the ranges. A width of 800 at 75 percent gives a box of 600 and a range of 630.
void TAlPreview::SizePage() {
  const auto W = static_cast<int32_t>(SysUtils::Round(static_cast<long double>(AlPrinter()->GetPageWidth()) * FZoom / 100));
  const auto H = static_cast<int32_t>(SysUtils::Round(static_cast<long double>(AlPrinter()->GetPageHeight()) * FZoom / 100));
  // The box keeps its place in the scrolled content.
  FPaintBox->SetBounds(15 - HorzScrollBar()->Position(), 15 - VertScrollBar()->Position(), W, H);
  HorzScrollBar()->SetRange(W + 30);
  VertScrollBar()->SetRange(H + 30);
}

void TAlPreview::UpdatePage(System::TObject* Sender) {
  (void)Sender;
  TCanvas* C = FPaintBox->Canvas();
  const TRect R = Rect(0, 0, FPaintBox->Width(), FPaintBox->Height());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clWhite);
  C->FillRect(R);
  // FPageNumber may lie outside the current list, in which case just the white sheet is shown. The
  // list itself counts from 0.
  if (FPageNumber >= 1 && FPageNumber <= GetPageCount()) C->StretchDraw(R, FPages->GetPage(FPageNumber - 1));
}

void TAlPreview::pbxMouseDown(System::TObject* Sender, Controls::TMouseButton Button, Controls::TShiftState Shift,
                              int32_t X, int32_t Y) {
  (void)Sender;
  // Clicks step only between these values; at another zoom, such as 125, a click leaves it
  // unchanged.
  static constexpr int Steps[] = {50, 75, 100, 150, 200};
  for (int I = 0; I < 5; ++I) {
    if (Steps[I] != FZoom) continue;
    if (Button == Controls::mbLeft && I < 4) SetZoom(Steps[I + 1]);
    if (Button == Controls::mbRight && I > 0) SetZoom(Steps[I - 1]);
    // SetZoom has changed FZoom by now, so without this break a left click at 50 would match each
    // following step and run up to 200.
    break;
  }
  OnMouseDown(this, Button, Shift, X, Y);
}

// First and Last are inclusive, count from 1 and are clamped to the list: Print(0, 99) with 5
// pages prints 1 to 5.
void TAlPreview::Print(int First, int Last) {
  FPrinting = true;
  // Clears the flag on every way out, including the early return and exceptions.
  System::TScopeExit Done([this] { FPrinting = false; });
  const int Count = GetPageCount();
  if (Count == 0) return;
  First = std::max(First, 1);
  Last = std::min(Last, Count);
  Printers::TPrinter* P = Printers::Printer();
  if (!P->Printing()) {
    P->SetOrientation(AlPrinter()->Orientation());
    P->SetTitle(FTitle);
    P->BeginDoc();
  }
  try {
    for (int N = First; N <= Last; ++N) {
      // BeginDoc already opens the first page, so a new one is needed only from the second on.
      if (N > First) P->NewPage();
      P->Canvas()->StretchDraw(Rect(0, 0, P->PageWidth(), P->PageHeight()), FPages->GetPage(N - 1));
    }
  } catch (...) {
    try {
      P->EndDoc();
    } catch (...) {
      // The first error is the one to report.
    }
    // The inner handler has finished, so this rethrows the drawing error and not one from EndDoc.
    throw;
  }
  P->EndDoc();
}

void Register() { Classes::RegisterComponents("AlRep", {TAlPreview::StaticClass()}); }

}  // namespace vexa::AlPrev
