// AlRep: the layout classes, how report controls draw themselves, and the page builder.
//
// Page building in brief (TAlReport::DoTheJob): the bands of the form are sorted by top
// and put into seven lists; titles, then each detail band (with its detail header and
// footer), then report footers are printed with PrintBand, which starts a new page when
// the band does not fit above the page bottom (the page height less the page footers).
// Y starts at 99999 so that the first band starts the first page. Each detail band
// repeats while its controls have records (SkipBand); its detail link prints the group
// header before a new group value and the group footer after a group's last record.
#include "vexalib/report/AlRep.h"

#include <algorithm>

#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::AlRep {

using namespace vexa::Graphics;
using Controls::TWinControl;

namespace {

// Both flags apply to every report in the program. They only matter for a TAlField without values
// of its own, and there CaptionMode is asked before DebugMode.
bool DebugMode = false;
bool CaptionMode = false;

constexpr TColor RulerColor = clSilver;
// About 37.8 pixels; the rulers are drawn for 96 pixels per inch, whatever the screen has.
constexpr double PixelsPerCm = 96.0 / 2.54;

// A canvas that measures text at the printer object's resolution without making a page.
TCanvas* MeasureCanvas() {
  DrawMeta::TAlPrinter* P = AlPrinter();
  // When printing for real, text is measured on the printer's own canvas. In preview all callers
  // share one static canvas, so each has to assign its font before measuring.
  if (!P->Preview()) return Printers::Printer()->Canvas();
  static System::TOwned<TCanvas> Canvas(TCanvas::Create());
  Canvas->SetPixelsPerInch(P->YPixelsPerInch());
  return Canvas.get();
}

int32_t ScreenPPI() { return Forms::Screen()->PixelsPerInch(); }

}  // namespace

// The table is indexed by the enum value and has to keep the order of TAlBandType. A value past
// its end gives an empty string.
std::string BandTypeName(TAlBandType AType) {
  static const char* const Names[] = {"Title",      "PageHeader", "DetailHeader", "Detail",      "DetailFooter",
                                      "PageFooter", "ReportFooter", "New Page",   "GroupHeader", "GroupFooter"};
  return AType < std::size(Names) ? Names[AType] : "";
}

// ---------------------------------------------------------------------------------------
// TAlBand

TAlBand::TAlBand(Classes::TComponent* AOwner) : TCustomPanel(AOwner) {
  SetBevelOuter(ExtCtrls::bvNone);
  SetBevelInner(ExtCtrls::bvNone);
  SetColor(clWhite);
  SetCaption("");
  // The bands stack from the top of the form, and a run later sorts them by that position.
  SetAlign(Controls::alTop);
  SetBounds(0, 0, 400, 40);
}

void TAlBand::BeforeDestruction() {
  // Band and detail link point at each other, so the link's side is cleared before the band goes.
  if (FDetailLink) {
    FDetailLink->FGroupBand = nullptr;
    FDetailLink = nullptr;
  }
  inherited::BeforeDestruction();
}

void TAlBand::SetParent(TWinControl* AParent) {
  // Checked before the inherited call, so a refused parent changes nothing. Null passes, since a
  // band must be able to leave its form.
  if (AParent && !System::Is<Forms::TForm>(AParent)) throw EAlReport("This component must be placed on a tForm.");
  inherited::SetParent(AParent);
}

void TAlBand::SetBandType(TAlBandType Value) {
  if (Value == FBandType) return;
  FBandType = Value;
  Invalidate();
}

void TAlBand::SetRuler(tAlRulerType Value) {
  if (Value == FRuler) return;
  FRuler = Value;
  Invalidate();
}

// Draws the band in the designer: ground, frame and the centimetre rulers. PrintBandNC does the
// output of a run.
void TAlBand::Paint(TCanvas& ACanvas) {
  const TRect R = Rect(0, 0, Width(), Height());
  ACanvas.Brush()->SetColor(EffectiveColor());
  ACanvas.FillRect(R);
  ACanvas.Pen()->SetColor(clGray);
  ACanvas.Pen()->SetStyle(psSolid);
  // Keeps the rectangle from filling its inside, and lets the ground show behind the ruler text.
  ACanvas.Brush()->SetStyle(bsClear);
  ACanvas.Rectangle(R);
  ACanvas.Font()->SetName("Arial");
  ACanvas.Font()->SetSize(8);
  ACanvas.Font()->SetColor(RulerColor);
  ACanvas.Font()->SetStyle({});
  ACanvas.Pen()->SetColor(RulerColor);
  ACanvas.Pen()->SetStyle(psDash);
  if (FRuler == alr_cmHV || FRuler == alr_cmV) {
    for (int Cm = 1;; ++Cm) {
      // Adding 0.5 before the cut rounds to the nearest pixel: 1 cm is 37.8 and gives 38. In a
      // band 400 wide the last line is 10 cm at 378, as 11 cm would lie at 416.
      const auto X = static_cast<int32_t>(Cm * PixelsPerCm + 0.5);
      if (X >= Width()) break;
      ACanvas.MoveTo(X, 0);
      ACanvas.LineTo(X, Height());
      ACanvas.TextOut(X + 2, 1, std::to_string(Cm) + "cm");
    }
    // The type name uses the top left corner only when there are no vertical ruler lines with
    // their labels along the top.
    ACanvas.TextOut(2, 1, BandTypeName(FBandType));
  }
  if (FRuler == alr_cmH || FRuler == alr_cmHV) {
    for (int Cm = 1;; ++Cm) {
      const auto Y = static_cast<int32_t>(Cm * PixelsPerCm + 0.5);
      if (Y >= Height()) break;
      ACanvas.MoveTo(0, Y);
      ACanvas.LineTo(Width(), Y);
      ACanvas.TextOut(2, Y + 1, std::to_string(Cm) + "cm");
    }
  }
  // Pen and brush go back to solid, so that later drawing on this canvas is not dashed or
  // unfilled.
  ACanvas.Pen()->SetStyle(psSolid);
  ACanvas.Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------------------------------
// TAlControl

TAlControl::TAlControl(Classes::TComponent* AOwner) : TCustomPanel(AOwner) {
  SetBevelOuter(ExtCtrls::bvNone);
  SetBevelInner(ExtCtrls::bvNone);
  SetCaption("");
  // Without this the control would follow the colour of its band and lose its own white.
  SetParentColor(false);
  SetColor(clWhite);
}

void TAlControl::SetParent(TWinControl* AParent) {
  // PrintBandNC finds controls by going through those of a band, so one placed elsewhere would not
  // be printed. Null is let through for removal.
  if (AParent && !System::Is<TAlBand>(AParent)) throw EAlReport("This component must be placed on a TAlBand.");
  inherited::SetParent(AParent);
}

// A hidden control prints nothing, but SkipBand still moves it on with the others, so its records
// stay in step.
void TAlControl::Print(const TRect& R) {
  if (Visible()) PrintOut(R, GetValue());
}

// Draws nothing here; the label, shape and image classes put their drawing in this place.
void TAlControl::PrintOut(const TRect& R, const std::string& Text) {
  (void)R;
  (void)Text;
}

// The answer says whether another record follows. False means that this control gives the band no
// reason to print again.
bool TAlControl::Skip() { return false; }

// The text to print is the caption unless a derived class supplies data.
std::string TAlControl::GetValue() { return Caption(); }

void TAlControl::SetAutosize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  Invalidate();
}

void TAlControl::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Invalidate();
}

void TAlControl::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Invalidate();
}

std::string TAlControl::BasicName() const {
  // Takes off every underscore at the end, so "Price_" and "Price__" both give "Price".
  std::string N = Name();
  while (!N.empty() && N.back() == '_') N.pop_back();
  return N;
}

void TAlControl::Paint(TCanvas& ACanvas) {
  // Nothing is filled, so the band stays visible behind the control.
  if (FTransparent) return;
  ACanvas.Brush()->SetColor(EffectiveColor());
  ACanvas.FillRect(Rect(0, 0, Width(), Height()));
}

// ---------------------------------------------------------------------------------------
// TAlLabel

TAlLabel::TAlLabel(Classes::TComponent* AOwner) : TAlControl(AOwner) {
  FAutoSize = true;
  FTransparent = true;
  FWordWrap = false;
  SetBounds(0, 0, 65, 17);
}

void TAlLabel::SetAlignment(StdCtrls::TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

// Measuring, printing and painting all take their flags from here, so a measured size fits the
// text as drawn. DT_NOPREFIX prints an ampersand as it is. Left alignment needs no flag.
uint32_t TAlLabel::TextFormat(const std::string& Text) const noexcept {
  // Tab stops cost a font metrics query for every text; only a text with tabs needs them.
  uint32_t F = DT_NOPREFIX | (Text.find('\t') != std::string::npos ? DT_EXPANDTABS : 0);
  if (FAlignment == StdCtrls::taRightJustify) F |= DT_RIGHT;
  if (FAlignment == StdCtrls::taCenter) F |= DT_CENTER;
  if (FWordWrap) F |= DT_WORDBREAK;
  return F;
}

// Shrinks or grows the rectangle to the text that will be printed, measured at printer resolution.
// PrintBandNC calls this before it moves the rectangle to its place on the page.
void TAlLabel::AdjustPrintRect(TRect& R) {
  if (!FAutoSize) return;
  TCanvas* C = MeasureCanvas();
  C->Font()->Assign(Font());
  std::string Text = GetValue();
  // A blank stands in for an empty text, so that the label keeps the height of a line.
  if (Text.empty()) Text = " ";
  // The measurement starts from the width of the label, which is where word wrap breaks the lines.
  TRect M = Rect(0, 0, R.Width(), R.Height());
  C->DrawText(Text, M, TextFormat(Text) | DT_CALCRECT);
  // The right edge is the fixed one for right-justified text: from 100 to 200 with a text 60 wide,
  // the result is 140 to 200. Otherwise the left edge stays and the result is 100 to 160.
  if (FAlignment == StdCtrls::taRightJustify)
    R.Left = R.Right - M.Width();
  else
    R.Right = R.Left + M.Width();
  R.Bottom = R.Top + M.Height();
}

void TAlLabel::PrintOut(const TRect& R, const std::string& Text) {
  TCanvas* C = AlPrinter()->GetCanvas();
  C->Font()->Assign(Font());
  if (!FTransparent) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(R);
  }
  // The text must not paint over what lies behind it; the ground was filled above if the label has
  // one. Afterwards the brush is solid again for the next control.
  C->Brush()->SetStyle(bsClear);
  // A copy, because DrawText takes a rectangle it may change and R is constant.
  TRect T = R;
  C->DrawText(Text, T, TextFormat(Text));
  C->Brush()->SetStyle(bsSolid);
}

void TAlLabel::Paint(TCanvas& ACanvas) {
  TAlControl::Paint(ACanvas);
  ACanvas.Brush()->SetStyle(bsClear);
  TRect T = Rect(0, 0, Width(), Height());
  // A data field without a caption shows its name, so that the designer sees what it is.
  std::string Shown = Caption();
  if (Shown.empty() && System::Is<TAlField>(this)) Shown = Name();
  ACanvas.DrawText(Shown, T, TextFormat(Shown));
  ACanvas.Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------------------------------
// TAlField

TAlField::TAlField(Classes::TComponent* AOwner) : TAlLabel(AOwner) {}

TAlField* TAlField::BaseField() const {
  // Only a field whose name ends in an underscore has a base: "Price_" repeats the field "Price"
  // of the same owner. The result is null when there is no such component or it is not a TAlField.
  if (Name().empty() || Name().back() != '_' || !Owner()) return nullptr;
  Classes::TComponent* C = Owner()->FindComponent(BasicName());
  auto* F = dynamic_cast<TAlField*>(C);
  return F != this ? F : nullptr;
}

// The field's own values come first, then the two modes, then the base field. Reading does not
// move to the next record; only Skip does that.
std::string TAlField::GetValue() {
  const int N = static_cast<int>(FValues.size());
  if (N > 0) {
    // With the values a and b, index 0 gives a, 1 gives b, and 2, past the end, gives
    // MissingValue. A single value holds for every record.
    if (FIndex < N) return FValues[static_cast<size_t>(FIndex)];
    return N == 1 ? FValues[0] : MissingValue;
  }
  if (CaptionMode) return Caption();
  if (DebugMode) return "[" + SysUtils::UpperCase(Name()) + "]";
  if (!Name().empty() && Name().back() == '_') {
    TAlField* Base = BaseField();
    return Base ? Base->GetValue() : MissingValue;
  }
  return MissingValue;
}

// Looks one record ahead without moving, which CheckChanged needs to see the end of a group. With
// the values a and b it gives b at index 0 and MissingValue at index 1.
std::string TAlField::GetNextValue() {
  const int N = static_cast<int>(FValues.size());
  if (N > 0) {
    if (FIndex + 1 < N) return FValues[static_cast<size_t>(FIndex + 1)];
    return N == 1 ? FValues[0] : MissingValue;
  }
  if (TAlField* Base = BaseField()) return Base->GetNextValue();
  return Caption();
}

// Moves on and tells whether a record is there. Three values give true, true, false, so the band
// prints three times. A field with fewer than two values never moves and never makes a band
// repeat.
bool TAlField::Skip() {
  const int N = static_cast<int>(FValues.size());
  if (N < 2) return false;
  // The index stops at N, one past the last value, however often Skip is called for a short field
  // in a longer band.
  if (FIndex < N) ++FIndex;
  return FIndex < N;
}

// Gives the answer that the next Skip will give, but leaves the index alone.
bool TAlField::HasNextRecord() const noexcept {
  const int N = static_cast<int>(FValues.size());
  return N >= 2 && FIndex + 1 < N;
}

// Only goes back to the first record; the values stay for another run, while ClearData drops them
// too.
void TAlField::ResetData() { FIndex = 0; }

void TAlField::ClearData() {
  FValues.clear();
  FIndex = 0;
}

// ---------------------------------------------------------------------------------------
// TAlSysField

TAlSysField::TAlSysField(Classes::TComponent* AOwner) : TAlLabel(AOwner) {
  FAutoSize = true;
  FTransparent = true;
  SetColor(clWhite);
  SetCaption(DesignCaption());
}

// A placeholder that shows the form of the value in the designer. GetValue supplies the real text,
// so this caption is not what a run prints.
std::string TAlSysField::DesignCaption() const {
  switch (FDataType) {
    case alr_Time:
      return "#hh:mm:ss#";
    case alr_Date:
      return "#tt.mm.jjjj#";
    case alr_DateTime:
      return "#tt.mm.jjjj hh:mm:ss#";
    case alr_PageNum:
      return "#Page#";
    case alr_Counter:
      return "#Counter#";
    case alr_Count:
      return "#Count#";
    case alr_FormName:
      return "#" + (Owner() ? Owner()->Name() : std::string()) + "#";
  }
  return "";
}

// Sets the caption even for an unchanged type, so any other caption is replaced.
void TAlSysField::SetDataType(TAlSysDataType Value) {
  FDataType = Value;
  SetCaption(DesignCaption());
}

void TAlSysField::Loaded() {
  inherited::Loaded();
  // Replaces a caption read from the form file by the one for the data type that was loaded.
  SetCaption(DesignCaption());
}

std::string TAlSysField::GetValue() {
  switch (FDataType) {
    case alr_Time:
      return DateTime::TimeToStr(DateTime::Now());
    case alr_Date:
      return DateTime::DateToStr(DateTime::Now());
    case alr_DateTime:
      return DateTime::DateTimeToStr(DateTime::Now());
    case alr_PageNum:
      return SysUtils::IntToStr(AlPrinter()->GetPageNumber());
    case alr_Counter:
      // The counter starts at 0 and Skip raises it after a record, so the first record shows 1.
      return SysUtils::IntToStr(FCounter + 1);
    case alr_Count:
      return "E";
    case alr_FormName:
      return Owner() ? Owner()->Name() : std::string();
  }
  return "";
}

// Counts the record just printed. It returns false because a counter alone must not keep a band
// repeating; only data may do that.
bool TAlSysField::Skip() {
  ++FCounter;
  return false;
}

// ---------------------------------------------------------------------------------------
// TAlShape

TAlShape::TAlShape(Classes::TComponent* AOwner)
    : TAlControl(AOwner), FBrush(TBrush::Create()), FPen(TPen::Create()) {
  FTransparent = true;
  FAutoSize = false;
  SetBounds(0, 0, 65, 65);
  // A change made directly on the brush or pen also has to reach the shape, so that it repaints.
  FBrush->OnChange = System::MakeEvent<&TAlShape::StyleChanged>(this);
  FPen->OnChange = System::MakeEvent<&TAlShape::StyleChanged>(this);
}

void TAlShape::BeforeDestruction() {
  // The handlers point to this shape, so they are taken off before it is torn down.
  FBrush->OnChange = {};
  FPen->OnChange = {};
  inherited::BeforeDestruction();
}

// Copies the settings into the shape's own brush; the caller keeps Value, and the OnChange handler
// stays attached.
void TAlShape::SetBrush(TBrush* Value) { FBrush->Assign(Value); }
void TAlShape::SetPen(TPen* Value) { FPen->Assign(Value); }

void TAlShape::SetShape(TShapeType Value) {
  if (Value == FShape) return;
  FShape = Value;
  Invalidate();
}

// Serves both the designer and the printer, so R may be in screen or printer pixels.
void TAlShape::DrawShape(TCanvas& ACanvas, const TRect& R) const {
  ACanvas.Pen()->Assign(FPen.get());
  if (ACanvas.Pen()->Width() < 1) ACanvas.Pen()->SetWidth(1);
  ACanvas.Brush()->Assign(FBrush.get());
  int32_t X = R.Left;
  int32_t Y = R.Top;
  int32_t W = R.Width();
  int32_t H = R.Height();
  const int32_t M = std::min(W, H);
  // These shapes use the largest square that fits, centred in R. For 100 by 60 the side is 60, X
  // moves by 20 and Y by 0.
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    X += (W - M) / 2;
    Y += (H - M) / 2;
    W = M;
    H = M;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare:
      // A rectangle one pixel thick or less is drawn as a line: 65 by 1 gives a horizontal one, 1
      // by 65 a vertical one.
      if (W > 1 && H > 1) {
        ACanvas.Rectangle(X, Y, X + W, Y + H);
      } else {
        ACanvas.MoveTo(X, Y);
        if (W > 1)
          ACanvas.LineTo(X + W, Y);
        else
          ACanvas.LineTo(X, Y + H);
      }
      break;
    case stRoundRect:
    case stRoundSquare:
      ACanvas.RoundRect(X, Y, X + W, Y + H, M / 4, M / 4);
      break;
    case stEllipse:
    case stCircle:
      ACanvas.Ellipse(X, Y, X + W, Y + H);
      break;
  }
}

void TAlShape::PrintOut(const TRect& R, const std::string& Text) {
  (void)Text;
  DrawShape(*AlPrinter()->GetCanvas(), R);
}

void TAlShape::Paint(TCanvas& ACanvas) { DrawShape(ACanvas, Rect(0, 0, Width(), Height())); }

// ---------------------------------------------------------------------------------------
// tAlImage

tAlImage::tAlImage(Classes::TComponent* AOwner) : TAlControl(AOwner), FPicture(TPicture::Create()) {
  SetBounds(0, 0, 100, 100);
  FPicture->OnChange = System::MakeEvent<&tAlImage::PictureChanged>(this);
}

void tAlImage::BeforeDestruction() {
  // The picture must not call back into the control while it is being destroyed.
  FPicture->OnChange = {};
  inherited::BeforeDestruction();
}

void tAlImage::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

void tAlImage::SetCenter(bool Value) {
  if (Value == FCenter) return;
  FCenter = Value;
  Invalidate();
}

void tAlImage::SetStretch(bool Value) {
  if (Value == FStretch) return;
  FStretch = Value;
  Invalidate();
}

// Goes through PictureChanged even when the value is the same, so the size is fitted to the
// picture again each time.
void tAlImage::SetAutosize(bool Value) {
  FAutoSize = Value;
  PictureChanged(nullptr);
}

void tAlImage::PictureChanged(System::TObject*) {
  // A picture without a size would shrink the control to nothing, so the bounds stay as they are
  // until one is loaded.
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  Invalidate();
}

void tAlImage::DrawImage(TCanvas& ACanvas, const TRect& R) const {
  TGraphic* G = FPicture->Graphic();
  // An empty picture is shown as a dash-dotted frame, on the screen and in the output alike, as
  // both come through here.
  if (!G || G->Empty()) {
    ACanvas.Pen()->SetColor(clBlack);
    ACanvas.Pen()->SetStyle(psDashDot);
    ACanvas.Pen()->SetWidth(1);
    ACanvas.Brush()->SetStyle(bsClear);
    ACanvas.Rectangle(R);
    ACanvas.Pen()->SetStyle(psSolid);
    ACanvas.Brush()->SetStyle(bsSolid);
    return;
  }
  if (FStretch) {
    ACanvas.StretchDraw(R, G);
    return;
  }
  // The picture is first drawn at its own size into a bitmap as large as the control, which cuts
  // off what sticks out. Stretching that bitmap to R then scales it to the printer. At least 1 by
  // 1 is needed for a valid bitmap.
  System::TOwned<TBitmap> B(TBitmap::Create(std::max(Width(), 1), std::max(Height(), 1)));
  int32_t X = 0;
  int32_t Y = 0;
  if (FCenter) {
    // A picture 60 wide in a control of 100 starts at 20. One 140 wide starts at -20, so the same
    // amount is cut off on both sides.
    X = (Width() - G->Width()) / 2;
    Y = (Height() - G->Height()) / 2;
  }
  B->Canvas()->Draw(X, Y, G);
  ACanvas.StretchDraw(R, B.get());
}

void tAlImage::PrintOut(const TRect& R, const std::string& Text) {
  (void)Text;
  DrawImage(*AlPrinter()->GetCanvas(), R);
}

void tAlImage::Paint(TCanvas& ACanvas) { DrawImage(ACanvas, Rect(0, 0, Width(), Height())); }

// ---------------------------------------------------------------------------------------
// TAlDetailLink

void TAlDetailLink::BeforeDestruction() {
  // The band is cleared only if it still points here, since another link may have taken it over.
  if (FGroupBand && FGroupBand->FDetailLink == this) FGroupBand->FDetailLink = nullptr;
  FGroupBand = nullptr;
  inherited::BeforeDestruction();
}

// Asks to be told when the component is freed, so that Notification can drop the pointer to it.
void TAlDetailLink::Watch(Classes::TComponent* AComponent) {
  if (AComponent) AComponent->FreeNotification(this);
}

void TAlDetailLink::SetGroupHeader(TAlBand* Value) {
  FGroupHeader = Value;
  Watch(Value);
}

void TAlDetailLink::SetGroupFooter(TAlBand* Value) {
  FGroupFooter = Value;
  Watch(Value);
}

// Keeps band and link paired one to one. The old band loses this link first, then a link that held
// the new band loses it, and only then are the two joined. Null just ends the pairing.
void TAlDetailLink::SetGroupBand(TAlBand* Value) {
  if (FGroupBand && FGroupBand->FDetailLink == this) FGroupBand->FDetailLink = nullptr;
  FGroupBand = Value;
  if (!Value) return;
  if (Value->FDetailLink && Value->FDetailLink != this) Value->FDetailLink->FGroupBand = nullptr;
  Value->FDetailLink = this;
  Watch(Value);
}

void TAlDetailLink::SetDataSource(TAlField* Value) {
  FDataSource = Value;
  Watch(Value);
}

void TAlDetailLink::Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != Classes::opRemove) return;
  // No else here, because one component may fill several of these roles and each pointer to it has
  // to go.
  if (AComponent == FGroupHeader) FGroupHeader = nullptr;
  if (AComponent == FGroupFooter) FGroupFooter = nullptr;
  if (AComponent == FGroupBand) FGroupBand = nullptr;
  if (AComponent == FDataSource) FDataSource = nullptr;
}

// cmCurrent compares the current record with the stored value and then stores it; cmLookAhead only
// compares the next record. For the values A, A, B the header comes before the first A, the
// look-ahead reports a change at the second A, which brings the footer, and the header comes again
// before B.
bool TAlDetailLink::CheckChanged(TCheckMode Mode) {
  if (!FDataSource) return false;
  if (Mode == cmLookAhead) return !FValue.empty() && FDataSource->GetNextValue() != FValue;
  const std::string Current = FDataSource->GetValue();
  // An empty FValue means that no group has begun yet, so the first record counts as a change.
  const bool Changed = FValue.empty() || Current != FValue;
  FValue = Current;
  return Changed;
}

// ---------------------------------------------------------------------------------------
// TAlReport: settings and data

TAlReport::~TAlReport() = default;

void TAlReport::SetDebugMode(bool B) noexcept { DebugMode = B; }
bool TAlReport::GetDebugMode() noexcept { return DebugMode; }
void TAlReport::SetCaptionMode(bool B) noexcept { CaptionMode = B; }
bool TAlReport::GetCaptionMode() noexcept { return CaptionMode; }

Forms::TForm* TAlReport::ReportForm() const noexcept { return dynamic_cast<Forms::TForm*>(Owner()); }

// Collects the fields of the whole form in component order, whichever band they are on. Without an
// owner the list is empty.
std::vector<TAlField*> TAlReport::DataFields() const {
  std::vector<TAlField*> Fields;
  if (!Owner()) return Fields;
  for (int I = 0; I < Owner()->ComponentCount(); ++I)
    if (auto* F = dynamic_cast<TAlField*>(Owner()->Components(I))) Fields.push_back(F);
  return Fields;
}

void TAlReport::AddNamedValue(const std::string& FieldName, const std::string& Value) {
  for (TAlField* F : DataFields()) {
    // Upper and lower case make no difference. Only the first field of that name gets the value,
    // and a name that is not found is ignored.
    if (SysUtils::SameText(F->Name(), FieldName)) {
      F->AddValue(Value);
      return;
    }
  }
}

void TAlReport::ResetData() {
  for (TAlField* F : DataFields()) F->ResetData();
}

void TAlReport::ClearData() {
  for (TAlField* F : DataFields()) F->ClearData();
}

void TAlReport::RepaintBands() {
  if (!Owner()) return;
  for (int I = 0; I < Owner()->ComponentCount(); ++I)
    if (auto* B = dynamic_cast<TAlBand*>(Owner()->Components(I))) B->Invalidate();
}

void TAlReport::SetOrientation(TPrinterOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  // Passed on at once to the shared printer object. Each run sets it again, since another report
  // may have changed it in between.
  AlPrinter()->SetOrientation(Value);
  RepaintBands();
}

void TAlReport::SetPaperSize(tPapersize Value) {
  if (Value == FPaperSize) return;
  FPaperSize = Value;
  AlPrinter()->SetPaperSize(Value);
  RepaintBands();
}

void TAlReport::SetLeftMarginMM(int32_t Value) {
  // A value outside the range is ignored and the old margin stays: with paper 210 mm wide, 209 is
  // taken and 210 is not. The limit follows the paper size set at the time of the call.
  if (Value >= 0 && Value < DrawMeta::PaperMM(FPaperSize).Width) FLeftMarginMM = Value;
}

void TAlReport::SetRightMarginMM(int32_t Value) {
  if (Value >= 0 && Value < DrawMeta::PaperMM(FPaperSize).Width) FRightMarginMM = Value;
}

// ---------------------------------------------------------------------------------------
// TAlReport: runs

void TAlReport::Print() {
  DrawMeta::TAlPrinter* P = AlPrinter();
  P->SetPreview(false);
  // Preview is the normal state of the shared printer object, so it is restored even if the run
  // fails, and the measurements are taken again with it.
  System::TScopeExit BackToPreview([P] {
    P->SetPreview(true);
    P->CalcMeasurements();
  });
  P->SetOrientation(FOrientation);
  P->SetPaperSize(FPaperSize);
  P->SetTitle(FReportTitle);
  P->BeginDoc();
  try {
    // Has to come before DoTheJob, which works out the page bottom and all sizes from the
    // printer's measurements.
    P->CalcMeasurements();
    ResetData();
    DoTheJob();
  } catch (...) {
    // Drops the unfinished document instead of ending it; the error then goes on to the caller.
    Printers::Printer()->Abort();
    throw;
  }
  P->EndDoc();
}

void TAlReport::MakePreviewPages(TPages* Pages) {
  DrawMeta::TAlPrinter* P = AlPrinter();
  P->SetPreview(true);
  P->SetOrientation(FOrientation);
  P->SetPaperSize(FPaperSize);
  P->SetTitle(FReportTitle);
  P->SetPages(Pages);
  // Runs on success and on failure. The document is ended while the caller's list is still set,
  // and only then does the printer object let go of it.
  System::TScopeExit OwnList([P] {
    P->EndDoc();
    P->SetPages(nullptr);
  });
  P->BeginDoc();
  ResetData();
  DoTheJob();
}

// Turns screen pixels into printer pixels: 10 pixels of a 96 dpi screen at 600 dpi are 62.5, plus
// 0.5 gives 63.
int32_t TAlReport::RealHeight(int32_t Pixels) const {
  return static_cast<int32_t>(
      SysUtils::Round(static_cast<long double>(Pixels) * AlPrinter()->YPixelsPerInch() / ScreenPPI() + 0.5L));
}

// The same for widths. It uses the horizontal resolution, which may differ from the vertical one.
int32_t TAlReport::RealWidth(int32_t Pixels) const {
  return static_cast<int32_t>(
      SysUtils::Round(static_cast<long double>(Pixels) * AlPrinter()->XPixelsPerInch() / ScreenPPI() + 0.5L));
}

// At 600 dpi 20 mm are 472.4 pixels, plus 0.5 and rounded 473; with an XOffset of 100 that leaves
// 373.
int32_t TAlReport::LeftMargPix() const {
  return static_cast<int32_t>(
             SysUtils::Round(static_cast<long double>(FLeftMarginMM) * AlPrinter()->XPixelsPerInch() / 25.4L + 0.5L)) -
         AlPrinter()->XOffset();
}

int32_t TAlReport::RightMargPix() const {
  return static_cast<int32_t>(
      SysUtils::Round(static_cast<long double>(FRightMarginMM) * AlPrinter()->XPixelsPerInch() / 25.4L + 0.5L));
}

// Outside a run the lists are null, which is why the methods that print headers and footers test
// for it.
void TAlReport::ReleaseLists() noexcept {
  FTitleList.reset();
  FPageHeaderList.reset();
  FDetailHeaderList.reset();
  FDetailList.reset();
  FDetailFooterList.reset();
  FPageFooterList.reset();
  FReportFooterList.reset();
}

void TAlReport::DoTheJob() {
  // Set up before the lists are made, so they are released however the run ends.
  System::TScopeExit Release([this] { ReleaseLists(); });
  FTitleList.reset(TBandList::Create());
  FPageHeaderList.reset(TBandList::Create());
  FDetailHeaderList.reset(TBandList::Create());
  FDetailList.reset(TBandList::Create());
  FDetailFooterList.reset(TBandList::Create());
  FPageFooterList.reset(TBandList::Create());
  FReportFooterList.reset(TBandList::Create());

  // 1. The bands in order of their top; equal tops keep their component order.
  std::vector<TAlBand*> Bands;
  if (Classes::TComponent* Form = Owner()) {
    for (int I = 0; I < Form->ComponentCount(); ++I) {
      Classes::TComponent* C = Form->Components(I);
      // The class must be exactly TAlBand; a component of a derived class is not collected.
      if (C->ClassType() == TAlBand::StaticClass()) {
        auto* B = static_cast<TAlBand*>(C);
        // Inserts before the first band that lies lower. Tops of 40, 0 and 40 therefore end up as
        // second, first and third component.
        auto At = std::find_if(Bands.begin(), Bands.end(), [B](TAlBand* X) { return X->Top() > B->Top(); });
        Bands.insert(At, B);
      } else if (auto* L = dynamic_cast<TAlDetailLink*>(C)) {
        // Every run starts without a group value.
        L->ResetGroup();
      }
    }
  }

  // 2. Into the lists, numbering the detail groups.
  int Previous = -1;
  // Carries the number of the current detail group. A header at position 3 gets tag 3, and the
  // detail band right after it and the footer right after that get 3 as well, which is how the
  // three find each other.
  int32_t Group = 0;
  for (size_t I = 0; I < Bands.size(); ++I) {
    TAlBand* B = Bands[I];
    // Counted from 1, because the tag 0 means that a band belongs to no group.
    const auto Pos = static_cast<int32_t>(I + 1);
    // Every run starts with the first printing of a band unfilled.
    B->SetAltToggle(false);
    switch (B->BandType()) {
      case alr_Title:
        FTitleList->Add(B);
        break;
      case alr_PageHeader:
        FPageHeaderList->Add(B);
        break;
      case alr_DetailHeader:
        FDetailHeaderList->Add(B);
        B->SetTag(Pos);
        Group = Pos;
        break;
      case alr_Detail:
        FDetailList->Add(B);
        if (Previous == alr_DetailHeader)
          B->SetTag(Group);
        else
          Group = Pos;
        break;
      case alr_DetailFooter:
        FDetailFooterList->Add(B);
        if (Previous == alr_Detail) B->SetTag(Group);
        break;
      case alr_PageFooter:
        FPageFooterList->Add(B);
        break;
      case alr_ReportFooter:
        FReportFooterList->Add(B);
        break;
      case alr_NewPage:
        // Kept among the detail bands, so that the page break happens at its place between them.
        FDetailList->Add(B);
        break;
      case alr_GroupHeader:
      case alr_GroupFooter:
        // These go into no list; PrintBand prints them through the detail link.
        break;
    }
    Previous = B->BandType();
  }

  // 3. The page bottom leaves room for the page footers.
  FPageBottom = AlPrinter()->GetPageHeight();
  // A page 7000 high with footers of 250 and 125 leaves 6625 for the other bands.
  for (TAlBand* B : *FPageFooterList) FPageBottom -= RealHeight(B->Height());
  FY = 99999;
  FFirstPage = true;
  // No page is open yet, so the first FinishPage must not print any footers.
  FFootersDrawn = true;

  // 4.-7.
  for (TAlBand* B : *FTitleList) PrintBand(B);
  for (TAlBand* B : *FDetailList) {
    // Header and footer frame the whole run of records: PrintBand returns only when all records of
    // B are printed.
    PrintDtlHeader(B->Tag());
    PrintBand(B);
    PrintDtlFooter(B->Tag());
  }
  for (TAlBand* B : *FReportFooterList) PrintBand(B);
  // Puts the page footers on the last page, as no further band will cause it.
  FinishPage();
}

// True as soon as one data field of the band has another record. Nothing is moved on, unlike in
// SkipBand.
bool TAlReport::HasNextRecord(const TAlBand* Band) {
  for (int I = 0; I < Band->ControlCount(); ++I)
    if (auto* F = dynamic_cast<TAlField*>(Band->Controls(I)); F && F->HasNextRecord()) return true;
  return false;
}

void TAlReport::PrintBand(TAlBand* Band) {
  if (Band->BandType() == alr_NewPage) {
    // Only fills up the page. The next band then does not fit and opens the new one, so a break at
    // the very end leaves no empty page.
    FinishPage();
    return;
  }
  const bool Detail = Band->BandType() == alr_Detail;
  for (;;) {
    TAlDetailLink* Link = Band->DetailLink();
    // A band that ends exactly at the bottom still fits: with a bottom of 6625 and a height of 250
    // it may start at 6375, but not at 6376. The test is made once per record, so a band higher
    // than the page is printed on a fresh page all the same.
    if (FPageBottom < RealHeight(Band->Height()) + FY) {
      FinishPage();
      NewPage();
      // A detail band that goes on to a new page repeats its detail header and its group header
      // there.
      if (Detail) {
        PrintDtlHeader(Band->Tag());
        if (Link) {
          // Stores the value of the current record, so that the check below finds no change and
          // does not print the group header a second time.
          Link->CheckChanged(cmCurrent);
          if (Link->GroupHeader()) PrintBand(Link->GroupHeader());
        }
      }
    }
    if (Link && Link->CheckChanged(cmCurrent) && Link->GroupHeader()) PrintBand(Link->GroupHeader());
    PrintBandNC(Band);
    // A group ends where the next record has another group value, and at the last record.
    if (Link && (Link->CheckChanged(cmLookAhead) || !HasNextRecord(Band)) && Link->GroupFooter())
      PrintBand(Link->GroupFooter());
    // Moves on only after the look-ahead above, which compares the record just printed with the
    // next one. Bands of other types stop before SkipBand, so their fields stay on the same
    // record.
    if (!Detail || !SkipBand(Band)) break;
  }
}

// Prints one band at FY without asking whether it fits. Page headers and footers need this,
// because PrintBand could start a new page in the middle of them.
void TAlReport::PrintBandNC(TAlBand* Band) {
  TRect BR;
  BR.Left = RealWidth(Band->Left()) + LeftMargPix();
  BR.Top = FY;
  BR.Right = RealWidth(Band->Width()) - RightMargPix();
  // The last line that belongs to the band: at 1000 with a height of 250 it is 1249, and the next
  // band starts at 1250.
  BR.Bottom = FY + RealHeight(Band->Height()) - 1;
  // The page exists once a band prints on it, even a band that draws nothing.
  TCanvas* Canvas = AlPrinter()->GetCanvas();
  if (Band->AltColor()) {
    // Every second printing is filled with the band's colour, beginning with the second one, since
    // a run starts with the toggle off.
    if (Band->AltToggle()) {
      TCanvas* C = Canvas;
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(Band->Color());
      C->FillRect(BR);
    }
    Band->SetAltToggle(!Band->AltToggle());
  }
  // Called before the band's controls are drawn, and below again before each control.
  OnPrintItem(this, Band, BR);
  for (int I = 0; I < Band->ControlCount(); ++I) {
    auto* C = dynamic_cast<TAlControl*>(Band->Controls(I));
    if (!C) continue;
    // Both edges are converted from their own position instead of adding a converted width. Two
    // controls that touch at pixel 50 thus still touch after rounding.
    TRect CR = Rect(RealWidth(C->Left()), RealHeight(C->Top()), RealWidth(C->Left() + C->Width()),
                    RealHeight(C->Top() + C->Height()));
    // Has to follow the conversion and precede the clipping, which works with the final size of
    // the text.
    if (auto* L = dynamic_cast<TAlLabel*>(C)) L->AdjustPrintRect(CR);
    OffsetRect(CR, BR.Left, BR.Top);
    switch (Band->ClipMode()) {
      case cm_Clip: {
        const TRect I2 = IntersectRect(CR, BR);
        // Leaves only the switch: a control wholly outside the band is passed over, and the loop
        // goes on with the next.
        if (I2.IsEmpty()) break;
        OnPrintItem(this, C, I2);
        C->Print(I2);
        break;
      }
      case cm_Expand:
        // The band grows with its controls, so what follows moves down. If the band ends at 1249
        // and a control at 1300, the next band starts at 1301.
        BR = UnionRect(BR, CR);
        OnPrintItem(this, C, CR);
        C->Print(CR);
        break;
      case cm_Overwrite:
        OnPrintItem(this, C, CR);
        C->Print(CR);
        break;
    }
  }
  // Uses the bottom after any growth. Only cm_Expand moves it; controls printed beyond the band
  // with cm_Overwrite do not push the next band down.
  FY = BR.Bottom + 1;
}

// Goes through all controls without stopping at the first true, so that every field moves to the
// same record. Fields with three and two values print the band three times, the shorter one
// showing MissingValue the third time.
bool TAlReport::SkipBand(TAlBand* Band) {
  bool More = false;
  for (int I = 0; I < Band->ControlCount(); ++I)
    if (auto* C = dynamic_cast<TAlControl*>(Band->Controls(I)); C && C->Skip()) More = true;
  return More;
}

void TAlReport::PrintDtlHeader(int32_t Tag) {
  // Tag 0 stands for a detail band without a group, which has no header to print.
  if (Tag == 0 || !FDetailHeaderList) return;
  for (TAlBand* B : *FDetailHeaderList)
    if (B->Tag() == Tag) PrintBand(B);
}

void TAlReport::PrintDtlFooter(int32_t Tag) {
  if (Tag == 0 || !FDetailFooterList) return;
  for (TAlBand* B : *FDetailFooterList)
    if (B->Tag() == Tag) PrintBand(B);
}

void TAlReport::NewPage() {
  // The first page of a document opens by itself when its canvas is first used, so only later
  // pages need the call.
  if (!FFirstPage) AlPrinter()->NewPage();
  FFirstPage = false;
  // Set before the page headers, which print from the top and move FY down for the band that
  // follows.
  FY = 0;
  FFootersDrawn = false;
  if (FPageHeaderList)
    for (TAlBand* B : *FPageHeaderList) PrintBandNC(B);
}

void TAlReport::FinishPage() {
  // Done even when the footers are already there, so that the next band does not fit and starts a
  // new page. It is also where the footers begin, in the room DoTheJob kept free.
  FY = FPageBottom;
  if (FFootersDrawn) return;
  // One set of footers per page; several calls in a row, as with two page breaks together, print
  // them once. NewPage clears the flag.
  FFootersDrawn = true;
  if (FPageFooterList)
    for (TAlBand* B : *FPageFooterList) PrintBandNC(B);
}

// ---------------------------------------------------------------------------------------

void Register() {
  // Puts the report classes on the same palette page as the preview control.
  Classes::RegisterComponents("AlRep",
                              {TAlReport::StaticClass(), TAlBand::StaticClass(), TAlField::StaticClass(),
                               TAlLabel::StaticClass(), TAlSysField::StaticClass(), TAlShape::StaticClass(),
                               tAlImage::StaticClass(), TAlDetailLink::StaticClass()});
}

}  // namespace vexa::AlRep
