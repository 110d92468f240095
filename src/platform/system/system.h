// System services: device language, opening addresses, quitting, the local
// clock, and screen captures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Log;

class SystemServices {
 public:
  struct Options {
    std::string language;         // "ru", "en", ...; empty: ask the system
    bool openUrls = false;        // false: only record the addresses (headless)
    std::filesystem::path dataDir;
    // Local date-time as ticks (100 ns since 1 January of year 1); empty: the real clock.
    std::function<int64_t()> localTicks;
  };
  SystemServices(Options options, Log& log);

  // Lower-case ISO 639 code of the device language ("ru", "en", "uk", ...).
  const std::string& language() const { return language_; }

  // Opens an http or https address in the browser; anything else is refused with a log line.
  void OpenUrl(std::string_view url);
  // Every address the game asked to open, in order (opened or only recorded).
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  int64_t LocalTicks() const;

  // Asks for a capture of the screen at the end of the frame, scaled by `factor`,
  // saved as <data>/screenshots/<fileName>; a name already taken gets a suffix.
  void CaptureScreenshot(std::string fileName, int factor);
  struct ScreenshotRequest {
    std::string fileName;
    int factor;
  };
  // Taken by the renderer at the end of the frame.
  std::vector<ScreenshotRequest> TakeScreenshotRequests();
  // Every capture asked for, in order (headless runs can only record them).
  const std::vector<ScreenshotRequest>& screenshotHistory() const { return screenshotHistory_; }
  const std::filesystem::path& dataDir() const { return options_.dataDir; }

  // The language the system reports (SDL's preferred locales), "" when unknown.
  static std::string SystemLanguage();

 private:
  Options options_;
  Log* log_;
  std::string language_;
  std::vector<std::string> openedUrls_;
  std::vector<ScreenshotRequest> screenshots_, screenshotHistory_;
  bool quitRequested_ = false;
};

// Local date-time ticks of the real clock (100 ns units since 0001-01-01 00:00 local).
int64_t RealLocalTicks();

}  // namespace platform
