// libFuzzer target: the input as a tune file of the beeper. Its first line (at most 16
// characters) names the tune, the whole input is the file.
//
// Beyond surviving the input, the reader must keep its promises: it ends (with the tune,
// or with EBeepError and one of its two messages); every tone it plays is a note of the
// table held for at most 9999 ms, and no more tones than the text has room for; the
// component playing the file from disk plays the same tones, ends the same way, and is
// not left playing: a built-in tune plays after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "vexalib/controls/Beeper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size);

namespace {

using namespace vexa;
using namespace vexa::Beeper;

std::string Show(const std::vector<TTone>& T) {
  std::string s;
  for (const TTone& t : T) s += std::to_string(t.Frequency) + "/" + std::to_string(t.Milliseconds) + " ";
  return s;
}

bool IsNoteFrequency(uint32_t F) {
  static const char* const names[] = {"C_0", "Cp_0", "D_0", "Dp_0", "E_0", "F_0", "Fp_0", "G_0", "Gp_0", "A_0",
                                      "Ap_0", "B_0", "C", "Cp", "D", "Dp", "E", "F", "Fp", "G", "Gp", "A", "Ap",
                                      "B", "C_1", "Cp_1", "D_1", "Dp_1", "E_1", "F_1", "Fp_1", "G_1", "Gp_1",
                                      "A_1", "Ap_1", "B_1", "C_2", "Cp_2", "D_2", "Dp_2", "E_2", "F_2", "Fp_2",
                                      "G_2", "Gp_2", "A_2", "Ap_2", "B_2", "C_3", "Cp_3", "D_3", "Dp_3", "E_3",
                                      "F_3", "Fp_3", "G_3", "Gp_3", "A_3", "Ap_3", "B_3", "REST"};
  for (const char* n : names)
    if (NoteFrequency(n) == F) return true;
  return false;
}

void FuzzTune(const std::string& Input) {
  std::string tune = Input.substr(0, Input.find('\n'));
  if (tune.size() > 16) tune.resize(16);
  const std::string file = Fuzz::ScratchDir() + "/tune.txt";

  std::vector<TTone> read;
  std::string error;
  try {
    ReadTune(Input, tune, file, [&read](const TTone& t) { read.push_back(t); });
  } catch (const EBeepError& e) {
    error = e.Message();
    if (error != "Beeper: Wrong Char" && error != "Can Not Locate Song " + tune + " in " + file)
      Fuzz::Fail("an unexpected tune error", error);
  }
  if (read.size() > Input.size() / 4) Fuzz::Fail("more tones than the text holds", std::to_string(read.size()));
  for (const TTone& t : read)
    if (!IsNoteFrequency(t.Frequency) || t.Milliseconds > 9999) Fuzz::Fail("a tone that is no note", Show({t}));

  Fuzz::WriteBytes(file, Input);
  TRecordingSink sink;
  SetSoundSink(&sink);
  System::TOwned<TBTBeeper> beeper(TBTBeeper::Create(nullptr));
  std::string played;
  try {
    beeper->PlayTextFile(file, tune);
  } catch (const EBeepError& e) {
    played = e.Message();
  }
  if (played != error) Fuzz::Fail("the component ended otherwise", played + " <> " + error);
  if (sink.Tones != read) Fuzz::Fail("the component played otherwise", Show(sink.Tones) + " <> " + Show(read));
  if (beeper->Playing()) Fuzz::Fail("still playing after the tune", tune);
  sink.Tones.clear();
  beeper->PlayPresetSound(psOK);
  if (sink.Tones.size() != 3) Fuzz::Fail("a built-in tune did not play after the file", Show(sink.Tones));
  beeper.reset();
  SetSoundSink(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  Fuzz::RunInput("the tune reader raised", Data, Size, FuzzTune);
  return 0;
}
