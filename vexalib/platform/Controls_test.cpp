/*
 * Tests the behaviour of controls: alignment, focus and tab order, mouse, wheel, hooks, popup
 * menus, commands, typing, inherited fonts and colours, and painting. Input goes in through the
 * Simulate functions, ClickControl or Perform; small control subclasses and recorder objects turn
 * what arrives into strings. Comparing a whole log checks the order of events as well as their
 * content. Tests that need a form use the ControlsOnForm fixture, while others hang their controls
 * on a bare TBox or use one control alone. Make builds most of the children, and its owner
 * argument decides who frees them.
 */
#include "vexalib/platform/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "vexalib/platform/CheckLst.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Grids.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/SysUtils.h"

namespace {

using namespace vexa;
using namespace vexa::Controls;
using Graphics::Bounds;
using Graphics::TRect;
using System::TObject;

// Yields "?" for a null Sender as well as for an object that is no component, since the cast gives
// null in both cases.
std::string NameOf(TObject* Sender) {
  auto* c = dynamic_cast<Classes::TComponent*>(Sender);
  return c ? c->Name() : "?";
}

// Collects what the event handlers saw, in order.
struct TRecorder {
  std::vector<std::string> Log;
  void Click(TObject* Sender) { Log.push_back("click " + NameOf(Sender)); }
  void DblClick(TObject* Sender) { Log.push_back("dblclick " + NameOf(Sender)); }
  void Enter(TObject* Sender) { Log.push_back("enter " + NameOf(Sender)); }
  void Exit(TObject* Sender) { Log.push_back("exit " + NameOf(Sender)); }
  void Popup(TObject* Sender) { Log.push_back("popup " + NameOf(Sender)); }
  // The button goes in as its enum number and the shift state as its raw bit mask. The
  // expectations below show the bits: 1 for Shift, 4 for Ctrl, 8 for the left button, so a left
  // press with Shift and Ctrl logs mask 13.
  void MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    Log.push_back("down " + NameOf(Sender) + " " + std::to_string(int(Button)) + " " + std::to_string(X) + "," +
                  std::to_string(Y) + " mask " + std::to_string(Shift.Mask()));
  }
};

// A windowed control that takes part in tab order and collects what it is typed.
class TBox : public TWinControl {
  VX_CLASS(TBox, TWinControl);

 public:
  // Borrowed, not owned; null means commands and keys go unrecorded. A test may point it at the
  // form's own log to see the order across both.
  std::vector<std::string>* Log = nullptr;
  std::string Typed;
  // Records first and then calls the inherited handler, which passes the command on towards the
  // form. Without that call the command would end here.
  void Command(uint16_t Notification, TControl* Sender) override {
    if (Log) Log->push_back("command at " + Name() + " " + std::to_string(Notification) + " from " + NameOf(Sender));
    inherited::Command(Notification, Sender);
  }

 protected:
  // Being a tab stop is what lets Tab and a mouse press give the box the focus; tests that want a
  // plain container switch it off again.
  explicit TBox(Classes::TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }
  void KeyPress(char& Key) override { Typed += Key; }
  // Logs the virtual key code, not the character: both 'b' and 'B' come as 66, and the mask tells
  // them apart. Characters arrive separately in KeyPress.
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    if (Log) Log->push_back("key " + std::to_string(Key) + " mask " + std::to_string(Shift.Mask()));
  }
};

// A control that reports a click to its parent as a push button does.
class TPush : public TWinControl {
  VX_CLASS(TPush, TWinControl);

 public:
  // Packs the low 16 bits of the handle as the control id and BN_CLICKED as the notification into
  // wParam, with the full handle in lParam. The parent hears of the click before the push's own
  // OnClick handler runs, and a push without a parent skips the command.
  void Click() override {
    HWND h = Handle();
    if (Parent()) Parent()->Perform(Messages::WM_COMMAND, MakeWParam(uint16_t(h & 0xFFFF), BN_CLICKED), intptr_t(h));
    inherited::Click();
  }

 protected:
  explicit TPush(Classes::TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }
};

class TShape : public TGraphicControl {
  VX_CLASS(TShape, TGraphicControl);

 protected:
  using TGraphicControl::TGraphicControl;
  // Fills the whole control in its own coordinates, so 0,0 is its corner wherever it lies in the
  // parent. Tests can then tell from one pixel whether this shape was painted there.
  void Paint(TCanvas& ACanvas) override {
    ACanvas.Brush()->SetColor(Color());
    ACanvas.FillRect(Graphics::Rect(0, 0, Width(), Height()));
  }
};

class TTestForm : public Forms::TForm {
  VX_CLASS(TTestForm, Forms::TForm);

 public:
  std::vector<std::string> Log;
  // Ends the command's way up: it records and does not call the inherited handler. Lines from a
  // TBox sharing this log therefore come before the form's line.
  void Command(uint16_t Notification, TControl* Sender) override {
    Log.push_back("command at form " + std::to_string(Notification) + " from " + NameOf(Sender));
  }

 protected:
  using TForm::TForm;
};

// The control gets its name and bounds before its parent, so it joins the parent already in place.
// Owner and parent are separate: the owner frees the control, the parent shows it. With a null
// AOwner the caller must free it or leave that to the parent.
template <class T>
T* Make(Classes::TComponent* AOwner, TWinControl* AParent, const std::string& AName, TRect R) {
  T* c = T::Create(AOwner);
  c->SetName(AName);
  c->SetBoundsRect(R);
  c->SetParent(AParent);
  return c;
}

// The form is created afresh for each test and starts without an owner, so TOwned frees it. Locals
// of a test body, such as hooks and logs, are gone before the form is.
struct ControlsOnForm : ::testing::Test {
  System::TOwned<TTestForm> Form{TTestForm::Create(nullptr)};
  TRecorder Rec;
};

// ---------------------------------------------------------------------------------------
// Alignment

struct TAlignChild {
  TAlign Align;
  TRect Bounds;  // before alignment
  // Applied before the alignment is set, so a hidden child is already hidden when it would first
  // be laid out.
  bool Visible;
  TRect Expected;
};

// The order of Children is part of the case, because two children with the same alignment and
// position are ordered by which was aligned last.
struct TAlignCase {
  const char* Name;
  std::vector<TAlignChild> Children;  // made in this order, each aligned when made
};

TEST(ControlsAlign, LaysOutChildrenTopBottomLeftRightClient) {
  // Bounds takes left, top, width and height, and the parent is 200 by 100. In the first case the
  // top strip takes 20 and the bottom one 10, leaving a height of 70 for the sides; the client
  // gets 200 - 30 - 40 = 130 of the width. In the last case 80 + 70 exceeds the height of 100, so
  // the strips overlap and the client ends one pixel high instead of negative.
  const std::vector<TAlignCase> cases = {
      {"one of each",
       {{alTop, Bounds(5, 5, 10, 20), true, Bounds(0, 0, 200, 20)},
        {alBottom, Bounds(0, 0, 10, 10), true, Bounds(0, 90, 200, 10)},
        {alLeft, Bounds(0, 0, 30, 10), true, Bounds(0, 20, 30, 70)},
        {alRight, Bounds(0, 0, 40, 10), true, Bounds(160, 20, 40, 70)},
        {alClient, Bounds(0, 0, 1, 1), true, Bounds(30, 20, 130, 70)},
        {alNone, Bounds(7, 8, 9, 10), true, Bounds(7, 8, 9, 10)}}},
      // A control aligned later with the same Top goes before the earlier one; placed
      // further down, it stays below.
      {"tie goes to the control aligned last",
       {{alTop, Bounds(0, 0, 10, 20), true, Bounds(0, 15, 200, 20)},
        {alTop, Bounds(0, 0, 10, 15), true, Bounds(0, 0, 200, 15)}}},
      {"order of positions",
       {{alTop, Bounds(0, 0, 10, 20), true, Bounds(0, 0, 200, 20)},
        {alTop, Bounds(0, 50, 10, 15), true, Bounds(0, 20, 200, 15)},
        {alBottom, Bounds(0, 0, 10, 5), true, Bounds(0, 95, 200, 5)},
        {alBottom, Bounds(0, 60, 10, 7), true, Bounds(0, 88, 200, 7)}}},
      {"invisible children take no room",
       {{alLeft, Bounds(0, 0, 50, 10), false, Bounds(0, 0, 50, 10)},
        {alLeft, Bounds(60, 0, 30, 10), true, Bounds(0, 0, 30, 100)},
        {alClient, Bounds(0, 0, 1, 1), true, Bounds(30, 0, 170, 100)}}},
      {"too little room",
       {{alTop, Bounds(0, 0, 10, 80), true, Bounds(0, 0, 200, 80)},
        {alBottom, Bounds(0, 0, 10, 70), true, Bounds(0, 30, 200, 70)},
        {alClient, Bounds(0, 0, 1, 1), true, Bounds(0, 80, 200, 1)}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.Name);
    // A fresh parent for each case, so that children of one case take no room in the next.
    System::TOwned<TBox> parent(TBox::Create(nullptr));
    parent->SetBounds(0, 0, 200, 100);
    std::vector<TControl*> made;
    for (const auto& ch : tc.Children) {
      TBox* c = Make<TBox>(parent.get(), parent.get(), "", ch.Bounds);
      c->SetVisible(ch.Visible);
      c->SetAlign(ch.Align);
      made.push_back(c);
    }
    // Checked after the last child is made, because a later child can still move the earlier ones:
    // in the tie case the first strip slides from 0 down to 15. The index in the message tells
    // which child is wrong.
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->BoundsRect(), tc.Children[i].Expected) << i;
  }
}

// Takes one layout through a series of changes, each step starting from the bounds the one before
// left behind. The steps cannot be reordered without working out the expected numbers anew.
TEST(ControlsAlign, FollowsSizeChangesOfParentAndChildren) {
  System::TOwned<TBox> parent(TBox::Create(nullptr));
  parent->SetBounds(0, 0, 200, 100);
  TBox* top = Make<TBox>(parent.get(), parent.get(), "", Bounds(0, 0, 10, 20));
  TBox* right = Make<TBox>(parent.get(), parent.get(), "", Bounds(0, 0, 40, 10));
  TBox* client = Make<TBox>(parent.get(), parent.get(), "", Bounds(0, 0, 1, 1));
  // Lies inside the client control, so its size changes only if aligning goes on from a resized
  // child to that child's own children.
  TBox* inner = Make<TBox>(client, client, "", Bounds(0, 0, 1, 1));
  top->SetAlign(alTop);
  right->SetAlign(alRight);
  client->SetAlign(alClient);
  inner->SetAlign(alClient);

  // Right keeps its width of 40 and moves to 300 - 40 = 260; the client fills the 260 before it,
  // and both are 150 - 20 = 130 high.
  parent->SetBounds(0, 0, 300, 150);
  EXPECT_EQ(right->BoundsRect(), Bounds(260, 20, 40, 130));
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 20, 260, 130));
  EXPECT_EQ(inner->BoundsRect(), Bounds(0, 0, 260, 130));  // the grandchild follows too

  top->SetHeight(50);
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 50, 260, 100));
  // A hidden control gives its 40 pixels to the client, and showing it again takes them back, so
  // the next checks start from a width of 260.
  right->SetVisible(false);
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 50, 300, 100));
  right->SetVisible(true);

  // The parent shrinks and the top strip gets lower, yet the client keeps its old bounds until
  // aligning is enabled again. Then a single pass takes in both changes: 100 - 40 = 60 wide and
  // 100 - 10 = 90 high, starting at 10.
  parent->DisableAlign();
  parent->SetBounds(0, 0, 100, 100);
  top->SetHeight(10);
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 50, 260, 100));  // nothing moves while disabled
  parent->EnableAlign();
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 10, 60, 90));

  // The strip now overlaps the client, which starts at 0 again and has the full height of 100.
  top->SetAlign(alNone);  // keeps its place, gives up its room
  EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 100, 10));
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 0, 60, 100));
}

// ---------------------------------------------------------------------------------------
// Focus and tab order

TEST_F(ControlsOnForm, TabOrderWalksDepthFirstAndSkipsWhatCannotFocus) {
  TBox* a = Make<TBox>(Form.get(), Form.get(), "A", Bounds(0, 0, 10, 10));
  TBox* panel = Make<TBox>(Form.get(), Form.get(), "Panel", Bounds(0, 20, 100, 50));
  // Not a stop itself, but the walk still goes into it and finds Inner.
  panel->SetTabStop(false);
  TBox* inner = Make<TBox>(Form.get(), panel, "Inner", Bounds(0, 0, 10, 10));
  TBox* b = Make<TBox>(Form.get(), Form.get(), "B", Bounds(0, 80, 10, 10));
  TBox* off = Make<TBox>(Form.get(), Form.get(), "Off", Bounds(0, 90, 10, 10));
  off->SetEnabled(false);
  // Built by hand and not with Make, because the tab order has to be set before the parent. On
  // joining the form it goes in at 0 and pushes A to 1.
  TBox* c = TBox::Create(Form.get());
  c->SetName("C");
  c->SetTabOrder(0);  // kept until the control has a parent
  c->SetParent(Form.get());
  EXPECT_EQ(c->TabOrder(), 0);
  EXPECT_EQ(a->TabOrder(), 1);

  // The handlers are attached before Show so that the first "enter C", caused by showing the form,
  // is in the log too.
  for (TBox* x : {a, inner, b, c, panel}) {
    x->OnEnter = System::MakeEvent<&TRecorder::Enter>(&Rec);
    x->OnExit = System::MakeEvent<&TRecorder::Exit>(&Rec);
  }
  Form->Show();  // the first control in tab order takes the focus
  EXPECT_EQ(Form->ActiveControl(), c);
  EXPECT_TRUE(c->Focused());

  std::vector<std::string> seen;
  // Four presses go once round the four stops and end where they began, at C; Panel and Off are
  // passed over. Shift+Tab from there wraps backwards to B.
  for (int i = 0; i < 4; ++i) {
    SimulateKey(Form.get(), VK_TAB);
    seen.push_back(Form->ActiveControl()->Name());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "Inner", "B", "C"}));
  SimulateKey(Form.get(), VK_TAB, {ssShift});
  EXPECT_EQ(Form->ActiveControl(), b);
  // Entering and leaving include the containers: going to Inner enters Panel first, and going on
  // to B leaves Inner before Panel. Panel gets both events though it never holds the focus itself.
  EXPECT_EQ(Rec.Log, (std::vector<std::string>{"enter C", "exit C", "enter A", "exit A", "enter Panel", "enter Inner",
                                               "exit Inner", "exit Panel", "enter B", "exit B", "enter C", "exit C",
                                               "enter B"}));

  EXPECT_FALSE(off->CanFocus());
  // Asking for the focus where it cannot go is an error, not a silent no-op, so callers should
  // test CanFocus first.
  EXPECT_THROW(off->SetFocus(), SysUtils::EInvalidOperation);
  // Inner is still visible and enabled by its own settings; the hidden parent alone bars it. The
  // search forward from A therefore passes it and finds B.
  panel->SetVisible(false);
  EXPECT_FALSE(inner->CanFocus());
  EXPECT_EQ(Form->FindNextControl(a, true, true, false), b);
}

TEST_F(ControlsOnForm, HidingOrFreeingTheFocusedControlLeavesNoActiveControl) {
  TBox* a = Make<TBox>(Form.get(), Form.get(), "A", Bounds(0, 0, 10, 10));
  TBox* b = Make<TBox>(nullptr, Form.get(), "B", Bounds(0, 20, 10, 10));  // owned by nobody
  Form->Show();
  // Attached after Show, so the log holds just the exit caused by hiding the control.
  a->OnExit = System::MakeEvent<&TRecorder::Exit>(&Rec);
  a->SetFocus();
  // The focus does not jump to B, though B could take it; the form is left with no active control.
  a->SetVisible(false);
  EXPECT_EQ(Form->ActiveControl(), nullptr);
  EXPECT_EQ(Rec.Log, (std::vector<std::string>{"exit A"}));
  b->SetFocus();
  // With no owner, B has to be freed here. Freeing must also take it out of the form's child list
  // and clear the active control, or both would keep a dangling pointer; the count of 1 is A.
  b->Free();
  EXPECT_EQ(Form->ActiveControl(), nullptr);
  EXPECT_EQ(Form->ControlCount(), 1);
}

// A control with no parent form has nobody to keep track of an active control, so it is refused
// although it is visible and enabled.
TEST(ControlsFocus, AControlWithoutAFormCannotFocus) {
  System::TOwned<TBox> lone(TBox::Create(nullptr));
  EXPECT_FALSE(lone->CanFocus());
  EXPECT_THROW(lone->SetFocus(), SysUtils::EInvalidOperation);
}

// ---------------------------------------------------------------------------------------
// Mouse

TEST_F(ControlsOnForm, MousePressesGoToTheDeepestControlUnderThePoint) {
  Form->SetBounds(100, 50, 300, 200);
  TBox* panel = Make<TBox>(Form.get(), Form.get(), "Panel", Bounds(10, 10, 100, 80));
  TBox* inner = Make<TBox>(Form.get(), panel, "Inner", Bounds(20, 20, 30, 30));
  // In front of the panel in z-order, yet graphic controls lie below windowed ones.
  TShape* shape = Make<TShape>(Form.get(), Form.get(), "Shape", Bounds(50, 50, 100, 50));
  // This and the disabled shape cover the points 210,10 and 210,110 of the cases below, where the
  // press must fall through to the form.
  TShape* hidden = Make<TShape>(Form.get(), Form.get(), "Hidden", Bounds(200, 0, 50, 50));
  hidden->SetVisible(false);
  TShape* disabled = Make<TShape>(Form.get(), Form.get(), "Disabled", Bounds(200, 100, 50, 50));
  disabled->SetEnabled(false);
  for (TControl* c : std::vector<TControl*>{Form.get(), panel, inner, shape, hidden, disabled}) {
    c->OnClick = System::MakeEvent<&TRecorder::Click>(&Rec);
    c->OnMouseDown = System::MakeEvent<&TRecorder::MouseDown>(&Rec);
  }
  Form->SetName("Form");
  Form->Show();

  // X and Y are in the form's client coordinates, the logged ones in those of the control hit.
  // Inner's corner is at 10 + 20 = 30, so 35,35 arrives as 5,5. The point 60,60 lies in both Panel
  // and Shape and goes to Panel; 120,60 is past Panel's right edge at 110 and reaches Shape as
  // 70,10.
  struct TCase {
    int32_t X, Y;
    TShiftState Shift;
    std::vector<std::string> Log;
  } cases[] = {
      {35, 35, {}, {"down Inner 0 5,5 mask 8", "click Inner"}},
      {60, 60, {}, {"down Panel 0 50,50 mask 8", "click Panel"}},
      {120, 60, {ssShift, ssCtrl}, {"down Shape 0 70,10 mask 13", "click Shape"}},
      {210, 10, {}, {"down Form 0 210,10 mask 8", "click Form"}},
      {210, 110, {}, {"down Form 0 210,110 mask 8", "click Form"}},
  };
  for (const auto& tc : cases) {
    Rec.Log.clear();
    SimulateClick(Form.get(), tc.X, tc.Y, mbLeft, tc.Shift);
    EXPECT_EQ(Rec.Log, tc.Log) << tc.X << "," << tc.Y;
  }
  // Panel was the last tab stop pressed; the later presses on the shape and the form did not move
  // the focus.
  EXPECT_EQ(Form->ActiveControl(), panel);  // pressing a tab stop focuses it

  // A press released outside the control, or a release without a press, is no click.
  Rec.Log.clear();
  // Sent straight to Inner in its own coordinates. The first release is outside its 30 by 30 area,
  // and it also ends the press, so the second one finds none to complete.
  inner->Perform(Messages::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(5, 5));
  inner->Perform(Messages::WM_LBUTTONUP, 0, PointToLParam(-3, 40));
  inner->Perform(Messages::WM_LBUTTONUP, 0, PointToLParam(5, 5));
  EXPECT_EQ(Rec.Log, (std::vector<std::string>{"down Inner 0 5,5 mask 8"}));

  Rec.Log.clear();
  inner->OnDblClick = System::MakeEvent<&TRecorder::DblClick>(&Rec);
  // The second press raises OnDblClick first and then OnMouseDown, with mask 72: 8 for the left
  // button plus 64 for the double click. Its release makes no second "click".
  SimulateDblClick(Form.get(), 35, 35);
  EXPECT_EQ(Rec.Log, (std::vector<std::string>{"down Inner 0 5,5 mask 8", "click Inner", "dblclick Inner",
                                               "down Inner 0 5,5 mask 72"}));

  Rec.Log.clear();
  // Presses at the middle of the control, hence 15,15 in a box of 30 by 30.
  ClickControl(inner);
  EXPECT_EQ(Rec.Log, (std::vector<std::string>{"down Inner 0 15,15 mask 8", "click Inner"}));
}

// The two boxes share the square from 25 to 50, so 30,30 tells which is in front, while 10,10
// belongs to Back alone.
TEST_F(ControlsOnForm, ZOrderDecidesWhichOverlappingSiblingIsHit) {
  TBox* back = Make<TBox>(Form.get(), Form.get(), "Back", Bounds(0, 0, 50, 50));
  TBox* front = Make<TBox>(Form.get(), Form.get(), "Front", Bounds(25, 25, 50, 50));
  EXPECT_EQ(Form->ControlAtPos(TPoint{30, 30}), front);
  EXPECT_EQ(Form->ControlAtPos(TPoint{10, 10}), back);
  front->SendToBack();
  EXPECT_EQ(Form->ControlAtPos(TPoint{30, 30}), back);
  // Index 0 is the rearmost child, so changing the z-order also changes which child an index
  // gives.
  EXPECT_EQ(Form->Controls(0), front);
  front->BringToFront();
  EXPECT_EQ(Form->ControlAtPos(TPoint{30, 30}), front);
  // Where no child lies the answer is null, not the form itself. The index checked next is one
  // past the last of two children and throws.
  EXPECT_EQ(Form->ControlAtPos(TPoint{80, 80}), nullptr);
  EXPECT_THROW(Form->Controls(2), SysUtils::EListError);
}

// Records the mouse messages controls get, with their points and held buttons.
struct TMouseLog {
  std::vector<std::string> Log;
  // The " L" suffix shows whether the left button counts as held: a press has it, and the release
  // does not, because the button is already up by then.
  void Add(const char* What, TObject* Sender, TShiftState Shift, int32_t X, int32_t Y) {
    Log.push_back(std::string(What) + " " + NameOf(Sender) + " " + std::to_string(X) + "," + std::to_string(Y) +
                  (Shift.Contains(ssLeft) ? " L" : ""));
  }
  void Down(TObject* S, TMouseButton, TShiftState Sh, int32_t X, int32_t Y) { Add("down", S, Sh, X, Y); }
  void Move(TObject* S, TShiftState Sh, int32_t X, int32_t Y) { Add("move", S, Sh, X, Y); }
  void Up(TObject* S, TMouseButton, TShiftState Sh, int32_t X, int32_t Y) { Add("up", S, Sh, X, Y); }
  void Click(TObject* S) { Log.push_back("click " + NameOf(S)); }
  // The handlers keep a pointer to this log, so the log must stay alive for as long as the watched
  // controls are sent mouse events.
  void Watch(TControl* C) {
    C->OnMouseDown = System::MakeEvent<&TMouseLog::Down>(this);
    C->OnMouseMove = System::MakeEvent<&TMouseLog::Move>(this);
    C->OnMouseUp = System::MakeEvent<&TMouseLog::Up>(this);
    C->OnClick = System::MakeEvent<&TMouseLog::Click>(this);
  }
};

// The captured control gets points in its own coordinates even when they lie outside it: 160,20 on
// the form is 150,10 for Panel, which is only 100 wide. That release makes no click. A simulated
// press first moves the pointer there, which is why a "move" stands before each "down".
TEST_F(ControlsOnForm, ADragsMovesAndReleaseGoToThePressedControlWhereverThePointerIs) {
  TBox* panel = Make<TBox>(Form.get(), Form.get(), "Panel", Bounds(10, 10, 100, 80));
  TBox* other = Make<TBox>(Form.get(), Form.get(), "Other", Bounds(150, 10, 50, 50));
  TMouseLog m;
  m.Watch(panel);
  m.Watch(other);
  SimulateMouseDown(Form.get(), 20, 20);
  EXPECT_EQ(MouseCapture(), panel);
  SimulateMouseMove(Form.get(), 160, 20);  // over Other, still Panel's
  SimulateMouseUp(Form.get(), 160, 20);
  EXPECT_EQ(MouseCapture(), nullptr);
  SimulateMouseMove(Form.get(), 160, 20);  // no button held: the control under the point
  EXPECT_EQ(m.Log, (std::vector<std::string>{"move Panel 10,10", "down Panel 10,10 L", "move Panel 150,10 L",
                                              "up Panel 150,10", "move Other 10,10"}));
  m.Log.clear();
  // Two steps split the way of 20,10 into moves of 10,5 each. OnClick comes before OnMouseUp, an
  // order handlers may rely on.
  SimulateDrag(Form.get(), TPoint{20, 20}, TPoint{40, 30}, 2);  // released over the control: a click
  EXPECT_EQ(m.Log, (std::vector<std::string>{"move Panel 10,10", "down Panel 10,10 L", "move Panel 20,15 L",
                                              "move Panel 30,20 L", "click Panel", "up Panel 30,20"}));
  SimulateMouseDown(Form.get(), 160, 20);
  other->Free();  // a control that goes away takes the capture with it
  EXPECT_EQ(MouseCapture(), nullptr);
  // The button is still down when Other is freed, so this release must find no captured control;
  // it would otherwise be sent to a deleted object.
  SimulateMouseUp(Form.get(), 160, 20);
}

// ---------------------------------------------------------------------------------------
// The mouse wheel

// Records the wheel events of the controls it watches; a control named in Takes handles
// its notches down.
struct TWheelLog {
  std::vector<std::string> Log;
  std::string Takes;
  // Leaves the handled flag alone, so the notch goes on to the Down or Up handler. The point is
  // logged as it comes, in screen coordinates.
  void Wheel(TObject* Sender, TShiftState Shift, int32_t Delta, TPoint At, bool&) {
    Log.push_back("wheel " + NameOf(Sender) + " " + std::to_string(Delta) + " at " + std::to_string(At.X) + "," +
                  std::to_string(At.Y) + (Shift.Contains(ssShift) ? " shift" : ""));
  }
  void Down(TObject* Sender, TShiftState, TPoint, bool& Handled) {
    Log.push_back("down " + NameOf(Sender));
    Handled = NameOf(Sender) == Takes;
  }
  void Up(TObject* Sender, TShiftState, TPoint, bool& Handled) {
    Log.push_back("up " + NameOf(Sender));
    Handled = NameOf(Sender) == Takes;
  }
  void Watch(TControl* C) {
    C->OnMouseWheel = System::MakeEvent<&TWheelLog::Wheel>(this);
    C->OnMouseWheelDown = System::MakeEvent<&TWheelLog::Down>(this);
    C->OnMouseWheelUp = System::MakeEvent<&TWheelLog::Up>(this);
  }
};

// Inner and Shape lie in Panel, and Panel in the form, so an untaken notch can be followed through
// three levels.
TEST_F(ControlsOnForm, TheWheelGoesToTheControlUnderThePointerAndUpToTheParentThatTakesIt) {
  Form->SetName("Form");
  Form->SetBounds(100, 50, 300, 200);
  TBox* panel = Make<TBox>(Form.get(), Form.get(), "Panel", Bounds(10, 10, 100, 80));
  TBox* inner = Make<TBox>(Form.get(), panel, "Inner", Bounds(20, 20, 30, 30));
  TShape* shape = Make<TShape>(Form.get(), panel, "Shape", Bounds(60, 20, 30, 30));
  TBox* other = Make<TBox>(Form.get(), Form.get(), "Other", Bounds(150, 10, 50, 50));
  TWheelLog w;
  for (TControl* c : std::vector<TControl*>{Form.get(), panel, inner, shape, other}) w.Watch(c);
  Form->Show();
  other->SetFocus();  // the focus does not matter: the pointer does
  const TPoint co = Form->ClientOrigin();
  // Wheel points are in screen coordinates: the form's position, plus the offset of its client
  // area inside the frame, plus the point on the form.
  const std::string at = std::to_string(100 + co.X + 35) + "," + std::to_string(50 + co.Y + 35);
  w.Takes = "Panel";
  // A negative delta is a turn down. Inner is asked first and declines; Panel takes the notch, so
  // the form sees nothing of it.
  EXPECT_TRUE(SimulateMouseWheel(Form.get(), 35, 35, -WHEEL_DELTA));
  EXPECT_EQ(w.Log, (std::vector<std::string>{"wheel Inner -120 at " + at, "down Inner", "wheel Panel -120 at " + at,
                                              "down Panel"}));
  // A graphic control passes it on alike; nobody taking it leaves it unhandled at the form.
  w.Log.clear();
  w.Takes = "";
  EXPECT_FALSE(SimulateMouseWheel(Form.get(), 75, 35, WHEEL_DELTA, TShiftState{ssShift}));
  // Shape, Panel and the form log two lines each, the general event and the directional one. Entry
  // 4 is thus the form's "wheel" line, which still carries the Shift state, and entry 5 its "up".
  ASSERT_EQ(w.Log.size(), 6u);
  EXPECT_EQ(w.Log[0].substr(0, 17), "wheel Shape 120 a");
  EXPECT_EQ(w.Log[5], "up Form");
  EXPECT_NE(w.Log[4].find(" shift"), std::string::npos);
  // Two notches in one turn are two events; turns short of a notch add up.
  w.Log.clear();
  w.Takes = "Inner";
  EXPECT_TRUE(SimulateMouseWheel(Form.get(), 35, 35, -2 * WHEEL_DELTA));
  EXPECT_EQ(std::count(w.Log.begin(), w.Log.end(), "down Inner"), 2);
  w.Log.clear();
  // Half a notch raises no OnMouseWheelDown but is remembered; the second half completes the 120
  // and raises one.
  SimulateMouseWheel(Form.get(), 35, 35, -60);
  EXPECT_EQ(std::count(w.Log.begin(), w.Log.end(), "down Inner"), 0);
  SimulateMouseWheel(Form.get(), 35, 35, -60);
  EXPECT_EQ(std::count(w.Log.begin(), w.Log.end(), "down Inner"), 1);
  // While a button is held, the pressed control has the wheel wherever the pointer is.
  SimulateMouseDown(Form.get(), 35, 35);
  w.Log.clear();
  // The pointer is now over Other, but Inner was pressed and not yet released.
  SimulateMouseWheel(Form.get(), 170, 20, -WHEEL_DELTA);
  SimulateMouseUp(Form.get(), 35, 35);
  ASSERT_FALSE(w.Log.empty());
  EXPECT_EQ(w.Log[0].substr(0, 11), "wheel Inner");
}

// Puts scrolling controls into a scroll box that can itself scroll both ways, so a notch that goes
// to the wrong one shows up as a wrong position.
TEST_F(ControlsOnForm, TheWheelScrollsEachKindOfControlThatHasMoreThanItShows) {
  Form->SetBounds(0, 0, 640, 480);
  auto* box = Make<Forms::TScrollBox>(Form.get(), Form.get(), "Box", Bounds(0, 0, 600, 420));
  box->VertScrollBar()->SetRange(1000);
  box->HorzScrollBar()->SetRange(900);
  auto* grid = Make<Grids::TStringGrid>(Form.get(), box, "Grid", Bounds(10, 10, 200, 150));
  grid->SetColCount(8);
  grid->SetRowCount(50);
  auto* list = Make<StdCtrls::TListBox>(Form.get(), box, "List", Bounds(220, 10, 100, 100));
  auto* checks = Make<CheckLst::TCheckListBox>(Form.get(), box, "Checks", Bounds(330, 10, 100, 100));
  auto* memo = Make<StdCtrls::TMemo>(Form.get(), box, "Memo", Bounds(10, 200, 200, 100));
  auto* shortList = Make<StdCtrls::TListBox>(Form.get(), box, "Short", Bounds(220, 200, 100, 100));
  for (int i = 0; i < 50; ++i) {
    list->Items()->Add("item " + std::to_string(i));
    checks->Items()->Add("item " + std::to_string(i));
    memo->Lines()->Add("line " + std::to_string(i));
  }
  // One item fits without scrolling, so this list has no use for the wheel and the box must get
  // it.
  shortList->Items()->Add("only");
  Form->Show();
  // The memo has the focus while the wheel is turned over the others, and the Ctrl+Home further
  // down needs it there.
  memo->SetFocus();
  // Gives a point in the box's coordinates. It serves as a point on the form as well because the
  // box sits at the form's corner.
  auto centre = [&](TControl* c) { return TPoint{c->Left() + c->Width() / 2, c->Top() + c->Height() / 2}; };
  struct TCase {
    TControl* Control;
    TShiftState Shift;
    // A function and not a value, since the position is read before the turn, after it and after
    // the turn back.
    std::function<int32_t()> Position;
    int32_t Step;  // the position's change for a notch down
  } cases[] = {
      {grid, {}, [&] { return grid->TopRow(); }, WheelScrollLines},
      {grid, {ssShift}, [&] { return grid->LeftCol(); }, 1},
      {list, {}, [&] { return list->TopIndex(); }, WheelScrollLines},
      {checks, {}, [&] { return checks->TopIndex(); }, WheelScrollLines},
      {memo, {}, [&] { return memo->TopLine(); }, WheelScrollLines},
      // What does not scroll passes the wheel to the scroll box it lies in.
      {shortList, {}, [&] { return box->VertScrollBar()->Position(); }, WheelScrollLines * 8},
      {list, {ssShift}, [&] { return box->HorzScrollBar()->Position(); }, WheelScrollLines * 8},
  };
  for (const TCase& c : cases) {
    const std::string name = c.Control->Name() + (c.Shift.Contains(ssShift) ? " with Shift" : "");
    const int32_t start = c.Position();
    TPoint p = centre(c.Control);
    EXPECT_TRUE(SimulateMouseWheel(Form.get(), p.X, p.Y, -WHEEL_DELTA, c.Shift)) << name;
    // A notch down must move by exactly Step and a notch up must undo it, which also leaves the
    // next case an unscrolled start.
    EXPECT_EQ(c.Position(), start + c.Step) << name;
    // The scroll box moved its children: the control is found where it is now.
    p = centre(c.Control);
    SimulateMouseWheel(Form.get(), p.X, p.Y, WHEEL_DELTA, c.Shift);
    EXPECT_EQ(c.Position(), start) << name;
  }
  // At the end a control still keeps the wheel: the box around it does not scroll.
  const int32_t boxAt = box->VertScrollBar()->Position();
  const TPoint g = centre(grid);
  // Far more turns than needed to reach the end. Each must still count as handled, even those that
  // no longer move the grid; the last top row is the one that leaves the final rows filling the
  // view.
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(SimulateMouseWheel(Form.get(), g.X, g.Y, -WHEEL_DELTA));
  EXPECT_EQ(grid->TopRow(), 50 - grid->VisibleRowCount());
  EXPECT_EQ(box->VertScrollBar()->Position(), boxAt);
  // The focused memo keeps the wheel's view when it paints; a move of the caret shows the
  // caret again.
  const TPoint m = centre(memo);
  // Painting is wanted for its side effects alone; the bitmap is freed at once.
  auto paint = [&] { System::TOwned<Graphics::TBitmap> shot(Form->RenderToBitmap()); };
  SimulateMouseWheel(Form.get(), m.X, m.Y, -2 * WHEEL_DELTA);
  EXPECT_EQ(memo->TopLine(), 2 * WheelScrollLines);
  paint();
  EXPECT_EQ(memo->TopLine(), 2 * WheelScrollLines);
  SimulateKey(Form.get(), VK_HOME, TShiftState{ssCtrl});
  paint();
  EXPECT_EQ(memo->TopLine(), 0);
}

// A hook that takes presses of one control, paints a mark and decides the cursor at the
// form's left edge.
struct TPressHook : TControlHook {
  TControl* Taken = nullptr;
  std::vector<std::string> Seen;
  // Messages other than a left press are let through unseen. Result is set to 7 for each press,
  // but it counts as the answer only when true is returned, which also keeps the press from the
  // control.
  bool HookMessage(TWinControl*, TControl* Target, TMessage& Msg) override {
    if (Msg.Msg != Messages::WM_LBUTTONDOWN) return false;
    Seen.push_back(NameOf(Target));
    Msg.Result = 7;
    return Target == Taken;
  }
  void HookPaint(TWinControl*, TCanvas& ACanvas) override { ACanvas.SetPixel(0, 0, Graphics::clRed); }
  // Returning false leaves the choice to the usual rules, so the cross appears only at X of 0 or
  // less.
  bool HookCursor(TWinControl*, TControl*, TPoint P, TCursor& Cursor) override {
    if (P.X > 0) return false;
    Cursor = crCross;
    return true;
  }
};

TEST_F(ControlsOnForm, AHookSeesTheMessagesOfItsFormsControlsFirstAndMayTakeThem) {
  TBox* panel = Make<TBox>(Form.get(), Form.get(), "Panel", Bounds(10, 10, 100, 80));
  TMouseLog m;
  m.Watch(panel);
  TPressHook hook;
  AddControlHook(Form.get(), &hook);
  TBox* later = Make<TBox>(Form.get(), panel, "Later", Bounds(50, 50, 20, 20));  // added after the hook
  m.Watch(later);
  hook.Taken = later;
  // The 7 shows that the hook's result reaches the sender. Later is watched too, yet no line of it
  // appears in the mouse log, because the press was taken before its handler could run.
  EXPECT_EQ(later->Perform(Messages::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(1, 1)), 7);
  SimulateClick(Form.get(), 20, 20);
  EXPECT_EQ(hook.Seen, (std::vector<std::string>{"Later", "Panel"}));
  EXPECT_EQ(m.Log, (std::vector<std::string>{"move Panel 10,10", "down Panel 10,10 L", "click Panel", "up Panel 10,10"}));

  panel->SetCursor(crHandPoint);
  EXPECT_EQ(CursorAt(Form.get(), TPoint{0, 30}), crCross);
  EXPECT_EQ(CursorAt(Form.get(), TPoint{20, 20}), crHandPoint);
  Forms::Screen()->SetCursor(crHourGlass);  // the screen's cursor rules them all
  EXPECT_EQ(CursorAt(Form.get(), TPoint{0, 30}), crHourGlass);
  // The screen is not part of the fixture, so its cursor has to be put back or it would carry over
  // into other tests.
  Forms::Screen()->SetCursor(crDefault);

  Form->SetColor(Graphics::clWhite);
  System::TOwned<Graphics::TBitmap> bmp(Form->RenderToBitmap());
  const TPoint co = Form->ClientOrigin();
  // The bitmap shows the form with its frame, so the hook's pixel 0,0 is found at the client
  // origin. The hook paints after the form's white background, or the mark would be gone.
  EXPECT_EQ(bmp->Canvas()->Pixel(co.X, co.Y), Graphics::clRed);  // over the client area's corner

  // The hook is a local and the form outlives it, so it must be taken off before the test body
  // ends.
  RemoveControlHook(Form.get(), &hook);
  hook.Seen.clear();
  SimulateClick(Form.get(), 60, 60);
  EXPECT_TRUE(hook.Seen.empty());
  System::TOwned<Graphics::TBitmap> after(Form->RenderToBitmap());
  EXPECT_EQ(after->Canvas()->Pixel(co.X, co.Y), Graphics::clWhite);
}

TEST(ControlsText, TextTravelsThroughMessages) {
  System::TOwned<TBox> box(TBox::Create(nullptr));
  EXPECT_EQ(box->Perform(Messages::WM_SETTEXT, 0, reinterpret_cast<intptr_t>("Hello")), 1);
  EXPECT_EQ(box->Caption(), "Hello");
  // Filled with 'x' so that a missing terminator would show. The size passed counts the
  // terminator: of four bytes three hold text, and the return value is those three.
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(box->Perform(Messages::WM_GETTEXT, sizeof buf, reinterpret_cast<intptr_t>(buf)), 3);
  EXPECT_EQ(std::string(buf), "Hel");
}

// X goes into the low 16 bits and Y into the high ones, so 2,1 packs to 0x00010002. Unpacking must
// extend the sign, or -3 would come back as 65533; drags outside a control depend on that.
TEST(ControlsMouse, PointsPackSignedIntoLParam) {
  for (TPoint p : {TPoint{0, 0}, TPoint{5, 7}, TPoint{-3, -40}, TPoint{32767, -32768}}) {
    EXPECT_EQ(LParamToPoint(PointToLParam(p.X, p.Y)), p);
  }
  EXPECT_EQ(PointToLParam(2, 1), 0x00010002);
  EXPECT_EQ(KeysToShiftState(MK_LBUTTON | MK_SHIFT | MK_CONTROL), (TShiftState{ssLeft, ssShift, ssCtrl}));
}

TEST_F(ControlsOnForm, ClientToScreenGoesThroughParentsAndTheFormsFrame) {
  Form->SetBounds(100, 50, 300, 200);
  TBox* panel = Make<TBox>(Form.get(), Form.get(), "", Bounds(10, 20, 100, 80));
  TBox* inner = Make<TBox>(Form.get(), panel, "", Bounds(5, 5, 30, 30));
  // The sum adds the form's position, its frame (4 at the left, 24 at the top), the panel, the
  // inner box and the point: 120,101. The next check turns the same numbers back.
  EXPECT_EQ(inner->ClientToScreen(TPoint{1, 2}), (TPoint{100 + 4 + 10 + 5 + 1, 50 + 24 + 20 + 5 + 2}));
  EXPECT_EQ(inner->ScreenToClient(TPoint{120, 101}), (TPoint{1, 2}));
  EXPECT_EQ(Form->ClientToScreen(TPoint{0, 0}), (TPoint{104, 74}));
}

TEST_F(ControlsOnForm, RightClickPopsUpTheNearestPopupMenu) {
  System::TOwned<Menus::TPopupMenu> menu(Menus::TPopupMenu::Create(nullptr));  // owned by nobody
  menu->SetName("Menu");
  menu->OnPopup = System::MakeEvent<&TRecorder::Popup>(&Rec);
  Form->SetBounds(100, 50, 300, 200);
  TBox* a = Make<TBox>(Form.get(), Form.get(), "A", Bounds(0, 0, 50, 50));
  TBox* panel = Make<TBox>(Form.get(), Form.get(), "Panel", Bounds(100, 0, 100, 100));
  TBox* inner = Make<TBox>(Form.get(), panel, "Inner", Bounds(10, 10, 20, 20));
  a->SetPopupMenu(menu.get());
  panel->SetPopupMenu(menu.get());

  SimulateClick(Form.get(), 10, 20, mbRight);
  EXPECT_EQ(menu->PopupComponent(), a);
  // The menu opens at the click in screen coordinates: 100 + 4 + 10 and 50 + 24 + 20.
  EXPECT_EQ(menu->PopupPoint(), (Graphics::TPoint{114, 94}));
  SimulateClick(Form.get(), 115, 15, mbRight);  // the inner control has none: its parent's
  // PopupComponent names the control whose menu was used, not the one clicked. Inner's own
  // property stays null; the menu is looked up through the parents at the time of the click.
  EXPECT_EQ(menu->PopupComponent(), panel);
  EXPECT_EQ(Rec.Log, (std::vector<std::string>{"popup Menu", "popup Menu"}));
  EXPECT_EQ(inner->PopupMenu(), nullptr);

  // Frees the menu while two controls still refer to it; both must be told and drop their
  // pointers.
  menu.reset();
  EXPECT_EQ(a->PopupMenu(), nullptr);
  EXPECT_EQ(panel->PopupMenu(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Commands and keys

TEST_F(ControlsOnForm, ACommandTravelsUpToTheForm) {
  TBox* panel = Make<TBox>(Form.get(), Form.get(), "Panel", Bounds(0, 0, 100, 100));
  // Panel writes into the form's log, so one list shows both stops in order. The sender stays Push
  // at both, and the 0 is BN_CLICKED.
  panel->Log = &Form->Log;
  TPush* push = Make<TPush>(Form.get(), panel, "Push", Bounds(10, 10, 40, 20));
  Form->Show();
  ClickControl(push);
  EXPECT_EQ(Form->Log, (std::vector<std::string>{"command at Panel 0 from Push", "command at form 0 from Push"}));
}

TEST_F(ControlsOnForm, TypingReachesTheFocusedControlWithItsShiftState) {
  TBox* box = Make<TBox>(Form.get(), Form.get(), "Box", Bounds(0, 0, 10, 10));
  std::vector<std::string> log;
  box->Log = &log;
  Form->Show();
  SimulateTyping(Form.get(), "aB1 !");
  EXPECT_EQ(box->Typed, "aB1 !");
  // Four key lines for five characters: 'B' comes with Shift held, and '!' reaches Typed as a
  // character without a key-down being logged.
  EXPECT_EQ(log, (std::vector<std::string>{"key 65 mask 0", "key 66 mask 1", "key 49 mask 0", "key 32 mask 0"}));
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);  // released afterwards

  log.clear();
  box->Typed.clear();
  // Ctrl+C still raises a key-down with mask 4 but types nothing, while Shift+2 types "@", as on a
  // US keyboard.
  SimulateKey(Form.get(), 'C', {ssCtrl});  // no character with Ctrl
  SimulateKey(Form.get(), '2', {ssShift});
  EXPECT_EQ(box->Typed, "@");
  EXPECT_EQ(log, (std::vector<std::string>{"key 67 mask 4", "key 50 mask 1"}));
}

// ---------------------------------------------------------------------------------------
// Fonts, colours, painting

TEST_F(ControlsOnForm, ParentFontAndParentColorFollowTheParent) {
  TBox* panel = Make<TBox>(Form.get(), Form.get(), "", Bounds(0, 0, 100, 100));
  TBox* inner = Make<TBox>(Form.get(), panel, "", Bounds(0, 0, 10, 10));
  TBox* own = Make<TBox>(Form.get(), panel, "", Bounds(0, 0, 10, 10));
  // Changing any part of the font by hand cuts the tie to the parent, so the size set on the form
  // later does not reach this box.
  own->Font()->SetName("DejaVu Serif");
  EXPECT_FALSE(own->ParentFont());
  EXPECT_TRUE(inner->ParentFont());

  int before = inner->InvalidateCount();
  Form->Font()->SetSize(14);
  EXPECT_EQ(panel->Font()->Size(), 14);
  EXPECT_EQ(inner->Font()->Size(), 14);
  EXPECT_EQ(own->Font()->Size(), Graphics::DefaultFontSize);
  // A font that comes down from the parent must also cause a repaint, and it must not clear
  // ParentFont as a change by hand does.
  EXPECT_GT(inner->InvalidateCount(), before);
  EXPECT_TRUE(inner->ParentFont());

  // Takes over the parent's current font at once, name and size, without waiting for the next
  // change.
  own->SetParentFont(true);
  EXPECT_EQ(own->Font()->Name(), Form->Font()->Name());
  EXPECT_EQ(own->Font()->Size(), 14);

  // Following the colour has to be asked for here: the other box, left as it was, keeps clBtnFace
  // when the panel turns white. Setting a colour by hand ends the following again.
  inner->SetParentColor(true);
  panel->SetColor(Graphics::clWhite);
  EXPECT_EQ(inner->Color(), Graphics::clWhite);
  EXPECT_EQ(own->Color(), Graphics::clBtnFace);
  inner->SetColor(Graphics::clRed);
  EXPECT_FALSE(inner->ParentColor());
  panel->SetColor(Graphics::clBlue);
  EXPECT_EQ(inner->Color(), Graphics::clRed);
}

TEST(ControlsPaint, PaintsChildrenAtTheirPlacesClippedToTheParent) {
  System::TOwned<TBox> parent(TBox::Create(nullptr));
  parent->SetBounds(0, 0, 100, 100);
  parent->SetColor(Graphics::clWhite);
  TBox* child = Make<TBox>(parent.get(), parent.get(), "", Bounds(60, 60, 80, 80));
  child->SetColor(Graphics::clRed);
  // Added after the red child, so order of creation alone would put it on top; the pixel at 75,75
  // shows that it does not.
  TShape* under = Make<TShape>(parent.get(), parent.get(), "", Bounds(0, 0, 70, 70));
  under->SetColor(Graphics::clBlue);  // graphic: painted before the windowed child
  TShape* hidden = Make<TShape>(parent.get(), parent.get(), "", Bounds(0, 80, 20, 20));
  hidden->SetColor(Graphics::clLime);
  hidden->SetVisible(false);

  System::TOwned<Graphics::TBitmap> bmp(Graphics::TBitmap::Create(200, 200));
  Graphics::TCanvas& cv = *bmp->Canvas();
  // An unusual size, set so that the check after painting can tell whether the caller's font was
  // left as it was.
  cv.Font()->SetSize(20);
  // Everything shifts by 10: the parent covers 10 to 110 and the child starts at 70. The child
  // would reach to 150, but 115,115 stays white because the parent's edge cuts it off.
  parent->PaintTo(cv, 10, 10);
  EXPECT_EQ(cv.Pixel(15, 15), Graphics::clBlue);
  EXPECT_EQ(cv.Pixel(75, 75), Graphics::clRed);   // over the graphic control
  EXPECT_EQ(cv.Pixel(105, 105), Graphics::clRed);
  EXPECT_EQ(cv.Pixel(115, 115), Graphics::clWhite);  // outside the parent: clipped
  EXPECT_EQ(cv.Pixel(15, 95), Graphics::clWhite);    // the hidden control is not painted
  EXPECT_EQ(cv.Pixel(5, 5), Graphics::clWhite);      // before the parent's corner
  EXPECT_EQ(cv.Origin(), (Graphics::TPoint{0, 0}));
  EXPECT_EQ(cv.Font()->Size(), 20);

  // Rendered by itself the child is not cut by its parent, so its far corner at 79,79 is painted.
  System::TOwned<Graphics::TBitmap> own(child->RenderToBitmap());
  EXPECT_EQ(own->Width(), 80);
  EXPECT_EQ(own->Canvas()->Pixel(79, 79), Graphics::clRed);
}

// A custom control that paints through its own Canvas().
class TCanvasUser : public TCustomControl {
  VX_CLASS(TCanvasUser, TCustomControl);

 public:
  TCanvas* SeenCanvas = nullptr;

 protected:
  using TCustomControl::TCustomControl;
  void Paint(TCanvas& ACanvas) override {
    SeenCanvas = &ACanvas;
    // While painting, Canvas() must be the very canvas passed in, so that code using either one
    // draws to the same place.
    EXPECT_EQ(Canvas(), &ACanvas);
    Canvas()->Brush()->SetColor(Graphics::clYellow);
    Canvas()->FillRect(Graphics::Rect(2, 2, 8, 8));
  }
};

TEST(ControlsPaint, ACustomControlPaintsOnItsCanvasAndMeasuresWithItsFont) {
  System::TOwned<TCanvasUser> c(TCanvasUser::Create(nullptr));
  c->SetBounds(0, 0, 10, 10);
  // Measured outside painting, where the control has a canvas of its own that follows its font;
  // that is why the larger size makes the same text wider.
  int narrow = c->Canvas()->TextWidth("Measure");
  c->Font()->SetSize(16);
  EXPECT_EQ(c->Canvas()->Font()->Size(), 16);
  EXPECT_GT(c->Canvas()->TextWidth("Measure"), narrow);
  System::TOwned<Graphics::TBitmap> bmp(c->RenderToBitmap());
  EXPECT_EQ(c->SeenCanvas, bmp->Canvas());
  EXPECT_NE(c->Canvas(), bmp->Canvas());  // the painting canvas only while painting
  EXPECT_EQ(bmp->Canvas()->Pixel(5, 5), Graphics::clYellow);
  // This pixel lies outside the yellow square from 2 to 8 and shows the background. clBtnFace is a
  // system colour, so it is resolved to RGB before it is compared with a pixel.
  EXPECT_EQ(bmp->Canvas()->Pixel(1, 1), Graphics::ColorToRGB(Graphics::clBtnFace));
}

}  // namespace
