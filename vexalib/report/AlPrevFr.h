// AlPrevFr: the preview form: a tool bar (print, zoom box, page buttons with the page
// number, close) over a TAlPreview, and PreviewPages, which opens one for a page list.
//
// Keys (the form sees them first and consumes those it handles): Escape closes, Page Up
// and Page Down page back and on, Home and End go to the first and last page, the arrows
// scroll the page by 10 pixels. While the preview prints, the form refuses to close and
// beeps. A closed form frees itself and clears frmPreview.
#pragma once

#include <string>

#include "vexalib/platform/Buttons.h"
#include "vexalib/platform/Dialogs.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/report/AlPrev.h"

namespace vexa::AlPrevFr {

using AlPrev::TAlPreview;
using DrawMeta::TPages;

class TfrmPreview : public Forms::TForm {
  VX_CLASS(TfrmPreview, Forms::TForm);

 public:
  ExtCtrls::TPanel* ToolPanel = nullptr;
  Buttons::TSpeedButton* btnPrintNow = nullptr;
  StdCtrls::TLabel* Label1 = nullptr;
  StdCtrls::TComboBox* cbxScale = nullptr;
  Buttons::TSpeedButton* spbfirst = nullptr;
  Buttons::TSpeedButton* spbPrev = nullptr;
  ExtCtrls::TPanel* Panel1 = nullptr;
  Buttons::TSpeedButton* spbNext = nullptr;
  Buttons::TSpeedButton* spbLast = nullptr;
  StdCtrls::TButton* btnClose = nullptr;
  TAlPreview* Previewer = nullptr;
  Dialogs::TPrintDialog* PrintDialog1 = nullptr;

  void BeforeDestruction() override;

  // Shows the first page and its number.
  void FirstPage();
  // The print dialog for pages 1 to the count; confirmed, the preview's Title becomes
  // the caption and the chosen range is printed once per copy.
  void btnPrintNowClick(System::TObject* Sender);
  void cbxScaleChange(System::TObject* Sender);
  void spbfirstClick(System::TObject* Sender);
  void spbPrevClick(System::TObject* Sender);
  void spbNextClick(System::TObject* Sender);
  void spbLastClick(System::TObject* Sender);
  void btnCloseClick(System::TObject* Sender);
  void FormKeyDown(System::TObject* Sender, uint16_t& Key, Controls::TShiftState Shift);
  void FormCloseQuery(System::TObject* Sender, bool& CanClose);
  void FormClose(System::TObject* Sender, Forms::TCloseAction& Action);

 protected:
  explicit TfrmPreview(Classes::TComponent* AOwner);

 private:
  void ShowPageNumber();
};

// The open preview form, or null.
extern TfrmPreview* frmPreview;

// Opens a preview form on Pages (which stay the caller's) at the first page; the form
// stays open as an MDI child window and is returned.
TfrmPreview* PreviewPages(TPages* Pages);

// The class registry knows the preview form (for form files).
void Register();

// The glyph of a tool button: "print", "first", "prev", "next" or "last" (16 x 16).
Graphics::TBitmap* MakeGlyph(const std::string& Kind);

}  // namespace vexa::AlPrevFr
