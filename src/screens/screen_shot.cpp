#include "screens/screen_shot.h"

#include "platform/engine/engine.h"
#include "platform/system/system.h"

namespace game {

int32_t ScreenShot::TicksHash(int64_t ticks) {
  const auto bits = static_cast<uint64_t>(ticks);
  return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
}

std::string ScreenShot::FileNameFor(int64_t ticks) { return "screenshot" + std::to_string(TicksHash(ticks)) + ".png"; }

void ScreenShot::Update() {
  // Only the frame the key went down: holding it takes one picture.
  if (!engine().input().KeyDown(kKey)) return;
  auto& system = engine().system();
  system.CaptureScreenshot(FileNameFor(system.LocalTicks()), kSizeFactor);
  ++shotCount;
}

}  // namespace game
