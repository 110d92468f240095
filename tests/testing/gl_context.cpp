/*
 * Creates the shared GL context lazily and has the test framework tear it down after the last
 * test, in the reverse of creation order.
 */
#include "testing/gl_context.h"

#include <cstdlib>

namespace testing_support {

namespace {

class GlEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    // GL objects go while the window's context is still current.
    SharedGl().renderer.reset();
    SharedGl().backend.reset();
    SharedGl().window.reset();
  }
};

}  // namespace

GlContext& SharedGl() {
  static GlContext context;
  static bool tried = false;
  if (!tried) {
    // Set before the attempt, so a failed creation is not retried and later callers see the same
    // error and null members.
    tried = true;
    ::testing::AddGlobalTestEnvironment(new GlEnvironment);
    platform::WindowOptions options;
    options.offscreen = true;
    options.hidden = true;
    options.vsync = false;
    context.window = platform::Window::Create(options, &context.error);
    if (context.window) context.backend = platform::GlBackend::Create(&context.error);
    if (context.backend) context.renderer = std::make_unique<platform::GlRenderer>(*context.backend);
  }
  return context;
}

}  // namespace testing_support
