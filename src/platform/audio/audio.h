// Sound effects: load, play, stop, pitch, volume, mute.
//
//   Audio& audio = engine().audio();
//   SoundId thud = audio.Load(assets / "sounds/thud.wav", &error);  // once; later calls are a lookup
//   VoiceId v = audio.Play(thud, {.volume = 0.8f, .loop = true});
//   audio.SetPitch(v, 1.5f);  ...  audio.Stop(v);
//
// The game calls Audio on the main thread. Audio hands each call to the Mixer through a
// fixed ring, and the device pulls mixed samples on its own thread: no call blocks or
// allocates once the sounds are loaded. Nothing the game can read back depends on what
// was heard, so sound stays out of the deterministic simulation.
//
// The device is chosen in EngineOptions (an SDL output in window runs); the default is the
// null device, which pulls nothing: headless runs and tests still "play" every sound, and
// played() lists them, but nothing is mixed.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/mixer.h"

namespace platform {

class Log;

// A loaded sound, as Audio names it; 0 is none.
using SoundId = int;

// Where mixed sound goes.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Output rate, frames per second; the mixer is made for it.
  virtual int sampleRate() const = 0;
  // Starts pulling from `mixer` (from any thread, until Stop). False when nothing will
  // ever be pulled: the device is silent.
  virtual bool Start(Mixer& mixer) = 0;
  // No Render call runs or starts once this returns.
  virtual void Stop() = 0;
  virtual std::string name() const = 0;
};

// Pulls nothing: every sound plays silently.
class NullAudioDevice final : public AudioDevice {
 public:
  int sampleRate() const override { return 48000; }
  bool Start(Mixer&) override { return false; }
  void Stop() override {}
  std::string name() const override { return "none"; }
};

// Whether LoadWav decodes the sample data or only checks the file and reads its format.
enum class WavSamples { Decode, Skip };

// Reads a RIFF WAV file (PCM 8, 16 or 24 bit, or 32-bit float; mono or stereo). On failure
// returns false with a message naming the file and what is wrong. With Skip, every check is
// made but `out.samples` stays empty.
bool LoadWav(const std::filesystem::path& file, SoundClip& out, std::string* error,
             WavSamples samples = WavSamples::Decode);

class Audio {
 public:
  // How many started sounds played() keeps; older ones are dropped, half at a time.
  static constexpr size_t kPlayedKept = 4096;
  // Seconds a Stop fades out by default: short enough to feel instant, long enough not to click.
  static constexpr float kStopFade = 0.03f;

  // `device` empty: the null device.
  Audio(std::unique_ptr<AudioDevice> device, Log& log);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Decodes a WAV file the first time its path is asked for; later calls return the same
  // sound. 0 (and the message in *error) when it cannot be read. With a silent device the
  // file is checked and named but its samples are not decoded (nothing would mix them).
  SoundId Load(const std::filesystem::path& file, std::string* error);
  // The same for `file` under `folder` (an asset path under the assets folder). A pair asked
  // for before is found as it was given, without joining and normalising the path again.
  SoundId Load(const std::filesystem::path& folder, std::string_view file, std::string* error);
  // The sound with this name (the file's stem), 0 when none is loaded.
  SoundId Find(std::string_view name) const;
  const SoundClip* clip(SoundId sound) const;

  // Starts a sound. Returns its voice, or 0 when muted or the sound is unknown. Voices
  // end by themselves (one-shots) or when stopped; a call naming an ended voice does nothing.
  VoiceId Play(SoundId sound, const PlayParams& params = {});
  void Stop(VoiceId voice, float fadeSeconds = kStopFade);
  void SetVolume(VoiceId voice, float volume);
  void SetPitch(VoiceId voice, float pitch);
  void SetPan(VoiceId voice, float pan);
  void StopAll(float fadeSeconds = kStopFade);

  // Muted: what plays fades out, and Play starts nothing until it is unmuted.
  void SetMuted(bool muted);
  bool muted() const { return muted_; }

  // True when a device pulls the mixer (something can be heard).
  bool audible() const { return started_; }
  std::string deviceName() const { return device_->name(); }
  Mixer& mixer() { return *mixer_; }

  // The sounds started so far, oldest first (the last kPlayedKept at most).
  const std::vector<SoundId>& played() const { return played_; }
  std::vector<std::string> PlayedNames() const;
  // Every sound started since the engine began (dropped ones included).
  int64_t playedCount() const { return playedCount_; }

 private:
  void Send(const MixerCommand& command);

  Log* log_;
  std::unique_ptr<AudioDevice> device_;
  std::unique_ptr<Mixer> mixer_;
  bool started_ = false;
  bool muted_ = false;
  // Stable addresses: the mixer holds clip pointers while the device runs.
  std::vector<std::unique_ptr<SoundClip>> clips_;
  std::map<std::string, SoundId, std::less<>> byPath_;
  std::map<std::string, SoundId, std::less<>> byFolderAndFile_;  // folder, '\0', file
  VoiceId nextVoice_ = 1;
  std::vector<SoundId> played_;
  int64_t playedCount_ = 0;
  bool warnedFull_ = false;
};

}  // namespace platform
