// The debug log. Lines go to standard error through spdlog, as "[debug] text",
// "[info] text" or "[error] text", the text exactly as the game wrote it, when their
// level is at least the log's level (info unless set). The engine also keeps every
// line in memory, whatever its level, so tests and reports can read them back.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace platform {

// In rising order: a log shows its own level and the ones above.
enum class LogLevel { Debug, Info, Error };

// "debug", "info", "error".
std::string_view LogLevelName(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  // echo: also print to standard error.
  explicit Log(bool echo = true);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Diagnostics for whoever tunes the game; hidden at the default level.
  void Debug(std::string_view text);
  void Info(std::string_view text);
  void Error(std::string_view text);

  // Lines below `level` are kept but not printed.
  void SetLevel(LogLevel level) { level_ = level; }
  LogLevel level() const { return level_; }

  // Every line written so far (the oldest ones are dropped past 10,000).
  const std::vector<LogLine>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  size_t Count(std::string_view text) const;
  void SetEcho(bool echo) { echo_ = echo; }

 private:
  void Keep(LogLevel level, std::string_view text);
  bool Shown(LogLevel level) const { return echo_ && level >= level_; }
  std::shared_ptr<spdlog::logger> logger_;
  std::vector<LogLine> lines_;
  bool echo_;
  LogLevel level_ = LogLevel::Info;
};

}  // namespace platform
