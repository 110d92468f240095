/*
 * Adds up an analytics log, one JSON object per line, and prints the totals. ReadLog passes each
 * parsed line of both files to a single Tally, whose Add sorts it by event name into counters.
 * RunStats prints only after both files have been read, so a read error gives a message and no
 * half summary.
 */
#include "app/stats.h"

#include <fstream>
#include <map>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace app {

namespace {

struct PlaceTally {
  int rounds = 0;
  int won = 0;
};

struct Tally {
  int lines = 0;
  int unreadable = 0;
  int sessions = 0;
  std::map<int, PlaceTally> places;
  int bestFlips = 0;
  int unlocksCharacter = 0, unlocksTrick = 0;
  int interstitials = 0, videos = 0;
  int rewards = 0;

  // An event with another name changes no counter here, though ReadLog still counts its line. A
  // missing key takes the default given; a key holding the wrong type makes value() throw, which
  // ReadLog catches.
  void Add(const nlohmann::json& j) {
    const std::string event = j.value("event", "");
    if (event == "session_start") {
      ++sessions;
    } else if (event == "round_end") {
      // The map makes a zeroed entry the first time a place is seen.
      PlaceTally& p = places[j.value("place", 0)];
      ++p.rounds;
      if (j.value("won", false)) ++p.won;
      bestFlips = std::max(bestFlips, j.value("flips", 0));
    } else if (event == "unlock") {
      if (j.value("list", "") == "trick") ++unlocksTrick;
      else ++unlocksCharacter;
    } else if (event == "ad_shown") {
      if (j.value("format", "") == "rewarded") ++videos;
      else ++interstitials;
    } else if (event == "reward_paid") {
      ++rewards;
    }
  }
};

// "1 round", "3 rounds".
std::string Count(int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// Rounds to the nearest whole percent in integers: 2 of 3 gives (200 + 1) / 3 = 67. With no rounds
// there is nothing to divide by, hence the dash.
std::string Percent(int part, int whole) {
  if (whole <= 0) return "-";
  return std::to_string((part * 100 + whole / 2) / whole) + "%";
}

// False when the file exists but cannot be opened.
bool ReadLog(const std::filesystem::path& file, Tally& tally) {
  std::error_code ec;
  // An absent file is no error, as there may be only one of the two. The error_code form reports
  // false instead of throwing.
  if (!std::filesystem::exists(file, ec)) return true;
  std::ifstream in(file);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // Counted before parsing, so lines minus unreadable is the number of events.
    ++tally.lines;
    try {
      nlohmann::json j = nlohmann::json::parse(line);
      // A line such as 5 is valid JSON but no event; throwing the library's own type sends it to
      // the same handler as broken text.
      if (!j.is_object()) throw nlohmann::json::type_error::create(302, "not an object", nullptr);
      tally.Add(j);
    } catch (const nlohmann::json::exception&) {
      // A line cut short by a crash, or written by someone else: it is skipped, not fatal.
      ++tally.unreadable;
    }
  }
  return true;
}

}  // namespace

int RunStats(const Options& options, std::ostream& out, std::ostream& err) {
  const std::filesystem::path dataDir = DataDir(options);
  const std::filesystem::path file = dataDir / "analytics.jsonl";
  std::filesystem::path older = file;
  older += ".1";
  Tally t;
  for (const auto& f : {older, file}) {
    try {
      if (!ReadLog(f, t)) {
        err << "cannot read " << f.string() << "\n";
        return 1;
      }
    } catch (const std::exception& e) {
      err << "cannot read " << f.string() << ": " << e.what() << "\n";
      return 1;
    }
  }
  // Unreadable lines count too, so a log of nothing but damaged lines still gets a summary, with 0
  // events.
  if (t.lines == 0) {
    out << "No analytics in " << dataDir.string()
        << " yet: the log starts once the privacy policy has been accepted.\n";
    return 0;
  }
  int rounds = 0, won = 0;
  for (auto& [place, p] : t.places) rounds += p.rounds, won += p.won;
  out << "Analytics: " << file.string() << " (" << Count(t.lines - t.unreadable, "event") << ", "
      << Count(t.sessions, "session") << ")\n";
  out << "Rounds: " << rounds << ", won " << won << " (" << Percent(won, rounds) << "), best flips " << t.bestFlips
      << "\n";
  for (auto& [place, p] : t.places)
    out << "  place " << place << ": " << Count(p.rounds, "round") << ", won " << p.won << " (" << Percent(p.won, p.rounds)
        << ")\n";
  out << "Unlocks: " << t.unlocksCharacter + t.unlocksTrick << " (characters " << t.unlocksCharacter << ", tricks "
      << t.unlocksTrick << ")\n";
  out << "Adverts shown: " << t.interstitials + t.videos << " (interstitials " << t.interstitials
      << ", rewarded videos " << t.videos << "), rewards paid " << t.rewards << "\n";
  if (t.unreadable > 0) out << Count(t.unreadable, "line") << " could not be read and " << (t.unreadable == 1 ? "was" : "were") << " skipped\n";
  return 0;
}

}  // namespace app
