#include "core/register_game.h"

#include "platform/scene/registry.h"

namespace game {

void RegisterGameComponents(platform::ComponentRegistry& registry) {
  (void)registry;
}

}  // namespace game
