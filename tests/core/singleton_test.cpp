// Single-instance access across scene reloads and engines, and the store object that outlives reloads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_support.h"

namespace core_test {
namespace {

using game::GameController;
using game::GameState;
using game::SaveManager;
using platform::Ref;

TEST(Instance, FindsTheScenesControllerAndAfterAReloadTheNewOne) {
  platform::MemoryPrefStore store;
  Game g(store);
  auto* authored = g->world().FindByPath("GameController")->GetComponent<GameController>();
  ASSERT_NE(authored, nullptr);
  EXPECT_EQ(&GameController::Instance(), authored);
  // A Ref rather than the raw pointer, because the reload destroys this controller: the Ref then
  // tests false, while `authored` would dangle and is not read again after the reload.
  Ref<GameController> old = authored;

  g.Reload();

  EXPECT_FALSE(old) << "the reload destroyed the first scene's controller";
  // Checked before Instance() is called below. Cached() reports only what is already held and does
  // not search, so it is null here even though the new scene has its controller; Instance() does
  // the finding.
  EXPECT_EQ(GameController::Cached(), nullptr) << "a destroyed instance reads as absent";
  GameController& now = GameController::Instance();
  EXPECT_EQ(&now, g->world().FindByPath("GameController")->GetComponent<GameController>());
  EXPECT_EQ(g.Count("GameController"), 1);
  EXPECT_EQ(g.Count("(singleton) GameController"), 0) << "found, not made";
}

TEST(Instance, TheFirstStoreObjectSurvivesReloadsAndEachReloadedTwinRemovesItself) {
  platform::MemoryPrefStore store;
  Game g(store);
  Ref<SaveManager> first = &SaveManager::Instance();
  Ref<platform::GameObject> firstObject = &first->gameObject();
  EXPECT_TRUE(firstObject->survivesReload());

  // Each reload brings in the scene's authored store object again, so the survivor meets a fresh
  // twin three times. The count shows that one object is left, and the path lookup that it is the
  // first one.
  for (int reload = 1; reload <= 3; ++reload) {
    g.Reload();
    ASSERT_TRUE(first) << "reload " << reload;
    EXPECT_EQ(&SaveManager::Instance(), first.get());
    EXPECT_EQ(g.Count("SaveManager"), 1) << "the twin is gone before the new scene's first frame";
    EXPECT_EQ(g->world().FindByPath("SaveManager"), firstObject.get());
  }
}

TEST(Instance, WithNoStoreObjectTheFirstReadMakesOneThatLastsTheWholeRun) {
  platform::MemoryPrefStore store;
  store.SetInt("BestFlipCount", 9);
  Game g(store, "found_core_nostore");
  // The controller read the store on creation, which made the store object.
  EXPECT_EQ(g.Count("(singleton) SaveManager"), 1);
  // 9 is stored under the bare key, so reading it shows that a store object made on demand starts
  // with an empty prefix.
  EXPECT_EQ(g.controller().BestFlipCount(), 9) << "keys without prefix";
  EXPECT_EQ(SaveManager::KeyPrefix(), "");
  EXPECT_FALSE(SaveManager::Instance().savingDisabled);

  // The scene authors no store object that could take over, so a count of one after two reloads
  // means the made object was neither lost nor made twice.
  g.Reload();
  g.Reload();
  EXPECT_EQ(g.Count("(singleton) SaveManager"), 1);
  SaveManager::Set("GameLoseCount", 2);
  EXPECT_EQ(store.GetInt("GameLoseCount"), 2);
}

TEST(Instance, TheStoreIsFoundBeforeItsOwnCreationStepHasRun) {
  // found_core_prefixed lists the controller before the store: the controller's
  // creation step reads through a store object that has not run its own yet.
  platform::MemoryPrefStore store;
  store.SetInt("preBestFlipCount", 4);
  // A decoy under the unprefixed key. The controller must read 4 through "pre"; 99 would mean it
  // had read before the authored prefix was in force.
  store.SetInt("BestFlipCount", 99);
  Game g(store, "found_core_prefixed");
  EXPECT_EQ(g.controller().BestFlipCount(), 4);
  EXPECT_EQ(g.Count("(singleton) SaveManager"), 0);
  EXPECT_TRUE(SaveManager::Instance().gameObject().survivesReload());
}

TEST(Instance, TheFirstStoreObjectsSettingsStayInForceWhateverTheNextSceneAuthors) {
  platform::MemoryPrefStore store;
  Game g(store, "found_core_nosave");
  std::string error;
  // This scene's own store object has the prefix "pre" and saving on, the opposite of the first
  // scene's. Both settings checks below would fail if the newcomer took over.
  ASSERT_TRUE(g->LoadScene("found_core_prefixed", &error)) << error;
  g->RunFrame();
  EXPECT_TRUE(SaveManager::Instance().savingDisabled);
  EXPECT_EQ(SaveManager::KeyPrefix(), "");
  EXPECT_EQ(g.Count("SaveManager"), 1);
}

TEST(Instance, EnginesOneAfterAnotherShareNothing) {
  platform::MemoryPrefStore store;
  // Declared outside the block so that it outlives the first engine and can show that the store
  // object went with it.
  Ref<SaveManager> firstRunStore;
  {
    Game g(store, "found_core_nosave");
    firstRunStore = &SaveManager::Instance();
    EXPECT_TRUE(SaveManager::alreadyCreated());
  }
  EXPECT_FALSE(firstRunStore);
  EXPECT_FALSE(SaveManager::alreadyCreated()) << "the claim ended with its engine";
  EXPECT_EQ(GameController::Cached(), nullptr);

  Game g(store, "found_core_prefixed");
  EXPECT_EQ(SaveManager::KeyPrefix(), "pre") << "the new run's store object claims the role";
  EXPECT_FALSE(SaveManager::Instance().savingDisabled);
  EXPECT_EQ(g.Count("SaveManager"), 1);
  // The count is taken before and after a frame, so a removal that takes effect only once the
  // engine runs would show too.
  g->RunFrame();
  EXPECT_EQ(g.Count("SaveManager"), 1) << "it did not remove itself as a duplicate";
}

TEST(Instance, EachEngineKeepsItsOwnStoreClaimWhenTwoAreAlive) {
  platform::MemoryPrefStore storeA, storeB;
  Game a(storeA, "found_core_nosave");  // no prefix, saving off
  Ref<SaveManager> storeOfA = &SaveManager::Instance();
  // Creating an engine makes it the current one, so from here the static calls reach b's store
  // object, although a is still alive.
  Game b(storeB, "found_core_prefixed");  // prefix "pre"
  Ref<SaveManager> storeOfB = &SaveManager::Instance();
  ASSERT_NE(storeOfA.get(), storeOfB.get());
  EXPECT_TRUE(SaveManager::alreadyCreated());
  EXPECT_EQ(SaveManager::KeyPrefix(), "pre");
  SaveManager::Set("RestartFlag", 1);
  // Running a frame makes a current again. The same Set call that wrote "preRestartFlag" to storeB
  // a moment ago now stores nothing.
  a->RunFrame();
  EXPECT_EQ(SaveManager::KeyPrefix(), "");
  EXPECT_TRUE(SaveManager::Instance().savingDisabled);
  SaveManager::Set("RestartFlag", 1);
  EXPECT_FALSE(storeA.HasKey("RestartFlag")) << "the current engine's store: saving is off there";
  EXPECT_EQ(storeB.GetInt("preRestartFlag"), 1);

  // Each reload keeps each engine's first store object and drops its own twin.
  for (int i = 0; i < 2; ++i) {
    a.Reload();
    b.Reload();
    EXPECT_EQ(a.Count("SaveManager"), 1);
    EXPECT_EQ(b.Count("SaveManager"), 1);
    // b reloaded last, so it is current until a runs its next frame. Swapping the two reloads
    // would break this check.
    EXPECT_EQ(&SaveManager::Instance(), storeOfB.get());
    a->RunFrame();
    EXPECT_EQ(&SaveManager::Instance(), storeOfA.get());
  }
}

TEST(Instance, BelongsToTheCurrentEngineWhenTwoAreAlive) {
  platform::MemoryPrefStore storeA, storeB;
  // Different values under the same key, so each read tells which engine answered: 1 for a, 2 for
  // b.
  storeA.SetInt("BestFlipCount", 1);
  storeB.SetInt("BestFlipCount", 2);
  Game a(storeA);
  GameController* inA = &GameController::Instance();
  Game b(storeB);
  EXPECT_EQ(GameController::Instance().BestFlipCount(), 2);
  EXPECT_NE(&GameController::Instance(), inA);
  b->RunFrame();
  EXPECT_EQ(b.Count("SaveManager"), 1) << "the other engine's store object is no duplicate of this one";
  a->RunFrame();  // a running engine is the current one again
  // The raw pointer is still valid because a has not reloaded yet; a.Reload() below destroys that
  // controller, and `inA` is not used after it.
  EXPECT_EQ(&GameController::Instance(), inA);
  EXPECT_EQ(SaveManager::Get("BestFlipCount", 0), 1);
  a.Reload();
  EXPECT_EQ(a.Count("SaveManager"), 1);
  b.Reload();
  EXPECT_EQ(b.Count("SaveManager"), 1);
  EXPECT_EQ(GameController::Instance().BestFlipCount(), 2);
}

}  // namespace
}  // namespace core_test
