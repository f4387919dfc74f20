// Beeper: TBTBeeper, a non-visual component that plays tones, thirteen built-in signal
// tunes and tunes read from a text file; and the sound routes tones go to.
//
// A tone is a frequency in hertz held for a number of milliseconds; frequency 1 is
// silence. Playing blocks the caller until the tune has ended. The sound route is one
// for the process, chosen when the first component is created: the kernel's PC-speaker
// input device when it exists and is writable, else ALSA's default PCM device (a square
// wave), else a silent route that only waits. The device routes play tones of 40..5000
// Hz and hold every other tone silent; they wait for a tone's end by sleeping on the
// monotonic clock. Tests put a sink of their own in place of the route (SetSoundSink):
// TRecordingSink keeps the tones, TWavSink writes them as a WAV file; neither waits.
//
// Tune file (outside input; at most MaxTuneFileSize bytes): a tune starts at the first
// occurrence of its name anywhere in the file; after the name and one more character
// follow pairs, each a note name of the table (NoteFrequency), a comma, a duration in
// milliseconds of at most 4 digits and a comma, separated by any characters that are not
// letters, digits or "_". A name starting with FINE, or the end of the text, ends the
// tune. A name or duration of more than 4 characters without its comma, or a duration that
// is no number, raises EBeepError "Beeper: Wrong Char" (the tones before it have played);
// an unknown note name is skipped.
//
// Example: "Tune1 C_1,200, REST,100, E_1,200, FINE" plays 261/200, 1/100, 329/200.
//
// A tune does not start while another tune of the same component plays; the playing
// flag is cleared on every way out of a tune, errors included. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::Beeper {

VX_EXCEPTION(EBeepError, SysUtils::Exception);

VX_ENUM(TBeatDuration, bd_500, bd_1000, bd_1500, bd_2000)
VX_ENUM(TPresetSound, psOK, psError, psWelcome, psEmergency, psWrong, psCall, psOfficial, psDaze, psFall, psChord,
        psWhisle, psHanging, psClimb)

struct TTone {
  uint32_t Frequency = 0;  // hertz; 1 is silence
  uint32_t Milliseconds = 0;
  friend bool operator==(const TTone&, const TTone&) = default;
};

// The frequency that means silence.
inline constexpr uint32_t RestFrequency = 1;
// The range of frequencies the device routes sound.
inline constexpr uint32_t MinAudibleFrequency = 40;
inline constexpr uint32_t MaxAudibleFrequency = 5000;
// The largest tune file read.
inline constexpr std::size_t MaxTuneFileSize = 1 << 20;

// Where tones go. Play holds the tone for its duration (a test sink need not).
class TSoundSink {
 public:
  virtual ~TSoundSink() = default;
  virtual void Play(const TTone& Tone) = 0;
  // Switches any sound off (a component on this route is being destroyed).
  virtual void Quiet() noexcept {}
};

// srNone: no route chosen yet; srSink: a sink set by SetSoundSink.
VX_ENUM(TSoundRoute, srNone, srSpeaker, srAlsa, srSilent, srSink)

// The process's route (srNone until the first component chose one).
TSoundRoute SoundRoute() noexcept;
// Makes Sink the route of every component (not owned; it must outlive its use);
// nullptr forgets the route, so that the next component created chooses again.
void SetSoundSink(TSoundSink* Sink);

// Keeps every tone played, in order.
class TRecordingSink : public TSoundSink {
 public:
  void Play(const TTone& Tone) override { Tones.push_back(Tone); }
  std::vector<TTone> Tones;
};

// Collects the tones as 16-bit mono samples (the square wave of the ALSA route; silence
// outside the audible range) and writes them as a WAV file by Save, atomically.
class TWavSink : public TSoundSink {
 public:
  explicit TWavSink(std::string FileName, uint32_t SampleRate = 44100);
  void Play(const TTone& Tone) override;
  // Writes the file; raises what the file system raises.
  void Save();
  const std::vector<int16_t>& Samples() const noexcept { return FSamples; }

 private:
  std::string FFileName;
  uint32_t FSampleRate;
  std::vector<int16_t> FSamples;
};

// The samples of a tone at SampleRate: a square wave of Frequency when it is in the
// audible range, else silence (zeros).
std::vector<int16_t> ToneSamples(const TTone& Tone, uint32_t SampleRate);

// The frequency of a note name of the tune table ("A_1" 440, "Cp" 138, "REST" 1), 0
// for a name not in it. Names compare exactly.
uint32_t NoteFrequency(std::string_view Name) noexcept;
// The tones of a built-in tune.
const std::vector<TTone>& PresetTune(TPresetSound Tune);
// Reads tune TuneName of the tune file text Text and hands each tone to Play as it is
// read. Raises EBeepError "Can Not Locate Song <TuneName> in <FileName>" when the name
// does not occur, "Beeper: Wrong Char" for a broken pair.
void ReadTune(std::string_view Text, const std::string& TuneName, const std::string& FileName,
              const std::function<void(const TTone&)>& Play);

class TBTBeeper : public Classes::TComponent {
  VX_CLASS(TBTBeeper, Classes::TComponent);

 public:
  void AfterConstruction() override;
  // On the speaker route the speaker is switched off.
  void BeforeDestruction() override;

  TBeatDuration BeatDuration() const noexcept { return FBeatDuration; }
  void SetBeatDuration(TBeatDuration Value) noexcept;
  // 500, 1000, 1500 or 2000.
  uint32_t BeatMilliseconds() const noexcept { return FBeatMs; }
  TPresetSound DefaultSound() const noexcept { return FDefaultSound; }
  void SetDefaultSound(TPresetSound Value) noexcept { FDefaultSound = Value; }
  bool Playing() const noexcept { return FPlaying; }

  // One tone (frequency 1: silence); nothing at design time.
  void BeepFor(uint32_t Frequency, uint32_t Milliseconds);
  // A tone of the beat's length.
  void Beep(uint32_t Frequency) { BeepFor(Frequency, FBeatMs); }
  void PauseFor(uint32_t Milliseconds) { BeepFor(RestFrequency, Milliseconds); }
  void Pause() { PauseFor(FBeatMs); }
  // Nothing at design time or while a tune of this component plays.
  void PlayPresetSound(TPresetSound Tune);
  void PlayDefaultSound() { PlayPresetSound(FDefaultSound); }
  // Nothing while a tune of this component plays. Reads the file (EBeepError "Beeper:
  // Cannot read <FileName>" when it cannot be read or is larger than MaxTuneFileSize) and
  // plays tune TuneName from it, raising what ReadTune raises.
  void PlayTextFile(const std::string& FileName, const std::string& TuneName);

  static void DeclareProps(TypInfo::TPropDecl<TBTBeeper>& p) {
    p.Prop<&TBTBeeper::BeatDuration, &TBTBeeper::SetBeatDuration>("BeatDuration");
    p.Prop<&TBTBeeper::DefaultSound, &TBTBeeper::SetDefaultSound>("DefaultSound");
  }

 protected:
  explicit TBTBeeper(Classes::TComponent* AOwner);

 private:
  TBeatDuration FBeatDuration = bd_1000;
  uint32_t FBeatMs = 1000;
  TPresetSound FDefaultSound = psOK;
  bool FPlaying = false;
};

// Registers TBTBeeper on the palette page "NonVis".
void Register();

}  // namespace vexa::Beeper
