// Temp folders, file bytes and error capture for the store tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/engine_fixture.h"
#include "platform/prefs/pref_store.h"

namespace platform {

// Readable failure output for List() comparisons.
inline void PrintTo(const PrefEntry& entry, std::ostream* os) {
  static constexpr const char* kTypes[] = {"Int", "Float", "String"};
  *os << "{" << testing::PrintToString(entry.key) << ", " << kTypes[static_cast<int>(entry.type)] << ", "
      << testing::PrintToString(entry.text) << "}";
}

namespace prefs_test {

// Fresh folders come from the shared fixture.
using TempDir = testing_support::TempDir;

struct ErrorLog {
  std::vector<std::string> messages;
  SqlitePrefStore::ErrorSink Sink() {
    return [this](std::string_view message) { messages.emplace_back(message); };
  }
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace prefs_test
}  // namespace platform
