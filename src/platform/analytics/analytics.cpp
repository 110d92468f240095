/*
 * Turns events into single JSON lines and keeps them both in a bounded memory list and in an
 * append-only file. Initialize opens the gate and records the session start; Record builds the
 * line and passes it to Write, which stores it in memory before trying the file. The file is
 * opened on the first write, and after a failure to open or write it is not tried again, while
 * recording in memory goes on.
 */
#include "platform/analytics/analytics.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/system/log.h"

namespace platform {

namespace {

constexpr size_t kKeptLines = 1000;

// Year, month and day of a count of days since 0001-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  // Shifted to 0000-03-01 so leap days fall at the end of each year.
  int64_t z = days + 306;
  // 146097 is the number of days in the 400-year Gregorian cycle. Day 0 gives z = 306, which comes
  // out as year 1, month 1, day 1.
  int64_t era = z / 146097;
  int64_t doe = z - era * 146097;
  // The corrections take out the leap days, so that dividing by 365 gives the year within the
  // cycle.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0 to February as 11; 153 is the length of five months in that
  // order.
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the shifted year, so they belong to the next calendar year.
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

std::string LocalAnalytics::TimeText(int64_t ticks) {
  // Negative ticks would give negative remainders and broken fields. For scale, 864000000000 ticks
  // are one day and print as 0001-01-02T00:00:00.000.
  if (ticks < 0) ticks = 0;
  const int64_t ms = ticks / 10000;
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  int year = 1, month = 1, day = 1;
  CivilFromDays(days, year, month, day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, month, day,
                static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
                static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
  return text;
}

LocalAnalytics::LocalAnalytics(Options options) : options_(std::move(options)) {}

LocalAnalytics::~LocalAnalytics() {
  if (out_) std::fclose(out_);
}

bool LocalAnalytics::OpenFile() {
  if (out_) return true;
  // failed_ keeps a bad path from being retried and logged for every event.
  if (options_.file.empty() || failed_) return false;
  std::error_code ec;
  // An error here is ignored, since the open below then fails and reports it.
  if (options_.file.has_parent_path()) std::filesystem::create_directories(options_.file.parent_path(), ec);
  out_ = std::fopen(options_.file.c_str(), "ab");
  if (!out_) {
    failed_ = true;
    if (options_.log)
      options_.log->Error("analytics: cannot write " + options_.file.string() + ": " + std::strerror(errno) +
                          " (events are kept in memory)");
    return false;
  }
  // Lines from earlier runs count towards the size limit too.
  auto size = std::filesystem::file_size(options_.file, ec);
  size_ = ec ? 0 : static_cast<size_t>(size);
  return true;
}

void LocalAnalytics::Initialize() {
  ++calls_;
  if (started_) return;
  // Set before the Record below, which drops events while it is false.
  started_ = true;
  const int64_t ticks = options_.localTicks ? options_.localTicks() : 0;
  // Distinct per run on one device: the start's local time, in milliseconds.
  session_ = ticks / 10000;
  Record("session_start", {});
}

void LocalAnalytics::Record(std::string_view event, std::initializer_list<AnalyticsField> fields) {
  if (!started_) return;
  nlohmann::ordered_json j;
  j["time"] = TimeText(options_.localTicks ? options_.localTicks() : 0);
  j["session"] = session_;
  j["event"] = event;
  // A field named time, session or event overwrites the value set above.
  for (const AnalyticsField& f : fields) {
    std::string name(f.name);
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          // JSON has no NaN or infinity, so such numbers are written as null.
          if constexpr (std::is_same_v<V, std::string_view>) j[name] = std::string(v);
          else if constexpr (std::is_same_v<V, double>) j[name] = std::isfinite(v) ? nlohmann::ordered_json(v) : nullptr;
          else j[name] = v;
        },
        f.value);
  }
  // Invalid UTF-8 is replaced; the default handler would throw.
  Write(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void LocalAnalytics::Write(const std::string& line) {
  lines_.push_back(line);
  if (lines_.size() > kKeptLines) lines_.erase(lines_.begin());
  if (!OpenFile()) return;
  const size_t bytes = line.size() + 1;
  // An empty file takes a line of any length, so one longer than maxBytes does not cause a
  // pointless rotation.
  if (size_ > 0 && size_ + bytes > options_.maxBytes) {
    // Full: the file becomes the one kept before it, and a new one starts.
    std::fclose(out_);
    out_ = nullptr;
    std::error_code ec;
    std::filesystem::path previous = options_.file;
    previous += ".1";
    std::filesystem::rename(options_.file, previous, ec);
    // If the old file cannot be moved it is deleted, so that the new one still starts empty.
    if (ec) std::filesystem::remove(options_.file, ec);
    if (!OpenFile()) return;
    size_ = 0;
  }
  bool ok = std::fwrite(line.data(), 1, line.size(), out_) == line.size() && std::fputc('\n', out_) != EOF &&
            std::fflush(out_) == 0;
  if (!ok) {
    if (options_.log) options_.log->Error("analytics: writing " + options_.file.string() + " failed: " + std::strerror(errno));
    std::fclose(out_);
    out_ = nullptr;
    failed_ = true;
    return;
  }
  size_ += bytes;
}

}  // namespace platform
