#include "gl_context.h"

#include <cstdlib>

namespace platform::testing {

namespace {

class GlEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    // The backend's GL objects go while the window's context is still current.
    SharedGl().backend.reset();
    SharedGl().window.reset();
  }
};

}  // namespace

GlContext& SharedGl() {
  static GlContext context;
  static bool tried = false;
  if (!tried) {
    tried = true;
    ::testing::AddGlobalTestEnvironment(new GlEnvironment);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions options;
    options.hidden = true;
    options.vsync = false;
    context.window = Window::Create(options, &context.error);
    if (context.window) context.backend = GlBackend::Create(&context.error);
  }
  return context;
}

}  // namespace platform::testing
