// The game's test support: engines on small scenes with the game's components registered,
// over stores that outlive them. Everything of the engine's own support comes along.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "testing/engine_fixture.h"

namespace testing_support {

struct GameOptions {
  std::string language = "en";
  platform::PrefStore* store = nullptr;  // borrowed; empty: a fresh in-memory store
  platform::AudioDevice* audio = nullptr;  // borrowed; empty: the null device
  bool registerGame = true;
  double frameDelta = 1.0 / 60;  // seconds per headless frame
};

// An engine over the game's assets, with tests/scenes searched for scene names too.
std::unique_ptr<platform::Engine> MakeEngine(const GameOptions& options = {});

}  // namespace testing_support
