// The device the program runs on: a desktop through SDL (preferred locales, the desktop's
// browser), or, in the browser build, the page's browser (its languages, a new tab).
#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/system/system.h"

namespace platform {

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
  // SDL reads LANG, then LANGUAGE; LANG=C or nothing set gives no locale.
  SDL_Locale* locales = SDL_GetPreferredLocales();
  std::string lang;
  if (locales && locales[0].language) lang = locales[0].language;
  SDL_free(locales);
  return lang;
}

bool DesktopSystemDevice::OpenUrl(const std::string& url, std::string* error) {
  if (!openAddresses_) return true;
  // SDL runs xdg-open with the address as one argument, no shell.
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  if (error) *error = SDL_GetError();
  return false;
}

#endif

int64_t DesktopSystemDevice::LocalTicks() { return RealLocalTicks(); }

}  // namespace platform
