// Language: the translation of the user-visible texts of the library and of the
// application's forms through one TLanguage component.
//
// TLanguage keeps a language file (an INI-style file, one per language, read with the
// platform's INI semantics) in memory. Section "Misc" holds single texts: the name is the
// untranslated text, the value its translation. Every form class has a section of its own
// named by the class name, whose names are property paths: "Caption" for the form's own
// property, "Panel1.Button1.Caption" for a property of a component (owner path, ".",
// name; a component without a name is named by its class), "Memo1.Lines[0]" for memo
// lines, "RadioGroup1.Items[0]" / "ComboBox1.Items[0]" for items, indexes from 0. A value
// ending in "@" is a text registered automatically and not yet translated; the "@" is
// dropped when the value is read.
//
// At most one TLanguage exists in a process; while it exists it is the translator of the
// translation link (Links::GetTxt). The file is written back, atomically and only when
// its text changed, when the language is switched and when the component goes away.
// Forms are translated once each (the component forgets a form that is freed);
// switching the language translates them again. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/IniFiles.h"
#include "vexalib/platform/System.h"
#include "vexalib/util/Links.h"

namespace vexa::Language {

// Replaces the lookup in the language file: (section, text name, default value) -> text.
using TGetTextEvent =
    System::TEvent<std::string(const std::string& Section, const std::string& Name, const std::string& Default)>;
// Replaces the writing into the language file: (section, text name, text value).
using TRegisterTextEvent =
    System::TEvent<void(const std::string& Section, const std::string& Name, const std::string& Value)>;

// The value a registered, untranslated text gets in the file: the text and this mark.
inline constexpr char UntranslatedMark = '@';
// The marker default RegisterText reads an entry with, to tell an absent entry.
inline constexpr const char* AbsentMarker = "#@#x$%$$x.";

class TLanguage : public Classes::TComponent, public Links::TTranslator {
  VX_CLASS(TLanguage, Classes::TComponent);

 public:
  ~TLanguage() override;
  // Raises "Just one Language component can exist" when an instance exists already;
  // otherwise becomes the instance, takes the default language file and loads it.
  void AfterConstruction() override;
  // Clears the screen's active-form event when it is this component's, stops being the
  // instance, saves the file (a failure goes to Msgu::SysError).
  void BeforeDestruction() override;

  // Reads the language file into memory (an absent file gives an empty one); harvests the
  // source files when the file does not exist or AlwaysScanSrcFiles is on.
  void Load();
  // Writes the in-memory file back to FileName (when it changed) and releases it. Raises
  // when writing fails; the file then stays in memory.
  void Save();

  // The translation of a text: key = Name, or Default when Name is empty.
  std::string GetText(const std::string& Section, const std::string& Name, const std::string& Default);
  // Writes Value + "@" under the key (Name, or Value when Name is empty) of Section
  // ("Misc" when empty) unless a translation is there already.
  void RegisterText(const std::string& Section, const std::string& Name, const std::string& Value);

  // Translates every form the application owns (forms no component owns), in register
  // mode, switches Active on and translates each form when it becomes active.
  void Check();
  // Translates a form once; a form already translated is left alone.
  void CheckForm(Forms::TForm* Form);
  // Translates the screen's forms (not the plain class "TForm" nor the ignored classes)
  // and forgets the forms that are no longer on the screen.
  void CheckForms();
  // Translates the text properties, memo lines and list items of AComponent and,
  // recursively, of the components it owns; a component named "_..." is skipped with
  // everything it owns.
  void CheckComponent(const std::string& Section, const std::string& Path, Classes::TComponent* AComponent);

  // Harvests marked texts below the executable's directory into section "Misc": "{#}"
  // followed by a text in single quotes in "*.pas" files, or by a text in single or
  // double quotes in "*.cpp" and "*.h" files.
  void ScanSourceFiles();
  // Registers the text of one source line: the first quoted text after "{#}" (single
  // quotes; DoubleQuotes also accepts a C++ string literal with its escapes).
  void DoSrcLine(const std::string& Line, bool DoubleQuotes = false);

  const std::string& FileName() const noexcept { return FFileName; }
  // Switches the language: the file of that name with extension ".lng" in the
  // executable's directory. A missing file leaves the language and shows a message.
  void SetFileName(const std::string& Name);
  // The file name without directory and extension, in upper case.
  std::string GetLanguageName() const;
  void SetLanguageName(const std::string& Name) { SetFileName(Name); }

  // The form classes that are never translated on activation.
  static bool IsFormClassToIgnore(const std::string& ClassName);
  // The forms translated so far, in the order they were translated.
  const std::vector<Forms::TForm*>& GetCheckedForms() const noexcept { return FCheckedForms; }
  // The in-memory language file (null between Save and Load).
  IniFiles::TMemIniFile* LangFile() const noexcept { return FIni.get(); }

  bool Active() const noexcept { return FActive; }
  void SetActive(bool Value) noexcept { FActive = Value; }
  bool RegisterMode() const noexcept { return FRegisterMode; }
  void SetRegisterMode(bool Value) noexcept { FRegisterMode = Value; }
  bool AllTextProps() const noexcept { return FAllTextProps; }
  void SetAllTextProps(bool Value) noexcept { FAllTextProps = Value; }
  bool AlwaysScanSrcFiles() const noexcept { return FAlwaysScanSrcFiles; }
  void SetAlwaysScanSrcFiles(bool Value) noexcept { FAlwaysScanSrcFiles = Value; }

  TGetTextEvent OnGetText;
  TRegisterTextEvent OnRegisterText;

  // The translation link's question: GetText("Misc", "", Text).
  std::string Translate(const std::string& Text) override;

  static void DeclareProps(TypInfo::TPropDecl<TLanguage>& p) {
    p.Prop<&TLanguage::FActive>("Active");
    p.Prop<&TLanguage::FRegisterMode>("RegisterMode");
    p.Prop<&TLanguage::OnGetText>("OnGetText");
    p.Prop<&TLanguage::OnRegisterText>("OnRegisterText");
    p.Prop<&TLanguage::FileName, &TLanguage::SetFileName>("FileName");
    p.Prop<&TLanguage::FAllTextProps>("AllTextProps");
    p.Prop<&TLanguage::FAlwaysScanSrcFiles>("AlwaysScanSrcFiles");
  }

 protected:
  explicit TLanguage(Classes::TComponent* AOwner);
  // After loading from a form: Check.
  void Loaded() override;
  // Forgets a translated form that is freed.
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  void ScreenActiveFormChange(System::TObject* Sender);
  void ForgetCheckedForms();
  void ScanDirectory(const std::string& Dir);
  void ScanFile(const std::string& FileName, bool DoubleQuotes);
  void TranslateStrings(const std::string& Section, const std::string& Key, Classes::TStrings* Strings);

  System::TOwned<IniFiles::TMemIniFile> FIni;
  std::vector<Forms::TForm*> FCheckedForms;
  std::string FFileName;
  bool FActive = true;
  bool FRegisterMode = false;
  bool FAllTextProps = false;
  bool FAlwaysScanSrcFiles = false;
  bool FIsInstance = false;
};

// ---- Free functions

// The translation of a single text: GetText("Misc", "", Text) of the instance; Text
// unchanged when there is none.
std::string GetTxt(const std::string& Text);
// True when an instance exists.
bool LanguageIsOn();
// The instance, or null.
TLanguage* LanguageInstance() noexcept;
// Creates the instance (owned by nothing; LanguageDone frees it) when there is none;
// then SetFileName(FileName) when a name is given, else Check.
void LanguageInit(const std::string& FileName = "");
// Destroys the instance.
void LanguageDone();
// Forward to the instance when there is one.
void LanguageCheckForm(Forms::TForm* Form);
void LanguageCheckForms();

// Replaces, in place, the accented letters of code page Windows-1250 in the first Length
// bytes of Buffer by their unaccented letters (Š -> S, á -> a ...); other bytes stay.
void StripLetters(char* Buffer, uint16_t Length);
// The same over a whole text.
std::string StripLetters(std::string Text);

// Whether the language file can hold Text as the name of an entry and read it back the
// same: no "=", no line break, no blank or control character at either end, and no "[",
// ";" or "#" at the start.
bool IsKeyHoldable(const std::string& Text) noexcept;

// Registers TLanguage on the palette page "NonVis".
void Register();

}  // namespace vexa::Language
