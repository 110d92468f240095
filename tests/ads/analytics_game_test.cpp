// What the game records through the analytics provider, and that it starts it per scene load.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "ads_support.h"
#include "core/game_controller.h"
#include "core/game_manager.h"
#include "ui/ui_manager.h"

namespace ads_test {
namespace {

// Picks out the recorded lines of one event, in the order they were written, so the tests can
// check how many there are and then read fields by index. Each line must be a JSON object of its
// own. The cast is to a reference, so an engine running another analytics provider throws here
// instead of passing for a game that recorded nothing.
std::vector<nlohmann::json> Events(Game& g, const std::string& name) {
  std::vector<nlohmann::json> out;
  for (auto& line : dynamic_cast<const platform::LocalAnalytics&>(g.e().analytics()).lines()) {
    auto j = nlohmann::json::parse(line);
    if (j["event"] == name) out.push_back(j);
  }
  return out;
}

TEST(GameAnalytics, EachSceneLoadStartsTheProviderAndTheRunHasOneSession) {
  platform::MemoryPrefStore store;
  Game g(store);
  // The Game constructor loaded the scene once and this loads it again, hence two starts of the
  // provider. The engine is the same throughout, so the session is still one.
  g.e().ReloadActiveScene();
  g.Run(0.1);
  EXPECT_EQ(g.e().analytics().initializeCalls(), 2);
  EXPECT_EQ(Events(g, "session_start").size(), 1u);
}

TEST(GameAnalytics, ASceneWithoutTheComponentNeverStartsItAndPlaysOn) {
  platform::MemoryPrefStore store;
  GameSetup s;
  s.scene = "ui_game_flow";
  Game g(store, s);
  g.Run(1);
  EXPECT_EQ(g.e().analytics().initializeCalls(), 0);
  // No call to start the provider and no line either: a session must not open by another road.
  EXPECT_TRUE(dynamic_cast<const platform::LocalAnalytics&>(g.e().analytics()).lines().empty());
}

TEST(GameAnalytics, RoundEndsUnlocksAdvertsAndRewardsAreRecordedWithWhatAStudioLooksAt) {
  platform::MemoryPrefStore store;
  // Two finished rounds are already on the count, so the one ended below is the third and brings
  // the interstitial that the first CloseAdvert needs.
  store.SetInt("GameLoseCount", 2);
  store.SetInt("CurrentTrikPalaceNum", 1);
  Game g(store);
  // Time for the adverts to load. With no interstitial ready the third round would show none.
  g.Run(0.6);
  game::GameManager::Instance().roundFailed = true;
  game::GameController::Instance().SetFlipCount(3);
  game::GameController::Instance().SetState(game::GameState::RoundOver);
  game::UIManager::Instance().RefreshPanels();
  g.Run(0.2);
  // The interstitial has to be off the screen before the video is asked for. The assertion also
  // proves that one came up at all.
  ASSERT_TRUE(g.CloseAdvert());
  game::AdsManager::ShowRewarded({});
  // Long enough to carry the video past the point where the reward is earned. Closed too soon, it
  // would leave no reward_paid line.
  g.Run(5.5);
  ASSERT_TRUE(g.CloseAdvert());
  auto rounds = Events(g, "round_end");
  ASSERT_EQ(rounds.size(), 1u);
  EXPECT_EQ(rounds[0]["place"], 1);
  EXPECT_EQ(rounds[0]["character"], 0);
  EXPECT_EQ(rounds[0]["trick"], 0);
  EXPECT_EQ(rounds[0]["ending"], "ragdoll");
  EXPECT_EQ(rounds[0]["won"], false);
  EXPECT_EQ(rounds[0]["flips"], 3);
  auto shown = Events(g, "ad_shown");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]["format"], "interstitial");
  EXPECT_EQ(shown[1]["format"], "rewarded");
  auto paid = Events(g, "reward_paid");
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0]["type"], "coins");
  EXPECT_EQ(paid[0]["amount"], 1.0);
}

TEST(GameAnalytics, ARoundsEndIsRecordedAsThePlayerSawIt) {
  // Rounds played on the main scene: a long hold comes down upright with a flip, a short one
  // falls. The line follows the round's end, not the moment it was announced.
  struct Case {
    double hold;
    const char* ending;
    bool won;
    int flips;
    const char* card;
  };
  // The store is made inside the loop, so the second round starts from empty preferences, not from
  // what the first one saved.
  for (const Case& c : {Case{1.9, "landing", true, 1, "Perfect landing!"}, Case{0.4, "ragdoll", false, 0, "Crashed!"}}) {
    SCOPED_TRACE(c.ending);
    platform::MemoryPrefStore store;
    GameSetup s;
    s.scene = "main";
    // Without a network no advert can come between the round's end and its card.
    s.network = false;
    Game g(store, s);
    g.Run(0.5);
    g.StartRound();
    // Counted from now, the finger goes down at 0.5 s, up at 1.0 s and down again at 1.1 s. The
    // last release is at 3.0 s for the hold of 1.9 and at 1.5 s for the hold of 0.4.
    g.Jump(g.e().time().realTime() + 0.5, c.hold);
    ASSERT_TRUE(g.ReachEndOfRoundCard());
    EXPECT_EQ(g.Label("Canvas/GameOver/Card/Title"), c.card);
    auto rounds = Events(g, "round_end");
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0]["ending"], c.ending);
    EXPECT_EQ(rounds[0]["won"], c.won);
    EXPECT_EQ(rounds[0]["flips"], c.flips);
  }
}

}  // namespace
}  // namespace ads_test
