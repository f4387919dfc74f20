// AlPrev: the preview control, which shows one page image of a report run at a time,
// scaled by a zoom factor, pages through them, zooms with the mouse and prints a range
// of pages by replaying each page image onto a printer page.
//
// The page is a paint box at (15, 15) inside the scroll box, of the printer object's page
// size times the zoom (rounded, halves to even); the scroll ranges leave 15 pixels round
// it. Page numbers are 1-based; with no pages the number stays where it is (1 at first)
// and the paint box shows white.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/report/DrawMeta.h"

namespace vexa::AlPrev {

using DrawMeta::TPages;

// The magnifier cursor "LUPE", screen cursor number 5.
constexpr Controls::TCursor crLupe = 5;
// Installs the magnifier cursor on the screen (once).
void InstallLupeCursor();

class TAlPreview : public Forms::TScrollBox {
  VX_CLASS(TAlPreview, Forms::TScrollBox);

 public:
  // The list shown; null selects the control's own list.
  void SetPages(TPages* AList);
  TPages* Pages() const noexcept { return FPages; }
  int GetPageCount() const noexcept;
  int PageNumber() const noexcept { return FPageNumber; }
  // Takes N when 1 <= N <= the page count, and repaints.
  void SetPageNumber(int N);
  void FirstPage();
  void LastPage();
  void NextPage();
  void PrevPage();
  int Zoom() const noexcept { return FZoom; }
  // Takes Z (percent) when it differs and 25 <= Z <= 200, and repaints.
  void SetZoom(int Z);
  // The paint handler of the page box.
  void UpdatePage(System::TObject* Sender);
  // Prints pages First to Last (1-based, kept within the pages) on the system printer:
  // each page image stretched onto a whole printer page. Printing() is true meanwhile;
  // errors of the printer propagate after the document was ended.
  void Print(int First, int Last);
  bool Printing() const noexcept { return FPrinting; }
  const std::string& Title() const noexcept { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  ExtCtrls::TPaintBox* PaintBox() const noexcept { return FPaintBox; }
  // The page box's mouse handler: a left click zooms in (50, 75, 100, 150, 200), a right
  // click out; then the preview's own OnMouseDown runs with the same arguments.
  void pbxMouseDown(System::TObject* Sender, Controls::TMouseButton Button, Controls::TShiftState Shift, int32_t X,
                    int32_t Y);

 protected:
  explicit TAlPreview(Classes::TComponent* AOwner);

 private:
  // Sizes the page box to the zoomed page and the scroll ranges round it.
  void SizePage();
  void Changed();
  ExtCtrls::TPaintBox* FPaintBox = nullptr;
  int FPageNumber = 1;
  int FZoom = 100;
  bool FPrinting = false;
  TPages* FPages = nullptr;
  System::TOwned<TPages> FOwnPages;
  std::string FTitle;
};

// The palette page "AlRep" and the class registry for form files.
void Register();

}  // namespace vexa::AlPrev
