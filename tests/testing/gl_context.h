// One hidden window, its GL backend and a renderer, shared by every picture test of a
// program (SDL's offscreen driver: GL through EGL on Mesa, no display needed).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/gl_backend.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/window.h"

namespace testing_support {

struct GlContext {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::GlBackend> backend;
  std::unique_ptr<platform::GlRenderer> renderer;
  std::string error;  // why there is no context, when there is none
};

// Made on first use, gone (GL objects before the window) when the test program ends.
GlContext& SharedGl();

}  // namespace testing_support

// Skips the calling test when this machine gives no GL context.
#define REQUIRE_GL(context)                                      \
  auto& context = ::testing_support::SharedGl();                 \
  if (!context.backend) GTEST_SKIP() << "no OpenGL context: " << context.error
