// Rounds on feel_flat with the game's sounds and effects, driven frame by frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "player/play_support.h"
#include "testing/audio_device.h"

namespace feel_test {

using Names = std::vector<std::string>;
using platform::Vec3;

// feel_flat (play_flat with the game's sounds and outcome moments), a round begun, a sound
// device pulled every frame.
struct FeelRound {
  explicit FeelRound(const std::string& scene = "feel_flat", bool playing = true, const std::string& language = "en") {
    if (playing) store.SetInt("RestartFlag", 1);
    testing_support::GameOptions options;
    options.language = language;
    options.store = &store;
    options.audio = &device;
    engine = testing_support::MakeEngine(options);
    testing_support::LoadOrFail(*engine, scene);
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine->RunFrame();
      device.Pull(800);
    }
  }
  void Pointer(platform::InputEvent::Kind kind) {
    platform::InputEvent e;
    e.kind = kind;
    e.position = {270, 480};
    engine->QueueInput(e);
    Frames(1);
  }
  game::GameManager& manager() { return game::GameManager::Instance(); }
  platform::GameObject& character() { return *manager().SpawnedCharacter(); }
  // Frames until `done` holds (at most `limit` real seconds); false if it never did.
  template <class F>
  bool Until(F done, double limit) {
    for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  bool Ended() { return game::GameController::Instance().State() == game::GameState::RoundOver; }
  Names Played() { return engine->audio().PlayedNames(); }

  // Lowers the held-still character onto a spot of feel_flat until the round ends.
  void LowerOnto(Vec3 top, float pitch) {
    character().GetComponent<game::PlayerController>()->mainBody()->SetKinematic(true);
    for (int i = 0; i < 60 && !Ended(); ++i) {
      character().transform().SetPositionAndRotation({top.x, top.y + 0.95f - 0.01f * i, top.z},
                                                     play_test::PitchedExactly(pitch));
      Frames(1);
    }
  }

  platform::MemoryPrefStore store;
  testing_support::ManualAudioDevice device;
  std::unique_ptr<platform::Engine> engine;
};

}  // namespace feel_test
