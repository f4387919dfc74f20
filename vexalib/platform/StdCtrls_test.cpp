/*
 * Drives the standard controls on a real form with simulated keys and clicks, then checks their
 * text, selection, events and painted pixels. The fixture builds a new form per test; Add puts a
 * control on it, and Play turns a short script into key events sent to the form, which reach the
 * control with the focus, so the focus has to be in place before a script runs. Results come back
 * by two routes: event handlers bound to a TCounter, and the notifications that TTestForm logs as
 * they arrive. The last tests render the form or a label to a picture and compare pixels, with
 * loose limits where the font decides the exact number.
 */
#include "vexalib/platform/StdCtrls.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/platform/TypInfo.h"

namespace {

using namespace vexa;
using namespace vexa::StdCtrls;
using Controls::ClickControl;
using Controls::SimulateKey;
using Controls::SimulateTyping;
using Controls::TShiftState;
using System::TObject;

// A form that records the commands its children send it.
class TTestForm : public Forms::TForm {
  VX_CLASS(TTestForm, Forms::TForm);

 public:
  // Notification code and sender in order of arrival, so back() is the latest. The sender pointers
  // are not owned and say nothing about whether the control still exists.
  std::vector<std::pair<uint16_t, Controls::TControl*>> Commands;
  // Counts by code alone, whichever control sent it; the comparison adds 0 or 1 per entry.
  int CountOf(uint16_t Notification) const {
    int n = 0;
    for (const auto& c : Commands) n += c.first == Notification;
    return n;
  }

 protected:
  using TForm::TForm;
  // Logs first and then hands on to the base class, so the form still handles the command as usual
  // and anything nested that the handling sends is logged after it.
  void Command(uint16_t Notification, Controls::TControl* Sender) override {
    Commands.emplace_back(Notification, Sender);
    inherited::Command(Notification, Sender);
  }
};

// Target for notify events. One counter can be bound to several controls: Count then gives the
// total and Log the order in which they fired, by component name.
struct TCounter {
  int Count = 0;
  std::vector<std::string> Log;
  void Notify(TObject* Sender) {
    ++Count;
    // The sender arrives as a plain TObject, which has to be cast to a component to reach its
    // name; one that is not a component, or a null sender, is logged as "?".
    auto* c = dynamic_cast<Classes::TComponent*>(Sender);
    Log.push_back(c ? c->Name() : "?");
  }
};

class StdCtrlsTest : public ::testing::Test {
 protected:
  // The form has no owner, so the TOwned member is what releases it when the test ends.
  StdCtrlsTest() : Form(TTestForm::Create(nullptr)) { Form->SetBounds(0, 0, 400, 300); }

  // The form is both owner and parent of the new control, so tests work with plain pointers and
  // need not free them. Controls added at the default position lie on top of each other, which
  // does no harm to tests that use keys alone; tests that click give positions.
  template <class T>
  T* Add(const char* Name, int X = 8, int Y = 8) {
    T* c = T::Create(Form.get());
    c->SetName(Name);
    c->SetParent(Form.get());
    c->SetLeft(X);
    c->SetTop(Y);
    return c;
  }

  // Plays keys: characters are typed; <BS> <DEL> <HOME> <END> <L> <R> <UP> <DN> <ENTER>
  // <ESC> <SPACE> are keys, "<S-L>" and the like hold Shift, "<C-C>" Ctrl.
  void Play(const std::string& Script) {
    // The index moves on by one for a typed character, or past the closing '>' for a key, so the
    // loop has no step of its own.
    for (std::size_t i = 0; i < Script.size();) {
      if (Script[i] != '<') {
        // One character per call, so a limit on the text length or a change event is met character
        // by character, as with real typing.
        SimulateTyping(Form.get(), std::string(1, Script[i]));
        ++i;
        continue;
      }
      // A '<' opens a key name and needs its '>', which also means a script cannot type a literal
      // '<'. For "<S-L>" at i = 0, end is 4, the name is "S-L" and the scan goes on at 5.
      std::size_t end = Script.find('>', i);
      std::string name = Script.substr(i + 1, end - i - 1);
      i = end + 1;
      TShiftState shift;
      // rfind with position 0 is a starts-with test. A single prefix is taken off, so Shift and
      // Ctrl cannot be combined in one key: "S-L" becomes Shift with the name "L", the left arrow.
      if (name.rfind("S-", 0) == 0) {
        shift.Include(Controls::ssShift);
        name = name.substr(2);
      } else if (name.rfind("C-", 0) == 0) {
        shift.Include(Controls::ssCtrl);
        name = name.substr(2);
      }
      static const std::vector<std::pair<std::string, uint16_t>> keys = {
          {"BS", Controls::VK_BACK},  {"DEL", Controls::VK_DELETE}, {"HOME", Controls::VK_HOME},
          {"END", Controls::VK_END},  {"L", Controls::VK_LEFT},     {"R", Controls::VK_RIGHT},
          {"UP", Controls::VK_UP},    {"DN", Controls::VK_DOWN},    {"ENTER", Controls::VK_RETURN},
          {"ESC", Controls::VK_ESCAPE}, {"SPACE", Controls::VK_SPACE}, {"PGDN", Controls::VK_NEXT}};
      // Zero stands for "not found" until the lookup is done.
      uint16_t key = 0;
      for (const auto& k : keys)
        if (k.first == name) key = k.second;
      // A one-character name that the table lacks is its own key code, which fits the virtual key
      // codes of capital letters: "<C-A>" sends 'A' with Ctrl. The table goes first, so "L" and
      // "R" are arrows and cannot be sent as letter keys.
      if (key == 0 && name.size() == 1) key = static_cast<uint16_t>(name[0]);
      // A fatal assertion returns from Play alone; the calling test goes on with the rest of its
      // script unplayed.
      ASSERT_NE(key, 0) << name;
      SimulateKey(Form.get(), key, shift);
    }
  }

  System::TOwned<TTestForm> Form;
};

// ---------------------------------------------------------------------------------------
// Edit

struct TEditCase {
  const char* Name;
  const char* Initial;
  // Selection set before the keys are played, as a start and a length.
  int SelStart;
  int SelLength;
  // 0 sets no limit, as the rows that type with 0 show.
  int MaxLength;
  const char* Keys;
  const char* Text;
  // The moving end of the selection, not its start plus its length: after Shift+Home from 2 the
  // caret is 0 and the selection length 2.
  int Caret;
  int SelLengthAfter;
};

// Each row sets up a new edit, plays keys and compares text, caret and selection. In the row with
// the replaced selection, "abcde" has "bc" selected and a limit of 5: x replaces both and leaves
// "axde", y fills it to "axyde", and z is refused, so the caret stays at 3.
TEST_F(StdCtrlsTest, EditTypingFollowsCaretSelectionAndMaxLength) {
  const TEditCase cases[] = {
      {"typing at the end", "", 0, 0, 0, "abc", "abc", 3, 0},
      {"typing replaces the selection", "hello", 1, 3, 0, "X", "hXo", 2, 0},
      {"max length cuts typing", "abcd", 4, 0, 5, "xyz", "abcdx", 5, 0},
      {"max length counts the replaced selection", "abcde", 1, 2, 5, "xyz", "axyde", 3, 0},
      {"full edit refuses a character", "abcde", 5, 0, 5, "z", "abcde", 5, 0},
      {"backspace and delete", "abc", 0, 0, 0, "<END><L><BS><HOME><DEL>", "c", 0, 0},
      {"shift arrows select, typing replaces", "abcdef", 6, 0, 0, "<S-L><S-L>XY", "abcdXY", 6, 0},
      {"left collapses a selection to its start", "abcdef", 2, 3, 0, "<L>-", "ab-cdef", 3, 0},
      {"shift home selects to the start", "abc", 2, 0, 0, "<S-HOME>", "abc", 0, 2},
      {"ctrl arrows move by words", "one two three", 0, 0, 0, "<C-R><C-R>|", "one two |three", 9, 0},
      {"backspace at the start does nothing", "abc", 0, 0, 0, "<BS>", "abc", 0, 0},
      {"select all and replace", "old", 0, 0, 0, "<C-A>new", "new", 3, 0},
  };
  for (const TEditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The row number, taken from the element's address, gives each edit its own name under the
    // shared form: Edit0, Edit1 and so on. This works because c is a reference into the array and
    // not a copy.
    auto* edit = Add<TEdit>(("Edit" + std::to_string(&c - cases)).c_str());
    // With AutoSelect on, taking the focus would select the whole text and the row would not start
    // from its own selection.
    edit->SetAutoSelect(false);
    edit->SetText(c.Initial);
    edit->SetMaxLength(c.MaxLength);
    edit->SetFocus();
    // The length counts from the start, so the start is set first, and both come after the text
    // they refer to.
    edit->SetSelStart(c.SelStart);
    edit->SetSelLength(c.SelLength);
    Play(c.Keys);
    EXPECT_EQ(edit->Text(), c.Text);
    EXPECT_EQ(edit->CaretPosition(), c.Caret);
    EXPECT_EQ(edit->SelLength(), c.SelLengthAfter);
  }
}

// The first script tries an insertion, a backspace and a delete, each at a place where it would
// change an editable text. The second part shows that setting the case converts the text already
// there as well as what is typed later.
TEST_F(StdCtrlsTest, EditReadOnlyAndCharCaseShapeWhatTypingDoes) {
  auto* edit = Add<TEdit>("Edit1");
  edit->SetText("keep");
  edit->SetReadOnly(true);
  edit->SetFocus();
  Play("<END>x<BS><HOME><DEL>");
  EXPECT_EQ(edit->Text(), "keep");
  EXPECT_FALSE(edit->Modified());

  edit->SetReadOnly(false);
  edit->SetCharCase(ecUpperCase);
  EXPECT_EQ(edit->Text(), "KEEP");
  Play("<END>ab");
  EXPECT_EQ(edit->Text(), "KEEPAB");
  EXPECT_TRUE(edit->Modified());
}

TEST_F(StdCtrlsTest, EditChangeRunsOnChangeAndTellsTheParent) {
  auto* edit = Add<TEdit>("Edit1");
  TCounter changes;
  // The event holds the counter's address, so the counter has to exist as long as the event can
  // fire.
  edit->OnChange = System::MakeEvent<&TCounter::Notify>(&changes);
  edit->SetFocus();
  Play("ab<BS>");
  // Three changes: a, b and the backspace. Setting the text from code adds a fourth, and the
  // parent gets one EN_CHANGE for each.
  EXPECT_EQ(changes.Count, 3);
  edit->SetText("set");
  EXPECT_EQ(changes.Count, 4);
  edit->SetText("set");  // no change, no event
  EXPECT_EQ(changes.Count, 4);
  EXPECT_EQ(Form->CountOf(Controls::EN_CHANGE), 4);
  EXPECT_EQ(Form->Commands.back().second, edit);
  // Setting the text puts the caret at the start and clears Modified.
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_FALSE(edit->Modified());
}

TEST_F(StdCtrlsTest, EditAutoSelectOnEnterAndMouseClickPlacesTheCaret) {
  // The second edit is there to take the focus away, so that the next focus change or click really
  // enters the first one.
  auto* other = Add<TEdit>("Other", 8, 40);
  auto* edit = Add<TEdit>("Edit1", 8, 8);
  edit->SetText("hello world");
  other->SetFocus();
  edit->SetFocus();
  // Entering by SetFocus selects the whole text, 11 characters.
  EXPECT_EQ(edit->SelLength(), 11);
  other->SetFocus();
  // A click far right of the text puts the caret at the end; one at the left edge at 0.
  Controls::SimulateClick(Form.get(), edit->Left() + edit->Width() - 4, edit->Top() + 10);
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(edit->CaretPosition(), 11);
  // Entering by mouse must place the caret and not select everything, although AutoSelect is still
  // on.
  EXPECT_EQ(edit->SelLength(), 0);
  Controls::SimulateClick(Form.get(), edit->Left() + 3, edit->Top() + 10);
  EXPECT_EQ(edit->CaretPosition(), 0);
  // A click in the middle lands between the first and the last character.
  Controls::SimulateClick(Form.get(), edit->Left() + 30, edit->Top() + 10);
  // Where exactly a click 30 pixels in lands depends on the width of the glyphs, so the check just
  // rules out both ends.
  EXPECT_GT(edit->CaretPosition(), 0);
  EXPECT_LT(edit->CaretPosition(), 11);
}

TEST_F(StdCtrlsTest, EditCutCopyPasteGoThroughTheClipboardButNeverCopyAPassword) {
  // The clipboard is shared beyond this form, so the test starts from a known state.
  Clipbrd::Clipboard()->Clear();
  auto* edit = Add<TEdit>("Edit1");
  edit->SetText("alpha beta");
  edit->SetFocus();
  // Position 6 with length 4 covers "beta" and leaves the space before it in place, which explains
  // the trailing space in the texts below.
  edit->SetSelStart(6);
  edit->SetSelLength(4);
  Play("<C-X>");
  EXPECT_EQ(edit->Text(), "alpha ");
  EXPECT_EQ(Clipbrd::Clipboard()->AsText(), "beta");
  Play("<HOME><C-V>");
  EXPECT_EQ(edit->Text(), "betaalpha ");
  Clipbrd::Clipboard()->SetAsText("one\r\ntwo");
  Play("<END><C-V>");
  EXPECT_EQ(edit->Text(), "betaalpha one");  // one line takes the first line

  edit->SetPasswordChar('*');
  // A marker text: if copy or cut wrote anything at all, even an empty string, it would be gone.
  Clipbrd::Clipboard()->SetAsText("untouched");
  edit->SelectAll();
  Play("<C-C><C-X>");
  EXPECT_EQ(Clipbrd::Clipboard()->AsText(), "untouched");
  EXPECT_EQ(edit->Text(), "betaalpha one");
  // The refused cut must leave no undo step behind, or this would not go back to the text before
  // "one" was pasted.
  Play("<C-Z>");  // undo of the paste
  EXPECT_EQ(edit->Text(), "betaalpha ");
}

// ---------------------------------------------------------------------------------------
// Memo

TEST_F(StdCtrlsTest, MemoLinesAndTextStayInStep) {
  auto* memo = Add<TMemo>("Memo1");
  // A view onto the memo's own text, not a copy: a change made through either side shows in the
  // other, and the memo keeps ownership.
  Classes::TStrings* lines = memo->Lines();
  lines->Add("first");
  lines->Add("second");
  // Add ends each line with a line end, the last one too, and that final line end does not count
  // as a third, empty line.
  EXPECT_EQ(memo->Text(), "first\nsecond\n");
  EXPECT_EQ(lines->Count(), 2);
  lines->Insert(1, "middle");
  lines->SetStrings(0, "FIRST");
  EXPECT_EQ(memo->Text(), "FIRST\nmiddle\nsecond\n");
  lines->Delete(2);
  EXPECT_EQ(memo->Text(), "FIRST\nmiddle\n");

  // Text is what goes in, Stored what the memo gives back, and Lines how it is split.
  struct TTextCase {
    const char* Text;
    const char* Stored;
    std::vector<std::string> Lines;
  };
  // CR LF, a lone CR and a lone LF are all stored as '\n'. A line end closes a line and does not
  // open the next, so "a\n" is one line, while "a\n\n" is two, the second one empty.
  const TTextCase cases[] = {
      {"", "", {}},
      {"one", "one", {"one"}},
      {"a\r\nb\rc\nd", "a\nb\nc\nd", {"a", "b", "c", "d"}},
      {"a\n", "a\n", {"a"}},
      {"a\n\n", "a\n\n", {"a", ""}},
      {"\nx", "\nx", {"", "x"}},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.Text);
    memo->SetText(c.Text);
    EXPECT_EQ(memo->Text(), c.Stored);
    // Fatal, because the loop below uses the memo's count to index the expected lines.
    ASSERT_EQ(lines->Count(), static_cast<int>(c.Lines.size()));
    for (int i = 0; i < lines->Count(); ++i) EXPECT_EQ(lines->Strings(i), c.Lines[static_cast<std::size_t>(i)]);
  }
  // A line added after a last line without a line end starts a new line.
  memo->SetText("x");
  lines->Add("y");
  EXPECT_EQ(memo->Text(), "x\ny\n");
  lines->SetText("p\r\nq");
  EXPECT_EQ(memo->Text(), "p\nq");
  // Two lines have the indexes 0 and 1, so 2 is the first one out of range; it throws and does not
  // return an empty string.
  EXPECT_THROW(lines->Strings(2), SysUtils::EStringListError);
  lines->Clear();
  EXPECT_EQ(memo->Text(), "");
}

// The default button must not take Enter from a control that uses the key itself. The memo goes
// first, while the modal result is still 0, so that a stray press of OK would show.
TEST_F(StdCtrlsTest, MemoKeepsEnterWhileAnEditLetsItPressTheDefaultButton) {
  auto* memo = Add<TMemo>("Memo1", 8, 8);
  auto* edit = Add<TEdit>("Edit1", 8, 120);
  auto* ok = Add<TButton>("OK", 8, 160);
  ok->SetDefault(true);
  ok->SetModalResult(Interaction::mrOk);
  memo->SetFocus();
  // Enter splits the text into "ab" and "cd", Up goes back to the first line, and End puts the
  // caret behind "ab", where the mark is typed.
  Play("ab<ENTER>cd<UP><END>!");
  EXPECT_EQ(memo->Text(), "ab!\ncd");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  // X is the column and Y the line, both from 0: behind the third character of the first line.
  EXPECT_EQ(memo->CaretPos(), (Graphics::TPoint{3, 0}));
  EXPECT_EQ(Form->ModalResult(), 0);
  edit->SetFocus();
  Play("<ENTER>");
  EXPECT_EQ(Form->ModalResult(), Interaction::mrOk);
  EXPECT_EQ(edit->Text(), "");
}

TEST_F(StdCtrlsTest, MemoWrapsLongLinesAndMovesByVisualLines) {
  auto* memo = Add<TMemo>("Memo1");
  // Narrow enough that the six words cannot stand on one visual line.
  memo->SetWidth(80);
  memo->SetText("aaaa bbbb cccc dddd eeee ffff");
  memo->SetFocus();
  memo->SetSelStart(0);
  Play("<DN>");
  const int wrapped = memo->CaretPosition();
  // The text has 29 characters (six words of four and five spaces). The caret has to land strictly
  // inside it; the exact place depends on where the font makes the line wrap.
  EXPECT_GT(wrapped, 0);
  EXPECT_LT(wrapped, 29);
  EXPECT_EQ(memo->CaretPos().Y, 0);  // still the first line of the text
  // Without wrapping the same text is one visual line, so the same key has nowhere to take the
  // caret.
  memo->SetWordWrap(false);
  memo->SetSelStart(0);
  Play("<DN>");
  EXPECT_EQ(memo->CaretPosition(), 0);  // one line only: nowhere to go
}

// ---------------------------------------------------------------------------------------
// Buttons

TEST_F(StdCtrlsTest, ButtonsClickFromKeysAndTellTheParentAndTheForm) {
  auto* edit = Add<TEdit>("Edit1", 8, 8);
  auto* ok = Add<TButton>("OK", 8, 40);
  auto* cancel = Add<TButton>("Cancel", 100, 40);
  auto* other = Add<TButton>("Other", 200, 40);
  ok->SetDefault(true);
  ok->SetModalResult(Interaction::mrOk);
  cancel->SetCancel(true);
  cancel->SetModalResult(Interaction::mrCancel);
  TCounter clicks;
  // All three buttons share one counter, so its log shows the order of clicks across them.
  for (TButton* b : {ok, cancel, other}) b->OnClick = System::MakeEvent<&TCounter::Notify>(&clicks);
  EXPECT_EQ(Form->DefaultButton(), ok);
  EXPECT_EQ(Form->CancelButton(), cancel);

  // The edit does not use Enter or Escape itself, so both keys go on to the default and the cancel
  // button.
  edit->SetFocus();
  Play("<ENTER>");
  EXPECT_EQ(Form->ModalResult(), Interaction::mrOk);
  Play("<ESC>");
  EXPECT_EQ(Form->ModalResult(), Interaction::mrCancel);
  // A focused button takes Enter and Space itself.
  other->SetFocus();
  // Two keys and one direct click give the three "Other" entries. Enter goes to the focused button
  // and not to OK, although OK is still the default.
  Play("<ENTER><SPACE>");
  ClickControl(other);
  EXPECT_EQ(clicks.Log, (std::vector<std::string>{"OK", "Cancel", "Other", "Other", "Other"}));
  // One click each for OK and Cancel and three for Other.
  EXPECT_EQ(Form->CountOf(Controls::BN_CLICKED), 5);
  EXPECT_EQ(Form->Commands.back().second, other);
  EXPECT_EQ(Form->ModalResult(), Interaction::mrCancel);  // Other has no modal result

  // Unsetting Default, or freeing the button, unregisters it.
  ok->SetDefault(false);
  EXPECT_EQ(Form->DefaultButton(), nullptr);
  // The form holds a pointer to its cancel button, so freeing the button has to clear it, or
  // Escape would reach a dead object.
  cancel->Free();
  EXPECT_EQ(Form->CancelButton(), nullptr);
}

TEST_F(StdCtrlsTest, AModalFormIsFilledAndConfirmedWithTheKeyboardThroughTheProvider) {
  auto* edit = Add<TEdit>("NameEdit", 8, 8);
  auto* ok = Add<TButton>("OK", 8, 40);
  ok->SetModalResult(Interaction::mrOk);
  ok->SetDefault(true);
  auto* cancel = Add<TButton>("Cancel", 100, 40);
  cancel->SetModalResult(Interaction::mrCancel);
  cancel->SetCancel(true);
  // Stands in for the user: ShowModal gets its input from the queued answers and does not wait for
  // real events.
  Interaction::TScriptedProvider provider;
  // Makes a handler that fills in the form and ends with the given key. Key is captured by value
  // because the handler runs after this call has returned; edit can go by reference, since it
  // lives in the test body.
  auto fill = [&](uint16_t Key) {
    return [&, Key](TObject& F) {
      auto& form = dynamic_cast<Forms::TForm&>(F);
      EXPECT_EQ(form.ActiveControl(), edit);  // the first control in tab order has the focus
      SimulateTyping(&form, "Sample 7");
      SimulateKey(&form, Key);
      // The handler gives no result of its own, so the result that ShowModal returns has to come
      // from the button that the key pressed.
      return Interaction::mrNone;
    };
  };
  // Answers are used in order, one per ShowModal: the first run ends with Enter, the second with
  // Escape.
  provider.AnswerModal(fill(Controls::VK_RETURN)).AnswerModal(fill(Controls::VK_ESCAPE));
  // Puts the provider in place for as long as the scope lives, so it must come before the first
  // ShowModal and after the provider it refers to.
  Interaction::TProviderScope scope(provider);
  EXPECT_EQ(Form->ShowModal(), Interaction::mrOk);
  EXPECT_EQ(edit->Text(), "Sample 7");
  EXPECT_FALSE(Form->Visible());
  // The handler types the name again in the second run, so the text from the first is taken out.
  edit->SetText("");
  EXPECT_EQ(Form->ShowModal(), Interaction::mrCancel);
  // Nothing left in the queue shows that both runs really asked the provider.
  EXPECT_EQ(provider.Pending(), 0);
}

TEST_F(StdCtrlsTest, ButtonDefaultSetBeforeParentingRegistersOnceParented) {
  // Created directly and not with Add, which would give it a parent at once. The form is the owner
  // here, and that alone must not register the button.
  TButton* b = TButton::Create(Form.get());
  b->SetDefault(true);
  EXPECT_EQ(Form->DefaultButton(), nullptr);
  b->SetParent(Form.get());
  EXPECT_EQ(Form->DefaultButton(), b);
  // Taking the parent away unregisters the button again, though Default is still set and the form
  // still owns it.
  b->SetParent(nullptr);
  EXPECT_EQ(Form->DefaultButton(), nullptr);
}

TEST_F(StdCtrlsTest, CheckBoxTogglesOnSpaceAndClickAndGraysWhenAllowed) {
  auto* box = Add<TCheckBox>("Check1");
  TCounter clicks;
  box->OnClick = System::MakeEvent<&TCounter::Notify>(&clicks);
  box->SetFocus();
  Play("<SPACE>");
  EXPECT_TRUE(box->Checked());
  ClickControl(box);
  EXPECT_FALSE(box->Checked());
  // With the third state allowed the cycle is unchecked, checked, grayed and back, so three
  // presses from unchecked visit each state once.
  box->SetAllowGrayed(true);
  std::vector<TCheckBoxState> seen;
  for (int i = 0; i < 3; ++i) {
    Play("<SPACE>");
    seen.push_back(box->State());
  }
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbChecked, cbGrayed, cbUnchecked}));
  // The Space and the click before, plus three more presses.
  EXPECT_EQ(clicks.Count, 5);
  // Setting the state runs OnClick when it changes, only then.
  box->SetChecked(true);
  box->SetChecked(true);
  // The first SetChecked changes the state and fires, the second finds it set and does not.
  EXPECT_EQ(clicks.Count, 6);
  // Keys do nothing to a disabled box.
  box->SetEnabled(false);
  ClickControl(box);
  // Still checked: the click on the disabled box did not toggle it.
  EXPECT_TRUE(box->Checked());
}

TEST_F(StdCtrlsTest, RadioButtonsUncheckTheirSiblingsOnly) {
  auto* a = Add<TRadioButton>("A", 8, 8);
  auto* b = Add<TRadioButton>("B", 8, 30);
  auto* c = Add<TRadioButton>("C", 8, 52);
  auto* group = Add<TGroupBox>("Group", 150, 8);
  // Created directly because its parent has to be the group box; Add would make it a sibling of
  // the other three.
  auto* d = TRadioButton::Create(Form.get());
  d->SetParent(group);
  d->SetChecked(true);
  // Checked after D, so D would lose its check here if the form were treated as one group.
  a->SetChecked(true);
  ClickControl(b);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(d->Checked());  // another parent, another group
  // Arrows move the check along the siblings, wrapping round.
  Play("<DN>");
  // The keys start from B, clicked last: the first Down goes to C, the second wraps to A and
  // passes over D in its group box.
  EXPECT_TRUE(c->Checked());
  EXPECT_TRUE(c->Focused());
  Play("<DN>");
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked() || c->Checked());
}

// ---------------------------------------------------------------------------------------
// Combo box

TEST_F(StdCtrlsTest, DropDownListComboChangesItemIndexWithKeys) {
  auto* combo = Add<TComboBox>("Combo1");
  combo->SetStyle(csDropDownList);
  for (const char* s : {"Red", "Green", "Blue", "Black"}) combo->Items()->Add(s);
  TCounter changes;
  TCounter clicks;
  combo->OnChange = System::MakeEvent<&TCounter::Notify>(&changes);
  combo->OnClick = System::MakeEvent<&TCounter::Notify>(&clicks);
  combo->SetFocus();
  // The steps build on each other: each one starts from the item the step before left selected.
  // The first starts with nothing selected, which is why one Down gives index 0.
  struct TStep {
    const char* Keys;
    int Index;
    const char* Text;
  };
  const TStep steps[] = {
      {"<DN>", 0, "Red"}, {"<DN><DN>", 2, "Blue"}, {"<UP>", 1, "Green"}, {"<END>", 3, "Black"},
      {"<DN>", 3, "Black"},  // at the end: no change
      {"<HOME>", 0, "Red"}, {"b", 2, "Blue"},  // a letter finds the next item starting with it
      {"b", 3, "Black"},   {"x", 3, "Black"},
  };
  // Adds up to 8: the steps give 1, 2, 1, 1, 0, 1, 1, 1 and 0 changes.
  int expectedChanges = 0;
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Keys);
    const int before = combo->ItemIndex();
    Play(s.Keys);
    EXPECT_EQ(combo->ItemIndex(), s.Index);
    EXPECT_EQ(combo->Text(), s.Text);
    // A step that ends on the same item must fire nothing. Two Downs in one step pass over an item
    // in between, and that counts as a change of its own.
    if (combo->ItemIndex() != before) expectedChanges += std::string(s.Keys) == "<DN><DN>" ? 2 : 1;
  }
  EXPECT_EQ(changes.Count, expectedChanges);
  EXPECT_EQ(clicks.Count, expectedChanges);
  // Typing does not edit a list-only combo; setting ItemIndex or Text runs no event.
  combo->SetItemIndex(-1);
  EXPECT_EQ(combo->Text(), "");
  // The match ignores case, and the combo then shows the item's own spelling. Text that matches no
  // item clears the selection, as this style cannot show free text.
  combo->SetText("GREEN");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "Green");
  combo->SetText("violet");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  EXPECT_EQ(changes.Count, expectedChanges);
  // OnSelect takes the place of OnChange for a chosen item.
  TCounter selects;
  combo->OnSelect = System::MakeEvent<&TCounter::Notify>(&selects);
  // The selection was cleared above, so Down picks the first item; OnSelect gets it and the
  // OnChange count stays as it was.
  Play("<DN>");
  EXPECT_EQ(selects.Count, 1);
  EXPECT_EQ(changes.Count, expectedChanges);
}

TEST_F(StdCtrlsTest, DropDownComboEditsItsTextAndFollowsMatchingItems) {
  auto* combo = Add<TComboBox>("Combo1");
  for (const char* s : {"alpha", "beta"}) combo->Items()->Add(s);
  TCounter changes;
  combo->OnChange = System::MakeEvent<&TCounter::Notify>(&changes);
  combo->SetFocus();
  Play("bet");
  EXPECT_EQ(combo->Text(), "bet");
  // "bet" is just the start of an item and selects nothing; the full "beta" selects index 1.
  EXPECT_EQ(combo->ItemIndex(), -1);
  Play("a");
  EXPECT_EQ(combo->ItemIndex(), 1);
  Play("<BS><HOME><DEL>");
  EXPECT_EQ(combo->Text(), "et");
  // Four letters, the backspace and the delete; Home moves the caret and changes nothing. Each
  // edit also sends the parent one CBN_EDITCHANGE.
  EXPECT_EQ(changes.Count, 6);
  EXPECT_EQ(Form->CountOf(CBN_EDITCHANGE), 6);
  // No item is selected at "et", and Up then takes the first one. A chosen item is reported as
  // CBN_SELCHANGE, apart from the edit notifications.
  Play("<UP>");  // arrows choose items in the editable styles too
  EXPECT_EQ(combo->Text(), "alpha");
  EXPECT_EQ(Form->CountOf(CBN_SELCHANGE), 1);
  // "alpha" has 5 characters, so of the three digits one fits and the other two are refused.
  combo->SetMaxLength(6);
  Play("<END>123");
  EXPECT_EQ(combo->Text(), "alpha1");
  // Deleting the selected item keeps the text of an editable combo, selects nothing.
  combo->SetItemIndex(0);
  combo->Items()->Delete(0);
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "alpha");
}

TEST_F(StdCtrlsTest, ComboDropsDownWithAltDownAndClosesWithEscape) {
  auto* combo = Add<TComboBox>("Combo1");
  auto* cancel = Add<TButton>("Cancel", 8, 100);
  cancel->SetCancel(true);
  cancel->SetModalResult(Interaction::mrCancel);
  TCounter drops;
  combo->OnDropDown = System::MakeEvent<&TCounter::Notify>(&drops);
  combo->SetFocus();
  // Sent directly because the key script has no prefix for Alt.
  SimulateKey(Form.get(), Controls::VK_DOWN, TShiftState{Controls::ssAlt});
  EXPECT_TRUE(combo->DroppedDown());
  // Both presses are the same key: the first closes the list and stops there, the second finds it
  // closed and presses the cancel button.
  Play("<ESC>");
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(Form->ModalResult(), 0);  // the open list took Escape
  Play("<ESC>");
  EXPECT_EQ(Form->ModalResult(), Interaction::mrCancel);
  // Opening the list fires OnDropDown once; closing it adds nothing.
  EXPECT_EQ(drops.Count, 1);
}

// ---------------------------------------------------------------------------------------
// List box

TEST_F(StdCtrlsTest, ListBoxMultiSelectWithShiftAndCtrl) {
  auto* list = Add<TListBox>("List1");
  for (const char* s : {"a", "b", "c", "d", "e", "f"}) list->Items()->Add(s);
  list->SetMultiSelect(true);
  // Item rectangles are relative to the list and clicks to the form, so the list's position is
  // added; the extra 5 and 2 pixels move the point from the corner into the item.
  auto clickItem = [&](int Index, TShiftState Shift = {}) {
    const Graphics::TRect r = list->ItemRect(Index);
    Controls::SimulateClick(Form.get(), list->Left() + r.Left + 5, list->Top() + r.Top + 2, Controls::mbLeft, Shift);
  };
  // Joins the selected one-letter items in list order, so a whole selection can be compared as one
  // string.
  auto selected = [&] {
    std::string s;
    for (int i = 0; i < list->Items()->Count(); ++i) s += list->Selected(i) ? list->Items()->Strings(i) : "";
    return s;
  };
  clickItem(1);
  EXPECT_EQ(selected(), "b");
  // Shift selects from the item clicked last, 1, through 4. The Ctrl click after it takes item 2
  // out again and leaves the rest marked.
  clickItem(4, TShiftState{Controls::ssShift});
  EXPECT_EQ(selected(), "bcde");
  clickItem(2, TShiftState{Controls::ssCtrl});
  EXPECT_EQ(selected(), "bde");
  EXPECT_EQ(list->SelCount(), 3);
  // The item clicked last is the current one even though the click unmarked it, and the range for
  // Shift starts there from now on: Shift+Down then selects 2 and 3, "cd", and a plain Down goes
  // on to 4, "e".
  EXPECT_EQ(list->ItemIndex(), 2);
  // Keys: Shift+Down extends from the anchor, a plain arrow selects one item.
  Play("<S-DN>");
  EXPECT_EQ(selected(), "cd");
  Play("<DN>");
  EXPECT_EQ(selected(), "e");
  // Marks travel with their items.
  list->Items()->Insert(0, "new");
  EXPECT_TRUE(list->Selected(5));
  list->SetSorted(true);
  EXPECT_EQ(list->Items()->Strings(6), "new");
  EXPECT_EQ(list->Items()->Strings(4), "e");
  EXPECT_TRUE(list->Selected(4));
  EXPECT_EQ(selected(), "e");
}

TEST_F(StdCtrlsTest, ListBoxSingleSelectionMovesWithKeysAndReportsClicks) {
  auto* list = Add<TListBox>("List1");
  for (const char* s : {"one", "two", "three"}) list->Items()->Add(s);
  TCounter clicks;
  list->OnClick = System::MakeEvent<&TCounter::Notify>(&clicks);
  list->SetFocus();
  Play("<DN>");
  EXPECT_EQ(list->ItemIndex(), 0);
  Play("<DN><DN><DN>");
  EXPECT_EQ(list->ItemIndex(), 2);
  // The first Down and two of the next three; the last one is already at the end and reports
  // nothing. The letter key and the mouse click below bring it to 5.
  EXPECT_EQ(clicks.Count, 3);
  Play("t");  // the next item starting with "t" after "three", wrapping round
  EXPECT_EQ(list->ItemIndex(), 1);
  const Graphics::TRect r = list->ItemRect(0);
  Controls::SimulateClick(Form.get(), list->Left() + r.Left + 5, list->Top() + r.Top + 2);
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(clicks.Count, 5);
  // A list without MultiSelect has no selection count and returns -1, even with an item selected.
  EXPECT_EQ(list->SelCount(), -1);
  // With three items, 7 is out of range and clears the selection; it is not cut to the last item.
  list->SetItemIndex(7);
  EXPECT_EQ(list->ItemIndex(), -1);
  list->Items()->Clear();
  EXPECT_EQ(list->ItemIndex(), -1);
}

// ---------------------------------------------------------------------------------------
// Scroll bar, label, published properties

TEST_F(StdCtrlsTest, ScrollBarKeepsPositionInRangeLessThePage) {
  auto* bar = Add<TScrollBar>("Bar");
  bar->SetParams(0, 0, 100);
  bar->SetPageSize(10);
  bar->SetLargeChange(25);
  TCounter changes;
  // Attached after the range and page are set, so the count below covers position changes alone.
  bar->OnChange = System::MakeEvent<&TCounter::Notify>(&changes);
  bar->SetPosition(500);
  // The highest position is the maximum less the page plus one: 100 - 10 + 1 = 91.
  EXPECT_EQ(bar->Position(), 91);
  bar->SetFocus();
  Play("<HOME>");
  EXPECT_EQ(bar->Position(), 0);
  Play("<PGDN><R>");
  // Page Down adds the large change of 25 to 0, and the right arrow one more.
  EXPECT_EQ(bar->Position(), 26);
  // One each for SetPosition, Home, Page Down and the arrow.
  EXPECT_EQ(changes.Count, 4);
  // A maximum below the minimum is refused as a whole: the bar keeps its old range, and Max is
  // still 100 at the end of the test.
  EXPECT_THROW(bar->SetParams(0, 10, 5), SysUtils::EInvalidOperation);
  // Raising the minimum above the position, 26, takes the position along to 50.
  bar->SetMin(50);
  EXPECT_EQ(bar->Position(), 50);
  EXPECT_EQ(bar->Max(), 100);
}

TEST_F(StdCtrlsTest, LabelAutoSizeFollowsItsCaption) {
  auto* label = Add<TLabel>("Label1");
  label->SetCaption("Hi");
  const int narrow = label->Width();
  label->SetCaption("A much longer caption");
  EXPECT_GT(label->Width(), narrow);
  label->SetAlignment(taRightJustify);
  // Measured with the long caption, so the shorter one below has to move the left edge to keep
  // this sum.
  const int right = label->Left() + label->Width();
  label->SetCaption("Hi");
  EXPECT_EQ(label->Left() + label->Width(), right);  // right-aligned labels keep their right edge
  // The label is as wide as "Hi" at this point, and with AutoSize off the longer caption must
  // leave it so.
  label->SetAutoSize(false);
  label->SetCaption("A much longer caption again");
  EXPECT_EQ(label->Width(), narrow);
}

// Reads and writes the controls by property name through the type information, and checks that
// this has the same effect as calling the setters.
TEST_F(StdCtrlsTest, PublishedPropertiesDriveTheControls) {
  auto* edit = Add<TEdit>("Edit1");
  auto* combo = Add<TComboBox>("Combo1");
  auto* memo = Add<TMemo>("Memo1");
  using namespace TypInfo;
  SetOrdProp(edit, GetPropInfo(edit, "MaxLength"), 2);
  SetStrProp(edit, GetPropInfo(edit, "Text"), "x");
  edit->SetFocus();
  // The text "x" and a maximum of 2 leave room for y alone.
  Play("<END>yz");
  EXPECT_EQ(GetStrProp(edit, GetPropInfo(edit, "Text")), "xy");
  EXPECT_EQ(GetEnumName(GetPropInfo(combo, "Style")->PropType, GetOrdProp(combo, GetPropInfo(combo, "Style"))),
            "csDropDown");
  // A separate list that the test owns and frees; the memo has to take over its lines as text.
  System::TOwned<Classes::TStringList> source(Classes::TStringList::Create());
  source->Add("l1");
  source->Add("l2");
  SetObjectProp(memo, GetPropInfo(memo, "Lines"), source.get());
  EXPECT_EQ(memo->Text(), "l1\nl2\n");
  EXPECT_EQ(GetObjectProp(memo, GetPropInfo(memo, "Lines")), memo->Lines());
  // A button's modal result set as a form file would set it closes the form with it.
  auto* button = Add<TButton>("Button1");
  SetOrdProp(button, GetPropInfo(button, "ModalResult"), Interaction::mrYes);
  // A Boolean property is set as an ordinal, 1 for true, and must still register the button with
  // the form.
  SetOrdProp(button, GetPropInfo(button, "Default"), 1);
  EXPECT_EQ(Form->DefaultButton(), button);
  ClickControl(button);
  EXPECT_EQ(Form->ModalResult(), Interaction::mrYes);
}

// ---------------------------------------------------------------------------------------
// Rendering

uint32_t PixelAt(cairo_surface_t* S, int X, int Y) {
  // The stride is in bytes, so the row is found on the byte pointer before the cast to 32-bit
  // pixels. The mask drops the top byte, alpha or unused, and leaves 0xRRGGBB. Coordinates are not
  // checked: the caller has to stay inside an image of 32 bits per pixel.
  const unsigned char* data = cairo_image_surface_get_data(S);
  const int stride = cairo_image_surface_get_stride(S);
  return reinterpret_cast<const uint32_t*>(data + Y * stride)[X] & 0xFFFFFF;
}

// Dark pixels (text) in R of the image.
int DarkPixels(cairo_surface_t* S, const Graphics::TRect& R) {
  // Right and Bottom lie just outside the area, so an empty rectangle gives 0.
  int n = 0;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      const uint32_t p = PixelAt(S, x, y);
      // The three channels together run from 0 for black to 765 for white. Below 200 counts as
      // dark, so a mid grey of 128 per channel, 384 in all, does not.
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200) ++n;
    }
  return n;
}

TEST_F(StdCtrlsTest, AFormOfStandardControlsRendersToAReadablePng) {
  Form->SetCaption("Sample form");
  Form->SetBounds(0, 0, 360, 260);
  auto* label = Add<TLabel>("Label1", 12, 12);
  label->SetCaption("Sample name:");
  auto* edit = Add<TEdit>("Edit1", 110, 8);
  edit->SetText("Caffeine 0.5 mg/ml");
  auto* check = Add<TCheckBox>("Check1", 12, 40);
  check->SetCaption("Inject twice");
  check->SetChecked(true);
  auto* combo = Add<TComboBox>("Combo1", 110, 38);
  combo->SetStyle(csDropDownList);
  combo->Items()->Add("Column A");
  combo->SetItemIndex(0);
  auto* memo = Add<TMemo>("Memo1", 12, 70);
  memo->Lines()->Add("Run notes");
  memo->Lines()->Add("Second line");
  auto* panel = Add<ExtCtrls::TPanel>("Panel1");
  panel->SetAlign(Controls::alBottom);
  panel->SetCaption("Ready");

  TestTemp::TTempDir dir;
  const char* wanted = std::getenv("VEXA_FORM_PNG");
  // An unset or empty variable falls back to the temporary directory; a path set there keeps the
  // picture for viewing after the test.
  const std::string path = wanted && *wanted ? wanted : dir.File("form.png");
  Form->SaveAsPNG(path);

  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports a failed load through the status of the surface it returns. Fatal, because such
  // a surface has no pixels to read below.
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 360);
  EXPECT_EQ(cairo_image_surface_get_height(png), 260);
  // The picture shows the whole form, while the children are placed relative to its client area,
  // so this offset is added to each position.
  const Graphics::TPoint origin = Form->ClientOrigin();
  auto onForm = [&](Controls::TControl* C) {
    return Graphics::Bounds(origin.X + C->Left(), origin.Y + C->Top(), C->Width(), C->Height());
  };
  // The label's text is there, and the form's face around it is the button-face colour.
  EXPECT_GT(DarkPixels(png, onForm(label)), 20);
  const uint32_t face = static_cast<uint32_t>(Graphics::ColorToRGB(Graphics::clBtnFace));
  // ColorToRGB has red in the low byte and the picture has blue there, so the outer two bytes
  // change places and green stays: 0x112233 becomes 0x332211.
  const uint32_t faceRGB = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  // Two pixels in from the left edge, clear of the controls, which start at 12.
  EXPECT_EQ(PixelAt(png, origin.X + 2, origin.Y + 100), faceRGB);
  // Every control left its text on the picture.
  for (Controls::TControl* c : std::vector<Controls::TControl*>{edit, check, combo, memo, panel}) {
    SCOPED_TRACE(c->Name());
    EXPECT_GT(DarkPixels(png, onForm(c)), 20);
  }
  // The edit is white inside its frame.
  const uint32_t window = static_cast<uint32_t>(Graphics::ColorToRGB(Graphics::clWindow));
  const uint32_t windowRGB = ((window & 0xFF) << 16) | (window & 0xFF00) | ((window >> 16) & 0xFF);
  // Near the right end, past the text but still inside the frame.
  EXPECT_EQ(PixelAt(png, origin.X + edit->Left() + edit->Width() - 6, origin.Y + edit->Top() + 4), windowRGB);
  cairo_surface_destroy(png);
}

// A label painted once and then changed paints its new look: the pixels it has when it
// is painted first on a thread that has laid out no text yet.
TEST_F(StdCtrlsTest, ALabelChangedAfterAPaintPaintsItsNewLook) {
  auto* label = Add<TLabel>("Label1", 0, 0);
  // Fixed size, so a change of caption or font has to show in the pixels and cannot pass by giving
  // a picture of another size.
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetBounds(0, 0, 160, 40);
  label->SetCaption("Retention &time of the peak");
  // Returns the encoded picture, so two paints can be compared as plain strings.
  auto paint = [](TLabel* L) {
    System::TOwned<Graphics::TBitmap> b(L->RenderToBitmap());
    return b->PngData();
  };
  // A new thread for each call, so nothing kept per thread from earlier paints can be used. It is
  // joined before the return because it writes to a local by reference, and so that two threads do
  // not work on the label at once.
  auto paintFresh = [&](TLabel* L) {
    std::string png;
    std::thread t([&] { png = paint(L); });
    t.join();
    return png;
  };
  // The changes pile up on one label in this order, each compared with the picture before it. The
  // setters take a whole style set, so italic replaces bold. The '&' in the caption gives the last
  // row something to change.
  struct {
    const char* What;
    void (*Change)(TLabel*);
  } const changes[] = {
      {"caption", [](TLabel* L) { L->SetCaption("Retention &time of the peaks"); }},
      {"font name", [](TLabel* L) { L->Font()->SetName("DejaVu Serif"); }},
      {"font size", [](TLabel* L) { L->Font()->SetSize(10); }},
      {"bold", [](TLabel* L) { L->Font()->SetStyle({Graphics::fsBold}); }},
      {"italic", [](TLabel* L) { L->Font()->SetStyle({Graphics::fsItalic}); }},
      {"underline", [](TLabel* L) { L->Font()->SetStyle({Graphics::fsUnderline}); }},
      {"width", [](TLabel* L) { L->SetWidth(100); }},
      {"accelerator", [](TLabel* L) { L->SetShowAccelChar(false); }},
  };
  std::string before = paint(label);
  for (const auto& c : changes) {
    c.Change(label);
    const std::string now = paint(label);
    // Compared inside EXPECT_TRUE, which keeps the raw picture bytes out of a failure message. A
    // new picture alone is not enough: the next check wants it equal to a first paint, so a
    // half-updated layout fails too.
    EXPECT_TRUE(now != before) << c.What;
    EXPECT_TRUE(now == paintFresh(label)) << c.What;
    before = now;
  }
}

// The colour of a palette entry as the picture stores it.
uint32_t PictureRGB(Graphics::TColor C) {
  const uint32_t c = static_cast<uint32_t>(Graphics::ColorToRGB(C));
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Pixels of exactly Color in R of the image.
int PixelsOf(cairo_surface_t* S, const Graphics::TRect& R, uint32_t Color) {
  // Exact matches alone count, so pixels blended at the edge of a glyph are left out. The colour
  // has to be in the 0xRRGGBB form that PixelAt returns.
  int n = 0;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) n += PixelAt(S, x, y) == Color;
  return n;
}

TEST_F(StdCtrlsTest, AMemoPaintsItsLinesSelectionCaretAndScrollBars) {
  auto* memo = Add<TMemo>("Memo1", 0, 0);
  memo->SetBounds(0, 0, 200, 120);
  memo->SetScrollBars(ssBoth);
  // Many more lines than 120 pixels can show, so the memo has something to scroll.
  for (int i = 1; i <= 20; ++i) memo->Lines()->Add("line " + std::to_string(i));
  // The memo does not have the focus in the selection pictures below, and by hiding its selection
  // it would show no highlight there.
  memo->SetHideSelection(false);
  const Graphics::TPoint origin = Form->ClientOrigin();
  const int bar = Controls::GetSystemMetrics(Controls::SM_CXVSCROLL);
  // Leaves out 4 pixels on each side for the frame and the strips of both scroll bars, so pixels
  // counted here come from the text area.
  const Graphics::TRect textPart = Graphics::Bounds(origin.X + 4, origin.Y + 4, 200 - 8 - bar, 120 - 8 - bar);
  TestTemp::TTempDir dir;
  // Gives back a surface that the caller has to destroy. The status check is not fatal because a
  // fatal one needs a function that returns void.
  auto render = [&](const char* Name) {
    Form->SaveAsPNG(dir.File(Name));
    cairo_surface_t* png = cairo_image_surface_create_from_png(dir.File(Name).c_str());
    EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    return png;
  };
  const uint32_t highlight = PictureRGB(Graphics::clHighlight);
  const uint32_t track = PictureRGB(Graphics::clScrollBar);

  // Nothing selected, not focused: text, no highlight, no caret; both tracks drawn.
  cairo_surface_t* plain = render("plain.png");
  EXPECT_GT(DarkPixels(plain, textPart), 50);
  EXPECT_EQ(PixelsOf(plain, textPart, highlight), 0);
  // The strip at the right edge and, below, the one at the bottom; both stop short of the corner
  // where the bars meet.
  EXPECT_GT(PixelsOf(plain, Graphics::Bounds(origin.X + 200 - 2 - bar, origin.Y + 2, bar, 120 - 4 - bar), track), 0);
  EXPECT_GT(PixelsOf(plain, Graphics::Bounds(origin.X + 2, origin.Y + 120 - 2 - bar, 200 - 4 - bar, bar), track), 0);

  // The selection of the first two lines (and the first line end) is highlighted.
  memo->Select(0, 8);
  cairo_surface_t* selected = render("selected.png");
  const int lit = PixelsOf(selected, textPart, highlight);
  EXPECT_GT(lit, 100);
  memo->Select(0, 3);
  cairo_surface_t* less = render("less.png");
  EXPECT_GT(PixelsOf(less, textPart, highlight), 0);
  EXPECT_LT(PixelsOf(less, textPart, highlight), lit);

  // Scrolled to the end: the vertical thumb moves down the track.
  auto thumbTop = [&](cairo_surface_t* S) {
    const int x = origin.X + 200 - 2 - bar / 2;
    for (int y = origin.Y + 2; y < origin.Y + 120 - 2 - bar; ++y)
      if (PixelAt(S, x, y) != track) return y;
    return -1;
  };
  memo->Select(0, 0);
  cairo_surface_t* top = render("top.png");
  // The focus comes before the last selection so that the next picture has the caret in it.
  memo->SetFocus();
  // An empty selection behind the last character: the memo scrolls to keep the caret in view,
  // which moves the thumb and TopLine.
  memo->Select(static_cast<int32_t>(memo->Text().size()), static_cast<int32_t>(memo->Text().size()));
  cairo_surface_t* end = render("end.png");
  EXPECT_GT(thumbTop(end), thumbTop(top) + 10);
  EXPECT_GT(memo->TopLine(), 0);
  // The caret is a line of the text's height, drawn while the memo has the focus.
  auto* other = Add<TEdit>("Edit1", 250, 8);
  // The edit starts at 250, beyond the memo's 200, so it adds nothing to the area counted. Both
  // pictures show the same scrolled text, and the caret accounts for the difference of at least 8
  // dark pixels.
  other->SetFocus();
  cairo_surface_t* away = render("away.png");
  EXPECT_GE(DarkPixels(end, textPart) - DarkPixels(away, textPart), 8);
  for (cairo_surface_t* s : {plain, selected, less, top, end, away}) cairo_surface_destroy(s);
}

}  // namespace
