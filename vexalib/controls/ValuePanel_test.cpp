/*
 * Checks the value panel's layout, unit conversion, typing, marker, painting and dragging on a
 * form. Each test starts with a new panel at (10, 10) with its default size of 160 x 120, on which
 * the expected coordinates rest. Values go in through the setters in the base unit, or through the
 * edits as typed characters in the shown unit, and are compared as edit text, stored numbers or
 * pixels of a rendering.
 */
#include "vexalib/controls/ValuePanel.h"

#include <gtest/gtest.h>

#include "vexalib/controls/internal/ControlsTestKit.h"

namespace {

using namespace vexa;
using namespace vexa::ValuePanel;

class ValuePanelTest : public ControlsTestKit::TFormFixture {
 protected:
  ValuePanelTest() : Panel(Add<TValuePanel>("Pressure1", 10, 10)) {}

  // Types Keys into an edit of the panel as a user would (all selected first).
  void TypeInto(FnpNumericEdit::TFnpNumericEdit* E, const std::string& Keys) {
    // Taking the focus is what selects the old text, so the first character replaces it instead of
    // being added to it.
    E->SetFocus();
    for (char c : Keys) Controls::SimulateChar(E, c);
  }

  TValuePanel* Panel;
};

// Logs the three events by name in one list, so a test can check their order as well as their
// arrival.
struct TCalls {
  std::vector<std::string> Log;
  void Value(System::TObject*) { Log.push_back("value"); }
  void Min(System::TObject*) { Log.push_back("min"); }
  void Max(System::TObject*) { Log.push_back("max"); }
};

TEST_F(ValuePanelTest, DefaultsAndTheThreeEditsInPlace) {
  EXPECT_EQ(Panel->Width(), 160);
  EXPECT_EQ(Panel->Height(), 120);
  EXPECT_EQ(Panel->Quantity(), Pressure);
  EXPECT_EQ(Panel->PressureUnit(), MPa);
  EXPECT_EQ(Panel->LeftLabel(), "P1");
  EXPECT_EQ(static_cast<double>(Panel->ValueMax()), 20000000.0);
  ASSERT_NE(Panel->ValueEdit(), nullptr);
  // Read from the edit instead of written as a number, since the bottom row is placed by it.
  const int E = Panel->ValueEdit()->Height();
  struct {
    FnpNumericEdit::TFnpNumericEdit* Edit;
    // Across, the value edit is centred at (160 - 50) / 2 = 55 and the maximum ends 5 pixels from
    // the right: 160 - 50 - 5 = 105.
    int Left, Top;
  } places[] = {{Panel->ValueEdit(), 55, 5}, {Panel->MinEdit(), 5, 120 - E - 5}, {Panel->MaxEdit(), 105, 120 - E - 5}};
  for (const auto& p : places) {
    SCOPED_TRACE(p.Edit->Name());
    EXPECT_EQ(p.Edit->Left(), p.Left);
    EXPECT_EQ(p.Edit->Top(), p.Top);
    EXPECT_EQ(p.Edit->Width(), 50);
    EXPECT_EQ(p.Edit->Decimals(), 2);
  }
  EXPECT_EQ(Panel->MaxEdit()->Text(), "20.00");  // 20000000 Pa in MPa
  // Resizing keeps them in place.
  Panel->SetBounds(10, 10, 200, 150);
  // The same sums at width 200: (200 - 50) / 2 = 75 and 200 - 50 - 5 = 145.
  EXPECT_EQ(Panel->ValueEdit()->Left(), 75);
  EXPECT_EQ(Panel->MaxEdit()->Left(), 145);
  EXPECT_EQ(Panel->MinEdit()->Top(), 150 - E - 5);
}

TEST_F(ValuePanelTest, StoredValuesAreShownInTheChosenUnit) {
  struct {
    TQuantity Quantity;
    // Holds a member of either unit enumeration; Quantity decides which one it is cast to below.
    int Unit;
    long double Stored;
    const char* Shown;
    const char* UnitText;
  } cases[] = {
      {Pressure, MPa, 2500000, "2.50", "MPa"},    {Pressure, kPa, 250000, "250.00", "kPa"},
      {Pressure, hPa, 1013.25L * 100, "1013.25", "hPa"}, {Pressure, Pa, 42, "42.00", "Pa"},
      {Pressure, miPa, 0.25L, "250.00", "mPa"},   {Temperature, Celsius, 25, "25.00", "\xB0" "C"},
      {Temperature, Kelvin, 25, "298.00", "K"},   {Temperature, Fahrnheit, 25, "77.00", "F"},
      {Temperature, Fahrnheit, 100, "212.00", "F"}, {Temperature, Fahrnheit, -40, "-40.00", "F"},
  };
  // One panel serves all cases, so each also checks that nothing of the former unit or quantity
  // remains. The three Fahrenheit points, with -40 equal on both scales, would show a wrong factor
  // or offset.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.UnitText);
    Panel->SetQuantity(c.Quantity);
    if (c.Quantity == Pressure)
      Panel->SetPressureUnit(static_cast<TPressureUnit>(c.Unit));
    else
      Panel->SetTemperatureUnit(static_cast<TTemperatureUnit>(c.Unit));
    Panel->SetValue(c.Stored);
    EXPECT_EQ(Panel->ValueEdit()->Text(), c.Shown);
    EXPECT_EQ(Panel->ValueUnitString(), c.UnitText);
  }
}

TEST_F(ValuePanelTest, ChangingTheUnitRewritesAllThreeEditsWithoutRoundingTheStoredValues) {
  Panel->SetValue(123456);
  Panel->SetValueMin(1000);
  Panel->SetValueMax(250000);
  // 0.123456 MPa at two decimals. Had the text been read back, the stored value would now be
  // 120000, and the kPa text below 120.00 instead of 123.46.
  EXPECT_EQ(Panel->ValueEdit()->Text(), "0.12");
  EXPECT_EQ(static_cast<double>(Panel->Value()), 123456.0);
  Panel->SetPressureUnit(kPa);
  EXPECT_EQ(Panel->ValueEdit()->Text(), "123.46");
  EXPECT_EQ(Panel->MinEdit()->Text(), "1.00");
  EXPECT_EQ(Panel->MaxEdit()->Text(), "250.00");
  EXPECT_EQ(static_cast<double>(Panel->Value()), 123456.0);
}

TEST_F(ValuePanelTest, ANumberTypedIntoAnEditIsConvertedBackAndReported) {
  TCalls calls;
  Panel->OnValueChange = System::MakeEvent<&TCalls::Value>(&calls);
  Panel->OnValueMinChange = System::MakeEvent<&TCalls::Min>(&calls);
  Panel->OnValueMaxChange = System::MakeEvent<&TCalls::Max>(&calls);
  // The quantity and unit set before typing decide how the typed number is read: 212 becomes (212
  // - 32) x 5/9 = 100.
  Panel->SetQuantity(Temperature);
  Panel->SetTemperatureUnit(Fahrnheit);
  Panel->SetValue(20);
  EXPECT_TRUE(calls.Log.empty());  // the panel's own writes call nothing
  TypeInto(Panel->ValueEdit(), "212");
  EXPECT_NEAR(static_cast<double>(Panel->Value()), 100.0, 1e-9);
  Panel->SetTemperatureUnit(Kelvin);
  TypeInto(Panel->MinEdit(), "273");
  // 273 less the offset of 273 leaves 0 in the base unit.
  EXPECT_NEAR(static_cast<double>(Panel->ValueMin()), 0.0, 1e-9);
  Panel->SetQuantity(Pressure);
  Panel->SetPressureUnit(MPa);
  TypeInto(Panel->MaxEdit(), "40");
  EXPECT_NEAR(static_cast<double>(Panel->ValueMax()), 40000000.0, 1e-6);
  // The checks look at the first and last entries and search for the middle one instead of
  // counting, as one number is typed as several characters.
  EXPECT_EQ(calls.Log.front(), "value");
  EXPECT_NE(std::find(calls.Log.begin(), calls.Log.end(), "min"), calls.Log.end());
  EXPECT_EQ(calls.Log.back(), "max");
}

// At width 160 the track is 110 pixels long from x = 25, so half way is 25 + 55 = 80. Values
// beyond the limits stop at 25 or 135, and equal or reversed limits give no marker.
TEST_F(ValuePanelTest, TheMarkerSitsAtTheValuesPlaceWithinTheScale) {
  struct {
    long double Min, Max, Value;
    bool Drawn;
    int X;
  } cases[] = {{0, 100, 50, true, 80}, {0, 100, 0, true, 25}, {0, 100, 100, true, 135},
               {0, 100, 250, true, 135}, {0, 100, -5, true, 25}, {10, 10, 10, false, 0}, {20, 10, 15, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.Value));
    Panel->SetValueMin(c.Min);
    Panel->SetValueMax(c.Max);
    Panel->SetValue(c.Value);
    int x = 0;
    EXPECT_EQ(Panel->MarkerX(x), c.Drawn);
    // X has no meaning when there is no marker, so it is compared only for drawn cases.
    if (c.Drawn) {
      EXPECT_EQ(x, c.X);
    }
  }
}

TEST_F(ValuePanelTest, RendersTheScaleTheMarkerAndTheLabels) {
  Panel->SetValueMin(0);
  Panel->SetValueMax(40000000);
  Panel->SetValue(10000000);
  Panel->SetLeftLabel("Pump");
  auto png = RenderPNG(Panel, "value-panel");
  const int E = Panel->ValueEdit()->Height();
  // The marker: red, 3 pixels wide, at 25 + round(110 x 0.25) = 53.
  EXPECT_GT(CountColor(png.get(), Graphics::Rect(52, 30, 55, 80), Graphics::clRed), 20);
  // Starts just right of the marker, so a marker that is too wide or misplaced to the right shows
  // up.
  EXPECT_EQ(CountColor(png.get(), Graphics::Rect(56, 30, 150, 80), Graphics::clRed), 0);
  // The white area, the left label and the unit.
  EXPECT_EQ(png->Canvas()->Pixel(140, 30), Graphics::ColorToRGB(Graphics::clWhite));
  // The white area ends at 120 - E - 10; the strip is its lowest 16 pixels. The label starts at x
  // = 10 and the unit ends at 150, hence the two rectangles.
  const int labelTop = 120 - E - 10 - 16;
  EXPECT_GT(CountDark(png.get(), Graphics::Rect(10, labelTop, 40, 120 - E - 10)), 10);
  EXPECT_GT(CountDark(png.get(), Graphics::Rect(120, labelTop, 150, 120 - E - 10)), 10);

  Panel->SetValueMax(0);  // no range: no marker
  auto none = RenderPNG(Panel, "value-panel-no-range");
  EXPECT_EQ(CountColor(none.get(), Graphics::Rect(0, 0, 160, 120), Graphics::clRed), 0);
}

// Runs the same drag twice, first with Moveable off, when the panel must stay at 10. The mouse
// points are relative to the panel, so the second drag moves it by 20 and 10.
TEST_F(ValuePanelTest, AMoveablePanelFollowsTheDraggingMouse) {
  auto drag = [this] {
    Panel->Perform(Messages::WM_LBUTTONDOWN, Controls::MK_LBUTTON, Controls::PointToLParam(80, 60));
    Panel->Perform(Messages::WM_MOUSEMOVE, Controls::MK_LBUTTON, Controls::PointToLParam(100, 70));
    Panel->Perform(Messages::WM_LBUTTONUP, 0, Controls::PointToLParam(100, 70));
  };
  drag();
  EXPECT_EQ(Panel->Left(), 10);
  Panel->SetMoveable(true);
  drag();
  EXPECT_EQ(Panel->Left(), 30);
  EXPECT_EQ(Panel->Top(), 20);
}

}  // namespace
