/*
 * Drives bindings between live controls and a record in an open file, and checks the control, the
 * record and the execution log after each step. The fixture puts the file into the keeper, shows a
 * form with two edits and parks the focus on the second, because a focused control gets no
 * updates. Bind sets the properties first and then plays a loading cycle, which is what starts the
 * set-up. From there a test either types into the control to follow a value into the record, or
 * changes a field and calls DoChange to follow it back.
 */
#include "vexalib/ui/VXObjCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/platform/ComCtrls.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/ui/EditTestKit.h"
#include "vexalib/util/Links.h"

namespace {

using namespace vexa;
using namespace vexa::EditTestKit;
using VXObjCtrl::TVXObjCtrl;

// A control with a float property and two change events.
class TTGauge : public Controls::TWinControl {
  VX_CLASS(TTGauge, Controls::TWinControl);

 public:
  long double FValue = 0;
  // Both events are published so that a test can tell which one the binding takes for "Value":
  // OnValueChange has to win over the plain OnChange. The setter fires the first one alone.
  System::TNotifyEvent OnValueChange;
  System::TNotifyEvent OnChange;
  long double GetValue() const { return FValue; }
  void SetValue(long double V) {
    FValue = V;
    OnValueChange(this);
  }
  static void DeclareProps(TypInfo::TPropDecl<TTGauge>& p) {
    p.Prop<&TTGauge::GetValue, &TTGauge::SetValue>("Value");
    p.Prop<&TTGauge::OnValueChange>("OnValueChange");
    p.Prop<&TTGauge::OnChange>("OnChange");
  }

 protected:
  explicit TTGauge(Classes::TComponent* AOwner) : TWinControl(AOwner) {}
};

// A user of the record with a published property of its own.
class TTMonitor : public TVXObjBasicUsr {
  VX_CLASS(TTMonitor, TVXObjBasicUsr);

 public:
  // The record has no field of this name, so a binding to "Progress" has to fall through to the
  // users of the record.
  int32_t FProgress = 5;
  static void DeclareProps(TypInfo::TPropDecl<TTMonitor>& p) { p.Prop<&TTMonitor::FProgress>("Progress"); }

 protected:
  explicit TTMonitor(Classes::TComponent* AOwner) : TVXObjBasicUsr(AOwner) {}
};

// The execution log of the tests: the lines it gets.
struct TTLog : Links::TExeLogTarget {
  std::vector<std::string> Lines;
  // Both kinds of message land in one list, so comparing the list also catches a second or
  // unexpected line of either kind.
  void ExeLogLine(const std::string& Msg) override { Lines.push_back(Msg); }
  void ExeLogError(const std::string& Msg) override { Lines.push_back(Msg); }
};

struct TTCounter {
  int Count = 0;
  void Changed(System::TObject*) { ++Count; }
};

class ObjCtrlTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    // Paths such as "TRC:R1" are looked up among the files of the keeper, so the file has to be in
    // it before a binding is loaded.
    VXFKeeper()->CheckIn(File.get());
    Links::ConnectExeLog(&Log);
    Window.reset(Forms::TForm::Create(nullptr));
    Window->SetBounds(0, 0, 300, 200);
    Edit = Add<StdCtrls::TEdit>("ValueEdit", 10);
    Other = Add<StdCtrls::TEdit>("OtherEdit", 40);
    Window->Show();
    Other->SetFocus();  // the bound edit has no focus: updates reach it
  }
  void TearDown() override {
    // The window goes first: it owns the bindings, which still refer to the record and to the
    // handlers of the controls. The log and the file have to outlast them.
    Window.reset();
    Links::DisconnectExeLog(&Log);
    VXFKeeper()->CheckOut(File.get());
    EditTest::TearDown();
  }
  template <class T>
  T* Add(const char* Name, int Top) {
    // The window owns the control, so tests keep plain pointers and free nothing. The name matters
    // too: set-up errors quote it, as in "not found in ValueEdit".
    T* c = T::Create(Window.get());
    c->SetName(Name);
    c->SetParent(Window.get());
    c->SetBounds(10, Top, 150, 21);
    return c;
  }
  // A binding of Control's Prop to field Field of the record, loaded.
  TVXObjCtrl* Bind(Controls::TWinControl* Control, const std::string& Prop, const std::string& Field,
                   long double Coef = 0, int NumDec = 0, const std::string& Path = "TRC:R1") {
    TVXObjCtrl* b = TVXObjCtrl::Create(Window.get());
    b->SetWinCtrl(Control);
    b->SetWinCtrlPropName(Prop);
    b->SetVXObjPropName(Field);
    b->SetVXObjPath(Path);
    b->SetUserCoef(Coef);
    b->SetNumDec(NumDec);
    // Ending the loading state runs Loaded and with it the set-up, so a property assigned after
    // this point has no effect on the binding until the next cycle.
    b->BeginLoading();
    b->EndLoading();
    return b;
  }
  void Type(StdCtrls::TCustomEdit* E, const std::string& Text) {
    // Selecting the old text makes the typed text replace it. The focus stays on the edit
    // afterwards, so a test that expects an update from the record has to move it to Other first.
    E->SetFocus();
    E->SelectAll();
    Controls::SimulateTyping(Window.get(), Text);
  }

  TTLog Log;
  System::TOwned<Forms::TForm> Window;
  StdCtrls::TEdit* Edit = nullptr;
  StdCtrls::TEdit* Other = nullptr;
};

TEST_F(ObjCtrlTest, SetUpErrorsLeaveADeadControlAndGoToTheExecutionLog) {
  // Each row spoils one setting and keeps the rest valid, so the expected line can come from one
  // check alone.
  struct {
    const char* What;
    bool Control;
    std::string Prop, Field, Path, Line;
  } cases[] = {
      {"no control", false, "Text", "Count", "TRC:R1", "VXObjCtrl WinCtrl not assigned"},
      {"no control property", true, "", "Count", "TRC:R1", "VXObjCtrl WinCtrlPropName not assigned"},
      {"unknown control property", true, "Txet", "Count", "TRC:R1",
       "VXObjCtrl WinCtrlPropName Txet not found in ValueEdit"},
      {"no field name", true, "Text", "", "TRC:R1", "VXObjCtrl VXObjPropName not assigned"},
      {"no path", true, "Text", "Count", "", "VXObjCtrl VXObjPath not assigned"},
      {"a path that finds nothing", true, "Text", "Count", "TRC:R9", "VXObjCtrl VXObjPath TRC:R9 not found"},
      {"a name neither field nor user property", true, "Text", "Cuont", "TRC:R1",
       "VXObjCtrl VXObjPropName Cuont not found in VXObj or its Usrs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Log.Lines.clear();
    Edit->SetText("untouched");
    TVXObjCtrl* b = nullptr;
    EXPECT_NO_THROW(b = Bind(c.Control ? Edit : nullptr, c.Prop, c.Field, 0, 0, c.Path));
    EXPECT_EQ(Log.Lines, std::vector<std::string>{c.Line});
    // A failed set-up must leave no handler behind on the control, nor touch its text.
    EXPECT_FALSE(Edit->OnChange.Assigned());
    EXPECT_EQ(Edit->Text(), "untouched");
    // Freed within the loop, so that the next row starts with an edit no earlier binding refers
    // to.
    b->Free();
  }
}

TEST_F(ObjCtrlTest, UserCoef1000ScalesBothWaysAndTheEventNamedAfterThePropertyIsTaken) {
  Rec->FRatio = 2500;
  TTGauge* gauge = Add<TTGauge>("Gauge", 70);
  Bind(gauge, "Value", "Ratio", 1000);
  // 2500 / 1000 gives 2.5 in the control; on the way back 3.25 * 1000 gives 3250.
  EXPECT_EQ(gauge->FValue, 2.5L);
  EXPECT_TRUE(gauge->OnValueChange.Assigned());
  EXPECT_FALSE(gauge->OnChange.Assigned());
  gauge->SetValue(3.25L);
  EXPECT_EQ(Rec->FRatio, 3250);
  EXPECT_TRUE(File->GetModified());
  // Without scaling the value goes across as it is.
  Rec->FCount = 12;
  TTGauge* plain = Add<TTGauge>("Plain", 100);
  Bind(plain, "Value", "Count");
  EXPECT_EQ(plain->FValue, 12.0L);
}

TEST_F(ObjCtrlTest, ATrackBarFollowsAnIntegerFieldAndWritesItBack) {
  auto* bar = Add<ComCtrls::TTrackBar>("VialBar", 70);
  bar->SetMax(100);
  Rec->FCount = 2500;
  Bind(bar, "Position", "Count", 1000);
  EXPECT_EQ(bar->Position(), 2);  // 2.5 rounds to even
  bar->SetPosition(3);
  EXPECT_EQ(Rec->FCount, 3000);
  Rec->FCount = 7000;
  // Assigning the field directly tells nobody; DoChange is what notifies the users of the record,
  // the binding among them.
  Rec->DoChange();  // the object's update reaches the control
  EXPECT_EQ(bar->Position(), 7);
}

TEST_F(ObjCtrlTest, NumDecShowsFixedDecimalsUntilTheIntegerPartIsTooLong) {
  // NumDec is 2, so a NumLen of 0 means 4 significant digits: enough for 7.25, but 123.456 needs 3
  // + 2 = 5, hence the 6 in its row.
  struct {
    double Stored;
    int NumLen;
    std::string Shown;
  } cases[] = {{3, 0, "3.00"}, {7.25, 0, "7.25"}, {-0.5, 0, "-0.50"}, {123.456, 6, "123.46"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    Rec->FRatio = c.Stored;
    TVXObjCtrl* b = TVXObjCtrl::Create(Window.get());
    b->SetWinCtrl(Edit);
    b->SetWinCtrlPropName("Text");
    b->SetVXObjPropName("Ratio");
    b->SetVXObjPath("TRC:R1");
    b->SetNumDec(2);
    b->SetNumLen(c.NumLen);
    b->BeginLoading();
    b->EndLoading();
    EXPECT_EQ(Edit->Text(), c.Shown);
    b->Free();
  }
  // Five integer digits do not fit precision 4: scientific notation.
  Rec->FRatio = 12345;
  TVXObjCtrl* b = Bind(Edit, "Text", "Ratio", 0, 2);
  EXPECT_NE(Edit->Text().find('E'), std::string::npos) << Edit->Text();
  b->Free();
}

TEST_F(ObjCtrlTest, TypingANegativeNumberWritesOnlyOnceTheTextIsANumber) {
  Rec->FRatio = 1500;
  Bind(Edit, "Text", "Ratio", 1000, 1);
  EXPECT_EQ(Edit->Text(), "1.5");
  // While such a text stands in the edit the record keeps its last good value, 1500.
  for (const char* partial : {"-", ""}) {
    SCOPED_TRACE(partial);
    EXPECT_NO_THROW(Type(Edit, partial));
    EXPECT_EQ(Rec->FRatio, 1500);
  }
  Edit->SetFocus();
  Edit->SelectAll();
  EXPECT_NO_THROW(Controls::SimulateTyping(Window.get(), "-2"));
  EXPECT_EQ(Rec->FRatio, -2000);
  // Nothing is selected now, so this continues "-2": the text "-2." writes nothing, then "-2.5"
  // writes -2.5 * 1000 = -2500.
  EXPECT_NO_THROW(Controls::SimulateTyping(Window.get(), ".5"));
  EXPECT_EQ(Rec->FRatio, -2500);
  EXPECT_EQ(Edit->Text(), "-2.5");  // the focused control is not rewritten
  // Leaving it with a number changes nothing more.
  File->SetModified(false);
  Other->SetFocus();
  EXPECT_FALSE(File->GetModified());
  // Leaving the control with a text that is no number reports it.
  Type(Edit, "x");
  EXPECT_EQ(Rec->FRatio, -2500);
  // Typing "x" was silent; the error comes from the exit handler, within the call that moves the
  // focus.
  EXPECT_THROW(Other->SetFocus(), SysUtils::EConvertError);
}

TEST_F(ObjCtrlTest, AStoredTextThatIsNoNumberIsShownAsItIs) {
  Rec->FRecName = "";
  Bind(Edit, "Text", "RecName", 1000);
  EXPECT_EQ(Edit->Text(), "");
  // The coefficient of 1000 asks for a number, yet a text that cannot be scaled must pass
  // unchanged and without an exception.
  Rec->FRecName = "n/a";
  EXPECT_NO_THROW(Rec->DoChange());
  EXPECT_EQ(Edit->Text(), "n/a");
  Rec->FRecName = "2500";
  Rec->DoChange();
  EXPECT_EQ(Edit->Text(), "2");  // 2.5 rounds to even
}

TEST_F(ObjCtrlTest, APropertyOfAUserIsBoundAndForgottenWhenTheUserGoes) {
  TTMonitor* monitor = TTMonitor::Create(nullptr);
  // The monitor has to be a user of the record before Bind, since the set-up searches the users
  // present at that moment.
  monitor->SetObj(Rec);
  TVXObjCtrl* b = Bind(Edit, "Text", "Progress");
  EXPECT_EQ(b->Field(), nullptr);
  EXPECT_EQ(Edit->Text(), "5");
  Type(Edit, "8");
  EXPECT_EQ(monitor->FProgress, 8);
  monitor->Free();
  EXPECT_NO_THROW(Type(Edit, "9"));
  // The edit has to lose the focus first, or the update would skip it and "9" would remain.
  Other->SetFocus();
  Rec->DoChange();
  EXPECT_EQ(Edit->Text(), "ERROR");  // nothing left to show
}

TEST_F(ObjCtrlTest, APathThatFindsNothingWithIgnoreFindFailMarksTheEditRed) {
  TVXObjCtrl* b = TVXObjCtrl::Create(Window.get());
  b->SetWinCtrl(Edit);
  b->SetWinCtrlPropName("Text");
  b->SetVXObjPropName("Count");
  b->SetVXObjPath("TRC:R9");
  b->SetIgnoreFindFail(true);
  b->BeginLoading();
  b->EndLoading();
  EXPECT_TRUE(Log.Lines.empty());
  EXPECT_EQ(Edit->Color(), Graphics::clRed);
  // Resetting the colour proves that typing into an unbound edit marks it again, and not just the
  // set-up.
  Edit->SetColor(Graphics::clWindow);
  Type(Edit, "4");
  EXPECT_EQ(Edit->Color(), Graphics::clRed);
  EXPECT_EQ(Rec->FCount, 7);
}

TEST_F(ObjCtrlTest, TheBindingGoesWithItsObjectAndGivesTheControlItsHandlerBack) {
  TTCounter counter;
  Edit->OnChange = System::MakeEvent<&TTCounter::Changed>(&counter);
  Bind(Edit, "Text", "Count");
  EXPECT_EQ(Edit->Text(), "7");
  // The window owns the binding, so its component count shows whether the binding was freed along
  // with the record.
  const int bindings = Window->ComponentCount();
  Rec->Free();
  // The fixture's pointer would dangle after Free.
  Rec = nullptr;
  EXPECT_EQ(Window->ComponentCount(), bindings - 1);
  const int before = counter.Count;
  EXPECT_NO_THROW(Type(Edit, "3"));
  EXPECT_GT(counter.Count, before);
}

TEST_F(ObjCtrlTest, ABindingSetUpAgainFollowsItsNewObjectOnly) {
  auto* second = static_cast<TTRec*>(File->Add(RecID));
  second->SetName("R2");
  second->FCount = 20;
  TTCounter counter;
  Edit->OnChange = System::MakeEvent<&TTCounter::Changed>(&counter);
  TVXObjCtrl* b = Bind(Edit, "Text", "Count");
  EXPECT_EQ(Edit->Text(), "7");
  // A second loading cycle on a live binding has to detach it from R1 before it attaches to R2.
  b->SetVXObjPath("TRC:R2");
  b->BeginLoading();
  b->EndLoading();
  EXPECT_EQ(Edit->Text(), "20");
  EXPECT_EQ(b->GetObj(), second);
  EXPECT_EQ(Rec->GetUserCount(), 0);
  Type(Edit, "21");
  EXPECT_EQ(second->FCount, 21);
  EXPECT_EQ(Rec->FCount, 7);
  // Going away, it gives back the handler it first replaced.
  b->Free();
  // The count must still rise, so the second set-up may not have saved the binding's own handler
  // as the one to restore.
  const int before = counter.Count;
  Type(Edit, "5");
  EXPECT_GT(counter.Count, before);
}

TEST_F(ObjCtrlTest, UpdatesLeaveAFocusedControlAlone) {
  Bind(Edit, "Text", "Count");
  Edit->SetFocus();
  Rec->FCount = 99;
  Rec->DoChange();
  EXPECT_EQ(Edit->Text(), "7");
  Other->SetFocus();
  Rec->DoChange();
  // The 99 also shows that leaving the edit did not write its outdated 7 into the record.
  EXPECT_EQ(Edit->Text(), "99");
}

TEST(ObjCtrlRegister, RegisterPutsTheBindingOnTheLumivexaPage) {
  // The palette is shared by the whole process, so it is emptied before the check and again after
  // it.
  Classes::ClearPalette();
  VXObjCtrl::Register();
  EXPECT_EQ(Classes::PalettePageOf(TVXObjCtrl::StaticClass()), "Lumivexa");
  Classes::ClearPalette();
}

}  // namespace
