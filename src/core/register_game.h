// The game's component types, as scene files name them.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace game {

void RegisterGameComponents(platform::ComponentRegistry& registry);

}  // namespace game
