// One hidden window and backend shared by the render tests (SDL's offscreen driver: GL
// through EGL on Mesa, no display needed).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/gl_backend.h"
#include "platform/render/window.h"

namespace platform::testing {

struct GlContext {
  std::unique_ptr<Window> window;
  std::unique_ptr<GlBackend> backend;
  std::string error;  // why there is no context, when there is none
};

// Created on first use, destroyed when the test program ends.
GlContext& SharedGl();

// Skips the calling test when this machine gives no GL context.
#define REQUIRE_GL(context)                                                       \
  auto& context = ::platform::testing::SharedGl();                                \
  if (!context.backend) GTEST_SKIP() << "no OpenGL context: " << context.error

// Channels 0..255 of the pixel against a colour with channels 0..1.
inline bool Near(const uint8_t* pixel, Color c, int tolerance = 12) {
  auto close = [&](uint8_t v, float want) { return std::abs(static_cast<int>(v) - static_cast<int>(want * 255 + 0.5f)) <= tolerance; };
  return close(pixel[0], c.r) && close(pixel[1], c.g) && close(pixel[2], c.b);
}

inline std::string Describe(const uint8_t* pixel) {
  return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ", " +
         std::to_string(pixel[3]) + ")";
}

}  // namespace platform::testing
