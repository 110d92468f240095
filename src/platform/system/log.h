// The debug log. Lines go to standard error through spdlog, as "[info] text" or
// "[error] text", the text exactly as the game wrote it; the engine also keeps
// them in memory so tests and reports can read them back.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace platform {

enum class LogLevel { Info, Error };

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

  void Info(std::string_view text);
  void Error(std::string_view text);

  // Every line written so far (the oldest ones are dropped past 10,000).
  const std::vector<LogLine>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  size_t Count(std::string_view text) const;
  void SetEcho(bool echo) { echo_ = echo; }

 private:
  void Keep(LogLevel level, std::string_view text);
  std::shared_ptr<spdlog::logger> logger_;
  std::vector<LogLine> lines_;
  bool echo_;
};

}  // namespace platform
