// The flip count through the real frame loop: scripted rounds at several frame rates, each
// checked frame by frame against the backward turns the trace shows.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/round_log.h"
#include "play_support.h"

namespace play_test {
namespace {

struct TraceRow {
  std::string state;
  int flips = 0;
  double turns = 0;
};

struct FlipCase {
  const char* name;
  const char* scene;
  int fps;
  const char* script;
  float jumpStrength;  // N*s; 0: the character's own
  double seconds;
  int flips;           // counted when the round is over
};

class FlipCount : public testing::TestWithParam<FlipCase> {};

TEST_P(FlipCount, CountsEveryFullBackwardTurnOnceAtAnyFrameRate) {
  const FlipCase& c = GetParam();
  platform::MemoryPrefStore store;
  auto engine = testing_support::MakeRetryEngine(store, 1.0 / c.fps);
  engine->SetScript(testing_support::Script(c.script));
  testing_support::LoadOrFail(*engine, c.scene);
  testing_support::TempDir dir;
  std::ostringstream lines;
  {
    app::RoundLog log(lines);
    std::string error;
    ASSERT_TRUE(log.OpenTrace((dir.path() / "trace.csv").string(), &error)) << error;
    engine->RunFrame();
    log.AfterFrame(*engine);
    if (c.jumpStrength > 0)
      game::GameManager::Instance().SpawnedCharacter()->GetComponent<game::PlayerController>()->jumpStrength =
          c.jumpStrength;
    app::RunWatched(*engine, static_cast<long long>(c.seconds * c.fps), 0, log);
  }
  std::ifstream trace(dir.path() / "trace.csv");
  std::string row;
  std::getline(trace, row);
  std::vector<TraceRow> rows;
  while (std::getline(trace, row)) {
    std::vector<std::string> cells;
    std::stringstream cs(row);
    for (std::string cell; std::getline(cs, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 8u) << row;
    rows.push_back({cells[1], std::stoi(cells[3]), std::stod(cells[7])});
  }
  ASSERT_FALSE(rows.empty());
  // Frame by frame, the count is the number of whole turns the total has passed so far;
  // only an upright landing may finish the turn it comes down in (30 degrees short at most).
  int passed = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    passed = std::max(passed, static_cast<int>(std::floor(rows[i].turns)));
    const bool finishedOnLanding = rows[i].state == "RoundOver" && rows[i].flips == passed + 1 &&
                                   rows[i].turns >= passed + 1 - 30.0 / 360;
    if (!finishedOnLanding) {
      ASSERT_EQ(rows[i].flips, passed) << "frame " << i << " at " << rows[i].turns << " turns";
    }
  }
  EXPECT_EQ(rows.back().state, "RoundOver") << "the round came to its end";
  EXPECT_EQ(rows.back().flips, c.flips) << "after " << rows.back().turns << " turns";
  auto line = nlohmann::json::parse(lines.str());
  EXPECT_EQ(line["flips"], c.flips) << "the round line";
  EXPECT_EQ(line["best"], c.flips) << "the best follows the count";
}

// Seconds from the start of the round. The fixtures: play_flat, a wide flat ground, and
// play_tower, a spawn 140 m up with nothing beneath it, so a late jump falls a long way.
constexpr const char* kBackflip = "at 0.2 down\nat 0.7 up\nat 0.75 down\nat 2.5 up\n";
constexpr const char* kHalfTurn = "at 0.2 down\nat 0.9 up\nat 1.0 down\nat 1.6 up\n";
constexpr const char* kFastSpin = "at 0.2 down\nat 0.9 up\nat 1.0 down\nat 3.5 up\n";
constexpr const char* kLateJump = "at 0.2 down\nat 9 up\n";

INSTANTIATE_TEST_SUITE_P(
    Rounds, FlipCount,
    testing::Values(FlipCase{"BackflipAt30", "play_flat", 30, kBackflip, 10, 5, 1},
                    FlipCase{"BackflipAt60", "play_flat", 60, kBackflip, 10, 5, 1},
                    FlipCase{"BackflipAt144", "play_flat", 144, kBackflip, 10, 5, 1},
                    FlipCase{"HalfTurn", "play_flat", 60, kHalfTurn, 0, 5, 0},
                    FlipCase{"FastHeldSpin", "play_flat", 60, kFastSpin, 14, 6, 2},
                    FlipCase{"LateJump", "play_tower", 60, kLateJump, 0, 9, 1}),
    [](const testing::TestParamInfo<FlipCase>& p) { return p.param.name; });

}  // namespace
}  // namespace play_test
