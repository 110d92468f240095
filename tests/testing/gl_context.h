// One hidden window, its GL backend and a renderer, shared by every picture test of a
// program (SDL's offscreen driver: GL through EGL on Mesa, no display needed), and the
// coarse pixel checks the picture tests make.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/math/math.h"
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

// Channels 0..255 of the pixel against a colour with channels 0..1.
inline bool Near(const uint8_t* pixel, platform::Color c, int tolerance = 12) {
  auto close = [&](uint8_t v, float want) {
    return std::abs(static_cast<int>(v) - static_cast<int>(want * 255 + 0.5f)) <= tolerance;
  };
  return close(pixel[0], c.r) && close(pixel[1], c.g) && close(pixel[2], c.b);
}

inline std::string Describe(const uint8_t* pixel) {
  return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ", " +
         std::to_string(pixel[3]) + ")";
}

}  // namespace testing_support
