/*
 * Follows rounds by polling the engine from outside the game. RunWatched calls
 * RoundLog::AfterFrame through a callback; that method tracks the round from the first Playing
 * state seen to RoundOver, prints one JSON line and, if a trace is open, adds a CSV row.
 * ReadRoundOutcome does the reading for both the log and the report, but only RoundLog knows when
 * play began, so only it fills in the time.
 */
#include "app/round_log.h"

#include <cmath>
#include <ostream>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/system/printable.h"
#include "player/player_controller.h"

namespace app {

namespace {

game::GameManager* FindManager(platform::Engine& engine) {
  return engine.world().FindFirstActive<game::GameManager>();
}

// Passes null through, so callers can chain it with FindManager and test the result once.
game::PlayerController* FindPlayer(game::GameManager* manager) {
  platform::GameObject* character = manager ? manager->SpawnedCharacter() : nullptr;
  return character ? character->GetComponent<game::PlayerController>() : nullptr;
}

// Rounds to thousandths: 1.23456 becomes 1234.56, then 1235, then 1.235.
double Milli(double seconds) { return std::round(seconds * 1000) / 1000; }

}  // namespace

std::optional<RoundOutcome> ReadRoundOutcome(platform::Engine& engine) {
  auto* controller = engine.world().FindFirstActive<game::GameController>();
  if (!controller || controller->State() != game::GameState::RoundOver) return std::nullopt;
  RoundOutcome o;
  o.flips = controller->FlipCount();
  o.best = controller->BestFlipCount();
  game::GameManager* manager = FindManager(engine);
  platform::GameObject* character = manager ? manager->SpawnedCharacter() : nullptr;
  // Only a character that exists and is itself switched off counts as a landing. With no manager
  // or no spawned character the ending is "ragdoll", and without a manager the other fields keep
  // their defaults, roundFailed being true.
  o.ending = character && !character->activeSelf() ? "landing" : "ragdoll";
  if (manager) {
    o.roundFailed = manager->roundFailed;
    o.place = manager->PlaceIndex();
    o.character = manager->SkinIndex();
    o.trick = manager->TrickIndex();
  }
  return o;
}

// nlohmann::json sorts its keys, so the printed order does not follow these assignments.
nlohmann::json RoundLine(const RoundOutcome& o) {
  nlohmann::json j;
  j["event"] = "round";
  j["ending"] = o.ending;
  j["roundFailed"] = o.roundFailed;
  j["flips"] = o.flips;
  j["best"] = o.best;
  j["place"] = o.place;
  j["character"] = o.character;
  j["trick"] = o.trick;
  j["time"] = Milli(o.time);
  return j;
}

void AddRoundOutcome(platform::Engine& engine, nlohmann::json& report) {
  auto outcome = ReadRoundOutcome(engine);
  if (!outcome) {
    report["round"] = nullptr;
    return;
  }
  nlohmann::json j = RoundLine(*outcome);
  // The report is no event, and the time would be 0 here, as ReadRoundOutcome does not set it.
  j.erase("event");
  j.erase("time");
  report["round"] = std::move(j);
}

bool RoundLog::OpenTrace(const std::string& path, std::string* error) {
  // Kept for the message CloseTrace may have to give later.
  tracePath_ = path;
  trace_.open(path, std::ios::out | std::ios::trunc);
  if (!trace_) {
    if (error) *error = "cannot write the trace file '" + platform::Printable(path) + "'";
    return false;
  }
  // Eight columns; WriteTrace must write the same number in the same order.
  trace_ << "time,state,pitch,flips,spin,trickMeter,height,turns\n";
  return true;
}

bool RoundLog::CloseTrace(std::string* error) {
  if (!trace_.is_open()) return true;
  // Buffered rows may fail only when they reach the disk, so the flush comes before the state is
  // read. With no trace open, or on a second call, the result is true.
  trace_.flush();
  const bool written = trace_.good();
  trace_.close();
  if (!written && error)
    *error = "could not write the trace file '" + platform::Printable(tracePath_) + "' (is the disk full?)";
  return written;
}

double RoundLog::roundTime(platform::Engine& engine) const {
  // Goes on growing after the round has ended, until a new scene load clears started_.
  return started_ ? engine.time().time() - startTime_ : 0;
}

void RoundLog::AfterFrame(platform::Engine& engine) {
  // Cleared first, so an outcome is visible for one frame only.
  endedThisFrame_.reset();
  if (engine.sceneLoadCount() != seenLoads_) {
    // A new scene is a new round (retry, next place and menu all reload).
    seenLoads_ = engine.sceneLoadCount();
    started_ = reported_ = false;
  }
  auto* controller = engine.world().FindFirstActive<game::GameController>();
  if (controller && !started_ && controller->State() == game::GameState::Playing) {
    started_ = true;
    startTime_ = engine.time().time();
  }
  // RoundOver lasts for many frames; reported_ limits it to one line per scene load. A round first
  // seen already over is not reported. Play starting at 2.0 and ending at 9.5 gives a time of 7.5.
  if (started_ && !reported_) {
    if (auto outcome = ReadRoundOutcome(engine)) {
      outcome->time = engine.time().time() - startTime_;
      reported_ = true;
      ++roundsEnded_;
      Print(RoundLine(*outcome));
      endedThisFrame_ = std::move(outcome);
    }
  }
  // Rows are written outside rounds too, one per call.
  if (trace_.is_open()) WriteTrace(engine);
}

// std::endl flushes, so a program reading the output gets each line at once.
void RoundLog::Print(const nlohmann::json& line) { *out_ << line.dump() << std::endl; }

// A missing controller or player leaves its fields empty, but the commas are still written, which
// keeps the columns aligned. For the last column, 0.99996 turns is written as 0.9999, where
// rounding would show a full turn.
void RoundLog::WriteTrace(platform::Engine& engine) {
  auto* controller = engine.world().FindFirstActive<game::GameController>();
  game::PlayerController* player = FindPlayer(FindManager(engine));
  trace_ << Milli(engine.time().time()) << ',';
  if (controller) trace_ << game::GameStateName(controller->State());
  trace_ << ',';
  if (player) trace_ << player->Pitch();
  trace_ << ',';
  if (controller) trace_ << controller->FlipCount();
  trace_ << ',';
  if (player) trace_ << player->spinMultiplier() << ',' << player->trickMeter() << ',' << player->transform().position().y;
  else trace_ << ",,";
  trace_ << ',';
  // Cut down, not rounded, to 1/10000 of a turn: the whole turns read off the column are
  // the flips the game has counted.
  if (player) trace_ << std::floor(player->Turns() * 1e4) / 1e4;
  trace_ << '\n';
}

// A frame count takes precedence, and seconds is then ignored.
void RunWatched(platform::Engine& engine, std::optional<long long> frames, double seconds, RoundLog& log) {
  auto watch = [&] { log.AfterFrame(engine); };
  if (frames)
    engine.RunFrames(*frames, watch);
  else
    engine.RunSeconds(seconds, watch);
}

}  // namespace app
