// Watching rounds from outside the game: one JSON line per finished round, a CSV trace of
// the player frame by frame, and the round's outcome for the --report object.
#pragma once

#include <fstream>
#include <iosfwd>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {
class Engine;
}

namespace app {

// How a round ended, read from the running scene.
struct RoundOutcome {
  std::string ending;  // "landing" (the landing figure stands in) or "ragdoll"
  bool roundFailed = true;
  int flips = 0;
  int best = 0;
  int place = 0;
  int character = 0;
  int trick = 0;
  double time = 0;     // seconds of game time from the first frame of play to the end
};

// The outcome when the scene's round is over (state RoundOver), else nothing; `time` is 0.
std::optional<RoundOutcome> ReadRoundOutcome(platform::Engine& engine);

// {"event":"round","ending":...,"roundFailed":...,"flips":...,"best":...,"place":...,
//  "character":...,"trick":...,"time":...}
nlohmann::json RoundLine(const RoundOutcome& outcome);

// Adds "round": the outcome of the scene's finished round, or null while none has ended.
void AddRoundOutcome(platform::Engine& engine, nlohmann::json& report);

// Looks at the engine after every frame: prints a round line as each round ends, and
// writes the trace rows.
class RoundLog {
 public:
  explicit RoundLog(std::ostream& out) : out_(&out) {}
  // Opens the trace file (header time,state,pitch,flips,spin,trickMeter,height,turns; turns
  // is the backward rotation the flips are counted from); false and the reason when it
  // cannot be written.
  bool OpenTrace(const std::string& path, std::string* error);
  // Ends the trace; false and the reason when some of it could not be written.
  bool CloseTrace(std::string* error);

  void AfterFrame(platform::Engine& engine);
  // One more line among the round lines.
  void Print(const nlohmann::json& line);

  int roundsEnded() const { return roundsEnded_; }
  // The round that ended in the last frame seen, if one did.
  const std::optional<RoundOutcome>& endedThisFrame() const { return endedThisFrame_; }
  // Seconds of game time since the current round began (0 before it does).
  double roundTime(platform::Engine& engine) const;
  bool roundStarted() const { return started_; }

 private:
  void WriteTrace(platform::Engine& engine);

  std::ostream* out_;
  std::ofstream trace_;
  std::string tracePath_;
  int seenLoads_ = -1;
  bool started_ = false;
  bool reported_ = false;
  double startTime_ = 0;
  int roundsEnded_ = 0;
  std::optional<RoundOutcome> endedThisFrame_;
};

// Runs headless frames (a count, else until `seconds` of real time) under a RoundLog.
void RunWatched(platform::Engine& engine, std::optional<long long> frames, double seconds, RoundLog& log);

}  // namespace app
