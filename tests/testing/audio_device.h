// A sound output the test pulls by hand: what it renders is what a sound card would get.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace testing_support {

class ManualAudioDevice final : public platform::AudioDevice {
 public:
  explicit ManualAudioDevice(int rate = 48000) : rate_(rate) {}
  int sampleRate() const override { return rate_; }
  bool Start(platform::Mixer& mixer) override {
    mixer_ = &mixer;
    return true;
  }
  void Stop() override { mixer_ = nullptr; }
  std::string name() const override { return "manual"; }

  // `frames` stereo frames, interleaved L R (nothing rendered once stopped: 99s).
  std::vector<float> Pull(int frames) {
    std::vector<float> out(static_cast<size_t>(2 * frames), 99.0f);
    if (mixer_) mixer_->Render(out.data(), frames);
    return out;
  }
  // The loudest sample of the next `frames`.
  float Peak(int frames) {
    float peak = 0;
    for (float v : Pull(frames)) peak = std::max(peak, std::abs(v));
    return peak;
  }
  platform::Mixer* mixer() const { return mixer_; }

 private:
  int rate_;
  platform::Mixer* mixer_ = nullptr;
};

// A device seen through another one, so a test keeps it across engines.
class BorrowedAudioDevice final : public platform::AudioDevice {
 public:
  explicit BorrowedAudioDevice(platform::AudioDevice& target) : t_(target) {}
  int sampleRate() const override { return t_.sampleRate(); }
  bool Start(platform::Mixer& mixer) override { return t_.Start(mixer); }
  void Stop() override { t_.Stop(); }
  std::string name() const override { return t_.name(); }

 private:
  platform::AudioDevice& t_;
};

}  // namespace testing_support
