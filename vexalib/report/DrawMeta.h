// DrawMeta: the printer object of the report engine and the page images it records.
//
// The report draws on one canvas, that of AlPrinter(). In printer mode the canvas is the
// system printer's (a PDF page, Printers.h); in preview mode (the state after creation)
// every page is recorded as a TDrawMetaFile, a vector page image, into a page list
// (TPages) that the preview replays at any zoom and that printing replays onto printer
// pages. Both modes lay text out with the same pango measurements (Graphics.h), so what
// page building measured is what is printed.
//
// Invariants:
// - In preview mode between BeginDoc and EndDoc at most one page image is open, the last
//   one of the current list; every other page image is closed (final).
// - Preview pages measure W x R / 25.4 by H x R / 25.4 pixels (rounded, halves to even)
//   at the screen's R pixels per inch, width and height exchanged in landscape: A4 at 96
//   is 794 x 1123.
// - A page list owns its page images; Clear and the list's end free them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/Printers.h"
#include "vexalib/platform/System.h"

namespace vexa::DrawMeta {

using Graphics::TCanvas;
using Printers::TPrinterOrientation;

VX_ENUM(tPapersize, alr_A4, alr_A5, alr_Legal, alr_Letter)

// Raised when no canvas can be had in preview mode.
VX_EXCEPTION(EAlPrinter, System::Exception);

// The paper's portrait width and height in millimetres.
struct TPaperMM {
  int32_t Width;
  int32_t Height;
};
TPaperMM PaperMM(tPapersize APaper) noexcept;

// A recorded page of a fixed size in device pixels. Open (its Canvas records) from
// creation until Close; closing releases the recording canvas and the image is final.
// Drawing it, or assigning it to another graphic, closes it first.
class TDrawMetaFile : public Graphics::TMetafile {
  VX_CLASS(TDrawMetaFile, Graphics::TMetafile);

 public:
  ~TDrawMetaFile() override;
  // Opens a new recording (the page's earlier content is dropped) when closed.
  void Open();
  void Close() noexcept;
  bool IsOpen() const noexcept { return static_cast<bool>(FCanvas); }
  // The recording canvas while open, else null.
  TCanvas* Canvas() const noexcept { return FCanvas.get(); }
  void DrawOn(TCanvas& ACanvas, const Graphics::TRect& R) const override;

 protected:
  TDrawMetaFile(int32_t AWidth, int32_t AHeight);
  void AssignTo(Classes::TPersistent* Dest) override;

 private:
  mutable System::TOwned<Graphics::TMetafileCanvas> FCanvas;
};

// A list of page images that owns them.
class TPages : public System::TObject {
  VX_CLASS(TPages, System::TObject);

 public:
  ~TPages() override;
  int Count() const noexcept { return static_cast<int>(FPages.size()); }
  // The page at Index (0-based), or null when Index is out of range.
  TDrawMetaFile* GetPage(int Index) const noexcept;
  // Takes the page into the list.
  void Add(TDrawMetaFile* APage);
  void Clear() noexcept;

 protected:
  TPages() = default;

 private:
  std::vector<TDrawMetaFile*> FPages;
};

class TAlPrinter : public System::TObject {
  VX_CLASS(TAlPrinter, System::TObject);

 public:
  ~TAlPrinter() override;

  // True: pages are recorded into the current page list; false: the system printer.
  bool Preview() const noexcept { return FPreview; }
  void SetPreview(bool Value) noexcept { FPreview = Value; }

  // Resolutions, page size and offsets of the current mode (see the invariants).
  void CalcMeasurements();
  TPrinterOrientation Orientation() const noexcept { return FOrientation; }
  // Stores O, gives it to the system printer (unless that is printing), recalculates.
  void SetOrientation(TPrinterOrientation O);
  tPapersize PaperSize() const noexcept { return FPaperSize; }
  void SetPaperSize(tPapersize Value);
  const std::string& Title() const noexcept { return FTitle; }
  // Stores T; in printer mode also the system printer's job title.
  void SetTitle(const std::string& T);
  // Takes the system printer's orientation (after a printer setup dialog).
  void DoAfterPrinterSetupDialog();
  // The list pages are recorded into; null selects the printer object's own list.
  void SetPages(TPages* AList) noexcept;
  TPages* Pages() const noexcept { return FPages; }

  void BeginDoc();
  void EndDoc();
  void NewPage();
  // The canvas to draw on; in preview mode a first page is made when there is none.
  // Raises EAlPrinter "AlPrinter could not assign the Canvas" when no page can be made.
  TCanvas* GetCanvas();

  int32_t GetPageWidth() const;
  int32_t GetPageHeight() const;
  // Preview: the pages of the current list (the page being drawn is the last); printer:
  // the system printer's page number.
  int32_t GetPageNumber() const;
  // Preview: the pages of the current list; printer: 0.
  int32_t GetPageCount() const;

  int32_t XPixelsPerInch() const noexcept { return FXRes; }
  int32_t YPixelsPerInch() const noexcept { return FYRes; }
  int32_t XOffset() const noexcept { return FXOffset; }
  int32_t YOffset() const noexcept { return FYOffset; }
  // The page image being recorded, or null.
  TDrawMetaFile* CurrentPage() const noexcept { return FCurrentPage; }

  // The system printer's cairo context while it prints (null otherwise).
  void* GetHandle() const;
  // The system printer's name as device; driver and port are empty, mode 0.
  void GetPrinter(std::string& Device, std::string& Driver, std::string& Port, intptr_t& Mode) const;

 protected:
  TAlPrinter();

 private:
  bool FPreview = true;
  TPages* FPages = nullptr;
  System::TOwned<TPages> FOwnPages;
  TDrawMetaFile* FCurrentPage = nullptr;
  TPrinterOrientation FOrientation = Printers::poPortrait;
  int32_t FXOffset = 0;
  int32_t FYOffset = 0;
  int32_t FPageWidth = 0;
  int32_t FPageHeight = 0;
  int32_t FYRes = 96;
  int32_t FXRes = 96;
  tPapersize FPaperSize = alr_A4;
  std::string FTitle;
};

// The printer object of the process, made on first use and freed at exit.
TAlPrinter* AlPrinter();

// The class registry knows the page image and page list classes.
void Register();

}  // namespace vexa::DrawMeta
