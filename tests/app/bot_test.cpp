// The soak player: rounds played to their end and again the same for a seed, each next
// round started through the end-of-round screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "app/bot.h"
#include "app/round_log.h"
#include "platform/ads/ads.h"
#include "platform/ads/simulated_network.h"
#include "ui/ui_game.h"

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
  EXPECT_FALSE(g.Active("Canvas/AdOverlay")) << "no interstitial to show, so no overlay";
}

TEST(Bot, OnAFreshInstallItAcceptsThePrivacyPromptAndClosesTheAdvertsThatComeUp) {
  platform::MemoryPrefStore store;
  store.SetInt("RestartFlag", 1);
  testing_support::GameOptions o;
  o.store = &store;
  o.freshInstall = true;
  o.adNetwork = [] { return std::make_unique<platform::SimulatedAdNetwork>(); };
  auto engine = testing_support::MakeEngine(o);
  testing_support::LoadOrFail(*engine, "main");
  engine->RunFrame();
  std::ostringstream out;
  app::RoundLog log(out);
  nlohmann::json summary = app::RunBot(*engine, {4, 7, 0}, log);
  EXPECT_EQ(summary["rounds"], 4);
  EXPECT_EQ(summary["unfinished"], 0) << out.str();
  EXPECT_EQ(out.str().find("noEndScreen"), std::string::npos) << out.str();
  EXPECT_EQ(store.GetInt("PrivacyPolicyOnStart"), 1);
  // The third round's interstitial came up and was closed like a player would.
  EXPECT_EQ(engine->ads().stats().shownInterstitials, 1);
  EXPECT_EQ(engine->ads().stats().closed, 1);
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

std::string Bot(uint64_t seed, nlohmann::json& summary) {
  testing_support::MainRound r(0);
  testing_support::LoadOrFail(*r.engine, "main");
  std::ostringstream lines;
  app::RoundLog log(lines);
  summary = app::RunBot(*r.engine, {4, seed, std::nullopt}, log);
  return lines.str();
}

TEST(Bot, PlaysItsRoundsToAnEndAndTheSameSeedPlaysThemAgain) {
  nlohmann::json summary, again;
  std::string lines = Bot(3, summary);
  EXPECT_EQ(summary["rounds"], 4);
  EXPECT_EQ(summary["unfinished"], 0) << lines;
  EXPECT_EQ(summary["landings"].get<int>() + summary["ragdolls"].get<int>(), 4);
  int roundLines = 0;
  std::stringstream in(lines);
  for (std::string l; std::getline(in, l);) roundLines += nlohmann::json::parse(l)["event"] == "round";
  EXPECT_EQ(roundLines, 4);
  EXPECT_EQ(Bot(3, again), lines);
  EXPECT_EQ(again, summary);
}

}  // namespace
