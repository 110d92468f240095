/*
 * Opens one hidden window with its GL backend and renderer on first use, shares them between
 * tests, and tears them down after the last test.
 */
#include "screen_gl.h"

#include <cstdlib>

namespace game::testing {

namespace {

class ScreenGlEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    // GL objects go while the context still exists.
    SharedScreenGl().renderer.reset();
    SharedScreenGl().backend.reset();
    SharedScreenGl().window.reset();
  }
};

}  // namespace

ScreenGl& SharedScreenGl() {
  static ScreenGl gl;
  static bool tried = false;
  if (!tried) {
    // Set before the attempt, so a failed start is not repeated: later callers get the same error
    // and a null renderer.
    tried = true;
    ::testing::AddGlobalTestEnvironment(new ScreenGlEnvironment);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::WindowOptions options;
    options.hidden = true;
    options.vsync = false;
    gl.window = platform::Window::Create(options, &gl.error);
    if (gl.window) gl.backend = platform::GlBackend::Create(&gl.error);
    if (gl.backend) gl.renderer = std::make_unique<platform::GlRenderer>(*gl.backend);
  }
  return gl;
}

}  // namespace game::testing
