// SoundRoutes: the device routes of the beeper and the choice between them.
//
// TSpeakerSink writes EV_SND/SND_TONE events to the PC speaker's evdev node (the tone's
// frequency, then 0 at its end). TAlsaSink plays a square wave on an ALSA PCM device; the
// ALSA library is loaded at run time, so a system without it takes the silent route.
// TSilentSink only waits. Every route sleeps on the monotonic clock until a tone's end.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "vexalib/controls/Beeper.h"

namespace vexa::Beeper::detail {

// Sleeps until Milliseconds have passed since Start on the monotonic clock.
void SleepUntil(std::chrono::steady_clock::time_point Start, uint32_t Milliseconds) noexcept;

class TSilentSink : public TSoundSink {
 public:
  void Play(const TTone& Tone) override;
};

class TSpeakerSink : public TSoundSink {
 public:
  // Takes the open descriptor of the device.
  explicit TSpeakerSink(int Fd) : FFd(Fd) {}
  ~TSpeakerSink() override;
  void Play(const TTone& Tone) override;
  void Quiet() noexcept override;

 private:
  void Send(int32_t Frequency) noexcept;
  int FFd;
};

class TAlsaSink : public TSoundSink {
 public:
  // The device opened for playback, or null when the library or the device cannot be had.
  static std::unique_ptr<TAlsaSink> Open(const std::string& Device, uint32_t SampleRate = 44100);
  ~TAlsaSink() override;
  void Play(const TTone& Tone) override;
  // The functions of the ALSA library used here.
  struct TApi;

 private:
  TAlsaSink(const TApi* Api, void* Pcm, uint32_t SampleRate) : FApi(Api), FPcm(Pcm), FSampleRate(SampleRate) {}
  const TApi* FApi;
  void* FPcm;
  uint32_t FSampleRate;
};

// The evdev node of the PC speaker under DevRoot ("/dev"): the input device whose name
// under SysRoot ("/sys") is "PC Speaker" or whose by-path link ends in "-event-spkr";
// "" when there is none.
std::string FindSpeakerDevice(const std::string& SysRoot, const std::string& DevRoot);

// The route in order: the speaker when its node opens for writing, else ALSA's Device
// (when AlsaDevice is not empty), else silence.
std::unique_ptr<TSoundSink> ChooseRoute(const std::string& SysRoot, const std::string& DevRoot,
                                        const std::string& AlsaDevice, TSoundRoute& Route);

}  // namespace vexa::Beeper::detail
