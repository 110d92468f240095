// GameSounds: the round's sound effects, and the UI's click.
//
//   press    the press that starts the crouch
//   takeoff  the take-off (a tip-over without one stays quiet)
//   whoosh   looped while the figure is in the air; its pitch and loudness follow the spin
//   flip     each counted flip, a semitone higher per flip of the round (up to an octave)
//   thud     feet or body meeting the ground, at every ending
//   cheer    an upright landing on the target, after the thud
//   crash    a fall, after the thud: limbs hitting the floor
//   click    every button the pointer clicks (set as the UI's click sound)
//   unlock   a chooser entry opens for good (PlayUnlock)
//
// Whether sound is muted is stored under "SoundMuted" (1 muted) and applied when the scene
// starts, so a round begun straight from a restart is as quiet as the menu left it.
#pragma once

#include "effects/round_watch.h"
#include "platform/audio/audio.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace game {

class GameSounds : public platform::Component {
 public:
  // WAV files under assets/.
  platform::AssetPath press, takeoff, whoosh, flip, thud, cheer, crash, click, unlock;
  // Whoosh pitch at a spin multiplier of 1, and how much each unit of spin adds.
  float whooshBasePitch = 0.7f;
  float whooshPitchPerSpin = 0.09f;
  // Whoosh loudness at a spin multiplier of 1 and at the top spin (15).
  float whooshQuiet = 0.25f;
  float whooshLoud = 0.9f;

  void Fields(platform::FieldVisitor& v) override;

  // Loads the sounds, applies the stored mute setting, gives the UI its click.
  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  void PlayUnlock();
  // The active scene's sounds, if it has them.
  static GameSounds* Find(platform::Engine& engine);

  // Stored mute setting: the store key and its reading.
  static constexpr const char* kMutedKey = "SoundMuted";
  static bool StoredMuted();
  static void StoreMuted(bool muted);

 private:
  platform::SoundId Load(const platform::AssetPath& path);
  void Play(platform::SoundId sound, float pitch = 1, float volume = 1);
  void StopWhoosh();

  platform::SoundId press_ = 0, takeoff_ = 0, whoosh_ = 0, flip_ = 0, thud_ = 0, cheer_ = 0, crash_ = 0, click_ = 0,
                    unlock_ = 0;
  platform::VoiceId whooshVoice_ = 0;
  RoundWatch watch_;
};

}  // namespace game
