/*
 * Checks the beeper through sinks that record its tones, and the sound routes through files and
 * clocks, so that most of it needs no sound hardware. The fixture puts a recording sink in place
 * before it creates the component; a test plays something and compares the recorded tones with a
 * text such as "440/2000". Tests that need another sink replace the route themselves, and TearDown
 * forgets it again because it is shared by the process. The route tests work without the fixture
 * and build device trees and device files in a temporary directory.
 */
#include "vexalib/controls/Beeper.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "vexalib/controls/internal/SoundRoutes.h"
#include "vexalib/platform/TestTemp.h"

namespace vexa::Beeper {
namespace {

using TestTemp::ReadAll;
using TestTemp::WriteAll;

// "932/100 1/200" as tones.
std::vector<TTone> Tones(const std::string& Text) {
  // Pairs are split at white space and at the slash; stoul throws on a part that does not begin
  // with a number, so a mistyped expectation fails the test.
  std::vector<TTone> out;
  std::istringstream in(Text);
  std::string pair;
  while (in >> pair) {
    const auto slash = pair.find('/');
    out.push_back({uint32_t(std::stoul(pair.substr(0, slash))), uint32_t(std::stoul(pair.substr(slash + 1)))});
  }
  return out;
}

// Comparing these texts instead of the vectors makes a failed check print the tones in readable
// form.
std::string Show(const std::vector<TTone>& T) {
  std::string s;
  for (const TTone& t : T) s += std::to_string(t.Frequency) + "/" + std::to_string(t.Milliseconds) + " ";
  return s;
}

// Every component of a test plays into Sink.
class BeeperTest : public ::testing::Test {
 protected:
  // The sink is in place before the component is made, so no device route is tried.
  void SetUp() override {
    SetSoundSink(&Sink);
    Beeper.reset(TBTBeeper::Create(nullptr));
  }
  void TearDown() override {
    // The component goes first, while its route is still set. The route is then cleared, because
    // it must not keep pointing to Sink once the fixture is gone.
    Beeper.reset();
    SetSoundSink(nullptr);
  }

  TestTemp::TTempDir Tmp{"beeper"};
  TRecordingSink Sink;
  System::TOwned<TBTBeeper> Beeper;
};

// The expected tones are written out in full, which also checks the helpers that build the tables:
// psEmergency must come out as its pair four times, psDaze as its four tones three times.
TEST_F(BeeperTest, TheThirteenTunesPlayTheirTones) {
  struct {
    TPresetSound Tune;
    const char* Tones;
  } cases[] = {
      {psOK, "932/100 988/100 1046/100"},
      {psError, "92/150 1/200 65/500"},
      {psWelcome, "932/100 988/100 1046/100 1/100 1046/100 988/100 932/100"},
      {psEmergency, "698/200 494/200 698/200 494/200 698/200 494/200 698/200 494/200"},
      {psWrong,
       "261/150 247/50 233/50 220/50 207/50 196/50 189/50 174/50 165/50 155/50 149/50 138/50 131/100 65/200"},
      {psCall, "196/650 1/100 165/500"},
      {psOfficial,
       "196/200 1/50 196/200 1/50 196/200 1/50 165/700 1/100 261/200 1/50 261/200 1/50 261/200 1/50 131/700"},
      {psDaze, "329/100 311/100 293/100 311/100 329/100 311/100 293/100 311/100 329/100 311/100 293/100 311/100"},
      {psFall, "329/100 311/100 293/100 311/100 349/100 329/100 311/100 329/100 370/100 349/100 329/100 349/100"},
      {psChord, "494/80 466/80 440/80 415/80 392/80 370/80 349/80 329/80 311/80 293/80 277/80 261/80"},
      {psWhisle, "523/80 698/80 784/80 1046/80"},
      {psHanging, "784/80 1046/80 830/80 1109/80 880/80 1174/80 932/80 1244/80 988/80 1318/80 1046/80 1397/80"},
      {psClimb, "261/80 277/80 293/80 311/80 329/80 349/80 370/80 392/80 415/80 440/80 466/80 494/80"},
  };
  for (const auto& c : cases) {
    // The sink adds to what it has, so it is emptied before each tune.
    Sink.Tones.clear();
    Beeper->PlayPresetSound(c.Tune);
    EXPECT_EQ(Show(Sink.Tones), Show(Tones(c.Tones))) << int(c.Tune);
  }
  Sink.Tones.clear();
  Beeper->SetDefaultSound(psWhisle);
  Beeper->PlayDefaultSound();
  EXPECT_EQ(Sink.Tones, Tones("523/80 698/80 784/80 1046/80"));
}

// A new beat applies to the calls after it: the first beep and pause last 2000 ms, the next beep
// 500. PauseFor and BeepFor take their own length and ignore the beat.
TEST_F(BeeperTest, BeatDurationSetsTheLengthOfBeepAndPause) {
  ASSERT_EQ(SoundRoute(), srSink);
  EXPECT_EQ(Beeper->BeatMilliseconds(), 1000u);
  Beeper->SetBeatDuration(bd_2000);
  Beeper->Beep(440);
  Beeper->Pause();
  Beeper->SetBeatDuration(bd_500);
  Beeper->Beep(880);
  Beeper->PauseFor(30);
  Beeper->BeepFor(1500, 7);
  EXPECT_EQ(Sink.Tones, Tones("440/2000 1/2000 880/500 1/30 1500/7"));
}

TEST_F(BeeperTest, ATuneFilePlaysItsPairsUpToFine) {
  const std::string file = Tmp.File("tunes.txt");
  // Tune1 must stop at FINE and leave out the A_1 after it. In Tune2, "A_1 " with its blank is
  // exactly 4 characters, so it passes as a field but matches no note, and "0040" must read as 40.
  WriteAll(file,
           "Intro: D_1,100, FINE\r\n"
           "Tune1 C_1,200, REST,100, E_1,200, FINE A_1,100,\r\n"
           "Tune2 H,300,  A_1 ,40,\tA_1,  0040, Cp_3,9999,\r\n");
  Beeper->PlayTextFile(file, "Tune1");
  EXPECT_EQ(Sink.Tones, Tones("261/200 1/100 329/200"));
  // An unknown note (H, and "A_1 " with its blank) is skipped; the end of the text ends
  // the tune as FINE does.
  Sink.Tones.clear();
  Beeper->PlayTextFile(file, "Tune2");
  EXPECT_EQ(Sink.Tones, Tones("440/40 1109/9999"));
}

TEST_F(BeeperTest, TuneFileErrorsNameWhatIsWrong) {
  const std::string file = Tmp.File("tunes.txt");
  // Four lines are broken in different ways. "20000" has a fifth digit where the comma should be;
  // "200 FINE" has an F there; "2x0" is a complete field but no number; "C_111" is a name of 5
  // characters.
  WriteAll(file, "Good C_1,200, FINE\nLong C_1,20000, FINE\nNoComma C_1,200 FINE\nWord C_1,2x0, FINE\n"
                 "Wide C_111,200, FINE\n");
  struct {
    const char* Tune;
    const char* Message;
  } cases[] = {
      {"Missing", "Can Not Locate Song Missing in "},
      {"Long", "Beeper: Wrong Char"},
      {"NoComma", "Beeper: Wrong Char"},
      {"Word", "Beeper: Wrong Char"},
      {"Wide", "Beeper: Wrong Char"},
  };
  for (const auto& c : cases) {
    try {
      Beeper->PlayTextFile(file, c.Tune);
      ADD_FAILURE() << c.Tune << " raised nothing";
    } catch (const EBeepError& E) {
      // The message for a missing tune ends with the file name as it was passed in; the others are
      // complete as they stand.
      const std::string expected = c.Message + std::string(c.Tune == std::string("Missing") ? file : "");
      EXPECT_EQ(E.Message(), expected) << c.Tune;
    }
  }
  EXPECT_THROW(Beeper->PlayTextFile(Tmp.File("none.txt"), "Good"), EBeepError);
  const std::string big = Tmp.File("big.txt");
  // The tune itself is valid and stands at the start, so the size alone can make this fail.
  WriteAll(big, "Good C_1,200, FINE" + std::string(MaxTuneFileSize, ' '));
  EXPECT_THROW(Beeper->PlayTextFile(big, "Good"), EBeepError);
}

TEST_F(BeeperTest, AnErrorInATuneDoesNotLeaveTheBeeperSilent) {
  const std::string file = Tmp.File("tunes.txt");
  // The second duration lacks its comma. The first tone is played before the error is found, since
  // tones are handed on as they are read.
  WriteAll(file, "Bad C_1,200, D_1,200 FINE\n");
  EXPECT_THROW(Beeper->PlayTextFile(file, "Bad"), EBeepError);
  EXPECT_FALSE(Beeper->Playing());
  EXPECT_EQ(Sink.Tones, Tones("261/200"));
  Sink.Tones.clear();
  Beeper->PlayPresetSound(psOK);
  EXPECT_EQ(Sink.Tones, Tones("932/100 988/100 1046/100"));
}

// A sink that asks the beeper for another tune while a tune plays.
struct TReentrantSink : TRecordingSink {
  TBTBeeper* Beeper = nullptr;
  void Play(const TTone& Tone) override {
    // The tone is recorded before the nested request, so a psError tone that got through would
    // show up in Tones. The refusal in PlayPresetSound also keeps this from recursing.
    TRecordingSink::Play(Tone);
    if (Beeper) Beeper->PlayPresetSound(psError);
  }
};

TEST_F(BeeperTest, ATuneDoesNotStartWhileAnotherPlays) {
  TReentrantSink inner;
  inner.Beeper = Beeper.get();
  SetSoundSink(&inner);
  Beeper->PlayPresetSound(psOK);
  EXPECT_EQ(inner.Tones, Tones("932/100 988/100 1046/100"));
  // Single tones are not tunes: they play while one plays.
  inner.Beeper = nullptr;
  // The count stays at the 3 tones of the first tune, although both a tune and a single beep are
  // asked for.
  Beeper->SetDesigning(true);
  Beeper->PlayPresetSound(psOK);
  Beeper->Beep(440);
  EXPECT_EQ(inner.Tones.size(), 3u) << "nothing sounds at design time";
}

TEST_F(BeeperTest, TheWavOfBeep440HasItsPitchAt440Hz) {
  const std::string wav = Tmp.File("beep.wav");
  TWavSink sink(wav);
  SetSoundSink(&sink);
  Beeper->Beep(440);  // one beat: a second
  sink.Save();
  const std::string bytes = ReadAll(wav);
  // A header of 44 bytes, then one second of 2-byte samples.
  ASSERT_EQ(bytes.size(), 44u + 44100u * 2u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.substr(36, 4), "data");
  uint32_t rate = 0;
  std::memcpy(&rate, bytes.data() + 24, 4);
  EXPECT_EQ(rate, 44100u);
  // A square wave of f Hz changes sign 2 f times a second.
  int crossings = 0;
  int16_t prev = 0;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    int16_t s = 0;
    std::memcpy(&s, bytes.data() + i, 2);
    // The first sample has no predecessor and is left out. One second at 440 Hz holds 880 half
    // periods and so 879 changes of sign, which gives 439.5 and lies within the tolerance of 1.
    if (i > 44 && (s < 0) != (prev < 0)) ++crossings;
    prev = s;
  }
  EXPECT_NEAR(crossings / 2.0, 440.0, 1.0);
  // Outside the audible range a tone is silence.
  for (int16_t s : ToneSamples({20, 10}, 44100)) ASSERT_EQ(s, 0);
}

TEST(BeeperRoutesTest, TheSpeakerGetsTheToneThenZero) {
  TestTemp::TTempDir tmp("speaker");
  const std::string dev = tmp.File("event0");
  {
    // An ordinary file takes the place of the device, so the events written can be read back. The
    // inner block destroys the sink before the file is read, because the last of the three events
    // is expected from its end.
    detail::TSpeakerSink sink(::open(dev.c_str(), O_WRONLY | O_CREAT, 0600));
    sink.Play({440, 5});
    sink.Play({30, 5});  // below the speaker's range: only the wait
  }
  const std::string bytes = ReadAll(dev);
  ASSERT_EQ(bytes.size(), 3 * sizeof(input_event));  // the tone, its end, and off at the end
  std::vector<int> values;
  for (std::size_t i = 0; i < bytes.size(); i += sizeof(input_event)) {
    input_event ev{};
    std::memcpy(&ev, bytes.data() + i, sizeof ev);
    EXPECT_EQ(ev.type, EV_SND);
    EXPECT_EQ(ev.code, SND_TONE);
    values.push_back(ev.value);
  }
  EXPECT_EQ(values, (std::vector<int>{440, 0, 0}));
}

TEST(BeeperRoutesTest, TheSpeakerIsFoundByItsNameAndChosenFirst) {
  TestTemp::TTempDir tmp("routes");
  namespace fs = std::filesystem;
  const std::string sys = tmp.File("sys"), dev = tmp.File("dev");
  // Two devices are set up, so the speaker must be picked by its name and not by being first. The
  // name files end in a line break, which must not spoil the match.
  fs::create_directories(sys + "/class/input/event2/device");
  fs::create_directories(sys + "/class/input/event5/device");
  fs::create_directories(dev + "/input");
  WriteAll(sys + "/class/input/event2/device/name", "AT Keyboard\n");
  WriteAll(sys + "/class/input/event5/device/name", "PC Speaker\n");
  EXPECT_EQ(detail::FindSpeakerDevice(sys, dev), dev + "/input/event5");

  TSoundRoute route = srNone;
  // The node is missing: no speaker; no ALSA device asked for: silence.
  EXPECT_NE(dynamic_cast<detail::TSilentSink*>(detail::ChooseRoute(sys, dev, "", route).get()), nullptr);
  EXPECT_EQ(route, srSilent);
  // Creating the node is the one change between the two calls, so it alone turns the choice from
  // silence to the speaker.
  WriteAll(dev + "/input/event5", "");
  EXPECT_NE(dynamic_cast<detail::TSpeakerSink*>(detail::ChooseRoute(sys, dev, "", route).get()), nullptr);
  EXPECT_EQ(route, srSpeaker);
}

TEST(BeeperRoutesTest, SilenceWaitsForTheToneOnTheMonotonicClock) {
  detail::TSilentSink sink;
  const auto start = std::chrono::steady_clock::now();
  sink.Play({440, 30});
  // There is no upper bound, because a sleep may last longer than asked on a busy machine.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(BeeperRoutesTest, AlsaPlaysOnItsNullDevice) {
  auto sink = detail::TAlsaSink::Open("null");
  if (!sink) GTEST_SKIP() << "no ALSA library or configuration here";
  const auto start = std::chrono::steady_clock::now();
  sink->Play({440, 20});
  sink->Play({1, 10});
  // The two tones last 20 + 10 ms, and the frequency 1 must be waited out like a sound.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_EQ(detail::TAlsaSink::Open("no-such-device-here"), nullptr);
}

TEST(BeeperRegisterTest, IsRegisteredOnTheNonVisPage) {
  // The palette is shared by the process, so it is cleared at the end only if it was empty before;
  // otherwise entries registered elsewhere would be lost.
  const bool empty = Classes::PalettePages().empty();
  Register();
  EXPECT_EQ(Classes::PalettePageOf(TBTBeeper::StaticClass()), "NonVis");
  if (empty) Classes::ClearPalette();
  Classes::UnRegisterClass(TBTBeeper::StaticClass());
}

}  // namespace
}  // namespace vexa::Beeper
