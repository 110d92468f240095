// What the loader targets share: one long-lived engine over the game's assets, and the rule
// every refusal keeps (a message, on one line).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace fuzz_support {

// Made on the first input and kept (with that call's components): building an engine per
// input would leave the loader a sliver of each run.
inline platform::Engine& LoaderEngine(std::function<void(platform::ComponentRegistry&)> registerGame = {}) {
  static std::unique_ptr<platform::Engine> engine = [&] {
    platform::EngineOptions o;
    o.assetsDir = SOMERSAULT_SOURCE_ASSETS;
    o.echoLog = false;
    o.registerGame = std::move(registerGame);
    return std::make_unique<platform::Engine>(std::move(o));
  }();
  return *engine;
}

inline void CheckRefusal(bool accepted, const std::string& error) {
  if (!accepted && (error.empty() || error.find('\n') != std::string::npos)) {
    std::fprintf(stderr, "refused without a one-line message: [%s]\n", error.c_str());
    std::abort();
  }
}

}  // namespace fuzz_support
