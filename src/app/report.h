// The --report object: what a run ended with, for scripts and tests.
#pragma once

#include <nlohmann/json.hpp>

namespace platform {
class Engine;
}

namespace app {

// scene, frames, state, inputEnabled, flipCount, bestFlipCount, loseCount, and
// what the other parts of the game add.
nlohmann::json BuildReport(platform::Engine& engine);

}  // namespace app
