// The game state controller: start-up from the store, counters, and what survives a reload or a restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core_support.h"

namespace core_test {
namespace {

using game::GameController;
using game::GameState;

// One launch of the controller: what the store holds beforehand, and the state, input switch and
// stored flag it must leave behind.
struct RestartCase {
  const char* name;
  std::optional<int> stored;  // "preRestartFlag" before the launch; empty: absent
  GameState state;
  bool inputEnabled;
  // Empty means the key must still be absent, so the launch may not create it.
  std::optional<int> storedAfter;
};

class RestartFlagOnCreation : public testing::TestWithParam<RestartCase> {};

// The flag is written before the game is built, because the controller reads it while the scene
// loads. In this scene the store object comes after the controller, so the test also shows that
// the prefix "pre" already applies when the flag is looked up.
TEST_P(RestartFlagOnCreation, ChoosesTheStartingStateAndConsumesTheFlag) {
  const RestartCase& c = GetParam();
  // Declared before the game, which holds a pointer to it, so it is destroyed after the game.
  platform::MemoryPrefStore store;
  if (c.stored) store.SetInt("preRestartFlag", *c.stored);
  Game g(store, "found_core_prefixed");
  GameController& gc = g.controller();
  EXPECT_EQ(gc.State(), c.state);
  EXPECT_EQ(gc.inputEnabled, c.inputEnabled);
  // Compares optionals, so a missing key and a stored 0 count as different results.
  EXPECT_EQ(store.GetInt("preRestartFlag"), c.storedAfter);
  EXPECT_EQ(gc.FlipCount(), 0);
  EXPECT_FALSE(store.HasKey("RestartFlag")) << "never without the prefix";
}

// A flag above 0 starts play and is set back to 0. Anything else opens the menu with input off and
// leaves the store as it was: -1 stays -1, and an absent key stays absent.
INSTANTIATE_TEST_SUITE_P(
    Stored, RestartFlagOnCreation,
    testing::Values(RestartCase{"one", 1, GameState::Playing, true, 0},
                    RestartCase{"two", 2, GameState::Playing, true, 0},
                    RestartCase{"zero", 0, GameState::Menu, false, 0},
                    RestartCase{"negative", -1, GameState::Menu, false, -1},
                    RestartCase{"absent", std::nullopt, GameState::Menu, false, std::nullopt}),
    [](const testing::TestParamInfo<RestartCase>& p) { return p.param.name; });

// No restart flag is stored here, and the controller reports that as 0.
TEST(GameController, ReadsTheStoredCountersOnCreationWhateverTheSceneAuthors) {
  platform::MemoryPrefStore store;
  store.SetInt("BestFlipCount", 12);
  store.SetInt("GameLoseCount", 2);
  Game g(store);
  EXPECT_EQ(g.controller().BestFlipCount(), 12);
  EXPECT_EQ(g.controller().LoseCount(), 2);
  EXPECT_EQ(g.controller().RestartFlag(), 0);
}

// The controller compares against the best count it read at creation, not against the store. That
// is why the key can be deleted between steps: the controller still knows 5, and a key that
// reappears can only come from a new write.
TEST(GameController, ABestCountIsRewrittenWhenEqualAndLeftAloneWhenSmaller) {
  platform::MemoryPrefStore store;
  store.SetInt("BestFlipCount", 5);
  Game g(store);
  GameController& gc = g.controller();

  store.Delete("BestFlipCount");  // so that a write shows
  gc.SetBestFlipCount(5);
  EXPECT_EQ(store.GetInt("BestFlipCount"), 5) << "an equal count is written again";

  store.Delete("BestFlipCount");
  // 4 is below the remembered 5, so neither the store nor the remembered value changes.
  gc.SetBestFlipCount(4);
  EXPECT_FALSE(store.HasKey("BestFlipCount"));
  EXPECT_EQ(gc.BestFlipCount(), 5);

  gc.SetBestFlipCount(6);
  EXPECT_EQ(store.GetInt("BestFlipCount"), 6);
  EXPECT_EQ(gc.BestFlipCount(), 6);
}

// The best starts at 2, so the first two flips leave the stored value at 2 (1 is below it, 2
// equals it) and the third raises it to 3. Reading the store inside the loop shows that the write
// happens with the flip, not at the end of the round.
TEST(GameController, EachCountedFlipRaisesTheRoundsCountAndThePersistedBest) {
  platform::MemoryPrefStore store;
  store.SetInt("BestFlipCount", 2);
  Game g(store);
  GameController& gc = g.controller();
  std::vector<std::optional<int>> stored;
  for (int i = 0; i < 3; ++i) {
    gc.SetFlipCount(gc.FlipCount() + 1);
    stored.push_back(store.GetInt("BestFlipCount"));
  }
  EXPECT_EQ(gc.FlipCount(), 3);
  EXPECT_EQ(gc.BestFlipCount(), 3);
  EXPECT_THAT(stored, testing::ElementsAre(2, 2, 3));
}

// The steps share one controller and build on each other: 2 is kept, 3 becomes 0, and counting on
// from there gives 1 and 2 again.
TEST(GameController, TheLoseCountWrapsAtTheThirdFinishedRound) {
  platform::MemoryPrefStore store;
  Game g(store);
  GameController& gc = g.controller();
  struct Step {
    int set;
    int count, stored;
  };
  for (Step s : {Step{2, 2, 2}, Step{3, 0, 0}}) {
    gc.SetLoseCount(s.set);
    EXPECT_EQ(gc.LoseCount(), s.count) << "SetLoseCount(" << s.set << ")";
    EXPECT_EQ(store.GetInt("GameLoseCount"), s.stored) << "SetLoseCount(" << s.set << ")";
  }
  // The next two round ends, as the UI counts them.
  for (int expected : {1, 2}) {
    gc.SetLoseCount(gc.LoseCount() + 1);
    EXPECT_EQ(store.GetInt("GameLoseCount"), expected);
  }
  // The count restarts at 0 rather than wrapping by remainder, which would give 7 % 3 = 1.
  gc.SetLoseCount(7);
  EXPECT_EQ(store.GetInt("GameLoseCount"), 0) << "any count of 3 or more restarts it";
}

// Sets 2 and then 3, so the overlay is checked just below the limit and at it. The stored 0
// confirms that the limit really was reached and the second check is not passing for lack of an
// event.
TEST(GameController, TheThirdFinishedRoundShowsTheAdOverlayOnlyWithAnInterstitialToShow) {
  // No advert in this scene: the count restarts, and no overlay is left over the screen.
  platform::MemoryPrefStore store;
  Game g(store, "found_core_overlay");
  g->RunFrame();
  platform::GameObject& overlay = *g->world().FindByPath("AdOverlay");
  g.controller().SetLoseCount(2);
  EXPECT_FALSE(overlay.activeSelf());
  g.controller().SetLoseCount(3);
  EXPECT_FALSE(overlay.activeSelf());
  EXPECT_EQ(store.GetInt("GameLoseCount"), 0);
}

// LandIfPlaying is tried from each listed state: Playing turns into Landed, and the others must
// come back unchanged.
TEST(GameController, SettingTheStateIsAPlainStoreAndOnlyPlayingLands) {
  platform::MemoryPrefStore store;
  Game g(store);
  GameController& gc = g.controller();
  const GameState all[] = {GameState::Menu,    GameState::Playing,  GameState::RoundOver,
                           GameState::Landed,  GameState::Choosing, GameState::Reserved};
  for (GameState s : all) {
    gc.SetState(s);
    EXPECT_EQ(gc.State(), s);
    gc.LandIfPlaying();
    EXPECT_EQ(gc.State(), s == GameState::Playing ? GameState::Landed : s) << game::GameStateName(s);
  }
  // The store began empty, so this also shows that starting the controller without stored values
  // writes no defaults.
  EXPECT_TRUE(store.List().empty()) << "nothing of the state is persisted";
}

// The handlers write into one list, so the final comparison checks the order of the signals as
// well as their content. Each handler reads the controller back while the signal is running, which
// pins down that values are updated before listeners hear of them.
TEST(GameController, ChangesGoOutAsSignalsAndReachNoScreenOfTheirOwn) {
  platform::MemoryPrefStore store;
  store.SetInt("GameLoseCount", 1);
  Game g(store);
  GameController& gc = g.controller();
  std::vector<std::string> heard;
  gc.stateChanged.Connect([&](GameState s) { heard.push_back("state " + std::string(game::GameStateName(s))); });
  gc.flipCountChanged.Connect([&](int n) {
    // Raised once the count is kept and the best stored.
    heard.push_back("flips " + std::to_string(n) + " best " + std::to_string(gc.BestFlipCount()) + " stored " +
                    std::to_string(store.GetInt("BestFlipCount").value_or(-1)));
  });
  // The count is already 0 when this runs; a listener that needs to know three rounds were
  // finished has to take that from the signal itself.
  gc.interstitialDue.Connect([&] { heard.push_back("interstitial, count " + std::to_string(gc.LoseCount())); });

  gc.SetState(GameState::Playing);  // a plain store: nobody hears it
  gc.SetFlipCount(1);
  gc.SetState(GameState::RoundOver);
  // Setting RoundOver on the line before was silent; this call is what produces the one state
  // entry in the list.
  gc.AnnounceState();
  // Below the limit, so no signal; the next line reaches 3 and raises interstitialDue.
  gc.SetLoseCount(2);
  gc.SetLoseCount(3);
  EXPECT_THAT(heard, testing::ElementsAre("flips 1 best 1 stored 1", "state RoundOver", "interstitial, count 0"));
  EXPECT_EQ(store.GetInt("GameLoseCount"), 0);
  EXPECT_EQ(g.Count("(singleton) UIManager"), 0) << "the controller calls no screen";
}

// Two reloads in a row show that the flag works once: the first finds 1, starts in play and resets
// it to 0, so the second finds nothing to act on.
TEST(GameController, ARestartFlagSetBeforeAReloadStartsTheReloadedSceneInPlay) {
  platform::MemoryPrefStore store;
  Game g(store);
  g.controller().SetFlipCount(4);
  g.controller().SetRestartFlag(1);
  EXPECT_EQ(store.GetInt("RestartFlag"), 1);
  g.Reload();

  // Fetched after the reload, because the controller used before it belonged to the scene that was
  // replaced.
  GameController& gc = g.controller();
  EXPECT_EQ(gc.State(), GameState::Playing);
  EXPECT_TRUE(gc.inputEnabled);
  EXPECT_EQ(gc.FlipCount(), 0) << "the round's count starts again";
  // The best came through the store, where counting 4 flips had put it.
  EXPECT_EQ(gc.BestFlipCount(), 4);
  EXPECT_EQ(store.GetInt("RestartFlag"), 0);

  g.Reload();  // a reload that nobody flagged (the R key) starts in the menu
  EXPECT_EQ(g.controller().State(), GameState::Menu);
  EXPECT_FALSE(g.controller().inputEnabled);
}

// The first game lives in its own block so that it is gone before the second starts; both are
// reached through the same Instance(), and only the store may link them.
TEST(GameController, CountersSurviveAProcessRestartOnTheSameStore) {
  platform::MemoryPrefStore store;
  {
    Game first(store, "found_core_prefixed");
    GameController& gc = first.controller();
    gc.SetFlipCount(7);
    gc.SetLoseCount(2);
    gc.SetRestartFlag(1);
    first->RunFrames(3);
  }
  Game second(store, "found_core_prefixed");
  GameController& gc = second.controller();
  EXPECT_EQ(gc.BestFlipCount(), 7);
  EXPECT_EQ(gc.LoseCount(), 2);
  // The round's own count is not persisted, unlike the best of 7 it produced.
  EXPECT_EQ(gc.FlipCount(), 0);
  EXPECT_EQ(gc.State(), GameState::Playing);
  // The second launch used up the flag, so a third would open in the menu.
  EXPECT_EQ(store.GetInt("preRestartFlag"), 0);
}

}  // namespace
}  // namespace core_test
