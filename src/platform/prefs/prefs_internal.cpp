/*
 * Prints preference values as text and picks an unused name for a damaged store, probing the file
 * system without creating or reserving anything.
 */
#include "platform/prefs/prefs_internal.h"

#include "platform/system/numbers.h"

#include <ctime>
#include <system_error>

namespace platform::prefs_internal {

std::string PrintValue(const PrefValue& value) {
  if (const int* i = std::get_if<int>(&value)) return std::to_string(*i);
  if (const float* f = std::get_if<float>(&value)) {
    return FormatShortest(*f);
  }
  return std::get<std::string>(value);
}

bool PathTaken(const std::filesystem::path& path) {
  std::error_code ec;
  // Links are not followed, and an error other than a missing path gives type none or unknown, so
  // doubt counts as taken.
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

std::filesystem::path DamagedPathFor(const std::filesystem::path& path,
                                     std::chrono::system_clock::time_point now) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path.string() + ".damaged-" + stamp;

  auto taken = [](const std::string& name) {
    return PathTaken(name) || PathTaken(name + "-wal") || PathTaken(name + "-shm");
  };
  std::string name = base;
  // If the plain name or just its "-wal" exists, "-2" is tried next, then "-3", so all three files
  // can share one base.
  for (int n = 2; taken(name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

}  // namespace platform::prefs_internal
