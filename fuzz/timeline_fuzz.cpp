// Timeline parser: any text either parses or is refused with a one-line message that quotes
// at most a short piece of it; what parses plays out without trouble.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto script = platform::InputScript::Parse(text, "fuzz.txt", &error);
  if (!script) {
    // The line is quoted cut short (80 bytes, each at most 4 once escaped): the message stays small.
    if (error.empty() || error.find('\n') != std::string::npos || error.size() > 1000) {
      std::fprintf(stderr, "refused without a short one-line message: [%s]\n", error.c_str());
      std::abort();
    }
    return 0;
  }
  // Play it out over a few frames, with widgets that are found and ones that are not.
  std::vector<platform::InputEvent> events;
  std::vector<std::string> problems;
  const auto locate = [](std::string_view path) -> std::optional<platform::Vec2> {
    if (path.size() % 2) return std::nullopt;
    return platform::Vec2{10, 20};
  };
  for (double t : {0.0, 0.5, 1.0, 5.0, 60.0, 1e6}) script->Emit(t, {540, 960}, locate, events, problems);
  (void)script->endTime();
  return 0;
}
