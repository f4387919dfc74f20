// Printers: the printer, which prints to PDF.
//
// A print job is one PDF file written through cairo's PDF surface. The page is PageWidth x
// PageHeight printer dots at XDPI x YDPI (300 x 300 unless set): A4 (the default),
// Letter, A5 or Legal, portrait or landscape; its size in points is the size in dots times 72 / DPI, and
// the canvas is scaled so that one canvas pixel is one printer dot. The whole page is
// printable: the printing offsets are 0. Fonts are laid out at YDPI.
//
// Where the job goes: when Queue names a print queue, EndDoc writes the PDF to a temporary
// file and hands it to `lp -d QUEUE [-n COPIES] [-t TITLE] FILE` (started directly, not
// through a shell), waits for it and removes the file; otherwise it is written to FileName,
// by default the Title (with "/" made "_") plus ".pdf" in the current directory, or
// "document.pdf" for an empty title. A file is written beside its target and renamed over
// it by EndDoc, so an aborted job leaves no file behind. Copies applies to queues only.
//
// Printer settings cannot change while a job is printing (EPrinter).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/System.h"

namespace vexa::Printers {

// A printing failure; for a failed hand-over to lp, ExitStatus is lp's exit status
// (-1 when it could not be started or ended by a signal).
class EPrinter : public System::Exception {
 public:
  explicit EPrinter(std::string AMessage, int AExitStatus = -1)
      : System::Exception(std::move(AMessage)), ExitStatus(AExitStatus) {}
  const char* ClassName() const noexcept override { return "EPrinter"; }
  int ExitStatus;
};

VX_ENUM(TPrinterOrientation, poPortrait, poLandscape)
VX_ENUM(TPaperSize, paA4, paLetter, paA5, paLegal)

// The name of the printer that writes PDF files; always the first of Printers().
constexpr const char* PdfFilePrinterName = "PDF file";

class TPrinter : public System::TObject {
  VX_CLASS(TPrinter, System::TObject);

 public:
  TPrinter();
  ~TPrinter() override;
  // A job still printing is aborted.
  void BeforeDestruction() override;

  // Starts a job on page 1; raises EPrinter when one is printing or the file cannot be made.
  void BeginDoc();
  // Finishes the job and delivers it (see above); raises EPrinter when not printing or
  // when the delivery fails (the job is over either way).
  void EndDoc();
  // Drops the job: nothing is written or handed on; Aborted stays true until BeginDoc.
  void Abort();
  // Ends the page and starts the next one; raises EPrinter when not printing.
  void NewPage();

  // While printing, the canvas of the current page; otherwise a canvas that measures at
  // the printer's resolution and draws nothing. The same object for the printer's life.
  Graphics::TCanvas* Canvas() const noexcept { return FCanvas.get(); }
  // The page in printer dots.
  int32_t PageWidth() const noexcept;
  int32_t PageHeight() const noexcept;
  int32_t PageNumber() const noexcept { return FPageNumber; }
  bool Printing() const noexcept { return FJob != nullptr; }
  bool Aborted() const noexcept { return FAborted; }

  TPrinterOrientation Orientation() const noexcept { return FOrientation; }
  void SetOrientation(TPrinterOrientation Value);
  TPaperSize PaperSize() const noexcept { return FPaperSize; }
  void SetPaperSize(TPaperSize Value);
  int32_t XDPI() const noexcept { return FXDPI; }
  int32_t YDPI() const noexcept { return FYDPI; }
  // Values below 1 raise EPrinter.
  void SetResolution(int32_t AXDPI, int32_t AYDPI);
  // The offset of the printable area from the paper's corner, in dots: 0 for PDF.
  int32_t PrintOffsetX() const noexcept { return 0; }
  int32_t PrintOffsetY() const noexcept { return 0; }
  const std::string& Title() const noexcept { return FTitle; }
  void SetTitle(const std::string& Value);
  int32_t Copies() const noexcept { return FCopies; }
  // Values below 1 become 1.
  void SetCopies(int32_t Value);

  // The print queue jobs go to; empty for the PDF file printer.
  const std::string& Queue() const noexcept { return FQueue; }
  void SetQueue(const std::string& Value);
  // The PDF file jobs are written to when no queue is set; empty for the name made from
  // the title.
  const std::string& FileName() const noexcept { return FFileName; }
  void SetFileName(const std::string& Value);
  // The file the next job is written to when no queue is set.
  std::string OutputFileName() const;

  // PdfFilePrinterName, then the print queues that `lpstat -e` lists (none when it is
  // missing or fails). Read once; Refresh reads again.
  Classes::TStrings* Printers();
  void Refresh();
  // The position of the current printer in Printers(): 0 for the PDF file printer, -1
  // for a queue that is not listed. Setting it chooses that printer.
  int PrinterIndex();
  void SetPrinterIndex(int Value);

 private:
  struct TJob;
  void CheckNotPrinting() const;
  void CheckPrinting() const;
  void DropJob() noexcept;

  System::TOwned<Graphics::TCanvas> FCanvas;
  System::TOwned<Classes::TStringList> FPrinters;
  std::unique_ptr<TJob> FJob;
  int32_t FPageNumber = 0;
  bool FAborted = false;
  TPrinterOrientation FOrientation = poPortrait;
  TPaperSize FPaperSize = paA4;
  int32_t FXDPI = 300;
  int32_t FYDPI = 300;
  int32_t FCopies = 1;
  std::string FTitle;
  std::string FQueue;
  std::string FFileName;
};

// The printer of the process, made on first use.
TPrinter* Printer();
// Makes NewPrinter (may be null) the printer of the process and returns the one before,
// which the caller then owns.
TPrinter* SetPrinter(TPrinter* NewPrinter);

}  // namespace vexa::Printers
