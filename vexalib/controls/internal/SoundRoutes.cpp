// SoundRoutes: the PC speaker through evdev, ALSA loaded at run time, and silence.
#include "vexalib/controls/internal/SoundRoutes.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/input.h>
#include <time.h>
#include <unistd.h>

#include <alsa/asoundlib.h>  // types and prototypes only: the functions come from dlsym

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <type_traits>
#include <vector>

namespace vexa::Beeper::detail {

namespace fs = std::filesystem;

void SleepUntil(std::chrono::steady_clock::time_point Start, uint32_t Milliseconds) noexcept {
  // steady_clock is CLOCK_MONOTONIC on Linux; clock_nanosleep sleeps to an absolute time
  // on that clock, so a wake-up by a signal just sleeps again.
  const auto end = Start + std::chrono::milliseconds(Milliseconds);
  // timespec wants whole seconds and a remainder below one billion: 12345678901 ns becomes 12 s
  // and 345678901 ns.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(end.time_since_epoch()).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  // clock_nanosleep returns its error code instead of setting errno. Since the end time is
  // absolute, repeating the call after a signal does not lengthen the wait.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

// Both limits count as audible. The speaker sink treats a tone outside them as a rest: it sends no
// event but still waits out the duration.
static bool Audible(uint32_t Frequency) noexcept {
  return Frequency >= MinAudibleFrequency && Frequency <= MaxAudibleFrequency;
}

// ---------------------------------------------------------------------------------------
// Silence

void TSilentSink::Play(const TTone& Tone) { SleepUntil(std::chrono::steady_clock::now(), Tone.Milliseconds); }

// ---------------------------------------------------------------------------------------
// The PC speaker

TSpeakerSink::~TSpeakerSink() {
  // The tone is switched off while the descriptor is still open; the sink owns that descriptor and
  // closes it afterwards.
  Quiet();
  ::close(FFd);
}

void TSpeakerSink::Send(int32_t Frequency) noexcept {
  input_event ev{};
  ev.type = EV_SND;
  ev.code = SND_TONE;
  ev.value = Frequency;
  // A speaker that stopped taking events only makes the tune silent.
  [[maybe_unused]] ssize_t n = ::write(FFd, &ev, sizeof ev);
}

void TSpeakerSink::Play(const TTone& Tone) {
  // Taken before the event is written, so the time spent writing counts as part of the tone and a
  // tune does not drift.
  const auto start = std::chrono::steady_clock::now();
  const bool sound = Audible(Tone.Frequency);
  if (sound) Send(static_cast<int32_t>(Tone.Frequency));
  SleepUntil(start, Tone.Milliseconds);
  // The device holds a tone until it is told otherwise, so a tone that was started must be ended
  // with frequency 0.
  if (sound) Send(0);
}

void TSpeakerSink::Quiet() noexcept { Send(0); }

// Tries the by-path links first and falls back to the device names in sysfs. The error_code
// overloads turn a directory that cannot be opened into an empty listing, so a system without
// these paths yields "".
std::string FindSpeakerDevice(const std::string& SysRoot, const std::string& DevRoot) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(DevRoot + "/input/by-path", ec)) {
    const std::string name = e.path().filename().string();
    // The suffix is 11 characters long; the size test keeps the subtraction from wrapping on
    // shorter names.
    if (name.size() >= 11 && name.compare(name.size() - 11, 11, "-event-spkr") == 0) {
      const fs::path target = fs::canonical(e.path(), ec);
      // A link whose target cannot be resolved is passed over and the search goes on.
      if (!ec) return target.string();
    }
  }
  std::vector<std::string> events;
  for (const auto& e : fs::directory_iterator(SysRoot + "/class/input", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("event", 0) == 0) events.push_back(name);
  }
  // Directory order is unspecified, so sorting makes the choice repeatable. The order is textual:
  // event10 comes before event2.
  std::sort(events.begin(), events.end());
  for (const std::string& ev : events) {
    std::ifstream in(SysRoot + "/class/input/" + ev + "/device/name");
    std::string line;
    if (std::getline(in, line) && line == "PC Speaker") return DevRoot + "/input/" + ev;
  }
  return {};
}

// ---------------------------------------------------------------------------------------
// ALSA

struct TAlsaSink::TApi {
  // Each pointer takes its type from the ALSA header's prototype, so calls through the table are
  // checked like direct calls.
  decltype(&snd_pcm_open) Open = nullptr;
  decltype(&snd_pcm_set_params) SetParams = nullptr;
  decltype(&snd_pcm_writei) WriteI = nullptr;
  decltype(&snd_pcm_recover) Recover = nullptr;
  decltype(&snd_pcm_drain) Drain = nullptr;
  decltype(&snd_pcm_close) Close = nullptr;
  decltype(&snd_lib_error_set_handler) SetErrorHandler = nullptr;
};

namespace {

// ALSA's own error printing goes nowhere: a missing device is a route not taken.
void NoAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

const TAlsaSink::TApi* LoadAlsa();

}  // namespace

// Gives null when the library, the device or the parameters fail. On success the sink owns the PCM
// handle and closes it in its destructor.
std::unique_ptr<TAlsaSink> TAlsaSink::Open(const std::string& Device, uint32_t SampleRate) {
  const TApi* api = LoadAlsa();
  if (!api) return nullptr;
  snd_pcm_t* pcm = nullptr;
  // Mode 0 opens the device in blocking mode, so a later write waits for room in the buffer.
  if (api->Open(&pcm, Device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
  // 16-bit mono, resampled by ALSA where the device needs it, 100 ms of latency.
  if (api->SetParams(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SampleRate, 1, 100000) < 0) {
    api->Close(pcm);
    return nullptr;
  }
  return std::unique_ptr<TAlsaSink>(new TAlsaSink(api, pcm, SampleRate));
}

TAlsaSink::~TAlsaSink() {
  auto* pcm = static_cast<snd_pcm_t*>(FPcm);
  // Drain lets the queued samples play out; closing straight away would cut off the end of the
  // last tone.
  FApi->Drain(pcm);
  FApi->Close(pcm);
}

void TAlsaSink::Play(const TTone& Tone) {
  const auto start = std::chrono::steady_clock::now();
  auto* pcm = static_cast<snd_pcm_t*>(FPcm);
  const std::vector<int16_t> samples = ToneSamples(Tone, FSampleRate);
  std::size_t done = 0;
  while (done < samples.size()) {
    // ALSA counts frames, and with one channel a frame is one sample, so done serves both as frame
    // count and as index. A write may accept fewer frames than offered.
    snd_pcm_sframes_t n = FApi->WriteI(pcm, samples.data() + done, samples.size() - done);
    // Recover returns 0 after handling an underrun or a suspend, so done stays put and the same
    // samples are offered again. A negative result means it could not help.
    if (n < 0) n = FApi->Recover(pcm, static_cast<int>(n), 1);
    if (n < 0) break;  // the device is gone: the rest of the tone is silence
    done += static_cast<std::size_t>(n);
  }
  // The writes return once the samples are queued, not when they have been heard, so the rest of
  // the duration is waited out here.
  SleepUntil(start, Tone.Milliseconds);
}

namespace {

const TAlsaSink::TApi* LoadAlsa() {
  // The static initializer runs once, even with several threads, and its result is kept: after a
  // failed load, later calls return null without trying again. After success the library stays
  // loaded, because the table points into it.
  static const TAlsaSink::TApi* api = []() -> const TAlsaSink::TApi* {
    void* lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static TAlsaSink::TApi a;
    auto sym = [lib](auto& Fn, const char* Name) {
      Fn = reinterpret_cast<std::remove_reference_t<decltype(Fn)>>(::dlsym(lib, Name));
      return Fn != nullptr;
    };
    // All or nothing: a single missing function makes the library count as absent, so callers need
    // not test individual pointers.
    if (!sym(a.Open, "snd_pcm_open") || !sym(a.SetParams, "snd_pcm_set_params") ||
        !sym(a.WriteI, "snd_pcm_writei") || !sym(a.Recover, "snd_pcm_recover") || !sym(a.Drain, "snd_pcm_drain") ||
        !sym(a.Close, "snd_pcm_close") || !sym(a.SetErrorHandler, "snd_lib_error_set_handler"))
      return nullptr;
    a.SetErrorHandler(&NoAlsaErrors);
    return &a;
  }();
  return api;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The choice

std::unique_ptr<TSoundSink> ChooseRoute(const std::string& SysRoot, const std::string& DevRoot,
                                        const std::string& AlsaDevice, TSoundRoute& Route) {
  const std::string speaker = FindSpeakerDevice(SysRoot, DevRoot);
  if (!speaker.empty()) {
    // A node that exists but cannot be opened for writing, for example for lack of permission,
    // falls through to ALSA.
    const int fd = ::open(speaker.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      Route = srSpeaker;
      return std::make_unique<TSpeakerSink>(fd);
    }
  }
  if (!AlsaDevice.empty()) {
    if (auto alsa = TAlsaSink::Open(AlsaDevice)) {
      Route = srAlsa;
      return alsa;
    }
  }
  // Silence needs no device, so the caller gets a sink in every case and Route names the one
  // returned.
  Route = srSilent;
  return std::make_unique<TSilentSink>();
}

}  // namespace vexa::Beeper::detail
