// The soak player: rounds of random press, hold and air-hold timings, each next one started
// from the end-of-round screen's retry button (a stuck round, which has no such screen, is
// restarted the way the button would: restart flag, then a reload of the active scene).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/round_log.h"

namespace platform {
class Engine;
}

namespace app {


// One round's finger, seconds from the round's first frame of play: press, release (the
// crouch hold in between), press again and release in the air. An air hold of zero length
// (airRelease <= airPress) presses nothing in the air.
struct RoundPlan {
  double press = 0, release = 0, airPress = 0, airRelease = 0;
};

// Plays one round of a started scene as the bot does: pointer presses and releases at the
// middle of the screen, each on the first frame at or past its time, through the real frame
// loop, watched by `log`. Returns the outcome once the round has ended, or nothing when it
// has not after `limit` seconds past the press (or a quit). A finger still down at the end
// is lifted in the next frame.
std::optional<RoundOutcome> PlayRound(platform::Engine& engine, const RoundPlan& plan, RoundLog& log,
                                      double limit);

struct BotOptions {
  int rounds = 1;
  uint64_t seed = 1;
  std::optional<int> place;   // every round here; empty: the places in turn
  double roundLimit = 20;     // seconds of game time after which a round counts as stuck
};

// Plays on a loaded scene until `rounds` rounds have ended (or are stuck), printing each
// round's line through `log`. Returns the summary:
// {"event":"bot","rounds":N,"landings":…,"targetLandings":…,"ragdolls":…,"unfinished":…,"seed":S}
// and, when it played fewer rounds than asked, "stopped": why.
nlohmann::json RunBot(platform::Engine& engine, const BotOptions& options, RoundLog& log);

}  // namespace app
