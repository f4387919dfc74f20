// libFuzzer target: the input as an INI file, read by the platform's TIniFile and
// TMemIniFile.
//
// Beyond surviving the input, the readers must agree: both classes see the same sections,
// keys and values; every key listed is found (ValueExists, ReadString, any letter case)
// with the value its section lists; the lines a TMemIniFile gives back read as the same
// INI (read, write, read is stable), and so does the file it writes. A value written to a
// key reads back as the file gives values back (trimmed, line breaks as blanks), from
// memory and from the file written, and leaves every other key as it was; a write that no
// line can carry (a "[" key whose line would hold "]") is refused and changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzFiles.h"
#include "vexalib/platform/IniFiles.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size);

namespace {

using namespace vexa;
using IniFiles::TCustomIniFile;
using IniFiles::TIniFile;
using IniFiles::TMemIniFile;
using Fuzz::Fail;

// What a reader makes of a file: each section with its "key=value" pairs, in file order.
using TModel = std::vector<std::pair<std::string, std::vector<std::string>>>;

TModel ModelOf(TCustomIniFile& Ini) {
  TModel model;
  std::vector<std::string> sections;
  Ini.ReadSections(sections);
  for (const std::string& s : sections) {
    std::vector<std::string> values;
    Ini.ReadSectionValues(s, values);
    model.emplace_back(s, std::move(values));
  }
  return model;
}

std::string Show(const TModel& M) {
  std::string out;
  for (const auto& [s, values] : M) {
    out += "[" + Fuzz::Printable(s) + "]";
    for (const std::string& v : values) out += " {" + Fuzz::Printable(v) + "}";
    out += "; ";
  }
  return out;
}

void ExpectSame(const char* What, const TModel& A, const TModel& B) {
  if (A != B) Fail(What, Show(A) + " <> " + Show(B));
}

// The value of a key as the file gives it back: trimmed, line breaks as blanks.
std::string AsRead(const std::string& Value) {
  std::string v = SysUtils::Trim(Value);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

const char* const Absent = "\x01" "absent";

// Every key its sections list is found with the value listed, in any letter case.
void CheckLookups(TCustomIniFile& Ini, const TModel& M) {
  for (const auto& [s, values] : M) {
    std::vector<std::string> keys;
    Ini.ReadSection(s, keys);
    if (keys.size() != values.size())
      Fail("ReadSection and ReadSectionValues differ", "[" + Fuzz::Printable(s) + "]");
    if (!values.empty() && !Ini.SectionExists(s)) Fail("SectionExists false for a section with keys", s);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string& k = keys[i];
      if (values[i].compare(0, k.size() + 1, k + "=") != 0)
        Fail("ReadSectionValues does not start with the key", Fuzz::Printable(values[i]) + " / " + k);
      const std::string v = values[i].substr(k.size() + 1);
      if (!Ini.ValueExists(s, k)) Fail("ValueExists false for a listed key", "[" + s + "] " + Fuzz::Printable(k));
      for (const auto& [sec, key] : {std::pair(s, k), std::pair(SysUtils::UpperCase(s), SysUtils::LowerCase(k)),
                                     std::pair(SysUtils::LowerCase(s), SysUtils::UpperCase(k))}) {
        const std::string got = Ini.ReadString(sec, key, Absent);
        if (got != v)
          Fail("ReadString differs from the listed value",
               "[" + Fuzz::Printable(sec) + "] " + Fuzz::Printable(key) + ": " + Fuzz::Printable(got) +
                   " <> " + Fuzz::Printable(v));
      }
      (void)Ini.ReadInteger(s, k, 0);
      (void)Ini.ReadFloat(s, k, 0);
      (void)Ini.ReadBool(s, k, false);
    }
  }
}

// The model after writing Value to key Key of section Section (existing or not).
void ApplyWrite(TModel& M, const std::string& Section, const std::string& Key, const std::string& Value) {
  const std::string us = SysUtils::UpperCase(Section), uk = SysUtils::UpperCase(Key);
  for (auto& [s, values] : M) {
    if (SysUtils::UpperCase(s) != us) continue;
    for (std::string& pair : values) {
      const std::string k = pair.substr(0, pair.find('='));
      if (SysUtils::UpperCase(k) == uk) {
        pair = k + "=" + AsRead(Value);
        return;
      }
    }
    values.push_back(Key + "=" + AsRead(Value));
    return;
  }
  M.emplace_back(Section, std::vector<std::string>{Key + "=" + AsRead(Value)});
}

void FuzzIni(const std::string& Input) {
  Fuzz::ClearScratchDir();
  const std::string dir = Fuzz::ScratchDir();
  const std::string file = dir + "/fuzz.ini", copy = dir + "/copy.ini";
  Fuzz::WriteBytes(file, Input);

  System::TOwned<TMemIniFile> mem(TMemIniFile::Create(file));
  const TModel model = ModelOf(*mem);
  {
    System::TOwned<TIniFile> ini(TIniFile::Create(file));
    ExpectSame("TIniFile and TMemIniFile read the file differently", model, ModelOf(*ini));
    CheckLookups(*ini, model);
  }
  CheckLookups(*mem, model);

  // Read, write, read: the lines given back, and the file written, read as the same INI.
  std::vector<std::string> lines;
  mem->GetStrings(lines);
  {
    System::TOwned<TMemIniFile> again(TMemIniFile::Create(dir + "/none.ini"));
    again->SetStrings(lines);
    ExpectSame("the lines given back read differently", model, ModelOf(*again));
  }
  mem->Rename(copy, false);
  mem->UpdateFile();
  {
    System::TOwned<TIniFile> written(TIniFile::Create(copy));
    ExpectSame("the file written reads differently", model, ModelOf(*written));
  }

  // Values written read back, in memory and from the file. The values come from the input
  // (each key gets the next key's value, blanks and a line break around it), the keys are
  // the file's own and one new key in the first section and in a new section.
  TModel expected = model;
  std::vector<std::pair<std::string, std::string>> keys;
  for (const auto& [s, values] : model)
    for (const std::string& pair : values) keys.emplace_back(s, pair.substr(0, pair.find('=')));
  std::vector<std::string> texts;
  for (const auto& [s, values] : model)
    for (const std::string& pair : values) texts.push_back(" " + pair.substr(pair.find('=') + 1) + " \r\n");
  texts.push_back("");
  if (!model.empty()) keys.emplace_back(model.front().first, "FuzzNewKey");
  keys.emplace_back("Fuzz New Section", "Key");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto& [s, k] = keys[i];
    const std::string& v = texts[(i + 1) % texts.size()];
    // A key of the file that begins with "[" ("[a=b": no "]", or it would be a header) has
    // no line that carries a value holding "]": that write is refused and changes nothing.
    const bool refused = !k.empty() && k[0] == '[' && AsRead(v).find(']') != std::string::npos;
    try {
      mem->WriteString(s, k, v);
    } catch (const IniFiles::EIniFileException& e) {
      if (!refused) Fail("a value that a line can carry was refused", e.Message());
      continue;
    }
    if (refused)
      Fail("a value written where its line reads as a header",
           "[" + Fuzz::Printable(s) + "] " + Fuzz::Printable(k) + "=" + Fuzz::Printable(AsRead(v)));
    ApplyWrite(expected, s, k, v);
    const std::string got = mem->ReadString(s, k, Absent);
    if (got != AsRead(v))
      Fail("a value written reads back otherwise",
           "[" + Fuzz::Printable(s) + "] " + Fuzz::Printable(k) + ": " + Fuzz::Printable(got) + " <> " +
               Fuzz::Printable(AsRead(v)));
  }
  ExpectSame("writing values changed other keys", expected, ModelOf(*mem));
  mem->UpdateFile();
  System::TOwned<TIniFile> written(TIniFile::Create(copy));
  ExpectSame("the file with the values written reads differently", expected, ModelOf(*written));
  CheckLookups(*written, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  Fuzz::RunInput("the INI reader raised", Data, Size, FuzzIni);
  return 0;
}
