// Scene and template loader: scene text from memory, built into one long-lived engine over
// the game's assets (templates, pictures and animation files come from there) and torn
// down again, without running frames. Every input either loads or is refused with a
// message; nothing crashes, leaks or reads out of bounds.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/register_game.h"
#include "loader_fuzz.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Engine& engine = fuzz_support::LoaderEngine(game::RegisterGameComponents);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const bool loaded = engine.scenes().LoadText(text, "fuzz.json", &error);
  fuzz_support::CheckRefusal(loaded, error);
  // Everything goes, survivors too, so each input starts from an empty world.
  engine.world().Clear();
  return 0;
}
