// Analytics: the engine's analytics provider, as the game sees it.
//
//   engine().analytics().Initialize();                       // starts a session, once per run
//   engine().analytics().Record("round_end", {{"place", 1}, {"flips", 4}, {"won", true}});
//
// Nothing is recorded before Initialize: the game starts the provider only once the player
// has agreed to it. The default provider (LocalAnalytics) appends one JSON line per event to
// <data>/analytics.jsonl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class Log;

// One named value of an event; the name and any text must outlive the Record call only.
struct AnalyticsField {
  using Value = std::variant<long long, double, bool, std::string_view>;
  AnalyticsField(std::string_view n, int v) : name(n), value(static_cast<long long>(v)) {}
  AnalyticsField(std::string_view n, long long v) : name(n), value(v) {}
  AnalyticsField(std::string_view n, double v) : name(n), value(v) {}
  AnalyticsField(std::string_view n, bool v) : name(n), value(v) {}
  AnalyticsField(std::string_view n, std::string_view v) : name(n), value(v) {}
  AnalyticsField(std::string_view n, const char* v) : name(n), value(std::string_view(v)) {}
  AnalyticsField(std::string_view n, const std::string& v) : name(n), value(std::string_view(v)) {}
  std::string_view name;
  Value value;
};

class AnalyticsProvider {
 public:
  virtual ~AnalyticsProvider() = default;
  // Starts the provider; the first call of a run opens a session, any later one does nothing.
  virtual void Initialize() = 0;
  virtual bool initialized() const = 0;
  // Records one event; before Initialize it is dropped.
  virtual void Record(std::string_view event, std::initializer_list<AnalyticsField> fields) = 0;
  // How often Initialize was called (a start-up per scene load).
  virtual int initializeCalls() const = 0;
};

// Records nothing, ever.
class NullAnalytics final : public AnalyticsProvider {
 public:
  void Initialize() override { ++calls_; }
  bool initialized() const override { return calls_ > 0; }
  void Record(std::string_view, std::initializer_list<AnalyticsField>) override {}
  int initializeCalls() const override { return calls_; }

 private:
  int calls_ = 0;
};

// JSON lines in a file: {"time":"2024-05-01T10:00:00.000","session":N,"event":"...", fields}.
// Each line is written and flushed as it is recorded. When the next line would take the file
// past maxBytes, the file moves to <file>.1 (replacing the one there) and a new one starts.
class LocalAnalytics final : public AnalyticsProvider {
 public:
  struct Options {
    std::filesystem::path file;  // empty: the lines are kept in memory only
    size_t maxBytes = 1 << 20;
    std::function<int64_t()> localTicks;  // local date-time, 100 ns since 0001-01-01; empty: 0
    Log* log = nullptr;                   // where a file that cannot be written is reported
  };
  explicit LocalAnalytics(Options options);
  ~LocalAnalytics() override;

  void Initialize() override;
  bool initialized() const override { return started_; }
  void Record(std::string_view event, std::initializer_list<AnalyticsField> fields) override;
  int initializeCalls() const override { return calls_; }

  // This run's lines, in order, without their line ends (the most recent 1,000).
  const std::vector<std::string>& lines() const { return lines_; }
  const std::filesystem::path& file() const { return options_.file; }
  // "2024-05-01T10:00:00.000" for local date-time ticks.
  static std::string TimeText(int64_t ticks);

 private:
  void Write(const std::string& line);
  bool OpenFile();

  Options options_;
  std::FILE* out_ = nullptr;
  size_t size_ = 0;
  bool started_ = false;
  bool failed_ = false;
  int calls_ = 0;
  long long session_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace platform
