// Beeper: the tune tables, the tune-file reader, the test sinks and TBTBeeper.
#include "vexalib/controls/Beeper.h"

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

#include "vexalib/controls/internal/SoundRoutes.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/ScopeExit.h"

namespace vexa::Beeper {

// ---------------------------------------------------------------------------------------
// Tables

namespace {

struct TNote {
  const char* Name;
  uint32_t Frequency;
};

// Names have at most 4 characters, because Field raises on a longer one in a tune file. No entry
// has frequency 0, which NoteFrequency returns for a name it does not find.
constexpr std::array<TNote, 61> cNotes{{
    {"C_0", 65},    {"Cp_0", 69},   {"D_0", 73},    {"Dp_0", 78},   {"E_0", 82},    {"F_0", 87},
    {"Fp_0", 92},   {"G_0", 98},    {"Gp_0", 104},  {"A_0", 110},   {"Ap_0", 116},  {"B_0", 123},
    {"C", 131},     {"Cp", 138},    {"D", 149},     {"Dp", 155},    {"E", 165},     {"F", 174},
    {"Fp", 189},    {"G", 196},     {"Gp", 207},    {"A", 220},     {"Ap", 233},    {"B", 247},
    {"C_1", 261},   {"Cp_1", 277},  {"D_1", 293},   {"Dp_1", 311},  {"E_1", 329},   {"F_1", 349},
    {"Fp_1", 370},  {"G_1", 392},   {"Gp_1", 415},  {"A_1", 440},   {"Ap_1", 466},  {"B_1", 494},
    {"C_2", 523},   {"Cp_2", 554},  {"D_2", 587},   {"Dp_2", 622},  {"E_2", 659},   {"F_2", 698},
    {"Fp_2", 740},  {"G_2", 784},   {"Gp_2", 830},  {"A_2", 880},   {"Ap_2", 932},  {"B_2", 988},
    {"C_3", 1046},  {"Cp_3", 1109}, {"D_3", 1174},  {"Dp_3", 1244}, {"E_3", 1318},  {"F_3", 1397},
    {"Fp_3", 1480}, {"G_3", 1568},  {"Gp_3", 1661}, {"A_3", 1760},  {"Ap_3", 1864}, {"B_3", 1975},
    {"REST", RestFrequency},
}};

// Tones of one length.
std::vector<TTone> Each(std::initializer_list<uint32_t> Frequencies, uint32_t Ms) {
  std::vector<TTone> out;
  for (uint32_t f : Frequencies) out.push_back({f, Ms});
  return out;
}

std::vector<TTone> Join(std::initializer_list<std::vector<TTone>> Parts) {
  std::vector<TTone> out;
  for (const auto& p : Parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<TTone> Repeat(const std::vector<TTone>& Part, int Times) {
  std::vector<TTone> out;
  for (int i = 0; i < Times; ++i) out.insert(out.end(), Part.begin(), Part.end());
  return out;
}

// The order must be that of TPresetSound, because PresetTune uses the ordinal as the index. The
// tables are built on the first call and then kept, so references to them stay valid.
const std::array<std::vector<TTone>, 13>& Tunes() {
  static const std::array<std::vector<TTone>, 13> tunes{
      /* psOK */ Each({932, 988, 1046}, 100),
      /* psError */ {{92, 150}, {1, 200}, {65, 500}},
      /* psWelcome */ Each({932, 988, 1046, 1, 1046, 988, 932}, 100),
      /* psEmergency */ Repeat({{698, 200}, {494, 200}}, 4),
      /* psWrong */
      Join({{{261, 150}}, Each({247, 233, 220, 207, 196, 189, 174, 165, 155, 149, 138}, 50), {{131, 100}, {65, 200}}}),
      /* psCall */ {{196, 650}, {1, 100}, {165, 500}},
      /* psOfficial */
      {{196, 200}, {1, 50}, {196, 200}, {1, 50}, {196, 200}, {1, 50}, {165, 700}, {1, 100},
       {261, 200}, {1, 50}, {261, 200}, {1, 50}, {261, 200}, {1, 50}, {131, 700}},
      /* psDaze */ Repeat(Each({329, 311, 293, 311}, 100), 3),
      /* psFall */ Each({329, 311, 293, 311, 349, 329, 311, 329, 370, 349, 329, 349}, 100),
      /* psChord */ Each({494, 466, 440, 415, 392, 370, 349, 329, 311, 293, 277, 261}, 80),
      /* psWhisle */ Each({523, 698, 784, 1046}, 80),
      /* psHanging */ Each({784, 1046, 830, 1109, 880, 1174, 932, 1244, 988, 1318, 1046, 1397}, 80),
      /* psClimb */ Each({261, 277, 293, 311, 329, 349, 370, 392, 415, 440, 466, 494}, 80),
  };
  return tunes;
}

}  // namespace

uint32_t NoteFrequency(std::string_view Name) noexcept {
  for (const TNote& n : cNotes)
    if (Name == n.Name) return n.Frequency;
  return 0;
}

// A value outside the enumeration makes at() throw std::out_of_range instead of reading past the
// table.
const std::vector<TTone>& PresetTune(TPresetSound Tune) { return Tunes().at(static_cast<std::size_t>(Tune)); }

// ---------------------------------------------------------------------------------------
// The tune file

namespace {

bool IsWordChar(char C) noexcept {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

[[noreturn]] void WrongChar() { throw EBeepError("Beeper: Wrong Char"); }

// The text from P up to the next comma, at most 4 characters; P moves past the comma.
std::string_view Field(std::string_view Text, std::size_t& P) {
  std::size_t q = P;
  while (q < Text.size() && q - P < 4 && Text[q] != ',') ++q;
  // The loop also stops after 4 characters or at the end of the text, so a comma must stand right
  // there: for "20000," it stops at the fifth digit and raises.
  if (q >= Text.size() || Text[q] != ',') WrongChar();
  std::string_view f = Text.substr(P, q - P);
  P = q + 1;
  return f;
}

// A comma is a separator too, so extra commas and line ends between fields do no harm.
void SkipSeparators(std::string_view Text, std::size_t& P) {
  while (P < Text.size() && !IsWordChar(Text[P])) ++P;
}

}  // namespace

void ReadTune(std::string_view Text, const std::string& TuneName, const std::string& FileName,
              const std::function<void(const TTone&)>& Play) {
  const std::size_t at = Text.find(TuneName);
  if (at == std::string_view::npos)
    throw EBeepError("Can Not Locate Song " + TuneName + " in " + FileName);
  // This can lie past the end when the name closes the text. SkipSeparators then does nothing, and
  // the size test below must come before substr, which throws for a start beyond the end.
  std::size_t p = at + TuneName.size() + 1;
  for (;;) {
    SkipSeparators(Text, p);
    if (p >= Text.size() || Text.substr(p, 4) == "FINE") return;
    const std::string_view name = Field(Text, p);
    SkipSeparators(Text, p);
    const std::string_view digits = Field(Text, p);
    if (digits.empty()) WrongChar();
    uint32_t ms = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') WrongChar();
      // Field allows at most 4 digits, so ms cannot exceed 9999.
      ms = ms * 10 + static_cast<uint32_t>(c - '0');
    }
    // The duration of an unknown note has been read and checked by now, so a broken one still
    // raises; the skipped note leaves no pause behind.
    if (const uint32_t f = NoteFrequency(name)) Play({f, ms});
  }
}

// ---------------------------------------------------------------------------------------
// Samples and the test sinks

std::vector<int16_t> ToneSamples(const TTone& Tone, uint32_t SampleRate) {
  // The product is taken in 64 bits, since at 44100 samples a second 32 bits would overflow after
  // about 97 seconds. A part of a sample is dropped: 5 ms gives 220, not 220.5.
  const std::size_t count = static_cast<std::size_t>(uint64_t(SampleRate) * Tone.Milliseconds / 1000);
  std::vector<int16_t> out(count, 0);
  if (Tone.Frequency < MinAudibleFrequency || Tone.Frequency > MaxAudibleFrequency) return out;
  // Sample i lies in half period floor(2 * f * i / rate); even halves are high.
  constexpr int16_t Amplitude = 6000;
  // The level is computed from i itself, so rounding errors do not add up over a long tone. With
  // 440 Hz at 44100, i = 50 gives 44000 / 44100 = 0, high, and i = 51 gives 44880 / 44100 = 1,
  // low.
  for (std::size_t i = 0; i < count; ++i)
    out[i] = ((uint64_t(2) * Tone.Frequency * i / SampleRate) % 2 == 0) ? Amplitude : -Amplitude;
  return out;
}

TWavSink::TWavSink(std::string FileName, uint32_t SampleRate) : FFileName(std::move(FileName)), FSampleRate(SampleRate) {}

void TWavSink::Play(const TTone& Tone) {
  const std::vector<int16_t> s = ToneSamples(Tone, FSampleRate);
  FSamples.insert(FSamples.end(), s.begin(), s.end());
}

// Builds the 44-byte header and the samples in memory, low byte first whatever the byte order of
// the machine. The samples are kept, so a later Save writes them again with those added since.
void TWavSink::Save() {
  std::string out;
  auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&out](uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  const uint32_t data = static_cast<uint32_t>(FSamples.size() * 2);
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  u32(36 + data);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(FSampleRate);
  // Bytes per second: one channel of 2 bytes a sample.
  u32(FSampleRate * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(data);
  for (int16_t s : FSamples) u16(static_cast<uint16_t>(s));
  FileSys::AtomicWriteFile(FFileName, out);
}

// ---------------------------------------------------------------------------------------
// The process's route

namespace {

// Sink points either into Own or to a sink owned by the caller; in the second case Own is empty.
struct TRouteState {
  TSoundRoute Route = srNone;
  TSoundSink* Sink = nullptr;               // the route in use
  std::unique_ptr<TSoundSink> Own;          // a device route chosen here
};

TRouteState& Routes() {
  static TRouteState state;
  return state;
}

// The choice is made when no sink is set and then kept. After SetSoundSink(nullptr) a tone from an
// existing component brings on a new choice just as a new component does.
TSoundSink& CurrentSink() {
  TRouteState& r = Routes();
  if (!r.Sink) {
    r.Own = detail::ChooseRoute("/sys", "/dev", "default", r.Route);
    r.Sink = r.Own.get();
  }
  return *r.Sink;
}

}  // namespace

TSoundRoute SoundRoute() noexcept { return Routes().Route; }

void SetSoundSink(TSoundSink* Sink) {
  TRouteState& r = Routes();
  // Destroys a device route chosen earlier; Sink may point to it, so it is replaced at once.
  r.Own.reset();
  r.Sink = Sink;
  r.Route = Sink ? srSink : srNone;
}

// ---------------------------------------------------------------------------------------
// TBTBeeper

TBTBeeper::TBTBeeper(Classes::TComponent* AOwner) : TComponent(AOwner) {}

void TBTBeeper::AfterConstruction() {
  inherited::AfterConstruction();
  CurrentSink();
}

void TBTBeeper::BeforeDestruction() {
  // Looks at Routes() directly, because CurrentSink would choose a route just to destroy a
  // component. The route is shared, so this also cuts off a speaker tone started through another
  // component.
  if (Routes().Route == srSpeaker && Routes().Sink) Routes().Sink->Quiet();
  inherited::BeforeDestruction();
}

void TBTBeeper::SetBeatDuration(TBeatDuration Value) noexcept {
  FBeatDuration = Value;
  // Relies on the order of TBeatDuration: bd_500 has ordinal 0 and gives 500 * 1, bd_2000 has
  // ordinal 3 and gives 500 * 4.
  FBeatMs = 500u * (static_cast<uint32_t>(Value) + 1);
}

// Beeps, pauses and both kinds of tune end up here, so this one test keeps them silent at design
// time. FPlaying is not looked at: a single tone may sound during a tune.
void TBTBeeper::BeepFor(uint32_t Frequency, uint32_t Milliseconds) {
  if (IsDesigning()) return;
  CurrentSink().Play({Frequency, Milliseconds});
}

void TBTBeeper::PlayPresetSound(TPresetSound Tune) {
  if (IsDesigning() || FPlaying) return;
  FPlaying = true;
  // The guard is made after the early return, so a refused nested call does not clear the flag of
  // the tune that is playing.
  System::TScopeExit done([this]() noexcept { FPlaying = false; });
  for (const TTone& t : PresetTune(Tune)) BeepFor(t.Frequency, t.Milliseconds);
}

// At design time the file is still read and its errors are raised; BeepFor then drops the tones.
void TBTBeeper::PlayTextFile(const std::string& FileName, const std::string& TuneName) {
  if (FPlaying) return;
  FPlaying = true;
  System::TScopeExit done([this]() noexcept { FPlaying = false; });
  std::ifstream in(FileSys::ToOsPath(FileName), std::ios::binary);
  std::string text;
  if (in) {
    // One byte more than the limit is asked for, so a file that is too large shows itself by its
    // size without being read whole.
    text.resize(MaxTuneFileSize + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
  }
  // A file shorter than the buffer sets eof and fail on the stream, which is normal here; bad()
  // reports a real read error.
  if (!FileSys::FileExists(FileName) || !in.is_open() || in.bad() || text.size() > MaxTuneFileSize)
    throw EBeepError("Beeper: Cannot read " + FileName);
  ReadTune(text, TuneName, FileName, [this](const TTone& t) { BeepFor(t.Frequency, t.Milliseconds); });
}

void Register() { Classes::RegisterComponents("NonVis", {TBTBeeper::StaticClass()}); }

}  // namespace vexa::Beeper
