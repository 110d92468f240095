// Animation graph and clip loader: the same text read as a graph and as a clip, from
// memory; clip files a graph names come from the game's assets. Each is either built or
// refused with a one-line message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/animation/animation.h"
#include "platform/engine/engine.h"

namespace {

platform::Engine& FuzzEngine() {
  static std::unique_ptr<platform::Engine> engine = [] {
    platform::EngineOptions o;
    o.assetsDir = SOMERSAULT_SOURCE_ASSETS;
    o.echoLog = false;
    return std::make_unique<platform::Engine>(std::move(o));
  }();
  return *engine;
}

void Check(bool built, const std::string& error) {
  if (!built && (error.empty() || error.find('\n') != std::string::npos)) {
    std::fprintf(stderr, "refused without a one-line message: [%s]\n", error.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::AnimationSystem& animation = FuzzEngine().animation();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  Check(animation.ParseGraph(text, "fuzz-graph.json", &error) != nullptr, error);
  error.clear();
  Check(animation.ParseClip(text, "fuzz-clip.json", &error) != nullptr, error);
  return 0;
}
