// The command line: what each form means, and a one-line message naming each mistake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

using app::Options;
using testing::HasSubstr;

// Turns a braced list of words into an argument vector, hands it to app::ParseOptions, and checks
// either the Options that come back or the message left in error. Parse is the shared way in, so
// each test writes just the words that follow the program name. Accepted command lines are checked
// field by field. Refused ones sit in one table, where each row pairs the words with the fragments
// its message must contain. An empty result means a refusal, and then error holds the only account
// of it.
std::optional<Options> Parse(std::vector<std::string> args, std::string* error) {
  // By convention argv[0] is the program name; without a word there, the first real argument would
  // land in that slot.
  args.insert(args.begin(), "somersault");
  std::vector<char*> argv;
  // The loop takes references because data() has to point into args itself; a copy would die at
  // the end of each turn and leave a dangling pointer. Nothing may be added to args after this,
  // since a reallocation would move the strings.
  for (auto& a : args) argv.push_back(a.data());
  // Unlike the array main receives, argv has no null pointer after its last entry here, so argc
  // alone marks the end.
  return app::ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(ParseOptions, NoArgumentsPlaysTheMainSceneInAWindow) {
  std::string error;
  auto o = Parse({}, &error);
  // ASSERT leaves the test on an empty optional, so the lines below never dereference one, and the
  // parser's message is printed as the reason.
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->command, Options::Command::Play);
  EXPECT_FALSE(o->headless);
  EXPECT_EQ(o->scene, "main");
  EXPECT_FALSE(o->frames);
  EXPECT_FALSE(o->seconds);
}

TEST(ParseOptions, ReadsEveryPlayOption) {
  std::string error;
  // --seconds is absent because it may not stand beside --frames (see the both_lengths row).
  // --round and --bot are accepted together, though each is refused next to --sweep.
  auto o = Parse({"--headless", "--scene", "other", "--data", "/tmp/d", "--assets", "/tmp/a", "--lang", "ru",
                  "--frames", "120", "--script", "s.txt", "--report", "--round", "2", "--trace", "t.csv", "--bot",
                  "5", "--seed", "77", "--debug-draw"},
                 &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->scene, "other");
  EXPECT_EQ(o->dataDir, "/tmp/d");
  EXPECT_EQ(o->assetsDir, "/tmp/a");
  EXPECT_EQ(o->language, "ru");
  EXPECT_EQ(o->frames, 120);
  EXPECT_EQ(o->script, "s.txt");
  EXPECT_TRUE(o->report);
  EXPECT_TRUE(o->debugDraw);
  EXPECT_EQ(o->round, 2);
  EXPECT_EQ(o->trace, "t.csv");
  EXPECT_EQ(o->botRounds, 5);
  // The seed is unsigned: its stated range runs to 18446744073709551615, beyond what a signed
  // 64-bit integer holds.
  EXPECT_EQ(o->seed, 77u);
}

TEST(ParseOptions, TheLogLevelIsInfoUnlessGiven) {
  std::string error;
  EXPECT_EQ(Parse({}, &error)->logLevel, platform::LogLevel::Info);
  // std::pair deduces const char* for each word whatever its length, so the three elements share
  // one type and can form a single list.
  for (auto [word, level] : {std::pair{"debug", platform::LogLevel::Debug}, std::pair{"info", platform::LogLevel::Info},
                             std::pair{"error", platform::LogLevel::Error}}) {
    auto o = Parse({"--headless", "--log-level", word}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->logLevel, level) << word;
  }
}

TEST(ParseOptions, SweepTakesAPlaceAndItsGridWithDefaultsForWhatIsLeftOut) {
  std::string error;
  auto plain = Parse({"--sweep", "2"}, &error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->command, Options::Command::Sweep);
  EXPECT_EQ(plain->sweepPlace, 2);
  EXPECT_FALSE(plain->sweepCharacter);
  // Both ends count: (1.8 - 0.2) / 0.05 is 32 steps, hence 33 values with At(32) as the last. In
  // doubles such a quotient need not come out as exactly 32, so simply cutting off the fraction
  // could lose the end point.
  EXPECT_EQ(plain->sweepCrouch.Count(), 33) << "0.2 to 1.8 s by 0.05";
  EXPECT_DOUBLE_EQ(plain->sweepCrouch.At(32), 1.8);
  EXPECT_EQ(plain->sweepAir.Count(), 51) << "0 to 2.5 s by 0.05";
  // 0 + 7 * 0.05 = 0.35, compared with a tolerance of a few units in the last place because 0.05
  // has no exact binary form.
  EXPECT_DOUBLE_EQ(plain->sweepAir.At(7), 0.35);

  // --out and --character are taken here because --sweep is present; without it the
  // out_without_sweep and character_without_sweep rows expect a refusal.
  auto full = Parse({"--sweep", "0", "--out", "m.png", "--data", "/tmp/d", "--character", "3", "--trick", "1",
                     "--crouch", "0.5:1.5:0.1", "--air", "1:2:0.25", "--jobs", "4"},
                    &error);
  ASSERT_TRUE(full) << error;
  EXPECT_EQ(full->sweepOut, "m.png");
  EXPECT_EQ(full->sweepCharacter, 3);
  EXPECT_EQ(full->sweepTrick, 1);
  // 0.5 to 1.5 by 0.1 is 10 steps and so 11 values; 1 to 2 by 0.25 is 4 steps and 5 values, ending
  // at 1 + 4 * 0.25 = 2.
  EXPECT_EQ(full->sweepCrouch.Count(), 11);
  EXPECT_EQ(full->sweepAir.Count(), 5);
  EXPECT_DOUBLE_EQ(full->sweepAir.At(4), 2.0);
  EXPECT_EQ(full->sweepJobs, 4);
}

TEST(ParseOptions, AdvertsAreOnByDefaultOffOnAskAndTheSimulatedNetworkTakesItsSettings) {
  std::string error;
  auto o = Parse({}, &error);
  EXPECT_FALSE(o->adsOff);
  EXPECT_EQ(o->adSettings.fill, 1);
  o = Parse({"--ads", "off"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->adsOff);
  // One word carries several settings, split at commas into name=value pairs; watch and fill take
  // numbers, fail takes text.
  o = Parse({"--ads", "watch=2,fail=Offline,fill=0.25"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(o->adsOff);
  // 0.25 has an exact binary form, so plain equality holds whatever the floating-point type of the
  // field.
  EXPECT_EQ(o->adSettings.fill, 0.25);
  EXPECT_EQ(o->adSettings.watch, 2);
  EXPECT_EQ(o->adSettings.failMessage, "Offline");
  // latency was left out of the list and must keep its default. Comparing with a fresh struct
  // instead of a number lets that default change without touching this test.
  EXPECT_EQ(o->adSettings.latency, platform::SimulatedAdSettings{}.latency);
  // stats is a bare word in first place that picks the command, and --data may still follow it.
  o = Parse({"stats", "--data", "/tmp/d"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->command, Options::Command::Stats);
  EXPECT_EQ(o->dataDir, "/tmp/d");
}

TEST(ParseOptions, SecondsMayBeFractional) {
  std::string error;
  auto o = Parse({"--headless", "--seconds", "2.5"}, &error);
  ASSERT_TRUE(o) << error;
  // The same 2.5 is refused after --frames (frames_fractional), which takes whole numbers only.
  EXPECT_EQ(o->seconds, 2.5);
}

// One accepted way to write the prefs command: args is what is typed after the program name,
// prefsArgs what must be left once the word prefs and --data with its folder are taken out.
struct PrefsForm {
  std::vector<std::string> args;
  std::vector<std::string> prefsArgs;
};

// The class is empty because it only carries the row to TEST_P, where GetParam() returns it.
class ParsePrefs : public testing::TestWithParam<PrefsForm> {};

TEST_P(ParsePrefs, TakesEachFormOfTheStoreTool) {
  std::string error;
  auto o = Parse(GetParam().args, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->command, Options::Command::Prefs);
  // Comparing whole vectors checks order as well as content, and that no word of --data is left
  // behind.
  EXPECT_EQ(o->prefsArgs, GetParam().prefsArgs);
}

// -1 must stay a value although it starts with a dash like an option. The last two rows put --data
// after and before the verb, and either place must give the same kind of result.
INSTANTIATE_TEST_SUITE_P(Forms, ParsePrefs,
                         testing::Values(PrefsForm{{"prefs", "list"}, {"list"}},
                                         PrefsForm{{"prefs", "get", "BestFlipCount"}, {"get", "BestFlipCount"}},
                                         PrefsForm{{"prefs", "set", "RestartFlag", "-1"}, {"set", "RestartFlag", "-1"}},
                                         PrefsForm{{"prefs", "delete", "K", "--data", "/tmp/d"}, {"delete", "K"}},
                                         PrefsForm{{"prefs", "--data", "/tmp/d", "list"}, {"list"}}));

// name becomes the end of the test's name through the lambda that closes the table. GoogleTest
// accepts letters, digits and underscores there and needs each name to be unique, so a new row
// must keep to that.
struct BadCommandLine {
  const char* name;
  std::vector<std::string> args;
  std::vector<const char*> named;  // parts of the message
};

class ParseOptionsRejects : public testing::TestWithParam<BadCommandLine> {};

TEST_P(ParseOptionsRejects, WithOneLineNamingTheMistake) {
  std::string error;
  // EXPECT rather than ASSERT lets the checks on the message run even when a bad line was
  // accepted.
  EXPECT_FALSE(Parse(GetParam().args, &error));
  // Each fragment may occur anywhere in the message; their order is not checked.
  for (const char* part : GetParam().named) EXPECT_THAT(error, HasSubstr(part));
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Number rows probe the edges: 3000000000 passes 2147483647, the largest 32-bit int, and 5x must
// be refused whole instead of being read as 5. nan and inf are spellings that standard number
// readers such as strtod accept, so refusing them takes a check of its own. range_too_fine asks
// for 10 / 0.001 = 10000 steps against a limit of 1000. sweep_with_round puts --round first, so a
// clash has to be found in either order. A control character must come back as visible text: the
// escape byte becomes the four characters \x1b.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, ParseOptionsRejects,
    testing::Values(
        BadCommandLine{"unknown_option", {"--fast"}, {"unknown option '--fast'"}},
        BadCommandLine{"stray_word", {"--headless", "main"}, {"'main'"}},
        BadCommandLine{"frames_missing", {"--headless", "--frames"}, {"--frames", "needs"}},
        BadCommandLine{"scene_missing", {"--scene"}, {"--scene", "needs"}},
        BadCommandLine{"data_missing", {"--data"}, {"--data", "needs a folder"}},
        BadCommandLine{"data_followed_by_option", {"--data", "--report"}, {"--data", "needs a folder"}},
        BadCommandLine{"script_followed_by_option", {"--script", "--headless"}, {"--script", "needs a file"}},
        BadCommandLine{"frames_not_a_number", {"--frames", "many"}, {"--frames", "'many'"}},
        BadCommandLine{"frames_with_junk", {"--frames", "5x"}, {"--frames", "'5x'"}},
        BadCommandLine{"frames_negative", {"--frames", "-5"}, {"--frames", "'-5'"}},
        BadCommandLine{"frames_too_many", {"--frames", "3000000000"}, {"--frames", "'3000000000'"}},
        BadCommandLine{"frames_fractional", {"--frames", "2.5"}, {"--frames", "'2.5'"}},
        BadCommandLine{"seconds_not_a_number", {"--seconds", "soon"}, {"--seconds", "'soon'"}},
        BadCommandLine{"seconds_negative", {"--seconds", "-1"}, {"--seconds", "'-1'"}},
        BadCommandLine{"seconds_not_finite", {"--seconds", "nan"}, {"--seconds", "'nan'"}},
        BadCommandLine{"seconds_infinite", {"--seconds", "inf"}, {"--seconds", "'inf'"}},
        BadCommandLine{"both_lengths", {"--frames", "5", "--seconds", "1"}, {"--frames", "--seconds", "not both"}},
        BadCommandLine{"round_negative", {"--round", "-1"}, {"--round", "'-1'"}},
        BadCommandLine{"bot_zero", {"--bot", "0"}, {"--bot", "'0'"}},
        BadCommandLine{"seed_negative", {"--seed", "-3"}, {"--seed", "'-3'"}},
        BadCommandLine{"lang_unknown", {"--lang", "xx"}, {"--lang", "'xx'", "ru or en"}},
        BadCommandLine{"lang_missing", {"--lang"}, {"--lang", "needs"}},
        BadCommandLine{"log_level_unknown", {"--log-level", "verbose"}, {"--log-level", "'verbose'", "debug, info or error"}},
        BadCommandLine{"log_level_missing", {"--log-level"}, {"--log-level", "needs"}},
        BadCommandLine{"sweep_without_place", {"--sweep"}, {"--sweep", "needs"}},
        BadCommandLine{"sweep_negative_place", {"--sweep", "-1"}, {"--sweep", "'-1'"}},
        BadCommandLine{"sweep_with_bot", {"--sweep", "0", "--bot", "3"}, {"--sweep", "--bot"}},
        BadCommandLine{"sweep_with_round", {"--round", "1", "--sweep", "0"}, {"--sweep", "--round"}},
        BadCommandLine{"sweep_with_frames", {"--sweep", "0", "--frames", "9"}, {"--sweep", "--frames"}},
        BadCommandLine{"sweep_in_prefs", {"prefs", "list", "--sweep", "0"}, {"--sweep", "command of its own"}},
        BadCommandLine{"out_without_sweep", {"--headless", "--out", "m.png"}, {"--out", "goes with --sweep"}},
        BadCommandLine{"character_without_sweep", {"--character", "1"}, {"--character", "goes with --sweep"}},
        BadCommandLine{"jobs_zero", {"--sweep", "0", "--jobs", "0"}, {"--jobs", "'0'"}},
        BadCommandLine{"range_not_three_parts", {"--sweep", "0", "--crouch", "0.2:1.8"}, {"--crouch", "FROM:TO:STEP"}},
        BadCommandLine{"range_reversed", {"--sweep", "0", "--air", "2:1:0.1"}, {"--air", "FROM <= TO"}},
        BadCommandLine{"range_zero_step", {"--sweep", "0", "--air", "0:1:0"}, {"--air", "STEP above 0"}},
        BadCommandLine{"range_words", {"--sweep", "0", "--air", "a:b:c"}, {"--air", "'a:b:c'"}},
        BadCommandLine{"range_too_fine", {"--sweep", "0", "--air", "0:10:0.001"}, {"--air", "more than 1000"}},
        BadCommandLine{"ads_missing", {"--ads"}, {"--ads", "needs"}},
        BadCommandLine{"ads_unknown_setting", {"--ads", "fill=1,speed=2"}, {"--ads", "'speed'"}},
        BadCommandLine{"ads_fill_beyond_one", {"--ads", "fill=2"}, {"--ads", "fill", "'2'"}},
        BadCommandLine{"ads_on", {"--ads", "on"}, {"--ads", "'on'"}},
        BadCommandLine{"prefs_alone", {"prefs"}, {"prefs takes"}},
        BadCommandLine{"prefs_unknown_verb", {"prefs", "show"}, {"prefs takes"}},
        BadCommandLine{"prefs_get_without_key", {"prefs", "get"}, {"prefs takes"}},
        BadCommandLine{"prefs_set_without_value", {"prefs", "set", "K"}, {"prefs takes"}},
        BadCommandLine{"prefs_set_not_a_number", {"prefs", "set", "K", "x"}, {"prefs set", "'x'"}},
        BadCommandLine{"prefs_set_too_big", {"prefs", "set", "K", "99999999999"}, {"prefs set", "'99999999999'"}},
        BadCommandLine{"prefs_extra_word", {"prefs", "list", "all"}, {"prefs takes"}},
        BadCommandLine{"render_pictures_without_folder", {"render-pictures"}, {"render-pictures", "folder"}},
        BadCommandLine{"data_empty", {"--headless", "--data", ""}, {"--data", "not an empty path"}},
        BadCommandLine{"prefs_data_empty", {"prefs", "list", "--data", ""}, {"--data", "not an empty path"}},
        BadCommandLine{"assets_empty", {"--assets", ""}, {"--assets", "not an empty path"}},
        BadCommandLine{"script_empty", {"--script", ""}, {"--script", "not an empty path"}},
        BadCommandLine{"trace_empty", {"--trace", ""}, {"--trace", "not an empty path"}},
        BadCommandLine{"scene_empty", {"--scene", ""}, {"--scene", "not an empty path"}},
        BadCommandLine{"frames_limits_stated", {"--frames", "x"}, {"from 0 to 2147483647"}},
        BadCommandLine{"bot_limits_stated", {"--bot", "0"}, {"from 1 to 2147483647"}},
        BadCommandLine{"seed_limits_stated", {"--seed", "x"}, {"from 0 to 18446744073709551615"}},
        BadCommandLine{"prefs_value_limits_stated", {"prefs", "set", "K", "x"}, {"from -2147483648 to 2147483647"}},
        BadCommandLine{"option_with_control_characters", {"--fa\x1b[2Jst"}, {"'--fa\\x1b[2Jst'"}},
        BadCommandLine{"huge_value_cut_short", {"--lang", std::string(5000, 'r')}, {"'rrrr", "...'"}}),
    [](const testing::TestParamInfo<BadCommandLine>& p) { return p.param.name; });

TEST(ParseOptions, MessagesEchoNoControlCharactersAndStayShort) {
  std::string error;
  // The value is 5003 characters long and its second one is the bell byte, 7. The hex escape ends
  // at n because n is no hex digit; a letter from a to f there would be swallowed into it.
  EXPECT_FALSE(Parse({"--lang", "e\x07n" + std::string(5000, 'n')}, &error));
  EXPECT_EQ(error.find('\x07'), std::string::npos);
  // The bound covers the whole message, fixed words included, so the echoed value has to be cut.
  EXPECT_LT(error.size(), 200u);
}

TEST(ParseOptions, HelpWinsOverEverythingAfterIt) {
  std::string error;
  // An unknown option is refused when it stands alone, so success here shows that what follows
  // --help no longer counts. A mistake before --help is not covered by this test.
  auto o = Parse({"--headless", "--help", "--bogus"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->command, Options::Command::Help);
  EXPECT_THAT(app::UsageText(), HasSubstr("--frames N"));
}

}  // namespace
