/*
 * Checks connector lines first as pure geometry and then as live controls. The geometry tests hand
 * rectangles and places straight to the route functions and compare exact integers, with no form
 * involved. The fixture tests put panels and connectors on a form and read back the computed
 * route, the repaint counters or the pixels of a rendered image. The lines take their colour from
 * the form's canvas pen, so tests that count red pixels set that pen before rendering.
 */
#include "vexalib/controls/LineConnector.h"

#include <gtest/gtest.h>

#include "vexalib/controls/internal/ControlsTestKit.h"
#include "vexalib/platform/ExtCtrls.h"

namespace {

using namespace vexa;
using namespace vexa::LineConnector;
using Graphics::Bounds;
using Graphics::TPoint;

using Line = std::vector<TPoint>;

TEST(LineConnectorGeometry, AttachmentPointsSpreadAroundTheSidesCentre) {
  // The last two rows space the points round(100 x 0.6 / 3) = 20 apart. Index 0 gives 0 - 40 div 2
  // = -20 and index 2 gives 40 - 20 = 20. In the first two rows the odd spacing of 15 halves to 7,
  // which is why the offsets are -7 and 8 and not symmetric.
  struct {
    int L, Count, Index;
    float Fract;
    int Offset;
  } cases[] = {
      {90, 2, 0, 0, -7},     // spacing round(90 / 3 / 2) = 15: 0 - 15 div 2
      {90, 2, 1, 0, 8},      // 15 - 15 div 2
      {90, 1, 0, 0, 0},      // one point: the centre
      {90, 0, 3, 0, 0},      // a count of 0 is 1
      {100, 3, 0, 0.6f, -20}, {100, 3, 2, 0.6f, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.L << " " << c.Count << " " << c.Index);
    EXPECT_EQ(AttachOffset(c.L, TAttach{c.Count, c.Index, c.Fract}), c.Offset);
  }
}

// On the plain bottom-to-top route the horizontal leg runs halfway between the sides: (60 + 120) /
// 2 = 90. When the destination's top lies above the source's bottom, the line first drops 10 to y
// 70, climbs to 10 above the destination (0 - 10 = -10) and enters from there. The right-to-left
// detour keeps the same distance of 10: it turns at 180 + 10 = 190 and enters from 40 - 10 = 30.
TEST(LineConnectorGeometry, RoutesFollowTheSidesAndThePlaces) {
  const auto A = Bounds(100, 20, 80, 40);  // right 180, bottom 60
  const auto Below = Bounds(200, 120, 60, 30);
  const auto Above = Bounds(40, 0, 40, 30);
  const TAttach one;
  struct {
    const char* What;
    TRect Src, Dst;
    TSourceLinePos S;
    TDestLinePos D;
    bool Direct;
    Line Points;
  } cases[] = {
      {"bottom to a top below", A, Below, spBottom, dpTop, false, {{140, 60}, {140, 90}, {230, 90}, {230, 120}}},
      {"bottom to a top above: the detour", A, Above, spBottom, dpTop, false,
       {{140, 60}, {140, 70}, {110, 70}, {110, -10}, {60, -10}, {60, 0}}},
      {"bottom to top, direct", A, Below, spBottom, dpTop, true, {{140, 60}, {230, 120}}},
      {"right to a left further right", A, Below, spRight, dpLeft, false, {{180, 40}, {190, 40}, {190, 135}, {200, 135}}},
      {"right to a left behind it: the detour", A, Above, spRight, dpLeft, false,
       {{180, 40}, {190, 40}, {190, 30}, {30, 30}, {30, 15}, {40, 15}}},
      {"right to left, direct", A, Below, spRight, dpLeft, true, {{180, 40}, {200, 135}}},
      {"an unsupported pair has no line", A, Below, spTop, dpBottom, false, {}},
      {"neither a mixed pair", A, Below, spBottom, dpLeft, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // A middle arrow is requested for every row, but the loop compares only the points; the arrows
    // are checked after it.
    const TRoute r = ComputeRoute(c.Src, c.Dst, c.S, c.D, one, one, c.Direct, TArrowOpt{apMiddle});
    EXPECT_EQ(r.Points, c.Points);
  }
  // The middle arrow points right on the plain route and up on the detour; the other
  // pair has none.
  EXPECT_EQ(ComputeRoute(A, Below, spBottom, dpTop, one, one, false, TArrowOpt{apMiddle}).Arrows,
            (std::vector<TArrowHead>{{{190, 90}, adRight}}));
  // The climbing leg at x 110 goes from y 70 to y -10, so the arrow tip sits at its midpoint, y
  // 30.
  EXPECT_EQ(ComputeRoute(A, Above, spBottom, dpTop, one, one, false, TArrowOpt{apMiddle}).Arrows,
            (std::vector<TArrowHead>{{{110, 30}, adUp}}));
  EXPECT_TRUE(ComputeRoute(A, Below, spRight, dpLeft, one, one, false, TArrowOpt{apMiddle}).Arrows.empty());
}

// From the tip (50, 50), a down arrow of length 6 and width 4 goes back to y 44 and out to x 48
// and 52. Left and Right follow the coordinates and not the arrow's heading: for the up arrow,
// Right is still the larger x, 50 + 6 / 2 = 53, at y 50 + 8 = 58. For an arrow to the right, Left
// is the upper stroke.
TEST(LineConnectorGeometry, ArrowStrokesGoBackAndSideways) {
  TPoint l, r;
  ArrowStrokes({{50, 50}, adDown}, 6, 4, l, r);
  EXPECT_EQ(l, (TPoint{48, 44}));
  EXPECT_EQ(r, (TPoint{52, 44}));
  ArrowStrokes({{50, 50}, adRight}, 6, 4, l, r);
  EXPECT_EQ(l, (TPoint{44, 48}));
  ArrowStrokes({{50, 50}, adUp}, 8, 6, l, r);
  EXPECT_EQ(r, (TPoint{53, 58}));
}

// Pump covers x 40 to 130 and y 20 to 60; Column has the same x range and y 140 to 180. Both are
// centred on x 85, so the default route between them is a vertical line from y 60 to y 140. The
// expected coordinates in the tests below depend on these numbers.
class LineConnectorTest : public ControlsTestKit::TFormFixture {
 protected:
  LineConnectorTest() {
    Pump = Box("Pump", 40, 20, 90, 40);
    Column = Box("Column", 40, 140, 90, 40);
    Connector = Add<TLineConnector>("Conn1", 0, 0);
  }
  ExtCtrls::TPanel* Box(const char* Name, int X, int Y, int W, int H) {
    auto* p = Add<ExtCtrls::TPanel>(Name, X, Y);
    p->SetWidth(W);
    p->SetHeight(H);
    p->SetCaption(Name);
    return p;
  }
  ExtCtrls::TPanel* Pump;
  ExtCtrls::TPanel* Column;
  TLineConnector* Connector;
};

TEST_F(LineConnectorTest, AtRunTimeItIsAOnePixelDisabledControl) {
  EXPECT_EQ(Connector->Width(), 1);
  EXPECT_EQ(Connector->Height(), 1);
  EXPECT_FALSE(Connector->Enabled());
  // Asking for 50 x 50 must still leave one pixel, so the size is enforced on later SetBounds
  // calls and not only at creation.
  Connector->SetBounds(5, 5, 50, 50);
  EXPECT_EQ(Connector->Width(), 1);
  EXPECT_EQ(Connector->SourceConnectCount(), 1);
  EXPECT_TRUE(Connector->ArrowOpt().Empty());
}

TEST_F(LineConnectorTest, TwoConnectorsShareTheDestinationsTopSide) {
  auto* second = Add<TLineConnector>("Conn2", 0, 0);
  // Only the destination's count is 2; the source keeps its default of 1, so both lines leave Pump
  // at the same point.
  for (auto* c : {Connector, second}) {
    c->SetSource(Pump);
    c->SetDest(Column);
    c->SetDestConnectCount(2);
  }
  second->SetDestConnectIndex(1);
  // With a width of 90 the spacing is 15, so the lines end at x 85 - 7 = 78 and 85 + 8 = 93.
  const int centre = Column->Left() + Column->Width() / 2;
  EXPECT_EQ(Connector->Route().Points.back(), (TPoint{centre - 7, Column->Top()}));
  EXPECT_EQ(second->Route().Points.back(), (TPoint{centre + 8, Column->Top()}));
}

TEST_F(LineConnectorTest, TheStartAndEndArrowsSitOnTheRoute) {
  Connector->SetSource(Pump);
  Connector->SetDest(Column);
  Connector->SetArrowOpt(TArrowOpt{apStart, apEnd});
  const TRoute r = Connector->Route();
  ASSERT_EQ(r.Arrows.size(), 2u);
  // With the default length of 6, the start arrow's tip is 12 below the source, so its strokes
  // reach back to y 66. The end arrow's tip stops one arrow length before the destination, at y
  // 134, and moves to 140 - 10 = 130 when the length becomes 10.
  EXPECT_EQ(r.Arrows[0], (TArrowHead{{85, 60 + 12}, adDown}));
  EXPECT_EQ(r.Arrows[1], (TArrowHead{{85, 140 - 6}, adDown}));
  Connector->SetArrowLen(10);
  EXPECT_EQ(Connector->Route().Arrows[1].Tip, (TPoint{85, 130}));
}

TEST_F(LineConnectorTest, AnUnsupportedPairIsRefusedWhenSetAtRunTime) {
  try {
    Connector->SetSourceLinePos(spTop);
    FAIL() << "no error";
  } catch (const ELineConnector& e) {
    EXPECT_STREQ(e.what(), "LineConnector.Conn1: Unsupported combination of LinePos");
  }
  EXPECT_EQ(Connector->SourceLinePos(), spBottom);
  // dpLeft is refused here because the source side is still spBottom. Changing one side at a time
  // always passes through a mixed pair, so SetLinePos is the only way across at run time.
  EXPECT_THROW(Connector->SetDestLinePos(dpLeft), ELineConnector);
  // Both sides at once switch to the other supported pair.
  Connector->SetLinePos(spRight, dpLeft);
  EXPECT_EQ(Connector->SourceLinePos(), spRight);
  EXPECT_EQ(Connector->DestLinePos(), dpLeft);
}

TEST_F(LineConnectorTest, AnUnsupportedPairIsRefusedWhenLoadedAndDrawsNothingAtDesignTime) {
  Connector->BeginLoading();
  // While loading, the setter accepts the unsupported side; the check waits for EndLoading, when
  // both sides have been read.
  Connector->SetSourceLinePos(spLeft);
  Connector->SetDestConnectCount(0);
  EXPECT_THROW(Connector->EndLoading(), ELineConnector);
  // The count is corrected even though EndLoading raised.
  EXPECT_EQ(Connector->DestConnectCount(), 1);  // 0 becomes 1 after loading

  auto* designed = Add<TLineConnector>("Conn2", 0, 0);
  // Design mode has to be on before SetLinePos, which would otherwise raise for this pair.
  designed->SetDesigning(true);
  designed->SetSource(Pump);
  designed->SetDest(Column);
  designed->SetLinePos(spTop, dpRight);
  EXPECT_TRUE(designed->Route().Points.empty());
  Form->Canvas()->Pen()->SetColor(Graphics::clRed);
  auto nothing = RenderPNG(Form.get(), "line-connector-unsupported");
  // The first connector has no source or destination, so any red could come only from the designed
  // one.
  EXPECT_EQ(CountReddish(nothing.get(), Graphics::Rect(0, 0, Form->Width(), Form->Height())), 0);
  // A supported pair is drawn in the designer too.
  designed->SetLinePos(spBottom, dpTop);
  auto drawn = RenderPNG(Form.get(), "line-connector-designed");
  const TPoint o = Form->ClientOrigin();
  // Route points are client coordinates, so the client origin is added to find them in the image.
  // The strip is 1 pixel wide and 76 high.
  EXPECT_GE(CountColor(drawn.get(), Graphics::Rect(o.X + 85, o.Y + 62, o.X + 86, o.Y + 138), Graphics::clRed), 70);
}

TEST_F(LineConnectorTest, DestroyingTheSourceClearsItAndRepaintsTheForm) {
  Connector->SetSource(Pump);
  Connector->SetDest(Column);
  // Proves that a line existed, so the empty route below results from freeing the source.
  ASSERT_FALSE(Connector->Route().Points.empty());
  const int before = Form->InvalidateCount();
  Pump->Free();
  EXPECT_EQ(Connector->Source(), nullptr);
  EXPECT_TRUE(Connector->Route().Points.empty());
  EXPECT_GT(Form->InvalidateCount(), before);
}

// The counters are read again before each step, so one change cannot hide the effect of the next.
// Freeing the connector must also repaint the form, since the line lies on the form's surface.
TEST_F(LineConnectorTest, LineChangesRepaintTheFormAndIndexChangesOnlyTheConnector) {
  int form = Form->InvalidateCount();
  int self = Connector->InvalidateCount();
  Connector->SetArrowOpt(TArrowOpt{apEnd});
  EXPECT_GT(Form->InvalidateCount(), form);
  EXPECT_GT(Connector->InvalidateCount(), self);
  form = Form->InvalidateCount();
  self = Connector->InvalidateCount();
  Connector->SetSourceConnectIndex(1);
  EXPECT_EQ(Form->InvalidateCount(), form);
  EXPECT_GT(Connector->InvalidateCount(), self);
  form = Form->InvalidateCount();
  Connector->Free();
  EXPECT_GT(Form->InvalidateCount(), form);
}

TEST_F(LineConnectorTest, TheLineIsDrawnOnTheFormWithItsPenBehindTheControls) {
  auto* injector = Box("Injector", 200, 20, 90, 40);
  Connector->SetSource(Pump);
  Connector->SetDest(Column);
  Connector->SetArrowOpt(TArrowOpt{apEnd, apMiddle});
  auto* side = Add<TLineConnector>("Conn2", 0, 0);
  side->SetSource(Pump);
  side->SetDest(injector);
  side->SetLinePos(spRight, dpLeft);
  Form->Canvas()->Pen()->SetColor(Graphics::clRed);
  auto png = RenderPNG(Form.get(), "line-connector");
  const TPoint o = Form->ClientOrigin();
  auto onForm = [&](int X1, int Y1, int X2, int Y2) { return Graphics::Rect(o.X + X1, o.Y + Y1, o.X + X2, o.Y + Y2); };
  // Straight down from the pump to the column (both centred on x 85): red.
  EXPECT_GE(CountColor(png.get(), onForm(85, 62, 86, 138), Graphics::clRed), 70);
  // The middle arrow at (85, 100) pointing right and the end arrow at (85, 134) pointing
  // down: their strokes lie beside the line.
  EXPECT_GE(CountReddish(png.get(), onForm(79, 97, 84, 104)), 4);
  // The strokes run back from y 134 to y 128 and 2 pixels to each side. The two areas leave out
  // column 85, so the line itself is not counted.
  EXPECT_GE(CountReddish(png.get(), onForm(82, 128, 85, 134)), 2);
  EXPECT_GE(CountReddish(png.get(), onForm(86, 128, 89, 134)), 2);
  // Right from the pump to the injector's left side at y 40.
  EXPECT_GE(CountColor(png.get(), onForm(131, 40, 199, 41), Graphics::clRed), 60);
  // No red inside the boxes: the line runs behind them.
  EXPECT_EQ(CountColor(png.get(), onForm(41, 21, 129, 59), Graphics::clRed), 0);
}

}  // namespace
