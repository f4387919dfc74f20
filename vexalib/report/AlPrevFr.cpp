// AlPrevFr: the preview form, its glyphs and PreviewPages.
#include "vexalib/report/AlPrevFr.h"

#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::AlPrevFr {

using namespace vexa::Graphics;
using Controls::TControl;

// PreviewPages sets this to the form it opened last. It is a plain pointer that owns nothing;
// BeforeDestruction clears it, so it does not outlive its form.
TfrmPreview* frmPreview = nullptr;

// Draws the picture by hand on a button-coloured ground and hands the new bitmap to the caller,
// who must free it. A Kind that matches none of the branches leaves the plain ground.
Graphics::TBitmap* MakeGlyph(const std::string& Kind) {
  TBitmap* B = TBitmap::Create(16, 16);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(Rect(0, 0, 16, 16));
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clBlack);
  // X is the tip of a left arrow and X + 5 its base; Right has its base at X and its tip at X + 5.
  // Right(5) thus ends at 10, just before the bar of "last", which starts at 11.
  auto Left = [C](int X) { C->Polygon({Point(X + 5, 3), Point(X + 5, 12), Point(X, 8)}); };
  auto Right = [C](int X) { C->Polygon({Point(X, 3), Point(X, 12), Point(X + 5, 8)}); };
  if (Kind == "print") {
    C->Brush()->SetColor(clWhite);
    C->Rectangle(4, 1, 12, 7);  // the sheet
    C->Brush()->SetColor(clGray);
    C->Rectangle(1, 6, 15, 12);  // the body
    C->Brush()->SetColor(clWhite);
    C->Rectangle(4, 10, 12, 15);  // the paper coming out
    C->Brush()->SetColor(clLime);
    C->FillRect(Rect(12, 8, 14, 9));
  } else if (Kind == "first") {
    C->FillRect(Rect(3, 3, 5, 13));
    Left(6);
  } else if (Kind == "prev") {
    Left(5);
  } else if (Kind == "next") {
    Right(6);
  } else if (Kind == "last") {
    Right(5);
    C->FillRect(Rect(11, 3, 13, 13));
  }
  return B;
}

namespace {

// Form owns the button, but ToolPanel is its parent, so the panel must exist before the first
// call. The glyph bitmap is freed when the function returns.
Buttons::TSpeedButton* ToolButton(TfrmPreview* Form, const char* Name, int32_t Left, const char* Hint,
                                  const char* Glyph) {
  auto* B = Buttons::TSpeedButton::Create(Form);
  B->SetName(Name);
  B->SetParent(Form->ToolPanel);
  B->SetBounds(Left, 2, 25, 25);
  B->SetHint(Hint);
  System::TOwned<TBitmap> G(MakeGlyph(Glyph));
  B->SetGlyph(G.get());
  return B;
}

}  // namespace

TfrmPreview::TfrmPreview(Classes::TComponent* AOwner) : TForm(AOwner) {
  SetName("frmPreview");
  SetCaption("Preview");
  SetClientWidth(505);
  SetClientHeight(434);
  SetFormStyle(Forms::fsMDIChild);
  // The zoom box has the focus from the start; without this the paging keys would go to it and not
  // reach FormKeyDown.
  SetKeyPreview(true);
  SetShowHint(true);

  // Created first, because the label, the zoom box and all the buttons take it as their parent.
  ToolPanel = ExtCtrls::TPanel::Create(this);
  ToolPanel->SetName("ToolPanel");
  ToolPanel->SetParent(this);
  ToolPanel->SetAlign(Controls::alTop);
  ToolPanel->SetHeight(29);
  ToolPanel->SetBevelOuter(ExtCtrls::bvNone);
  ToolPanel->SetCaption("");

  btnPrintNow = ToolButton(this, "btnPrintNow", 4, "Drucken...", "print");
  btnPrintNow->OnClick = System::MakeEvent<&TfrmPreview::btnPrintNowClick>(this);

  Label1 = StdCtrls::TLabel::Create(this);
  Label1->SetName("Label1");
  Label1->SetParent(ToolPanel);
  Label1->SetBounds(40, 6, 30, 13);
  Label1->SetCaption("Zoom:");

  cbxScale = StdCtrls::TComboBox::Create(this);
  cbxScale->SetName("cbxScale");
  cbxScale->SetParent(ToolPanel);
  cbxScale->SetBounds(72, 2, 65, 21);
  cbxScale->SetHint("Vergrößerungsfaktor");
  for (const char* Item : {"200", "150", "100", "75", "50"}) cbxScale->Items()->Add(Item);
  // Matches the zoom of 100 a new preview starts with. The handlers are attached only afterwards,
  // so nothing runs here.
  cbxScale->SetText("100");
  cbxScale->SetTabStop(false);
  // Typing and picking from the list share one handler; SetZoom ignores a value equal to the
  // current one, so a second call changes nothing.
  cbxScale->OnChange = System::MakeEvent<&TfrmPreview::cbxScaleChange>(this);
  cbxScale->OnSelect = System::MakeEvent<&TfrmPreview::cbxScaleChange>(this);

  spbfirst = ToolButton(this, "spbfirst", 144, "erste Seite", "first");
  spbfirst->OnClick = System::MakeEvent<&TfrmPreview::spbfirstClick>(this);
  spbPrev = ToolButton(this, "spbPrev", 170, "vorherige Seite", "prev");
  spbPrev->OnClick = System::MakeEvent<&TfrmPreview::spbPrevClick>(this);

  Panel1 = ExtCtrls::TPanel::Create(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(ToolPanel);
  Panel1->SetBounds(196, 4, 41, 21);
  Panel1->SetColor(clWhite);
  Panel1->SetBevelOuter(ExtCtrls::bvNone);
  Panel1->SetBevelInner(ExtCtrls::bvLowered);
  Panel1->SetCaption("");

  spbNext = ToolButton(this, "spbNext", 238, "nächste Seite", "next");
  spbNext->OnClick = System::MakeEvent<&TfrmPreview::spbNextClick>(this);
  spbLast = ToolButton(this, "spbLast", 264, "letzte Seite", "last");
  spbLast->OnClick = System::MakeEvent<&TfrmPreview::spbLastClick>(this);

  btnClose = StdCtrls::TButton::Create(this);
  btnClose->SetName("btnClose");
  btnClose->SetParent(ToolPanel);
  btnClose->SetBounds(304, 2, 75, 25);
  btnClose->SetCaption("&Close");
  btnClose->SetHint("Vorschau schließen");
  btnClose->OnClick = System::MakeEvent<&TfrmPreview::btnCloseClick>(this);

  Previewer = TAlPreview::Create(this);
  Previewer->SetName("Previewer");
  Previewer->SetParent(this);
  Previewer->SetAlign(Controls::alClient);

  PrintDialog1 = Dialogs::TPrintDialog::Create(this);
  PrintDialog1->SetName("PrintDialog1");
  // Lets the user choose a page range, which btnPrintNowClick reads back.
  PrintDialog1->SetOptions({Dialogs::poPageNums});

  OnKeyDown = System::MakeEvent<&TfrmPreview::FormKeyDown>(this);
  OnCloseQuery = System::MakeEvent<&TfrmPreview::FormCloseQuery>(this);
  OnClose = System::MakeEvent<&TfrmPreview::FormClose>(this);
  SetActiveControl(cbxScale);
}

void TfrmPreview::BeforeDestruction() {
  // With two previews open, closing the older one must leave the pointer to the newer one alone.
  if (frmPreview == this) frmPreview = nullptr;
  inherited::BeforeDestruction();
}

// Writes for example "3/5", or "1/0" without pages. Whoever changes the page has to call this
// afterwards, since no page-change event of the preview is connected here.
void TfrmPreview::ShowPageNumber() {
  Panel1->SetCaption(SysUtils::IntToStr(Previewer->PageNumber()) + "/" + SysUtils::IntToStr(Previewer->GetPageCount()));
}

void TfrmPreview::FirstPage() {
  Previewer->FirstPage();
  ShowPageNumber();
}

void TfrmPreview::btnPrintNowClick(System::TObject*) {
  const int Count = Previewer->GetPageCount();
  // The limits and the range are set afresh for every call, so a choice from the last printing
  // does not come back.
  PrintDialog1->SetMinPage(1);
  PrintDialog1->SetMaxPage(Count);
  PrintDialog1->SetFromPage(1);
  PrintDialog1->SetToPage(Count);
  PrintDialog1->SetPrintRange(Dialogs::prAllPages);
  if (!PrintDialog1->Execute()) return;
  SetCaption(Previewer->Title());
  int First = 1;
  int Last = Count;
  if (PrintDialog1->PrintRange() == Dialogs::prPageNums) {
    First = PrintDialog1->FromPage();
    Last = PrintDialog1->ToPage();
  }
  // Each copy is a separate Print call, so three copies of pages 2 to 3 call Print(2, 3) three
  // times. A count below 1 still prints once, and an exception ends the loop with the remaining
  // copies unprinted.
  for (int Copy = 0; Copy < std::max(1, PrintDialog1->Copies()); ++Copy) Previewer->Print(First, Last);
}

// Text that is no number counts as 100. While "150" is typed, 1 and 15 lie below the limit of 25
// and are ignored, so the zoom changes only at the last digit.
void TfrmPreview::cbxScaleChange(System::TObject*) {
  Previewer->SetZoom(SysUtils::StrToIntDef(cbxScale->Text(), 100));
}

void TfrmPreview::spbfirstClick(System::TObject*) { FirstPage(); }

void TfrmPreview::spbPrevClick(System::TObject*) {
  Previewer->PrevPage();
  ShowPageNumber();
}

void TfrmPreview::spbNextClick(System::TObject*) {
  Previewer->NextPage();
  ShowPageNumber();
}

void TfrmPreview::spbLastClick(System::TObject*) {
  Previewer->LastPage();
  ShowPageNumber();
}

void TfrmPreview::btnCloseClick(System::TObject*) { Close(); }

void TfrmPreview::FormKeyDown(System::TObject*, uint16_t& Key, Controls::TShiftState) {
  Forms::TControlScrollBar* H = Previewer->HorzScrollBar();
  Forms::TControlScrollBar* V = Previewer->VertScrollBar();
  switch (Key) {
    case Controls::VK_ESCAPE:
      // Close asks FormCloseQuery first, so Escape has no effect during printing either.
      Close();
      break;
    case Controls::VK_PRIOR:
      spbPrevClick(this);
      break;
    case Controls::VK_NEXT:
      spbNextClick(this);
      break;
    case Controls::VK_END:
      spbLastClick(this);
      break;
    case Controls::VK_HOME:
      spbfirstClick(this);
      break;
    case Controls::VK_LEFT:
      // Stops at 0: from position 5 the step of 10 leads to 0, not to -5.
      H->SetPosition(std::max(0, H->Position() - 10));
      break;
    case Controls::VK_UP:
      V->SetPosition(std::max(0, V->Position() - 10));
      break;
    case Controls::VK_RIGHT:
      H->SetPosition(std::min(H->Range(), H->Position() + 10));
      break;
    case Controls::VK_DOWN:
      V->SetPosition(std::min(V->Range(), V->Position() + 10));
      break;
    default:
      // Leaves Key as it is, so that digits and other keys still reach the zoom box.
      return;
  }
  // A key of 0 counts as handled, so the focused control does not act on it as well.
  Key = 0;
}

void TfrmPreview::FormCloseQuery(System::TObject*, bool& CanClose) {
  if (!Previewer->Printing()) return;
  CanClose = false;
  Forms::MessageBeep(Interaction::MB_ICONEXCLAMATION);
}

// An MDI child would otherwise only be minimised on closing. Freeing it leads to
// BeforeDestruction, which clears frmPreview.
void TfrmPreview::FormClose(System::TObject*, Forms::TCloseAction& Action) { Action = Forms::caFree; }

TfrmPreview* PreviewPages(TPages* Pages) {
  // Without an owner the form lives until it is closed or freed.
  TfrmPreview* Form = TfrmPreview::Create(nullptr);
  frmPreview = Form;
  // The pages must be set before FirstPage, which writes their count into the panel. The preview
  // keeps using the list, so the caller has to keep it alive as long as the form.
  Form->Previewer->SetPages(Pages);
  Form->Show();
  Form->FirstPage();
  return Form;
}

void Register() { Classes::RegisterClass(TfrmPreview::StaticClass()); }

}  // namespace vexa::AlPrevFr
