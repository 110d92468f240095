// The soak player: rounds of random press, hold and air-hold timings, each next one started
// from the end-of-round screen's retry button (a stuck round, which has no such screen, is
// restarted the way the button would: restart flag, then a reload of the active scene).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>

#include <nlohmann/json.hpp>

namespace platform {
class Engine;
}

namespace app {

class RoundLog;

struct BotOptions {
  int rounds = 1;
  uint64_t seed = 1;
  std::optional<int> place;   // every round here; empty: the places in turn
  double roundLimit = 20;     // seconds of game time after which a round counts as stuck
};

// Plays on a loaded scene until `rounds` rounds have ended (or are stuck), printing each
// round's line through `log`. Returns the summary:
// {"event":"bot","rounds":N,"landings":…,"targetLandings":…,"ragdolls":…,"unfinished":…,"seed":S}
nlohmann::json RunBot(platform::Engine& engine, const BotOptions& options, RoundLog& log);

}  // namespace app
