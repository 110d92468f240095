// The built program, run as a player or a script would run it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/render/image.h"
#include "testing/fixture.h"

namespace {

using testing::HasSubstr;
namespace fs = std::filesystem;

// Everything a finished run leaves behind: its exit code and both streams in full. An exitCode of
// -1 means no normal exit was seen, either because nothing ran yet or because the shell itself
// ended abnormally.
struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

// A file that is missing or cannot be opened reads as an empty string, not as an error.
// Somersault() relies on this when standard output went elsewhere and no file was made for it.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The stream closes on return, so a program started afterwards
// sees the whole text.
void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// Makes one shell word of any argument. Nothing is special inside single quotes except the quote
// itself, so each one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. An empty argument becomes '' and still reaches the program, which the empty --data
// test needs.
std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Another program holding the store's write lock, as long as it lives.
class WriteLock {
 public:
  // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
  // leave the store free until then.
  explicit WriteLock(const fs::path& store) {
    EXPECT_EQ(sqlite3_open(store.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  // The transaction changed nothing, so the rollback only gives up the lock. Tests put the object
  // in an inner block so that this happens before they read the store again.
  ~WriteLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  // A copy would roll back and close the same connection a second time.
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

class Binary : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a missing program gives this one
  // hint instead of a string of odd exit codes.
  void SetUp() override { ASSERT_TRUE(fs::exists(SOMERSAULT_TEST_BINARY)) << "build the somersault target first"; }

  // `stdoutTo`: where standard output goes instead of a file the outcome reads ("> /dev/full").
  Outcome Somersault(const std::vector<std::string>& args, const std::string& stdoutTo = "") {
    // The command goes through the shell, so the program path and every argument are quoted.
    // stdoutTo is added unquoted, because the shell has to read it as a redirection.
    std::string command = Quoted(SOMERSAULT_TEST_BINARY);
    for (auto& a : args) command += " " + Quoted(a);
    fs::path out = scratch_.path() / "stdout", err = scratch_.path() / "stderr";
    // With stdoutTo given, this run does not write the file, and the output of an earlier run
    // would otherwise be read as its own. The stderr file needs no such step, since its
    // redirection empties it every time.
    fs::remove(out);
    // Standard input comes from /dev/null, so a program that tried to read would meet the end of
    // input at once instead of holding up the test.
    command += (stdoutTo.empty() ? " > " + Quoted(out.string()) : " " + stdoutTo) + " 2> " + Quoted(err.string()) +
               " < /dev/null";
    int status = std::system(command.c_str());
    Outcome r;
    // std::system returns a wait status, not an exit code, so it has to be unpacked. If the shell
    // outlives a program killed by a signal, it reports 128 plus the signal number, such as 139
    // for signal 11, and that arrives here as an ordinary non-zero code.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  }

  // Runs the store tool on the same data folder as the game runs of the test: {"get", "Alpha"}
  // becomes prefs get Alpha --data followed by the folder. Each call is a process of its own, so
  // what it reads back was really stored.
  Outcome Prefs(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"prefs"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--data", data()});
    return Somersault(all);
  }

  // The --report object: the last line of standard output.
  nlohmann::json Report(const Outcome& r) {
    // Trailing newlines go first, or the last line would come out empty. Without any newline left
    // the whole text is the line; "a\nb" has its newline at 1, so the line starts at 2.
    std::string text = r.out;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::string last = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    // The last argument turns exceptions off: bad text gives a discarded value, and the check
    // below can show the output that failed to parse.
    auto j = nlohmann::json::parse(last, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << "not a JSON line: " << r.out;
    return j;
  }

  Outcome PlayFiveFrames() { return Somersault({"--headless", "--data", data(), "--report", "--frames", "5"}); }

  std::string data() const { return data_.path().string(); }

  // The framework builds a new fixture for each test, so no test sees another's store, while the
  // runs within one test share it. Scripts and captured streams go to scratch_, which keeps the
  // data folder to what the program itself wrote.
  testing_support::TempDir data_, scratch_;
};

TEST_F(Binary, AHeadlessRunReportsTheMenuOfAFreshInstallation) {
  Outcome r = PlayFiveFrames();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto report = Report(r);
  EXPECT_EQ(report["scene"], "main");
  EXPECT_EQ(report["frames"], 5);
  EXPECT_EQ(report["state"], "Menu");
  EXPECT_EQ(report["inputEnabled"], false);
  EXPECT_EQ(report["flipCount"], 0);
  EXPECT_EQ(report["bestFlipCount"], 0);
  EXPECT_EQ(report["loseCount"], 0);
  EXPECT_TRUE(fs::exists(data_.path() / "prefs.sqlite3"));
}

// The flag makes the run open in play instead of on the menu. It must be back at 0 afterwards, or
// every later launch would skip the menu too.
TEST_F(Binary, StoredValuesCarryIntoTheNextRunAndTheRestartFlagIsConsumed) {
  ASSERT_EQ(Prefs({"set", "BestFlipCount", "7"}).exitCode, 0);
  ASSERT_EQ(Prefs({"set", "GameLoseCount", "2"}).exitCode, 0);
  ASSERT_EQ(Prefs({"set", "RestartFlag", "1"}).exitCode, 0);
  Outcome r = PlayFiveFrames();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto report = Report(r);
  EXPECT_EQ(report["state"], "Playing");
  EXPECT_EQ(report["inputEnabled"], true);
  EXPECT_EQ(report["bestFlipCount"], 7);
  EXPECT_EQ(report["loseCount"], 2);
  EXPECT_EQ(Prefs({"get", "RestartFlag"}).out, "0\n");
}

TEST_F(Binary, ThePrefsToolSetsGetsListsAndDeletes) {
  EXPECT_EQ(Prefs({"set", "Alpha", "5"}).exitCode, 0);
  EXPECT_EQ(Prefs({"set", "Beta", "-2"}).exitCode, 0);
  // A second set replaces the value, so the list below has one line for Alpha, not two.
  EXPECT_EQ(Prefs({"set", "Alpha", "6"}).exitCode, 0);
  Outcome list = Prefs({"list"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_EQ(list.out, "Alpha = 6\nBeta = -2\n");
  Outcome get = Prefs({"get", "Alpha"});
  EXPECT_EQ(get.exitCode, 0);
  EXPECT_EQ(get.out, "6\n");

  EXPECT_EQ(Prefs({"delete", "Alpha"}).exitCode, 0);
  Outcome missing = Prefs({"get", "Alpha"});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_THAT(missing.err, HasSubstr("'Alpha'"));
  // The complaint goes to standard error alone, so a script reading the output cannot take it for
  // a value.
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(Prefs({"list"}).out, "Beta = -2\n");
  EXPECT_EQ(Prefs({"delete", "Never"}).exitCode, 0) << "deleting an absent key is fine";
}

// Exit code 2 goes with option values refused up front; the tests here that expect 1 are about
// runs that fail at their work. No store file may appear, so the check has to come before the
// store is opened.
TEST_F(Binary, AMistakeOnTheCommandLineExitsWithItsMessageAndTouchesNothing) {
  Outcome r = Somersault({"--headless", "--data", data(), "--lang", "xx"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_THAT(r.err, HasSubstr("'xx'"));
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(data_.path() / "prefs.sqlite3"));
}

TEST_F(Binary, RoundStartsInPlayAtThatPlaceAndAPlaceTheGameLacksIsRefusedStoringNothing) {
  Outcome r = Somersault({"--headless", "--data", data(), "--round", "1", "--report", "--frames", "5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Report(r)["state"], "Playing");
  EXPECT_EQ(Prefs({"get", "CurrentTrikPalaceNum"}).out, "1\n");

  testing_support::TempDir fresh;
  Outcome refused = Somersault({"--headless", "--data", fresh.path().string(), "--round", "7", "--report"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_THAT(refused.err, HasSubstr("--round 7"));
  // One newline means one line of message, with no further log output around it.
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  EXPECT_EQ(refused.out, "");
  Outcome list = Somersault({"prefs", "list", "--data", fresh.path().string()});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_EQ(list.out, "") << "nothing stored";
  // This launch uses the folder of the refused run without --round. Had place 7 been stored before
  // the refusal, it would turn up here as a logged error.
  Outcome next = Somersault({"--headless", "--data", fresh.path().string(), "--report", "--frames", "5"});
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_EQ(Report(next)["logErrors"], 0) << "the next launch finds nothing wrong";
}

TEST_F(Binary, TheContactDiagnosticsShowOnlyAtTheDebugLogLevel) {
  const std::string demo = (testing_support::AssetsDir() / "demo" / "place-1.txt").string();
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debug" : "default");
    testing_support::TempDir folder;
    std::vector<std::string> args = {"--headless", "--data", folder.path().string(), "--round", "1", "--script", demo};
    if (debug) args.insert(args.end(), {"--log-level", "debug"});
    Outcome r = Somersault(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\"ending\":\"landing\""));
    // Comparing with debug checks both ways in one line: the text must be there at the debug level
    // and must be absent at the default one.
    EXPECT_EQ(r.err.find("[debug] Win") != std::string::npos, debug) << r.err;
    EXPECT_EQ(r.err.find("[debug] False") != std::string::npos, debug) << r.err;
  }
}

TEST_F(Binary, SweepPrintsTheMapWritesThePictureIntoTheDataFolderAndRefusesAPlaceTheGameLacks) {
  // The ranges read start:end:step. With start equal to end each holds one value, so the map is
  // one crouch by one air, a single cell and a single round. That cell must also win, so a change
  // to the jump physics can fail this test.
  Outcome r = Somersault({"--sweep", "1", "--data", data(), "--character", "0", "--crouch", "0.65:0.65:0.05",
                          "--air", "1.1:1.1:0.05", "--jobs", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Success map of place 1 (Place 1 Harbour), character 0, trick 0"));
  EXPECT_THAT(r.out, HasSubstr("Winning cells: 1 of 1"));
  EXPECT_THAT(r.err, HasSubstr("sweep: 1/1 rounds (100%)"));
  platform::Image picture;
  std::string error;
  EXPECT_TRUE(platform::LoadPng(data_.path() / "sweep-place-1.png", picture, &error)) << error;
  EXPECT_THAT(r.out, HasSubstr("sweep-place-1.png"));
  EXPECT_FALSE(fs::exists(data_.path() / "prefs.sqlite3")) << "the sweep plays on a store of its own";

  // Again a single cell, won or not; what counts here is that --out decides where the picture
  // goes.
  Outcome elsewhere = Somersault({"--sweep", "1", "--data", data(), "--character", "0", "--crouch", "1:1:1",
                                  "--air", "0:0:1", "--out", (scratch_.path() / "map.png").string()});
  ASSERT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
  EXPECT_TRUE(fs::exists(scratch_.path() / "map.png"));

  // A file where the folder should be: no picture can be written there.
  WriteFile(scratch_.path() / "taken", "a file");
  const std::string blocked = (scratch_.path() / "taken" / "map.png").string();
  Outcome unwritable = Somersault({"--sweep", "1", "--data", data(), "--character", "0", "--crouch", "1:1:1",
                                   "--air", "0:0:1", "--out", blocked});
  // The arguments were valid and only the writing failed, hence 1 here and 2 for the unknown place
  // below.
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_THAT(unwritable.err, HasSubstr(blocked));

  Outcome refused = Somersault({"--sweep", "9", "--data", data()});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_THAT(refused.err, HasSubstr("--sweep 9: the scene 'main' has places 0 to 5"));
  EXPECT_FALSE(fs::exists(data_.path() / "sweep-place-9.png"));
}

TEST_F(Binary, AFreshDataFolderMeetsThePrivacyPromptAndATimelineThatAcceptsItPlaysOnWithAdverts) {
  // The prompt answered as a player would, then a round played to its end.
  fs::path script = scratch_.path() / "accept-and-play.txt";
  // The prompt is accepted at 0.3 s, before the press at 1.5 s, which is held for 0.9 s until 2.4
  // s.
  WriteFile(script, "at 0.3 click Privacy/Card/Accept\nat 1.5 down\nat 2.4 up\n");
  Outcome r = Somersault({"--headless", "--data", data(), "--round", "0", "--script", script.string(), "--report"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto report = Report(r);
  // No frame count is given, so the run has to reach the end of the round by itself for this entry
  // to be filled.
  EXPECT_FALSE(report["round"].is_null()) << r.out;
  EXPECT_EQ(report["ads"]["started"], true);
  EXPECT_EQ(report["ads"]["banner"], true);
  EXPECT_EQ(Prefs({"get", "PrivacyPolicyOnStart"}).out, "1\n");
  // What the run recorded, summed up.
  Outcome stats = Somersault({"stats", "--data", data()});
  ASSERT_EQ(stats.exitCode, 0) << stats.err;
  EXPECT_THAT(stats.out, HasSubstr("(2 events, 1 session)"));
  EXPECT_THAT(stats.out, HasSubstr("Rounds: 1, won "));
  EXPECT_THAT(stats.out, HasSubstr("place 0: 1 round,"));

  // Without an answer the prompt stays, and nothing is recorded or asked of the network.
  testing_support::TempDir fresh;
  Outcome unanswered = Somersault({"--headless", "--data", fresh.path().string(), "--frames", "120", "--report"});
  ASSERT_EQ(unanswered.exitCode, 0) << unanswered.err;
  EXPECT_EQ(Report(unanswered)["ads"]["started"], false);
  EXPECT_EQ(Report(unanswered)["ads"]["requested"], 0);
  EXPECT_FALSE(fs::exists(fresh.path() / "analytics.jsonl"));
}

TEST_F(Binary, AdvertsOffMeansNoNetworkAtAll) {
  // The prompt counts as accepted beforehand. Otherwise adverts would not be started at all, as in
  // the test above, and the option would not be what is tested.
  ASSERT_EQ(Prefs({"set", "PrivacyPolicyOnStart", "1"}).exitCode, 0);
  Outcome r = Somersault({"--headless", "--data", data(), "--ads", "off", "--frames", "120", "--report"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto ads = Report(r)["ads"];
  EXPECT_EQ(ads["network"], "none");
  EXPECT_EQ(ads["started"], true) << "the game still starts it; nothing ever loads";
  EXPECT_EQ(ads["loaded"], 0);
  EXPECT_EQ(ads["banner"], false);
}

TEST_F(Binary, AMalformedScriptLineStopsTheRunNamingTheLine) {
  fs::path script = scratch_.path() / "round.txt";
  WriteFile(script, "# warm-up\nat 0.5 down\nat later up\n");
  Outcome r = Somersault({"--headless", "--data", data(), "--script", script.string(), "--report"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_THAT(r.err, HasSubstr(script.string() + ":3:"));
  EXPECT_THAT(r.err, HasSubstr("'later'"));
  EXPECT_EQ(r.out, "") << "no report for a run that never started";
}

TEST_F(Binary, ADamagedStoreIsMovedAsideKeptAndTheGameStillStarts) {
  // 4096 bytes of x have no SQLite header, so the file cannot be opened as a database.
  const std::string garbage(4096, 'x');
  WriteFile(data_.path() / "prefs.sqlite3", garbage);
  Outcome r = PlayFiveFrames();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Report(r)["state"], "Menu");
  EXPECT_GE(Report(r)["logErrors"].get<int>(), 1) << "the damage is logged";
  EXPECT_THAT(r.err, HasSubstr("prefs.sqlite3"));

  std::vector<fs::path> aside;
  // rfind with position 0 can match only at the start of the name, so this collects the names with
  // that prefix, whatever follows it.
  for (auto& e : fs::directory_iterator(data_.path()))
    if (e.path().filename().string().rfind("prefs.sqlite3.damaged-", 0) == 0) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u) << "the damaged file is kept beside the new store";
  EXPECT_EQ(ReadFile(aside[0]), garbage);
  // The fresh store works.
  EXPECT_EQ(Prefs({"set", "BestFlipCount", "3"}).exitCode, 0);
  EXPECT_EQ(Report(PlayFiveFrames())["bestFlipCount"], 3);
}

TEST_F(Binary, ThePrefsToolSaysSoAndExitsNonZeroWhenItCannotWrite) {
  ASSERT_EQ(Prefs({"set", "BestFlipCount", "7"}).exitCode, 0);
  const std::vector<std::vector<std::string>> writes = {{"set", "BestFlipCount", "9"}, {"delete", "BestFlipCount"}};
  for (const auto& args : writes) {
    SCOPED_TRACE(args[0]);
    Outcome r;
    {
      // The lock lasts to the end of this block, so the tool meets it, but the get below does not.
      WriteLock other(data_.path() / "prefs.sqlite3");
      r = Prefs(args);
    }
    EXPECT_NE(r.exitCode, 0);
    EXPECT_THAT(r.err, HasSubstr("\"BestFlipCount\" was not written"));
    EXPECT_THAT(r.err, HasSubstr("locked"));
    // Both writes must leave 7 behind, so the delete also starts from the value the failed set
    // found.
    EXPECT_EQ(Prefs({"get", "BestFlipCount"}).out, "7\n") << "nothing was written";
  }
}

TEST_F(Binary, ThePrefsToolShowsControlCharactersInKeysEscaped) {
  // The key holds the escape sequence that clears a terminal; printed raw, the list would wipe the
  // screen. The expected text has a backslash, an x and two hex digits in place of the one byte.
  ASSERT_EQ(Prefs({"set", "clear\x1b[2Jscreen", "1"}).exitCode, 0);
  EXPECT_EQ(Prefs({"list"}).out, "clear\\x1b[2Jscreen = 1\n");
  Outcome missing = Prefs({"get", "bell\a\nnext line"});
  EXPECT_NE(missing.exitCode, 0);
  // The bell is byte 7 and the newline byte 10, shown as \x07 and \x0a, so the message stays on
  // one line.
  EXPECT_THAT(missing.err, HasSubstr("'bell\\x07\\x0anext line'"));
}

TEST_F(Binary, ABotRunOnABusyStorePlaysEveryRoundAndSaysWhatItCouldNotSave) {
  ASSERT_EQ(Prefs({"set", "BestFlipCount", "40"}).exitCode, 0);
  Outcome r;
  {
    WriteLock other(data_.path() / "prefs.sqlite3");
    // The lock is held for the whole run, so no save can get through at any point. The rounds must
    // be played all the same.
    r = Somersault({"--headless", "--data", data(), "--bot", "2", "--seed", "3"});
  }
  // The bot prints its summary as the last line even without --report, so Report() can read it.
  auto summary = Report(r);
  EXPECT_EQ(summary["event"], "bot");
  EXPECT_EQ(summary["rounds"], 2) << r.err;
  EXPECT_THAT(r.err, HasSubstr("kept in memory"));
  EXPECT_NE(r.exitCode, 0) << "what could not be saved is a failure of the run";
  EXPECT_EQ(Prefs({"get", "BestFlipCount"}).out, "40\n");
}

TEST_F(Binary, ARunRefusedForAnyOfItsOptionsLeavesTheStoreAsItWas) {
  ASSERT_EQ(Prefs({"set", "BestFlipCount", "4"}).exitCode, 0);
  const fs::path late = scratch_.path() / "late.txt";
  // The second line lies at 30 s, beyond the 5 s its case below allows, so it could never be
  // played.
  WriteFile(late, "at 0.5 down\nat 30 up\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"a missing script", {"--script", (scratch_.path() / "no-such.txt").string()}, "no-such.txt"},
      {"a script line after the end of the run", {"--script", late.string(), "--seconds", "5"},
       "past the end of the run at 5 s"},
      {"a trace that cannot be written", {"--trace", (scratch_.path() / "no-folder" / "t.csv").string()}, "trace file"},
      {"a scene that is not there", {"--scene", "nowhere"}, "no such scene in " + std::string(SOMERSAULT_SOURCE_ASSETS)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case also asks for --round 1, which in an accepted run stores the place and starts in
    // play. The refusal must therefore come before anything of the round is stored, or the list
    // and the next launch would show it.
    std::vector<std::string> args = {"--headless", "--data", data(), "--round", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = Somersault(args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(Prefs({"list"}).out, "BestFlipCount = 4\n") << "no restart flag, no place";
    EXPECT_EQ(Report(PlayFiveFrames())["state"], "Menu") << "the next launch opens on the menu";
  }
}

TEST_F(Binary, AnEmptyDataFolderIsRefusedInsteadOfMeaningThePlayersOwn) {
  const char* was = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer getenv returned. After that, was
  // only tells whether the variable existed.
  const std::string saved = was ? was : "";
  // Should the empty path be taken for the default after all, the runs would write under scratch_
  // and not in the data of whoever runs the tests.
  setenv("XDG_DATA_HOME", scratch_.path().c_str(), 1);
  Outcome play = Somersault({"--headless", "--frames", "5", "--data", ""});
  Outcome prefs = Somersault({"prefs", "set", "BestFlipCount", "0", "--data", ""});
  // The variable is put back before any check, and removed if it was not set, since an empty value
  // is not the same as none.
  if (was) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  for (const Outcome& r : {play, prefs}) {
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("--data takes a folder, not an empty path"));
  }
  EXPECT_FALSE(fs::exists(scratch_.path() / "somersault")) << "the default data folder is left alone";
}

TEST_F(Binary, ADataFolderThatCannotBeMadeIsNamedWithTheReasonByAPlayAndASweep) {
  // A plain file stands where a parent folder is needed, so creating the folder fails whatever the
  // user's permissions are.
  WriteFile(scratch_.path() / "taken", "a file");
  const std::string blocked = (scratch_.path() / "taken" / "data").string();
  const std::vector<std::string> play = {"--headless", "--frames", "5", "--data", blocked};
  const std::vector<std::string> sweep = {"--sweep", "1", "--data", blocked, "--character", "0",
                                          "--crouch", "1:1:1", "--air", "0:0:1", "--jobs", "1"};
  for (const auto& args : {play, sweep}) {
    SCOPED_TRACE(args[0]);
    Outcome r = Somersault(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("cannot create the data folder \"" + blocked + "\": "));
  }
}

TEST_F(Binary, ABotThatPlaysFewerRoundsThanAskedSaysWhyAndExitsNonZero) {
  const fs::path quit = scratch_.path() / "quit.txt";
  // The script quits at 3 s, long before 50 rounds can be over. How many were finished depends on
  // their length, so only the upper limit is checked.
  WriteFile(quit, "at 3 quit\n");
  Outcome r = Somersault({"--headless", "--data", data(), "--bot", "50", "--script", quit.string()});
  EXPECT_EQ(r.exitCode, 1);
  auto summary = Report(r);
  EXPECT_LT(summary["rounds"].get<int>(), 50);
  EXPECT_EQ(summary["stopped"], "the game asked to quit");
  EXPECT_THAT(r.err, HasSubstr("of 50 rounds: the game asked to quit"));
}

TEST_F(Binary, OutputThatCannotBeWrittenFailsTheRunWithAMessage) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stdoutTo;
    const char* message;
  };
  // Writes to /dev/full fail as on a full disk, and >&- starts the program with standard output
  // closed. The trace case leaves stdoutTo empty, so its only failing output is the trace file.
  const Case cases[] = {
      {"the report on a full disk", {"--headless", "--data", data(), "--frames", "5", "--report"}, "> /dev/full",
       "standard output"},
      {"the report on a closed output", {"--headless", "--data", data(), "--frames", "5", "--report"}, ">&-",
       "standard output"},
      {"the trace on a full disk", {"--headless", "--data", data(), "--frames", "30", "--trace", "/dev/full"}, "",
       "trace file '/dev/full'"},
      {"the store tool's list on a full disk", {"prefs", "list", "--data", data()}, "> /dev/full", "standard output"},
  };
  // The list needs an entry to print; with an empty store it would write nothing and have nothing
  // to fail on.
  ASSERT_EQ(Prefs({"set", "BestFlipCount", "4"}).exitCode, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = Somersault(c.args, c.stdoutTo);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
}

}  // namespace
