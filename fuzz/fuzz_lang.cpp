// libFuzzer target: the input as the default language file of the application, loaded by
// a TLanguage that translates a small form and single texts.
//
// Beyond surviving the input: the form's texts and GetTxt give what the file holds (the
// "@" mark dropped; a missing or empty entry, or one holding the marker that tells an
// absent entry, registered, in register mode, as the text itself), register mode writes "text@" only where no translation is, saving keeps every
// translation of the file, and a second load of the saved file translates the same and
// saves the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/IniFiles.h"
#include "vexalib/platform/StdCtrls.h"
#include "vexalib/platform/System.h"
#include "vexalib/ui/Language.h"
#include "vexalib/util/Msgu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size);

namespace vexa::Fuzz {

class TFuzzLangForm : public Forms::TForm {
  VX_CLASS(TFuzzLangForm, Forms::TForm);

 protected:
  explicit TFuzzLangForm(Classes::TComponent* AOwner) : TForm(AOwner) {}
};

}  // namespace vexa::Fuzz

namespace {

using namespace vexa;
using Fuzz::Fail;
using IniFiles::TMemIniFile;
using Language::IsKeyHoldable;

const char* const Absent = "\x01" "absent";

std::string Unmarked(std::string V) {
  if (!V.empty() && V.back() == Language::UntranslatedMark) V.pop_back();
  return V;
}

// The form, its components and their untranslated texts.
struct TForm {
  Fuzz::TFuzzLangForm* Form = nullptr;
  StdCtrls::TButton* Button = nullptr;
  StdCtrls::TMemo* Memo = nullptr;
  StdCtrls::TLabel* Skipped = nullptr;

  TForm() {
    Form = Fuzz::TFuzzLangForm::Create(nullptr);
    Button = StdCtrls::TButton::Create(Form);
    Button->SetName("Button1");
    Button->SetParent(Form);
    Memo = StdCtrls::TMemo::Create(Form);
    Memo->SetName("Memo1");
    Memo->SetParent(Form);
    Skipped = StdCtrls::TLabel::Create(Form);
    Skipped->SetName("_Skipped");
    Skipped->SetParent(Form);
  }
  void Reset() {
    Form->SetCaption("Main");
    Button->SetCaption("OK");
    Button->SetHint("Press");
    Memo->Lines()->Clear();
    Memo->Lines()->Add("one");
    Memo->Lines()->Add("two");
    Skipped->SetCaption("skip");
  }
  // Key in the form's section, untranslated text, text now.
  struct TText {
    const char* Key;
    const char* Default;
    std::string Now;
  };
  std::vector<TText> Texts() const {
    return {{"Caption", "Main", Form->Caption()},
            {"Button1.Caption", "OK", Button->Caption()},
            {"Button1.Hint", "Press", Button->Hint()},
            {"Memo1.Lines[0]", "one", Memo->Lines()->Strings(0)},
            {"Memo1.Lines[1]", "two", Memo->Lines()->Strings(1)},
            {"_Skipped.Caption", "skip", Skipped->Caption()}};
  }
};

std::string Show(const std::vector<TForm::TText>& T) {
  std::string out;
  for (const auto& t : T) out += std::string(t.Key) + "=" + Fuzz::Printable(t.Now) + "; ";
  return out;
}

// Loads the language file, checks the form's texts and single texts, saves.
std::vector<TForm::TText> Round(TForm& F, const std::string& File, bool Register) {
  System::TOwned<TMemIniFile> model(TMemIniFile::Create(File));
  F.Reset();
  Language::LanguageInit();
  Language::TLanguage* lang = Language::LanguageInstance();
  if (!lang || !lang->LangFile()) Fail("LanguageInit", "no instance or no file");

  // The form was translated in register mode.
  const std::string section = F.Form->ClassName();
  for (const auto& t : F.Texts()) {
    std::string expected = t.Default;
    if (t.Key[0] != '_') {
      // An entry holding the marker RegisterText reads with counts as absent.
      const std::string v = model->ReadString(section, t.Key, Language::AbsentMarker);
      if (v != Language::AbsentMarker && !v.empty()) expected = Unmarked(v);
    }
    if (t.Now != expected)
      Fail("a form text is not the file's translation", std::string(t.Key) + ": " + Fuzz::Printable(t.Now) +
                                                              " <> " + Fuzz::Printable(expected));
  }

  // Single texts, not in register mode.
  std::vector<std::string> keys;
  model->ReadSection("Misc", keys);
  for (const std::string& k : keys) {
    const std::string expected = IsKeyHoldable(k) ? Unmarked(model->ReadString("Misc", k, "")) : k;
    const std::string got = Language::GetTxt(k);
    if (got != expected)
      Fail("GetTxt is not the file's translation", Fuzz::Printable(k) + ": " + Fuzz::Printable(got) + " <> " +
                                                       Fuzz::Printable(expected));
  }

  // Register mode: the values of the file as texts, and one text of our own.
  if (Register) {
    std::vector<std::string> texts{"Fuzz text"}, sections, values;
    model->ReadSections(sections);
    for (const std::string& s : sections) {
      model->ReadSectionValues(s, values);
      for (const std::string& pair : values)
        if (texts.size() < 12) texts.push_back(pair.substr(pair.find('=') + 1));
    }
    lang->SetRegisterMode(true);
    for (const std::string& t : texts) {
      const std::string before = lang->LangFile()->ReadString("Misc", t, Language::AbsentMarker);
      const bool fresh = before == Language::AbsentMarker || (before.empty() && !t.empty());
      const std::string expected = !IsKeyHoldable(t) ? t : fresh ? t : Unmarked(before);
      const std::string got = Language::GetTxt(t);
      if (got != expected)
        Fail("GetTxt in register mode", Fuzz::Printable(t) + ": " + Fuzz::Printable(got) + " <> " +
                                            Fuzz::Printable(expected));
      if (!IsKeyHoldable(t) || t.empty()) continue;
      const std::string after = lang->LangFile()->ReadString("Misc", t, Absent);
      const std::string want = fresh ? t + Language::UntranslatedMark : before;
      if (after != want)
        Fail("register mode wrote the entry otherwise", Fuzz::Printable(t) + ": " + Fuzz::Printable(after) +
                                                            " <> " + Fuzz::Printable(want));
    }
    lang->SetRegisterMode(false);
  }
  std::vector<TForm::TText> result = F.Texts();
  Language::LanguageDone();

  // Saving kept every translation the file held.
  System::TOwned<TMemIniFile> saved(TMemIniFile::Create(File));
  std::vector<std::string> sections, values;
  model->ReadSections(sections);
  for (const std::string& s : sections) {
    model->ReadSectionValues(s, values);
    for (const std::string& pair : values) {
      const std::string k = pair.substr(0, pair.find('=')), v = pair.substr(pair.find('=') + 1);
      if (v.empty() || v == Language::AbsentMarker) continue;
      const std::string now = saved->ReadString(s, k, Absent);
      if (now != v)
        Fail("saving lost a translation", "[" + Fuzz::Printable(s) + "] " + Fuzz::Printable(k) + ": " +
                                              Fuzz::Printable(v) + " became " + Fuzz::Printable(now));
    }
  }
  return result;
}

void FuzzLang(const std::string& Input) {
  static TForm* Form = [] {
    FileSys::SetModuleFileName(Fuzz::ScratchDir() + "/app");
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([](const std::string& T) {
                       Fail("the language component reported", T);
                     }));
    return new TForm();
  }();

  Fuzz::ClearScratchDir();
  const std::string file = Fuzz::ScratchDir() + "/app.lng";
  Fuzz::WriteBytes(file, Input);
  const std::vector<TForm::TText> first = Round(*Form, file, true);
  const std::string saved = Fuzz::ReadBytes(file);
  const std::vector<TForm::TText> second = Round(*Form, file, false);
  for (std::size_t i = 0; i < first.size(); ++i)
    if (first[i].Now != second[i].Now) Fail("the saved file translates otherwise", Show(first) + " <> " + Show(second));
  const std::string again = Fuzz::ReadBytes(file);
  if (again != saved)
    Fail("a second load saves other bytes", Fuzz::Printable(saved) + " <> " + Fuzz::Printable(again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  Fuzz::RunInput("the language component raised", Data, Size, FuzzLang);
  return 0;
}
