#include "vexalib/platform/ComCtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/TypInfo.h"

namespace {

using namespace vexa;
using namespace vexa::ComCtrls;
using System::TObject;

struct TCounter {
  int Count = 0;
  void Notify(TObject*) { ++Count; }
};

class ComCtrlsTest : public ::testing::Test {
 protected:
  ComCtrlsTest() : Form(Forms::TForm::Create(nullptr)) { Form->SetBounds(0, 0, 400, 300); }
  template <class T>
  T* Add() {
    T* c = T::Create(Form.get());
    c->SetParent(Form.get());
    return c;
  }
  System::TOwned<Forms::TForm> Form;
};

TEST_F(ComCtrlsTest, TrackBarKeepsPositionWithinItsLimits) {
  auto* bar = Add<TTrackBar>();
  TCounter changes;
  bar->OnChange = System::MakeEvent<&TCounter::Notify>(&changes);
  struct TStep {
    char Prop;  // P position, N min, X max
    int Value;
    int Min;
    int Max;
    int Position;
  };
  const TStep steps[] = {
      {'P', 7, 0, 10, 7},
      {'X', 5, 0, 5, 5},  // a max below the position pulls it down
      {'N', 8, 8, 8, 8},  // a min above the max raises the max
      {'X', 20, 8, 20, 8},
      {'P', -3, 8, 20, 8},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(std::string(1, s.Prop) + std::to_string(s.Value));
    if (s.Prop == 'P') bar->SetPosition(s.Value);
    if (s.Prop == 'N') bar->SetMin(s.Value);
    if (s.Prop == 'X') bar->SetMax(s.Value);
    EXPECT_EQ(bar->Min(), s.Min);
    EXPECT_EQ(bar->Max(), s.Max);
    EXPECT_EQ(bar->Position(), s.Position);
  }
  EXPECT_EQ(changes.Count, 3);  // to 7, 5 and 8

  // Keys and pages, stopping at the ends.
  bar->SetPageSize(5);
  bar->SetFocus();
  std::vector<int> seen;
  for (uint16_t key : {Controls::VK_RIGHT, Controls::VK_NEXT, Controls::VK_END, Controls::VK_RIGHT, Controls::VK_PRIOR,
                       Controls::VK_LEFT, Controls::VK_HOME}) {
    Controls::SimulateKey(Form.get(), key);
    seen.push_back(bar->Position());
  }
  EXPECT_EQ(seen, (std::vector<int>{9, 14, 20, 20, 15, 14, 8}));
}

TEST_F(ComCtrlsTest, TrackBarFollowsTheMouse) {
  auto* bar = Add<TTrackBar>();
  bar->SetBounds(0, 0, 200, 45);
  bar->SetMax(100);
  bar->SetPageSize(10);
  EXPECT_EQ(bar->PixelToPosition(bar->PositionToPixel(37)), 37);
  // A click right of the thumb pages toward it; dragging the thumb sets the position.
  Controls::SimulateClick(Form.get(), 150, 15);
  EXPECT_EQ(bar->Position(), 10);
  using namespace Messages;
  const int x = bar->PositionToPixel(10);
  bar->Perform(WM_LBUTTONDOWN, Controls::MK_LBUTTON, Controls::PointToLParam(x, 15));
  bar->Perform(WM_MOUSEMOVE, Controls::MK_LBUTTON, Controls::PointToLParam(bar->PositionToPixel(60), 15));
  EXPECT_EQ(bar->Position(), 60);
  bar->Perform(WM_LBUTTONUP, 0, Controls::PointToLParam(500, 15));
  EXPECT_EQ(bar->Position(), 100);
  // Published as the control binding reads it.
  EXPECT_EQ(TypInfo::GetOrdProp(bar, TypInfo::GetPropInfo(bar, "Position")), 100);
}

TEST_F(ComCtrlsTest, ProgressBarStepsAndWraps) {
  auto* bar = Add<TProgressBar>();
  bar->SetMax(25);
  bar->SetStep(10);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    bar->StepIt();
    seen.push_back(bar->Position());
  }
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 4, 14}));  // past Max it starts again at Min
  bar->SetPosition(99);
  EXPECT_EQ(bar->Position(), 25);
  bar->SetMin(30);
  EXPECT_EQ(bar->Position(), 30);
}

TEST_F(ComCtrlsTest, StatusBarLaysOutPanelsAndShowsTheirText) {
  auto* bar = Add<TStatusBar>();
  EXPECT_EQ(bar->Align(), Controls::alBottom);
  bar->Panels()->Add()->SetText("Ready");
  TStatusPanel* second = bar->Panels()->Add();
  second->SetWidth(80);
  second->SetText("Line 3");
  bar->Panels()->Add()->SetText("rest");
  const int w = bar->Width();
  EXPECT_EQ(bar->PanelRect(0).Width(), 50);
  EXPECT_EQ(bar->PanelRect(1).Left, 52);
  EXPECT_EQ(bar->PanelRect(2).Right, w);  // the last panel takes the rest
  EXPECT_EQ(second->Index(), 1);
  EXPECT_THROW(bar->Panels()->Items(3), SysUtils::EListError);

  auto darkIn = [&](const Graphics::TRect& R) {
    System::TOwned<Graphics::TBitmap> bmp(bar->RenderToBitmap());
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) {
        const Graphics::TColor p = bmp->Canvas()->Pixel(x, y);
        n += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 200;
      }
    return n;
  };
  EXPECT_GT(darkIn(bar->PanelRect(1)), 10);
  bar->Panels()->Delete(1);
  EXPECT_EQ(bar->Panels()->Count(), 2);
  bar->SetSimplePanel(true);
  bar->SetSimpleText("");
  EXPECT_EQ(darkIn(Graphics::Rect(0, 0, w - 20, bar->Height())), 0);  // simple and empty
}

}  // namespace
