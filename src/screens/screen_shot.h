// The screenshot key: space saves a picture of the screen at twice its size into the data
// folder's screenshots/ (the engine never overwrites a file there: a taken name gets a suffix).
#pragma once

#include <cstdint>
#include <string>

#include "platform/input/input.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace game {

class ScreenShot : public platform::Component {
 public:
  // Screenshots asked for since the scene loaded; not part of the file name.
  int shotCount = 0;

  void Fields(platform::FieldVisitor& v) override { v("shotCount", shotCount); }
  void Update() override;

  // The file name for a local date-time in ticks (100 ns since 0001-01-01 00:00):
  // "screenshot_" + the date and time to the millisecond, fixed width so names sort in shot
  // order, + "_" + the 32-bit hash of the ticks + ".png", as in
  // screenshot_2024-05-17_09-30-00-123_-238409635.png.
  static std::string FileNameFor(int64_t ticks);
  // The low 32 bits of the ticks XOR the high 32 bits, read as a signed number.
  static int32_t TicksHash(int64_t ticks);
  // "YYYY-MM-DD_HH-MM-SS-mmm" of a tick count (before year 1 reads as year 1).
  static std::string TimeStamp(int64_t ticks);

  static constexpr platform::Key kKey = platform::Key::Space;
  static constexpr int kSizeFactor = 2;
};

}  // namespace game
