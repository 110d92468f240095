// The soak player goes from round to round through the end-of-round screen.
#include <gtest/gtest.h>

#include <sstream>

#include "app/bot.h"
#include "app/round_log.h"
#include "ui_game.h"

namespace {

TEST(Bot, EachNextRoundStartsFromTheRetryButtonOfTheEndOfRoundScreen) {
  platform::MemoryPrefStore store;
  store.SetInt("RestartFlag", 1);
  ui_game::Game g(store, "main");
  std::ostringstream out;
  app::RoundLog log(out);
  // One place for every round, so the only reloads are the retries.
  const int loadsBefore = g.e().sceneLoadCount();
  nlohmann::json summary = app::RunBot(g.e(), {3, 7, 0}, log);
  const int retries = g.e().sceneLoadCount() - loadsBefore;

  EXPECT_EQ(summary["rounds"], 3);
  EXPECT_EQ(summary["unfinished"], 0) << out.str();
  EXPECT_EQ(retries, 2);
  EXPECT_EQ(out.str().find("noEndScreen"), std::string::npos) << out.str();
  // Three finished rounds counted by the end-of-round path, and the last one's screen shown.
  EXPECT_EQ(g.controller().LoseCount(), 0);  // the third restarts the counter
  EXPECT_TRUE(g.Active("Canvas/GameOver"));
  EXPECT_TRUE(g.Active("Canvas/AdOverlay"));
}

TEST(Bot, WithoutAnEndOfRoundScreenItSaysSoAndRestartsAsTheButtonWould) {
  platform::MemoryPrefStore store;
  store.SetInt("RestartFlag", 1);
  ui_game::Game g(store, "play_flat");  // a round without any canvas
  std::ostringstream out;
  app::RoundLog log(out);
  nlohmann::json summary = app::RunBot(g.e(), {2, 7, 0}, log);
  EXPECT_EQ(summary["rounds"], 2);
  EXPECT_EQ(summary["unfinished"], 0) << out.str();
  size_t lines = 0;
  for (size_t at = out.str().find("noEndScreen"); at != std::string::npos; at = out.str().find("noEndScreen", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << out.str();
}

}  // namespace
