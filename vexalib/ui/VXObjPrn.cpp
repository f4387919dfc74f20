// VXObjPrn: the report form of an object (generated or read from its layout file), its
// data and its printing through the preview.
#include "vexalib/ui/VXObjPrn.h"

#include <algorithm>

#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/report/AlPrevFr.h"
#include "vexalib/ui/Language.h"

using namespace vexa::System;
using namespace vexa::AlRep;

namespace vexa::VXObjPrn {

namespace {

// The printed field descriptors of Obj's class, in field order, with their field index.
template <class F>
void ForPrintedFields(const TVXObj* Obj, F&& Fn) {
  // A null object, or one without a descriptor, counts as having no printed fields, so callers may
  // pass FHeadObj unchecked.
  if (!Obj || !Obj->GetObjDesc()) return;
  VXObjDes::TVXObjDesc* desc = Obj->GetObjDesc();
  for (int i = 0; i < desc->GetFieldCount(); ++i) {
    VXObjDes::TVXObjFldDesc* d = desc->GetField(i);
    // The index counts the unprinted fields too, because GetFieldUsrValue expects the position in
    // the whole descriptor.
    if (d->IsFlagSet(VXRecTyp::ffPrint)) Fn(i, d);
  }
}

// The column width of a detail field: 8 pixels per character of its caption.
int32_t ColumnWidth(const VXObjDes::TVXObjFldDesc* d) { return 8 * static_cast<int32_t>(d->GetCaption().size()); }

// The component of Form named Name when it is a T, else null.
template <class T>
T* Find(TVXReportForm* Form, const char* Name) {
  // A component of the right name but the wrong class also gives null, so a layout file cannot
  // plant a pointer of a false type.
  return dynamic_cast<T*>(Form->FindComponent(Name));
}

// The classes a layout file names, for the component stream (not the palette).
void RegisterReportClasses() {
  // The stream reader creates components from the class names in the file, so this has to run
  // before a layout is read.
  Forms::RegisterFormClasses();
  Classes::RegisterClasses({TVXReportForm::StaticClass(), TAlReport::StaticClass(), TAlBand::StaticClass(),
                            TAlField::StaticClass(), TAlLabel::StaticClass(), TAlSysField::StaticClass(),
                            TAlShape::StaticClass(), tAlImage::StaticClass(), TAlDetailLink::StaticClass(),
                            SubClasser::TSubClasser::StaticClass()});
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TVXReportForm

void TVXReportForm::SetHorzRange(int32_t Value) {
  // A negative range counts as 0, which leaves the client area alone to decide the size.
  FHorzRange = std::max<int32_t>(Value, 0);
  Realign();
}

void TVXReportForm::SetVertRange(int32_t Value) {
  FVertRange = std::max<int32_t>(Value, 0);
  Realign();
}

Graphics::TRect TVXReportForm::AlignRect() const {
  // Aligned bands are laid out in the larger of window and range: with a range of 800 a client
  // width of 600 still gives 800, while one of 900 gives 900. Narrowing the window therefore
  // doesn't squeeze the page.
  const Graphics::TRect r = ClientRect();
  return Graphics::Rect(r.Left, r.Top, r.Left + std::max(r.Width(), FHorzRange), r.Top + std::max(r.Height(), FVertRange));
}

// ---------------------------------------------------------------------------------------
// TVXObjPrn

TVXObjPrn::TVXObjPrn(TVXObj* AHeadObj, TVXObj* ADetailObj) : FHeadObj(AHeadObj), FDetailObj(ADetailObj) {}

TVXObjPrn::~TVXObjPrn() = default;

void TVXObjPrn::BeforeDestruction() {
  // The form is created without an owner, so nobody else frees it. This path doesn't save the
  // layout; ReportFormDestroy does that.
  ReportFormRelease();
  inherited::BeforeDestruction();
}

// ---------------------------------------------------------------------------------------
// The report form

void TVXObjPrn::ReportFormCreate() {
  // An earlier form is dropped unsaved, which makes repeated calls possible without leaking it.
  ReportFormRelease();
  RegisterReportClasses();
  std::string fileName;
  if (FHeadObj) fileName = VXObjFile::GetReportFileName(FHeadObj);
  // A saved layout takes precedence over the generator. Without a head object there is no file
  // name, so the form is generated.
  if (!fileName.empty() && FileSys::FileExists(fileName))
    LoadForm(fileName);
  else
    GenerateForm();
  if (Language::LanguageIsOn()) Language::LanguageCheckForm(FReportForm);
}

void TVXObjPrn::LoadForm(const std::string& FileName) {
  TVXReportForm* form = Forms::CreateFormFromFile<TVXReportForm>(FileName, nullptr);
  auto* report = Find<TAlReport>(form, "Report");
  // The report is the one component a layout can't do without, as Print uses FReport unchecked.
  // The form is freed here because no member refers to it yet.
  if (!report) {
    form->Free();
    throw Classes::EFilerError("Cannot read the report layout \"" + FileName +
                               "\": it has no component \"Report\" of class TAlReport");
  }
  // Members are set only after the check, so a rejected layout leaves the object without a form.
  // The pointers below may be null when the layout lacks the component, and code using them has to
  // allow for that.
  FReportForm = form;
  FReport = report;
  FSubClasser = Find<SubClasser::TSubClasser>(form, "SubClasser");
  FPageHeadBand = Find<TAlBand>(form, "PageHeadBand");
  FCaptionLabel = Find<TAlLabel>(form, "CaptionLabel");
  FVersionLabel = Find<TAlLabel>(form, "VersionLabel");
  FDateField = Find<TAlSysField>(form, "DateField");
  FTimeField = Find<TAlSysField>(form, "TimeField");
  FPageField = Find<TAlSysField>(form, "PageField");
  FHeadBand = Find<TAlBand>(form, "HeadBand");
  FImageBand = Find<TAlBand>(form, "ImageBand");
  FImage = Find<tAlImage>(form, "Image");
  FDetailHeadBand = Find<TAlBand>(form, "DetailHeadBand");
  FDetailBand = Find<TAlBand>(form, "DetailBand");
  // The generator names the detail footer band "DetailFoot".
  FDetailFootBand = Find<TAlBand>(form, "DetailFootBand");
  // The fallback lets a generated form that was saved by ReportFormDestroy find its footer again
  // when it is read back.
  if (!FDetailFootBand) FDetailFootBand = Find<TAlBand>(form, "DetailFoot");
}

void TVXObjPrn::GenerateForm() {
  FReportForm = TVXReportForm::Create(nullptr);
  try {
    FReportForm->SetBounds(193, 120, 608, 375);
    // The ranges are set before the bands exist, so that bands aligned to the top get the page
    // width even where the window is narrower.
    FReportForm->SetHorzRange(FPageWidth);
    FReportForm->SetVertRange(FPageHeight);
    FReportForm->SetCaption("Report");
    FReportForm->SetColor(Graphics::clBtnFace);
    ReportCreate();
    PageHeadCreate();
    HeadCreate();
    ImageBandCreate();
    DetailHeadCreate();
    DetailCreate();
    DetailFootCreate();
    FSubClasser = SubClasser::TSubClasser::Create(FReportForm);
    FSubClasser->SetName("SubClasser");
    FSubClasser->Attach();
    FSubClasser->SetSubClassMode(SubClasser::smOn);
    FSubClasser->SetNoShiftKeys(true);
  } catch (...) {
    // FReportForm was set before the try, so a failure in a generator would otherwise leave a
    // half-built form that ReportFormShowModal takes for a finished one.
    ReportFormRelease();
    throw;
  }
}

void TVXObjPrn::ReportFormDestroy() {
  if (!FReportForm) return;
  // Armed before the write, so the form is released even when the layout file cannot be written.
  TScopeExit release([this] { ReportFormRelease(); });
  if (FHeadObj) Classes::WriteComponentFile(VXObjFile::GetReportFileName(FHeadObj), FReportForm);
}

void TVXObjPrn::ReportFormRelease() noexcept {
  // The pointer is copied because ForgetComponents clears the member. Clearing before Free means
  // that code running during the form's destruction finds null instead of dying components.
  Forms::TForm* form = FReportForm;
  ForgetComponents();
  if (form) form->Free();
}

void TVXObjPrn::ForgetComponents() noexcept {
  // The form owns the components, so their pointers are cleared here and not freed. A new
  // component member needs its line here too, or it dangles after the release.
  FReportForm = nullptr;
  FSubClasser = nullptr;
  FReport = nullptr;
  FPageHeadBand = nullptr;
  FCaptionLabel = nullptr;
  FVersionLabel = nullptr;
  FDateField = nullptr;
  FTimeField = nullptr;
  FPageField = nullptr;
  FHeadBand = nullptr;
  FImageBand = nullptr;
  FImage = nullptr;
  FDetailHeadBand = nullptr;
  FDetailBand = nullptr;
  FDetailFootBand = nullptr;
}

Controls::TModalResult TVXObjPrn::ReportFormShowModal() {
  // An existing form is shown again with its unsaved changes. No data is loaded here; that belongs
  // to Print.
  if (!FReportForm) ReportFormCreate();
  return FReportForm->ShowModal();
}

// ---------------------------------------------------------------------------------------
// Printing and data

void TVXObjPrn::Print() {
  // Printing starts from a fresh form, so layout changes in a form still open are lost unless
  // ReportFormDestroy has saved them first.
  ReportFormCreate();
  // Declared before the preview, so that the preview is destroyed first and the report form after
  // it, also when an exception passes through.
  TScopeExit releaseForm([this] { ReportFormRelease(); });
  DataLoad();
  TOwned<AlPrevFr::TfrmPreview> preview(AlPrevFr::TfrmPreview::Create(nullptr));
  preview->SetFormStyle(Forms::fsNormal);
  preview->Previewer->SetTitle(FReport->ReportTitle());
  // The pages are built from the values DataLoad has just stored, so the data has to be loaded
  // before this call, and the pages have to exist before FirstPage.
  FReport->MakePreviewPages(preview->Previewer->Pages());
  preview->FirstPage();
  preview->ShowModal();
}

void TVXObjPrn::DataLoad() {
  // Values are added under their names, not replaced, so a second load without clearing would hold
  // the old rows as well.
  if (FReport) FReport->ClearData();
  DataHeadLoad();
  DataDetailsLoad();
}

void TVXObjPrn::DataHeadLoad() {
  if (FReport)
    ForPrintedFields(FHeadObj, [this](int i, VXObjDes::TVXObjFldDesc* d) {
      // The suffix has to match the name HeadCreate gives the field: "Count" is stored as
      // "Count_Head". It also keeps the head value apart from a detail column called "Count".
      FReport->AddNamedValue(d->GetName() + "_Head", FHeadObj->GetFieldUsrValue(i));
    });
  if (FVersionLabel) FVersionLabel->SetCaption(VersionText);
}

void TVXObjPrn::DataDetailsLoad() {
  if (!FReport || !FDetailObj || !FDetailObj->GetObjDesc()) return;
  const VXObjDes::TVXObjDesc* desc = FDetailObj->GetObjDesc();
  for (TVXObj* child : FDetailObj->GetChildList()) {
    // The detail object can have children of other record types; just those its descriptor lists
    // for browsing become rows.
    if (!desc->IsBrowseChildRecID(child->GetRecID())) continue;
    ForPrintedFields(child, [this, child](int i, VXObjDes::TVXObjFldDesc* d) {
      // The same names are added again for every row: two children with the printed fields Name
      // and Count add Name, Count, Name, Count, and the child order gives the row order.
      FReport->AddNamedValue(d->GetName(), child->GetFieldUsrValue(i));
    });
  }
}

// ---------------------------------------------------------------------------------------
// The generators

TAlBand* TVXObjPrn::NewBand(const std::string& Name, TAlBandType Type, int32_t Top, int32_t Height) {
  TAlBand* band = TAlBand::Create(FReportForm);
  // The generators' names are also the keys LoadForm searches by, so renaming a band here loses it
  // when the saved layout is read back.
  band->SetName(Name);
  band->SetBandType(Type);
  band->SetAlign(Controls::alTop);
  band->SetColor(Graphics::clWhite);
  band->SetRuler(alr_cmHV);
  band->SetBounds(0, Top, FPageWidth, Height);
  band->SetParent(FReportForm);
  return band;
}

template <class T>
T* TVXObjPrn::NewControl(TAlBand* Band, const std::string& Name, int32_t Left, int32_t Top, int32_t Width,
                         int32_t Height) {
  // The form is the owner although the band is the parent, so that FindComponent on the form finds
  // the control and freeing the form frees it.
  T* c = T::Create(FReportForm);
  c->SetName(Name);
  c->SetParent(Band);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

// The j reaches below the base line and the M up to capital height, so the result covers a full
// line. It needs the form's canvas, so FReportForm must exist.
int32_t TVXObjPrn::TextHeightJM() const { return FReportForm->Canvas()->TextHeight("jM"); }

void TVXObjPrn::ReportCreate() {
  FReport = TAlReport::Create(FReportForm);
  FReport->SetName("Report");
  FReport->SetOrientation(Printers::poPortrait);
  FReport->SetPaperSize(DrawMeta::alr_A4);
  FReport->SetLeftMarginMM(0);
  FReport->SetRightMarginMM(0);
}

void TVXObjPrn::PageHeadCreate() {
  FPageHeadBand = NewBand("PageHeadBand", alr_PageHeader, 0, 21);
  FVersionLabel = NewControl<TAlLabel>(FPageHeadBand, "VersionLabel", 41, 2, 80, 13);
  // Empty until DataHeadLoad puts the version text in.
  FVersionLabel->SetCaption("");
  FCaptionLabel = NewControl<TAlLabel>(FPageHeadBand, "CaptionLabel", 147, 1, 68, 13);
  FCaptionLabel->SetCaption("Report");
  auto sysField = [this](const char* Name, TAlSysDataType Type, int32_t Left, int32_t Top, int32_t Width) {
    auto* f = NewControl<TAlSysField>(FPageHeadBand, Name, Left, Top, Width, 13);
    f->SetDataType(Type);
    f->SetColor(Graphics::clWhite);
    return f;
  };
  FTimeField = sysField("TimeField", alr_Time, 438, 2, 58);
  FDateField = sysField("DateField", alr_Date, 372, 1, 50);
  FPageField = sysField("PageField", alr_PageNum, 272, 0, 39);
}

void TVXObjPrn::HeadCreate() {
  FHeadBand = NewBand("HeadBand", alr_Title, 21, 60);
  // Rows are 15 pixels apart, at 16, 31, 46 and so on, with the label at 8 and its value at 75. A
  // field Count gives the controls "CountHeadLabel" and "Count_Head".
  int32_t y = 16;
  ForPrintedFields(FHeadObj, [this, &y](int, VXObjDes::TVXObjFldDesc* d) {
    NewControl<TAlLabel>(FHeadBand, d->GetName() + "HeadLabel", 8, y, 60, 13)->SetCaption(d->GetCaption());
    const std::string name = d->GetName() + "_Head";
    NewControl<TAlField>(FHeadBand, name, 75, y, 60, 14)->SetCaption(name);
    y += 15;
  });
}

void TVXObjPrn::ImageBandCreate() {}

void TVXObjPrn::DetailHeadCreate() {
  FDetailHeadBand = NewBand("DetailHeadBand", alr_DetailHeader, 457, 32);
  TVXObj* child = nullptr;
  // One browsable child serves as the sample whose descriptor defines the columns. Without a child
  // the band stays empty, but it exists and FDetailHeadBand is set.
  if (!FDetailObj || !FDetailObj->GetBrowseChild(child) || !child) return;
  int32_t x = 60;
  ForPrintedFields(child, [this, &x](int, VXObjDes::TVXObjFldDesc* d) {
    const int32_t w = ColumnWidth(d);
    NewControl<TAlLabel>(FDetailHeadBand, d->GetName() + "DetailLabel", x, 15, w, 13)->SetCaption(d->GetCaption());
    // Captions of 4 and 5 characters give widths of 32 and 40, so the columns start at 60 and 92
    // and the next one at 132. DetailCreate and DetailFootCreate repeat the same start and steps;
    // a change in one has to be made in all three, or captions and values drift apart.
    x += w;
  });
}

void TVXObjPrn::DetailCreate() {
  const int32_t h = TextHeightJM();
  FDetailBand = NewBand("DetailBand", alr_Detail, 489, 2 * h);
  TVXObj* child = nullptr;
  if (!FDetailObj || !FDetailObj->GetBrowseChild(child) || !child) return;
  int32_t x = 60;
  // One and a half lines in integer arithmetic, at least 13: a line height of 13 gives 39 / 2 =
  // 19, one of 8 gives 12 and is raised to 13.
  const int32_t fieldHeight = std::max<int32_t>(13, 3 * h / 2);
  ForPrintedFields(child, [this, &x, fieldHeight](int, VXObjDes::TVXObjFldDesc* d) {
    const int32_t w = ColumnWidth(d);
    // The bare field name is the one DataDetailsLoad stores the row values under.
    NewControl<TAlField>(FDetailBand, d->GetName(), x, 5, w, fieldHeight)->SetCaption(d->GetName());
    x += w;
  });
}

void TVXObjPrn::DetailFootCreate() {
  FDetailFootBand = NewBand("DetailFoot", alr_DetailFooter, 506, 32);
  TVXObj* child = nullptr;
  if (!FDetailObj || !FDetailObj->GetBrowseChild(child) || !child) return;
  int32_t x = 60;
  ForPrintedFields(child, [this, &x](int, VXObjDes::TVXObjFldDesc* d) {
    const int32_t w = ColumnWidth(d);
    if (d->IsFlagSet(VXRecTyp::ffPrintFoot)) {
      const std::string name = d->GetName() + "_Foot";
      NewControl<TAlField>(FDetailFootBand, name, x, 5, w, 13)->SetCaption(name);
    }
    // The step is taken for columns without a footer too. If Name (width 32) has none and Count
    // has one, "Count_Foot" still stands at 92, below its column.
    x += w;
  });
}

}  // namespace vexa::VXObjPrn
