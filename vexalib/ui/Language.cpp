/*
 * Translates the text properties of forms, and single texts, from an INI-form ".lng" file beside
 * the executable, and adds entries for texts the file does not have yet. One TLanguage at a time
 * serves the program: it installs itself as the translator of Links, and the free functions reach
 * it through GInstance. Check passes over the application's forms and then hooks the change of
 * active form, which leads to CheckForms; both go through CheckForm and CheckComponent to GetText.
 * New entries stay in memory until Save, which also drops the loaded file, so a Load must follow
 * before texts are translated from it again.
 */
#include "vexalib/ui/Language.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "vexalib/platform/Dialogs.h"
#include "vexalib/platform/ExtCtrls.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TypInfo.h"
#include "vexalib/util/Msgu.h"

namespace vexa::Language {

using Classes::TComponent;
using Forms::TForm;

namespace {

// Set in AfterConstruction and cleared in BeforeDestruction; it does not own the component.
TLanguage* GInstance = nullptr;

// CheckForms passes over forms of these classes; Check and CheckForm do not consult the list.
const char* const IgnoredFormClasses[] = {"TVXBrowseForm", "TPickForm", "TCheckListForm"};

bool IsTextKind(TypInfo::TTypeKind Kind) {
  return Kind == TypInfo::tkString || Kind == TypInfo::tkLString || Kind == TypInfo::tkWString;
}

// Looks for the words anywhere in the name and minds upper and lower case: "EditLabel" passes,
// "Text" does not. CheckComponent skips this test when FAllTextProps is set.
bool IsUsualTextProp(const std::string& Name) {
  for (const char* part : {"Caption", "Hint", "Title", "Label"})
    if (Name.find(part) != std::string::npos) return true;
  return false;
}

// The INI form trims the blanks in front of a value and turns line breaks into blanks, so
// such a value would not read back as it was registered.
bool IsValueHoldable(const std::string& Value) noexcept {
  if (Value.find_first_of("\r\n") != std::string::npos) return false;
  // Without the cast, bytes from 0x80 up could be negative as char and would count as blanks.
  return Value.empty() || static_cast<unsigned char>(Value.front()) > ' ';
}

// Builds keys such as "Panel1.OKBtn.Caption"; a form's own properties have an empty path and are
// just "Caption".
std::string WithPath(const std::string& Path, const std::string& Name) {
  return Path.empty() ? Name : Path + "." + Name;
}

bool EndsWithExt(const std::string& Name, std::string_view Ext) {
  // The length test comes first because the sizes are unsigned and the subtraction must not wrap.
  // A file called just ".h" does not match.
  return Name.size() > Ext.size() && SysUtils::SameText(std::string_view(Name).substr(Name.size() - Ext.size()), Ext);
}

// The text between the quotes at Line[Open] (a C++ literal: escapes decoded); false when
// the closing quote is missing.
bool QuotedText(const std::string& Line, std::size_t Open, bool CEscapes, std::string& Text) {
  const char quote = Line[Open];
  Text.clear();
  for (std::size_t i = Open + 1; i < Line.size(); ++i) {
    const char c = Line[i];
    if (c == quote) return true;
    // Taking the next character here keeps an escaped quote from ending the text: "a\"b" gives
    // a"b. Without CEscapes a backslash is an ordinary character.
    if (CEscapes && c == '\\' && i + 1 < Line.size()) {
      const char e = Line[++i];
      switch (e) {
        case 'n': Text += '\n'; break;
        case 't': Text += '\t'; break;
        case 'r': Text += '\r'; break;
        default: Text += e; break;  // \" \' \\ and the rest: the character itself
      }
      continue;
    }
    Text += c;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TLanguage

TLanguage::TLanguage(TComponent* AOwner) : TComponent(AOwner) {}

TLanguage::~TLanguage() = default;

void TLanguage::AfterConstruction() {
  // Thrown before FIsInstance is set. BeforeDestruction tests that flag, so a rejected second
  // component leaves the first one's translator and file alone.
  if (GInstance) throw SysUtils::Exception("Just one Language component can exist");
  inherited::AfterConstruction();
  GInstance = this;
  FIsInstance = true;
  Links::InstallTranslator(this);
  // An executable "lab.exe" gives "lab.lng" in the same directory; SetFileName can switch to
  // another file later.
  FFileName = FileSys::ChangeFileExt(FileSys::GetModuleFileName(), ".lng");
  Load();
}

void TLanguage::BeforeDestruction() {
  if (FIsInstance) {
    Forms::TScreen* screen = Forms::Screen();
    // The hook is taken back only while it is still this object's; a handler that someone else
    // assigned since then stays.
    if (screen->OnActiveFormChange == System::MakeEvent<&TLanguage::ScreenActiveFormChange>(this))
      screen->OnActiveFormChange = nullptr;
    // The translator and GInstance go before the save, so an error message shown from here on is
    // not translated through an object that is being destroyed.
    Links::RemoveTranslator(this);
    GInstance = nullptr;
    FIsInstance = false;
    ForgetCheckedForms();
    // No exception may leave the destruction, so a failed save is only reported.
    try {
      Save();
    } catch (const std::exception& e) {
      Msgu::SysError("Language file " + FFileName + " not saved: " + e.what());
    } catch (...) {
      Msgu::SysError("Language file " + FFileName + " not saved");
    }
    // Save drops FIni once the file is written, so a file still held here means that writing
    // failed.
    if (FIni) {
      // The save failed: take the file back as it is on disk, so the in-memory file does
      // not try once more when it goes.
      try {
        FIni->Rename(FFileName, true);
      } catch (...) {
      }
      FIni.reset();
    }
  }
  inherited::BeforeDestruction();
}

void TLanguage::Loaded() {
  inherited::Loaded();
  Check();
}

void TLanguage::Notification(TComponent* AComponent, Classes::TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Only the address is compared, since the component is already being destroyed.
  if (Operation == Classes::opRemove && AComponent)
    FCheckedForms.erase(std::remove(FCheckedForms.begin(), FCheckedForms.end(), AComponent), FCheckedForms.end());
}

void TLanguage::ForgetCheckedForms() {
  // The notifications are withdrawn together with the entries. SetFileName relies on the empty
  // list to have the forms translated again.
  for (TForm* form : FCheckedForms) RemoveFreeNotification(form);
  FCheckedForms.clear();
}

void TLanguage::Load() {
  // Changes not yet written go to the file before it is read again.
  if (FIni) Save();
  const bool exists = FileSys::FileExists(FFileName);
  FIni.reset(IniFiles::TMemIniFile::Create(FFileName));
  // A new file is filled with the marked texts of the sources. Scanning an existing one keeps its
  // translations, because RegisterText leaves entries that have text alone.
  if (!exists || FAlwaysScanSrcFiles) ScanSourceFiles();
}

void TLanguage::Save() {
  if (!FIni) return;
  // If this throws, FIni is kept along with its changes. After a successful save GetText returns
  // its defaults and RegisterText writes nothing to the file until the next Load.
  FIni->UpdateFile();
  FIni.reset();
}

std::string TLanguage::Translate(const std::string& Text) { return GetText("Misc", "", Text); }

std::string TLanguage::GetText(const std::string& Section, const std::string& Name, const std::string& Default) {
  // Without a name the text is its own key, which is how single texts in "Misc" are stored.
  const std::string& key = Name.empty() ? Default : Name;
  // Registering comes before the test of FActive, so texts can be collected while translation is
  // off.
  if (FRegisterMode) RegisterText(Section, key, Default);
  if (!FActive) return Default;
  // A handler replaces the file entirely: neither the key check nor the removal of the mark below
  // applies to its result.
  if (OnGetText) return OnGetText(Section, Name, Default);
  // A key the file cannot hold has no entry: the text stays as it is.
  if (!FIni || !IsKeyHoldable(key)) return Default;
  std::string value = FIni->ReadString(Section, key, Default);
  // An entry nobody has translated yet is the text plus UntranslatedMark; taking the mark off
  // gives the plain text to show.
  if (!value.empty() && value.back() == UntranslatedMark) value.pop_back();
  return value;
}

void TLanguage::RegisterText(const std::string& Section, const std::string& Name, const std::string& Value) {
  // The handler gets the arguments as they came, before an empty section becomes "Misc" and before
  // the checks on key and value.
  if (OnRegisterText) {
    OnRegisterText(Section, Name, Value);
    return;
  }
  const std::string section = Section.empty() ? std::string("Misc") : Section;
  const std::string& key = Name.empty() ? Value : Name;
  if (key.empty() || !FIni) return;
  // An entry the INI form would corrupt or not read back is not written.
  if (!IsKeyHoldable(key) || !IsValueHoldable(Value)) return;
  // The marker as default tells a missing entry from an empty one. A missing entry is written and
  // an empty one is filled if there is text for it, while one that already has text stays as the
  // translator left it.
  const std::string current = FIni->ReadString(section, key, AbsentMarker);
  if (current == AbsentMarker || (current.empty() && !Value.empty()))
    FIni->WriteString(section, key, Value + UntranslatedMark);
}

void TLanguage::Check() {
  if (IsDesigning()) return;
  // Register mode is on just for this pass and gets its old value back even if a form throws;
  // FActive stays on.
  const bool oldRegister = FRegisterMode;
  FRegisterMode = true;
  FActive = true;
  try {
    Forms::TScreen* screen = Forms::Screen();
    // The application's forms: those no component owns. A copy: translating may make or
    // free forms.
    std::vector<TForm*> forms;
    for (int i = 0; i < screen->FormCount(); ++i)
      if (!screen->Forms(i)->Owner()) forms.push_back(screen->Forms(i));
    for (TForm* form : forms) {
      // An earlier form's translation may have freed this one, so its address is looked up among
      // the live forms before it is used.
      bool stillThere = false;
      for (int i = 0; i < screen->FormCount() && !stillThere; ++i) stillThere = screen->Forms(i) == form;
      if (stillThere) CheckForm(form);
    }
  } catch (...) {
    FRegisterMode = oldRegister;
    throw;
  }
  FRegisterMode = oldRegister;
  // Hooked after the pass, so on the first call a change of active form during it does not start
  // CheckForms. A handler set by someone else is replaced.
  Forms::Screen()->OnActiveFormChange = System::MakeEvent<&TLanguage::ScreenActiveFormChange>(this);
}

void TLanguage::ScreenActiveFormChange(System::TObject*) { CheckForms(); }

void TLanguage::CheckForms() {
  if (!FActive || IsDesigning()) return;
  // Unlike Check, this takes owned forms too and leaves register mode as it is, so new texts are
  // added only if that mode is already on.
  Forms::TScreen* screen = Forms::Screen();
  std::vector<TForm*> forms;
  for (int i = 0; i < screen->FormCount(); ++i) forms.push_back(screen->Forms(i));
  for (TForm* form : forms) {
    const std::string cls = form->ClassName();
    if (cls == "TForm" || IsFormClassToIgnore(cls)) continue;
    bool stillThere = false;
    for (int i = 0; i < screen->FormCount() && !stillThere; ++i) stillThere = screen->Forms(i) == form;
    if (stillThere) CheckForm(form);
  }
  // Forms no longer on the screen leave the list.
  for (std::size_t i = FCheckedForms.size(); i > 0; --i) {
    // Running i down from the size to 1 keeps the unsigned counter from wrapping and lets an entry
    // be erased without moving those still to be visited.
    TForm* form = FCheckedForms[i - 1];
    bool onScreen = false;
    for (int j = 0; j < screen->FormCount() && !onScreen; ++j) onScreen = screen->Forms(j) == form;
    if (!onScreen) {
      RemoveFreeNotification(form);
      FCheckedForms.erase(FCheckedForms.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
  }
}

void TLanguage::CheckForm(TForm* Form) {
  if (!Form) return;
  // A form is translated once while it is in the list, so repeated activations cost only this
  // search.
  if (std::find(FCheckedForms.begin(), FCheckedForms.end(), Form) != FCheckedForms.end()) return;
  // The class name is the section, so all instances of a form class share their entries. The form
  // joins the list only afterwards: if this throws, it is tried again later.
  CheckComponent(Form->ClassName(), "", Form);
  FCheckedForms.push_back(Form);
  // The list must forget the form when it is freed: another form made at the same
  // address would otherwise count as translated.
  FreeNotification(Form);
}

void TLanguage::TranslateStrings(const std::string& Section, const std::string& Key, Classes::TStrings* Strings) {
  if (!Strings) return;
  for (int i = 0; i < Strings->Count(); ++i) {
    const std::string current = Strings->Strings(i);
    // Each line has its own key, such as "Memo1.Lines[0]" for the first one.
    const std::string text = GetText(Section, Key + "[" + std::to_string(i) + "]", current);
    if (text != current) Strings->SetStrings(i, text);
  }
}

void TLanguage::CheckComponent(const std::string& Section, const std::string& Path, TComponent* AComponent) {
  if (!AComponent) return;
  // A leading underscore in the name keeps a component, and everything it owns, out of
  // translation.
  if (!AComponent->Name().empty() && AComponent->Name()[0] == '_') return;

  for (TypInfo::PPropInfo prop : TypInfo::GetPropList(AComponent)) {
    const std::string& name = prop->Name;
    if (name == "Name" || (!name.empty() && name[0] == '_')) continue;
    if (!IsTextKind(prop->Kind()) || !prop->GetStr) continue;
    if (!FAllTextProps && !IsUsualTextProp(name)) continue;
    const std::string current = TypInfo::GetStrProp(AComponent, prop);
    const std::string text = GetText(Section, WithPath(Path, name), current);
    // A property that cannot be written still went through GetText, so it can be registered even
    // though its text stays.
    if (text != current && prop->SetStr) TypInfo::SetStrProp(AComponent, prop, text);
  }

  if (auto* memo = dynamic_cast<StdCtrls::TCustomMemo*>(AComponent))
    TranslateStrings(Section, Path + ".Lines", memo->Lines());
  else if (auto* group = dynamic_cast<ExtCtrls::TCustomRadioGroup*>(AComponent))
    TranslateStrings(Section, Path + ".Items", group->Items());
  else if (auto* combo = dynamic_cast<StdCtrls::TCustomComboBox*>(AComponent))
    TranslateStrings(Section, Path + ".Items", combo->Items());

  for (int i = 0; i < AComponent->ComponentCount(); ++i) {
    TComponent* child = AComponent->Components(i);
    // The walk follows ownership, not which control contains which. Unnamed children go by class
    // name, so two unnamed TLabel components of one owner share the key "TLabel.Caption".
    const std::string childName = child->Name().empty() ? child->ClassName() : child->Name();
    CheckComponent(Section, WithPath(Path, childName), child);
  }
}

void TLanguage::SetFileName(const std::string& Name) {
  if (IsDesigning()) {
    FFileName = Name;
    return;
  }
  const std::string dir = FileSys::ExtractFilePath(FileSys::GetModuleFileName());
  // Only the bare name counts: "other/german.txt" becomes "german.lng" in the executable's
  // directory.
  const std::string f = FileSys::ChangeFileExt(dir + FileSys::ExtractFileName(Name), ".lng");
  if (!FileSys::FileExists(f)) {
    Dialogs::ShowMessage(Links::GetTxt("Language file") + " " + f + " " + Links::GetTxt("not found, using current one."));
    return;
  }
  if (SysUtils::SameText(f, FFileName)) return;
  // The old file is written before the name changes. The list of translated forms is emptied
  // before Check, which would otherwise skip the forms it holds.
  Save();
  FFileName = f;
  ForgetCheckedForms();
  Load();
  Check();
}

std::string TLanguage::GetLanguageName() const {
  // "german.lng" gives "GERMAN".
  return SysUtils::UpperCase(FileSys::ChangeFileExt(FileSys::ExtractFileName(FFileName), ""));
}

bool TLanguage::IsFormClassToIgnore(const std::string& ClassName) {
  for (const char* cls : IgnoredFormClasses)
    if (SysUtils::SameText(ClassName, cls)) return true;
  return false;
}

// ---- Harvesting marked texts

void TLanguage::DoSrcLine(const std::string& Line, bool DoubleQuotes) {
  // Takes the first mark on the line and the first quoted text after it: {#}'Ready' registers
  // "Ready" in "Misc". A text that does not close on the same line is passed over.
  const std::size_t mark = Line.find("{#}");
  if (mark == std::string::npos) return;
  const std::size_t open = Line.find_first_of(DoubleQuotes ? "'\"" : "'", mark + 3);
  if (open == std::string::npos) return;
  std::string text;
  if (!QuotedText(Line, open, DoubleQuotes && Line[open] == '"', text)) return;
  RegisterText("Misc", "", text);
}

void TLanguage::ScanFile(const std::string& FileName, bool DoubleQuotes) {
  std::ifstream in(FileSys::ToOsPath(FileName), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary, so the CR of a CR LF line end has to be removed here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    DoSrcLine(line, DoubleQuotes);
  }
}

void TLanguage::ScanDirectory(const std::string& Dir) {
  // Subdirectories are gathered first and entered after the search is closed, so the recursion
  // does not hold a search open at each level. Dir must end with a delimiter, because names are
  // appended to it directly.
  std::vector<std::string> subdirs;
  FileSys::TSearchRec rec;
  if (FileSys::FindFirst(Dir + "*", FileSys::faAnyFile, rec) == 0) {
    do {
      if (rec.Name == "." || rec.Name == "..") continue;
      // Entries leading back up the tree come with faSysFile: never followed.
      if (rec.Attr & FileSys::faSysFile) continue;
      if (rec.Attr & FileSys::faDirectory) {
        subdirs.push_back(Dir + rec.Name + "/");
      } else if (EndsWithExt(rec.Name, ".pas")) {
        ScanFile(Dir + rec.Name, false);
      } else if (EndsWithExt(rec.Name, ".cpp") || EndsWithExt(rec.Name, ".h")) {
        ScanFile(Dir + rec.Name, true);
      }
    } while (FileSys::FindNext(rec) == 0);
    FileSys::FindClose(rec);
  }
  for (const std::string& sub : subdirs) ScanDirectory(sub);
}

void TLanguage::ScanSourceFiles() {
  const std::string dir = FileSys::ExtractFilePath(FileSys::GetModuleFileName());
  if (dir.empty()) return;
  ScanDirectory(FileSys::IncludeTrailingPathDelimiter(dir));
}

// ---------------------------------------------------------------------------------------
// Free functions

std::string GetTxt(const std::string& Text) { return GInstance ? GInstance->GetText("Misc", "", Text) : Text; }

bool LanguageIsOn() { return GInstance != nullptr; }

TLanguage* LanguageInstance() noexcept { return GInstance; }

void LanguageInit(const std::string& FileName) {
  // The new component has no owner and sets GInstance while it is being made; LanguageDone frees
  // it.
  if (!GInstance) TLanguage::Create(nullptr);
  if (!FileName.empty())
    GInstance->SetFileName(FileName);
  else
    GInstance->Check();
}

void LanguageDone() {
  // Destroying the component saves the file and clears GInstance, so a second call does nothing.
  if (GInstance) GInstance->Free();
}

void LanguageCheckForm(TForm* Form) {
  if (GInstance) GInstance->CheckForm(Form);
}

void LanguageCheckForms() {
  if (GInstance) GInstance->CheckForms();
}

namespace {

struct TStripTable {
  unsigned char Map[256];
  constexpr TStripTable() : Map() {
    // Every byte first maps to itself, and then the listed ones are replaced: 0xC8 becomes 'C',
    // while 'C' stays 'C'. The counter is an int because an unsigned char would never reach 256.
    for (int i = 0; i < 256; ++i) Map[i] = static_cast<unsigned char>(i);
    const struct {
      unsigned char Byte;
      char Plain;
    } pairs[] = {
        {0x8A, 'S'}, {0x8D, 'T'}, {0x8E, 'Z'}, {0x9A, 's'}, {0x9D, 't'}, {0x9E, 'z'}, {0xC1, 'A'}, {0xC8, 'C'},
        {0xC9, 'E'}, {0xCC, 'E'}, {0xCD, 'I'}, {0xCF, 'D'}, {0xD2, 'N'}, {0xD3, 'O'}, {0xD8, 'R'}, {0xD9, 'U'},
        {0xDA, 'U'}, {0xDD, 'Y'}, {0xE1, 'a'}, {0xE8, 'c'}, {0xE9, 'e'}, {0xEC, 'e'}, {0xED, 'i'}, {0xEF, 'd'},
        {0xF2, 'n'}, {0xF3, 'o'}, {0xF8, 'r'}, {0xF9, 'u'}, {0xFA, 'u'}, {0xFD, 'y'},
    };
    for (const auto& p : pairs) Map[p.Byte] = static_cast<unsigned char>(p.Plain);
  }
};

constexpr TStripTable StripTable;

}  // namespace

void StripLetters(char* Buffer, uint16_t Length) {
  // Works in place, byte by byte, and needs no closing zero. The text must use one byte per
  // character: in UTF-8 a continuation byte such as 0x9A would turn into 's'.
  if (!Buffer) return;
  for (uint16_t i = 0; i < Length; ++i)
    Buffer[i] = static_cast<char>(StripTable.Map[static_cast<unsigned char>(Buffer[i])]);
}

std::string StripLetters(std::string Text) {
  for (char& c : Text) c = static_cast<char>(StripTable.Map[static_cast<unsigned char>(c)]);
  return Text;
}

bool IsKeyHoldable(const std::string& Text) noexcept {
  // An empty key passes here; RegisterText turns it away itself.
  if (Text.empty()) return true;
  if (Text.find('=') != std::string::npos || Text.find_first_of("\r\n") != std::string::npos) return false;
  const char first = Text.front();
  // At the start of a line these characters would make it read as a section header or a comment
  // instead of an entry.
  if (first == '[' || first == ';' || first == '#') return false;
  // Blanks at either end would be trimmed on reading, so the key would not be found again: "Lamp
  // on" passes, "Lamp " does not.
  return static_cast<unsigned char>(first) > ' ' && static_cast<unsigned char>(Text.back()) > ' ';
}

void Register() { Classes::RegisterComponents("NonVis", {TLanguage::StaticClass()}); }

}  // namespace vexa::Language
