// Persistent key-value store of ints, floats and strings.
//
// Each key holds one value of one type; reading it as another type gives nothing, and
// writing it with another type replaces both. Every write is saved before it returns, so
// a game killed right after a write keeps it. Main thread only.
#pragma once

#include <chrono>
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
  // A store on disk keeps a write it could not save yet (the file busy, full or not
  // writable) in memory, reads it back as written, and tries again here. The engine calls
  // this once a frame; it costs nothing while no write waits, and it never waits itself.
  virtual void WritePending() {}
  // Writes kept in memory that are not on disk yet.
  virtual size_t unsavedCount() const { return 0; }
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
//
// Failures never lose a write silently. A write that cannot be saved at once is kept in
// memory (reads see it) and tried again by WritePending(), by the next write, by
// Checkpoint() and at the end. A file busy with another writer is retried quietly for
// up to kBusyWindow; past that, and at once for any other failure (disk full, an I/O
// error, a file or folder that cannot be written), onError gets one line per key.
class SqlitePrefStore final : public PrefStore {
 public:
  using ErrorSink = std::function<void(std::string_view message)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  struct Options {
    ErrorSink onError;
    ErrorSink onInfo;  // writes kept in memory that reached the file after all
    Clock clock;       // empty: the steady clock (retry pacing and the busy window)
    // How long opening waits for a file another process holds locked.
    std::chrono::milliseconds openWait{1000};
  };
  static constexpr std::chrono::milliseconds kBusyWindow{2000};

  // Opens (creating folders and file if needed) the store at `path`; never null.
  // - A file SQLite reports as damaged (not a database, corrupt, not our table) is moved
  //   aside to "<path>.damaged-<YYYYmmdd-HHMMSS>" (a "-2", "-3"... suffix if that exists;
  //   never deleted, its -wal and -shm files go along), a fresh store is created, and
  //   onError gets one line naming the file and what was wrong.
  // - Any other failure (locked, read-only, disk full, I/O error, no folder) leaves the
  //   file where it is: onError says why, the values it holds are read once if they can
  //   be, and the store runs in memory until the file can be opened for writing again
  //   (each retry reopens it), then writes back what was changed meanwhile.
  static std::unique_ptr<SqlitePrefStore> Open(const std::filesystem::path& path, Options options);
  static std::unique_ptr<SqlitePrefStore> Open(const std::filesystem::path& path, ErrorSink onError);
  ~SqlitePrefStore() override;  // a last try at what is unsaved (one line for what is lost), then a checkpoint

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
  void WritePending() override;
  size_t unsavedCount() const override;

  // Writes what is kept in memory now, waiting up to `wait` for a busy file (for tools,
  // not frames). True when nothing is left unsaved; otherwise onError has named the keys.
  bool Flush(std::chrono::milliseconds wait);
  // The file is open for writing (false while the store runs in memory).
  bool attached() const;
  // Reads show what the file holds: it is open, or it was read once, or there is none yet.
  bool valuesKnown() const;
  // Why the last write or open failed ("" when none has).
  const std::string& lastError() const;
  const std::filesystem::path& path() const;

 private:
  struct Impl;
  explicit SqlitePrefStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
