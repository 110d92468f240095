// The desktop device, through SDL: preferred locales and the desktop's browser.
#include <SDL.h>

#include "platform/system/system.h"

namespace platform {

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

int64_t DesktopSystemDevice::LocalTicks() { return RealLocalTicks(); }

}  // namespace platform
