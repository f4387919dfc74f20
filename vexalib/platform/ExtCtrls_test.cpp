#include "vexalib/platform/ExtCtrls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Messages.h"

namespace {

using namespace vexa;
using namespace vexa::ExtCtrls;
using Controls::TControl;
using Graphics::Bounds;
using Graphics::TRect;
using System::TObject;

struct TCounter {
  int Count = 0;
  void Notify(TObject*) { ++Count; }
};

class ExtCtrlsTest : public ::testing::Test {
 protected:
  ExtCtrlsTest() : Form(Forms::TForm::Create(nullptr)) { Form->SetBounds(0, 0, 400, 300); }

  template <class T>
  T* Add(Controls::TWinControl* Parent = nullptr) {
    T* c = T::Create(Form.get());
    c->SetParent(Parent ? Parent : Form.get());
    return c;
  }

  System::TOwned<Forms::TForm> Form;
};

// ---------------------------------------------------------------------------------------
// Panel

TEST_F(ExtCtrlsTest, PanelAlignsChildrenInsideItsFrameBorderAndBevels) {
  struct TCase {
    TBevelCut Outer;
    TBevelCut Inner;
    int BevelWidth;
    int BorderWidth;
    TBorderStyle Border;
    int Inset;  // on each side, from the panel's bounds
  };
  const TCase cases[] = {
      {bvRaised, bvNone, 1, 0, Forms::bsNone, 1},
      {bvNone, bvNone, 1, 0, Forms::bsNone, 0},
      {bvRaised, bvLowered, 2, 3, Forms::bsNone, 7},
      {bvLowered, bvSpace, 1, 0, Forms::bsSingle, 4},  // a 3D frame of 2
      {bvNone, bvNone, 4, 5, Forms::bsSingle, 7},
  };
  auto* panel = Add<TPanel>();
  panel->SetBounds(10, 10, 200, 100);
  auto* top = Add<TPanel>(panel);
  top->SetHeight(20);
  top->SetAlign(Controls::alTop);
  auto* client = Add<TPanel>(panel);
  client->SetAlign(Controls::alClient);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Inset);
    panel->SetBevelOuter(c.Outer);
    panel->SetBevelInner(c.Inner);
    panel->SetBevelWidth(c.BevelWidth);
    panel->SetBorderWidth(c.BorderWidth);
    panel->SetBorderStyle(c.Border);
    // Child positions are in the client area, which a frame moves in from the bounds.
    const Graphics::TPoint co = panel->ClientOrigin();
    const int in = c.Inset;
    EXPECT_EQ(co.X + top->Left(), in);
    EXPECT_EQ(co.Y + top->Top(), in);
    EXPECT_EQ(top->Width(), 200 - 2 * in);
    EXPECT_EQ(top->Height(), 20);
    EXPECT_EQ(co.Y + client->Top(), in + 20);
    EXPECT_EQ(client->Width(), 200 - 2 * in);
    EXPECT_EQ(client->Height(), 100 - 2 * in - 20);
  }
  // Resizing the panel lays the children out again.
  panel->SetWidth(300);
  EXPECT_EQ(client->Width(), 300 - 14);
}

TEST_F(ExtCtrlsTest, PanelPaintsItsCaptionAndBevels) {
  auto* panel = Add<TPanel>();
  panel->SetBounds(0, 0, 120, 40);
  panel->SetCaption("Status");
  panel->SetColor(Graphics::clWhite);
  System::TOwned<Graphics::TBitmap> bmp(panel->RenderToBitmap());
  Graphics::TCanvas* c = bmp->Canvas();
  EXPECT_EQ(Graphics::ColorToRGB(c->Pixel(0, 0)), Graphics::ColorToRGB(Graphics::clBtnHighlight));
  EXPECT_EQ(Graphics::ColorToRGB(c->Pixel(119, 39)), Graphics::ColorToRGB(Graphics::clBtnShadow));
  int dark = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 30; x < 90; ++x) {
      const Graphics::TColor p = c->Pixel(x, y);
      dark += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 200;
    }
  EXPECT_GT(dark, 10);  // the centred caption
}

// ---------------------------------------------------------------------------------------
// Splitter

class SplitterTest : public ExtCtrlsTest {
 protected:
  SplitterTest() {
    Host = Add<TPanel>();
    Host->SetBevelOuter(bvNone);
    Host->SetBounds(0, 0, 300, 100);
    Side = Add<TPanel>(Host);
    Side->SetWidth(100);
    Side->SetAlign(Controls::alLeft);
    Splitter = Add<TSplitter>(Host);
    Splitter->SetLeft(100);
    Splitter->SetAlign(Controls::alLeft);
    Rest = Add<TPanel>(Host);
    Rest->SetAlign(Controls::alClient);
    Splitter->OnMoved = System::MakeEvent<&TCounter::Notify>(&Moved);
  }
  // Drags the splitter by DX with the left button (splitter coordinates).
  void Drag(int DX) {
    using namespace Messages;
    Splitter->Perform(WM_LBUTTONDOWN, Controls::MK_LBUTTON, Controls::PointToLParam(1, 10));
    Splitter->Perform(WM_MOUSEMOVE, Controls::MK_LBUTTON, Controls::PointToLParam(1 + DX / 2, 10));
    Splitter->Perform(WM_MOUSEMOVE, Controls::MK_LBUTTON, Controls::PointToLParam(1 + DX, 10));
    Splitter->Perform(WM_LBUTTONUP, 0, Controls::PointToLParam(1 + DX, 10));
  }
  TPanel* Host;
  TPanel* Side;
  TSplitter* Splitter;
  TPanel* Rest;
  TCounter Moved;
};

TEST_F(SplitterTest, DraggingResizesTheNeighbourWithinTheLimits) {
  EXPECT_EQ(Splitter->FindControl(), Side);
  Drag(50);
  EXPECT_EQ(Side->Width(), 150);
  EXPECT_EQ(Splitter->Left(), 150);
  EXPECT_EQ(Rest->Left(), 153);
  EXPECT_EQ(Rest->Width(), 147);
  EXPECT_EQ(Moved.Count, 1);
  // The client control keeps MinSize.
  Drag(500);
  EXPECT_EQ(Rest->Width(), Splitter->MinSize());
  EXPECT_EQ(Side->Width(), 300 - 3 - 30);
  // Below MinSize the neighbour snaps shut, or stops at MinSize without AutoSnap.
  Splitter->SetAutoSnap(false);
  Drag(-400);
  EXPECT_EQ(Side->Width(), 30);
  Splitter->SetAutoSnap(true);
  Drag(-20);
  EXPECT_EQ(Side->Width(), 0);
  EXPECT_EQ(Moved.Count, 4);
}

TEST_F(SplitterTest, ResizeStyleUpdateFollowsTheMouseAndCanResizeMayRefuse) {
  Splitter->SetResizeStyle(rsUpdate);
  using namespace Messages;
  Splitter->Perform(WM_LBUTTONDOWN, Controls::MK_LBUTTON, Controls::PointToLParam(1, 10));
  Splitter->Perform(WM_MOUSEMOVE, Controls::MK_LBUTTON, Controls::PointToLParam(21, 10));
  EXPECT_EQ(Side->Width(), 120);  // already, while the button is down
  // The splitter moved with it: the same screen point is now 20 pixels further left.
  Splitter->Perform(WM_LBUTTONUP, 0, Controls::PointToLParam(1, 10));
  EXPECT_EQ(Side->Width(), 120);

  struct TRefuse {
    void CanResize(TObject*, int32_t&, bool& Accept) { Accept = false; }
  } refuse;
  Splitter->OnCanResize = System::MakeEvent<&TRefuse::CanResize>(&refuse);
  Drag(30);
  EXPECT_EQ(Side->Width(), 120);
}

// ---------------------------------------------------------------------------------------
// Paint box, image, bevel

TEST_F(ExtCtrlsTest, PaintBoxPaintsThroughOnPaintOnItsOwnCanvas) {
  auto* box = Add<TPaintBox>();
  box->SetBounds(20, 30, 50, 40);
  struct TPainter {
    TPaintBox* Box;
    void Paint(TObject*) {
      Box->Canvas()->Brush()->SetColor(Graphics::clRed);
      Box->Canvas()->FillRect(Graphics::Rect(0, 0, 10, 10));
    }
  } painter{box};
  box->OnPaint = System::MakeEvent<&TPainter::Paint>(&painter);
  System::TOwned<Graphics::TBitmap> bmp(Form->RenderToBitmap());
  const Graphics::TPoint co = Form->ClientOrigin();
  EXPECT_EQ(bmp->Canvas()->Pixel(co.X + 25, co.Y + 35), Graphics::clRed);
  EXPECT_NE(bmp->Canvas()->Pixel(co.X + 35, co.Y + 45), Graphics::clRed);  // only where it painted
  EXPECT_NE(box->Canvas(), nullptr);                                       // measuring outside painting
}

TEST_F(ExtCtrlsTest, ImageDrawsItsPictureStretchedCentredOrAsIs) {
  auto* image = Add<TImage>();
  image->SetBounds(0, 0, 100, 50);
  System::TOwned<Graphics::TBitmap> source(Graphics::TBitmap::Create(20, 10));
  source->Canvas()->Brush()->SetColor(Graphics::clBlue);
  source->Canvas()->FillRect(Graphics::Rect(0, 0, 20, 10));
  image->Picture()->SetGraphic(source.get());
  struct TCase {
    bool Stretch;
    bool Center;
    bool Proportional;
    TRect Dest;
  };
  const TCase cases[] = {
      {false, false, false, Bounds(0, 0, 20, 10)},  {false, true, false, Bounds(40, 20, 20, 10)},
      {true, false, false, Bounds(0, 0, 100, 50)},  {true, false, true, Bounds(0, 0, 100, 50)},
      {true, true, true, Bounds(0, 0, 100, 50)},
  };
  for (const TCase& c : cases) {
    image->SetStretch(c.Stretch);
    image->SetCenter(c.Center);
    image->SetProportional(c.Proportional);
    EXPECT_EQ(image->DestRect(), c.Dest);
  }
  image->SetHeight(80);  // a taller box: the proportional picture is centred vertically
  EXPECT_EQ(image->DestRect(), Bounds(0, 15, 100, 50));
  System::TOwned<Graphics::TBitmap> bmp(image->RenderToBitmap());
  EXPECT_EQ(bmp->Canvas()->Pixel(50, 40), Graphics::clBlue);
  EXPECT_NE(bmp->Canvas()->Pixel(50, 5), Graphics::clBlue);
  image->SetAutoSize(true);
  EXPECT_EQ(image->Width(), 20);
  EXPECT_EQ(image->Height(), 10);
}

// ---------------------------------------------------------------------------------------
// Radio group

TEST_F(ExtCtrlsTest, RadioGroupKeepsItemIndexTheCheckedButton) {
  auto* group = Add<TRadioGroup>();
  group->SetBounds(10, 10, 200, 120);
  TCounter clicks;
  group->OnClick = System::MakeEvent<&TCounter::Notify>(&clicks);
  for (const char* s : {"Low", "Medium", "High", "Max"}) group->Items()->Add(s);
  ASSERT_EQ(group->ButtonCount(), 4);
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_EQ(group->Buttons(2)->Caption(), "High");
  group->SetItemIndex(1);
  EXPECT_TRUE(group->Buttons(1)->Checked());
  EXPECT_EQ(clicks.Count, 1);
  Controls::ClickControl(group->Buttons(3));
  EXPECT_EQ(group->ItemIndex(), 3);
  EXPECT_FALSE(group->Buttons(1)->Checked());
  EXPECT_EQ(clicks.Count, 2);
  // Arrow keys move the check within the group.
  Controls::SimulateKey(Form.get(), Controls::VK_UP);
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(clicks.Count, 3);
  group->SetItemIndex(9);  // beyond the end: the last item
  EXPECT_EQ(group->ItemIndex(), 3);
  // Columns: the items fill the first column, then the next.
  group->SetColumns(2);
  EXPECT_EQ(group->Buttons(0)->Left(), group->Buttons(1)->Left());
  EXPECT_GT(group->Buttons(2)->Left(), group->Buttons(1)->Left());
  EXPECT_EQ(group->Buttons(2)->Top(), group->Buttons(0)->Top());
  // Fewer items: fewer buttons, and an index past the end follows.
  group->Items()->Delete(3);
  EXPECT_EQ(group->ButtonCount(), 3);
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_TRUE(group->Buttons(2)->Checked());
}

// ---------------------------------------------------------------------------------------
// Timer

class TimerTest : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;
  // Runs the application loop until Done() or the time is up.
  template <class F>
  static void LoopUntil(F Done, int Ms = 3000) {
    const auto end = Clock::now() + std::chrono::milliseconds(Ms);
    while (!Done() && Clock::now() < end) Messages::Application()->HandleMessage(50);
  }
};

TEST_F(TimerTest, FiresFromTheApplicationLoopOncePerInterval) {
  System::TOwned<TTimer> timer(TTimer::Create(nullptr));
  std::vector<Clock::time_point> ticks;
  struct TTicks {
    std::vector<Clock::time_point>* Ticks;
    void Tick(TObject*) { Ticks->push_back(Clock::now()); }
  } sink{&ticks};
  const auto start = Clock::now();
  timer->SetInterval(30);
  timer->SetOnTimer(System::MakeEvent<&TTicks::Tick>(&sink));
  EXPECT_TRUE(timer->Running());
  LoopUntil([&] { return ticks.size() >= 3; });
  ASSERT_GE(ticks.size(), 3u);
  // Never early: the n-th tick comes n intervals after the start at the soonest.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_GE(ticks[i] - start, std::chrono::milliseconds(30 * static_cast<int>(i + 1)));
  // A disabled timer is silent.
  timer->SetEnabled(false);
  const std::size_t seen = ticks.size();
  LoopUntil([] { return false; }, 100);
  EXPECT_EQ(ticks.size(), seen);
}

TEST_F(TimerTest, ProcessMessagesRunsADueTimerAndHandlersMayStopOrFreeTimers) {
  TTimer* timer = TTimer::Create(nullptr);
  struct TSelfFree {
    TTimer* Timer;
    int Count = 0;
    void Tick(TObject*) {
      ++Count;
      Timer->Free();  // a timer freed by its own handler
      Timer = nullptr;
    }
  } self{timer};
  timer->SetInterval(1);
  timer->SetOnTimer(System::MakeEvent<&TSelfFree::Tick>(&self));
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (self.Count == 0 && Clock::now() < end) Messages::Application()->ProcessMessages();
  EXPECT_EQ(self.Count, 1);
  LoopUntil([] { return false; }, 30);
  EXPECT_EQ(self.Count, 1);

  // A handler's exception leaves the loop, and the timer goes on.
  System::TOwned<TTimer> thrower(TTimer::Create(nullptr));
  struct TThrow {
    int Count = 0;
    void Tick(TObject*) {
      ++Count;
      throw std::runtime_error("tick");
    }
  } bad;
  thrower->SetInterval(5);
  thrower->SetOnTimer(System::MakeEvent<&TThrow::Tick>(&bad));
  bool raised = false;
  const auto until = Clock::now() + std::chrono::seconds(3);
  while (!raised && Clock::now() < until) {
    try {
      Messages::Application()->HandleMessage(50);
    } catch (const std::runtime_error&) {
      raised = true;
    }
  }
  EXPECT_TRUE(raised);
  EXPECT_TRUE(thrower->Running());
}

TEST_F(TimerTest, HandleMessageWaitsNoLongerThanTheNextTimer) {
  System::TOwned<TTimer> timer(TTimer::Create(nullptr));
  TCounter ticks;
  timer->SetInterval(40);
  timer->SetOnTimer(System::MakeEvent<&TCounter::Notify>(&ticks));
  Messages::Application()->ProcessMessages();  // nothing else waiting
  const auto start = Clock::now();
  // No message comes: the wait ends when the timer is due, and the tick counts as handled.
  EXPECT_TRUE(Messages::Application()->HandleMessage(5000));
  EXPECT_EQ(ticks.Count, 1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  // A timer being designed never runs.
  System::TOwned<TTimer> designed(TTimer::Create(nullptr));
  designed->SetDesigning(true);
  designed->SetInterval(1);
  designed->SetOnTimer(System::MakeEvent<&TCounter::Notify>(&ticks));
  EXPECT_FALSE(designed->Running());
}

}  // namespace
