#include "platform/render/window.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>

#include "platform/render/gl_api.h"

namespace platform {

namespace {

// The one place SDL's keys meet the engine's: SDL's key code of each Key.
SDL_Keycode SdlKeyOf(Key key) {
  const int k = static_cast<int>(key);
  if (key >= Key::A && key <= Key::Z) return SDLK_a + (k - static_cast<int>(Key::A));
  if (key >= Key::Num0 && key <= Key::Num9) return SDLK_0 + (k - static_cast<int>(Key::Num0));
  if (key >= Key::F1 && key <= Key::F12) return SDLK_F1 + (k - static_cast<int>(Key::F1));
  switch (key) {
    case Key::Space: return SDLK_SPACE;
    case Key::Return: return SDLK_RETURN;
    case Key::Escape: return SDLK_ESCAPE;
    case Key::Backspace: return SDLK_BACKSPACE;
    case Key::Tab: return SDLK_TAB;
    case Key::Delete: return SDLK_DELETE;
    case Key::Left: return SDLK_LEFT;
    case Key::Right: return SDLK_RIGHT;
    case Key::Up: return SDLK_UP;
    case Key::Down: return SDLK_DOWN;
    case Key::LeftShift: return SDLK_LSHIFT;
    case Key::RightShift: return SDLK_RSHIFT;
    case Key::LeftCtrl: return SDLK_LCTRL;
    case Key::RightCtrl: return SDLK_RCTRL;
    case Key::LeftAlt: return SDLK_LALT;
    case Key::RightAlt: return SDLK_RALT;
    default: return SDLK_UNKNOWN;
  }
}

Key KeyOfSdl(SDL_Keycode code) {
  if (code == SDLK_UNKNOWN) return Key::Unknown;
  for (int k = 1; k < kKeyCount; ++k)
    if (SdlKeyOf(static_cast<Key>(k)) == code) return static_cast<Key>(k);
  return Key::Unknown;
}

int MouseButtonIndex(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return sdlButton - 1;  // the side buttons follow
  }
}

bool Set(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value && *value;
}

// Picks SDL's video driver for the next start of its video subsystem; false (and why) when
// a window is wanted on screen but the session has no display.
bool ChooseVideoDriver(bool offscreen, std::string* error) {
#ifdef __EMSCRIPTEN__
  // A page always has its canvas, and SDL has only the one driver there.
  (void)offscreen;
  (void)error;
  return true;
#endif
  // A hint set for an earlier window must not decide this one.
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (offscreen) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    return true;
  }
  if (Set("SDL_VIDEODRIVER")) return true;  // the user's choice
  // Left to itself SDL would fall back to an invisible offscreen window, and play there.
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    if (error) *error = "no display: DISPLAY and WAYLAND_DISPLAY are not set";
    return false;
  }
  // On X alone, skip SDL's try at Wayland and the error line it prints.
  if (!Set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  return true;
}

bool IsSoftwareRenderer(const std::string& name) {
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
    if (name.find(software) != std::string::npos) return true;
  return false;
}

#ifdef __EMSCRIPTEN__
// The browser's real renderer ("ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device ...))"), from
// a context of its own; "" when the browser keeps it to itself.
std::string BrowserRendererName() {
  char name[256] = {};
  EM_ASM(
      {
        var gl = document.createElement("canvas").getContext("webgl2");
        var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
        var text = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "";
        var lose = gl && gl.getExtension("WEBGL_lose_context");
        if (lose) lose.loseContext();
        stringToUTF8(String(text || ""), $0, $1);
      },
      name, static_cast<int>(sizeof name));
  return name;
}
#endif

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  if (!SDL_WasInit(SDL_INIT_VIDEO) && !ChooseVideoDriver(options.offscreen, error)) return nullptr;
  // One press must arrive once: no mouse events made from touches, no touches made from the mouse.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("cannot start SDL video");

  std::unique_ptr<Window> window(new Window());
  int width = options.width, height = options.height;
#ifdef __EMSCRIPTEN__
  // The page lays the canvas out (the whole viewport in portrait); the window takes its size,
  // and SDL keeps the drawing buffer at that size times the device's pixel ratio.
  width = EM_ASM_INT({ return Math.round(Module.canvas.getBoundingClientRect().width) || $0; }, width);
  height = EM_ASM_INT({ return Math.round(Module.canvas.getBoundingClientRect().height) || $0; }, height);
#endif
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  int wantedSamples = std::max(options.samples, 1);
#ifdef __EMSCRIPTEN__
  // A canvas keeps the attributes of its first context, so the choice is made before it:
  // a browser drawing on the CPU (SwiftShader) pays for every sample as llvmpipe does.
  if (IsSoftwareRenderer(BrowserRendererName())) wantedSamples = 1;
#endif
  for (int samples : {wantedSamples, 1}) {
    SDL_GL_ResetAttributes();
    // OpenGL ES 3.0 is what a browser calls WebGL 2.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl::kEs ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gl::kEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
    window->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, flags);
    if (window->window_) window->context_ = SDL_GL_CreateContext(window->window_);
    if (window->context_) break;
    if (window->window_) SDL_DestroyWindow(window->window_);
    window->window_ = nullptr;
    if (samples == 1) {
      std::string why = std::string(gl::kEs ? "cannot open a canvas with WebGL 2 (video driver "
                                            : "cannot open a window with an OpenGL 3.3 core context (video driver ") +
                        (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none") + ")";
      auto result = fail(why);
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      return result;
    }
  }
  int samples = 0;
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
  window->samples_ = std::max(samples, 1);
  if (options.vsync) SDL_GL_SetSwapInterval(1);  // refusal is fine: the frame loop still paces itself
  window->startCounter_ = SDL_GetPerformanceCounter();
  window->counterFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
  const char* driver = SDL_GetCurrentVideoDriver();
  window->offscreen_ = driver && SDL_strcmp(driver, "offscreen") == 0;
  window->minimized_ = (SDL_GetWindowFlags(window->window_) & SDL_WINDOW_MINIMIZED) != 0;
  return window;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Vec2 Window::MouseToPixels(int x, int y) const {
  // Mouse positions are window units from the top-left; take the pixel's centre.
  float sx = static_cast<float>(DrawableWidth()) / static_cast<float>(std::max(Width(), 1));
  float sy = static_cast<float>(DrawableHeight()) / static_cast<float>(std::max(Height(), 1));
  return {(static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(Height() - y) - 0.5f) * sy};
}

Vec2 Window::FingerToPixels(float x, float y) const {
  return {x * static_cast<float>(DrawableWidth()), (1.0f - y) * static_cast<float>(DrawableHeight())};
}

void Window::PollEvents(std::vector<WindowEvent>& out) {
  auto emit = [&](WindowEvent::Kind kind, Vec2 position = {}) {
    WindowEvent e;
    e.kind = kind;
    e.position = position;
    out.push_back(std::move(e));
    return &out.back();
  };
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: emit(WindowEvent::Kind::Quit); break;

      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            if (!minimized_) emit(WindowEvent::Kind::Minimized);
            minimized_ = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_MAXIMIZED:
            if (minimized_) emit(WindowEvent::Kind::Restored);
            minimized_ = false;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            emit(WindowEvent::Kind::Resized,
                 {static_cast<float>(DrawableWidth()), static_cast<float>(DrawableHeight())});
            break;
          default: break;
        }
        break;
      case SDL_APP_DIDENTERBACKGROUND:
        if (!minimized_) emit(WindowEvent::Kind::Minimized);
        minimized_ = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        if (minimized_) emit(WindowEvent::Kind::Restored);
        minimized_ = false;
        break;

      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        WindowEvent* e = emit(event.type == SDL_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp);
        e->key = KeyOfSdl(event.key.keysym.sym);
        e->repeat = event.key.repeat != 0;
        break;
      }

      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID) break;  // a touch already reported as a finger
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        Vec2 p = MouseToPixels(event.button.x, event.button.y);
        WindowEvent* e = emit(down ? WindowEvent::Kind::MouseButtonDown : WindowEvent::Kind::MouseButtonUp, p);
        e->button = MouseButtonIndex(event.button.button);
        if (event.button.button != SDL_BUTTON_LEFT) break;
        if (down && primary_ == Primary::None) {
          primary_ = Primary::Mouse;
          emit(WindowEvent::Kind::PointerDown, p);
        } else if (!down && primary_ == Primary::Mouse) {
          primary_ = Primary::None;
          emit(WindowEvent::Kind::PointerUp, p);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID || primary_ == Primary::Finger) break;
        emit(WindowEvent::Kind::PointerMove, MouseToPixels(event.motion.x, event.motion.y));
        break;

      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse, already reported
        Vec2 p = FingerToPixels(event.tfinger.x, event.tfinger.y);
        const long long finger = static_cast<long long>(event.tfinger.fingerId);
        if (event.type == SDL_FINGERDOWN) {
          if (primary_ != Primary::None) break;  // later fingers wait until the first lifts
          primary_ = Primary::Finger;
          primaryFinger_ = finger;
          emit(WindowEvent::Kind::PointerDown, p);
        } else if (primary_ == Primary::Finger && finger == primaryFinger_) {
          if (event.type == SDL_FINGERUP) primary_ = Primary::None;
          emit(event.type == SDL_FINGERUP ? WindowEvent::Kind::PointerUp : WindowEvent::Kind::PointerMove, p);
        }
        break;
      }
      default: break;
    }
  }
}

void Window::InjectMouseButton(int button, bool down, int x, int y, bool fromTouch) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(window_);
  e.button.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
  e.button.button = static_cast<Uint8>(button == 0 ? SDL_BUTTON_LEFT : button == 1 ? SDL_BUTTON_RIGHT
                                                                   : button == 2 ? SDL_BUTTON_MIDDLE : button + 1);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void Window::InjectMouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(window_);
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void Window::InjectFinger(FingerPhase phase, long long finger, float x, float y, bool fromMouse) {
  SDL_Event e{};
  e.type = phase == FingerPhase::Down ? SDL_FINGERDOWN : phase == FingerPhase::Up ? SDL_FINGERUP : SDL_FINGERMOTION;
  e.tfinger.touchId = fromMouse ? SDL_MOUSE_TOUCHID : 1;
  e.tfinger.fingerId = static_cast<SDL_FingerID>(finger);
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = phase == FingerPhase::Up ? 0.0f : 1.0f;
  SDL_PushEvent(&e);
}

void Window::InjectKey(Key key, bool down, bool repeat) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(window_);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = SdlKeyOf(key);
  e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
  SDL_PushEvent(&e);
}

void Window::InjectChange(Change change) {
  SDL_Event e{};
  if (change == Change::Quit) {
    e.type = SDL_QUIT;
  } else {
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window_);
    e.window.event = change == Change::Minimized ? SDL_WINDOWEVENT_MINIMIZED
                     : change == Change::Hidden  ? SDL_WINDOWEVENT_HIDDEN
                     : change == Change::Shown   ? SDL_WINDOWEVENT_SHOWN
                                                 : SDL_WINDOWEVENT_RESTORED;
  }
  SDL_PushEvent(&e);
}

std::string Window::GlRendererName() const {
#ifdef __EMSCRIPTEN__
  // WebGL names itself only "WebKit WebGL"; the browser tells the real one on request.
  if (std::string name = BrowserRendererName(); !name.empty()) return name;
#endif
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "";
}

bool Window::SoftwareGl() const { return IsSoftwareRenderer(GlRendererName()); }

void Window::Swap() {
  SDL_GL_SwapWindow(window_);
  // Offscreen, the window is a pbuffer whose swap does nothing: without a finish, Mesa
  // queues frame after frame of work and memory grows by megabytes a frame.
  if (offscreen_) glFinish();
}

int Window::DrawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::DrawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

int Window::Width() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int Window::Height() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}

double Window::Seconds() const {
  return static_cast<double>(SDL_GetPerformanceCounter() - startCounter_) / counterFrequency_;
}

}  // namespace platform
