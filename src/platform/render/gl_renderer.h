// The window renderer: each frame it draws the scene (camera, light, sky, meshes, blob
// shadows) and the UI's draw list over it through the GL backend, then takes the
// screenshots the game asked for.
//
// Sizes: the engine's screen size (Input::screenSize) is the frame in pixels, and the UI
// is laid out in it. A picture of another size (a screenshot at twice the size) draws the
// same frame scaled, so it looks the same, only sharper.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_draw.h"
#include "platform/render/ui_draw.h"

namespace platform {

struct UiDrawItem;

struct FrameLook {
  bool sky = true;   // false: the clear colour stays behind the scene
  bool ui = true;
  Color clear{0.93f, 0.95f, 0.98f, 1};  // behind everything (alpha 0 for a see-through picture)
};

class GlRenderer : public Renderer {
 public:
  // `backend` (and its GL context) must outlive the renderer. UI pictures are read from the
  // assets folder of the engine being drawn.
  explicit GlRenderer(GlBackend& backend);
  ~GlRenderer() override;

  // The frame into the window (or the output target) at the screen size, then screenshots.
  void RenderFrame(Engine& engine) override;
  RenderStats lastFrameStats() const override { return stats_; }
  const std::vector<std::filesystem::path>& savedScreenshots() const override { return saved_; }

  // Draws the current frame into the bound target at width x height pixels.
  void DrawFrame(Engine& engine, int width, int height, const FrameLook& look = {});
  // The current frame as a picture of width x height pixels (drawn offscreen); false when
  // no target of that size can be made.
  bool RenderToImage(Engine& engine, int width, int height, Image& out, const FrameLook& look = {});

  // Where RenderFrame draws: a target, or nullptr for the window (the default).
  void SetOutputTarget(GlBackend::Target* target) { output_ = target; }
  GlBackend& backend() { return *backend_; }

  // A free path for `fileName` in `folder`: the name itself, else name-1.png, name-2.png...
  // The file is created empty at once, so nothing else takes the name before it is written.
  static std::filesystem::path ReserveFreePath(const std::filesystem::path& folder, const std::string& fileName,
                                               std::string* error);

 private:
  void TakeScreenshot(Engine& engine, const std::string& fileName, int factor);
  GlBackend::Target* TargetOfSize(int width, int height);

  GlBackend* backend_;
  UiPainter painter_;
  SceneFrame scene_;
  std::vector<UiDrawItem> uiItems_;
  std::unique_ptr<GlBackend::Target> offscreen_;
  GlBackend::Target* output_ = nullptr;
  RenderStats stats_;
  std::vector<std::filesystem::path> saved_;
};

}  // namespace platform
