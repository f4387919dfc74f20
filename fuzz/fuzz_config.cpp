// libFuzzer target: the input as the configuration file, read by ConfigInit into a table
// of variables of every type letter.
//
// Beyond surviving the input: every value read converts to its text and back to the same
// text (texts included: they are stored trimmed after any cut); the file ConfigDone writes
// reads back to the same values (read, write, read is stable; a blank value is no value,
// as an empty one), and writing those values again gives the same bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "vexalib/config/Confu.h"
#include "vexalib/platform/System.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/MyLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size);

namespace {

using namespace vexa;
using namespace vexa::Confu;
using Fuzz::Fail;

VX_ENUM(TFuzzMode, fmOne, fmTwo, fmThree)

std::string CallbackText;
void Callback(TConfigLine& Line, bool Read) {
  if (Read)
    CallbackText = Line.Str();
  else
    Line = CallbackText;
}

// The registered variables, each with its type letter, in three sections; "Port" and
// "PortLogging" share a beginning, "AVeryLongSectionNameHere" is cut by the section type.
struct TVars {
  uint8_t Byte = 200;
  bool Flag = true;
  TFuzzMode Mode = fmThree;
  char Char = 'U';
  float Single = 40.0f;
  uint16_t Hex = 0x2F8;
  int16_t Small = -14;
  int32_t Long = -3;
  char Buffer[81] = "COM2";
  char Tiny[6] = "abc";
  double Real = 0.5;
  TShortString255 Short = "LOG\\";
  MyLib::PString Heap;
  uint16_t Word = 65535;
  int32_t Port = 1;
  uint8_t PortLogging = 3;
  int32_t Other = 7;

  void Register() {
    AddGlobalVar("", "Byte", &Byte, 'b');
    AddGlobalVar("", "Flag", Flag);
    AddGlobalVar("", "Mode", Mode);
    AddGlobalVar("", "Char", &Char, 'c');
    AddGlobalVar("Devices", "Single", &Single, 'g');
    AddGlobalVar("Devices", "Hex", &Hex, 'h');
    AddGlobalVar("Devices", "Small", &Small, 'i');
    AddGlobalVar("Devices", "Long", &Long, 'l');
    AddGlobalVar("Devices", "Buffer", Buffer, sizeof Buffer);
    AddGlobalVar("Devices", "Tiny", Tiny, sizeof Tiny);
    AddGlobalVar("Devices", "Real", &Real, 'r');
    AddGlobalVar("[Log]", "Short", &Short, 's');
    AddGlobalVar("Log", "Heap", &Heap, 't');
    AddGlobalVar("Log", "Word", &Word, 'w');
    AddGlobalVar("Log", "Port", &Port, 'l');
    AddGlobalVar("Log", "PortLogging", &PortLogging, 'b');
    AddGlobalVar("Log", "Callback", &Callback);
    AddGlobalVar("AVeryLongSectionNameHere", "Other", &Other, 'l');
  }

  // The text of every variable (the callback's as it holds it).
  std::vector<std::string> Texts() const {
    return {VarToStr(&Byte, 'b'),  VarToStr(&Flag, 'b'),   VarToStr(&Mode, 'b'),
            VarToStr(&Char, 'c'),  VarToStr(&Single, 'g'), VarToStr(&Hex, 'h'),
            VarToStr(&Small, 'i'), VarToStr(&Long, 'l'),   VarToStr(Buffer, 'p', sizeof Buffer),
            VarToStr(Tiny, 'p', sizeof Tiny), VarToStr(&Real, 'r'), VarToStr(&Short, 's'),
            VarToStr(&Heap, 't'),  VarToStr(&Word, 'w'),   VarToStr(&Port, 'l'),
            VarToStr(&PortLogging, 'b'), CallbackText, VarToStr(&Other, 'l')};
  }
};

TVars* Vars = nullptr;

// Each value's text, stored into a fresh variable of its type, gives the same text.
void CheckTexts(const TVars& V) {
  auto same = [](const char* Name, const std::string& Text, const std::string& Again) {
    if (Text != Again)
      Fail("a value's text reads back as another", std::string(Name) + ": " + Fuzz::Printable(Text) + " <> " +
                                                        Fuzz::Printable(Again));
  };
  auto round = [&](const char* Name, const void* Address, char Type, auto Fresh, std::size_t Cap = 0) {
    const std::string text = VarToStr(Address, Type, Cap);
    StrToVar(text, &Fresh, Type, Cap);
    same(Name, text, VarToStr(&Fresh, Type, Cap));
  };
  round("Byte", &V.Byte, 'b', uint8_t{0});
  round("Char", &V.Char, 'c', char{0});
  round("Single", &V.Single, 'g', 0.0f);
  round("Hex", &V.Hex, 'h', uint16_t{0});
  round("Small", &V.Small, 'i', int16_t{0});
  round("Long", &V.Long, 'l', int32_t{0});
  round("Real", &V.Real, 'r', 0.0);
  round("Word", &V.Word, 'w', uint16_t{0});
  // Texts are stored trimmed, after any cut to the variable's capacity: none starts or
  // ends with a blank or control character.
  char buffer[81] = {};
  const std::string b = VarToStr(V.Buffer, 'p', sizeof V.Buffer);
  StrToVar(b, buffer, 'p', sizeof buffer);
  same("Buffer", b, VarToStr(buffer, 'p', sizeof buffer));
  char tiny[sizeof V.Tiny] = {};
  const std::string t = VarToStr(V.Tiny, 'p', sizeof V.Tiny);
  StrToVar(t, tiny, 'p', sizeof tiny);
  same("Tiny", t, VarToStr(tiny, 'p', sizeof tiny));
  TShortString255 s;
  StrToVar(VarToStr(&V.Short, 's'), &s, 's');
  same("Short", VarToStr(&V.Short, 's'), VarToStr(&s, 's'));
  MyLib::PString h;
  StrToVar(VarToStr(&V.Heap, 't'), &h, 't');
  same("Heap", VarToStr(&V.Heap, 't'), VarToStr(&h, 't'));
}

std::string ShowTexts(const std::vector<std::string>& T) {
  std::string out;
  for (const std::string& t : T) out += "{" + Fuzz::Printable(t) + "}";
  return out;
}

// Reads File into fresh variables and returns their texts; the file is then written back.
std::vector<std::string> ReadAndSave(const std::string& File) {
  Vars->~TVars();
  new (Vars) TVars();
  CallbackText.clear();
  ConfigInit(File);
  if (!Config) Fail("ConfigInit", "no configuration");
  CheckTexts(*Vars);
  std::vector<std::string> texts = Vars->Texts();
  ConfigDone();
  return texts;
}

void FuzzConfig(const std::string& Input) {
  static const bool Ready = [] {
    // Relative names of the lookup resolve in the scratch directory.
    if (::chdir(Fuzz::ScratchDir().c_str()) != 0) Fail("chdir", Fuzz::ScratchDir());
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([](const std::string&) {}));
    static TVars V;
    Vars = &V;
    V.Register();
    return true;
  }();
  (void)Ready;

  Fuzz::ClearScratchDir();
  const std::string file = Fuzz::ScratchDir() + "/fuzz.INI";
  Fuzz::WriteBytes(file, Input);
  const std::vector<std::string> first = ReadAndSave(file);
  const std::string written = Fuzz::ReadBytes(file);
  const std::vector<std::string> second = ReadAndSave(file);
  if (first != second) Fail("the file written reads other values", ShowTexts(first) + " <> " + ShowTexts(second));
  const std::string again = Fuzz::ReadBytes(file);
  if (again != written)
    Fail("writing the values read back gives other bytes",
         Fuzz::Printable(written) + " <> " + Fuzz::Printable(again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  Fuzz::RunInput("the configuration raised", Data, Size, FuzzConfig);
  return 0;
}
