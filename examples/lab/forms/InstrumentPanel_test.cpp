#include "examples/lab/forms/InstrumentPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::InstrumentPanel;

// Pixels of colour C in R of the bitmap.
int CountColor(Graphics::TBitmap* B, const Graphics::TRect& R, Graphics::TColor C) {
  const Graphics::TColor rgb = Graphics::ColorToRGB(C);
  int n = 0;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) n += B->Canvas()->Pixel(x, y) == rgb;
  return n;
}

class InstrumentPanelTest : public ::testing::Test {
 protected:
  InstrumentPanelTest() {
    RegisterPanelClasses();
    Form.reset(BuildInstrumentPanel());
  }
  System::TOwned<Graphics::TBitmap> Render() {
    const char* wanted = std::getenv("VEXA_CONTROLS_PNG");
    const std::string file = (wanted && *wanted ? std::string(wanted) : Temp.Path()) + "/instrument-panel.png";
    RenderInstrumentPanel(Form.get(), file);
    System::TOwned<Graphics::TBitmap> bmp(Graphics::TBitmap::Create());
    bmp->LoadFromFile(file);
    return bmp;
  }
  TestTemp::TTempDir Temp{"panel"};
  System::TOwned<Forms::TForm> Form;
};

TEST_F(InstrumentPanelTest, ShowsTheReadingsOfThePumpAndTheColumn) {
  const TPanelParts p = FindParts(Form.get());
  EXPECT_EQ(p.PumpPressure->ValueEdit()->Text(), "12.50");
  EXPECT_EQ(p.PumpPressure->ValueUnitString(), "MPa");
  EXPECT_EQ(p.ColumnTemperature->ValueEdit()->Text(), "35.00");
  EXPECT_EQ(p.ColumnTemperature->ValueUnitString(), "\xB0" "C");
  EXPECT_EQ(p.DetectorRegister->Text(), "$000000A5");
  EXPECT_EQ(p.StatusLamp->Caption(), "Running");
}

TEST_F(InstrumentPanelTest, ThePngShowsTheScaleMarkersAndTheRoutedLines) {
  const TPanelParts p = FindParts(Form.get());
  auto png = Render();
  const Graphics::TPoint o = Form->ClientOrigin();
  // A red marker on each value panel's scale.
  for (ValuePanel::TValuePanel* v : {p.PumpPressure, p.ColumnTemperature}) {
    SCOPED_TRACE(v->Name());
    int x = 0;
    ASSERT_TRUE(v->MarkerX(x));
    const int left = o.X + v->Left() + x - 1;
    EXPECT_GT(CountColor(png.get(), Graphics::Rect(left, o.Y + v->Top() + 30, left + 3, o.Y + v->Top() + 80),
                         Graphics::clRed),
              20);
  }
  // Every connector's route is drawn in the form's pen, on every segment.
  int connectors = 0;
  for (int i = 0; i < Form->ComponentCount(); ++i) {
    auto* c = dynamic_cast<LineConnector::TLineConnector*>(Form->Components(i));
    if (!c) continue;
    ++connectors;
    SCOPED_TRACE(c->Name());
    const LineConnector::TRoute r = c->Route();
    ASSERT_GE(r.Points.size(), 2u);
    for (std::size_t k = 1; k < r.Points.size(); ++k) {
      const Graphics::TPoint a = r.Points[k - 1];
      const Graphics::TPoint b = r.Points[k];
      const Graphics::TPoint mid{o.X + (a.X + b.X) / 2, o.Y + (a.Y + b.Y) / 2};
      EXPECT_GT(CountColor(png.get(), Graphics::Rect(mid.X - 1, mid.Y - 1, mid.X + 2, mid.Y + 2), Graphics::clNavy),
                0)
          << "segment " << k;
    }
    for (const LineConnector::TArrowHead& h : r.Arrows) {
      Graphics::TPoint l, rr;
      LineConnector::ArrowStrokes(h, c->ArrowLen(), c->ArrowWidth(), l, rr);
      EXPECT_GT(CountColor(png.get(), Graphics::Rect(o.X + l.X - 1, o.Y + l.Y - 1, o.X + l.X + 2, o.Y + l.Y + 2),
                           Graphics::clNavy),
                0);
    }
  }
  EXPECT_EQ(connectors, 3);
}

}  // namespace
