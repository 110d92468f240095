/*
 * Implements the engine's system services on top of a replaceable device, plus the real local
 * clock. The language is settled once, at construction. Accepted addresses and capture requests
 * are recorded as they arrive; captures wait in a pending list until taken, while a separate
 * history keeps them.
 */
#include "platform/system/system.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/system/log.h"

namespace platform {

namespace {
// Ticks at 1970-01-01 00:00.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
}  // namespace

int64_t RealLocalTicks() {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto since = duration_cast<nanoseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(since / 1000000000LL);
  std::tm local{};
  localtime_r(&secs, &local);
  // Nanoseconds / 100 gives ticks; the zone offset is in seconds, so UTC+3 adds 10800 * 10000000 =
  // 108000000000.
  return kUnixEpochTicks + (since / 100) + static_cast<int64_t>(local.tm_gmtoff) * 10000000LL;
}

int64_t NullSystemDevice::LocalTicks() { return localTicks_ ? localTicks_() : RealLocalTicks(); }

SystemServices::SystemServices(Options options, SystemDevice& device, Log& log)
    : options_(std::move(options)), device_(&device), log_(&log) {
  language_ = Lower(options_.language);
  if (language_.empty()) language_ = Lower(device_->PreferredLanguage());
  if (language_.empty()) language_ = "en";
}

void SystemServices::OpenUrl(std::string_view url) {
  std::string u(url);
  std::string lower = Lower(u);
  bool allowed = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  if (!allowed) {
    log_->Error("refused to open '" + u + "': only http and https addresses are opened");
    return;
  }
  // Recorded before the attempt, so an address the device fails to open is listed too.
  openedUrls_.push_back(u);
  std::string why;
  if (!device_->OpenUrl(u, &why)) log_->Error("could not open '" + u + "': " + why);
}

void SystemServices::CaptureScreenshot(std::string fileName, int factor) {
  ScreenshotRequest r{std::move(fileName), factor};
  screenshots_.push_back(r);
  screenshotHistory_.push_back(std::move(r));
}

std::vector<SystemServices::ScreenshotRequest> SystemServices::TakeScreenshotRequests() {
  std::vector<ScreenshotRequest> out;
  // The swap empties the pending list, so each request is handed out once.
  out.swap(screenshots_);
  return out;
}

}  // namespace platform
