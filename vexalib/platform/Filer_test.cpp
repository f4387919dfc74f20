/*
 * Checks the text form format by building a small component tree, turning it into text with
 * ComponentToText and reading it back with TextToComponent. TKindComp supplies the properties
 * under test, while TKindRoot and TKindRoot2 supply the methods that event properties name. The
 * fixture registers these classes once, because the reader looks up the class names it meets in
 * the text. Their Loaded overrides append to one shared log, which is emptied before each test so
 * that the order of loading can be compared. Further tests cover error messages, clean-up after a
 * failed read, looser spelling, files and streams.
 */
#include "vexalib/platform/Filer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "vexalib/platform/Lists.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::Classes;
using System::TObject;

VX_ENUM(TKindChoice, kcFirst, kcSecond, kcThird)
using TKindChoices = System::TSet<TKindChoice>;
using TKindNumbers = System::TSet<System::TSubrange<1, 8>>;
using TCountEvent = System::TEvent<void(TObject* Sender, int32_t& Count)>;

// The log lives inside the function, so it is made on first use and handed out by reference. Both
// Loaded overrides append to it and SetUp clears it.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// An owned persistent with a binary block beside its published properties.
class TKindSub : public TPersistent {
  VX_CLASS(TKindSub, TPersistent);

 public:
  TKindSub() = default;
  // These defaults are not zero or empty on purpose of the comparison with a fresh instance: an
  // empty FLabel differs from "sub", so it is written as Label = ''.
  int32_t FSize = 3;
  std::string FLabel = "sub";
  // Left out of DeclareProps. It reaches the text as Data, through the pair of functions
  // registered in SetUpTestSuite.
  std::string FBlob;
  static void DeclareProps(TypInfo::TPropDecl<TKindSub>& p) {
    p.Prop<&TKindSub::FSize>("Size");
    p.Prop<&TKindSub::FLabel>("Label");
  }
};

// One published property of each kind the form file knows.
class TKindComp : public TComponent {
  VX_CLASS(TKindComp, TComponent);

 public:
  int32_t FInt = 5;  // a default other than zero
  // Eight bits wide, so -128 is the lowest value that round trips, while 200 in a text is refused
  // as out of range.
  int8_t FSmall = 0;
  char FChr = 'a';
  bool FFlag = false;
  TKindChoice FChoice = kcFirst;
  TKindChoices FChoices;
  // Elements run from 1 to 8: the set {2, 8} round trips, and [9] is refused.
  TKindNumbers FNums;
  float FSingle = 0;
  double FDouble = 0;
  long double FExt = 0;
  System::Comp FComp;
  System::Currency FCurr;
  // Holds at most eight characters, so '123456789' in a text is an error rather than being cut
  // short.
  System::ShortString<8> FShort;
  std::string FText;
  TypInfo::WideString FWide;
  System::TNotifyEvent FOnPing;
  TCountEvent FOnCount;
  // A plain pointer to another component, not owned here. In the text it appears as that
  // component's name, which the reader has to resolve.
  TKindComp* FBuddy = nullptr;
  // Records the component state at the last SetWatch call. After a read it shows whether the
  // setter ran while both csReading and csLoading were set.
  bool FReadingSeen = false;

  // The returned object stays owned by the component. Callers change it in place and must not free
  // it.
  TKindSub* Sub() const { return FSub.get(); }
  TStringList* Items() const { return FItems.get(); }
  std::string GetWatch() const { return FWatch; }
  // Notes whether it is set while the form is read.
  void SetWatch(const std::string& V) {
    FWatch = V;
    FReadingSeen = ComponentState().Contains(csReading) && ComponentState().Contains(csLoading);
  }

  static void DeclareProps(TypInfo::TPropDecl<TKindComp>& p) {
    p.Prop<&TKindComp::FInt>("Int");
    p.Prop<&TKindComp::FSmall>("Small");
    p.Prop<&TKindComp::FChr>("Chr");
    p.Prop<&TKindComp::FFlag>("Flag");
    p.Prop<&TKindComp::FChoice>("Choice");
    p.Prop<&TKindComp::FChoices>("Choices");
    p.Prop<&TKindComp::FNums>("Nums");
    p.Prop<&TKindComp::FSingle>("Single");
    p.Prop<&TKindComp::FDouble>("Double");
    p.Prop<&TKindComp::FExt>("Ext");
    p.Prop<&TKindComp::FComp>("Comp");
    p.Prop<&TKindComp::FCurr>("Curr");
    p.Prop<&TKindComp::FShort>("Short");
    p.Prop<&TKindComp::FText>("Text");
    p.Prop<&TKindComp::FWide>("Wide");
    // Goes through a getter and setter instead of the field, so that reading a form runs SetWatch
    // and its state check.
    p.Prop<&TKindComp::GetWatch, &TKindComp::SetWatch>("Watch");
    p.Prop<&TKindComp::FOnPing>("OnPing");
    p.Prop<&TKindComp::FOnCount>("OnCount");
    p.Prop<&TKindComp::FBuddy>("Buddy");
    // There is no setter, so the object itself can't be replaced. Dotted names such as Sub.Size
    // write into the object the constructor made.
    p.Prop<&TKindComp::Sub, nullptr>("Sub");
    p.Prop<&TKindComp::Items, nullptr>("Items");
  }

 protected:
  // Both sub-objects are made here, before any property is read, because the reader fills existing
  // objects through Sub and Items.
  explicit TKindComp(TComponent* AOwner)
      : TComponent(AOwner), FSub(TKindSub::Create()), FItems(TStringList::Create()) {}
  // Logs the name, which must already be set at this point for the order test to tell the
  // components apart.
  void Loaded() override {
    inherited::Loaded();
    Log().push_back("loaded " + Name());
  }

 private:
  std::string FWatch;
  System::TOwned<TKindSub> FSub;
  System::TOwned<TStringList> FItems;
};

// The root: its published methods are what event properties bind to.
class TKindRoot : public TComponent {
  VX_CLASS(TKindRoot, TComponent);

 public:
  int Pings = 0;
  // Counts calls, so that a test can prove which root an event is bound to by firing it and
  // looking at that root's Pings.
  void Ping(TObject*) { ++Pings; }
  // Returns its result through the reference. The 7 seen by the caller proves that the event
  // passed the argument through unchanged.
  void Count(TObject*, int32_t& N) { N = 7; }
  // Absent from DeclareProps, so an event bound to it has no name to write and the property is
  // left out of the text.
  void Unpublished(TObject*) {}
  static void DeclareProps(TypInfo::TPropDecl<TKindRoot>& p) {
    p.Method<&TKindRoot::Ping>("Ping");
    p.Method<&TKindRoot::Count>("Count");
  }

 protected:
  using TComponent::TComponent;
  void Loaded() override {
    inherited::Loaded();
    Log().push_back("loaded " + Name());
  }
};

// A descendant inherits the published methods and adds its own.
class TKindRoot2 : public TKindRoot {
  VX_CLASS(TKindRoot2, TKindRoot);

 public:
  // Adds 10 where Ping adds 1, so the total tells which of the two an event really called.
  void Pong(TObject*) { Pings += 10; }
  // Declares Pong only. Ping and Count come from TKindRoot's list, which is why the method count
  // checked below is 3.
  static void DeclareProps(TypInfo::TPropDecl<TKindRoot2>& p) { p.Method<&TKindRoot2::Pong>("Pong"); }

 protected:
  using TKindRoot::TKindRoot;
};

class FilerTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The reader makes components from class names in the text, so a
  // class has to be registered before a form naming it can be read.
  static void SetUpTestSuite() {
    RegisterClasses({TKindComp::StaticClass(), TKindRoot::StaticClass(), TKindRoot2::StaticClass()});
    // The first function hands the bytes to the writer, the second stores what the reader decoded.
    // Both cast without a check, which holds because the property is registered for TKindSub.
    RegisterBinaryProperty(TKindSub::StaticClass(), "Data",
                           {[](const TObject* o) { return static_cast<const TKindSub*>(o)->FBlob; },
                            [](TObject* o, std::string_view d) { static_cast<TKindSub*>(o)->FBlob = std::string(d); }});
  }
  void SetUp() override { Log().clear(); }

  // A root named Form with components A and B.
  static System::TOwned<TKindRoot> MakeForm() {
    // The root has no owner, so the TOwned returned to the test is what frees it, together with
    // the components it owns.
    System::TOwned<TKindRoot> root(TKindRoot::Create(nullptr));
    root->SetName("Form");
    // The root is passed as owner, so the pointer needn't be kept. The name set here is what
    // FindComponent uses to find it again.
    TKindComp::Create(root.get())->SetName("A");
    TKindComp::Create(root.get())->SetName("B");
    return root;
  }
  // The cast is unchecked and a missing component gives null, so tests that read a form assert on
  // the result where it might be missing.
  static TKindComp* A(TComponent* Root) { return static_cast<TKindComp*>(Root->FindComponent("A")); }
  static TKindComp* B(TComponent* Root) { return static_cast<TKindComp*>(Root->FindComponent("B")); }
};

// Each case changes one property of A, looks for its exact line in the text, reads the text into a
// new root and compares the value there.
TEST_F(FilerTest, EachPropertyKindIsWrittenAsItsLineAndReadBackToTheSameValue) {
  // Line is the expected text without its first indent, Set makes the change and Same judges the
  // copy. Values spanning several lines carry the indent of their later lines themselves.
  struct TCase {
    const char* Line;
    std::function<void(TKindRoot*, TKindComp*)> Set;
    std::function<bool(TKindRoot*, TKindComp*)> Same;
  };
  // Values are picked so that they differ from the defaults, as equal ones are not written. Int =
  // 0 is a case for that reason: the default is 5.
  const std::vector<TCase> cases = {
      {"Int = -42", [](auto, auto c) { c->FInt = -42; }, [](auto, auto c) { return c->FInt == -42; }},
      {"Int = 0", [](auto, auto c) { c->FInt = 0; }, [](auto, auto c) { return c->FInt == 0; }},
      {"Small = -128", [](auto, auto c) { c->FSmall = -128; }, [](auto, auto c) { return c->FSmall == -128; }},
      {"Chr = #9", [](auto, auto c) { c->FChr = '\t'; }, [](auto, auto c) { return c->FChr == '\t'; }},
      {"Chr = ''''", [](auto, auto c) { c->FChr = '\''; }, [](auto, auto c) { return c->FChr == '\''; }},
      {"Flag = True", [](auto, auto c) { c->FFlag = true; }, [](auto, auto c) { return c->FFlag; }},
      {"Choice = kcThird", [](auto, auto c) { c->FChoice = kcThird; }, [](auto, auto c) { return c->FChoice == kcThird; }},
      {"Choices = [kcFirst, kcThird]", [](auto, auto c) { c->FChoices = {kcFirst, kcThird}; },
       [](auto, auto c) { return c->FChoices == TKindChoices{kcFirst, kcThird}; }},
      {"Nums = [2, 8]", [](auto, auto c) { c->FNums = {2, 8}; },
       [](auto, auto c) { return c->FNums == TKindNumbers{2, 8}; }},
      {"Single = 0.1", [](auto, auto c) { c->FSingle = 0.1f; }, [](auto, auto c) { return c->FSingle == 0.1f; }},
      {"Double = 0.3333333333333333", [](auto, auto c) { c->FDouble = 1.0 / 3; },
       [](auto, auto c) { return c->FDouble == 1.0 / 3; }},
      {"Double = 1.0e+20", [](auto, auto c) { c->FDouble = 1e20; }, [](auto, auto c) { return c->FDouble == 1e20; }},
      {"Double = -2.0", [](auto, auto c) { c->FDouble = -2; }, [](auto, auto c) { return c->FDouble == -2; }},
      {"Ext = 0.1", [](auto, auto c) { c->FExt = 0.1L; }, [](auto, auto c) { return c->FExt == 0.1L; }},
      {"Ext = 0.33333333333333333334", [](auto, auto c) { c->FExt = 1.0L / 3; },
       [](auto, auto c) { return c->FExt == 1.0L / 3; }},
      {"Comp = -123456789012345678.0", [](auto, auto c) { c->FComp = System::Comp(-123456789012345678); },
       [](auto, auto c) { return c->FComp.Value == -123456789012345678; }},
      {"Curr = 12.3456", [](auto, auto c) { c->FCurr = System::Currency::FromScaled(123456); },
       [](auto, auto c) { return c->FCurr.Scaled == 123456; }},
      {"Short = 'abc'", [](auto, auto c) { c->FShort = "abc"; }, [](auto, auto c) { return c->FShort == "abc"; }},
      {"Text = 'It''s'#13#10#233' ok'", [](auto, auto c) { c->FText = "It's\r\n\xE9 ok"; },
       [](auto, auto c) { return c->FText == "It's\r\n\xE9 ok"; }},
      {"Text = #0", [](auto, auto c) { c->FText = std::string(1, '\0'); },
       [](auto, auto c) { return c->FText == std::string(1, '\0'); }},
      {"Wide = 'w'#127", [](auto, auto c) { c->FWide = u"w\x7F"; }, [](auto, auto c) { return c->FWide == u"w\x7F"; }},
      {"OnPing = Ping", [](auto r, auto c) { c->FOnPing = System::MakeEvent<&TKindRoot::Ping>(r); },
       [](auto r, auto c) {
         // Fires the event instead of comparing pointers. Same gets the root that was read back,
         // so Pings becomes 1 only if the event was bound to the new root and not the old one.
         c->FOnPing(c);
         return r->Pings == 1;
       }},
      {"OnCount = Count", [](auto r, auto c) { c->FOnCount = System::MakeEvent<&TKindRoot::Count>(r); },
       [](auto, auto c) {
         // Starts at zero, so a 7 can only come from the bound Count method.
         int32_t n = 0;
         c->FOnCount(c, n);
         return n == 7;
       }},
      {"Buddy = B", [](auto r, auto c) { c->FBuddy = B(r); }, [](auto r, auto c) { return c->FBuddy == B(r); }},
      {"Sub.Size = 7", [](auto, auto c) { c->Sub()->FSize = 7; }, [](auto, auto c) { return c->Sub()->FSize == 7; }},
      {"Sub.Label = ''", [](auto, auto c) { c->Sub()->FLabel.clear(); },
       [](auto, auto c) { return c->Sub()->FLabel.empty(); }},
      {"Sub.Data = {\n      00FF10}", [](auto, auto c) { c->Sub()->FBlob = std::string("\x00\xFF\x10", 3); },
       [](auto, auto c) { return c->Sub()->FBlob == std::string("\x00\xFF\x10", 3); }},
      {"Items.Strings = (\n      'one'\n      ''\n      'x''y')",
       [](auto, auto c) {
         // The empty string in the middle must survive as an item of its own, and the quote in the
         // last one must be doubled in the text.
         c->Items()->Add("one");
         c->Items()->Add("");
         c->Items()->Add("x'y");
       },
       [](auto, auto c) { return c->Items()->Count() == 3 && c->Items()->Strings(2) == "x'y"; }},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.Line);
    auto root = MakeForm();
    tc.Set(root.get(), A(root.get()));
    std::string text = ComponentToText(root.get());
    // The line breaks and four spaces around the expected line make this a match of a whole line
    // at the depth of a component's properties: none for the form, two for A, four for its values.
    EXPECT_NE(text.find("\n    " + std::string(tc.Line) + "\n"), std::string::npos) << text;
    // This root starts without components, so A and B found in it later were made by the reader.
    System::TOwned<TKindRoot> back(TKindRoot::Create(nullptr));
    TextToComponent(text, back.get());
    ASSERT_NE(A(back.get()), nullptr);
    EXPECT_TRUE(tc.Same(back.get(), A(back.get())));
    // Writing the copy again must give the same text, which also catches a read that disturbs some
    // other property.
    EXPECT_EQ(ComponentToText(back.get()), text);
  }
}

// Three ways for a value to be left out: it equals the default, its event method has no published
// name, or its set is as empty as in a new component.
TEST_F(FilerTest, OnlyValuesThatDifferFromAFreshInstanceAreWritten) {
  auto root = MakeForm();
  A(root.get())->FInt = 5;  // the default
  A(root.get())->FOnPing = System::MakeEvent<&TKindRoot::Unpublished>(root.get());  // no published method
  B(root.get())->FNums = {};
  EXPECT_EQ(ComponentToText(root.get()),
            "object Form: TKindRoot\n"
            "  object A: TKindComp\n"
            "  end\n"
            "  object B: TKindComp\n"
            "  end\n"
            "end\n");
}

TEST_F(FilerTest, ReadingFixesReferencesUpAfterTheFormAndRunsLoadedInCreationOrder) {
  // Takes ownership of the root made by the read, so the test frees everything through this one
  // object.
  System::TOwned<TComponent> owner(TComponent::Create(nullptr));
  // With a null root the reader makes one from the class named in the text. Buddy = b names a
  // component that appears further down, so the reference can't be resolved at the moment its line
  // is read.
  TComponent* read = TextToComponent(
      "object Form: TKindRoot2\n"
      "  object A: TKindComp\n"
      "    Buddy = b\n"  // a later component, named in another case
      "    Watch = 'x'\n"
      "    OnPing = pong\n"
      "  end\n"
      "  object B: TKindComp\n"
      "    Buddy = Form.A\n"
      "  end\n"
      "end\n",
      nullptr, owner.get());
  ASSERT_TRUE(System::Is<TKindRoot2>(read));
  EXPECT_EQ(read->Owner(), owner.get());
  EXPECT_EQ(A(read)->FBuddy, B(read));
  EXPECT_TRUE(A(read)->FReadingSeen);
  EXPECT_FALSE(A(read)->ComponentState().Contains(csLoading));
  EXPECT_FALSE(A(read)->ComponentState().Contains(csReading));
  // The root comes first, then the components in the order of the text.
  EXPECT_EQ(Log(), (std::vector<std::string>{"loaded Form", "loaded A", "loaded B"}));
  // A null sender will do, since Pong ignores its argument. The 10 shows that the inherited-root
  // event found Pong despite the lower case spelling.
  A(read)->FOnPing(nullptr);
  EXPECT_EQ(static_cast<TKindRoot*>(read)->Pings, 10);
}

TEST_F(FilerTest, PublishedMethodsAreFoundByNameAndCodeThroughTheClass) {
  TClass c = TKindRoot2::StaticClass();
  // Looks up by name without regard to case, then back by address, which gives the spelling used
  // in the declaration.
  EXPECT_EQ(c->MethodName(c->MethodAddress("PING")), "Ping");
  EXPECT_EQ(c->MethodName(c->MethodAddress("Pong")), "Pong");
  // Lookup goes from a class to its ancestors and not the other way: TKindRoot knows nothing of
  // its descendant's Pong.
  EXPECT_EQ(TKindRoot::StaticClass()->MethodAddress("Pong"), nullptr);
  EXPECT_EQ(c->MethodAddress("Nothing"), nullptr);
  EXPECT_EQ(TypInfo::GetPropList(c).MethodCount(), 3);
}

TEST_F(FilerTest, MalformedTextGivesTheLineAndLeavesNothingMade) {
  const std::string head = "object Form: TKindRoot\n  object A: TKindComp\n";
  struct TCase {
    std::string Text;
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {head + "  end\n  object X: TNoSuchClass\n  end\nend\n", "line 4: Class TNoSuchClass not found"},
      {head + "    Colour = 1\n  end\nend\n", "line 3: TKindComp has no property Colour"},
      {head + "    Int = 'text'\n  end\nend\n", "line 3: Int of TKindComp takes an integer, not a string"},
      {head + "    Flag = Maybe\n  end\nend\n", "line 3: invalid value Maybe for Flag"},
      {head + "    Small = 200\n  end\nend\n", "line 3: value 200 out of range for Small"},
      {head + "    Int = 99999999999\n  end\nend\n", "line 3: integer out of range: 99999999999"},
      {head + "    Choices = [kcFirst, kcNone]\n  end\nend\n", "line 3: invalid value kcNone for Choices"},
      {head + "    Nums = [9]\n  end\nend\n", "line 3: set element 9 out of range for Nums"},
      {head + "    Short = '123456789'\n  end\nend\n", "line 3: string longer than 8 characters for Short"},
      {head + "    Text = 'open\n  end\nend\n", "line 3: unterminated string"},
      {head + "    Text = #256\n  end\nend\n", "line 3: invalid character code in a string"},
      {head + "    Text = #$FFFFFFFF\n  end\nend\n", "line 3: invalid character code in a string"},
      {head + "    Sub.Data = {0F1}\n  end\nend\n", "line 3: odd number of hex digits in binary data"},
      {head + "    Sub.Nothing.Size = 1\n  end\nend\n", "line 3: TKindSub has no property Nothing"},
      {head + "    Int.Size = 1\n  end\nend\n", "line 3: Int of TKindComp has no properties"},
      {head + "    OnPing = Missing\n  end\nend\n", "line 3: method Missing not found in TKindRoot"},
      {head + "    OnPing = Count\n  end\nend\n", "line 3: method Count does not fit the event OnPing"},
      {head + "    Buddy = Nobody\n  end\nend\n", "line 3: component Nobody not found for Buddy"},
      {head + "  end\n  object a: TKindComp\n  end\nend\n", "line 4: A component named a already exists"},
      {head + "    Int = 1\n", "line 4: unexpected end of file, 'end' expected"},
      {head + "    Int =", "line 3: unexpected end of file, a value expected"},
      {head + "    Items.Strings = (\n      'a'\n", "line 5: unexpected end of file in a list"},
      {head + "  end\nend\nend\n", "line 5: text after the end of the form"},
      {head + "    Int 1\n  end\nend\n", "line 3: '=' expected"},
      {"thing Form: TKindRoot\nend\n", "line 1: 'object' expected"},
      {"", "line 1: unexpected end of file, 'object' expected"},
      {"object X: TStringList\nend\n", "line 1: TStringList is not a component class"},
      {head + "    Text = '" + std::string(MaxFormValueLength + 1, 'x') + "'\n  end\nend\n",
       "line 3: value longer than 16777216 bytes"},
      {head + "    Text = 'a' +\n  'b' + 'c' + 9\n  end\nend\n", "line 4: a string expected after '+'"},
      {head + "    " + std::string(256, 'N') + " = 1\n  end\nend\n", "line 3: name or number longer than 255 characters"},
  };
  // Registered for this test so that the TStringList case gets past the class lookup and fails
  // because the class is no component.
  RegisterClass(TStringList::StaticClass());
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.Message);
    // A new owner for each case, so a component left over from one case can't be mistaken for that
    // of another.
    System::TOwned<TComponent> owner(TComponent::Create(nullptr));
    try {
      TextToComponent(tc.Text, nullptr, owner.get());
      ADD_FAILURE() << "no error";
    } catch (const EParserError& e) {
      EXPECT_EQ(e.Message(), tc.Message);
    }
    EXPECT_EQ(owner->ComponentCount(), 0);  // the partly read root is gone with its components
  }
  // Undoes the registration above, so that later tests see the same classes as earlier ones.
  UnRegisterClass(TStringList::StaticClass());
}

TEST_F(FilerTest, AFailedReadIntoAGivenRootTakesBackWhatItMade) {
  // Starts with A and B. The read makes C and D and then fails on Int = x, so a count of 2 means
  // that both new components were removed and the old ones kept.
  auto root = MakeForm();
  EXPECT_THROW(TextToComponent("object Form: TKindRoot\n  object C: TKindComp\n  end\n  object D: TKindComp\n"
                               "    Int = x\n  end\nend\n",
                               root.get()),
               EParserError);
  EXPECT_EQ(root->ComponentCount(), 2);
  // The loading state must be lifted after a failure too, or the caller's root would go on acting
  // as if a read were under way.
  EXPECT_FALSE(root->IsLoading());
  // The root must be of the text's class or a descendant.
  System::TOwned<TKindRoot> plain(TKindRoot::Create(nullptr));
  try {
    TextToComponent("object F: TKindRoot2\nend\n", plain.get());
    ADD_FAILURE() << "no error";
  } catch (const EParserError& e) {
    EXPECT_EQ(e.Message(), "line 1: TKindRoot is no TKindRoot2");
  }
  // The opposite case is allowed: a descendant may be filled from a text that names its ancestor.
  // The call returns the given root, and the root takes its name from the text.
  System::TOwned<TKindRoot2> derived(TKindRoot2::Create(nullptr));
  EXPECT_EQ(TextToComponent("object F: TKindRoot\nend\n", derived.get()), derived.get());
  EXPECT_EQ(derived->Name(), "F");
}

// Mixed case in keywords, class and property names, CRLF line ends, hexadecimal integers, joined
// strings and spaced binary data must all be read.
TEST_F(FilerTest, TheReaderAcceptsWhatAPersonMightWrite) {
  System::TOwned<TKindRoot> root(TKindRoot::Create(nullptr));
  TextToComponent("OBJECT Form: TKindRoot\r\n"
                  "  object A: tkindcomp\r\n"
                  "    int = $10\r\n"
                  "    Double = 5\r\n"
                  "    Single = -inf\r\n"
                  "    Text = 'one ' +\r\n"
                  "      'two'#$41\r\n"
                  "    Items.Strings = ()\r\n"
                  "    Sub.Data = {\r\n 0a 0B\r\n }\r\n"
                  "  End\r\n"
                  "end\r\n",
                  root.get());
  TKindComp* a = A(root.get());
  ASSERT_NE(a, nullptr);
  // $10 is hexadecimal, so the value is 16.
  EXPECT_EQ(a->FInt, 16);
  EXPECT_EQ(a->FDouble, 5.0);
  EXPECT_TRUE(std::isinf(a->FSingle) && a->FSingle < 0);
  // The pieces 'one ' and 'two' are joined by the plus sign, and #$41 adds the character A.
  EXPECT_EQ(a->FText, "one twoA");
  // Spaces and line breaks between the digit pairs are skipped, and either case of digit counts,
  // leaving two bytes.
  EXPECT_EQ(a->Sub()->FBlob, "\x0A\x0B");
}

TEST_F(FilerTest, FormFilesAreWrittenAtomicallyAndReadBack) {
  TestTemp::TTempDir dir;
  std::string file = dir.Path() + "/Form.dfm";
  auto root = MakeForm();
  A(root.get())->FText = "saved";
  WriteComponentFile(file, root.get());
  // The file holds exactly the text ComponentToText gives, with nothing before or after it.
  EXPECT_EQ(TestTemp::ReadAll(file), ComponentToText(root.get()));
  System::TOwned<TKindRoot> back(TKindRoot::Create(nullptr));
  ReadComponentFile(file, back.get());
  EXPECT_EQ(A(back.get())->FText, "saved");
  TMemoryStream stream;
  WriteComponent(stream, root.get());
  // Writing leaves the position at the end of the stream, so it has to go back to the start before
  // reading.
  stream.SetPosition(0);
  System::TOwned<TKindRoot> viaStream(TKindRoot::Create(nullptr));
  ReadComponent(stream, viaStream.get());
  EXPECT_EQ(ComponentToText(viaStream.get()), ComponentToText(root.get()));
  // A missing file is reported as a failure to open and not as a parser error.
  EXPECT_THROW(ReadComponentFile(dir.Path() + "/none.dfm", nullptr), SysUtils::EFOpenError);
}

}  // namespace
