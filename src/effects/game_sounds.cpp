/*
 * Plays the round's sounds by asking a RoundWatch each frame what changed and mapping each change
 * to a sound loaded in Awake. The one state kept between frames is the looping whoosh voice: it
 * starts at take-off or tip-over, follows the spin, and is stopped by the round's end or when the
 * component is disabled or destroyed.
 */
#include "effects/game_sounds.h"

#include <algorithm>
#include <cmath>

#include "core/save_manager.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "platform/ui/ui.h"

namespace game {

namespace {
// An equal-tempered semitone, the twelfth root of two: twelve steps double the pitch.
constexpr float kSemitone = 1.05946309f;
constexpr int kFlipSteps = 12;  // the flip's pitch stops rising after an octave
constexpr float kMaxSpin = 15;
}  // namespace

void GameSounds::Fields(platform::FieldVisitor& v) {
  v("press", press);
  v("takeoff", takeoff);
  v("whoosh", whoosh);
  v("flip", flip);
  v("thud", thud);
  v("cheer", cheer);
  v("crash", crash);
  v("click", click);
  v("unlock", unlock);
  v("whooshBasePitch", whooshBasePitch);
  v("whooshPitchPerSpin", whooshPitchPerSpin);
  v("whooshQuiet", whooshQuiet);
  v("whooshLoud", whooshLoud);
}

platform::SoundId GameSounds::Load(const platform::AssetPath& path) {
  // An unset path gives id 0 without an error line; a file that fails to load is logged.
  if (path.empty()) return 0;
  std::string error;
  platform::SoundId id = engine().audio().Load(engine().scenes().assetsDir(), path.path, &error);
  if (!id) engine().log().Error(error);
  return id;
}

void GameSounds::Awake() {
  press_ = Load(press);
  takeoff_ = Load(takeoff);
  whoosh_ = Load(whoosh);
  flip_ = Load(flip);
  thud_ = Load(thud);
  cheer_ = Load(cheer);
  crash_ = Load(crash);
  click_ = Load(click);
  unlock_ = Load(unlock);
  engine().audio().SetMuted(StoredMuted());
  engine().ui().SetClickSound(click_);
}

bool GameSounds::StoredMuted() { return SaveManager::Get(kMutedKey, 0) != 0; }

void GameSounds::StoreMuted(bool muted) { SaveManager::Set(kMutedKey, muted ? 1 : 0); }

GameSounds* GameSounds::Find(platform::Engine& engine) { return engine.world().FindFirstActive<GameSounds>(); }

void GameSounds::Play(platform::SoundId sound, float pitch, float volume) {
  engine().audio().Play(sound, {.volume = volume, .pitch = pitch});
}

void GameSounds::PlayUnlock() { Play(unlock_); }

void GameSounds::StopWhoosh() {
  // Zero means no voice is running, so repeated calls from the ending, OnDisable and OnDestroy do
  // nothing more.
  if (whooshVoice_) engine().audio().Stop(whooshVoice_, 0.12f);
  whooshVoice_ = 0;
}

void GameSounds::Update() {
  const RoundWatch::Changes c = watch_.Look(engine());
  platform::Audio& audio = engine().audio();
  if (c.pressed) Play(press_);
  if (c.tookOff) Play(takeoff_);
  // The voice check keeps a second loop from starting over the first, whose id would be lost and
  // could not be stopped.
  if ((c.tookOff || c.tippedOver) && !whooshVoice_)
    whooshVoice_ = audio.Play(whoosh_, {.volume = whooshQuiet, .pitch = whooshBasePitch, .loop = true});
  if (whooshVoice_ && c.spinning) {
    // Loudness is limited to the 1 to 15 range, but pitch is not. With the default settings a spin
    // of 8 gives t = 0.5, volume 0.575 and pitch 1.33.
    const float t = std::clamp((c.spin - 1) / (kMaxSpin - 1), 0.0f, 1.0f);
    audio.SetPitch(whooshVoice_, whooshBasePitch + whooshPitchPerSpin * (c.spin - 1));
    audio.SetVolume(whooshVoice_, whooshQuiet + (whooshLoud - whooshQuiet) * t);
  }
  for (int i = 0; i < c.flipsGained; ++i) {
    // Several flips can arrive in one frame, each with its own step: a count of 5 with 2 gained
    // plays steps 3 and 4. The round's first flip is step 0, the unraised pitch.
    const int n = std::min(c.flipCount - c.flipsGained + i, kFlipSteps);
    Play(flip_, std::pow(kSemitone, static_cast<float>(n)));
  }
  if (c.ended != RoundEnding::None) {
    StopWhoosh();
    Play(thud_);
    if (c.ended == RoundEnding::Perfect) Play(cheer_);
    if (c.ended == RoundEnding::Crashed) Play(crash_);
  }
}

void GameSounds::OnDisable() { StopWhoosh(); }

void GameSounds::OnDestroy() {
  StopWhoosh();
  // Cleared only while the UI still holds this id, so a different click set since then stays.
  if (engine().ui().clickSound() == click_) engine().ui().SetClickSound(0);
}

}  // namespace game
