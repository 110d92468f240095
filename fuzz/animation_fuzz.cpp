// Animation graph and clip loader: the same text read as a graph and as a clip, from
// memory; clip files a graph names come from the game's assets. Each is either built or
// refused with a one-line message.
#include <cstdint>
#include <string>
#include <string_view>

#include "loader_fuzz.h"
#include "platform/animation/animation.h"

using fuzz_support::CheckRefusal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::AnimationSystem& animation = fuzz_support::LoaderEngine().animation();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  CheckRefusal(animation.ParseGraph(text, "fuzz-graph.json", &error) != nullptr, error);
  error.clear();
  CheckRefusal(animation.ParseClip(text, "fuzz-clip.json", &error) != nullptr, error);
  return 0;
}
