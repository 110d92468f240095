// --round and --bot start the loaded scene over in a round through the game's own calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/run.h"
#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/prefs/pref_store.h"
#include "testing/fixture.h"

namespace {

using app::RoundStart;
using testing::HasSubstr;

// play_places_prefixed: three places and a store object whose keys start with "demo.".
struct Loaded {
  // The constructor runs no frame itself, so a test can still write to the store before it starts
  // the round.
  Loaded() {
    testing_support::GameOptions options;
    options.store = &store;
    engine = testing_support::MakeEngine(options);
    testing_support::LoadOrFail(*engine, "play_places_prefixed");
  }
  // Declared before engine, which is built with a pointer to it: members are destroyed in reverse
  // order, so the store is still there while the engine goes down.
  platform::MemoryPrefStore store;
  std::unique_ptr<platform::Engine> engine;
};

TEST(StartInRound, StoresThePlaceAndTheRestartFlagUnderTheStorePrefixAndStartsPlayingThere) {
  Loaded l;
  std::string error;
  ASSERT_EQ(app::StartInRound(*l.engine, 2, &error), RoundStart::Started) << error;
  // The checks wait for one frame, by which time the restart flag must be back at 0.
  l.engine->RunFrame();
  EXPECT_EQ(game::GameController::Instance().State(), game::GameState::Playing);
  EXPECT_TRUE(game::GameController::Instance().inputEnabled);
  EXPECT_EQ(game::GameManager::Instance().PlaceIndex(), 2);
  EXPECT_EQ(l.store.GetInt("demo.CurrentTrikPalaceNum"), 2);
  EXPECT_EQ(l.store.GetInt("demo.RestartFlag"), 0) << "consumed by the new scene, as after a retry";
  // rfind with position 0 can match only at the start, so 0 means the key begins with the prefix.
  for (auto& entry : l.store.List()) EXPECT_EQ(entry.key.rfind("demo.", 0), 0u) << entry.key << " lacks the prefix";
}

TEST(StartInRound, WithoutAPlaceKeepsTheStoredOne) {
  Loaded l;
  // The test talks to the store directly, so it spells out the full key.
  l.store.SetInt("demo.CurrentTrikPalaceNum", 1);
  std::string error;
  ASSERT_EQ(app::StartInRound(*l.engine, std::nullopt, &error), RoundStart::Started) << error;
  l.engine->RunFrame();
  EXPECT_EQ(game::GameController::Instance().State(), game::GameState::Playing);
  EXPECT_EQ(game::GameManager::Instance().PlaceIndex(), 1);
}

TEST(StartInRound, APlaceTheSceneLacksIsRefusedWithOneLineAndNothingStored) {
  // 3 is the first place past the end and -1 the last before the start. Each turn gets a fresh
  // Loaded, so nothing carries over.
  for (int place : {3, 7, -1}) {
    SCOPED_TRACE(place);
    Loaded l;
    std::string error;
    EXPECT_EQ(app::StartInRound(*l.engine, place, &error), RoundStart::Refused);
    EXPECT_THAT(error, HasSubstr("--round " + std::to_string(place)));
    EXPECT_THAT(error, HasSubstr("places 0 to 2"));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // The place has to be checked before the first write.
    EXPECT_TRUE(l.store.List().empty()) << "nothing stored";
  }
}

TEST(StartInRound, ASceneWithoutARoundIsRefused) {
  testing_support::GameOptions options;
  auto engine = testing_support::MakeEngine(options);
  testing_support::LoadOrFail(*engine, "found_core");
  std::string error;
  // Place 0 is the lowest there can be, so the refusal comes from the scene and not from the
  // number.
  EXPECT_EQ(app::StartInRound(*engine, 0, &error), RoundStart::Refused);
  EXPECT_THAT(error, HasSubstr("'found_core'"));
}

}  // namespace
