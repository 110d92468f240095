#include "app/window_runner.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/pictures.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/engine/engine.h"
#include "platform/system/host.h"

namespace app {

using platform::InputEvent;
using platform::WindowEvent;

namespace {
// While minimised nothing is drawn; check for the window's return this often, seconds.
constexpr double kMinimisedPoll = 0.05;
}  // namespace

std::optional<InputEvent> ToInputEvent(const WindowEvent& event) {
  InputEvent e;
  e.position = event.position;
  switch (event.kind) {
    case WindowEvent::Kind::PointerDown: e.kind = InputEvent::Kind::PointerDown; break;
    case WindowEvent::Kind::PointerUp: e.kind = InputEvent::Kind::PointerUp; break;
    case WindowEvent::Kind::PointerMove: e.kind = InputEvent::Kind::PointerMove; break;
    case WindowEvent::Kind::MouseButtonDown:
    case WindowEvent::Kind::MouseButtonUp:
      e.kind = event.kind == WindowEvent::Kind::MouseButtonDown ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
      e.button = event.button;
      break;
    case WindowEvent::Kind::KeyDown:
    case WindowEvent::Kind::KeyUp:
      // A held key's auto-repeat is not a new press; a key the engine does not name is nothing.
      if (event.repeat || event.key == platform::Key::Unknown) return std::nullopt;
      e.kind = event.kind == WindowEvent::Kind::KeyDown ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
      e.key = event.key;
      break;
    default: return std::nullopt;
  }
  return e;
}

std::unique_ptr<GameWindow> GameWindow::Open(const platform::WindowOptions& options, std::string* error) {
  std::unique_ptr<GameWindow> w(new GameWindow());
  std::string why;
  w->window_ = platform::Window::Create(options, &why);
  if (w->window_ && w->window_->Samples() > 1 && w->window_->SoftwareGl()) {
    // On a CPU renderer multisampling costs about as much as the rest of the frame (21 ms
    // against 12 at 540x960); the UI's shapes and text are smooth without it, and
    // screenshots keep their own.
    platform::WindowOptions single = options;
    single.samples = 1;
    w->window_.reset();
    w->window_ = platform::Window::Create(single, &why);
  }
  if (!w->window_) {
    if (error) *error = why;
    return nullptr;
  }
  w->backend_ = platform::GlBackend::Create(&why);
  if (!w->backend_) {
    if (error) *error = why;
    return nullptr;
  }
  w->renderer_ = std::make_unique<platform::GlRenderer>(*w->backend_);
  return w;
}

GameWindow::~GameWindow() {
  // GL objects go while the window's context still exists.
  renderer_.reset();
  backend_.reset();
  window_.reset();
}

platform::Vec2 GameWindow::DrawableSize() const {
  return {static_cast<float>(std::max(window_->DrawableWidth(), 1)),
          static_cast<float>(std::max(window_->DrawableHeight(), 1))};
}

bool GameWindow::Step(platform::Engine& engine, bool stepped) {
  if (closed_) return false;
  events_.clear();
  window_->PollEvents(events_);
  for (const WindowEvent& e : events_) {
    if (e.kind == WindowEvent::Kind::Quit) closed_ = true;
    if (auto input = ToInputEvent(e)) engine.QueueInput(*input);
  }
  if (closed_) return false;
  engine.SetScreenSize(DrawableSize());

  const double now = window_->Seconds();
  if (window_->Minimized()) {
    // The game's clock stands still, but posted work and the rest of the frame still run.
    engine.SetRenderer(nullptr);
    engine.RunFrame(0);
    lastSeconds_ = -1;  // back from minimised, the next frame is an ordinary one, not the time away
    // A browser calls again when the page shows; sleeping there would only stall the page.
    if (!platform::host::InBrowser()) std::this_thread::sleep_for(std::chrono::duration<double>(kMinimisedPoll));
    return !engine.quitRequested();
  }
  double delta = lastSeconds_ < 0 ? kFirstFrameDelta : std::clamp(now - lastSeconds_, 0.0, kMaxFrameDelta);
  if (stepped) delta = engine.options().frameDelta;
  lastSeconds_ = now;
  engine.SetRenderer(renderer_.get());
  engine.RunFrame(delta);
  engine.SetRenderer(nullptr);
  window_->Swap();
  ++framesShown_;
  // A browser paces its frames itself; a hand-stepped frame runs as fast as it can.
  const double spent = window_->Seconds() - now;
  if (spent < kMinFrameSeconds && !stepped && !platform::host::InBrowser())
    std::this_thread::sleep_for(std::chrono::duration<double>(kMinFrameSeconds - spent));
  return !engine.quitRequested();
}

int GameWindow::Run(platform::Engine& engine, const WindowRunLimits& limits,
                    const std::function<void(long long frame)>& beforeFrame, std::function<int()> finish) {
  // Copies, not references: in a browser the passes run after this call has returned.
  auto pass = [this, e = &engine, limits, beforeFrame, frame = 0LL](bool stepped) mutable {
    if (limits.frames && frame >= *limits.frames) return false;
    if (limits.seconds && e->time().realTime() + 1e-9 >= *limits.seconds) return false;
    if (beforeFrame) beforeFrame(frame);
    ++frame;
    return Step(*e, stepped);
  };
  return platform::host::RunFrameLoop(std::move(pass), std::move(finish));
}

}  // namespace app

// The window library's entry point (see window_host.h): here, with GameWindow, so that a
// program linking the window code statically always has it.
extern "C" const app::WindowLibrary* somersault_window_library() {
  static const app::WindowLibrary library{
      [](const platform::WindowOptions& options, std::string* error) -> std::unique_ptr<app::WindowSession> {
        return app::GameWindow::Open(options, error);
      },
      &app::RenderPictures, &platform::OpenSdlAudioDevice};
  return &library;
}
