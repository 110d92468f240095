/*
 * Draws one frame of the engine's state through the GL backend and also turns frames into images
 * and PNG files. DrawFrame is the shared core: it draws the 3D scene first, then particles and UI
 * in 2D on top, into whatever target is bound. RenderFrame, RenderToImage and TakeScreenshot each
 * bind a target before calling it, and the latter two bind output_ again once their pixels are
 * read. The scene, UI list and stats members are refilled by each DrawFrame, so they describe the
 * latest drawing only.
 */
#include "platform/render/gl_renderer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/render/particle_draw.h"
#include "platform/scene/scene.h"
#include "platform/system/host.h"
#include "platform/system/log.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {
// Past this, a capture would not fit the GL limits of small machines.
constexpr int kMaxScreenshotFactor = 4;
}  // namespace

GlRenderer::GlRenderer(GlBackend& backend) : backend_(&backend), painter_(backend, {}, nullptr) {}

GlRenderer::~GlRenderer() = default;

void GlRenderer::DrawFrame(Engine& engine, int width, int height, const FrameLook& look) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  painter_.SetSource(engine.scenes().assetsDir(), &engine.log());
  backend_->BeginFrame(width, height, look.clear);
  GatherScene(engine.world(), static_cast<float>(width) / static_cast<float>(height), scene_);
  AddDebugShapes(engine.debugDraw(), scene_);
  stats_.meshes = DrawScene(*backend_, scene_, look.sky);
  // Without a camera the count is reported as 0, even if shadows were gathered.
  stats_.shadows = scene_.hasCamera ? static_cast<int>(scene_.shadows.size()) : 0;
  // Cleared here because the UI branch below may be skipped, which would leave the previous
  // frame's count.
  stats_.uiItems = 0;
  // Particles and UI are laid out in screen pixels; a larger picture scales them up whole.
  const Vec2 screen = engine.input().screenSize();
  // The 2D span is the screen size, not the viewport size. With a 1280x720 screen and a factor 2
  // capture, the viewport is 2560x1440 but the span stays 1280x720, so each unit covers two pixels
  // and the layout is unchanged.
  backend_->Begin2D(static_cast<int>(std::max(screen.x, 1.0f)), static_cast<int>(std::max(screen.y, 1.0f)));
  stats_.particles = DrawParticles(*backend_, engine.world(), scene_, {std::max(screen.x, 1.0f), std::max(screen.y, 1.0f)});
  if (look.ui) {
    engine.ui().RefillDrawList(uiItems_);
    stats_.uiItems = painter_.Draw(uiItems_);
  }
  backend_->EndFrame();
  // This is the backend's running total since it was created, not a count for this frame.
  stats_.missingGlyphs = backend_->MissingGlyphCount();
}

void GlRenderer::RenderFrame(Engine& engine) {
  Vec2 screen = engine.input().screenSize();
  backend_->BindTarget(output_);
  DrawFrame(engine, static_cast<int>(screen.x), static_cast<int>(screen.y));
  // Requests are served after the normal frame, and each one draws the scene again into its own
  // target.
  for (const auto& request : engine.system().TakeScreenshotRequests()) TakeScreenshot(engine, request.fileName, request.factor);
  backend_->BindTarget(output_);
}

// The result stays owned by offscreen_; a later call with another size destroys it. Null means the
// target could not be created, and the next call tries again.
GlBackend::Target* GlRenderer::TargetOfSize(int width, int height) {
  if (!offscreen_ || offscreen_->width != width || offscreen_->height != height) {
    // Frees the old buffers before the new ones are allocated, so both sizes are never held at
    // once.
    offscreen_.reset();
    offscreen_ = backend_->CreateTarget(width, height, 4);
  }
  return offscreen_.get();
}

// On false, nothing was drawn and `out` is untouched. On success stats_ describes this picture,
// unlike after TakeScreenshot.
bool GlRenderer::RenderToImage(Engine& engine, int width, int height, Image& out, const FrameLook& look) {
  GlBackend::Target* target = TargetOfSize(std::max(width, 1), std::max(height, 1));
  if (!target) return false;
  backend_->BindTarget(target);
  DrawFrame(engine, target->width, target->height, look);
  backend_->ReadPixels(target->width, target->height, out);
  backend_->BindTarget(output_);
  return true;
}

// Returns a path whose empty file already exists, so the caller must fill or remove it. If
// shot.png and shot-1.png are taken, the result is shot-2.png. An empty path means failure.
std::filesystem::path GlRenderer::ReserveFreePath(const std::filesystem::path& folder, const std::string& fileName,
                                                  std::string* error) {
  // Only a plain name: a request can never write outside the folder.
  std::filesystem::path name = std::filesystem::path(fileName).filename();
  if (name.empty() || name == "." || name == "..") name = "screenshot.png";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "cannot create " + folder.string() + ": " + ec.message();
    return {};
  }
  const std::string stem = name.stem().string(), extension = name.extension().string();
  for (int n = 0; n < 100000; ++n) {
    std::filesystem::path candidate = folder / (n == 0 ? name.string() : stem + "-" + std::to_string(n) + extension);
    // O_EXCL makes the existence check and the creation one step, so two writers cannot both get
    // the same name.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    // Only a taken name is worth another number; other errors, such as a full disk, end the
    // search.
    if (errno != EEXIST) {
      if (error) *error = "cannot create " + candidate.string() + ": " + std::strerror(errno);
      return {};
    }
  }
  if (error) *error = "no free name for " + name.string() + " in " + folder.string();
  return {};
}

void GlRenderer::TakeScreenshot(Engine& engine, const std::string& fileName, int factor) {
  const std::filesystem::path& dataDir = engine.system().dataDir();
  if (dataDir.empty()) {
    engine.log().Error("screenshot " + fileName + " not saved: there is no data folder");
    return;
  }
  factor = std::clamp(factor, 1, kMaxScreenshotFactor);
  Vec2 screen = engine.input().screenSize();
  const int width = static_cast<int>(screen.x) * factor, height = static_cast<int>(screen.y) * factor;
  // Its own target, not the reused one: a capture is rare and large.
  std::unique_ptr<GlBackend::Target> target = backend_->CreateTarget(width, height, 4);
  if (!target) {
    engine.log().Error("screenshot " + fileName + " not saved: cannot draw a " + std::to_string(width) + "x" +
                       std::to_string(height) + " picture");
    return;
  }
  backend_->BindTarget(target.get());
  RenderStats frameStats = stats_;  // the capture must not change what the frame reported
  DrawFrame(engine, width, height);
  stats_ = frameStats;
  Image picture;
  backend_->ReadPixels(width, height, picture);
  // Must come before the reset below, so that the target is no longer bound when it is destroyed.
  backend_->BindTarget(output_);
  target.reset();
  // The window's own picture has no use for alpha; keep the file opaque like the screen.
  for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;

  std::string error;
  std::filesystem::path path = ReserveFreePath(dataDir / "screenshots", fileName, &error);
  if (path.empty() || !SavePng(path, picture, &error)) {
    std::error_code ec;
    // Removes the file reserved above, so a failed save leaves no empty or partial picture behind.
    if (!path.empty()) std::filesystem::remove(path, ec);
    engine.log().Error("screenshot " + fileName + " not saved: " + error);
    return;
  }
  saved_.push_back(path);
  engine.log().Info("screenshot saved: " + path.string());
  host::OfferFile(path);
}

}  // namespace platform
