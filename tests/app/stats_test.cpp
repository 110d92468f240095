// somersault stats: the summary a studio reads from the analytics log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/stats.h"
#include "testing/fixture.h"

namespace {

// Writes analytics logs into a temporary folder, runs app::RunStats on it and looks for lines of
// the summary. Write closes its file at once, because the stream is a temporary that ends with the
// statement. Stats returns the normal output followed by the error output as one string, so the
// checks do not tell which of the two a line went to.
void Write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

std::string Stats(const std::filesystem::path& dir, int* code = nullptr) {
  app::Options o;
  o.command = app::Options::Command::Stats;
  o.dataDir = dir;
  std::ostringstream out, err;
  int c = app::RunStats(o, out, err);
  if (code) *code = c;
  return out.str() + err.str();
}

TEST(Stats, SumsUpRoundsPerPlaceBestFlipsUnlocksAndAdvertsAcrossBothFilesSkippingBrokenLines) {
  testing_support::TempDir dir;
  // The older file first: one session and a round there, the rest in the current file.
  Write(dir.path() / "analytics.jsonl.1",
        R"({"event":"session_start","session":1}
{"event":"round_end","place":0,"won":true,"flips":4}
)");
  Write(dir.path() / "analytics.jsonl",
        R"({"event":"session_start","session":2}
{"event":"round_end","place":0,"won":false,"flips":1}
{"event":"round_end","place":2,"won":true,"flips":7}
{"event":"round_end","place":0,"won":false,"flips":0}
{"event":"unlock","list":"character","index":2}
{"event":"unlock","list":"trick","index":1}
{"event":"ad_shown","format":"interstitial"}
{"event":"ad_shown","format":"rewarded"}
{"event":"reward_paid","type":"coins","amount":1}
{"event":"round_end","pla
[1, 2, 3]
)");
  // Starts at a value other than the expected 0, so a code that was never set would show.
  int code = -1;
  std::string text = Stats(dir.path(), &code);
  EXPECT_EQ(code, 0);
  // 2 events from the older file and 9 from the current one. The array is valid JSON but no event,
  // so it counts as skipped along with the cut-off line.
  EXPECT_THAT(text, testing::HasSubstr("(11 events, 2 sessions)"));
  EXPECT_THAT(text, testing::HasSubstr("Rounds: 4, won 2 (50%), best flips 7\n"));
  // Place 0 joins both files: one win and two losses, 1 of 3 = 33%. Place 1 had no round and gets
  // no row.
  EXPECT_THAT(text, testing::HasSubstr("  place 0: 3 rounds, won 1 (33%)\n  place 2: 1 round, won 1 (100%)\n"));
  EXPECT_THAT(text, testing::HasSubstr("Unlocks: 2 (characters 1, tricks 1)\n"));
  EXPECT_THAT(text, testing::HasSubstr("Adverts shown: 2 (interstitials 1, rewarded videos 1), rewards paid 1\n"));
  EXPECT_THAT(text, testing::HasSubstr("2 lines could not be read and were skipped"));
}

TEST(Stats, AFolderWithoutALogSaysThereIsNothingYetAndWhy) {
  testing_support::TempDir dir;
  int code = -1;
  EXPECT_THAT(Stats(dir.path(), &code), testing::HasSubstr("once the privacy policy has been accepted"));
  EXPECT_EQ(code, 0);
}

}  // namespace
