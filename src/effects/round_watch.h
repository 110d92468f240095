// RoundWatch: what the round did since the last look, for the components that dress it up
// (sounds, pop-ups, outcome moments). Each of them keeps its own watch and looks once a
// frame; a watch only reads the round, so nothing it drives can change how a round plays.
#pragma once

#include "core/game_state.h"
#include "platform/object/ref.h"

namespace platform {
class Engine;
}

namespace game {

class PlayerController;

// How a finished round ended, as the end-of-round card tells it.
enum class RoundEnding {
  None,     // not over
  Perfect,  // upright on the target
  Missed,   // upright, but off the target
  Crashed,  // fell: a tilted landing, a prop, the body on the floor
};
const char* RoundEndingName(RoundEnding ending);  // "none", "perfect", "missed", "crashed"

// The ending of the scene's round now: None until the state is RoundOver.
RoundEnding CurrentRoundEnding();

class RoundWatch {
 public:
  struct Changes {
    bool pressed = false;   // a press started (or restarted) the jump
    bool tookOff = false;   // the character left its spot with a take-off
    bool tippedOver = false;  // held too long: it falls back without a take-off
    int flipsGained = 0;    // flips counted since the last look
    int flipCount = 0;      // flips of the round so far
    RoundEnding ended = RoundEnding::None;  // the round ended since the last look
    bool spinning = false;  // in the air (or tipping over) and the round is on
    float spin = 1;         // the spin multiplier now, 1..15
    PlayerController* player = nullptr;
  };

  Changes Look(platform::Engine& engine);

 private:
  platform::Ref<PlayerController> player_;
  bool launched_ = false;
  bool ended_ = false;
  int flips_ = 0;
};

}  // namespace game
