/*
 * Runs forms without a real user: simulated keys and clicks go in, and the tests check results,
 * event order, geometry and pixels. Most of them use TDialog, whose handlers append to a log, so
 * that the order of events can be compared as a list of strings. Modal runs get their answers from
 * a provider, either the default one or a scripted one installed for the length of a scope. The
 * screen and the application object are shared by all forms, so a test that hangs its own handlers
 * on them has to take them off again.
 */
#include "vexalib/platform/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Menus.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::Controls;
using namespace vexa::Forms;
using namespace vexa::Interaction;
using Graphics::Bounds;
using System::TObject;

// An edit as far as these tests need one: typed characters extend its text, control
// characters are only recorded; DialogCode says which keys it keeps.
class TEditBox : public TWinControl {
  VX_CLASS(TEditBox, TWinControl);

 public:
  // Zero claims no special keys, so Enter and Escape are left to the form's buttons.
  intptr_t Code = 0;
  std::string Specials;  // the control characters it received
  intptr_t DialogCode() const override { return Code; }

 protected:
  explicit TEditBox(Classes::TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }
  void KeyPress(char& Key) override {
    // The cast keeps bytes from 0x80 up among the typed characters. With a signed char they would
    // be negative and be taken for control characters.
    if (static_cast<unsigned char>(Key) >= ' ')
      SetText(Text() + Key);
    else
      Specials += Key;
  }
};

// A push button: a click sets its form's ModalResult when it has one.
class TPushButton : public TWinControl {
  VX_CLASS(TPushButton, TWinControl);

 public:
  TModalResult Result = mrNone;
  int Clicks = 0;
  // Marks the control as a push button, so that Enter goes to it when it has the focus, ahead of
  // the form's default button.
  intptr_t DialogCode() const override { return DLGC_UNDEFPUSHBUTTON; }
  void Click() override {
    ++Clicks;
    // The result is set before the inherited click, so code that runs from there already finds it
    // on the form. A button with a Result must sit on a form when clicked.
    if (Result != mrNone) Forms::GetParentForm(this)->SetModalResult(Result);
    inherited::Click();
  }

 protected:
  explicit TPushButton(Classes::TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }
};

// A dialog laid out as designed: an edit, OK (default) and Cancel (cancel).
class TDialog : public TForm {
  VX_CLASS(TDialog, TForm);

 public:
  TEditBox* Edit;
  TPushButton* Ok;
  TPushButton* Cancel;
  // The events in the order they came. Entries for showing and activation carry the form's name,
  // so two dialogs can be told apart.
  std::vector<std::string> Log;
  bool RefuseClose = false;
  int CloseQueries = 0;
  // Points to a flag of the test, which must outlive the form because the flag is set while the
  // form is destroyed.
  bool* Destroyed = nullptr;
  TCloseAction Action = caHide;

  void QueryClose(TObject*, bool& CanClose) {
    ++CloseQueries;
    Log.push_back("closequery");
    CanClose = !RefuseClose;
  }
  void Closing(TObject*, TCloseAction& A) {
    Log.push_back("close");
    A = Action;
  }
  void Activated(TObject*) { Log.push_back("activate " + Name()); }
  void Deactivated(TObject*) { Log.push_back("deactivate " + Name()); }
  void Shown(TObject*) { Log.push_back("show " + Name()); }
  void Gone(TObject*) {
    if (Destroyed) *Destroyed = true;
  }
  void FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
    Log.push_back("form key " + std::to_string(Key));
    // Setting the key to 0 tells the form that it has been dealt with. ConsumeKey is 0 by default,
    // which leaves every real key alone.
    if (Key == ConsumeKey) Key = 0;
  }
  void EditKeyDown(TObject*, uint16_t& Key, TShiftState) { Log.push_back("edit key " + std::to_string(Key)); }
  void FormKeyPress(TObject*, char& Key) { Log.push_back(std::string("form char ") + Key); }
  void EditKeyPress(TObject*, char& Key) { Log.push_back(std::string("edit char ") + Key); }
  uint16_t ConsumeKey = 0;

 protected:
  // The edit is made first and is the control that has the focus once the form is shown, which the
  // key tests rely on. Tests with exact sizes rely on the bounds given here.
  explicit TDialog(Classes::TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Dialog");
    SetBounds(0, 0, 300, 150);
    Edit = Make<TEditBox>("Edit", Bounds(10, 10, 200, 22));
    Ok = Make<TPushButton>("Ok", Bounds(10, 60, 75, 25));
    Ok->Result = mrOk;
    Cancel = Make<TPushButton>("Cancel", Bounds(100, 60, 75, 25));
    Cancel->Result = mrCancel;
    SetDefaultButton(Ok);
    SetCancelButton(Cancel);
    OnCloseQuery = System::MakeEvent<&TDialog::QueryClose>(this);
    OnClose = System::MakeEvent<&TDialog::Closing>(this);
    OnActivate = System::MakeEvent<&TDialog::Activated>(this);
    OnDeactivate = System::MakeEvent<&TDialog::Deactivated>(this);
    OnShow = System::MakeEvent<&TDialog::Shown>(this);
    OnDestroy = System::MakeEvent<&TDialog::Gone>(this);
  }

 private:
  template <class T>
  T* Make(const std::string& AName, Graphics::TRect R) {
    // The form is both owner and parent, so the control is found by name and goes away with the
    // form.
    T* c = T::Create(this);
    c->SetName(AName);
    c->SetBoundsRect(R);
    c->SetParent(this);
    return c;
  }
};

using TDialogPtr = System::TOwned<TDialog>;
TDialogPtr NewDialog(const std::string& AName = "Dlg") {
  // Without an owner, the returned pointer alone frees the form. A dialog made directly through
  // Create has to be given a name by the test if its log entries matter.
  TDialogPtr d(TDialog::Create(nullptr));
  d->SetName(AName);
  return d;
}

// ---------------------------------------------------------------------------------------
// Modal runs

TEST(FormsModal, ScriptedProviderFillsTheFormAndConfirmsIt) {
  TDialogPtr dlg = NewDialog();
  TScriptedProvider provider;
  TProviderScope scope(provider);
  // The function runs in the middle of ShowModal, in place of the user, so the form is already
  // visible and modal. Returning mrNone adds no answer of its own, and the mrOk set by the button
  // decides.
  provider.AnswerModal([&](TObject& F) {
    auto& form = static_cast<TDialog&>(F);
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(form.Modal());
    EXPECT_EQ(form.ActiveControl(), form.Edit);
    SimulateTyping(&form, "Hello");
    SimulateKey(&form, VK_RETURN);  // presses the default button
    return mrNone;
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(dlg->Edit->Text(), "Hello");
  EXPECT_EQ(dlg->Edit->Specials, "");  // Enter pressed OK: no character reached the edit
  EXPECT_EQ(dlg->Ok->Clicks, 1);
  EXPECT_FALSE(dlg->Visible());
  EXPECT_FALSE(dlg->Modal());
  EXPECT_EQ(dlg->ModalResult(), mrOk);
  auto questions = provider.Questions();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].Kind, qkModalForm);
  // The question's text is the class name and not the caption, which is "Dialog".
  EXPECT_EQ(questions[0].Text, "TDialog");
  // The form is asked first and closed second, and loses the activation only when it is hidden.
  EXPECT_EQ(dlg->Log, (std::vector<std::string>{"show Dlg", "activate Dlg", "closequery", "close", "deactivate Dlg"}));

  // A second run starts from no result: the provider's answer counts.
  provider.AnswerModal(mrRetry);
  // The mrOk left from the first run must not end this one at once, or mrRetry would never be
  // returned.
  EXPECT_EQ(dlg->ShowModal(), mrRetry);
}

TEST(FormsModal, DefaultProviderCancels) {
  TDialogPtr dlg = NewDialog();
  // No scripted provider is installed here, so the default one answers.
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_FALSE(dlg->Visible());
  dlg->Show();
  // A form that is already visible cannot start a modal run.
  EXPECT_THROW(dlg->ShowModal(), SysUtils::EInvalidOperation);
}

TEST(FormsModal, RefusedCloseGoesBackToTheProvider) {
  TDialogPtr dlg = NewDialog();
  TScriptedProvider provider;
  TProviderScope scope(provider);
  dlg->RefuseClose = true;
  // First try: the click on OK sets mrOk, but the close query refuses, so the form stays open and
  // the next answer is asked for.
  provider.AnswerModal([&](TObject&) {
    ClickControl(dlg->Ok);
    return mrNone;
  });
  provider.AnswerModal([&](TObject&) {
    EXPECT_EQ(dlg->ModalResult(), mrNone);  // reset for the next try
    dlg->RefuseClose = false;
    dlg->Edit->SetText("fixed");
    return mrIgnore;
  });
  EXPECT_EQ(dlg->ShowModal(), mrIgnore);
  // Both answers were used, one for the refused try and one for the accepted try, which matches
  // the two close queries.
  EXPECT_EQ(provider.Pending(), 0);
  EXPECT_EQ(dlg->CloseQueries, 2);
}

TEST(FormsModal, AFormThatNeverClosesEndsCancelledUnderTheDefaultProvider) {
  TDialogPtr dlg = NewDialog();
  dlg->RefuseClose = true;
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  // The provider cancels and the form refuses, over and over, until the limit is reached. The run
  // then ends with mrCancel and hides the form against its will, so that ShowModal cannot loop for
  // good.
  EXPECT_EQ(dlg->CloseQueries, TForm::MaxModalRefusals);
  EXPECT_FALSE(dlg->Visible());
}

// ---------------------------------------------------------------------------------------
// Keys

TEST(FormsKeys, EnterAndEscapePressButtonsUnlessTheFocusedControlKeepsThem) {
  // EditCode is what the edit claims through DialogCode, and EditChars is what it should receive.
  // Claiming Tab alone does not keep Enter. If the default button is disabled or Shift is held, no
  // button is pressed and the edit gets the character instead.
  struct TCase {
    const char* Name;
    uint16_t Key;
    TShiftState Shift;
    intptr_t EditCode;
    bool OkEnabled;
    bool FocusCancel;
    int OkClicks, CancelClicks;
    std::string EditChars;
  } cases[] = {
      {"enter", VK_RETURN, {}, 0, true, false, 1, 0, ""},
      {"escape", VK_ESCAPE, {}, 0, true, false, 0, 1, ""},
      {"edit keeps enter", VK_RETURN, {}, DLGC_WANTALLKEYS, true, false, 0, 0, "\r"},
      {"edit keeps escape", VK_ESCAPE, {}, DLGC_WANTALLKEYS, true, false, 0, 0, "\x1b"},
      {"edit keeps tab only", VK_RETURN, {}, DLGC_WANTTAB, true, false, 1, 0, ""},
      {"default button disabled", VK_RETURN, {}, 0, false, false, 0, 0, "\r"},
      {"shift enter", VK_RETURN, {ssShift}, 0, true, false, 0, 0, "\r"},
      {"focused button takes enter", VK_RETURN, {}, 0, true, true, 0, 1, ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.Name);
    // A new dialog for each case keeps click counts and received characters from adding up.
    TDialogPtr dlg = NewDialog();
    dlg->Edit->Code = tc.EditCode;
    dlg->Ok->SetEnabled(tc.OkEnabled);
    dlg->Show();
    // With Cancel focused, Enter clicks Cancel although OK is the default button.
    if (tc.FocusCancel) dlg->Cancel->SetFocus();
    SimulateKey(dlg.get(), tc.Key, tc.Shift);
    EXPECT_EQ(dlg->Ok->Clicks, tc.OkClicks);
    EXPECT_EQ(dlg->Cancel->Clicks, tc.CancelClicks);
    EXPECT_EQ(dlg->Edit->Specials, tc.EditChars);
  }
}

TEST(FormsKeys, KeyPreviewGivesTheFormTheKeysFirst) {
  // Consume is the key that the form's own handler sets to 0. In the last case the edit misses the
  // key down but still gets the character.
  struct TCase {
    bool Preview;
    uint16_t Consume;
    std::vector<std::string> Log;
  } cases[] = {
      {false, 0, {"edit key 65", "edit char a"}},
      {true, 0, {"form key 65", "edit key 65", "form char a", "edit char a"}},
      {true, 'A', {"form key 65", "form char a", "edit char a"}},  // a consumed key down still types
  };
  for (const auto& tc : cases) {
    TDialogPtr dlg = NewDialog();
    dlg->SetKeyPreview(tc.Preview);
    dlg->ConsumeKey = tc.Consume;
    dlg->OnKeyDown = System::MakeEvent<&TDialog::FormKeyDown>(dlg.get());
    dlg->OnKeyPress = System::MakeEvent<&TDialog::FormKeyPress>(dlg.get());
    dlg->Edit->OnKeyDown = System::MakeEvent<&TDialog::EditKeyDown>(dlg.get());
    dlg->Edit->OnKeyPress = System::MakeEvent<&TDialog::EditKeyPress>(dlg.get());
    dlg->Show();
    // Drops the entries for showing and activation, leaving only those of the key.
    dlg->Log.clear();
    // One simulated key gives a key down with code 65 and then a character, which is a small
    // letter because Shift is not held.
    SimulateKey(dlg.get(), 'A');
    EXPECT_EQ(dlg->Log, tc.Log) << tc.Preview << " " << tc.Consume;
    EXPECT_EQ(dlg->Edit->Text(), "a");
  }
}

struct TShortCutTarget {
  int Runs = 0;
  int EditSaw = 0;
  void Run(TObject*) { ++Runs; }
  // The focused control would swallow every key it is given.
  void Swallow(TObject*, uint16_t& Key, TShiftState) {
    // Counts the keys that reach the edit. It has to stay 0 when the shortcut is handled first.
    ++EditSaw;
    Key = 0;
  }
};

TEST(FormsKeys, MenuShortcutsComeBeforeTheFocusedControl) {
  TDialogPtr dlg = NewDialog();
  TShortCutTarget target;
  // Being owned by the dialog is enough here for the form to find the menu and its shortcuts.
  Menus::TMainMenu* menu = Menus::TMainMenu::Create(dlg.get());
  Menus::TMenuItem* save = Menus::TMenuItem::Create(dlg.get());
  save->SetShortCut(Menus::ShortCut('S', {ssCtrl}));
  save->OnClick = System::MakeEvent<&TShortCutTarget::Run>(&target);
  menu->Items()->Add(save);
  dlg->Show();
  SimulateKey(dlg.get(), 'S', {ssCtrl});
  EXPECT_EQ(target.Runs, 1);
  // Without Ctrl the key is no shortcut: the count stays at 1 and the letter is typed into the
  // edit.
  SimulateKey(dlg.get(), 'S');
  EXPECT_EQ(target.Runs, 1);
  EXPECT_EQ(dlg->Edit->Text(), "s");
  // A control that consumes the key does not hide the menu's shortcut.
  dlg->Edit->OnKeyDown = System::MakeEvent<&TShortCutTarget::Swallow>(&target);
  SimulateKey(dlg.get(), 'S', {ssCtrl});
  EXPECT_EQ(target.Runs, 2);
  // The handler never ran, so the shortcut was taken before the key was offered to the edit.
  EXPECT_EQ(target.EditSaw, 0);
}

// ---------------------------------------------------------------------------------------
// Close and Release

TEST(FormsClose, CloseAsksCloseQueryThenFollowsTheCloseAction) {
  // A refusal stops before OnClose, so the log holds only the query. With caFree the form is still
  // there and visible after Close, and is destroyed only when the messages are processed.
  struct TCase {
    bool Refuse;
    TCloseAction Action;
    bool VisibleAfter;
    TWindowState State;
    bool FreedAfterMessages;
    std::vector<std::string> Log;
  } cases[] = {
      {true, caHide, true, wsNormal, false, {"closequery"}},
      {false, caHide, false, wsNormal, false, {"closequery", "close", "deactivate Dlg"}},
      {false, caNone, true, wsNormal, false, {"closequery", "close"}},
      {false, caMinimize, true, wsMinimized, false, {"closequery", "close"}},
      {false, caFree, true, wsNormal, true, {"closequery", "close"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(int(tc.Action));
    bool destroyed = false;
    // A plain pointer is used because the form may free itself during the test, which an owning
    // pointer would then do a second time.
    TDialog* dlg = TDialog::Create(nullptr);
    dlg->SetName("Dlg");
    dlg->Destroyed = &destroyed;
    dlg->RefuseClose = tc.Refuse;
    dlg->Action = tc.Action;
    dlg->Show();
    dlg->Log.clear();
    dlg->Close();
    // The form is examined before the messages run, since in the caFree case it no longer exists
    // afterwards.
    EXPECT_EQ(dlg->Log, tc.Log);
    EXPECT_EQ(dlg->Visible(), tc.VisibleAfter);
    EXPECT_EQ(dlg->WindowState(), tc.State);
    Messages::Application()->ProcessMessages();
    EXPECT_EQ(destroyed, tc.FreedAfterMessages);
    // The flag is a local of the test, so it can still be read after the form is gone.
    if (!destroyed) dlg->Free();
  }
}

TEST(FormsClose, ReleaseFreesTheFormFromTheMessageLoop) {
  bool destroyed = false;
  TDialog* dlg = TDialog::Create(nullptr);
  dlg->Destroyed = &destroyed;
  // The count includes the dialog, so one less is expected once it has been freed.
  int forms = Screen()->FormCount();
  dlg->Release();
  EXPECT_FALSE(destroyed);
  Messages::Application()->ProcessMessages();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(Screen()->FormCount(), forms - 1);

  // Freed before its turn: the message is dropped.
  TDialog* other = TDialog::Create(nullptr);
  // The message for this form is still waiting when it is freed, and processing it must not touch
  // the form any more.
  other->Release();
  other->Free();
  Messages::Application()->ProcessMessages();
  EXPECT_EQ(Screen()->FormCount(), forms - 1);
}

TEST(FormsClose, FreeingAFormFreesItsControlsAndForgetsFreedButtons) {
  bool destroyed = false;
  TDialog* dlg = TDialog::Create(nullptr);
  TPushButton* stray = TPushButton::Create(nullptr);  // owned by nobody, freed with its parent
  stray->SetParent(dlg);
  // The form holds a pointer to its default button, which must be cleared when the button goes, or
  // Enter would reach a freed object.
  dlg->Ok->Free();
  EXPECT_EQ(dlg->DefaultButton(), nullptr);
  dlg->Show();
  SimulateKey(dlg, VK_RETURN);  // no default button any more: the edit gets the character
  EXPECT_EQ(dlg->Edit->Specials, "\r");
  dlg->Destroyed = &destroyed;
  dlg->Free();
  EXPECT_TRUE(destroyed);
}

// ---------------------------------------------------------------------------------------
// Screen, placement, frame

struct TActiveFormChanges {
  int Count = 0;
  void Changed(TObject*) { ++Count; }
  // The screen keeps a handler that points to this object, so the destructor has to remove it.
  // Copying is ruled out because the handler would still point to the first object, and a dying
  // copy would remove it early.
  TActiveFormChanges() { Screen()->OnActiveFormChange = System::MakeEvent<&TActiveFormChanges::Changed>(this); }
  ~TActiveFormChanges() { Screen()->OnActiveFormChange = {}; }
  TActiveFormChanges(const TActiveFormChanges&) = delete;
  TActiveFormChanges& operator=(const TActiveFormChanges&) = delete;
};

TEST(FormsScreen, ShowActivatesAndHidingGivesTheActivationBack) {
  // Declared before the forms and therefore destroyed after them, so changes made while they go
  // away still find a living counter.
  TActiveFormChanges changes;
  TDialogPtr a = NewDialog("A");
  TDialogPtr b = NewDialog("B");
  EXPECT_GE(Screen()->FormCount(), 2);
  a->Show();
  b->Show();
  EXPECT_EQ(Screen()->ActiveForm(), b.get());
  EXPECT_TRUE(b->Active());
  EXPECT_FALSE(a->Active());
  EXPECT_EQ(Screen()->ActiveControl(), b->Edit);
  b->Hide();
  EXPECT_EQ(Screen()->ActiveForm(), a.get());
  EXPECT_EQ(a->Log, (std::vector<std::string>{"show A", "activate A", "deactivate A", "activate A"}));
  EXPECT_EQ(b->Log, (std::vector<std::string>{"show B", "activate B", "deactivate B"}));
  // One change each for showing A, for showing B, and for hiding B, which makes A active again.
  EXPECT_EQ(changes.Count, 3);
  // B is hidden by now, so no visible form is left to take over from A.
  a.reset();
  EXPECT_EQ(Screen()->ActiveForm(), nullptr);
}

// Records the activation of the whole application, kept apart from that of single forms.
struct TAppLog {
  std::vector<std::string> Log;
  void Activate(TObject*) { Log.push_back("application activate"); }
  void Deactivate(TObject*) { Log.push_back("application deactivate"); }
};

TEST(FormsScreen, TheWindowSystemsFocusActivatesFormsAndTheApplication) {
  TDialogPtr a = NewDialog("A");
  TDialogPtr b = NewDialog("B");
  a->Show();
  b->Show();
  TDialogPtr popup = NewDialog("P");
  // No border and staying on top are what make this form a popup, which can be active while
  // another form's edit keeps the keyboard.
  popup->SetBorderStyle(bsNone);
  popup->SetFormStyle(fsStayOnTop);
  TAppLog app;
  Messages::TApplication* application = Messages::Application();
  application->OnActivate = System::MakeEvent<&TAppLog::Activate>(&app);
  application->OnDeactivate = System::MakeEvent<&TAppLog::Deactivate>(&app);
  a->Log.clear();
  b->Log.clear();
  // A's window takes the keyboard: A is active, only its edit is focused.
  Screen()->WindowFocused(a.get());
  // B was shown last and was active, so the change comes from the window system alone. B still
  // remembers its edit as its active control.
  EXPECT_EQ(Screen()->ActiveForm(), a.get());
  EXPECT_TRUE(a->Edit->Focused());
  EXPECT_FALSE(b->Edit->Focused());
  EXPECT_EQ(b->Edit, b->ActiveControl());
  // Another program takes it: no form is deactivated, the application is; the edit keeps
  // the focus within A and is no longer Focused until the keyboard comes back.
  const int painted = a->InvalidateCount();
  Screen()->WindowFocusLost();
  EXPECT_EQ(Screen()->ActiveForm(), a.get());
  EXPECT_EQ(a->ActiveControl(), a->Edit);
  EXPECT_FALSE(a->Edit->Focused());
  // The form has to be painted again, so that it no longer looks as if it had the keyboard.
  EXPECT_GT(a->InvalidateCount(), painted);
  Screen()->WindowFocused(a.get());
  EXPECT_TRUE(a->Edit->Focused());
  // A popup taking the keyboard is active, but A's edit keeps it.
  popup->Show();
  Screen()->WindowFocused(popup.get());
  EXPECT_EQ(Screen()->ActiveForm(), popup.get());
  EXPECT_TRUE(a->Edit->Focused());
  popup->Hide();
  Screen()->WindowFocused(b.get());
  // One loss and one return only: moving between the program's own windows, the popup included,
  // does not count. The first call for A adds nothing either, because the application was active
  // already.
  EXPECT_EQ(app.Log, (std::vector<std::string>{"application deactivate", "application activate"}));
  // In order: A gets the keyboard, the popup takes the activation, hiding the popup gives it back,
  // and B takes it. The time spent in another program leaves no trace here.
  EXPECT_EQ(a->Log, (std::vector<std::string>{"activate A", "deactivate A", "activate A", "deactivate A"}));
  EXPECT_EQ(b->Log, (std::vector<std::string>{"deactivate B", "activate B"}));
  EXPECT_TRUE(b->Edit->Focused());
  // The log object is local while the application lives on, so its handlers are removed before the
  // test ends.
  application->OnActivate = {};
  application->OnDeactivate = {};
  // Gone, the form that held the keyboard leaves every form holding it again.
  b.reset();
  EXPECT_TRUE(a->Edit->Focused());
}

TEST(FormsScreen, PositionPlacesTheFormWhenFirstShown) {
  // The expected points fit a screen of 1280 by 1024. A form 300 wide lands at (1280 - 300) / 2 =
  // 490, and one 301 wide at 489, as halves are rounded down. Over an owner at 1200 it would start
  // at 1150 and leave the screen, so it is moved back to 1280 - 300 = 980. Without a main form the
  // centre of the screen is used.
  struct TCase {
    const char* Name;
    TPosition Position;
    bool WithOwner;
    Graphics::TRect OwnerBounds;
    Graphics::TRect Designed;
    Graphics::TPoint Expected;
  } cases[] = {
      {"designed", poDesigned, false, {}, Bounds(7, 9, 300, 200), {7, 9}},
      {"screen centre", poScreenCenter, false, {}, Bounds(7, 9, 300, 200), {490, 412}},
      {"desktop centre", poDesktopCenter, false, {}, Bounds(0, 0, 301, 201), {489, 411}},
      {"owner centre", poOwnerFormCenter, true, Bounds(100, 100, 400, 300), Bounds(0, 0, 200, 100), {200, 200}},
      {"kept on the screen", poOwnerFormCenter, true, Bounds(1200, 1000, 200, 100), Bounds(0, 0, 300, 200), {980, 824}},
      {"main form centre without one", poMainFormCenter, false, {}, Bounds(0, 0, 280, 24), {500, 500}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.Name);
    TDialogPtr owner = NewDialog("Owner");
    owner->SetBoundsRect(tc.OwnerBounds);
    // With an owner the position is worked out from the owner's bounds. Otherwise the dialog
    // stands alone and is freed by the pointer below.
    TDialog* dlg = TDialog::Create(tc.WithOwner ? owner.get() : nullptr);
    TDialogPtr own(tc.WithOwner ? nullptr : dlg);  // else the owner frees it
    dlg->SetBoundsRect(tc.Designed);
    dlg->SetPosition(tc.Position);
    dlg->Show();
    EXPECT_EQ((Graphics::TPoint{dlg->Left(), dlg->Top()}), tc.Expected);
    EXPECT_EQ(dlg->Width(), tc.Designed.Width());
    dlg->Hide();
    // A move made after the first showing must survive the second one.
    dlg->SetLeft(3);
    dlg->Show();  // placed only once
    EXPECT_EQ(dlg->Left(), 3);
  }
}

TEST(FormsScreen, BorderStyleGivesFrameAndCaption) {
  // Pins the metrics that the table rests on. Frame and caption give a client top of 4 + 20 = 24,
  // a width of 300 - 8 = 292 and a height of 200 - 24 - 4 = 172. The tool window starts 4 higher
  // and is that much taller inside.
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
  EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
  EXPECT_EQ(Screen()->Width(), GetSystemMetrics(SM_CXSCREEN));
  struct TCase {
    TFormBorderStyle Style;
    Graphics::TPoint Origin;
    int32_t ClientWidth, ClientHeight;
  } cases[] = {
      {bsNone, {0, 0}, 300, 200},      {bsSingle, {4, 24}, 292, 172}, {bsSizeable, {4, 24}, 292, 172},
      {bsDialog, {4, 24}, 292, 172},   {bsToolWindow, {4, 20}, 292, 176},
  };
  for (const auto& tc : cases) {
    TDialogPtr dlg = NewDialog();
    // Aligned to the whole client area, this control shows whether a new border style also lays
    // out the children again.
    TEditBox* filler = TEditBox::Create(dlg.get());
    filler->SetParent(dlg.get());
    filler->SetAlign(alClient);
    dlg->SetBorderStyle(tc.Style);
    dlg->SetBounds(0, 0, 300, 200);
    EXPECT_EQ(dlg->ClientOrigin(), tc.Origin) << int(tc.Style);
    EXPECT_EQ(dlg->ClientWidth(), tc.ClientWidth);
    EXPECT_EQ(dlg->ClientHeight(), tc.ClientHeight);
    EXPECT_EQ(filler->BoundsRect(), Bounds(0, 0, tc.ClientWidth, tc.ClientHeight));
    dlg->SetClientWidth(100);
    // The frame is added back to the wanted client width: 100 + 8 = 108 with a frame, and exactly
    // 100 without.
    EXPECT_EQ(dlg->Width(), 100 + 300 - tc.ClientWidth);
  }
}

TEST(FormsScreen, AutoSizeFitsTheClientAreaToTheControls) {
  TDialogPtr dlg = NewDialog();
  dlg->SetAutoSize(true);
  EXPECT_EQ(dlg->ClientWidth(), 210);  // the edit ends at 210
  EXPECT_EQ(dlg->ClientHeight(), 85);  // the buttons end at 85
  // The button is 75 wide, so its right edge moves to 375 and the form has to grow without being
  // told.
  dlg->Cancel->SetLeft(300);
  EXPECT_EQ(dlg->ClientWidth(), 375);
}

TEST(FormsScreen, ApplicationNamesComeFromTheExecutable) {
  EXPECT_EQ(ApplicationExeName(), FileSys::GetModuleFileName());
  EXPECT_EQ(ApplicationTitle(), FileSys::ChangeFileExt(FileSys::ExtractFileName(ApplicationExeName()), ""));
  EXPECT_FALSE(ApplicationTitle().empty());
  EXPECT_EQ(Screen()->CursorName(crHourGlass), "crHourGlass");
  // A number without a known name gives an empty string and not an error.
  EXPECT_EQ(Screen()->CursorName(-5), "");
}

// ---------------------------------------------------------------------------------------
// Rendering

TEST(FormsRender, AFormRendersToAPngOfItsSizeWithItsCaption) {
  TestTemp::TTempDir dir;
  TDialogPtr dlg = NewDialog();
  dlg->SetCaption("Sample Dialog");
  dlg->SetBounds(0, 0, 240, 130);
  // Gives the edit a known colour that can be looked for in the image.
  dlg->Edit->SetColor(Graphics::clWhite);
  dlg->Show();
  std::string file = dir.File("form.png");
  dlg->SaveAsPNG(file);

  System::TOwned<Graphics::TBitmap> bmp(Graphics::TBitmap::Create());
  bmp->LoadFromFile(file);
  // The pixel checks below need these dimensions, so the test stops here if they are wrong.
  ASSERT_EQ(bmp->Width(), 240);
  ASSERT_EQ(bmp->Height(), 130);
  Graphics::TCanvas& cv = *bmp->Canvas();
  const Graphics::TColor bar = Graphics::ColorToRGB(Graphics::clActiveCaption);
  const Graphics::TColor text = Graphics::ColorToRGB(Graphics::clCaptionText);
  // If both colours were the same, the caption's text could not be counted.
  ASSERT_NE(bar, text);
  // The caption's text in the left part of the bar, the bar's colour around it.
  int ink = 0;
  // Covers the caption bar, rows 4 to 23. Pixels that differ from the bar's colour count as text,
  // and the limit is low so that the exact shape of the letters does not matter.
  for (int y = 4; y < 24; ++y)
    for (int x = 8; x < 140; ++x) ink += cv.Pixel(x, y) != bar;
  EXPECT_GT(ink, 40);
  // This point lies to the right of the counted area, past the end of the text.
  EXPECT_EQ(cv.Pixel(180, 6), bar);
  // The edit in white at its place in the client area, the client background around it.
  EXPECT_EQ(cv.Pixel(4 + 10 + 100, 24 + 10 + 11), Graphics::clWhite);
  // The point is at 224, 74. The edit ends at 4 + 210 = 214 and Cancel at 4 + 175 = 179, so only
  // the form's background is there.
  EXPECT_EQ(cv.Pixel(4 + 220, 24 + 50), Graphics::ColorToRGB(Graphics::clBtnFace));
}

TEST(FormsRender, TheFrameHasTheButtonFaceAndTheClientAreaTheFormsColour) {
  struct {
    TFormBorderStyle Border;
    Graphics::TColor Color;
  } const cases[] = {{bsSizeable, Graphics::clWindow}, {bsToolWindow, Graphics::clAqua},
                     {bsSingle, Graphics::clBtnFace}, {bsNone, Graphics::clYellow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Border));
    System::TOwned<TForm> form(TForm::Create(nullptr));
    form->SetBorderStyle(c.Border);
    form->SetColor(c.Color);
    form->SetBounds(0, 0, 120, 90);
    // The form is never shown, so rendering has to work for a hidden form too.
    System::TOwned<Graphics::TBitmap> bmp(form->RenderToBitmap());
    Graphics::TCanvas& cv = *bmp->Canvas();
    // For a framed form the second point below is 111, 81, just inside the lower right corner of
    // the client area, which ends at 116, 86. Without a border the origin is 0, 0 and the point is
    // 115, 85.
    const Graphics::TPoint co = form->ClientOrigin();
    const Graphics::TColor face = Graphics::ColorToRGB(Graphics::clBtnFace);
    const Graphics::TColor own = Graphics::ColorToRGB(c.Color);
    // The client area's corners and middle.
    for (Graphics::TPoint p : {Graphics::Point(co.X, co.Y), Graphics::Point(115 - co.X, 85 - co.X),
                               Graphics::Point(60, 60)})
      EXPECT_EQ(cv.Pixel(p.X, p.Y), own) << p.X << "," << p.Y;
    // Without a border there is no frame to look at. Otherwise the frame is 4 wide, so on the 120
    // by 90 form it takes columns 0 to 3 and 116 to 119, and rows 86 to 89 at the bottom.
    if (c.Border == bsNone) continue;
    // Inside the frame's two lines on every side.
    for (Graphics::TPoint p : {Graphics::Point(2, 40), Graphics::Point(117, 40), Graphics::Point(40, 2),
                               Graphics::Point(40, 87), Graphics::Point(3, 3), Graphics::Point(116, 86)})
      EXPECT_EQ(cv.Pixel(p.X, p.Y), face) << p.X << "," << p.Y;
  }
}

TEST(TScrollBox, PositionsStayWithinTheRangeAndMoveTheChildren) {
  System::TOwned<TForm> form(TForm::Create(nullptr));
  TScrollBox* box = TScrollBox::Create(form.get());
  box->SetParent(form.get());
  box->SetBounds(0, 0, 200, 100);
  // A second scroll box serves simply as a child control that is larger than its parent.
  TWinControl* child = TScrollBox::Create(form.get());
  child->SetParent(box);
  child->SetBounds(10, 10, 500, 300);
  // No range, no bar, no scrolling.
  box->VertScrollBar()->SetPosition(50);
  // The range is still zero, so any position is pulled back to 0.
  EXPECT_EQ(box->VertScrollBar()->Position(), 0);
  EXPECT_EQ(box->ClientRect(), Graphics::Rect(0, 0, 200, 100));
  box->HorzScrollBar()->SetRange(520);
  box->VertScrollBar()->SetRange(320);
  // Both bars show and take 16 pixels each from the client area.
  EXPECT_EQ(box->ClientRect(), Graphics::Rect(0, 0, 184, 84));
  box->VertScrollBar()->SetPosition(50);
  box->HorzScrollBar()->SetPosition(1000);
  EXPECT_EQ(box->VertScrollBar()->Position(), 50);
  // The largest position is the range less the visible width, 520 - 184 = 336, so 1000 is cut to
  // that.
  EXPECT_EQ(box->HorzScrollBar()->Position(), 520 - 184);
  // Children are moved by the opposite of the position: the top goes from 10 to -40 and the left
  // from 10 to -326.
  EXPECT_EQ(child->Top(), 10 - 50);
  EXPECT_EQ(child->Left(), 10 - (520 - 184));
  // A shorter range pulls the position back, and the child with it.
  box->VertScrollBar()->SetRange(100);
  // The horizontal bar still leaves 84 visible rows, so the largest position is now 100 - 84 = 16.
  EXPECT_EQ(box->VertScrollBar()->Position(), 16);
  EXPECT_EQ(child->Top(), 10 - 16);
}

TEST(TScreen, KeepsInstalledCursorsByNumberAndName) {
  System::TOwned<Graphics::TBitmap> image(Graphics::TBitmap::Create(32, 32));
  Screen()->SetCursorImage(7, "PEN", image.get(), Graphics::Point(1, 30));
  EXPECT_EQ(Screen()->CursorName(7), "PEN");
  ASSERT_NE(Screen()->CursorImage(7), nullptr);
  EXPECT_EQ(Screen()->CursorImage(7)->Width(), 32);
  // A number that nothing was installed for has no image, and the built-in names below are not
  // affected by the new cursor.
  EXPECT_EQ(Screen()->CursorImage(8), nullptr);
  EXPECT_EQ(Screen()->CursorName(crHourGlass), "crHourGlass");
  // The counter is shared by the whole process, so only its growth is checked.
  const int beeps = MessageBeepCount();
  MessageBeep(MB_ICONEXCLAMATION);
  EXPECT_EQ(MessageBeepCount(), beeps + 1);
}

}  // namespace
