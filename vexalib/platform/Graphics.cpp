/*
 * Draws shapes, bitmaps and recorded pictures through cairo, and keeps the colours, fonts, pens
 * and brushes they are drawn with. A canvas shares a cairo context with its owner and puts its own
 * origin and clip on top of the matrix it was handed. Closed shapes let the brush set up the
 * context and fill, then let the pen do the same and stroke; either step is skipped when it has
 * nothing to paint. Bitmaps own an image surface and metafiles a recording surface. A graphic
 * draws itself on whatever canvas it is given, which is also how one kind is converted into
 * another.
 */
#include "vexalib/platform/Graphics.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/internal/GraphicsParts.h"

namespace vexa::Graphics {

using namespace vexa::SysUtils;
using System::TOwned;
using Parts::SetSourceColor;

// System colours are resolved first, then the bytes are taken from the low end: red, green, blue.
// For example 0x6A240A gives red 0x0A = 10, green 0x24 = 36 and blue 0x6A = 106, each divided by
// 255 for cairo's 0 to 1 range.
void Parts::SetSourceColor(cairo_t* Cr, TColor C) {
  const auto Rgb = static_cast<uint32_t>(ColorToRGB(C));
  cairo_set_source_rgb(Cr, (Rgb & 0xFF) / 255.0, ((Rgb >> 8) & 0xFF) / 255.0, ((Rgb >> 16) & 0xFF) / 255.0);
}

namespace {

// ---------------------------------------------------------------------------------------
// Cairo

cairo_pattern_t* HatchPattern(TBrushStyle Style, TColor C) {
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_surface_flush(S);
  unsigned char* Data = cairo_image_surface_get_data(S);
  const int Stride = cairo_image_surface_get_stride(S);
  // cairo returns no pixel data for a surface that is in an error state.
  if (Data) {
    const auto Rgb = static_cast<uint32_t>(ColorToRGB(C));
    // ARGB32 keeps red above blue, the reverse of TColor, so the two bytes change places: 0x6A240A
    // becomes 0xFF0A246A.
    const uint32_t Px = 0xFF000000u | ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
    for (int Y = 0; Y < 8; ++Y) {
      for (int X = 0; X < 8; ++X) {
        bool On = false;
        switch (Style) {
          case bsHorizontal: On = Y == 0; break;
          case bsVertical: On = X == 0; break;
          case bsFDiagonal: On = X == Y; break;
          case bsBDiagonal: On = X == 7 - Y; break;
          case bsCross: On = X == 0 || Y == 0; break;
          case bsDiagCross: On = X == Y || X == 7 - Y; break;
          default: break;
        }
        if (On) std::memcpy(Data + Y * Stride + X * 4, &Px, 4);
      }
    }
  }
  // cairo must be told that the pixels were changed behind its back, or it may go on using what it
  // had cached.
  cairo_surface_mark_dirty(S);
  cairo_pattern_t* P = cairo_pattern_create_for_surface(S);
  // The pattern holds its own reference to the surface, so the tile lives as long as the pattern
  // does.
  cairo_surface_destroy(S);
  cairo_pattern_set_extend(P, CAIRO_EXTEND_REPEAT);
  // Without smoothing the one-pixel lines stay sharp.
  cairo_pattern_set_filter(P, CAIRO_FILTER_NEAREST);
  return P;
}

// Adds a unit circle under a scaled matrix. The matrix is restored before the caller strokes,
// because cairo applies the pen width at stroke time and would otherwise stretch the line along
// with the circle.
void EllipsePath(cairo_t* Cr, double Cx, double Cy, double Rx, double Ry) {
  // Keeps the arc from being joined by a line to an earlier current point.
  cairo_new_sub_path(Cr);
  cairo_save(Cr);
  cairo_translate(Cr, Cx, Cy);
  cairo_scale(Cr, Rx, Ry);
  cairo_arc(Cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(Cr);
  cairo_close_path(Cr);
}

// The radii are limited to half the sides, so opposite corners meet at most: a width of 20 with Rx
// = 15 uses 10. With either radius at zero or below the result is a plain rectangle.
void RoundRectPath(cairo_t* Cr, double X, double Y, double W, double H, double Rx, double Ry) {
  Rx = std::min(Rx, W / 2);
  Ry = std::min(Ry, H / 2);
  if (Rx <= 0 || Ry <= 0) {
    cairo_rectangle(Cr, X, Y, W, H);
    return;
  }
  constexpr double Pi = std::numbers::pi;
  auto Corner = [&](double Cx, double Cy, double A1, double A2) {
    cairo_save(Cr);
    cairo_translate(Cr, Cx, Cy);
    cairo_scale(Cr, Rx, Ry);
    cairo_arc(Cr, 0, 0, 1, A1, A2);
    cairo_restore(Cr);
  };
  // Only the four corners are drawn, clockwise from the top right; cairo_arc itself adds the
  // straight line from the end of one corner to the start of the next.
  cairo_new_sub_path(Cr);
  Corner(X + W - Rx, Y + Ry, -Pi / 2, 0);
  Corner(X + W - Rx, Y + H - Ry, 0, Pi / 2);
  Corner(X + Rx, Y + H - Ry, Pi / 2, Pi);
  Corner(X + Rx, Y + Ry, Pi, 3 * Pi / 2);
  cairo_close_path(Cr);
}

// The path of an open polyline with every point moved by Offset (to the pixel centres for
// odd widths); the first point is moved back by Offset along the first segment and the last
// one along the last, so a horizontal or vertical line covers its first pixel and stops
// before its last, as on the desktop platform.
void PolylinePath(cairo_t* Cr, const std::vector<TPoint>& P, double Offset) {
  const std::size_t N = P.size();
  // Gives the unit vector of a segment. Two equal points leave it at zero, so nothing is divided
  // by zero and the end is not shifted along the line.
  auto Along = [&](std::size_t From, std::size_t To, double& Dx, double& Dy) {
    Dx = P[To].X - P[From].X;
    Dy = P[To].Y - P[From].Y;
    const double Len = std::hypot(Dx, Dy);
    if (Len > 0) Dx /= Len, Dy /= Len;
  };
  // Needs at least two points, which Polyline checks. With Offset 0.5 a line from (2,5) to (6,5)
  // becomes (2,5.5) to (6,5.5) and covers the pixels 2 to 5 of row 5.
  for (std::size_t I = 0; I < N; ++I) {
    double X = P[I].X + Offset;
    double Y = P[I].Y + Offset;
    double Dx = 0;
    double Dy = 0;
    if (I == 0) {
      Along(0, 1, Dx, Dy);
      X -= Dx * Offset, Y -= Dy * Offset;
      cairo_move_to(Cr, X, Y);
    } else {
      if (I == N - 1) {
        Along(N - 2, N - 1, Dx, Dy);
        X -= Dx * Offset, Y -= Dy * Offset;
      }
      cairo_line_to(Cr, X, Y);
    }
  }
}

void Normalize(int32_t& A, int32_t& B) noexcept {
  if (A > B) std::swap(A, B);
}

// Converting a double outside the range of int32_t is undefined, and the extents of an unbounded
// surface can be that large, so the value is limited before the cast.
int32_t ClampToInt(double V) noexcept {
  if (V <= INT32_MIN) return INT32_MIN;
  if (V >= INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(V);
}

// A cairo context on a surface, released at the end of the scope.
class TCairo {
 public:
  explicit TCairo(cairo_surface_t* S) : FCr(cairo_create(S)) {}
  ~TCairo() { cairo_destroy(FCr); }
  TCairo(const TCairo&) = delete;
  TCairo& operator=(const TCairo&) = delete;
  operator cairo_t*() const noexcept { return FCr; }

 private:
  cairo_t* FCr;
};

// The status has to be read before the surface is destroyed, so callers pass it in as a value.
[[noreturn]] void RaiseSurfaceError(cairo_status_t Status, const char* What) {
  if (Status == CAIRO_STATUS_NO_MEMORY) throw EOutOfMemory("Out of memory");
  throw EInvalidGraphic(std::string(What) + ": " + cairo_status_to_string(Status));
}

// cairo never returns null here but a surface in an error state, so the status is what tells of
// failure. The caller owns the result, which starts fully transparent.
cairo_surface_t* NewImage(int32_t W, int32_t H) {
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  const cairo_status_t Status = cairo_surface_status(S);
  if (Status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(S);
    RaiseSurfaceError(Status, ("Cannot make a bitmap of " + std::to_string(W) + " x " + std::to_string(H)).c_str());
  }
  return S;
}

std::string FileText(const char* What, const std::string& FileName, int Code) {
  return std::string(What) + " file \"" + FileName + "\". " + OsError::SysErrorMessage(Code);
}

// Passed through cairo to the stream callbacks. cairo reports only a general read or write error,
// so the errno behind it is kept here for the message.
struct TFileIo {
  std::FILE* File = nullptr;
  int Errno = 0;
};

cairo_status_t WriteToFile(void* Closure, const unsigned char* Data, unsigned int Length) {
  auto* Io = static_cast<TFileIo*>(Closure);
  if (std::fwrite(Data, 1, Length, Io->File) != Length) {
    // The library need not set errno on a short write; EIO stands in, so that Errno is nonzero
    // after a failed write.
    Io->Errno = errno ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// A short read at the end of the file leaves Errno at 0. LoadFromFile relies on that to tell a
// truncated or malformed image from a failing device.
cairo_status_t ReadFromFile(void* Closure, unsigned char* Data, unsigned int Length) {
  auto* Io = static_cast<TFileIo*>(Closure);
  if (std::fread(Data, 1, Length, Io->File) != Length) {
    if (std::ferror(Io->File)) Io->Errno = errno ? errno : EIO;
    return CAIRO_STATUS_READ_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Opening for write empties an existing file at once, so callers make their own checks first.
std::FILE* OpenForWrite(const std::string& FileName) {
  std::FILE* F = std::fopen(FileSys::ToOsPath(FileName).c_str(), "wb");
  if (!F) throw EFCreateError(FileText("Cannot create", FileName, OsError::FromErrno(errno)));
  return F;
}

// Closes a file written through Io; a failed write or close raises EFCreateError.
void FinishWrite(TFileIo& Io, const std::string& FileName, cairo_status_t Status) {
  // fclose writes out what is still buffered, so it can fail, on a full disk for instance, though
  // every fwrite succeeded. It is called even after an error, as the stream has to be released
  // either way.
  const bool Closed = std::fclose(Io.File) == 0;
  if (!Closed && Io.Errno == 0) Io.Errno = errno ? errno : EIO;
  Io.File = nullptr;
  if (Status != CAIRO_STATUS_SUCCESS || !Closed) {
    // Without an errno the failure came from cairo itself, and a general write fault is reported.
    const int Code = Io.Errno ? OsError::FromErrno(Io.Errno) : OsError::ERROR_WRITE_FAULT;
    throw EFCreateError(FileText("Cannot write", FileName, Code));
  }
}

// ---------------------------------------------------------------------------------------
// Colours

// The fixed palette of the system colours, $00BBGGRR, in the order of their indices.
constexpr TColor SystemPalette[] = {
    0xC8D0D4,  // clScrollBar
    0xA56E3A,  // clBackground
    0x6A240A,  // clActiveCaption
    0x808080,  // clInactiveCaption
    0xC8D0D4,  // clMenu
    0xFFFFFF,  // clWindow
    0x000000,  // clWindowFrame
    0x000000,  // clMenuText
    0x000000,  // clWindowText
    0xFFFFFF,  // clCaptionText
    0xC8D0D4,  // clActiveBorder
    0xC8D0D4,  // clInactiveBorder
    0x808080,  // clAppWorkSpace
    0x6A240A,  // clHighlight
    0xFFFFFF,  // clHighlightText
    0xC8D0D4,  // clBtnFace
    0x808080,  // clBtnShadow
    0x808080,  // clGrayText
    0x000000,  // clBtnText
    0xC8D0D4,  // clInactiveCaptionText
    0xFFFFFF,  // clBtnHighlight
    0x404040,  // cl3DDkShadow
    0xC8D0D4,  // cl3DLight
    0x000000,  // clInfoText
    0xE1FFFF,  // clInfoBk
};

struct TColorName {
  TColor Color;
  const char* Name;
};

// Searched in both directions, from value to name and from name to value; the first match wins.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
};

// A * B / C rounded to the nearest integer, halves away from zero, with the product held in 64
// bits. For 8 * 96 / 72 it computes (768 + 36) / 72 = 11. A zero divisor gives 0.
int32_t MulDiv(int32_t A, int32_t B, int32_t C) noexcept {
  if (C == 0) return 0;
  const int64_t P = static_cast<int64_t>(A) * B;
  const int64_t Half = std::abs(static_cast<int64_t>(C)) / 2;
  // The division is done on magnitudes and the sign put back afterwards, so negative values round
  // like positive ones: -11 * 72 / 96 gives -((792 + 48) / 96) = -8.
  const int64_t Q = (P >= 0) == (C > 0) ? (std::abs(P) + Half) / std::abs(static_cast<int64_t>(C))
                                          : -((std::abs(P) + Half) / std::abs(static_cast<int64_t>(C)));
  return static_cast<int32_t>(Q);
}

}  // namespace

// Negative values are system colours and are looked up by their low byte; an index past the end of
// the palette gives black. Other values are returned unchanged, high byte included.
TColor ColorToRGB(TColor AColor) noexcept {
  if (AColor < 0) {
    const unsigned Index = static_cast<uint32_t>(AColor) & 0xFFu;
    return Index < std::size(SystemPalette) ? SystemPalette[Index] : clBlack;
  }
  return AColor;
}

// A colour without a name is written as a dollar sign and eight hexadecimal digits.
std::string ColorToString(TColor AColor) {
  for (const TColorName& N : ColorNames)
    if (N.Color == AColor) return N.Name;
  return "$" + IntToHex(static_cast<unsigned>(AColor), 8);
}

// Names are compared without regard to case and tried before numbers. Text that is neither raises
// EConvertError.
TColor StringToColor(std::string_view AName) {
  for (const TColorName& N : ColorNames)
    if (SameText(N.Name, AName)) return N.Color;
  int32_t Value = 0;
  if (!TryStrToInt(AName, Value)) throw EConvertError("'" + std::string(AName) + "' is not a valid colour");
  return Value;
}

// Rectangles that do not overlap give the all-zero rectangle instead of an inverted one:
// (0,0,10,10) and (20,0,30,10) would otherwise yield a left of 20 and a right of 10.
TRect IntersectRect(const TRect& A, const TRect& B) noexcept {
  TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  if (R.IsEmpty()) return TRect{};
  return R;
}

// An empty rectangle adds nothing. Otherwise uniting an all-zero one with (50,50,60,60) would
// stretch the result to the origin.
TRect UnionRect(const TRect& A, const TRect& B) noexcept {
  if (A.IsEmpty()) return B.IsEmpty() ? TRect{} : B;
  if (B.IsEmpty()) return A;
  return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom)};
}

// Each side moves outwards, so the width grows by twice DX: (10,10,20,20) by 2 becomes
// (8,8,22,22). Negative amounts shrink it.
void InflateRect(TRect& R, int32_t DX, int32_t DY) noexcept {
  R.Left -= DX;
  R.Top -= DY;
  R.Right += DX;
  R.Bottom += DY;
}

void OffsetRect(TRect& R, int32_t DX, int32_t DY) noexcept {
  R.Left += DX;
  R.Top += DY;
  R.Right += DX;
  R.Bottom += DY;
}

// ---------------------------------------------------------------------------------------
// TFont, TPen, TBrush

void TFont::Assign(Classes::TPersistent* Source) {
  if (auto* F = dynamic_cast<TFont*>(Source)) {
    // The point size is kept: a screen font assigned to a printer font prints as large.
    FName = F->FName;
    // FPixelsPerInch is not copied, so the height follows the target's own resolution: 10 points
    // are a height of -13 at 96 per inch and -83 at 600.
    FSize = F->FSize;
    FStyle = F->FStyle;
    FColor = F->FColor;
    FPitch = F->FPitch;
    Changed();
    return;
  }
  inherited::Assign(Source);
}

void TFont::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetSize(int32_t Value) {
  if (Value == FSize) return;
  FSize = Value;
  Changed();
}

// The height in pixels, negative for a positive point size. At 96 pixels per inch size 8 gives
// -11, and SetHeight(-11) leads back to 8.
int32_t TFont::Height() const noexcept { return -MulDiv(FSize, FPixelsPerInch, 72); }

// The divisor is a resolution for which SetPixelsPerInch refuses zero and negative values. Only
// the rounded point size is stored, so Height may return a slightly different value from the one
// set here.
void TFont::SetHeight(int32_t Value) { SetSize(-MulDiv(Value, 72, FPixelsPerInch)); }

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TFont::SetPitch(TFontPitch Value) {
  if (Value == FPitch) return;
  FPitch = Value;
  Changed();
}

// The point size stays and the height in pixels changes with the resolution, so this counts as a
// change of the font.
void TFont::SetPixelsPerInch(int32_t Value) {
  if (Value <= 0 || Value == FPixelsPerInch) return;
  FPixelsPerInch = Value;
  Changed();
}

// The fields are copied directly, so listeners get one notification instead of one for each
// property.
void TPen::Assign(Classes::TPersistent* Source) {
  if (auto* P = dynamic_cast<TPen*>(Source)) {
    FColor = P->FColor;
    FWidth = P->FWidth;
    FStyle = P->FStyle;
    FMode = P->FMode;
    Changed();
    return;
  }
  inherited::Assign(Source);
}

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

// A negative width becomes 0. Zero is kept as such, and the canvas draws it one pixel wide.
void TPen::SetWidth(int32_t Value) {
  if (Value < 0) Value = 0;
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Changed();
}

void TBrush::Assign(Classes::TPersistent* Source) {
  if (auto* B = dynamic_cast<TBrush*>(Source)) {
    // Copied without the setters, since SetColor would turn a clear brush solid.
    FColor = B->FColor;
    FStyle = B->FStyle;
    Changed();
    return;
  }
  inherited::Assign(Source);
}

void TBrush::SetColor(TColor Value) {
  // The same colour is still a change for a clear brush, because it becomes solid.
  if (Value == FColor && FStyle != bsClear) return;
  FColor = Value;
  // As on the desktop platform, giving a clear brush a colour makes it solid.
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

// ---------------------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas() : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {}

// Gives the context back to its owner in its original state before dropping the reference.
TCanvas::~TCanvas() { SetHandle(nullptr); }

// Sets the font along with the canvas, so that the font's height is measured in pixels of this
// canvas.
void TCanvas::SetPixelsPerInch(int32_t Value) {
  if (Value <= 0) return;
  FPixelsPerInch = Value;
  FFont->SetPixelsPerInch(Value);
}

// Takes a reference of its own, so the caller keeps and releases its own one. Origin, clip and
// saved states belong to the context that is left and start afresh with the new one; the pen,
// brush, font and pen position stay.
void TCanvas::SetHandle(cairo_t* ACairo) {
  if (ACairo == FCairo) return;
  if (ACairo) cairo_reference(ACairo);
  if (FCairo) {
    // Hand the context back as it came: the owner may go on drawing with it.
    for (std::size_t I = 0; I < FSaved.size(); ++I) cairo_restore(FCairo);
    // Set after the restores, since each of them brings back an older matrix.
    cairo_matrix_t M{FBase[0], FBase[1], FBase[2], FBase[3], FBase[4], FBase[5]};
    cairo_set_matrix(FCairo, &M);
    if (FClipped) cairo_reset_clip(FCairo);
    cairo_destroy(FCairo);
  }
  FCairo = ACairo;
  FSaved.clear();
  FOrigin = TPoint{};
  FClip = TRect{};
  FClipped = false;
  if (FCairo) {
    // The matrix found now, such as a printer's scaling, is the base that every origin is applied
    // to. FBase follows the member order of cairo_matrix_t, so it can initialise one directly.
    cairo_matrix_t M;
    cairo_get_matrix(FCairo, &M);
    const double Base[6] = {M.xx, M.yx, M.xy, M.yy, M.x0, M.y0};
    std::copy(std::begin(Base), std::end(Base), FBase);
  }
}

// Starts from the base matrix and not from the current one, so origins replace each other: setting
// 10 and then 30 shifts by 30, not by 40. The shift is in canvas units, as it comes after the base
// scaling.
void TCanvas::ApplyOrigin() {
  if (!FCairo) return;
  cairo_matrix_t M{FBase[0], FBase[1], FBase[2], FBase[3], FBase[4], FBase[5]};
  cairo_set_matrix(FCairo, &M);
  cairo_translate(FCairo, FOrigin.X, FOrigin.Y);
}

void TCanvas::SetOrigin(TPoint P) {
  FOrigin = P;
  ApplyOrigin();
}

TRect TCanvas::ClipRect() const noexcept {
  // The canvas's own clip is kept exactly, independent of the origin; cairo's clip bounds
  // are whole device units, which need not be whole canvas pixels (the printer's points).
  TRect Own = FClip;
  // FClip is stored with the origin added. A clip of (0,0,50,50) set at origin (10,20) is kept as
  // (10,20,60,70); it reads back as set, or as (10,20,60,70) once the origin is (0,0) again.
  OffsetRect(Own, -FOrigin.X, -FOrigin.Y);
  if (!FCairo) return FClipped ? Own : TRect{};
  double X1;
  double Y1;
  double X2;
  double Y2;
  cairo_clip_extents(FCairo, &X1, &Y1, &X2, &Y2);
  // The small tolerance absorbs rounding in the matrix: an edge at 100.0000001 stays 100 instead
  // of being rounded up to 101.
  const TRect Device{ClampToInt(std::floor(X1 + 1e-6)), ClampToInt(std::floor(Y1 + 1e-6)),
                     ClampToInt(std::ceil(X2 - 1e-6)), ClampToInt(std::ceil(Y2 - 1e-6))};
  return FClipped ? IntersectRect(Own, Device) : Device;
}

// Replaces the clip. cairo_clip can only narrow the region, so the old one has to be reset first.
// A rectangle of negative width or height is given to cairo as an empty one, which shuts out all
// drawing.
void TCanvas::SetClipRect(const TRect& R) {
  FClip = R;
  OffsetRect(FClip, FOrigin.X, FOrigin.Y);
  FClipped = true;
  if (!FCairo) return;
  cairo_reset_clip(FCairo);
  cairo_new_path(FCairo);
  cairo_rectangle(FCairo, R.Left, R.Top, std::max(0, R.Width()), std::max(0, R.Height()));
  cairo_clip(FCairo);
}

// Narrows the clip. FClip is kept in step with cairo's region, and with no clip of its own the
// canvas simply takes the new rectangle.
void TCanvas::IntersectClipRect(const TRect& R) {
  TRect Moved = R;
  OffsetRect(Moved, FOrigin.X, FOrigin.Y);
  FClip = FClipped ? IntersectRect(FClip, Moved) : Moved;
  FClipped = true;
  if (!FCairo) return;
  cairo_new_path(FCairo);
  cairo_rectangle(FCairo, R.Left, R.Top, std::max(0, R.Width()), std::max(0, R.Height()));
  cairo_clip(FCairo);
}

void TCanvas::ResetClip() {
  FClip = TRect{};
  FClipped = false;
  if (FCairo) cairo_reset_clip(FCairo);
}

// Each entry in FSaved is paired with one cairo_save on the current context, and SetHandle counts
// on that when it unwinds them. The pen, brush, font and pen position are not part of the state.
void TCanvas::SaveState() {
  FSaved.push_back(TSavedState{FOrigin, FClip, FClipped});
  if (FCairo) cairo_save(FCairo);
}

void TCanvas::RestoreState() {
  // A call without a matching SaveState does nothing, so cairo is not asked to restore more than
  // was saved.
  if (FSaved.empty()) return;
  const TSavedState S = FSaved.back();
  FSaved.pop_back();
  FOrigin = S.Origin;
  FClip = S.Clip;
  FClipped = S.Clipped;
  // Brings back the matrix and the clip region too, so the origin need not be applied again.
  if (FCairo) cairo_restore(FCairo);
}

// Sets the width, dashes, operator and source for a stroke. Returns false, with the context
// untouched, if the pen draws nothing. Needs a context, and callers wrap it in cairo_save and
// cairo_restore because the settings would otherwise remain.
bool TCanvas::PreparePen() {
  if (FPen->Style() == psClear || FPen->Mode() == pmNop || FPen->Color() == clNone) return false;
  const double W = std::max(1, FPen->Width());
  cairo_set_line_width(FCairo, W);
  // Flat ends add no length, which PolylinePath depends on to place the ends of a line exactly.
  cairo_set_line_cap(FCairo, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(FCairo, CAIRO_LINE_JOIN_MITER);
  // The dash lengths of the desktop platform's one-pixel pens, scaled with the width.
  static constexpr double Dash[] = {18, 6};
  static constexpr double Dot[] = {3, 3};
  static constexpr double DashDot[] = {9, 6, 3, 6};
  static constexpr double DashDotDot[] = {9, 3, 3, 3, 3, 3};
  // A dash pen of width 2 draws 36 and skips 12. The scaled lengths may live on the stack, as
  // cairo copies them.
  auto SetDash = [&](const double* D, int N) {
    double Scaled[6];
    for (int I = 0; I < N; ++I) Scaled[I] = D[I] * W;
    cairo_set_dash(FCairo, Scaled, N, 0);
  };
  switch (FPen->Style()) {
    case psDash: SetDash(Dash, 2); break;
    case psDot: SetDash(Dot, 2); break;
    case psDashDot: SetDash(DashDot, 4); break;
    case psDashDotDot: SetDash(DashDotDot, 6); break;
    // The owner of the context may have left a dash pattern set, so a solid line has to clear it.
    default: cairo_set_dash(FCairo, nullptr, 0, 0); break;
  }
  cairo_set_operator(FCairo, CAIRO_OPERATOR_OVER);
  const TColor Rgb = ColorToRGB(FPen->Color()) & 0xFFFFFF;
  switch (FPen->Mode()) {
    case pmBlack: SetSourceColor(FCairo, clBlack); break;
    case pmWhite: SetSourceColor(FCairo, clWhite); break;
    // The mask is needed: the inverse of a plain colour is negative, and SetSourceColor would take
    // it for a system colour. With it 0x0000FF becomes 0xFFFF00.
    case pmNotCopy: SetSourceColor(FCairo, ~Rgb & 0xFFFFFF); break;
    case pmNot:
      // The inverse of what is there: the difference from white.
      cairo_set_operator(FCairo, CAIRO_OPERATOR_DIFFERENCE);
      SetSourceColor(FCairo, clWhite);
      break;
    case pmXor:
    case pmNotXor:
      // Drawn as the difference from the pen colour: drawing twice restores what was there
      // when the pen is white, as an exclusive-or pen does.
      cairo_set_operator(FCairo, CAIRO_OPERATOR_DIFFERENCE);
      SetSourceColor(FCairo, FPen->Mode() == pmXor ? Rgb : (~Rgb & 0xFFFFFF));
      break;
    default: SetSourceColor(FCairo, Rgb); break;
  }
  return true;
}

// Sets the operator and source for a fill, or returns false if the brush paints nothing. The hatch
// is laid out from the canvas origin and not from the shape, so the lines of neighbouring shapes
// join up.
bool TCanvas::PrepareBrush() {
  if (FBrush->Style() == bsClear || FBrush->Color() == clNone) return false;
  cairo_set_operator(FCairo, CAIRO_OPERATOR_OVER);
  if (FBrush->Style() == bsSolid) {
    SetSourceColor(FCairo, FBrush->Color());
  } else {
    cairo_pattern_t* P = HatchPattern(FBrush->Style(), FBrush->Color());
    cairo_set_source(FCairo, P);
    // The context keeps its own reference to the pattern.
    cairo_pattern_destroy(P);
  }
  return true;
}

void TCanvas::MoveTo(int32_t X, int32_t Y) { FPenPos = TPoint{X, Y}; }

// The last pixel is left out and belongs to the next segment: from (0,0) to (5,0) and on to (5,5),
// the pixel at (5,0) is drawn by the second line only. The pen position moves even without a
// context.
void TCanvas::LineTo(int32_t X, int32_t Y) {
  Polyline({FPenPos, TPoint{X, Y}});
  FPenPos = TPoint{X, Y};
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  if (!FCairo || Points.size() < 2) return;
  cairo_save(FCairo);
  if (PreparePen()) {
    cairo_new_path(FCairo);
    // A line of odd width is centred on pixel centres and one of even width on pixel edges; both
    // then cover whole pixels when horizontal or vertical.
    PolylinePath(FCairo, Points, std::max(1, FPen->Width()) % 2 ? 0.5 : 0.0);
    cairo_stroke(FCairo);
  }
  cairo_restore(FCairo);
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  if (!FCairo || Points.size() < 2) return;
  const double Offset = std::max(1, FPen->Width()) % 2 ? 0.5 : 0.0;
  // The path is built once for the fill and again for the stroke, since cairo_fill and
  // cairo_stroke clear it. The first cairo_line_to of an empty path acts as a move.
  auto Path = [&] {
    cairo_new_path(FCairo);
    for (const TPoint& P : Points) cairo_line_to(FCairo, P.X + Offset, P.Y + Offset);
    cairo_close_path(FCairo);
  };
  cairo_save(FCairo);
  // Where the outline crosses itself, areas enclosed an even number of times stay unfilled.
  cairo_set_fill_rule(FCairo, CAIRO_FILL_RULE_EVEN_ODD);
  if (PrepareBrush()) {
    Path();
    cairo_fill(FCairo);
  }
  if (PreparePen()) {
    Path();
    cairo_stroke(FCairo);
  }
  cairo_restore(FCairo);
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  RoundRect(X1, Y1, X2, Y2, 0, 0);
}

// X2 and Y2 lie just outside the shape, and the corners may come in any order. X3 and Y3 are the
// full width and height of the corner ellipse, hence the halves. The brush goes first, so that the
// outline lies on top of the fill.
void TCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
  if (!FCairo) return;
  Normalize(X1, X2);
  Normalize(Y1, Y2);
  const double W = X2 - X1;
  const double H = Y2 - Y1;
  if (W <= 0 || H <= 0) return;
  const double Rx = std::max(0, X3) / 2.0;
  const double Ry = std::max(0, Y3) / 2.0;
  cairo_save(FCairo);
  if (PrepareBrush()) {
    cairo_new_path(FCairo);
    RoundRectPath(FCairo, X1, Y1, W, H, Rx, Ry);
    cairo_fill(FCairo);
  }
  if (PreparePen()) {
    const double P = std::max(1, FPen->Width());
    cairo_new_path(FCairo);
    if (W < 2 * P || H < 2 * P) {
      // No room inside the outline: the pen covers the whole shape.
      RoundRectPath(FCairo, X1, Y1, W, H, Rx, Ry);
      cairo_fill(FCairo);
    } else {
      // The path runs half a pen width inside, so the stroke stays within the rectangle. For 10 x
      // 10 at (0,0) with width 1 it is 9 x 9 at 0.5, and the line covers 0 to 1 and 9 to 10. The
      // radius shrinks equally, which keeps the outer edge at Rx.
      RoundRectPath(FCairo, X1 + P / 2, Y1 + P / 2, W - P, H - P, std::max(0.0, Rx - P / 2), std::max(0.0, Ry - P / 2));
      cairo_stroke(FCairo);
    }
  }
  cairo_restore(FCairo);
}

void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (!FCairo) return;
  Normalize(X1, X2);
  Normalize(Y1, Y2);
  const double W = X2 - X1;
  const double H = Y2 - Y1;
  if (W <= 0 || H <= 0) return;
  const double Cx = X1 + W / 2;
  const double Cy = Y1 + H / 2;
  cairo_save(FCairo);
  if (PrepareBrush()) {
    cairo_new_path(FCairo);
    EllipsePath(FCairo, Cx, Cy, W / 2, H / 2);
    cairo_fill(FCairo);
  }
  if (PreparePen()) {
    const double P = std::max(1, FPen->Width());
    cairo_new_path(FCairo);
    // As in RoundRect, a shape with no room inside its outline is filled with the pen colour.
    if (W < 2 * P || H < 2 * P) {
      EllipsePath(FCairo, Cx, Cy, W / 2, H / 2);
      cairo_fill(FCairo);
    } else {
      // A width of 20 and a pen of 4 give a radius of 8, so the stroke reaches from 6 to 10 and
      // ends on the outer edge.
      EllipsePath(FCairo, Cx, Cy, (W - P) / 2, (H - P) / 2);
      cairo_stroke(FCairo);
    }
  }
  cairo_restore(FCairo);
}

// The most frequent call of a paint: no saved state, as every drawing call sets the
// operator and source it draws with.
void TCanvas::FillRect(const TRect& R) {
  if (!FCairo || R.IsEmpty() || !PrepareBrush()) return;
  cairo_new_path(FCairo);
  cairo_rectangle(FCairo, R.Left, R.Top, R.Width(), R.Height());
  cairo_fill(FCairo);
}

// Draws a frame one pixel wide with the brush, not the pen.
void TCanvas::FrameRect(const TRect& R) {
  if (!FCairo || R.IsEmpty()) return;
  cairo_save(FCairo);
  if (PrepareBrush()) {
    cairo_new_path(FCairo);
    cairo_set_fill_rule(FCairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(FCairo, R.Left, R.Top, R.Width(), R.Height());
    // Under the even-odd rule the inner rectangle becomes a hole: 10 x 5 leaves out 8 x 3. At a
    // width or height of 2 or less no interior remains and everything is filled.
    if (R.Width() > 2 && R.Height() > 2) cairo_rectangle(FCairo, R.Left + 1, R.Top + 1, R.Width() - 2, R.Height() - 2);
    cairo_fill(FCairo);
  }
  cairo_restore(FCairo);
}

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
  if (Graphic) Graphic->DrawOn(*this, Bounds(X, Y, Graphic->Width(), Graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  if (Graphic) Graphic->DrawOn(*this, R);
}

// Reads a pixel back from an image surface in one of two 32-bit formats. Other surfaces, other
// formats and points outside the image give clNone.
TColor TCanvas::Pixel(int32_t X, int32_t Y) const {
  if (!FCairo) return clNone;
  cairo_surface_t* S = cairo_get_target(FCairo);
  if (cairo_surface_get_type(S) != CAIRO_SURFACE_TYPE_IMAGE) return clNone;
  // The centre of the pixel goes through the matrix, so that rounding cannot tip it into the
  // neighbouring pixel.
  double Dx = X + 0.5;
  double Dy = Y + 0.5;
  cairo_user_to_device(FCairo, &Dx, &Dy);
  const auto Ix = static_cast<long>(std::floor(Dx));
  const auto Iy = static_cast<long>(std::floor(Dy));
  // Keeps the read below within the pixel data.
  if (Ix < 0 || Iy < 0 || Ix >= cairo_image_surface_get_width(S) || Iy >= cairo_image_surface_get_height(S))
    return clNone;
  const cairo_format_t Fmt = cairo_image_surface_get_format(S);
  if (Fmt != CAIRO_FORMAT_ARGB32 && Fmt != CAIRO_FORMAT_RGB24) return clNone;
  // Drawing that cairo still holds back must reach the memory before it is read.
  cairo_surface_flush(S);
  uint32_t P;
  std::memcpy(&P, cairo_image_surface_get_data(S) + Iy * cairo_image_surface_get_stride(S) + Ix * 4, 4);
  // The top byte of RGB24 is unused and may hold anything, so the pixel counts as opaque.
  uint32_t A = Fmt == CAIRO_FORMAT_ARGB32 ? P >> 24 : 255;
  uint32_t Rc = (P >> 16) & 0xFF;
  uint32_t G = (P >> 8) & 0xFF;
  uint32_t B = P & 0xFF;
  if (A == 0) return clBlack;
  if (A < 255) {
    // cairo stores colours multiplied by alpha, and this divides it out with rounding: at alpha
    // 128 a stored 64 gives (64 * 255 + 64) / 128 = 128.
    Rc = (Rc * 255 + A / 2) / A;
    G = (G * 255 + A / 2) / A;
    B = (B * 255 + A / 2) / A;
  }
  return static_cast<TColor>(Rc | (G << 8) | (B << 16));
}

void TCanvas::SetPixel(int32_t X, int32_t Y, TColor Color) {
  if (!FCairo || Color == clNone) return;
  cairo_save(FCairo);
  cairo_new_path(FCairo);
  cairo_rectangle(FCairo, X, Y, 1, 1);
  // Replaces the pixel, alpha included, instead of blending with it.
  cairo_set_operator(FCairo, CAIRO_OPERATOR_SOURCE);
  SetSourceColor(FCairo, Color);
  cairo_fill(FCairo);
  cairo_restore(FCairo);
}

// ---------------------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap() : FCanvas(std::make_unique<TCanvas>()) {}

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight) : TBitmap() { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() {
  FCanvas->SetHandle(nullptr);
  if (FSurface) cairo_surface_destroy(FSurface);
}

// Takes over the caller's reference to ASurface and makes it the bitmap's content; null leaves the
// bitmap without pixels. The canvas first lets go of its context, which still holds the old
// surface.
void TBitmap::Attach(cairo_surface_t* ASurface) {
  FCanvas->SetHandle(nullptr);
  if (FSurface) cairo_surface_destroy(FSurface);
  FSurface = ASurface;
  FWidth = ASurface ? cairo_image_surface_get_width(ASurface) : 0;
  FHeight = ASurface ? cairo_image_surface_get_height(ASurface) : 0;
  if (FSurface) FCanvas->SetHandle(TCairo(FSurface));
  OnChange(this);
}

// The old content is not kept: the new bitmap is white all over. The image is made before Attach
// is called, so if that fails the bitmap keeps what it had.
void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  if (AWidth == 0 || AHeight == 0) {
    Attach(nullptr);
    // Attach has set both sizes to 0, so a size such as 0 x 40 is stored after it.
    FWidth = AWidth;
    FHeight = AHeight;
    return;
  }
  cairo_surface_t* S = NewImage(AWidth, AHeight);
  {
    TCairo Cr(S);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_paint(Cr);
  }
  Attach(S);
}

// Null empties the bitmap, another bitmap is copied pixel by pixel, and any other graphic is
// drawn. The copy has a surface of its own, so later changes to one do not show in the other.
void TBitmap::Assign(Classes::TPersistent* Source) {
  if (!Source) {
    SetSize(0, 0);
    return;
  }
  if (auto* B = dynamic_cast<TBitmap*>(Source)) {
    if (B == this) return;
    if (!B->FSurface) {
      SetSize(B->FWidth, B->FHeight);
      return;
    }
    cairo_surface_t* S = NewImage(B->FWidth, B->FHeight);
    {
      TCairo Cr(S);
      // Copies the alpha as it is; blending is not wanted here.
      cairo_set_operator(Cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(Cr, B->FSurface, 0, 0);
      cairo_paint(Cr);
    }
    Attach(S);
    return;
  }
  if (auto* G = dynamic_cast<TGraphic*>(Source)) {
    // Any other graphic is drawn on white at its own size.
    SetSize(G->Width(), G->Height());
    if (FSurface) G->DrawOn(*FCanvas, Rect(0, 0, FWidth, FHeight));
    // SetSize has already notified, but before anything was drawn.
    OnChange(this);
    return;
  }
  inherited::Assign(Source);
}

void TBitmap::LoadFromFile(const std::string& FileName) {
  TFileIo Io;
  Io.File = std::fopen(FileSys::ToOsPath(FileName).c_str(), "rb");
  if (!Io.File) throw EFOpenError(FileText("Cannot open", FileName, OsError::FromErrno(errno)));
  cairo_surface_t* Read = cairo_image_surface_create_from_png_stream(&ReadFromFile, &Io);
  // cairo has read all it needs by the time it returns, so the file can be closed before the
  // result is checked.
  std::fclose(Io.File);
  const cairo_status_t Status = cairo_surface_status(Read);
  if (Status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(Read);
    if (Io.Errno) throw EFOpenError(FileText("Cannot read", FileName, OsError::FromErrno(Io.Errno)));
    // cairo reports a malformed image as a lack of memory too.
    throw EInvalidGraphic("File \"" + FileName + "\" is not a valid PNG image");
  }
  AttachImage(Read);
}

// Takes ownership of Read, also when it throws. Everything else works on ARGB32, while a PNG
// without transparency may load in another format and is then copied over.
void TBitmap::AttachImage(cairo_surface_t* Read) {
  cairo_surface_t* S = Read;
  if (cairo_image_surface_get_format(Read) != CAIRO_FORMAT_ARGB32) {
    try {
      S = NewImage(cairo_image_surface_get_width(Read), cairo_image_surface_get_height(Read));
    } catch (...) {
      cairo_surface_destroy(Read);
      throw;
    }
    {
      TCairo Cr(S);
      cairo_set_operator(Cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(Cr, Read, 0, 0);
      cairo_paint(Cr);
    }
    cairo_surface_destroy(Read);
  }
  Attach(S);
}

namespace {
struct TPngMemory {
  std::string_view In;
  std::string Out;
};
// Takes the bytes from the front of the view, which shrinks with each call. Data that runs out
// early is an error, not a partial read.
cairo_status_t ReadFromMemory(void* Closure, unsigned char* Data, unsigned int Length) {
  auto* m = static_cast<TPngMemory*>(Closure);
  if (m->In.size() < Length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(Data, m->In.data(), Length);
  m->In.remove_prefix(Length);
  return CAIRO_STATUS_SUCCESS;
}
cairo_status_t WriteToMemory(void* Closure, const unsigned char* Data, unsigned int Length) {
  static_cast<TPngMemory*>(Closure)->Out.append(reinterpret_cast<const char*>(Data), Length);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

// A bitmap without pixels gives an empty string.
std::string TBitmap::PngData() const {
  if (!FSurface) return std::string();
  cairo_surface_flush(FSurface);
  TPngMemory m;
  if (cairo_surface_write_to_png_stream(FSurface, &WriteToMemory, &m) != CAIRO_STATUS_SUCCESS)
    throw EInvalidGraphic("Cannot encode the bitmap as a PNG image");
  // A member of a local is not moved on return by itself; without std::move the encoded image
  // would be copied.
  return std::move(m.Out);
}

// The bitmap is replaced only after the whole image has been decoded, so bad data leaves the old
// content in place.
void TBitmap::LoadFromPngData(std::string_view Data) {
  TPngMemory m;
  m.In = Data;
  cairo_surface_t* Read = cairo_image_surface_create_from_png_stream(&ReadFromMemory, &m);
  if (cairo_surface_status(Read) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(Read);
    throw EInvalidGraphic("The data is not a valid PNG image");
  }
  AttachImage(Read);
}

void TBitmap::SaveToFile(const std::string& FileName) const {
  // Checked before the file is opened, which would already have emptied it.
  if (!FSurface) throw EInvalidGraphic("Cannot save an empty bitmap to \"" + FileName + "\"");
  cairo_surface_flush(FSurface);
  TFileIo Io;
  Io.File = OpenForWrite(FileName);
  const cairo_status_t Status = cairo_surface_write_to_png_stream(FSurface, &WriteToFile, &Io);
  FinishWrite(Io, FileName, Status);
}

// Scales the bitmap to fill R, through the canvas's origin and clip. A rectangle with right and
// left exchanged mirrors it: left 100 and right 50 for a width of 50 gives a scale of -1, drawn
// leftwards from 100.
void TBitmap::DrawOn(TCanvas& ACanvas, const TRect& R) const {
  cairo_t* Cr = ACanvas.Handle();
  if (!Cr || !FSurface || R.Width() == 0 || R.Height() == 0) return;
  const double Sx = static_cast<double>(R.Width()) / FWidth;
  const double Sy = static_cast<double>(R.Height()) / FHeight;
  cairo_surface_flush(FSurface);
  cairo_save(Cr);
  cairo_translate(Cr, R.Left, R.Top);
  cairo_scale(Cr, Sx, Sy);
  cairo_set_operator(Cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(Cr, FSurface, 0, 0);
  cairo_pattern_t* P = cairo_get_source(Cr);
  // Repeats the edge pixels outwards; otherwise smoothing would mix the border with transparency
  // and leave faded edges.
  cairo_pattern_set_extend(P, CAIRO_EXTEND_PAD);
  // At its own size, mirrored or not, the pixels are copied without smoothing.
  cairo_pattern_set_filter(P, std::abs(Sx) == 1 && std::abs(Sy) == 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_new_path(Cr);
  cairo_rectangle(Cr, 0, 0, FWidth, FHeight);
  cairo_fill(Cr);
  cairo_restore(Cr);
}

// ---------------------------------------------------------------------------------------
// TMetafile

TMetafile::TMetafile() = default;

TMetafile::~TMetafile() {
  if (FSurface) cairo_surface_destroy(FSurface);
}

// Starts an empty recording of the current size, or none if either side is 0. It does not notify;
// callers do that once they are finished.
void TMetafile::NewRecording() {
  if (FSurface) cairo_surface_destroy(FSurface);
  FSurface = nullptr;
  if (FWidth > 0 && FHeight > 0) {
    const cairo_rectangle_t Extents{0, 0, static_cast<double>(FWidth), static_cast<double>(FHeight)};
    FSurface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &Extents);
  }
}

// Recorded drawing is lost, even if the size stays the same.
void TMetafile::SetSize(int32_t AWidth, int32_t AHeight) {
  FWidth = std::max(0, AWidth);
  FHeight = std::max(0, AHeight);
  NewRecording();
  OnChange(this);
}

void TMetafile::Clear() {
  NewRecording();
  OnChange(this);
}

// Any graphic, another metafile included, is drawn into a new recording of the same size.
void TMetafile::Assign(Classes::TPersistent* Source) {
  if (!Source) {
    SetSize(0, 0);
    return;
  }
  if (Source == this) return;
  if (auto* G = dynamic_cast<TGraphic*>(Source)) {
    FWidth = G->Width();
    FHeight = G->Height();
    NewRecording();
    if (FSurface) {
      // This canvas ends with the block, so the context is released before the listeners are told.
      TCanvas C;
      C.SetHandle(TCairo(FSurface));
      G->DrawOn(C, Rect(0, 0, FWidth, FHeight));
    }
    OnChange(this);
    return;
  }
  inherited::Assign(Source);
}

void TMetafile::LoadFromFile(const std::string& FileName) {
  (void)FileName;
  throw EInvalidGraphic("Metafile files cannot be read");
}

void TMetafile::SaveToFile(const std::string& FileName) const {
  TFileIo Io;
  Io.File = OpenForWrite(FileName);
  // A metafile without a size still gives a valid file, of 1 x 1 with nothing in it.
  cairo_surface_t* Svg = cairo_svg_surface_create_for_stream(&WriteToFile, &Io, std::max(1, FWidth), std::max(1, FHeight));
  if (FSurface) {
    TCairo Cr(Svg);
    cairo_rectangle(Cr, 0, 0, FWidth, FHeight);
    cairo_clip(Cr);
    cairo_set_source_surface(Cr, FSurface, 0, 0);
    cairo_paint(Cr);
  }
  // Writes out the rest of the document through WriteToFile. It must therefore come before the
  // status is read and while the file is still open.
  cairo_surface_finish(Svg);
  if (FSurface) cairo_surface_flush(FSurface);  // lets go of the snapshot the SVG surface took
  const cairo_status_t Status = cairo_surface_status(Svg);
  cairo_surface_destroy(Svg);
  FinishWrite(Io, FileName, Status);
}

void TMetafile::DrawOn(TCanvas& ACanvas, const TRect& R) const {
  cairo_t* Cr = ACanvas.Handle();
  if (!Cr || !FSurface || FWidth <= 0 || FHeight <= 0 || R.Width() == 0 || R.Height() == 0) return;
  cairo_surface_flush(FSurface);
  cairo_save(Cr);
  cairo_translate(Cr, R.Left, R.Top);
  cairo_scale(Cr, static_cast<double>(R.Width()) / FWidth, static_cast<double>(R.Height()) / FHeight);
  cairo_new_path(Cr);
  cairo_rectangle(Cr, 0, 0, FWidth, FHeight);
  // cairo_paint covers everything within the clip, so the clip holds the recording inside the
  // target rectangle.
  cairo_clip(Cr);
  cairo_set_operator(Cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(Cr, FSurface, 0, 0);
  cairo_paint(Cr);
  cairo_restore(Cr);
}

// Begins a new recording and discards the old one. With a size set the recording is limited to it;
// otherwise it is unbounded and the size is measured when the canvas is destroyed. The metafile
// must outlive this canvas.
TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile) : FMetafile(AMetafile) {
  if (!FMetafile) return;
  if (FMetafile->FWidth > 0 && FMetafile->FHeight > 0) {
    FMetafile->NewRecording();
  } else {
    if (FMetafile->FSurface) cairo_surface_destroy(FMetafile->FSurface);
    FMetafile->FSurface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    FUnbounded = true;
  }
  SetHandle(TCairo(FMetafile->FSurface));
}

TMetafileCanvas::~TMetafileCanvas() {
  // Ends the drawing and releases the context before the recording is measured.
  SetHandle(nullptr);
  if (!FMetafile) return;
  if (FUnbounded && FMetafile->FSurface) {
    double X;
    double Y;
    double W;
    double H;
    cairo_recording_surface_ink_extents(FMetafile->FSurface, &X, &Y, &W, &H);
    // The size runs from the origin to the far edge of what was drawn, so positions are kept: ink
    // from X = 5 with a width of 20 gives a width of 25. Nothing drawn, or only ink left of the
    // origin, gives 0.
    FMetafile->FWidth = W > 0 ? std::max(0, ClampToInt(std::ceil(X + W))) : 0;
    FMetafile->FHeight = H > 0 ? std::max(0, ClampToInt(std::ceil(Y + H))) : 0;
  }
  // An exception that left the destructor would end the program.
  try {
    FMetafile->OnChange(FMetafile);
  } catch (...) {
    // A handler that fails cannot be reported from here.
  }
}

// ---------------------------------------------------------------------------------------
// TPicture

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

// Keeps a copy and never the object passed in, which stays with its owner. The copy is an instance
// of the same run-time class filled by Assign; if that throws, the picture still has its old
// graphic. Passing the picture's own graphic only notifies.
void TPicture::SetGraphic(TGraphic* Value) {
  if (!Value) {
    FGraphic.reset();
  } else if (Value != FGraphic.get()) {
    System::TObject* Made = Value->ClassType()->CreateInstance(nullptr);
    auto* G = dynamic_cast<TGraphic*>(Made);
    if (!G) {
      System::FreeObject(Made);
      throw EInvalidGraphic("Cannot copy a graphic of class " + Value->ClassName());
    }
    TOwned<TGraphic> Copy(G);
    Copy->Assign(Value);
    FGraphic = std::move(Copy);
  }
  OnChange(this);
}

// If the picture holds anything other than a bitmap, it is dropped and an empty bitmap put in its
// place. The picture owns the result, which is valid until the graphic is replaced.
TBitmap* TPicture::Bitmap() {
  if (!System::Is<TBitmap>(FGraphic.get())) {
    FGraphic.reset(TBitmap::Create());
    OnChange(this);
  }
  return static_cast<TBitmap*>(FGraphic.get());
}

void TPicture::Assign(Classes::TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
  } else if (auto* P = dynamic_cast<TPicture*>(Source)) {
    if (P != this) SetGraphic(P->Graphic());
  } else if (auto* G = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(G);
  } else {
    inherited::Assign(Source);
  }
}

// The extension, in any case, picks the class that reads the file. The new graphic is loaded
// completely before it replaces the old one, so a failed load leaves the picture as it was.
void TPicture::LoadFromFile(const std::string& FileName) {
  const std::string Ext = LowerCase(FileSys::ExtractFileExt(FileName));
  TOwned<TGraphic> G;
  if (Ext == ".png")
    G.reset(TBitmap::Create());
  else if (Ext == ".svg" || Ext == ".vxm")
    G.reset(TMetafile::Create());
  else
    throw EInvalidGraphic("Unknown picture file extension (" + Ext + ")");
  G->LoadFromFile(FileName);
  FGraphic = std::move(G);
  OnChange(this);
}

// The format follows from the kind of graphic, PNG for a bitmap and SVG for a metafile, not from
// the extension. An empty picture writes no file.
void TPicture::SaveToFile(const std::string& FileName) const {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

}  // namespace vexa::Graphics
