/*
 * Binds five component types to the names scene files use, so changing a string here breaks scenes
 * holding the old one; Singleton also reads these names to label objects it creates.
 */
#include "core/register_game.h"

#include "core/game_controller.h"
#include "core/save_manager.h"
#include "localization/localization_base.h"
#include "localization/localizations.h"
#include "platform/scene/registry.h"
#include "screens/screen_shot.h"

namespace game {

void RegisterGameComponents(platform::ComponentRegistry& registry) {
  registry.Register<SaveManager>("SaveManager");
  registry.Register<GameController>("GameController");
  registry.Register<LocalizationBase>("LocalizationBase");
  registry.Register<Localizations>("Localizations");
  registry.Register<ScreenShot>("ScreenShot");
}

}  // namespace game
