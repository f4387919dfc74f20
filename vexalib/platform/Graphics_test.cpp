/*
 * Checks drawing by reading pixels back: most canvas tests paint on a small in-memory bitmap,
 * which starts out white, and then compare single pixels or the bounds of what was painted with
 * worked-out values. Those bounds come from helpers that scan the bitmap through its canvas, so
 * they see canvas coordinates and depend on the current origin. Text is compared with measured
 * extents where glyph shapes matter, and as PNG data where two drawings must be identical.
 * Metafiles are replayed onto bitmaps so that the same helpers can judge them.
 */
#include "vexalib/platform/Graphics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/platform/TypInfo.h"

namespace {

using namespace vexa::Graphics;
using vexa::TestTemp::TTempDir;

// The bounds of the pixels darker than mid-grey in R of a bitmap (empty when none).
TRect InkBounds(const TBitmap& B, TRect R) {
  // Starts inside out, so the first dark pixel sets all four edges. In a 20 x 20 area a lone dark
  // pixel at (3, 4) gives Left = min(20, 3) = 3 and Right = max(0, 4) = 4, hence Rect(3, 4, 4, 5).
  TRect Ink{R.Right, R.Bottom, R.Left, R.Top};
  bool Any = false;
  for (int Y = R.Top; Y < R.Bottom; ++Y)
    for (int X = R.Left; X < R.Right; ++X) {
      const TColor C = B.Canvas()->Pixel(X, Y);
      // All three channels must be below 128, so one bright channel is enough to disqualify a
      // pixel. Red, yellow and aqua therefore do not count as ink, and tests can look for black
      // text or outlines on top of such a fill.
      if ((C & 0xFF) < 128 && ((C >> 8) & 0xFF) < 128 && ((C >> 16) & 0xFF) < 128) {
        Any = true;
        Ink.Left = std::min(Ink.Left, X);
        Ink.Top = std::min(Ink.Top, Y);
        Ink.Right = std::max(Ink.Right, X + 1);
        Ink.Bottom = std::max(Ink.Bottom, Y + 1);
      }
    }
  // Without Any the inside-out start value would be returned for an area with no dark pixel, and
  // IsEmpty would be asked about a rectangle with negative sides.
  return Any ? Ink : TRect{};
}

TRect InkBounds(const TBitmap& B) { return InkBounds(B, Rect(0, 0, B.Width(), B.Height())); }

// Each comparison adds 0 or 1. White paint is not counted, because it looks the same as untouched
// bitmap.
int PaintedPixels(const TBitmap& B) {
  int N = 0;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X) N += B.Canvas()->Pixel(X, Y) != clWhite;
  return N;
}

// The bounds of the pixels that are not white.
TRect PaintedBounds(const TBitmap& B) {
  TRect Ink{B.Width(), B.Height(), 0, 0};
  bool Any = false;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X)
      if (B.Canvas()->Pixel(X, Y) != clWhite) {
        Any = true;
        // X + 1 and Y + 1 make the pixel a rectangle with exclusive far edges, as the canvas uses
        // them: pixel (2, 3) becomes Rect(2, 3, 3, 4).
        Ink = UnionRect(Ink, Rect(X, Y, X + 1, Y + 1));
      }
  return Any ? Ink : TRect{};
}

using vexa::TestTemp::ReadAll;

// ---------------------------------------------------------------------------------------
// Colours and fonts

TEST(GraphicsColor, SystemColoursMapToTheFixedPaletteAndPlainColoursStay) {
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  // Red sits in the lowest byte, so this value reads as blue C8, green D0, red D4.
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4);
  EXPECT_EQ(ColorToRGB(clHighlightText), clWhite);
  EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
  // An index as high as 200 is expected to resolve to black, with no exception.
  EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack);
}

TEST(GraphicsColor, NamesAndNumbersConvertBothWays) {
  struct {
    TColor Color;
    const char* Text;
  } const Cases[] = {{clRed, "clRed"}, {clBtnFace, "clBtnFace"}, {clNone, "clNone"}, {0x00123456, "$00123456"}};
  // A colour without a name is written as a dollar sign and eight hex digits, and each text must
  // also convert back to the very same value.
  for (const auto& C : Cases) {
    EXPECT_EQ(ColorToString(C.Color), C.Text);
    EXPECT_EQ(StringToColor(C.Text), C.Color) << C.Text;
  }
  // Names are matched without regard to case.
  EXPECT_EQ(StringToColor("CLWINDOW"), clWindow);
  // Plain decimal numbers are accepted too: 255 fills only the low byte, which is red.
  EXPECT_EQ(StringToColor("255"), clRed);
  EXPECT_THROW(StringToColor("clNoSuchColour"), vexa::SysUtils::EConvertError);
}

TEST(GraphicsFont, HeightFollowsSizeAtTheResolutionAndAssignKeepsPointSize) {
  TFont Screen;
  Screen.SetSize(12);
  // A size in points becomes a negative pixel height of size * dpi / 72: 12 * 96 / 72 = 16.
  EXPECT_EQ(Screen.Height(), -16);
  Screen.SetHeight(-13);
  // The way back rounds to whole points: 13 * 72 / 96 = 9.75, which gives 10.
  EXPECT_EQ(Screen.Size(), 10);

  TFont Printer;
  Printer.SetPixelsPerInch(300);
  int Changes = 0;
  struct TCounter {
    int* N;
    void Changed(vexa::System::TObject*) { ++*N; }
  } Counter{&Changes};
  // Attached after the resolution is set, so the counter sees only what Assign triggers.
  Printer.OnChange = vexa::System::MakeEvent<&TCounter::Changed>(&Counter);
  Screen.SetStyle({fsBold});
  Printer.Assign(&Screen);
  // Assign changes both size and style here but must notify once, not once for each property.
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Printer.Size(), 10);
  // Assign carries over the point size and works out the height anew: 10 * 300 / 72 = 41.67,
  // rounded to 42. Copying the height of -13 would shrink the printed text to about 3 pt.
  EXPECT_EQ(Printer.Height(), -42);  // 10 pt at 300 dpi
  EXPECT_TRUE(Printer.Style().Contains(fsBold));
}

TEST(GraphicsFont, FontPenAndBrushPublishTheirProperties) {
  namespace TI = vexa::TypInfo;
  TFont F;
  TI::SetStrProp(&F, TI::GetPropInfo(&F, "Name"), "DejaVu Serif");
  TI::SetOrdProp(&F, TI::GetPropInfo(&F, "Size"), 14);
  TI::SetOrdProp(&F, TI::GetPropInfo(&F, "Color"), clRed);
  EXPECT_EQ(F.Name(), "DejaVu Serif");
  EXPECT_EQ(F.Size(), 14);
  EXPECT_EQ(F.Color(), clRed);
  // Setting Size through its property information runs the same conversion as SetSize: 14 * 96 /
  // 72 = 18.67, rounded to 19.
  EXPECT_EQ(TI::GetOrdProp(&F, TI::GetPropInfo(&F, "Height")), -19);
  TPen P;
  TI::SetOrdProp(&P, TI::GetPropInfo(&P, "Style"), psDot);
  EXPECT_EQ(P.Style(), psDot);
  TBrush B;
  // Asserted rather than expected, because the next line hands this pointer on to GetOrdProp.
  ASSERT_NE(TI::GetPropInfo(&B, "Style"), nullptr);
  EXPECT_EQ(TI::GetOrdProp(&B, TI::GetPropInfo(&B, "Style")), bsSolid);
}

// ---------------------------------------------------------------------------------------
// Shapes

TEST(GraphicsCanvas, FillRectCoversItsPixelsWithRightAndBottomEdgesExclusive) {
  TBitmap B(20, 20);
  TCanvas& C = *B.Canvas();
  EXPECT_EQ(C.Pixel(0, 0), clWhite);
  C.Brush()->SetColor(clBlue);
  C.FillRect(Rect(2, 3, 12, 8));
  EXPECT_EQ(C.Pixel(2, 3), clBlue);
  EXPECT_EQ(C.Pixel(11, 7), clBlue);
  EXPECT_EQ(C.Pixel(12, 7), clWhite);
  EXPECT_EQ(C.Pixel(11, 8), clWhite);
  EXPECT_EQ(C.Pixel(1, 3), clWhite);
  EXPECT_EQ(PaintedBounds(B), Rect(2, 3, 12, 8));
  // Reading outside the bitmap yields clNone instead of failing, which differs from every colour
  // that was painted.
  EXPECT_EQ(C.Pixel(-1, 0), clNone);
  EXPECT_EQ(C.Pixel(20, 0), clNone);
}

TEST(GraphicsCanvas, RectangleOutlinesInsideItsBoundsAndFillsWithTheBrush) {
  TBitmap B(20, 20);
  TCanvas& C = *B.Canvas();
  C.Brush()->SetColor(clYellow);
  C.Pen()->SetColor(clRed);
  C.Rectangle(2, 2, 10, 8);
  EXPECT_EQ(C.Pixel(2, 2), clRed);
  // The far edges are exclusive for the outline as well, so its last column is 10 - 1 = 9 and its
  // last row 8 - 1 = 7.
  EXPECT_EQ(C.Pixel(9, 7), clRed);
  EXPECT_EQ(C.Pixel(5, 2), clRed);
  EXPECT_EQ(C.Pixel(5, 5), clYellow);
  EXPECT_EQ(C.Pixel(10, 5), clWhite);
  EXPECT_EQ(C.Pixel(5, 8), clWhite);

  // A wide pen stays inside too; a clear brush leaves the inside alone.
  C.Brush()->SetStyle(bsClear);
  C.Pen()->SetWidth(3);
  C.Pen()->SetColor(clBlack);
  // With a width of 3 the outline takes columns 10 to 12 and 17 to 19, which leaves 13 to 16
  // untouched. A pen centred on the edge would spill outside the bounds.
  C.Rectangle(10, 10, 20, 20);
  EXPECT_EQ(C.Pixel(10, 10), clBlack);
  EXPECT_EQ(C.Pixel(12, 15), clBlack);
  EXPECT_EQ(C.Pixel(13, 15), clWhite);
  EXPECT_EQ(C.Pixel(19, 19), clBlack);
  EXPECT_EQ(C.Pixel(17, 15), clBlack);
  EXPECT_EQ(C.Pixel(16, 15), clWhite);

  // No pen: only the brush.
  C.Pen()->SetStyle(psClear);
  // The brush was bsClear until here. Setting a colour has to make it fill again, since no call
  // sets the style back and the pixels below must be green.
  C.Brush()->SetColor(clGreen);
  C.Rectangle(0, 12, 5, 17);
  EXPECT_EQ(C.Pixel(0, 12), clGreen);
  EXPECT_EQ(C.Pixel(4, 16), clGreen);
}

TEST(GraphicsCanvas, LinesAreCrispAndStopBeforeTheirEndPoint) {
  TBitmap B(20, 20);
  TCanvas& C = *B.Canvas();
  C.MoveTo(2, 5);
  // Paints columns 2 to 11 only, yet the pen position moves on to (12, 5).
  C.LineTo(12, 5);
  EXPECT_EQ(C.PenPos(), Point(12, 5));
  for (int X = 2; X < 12; ++X) EXPECT_EQ(C.Pixel(X, 5), clBlack) << X;
  EXPECT_EQ(C.Pixel(12, 5), clWhite);
  EXPECT_EQ(C.Pixel(1, 5), clWhite);
  EXPECT_EQ(C.Pixel(6, 4), clWhite);
  EXPECT_EQ(C.Pixel(6, 6), clWhite);

  C.LineTo(12, 15);  // on down from the pen position
  // The second line starts on (12, 5), the pixel the first one left out, so connected lines close
  // their corner without painting it twice.
  for (int Y = 5; Y < 15; ++Y) EXPECT_EQ(C.Pixel(12, Y), clBlack) << Y;
  EXPECT_EQ(C.Pixel(12, 15), clWhite);
  EXPECT_EQ(C.Pixel(13, 10), clWhite);
}

TEST(GraphicsCanvas, DashStylesLeaveGapsAndAClearPenDrawsNothing) {
  struct {
    TPenStyle Style;
    // The least number of white pixels among the 100 along the line. Zero is checked exactly; the
    // others are lower bounds, so the dash lengths can vary somewhat.
    int MinGaps;
  } const Cases[] = {{psSolid, 0}, {psDash, 6}, {psDot, 40}, {psDashDot, 10}, {psDashDotDot, 20}, {psClear, 100}};
  for (const auto& Case : Cases) {
    TBitmap B(100, 3);
    B.Canvas()->Pen()->SetStyle(Case.Style);
    B.Canvas()->MoveTo(0, 1);
    B.Canvas()->LineTo(100, 1);
    int Gaps = 0;
    for (int X = 0; X < 100; ++X) Gaps += B.Canvas()->Pixel(X, 1) == clWhite;
    if (Case.MinGaps == 0)
      EXPECT_EQ(Gaps, 0);
    else
      EXPECT_GE(Gaps, Case.MinGaps) << int(Case.Style);
    // A clear pen leaves all 100 pixels white; every other style must paint at least one.
    if (Case.Style != psClear) {
      EXPECT_LT(Gaps, 100);
    }
  }
}

TEST(GraphicsCanvas, EllipseAndRoundRectFillTheirShapeNotTheCorners) {
  TBitmap B(40, 20);
  TCanvas& C = *B.Canvas();
  // Red is not ink to InkBounds, so the bounds checked below are those of the black outline alone.
  C.Brush()->SetColor(clRed);
  C.Pen()->SetColor(clBlack);
  C.Ellipse(0, 0, 20, 20);
  EXPECT_EQ(C.Pixel(10, 10), clRed);
  EXPECT_EQ(C.Pixel(0, 0), clWhite);
  EXPECT_EQ(C.Pixel(19, 19), clWhite);
  EXPECT_EQ(C.Pixel(20, 10), clWhite);
  EXPECT_EQ(InkBounds(B, Rect(0, 0, 20, 20)), Rect(0, 0, 20, 20));  // the outline touches all four sides

  C.RoundRect(20, 0, 40, 20, 10, 10);
  EXPECT_EQ(C.Pixel(30, 10), clRed);
  EXPECT_EQ(C.Pixel(20, 0), clWhite);
  EXPECT_EQ(C.Pixel(30, 0), clBlack);
}

TEST(GraphicsCanvas, OriginMovesDrawingAndTheClipKeepsItIn) {
  TBitmap B(30, 30);
  TCanvas& C = *B.Canvas();
  C.Brush()->SetColor(clBlack);
  C.SaveState();
  C.SetOrigin(Point(10, 10));
  // The clip is given relative to the origin: Rect(0, 0, 5, 5) at origin (10, 10) covers bitmap
  // pixels 10 to 14 both ways. The 20 x 20 fill that follows is cut down to that square.
  C.IntersectClipRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(C.ClipRect(), Rect(0, 0, 5, 5));
  C.FillRect(Rect(0, 0, 20, 20));
  EXPECT_EQ(C.Pixel(0, 0), clBlack);  // canvas coordinates follow the origin
  // Must come before InkBounds, which reads through the same canvas: with the origin still moved,
  // its coordinates would be off by 10. Origin and clip both return to what SaveState found.
  C.RestoreState();
  EXPECT_EQ(C.Origin(), Point(0, 0));
  EXPECT_EQ(InkBounds(B), Rect(10, 10, 15, 15));
  EXPECT_EQ(C.ClipRect(), Rect(0, 0, 30, 30));

  C.SetClipRect(Rect(0, 0, 3, 3));
  C.FillRect(Rect(0, 0, 30, 30));
  C.ResetClip();
  // Looks only at the top left corner, because the square from the first half is still on the
  // bitmap at (10, 10).
  EXPECT_EQ(InkBounds(B, Rect(0, 0, 10, 10)), Rect(0, 0, 3, 3));
}

TEST(GraphicsCanvas, ACanvasWithoutSurfaceMeasuresButDrawsNothing) {
  TCanvas C;
  EXPECT_FALSE(C.HandleAllocated());
  // Drawing without a surface is silently dropped, while measuring must give the same widths as a
  // canvas that has one.
  C.Rectangle(0, 0, 10, 10);
  C.TextOut(0, 0, "x");
  EXPECT_EQ(C.Pixel(0, 0), clNone);
  TBitmap B(10, 10);
  EXPECT_EQ(C.TextWidth("Measured"), B.Canvas()->TextWidth("Measured"));
  EXPECT_GT(C.TextWidth("Measured"), 0);
}

// ---------------------------------------------------------------------------------------
// Text

TEST(GraphicsText, TextOutDrawsInkInsideItsExtentOverTheBrush) {
  TBitmap B(120, 40);
  TCanvas& C = *B.Canvas();
  C.Font()->SetSize(12);
  C.Brush()->SetColor(clYellow);
  const std::string Text = "Hello";
  const TPoint Ext = C.TextExtent(Text);
  C.TextOut(10, 5, Text);
  // TextOut leaves the pen at the right end of the text on its top line, so further text can
  // follow on directly.
  EXPECT_EQ(C.PenPos(), Point(10 + Ext.X, 5));
  const TRect Ink = InkBounds(B);
  ASSERT_FALSE(Ink.IsEmpty()) << "no text was drawn";
  EXPECT_GE(Ink.Left, 10);
  EXPECT_GE(Ink.Top, 5);
  EXPECT_LE(Ink.Right, 10 + Ext.X);
  EXPECT_LE(Ink.Bottom, 5 + Ext.Y);
  EXPECT_GT(Ink.Width(), Ext.X / 2);
  EXPECT_EQ(C.Pixel(10, 5), clYellow);            // the background of the text
  EXPECT_EQ(C.Pixel(10 + Ext.X + 1, 5), clWhite);  // and nothing past it

  TBitmap Clear(120, 40);
  Clear.Canvas()->Brush()->SetStyle(bsClear);
  Clear.Canvas()->TextOut(10, 5, "Hello");
  EXPECT_EQ(Clear.Canvas()->Pixel(10, 5), clWhite);
  EXPECT_FALSE(InkBounds(Clear).IsEmpty());
}

TEST(GraphicsText, MeasuresGrowWithTheTextAndTheResolution) {
  TCanvas C;
  EXPECT_EQ(C.TextWidth(""), 0);
  EXPECT_GT(C.TextHeight(""), 0);
  // The line height belongs to the font and not to the letters, so even an empty text has one.
  EXPECT_EQ(C.TextHeight("Ag"), C.TextHeight(""));
  EXPECT_LT(C.TextWidth("ab"), C.TextWidth("abab"));
  // 8 pt DejaVu Sans at 96 dpi: about 11 pixels of em, 13 of line.
  EXPECT_GE(C.TextHeight("A"), 12);
  EXPECT_LE(C.TextHeight("A"), 14);

  // With hint metrics off a text scales with the resolution.
  const std::string Text = "The quick brown fox jumps over the lazy dog";
  const int W96 = C.TextWidth(Text);
  C.SetPixelsPerInch(300);
  // The canvas resolution reaches its font: the default 8 pt give 8 * 300 / 72 = 33.3, rounded to
  // 33.
  EXPECT_EQ(C.Font()->Height(), -33);
  // The width should grow by 300 / 96 = 3.125 whatever the length of the text; adding up rounded
  // glyph widths would drift by more than the 3 pixels allowed.
  EXPECT_NEAR(C.TextWidth(Text), W96 * 300.0 / 96.0, 3.0);
  // Bold is wider; a fixed pitch gives equal widths.
  C.SetPixelsPerInch(96);
  TCanvas Bold;
  Bold.Font()->SetStyle({fsBold});
  EXPECT_GT(Bold.TextWidth(Text), W96);
  C.Font()->SetName("DejaVu Sans Mono");
  EXPECT_EQ(C.TextWidth("iiii"), C.TextWidth("WWWW"));
}

TEST(GraphicsText, EightBitTextIsReadAsWindows1252) {
  EXPECT_EQ(TextToUtf8("abc"), "abc");
  EXPECT_EQ(TextToUtf8("\xC2\xB5m"), "\xC2\xB5m");        // already UTF-8
  EXPECT_EQ(TextToUtf8("\xB5m"), "\xC2\xB5m");            // micro sign
  EXPECT_EQ(TextToUtf8("\x80 \x96"), "\xE2\x82\xAC \xE2\x80\x93");  // euro, en dash
  TCanvas C;
  // Measuring converts the text too, so both spellings of the micro sign come out equally wide.
  EXPECT_EQ(C.TextWidth("\xB5g"), C.TextWidth("\xC2\xB5g"));
}

TEST(GraphicsText, DrawTextBreaksAtWordsAndCalcRectMeasures) {
  TCanvas C;
  const int LineH = C.TextHeight("x");
  const std::string Text = "one two three four five six";

  // DT_CALCRECT draws nothing and writes the measured size into the rectangle, so the height of 0
  // passed in is replaced.
  TRect One = Rect(0, 0, 1000, 0);
  EXPECT_EQ(C.DrawText(Text, One, DT_CALCRECT), LineH);
  EXPECT_EQ(One, Rect(0, 0, C.TextWidth(Text), LineH));

  // Just wide enough for "three four", so the text breaks into "one two", "three four" and "five
  // six". The height may come out slightly below three times LineH, and the bounds below accept
  // that.
  const int Narrow = C.TextWidth("three four") + 2;
  TRect R = Rect(5, 5, 5 + Narrow, 5);
  const int H = C.DrawText(Text, R, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(H, R.Height());
  EXPECT_GT(H, 2 * LineH);
  EXPECT_LE(H, 3 * LineH);
  EXPECT_LE(R.Width(), Narrow);
  EXPECT_GE(R.Width(), C.TextWidth("three four"));

  // A word wider than the rectangle widens it; it is not cut.
  TRect Long = Rect(0, 0, 10, 0);
  C.DrawText("incomprehensibilities", Long, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(Long.Width(), C.TextWidth("incomprehensibilities"));
  EXPECT_EQ(Long.Height(), LineH);

  // Line ends break lines unless DT_SINGLELINE.
  TRect Lines = Rect(0, 0, 1000, 0);
  // H is the height of the three wrapped lines above. This text has three lines as well, as long
  // as \r\n counts as one break and not two.
  EXPECT_EQ(C.DrawText("a\r\nb\nc", Lines, DT_CALCRECT), H);
  TRect Single = Rect(0, 0, 1000, 0);
  EXPECT_EQ(C.DrawText("a\r\nb\nc", Single, DT_CALCRECT | DT_SINGLELINE), LineH);

  TRect Empty = Rect(3, 4, 50, 50);
  EXPECT_EQ(C.DrawText("", Empty, DT_CALCRECT), 0);
  // The rectangle collapses onto its own top left corner, not onto (0, 0).
  EXPECT_EQ(Empty, Rect(3, 4, 3, 4));
}

TEST(GraphicsText, DrawTextPrefixesAndTabs) {
  TCanvas C;
  // Measures through DrawText on a single line, so that prefix and tab handling, which depend on
  // the format, show up in the width.
  auto Width = [&](const std::string& S, uint32_t F) {
    TRect R = Rect(0, 0, 1000, 0);
    C.DrawText(S, R, F | DT_CALCRECT | DT_SINGLELINE);
    return R.Width();
  };
  EXPECT_EQ(Width("&File", 0), C.TextWidth("File"));
  EXPECT_EQ(Width("&File", DT_NOPREFIX), C.TextWidth("&File"));
  EXPECT_EQ(Width("Salt && pepper", 0), C.TextWidth("Salt & pepper"));
  EXPECT_GT(Width("a\tb", DT_EXPANDTABS), Width("a\tb", 0) + 2 * C.TextWidth("a"));
  // Without DT_EXPANDTABS a tab is as wide as one space.
  EXPECT_EQ(Width("a\tb", 0), C.TextWidth("a b"));

  // The prefix underline shows as ink under the letter.
  TBitmap Plain(60, 20);
  TBitmap Marked(60, 20);
  TRect R1 = Rect(0, 0, 60, 20);
  TRect R2 = R1;
  Plain.Canvas()->DrawText("File", R1, DT_NOPREFIX);
  Marked.Canvas()->DrawText("&File", R2, 0);
  // Both bitmaps show the same letters, so the extra pixels are the underline. Counting pixels
  // finds it where comparing bounds might not.
  EXPECT_GE(PaintedPixels(Marked), PaintedPixels(Plain) + 4);
}

TEST(GraphicsText, DrawTextAlignsInItsRectangle) {
  struct {
    uint32_t Format;
    int Where;  // -1 left or top, 0 centre, 1 right or bottom
    bool Vertical;
  } const Cases[] = {{DT_LEFT, -1, false},   {DT_CENTER, 0, false},
                     {DT_RIGHT, 1, false},   {DT_SINGLELINE | DT_VCENTER, 0, true},
                     {DT_SINGLELINE | DT_BOTTOM, 1, true}, {DT_VCENTER, -1, true}};
  // The last case has DT_VCENTER without DT_SINGLELINE, where centring has no effect and the text
  // must stay at the top.
  for (const auto& Case : Cases) {
    TBitmap B(200, 60);
    TRect R = Rect(0, 0, 200, 60);
    B.Canvas()->DrawText("Middle", R, Case.Format);
    const TRect Ink = InkBounds(B);
    ASSERT_FALSE(Ink.IsEmpty());
    // Lo is the gap before the ink and Hi the gap after it, along the axis under test. Aligned
    // text has a small gap on its side; centred text has two gaps of nearly the same size.
    const int Lo = Case.Vertical ? Ink.Top : Ink.Left;
    const int Hi = Case.Vertical ? 60 - Ink.Bottom : 200 - Ink.Right;
    if (Case.Where < 0) {
      EXPECT_LT(Lo, 4) << Case.Format;
    } else if (Case.Where > 0) {
      EXPECT_LT(Hi, 6) << Case.Format;
    } else {
      EXPECT_NEAR(Lo, Hi, 4) << Case.Format;
    }
  }
}

TEST(GraphicsText, EndEllipsisKeepsTheTextInsideTheRectangle) {
  const std::string Text = "A line that is far too long for its box";
  TBitmap Cut(300, 20);
  TBitmap Over(300, 20);
  TRect R1 = Rect(0, 0, 80, 20);
  TRect R2 = R1;
  // DT_NOCLIP is set for both bitmaps, so only the ellipsis can keep the ink left of 80. The
  // second bitmap proves that the text would otherwise run past 150.
  Cut.Canvas()->DrawText(Text, R1, DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
  Over.Canvas()->DrawText(Text, R2, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_LE(InkBounds(Cut).Right, 80);
  // Guards against a cut that throws away far more of the text than it has to.
  EXPECT_GT(InkBounds(Cut).Right, 60);
  EXPECT_GT(InkBounds(Over).Right, 150);
}

TEST(GraphicsText, TextRectFillsAndClipsToItsRectangle) {
  TBitmap B(100, 30);
  TCanvas& C = *B.Canvas();
  C.Font()->SetSize(14);
  C.Brush()->SetColor(clAqua);
  C.TextRect(Rect(10, 5, 30, 25), 10, 5, "WWWWWW");
  EXPECT_EQ(InkBounds(B).Right <= 30, true);
  EXPECT_GT(InkBounds(B).Width(), 10);
  // The last pixel inside the rectangle: the fill covers all of it, not just the area behind the
  // text.
  EXPECT_EQ(C.Pixel(29, 24), clAqua);
  EXPECT_EQ(C.Pixel(30, 10), clWhite);
}

// What a canvas draws of a text in one state of its font, rectangle and formats: the
// pixels of DrawText and TextOut, and the measures.
struct TTextState {
  std::string Name = DefaultFontName;
  int Size = 8;
  TFontStyles Style;
  TFontPitch Pitch = fpDefault;
  int Ppi = 96;
  // The ampersand gives the step that adds DT_NOPREFIX something to change.
  std::string Text = "&File and edit menus of the lab";
  TRect R = Rect(4, 4, 120, 44);
  uint32_t Format = DT_WORDBREAK;
};

struct TTextLook {
  std::string Png;
  TRect Calc;
  int Height = 0;
  int Width = 0;
  // Compares every member, so a measure added to this struct is checked without further work.
  friend bool operator==(const TTextLook&, const TTextLook&) = default;
};

TTextLook DrawState(const TTextState& S) {
  TBitmap B(240, 90);
  TCanvas& C = *B.Canvas();
  C.SetPixelsPerInch(S.Ppi);
  C.Font()->SetName(S.Name);
  C.Font()->SetSize(S.Size);
  C.Font()->SetStyle(S.Style);
  C.Font()->SetPitch(S.Pitch);
  C.Brush()->SetColor(clYellow);
  TTextLook L;
  // DrawText writes to the rectangle it is given, so measuring and drawing each get a copy of S.R;
  // otherwise the drawing would use the measured one.
  L.Calc = S.R;
  C.DrawText(S.Text, L.Calc, S.Format | DT_CALCRECT);
  TRect R = S.R;
  L.Height = C.DrawText(S.Text, R, S.Format);
  // Placed below the rectangle, whose bottom is at most 44, so both ways of drawing text fit into
  // one image without covering each other.
  C.TextOut(4, 60, S.Text);
  L.Width = C.TextWidth(S.Text);
  L.Png = B.PngData();
  return L;
}

// The same drawing on a thread of its own, which has laid out no text yet.
TTextLook DrawStateFresh(const TTextState& S) {
  TTextLook L;
  std::thread T([&] { L = DrawState(S); });
  // L is filled in by the other thread through a reference, so it may be read only after the join.
  T.join();
  return L;
}

// A thread keeps the layouts of the texts it drew last; what a canvas shows must still
// follow every change of what the layout is made of. Each step changes one thing: drawn
// after all the steps before it, it looks as on a fresh thread, and other than before.
TEST(GraphicsText, KeptLayoutsFollowTheFontTheTextAndTheRectangle) {
  // The steps build on one another and their order counts: expanding tabs changes something only
  // once the text contains a tab, and the single line step also takes the ellipsis away again.
  struct {
    const char* What;
    void (*Change)(TTextState&);
  } const Steps[] = {
      {"text", [](TTextState& S) { S.Text = "&File and edit menus of the labs"; }},
      {"width", [](TTextState& S) { S.R.Right = 90; }},
      {"name", [](TTextState& S) { S.Name = "DejaVu Serif"; }},
      {"size", [](TTextState& S) { S.Size = 10; }},
      {"bold", [](TTextState& S) { S.Style = {fsBold}; }},
      {"italic", [](TTextState& S) { S.Style = {fsBold, fsItalic}; }},
      {"underline", [](TTextState& S) { S.Style = {fsUnderline}; }},
      {"strike out", [](TTextState& S) { S.Style = {fsUnderline, fsStrikeOut}; }},
      {"unknown name", [](TTextState& S) { S.Name = "No Such Font Family"; }},
      {"fixed pitch", [](TTextState& S) { S.Pitch = fpFixed; }},
      {"resolution", [](TTextState& S) { S.Ppi = 120; }},
      {"ellipsis", [](TTextState& S) { S.Format |= DT_END_ELLIPSIS; }},
      {"height", [](TTextState& S) { S.R.Bottom = 20; }},
      {"no prefix", [](TTextState& S) { S.Format |= DT_NOPREFIX; }},
      {"single line", [](TTextState& S) { S.Format = (S.Format | DT_SINGLELINE) & ~DT_END_ELLIPSIS; }},
      {"tab", [](TTextState& S) { S.Text = "Tab\tstop"; }},
      {"expand tabs", [](TTextState& S) { S.Format |= DT_EXPANDTABS; }},
  };
  TTextState S;
  TTextLook Before = DrawState(S);
  ASSERT_TRUE(Before == DrawStateFresh(S));
  for (const auto& Step : Steps) {
    Step.Change(S);
    const TTextLook Now = DrawState(S);
    EXPECT_TRUE(Now == DrawStateFresh(S)) << Step.What;
    // A step that leaves the image as it was fails too, because it could not reveal a layout
    // wrongly kept from the step before.
    EXPECT_TRUE(Now.Png != Before.Png) << Step.What;
    Before = Now;
  }
}

// Threads that draw at once, more texts each than a thread keeps laid out, draw what one
// thread alone draws.
TEST(GraphicsText, ThreadsDrawingTextAtOnceDrawWhatOneThreadDraws) {
  constexpr int Texts = 700;
  auto Draw = [](int I) {
    TBitmap B(160, 18);
    // Odd numbers are drawn bold, so neighbouring texts differ in style as well as in their
    // number.
    B.Canvas()->Font()->SetStyle(I % 2 ? TFontStyles{fsBold} : TFontStyles{});
    B.Canvas()->TextOut(2, 2, "Sample " + std::to_string(I) + " peak");
    return B.PngData();
  };
  std::vector<std::string> Want;
  // Filled completely before the first thread starts and only read afterwards, so the threads
  // share it without a lock.
  for (int I = 0; I < Texts; ++I) Want.push_back(Draw(I));
  // The threads count mismatches here, and the test checks the sum once after all of them have
  // joined.
  std::atomic<int> Wrong{0};
  std::vector<std::thread> Threads;
  for (int T = 0; T < 3; ++T)
    Threads.emplace_back([&, T] {
      for (int Pass = 0; Pass < 2; ++Pass)
        for (int I = 0; I < Texts; ++I) {
          const int K = (I * 7 + T * 101) % Texts;
          if (Draw(K) != Want[static_cast<std::size_t>(K)]) ++Wrong;
        }
    });
  for (std::thread& T : Threads) T.join();
  EXPECT_EQ(Wrong.load(), 0);
  // Drawn again here after the others, they still match.
  for (int I = 0; I < Texts; I += 37) EXPECT_EQ(Draw(I), Want[static_cast<std::size_t>(I)]) << I;
}

// ---------------------------------------------------------------------------------------
// Bitmaps, metafiles, pictures

TEST(GraphicsBitmap, ADrawnBitmapRoundTripsThroughPng) {
  TTempDir Dir;
  TBitmap B(37, 23);
  TCanvas& C = *B.Canvas();
  C.Brush()->SetColor(clTeal);
  C.Ellipse(3, 3, 30, 20);
  C.Pen()->SetColor(clRed);
  C.MoveTo(0, 22);
  C.LineTo(36, 0);
  C.TextOut(2, 2, "Png");
  const std::string File = Dir.File("image.png");
  B.SaveToFile(File);
  // A PNG file starts with one non-text byte followed by these three letters.
  EXPECT_EQ(ReadAll(File).substr(1, 3), "PNG");

  TBitmap L;
  L.LoadFromFile(File);
  ASSERT_EQ(L.Width(), 37);
  ASSERT_EQ(L.Height(), 23);
  // Differences are summed so that a broken round trip reports one number instead of up to 37 * 23
  // = 851 failures.
  int Differ = 0;
  for (int Y = 0; Y < 23; ++Y)
    for (int X = 0; X < 37; ++X) Differ += L.Canvas()->Pixel(X, Y) != C.Pixel(X, Y);
  EXPECT_EQ(Differ, 0);
  EXPECT_EQ(L.Canvas()->Pixel(16, 12), clTeal);

  // The loaded bitmap draws like any other.
  L.Canvas()->Brush()->SetColor(clBlack);
  L.Canvas()->FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(L.Canvas()->Pixel(1, 1), clBlack);
}

TEST(GraphicsBitmap, FileErrorsNameTheFile) {
  TTempDir Dir;
  TBitmap B;
  const std::string Missing = Dir.File("missing.png");
  try {
    B.LoadFromFile(Missing);
    FAIL() << "no error";
  } catch (const vexa::SysUtils::EFOpenError& E) {
    EXPECT_NE(E.Message().find(Missing), std::string::npos) << E.Message();
  }
  const std::string Junk = Dir.File("junk.png");
  std::ofstream(Junk) << "this is not an image";
  try {
    B.LoadFromFile(Junk);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& E) {
    EXPECT_NE(E.Message().find(Junk), std::string::npos) << E.Message();
  }
  // Gives the bitmap real content first, so the save can fail only because of the missing
  // directory.
  B.SetSize(4, 4);
  EXPECT_THROW(B.SaveToFile(Dir.File("no/such/dir.png")), vexa::SysUtils::EFCreateError);
  // A side of zero leaves no surface at all, hence the null handle, and there is nothing to save.
  B.SetSize(0, 4);
  EXPECT_EQ(B.Canvas()->Handle(), nullptr);
  EXPECT_THROW(B.SaveToFile(Dir.File("empty.png")), EInvalidGraphic);
}

TEST(GraphicsBitmap, StretchDrawScalesAndAssignCopies) {
  TBitmap Small(2, 2);
  Small.Canvas()->SetPixel(0, 0, clRed);
  Small.Canvas()->SetPixel(1, 1, clBlue);
  TBitmap Big(20, 20);
  Big.Canvas()->StretchDraw(Rect(0, 0, 20, 20), &Small);
  // Each source pixel becomes a 10 x 10 block. The samples lie well inside their blocks, away from
  // the borders where scaling may blend colours.
  EXPECT_EQ(Big.Canvas()->Pixel(2, 2), clRed);
  EXPECT_EQ(Big.Canvas()->Pixel(17, 17), clBlue);
  EXPECT_EQ(Big.Canvas()->Pixel(17, 2), clWhite);
  Big.Canvas()->Draw(10, 0, &Small);
  EXPECT_EQ(Big.Canvas()->Pixel(10, 0), clRed);
  EXPECT_EQ(Big.Canvas()->Pixel(11, 0), clWhite);

  TBitmap Copy;
  Copy.Assign(&Small);
  // Changing the source after Assign shows that the copy has pixels of its own.
  Small.Canvas()->SetPixel(0, 0, clGreen);
  EXPECT_EQ(Copy.Width(), 2);
  EXPECT_EQ(Copy.Canvas()->Pixel(0, 0), clRed);
}

// Draws a label at 100% on a metafile page of 400 x 100.
void RecordPage(TMetafile& M, const std::string& Text) {
  M.SetSize(400, 100);
  // The canvas ends with this function, so the recording is finished before the caller replays M.
  TMetafileCanvas C(&M);
  C.Font()->SetSize(20);
  C.Brush()->SetStyle(bsClear);
  C.TextOut(10, 20, Text);
}

TEST(GraphicsMetafile, ReplayedTextKeepsItsWidthInProportionAtEveryScale) {
  const std::string Text = "Retention time 12.34 min";
  TMetafile M;
  RecordPage(M, Text);

  TBitmap Direct(400, 100);
  Direct.Canvas()->Font()->SetSize(20);
  Direct.Canvas()->TextOut(10, 20, Text);
  const TRect Ink100 = InkBounds(Direct);
  // The reference must be wide enough for the tolerances of 1 and 2 pixels below to mean
  // something.
  ASSERT_GT(Ink100.Width(), 100);

  TBitmap Replay(400, 100);
  Replay.Canvas()->Draw(0, 0, &M);
  const TRect InkReplay = InkBounds(Replay);
  EXPECT_NEAR(InkReplay.Left, Ink100.Left, 1);
  EXPECT_NEAR(InkReplay.Right, Ink100.Right, 1);

  for (double Scale : {0.5, 2.0}) {
    TBitmap B(static_cast<int>(400 * Scale), static_cast<int>(100 * Scale));
    B.Canvas()->StretchDraw(Rect(0, 0, B.Width(), B.Height()), &M);
    const TRect Ink = InkBounds(B);
    // The ink has to scale with the page: at 0.5 it should be half as wide as in Direct, within 2
    // pixels, even if the font is laid out at another size.
    EXPECT_NEAR(Ink.Width(), Ink100.Width() * Scale, 2.0) << Scale;
    EXPECT_NEAR(Ink.Left, Ink100.Left * Scale, 2.0) << Scale;
    EXPECT_NEAR(Ink.Height(), Ink100.Height() * Scale, 2.0) << Scale;
  }

  // The metafile canvas measures as every other canvas does.
  TMetafile Other;
  Other.SetSize(10, 10);
  TMetafileCanvas C(&Other);
  C.Font()->SetSize(20);
  EXPECT_EQ(C.TextWidth(Text), Direct.Canvas()->TextWidth(Text));
}

TEST(GraphicsMetafile, ANewCanvasStartsANewRecordingAndAnUnsizedOneTakesTheDrawnSize) {
  TMetafile M;
  RecordPage(M, "first");
  {
    // Opening a second canvas discards "first" but keeps the 400 x 100 size. If the old recording
    // survived, its text would widen the bounds below.
    TMetafileCanvas C(&M);
    C.Brush()->SetColor(clBlack);
    C.FillRect(Rect(300, 50, 310, 60));
  }
  TBitmap B(400, 100);
  B.Canvas()->Draw(0, 0, &M);
  EXPECT_EQ(InkBounds(B), Rect(300, 50, 310, 60));

  TMetafile Loose;
  {
    TMetafileCanvas C(&Loose);
    C.Brush()->SetColor(clBlack);
    C.FillRect(Rect(5, 5, 25, 15));
  }
  // The size runs from (0, 0) to the far edges of the drawing, so it is 25 x 15 and not the 20 x
  // 10 of the rectangle itself.
  EXPECT_EQ(Loose.Width(), 25);
  EXPECT_EQ(Loose.Height(), 15);

  TMetafile Copy;
  Copy.Assign(&M);
  // Emptying the source after Assign shows that the copy does not depend on it.
  M.Clear();
  TBitmap C2(400, 100);
  C2.Canvas()->Draw(0, 0, &Copy);
  EXPECT_EQ(InkBounds(C2), Rect(300, 50, 310, 60));
  TBitmap Cleared(400, 100);
  Cleared.Canvas()->Draw(0, 0, &M);
  EXPECT_TRUE(InkBounds(Cleared).IsEmpty());
}

TEST(GraphicsMetafile, SavesSvgAndCannotBeRead) {
  TTempDir Dir;
  TMetafile M;
  RecordPage(M, "svg");
  const std::string File = Dir.File("page.svg");
  M.SaveToFile(File);
  const std::string Svg = ReadAll(File);
  EXPECT_NE(Svg.find("<svg"), std::string::npos);
  // The page size of 400 is written to the file in points.
  EXPECT_NE(Svg.find("400pt"), std::string::npos);
  try {
    M.LoadFromFile(File);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(E.Message(), "Metafile files cannot be read");
  }
}

TEST(GraphicsPicture, LoadsByExtensionAndCopiesWhatItIsGiven) {
  TTempDir Dir;
  TBitmap B(8, 6);
  B.Canvas()->SetPixel(1, 1, clRed);
  // The upper-case extension must still select the bitmap format.
  const std::string File = Dir.File("pic.PNG");
  B.SaveToFile(File);

  TPicture P;
  int Changes = 0;
  struct TCounter {
    int* N;
    void Changed(vexa::System::TObject*) { ++*N; }
  } Counter{&Changes};
  P.OnChange = vexa::System::MakeEvent<&TCounter::Changed>(&Counter);
  P.LoadFromFile(File);
  EXPECT_EQ(Changes, 1);
  ASSERT_TRUE(vexa::System::Is<TBitmap>(P.Graphic()));
  EXPECT_EQ(P.Width(), 8);
  EXPECT_EQ(P.Bitmap()->Canvas()->Pixel(1, 1), clRed);
  // Neither file exists, yet the error is EInvalidGraphic and not the EFOpenError of a missing
  // file, so the extension is judged first.
  EXPECT_THROW(P.LoadFromFile(Dir.File("x.gif")), EInvalidGraphic);
  EXPECT_THROW(P.LoadFromFile(Dir.File("x.svg")), EInvalidGraphic);

  TMetafile M;
  RecordPage(M, "pic");
  P.SetGraphic(&M);
  ASSERT_TRUE(vexa::System::Is<TMetafile>(P.Graphic()));
  EXPECT_NE(P.Graphic(), &M);
  // Has to be read before Bitmap() is called, since that replaces the metafile with an empty
  // bitmap.
  EXPECT_EQ(P.Width(), 400);
  EXPECT_EQ(P.Bitmap()->Width(), 0);  // made a bitmap, empty
  P.Assign(nullptr);
  EXPECT_EQ(P.Graphic(), nullptr);
}

}  // namespace
