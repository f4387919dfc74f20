// Graphics: colours, fonts, pens, brushes, the canvas, bitmaps, metafiles and pictures.
//
// A canvas draws with cairo on an image surface (bitmaps), a recording surface
// (metafiles) or a PDF surface (the printer). Coordinates are whole device pixels as on
// the desktop platform; a canvas knows its PixelsPerInch (96 for the screen and bitmaps,
// the printer's resolution for the printer), which turns font point sizes into pixels.
// Text is laid out by pango with hint metrics and glyph-position rounding off, so a text
// measures the same on every surface and at every scale; measured sizes are rounded up to
// whole pixels. Text that is not valid UTF-8 is read as Windows-1252. Each thread keeps
// the layouts of the texts it drew or measured last (by font, resolution, text and the
// formats and sizes that shape them; a few hundred), so repainting the same texts shapes
// each once; canvases may draw on any thread, each canvas on one thread at a time.
//
// Shapes follow the desktop platform: right and bottom edges are exclusive, so
// Rectangle(0, 0, 10, 10) covers pixels 0..9. The outline of Rectangle, RoundRect and
// Ellipse lies inside the bounds for every pen width; lines and polylines are centred on
// the pixel centres (odd widths) or pixel edges (even widths), so whole-pixel lines look
// crisp. TextOut, TextRect and DrawText fill behind the text with the brush unless its
// style is bsClear.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vexa::Graphics {

// A graphic file that cannot be read, or a graphic that cannot be made.
VX_EXCEPTION(EInvalidGraphic, System::Exception);

// The UTF-8 form of a text of the system: valid UTF-8 stays as it is, any other text is
// read as Windows-1252.
std::string TextToUtf8(std::string_view S);

// ---------------------------------------------------------------------------------------
// Colours: $00BBGGRR; system colours are $80000000 + the index of the system colour.

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor SystemColor(int AIndex) { return static_cast<TColor>(0x80000000u | unsigned(AIndex)); }
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);

// The RGB value of a colour; system colours map to a fixed, documented palette.
TColor ColorToRGB(TColor AColor) noexcept;
// Colour names ("clRed") and back; unknown names raise EConvertError.
std::string ColorToString(TColor AColor);
TColor StringToColor(std::string_view AName);

// ---------------------------------------------------------------------------------------
// Geometry

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const noexcept { return Right - Left; }
  int32_t Height() const noexcept { return Bottom - Top; }
  bool Contains(TPoint P) const noexcept { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  bool IsEmpty() const noexcept { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int32_t X, int32_t Y) { return TPoint{X, Y}; }
inline TRect Rect(int32_t L, int32_t T, int32_t R, int32_t B) { return TRect{L, T, R, B}; }
inline TRect Bounds(int32_t L, int32_t T, int32_t W, int32_t H) { return TRect{L, T, L + W, T + H}; }
TRect IntersectRect(const TRect& A, const TRect& B) noexcept;
TRect UnionRect(const TRect& A, const TRect& B) noexcept;
void InflateRect(TRect& R, int32_t DX, int32_t DY) noexcept;
void OffsetRect(TRect& R, int32_t DX, int32_t DY) noexcept;

// ---------------------------------------------------------------------------------------
// Fonts, pens, brushes

VX_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = System::TSet<TFontStyle>;
VX_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
VX_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
VX_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
        pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
VX_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross)

// The base of fonts, pens and brushes: OnChange fires after every change.
class TGraphicsObject : public Classes::TPersistent {
  VX_CLASS(TGraphicsObject, Classes::TPersistent);

 public:
  System::TNotifyEvent OnChange;

 protected:
  TGraphicsObject() = default;
  void Changed() { OnChange(this); }
};

// The default font of controls and canvases.
constexpr const char* DefaultFontName = "DejaVu Sans";
constexpr int DefaultFontSize = 8;

class TFont : public TGraphicsObject {
  VX_CLASS(TFont, TGraphicsObject);

 public:
  TFont() = default;
  void Assign(Classes::TPersistent* Source) override;

  const std::string& Name() const noexcept { return FName; }
  void SetName(const std::string& Value);
  // Point size; Height is the negative character height in pixels at PixelsPerInch.
  int32_t Size() const noexcept { return FSize; }
  void SetSize(int32_t Value);
  int32_t Height() const noexcept;
  void SetHeight(int32_t Value);
  TFontStyles Style() const noexcept { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  TFontPitch Pitch() const noexcept { return FPitch; }
  void SetPitch(TFontPitch Value);
  int32_t PixelsPerInch() const noexcept { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t Value);

  static void DeclareProps(TypInfo::TPropDecl<TFont>& p) {
    p.Prop<&TFont::Color, &TFont::SetColor>("Color");
    p.Prop<&TFont::Height, &TFont::SetHeight>("Height");
    p.Prop<&TFont::Name, &TFont::SetName>("Name");
    p.Prop<&TFont::Pitch, &TFont::SetPitch>("Pitch");
    p.Prop<&TFont::Size, &TFont::SetSize>("Size");
    p.Prop<&TFont::Style, &TFont::SetStyle>("Style");
  }

 private:
  std::string FName = DefaultFontName;
  int32_t FSize = DefaultFontSize;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontPitch FPitch = fpDefault;
  int32_t FPixelsPerInch = 96;
};

class TPen : public TGraphicsObject {
  VX_CLASS(TPen, TGraphicsObject);

 public:
  TPen() = default;
  void Assign(Classes::TPersistent* Source) override;
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  int32_t Width() const noexcept { return FWidth; }
  void SetWidth(int32_t Value);
  TPenStyle Style() const noexcept { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const noexcept { return FMode; }
  void SetMode(TPenMode Value);

  static void DeclareProps(TypInfo::TPropDecl<TPen>& p) {
    p.Prop<&TPen::Color, &TPen::SetColor>("Color");
    p.Prop<&TPen::Mode, &TPen::SetMode>("Mode");
    p.Prop<&TPen::Style, &TPen::SetStyle>("Style");
    p.Prop<&TPen::Width, &TPen::SetWidth>("Width");
  }

 private:
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

// Giving a clear brush a colour makes it solid, as on the desktop platform.
class TBrush : public TGraphicsObject {
  VX_CLASS(TBrush, TGraphicsObject);

 public:
  TBrush() = default;
  void Assign(Classes::TPersistent* Source) override;
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const noexcept { return FStyle; }
  void SetStyle(TBrushStyle Value);

  static void DeclareProps(TypInfo::TPropDecl<TBrush>& p) {
    p.Prop<&TBrush::Color, &TBrush::SetColor>("Color");
    p.Prop<&TBrush::Style, &TBrush::SetStyle>("Style");
  }

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

// ---------------------------------------------------------------------------------------
// Canvas

// DrawText formats. DT_VCENTER and DT_BOTTOM take effect with DT_SINGLELINE only; tabs
// are expanded (to every 8 average character widths) only with DT_EXPANDTABS, otherwise
// they show as blanks. Unless DT_NOPREFIX, "&x" underlines x and "&&" shows one "&".
constexpr uint32_t DT_TOP = 0x0;
constexpr uint32_t DT_LEFT = 0x0;
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_BOTTOM = 0x8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_EXPANDTABS = 0x40;
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_CALCRECT = 0x400;
constexpr uint32_t DT_NOPREFIX = 0x800;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;

class TGraphic;

// A drawing surface with the current font, pen and brush. The canvas of a bitmap,
// metafile or printer owns a cairo context on that surface; a canvas without one (no
// surface yet) measures text but draws nothing.
class TCanvas : public Classes::TPersistent {
  VX_CLASS(TCanvas, Classes::TPersistent);

 public:
  TCanvas();
  ~TCanvas() override;

  TFont* Font() const noexcept { return FFont.get(); }
  TPen* Pen() const noexcept { return FPen.get(); }
  TBrush* Brush() const noexcept { return FBrush.get(); }
  int32_t PixelsPerInch() const noexcept { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t Value);

  TPoint PenPos() const noexcept { return FPenPos; }
  void SetPenPos(TPoint Value) noexcept { FPenPos = Value; }
  // The area drawing is kept to, in canvas coordinates. The clip stays where it was put
  // when the origin moves later.
  TRect ClipRect() const noexcept;
  // Replaces the clip with R.
  void SetClipRect(const TRect& R);
  // Keeps drawing to the part of the current clip inside R.
  void IntersectClipRect(const TRect& R);
  void ResetClip();
  // Moves the origin of every later drawing call (used when controls paint their children).
  TPoint Origin() const noexcept { return FOrigin; }
  void SetOrigin(TPoint P);
  // Saves the origin and the clip; RestoreState brings back the last saved ones.
  void SaveState();
  void RestoreState();

  void MoveTo(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);
  void Polyline(const std::vector<TPoint>& Points);
  void Polygon(const std::vector<TPoint>& Points);
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  void TextOut(int32_t X, int32_t Y, const std::string& Text);
  void TextRect(const TRect& R, int32_t X, int32_t Y, const std::string& Text);
  int32_t TextWidth(const std::string& Text);
  int32_t TextHeight(const std::string& Text);
  TPoint TextExtent(const std::string& Text);
  // Draws Text in R with DT_* formats; with DT_CALCRECT only measures and sets R's
  // right and bottom. Returns the height of the text.
  int32_t DrawText(const std::string& Text, TRect& R, uint32_t Format);
  void Draw(int32_t X, int32_t Y, TGraphic* Graphic);
  void StretchDraw(const TRect& R, TGraphic* Graphic);
  // The colour at a point of an image canvas (clNone outside it or on other surfaces).
  TColor Pixel(int32_t X, int32_t Y) const;
  void SetPixel(int32_t X, int32_t Y, TColor Color);

  // The cairo context, or null.
  cairo_t* Handle() const noexcept { return FCairo; }
  bool HandleAllocated() const noexcept { return FCairo != nullptr; }
  // Takes a cairo context (adds a reference); null detaches. The context's current
  // transformation becomes the canvas's base (one unit = one canvas pixel); origin, clip
  // and saved states start afresh.
  void SetHandle(cairo_t* ACairo);

 private:
  struct TSavedState {
    TPoint Origin;
    TRect Clip;
    bool Clipped;
  };
  bool PreparePen();
  bool PrepareBrush();
  void ApplyOrigin();
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  cairo_t* FCairo = nullptr;
  int32_t FPixelsPerInch = 96;
  TPoint FPenPos;
  TPoint FOrigin;
  TRect FClip;
  bool FClipped = false;
  double FBase[6] = {1, 0, 0, 1, 0, 0};
  std::vector<TSavedState> FSaved;
};

// ---------------------------------------------------------------------------------------
// Graphics

class TGraphic : public Classes::TPersistent {
  VX_CLASS(TGraphic, Classes::TPersistent);

 public:
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  virtual void LoadFromFile(const std::string& FileName) = 0;
  virtual void SaveToFile(const std::string& FileName) const = 0;
  // Draws the graphic into R of ACanvas, stretched to R (in the canvas's coordinates).
  virtual void DrawOn(TCanvas& ACanvas, const TRect& R) const = 0;
  System::TNotifyEvent OnChange;

 protected:
  TGraphic() = default;
};

// A 32-bit image in memory (cairo ARGB32) with a canvas; PNG files. A bitmap of zero
// width or height has no surface: its canvas measures but draws nothing. LoadFromFile
// raises EFOpenError when the file cannot be opened and EInvalidGraphic when it is not a
// PNG image; SaveToFile raises EFCreateError.
class TBitmap : public TGraphic {
  VX_CLASS(TBitmap, TGraphic);

 public:
  TBitmap();
  TBitmap(int32_t AWidth, int32_t AHeight);
  ~TBitmap() override;
  void Assign(Classes::TPersistent* Source) override;

  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  // Resizes to AWidth x AHeight; the content is cleared to white.
  void SetSize(int32_t AWidth, int32_t AHeight);
  void SetWidth(int32_t Value) { SetSize(Value, FHeight); }
  void SetHeight(int32_t Value) { SetSize(FWidth, Value); }
  TCanvas* Canvas() const noexcept { return FCanvas.get(); }
  void LoadFromFile(const std::string& FileName) override;
  void SaveToFile(const std::string& FileName) const override;
  // The image as the bytes of a PNG file ("" for an empty bitmap), and back; a text that
  // is no PNG image raises EInvalidGraphic.
  std::string PngData() const;
  void LoadFromPngData(std::string_view Data);
  void DrawOn(TCanvas& ACanvas, const TRect& R) const override;
  cairo_surface_t* Surface() const noexcept { return FSurface; }

 private:
  void Attach(cairo_surface_t* ASurface);
  // Takes a decoded image (converted to ARGB32 when it is of another format).
  void AttachImage(cairo_surface_t* Read);
  std::unique_ptr<TCanvas> FCanvas;
  cairo_surface_t* FSurface = nullptr;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};

// A recorded page image: what was drawn on its canvas, replayable onto any canvas,
// stretched, as vectors (a cairo recording surface). SaveToFile writes SVG; metafile
// files cannot be read back (LoadFromFile raises EInvalidGraphic). SetSize and Clear
// start an empty page.
class TMetafile : public TGraphic {
  VX_CLASS(TMetafile, TGraphic);

 public:
  TMetafile();
  ~TMetafile() override;
  void Assign(Classes::TPersistent* Source) override;
  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  void SetSize(int32_t AWidth, int32_t AHeight);
  void Clear();
  void LoadFromFile(const std::string& FileName) override;
  void SaveToFile(const std::string& FileName) const override;
  void DrawOn(TCanvas& ACanvas, const TRect& R) const override;
  cairo_surface_t* Surface() const noexcept { return FSurface; }

 private:
  friend class TMetafileCanvas;
  void NewRecording();
  cairo_surface_t* FSurface = nullptr;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};

// The canvas that records into a metafile while it exists; the metafile must outlive
// it. Creating it starts a new recording: the metafile's earlier content is dropped, and
// what is drawn shows in the metafile at once. A metafile of zero size records without
// bounds and takes the size of what was drawn when the canvas goes.
class TMetafileCanvas : public TCanvas {
  VX_CLASS(TMetafileCanvas, TCanvas);

 public:
  explicit TMetafileCanvas(TMetafile* AMetafile);
  ~TMetafileCanvas() override;

 private:
  TMetafile* FMetafile;
  bool FUnbounded = false;
};

// Holds one graphic of any kind.
class TPicture : public Classes::TPersistent {
  VX_CLASS(TPicture, Classes::TPersistent);

 public:
  TPicture();
  ~TPicture() override;
  void Assign(Classes::TPersistent* Source) override;
  TGraphic* Graphic() const noexcept { return FGraphic.get(); }
  void SetGraphic(TGraphic* Value);  // copies Value
  // The graphic as a bitmap, made empty first when it is of another kind.
  TBitmap* Bitmap();
  int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }
  // By extension: ".png" bitmaps, ".svg"/".vxm" metafiles (which cannot be read:
  // EInvalidGraphic); another extension raises EInvalidGraphic. Saving an empty picture
  // writes nothing.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;
  System::TNotifyEvent OnChange;

 private:
  System::TOwned<TGraphic> FGraphic;
};

}  // namespace vexa::Graphics
