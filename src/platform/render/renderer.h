// What the frame loop asks of a renderer. Headless runs draw with the null one.
#pragma once

#include <filesystem>
#include <vector>

namespace platform {

class Engine;

// What the last frame drew, for tools and benchmarks.
struct RenderStats {
  int meshes = 0;       // primitive meshes drawn
  int shadows = 0;      // blob shadows drawn
  int uiItems = 0;      // shapes, pictures and texts of the UI
  int particles = 0;    // live particles drawn
  int missingGlyphs = 0;  // characters the fonts had no glyph for, so far
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Draws the world and the UI, and takes the screenshots asked for this frame.
  virtual void RenderFrame(Engine& engine) = 0;
  virtual RenderStats lastFrameStats() const { return {}; }
  // Every screenshot file written so far, in order.
  virtual const std::vector<std::filesystem::path>& savedScreenshots() const {
    static const std::vector<std::filesystem::path> kNone;
    return kNone;
  }
};

// Draws nothing (headless runs and tests); screenshot requests wait for a real renderer.
class NullRenderer final : public Renderer {
 public:
  void RenderFrame(Engine&) override {}
};

}  // namespace platform
