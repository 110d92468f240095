#include "testing/fixture.h"

#include "app/register_game.h"

namespace testing_support {

std::unique_ptr<platform::Engine> MakeEngine(const GameOptions& options) {
  platform::EngineOptions o = PlatformEngineOptions({options.language, options.store, options.audio, options.frameDelta});
  if (options.registerGame) o.registerGame = game::RegisterGameComponents;
  return std::make_unique<platform::Engine>(std::move(o));
}

}  // namespace testing_support
