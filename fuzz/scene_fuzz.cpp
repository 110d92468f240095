// Scene and template loader: scene text from memory, built into one long-lived engine over
// the game's assets (templates, pictures and animation files come from there) and torn
// down again, without running frames. Every input either loads or is refused with a
// message; nothing crashes, leaks or reads out of bounds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/register_game.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/scene/scene.h"

namespace {

platform::Engine& FuzzEngine() {
  static std::unique_ptr<platform::Engine> engine = [] {
    platform::EngineOptions o;
    o.assetsDir = SOMERSAULT_SOURCE_ASSETS;
    o.echoLog = false;
    o.registerGame = game::RegisterGameComponents;
    return std::make_unique<platform::Engine>(std::move(o));
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Engine& engine = FuzzEngine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const bool loaded = engine.scenes().LoadText(text, "fuzz.json", &error);
  if (!loaded && (error.empty() || error.find('\n') != std::string::npos)) {
    std::fprintf(stderr, "refused without a one-line message: [%s]\n", error.c_str());
    std::abort();
  }
  // Everything goes, survivors too, so each input starts from an empty world.
  engine.world().Clear();
  return 0;
}
