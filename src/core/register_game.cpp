#include "core/register_game.h"

#include "core/game_controller.h"
#include "core/save_manager.h"
#include "platform/scene/registry.h"
#include "screens/screen_shot.h"

namespace game {

void RegisterGameComponents(platform::ComponentRegistry& registry) {
  registry.Register<SaveManager>("SaveManager");
  registry.Register<GameController>("GameController");
  registry.Register<ScreenShot>("ScreenShot");
}

}  // namespace game
