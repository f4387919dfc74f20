/*
 * Checks that forms survive the trip between live objects and form text, and that bad text leaves
 * nothing behind. A demo form built in code is the reference: its text must equal a stored form
 * file, and the form read from that file must give the same text, links, events and pixels. The
 * other tests feed short texts to the reader and look at the component tree that results, or at
 * the error message and the components left after a failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::Controls;
using System::TObject;

const std::string DemoFile = std::string(VEXALIB_PLATFORM_TESTDATA) + "/DemoForm.dfm";

// An application form that can be designed in code or read from its form file.
class TDemoForm : public Forms::TForm {
  VX_CLASS(TDemoForm, Forms::TForm);

 public:
  int OkClicks = 0;
  // Records whether the edit already existed when OnCreate ran. It stays false if the event fires
  // before the components are read.
  bool EditSeenOnCreate = false;
  void OkClick(TObject*) { ++OkClicks; }
  void FormCreate(TObject*) { EditSeenOnCreate = FindComponent("NameEdit") != nullptr; }
  // Publishes the two handlers by name, so that a method name in the form file can be bound to the
  // form being read.
  static void DeclareProps(TypInfo::TPropDecl<TDemoForm>& p) {
    p.Method<&TDemoForm::OkClick>("OkClick");
    p.Method<&TDemoForm::FormCreate>("FormCreate");
  }

  // The same form, designed in code.
  static TDemoForm* DesignInCode() {
    // The form has no owner, so the caller must free it. Every component below is owned by the
    // form, even those whose parent is the panel, which is why FindComponent on the form finds
    // them all.
    TDemoForm* f = Create(nullptr);
    f->SetName("DemoForm");
    // The quotes inside the caption make the text format prove that it can carry its own string
    // delimiter.
    f->SetCaption("Sample 'A'");
    f->SetBounds(100, 80, 320, 240);
    f->OnCreate = System::MakeEvent<&TDemoForm::FormCreate>(f);
    auto* panel = ExtCtrls::TPanel::Create(f);
    panel->SetName("TopPanel");
    panel->SetParent(f);
    panel->SetAlign(alTop);
    panel->SetHeight(41);
    panel->SetCaption("");
    auto* label = StdCtrls::TLabel::Create(f);
    label->SetName("NameLabel");
    label->SetParent(panel);
    label->SetBounds(8, 12, 40, 13);
    label->SetCaption("&Name");
    label->Font()->SetStyle({Graphics::fsBold});
    auto* edit = StdCtrls::TEdit::Create(f);
    edit->SetName("NameEdit");
    edit->SetParent(panel);
    edit->SetBounds(56, 8, 150, 21);
    // The last byte lies outside ASCII, so the comparison also covers how such characters are
    // written and read back.
    edit->SetText("Caf\xE9");
    // The label was created before the edit it points to, so this is a link to a component that
    // comes later.
    label->SetFocusControl(edit);
    auto* list = StdCtrls::TListBox::Create(f);
    list->SetName("Vials");
    list->SetParent(f);
    list->SetBounds(8, 48, 120, 80);
    list->Items()->Add("Vial 1");
    list->Items()->Add("Vial 2");
    auto* check = StdCtrls::TCheckBox::Create(f);
    check->SetName("Blank");
    check->SetParent(f);
    check->SetBounds(140, 48, 97, 17);
    check->SetCaption("Blank run");
    check->SetChecked(true);
    auto* ok = StdCtrls::TButton::Create(f);
    ok->SetName("OkBtn");
    ok->SetParent(f);
    ok->SetBounds(232, 176, 75, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->OnClick = System::MakeEvent<&TDemoForm::OkClick>(f);
    auto* timer = ExtCtrls::TTimer::Create(f);
    timer->SetName("Poll");
    timer->SetEnabled(false);
    timer->SetInterval(250);
    auto* menu = Menus::TPopupMenu::Create(f);
    menu->SetName("ListMenu");
    auto* item = Menus::TMenuItem::Create(f);
    item->SetName("ClearItem");
    item->SetCaption("&Clear");
    menu->Items()->Add(item);
    return f;
  }

 protected:
  using TForm::TForm;
};

TEST(FormsFile, AFormDesignedInCodeAndReadFromItsFormFileAreTheSame) {
  System::TOwned<TDemoForm> coded(TDemoForm::DesignInCode());
  // This text is the yardstick for both directions: writing the coded form must give the stored
  // file, and writing the form read from it must give the same text again.
  const std::string text = Classes::ComponentToText(coded.get());
  EXPECT_EQ(text, TestTemp::ReadAll(DemoFile));

  System::TOwned<TDemoForm> read(Forms::CreateFormFromFile<TDemoForm>(DemoFile));
  EXPECT_EQ(Classes::ComponentToText(read.get()), text);
  EXPECT_TRUE(read->EditSeenOnCreate);  // OnCreate from the file, after the components
  auto* edit = static_cast<StdCtrls::TEdit*>(read->FindComponent("NameEdit"));
  auto* label = static_cast<StdCtrls::TLabel*>(read->FindComponent("NameLabel"));
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(edit->Parent(), read->FindComponent("TopPanel"));
  EXPECT_EQ(label->FocusControl(), edit);
  EXPECT_TRUE(label->Font()->Style().Contains(Graphics::fsBold));
  EXPECT_EQ(read->FindComponent("TopPanel")->ComponentState().Contains(Classes::csLoading), false);
  auto* item = static_cast<Menus::TMenuItem*>(read->FindComponent("ClearItem"));
  // The item was added to the menu's root item, so this also checks that the reader rebuilt the
  // link to the popup menu.
  EXPECT_EQ(item->Menu(), read->FindComponent("ListMenu"));
  // The click has to raise the counter of the form that was read, which shows that the handler was
  // bound to that object.
  static_cast<StdCtrls::TButton*>(read->FindComponent("OkBtn"))->Click();
  EXPECT_EQ(read->OkClicks, 1);

  // Compares the encoded images, so a difference in any pixel fails the test even if the
  // properties agree.
  System::TOwned<Graphics::TBitmap> a(coded->RenderToBitmap());
  System::TOwned<Graphics::TBitmap> b(read->RenderToBitmap());
  EXPECT_EQ(a->PngData(), b->PngData());
}

TEST(FormsFile, AFormFileThatCannotBeReadLeavesNoForm) {
  TestTemp::TTempDir dir;
  const std::string file = dir.Path() + "/Bad.dfm";
  // The wrong value is on the third line, inside a label, so the form and the label have been
  // started when the error comes.
  TestTemp::WriteAll(file, "object DemoForm: TDemoForm\n  object X: TLabel\n    Caption = 5\n  end\nend\n");
  // Taken before the attempt, so the check after it shows that the half-read form is gone from the
  // screen's list.
  int forms = Forms::Screen()->FormCount();
  try {
    Forms::CreateFormFromFile<TDemoForm>(file);
    ADD_FAILURE() << "no error";
  } catch (const Classes::EParserError& e) {
    EXPECT_EQ(e.Message(), "line 3: Caption of TLabel takes a string, not an integer");
  }
  EXPECT_EQ(Forms::Screen()->FormCount(), forms);
  // A control cannot be placed in a component that holds no controls.
  System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  // The form owns both objects, so the timer is not the label's owner and cannot take it as a
  // child. The timer was read before the error, yet no component may remain in the form.
  EXPECT_THROW(Classes::TextToComponent("object F: TForm\n  object T: TTimer\n    object L: TLabel\n    end\n"
                                        "  end\nend\n",
                                        form.get()),
               Classes::EParserError);
  EXPECT_EQ(form->ComponentCount(), 0);
  // Panels in panels: 64 levels of objects are read, the 65th is refused.
  auto nested = [](int Levels) {
    // The form counts as the first level, so nested(3) writes F, P1 and P2 followed by three end
    // lines.
    std::string text = "object F: TForm\n";
    for (int i = 1; i < Levels; ++i) text += "object P" + std::to_string(i) + ": TPanel\n";
    for (int i = 0; i < Levels; ++i) text += "end\n";
    return text;
  };
  Classes::TextToComponent(nested(Classes::MaxFormNesting), form.get());
  // With 64 levels there are 63 panels. They sit inside one another, but the form owns them all.
  EXPECT_EQ(form->ComponentCount(), Classes::MaxFormNesting - 1);
  // A new form is needed, because the first one now owns 63 panels and could not show a count of
  // zero.
  System::TOwned<Forms::TForm> deep(Forms::TForm::Create(nullptr));
  try {
    Classes::TextToComponent(nested(Classes::MaxFormNesting + 1), deep.get());
    ADD_FAILURE() << "no error";
  } catch (const Classes::EParserError& e) {
    EXPECT_EQ(e.Message(), "line 65: objects nested deeper than 64");
  }
  EXPECT_EQ(deep->ComponentCount(), 0);
}

// In a process that has made no form yet (each test runs in its own), the form the reader
// creates as the root still holds the controls read inside it.
TEST(FormsFile, TheFirstFormOfAProcessMadeByTheReaderHoldsItsControls) {
  // Only the classes are registered here and no form is made beforehand. The nullptr passed below
  // leaves the reader to create the root itself.
  Classes::RegisterClasses({Forms::TForm::StaticClass(), ExtCtrls::TPanel::StaticClass()});
  System::TOwned<Classes::TComponent> root(
      Classes::TextToComponent("object F: TForm\n  object P: TPanel\n  end\nend\n", nullptr));
  auto* form = dynamic_cast<Forms::TForm*>(root.get());
  ASSERT_NE(form, nullptr);
  auto* panel = dynamic_cast<TControl*>(form->FindComponent("P"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Parent(), form);
}

TEST(FormsFile, TabOrdersReadApplyOnceAllControlsAreThere) {
  System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  // The orders run against the order of creation. When A is read, B and C do not exist yet, so
  // position 2 among its siblings only makes sense at the end.
  Classes::TextToComponent("object F: TForm\n"
                           "  object A: TEdit\n    TabOrder = 2\n  end\n"
                           "  object B: TEdit\n    TabOrder = 1\n  end\n"
                           "  object C: TEdit\n    TabOrder = 0\n  end\n"
                           "end\n",
                           form.get());
  for (auto [name, order] : {std::pair("A", 2), std::pair("B", 1), std::pair("C", 0)})
    EXPECT_EQ(static_cast<TWinControl*>(form->FindComponent(name))->TabOrder(), order) << name;
}

TEST(FormsFile, APictureKeepsItsImageInTheFormFile) {
  System::TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  form->SetName("F");
  auto* image = ExtCtrls::TImage::Create(form.get());
  image->SetName("Logo");
  image->SetParent(form.get());
  Graphics::TBitmap* bmp = image->Picture()->Bitmap();
  bmp->SetSize(3, 2);
  bmp->Canvas()->Brush()->SetColor(Graphics::clRed);
  // Paints only part of the image, so that it is not one plain colour.
  bmp->Canvas()->FillRect(Graphics::Rect(1, 1, 2, 2));
  std::string text = Classes::ComponentToText(form.get());
  // The image is one level inside the form, hence four spaces before the property and six before
  // its data. The digits are the opening bytes of a PNG file.
  EXPECT_NE(text.find("    Picture.Data = {\n      89504E47"), std::string::npos) << text;
  System::TOwned<Forms::TForm> back(Forms::TForm::Create(nullptr));
  Classes::TextToComponent(text, back.get());
  auto* logo = static_cast<ExtCtrls::TImage*>(back->FindComponent("Logo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->Picture()->Bitmap()->PngData(), bmp->PngData());
}

}  // namespace
