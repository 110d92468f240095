// The store's key and value handling, against the in-memory store as the reference: a
// stream of writes, deletes, reads and reopenings with any bytes as keys and values
// (NULs, invalid UTF-8, control characters, NaNs). The SQLite store must read back exactly
// what the in-memory one does, in the same order, and its messages stay one line.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/prefs/pref_store.h"
#include "platform/system/printable.h"

namespace {

std::filesystem::path StorePath() {
  static const std::filesystem::path path = [] {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string dir = std::string(base) + "/somersault-fuzz-store-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    return std::filesystem::path(dir) / "prefs.sqlite3";
  }();
  return path;
}

void OneLine(std::string_view message) {
  if (message.find('\n') != std::string_view::npos) std::abort();
}

std::unique_ptr<platform::SqlitePrefStore> Open() {
  auto store = platform::SqlitePrefStore::Open(StorePath(), OneLine);
  if (!store->attached()) std::abort();
  return store;
}

// Reads the input front to back; past its end everything reads as zero.
struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() { return size ? (--size, *data++) : 0; }
  std::string Bytes(size_t most) {
    size_t n = std::min<size_t>(Byte() % (most + 1), size);
    std::string s(reinterpret_cast<const char*>(data), n);
    data += n, size -= n;
    return s;
  }
  uint32_t Word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = w << 8 | Byte();
    return w;
  }
};

bool SameFloat(std::optional<float> a, std::optional<float> b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (std::isnan(*a) || std::isnan(*b)) return std::isnan(*a) && std::isnan(*b);
  return std::memcmp(&*a, &*b, sizeof(float)) == 0;
}

void Compare(const platform::PrefStore& sqlite, const platform::PrefStore& memory, std::string_view key) {
  if (sqlite.HasKey(key) != memory.HasKey(key)) std::abort();
  if (sqlite.GetInt(key) != memory.GetInt(key)) std::abort();
  if (!SameFloat(sqlite.GetFloat(key), memory.GetFloat(key))) std::abort();
  if (sqlite.GetString(key) != memory.GetString(key)) std::abort();
  const std::string shown = platform::Printable(key);
  for (unsigned char c : shown)
    if (c < 0x20 || c == 0x7f) std::abort();
}

void CompareLists(const platform::PrefStore& sqlite, const platform::PrefStore& memory) {
  auto a = sqlite.List(), b = memory.List();
  if (a.size() != b.size()) std::abort();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key || a[i].type != b[i].type) std::abort();
    // Two NaNs print alike; every other value prints exactly.
    if (a[i].text != b[i].text && !(a[i].type == platform::PrefType::Float && a[i].text.find("nan") != std::string::npos))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<platform::SqlitePrefStore> sqlite = Open();
  for (const auto& e : sqlite->List()) sqlite->Delete(e.key);
  platform::MemoryPrefStore memory;
  Input in{data, size};
  for (int op = 0; op < 64 && in.size > 0; ++op) {
    const uint8_t kind = in.Byte() % 8;
    const std::string key = in.Bytes(48);
    switch (kind) {
      case 0: case 1: {
        const int value = static_cast<int>(in.Word());
        sqlite->SetInt(key, value), memory.SetInt(key, value);
        break;
      }
      case 2: {
        const uint32_t bits = in.Word();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        sqlite->SetFloat(key, value), memory.SetFloat(key, value);
        break;
      }
      case 3: case 4: {
        const std::string value = in.Bytes(200);
        sqlite->SetString(key, value), memory.SetString(key, value);
        break;
      }
      case 5: sqlite->Delete(key), memory.Delete(key); break;
      case 6: CompareLists(*sqlite, memory); break;
      case 7:
        // What was written survives closing and opening again.
        if (in.Byte() % 8 == 0) {
          sqlite.reset();
          sqlite = Open();
        }
        break;
    }
    if (sqlite->unsavedCount() != 0) std::abort();
    Compare(*sqlite, memory, key);
  }
  CompareLists(*sqlite, memory);
  return 0;
}
