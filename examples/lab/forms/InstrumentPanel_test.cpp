/*
 * Checks the instrument panel form from three sides: its form file against the form built in code,
 * the refusal of a bad connector while loading, and the colours found in a rendered PNG. The
 * fixture loads a new form for each of its tests, and Render draws that form to a file and loads
 * the file back, so the pixel checks see what was written to disk. The first test stays outside
 * the fixture because it needs a process in which no form has been made.
 */
#include "examples/lab/forms/InstrumentPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "vexalib/platform/Filer.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::InstrumentPanel;

// Pixels of colour C in R of the bitmap.
int CountColor(Graphics::TBitmap* B, const Graphics::TRect& R, Graphics::TColor C) {
  const Graphics::TColor rgb = Graphics::ColorToRGB(C);
  int n = 0;
  // Right and Bottom are exclusive: a rectangle from 5 to 8 covers columns 5, 6 and 7.
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) n += B->Canvas()->Pixel(x, y) == rgb;
  return n;
}

// In a process where no form was made before (the vexa tool), the form file still puts
// every control into its parent. The check runs in a fresh process of this test binary.
TEST(InstrumentPanelFile, ReadsItsControlsIntoTheirParentsAsTheFirstFormOfAProcess) {
  // This style executes the test binary again instead of only forking, so the child does not
  // inherit forms that earlier tests made in memory.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        System::TOwned<Forms::TForm> form(LoadInstrumentPanel());
        auto* pump = dynamic_cast<Controls::TControl*>(form->FindComponent("Pump"));
        std::_Exit(pump && pump->Parent() == form.get() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

class InstrumentPanelTest : public ::testing::Test {
 protected:
  InstrumentPanelTest() {
    Form.reset(LoadInstrumentPanel());
  }
  System::TOwned<Graphics::TBitmap> Render() {
    const char* wanted = std::getenv("VEXA_CONTROLS_PNG");
    // An empty variable counts as unset. The file name is fixed, so a later rendering into the
    // same directory replaces the earlier one.
    const std::string file = (wanted && *wanted ? std::string(wanted) : Temp.Path()) + "/instrument-panel.png";
    RenderInstrumentPanel(Form.get(), file);
    System::TOwned<Graphics::TBitmap> bmp(Graphics::TBitmap::Create());
    bmp->LoadFromFile(file);
    return bmp;
  }
  TestTemp::TTempDir Temp{"panel"};
  System::TOwned<Forms::TForm> Form;
};

TEST_F(InstrumentPanelTest, TheFormFileHoldsTheFormDesignedInCode) {
  System::TOwned<Forms::TForm> built(BuildInstrumentPanel());
  EXPECT_EQ(Classes::ComponentToText(Form.get()), Classes::ComponentToText(built.get()));
  // After loading, the connectors are the one-pixel disabled controls of the run time.
  auto* c = dynamic_cast<LineConnector::TLineConnector*>(Form->FindComponent("PumpToInjector"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Width(), 1);
  EXPECT_FALSE(c->Enabled());
  // Comparing pointers shows that the name in the file was resolved to the component of this very
  // form.
  EXPECT_EQ(c->Source(), Form->FindComponent("Pump"));
}

TEST_F(InstrumentPanelTest, AConnectorLoadedWithAnUnsupportedPairIsRefused) {
  std::string text(InstrumentPanelFormText());
  const std::string from = "    DestLinePos = dpLeft\n";
  const std::size_t at = text.find(from);
  // Without a match, replace would throw out_of_range at npos; stopping here tells that the form
  // text has changed.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "    DestLinePos = dpBottom\n");
  try {
    Classes::TextToComponent(text, nullptr);
    FAIL() << "no error";
  } catch (const Classes::EParserError& e) {
    // The reader names the line of the connector's object.
    EXPECT_NE(std::string(e.what()).find("LineConnector.PumpToInjector: Unsupported combination of LinePos"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(InstrumentPanelTest, ShowsTheReadingsOfThePumpAndTheColumn) {
  const TPanelParts p = FindParts(Form.get());
  EXPECT_EQ(p.PumpPressure->ValueEdit()->Text(), "12.50");
  EXPECT_EQ(p.PumpPressure->ValueUnitString(), "MPa");
  EXPECT_EQ(p.ColumnTemperature->ValueEdit()->Text(), "35.00");
  // The literal is split because a hex escape takes every hex digit that follows, and C is one.
  EXPECT_EQ(p.ColumnTemperature->ValueUnitString(), "\xB0" "C");
  EXPECT_EQ(p.DetectorRegister->Text(), "$000000A5");
  EXPECT_EQ(p.StatusLamp->Caption(), "Running");
}

TEST_F(InstrumentPanelTest, ThePngShowsTheScaleMarkersAndTheRoutedLines) {
  const TPanelParts p = FindParts(Form.get());
  auto png = Render();
  // Control and route positions are relative to the client area; adding this origin turns them
  // into bitmap pixels.
  const Graphics::TPoint o = Form->ClientOrigin();
  // A red marker on each value panel's scale.
  for (ValuePanel::TValuePanel* v : {p.PumpPressure, p.ColumnTemperature}) {
    SCOPED_TRACE(v->Name());
    int x = 0;
    ASSERT_TRUE(v->MarkerX(x));
    // Three columns are searched around the marker: for a marker at pixel 40, columns 39 to 41.
    // Over 50 rows that is 150 pixels, of which more than 20 must be red.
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
    // With fewer than two points the segment loop would not run and the connector would pass
    // unchecked.
    ASSERT_GE(r.Points.size(), 2u);
    for (std::size_t k = 1; k < r.Points.size(); ++k) {
      const Graphics::TPoint a = r.Points[k - 1];
      const Graphics::TPoint b = r.Points[k];
      // The 3 by 3 square around the midpoint absorbs rounding: for ends at y 20 and 41 the middle
      // is 30, and rows 29 to 31 are searched.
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
  // Guards against a loop that passes because it found no connectors.
  EXPECT_EQ(connectors, 3);
}

}  // namespace
