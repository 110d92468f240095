// One hidden offscreen window, its backend and a renderer, shared by the screens' picture
// tests (SDL's offscreen driver: GL through EGL on Mesa, no display needed).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/gl_backend.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/window.h"

namespace game::testing {

struct ScreenGl {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::GlBackend> backend;
  std::unique_ptr<platform::GlRenderer> renderer;
  std::string error;  // why there is none
};

// Made on first use, gone when the test program ends.
ScreenGl& SharedScreenGl();

}  // namespace game::testing
