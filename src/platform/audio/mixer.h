// The mixer: up to kVoices sounds at once, each with its own volume, pitch and pan, summed
// into float stereo at the device's rate.
//
// Two sides, two threads:
//   main thread    Post(command)      a fixed ring; never blocks, never allocates
//   device thread  Render(out, n)     applies what was posted, then mixes n frames
// Pitch resamples by linear interpolation (a pitch of 2 plays an octave up and twice as
// fast). Every change of volume is ramped over a few milliseconds, so nothing clicks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A decoded sound: interleaved float samples in [-1, 1] at its own rate.
struct SoundClip {
  std::string name;      // the file's stem ("thud" for sounds/thud.wav)
  int sampleRate = 48000;
  int channels = 1;      // 1 or 2
  std::vector<float> samples;
  int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
  double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0; }
};

// A playing sound, as the main thread names it; 0 is none.
using VoiceId = uint32_t;

struct PlayParams {
  float volume = 1;  // linear gain, 0..
  float pitch = 1;   // playback rate factor, 0.05..8
  float pan = 0;     // -1 left .. 1 right: the far side fades out
  bool loop = false; // plays until stopped
};

struct MixerCommand {
  enum class Kind : uint8_t { Play, Stop, SetVolume, SetPitch, SetPan, StopAll, SetMasterGain };
  Kind kind = Kind::Play;
  VoiceId voice = 0;
  const SoundClip* clip = nullptr;  // Play: must outlive the mixer
  PlayParams params;                // Play
  float value = 0;                  // Stop: fade seconds; Set*: the new value
};

class Mixer {
 public:
  static constexpr int kVoices = 24;
  static constexpr int kCommandCapacity = 1024;
  // Seconds over which volume changes (and the start of a sound) are ramped.
  static constexpr float kRampSeconds = 0.004f;

  explicit Mixer(int sampleRate);

  // Main thread. False when the ring is full: the command is dropped (nothing is drawn
  // from it; a device that stopped pulling cannot block the game).
  bool Post(const MixerCommand& command);

  // Device thread. Writes `frames` interleaved stereo frames (L, R) into `out`.
  void Render(float* out, int frames);

  int sampleRate() const { return sampleRate_; }
  // Voices sounding after the last Render (device thread, or tests that render themselves).
  int activeVoices() const;
  // Commands dropped because the ring was full.
  int64_t droppedCommands() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Voice {
    VoiceId id = 0;
    const SoundClip* clip = nullptr;
    double position = 0;   // frames into the clip
    double step = 1;       // frames of the clip per output frame, now
    double targetStep = 1;
    float gain = 0;        // now
    float targetGain = 0;
    float gainRate = 0;    // largest change per output frame
    float left = 1, right = 1;  // pan gains
    bool loop = false;
    bool stopping = false; // freed once its gain reaches 0
    uint64_t started = 0;  // order of starting, for stealing the oldest voice
  };

  void Apply(const MixerCommand& c);
  Voice* Find(VoiceId id);
  Voice& FreeVoice();
  void SetPan(Voice& v, float pan) const;
  double StepFor(const Voice& v, float pitch) const;
  void MixVoice(Voice& v, float* out, int frames);

  const int sampleRate_;
  std::array<Voice, kVoices> voices_{};
  uint64_t startCounter_ = 0;
  float master_ = 1, targetMaster_ = 1;

  std::array<MixerCommand, kCommandCapacity> ring_{};
  std::atomic<uint32_t> head_{0};  // next slot the main thread writes
  std::atomic<uint32_t> tail_{0};  // next slot the device thread reads
  std::atomic<int64_t> dropped_{0};
  std::atomic<int> active_{0};
};

}  // namespace platform
