// Engines on the core fixture scenes, over a store the test keeps.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/game_controller.h"
#include "core/save_manager.h"
#include "platform/prefs/pref_store.h"
#include "testing/fixture.h"

namespace core_test {

// found_core: a store object without prefix and a controller.
// found_core_prefixed: the controller first, then a store with the prefix "pre".
// found_core_nosave: a store with saving switched off.
// found_core_nostore: a controller alone.
struct Game {
  explicit Game(platform::PrefStore& store, const std::string& scene = "found_core") {
    testing_support::GameOptions options;
    options.store = &store;
    engine = testing_support::MakeEngine(options);
    testing_support::LoadOrFail(*engine, scene);
  }
  platform::Engine& operator*() { return *engine; }
  platform::Engine* operator->() { return engine.get(); }

  game::GameController& controller() { return game::GameController::Instance(); }
  // A reload as the game does it: requested, carried out at the end of the frame.
  void Reload() {
    engine->ReloadActiveScene();
    engine->RunFrame();
  }
  int Count(const std::string& objectName) const {
    int n = 0;
    for (auto& o : engine->world().objects()) n += o->name() == objectName && !o->isDestroyed();
    return n;
  }

  std::unique_ptr<platform::Engine> engine;
};

}  // namespace core_test
