// Pieces shared by the two stores and their tests; not for game code.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <variant>

namespace platform::prefs_internal {

// Index order matches PrefType.
using PrefValue = std::variant<int, float, std::string>;

// PrefEntry::text: "42"; for floats the shortest text that reads back as the same float
// ("0.1", "-0", "inf", "nan"); strings as they are.
std::string PrintValue(const PrefValue& value);

// Anything at `path`, even a dangling link or something we may not look at.
bool PathTaken(const std::filesystem::path& path);

// "<path>.damaged-<YYYYmmdd-HHMMSS>" in local time, with "-2", "-3"... added until neither
// that name nor its -wal / -shm companions exist.
std::filesystem::path DamagedPathFor(const std::filesystem::path& path,
                                     std::chrono::system_clock::time_point now);

}  // namespace platform::prefs_internal
