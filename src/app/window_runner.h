// Playing in a window: the SDL window, its GL backend and the renderer, and the frame loop
// on real time. Window events become the engine's input; the screen size follows the
// window's drawable size; while the window is minimised the game's clock stands still.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/window_host.h"
#include "platform/input/input.h"
#include "platform/render/gl_backend.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/window.h"

namespace platform {
class Engine;
}

namespace app {

// The engine's input for one window event; nothing for events that are not input.
std::optional<platform::InputEvent> ToInputEvent(const platform::WindowEvent& event);

class GameWindow final : public WindowSession {
 public:
  // Longest frame the game is given, seconds: a stall (a dragged window, a debugger) is
  // not played out as one huge step.
  static constexpr double kMaxFrameDelta = 0.1;
  // The first frame, and the first after the window comes back, seconds.
  static constexpr double kFirstFrameDelta = 1.0 / 60;
  // Shortest frame, seconds, when the display gives no vsync: the loop does not spin.
  static constexpr double kMinFrameSeconds = 1.0 / 120;

  // Opens the window, its GL 3.3 context and the backend; nullptr and one line saying why
  // when there is no display or no usable GL. The window picks its video driver
  // (platform::WindowOptions::offscreen, else SDL_VIDEODRIVER, else the session's display).
  static std::unique_ptr<GameWindow> Open(const platform::WindowOptions& options, std::string* error);
  ~GameWindow() override;

  platform::Window& window() { return *window_; }
  platform::GlBackend& backend() { return *backend_; }
  platform::GlRenderer& renderer() { return *renderer_; }
  platform::Vec2 DrawableSize() const override;

  // Plays until the window closes, the game quits, or a limit is reached, then runs
  // `finish` and returns its exit code. `beforeFrame` (tests, tools) runs before each
  // frame's events are read, with the frame's number. In a browser the page's frames drive
  // the loop: this returns platform::host::kStillRunning at once, and everything the two
  // functions use must outlive the call.
  int Run(platform::Engine& engine, const WindowRunLimits& limits = {},
          const std::function<void(long long frame)>& beforeFrame = {}, std::function<int()> finish = {}) override;
  // One pass of the loop: events into the engine, one frame (of no time while minimised),
  // and the picture shown. `stepped`: a frame of the engine's fixed length instead of the
  // real time since the last one (the page's test hooks step frames by hand). False when
  // the window was closed or the game quit.
  bool Step(platform::Engine& engine, bool stepped = false);
  long long framesShown() const { return framesShown_; }

 private:
  GameWindow() = default;

  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<platform::GlBackend> backend_;
  std::unique_ptr<platform::GlRenderer> renderer_;
  std::vector<platform::WindowEvent> events_;
  double lastSeconds_ = -1;
  bool closed_ = false;
  long long framesShown_ = 0;
};

}  // namespace app
