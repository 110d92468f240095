#include "screens/screen_shot.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/engine.h"
#include "platform/system/system.h"

namespace game {

int32_t ScreenShot::TicksHash(int64_t ticks) {
  const auto bits = static_cast<uint64_t>(ticks);
  return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
}

std::string ScreenShot::TimeStamp(int64_t ticks) {
  constexpr int64_t kTicksPerMillisecond = 10000;
  constexpr int64_t kMillisecondsPerDay = 86400000;
  const int64_t ms = std::max<int64_t>(ticks, 0) / kTicksPerMillisecond;
  const int64_t msOfDay = ms % kMillisecondsPerDay;
  // Days since 0001-01-01 onto the civil calendar, counted from 0000-03-01 so that leap
  // days fall at the end of each year.
  const int64_t z = ms / kMillisecondsPerDay + 365 - 59;
  const int64_t era = z / 146097;
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char out[40];
  std::snprintf(out, sizeof out, "%04lld-%02lld-%02lld_%02lld-%02lld-%02lld-%03lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day),
                static_cast<long long>(msOfDay / 3600000), static_cast<long long>(msOfDay / 60000 % 60),
                static_cast<long long>(msOfDay / 1000 % 60), static_cast<long long>(msOfDay % 1000));
  return out;
}

std::string ScreenShot::FileNameFor(int64_t ticks) {
  return "screenshot_" + TimeStamp(ticks) + "_" + std::to_string(TicksHash(ticks)) + ".png";
}

void ScreenShot::Update() {
  // Only the frame the key went down: holding it takes one picture.
  // Raw: a shot is taken whatever covers the game (an advert, a prompt).
  if (!engine().input().RawKeyDown(kKey)) return;
  auto& system = engine().system();
  system.CaptureScreenshot(FileNameFor(system.LocalTicks()), kSizeFactor);
  ++shotCount;
}

}  // namespace game
