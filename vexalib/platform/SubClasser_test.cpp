/*
 * Checks the edge arithmetic on its own with tables of numbers, then the whole hook by sending
 * simulated mouse input to a real form and comparing bounds, cursors, selection and painted
 * pixels. The fixture builds one form with nested and top-level controls and logs the mouse events
 * that reach them in Seen; an empty log means the hook took the input. Points given to the
 * simulation are in the form's client coordinates, while expected bounds are in those of the
 * control's parent. The last test builds its own forms to cover registration and loading.
 */
#include "vexalib/platform/SubClasser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::Controls;
using namespace vexa::SubClasser;
using Graphics::Bounds;
using Graphics::TPoint;
using Graphics::TRect;
using System::TObject;

// With a height of 13 the vertical grip is 13 / 3 = 4, so y 3 is still the top edge, y 4 and y 8
// lie in the middle, and y 9 begins the bottom edge.
TEST(SubClasserEdges, GripsCursorsAndDraggedBounds) {
  struct {
    int32_t W, H;
    TPoint P;
    unsigned Edges;
    TCursor Cursor;
  } cases[] = {
      {60, 13, {0, 0}, deLeft | deTop, crSizeNWSE},      {60, 13, {59, 12}, deRight | deBottom, crSizeNWSE},
      {60, 13, {59, 0}, deRight | deTop, crSizeNESW},    {60, 13, {0, 12}, deLeft | deBottom, crSizeNESW},
      {60, 13, {30, 3}, deTop, crSizeNS},                {60, 13, {30, 9}, deBottom, crSizeNS},
      {60, 13, {3, 6}, deLeft, crSizeWE},                {60, 13, {56, 6}, deRight, crSizeWE},
      {60, 13, {4, 4}, 0, crDefault},                    {60, 13, {55, 8}, 0, crDefault},
      {9, 9, {2, 4}, deLeft, crSizeWE},                  {9, 9, {3, 4}, 0, crDefault},  // grip a third of 9
      {2, 2, {0, 0}, 0, crDefault},                      // too small for a grip: it only moves
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " at " + std::to_string(c.P.X) + "," +
                 std::to_string(c.P.Y));
    // EdgeCursor is given the expected edges, not the computed ones, so a fault in EdgesAt does
    // not also fail the cursor check.
    EXPECT_EQ(EdgesAt(c.W, c.H, c.P), c.Edges);
    EXPECT_EQ(EdgeCursor(c.Edges), c.Cursor);
  }

  // The start runs from 20 to 80 across and from 30 to 43 down. Pulling its left edge by 100 would
  // give 120, but 80 - 4 = 76 is the limit; pulling the top by 5 gives 35 and leaves a height of
  // 8. The DY of 99 in the left edge case has no effect, because no horizontal edge is held.
  const TRect start = Bounds(20, 30, 60, 13);
  struct {
    const char* What;
    unsigned Edges;
    int32_t DX, DY;
    TRect Expected;
  } drags[] = {
      {"moved", 0, -25, 7, Bounds(-5, 37, 60, 13)},
      {"bottom-right corner", deRight | deBottom, 20, 7, Bounds(20, 30, 80, 20)},
      {"left edge out", deLeft, -10, 99, Bounds(10, 30, 70, 13)},
      {"left edge past the right", deLeft, 100, 0, Bounds(76, 30, 4, 13)},
      {"bottom edge past the top", deBottom, 0, -50, Bounds(20, 30, 60, 4)},
      {"top-right corner", deTop | deRight, 10, 5, Bounds(20, 35, 70, 8)},
  };
  for (const auto& d : drags) EXPECT_EQ(DraggedBounds(start, d.Edges, d.DX, d.DY), d.Expected) << d.What;
}

// A form with a band (a panel) holding a field (an edit), a label and a button on the
// form itself, and a SubClasser attached to it; the mouse events the controls get are
// recorded.
class SubClasserForm : public ::testing::Test {
 protected:
  void SetUp() override {
    Form->SetName("Layout");
    Form->SetBounds(0, 0, 420, 300);
    Form->SetColor(Graphics::clWhite);
    Band = Make<ExtCtrls::TPanel>("Band", Form.get(), Bounds(10, 10, 300, 100));
    Band->SetCaption("");
    Field = Make<StdCtrls::TEdit>("Field", Band, Bounds(20, 30, 60, 13));  // 30,40 .. 90,53 on the form
    Field->SetText("Name_Head");
    Label = Make<StdCtrls::TLabel>("Caption", Form.get(), Bounds(10, 150, 80, 13));
    Label->SetCaption("Report");
    Button = Make<StdCtrls::TButton>("Ok", Form.get(), Bounds(200, 200, 75, 22));
    Button->SetCaption("OK");
    // The same two handlers go on the form and its controls, so Seen shows which of them got an
    // event and in what order.
    for (TControl* c : std::vector<TControl*>{Form.get(), Band, Field, Label, Button}) {
      c->OnMouseDown = System::MakeEvent<&SubClasserForm::Down>(this);
      c->OnClick = System::MakeEvent<&SubClasserForm::Click>(this);
    }
    // The form is made the owner because Attach() without an argument takes the owner as the form
    // to hook.
    Sub = TSubClasser::Create(Form.get());
    Sub->SetName("SubClasser");
    Sub->Attach();
    Sub->SetSubClassMode(smOn);
    Sub->SetNoShiftKeys(true);
    Form->Show();
  }

  template <class T>
  T* Make(const std::string& Name, TWinControl* Parent, TRect R) {
    // The owner is the form even when Parent is the band: the owner governs lifetime, the parent
    // placement, so R is in the parent's coordinates.
    T* c = T::Create(Form.get());
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBoundsRect(R);
    return c;
  }
  // Sender has to be a component, since the result of the cast is used without a null test.
  static std::string NameOf(TObject* Sender) { return dynamic_cast<Classes::TComponent*>(Sender)->Name(); }
  void Down(TObject* Sender, TMouseButton, TShiftState, int32_t, int32_t) { Seen.push_back("down " + NameOf(Sender)); }
  void Click(TObject* Sender) { Seen.push_back("click " + NameOf(Sender)); }

  System::TOwned<Forms::TForm> Form{Forms::TForm::Create(nullptr)};
  ExtCtrls::TPanel* Band = nullptr;
  StdCtrls::TEdit* Field = nullptr;
  StdCtrls::TLabel* Label = nullptr;
  StdCtrls::TButton* Button = nullptr;
  TSubClasser* Sub = nullptr;
  std::vector<std::string> Seen;
};

// The field covers 30 to 90 by 40 to 53 on the form. A press at (60, 46) is (30, 6) in the field,
// outside the grips, so it moves; (89, 52) is (59, 12), the last pixel of the bottom-right corner,
// so it sizes.
TEST_F(SubClasserForm, DraggingMovesTheControlOrSizesItFromTheEdgeItHolds) {
  struct {
    const char* What;
    TPoint From;
    TPoint By;
    TRect Expected;  // in the band
  } cases[] = {
      {"middle", {60, 46}, {25, 10}, Bounds(45, 40, 60, 13)},
      {"bottom-right corner", {89, 52}, {20, 7}, Bounds(20, 30, 80, 20)},
      {"left edge", {30, 46}, {-10, 3}, Bounds(10, 30, 70, 13)},
      {"left edge past the right", {31, 46}, {100, 0}, Bounds(76, 30, 4, 13)},
      {"top edge", {60, 40}, {0, -5}, Bounds(20, 25, 60, 18)},
      {"top-right corner", {88, 41}, {10, 5}, Bounds(20, 35, 70, 8)},
  };
  // Focus starts on the button so that the check after the loop can tell whether a press on the
  // field took it away.
  Button->SetFocus();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case starts from the same bounds, since the drag before it has changed them.
    Field->SetBounds(20, 30, 60, 13);
    Seen.clear();
    SimulateDrag(Form.get(), c.From, TPoint{c.From.X + c.By.X, c.From.Y + c.By.Y});
    EXPECT_EQ(Field->BoundsRect(), c.Expected);
    // The message is built only when the check fails, so front() is not called on an empty vector.
    EXPECT_TRUE(Seen.empty()) << Seen.front();  // the field saw no press and no click
    EXPECT_EQ(Sub->Selected(), Field);
    EXPECT_FALSE(Sub->Dragging());
  }
  EXPECT_EQ(Form->ActiveControl(), Button);  // pressing the field did not focus it

  // Dragging the band where no field is moves the band, and the field with it.
  Field->SetBounds(20, 30, 60, 13);
  // The point (200, 80) lies below the field, which ends at y 53, and outside the band's grips.
  // The offset (10, 40) takes the band from (10, 10) to (20, 50); the field's bounds are relative
  // to the band and stay the same.
  SimulateDrag(Form.get(), TPoint{200, 80}, TPoint{210, 120});
  EXPECT_EQ(Band->BoundsRect(), Bounds(20, 50, 300, 100));
  EXPECT_EQ(Field->BoundsRect(), Bounds(20, 30, 60, 13));
  EXPECT_EQ(Sub->Selected(), Band);

  // A press on the form itself clears the selection and reaches the form.
  Seen.clear();
  SimulateClick(Form.get(), 400, 260);
  EXPECT_EQ(Sub->Selected(), nullptr);
  EXPECT_EQ(Seen, (std::vector<std::string>{"down Layout", "click Layout"}));
}

TEST_F(SubClasserForm, TheCursorShowsTheEdgeUnderThePointerAndTheDragUnderWay) {
  struct {
    TPoint At;
    TCursor Cursor;
  } cases[] = {
      {{30, 46}, crSizeWE},   {{89, 46}, crSizeWE},
      {{60, 40}, crSizeNS},   {{30, 40}, crSizeNWSE},
      {{89, 40}, crSizeNESW}, {{60, 46}, crIBeam},  // inside: the edit's own cursor
      {{400, 260}, crDefault},                      // the form
  };
  for (const auto& c : cases) EXPECT_EQ(CursorAt(Form.get(), c.At), c.Cursor) << c.At.X << "," << c.At.Y;

  // Pressing the bottom-right corner and going to (200, 250) adds 111 to the width and 198 to the
  // height, which makes the field 171 x 211.
  SimulateMouseDown(Form.get(), 89, 52);
  SimulateMouseMove(Form.get(), 200, 250);
  EXPECT_TRUE(Sub->Dragging());
  EXPECT_EQ(CursorAt(Form.get(), TPoint{400, 260}), crSizeNWSE);  // wherever the pointer is
  SimulateMouseUp(Form.get(), 200, 250);
  // In the enlarged field this point is still (30, 6), past the 4 pixel grips, so the press starts
  // a move and the cursor is crSizeAll.
  SimulateMouseDown(Form.get(), 60, 46);
  EXPECT_EQ(CursorAt(Form.get(), TPoint{60, 46}), crSizeAll);
  SimulateMouseUp(Form.get(), 60, 46);
  EXPECT_EQ(CursorAt(Form.get(), TPoint{60, 46}), crIBeam);
}

TEST_F(SubClasserForm, WithoutNoShiftKeysOnlyAShiftOrCtrlPressDrags) {
  Sub->SetNoShiftKeys(false);
  // Both ends lie inside the button, so the press and release that pass through also make a click.
  SimulateDrag(Form.get(), TPoint{230, 210}, TPoint{260, 215});
  EXPECT_EQ(Button->BoundsRect(), Bounds(200, 200, 75, 22));
  EXPECT_EQ(Seen, (std::vector<std::string>{"down Ok", "click Ok"}));
  // This point is on the button's left edge, where an armed SubClasser would show crSizeWE.
  EXPECT_EQ(CursorAt(Form.get(), TPoint{200, 210}), crDefault);  // no sizing cursor without the key

  for (TShiftState keys : {TShiftState{ssShift}, TShiftState{ssCtrl}}) {
    Seen.clear();
    Button->SetBounds(200, 200, 75, 22);
    SimulateDrag(Form.get(), TPoint{230, 210}, TPoint{260, 230}, 4, keys);
    // The offset is (30, 20), applied to the start at (200, 200).
    EXPECT_EQ(Button->BoundsRect(), Bounds(230, 220, 75, 22));
    EXPECT_TRUE(Seen.empty());
  }
}

TEST_F(SubClasserForm, OffDetachedOrFreedItLeavesTheControlsTheirInput) {
  // A drag by 10 to the right selects the button and leaves its Left at 210, which the points and
  // checks below build on.
  SimulateDrag(Form.get(), TPoint{230, 210}, TPoint{240, 210});
  ASSERT_EQ(Sub->Selected(), Button);
  Sub->SetSubClassMode(smOff);
  EXPECT_EQ(Sub->Selected(), nullptr);
  EXPECT_EQ(CursorAt(Form.get(), TPoint{210, 210}), crDefault);
  Seen.clear();
  SimulateDrag(Form.get(), TPoint{240, 210}, TPoint{260, 215});
  EXPECT_EQ(Button->Left(), 210);
  EXPECT_EQ(Seen, (std::vector<std::string>{"down Ok", "click Ok"}));

  // The mode goes back on first, so that it is Detach, not smOff, that lets the next click
  // through.
  Sub->SetSubClassMode(smOn);
  Sub->Detach();
  EXPECT_EQ(Sub->Form(), nullptr);
  Seen.clear();
  SimulateClick(Form.get(), 240, 210);
  EXPECT_EQ(Seen, (std::vector<std::string>{"down Ok", "click Ok"}));

  // Attached again so that Free has a hook to remove. Sub points to a destroyed object afterwards
  // and must not be used.
  Sub->Attach(Form.get());
  Sub->Free();  // leaves no hook behind
  Seen.clear();
  SimulateClick(Form.get(), 240, 210);
  EXPECT_EQ(Seen, (std::vector<std::string>{"down Ok", "click Ok"}));
}

TEST_F(SubClasserForm, AControlThatGoesAwayIsNoLongerSelectedOrDragged) {
  SimulateMouseDown(Form.get(), 60, 46);
  ASSERT_TRUE(Sub->Dragging());
  // Freed in the middle of the drag: Notification has to clear both the selection and the drag
  // control, or the move and release below would use a destroyed control.
  Field->Free();
  EXPECT_EQ(Sub->Selected(), nullptr);
  EXPECT_FALSE(Sub->Dragging());
  SimulateMouseMove(Form.get(), 80, 80);
  SimulateMouseUp(Form.get(), 80, 80);
  EXPECT_EQ(Band->BoundsRect(), Bounds(10, 10, 300, 100));

  EXPECT_THROW(Sub->Select(Form.get()), SysUtils::EInvalidOperation);
  System::TOwned<Forms::TForm> other(Forms::TForm::Create(nullptr));
  StdCtrls::TButton* elsewhere = StdCtrls::TButton::Create(other.get());
  elsewhere->SetParent(other.get());
  EXPECT_THROW(Sub->Select(elsewhere), SysUtils::EInvalidOperation);
  // The band has a parent, which is what Attach refuses.
  EXPECT_THROW(Sub->Attach(Band), SysUtils::EInvalidOperation);  // not a form
}

TEST_F(SubClasserForm, TheSelectionFrameIsPaintedRoundTheSelectedControl) {
  Sub->Select(Label);
  // The frame runs one pixel outside the label; its handles sit on the corners and the
  // middles of its sides.
  const TRect b = Label->BoundsRect();
  // The label spans 10 to 90 by 150 to 163, so x1, xm and x2 are 9, 49 and 90, and y1, ym and y2
  // are 149, 156 and 163. The frame's last column is b.Right itself, as its exclusive right side
  // is one more.
  const int32_t x1 = b.Left - 1, x2 = b.Right, xm = (x1 + x2) / 2;
  const int32_t y1 = b.Top - 1, y2 = b.Bottom, ym = (y1 + y2) / 2;
  System::TOwned<Graphics::TBitmap> bmp(Form->RenderToBitmap());
  const TPoint co = Form->ClientOrigin();
  const Graphics::TColor frame = Graphics::ColorToRGB(Graphics::clHighlight);
  auto at = [&](int32_t X, int32_t Y) { return bmp->Canvas()->Pixel(co.X + X, co.Y + Y); };
  struct {
    const char* What;
    int32_t X, Y;
  } handles[] = {{"top-left", x1, y1},     {"top middle", xm, y1},    {"top-right", x2, y1},
                 {"left middle", x1, ym},  {"right middle", x2, ym},  {"bottom-left", x1, y2},
                 {"bottom middle", xm, y2}, {"bottom-right", x2, y2}};
  // The sampled pixel is the centre of a handle, filled with the highlight colour; the black
  // outline lies two pixels away.
  for (const auto& h : handles) EXPECT_EQ(at(h.X, h.Y), frame) << h.What;
  // A corner handle reaches 2 pixels from its point, so 5 along the top and 3 down the left side
  // are both clear of it and short of the middle handles.
  EXPECT_EQ(at(x1 + 5, y1), frame);  // the frame's line between the handles
  EXPECT_EQ(at(x1, y1 + 3), frame);
  EXPECT_NE(at(x1 + 5, y1 - 3), frame);  // beyond the handles: the form

  TestTemp::TTempDir dir;
  // When this variable is set and not empty, the picture is saved to the path it names; otherwise
  // it goes into the temporary directory.
  const char* wanted = std::getenv("VEXA_SUBCLASSER_PNG");
  Form->SaveAsPNG(wanted && *wanted ? wanted : dir.File("layout.png"));

  Sub->Select(nullptr);
  System::TOwned<Graphics::TBitmap> plain(Form->RenderToBitmap());
  // The same pixel showed the frame's line above, so a difference here shows that clearing the
  // selection removed the frame.
  EXPECT_NE(plain->Canvas()->Pixel(co.X + x1 + 5, co.Y + y1), frame);
}

TEST(SubClasserComponent, PublishedOnNonVisAndAttachedWhenLoadedOn) {
  EXPECT_NE(TypInfo::GetPropInfo(TSubClasser::StaticClass(), "SubClassMode"), nullptr);
  EXPECT_NE(TypInfo::GetPropInfo(TSubClasser::StaticClass(), "NoShiftKeys"), nullptr);
  // The palette is shared by the whole program, so it is emptied before and after the check.
  Classes::ClearPalette();
  Register();
  EXPECT_EQ(Classes::PalettePageOf(TSubClasser::StaticClass()), "NonVis");
  Classes::ClearPalette();

  for (TSubClassMode mode : {smOff, smOn}) {
    System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
    TSubClasser* sub = TSubClasser::Create(form.get());
    // The properties are set between BeginLoading and EndLoading, as a form file would do it, so
    // Loaded sees the final mode and attaches for smOn alone.
    form->BeginLoading();
    sub->SetSubClassMode(mode);
    sub->SetNoShiftKeys(true);
    form->EndLoading();
    EXPECT_EQ(sub->Form(), mode == smOn ? form.get() : nullptr) << int(mode);
  }
  // With a null owner the cast in Attach() gives null, which raises just as an owner of the wrong
  // type does.
  System::TOwned<TSubClasser> alone(TSubClasser::Create(nullptr));
  EXPECT_THROW(alone->Attach(), SysUtils::EInvalidOperation);
}

}  // namespace
