// The screenshot key: space saves a picture of the screen at twice its size into the data
// folder's screenshots/ (the engine never overwrites a file there: a taken name gets a suffix).
#pragma once

#include <cstdint>
#include <string>

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace game {

class ScreenShot : public platform::Component {
 public:
  // Screenshots asked for since the scene loaded; not part of the file name.
  int shotCount = 0;

  void Fields(platform::FieldVisitor& v) override { v("shotCount", shotCount); }
  void Update() override;

  // "screenshot<hash>.png" for a local date-time in ticks (100 ns since 0001-01-01): the
  // hash is the low 32 bits XOR the high 32 bits, read as a signed number.
  static std::string FileNameFor(int64_t ticks);
  static int32_t TicksHash(int64_t ticks);

  static constexpr const char* kKey = "space";
  static constexpr int kSizeFactor = 2;
};

}  // namespace game
