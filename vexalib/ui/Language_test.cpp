/*
 * Tests the language component by writing small .lng files into a temporary directory, building
 * forms in code and checking captions, in-memory entries and the file written back. Data enters
 * through WriteText, is read when the component is created or switched, and leaves when the
 * component is freed, so files must exist before the one and be read after the other. The process
 * has one language instance, one translation link, one screen and one module name, so the fixture
 * sets up and undoes that shared state around each of its tests. The last two tests need no
 * instance and stand outside the fixture.
 */
#include "vexalib/ui/Language.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/TestTemp.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Msgu.h"

using namespace vexa;
using Language::TLanguage;

namespace {

// The class name matters: it is the section name, so entries for these forms stand under
// [TLangTestForm] in the test files. The constructor is protected; objects are made through
// Create.
class TLangTestForm : public Forms::TForm {
  VX_CLASS(TLangTestForm, Forms::TForm);

 protected:
  explicit TLangTestForm(Classes::TComponent* AOwner) : TForm(AOwner) {}
};

// Named as one of the form classes that are never translated on activation.
class TPickForm : public Forms::TForm {
  VX_CLASS(TPickForm, Forms::TForm);

 protected:
  explicit TPickForm(Classes::TComponent* AOwner) : TForm(AOwner) {}
};

// Binary mode keeps the bytes as given, so a "\r\n" in Text reaches the file unchanged. The stream
// closes on return, so the file is complete before the next call. The directory must exist
// already, because opening the stream does not create it.
void WriteText(const std::string& FileName, const std::string& Text) {
  std::ofstream out(FileName, std::ios::binary);
  out << Text;
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed text
// comparison in the caller.
std::string ReadText(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Identifies the file itself, not its content: an untouched file keeps its inode, while one
// replaced by a rename gets another. Gives 0 when the file cannot be examined.
ino_t InodeOf(const std::string& FileName) {
  struct stat st {};
  return ::stat(FileName.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Owner and Parent are separate on purpose. The owner chain forms the key in the language file,
// while the parent only places the control. Without a Parent the component is left unplaced.
template <class T>
T* Named(Classes::TComponent* Owner, const std::string& Name, Controls::TWinControl* Parent = nullptr) {
  T* c = T::Create(Owner);
  c->SetName(Name);
  // Decided at compile time, so the template also compiles for components that are not controls
  // and have no SetParent.
  if constexpr (std::is_base_of_v<Controls::TControl, T>)
    if (Parent) c->SetParent(Parent);
  return c;
}

// Every test runs with the executable "app" in a fresh directory, so the default language
// file is <dir>/app.lng and the harvest scans only that directory.
class LanguageTest : public ::testing::Test {
 protected:
  // The module name must be set before a test creates a TLanguage, because construction derives
  // the default file from it and loads that file at once.
  void SetUp() override {
    FOldModule = FileSys::GetModuleFileName();
    FileSys::SetModuleFileName(Tmp.File("app"));
    // The handler captures this fixture, so TearDown has to remove it before the fixture object
    // goes away.
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([this](const std::string& T) { SysErrors.push_back(T); }));
  }
  // The order matters. The instance goes first, while the error handler, the module name and the
  // temporary directory are still in place, because its destruction may save the file and report a
  // failure. This also covers tests that created the component directly and did not free it.
  void TearDown() override {
    Language::LanguageDone();
    for (Forms::TForm* f : Forms) f->Free();
    Msgu::SetMsgProc(Msgu::mpSysError, nullptr);
    FileSys::SetModuleFileName(FOldModule);
  }
  // The form is created without an owner, which is the kind of form Check looks for, and is
  // remembered so that TearDown frees it.
  template <class T = TLangTestForm>
  T* NewForm() {
    T* f = T::Create(nullptr);
    Forms.push_back(f);
    return f;
  }
  // A test that ends a form early must do it here: the pointer leaves the list before Free,
  // otherwise TearDown would free the form a second time.
  void FreeForm(Forms::TForm* F) {
    Forms.erase(std::remove(Forms.begin(), Forms.end(), F), Forms.end());
    F->Free();
  }

  TestTemp::TTempDir Tmp{"lang"};
  // The member shares its name with the namespace Forms. Both stay usable, because a name in front
  // of "::" is looked up among namespaces and types only.
  std::vector<Forms::TForm*> Forms;
  std::vector<std::string> SysErrors;

 private:
  std::string FOldModule;
};

// The same source text "Cancel" has two translations here: the button takes "Storno" by its
// property path in the form's section, while the single text takes "Zrusit" from Misc.
TEST_F(LanguageTest, FormAndButtonCaptionsComeOutInAnotherLanguage) {
  WriteText(Tmp.File("CZ.lng"),
            "[TLangTestForm]\nCaption=Okno\nButton1.Caption=Storno\n"
            "[Misc]\nCancel=Zrusit\n");
  auto* form = NewForm();
  form->SetCaption("Window");
  auto* button = Named<StdCtrls::TButton>(form, "Button1", form);
  button->SetCaption("Cancel");

  EXPECT_FALSE(Language::LanguageIsOn());
  EXPECT_EQ(Links::GetTxt("Cancel"), "Cancel");

  // The form has to exist already: the switch to CZ.lng translates the forms present at that
  // moment.
  Language::LanguageInit("CZ");
  ASSERT_TRUE(Language::LanguageIsOn());
  EXPECT_EQ(Language::LanguageInstance()->GetLanguageName(), "CZ");
  EXPECT_EQ(form->Caption(), "Okno");
  EXPECT_EQ(button->Caption(), "Storno");
  // The library's single texts come through the translation link.
  EXPECT_EQ(Links::GetTxt("Cancel"), "Zrusit");
  EXPECT_EQ(Language::GetTxt("Cancel"), "Zrusit");

  // Destroying the instance writes the file, so CZ.lng can be checked for registered texts only
  // after this call.
  Language::LanguageDone();
  EXPECT_FALSE(Language::LanguageIsOn());
  EXPECT_FALSE(Links::LanguageIsOn());
  EXPECT_EQ(Links::GetTxt("Cancel"), "Cancel");
  // Check ran in register mode: the texts it met are in the file, translations kept.
  const std::string text = ReadText(Tmp.File("CZ.lng"));
  EXPECT_THAT(text, ::testing::HasSubstr("Button1.Caption=Storno\n"));
  // The button has no hint, so its empty text plus the mark is stored as a lone "@".
  EXPECT_THAT(text, ::testing::HasSubstr("Button1.Hint=@\n"));
  EXPECT_TRUE(SysErrors.empty());
}

// Register mode is off during the table of cases, so looking up "Absent" returns the default and
// adds no entry.
TEST_F(LanguageTest, GetTextReadsTheFileAsTheMarkAndEmptyValuesSay) {
  WriteText(Tmp.File("app.lng"), "[Misc]\nYes=Ano\nNo=No@\nEmpty=\nAt=@\n[Form]\nButton1.Caption=Tlacitko\n");
  TLanguage* lang = TLanguage::Create(nullptr);
  struct {
    const char* Section;
    const char* Name;
    const char* Default;
    const char* Expected;
  } cases[] = {
      {"Misc", "", "Yes", "Ano"},            // translated
      {"misc", "", "yes", "Ano"},            // sections and names ignore case
      {"Misc", "", "No", "No"},              // registered, untranslated: the "@" goes
      {"Misc", "", "Empty", ""},             // an empty value gives an empty text
      {"Misc", "", "At", ""},                // a lone "@" is an empty registered text
      {"Misc", "", "Absent", "Absent"},      // no entry: the default
      {"Form", "Button1.Caption", "Button", "Tlacitko"},
      {"Form", "Button2.Caption", "Button", "Button"},
  };
  // The default is printed on failure to tell which case went wrong.
  for (const auto& c : cases) EXPECT_EQ(lang->GetText(c.Section, c.Name, c.Default), c.Expected) << c.Default;

  lang->SetActive(false);
  lang->SetRegisterMode(true);
  EXPECT_EQ(lang->GetText("Misc", "", "Yes"), "Yes");
  // Inactive, but still registered in register mode.
  EXPECT_EQ(lang->GetText("Misc", "", "Fresh"), "Fresh");
  // Reading through LangFile bypasses GetText, so the raw value still shows the mark that GetText
  // would drop.
  EXPECT_EQ(lang->LangFile()->ReadString("Misc", "Fresh", "none"), "Fresh@");
}

TEST_F(LanguageTest, RegisteredTextIsStoredWithTheMarkAndReadBackWithout) {
  {
    TLanguage* lang = TLanguage::Create(nullptr);
    lang->SetRegisterMode(true);
    // The link reaches GetText through the component's Translate, and in register mode that lookup
    // also writes the entry.
    EXPECT_EQ(Links::GetTxt("Hello"), "Hello");
    lang->RegisterText("", "", "Bye");                 // empty section: Misc
    lang->RegisterText("TSomeForm", "Label1.Caption", "Name");
    lang->RegisterText("TSomeForm", "Label2.Caption", "");
    // Free saves the file; the inner block ends here so that the text read below is what was
    // really written.
    lang->Free();
  }
  const std::string text = ReadText(Tmp.File("app.lng"));
  EXPECT_THAT(text, ::testing::HasSubstr("[Misc]\nHello=Hello@\nBye=Bye@\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("[TSomeForm]\nLabel1.Caption=Name@\nLabel2.Caption=@\n"));

  // A translator edits one entry; registering again never overwrites it, but fills an
  // empty one.
  WriteText(Tmp.File("app.lng"), "[Misc]\nHello=Ahoj\nBye=\n");
  TLanguage* lang = TLanguage::Create(nullptr);
  // Register mode is off on this new instance. RegisterText works regardless, since the mode
  // governs only what lookups register by themselves.
  lang->RegisterText("Misc", "", "Hello");
  lang->RegisterText("Misc", "", "Bye");
  EXPECT_EQ(lang->LangFile()->ReadString("Misc", "Hello", ""), "Ahoj");
  EXPECT_EQ(lang->LangFile()->ReadString("Misc", "Bye", ""), "Bye@");
  EXPECT_EQ(Links::GetTxt("Hello"), "Ahoj");
  EXPECT_EQ(Links::GetTxt("Bye"), "Bye");
}

TEST_F(LanguageTest, TextsTheFileCannotHoldAreReturnedUnchangedAndNotRegistered) {
  // The entry "lead" is a trap: if " lead" or "lead " were looked up and trimmed like an INI name,
  // the answer would be "translated" instead of the text itself.
  WriteText(Tmp.File("app.lng"), "[Misc]\nlead=translated\n");
  TLanguage* lang = TLanguage::Create(nullptr);
  lang->SetRegisterMode(true);
  for (const char* t : {"a=b", "[Section]", ";comment", "#comment", " lead", "lead ", "two\nlines", "cr\rhere"}) {
    EXPECT_FALSE(Language::IsKeyHoldable(t)) << t;
    EXPECT_EQ(Links::GetTxt(t), t);
  }
  // A value that would lose its leading blank or its line break is not registered either.
  EXPECT_EQ(lang->GetText("TSomeForm", "Label1.Caption", " indented"), " indented");
  // Here the keys are fine and the values are the obstacle, so the check on registering must cover
  // both. Not even the section may appear.
  EXPECT_EQ(lang->GetText("TSomeForm", "Label2.Caption", "two\nlines"), "two\nlines");
  std::vector<std::string> keys;
  lang->LangFile()->ReadSection("Misc", keys);
  EXPECT_THAT(keys, ::testing::ElementsAre("lead"));
  EXPECT_FALSE(lang->LangFile()->SectionExists("TSomeForm"));

  // Characters that are refused at the start or end are allowed elsewhere: "Value [ms]" has its
  // bracket inside, so it can be a name.
  for (const char* t : {"Save as...", "50% done", "Value [ms]", "it's"}) {
    EXPECT_TRUE(Language::IsKeyHoldable(t)) << t;
    EXPECT_EQ(Links::GetTxt(t), t);
    EXPECT_EQ(lang->LangFile()->ReadString("Misc", t, ""), std::string(t) + "@");
  }
}

// Each list has an entry for only one of its indexes, which shows that items are translated one by
// one: of the memo's three lines only index 1 changes, to "dva", and the others keep their text
// and place.
TEST_F(LanguageTest, MemoLinesAndItemsAreKeyedByIndexInTheFormsSection) {
  WriteText(Tmp.File("app.lng"),
            "[TLangTestForm]\nMemo1.Lines[1]=dva\nRadioGroup1.Items[0]=prvni\nComboBox1.Items[1]=modra\n"
            "Panel1.Button2.Caption=Vnitrni\n");
  auto* form = NewForm();
  auto* memo = Named<StdCtrls::TMemo>(form, "Memo1", form);
  memo->Lines()->SetText("one\ntwo\nthree\n");
  auto* group = Named<ExtCtrls::TRadioGroup>(form, "RadioGroup1", form);
  group->Items()->Add("first");
  group->Items()->Add("second");
  auto* combo = Named<StdCtrls::TComboBox>(form, "ComboBox1", form);
  combo->Items()->Add("red");
  combo->Items()->Add("blue");
  auto* panel = Named<ExtCtrls::TPanel>(form, "Panel1", form);
  // The panel owns this button, not just holds it, hence the key "Panel1.Button2.Caption". Owned
  // by the form it would be "Button2.Caption" and the entry above would not match.
  auto* inner = Named<StdCtrls::TButton>(panel, "Button2", panel);
  inner->SetCaption("Inner");
  // Left without a name, so its key uses the class instead: "TLabel.Caption".
  auto* unnamed = StdCtrls::TLabel::Create(form);
  unnamed->SetCaption("Anonymous");

  Language::LanguageInit();
  EXPECT_EQ(memo->Lines()->Text(), "one\ndva\nthree\n");
  EXPECT_EQ(group->Items()->Strings(0), "prvni");
  EXPECT_EQ(group->Items()->Strings(1), "second");
  EXPECT_EQ(combo->Items()->Strings(0), "red");
  EXPECT_EQ(combo->Items()->Strings(1), "modra");
  EXPECT_EQ(inner->Caption(), "Vnitrni");

  IniFiles::TMemIniFile* ini = Language::LanguageInstance()->LangFile();
  // Raw values as stored: translated entries have no mark, those registered by Check end in "@",
  // and the radio group, which was given no caption, has the mark alone.
  const std::pair<const char*, const char*> registered[] = {
      {"Memo1.Lines[0]", "one@"},        {"Memo1.Lines[1]", "dva"},           {"Memo1.Lines[2]", "three@"},
      {"RadioGroup1.Items[1]", "second@"}, {"ComboBox1.Items[0]", "red@"},    {"RadioGroup1.Caption", "@"},
      {"Panel1.Button2.Hint", "@"},      {"TLabel.Caption", "Anonymous@"},
  };
  for (const auto& [key, value] : registered)
    EXPECT_EQ(ini->ReadString("TLangTestForm", key, "absent"), value) << key;
  // Only texts: no Name, no Text of an edit-like control.
  EXPECT_EQ(ini->ReadString("TLangTestForm", "Memo1.Name", "absent"), "absent");
  EXPECT_EQ(ini->ReadString("TLangTestForm", "ComboBox1.Text", "absent"), "absent");
}

// An edit's Text is normally what the user typed, so it is translated only when AllTextProps is
// on, even though the file has an entry for it.
TEST_F(LanguageTest, AllTextPropsTranslatesEveryTextProperty) {
  WriteText(Tmp.File("app.lng"), "[TLangTestForm]\nEdit1.Text=preklad\n");
  auto* form = NewForm();
  auto* edit = Named<StdCtrls::TEdit>(form, "Edit1", form);
  edit->SetText("text");
  TLanguage* lang = TLanguage::Create(nullptr);
  // Called directly instead of through CheckForm, which would leave the form alone the second
  // time. The empty path stands for the form itself, so its components' keys begin with their own
  // names.
  lang->CheckComponent("TLangTestForm", "", form);
  EXPECT_EQ(edit->Text(), "text");
  lang->SetAllTextProps(true);
  lang->CheckComponent("TLangTestForm", "", form);
  EXPECT_EQ(edit->Text(), "preklad");
}

// The file has entries for the skipped parts too, so an unchanged caption proves the skipping and
// not a missing translation.
TEST_F(LanguageTest, ComponentNamedWithUnderscoreKeepsItsTextsAndThoseOfWhatItOwns) {
  WriteText(Tmp.File("app.lng"),
            "[TLangTestForm]\n_Panel.Caption=X\n_Panel.Inner.Caption=Y\nButton1.Caption=Z\n");
  auto* form = NewForm();
  auto* panel = Named<ExtCtrls::TPanel>(form, "_Panel", form);
  panel->SetCaption("Keep");
  // The name has no underscore of its own; the button is skipped because its owner is.
  auto* inner = Named<StdCtrls::TButton>(panel, "Inner", panel);
  inner->SetCaption("Inner");
  // Placed on the panel but owned by the form: translated like any other.
  auto* button = Named<StdCtrls::TButton>(form, "Button1", panel);
  button->SetCaption("Button");

  Language::LanguageInit();
  EXPECT_EQ(panel->Caption(), "Keep");
  EXPECT_EQ(inner->Caption(), "Inner");
  EXPECT_EQ(button->Caption(), "Z");
  // Check registered the texts it met, but none of the skipped part.
  IniFiles::TMemIniFile* ini = Language::LanguageInstance()->LangFile();
  EXPECT_EQ(ini->ReadString("TLangTestForm", "Button1.Hint", "absent"), "@");
  EXPECT_EQ(ini->ReadString("TLangTestForm", "_Panel.Hint", "absent"), "absent");
  EXPECT_EQ(ini->ReadString("TLangTestForm", "_Panel.Inner.Hint", "absent"), "absent");
}

TEST_F(LanguageTest, ActivationSkipsPlainAndIgnoredFormClasses) {
  WriteText(Tmp.File("app.lng"),
            "[TForm]\nCaption=plain\n[TPickForm]\nCaption=pick\n[TLangTestForm]\nCaption=translated\n");
  auto* plain = NewForm<Forms::TForm>();
  plain->SetCaption("a");
  auto* pick = NewForm<TPickForm>();
  pick->SetCaption("b");
  auto* mine = NewForm();
  mine->SetCaption("c");

  // Creating the component directly loads the file but runs no Check, so the forms are still
  // untouched when CheckForms is called.
  TLanguage* lang = TLanguage::Create(nullptr);
  lang->CheckForms();
  EXPECT_EQ(plain->Caption(), "a");
  EXPECT_EQ(pick->Caption(), "b");
  EXPECT_EQ(mine->Caption(), "translated");
  // Skipped forms are not recorded as translated.
  EXPECT_THAT(lang->GetCheckedForms(), ::testing::ElementsAre(mine));

  for (const char* cls : {"TVXBrowseForm", "TPickForm", "TCheckListForm"}) EXPECT_TRUE(TLanguage::IsFormClassToIgnore(cls));
  // "TForm" is not in the ignored list, although CheckForms leaves the plain class out as well.
  // The two exclusions are separate, so a caller of this function alone does not get both.
  for (const char* cls : {"TForm", "TLangTestForm", ""}) EXPECT_FALSE(TLanguage::IsFormClassToIgnore(cls));

  // Inactive: nothing is translated.
  auto* late = NewForm();
  // A new form is needed here: the earlier one is already recorded and would stay unchanged
  // whether the component is active or not.
  late->SetCaption("d");
  lang->SetActive(false);
  lang->CheckForms();
  EXPECT_EQ(late->Caption(), "d");
}

TEST_F(LanguageTest, FormIsTranslatedOnceWhenItBecomesActiveAndForgottenWhenFreed) {
  WriteText(Tmp.File("app.lng"), "[TLangTestForm]\nCaption=Okno\n");
  // Runs before the form exists, so Check cannot translate it and the change seen after Show must
  // come from the activation event.
  Language::LanguageInit();
  TLanguage* lang = Language::LanguageInstance();
  auto* form = NewForm();
  form->SetCaption("Window");
  EXPECT_EQ(form->Caption(), "Window");
  form->Show();
  EXPECT_EQ(form->Caption(), "Okno");
  EXPECT_THAT(lang->GetCheckedForms(), ::testing::ElementsAre(form));

  // Translated once: a caption set later stays.
  form->SetCaption("Window");
  Language::LanguageCheckForm(form);
  Language::LanguageCheckForms();
  EXPECT_EQ(form->Caption(), "Window");

  // Freed: the list forgets it, so a new form (perhaps at the same address) is translated.
  FreeForm(form);
  // The entry must go when the form is freed, because forms are recognised by address and a later
  // form could get the same one.
  EXPECT_TRUE(lang->GetCheckedForms().empty());
  auto* next = NewForm();
  next->SetCaption("Window");
  Language::LanguageCheckForm(next);
  EXPECT_EQ(next->Caption(), "Okno");

  // Destroying the component clears the screen's event it set.
  Language::LanguageDone();
  EXPECT_FALSE(Forms::Screen()->OnActiveFormChange.Assigned());
}

// The second translation works although the caption now reads "default" and no longer "Window":
// form texts are looked up by property path, not by their current text.
TEST_F(LanguageTest, SetFileNameSwitchesToAnExistingFileAndTranslatesAgain) {
  WriteText(Tmp.File("app.lng"), "[TLangTestForm]\nCaption=default\n");
  WriteText(Tmp.File("DE.lng"), "[TLangTestForm]\nCaption=Fenster\n");
  auto* form = NewForm();
  form->SetCaption("Window");
  Language::LanguageInit();
  TLanguage* lang = Language::LanguageInstance();
  EXPECT_EQ(lang->FileName(), Tmp.File("app.lng"));
  EXPECT_EQ(lang->GetLanguageName(), "APP");
  EXPECT_EQ(form->Caption(), "default");

  // Directory and extension of the name are not used.
  lang->SetFileName("/elsewhere/DE.txt");
  EXPECT_EQ(lang->FileName(), Tmp.File("DE.lng"));
  EXPECT_EQ(lang->GetLanguageName(), "DE");
  EXPECT_EQ(form->Caption(), "Fenster");
  // The list is emptied on the switch and filled again, so the form stands in it once and not
  // twice.
  EXPECT_THAT(lang->GetCheckedForms(), ::testing::ElementsAre(form));
  // The file left behind was saved: it holds what Check registered.
  EXPECT_THAT(ReadText(Tmp.File("app.lng")), ::testing::HasSubstr("Caption=default\nHint=@\n"));
}

// The words "Language file" in the message are themselves translated, from the language still in
// use, so the current file must stay loaded while the message is made.
TEST_F(LanguageTest, SetFileNameOfAMissingFileShowsTheMessageAndKeepsTheLanguage) {
  WriteText(Tmp.File("app.lng"), "[Misc]\nLanguage file=Soubor jazyka\n");
  TLanguage* lang = TLanguage::Create(nullptr);
  Interaction::TScriptedProvider provider;
  // The answer is prepared before the call, since SetFileName asks its question while it runs. The
  // scope below limits the scripted provider to that one call.
  provider.AnswerMessageBox(Interaction::IDOK);
  {
    Interaction::TProviderScope scope(provider);
    lang->SetFileName("FR");
  }
  ASSERT_EQ(provider.Questions().size(), 1u);
  EXPECT_EQ(provider.Questions()[0].Text,
            "Soubor jazyka " + Tmp.File("FR.lng") + " not found, using current one.");
  EXPECT_EQ(lang->FileName(), Tmp.File("app.lng"));
  EXPECT_EQ(Links::GetTxt("Language file"), "Soubor jazyka");
}

TEST_F(LanguageTest, LoadingFromAFormRunsCheckAndTheDesignerOnlyStoresTheName) {
  WriteText(Tmp.File("app.lng"), "[TLangTestForm]\nCaption=Okno\n");
  auto* form = NewForm();
  form->SetCaption("Window");
  // The form owns the component, so the end of the form's loading reaches the component's Loaded,
  // which runs Check.
  TLanguage* lang = TLanguage::Create(form);
  // Switched off first, so that finding it on after loading shows that Check did it.
  lang->SetActive(false);
  form->BeginLoading();
  form->EndLoading();
  EXPECT_TRUE(lang->Active());
  EXPECT_EQ(form->Caption(), "Okno");
  EXPECT_TRUE(Forms::Screen()->OnActiveFormChange.Assigned());

  // In the designer: no file lookup, no message, no translation.
  lang->SetDesigning(true);
  lang->SetFileName("Missing");
  EXPECT_EQ(lang->FileName(), "Missing");
  form->SetCaption("Window");
  lang->CheckForms();
  EXPECT_EQ(form->Caption(), "Window");
}

TEST_F(LanguageTest, OnlyOneInstanceCanExist) {
  TLanguage* first = TLanguage::Create(nullptr);
  // An owner is given to the second component to see that the failed construction leaves nothing
  // behind in it.
  auto* owner = NewForm();
  try {
    TLanguage::Create(owner);
    FAIL() << "a second instance was made";
  } catch (const System::Exception& e) {
    EXPECT_EQ(e.Message(), "Just one Language component can exist");
  }
  EXPECT_EQ(owner->ComponentCount(), 0);
  // Undoing the second component must not unregister the first, neither as the instance nor as the
  // translator.
  EXPECT_EQ(Language::LanguageInstance(), first);
  EXPECT_EQ(Links::CurrentTranslator(), first);
  // LanguageInit keeps the one there is.
  Language::LanguageInit();
  EXPECT_EQ(Language::LanguageInstance(), first);
}

// The inode tells whether a save took place: a save puts a new file in place of the old one, so an
// unchanged inode means nothing was written.
TEST_F(LanguageTest, FileIsWrittenBackOnlyWhenItChanged) {
  WriteText(Tmp.File("app.lng"), "[Misc]\nYes=Ano\n");
  const ino_t before = InodeOf(Tmp.File("app.lng"));
  TLanguage* lang = TLanguage::Create(nullptr);
  EXPECT_EQ(Links::GetTxt("Yes"), "Ano");
  lang->Free();
  EXPECT_EQ(InodeOf(Tmp.File("app.lng")), before);

  lang = TLanguage::Create(nullptr);
  lang->SetRegisterMode(true);
  Links::GetTxt("No");
  lang->Free();
  EXPECT_NE(InodeOf(Tmp.File("app.lng")), before);  // replaced by rename, not rewritten in place
  EXPECT_EQ(ReadText(Tmp.File("app.lng")), "[Misc]\nYes=Ano\nNo=No@\n");
}

TEST_F(LanguageTest, WriteFailureOnDestructionGoesToSysError) {
  // The directory "missing" does not exist. Loading still works, since an absent file counts as
  // empty, and only the saving fails.
  FileSys::SetModuleFileName(Tmp.File("missing/app"));
  TLanguage* lang = TLanguage::Create(nullptr);
  lang->SetRegisterMode(true);
  // Registering a text changes the file in memory; without a change no writing would be tried and
  // no failure would occur.
  Links::GetTxt("Lost");
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(lang->Free());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(SysErrors.size(), 1u);
  EXPECT_THAT(SysErrors[0], ::testing::HasSubstr(Tmp.File("missing/app.lng")));
  EXPECT_EQ(err, "");  // reported once, through SysError only
  EXPECT_FALSE(Links::LanguageIsOn());

  // An explicit Save raises and keeps the file in memory.
  lang = TLanguage::Create(nullptr);
  lang->RegisterText("Misc", "", "Kept");
  EXPECT_THROW(lang->Save(), System::Exception);
  ASSERT_NE(lang->LangFile(), nullptr);
  EXPECT_EQ(lang->LangFile()->ReadString("Misc", "Kept", ""), "Kept@");
  ::testing::internal::CaptureStderr();
  lang->Free();
  ::testing::internal::GetCapturedStderr();
  // One report for each Free. The explicit Save raised to its caller and added none, and Free then
  // tried again because the file was still in memory and changed.
  EXPECT_EQ(SysErrors.size(), 2u);
}

// Each lookup registers first and asks second. With no name given, the register event receives the
// resolved key "Open", while the lookup event receives the empty name and the default as they were
// passed.
TEST_F(LanguageTest, EventsReplaceTheLookupAndTheWriting) {
  struct TRecorder {
    std::vector<std::string> Calls;
    std::string Get(const std::string& S, const std::string& N, const std::string& D) {
      Calls.push_back("get " + S + "|" + N + "|" + D);
      return "<" + D + ">";
    }
    void Reg(const std::string& S, const std::string& N, const std::string& V) {
      Calls.push_back("reg " + S + "|" + N + "|" + V);
    }
  } rec;
  TLanguage* lang = TLanguage::Create(nullptr);
  lang->OnGetText = System::MakeEvent<&TRecorder::Get>(&rec);
  lang->OnRegisterText = System::MakeEvent<&TRecorder::Reg>(&rec);
  lang->SetRegisterMode(true);
  EXPECT_EQ(Links::GetTxt("Open"), "<Open>");
  EXPECT_EQ(lang->GetText("TF", "Button1.Caption", "OK"), "<OK>");
  EXPECT_THAT(rec.Calls, ::testing::ElementsAre("reg Misc|Open|Open", "get Misc||Open", "reg TF|Button1.Caption|OK",
                                                "get TF|Button1.Caption|OK"));
  // The register event takes the place of the writing, so the file in memory stays empty.
  EXPECT_FALSE(lang->LangFile()->SectionExists("Misc"));
  // The events are published properties.
  EXPECT_NE(TypInfo::GetPropInfo(lang, "OnGetText"), nullptr);
  EXPECT_NE(TypInfo::GetPropInfo(lang, "AlwaysScanSrcFiles"), nullptr);
}

// Only the text after the mark counts: "'before' {#} 'after' 'more'" gives "after". Double quotes,
// with their escapes, are accepted only when asked for, so the same kind of literal yields nothing
// in Pascal mode.
TEST_F(LanguageTest, SourceLinesYieldTheFirstQuotedTextAfterTheMark) {
  TLanguage* lang = TLanguage::Create(nullptr);
  struct {
    const char* Line;
    bool DoubleQuotes;
    const char* Expected;  // null: nothing registered
  } cases[] = {
      {"Caption := {#}'Open file'; Hint := 'x';", false, "Open file"},
      {"'before' {#} 'after' 'more'", false, "after"},
      {"no mark 'text'", false, nullptr},
      {"{#}'unterminated", false, nullptr},
      {"{#}\"double in pas\"", false, nullptr},
      {"GetTxt(/*{#}*/\"Save \\\"all\\\"\")", true, "Save \"all\""},
      {"GetTxt(/*{#}*/'single in cpp')", true, "single in cpp"},
      {"{#}\"\"", true, nullptr},  // empty text: no entry
  };
  for (const auto& c : cases) {
    // Clearing first makes the keys found afterwards come from this one line.
    lang->LangFile()->Clear();
    lang->DoSrcLine(c.Line, c.DoubleQuotes);
    std::vector<std::string> keys;
    lang->LangFile()->ReadSection("Misc", keys);
    if (c.Expected)
      EXPECT_THAT(keys, ::testing::ElementsAre(c.Expected)) << c.Line;
    else
      EXPECT_TRUE(keys.empty()) << c.Line;
  }
}

TEST_F(LanguageTest, SourceFilesAreHarvestedWhenTheFileIsMissingOrAlways) {
  FileSys::ForceDirectories(Tmp.File("src/sub"));
  WriteText(Tmp.File("src/Main.pas"), "Caption := {#}'Open file';\n");
  WriteText(Tmp.File("src/sub/Dlg.cpp"), "ShowMessage(GetTxt(/*{#}*/\"Saved\"));\r\n");
  // The upper-case extension shows that the file patterns ignore case, and the mark is found in a
  // plain comment line too.
  WriteText(Tmp.File("src/sub/Dlg.H"), "// {#}\"Header text\"\n");
  WriteText(Tmp.File("src/notes.txt"), "{#}'not a source'\n");

  TLanguage* lang = TLanguage::Create(nullptr);  // no app.lng yet: harvest
  std::vector<std::string> keys;
  lang->LangFile()->ReadSection("Misc", keys);
  EXPECT_THAT(keys, ::testing::ElementsAre("Open file", "Saved", "Header text"));
  EXPECT_EQ(lang->LangFile()->ReadString("Misc", "Saved", ""), "Saved@");
  // Saving the harvest creates app.lng, and its existence is what keeps the next instance from
  // scanning.
  lang->Free();

  WriteText(Tmp.File("src/More.pas"), "{#}'Later'\n");
  lang = TLanguage::Create(nullptr);  // the file exists now: no harvest
  EXPECT_EQ(lang->LangFile()->ReadString("Misc", "Later", "absent"), "absent");
  // Construction has already loaded the file with the option off, so the option takes effect only
  // with another Load.
  lang->SetAlwaysScanSrcFiles(true);
  lang->Load();
  EXPECT_EQ(lang->LangFile()->ReadString("Misc", "Later", "absent"), "Later@");
}

// The whole byte range is compared, so a replacement outside the table fails the test just as a
// missing one does.
TEST(LanguageStripLetters, ReplacesTheAccentedLettersOfTheTableOnly) {
  // The byte is held as unsigned char so that it compares equal to an index from 128 to 255; a
  // signed char would be negative there.
  const std::pair<unsigned char, char> table[] = {
      {0x8A, 'S'}, {0x8D, 'T'}, {0x8E, 'Z'}, {0x9A, 's'}, {0x9D, 't'}, {0x9E, 'z'}, {0xC1, 'A'}, {0xC8, 'C'},
      {0xC9, 'E'}, {0xCC, 'E'}, {0xCD, 'I'}, {0xCF, 'D'}, {0xD2, 'N'}, {0xD3, 'O'}, {0xD8, 'R'}, {0xD9, 'U'},
      {0xDA, 'U'}, {0xDD, 'Y'}, {0xE1, 'a'}, {0xE8, 'c'}, {0xE9, 'e'}, {0xEC, 'e'}, {0xED, 'i'}, {0xEF, 'd'},
      {0xF2, 'n'}, {0xF3, 'o'}, {0xF8, 'r'}, {0xF9, 'u'}, {0xFA, 'u'}, {0xFD, 'y'},
  };
  char all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  Language::StripLetters(all, 256);
  for (int i = 0; i < 256; ++i) {
    char expected = static_cast<char>(i);
    for (const auto& [byte, plain] : table)
      if (byte == i) expected = plain;
    EXPECT_EQ(all[i], expected) << "byte " << i;
  }

  // Only the first Length bytes.
  char word[] = "\xC8\xE1\xDA";
  // The third byte is in the table as well, so its survival shows that Length is respected.
  Language::StripLetters(word, 2);
  EXPECT_EQ(std::string(word), "Ca\xDA");
  // The literal is split after \xB9 because the following "e" is a hexadecimal digit and would be
  // taken into the escape. That byte is not in the table, so it stays.
  EXPECT_EQ(Language::StripLetters(std::string("P\xF8\xED\xB9" "ern\xEC")), "Pri\xB9" "erne");
}

// Looks the page up by class, so no component has to be created and no language file is touched.
TEST(LanguagePalette, RegistersOnNonVis) {
  Language::Register();
  EXPECT_EQ(Classes::PalettePageOf(TLanguage::StaticClass()), "NonVis");
}

}  // namespace
