#include "app/window_host.h"

#include <filesystem>

#if SOMERSAULT_WINDOW_PLUGIN
#include <dlfcn.h>
#endif

namespace app {

#if SOMERSAULT_WINDOW_PLUGIN

namespace {
constexpr const char* kLibraryName = "libsomersault_window.so";
}  // namespace
}  // namespace app

// Defined when the window code is linked into this program (test programs link it).
extern "C" const app::WindowLibrary* somersault_window_library() __attribute__((weak));

namespace app {
namespace {
constexpr const char* kEntryName = "somersault_window_library";
}  // namespace

const WindowLibrary* LoadWindowLibrary(std::string* error) {
  static const WindowLibrary* library = nullptr;
  static std::string failure;
  if (library) return library;
  // A program that has the window code linked in (a test program) needs no file.
  if (somersault_window_library) {
    library = somersault_window_library();
    return library;
  }
  if (failure.empty()) {
    // Next to the program: where the build puts it.
    std::error_code ec;
    std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / kLibraryName;
    // RTLD_NOW: a missing symbol shows here, once, not in the middle of a frame.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      failure = std::string("cannot load the window library: ") + (why ? why : file.string());
    } else if (void* entry = dlsym(handle, kEntryName)) {
      library = reinterpret_cast<const WindowLibrary* (*)()>(entry)();
      return library;
    } else {
      failure = file.string() + " has no " + kEntryName;
    }
  }
  if (error) *error = failure;
  return nullptr;
}

#else

const WindowLibrary* LoadWindowLibrary(std::string*) { return somersault_window_library(); }

#endif

}  // namespace app
