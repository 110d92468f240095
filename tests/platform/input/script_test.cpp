// Scripted input timelines: parsing, and the pointer and key readings they give frame by frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/input/script.h"
#include "testing/engine_fixture.h"

namespace {

using platform::InputScript;
using platform::ScriptCommand;
using testing::ElementsAre;
using testing::HasSubstr;

// Turns script text into commands or an error message, then plays scripts through an engine and
// reads the input state between frames. A successful parse gives a list sorted by time in which
// each command remembers its source line; a failed one gives no script and a message with the
// file, the line and the reason. The playback tests count in 60 Hz frames, so a command at t
// seconds shows in frame t * 60. Down and up are signals of a single frame, while held spans the
// frames of a press.
TEST(InputScriptParse, ReadsEveryCommandWithTimesPositionsAndComments) {
  std::string error;
  auto script = InputScript::Parse(
      "# a round\n"
      "at 1.0 down\n"
      "\n"
      "at 1.8 up   # let go\n"
      "at 2 hold 0.8 100 200\n"
      "at 2.5 move 10.5 20\n"
      "at 3 key Space 0.3\n"
      "at 3.5 key r\n"
      "at 4 click Canvas/Menu/Play\n"
      "at 4.5 drag Canvas/List -300 0 0.4\n"
      "at 0.5 down 5 6\n"
      "at 9 quit\n",
      "round.txt", &error);
  ASSERT_TRUE(script) << error;
  const auto& c = script->commands();
  // Twelve lines less one comment and one blank leave ten commands. This must stop the test on a
  // mismatch, since the checks below index up to 9.
  ASSERT_EQ(c.size(), 10u);
  using K = ScriptCommand::Kind;
  // Sorted by time; equal times keep their order in the file.
  EXPECT_EQ(c[0].kind, K::Down);
  EXPECT_DOUBLE_EQ(c[0].at, 0.5);
  EXPECT_TRUE(c[0].hasPosition);
  EXPECT_EQ(c[0].position, (platform::Vec2{5, 6}));
  EXPECT_EQ(c[0].line, 11);
  EXPECT_EQ(c[1].kind, K::Down);
  EXPECT_FALSE(c[1].hasPosition);
  EXPECT_EQ(c[2].kind, K::Up);
  EXPECT_EQ(c[2].line, 4);
  EXPECT_EQ(c[3].kind, K::Hold);
  EXPECT_DOUBLE_EQ(c[3].duration, 0.8);
  EXPECT_EQ(c[3].position, (platform::Vec2{100, 200}));
  EXPECT_EQ(c[4].kind, K::Move);
  EXPECT_EQ(c[4].position, (platform::Vec2{10.5f, 20}));
  EXPECT_EQ(c[5].kind, K::Key);
  EXPECT_EQ(c[5].key, platform::Key::Space);
  EXPECT_EQ(c[5].text, "space") << "key names are lower case";
  EXPECT_DOUBLE_EQ(c[5].duration, 0.3);
  EXPECT_EQ(c[6].key, platform::Key::R);
  // A key without a duration reads as 0, the same value an explicit zero would give.
  EXPECT_DOUBLE_EQ(c[6].duration, 0);
  EXPECT_EQ(c[7].kind, K::Click);
  EXPECT_EQ(c[7].text, "Canvas/Menu/Play");
  EXPECT_EQ(c[8].kind, K::Drag);
  EXPECT_EQ(c[8].delta, (platform::Vec2{-300, 0}));
  EXPECT_DOUBLE_EQ(c[8].duration, 0.4);
  EXPECT_EQ(c[9].kind, K::Quit);
  // The quit at 9 s is the latest command. The timed ones end well before it, the hold at 2.8 s
  // and the drag at 4.9 s, so they can't move the end.
  EXPECT_DOUBLE_EQ(script->endTime(), 9.0);
}

TEST(InputScriptParse, AnEmptyTimelineIsFine) {
  std::string error;
  auto script = InputScript::Parse("\n# nothing\n   \n", "empty.txt", &error);
  ASSERT_TRUE(script) << error;
  EXPECT_TRUE(script->commands().empty());
  // With no command to wait for, the script counts as finished before a single frame has run.
  EXPECT_TRUE(script->finished());
}

struct BadLine {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  const char* line;
  const char* reason;  // part of the message
};

class InputScriptRejects : public testing::TestWithParam<BadLine> {};

TEST_P(InputScriptRejects, AMalformedLineNamingItsNumber) {
  // Two good lines first, so the bad one is line 3.
  std::string text = "at 0.5 down\nat 0.7 up\n" + std::string(GetParam().line) + "\nat 9 quit\n";
  std::string error;
  auto script = InputScript::Parse(text, "play.txt", &error);
  // One bad line rejects the whole script, although the other three are good.
  EXPECT_FALSE(script);
  EXPECT_THAT(error, HasSubstr("play.txt:3:"));
  EXPECT_THAT(error, HasSubstr(GetParam().reason));
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

// Several cases pass a plain number conversion and need a check of their own: nan and inf are
// accepted by the C library's parser, and 1e999 overflows a double. A coordinate of 1e39 fits a
// double but not a float, whose largest value is about 3.4e38, so the range has to be checked
// before narrowing. The last two cover the limit of a day: 86401 starts beyond 86400, while the
// hold starts in time but ends at 86000 + 1000 = 87000.
INSTANTIATE_TEST_SUITE_P(
    Lines, InputScriptRejects,
    testing::Values(BadLine{"no_at", "down 1", "expected 'at SECONDS"},
                    BadLine{"time_not_a_number", "at soon down", "'soon' is not a time"},
                    BadLine{"time_with_unit", "at 1.0s down", "'1.0s' is not a time"},
                    BadLine{"negative_time", "at -1 down", "'-1' is not a time"},
                    BadLine{"not_finite_time", "at nan down", "'nan' is not a time"},
                    BadLine{"infinite_time", "at inf down", "'inf' is not a time"},
                    BadLine{"huge_time", "at 1e999 down", "'1e999' is not a time"},
                    BadLine{"no_command", "at 1", "expected 'at SECONDS"},
                    BadLine{"unknown_command", "at 1 jump", "unknown command 'jump'"},
                    BadLine{"down_one_coordinate", "at 1 down 5", "expected 'down [X Y]'"},
                    BadLine{"down_bad_coordinate", "at 1 down 5 y", "expected 'down [X Y]'"},
                    BadLine{"up_with_extra", "at 1 up now", "'up' takes nothing more"},
                    BadLine{"hold_no_duration", "at 1 hold", "expected 'hold SECONDS [X Y]'"},
                    BadLine{"hold_negative", "at 1 hold -2", "expected 'hold SECONDS [X Y]'"},
                    BadLine{"move_no_point", "at 1 move 3", "expected 'move X Y'"},
                    BadLine{"key_no_name", "at 1 key", "expected 'key NAME [SECONDS]'"},
                    BadLine{"key_bad_duration", "at 1 key a long", "expected 'key NAME [SECONDS]'"},
                    BadLine{"key_unknown", "at 1 key hyperspace", "unknown key 'hyperspace'"},
                    BadLine{"click_no_path", "at 1 click", "expected 'click PATH'"},
                    BadLine{"drag_short", "at 1 drag List 1 2", "expected 'drag PATH DX DY SECONDS'"},
                    BadLine{"quit_with_extra", "at 1 quit now", "'quit' takes nothing more"},
                    BadLine{"coordinate_past_float_range", "at 1 down 1e39 5", "expected 'down [X Y]'"},
                    BadLine{"offset_past_float_range", "at 1 drag List -1e300 0 1", "expected 'drag PATH DX DY SECONDS'"},
                    BadLine{"time_past_a_day", "at 86401 down", "past the end of the run at 86400 s"},
                    BadLine{"hold_past_a_day", "at 86000 hold 1000", "lasts until 87000 s"}),
    [](const testing::TestParamInfo<BadLine>& p) { return p.param.name; });

TEST(KeyNames, EveryKeyHasOneNameThatLeadsBackToIt) {
  // Relies on the key values running without gaps from 1 to kKeyCount - 1; a new key without a
  // name fails here.
  for (int i = 1; i < platform::kKeyCount; ++i) {
    const auto key = static_cast<platform::Key>(i);
    const std::string name(platform::KeyName(key));
    EXPECT_FALSE(name.empty()) << i;
    // The way back also rules out two keys sharing a name, since the lookup could return just one
    // of them.
    EXPECT_EQ(platform::KeyFromName(name), key) << name;
  }
  EXPECT_EQ(platform::KeyFromName("Left Shift"), platform::Key::LeftShift) << "any letter case";
  EXPECT_EQ(platform::KeyFromName("F12"), platform::Key::F12);
  EXPECT_EQ(platform::KeyFromName(""), platform::Key::Unknown);
  // A partial name matches nothing; it does not fall back to the left key.
  EXPECT_EQ(platform::KeyFromName("shift"), platform::Key::Unknown);
}

TEST(InputScriptParse, TheMessageQuotesAShortEscapedPieceOfAHugeLine) {
  // The escape character sits behind 100,000 others, far outside the quoted piece, so this input
  // mainly tests the shortening. The second parse below puts a control character near the start,
  // where it does get quoted.
  const std::string line = "at 1 jump " + std::string(100'000, 'x') + "\x1b[2J";
  std::string error;
  EXPECT_FALSE(InputScript::Parse(line, "play.txt", &error));
  EXPECT_THAT(error, HasSubstr("play.txt:1: unknown command 'jump'"));
  EXPECT_THAT(error, HasSubstr("xxx..."));
  EXPECT_LT(error.size(), 200u);
  EXPECT_EQ(error.find('\x1b'), std::string::npos) << "control characters are escaped";

  EXPECT_FALSE(InputScript::Parse("at 1 click Menu\x07 Play\n", "play.txt", &error));
  // The doubled backslash means the message holds four visible characters, a backslash, x, 0 and
  // 7, in place of the control character.
  EXPECT_THAT(error, HasSubstr("Menu\\x07"));
}

TEST(InputScriptParse, ALineAfterTheEndOfTheRunIsRefused) {
  const std::string text = "at 0.5 down\nat 12 up\n";
  std::string error;
  // The last argument is the length of the run in seconds. Here 12 lies beyond 10; with a length
  // of 12 the same text is accepted, so the limit is inclusive.
  EXPECT_FALSE(InputScript::Parse(text, "play.txt", &error, 10));
  EXPECT_THAT(error, HasSubstr("play.txt:2: time 12 is past the end of the run at 10 s"));
  EXPECT_TRUE(InputScript::Parse(text, "play.txt", &error, 12)) << "a line at the very end still plays: " << error;
  // This hold ends at 9 + 5 = 14 s and passes, unlike the one in the table above that crosses the
  // day limit. Against the length of the run, a hold's start is what counts.
  EXPECT_TRUE(InputScript::Parse("at 9 hold 5\n", "play.txt", &error, 10)) << "a hold may outlast the run: " << error;
}

TEST(InputScriptParse, AFileThatCannotBeReadIsNamed) {
  struct Case {
    std::string file;
    const char* says;
  };
  // A folder opens like a file and reads as nothing: it was taken for an empty script.
  for (const Case& c : {Case{"/nonexistent/somersault/play.txt", "cannot open the script"},
                        Case{testing::TempDir(), "is a folder, not a script"}}) {
    std::string error;
    EXPECT_FALSE(InputScript::Load(c.file, &error)) << c.file;
    EXPECT_THAT(error, HasSubstr(c.file));
    EXPECT_THAT(error, HasSubstr(c.says));
  }
}

// Pointer readings of one frame.
struct Reading {
  long long frame;
  // A press frame has both down and held set; a release frame has up alone.
  bool down, held, up;
  bool operator==(const Reading&) const = default;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Reading. Failures
// then show words instead of raw bytes.
void PrintTo(const Reading& r, std::ostream* os) {
  *os << "frame " << r.frame << (r.down ? " down" : "") << (r.held ? " held" : "") << (r.up ? " up" : "");
}

// Runs 60 Hz frames and keeps the frames whose pointer reading is not "nothing".
std::vector<Reading> PointerReadings(platform::Engine& engine, int frames) {
  std::vector<Reading> out;
  for (int i = 0; i < frames; ++i) {
    // The frame must run before the reading, because the script's commands for it are applied
    // during the run.
    engine.RunFrame();
    const auto& in = engine.input();
    if (in.PointerDown() || in.PointerHeld() || in.PointerUp())
      out.push_back({engine.time().frameCount(), in.PointerDown(), in.PointerHeld(), in.PointerUp()});
  }
  return out;
}

TEST(InputScriptPlay, DownAndUpGiveAPressHeldUntilTheReleaseFrame) {
  auto engine = testing_support::MakePlatformEngine();
  // Frame k ends at k/60 s: 0.05 s is frame 3, 0.1 s is frame 6.
  engine->SetScript(testing_support::Script("at 0.05 down\nat 0.1 up\n"));
  EXPECT_THAT(PointerReadings(*engine, 10),
              ElementsAre(Reading{3, true, true, false}, Reading{4, false, true, false},
                          Reading{5, false, true, false}, Reading{6, false, false, true}));
}

TEST(InputScriptPlay, HoldReleasesAfterItsDurationAndHoldZeroReleasesInTheNextFrame) {
  auto engine = testing_support::MakePlatformEngine();
  // The first hold ends at 0.05 + 0.05 = 0.1 s, which is frame 6. The second starts in frame 12
  // and has no length, but its release waits for frame 13, so the press can be seen for one frame.
  engine->SetScript(testing_support::Script("at 0.05 hold 0.05\nat 0.2 hold 0\n"));
  EXPECT_THAT(PointerReadings(*engine, 15),
              ElementsAre(Reading{3, true, true, false}, Reading{4, false, true, false},
                          Reading{5, false, true, false}, Reading{6, false, false, true},
                          Reading{12, true, true, false}, Reading{13, false, false, true}));
}

TEST(InputScriptPlay, AReleaseAndANewPressInOneFrameReadAsHeldAgain) {
  auto engine = testing_support::MakePlatformEngine();
  engine->SetScript(testing_support::Script("at 0.05 down\nat 0.1 up\nat 0.1 down\nat 0.15 up\n"));
  auto readings = PointerReadings(*engine, 10);
  ASSERT_GE(readings.size(), 4u);
  // Index 3 is the fourth reading, after frames 3, 4 and 5. Both commands at 0.1 s land in frame 6
  // in file order; the new press wins and up stays false, so code polling the pointer sees a
  // second down with no up between.
  EXPECT_EQ(readings[3], (Reading{6, true, true, false}));
  EXPECT_EQ(readings.back(), (Reading{9, false, false, true}));
}

TEST(InputScriptPlay, PressesGoToTheGivenPointOrTheScreenCentre) {
  auto engine = testing_support::MakePlatformEngine();
  engine->SetScript(testing_support::Script("at 0.05 down 10 20\nat 0.1 up\nat 0.15 down\n"));
  engine->RunFrames(3);
  EXPECT_EQ(engine->input().PointerPosition(), (platform::Vec2{10, 20}));
  // Nine frames in total reach 0.15 s and the second press. It has no point of its own and must
  // not reuse 10 20 from the first.
  engine->RunFrames(6);
  EXPECT_EQ(engine->input().PointerPosition(), engine->input().screenSize() * 0.5f);
}

TEST(InputScriptPlay, AKeyIsDownForOneFrameHeldForItsDurationAndUpAfterIt) {
  auto engine = testing_support::MakePlatformEngine();
  // R is held for 0.05 s, three frames from 3 to 5, and is up in 6. Space has no duration and
  // behaves like a hold of zero: down in 12, up in 13.
  engine->SetScript(testing_support::Script("at 0.05 key R 0.05\nat 0.2 key space\n"));
  std::vector<std::string> seen;
  for (int i = 0; i < 15; ++i) {
    engine->RunFrame();
    const auto& in = engine->input();
    for (platform::Key k : {platform::Key::R, platform::Key::Space})
      if (in.KeyDown(k) || in.KeyHeld(k) || in.KeyUp(k))
        seen.push_back(std::to_string(engine->time().frameCount()) + " " + std::string(platform::KeyName(k)) +
                       (in.KeyDown(k) ? " down" : "") +
                       (in.KeyHeld(k) ? " held" : "") + (in.KeyUp(k) ? " up" : ""));
  }
  EXPECT_THAT(seen, ElementsAre("3 r down held", "4 r held", "5 r held", "6 r up", "12 space down held", "13 space up"));
}

TEST(InputScriptPlay, QuitEndsTheRunAtItsTime) {
  auto engine = testing_support::MakePlatformEngine();
  engine->SetScript(testing_support::Script("at 0.1 quit\n"));
  engine->RunFrames(100);
  EXPECT_TRUE(engine->quitRequested());
  // Of the 100 frames asked for, the run stops after the one the quit falls in: 0.1 * 60 = 6.
  EXPECT_EQ(engine->time().frameCount(), 6);
}

TEST(InputScriptPlay, AClickOnAPathThatShowsNothingIsReportedWithItsLine) {
  auto engine = testing_support::MakePlatformEngine();
  engine->SetScript(testing_support::Script("\nat 0.05 click Nowhere/At/All\n"));
  engine->RunFrames(5);
  EXPECT_THAT(engine->scriptProblems(), ElementsAre(HasSubstr("script line 2")));
  EXPECT_THAT(engine->scriptProblems().front(), HasSubstr("Nowhere/At/All"));
}

}  // namespace
