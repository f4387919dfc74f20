/*
 * Checks how a value becomes the panel's caption and how the two shapes are drawn. Each test sets
 * labels and mode first and the value afterwards, because translation happens at the moment the
 * value is set. The drawing test renders the panel and samples pixels where the lamp and the plain
 * panel differ.
 */
#include "vexalib/controls/OneEditPanel.h"

#include <gtest/gtest.h>

#include "vexalib/controls/internal/ControlsTestKit.h"

namespace {

using namespace vexa;
using namespace vexa::OneEditPanel;

class OneEditPanelTest : public ControlsTestKit::TFormFixture {
 protected:
  OneEditPanelTest() : Panel(Add<TOneEditPanel>("Lamp1", 20, 20)) {
    Panel->SetBounds(20, 20, 80, 60);
  }
  // The temporary list is freed on return, which works because the panel copies the lines.
  void SetLabels(std::initializer_list<const char*> Lines) {
    System::TOwned<Classes::TStringList> l(Classes::TStringList::Create());
    for (const char* s : Lines) l->Add(s);
    Panel->SetLabels(l.get());
  }
  TOneEditPanel* Panel;
};

// "-1" is a valid integer but no valid index, while "x" is no integer; both come back unchanged.
// With a duplicate name the first label wins.
TEST_F(OneEditPanelTest, TheValueIsTranslatedThroughTheLabels) {
  struct {
    std::vector<const char*> Labels;
    bool NamesAndValues;
    const char* Value;
    const char* Caption;
  } cases[] = {
      {{}, false, "Ready", "Ready"},
      {{"Off", "On"}, false, "1", "On"},
      {{"Off", "On"}, false, "0", "Off"},
      {{"Off", "On"}, false, "7", "7"},
      {{"Off", "On"}, false, "-1", "-1"},
      {{"Off", "On"}, false, "x", "x"},
      {{"0=Closed", "1=Open"}, true, "1", "Open"},
      {{"0=Closed", "1=Open"}, true, "2", "2"},
      {{"0=Closed", "1=Open", "1=Later"}, true, "1", "Open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    System::TOwned<Classes::TStringList> l(Classes::TStringList::Create());
    for (const char* s : c.Labels) l->Add(s);
    Panel->SetLabels(l.get());
    Panel->SetNamesAndValues(c.NamesAndValues);
    Panel->SetValue(c.Value);
    EXPECT_EQ(Panel->Caption(), c.Caption);
    EXPECT_EQ(Panel->Value(), c.Caption);
  }
}

TEST_F(OneEditPanelTest, AssigningLabelsCopiesThem) {
  System::TOwned<Classes::TStringList> l(Classes::TStringList::Create());
  l->Add("Off");
  Panel->SetLabels(l.get());
  l->Add("On");
  // Freeing the source list shows that the panel holds its own lines.
  l.reset();
  ASSERT_EQ(Panel->Labels()->Count(), 1);
  EXPECT_EQ(Panel->Labels()->Strings(0), "Off");
}

TEST_F(OneEditPanelTest, TheCircleShapeDrawsALampAndTheNormalShapeAPanel) {
  SetLabels({"Off", "Ready"});
  Panel->SetValue("1");
  Panel->SetColor(Graphics::clLime);
  EXPECT_EQ(Panel->Shape(), psCircle);
  auto lamp = RenderPNG(Panel, "one-edit-panel-circle");
  // The lit face fills the middle, the corners show what lies behind.
  EXPECT_GT(CountColor(lamp.get(), Graphics::Rect(10, 25, 70, 35), Graphics::clLime), 200);
  // The outer ring starts 2 pixels in, so (1, 1) shows the background fill.
  EXPECT_EQ(lamp->Canvas()->Pixel(1, 1), Graphics::ColorToRGB(Form->Color()));
  EXPECT_GT(CountDark(lamp.get(), Graphics::Rect(15, 20, 65, 40)), 10);  // "Ready"
  Panel->SetShape(psNormal);
  auto plain = RenderPNG(Panel, "one-edit-panel-normal");
  // As a lamp, (2, 2) would lie outside the ellipse and show the form's colour.
  EXPECT_EQ(plain->Canvas()->Pixel(2, 2), Graphics::ColorToRGB(Graphics::clLime));
}

}  // namespace
