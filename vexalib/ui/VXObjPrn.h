// VXObjPrn: printing an object as a report: the header object's printed fields in a head
// band, the printed fields of the detail object's browse children as detail lines.
//
// The layout of a record kind lives in its layout file (VXObjFile::GetReportFileName: the
// record ID text + "Rep.dfm" in RepFrmDir), written through the component stream. While
// that file does not exist the layout is generated from the print flags (ffPrint,
// ffPrintFoot) of the field descriptors; once it exists every print reads it and later
// changes of the print flags no longer show. Generated layouts carry a TSubClasser
// ("SubClasser", on, no shift keys), so that the user can move and size the controls of
// the form shown by the layout editing (ReportFormShowModal); saving is atomic.
//
// Generated positions and sizes are screen pixels on a page of 794 x 1123:
//   PageHeadBand  page header, 21 high: VersionLabel 41,2 80x13; CaptionLabel "Report"
//                 147,1 68x13; TimeField 438,2 58x13; DateField 372,1 50x13; PageField
//                 272,0 39x13 (system fields, white)
//   HeadBand      title, 60 high: per printed field of the header object, at y 16, 31,
//                 46 ...: <Name>HeadLabel 8,y 60x13 (the caption), <Name>_Head 75,y 60x14
//   DetailHeadBand detail header, 32 high: <Name>DetailLabel at top 15, 13 high
//   DetailBand    detail, 2 x the text height of "jM": <Name> at top 5, max(13, 3/2 x
//                 that height) high
//   DetailFoot    detail footer, 32 high: <Name>_Foot at top 5, 13 high, for fields with
//                 ffPrintFoot
// The columns of the three detail bands are the printed fields of the detail object's
// first browse child; each is 8 pixels per character of the field caption wide, the
// first at x 60. Bands are aligned to the top, so each lies under the one made before.
//
// Failures: a layout file that cannot be read, or one without a component "Report" of
// class TAlReport, raises Classes::EFilerError (EParserError for malformed text) and
// leaves no form. Other components of a loaded layout are looked up by name and class;
// one that is missing (or of another class) is simply absent.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/SubClasser.h"
#include "vexalib/report/AlRep.h"

namespace vexa::VXObjPrn {

using AlRep::TAlBand;
using AlRep::TAlLabel;
using AlRep::TAlReport;
using AlRep::TAlSysField;
using VXObju::TVXObj;

// The text of the version label.
inline constexpr const char* VersionText = "Lumivexa v0.44";

// The report form: a form whose scroll ranges (the page in screen pixels) are the area its
// aligned bands share, so that a band aligned to the top is as wide as the page, not as
// the window. Layout files written by it have this root class; files of a plain TForm read
// into it as well.
class TVXReportForm : public Forms::TForm {
  VX_CLASS(TVXReportForm, Forms::TForm);

 public:
  int32_t HorzRange() const noexcept { return FHorzRange; }
  void SetHorzRange(int32_t Value);
  int32_t VertRange() const noexcept { return FVertRange; }
  void SetVertRange(int32_t Value);

  static void DeclareProps(TypInfo::TPropDecl<TVXReportForm>& p) {
    p.Prop<&TVXReportForm::HorzRange, &TVXReportForm::SetHorzRange>("HorzRange");
    p.Prop<&TVXReportForm::VertRange, &TVXReportForm::SetVertRange>("VertRange");
  }

 protected:
  using TForm::TForm;
  // The client area widened and heightened to the ranges.
  Graphics::TRect AlignRect() const override;

 private:
  int32_t FHorzRange = 0;
  int32_t FVertRange = 0;
};

class TVXObjPrn : public System::TObject {
  VX_CLASS(TVXObjPrn, System::TObject);

 public:
  ~TVXObjPrn() override;
  void BeforeDestruction() override;

  // Makes the report form: read from the header object's layout file when it exists,
  // otherwise generated. A form made before is released first (not saved). Translated
  // when the language component exists.
  void ReportFormCreate();
  // Saves the report form to the layout file (atomically) and releases it; nothing
  // without a form. The form is released also when saving fails, which raises.
  void ReportFormDestroy();
  // Releases the report form without saving it.
  void ReportFormRelease() noexcept;
  // Shows the report form modally for the user to move and size its controls.
  Controls::TModalResult ReportFormShowModal();

  // ReportFormCreate, DataLoad, then the report's pages in a preview form shown modally
  // (an ordinary window at its first page); the preview and the report form are released
  // afterwards, the report form unsaved.
  void Print();
  // The report's data fields emptied, then DataHeadLoad and DataDetailsLoad.
  void DataLoad();
  // The user value of each printed field of the header object as "<Name>_Head"; the
  // version label shows VersionText.
  void DataHeadLoad();
  // For each child of the detail object whose kind is a browse child kind of it
  // (TVXObjDesc::IsBrowseChildRecID), in child order: the user value of each of its
  // printed fields under the field's name.
  void DataDetailsLoad();

  // The generators of a new layout (see above).
  void ReportCreate();
  void PageHeadCreate();
  void HeadCreate();
  void ImageBandCreate();
  void DetailHeadCreate();
  void DetailCreate();
  void DetailFootCreate();

  TVXObj* HeadObj() const noexcept { return FHeadObj; }
  TVXObj* DetailObj() const noexcept { return FDetailObj; }
  int32_t PageWidth() const noexcept { return FPageWidth; }
  int32_t PageHeight() const noexcept { return FPageHeight; }
  // The report form and its components while the form exists (each null when absent).
  TVXReportForm* ReportForm() const noexcept { return FReportForm; }
  SubClasser::TSubClasser* Classer() const noexcept { return FSubClasser; }
  TAlReport* Report() const noexcept { return FReport; }
  TAlBand* PageHeadBand() const noexcept { return FPageHeadBand; }
  TAlLabel* CaptionLabel() const noexcept { return FCaptionLabel; }
  TAlLabel* VersionLabel() const noexcept { return FVersionLabel; }
  TAlSysField* DateField() const noexcept { return FDateField; }
  TAlSysField* TimeField() const noexcept { return FTimeField; }
  TAlSysField* PageField() const noexcept { return FPageField; }
  TAlBand* HeadBand() const noexcept { return FHeadBand; }
  TAlBand* ImageBand() const noexcept { return FImageBand; }
  AlRep::tAlImage* Image() const noexcept { return FImage; }
  TAlBand* DetailHeadBand() const noexcept { return FDetailHeadBand; }
  TAlBand* DetailBand() const noexcept { return FDetailBand; }
  TAlBand* DetailFootBand() const noexcept { return FDetailFootBand; }

 protected:
  // AHeadObj gives the header fields and the layout file, ADetailObj the detail lines
  // (either may be null).
  TVXObjPrn(TVXObj* AHeadObj, TVXObj* ADetailObj);

 private:
  void GenerateForm();
  // Reads the layout file; raises as described above.
  void LoadForm(const std::string& FileName);
  void ForgetComponents() noexcept;
  TAlBand* NewBand(const std::string& Name, AlRep::TAlBandType Type, int32_t Top, int32_t Height);
  template <class T>
  T* NewControl(TAlBand* Band, const std::string& Name, int32_t Left, int32_t Top, int32_t Width, int32_t Height);
  // The text height of "jM" on the report form.
  int32_t TextHeightJM() const;

  TVXObj* FHeadObj;
  TVXObj* FDetailObj;
  int32_t FPageWidth = 794;
  int32_t FPageHeight = 1123;
  TVXReportForm* FReportForm = nullptr;
  SubClasser::TSubClasser* FSubClasser = nullptr;
  TAlReport* FReport = nullptr;
  TAlBand* FPageHeadBand = nullptr;
  TAlLabel* FCaptionLabel = nullptr;
  TAlLabel* FVersionLabel = nullptr;
  TAlSysField* FDateField = nullptr;
  TAlSysField* FTimeField = nullptr;
  TAlSysField* FPageField = nullptr;
  TAlBand* FHeadBand = nullptr;
  TAlBand* FImageBand = nullptr;
  AlRep::tAlImage* FImage = nullptr;
  TAlBand* FDetailHeadBand = nullptr;
  TAlBand* FDetailBand = nullptr;
  TAlBand* FDetailFootBand = nullptr;
};

}  // namespace vexa::VXObjPrn
