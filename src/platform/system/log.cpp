/*
 * Stores every line in memory first and prints it through spdlog only when Shown agrees, so the
 * record does not depend on echo or level. Count and Contains search that record, not what was
 * printed.
 */
#include "platform/system/log.h"

#include <atomic>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace platform {

namespace {
constexpr size_t kKeptLines = 10000;
}

Log::Log(bool echo) : echo_(echo) {
  // One unregistered logger per engine: engines in one process stay apart.
  auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  logger_ = std::make_shared<spdlog::logger>("somersault", sink);
  logger_->set_pattern("[%l] %v");
  // The level is chosen here, before the line reaches spdlog.
  logger_->set_level(spdlog::level::debug);
  logger_->flush_on(spdlog::level::debug);
}

Log::~Log() = default;

void Log::Keep(LogLevel level, std::string_view text) {
  // At 10,000 lines the oldest 1,000 go in one erase, so the vector shifts once per thousand
  // lines, not on each one.
  if (lines_.size() >= kKeptLines) lines_.erase(lines_.begin(), lines_.begin() + kKeptLines / 10);
  lines_.push_back({level, std::string(text)});
}

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Debug(std::string_view text) {
  Keep(LogLevel::Debug, text);
  // The text is passed as an argument, so braces in it are not read as a format.
  if (Shown(LogLevel::Debug)) logger_->debug("{}", text);
}

void Log::Info(std::string_view text) {
  Keep(LogLevel::Info, text);
  if (Shown(LogLevel::Info)) logger_->info("{}", text);
}

void Log::Error(std::string_view text) {
  Keep(LogLevel::Error, text);
  if (Shown(LogLevel::Error)) logger_->error("{}", text);
}

bool Log::Contains(std::string_view text) const { return Count(text) > 0; }

size_t Log::Count(std::string_view text) const {
  size_t n = 0;
  // Whole lines are compared: "load" does not count "loaded".
  for (auto& l : lines_) n += l.text == text;
  return n;
}

}  // namespace platform
