// The program's window side, seen from the rest of it. The window, its GL context, the
// renderer, the sound output and the picture tool live in a library of their own: with
// SOMERSAULT_WINDOW_PLUGIN (the desktop build) it is a shared library next to the program,
// loaded only when a window is wanted, so a headless run never loads SDL, GL or the
// window system's libraries; otherwise (the web build, and test programs) it is linked in.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "platform/math/math.h"

namespace platform {
class AudioDevice;
class Engine;
struct WindowOptions;
}  // namespace platform

namespace app {

struct Options;

struct WindowRunLimits {
  std::optional<long long> frames;  // stop after this many frames
  std::optional<double> seconds;    // stop after this much game time, seconds
};

// An open game window.
class WindowSession {
 public:
  virtual ~WindowSession() = default;
  virtual platform::Vec2 DrawableSize() const = 0;
  // Plays until the window closes, the game quits, or a limit is reached, then runs
  // `finish` and returns its exit code. `beforeFrame` (tests, tools) runs before each
  // frame's events are read, with the frame's number. In a browser the page's frames drive
  // the loop: this returns platform::host::kStillRunning at once, and everything the two
  // functions use must outlive the call.
  virtual int Run(platform::Engine& engine, const WindowRunLimits& limits = {},
                  const std::function<void(long long frame)>& beforeFrame = {},
                  std::function<int()> finish = {}) = 0;
};

// What the window library offers the program.
struct WindowLibrary {
  // A window with its renderer; nullptr and one line saying why when there is no display
  // or no usable GL.
  std::unique_ptr<WindowSession> (*open)(const platform::WindowOptions& options, std::string* error);
  // somersault render-pictures: the exit code.
  int (*renderPictures)(const Options& options, std::ostream& out, std::ostream& err);
  // The system's sound output (SDL's audio); nullptr and why when there is none.
  std::unique_ptr<platform::AudioDevice> (*openAudio)(std::string* why);
};

// The window library, loaded at the first call; nullptr and why when it cannot be loaded.
const WindowLibrary* LoadWindowLibrary(std::string* error);

}  // namespace app

// The library's one entry point (a C name, for dlsym).
extern "C" const app::WindowLibrary* somersault_window_library();
