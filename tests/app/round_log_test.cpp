// The round lines and the per-frame trace of a headless run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/round_log.h"
#include "platform/input/script.h"
#include "testing/fixture.h"

namespace {

using testing_support::MainRound;

// Plays 300 frames of the main scene with a RoundLog attached, then reads back both outputs: the
// JSON line in the string stream and the CSV file in a temporary folder. OpenTrace comes before
// RunWatched so that the first frame is traced too. AddRoundOutcome is called before and after the
// run.
TEST(RoundLog, PrintsOneLineWhenTheRoundEndsAndTracesEveryFrame) {
  MainRound r(0);
  r.Demo(0);
  testing_support::LoadOrFail(*r.engine, "main");
  testing_support::TempDir dir;
  std::ostringstream lines;
  nlohmann::json report;
  {
    // The inner block destroys the log before the trace is opened for reading; rows still held in
    // a buffer could otherwise be missing.
    app::RoundLog log(lines);
    std::string error;
    ASSERT_TRUE(log.OpenTrace((dir.path() / "trace.csv").string(), &error)) << error;
    app::AddRoundOutcome(*r.engine, report);
    EXPECT_TRUE(report["round"].is_null()) << "no round has ended yet";
    app::RunWatched(*r.engine, 300, 0, log);
  }
  // parse throws if anything follows the first JSON value, so a second round line would fail here.
  auto line = nlohmann::json::parse(lines.str());
  EXPECT_EQ(line["event"], "round");
  for (const char* key : {"ending", "roundFailed", "flips", "best", "place", "character", "trick", "time"})
    EXPECT_TRUE(line.contains(key)) << key;
  EXPECT_NEAR(line["time"].get<double>(), 2.6, 0.3);
  app::AddRoundOutcome(*r.engine, report);
  EXPECT_EQ(report["round"]["ending"], "landing");
  EXPECT_EQ(report["round"]["flips"], line["flips"]);

  std::ifstream trace(dir.path() / "trace.csv");
  std::string header, row;
  std::getline(trace, header);
  EXPECT_EQ(header, "time,state,pitch,flips,spin,trickMeter,height,turns");
  int rows = 0;
  bool sawSpin = false;
  while (std::getline(trace, row)) {
    ++rows;
    std::vector<std::string> cells;
    std::stringstream cs(row);
    // getline yields no cell after a closing comma, so an empty last column would give 7 cells and
    // fail the count.
    for (std::string cell; std::getline(cs, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 8u) << row;
    // Cells count from 0 as in the header: 1 is state, 4 is spin.
    if (cells[1] == "Playing" && std::stof(cells[4]) > 1.5f) sawSpin = true;
  }
  EXPECT_EQ(rows, 300);
  EXPECT_TRUE(sawSpin) << "the air hold shows in the spin column";
}

TEST(RoundLog, ATraceFileThatCannotBeWrittenIsNamed) {
  std::ostringstream lines;
  app::RoundLog log(lines);
  std::string error;
  EXPECT_FALSE(log.OpenTrace("/nonexistent-folder/trace.csv", &error));
  EXPECT_NE(error.find("/nonexistent-folder/trace.csv"), std::string::npos);
}

}  // namespace
