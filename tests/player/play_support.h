// Rounds on small scenes with the game's real characters, driven frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/math/math.h"
#include "platform/object/world.h"
#include "platform/physics/physics.h"
#include "platform/prefs/pref_store.h"
#include "player/body_controller.h"
#include "player/foot_controller.h"
#include "player/player_controller.h"
#include "testing/fixture.h"

namespace play_test {

constexpr double kFrame = 1.0 / 60;

// play_flat: one place on a wide ground (spawn at the origin, soles on the ground), an
// inactive target 4 m behind, a prop 4 m to the right, an untagged crate 4 m to the left,
// two loose boxes "Pin A" and "Pin B", the characters coral and teal. play_screens: the same
// with the game's canvas (menu, in-play panel, end-of-round card). play_tower: a spawn
// 140 m up with nothing beneath it, over a thick ground.
struct Round {
  explicit Round(const std::string& scene = "play_flat", bool playing = true, int skin = 0) {
    if (playing) store.SetInt("RestartFlag", 1);
    store.SetInt("CurrentSkinIndex", skin);
    testing_support::GameOptions options;
    options.store = &store;
    engine = testing_support::MakeEngine(options);
    testing_support::LoadOrFail(*engine, scene);
    engine->RunFrame();  // starts: the character is placed and prepared
  }

  platform::World& world() { return engine->world(); }
  game::GameController& controller() { return game::GameController::Instance(); }
  game::GameManager& manager() { return game::GameManager::Instance(); }
  platform::GameObject& character() { return *manager().SpawnedCharacter(); }
  game::PlayerController& player() { return *character().GetComponent<game::PlayerController>(); }
  platform::Animator& animator() { return *character().GetComponent<platform::Animator>(); }
  platform::Rigidbody& mainBody() { return *player().mainBody(); }
  game::FootController& feet() { return *character().transform().Find("Feet")->gameObject().GetComponent<game::FootController>(); }
  platform::Transform& bone(const std::string& name) { return *character().transform().FindDeep("mixamorig:" + name); }
  platform::GameObject& object(const std::string& path) { return *world().FindByPath(path); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }
  void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }
  void Pointer(platform::InputEvent::Kind kind) {
    platform::InputEvent e;
    e.kind = kind;
    e.position = {270, 480};
    engine->QueueInput(e);
  }
  // Press or release during the next frame, which is run.
  void Press() {
    Pointer(platform::InputEvent::Kind::PointerDown);
    engine->RunFrame();
  }
  void Release() {
    Pointer(platform::InputEvent::Kind::PointerUp);
    engine->RunFrame();
  }
  // Frames until the predicate holds (at most `limit` seconds); false if it never did.
  template <class F>
  bool Until(F done, double limit = 10) {
    for (int i = 0; i < static_cast<int>(limit / kFrame); ++i) {
      if (done()) return true;
      engine->RunFrame();
    }
    return done();
  }
  bool Ended() { return controller().State() == game::GameState::RoundOver; }
  int Count(const std::string& prefix) {
    int n = 0;
    for (auto& o : world().objects())
      n += !o->isDestroyed() && o->name().rfind(prefix, 0) == 0;
    return n;
  }

  platform::MemoryPrefStore store;
  std::unique_ptr<platform::Engine> engine;
};

// A rotation about X whose pitch reads exactly `degrees` (Euler angles round-trip through
// floats; the nearest input that reads back exactly is used).
inline platform::Quat PitchedExactly(float degrees) {
  float a = degrees;
  for (int i = 0; i < 64; ++i) {
    platform::Quat q = platform::Quat::Euler(a, 0, 0);
    float read = q.EulerAngles().x;
    if (read == degrees) return q;
    a = std::nextafter(a, read > degrees ? -1000.0f : 1000.0f);
  }
  ADD_FAILURE() << "no rotation reads a pitch of exactly " << degrees;
  return platform::Quat::Euler(degrees, 0, 0);
}

inline float Angle(platform::Vec3 a, platform::Vec3 b) {
  float c = platform::Dot(a.Normalized(), b.Normalized());
  return std::acos(std::clamp(c, -1.0f, 1.0f)) * platform::kRadToDeg;
}

}  // namespace play_test
