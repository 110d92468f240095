// The whole loop on the game's own main scene: menu, both lists, a round, the
// end-of-round screen and its buttons, all through scripted pointer input.
#include <gtest/gtest.h>

#include "app/report.h"
#include "platform/animation/animation.h"
#include "ui_game.h"

namespace {

using game::GameState;
using ui_game::Game;

class MainLoop : public ::testing::Test {
 protected:
  platform::MemoryPrefStore store;
  Game g{store, "main"};

  // Runs `script` (times from now) and then frames until `done` holds or `seconds` pass.
  template <class Done>
  bool Play(const std::string& script, double seconds, Done done) {
    std::string timed;
    const double now = g.e().time().realTime();
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      double at;
      std::string rest;
      words >> at;
      std::getline(words, rest);
      timed += "at " + std::to_string(now + at) + rest + "\n";
    }
    g.e().SetScript(testing_support::Script(timed));
    const double end = g.e().time().time() + seconds;
    while (g.e().time().time() < end) {
      g.e().RunFrame();
      if (done()) return true;
    }
    return false;
  }
  // Plays one round from its first frame: a press held through the crouch, then a hold in the air.
  bool PlayRound() {
    return Play("0.3 hold 0.9\n1.4 hold 1.2\n", 20, [&] { return g.controller().State() == GameState::RoundOver; });
  }
};

TEST_F(MainLoop, FromTheMenuThroughBothListsIntoARoundAndOnToTheEndOfRoundScreen) {
  ASSERT_EQ(g.controller().State(), GameState::Menu);
  ASSERT_TRUE(Play("0.2 click Canvas/Menu/Play\n0.6 click Canvas/Chooser/Action\n1.0 click Canvas/Chooser/Action\n", 1.5,
                   [&] { return g.controller().inputEnabled; }));
  EXPECT_EQ(g.controller().State(), GameState::Playing);
  EXPECT_EQ(g.Panels(), (std::map<std::string, bool>{
                            {"Menu", false}, {"GameOver", false}, {"Play", true}, {"Chooser", false}, {"Reserved", false}}));
  ASSERT_TRUE(PlayRound()) << "the round never ended";
  const bool failed = g.manager().roundFailed;
  EXPECT_EQ(g.controller().LoseCount(), 1);

  // 2 s of game time: a landing on the target slows time for a moment, so real time runs longer.
  const double ended = g.e().time().time();
  while (g.e().time().time() < ended + 2.1) g.e().RunFrame();
  nlohmann::json r = app::BuildReport(g.e());
  EXPECT_EQ(r["panels"], nlohmann::json::array({"GameOver"}));
  EXPECT_EQ(r["labels"]["Canvas/GameOver/Card/CurrentScore"],
            "Flips this round: " + std::to_string(g.controller().FlipCount()));
  EXPECT_EQ(g.Active("Canvas/GameOver/Card/NextPlace"), !failed);
  EXPECT_TRUE(g.e().scriptProblems().empty());

  // A first landing on the target brings up the rate prompt over the card: not now.
  if (g.Active("Canvas/GameOver/Card/NextPlace/Rate")) {
    ASSERT_TRUE(Play("0.1 click Canvas/GameOver/Card/NextPlace/Rate/NotNow\n", 1,
                     [&] { return !g.Active("Canvas/GameOver/Card/NextPlace/Rate"); }));
  }

  // Retry: straight back into a round at the same place, input open at once.
  const int place = g.manager().PlaceIndex();
  ASSERT_TRUE(Play("0.1 click Canvas/GameOver/Card/Restart\n", 1, [&] { return g.e().sceneLoadCount() > 1; }));
  g.e().RunFrame();
  EXPECT_EQ(g.controller().State(), GameState::Playing);
  EXPECT_TRUE(g.controller().inputEnabled);
  EXPECT_EQ(g.manager().PlaceIndex(), place);
  EXPECT_TRUE(g.Active("Canvas/Play"));
}

TEST_F(MainLoop, ChoosingACharacterPutsItOnTheSpotBeforeTheTrickListShows) {
  store.SetInt("ItemCharacter2", 1);
  g.OpenCharacters();
  platform::Ref<platform::GameObject> before = g.manager().SpawnedCharacter();
  ASSERT_TRUE(before);
  g.SelectEntry(2);
  g.Click("Canvas/Chooser/Action");
  g.e().RunFrame();
  EXPECT_EQ(g.manager().SkinIndex(), 2);
  EXPECT_FALSE(before) << "the character chosen before is gone";
  platform::GameObject* now = g.manager().SpawnedCharacter();
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->name(), g.manager().characterTemplates[2].asset->root->value("name", std::string()));
  EXPECT_TRUE(g.list().showTricks);
  EXPECT_EQ(g.controller().State(), GameState::Choosing);
}

TEST_F(MainLoop, SelectingATrickHandsItsNumberToTheCharacterThatWillJump) {
  for (const char* key : {"ItemCharacter1", "ItemTrick2"}) store.SetInt(key, 1);
  g.OpenCharacters();
  g.SelectEntry(1);
  g.Click("Canvas/Chooser/Action");
  g.e().RunFrame();
  platform::GameObject* player = g.e().world().FindWithTag("Player");
  ASSERT_NE(player, nullptr);
  auto* animator = player->GetComponent<platform::Animator>();
  ASSERT_NE(animator, nullptr);
  ASSERT_EQ(animator->GetInteger("TrickNumber"), 0);
  g.SelectEntry(2);
  g.Click("Canvas/Chooser/Action");
  EXPECT_EQ(g.controller().State(), GameState::Playing);
  EXPECT_EQ(g.e().world().FindWithTag("Player"), player) << "the round is flown by the character on the spot";
  EXPECT_EQ(animator->GetInteger("TrickNumber"), 2);
}

}  // namespace
