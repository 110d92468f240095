// Persistent key-value store of ints, floats and strings.
//
// Each key holds one value of one type; reading it as another type gives nothing, and
// writing it with another type replaces both. Every write is saved before it returns, so
// a game killed right after a write keeps it. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class PrefType { Int, Float, String };

struct PrefEntry {
  std::string key;
  PrefType type;
  std::string text;  // the value as printed: "42", "0.1" (shortest exact form), or the string
  bool operator==(const PrefEntry&) const = default;
};

class PrefStore {
 public:
  virtual ~PrefStore() = default;
  virtual std::optional<int> GetInt(std::string_view key) const = 0;             // only if stored as Int
  virtual std::optional<float> GetFloat(std::string_view key) const = 0;         // only if stored as Float
  virtual std::optional<std::string> GetString(std::string_view key) const = 0;  // only if stored as String
  virtual bool HasKey(std::string_view key) const = 0;                           // any type
  virtual void SetInt(std::string_view key, int value) = 0;  // replaces value and type
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void Delete(std::string_view key) = 0;  // a missing key is fine
  virtual std::vector<PrefEntry> List() const = 0;  // sorted by key, byte by byte
  // Moments where writing to disk is cheap (pause, exit): fold the write-ahead log in.
  virtual void Checkpoint() {}
};

// Lives as long as the object; for tests and headless runs.
class MemoryPrefStore final : public PrefStore {
 public:
  std::optional<int> GetInt(std::string_view key) const override;
  std::optional<float> GetFloat(std::string_view key) const override;
  std::optional<std::string> GetString(std::string_view key) const override;
  bool HasKey(std::string_view key) const override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void Delete(std::string_view key) override;
  std::vector<PrefEntry> List() const override;

 private:
  using Value = std::variant<int, float, std::string>;  // index order matches PrefType
  std::map<std::string, Value, std::less<>> values_;
};

// One SQLite file in write-ahead-log mode. A write costs one small log append (tens of
// microseconds); the log is folded into the file by Checkpoint() and when the store is
// destroyed, or once it passes about 40 MB, so keep Checkpoint() for pause and exit.
class SqlitePrefStore final : public PrefStore {
 public:
  using ErrorSink = std::function<void(std::string_view message)>;
  // Opens (creating folders and file if needed) the store at `path`. A file that cannot be
  // opened or read as the store (not SQLite, corrupt, wrong schema) is moved aside to
  // "<path>.damaged-<YYYYmmdd-HHMMSS>" (a "-2", "-3"... suffix if that exists; never deleted,
  // its -wal and -shm files go along), a fresh store is created, and onError gets one line
  // naming the file and what was wrong.
  // Returns nullptr only if even a fresh store cannot be created, or if the file is held
  // locked by another process (it is healthy, so it is left alone); message via onError.
  // Later failures (disk full, I/O errors) also go to onError; nothing throws.
  static std::unique_ptr<SqlitePrefStore> Open(const std::filesystem::path& path, ErrorSink onError);
  ~SqlitePrefStore() override;  // checkpoints

  SqlitePrefStore(const SqlitePrefStore&) = delete;
  SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

  std::optional<int> GetInt(std::string_view key) const override;
  std::optional<float> GetFloat(std::string_view key) const override;
  std::optional<std::string> GetString(std::string_view key) const override;
  bool HasKey(std::string_view key) const override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void Delete(std::string_view key) override;
  std::vector<PrefEntry> List() const override;
  void Checkpoint() override;

  const std::filesystem::path& path() const;

 private:
  struct Impl;
  explicit SqlitePrefStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
