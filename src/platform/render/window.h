// The game window: SDL2 with an OpenGL 3.3 core context, input events in drawable pixels.
// The video driver is chosen here and nowhere else: `offscreen` draws into memory (GL
// through EGL on Mesa, no display needed); otherwise SDL_VIDEODRIVER when it is set, else
// the display the session has (X11 when there is no Wayland).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/math/math.h"

struct SDL_Window;

namespace platform {

struct WindowEvent {
  enum class Kind {
    Quit,             // the window was closed
    PointerDown,      // primary pointer: the first finger, or the left mouse button
    PointerUp,
    PointerMove,
    MouseButtonDown,  // any mouse button, `button` says which
    MouseButtonUp,
    KeyDown,
    KeyUp,
    Minimized,        // hidden or sent to the background
    Restored,
    Resized,          // `position` holds the new drawable size in pixels
  };
  Kind kind = Kind::Quit;
  Vec2 position;        // drawable pixels, origin at the bottom-left, y up
  int button = 0;       // mouse button: 0 left, 1 right, 2 middle
  Key key = Key::Unknown;  // Key*: the key (Unknown for keys the engine does not name)
  bool repeat = false;  // Key*: auto-repeat of a held key
};

struct WindowOptions {
  int width = 540, height = 960;  // window units
  std::string title;              // the game's name, in the title bar
  bool resizable = true;
  bool vsync = true;
  bool hidden = false;
  bool offscreen = false;  // draw into memory: no display, nothing shown (tests, tools, benchmarks)
  int samples = 4;  // multisampling of the window's framebuffer; falls back to none if refused
};

class Window {
 public:
  // Opens the window and makes its GL context current; nullptr and the reason on failure
  // (no display, no usable GL). While one window is open, the next ones get its driver.
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Appends the events that arrived since the last call.
  void PollEvents(std::vector<WindowEvent>& out);
  // Shows the frame just drawn (waits for vsync when on).
  void Swap();
  int DrawableWidth() const;  // pixels (more than Width() on high-DPI screens)
  int DrawableHeight() const;
  int Width() const;          // window units
  int Height() const;
  // Real seconds since the window opened, from SDL's performance counter.
  double Seconds() const;
  bool Minimized() const { return minimized_; }
  // Multisamples per pixel the window's framebuffer got (1 when none).
  int Samples() const { return samples_; }
  // The GL implementation drawing the window, as it names itself ("llvmpipe (LLVM 15.0.6, 256 bits)").
  std::string GlRendererName() const;
  // Drawn by the CPU (Mesa llvmpipe, softpipe, swrast): every sample costs CPU time.
  bool SoftwareGl() const;

  // --- Injection: queues input the way SDL itself delivers it, so it takes the same path
  // through PollEvents as real input (tests and tools).
  enum class FingerPhase { Down, Move, Up };
  enum class Change { Minimized, Hidden, Shown, Restored, Quit };
  // Mouse `button` 0 left, 1 right, 2 middle at x, y window units from the top-left;
  // `fromTouch` marks a press SDL made up from a touch.
  void InjectMouseButton(int button, bool down, int x, int y, bool fromTouch = false);
  void InjectMouseMotion(int x, int y);
  // x, y from 0 to 1 across the window from the top-left; `fromMouse` marks a touch SDL made up from the mouse.
  void InjectFinger(FingerPhase phase, long long finger, float x, float y, bool fromMouse = false);
  void InjectKey(Key key, bool down, bool repeat = false);
  void InjectChange(Change change);

 private:
  Window() = default;
  Vec2 MouseToPixels(int x, int y) const;
  Vec2 FingerToPixels(float x, float y) const;

  ::SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  unsigned long long startCounter_ = 0;
  double counterFrequency_ = 1;
  bool minimized_ = false;
  bool offscreen_ = false;  // SDL's offscreen driver: a pbuffer, nothing is shown
  int samples_ = 1;
  // Who holds the primary pointer: nobody, a finger (its SDL id in primaryFinger_), or the mouse.
  enum class Primary { None, Finger, Mouse } primary_ = Primary::None;
  long long primaryFinger_ = 0;
};

}  // namespace platform
