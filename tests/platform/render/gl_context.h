// Pixel checks for the render tests, over the shared GL context of the test program.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "testing/gl_context.h"

namespace platform::testing {

using testing_support::GlContext;
using testing_support::SharedGl;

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
