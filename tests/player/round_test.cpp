// Whole rounds in the game's own scene: the winning timelines and determinism.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "app/bot.h"
#include "app/round_log.h"
#include "platform/ui/widgets.h"
#include "play_support.h"
#include "ui/ui_manager.h"

namespace play_test {
namespace {

using game::GameState;

using testing_support::MainRound;

// Plays the loaded round to its end with the round lines written: the one line it wrote
// (null, the test failed, unless exactly one round ended).
nlohmann::json PlayedRoundLine(platform::Engine& engine) {
  std::ostringstream lines;
  app::RoundLog log(lines);
  app::RunWatched(engine, std::nullopt, 8, log);
  EXPECT_EQ(log.roundsEnded(), 1);
  return log.roundsEnded() == 1 ? nlohmann::json::parse(lines.str()) : nlohmann::json();
}

class WinningTimeline : public testing::TestWithParam<int> {};

TEST_P(WinningTimeline, LandsUprightOnTheTargetWithEveryCharacter) {
  const int place = GetParam();
  for (int skin = 0; skin < 4; ++skin) {
    SCOPED_TRACE("character " + std::to_string(skin));
    MainRound r(place, skin);
    r.Demo(place);
    testing_support::LoadOrFail(*r.engine, "main");
    const nlohmann::json line = PlayedRoundLine(*r.engine);
    ASSERT_FALSE(line.is_null());
    EXPECT_EQ(line["ending"], "landing");
    EXPECT_EQ(line["roundFailed"], false);
    EXPECT_EQ(line["place"], place);
    EXPECT_EQ(line["character"], skin);
    // Single flips at the first three places, a double at the next two, a triple at the last.
    constexpr int kFlips[] = {1, 1, 1, 2, 2, 3};
    EXPECT_EQ(line["flips"].get<int>(), kFlips[place]);
  }
}

// The bot's own way of playing (pointer events at the middle of the screen, each on the first
// frame at its time) with the demo's four times wins as well, for every character.
TEST_P(WinningTimeline, PlayedByTheBotWithTheDemosTimingsItWinsWithEveryCharacter) {
  const int place = GetParam();
  const platform::InputScript demo = testing_support::DemoScript(place);
  std::vector<double> at;
  for (const auto& c : demo.commands()) at.push_back(c.at);
  ASSERT_EQ(at.size(), 4u) << "a demo is a press, a release, a press in the air and its release";
  for (int skin = 0; skin < 4; ++skin) {
    SCOPED_TRACE("character " + std::to_string(skin));
    MainRound r(place, skin);
    testing_support::LoadOrFail(*r.engine, "main");
    std::ostringstream lines;
    app::RoundLog log(lines);
    r.engine->RunFrame();
    log.AfterFrame(*r.engine);
    // The same times, counted from the round's first frame of play as the sweep counts them.
    auto outcome = app::PlayRound(*r.engine, {at[0], at[1], at[2], at[3]}, log, 12);
    ASSERT_TRUE(outcome.has_value()) << "the round never ended";
    EXPECT_EQ(outcome->ending, "landing");
    EXPECT_FALSE(outcome->roundFailed);
  }
}

// Every place, easy to hard; the heights rise so that a double flip is reachable from the
// fourth and a triple at the last.
INSTANTIATE_TEST_SUITE_P(Places, WinningTimeline, testing::Range(0, 6));

// The garden's earlier demo lets go early: the figure comes down upright with a little of its
// backflip still to turn. A player sees a backflip, and it counts as one.
TEST(LandingShortOfAWholeTurn, FinishesTheTurnItComesDownIn) {
  MainRound r(0);
  r.engine->SetScript(testing_support::Script("at 0.5 down\nat 1.0 up\nat 1.1 down\nat 2.3 up\n"));
  testing_support::LoadOrFail(*r.engine, "main");
  const nlohmann::json line = PlayedRoundLine(*r.engine);
  ASSERT_FALSE(line.is_null());
  ASSERT_EQ(line["ending"], "landing");
  const double turns =
      game::GameManager::Instance().SpawnedCharacter()->GetComponent<game::PlayerController>()->Turns();
  ASSERT_LT(turns, 1.0) << "this timeline must land short of the whole turn";
  EXPECT_GE(turns, 1.0 - 30.0 / 360) << "and within the upright tolerance of it";
  EXPECT_EQ(line["flips"], 1);
  EXPECT_EQ(line["best"], 1);
}

// Every pose of the character and its bones, frame by frame, folded into one number.
uint64_t PlayedRoundHash(platform::Engine& engine) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  std::vector<platform::Transform*> stack;
  for (int f = 0; f < 60 * 5; ++f) {
    engine.RunFrame();
    platform::GameObject* character = game::GameManager::Instance().SpawnedCharacter();
    if (!character) continue;
    stack.assign(1, &character->transform());
    while (!stack.empty()) {
      platform::Transform* t = stack.back();
      stack.pop_back();
      platform::Vec3 p = t->position();
      platform::Quat q = t->rotation();
      mix(&p, sizeof p);
      mix(&q, sizeof q);
      for (platform::Transform* c : t->children()) stack.push_back(c);
    }
    int flips = game::GameController::Instance().FlipCount();
    mix(&flips, sizeof flips);
  }
  return h;
}

uint64_t RoundHash(int place) {
  MainRound r(place);
  r.Demo(place);
  testing_support::LoadOrFail(*r.engine, "main");
  return PlayedRoundHash(*r.engine);
}

// A place's demo timeline with every time moved `seconds` later.
platform::InputScript DemoFrom(int place, double seconds) {
  std::ifstream file(testing_support::AssetsDir() / "demo" / ("place-" + std::to_string(place) + ".txt"));
  std::ostringstream moved;
  moved.precision(17);
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line);
    std::string at, rest;
    double t = 0;
    if (!(words >> at >> t) || at != "at") continue;
    std::getline(words, rest);
    moved << "at " << t + seconds << rest << "\n";
  }
  return testing_support::Script(moved.str());
}

// Rounds played and scenes reloaded on one engine leave nothing behind that the next round
// could feel: what the engine keeps between loads (physics pieces, ready-built entries,
// memory handed out again) must give the round of a fresh engine, bit for bit.
TEST(Determinism, ARoundAfterEarlierRoundsAndReloadsPlaysAsInAFreshEngine) {
  // Frames of 1/64 s add up exactly, so both clocks read the same at each frame of the round.
  constexpr double kFrame = 1.0 / 64;
  constexpr double kEarlierRound = 4;  // seconds: a whole multiple of the fixed step and the frame
  auto play = [&](int earlierRounds) {
    platform::MemoryPrefStore store;
    store.SetInt("CurrentTrikPalaceNum", 1);
    store.SetInt("CurrentSkinIndex", 0);
    auto engine = testing_support::MakeRetryEngine(store, kFrame);
    double start = 0;
    for (int i = 0; i < earlierRounds; ++i) {
      // Other places' timelines on this place: crashes, ragdolls, bodies at rest and touching.
      engine->SetScript(DemoFrom((i + 3) % 6, start));
      engine->prefs().SetInt("RestartFlag", 1);
      testing_support::LoadOrFail(*engine, "main");
      engine->RunFrames(static_cast<long long>(kEarlierRound / kFrame));
      start += kEarlierRound;
    }
    // The garden's timeline on the harbour: a round whose end depends on every contact.
    engine->SetScript(DemoFrom(0, start));
    engine->prefs().SetInt("RestartFlag", 1);
    testing_support::LoadOrFail(*engine, "main");
    const uint64_t hash = PlayedRoundHash(*engine);
    EXPECT_GE(game::GameController::Instance().FlipCount(), 1) << "the round was played";
    return hash;
  };
  const uint64_t fresh = play(0);
  EXPECT_EQ(play(1), fresh);
  EXPECT_EQ(play(4), fresh);
}

TEST(Determinism, TheSameTimelinePlaysTheSameRoundBitForBit) {
  EXPECT_EQ(RoundHash(1), RoundHash(1));
}

TEST(Determinism, TheHarbourDemoRoundMatchesItsRecordedHash) {
  // Recorded from this build; a change to the physics, the animation, the content or the way
  // flips are counted changes it.
  constexpr uint64_t kGolden = 7002093692600155343ull;
  const uint64_t h = RoundHash(1);
  EXPECT_EQ(h, kGolden) << "actual hash: " << h;
}

TEST(Retry, TheNextRoundFliesTheChosenTrick) {
  Round r("play_screens");
  r.manager().SetTrickIndex(2);
  r.player().BecomeRagdoll();
  r.Seconds(game::UIManager::kGameOverDelay + 0.1);
  const int loads = r.engine->sceneLoadCount();
  r.object("Canvas/GameOver/Card/Restart").GetComponent<platform::Button>()->Click();
  r.Frames(2);
  ASSERT_EQ(r.engine->sceneLoadCount(), loads + 1);
  ASSERT_EQ(r.controller().State(), GameState::Playing);
  EXPECT_EQ(r.animator().GetInteger("TrickNumber"), 2);
  r.Press();
  r.Release();
  ASSERT_TRUE(r.Until([&] { return r.player().jumped(); }, 2));
  ASSERT_TRUE(r.Until([&] { return r.animator().currentState() != "Jump"; }, 1));
  EXPECT_EQ(r.animator().currentState(), "AirLayout");
}

}  // namespace
}  // namespace play_test
