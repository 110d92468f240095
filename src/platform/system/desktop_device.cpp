// The device the program runs on: a desktop without any library of the window system (the
// language from the locale variables, the desktop's browser through xdg-open), so a
// headless run loads none of it; or, in the browser build, the page's browser (its
// languages, a new tab).
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/system/system.h"

namespace platform {

std::string LanguageOfLocale(std::string_view locale) {
  // "ru_RU.UTF-8", "en@quot", "uk": the letters before the territory, codeset or modifier.
  size_t end = locale.find_first_of("_.@");
  std::string_view code = locale.substr(0, end);
  if (code.empty() || code == "C" || code == "POSIX") return {};
  std::string out;
  for (char c : code) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return {};
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string PreferredLanguageFrom(const std::function<const char*(const char*)>& variable) {
  // The order the C library reads them for messages; LANGUAGE is a list, the first counts.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = variable(name);
    if (!value || !*value) continue;
    // A set variable decides even when it names no language ("C"), as it does for the
    // C library; only LANGUAGE may still give one then.
    std::string lang = LanguageOfLocale(value);
    if (!lang.empty()) return lang;
    break;
  }
  if (const char* list = variable("LANGUAGE"); list && *list) {
    std::string_view all(list);
    return LanguageOfLocale(all.substr(0, all.find(':')));
  }
  return {};
}

#ifdef __EMSCRIPTEN__

std::string DesktopSystemDevice::PreferredLanguage() {
  // The browser's first preferred language ("ru-RU"); its primary subtag is the language.
  char tag[64] = {};
  EM_ASM(
      {
        var tag = (navigator.languages && navigator.languages[0]) || navigator.language || "";
        stringToUTF8(tag, $0, $1);
      },
      tag, static_cast<int>(sizeof tag));
  std::string lang = tag;
  return lang.substr(0, lang.find_first_of("-_"));
}

bool DesktopSystemDevice::OpenUrl(const std::string& url, std::string* error) {
  if (!openAddresses_) return true;
  // A new tab with no handle back to this page; a blocked pop-up is the one failure a page sees.
  const bool opened = EM_ASM_INT(
                          {
                            var tab = window.open(UTF8ToString($0), "_blank");
                            if (tab) tab.opener = null;
                            return tab ? 1 : 0;
                          },
                          url.c_str()) != 0;
  if (!opened && error) *error = "the browser blocked the new tab";
  return opened;
}

#else

std::string DesktopSystemDevice::PreferredLanguage() {
  return PreferredLanguageFrom([](const char* name) { return std::getenv(name); });
}

bool DesktopSystemDevice::OpenUrl(const std::string& url, std::string* error) {
  if (!openAddresses_) return true;
  // xdg-open with the address as one argument, no shell. A child starts it and leaves at
  // once, so the game never waits for the browser and leaves no process behind to reap.
  const pid_t child = fork();
  if (child < 0) {
    if (error) *error = std::string("cannot start xdg-open: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    const pid_t opener = vfork();
    if (opener == 0) {
      execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(opener < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (error) *error = "cannot start xdg-open";
  return false;
}

#endif

int64_t DesktopSystemDevice::LocalTicks() { return RealLocalTicks(); }

}  // namespace platform
