// The game as the benchmarks run it: the source tree's assets (and the tests' fixture
// scenes after them), the game's components, the log kept quiet.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/register_game.h"
#include "platform/engine/engine.h"

namespace bench_support {

// Options for an engine on the game; the caller adds its store, devices and screen.
inline platform::EngineOptions GameEngineOptions(std::string language = "en") {
  platform::EngineOptions o;
  o.assetsDir = SOMERSAULT_SOURCE_ASSETS;
  o.extraSceneDirs = {std::string(SOMERSAULT_SOURCE_ASSETS) + "/../tests/scenes"};
  o.language = std::move(language);
  o.echoLog = false;
  o.registerGame = game::RegisterGameComponents;
  return o;
}

// Loads `scene`; a benchmark whose scene does not load stops the program with the reason.
inline void LoadOrExit(platform::Engine& engine, const std::string& scene, const char* bench) {
  std::string error;
  if (!engine.LoadScene(scene, &error)) {
    std::fprintf(stderr, "%s: %s\n", bench, error.c_str());
    std::abort();
  }
}

}  // namespace bench_support
