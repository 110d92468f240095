#include "platform/audio/sdl_audio_device.h"

#include <SDL.h>

namespace platform {

namespace {

// Frames per device buffer: about 11 ms at 48 kHz, short enough that a press is heard at once.
constexpr int kBufferFrames = 512;
constexpr int kPreferredRate = 48000;

class SdlAudioDevice final : public AudioDevice {
 public:
  ~SdlAudioDevice() override {
    if (device_ != 0) {
      Stop();
      SDL_CloseAudioDevice(device_);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // Opens the default output; the device starts paused, so the callback waits for Start.
  bool Open(std::string* why) {
    SDL_AudioSpec want{};
    want.freq = kPreferredRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      if (why) *why = std::string("no sound output: ") + SDL_GetError();
      return false;
    }
    rate_ = have.freq;
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver ? driver : "?";
    return true;
  }

  int sampleRate() const override { return rate_; }

  bool Start(Mixer& mixer) override {
    SDL_LockAudioDevice(device_);
    mixer_ = &mixer;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Stop() override {
    // Taking the device's lock waits out a callback that is running now.
    SDL_LockAudioDevice(device_);
    mixer_ = nullptr;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 1);
  }

  std::string name() const override { return "sdl:" + driver_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    if (device->mixer_) {
      device->mixer_->Render(reinterpret_cast<float*>(stream), frames);
    } else {
      SDL_memset(stream, 0, static_cast<size_t>(bytes));
    }
  }

  SDL_AudioDeviceID device_ = 0;
  int rate_ = kPreferredRate;
  std::string driver_;
  Mixer* mixer_ = nullptr;  // set and cleared under the device's lock
};

}  // namespace

std::unique_ptr<AudioDevice> OpenSdlAudioDevice(std::string* why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (why) *why = std::string("cannot start SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  auto device = std::make_unique<SdlAudioDevice>();
  if (!device->Open(why)) return nullptr;  // its destructor quits the subsystem again
  return device;
}

}  // namespace platform
