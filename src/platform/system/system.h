// System services: device language, opening addresses, quitting, the local clock, and
// screen captures; and the device interface they stand on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Log;

// What the engine needs from the device it runs on. The engine holds one (EngineOptions::system);
// without one it uses NullSystemDevice, so tests and headless runs touch no device.
class SystemDevice {
 public:
  virtual ~SystemDevice() = default;
  // The device's preferred language as a lower-case ISO 639 code ("ru", "en"), "" when unknown.
  virtual std::string PreferredLanguage() = 0;
  // Opens an address the engine has checked (http or https) in the browser; false, with the
  // reason in *error, when it could not.
  virtual bool OpenUrl(const std::string& url, std::string* error) = 0;
  // Local date-time as ticks (100 ns since 0001-01-01 00:00 local).
  virtual int64_t LocalTicks() = 0;
};

// No device: no language (the engine falls back to English), addresses are only recorded,
// and the local clock is the real one unless a clock is given (tests).
class NullSystemDevice final : public SystemDevice {
 public:
  explicit NullSystemDevice(std::function<int64_t()> localTicks = {}) : localTicks_(std::move(localTicks)) {}
  std::string PreferredLanguage() override { return {}; }
  bool OpenUrl(const std::string&, std::string*) override { return true; }
  int64_t LocalTicks() override;

 private:
  std::function<int64_t()> localTicks_;
};

// The lower-case language code of a locale name ("ru_RU.UTF-8" gives "ru"); empty for
// "C", "POSIX" or anything that names no language.
std::string LanguageOfLocale(std::string_view locale);
// The language of the locale variables as `variable` reads them: the first of LC_ALL,
// LC_MESSAGES and LANG that is set, else the first entry of LANGUAGE; empty when none
// names a language.
std::string PreferredLanguageFrom(const std::function<const char*(const char*)>& variable);

// The desktop: the language of the locale variables (PreferredLanguageFrom) and the
// desktop's browser (xdg-open, the address as one argument); with openAddresses false,
// addresses are only recorded (headless runs). It needs no library of the window system.
class DesktopSystemDevice final : public SystemDevice {
 public:
  explicit DesktopSystemDevice(bool openAddresses) : openAddresses_(openAddresses) {}
  std::string PreferredLanguage() override;
  bool OpenUrl(const std::string& url, std::string* error) override;
  int64_t LocalTicks() override;

 private:
  bool openAddresses_;
};

// The engine's system service: device language, opening addresses, quitting, the local
// clock, and screen captures. The device underneath is the engine's SystemDevice.
class SystemServices {
 public:
  struct Options {
    std::string language;  // "ru", "en", ...; empty: the device's, else "en"
    std::filesystem::path dataDir;
  };
  SystemServices(Options options, SystemDevice& device, Log& log);

  // Lower-case ISO 639 code of the device language ("ru", "en", "uk", ...).
  const std::string& language() const { return language_; }

  // Opens an http or https address in the browser; anything else is refused with a log line.
  void OpenUrl(std::string_view url);
  // Every address the game asked to open, in order (opened or only recorded).
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  int64_t LocalTicks() const { return device_->LocalTicks(); }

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

 private:
  Options options_;
  SystemDevice* device_;
  Log* log_;
  std::string language_;
  std::vector<std::string> openedUrls_;
  std::vector<ScreenshotRequest> screenshots_, screenshotHistory_;
  bool quitRequested_ = false;
};

// Local date-time ticks of the real clock (100 ns units since 0001-01-01 00:00 local).
int64_t RealLocalTicks();

}  // namespace platform
