// The scene content manager: placing the chosen character at the chosen place, the stored
// choices, and what happens to indices the scene no longer has.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/animation/animation.h"
#include "platform/object/world.h"
#include "platform/physics/physics.h"
#include "platform/prefs/pref_store.h"
#include "platform/system/log.h"
#include "player/camera_controller.h"
#include "testing/fixture.h"

namespace core_test {
namespace {

using game::GameManager;

// play_places: three places ("Place 0".."Place 2", each with Spawn, Angles and an inactive
// Target) and three characters (coral, teal, mustard).
struct Places {
  // The extra frame lets the manager place its character, so tests can use SpawnedCharacter()
  // straight away. Values a test puts in the store afterwards come too late for this load and need
  // a reload to be picked up.
  explicit Places(const std::string& scene = "play_places") {
    testing_support::GameOptions options;
    options.store = &store;
    engine = testing_support::MakeEngine(options);
    testing_support::LoadOrFail(*engine, scene);
    engine->RunFrame();
  }
  // Looked up on each call, so after a reload it gives the new scene's manager rather than a stale
  // one.
  GameManager& manager() { return GameManager::Instance(); }
  // The path must exist in the scene, as the result is dereferenced unchecked; inactive objects
  // such as the Targets are found too.
  platform::GameObject& object(const std::string& path) { return *engine->world().FindByPath(path); }
  game::CameraController& camera() { return *object("Main Camera").GetComponent<game::CameraController>(); }
  // Skips objects already marked as destroyed, so a replaced clone does not count beside its
  // successor.
  int Players() {
    int n = 0;
    for (auto& o : engine->world().objects()) n += !o->isDestroyed() && o->CompareTag("Player");
    return n;
  }
  // Belongs to the clone standing there now; a reference kept from before a respawn or reload
  // would point at the old one.
  platform::Animator& animator() { return *manager().SpawnedCharacter()->GetComponent<platform::Animator>(); }

  // Declared before the engine, which is given its address, so it is built first and destroyed
  // last.
  platform::MemoryPrefStore store;
  std::unique_ptr<platform::Engine> engine;
};

// The choices are stored after the first load, and the reload makes the scene start over with
// them. Two frames are needed: the reload is carried out at the end of the first, and the new
// scene runs in the second.
TEST(GameManager, PlacesTheStoredCharacterAtTheStoredPlaceAndPointsTheCameraThere) {
  Places p;
  p.store.SetInt("CurrentSkinIndex", 1);
  p.store.SetInt("CurrentTrikPalaceNum", 2);
  p.store.SetInt("RestartFlag", 1);
  p.engine->ReloadActiveScene();
  p.engine->RunFrames(2);

  platform::GameObject* character = p.manager().SpawnedCharacter();
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->name(), "Mannequin Teal");
  platform::Transform& spawn = p.object("Place 2/Spawn").transform();
  EXPECT_EQ(character->transform().position(), spawn.position());
  EXPECT_EQ(character->transform().rotation(), spawn.rotation());
  EXPECT_EQ(p.object("Main Camera").transform().rotation(), p.object("Place 2/Angles").transform().rotation());
  EXPECT_EQ(p.camera().followTarget.get(), &character->transform());
  EXPECT_TRUE(character->GetComponent<platform::Rigidbody>()->isKinematic());
  // Targets are authored inactive, so an active one shows the manager switched it on, and only for
  // the chosen place.
  EXPECT_TRUE(p.object("Place 2/Target").activeSelf());
  EXPECT_FALSE(p.object("Place 0/Target").activeSelf());
  EXPECT_FALSE(p.object("Place 1/Target").activeSelf());
  // Comes from the RestartFlag of 1 stored above; without it the scene would open in the menu.
  EXPECT_EQ(game::GameController::Instance().State(), game::GameState::Playing);
  EXPECT_FALSE(p.manager().roundFailed);
}

TEST(GameManager, SpawningTwiceLeavesOneCloneAndTheCameraFollowsTheNewest) {
  Places p;
  // A Ref rather than a raw pointer, because it turns false once its object is destroyed and can
  // be asked about it afterwards.
  platform::Ref<platform::GameObject> first = p.manager().SpawnedCharacter();
  p.manager().SetSkinIndex(2);
  p.manager().SpawnCharacter();
  p.engine->RunFrame();
  EXPECT_FALSE(first) << "the first clone is gone";
  EXPECT_EQ(p.Players(), 1);
  EXPECT_EQ(p.manager().SpawnedCharacter()->name(), "Mannequin Mustard");
  // The camera must be pointed anew with each spawn, or it would go on following a destroyed
  // clone.
  EXPECT_EQ(p.camera().followTarget.get(), &p.manager().SpawnedCharacter()->transform());
}

struct WrapCase {
  int given;
  int stored;
};

class PlaceIndex : public testing::TestWithParam<WrapCase> {};

// With three places the valid indices are 0 to 2. Both 3 and 7 become 0, so this is a restart and
// not a remainder, which would turn 7 into 1. A negative index is kept and stored as given.
TEST_P(PlaceIndex, WrapsOnlyPastTheLastPlaceAndIsPersisted) {
  Places p;
  p.manager().SetPlaceIndex(GetParam().given);
  EXPECT_EQ(p.manager().PlaceIndex(), GetParam().stored);
  EXPECT_EQ(p.store.GetInt("CurrentTrikPalaceNum"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(ThreePlaces, PlaceIndex,
                         testing::Values(WrapCase{3, 0}, WrapCase{2, 2}, WrapCase{1, 1}, WrapCase{7, 0},
                                         WrapCase{-1, -1}),
                         [](const testing::TestParamInfo<WrapCase>& i) {
                           // Test names may not contain a minus sign, so -1 becomes "minus1".
                           return (i.param.given < 0 ? "minus" + std::to_string(-i.param.given)
                                                     : std::to_string(i.param.given));
                         });

// The index goes from 0 to 1, which is already past the only place.
TEST(GameManager, WithASinglePlaceTheNextPlaceIsPlaceZeroAgain) {
  Places p("play_flat");
  p.manager().SetPlaceIndex(p.manager().PlaceIndex() + 1);
  EXPECT_EQ(p.manager().PlaceIndex(), 0);
}

// The store is checked before a frame has run, so the write happens inside the setter; the
// animator is checked after one.
TEST(GameManager, TheTrickAndTheCharacterArePersistedAndTheTrickReachesTheAnimator) {
  Places p;
  p.manager().SetTrickIndex(3);
  EXPECT_EQ(p.store.GetInt("CurrentTrickIndex"), 3);
  p.engine->RunFrame();
  EXPECT_EQ(p.animator().GetInteger("TrickNumber"), 3);

  // Choosing a character hands the trick to the character still standing there.
  p.animator().SetInteger("TrickNumber", 0);
  // The parameter was zeroed on the line before, so finding 3 again shows that this call hands the
  // trick over by itself, without waiting for a frame.
  p.manager().SetSkinIndex(2);
  EXPECT_EQ(p.animator().GetInteger("TrickNumber"), 3);
  EXPECT_EQ(p.store.GetInt("CurrentSkinIndex"), 2);
  EXPECT_EQ(p.manager().LandingFigureTemplate().path, "templates/landing/mustard.json")
      << "the landing figure of the same index";
}

// The animator read at the end belongs to a newly placed character, so its 2 can only have come
// through the store and the manager.
TEST(GameManager, AReloadPlacesTheStoredCharacterAndHandsItTheStoredTrick) {
  Places p;
  p.manager().SetTrickIndex(2);
  p.engine->ReloadActiveScene();
  p.engine->RunFrames(2);
  EXPECT_EQ(p.manager().TrickIndex(), 2);
  EXPECT_EQ(p.animator().GetInteger("TrickNumber"), 2);
}

// The animator is fetched while the character is active and kept by reference. Deactivating does
// not destroy the character, so the parameter can still be read and must hold its untouched 0.
TEST(GameManager, WithNoActivePlayerApplyingTheTrickSetsNothing) {
  Places p;
  platform::Animator& animator = p.animator();
  p.manager().SpawnedCharacter()->SetActive(false);
  p.manager().SetTrickIndex(1);
  EXPECT_EQ(animator.GetInteger("TrickNumber"), 0);
}

struct StoredCase {
  const char* name;
  // Both indices are invalid in each case, so one reload checks two fallbacks and two log lines.
  int place, skin;
};

class StoredIndexOutsideTheScene : public testing::TestWithParam<StoredCase> {};

// The stored numbers are left alone while the manager works with 0, so a scene that has those
// entries again would still find the player's choice. The character, its place and its landing
// figure must all fall back together, or the round would end with a figure that does not match.
TEST_P(StoredIndexOutsideTheScene, PlaysTheFirstEntryWithAnErrorLineAndKeepsTheStore) {
  const StoredCase& c = GetParam();
  Places p;
  p.store.SetInt("CurrentTrikPalaceNum", c.place);
  p.store.SetInt("CurrentSkinIndex", c.skin);
  p.engine->ReloadActiveScene();
  p.engine->RunFrames(2);
  // Fatal, since the lines below dereference the character.
  ASSERT_NE(p.manager().SpawnedCharacter(), nullptr);
  EXPECT_EQ(p.manager().SpawnedCharacter()->name(), "Mannequin Coral");
  EXPECT_EQ(p.manager().SpawnedCharacter()->transform().position(), p.object("Place 0/Spawn").transform().position());
  EXPECT_EQ(p.manager().PlaceIndex(), 0);
  EXPECT_EQ(p.manager().SkinIndex(), 0);
  EXPECT_EQ(p.manager().LandingFigureTemplate().path, "templates/landing/coral.json");
  // The line names the key, the rejected value and the number of entries, so the cause can be read
  // from the log alone.
  EXPECT_TRUE(p.engine->log().Contains("CurrentTrikPalaceNum " + std::to_string(c.place) +
                                       " is outside the 3 entries of the scene; using 0"));
  EXPECT_TRUE(p.engine->log().Contains("CurrentSkinIndex " + std::to_string(c.skin) +
                                       " is outside the 3 entries of the scene; using 0"));
  EXPECT_EQ(p.store.GetInt("CurrentTrikPalaceNum"), c.place) << "the store loses nothing";
  EXPECT_EQ(p.store.GetInt("CurrentSkinIndex"), c.skin);
}

// With valid indices 0 to 2, a skin of 3 is the first one too high and -1 the first one too low;
// the places 7 and -2 lie further out.
INSTANTIATE_TEST_SUITE_P(Stored, StoredIndexOutsideTheScene,
                         testing::Values(StoredCase{"PastTheEnd", 7, 3}, StoredCase{"Negative", -2, -1}),
                         [](const testing::TestParamInfo<StoredCase>& i) { return i.param.name; });

}  // namespace
}  // namespace core_test
