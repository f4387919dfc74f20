// AlRep: the banded report: its layout model (report, bands, report controls, detail
// links) and the page builder that turns it into pages on AlPrinter().
//
// A layout is a form holding bands (TAlBand, aligned to the top) with report controls on
// them, one TAlReport and any TAlDetailLink. Positions on the form are screen pixels;
// the builder converts them to printer pixels (RealWidth, RealHeight) and places the
// bands one under the other by their top on the form, breaking pages when a band does
// not fit, repeating page headers and footers, detail headers and group headers.
//
// Data reaches the report as lists of text values per data field (AddNamedValue). A
// detail band is printed once per value of its longest field; a field that has run out
// prints "~", a field with one value repeats it.
//
// Rules a reader might not expect:
// - The group footer of a detail link prints after the band's last record however many
//   values the group field holds, so a group field of one value still gets its footer.
// - Page footers are drawn once per page: finishing a page that a new-page band already
//   finished, or finishing before the first page began, draws nothing (footers drawn
//   twice at the same place would come out bold).
// - Each run starts afresh: no group value stored and every band's first printing
//   unfilled (AltColor), whatever the run before left.
// - A page is made as soon as a band prints on it, even a band that draws nothing; a
//   report without bands makes no page.
//
// Every band and control printed is announced to OnPrintItem with the rectangle it is
// printed into, in the order of printing (a trace of the page layout).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/report/DrawMeta.h"

namespace vexa::AlRep {

using DrawMeta::AlPrinter;
using DrawMeta::TPages;
using DrawMeta::tPapersize;
using Graphics::TCanvas;
using Graphics::TRect;
using Printers::TPrinterOrientation;

VX_ENUM(TAlBandType, alr_Title, alr_PageHeader, alr_DetailHeader, alr_Detail, alr_DetailFooter, alr_PageFooter,
        alr_ReportFooter, alr_NewPage, alr_GroupHeader, alr_GroupFooter)
VX_ENUM(TAlSysDataType, alr_Time, alr_Date, alr_DateTime, alr_PageNum, alr_Counter, alr_Count, alr_FormName)
VX_ENUM(tAlRulerType, alr_none, alr_cmH, alr_cmHV, alr_cmV)
VX_ENUM(tClipMode, cm_Clip, cm_Expand, cm_Overwrite)
// The shape kinds of report shapes.
VX_ENUM(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)

// A band or report control placed on a wrong parent.
VX_EXCEPTION(EAlReport, System::Exception);

// The text a data field prints for a missing value.
constexpr const char* MissingValue = "~";

// The display name of a band type ("Title", ..., "New Page", ...).
std::string BandTypeName(TAlBandType AType);

class TAlDetailLink;
class TAlReport;

// ---------------------------------------------------------------------------------------
// Bands

class TAlBand : public ExtCtrls::TCustomPanel {
  VX_CLASS(TAlBand, ExtCtrls::TCustomPanel);

 public:
  void BeforeDestruction() override;
  // Refuses any parent but a form: "This component must be placed on a tForm.".
  void SetParent(Controls::TWinControl* AParent) override;

  TAlBandType BandType() const noexcept { return FBandType; }
  void SetBandType(TAlBandType Value);
  bool AltColor() const noexcept { return FAltColor; }
  void SetAltColor(bool Value) { FAltColor = Value; }
  tAlRulerType Ruler() const noexcept { return FRuler; }
  void SetRuler(tAlRulerType Value);
  tClipMode ClipMode() const noexcept { return FClipMode; }
  void SetClipMode(tClipMode Value) { FClipMode = Value; }

  // The detail link watching this band, or null.
  TAlDetailLink* DetailLink() const noexcept { return FDetailLink; }
  // Whether the next printing of the band is filled (AltColor).
  bool AltToggle() const noexcept { return FAltToggle; }
  void SetAltToggle(bool Value) noexcept { FAltToggle = Value; }

  static void DeclareProps(TypInfo::TPropDecl<TAlBand>& p) {
    p.Prop<&TAlBand::BandType, &TAlBand::SetBandType>("BandType");
    p.Prop<&TAlBand::AltColor, &TAlBand::SetAltColor>("AltColor");
    p.Prop<&TAlBand::Ruler, &TAlBand::SetRuler>("Ruler");
    p.Prop<&TAlBand::ClipMode, &TAlBand::SetClipMode>("ClipMode");
    p.Prop<&Controls::TControl::Caption, &Controls::TControl::SetCaption>("Caption");
  }

 protected:
  explicit TAlBand(Classes::TComponent* AOwner);
  // The frame, the rulers and the band type's name (the designer's view).
  void Paint(TCanvas& ACanvas) override;

 private:
  friend class TAlDetailLink;
  TAlBandType FBandType = alr_Title;
  bool FAltColor = false;
  tAlRulerType FRuler = alr_cmHV;
  tClipMode FClipMode = cm_Clip;
  TAlDetailLink* FDetailLink = nullptr;
  bool FAltToggle = false;
};

// A list of bands (not owning them).
class TBandList : public System::TObject {
  VX_CLASS(TBandList, System::TObject);

 public:
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TAlBand* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  void Add(TAlBand* ABand) { FItems.push_back(ABand); }
  void Insert(int Index, TAlBand* ABand) { FItems.insert(FItems.begin() + Index, ABand); }
  void Clear() noexcept { FItems.clear(); }
  auto begin() const noexcept { return FItems.begin(); }
  auto end() const noexcept { return FItems.end(); }

 protected:
  TBandList() = default;

 private:
  std::vector<TAlBand*> FItems;
};

// ---------------------------------------------------------------------------------------
// Report controls

// The base of report controls; it may only lie on a band ("This component must be
// placed on a TAlBand."). Print(R) prints GetValue into R when Visible.
class TAlControl : public ExtCtrls::TCustomPanel {
  VX_CLASS(TAlControl, ExtCtrls::TCustomPanel);

 public:
  void SetParent(Controls::TWinControl* AParent) override;

  virtual void Print(const TRect& R);
  virtual void PrintOut(const TRect& R, const std::string& Text);
  // Moves to the next record; true while the control has one. The base has none.
  virtual bool Skip();
  // The text the control prints now; the base prints its caption.
  virtual std::string GetValue();
  virtual void SetAutosize(bool Value);

  bool AutoSize() const noexcept { return FAutoSize; }
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool Value);
  // The name without its trailing "_" characters.
  std::string BasicName() const;

  static void DeclareProps(TypInfo::TPropDecl<TAlControl>& p) {
    p.Prop<&TAlControl::Transparent, &TAlControl::SetTransparent>("Transparent");
    p.Prop<&TAlControl::WordWrap, &TAlControl::SetWordWrap>("WordWrap");
    p.Prop<&TAlControl::AutoSize, &TAlControl::SetAutosize>("AutoSize");
    p.Prop<&Controls::TControl::Caption, &Controls::TControl::SetCaption>("Caption");
  }

 protected:
  explicit TAlControl(Classes::TComponent* AOwner);
  // Controls show in the designer without bevels.
  void Paint(TCanvas& ACanvas) override;

  bool FAutoSize = false;
  bool FTransparent = false;
  bool FWordWrap = false;
};

// A fixed text; data and system fields print their values the same way.
class TAlLabel : public TAlControl {
  VX_CLASS(TAlLabel, TAlControl);

 public:
  // With AutoSize: R takes the size of the text (measured in a rectangle of R's size at
  // the origin); right alignment keeps R's right edge, the others its left edge.
  virtual void AdjustPrintRect(TRect& R);
  // Fills R with Color unless Transparent, then draws Text in R by Alignment (with word
  // breaks under WordWrap), "&" shown as it is, tabs expanded.
  void PrintOut(const TRect& R, const std::string& Text) override;

  StdCtrls::TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(StdCtrls::TAlignment Value);

  static void DeclareProps(TypInfo::TPropDecl<TAlLabel>& p) {
    p.Prop<&TAlLabel::Alignment, &TAlLabel::SetAlignment>("Alignment");
  }

 protected:
  explicit TAlLabel(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;
  // The text formats of DrawText for Text in this label.
  uint32_t TextFormat(const std::string& Text) const noexcept;

 private:
  StdCtrls::TAlignment FAlignment = StdCtrls::taCenter;
};

// A data field: a list of text values and the index of the current one.
class TAlField : public TAlLabel {
  VX_CLASS(TAlField, TAlLabel);

 public:
  bool Skip() override;
  std::string GetValue() override;
  virtual void ResetData();
  virtual void ClearData();
  std::string GetNextValue();

  void AddValue(const std::string& Value) { FValues.push_back(Value); }
  const std::vector<std::string>& Values() const noexcept { return FValues; }
  int Index() const noexcept { return FIndex; }
  // Whether a Skip now would reach another record (Skip without its step).
  bool HasNextRecord() const noexcept;

 protected:
  explicit TAlField(Classes::TComponent* AOwner);

 private:
  // The data field of the same form named BasicName, when this name ends with "_".
  TAlField* BaseField() const;
  std::vector<std::string> FValues;
  int FIndex = 0;
};

// Time, date, page number, counter ... printed at print time.
class TAlSysField : public TAlLabel {
  VX_CLASS(TAlSysField, TAlLabel);

 public:
  bool Skip() override;
  std::string GetValue() override;
  TAlSysDataType DataType() const noexcept { return FDataType; }
  // Also sets the caption the designer shows ("#Page#", ...).
  void SetDataType(TAlSysDataType Value);
  int32_t Counter() const noexcept { return FCounter; }
  // The caption the designer shows for the data type.
  std::string DesignCaption() const;

  static void DeclareProps(TypInfo::TPropDecl<TAlSysField>& p) {
    p.Prop<&TAlSysField::DataType, &TAlSysField::SetDataType>("DataType");
  }

 protected:
  explicit TAlSysField(Classes::TComponent* AOwner);
  void Loaded() override;

 private:
  TAlSysDataType FDataType = alr_Time;
  int32_t FCounter = 0;
};

class TAlShape : public TAlControl {
  VX_CLASS(TAlShape, TAlControl);

 public:
  void BeforeDestruction() override;
  void PrintOut(const TRect& R, const std::string& Text) override;
  // Draws the shape into R of ACanvas (print and designer alike).
  void DrawShape(TCanvas& ACanvas, const TRect& R) const;

  Graphics::TBrush* Brush() const noexcept { return FBrush.get(); }
  void SetBrush(Graphics::TBrush* Value);
  Graphics::TPen* Pen() const noexcept { return FPen.get(); }
  void SetPen(Graphics::TPen* Value);
  TShapeType Shape() const noexcept { return FShape; }
  void SetShape(TShapeType Value);

  static void DeclareProps(TypInfo::TPropDecl<TAlShape>& p) {
    p.Prop<&TAlShape::Brush, &TAlShape::SetBrush>("Brush");
    p.Prop<&TAlShape::Pen, &TAlShape::SetPen>("Pen");
    p.Prop<&TAlShape::Shape, &TAlShape::SetShape>("Shape");
  }

 protected:
  explicit TAlShape(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;

 private:
  void StyleChanged(System::TObject*) { Invalidate(); }
  System::TOwned<Graphics::TBrush> FBrush;
  System::TOwned<Graphics::TPen> FPen;
  TShapeType FShape = stRectangle;
};

class tAlImage : public TAlControl {
  VX_CLASS(tAlImage, TAlControl);

 public:
  void BeforeDestruction() override;
  void PrintOut(const TRect& R, const std::string& Text) override;
  // With Value the control takes the picture's size.
  void SetAutosize(bool Value) override;
  // Draws the image into R of ACanvas as it prints (a dash-dot frame when empty).
  void DrawImage(TCanvas& ACanvas, const TRect& R) const;

  Graphics::TPicture* Picture() const noexcept { return FPicture.get(); }
  void SetPicture(Graphics::TPicture* Value);
  bool Center() const noexcept { return FCenter; }
  void SetCenter(bool Value);
  bool Stretch() const noexcept { return FStretch; }
  void SetStretch(bool Value);

  static void DeclareProps(TypInfo::TPropDecl<tAlImage>& p) {
    p.Prop<&tAlImage::Picture, &tAlImage::SetPicture>("Picture");
    p.Prop<&tAlImage::Center, &tAlImage::SetCenter>("Center");
    p.Prop<&tAlImage::Stretch, &tAlImage::SetStretch>("Stretch");
  }

 protected:
  explicit tAlImage(Classes::TComponent* AOwner);
  void Paint(TCanvas& ACanvas) override;

 private:
  void PictureChanged(System::TObject*);
  System::TOwned<Graphics::TPicture> FPicture;
  bool FCenter = true;
  bool FStretch = true;
};

// ---------------------------------------------------------------------------------------
// Detail links: group header and footer of a detail band

VX_ENUM(TCheckMode, cmCurrent, cmLookAhead)

class TAlDetailLink : public Classes::TComponent {
  VX_CLASS(TAlDetailLink, Classes::TComponent);

 public:
  void BeforeDestruction() override;

  TAlBand* GroupHeader() const noexcept { return FGroupHeader; }
  void SetGroupHeader(TAlBand* Value);
  TAlBand* GroupFooter() const noexcept { return FGroupFooter; }
  void SetGroupFooter(TAlBand* Value);
  TAlBand* GroupBand() const noexcept { return FGroupBand; }
  // Detaches the previous band's link and attaches this link to Value.
  void SetGroupBand(TAlBand* Value);
  TAlField* DataSource() const noexcept { return FDataSource; }
  void SetDataSource(TAlField* Value);

  // Current mode: whether the group value is new (first record or changed), the stored
  // value becoming the current one. Look-ahead: whether the next record starts another
  // group. Without a data source: false.
  bool CheckChanged(TCheckMode Mode);
  const std::string& GroupValue() const noexcept { return FValue; }
  void ResetGroup() noexcept { FValue.clear(); }

  static void DeclareProps(TypInfo::TPropDecl<TAlDetailLink>& p) {
    p.Prop<&TAlDetailLink::GroupHeader, &TAlDetailLink::SetGroupHeader>("GroupHeader");
    p.Prop<&TAlDetailLink::GroupFooter, &TAlDetailLink::SetGroupFooter>("GroupFooter");
    p.Prop<&TAlDetailLink::GroupBand, &TAlDetailLink::SetGroupBand>("GroupBand");
    p.Prop<&TAlDetailLink::DataSource, &TAlDetailLink::SetDataSource>("DataSource");
  }

 protected:
  using TComponent::TComponent;
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  friend class TAlBand;
  void Watch(Classes::TComponent* AComponent);
  TAlBand* FGroupHeader = nullptr;
  TAlBand* FGroupFooter = nullptr;
  TAlBand* FGroupBand = nullptr;
  TAlField* FDataSource = nullptr;
  std::string FValue;
};

// ---------------------------------------------------------------------------------------
// The report

// A band or control about to print, with the rectangle (printer pixels) it prints into.
using TAlPrintItemEvent = System::TEvent<void(System::TObject* Sender, Classes::TComponent* Item, const TRect& R)>;

class TAlReport : public Classes::TComponent {
  VX_CLASS(TAlReport, Classes::TComponent);

 public:
  ~TAlReport() override;

  // The whole report to the system printer.
  void Print();
  // The whole report into Pages (emptied first) for the preview.
  void MakePreviewPages(TPages* Pages);
  // Appends Value to the first data field of the report form named FieldName (ignoring
  // case); nothing when there is none.
  void AddNamedValue(const std::string& FieldName, const std::string& Value);
  void ResetData();
  void ClearData();

  TPrinterOrientation Orientation() const noexcept { return FOrientation; }
  void SetOrientation(TPrinterOrientation Value);
  tPapersize PaperSize() const noexcept { return FPaperSize; }
  void SetPaperSize(tPapersize Value);
  // Millimetres; a value below 0 or not below the paper's portrait width is ignored.
  int32_t LeftMarginMM() const noexcept { return FLeftMarginMM; }
  void SetLeftMarginMM(int32_t Value);
  int32_t RightMarginMM() const noexcept { return FRightMarginMM; }
  void SetRightMarginMM(int32_t Value);
  const std::string& ReportTitle() const noexcept { return FReportTitle; }
  void SetReportTitle(const std::string& Value) { FReportTitle = Value; }

  // Switches shared by all reports: data fields without values show "[NAME]" (debug) or
  // their caption (caption mode).
  static void SetDebugMode(bool B) noexcept;
  static bool GetDebugMode() noexcept;
  static void SetCaptionMode(bool B) noexcept;
  static bool GetCaptionMode() noexcept;

  // The page builder.
  void DoTheJob();
  void PrintBand(TAlBand* Band);
  void PrintBandNC(TAlBand* Band);
  bool SkipBand(TAlBand* Band);
  void PrintDtlHeader(int32_t Tag);
  void PrintDtlFooter(int32_t Tag);
  void NewPage();
  void FinishPage();
  int32_t RealHeight(int32_t Pixels) const;
  int32_t RealWidth(int32_t Pixels) const;
  int32_t LeftMargPix() const;
  int32_t RightMargPix() const;

  // The vertical position on the page and the page bottom, in printer pixels.
  int32_t Y() const noexcept { return FY; }
  int32_t PageBottom() const noexcept { return FPageBottom; }
  // The form the report lies on (its owner).
  Forms::TForm* ReportForm() const noexcept;

  TAlPrintItemEvent OnPrintItem;

  static void DeclareProps(TypInfo::TPropDecl<TAlReport>& p) {
    p.Prop<&TAlReport::Orientation, &TAlReport::SetOrientation>("Orientation");
    p.Prop<&TAlReport::PaperSize, &TAlReport::SetPaperSize>("PaperSize");
    p.Prop<&TAlReport::LeftMarginMM, &TAlReport::SetLeftMarginMM>("LeftMarginMM");
    p.Prop<&TAlReport::RightMarginMM, &TAlReport::SetRightMarginMM>("RightMarginMM");
    p.Prop<&TAlReport::ReportTitle, &TAlReport::SetReportTitle>("ReportTitle");
  }

 protected:
  using TComponent::TComponent;

 private:
  // The data fields of the report form.
  std::vector<TAlField*> DataFields() const;
  // Whether another record follows on Band (any data field on it has one).
  static bool HasNextRecord(const TAlBand* Band);
  void RepaintBands();
  void ReleaseLists() noexcept;

  TPrinterOrientation FOrientation = Printers::poPortrait;
  tPapersize FPaperSize = DrawMeta::alr_A4;
  int32_t FLeftMarginMM = 0;
  int32_t FRightMarginMM = 0;
  std::string FReportTitle;

  System::TOwned<TBandList> FTitleList;
  System::TOwned<TBandList> FPageHeaderList;
  System::TOwned<TBandList> FDetailHeaderList;
  System::TOwned<TBandList> FDetailList;
  System::TOwned<TBandList> FDetailFooterList;
  System::TOwned<TBandList> FPageFooterList;
  System::TOwned<TBandList> FReportFooterList;
  int32_t FY = 0;
  int32_t FPageBottom = 0;
  bool FFirstPage = true;
  // The page footers of the current page are drawn (or there is no page yet).
  bool FFootersDrawn = true;
};

// Reads a report layout form from FileName. A missing file gives false without a
// message; a file that cannot be read gives false after an error box. Report is the last
// TAlReport among the form's components; the result says whether there is one.
bool LoadReport(const std::string& FileName, TAlReport*& Report, Forms::TForm*& Form);

// The palette page "AlRep" and the class registry for form files.
void Register();

}  // namespace vexa::AlRep
