// The game's component types, as scene files name them: the one place that names every
// folder of the game, where the game is put together (the program, the tests, the benchmarks).
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace game {

void RegisterGameComponents(platform::ComponentRegistry& registry);

}  // namespace game
