// The states of the game; RoundOver ends every round, whatever its outcome.
#pragma once

#include <cstdint>
#include <string_view>

namespace game {

enum class GameState : int32_t {
  Menu = 0,       // main menu, no round
  Playing = 1,    // a round runs
  RoundOver = 2,  // the round is over (landing or fall)
  Landed = 3,     // only between an upright landing and the landing swap
  Choosing = 4,   // character and trick chooser
  Reserved = 5,   // nothing enters it; it has a panel of its own
};

std::string_view GameStateName(GameState state);

}  // namespace game
