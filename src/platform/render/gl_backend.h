// Immediate-mode drawing over OpenGL 3.3 core: a sky, lit primitive meshes, blob shadows,
// and 2D shapes, pictures and text on top. Needs a current GL context (see window.h).
//
// A frame:
//   BeginFrame(w, h); SetCamera(..); SetLight(..); DrawSky(.., HorizonHeight()); DrawMesh(..).. DrawShadow(..)..
//   Begin2D(w, h); DrawRect(..).. DrawText(..)..; EndFrame(); then Window::Swap().
// 3D is in world space (left-handed, Y up). 2D is in pixels with the origin at the
// bottom-left of the target, y up, drawn over everything in call order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/math/math.h"
#include "platform/render/font.h"
#include "platform/render/image.h"
#include "platform/render/meshes.h"

namespace platform {

using TextureId = uint32_t;  // 0 = none

struct BackendOptions {
  std::filesystem::path regularFont = FontMeasurer::kRegular;
  std::filesystem::path boldFont = FontMeasurer::kBold;
};

class GlBackend {
 public:
  // An offscreen colour + depth buffer made by CreateTarget. Destroy it before the backend,
  // with the backend's context current.
  struct Target {
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    int width = 0, height = 0, samples = 1;

   private:
    friend class GlBackend;
    Target() = default;
    GlBackend* owner = nullptr;
    uint32_t framebuffer = 0, texture = 0, depth = 0;              // single-sampled; read and drawn from
    uint32_t msFramebuffer = 0, msColor = 0, msDepth = 0;          // multisampled; drawn into
  };

  // Compiles the shaders, uploads the meshes and bakes the fonts; nullptr and a message if
  // there is no usable GL 3.3 context or a font cannot be loaded.
  static std::unique_ptr<GlBackend> Create(std::string* error, const BackendOptions& options = {});
  ~GlBackend();
  GlBackend(const GlBackend&) = delete;
  GlBackend& operator=(const GlBackend&) = delete;

  // --- Frame ---
  // Viewport to width x height pixels of the bound target, clears colour and depth.
  void BeginFrame(int width, int height, Color clear = {0, 0, 0, 1});
  // Draws what is still batched; call before reading pixels or swapping.
  void EndFrame();

  // --- 3D ---
  // Full-screen vertical gradient from `top` at the top row to `bottom` at `horizon` (a
  // fraction of the height from the bottom; 0 = the bottom row) and below; writes no depth.
  // Pass HorizonHeight() after SetCamera and fog the ground to `bottom` for a seamless horizon.
  void DrawSky(Color top, Color bottom, float horizon = 0);
  // View (world to view) and projection matrices; camera position in world units.
  void SetCamera(const Mat4& view, const Mat4& projection, Vec3 cameraPosition);
  // Where the far horizon of the current camera crosses the screen, 0..1 of the height from the bottom.
  float HorizonHeight() const;
  // Direction from the scene towards the light (any length), its colour, and the hemisphere
  // ambient colours seen by surfaces facing up and down. A face turned to the light shows
  // about colour x (light + ambient); sums above 1 roll off softly instead of clipping.
  void SetLight(Vec3 directionTowardsLight, Color light, Color ambientSky, Color ambientGround);
  // Blends surfaces towards `color` from `start` to `end` world units from the camera; end <= start turns it off.
  void SetFog(Color color, float start, float end);
  // A unit primitive (see MeshKind) through `model`, lit softly: wrapped diffuse, hemisphere
  // ambient, a faint specular and rim. Alpha below 1 blends (draw such meshes last).
  void DrawMesh(MeshKind kind, const Mat4& model, Color color);
  // A capsule of `radius` and total `height` (world units, along the model's Y) with round
  // caps whatever its length; `model` carries position and rotation.
  void DrawCapsule(const Mat4& model, float radius, float height, Color color);
  // A soft dark disc on the horizontal plane through `groundPoint`, `radius` world units,
  // `strength` 0..1 its darkness at the centre. Depth-tested, writes no depth: draw it after
  // the ground it lies on.
  void DrawShadow(Vec3 groundPoint, float radius, float strength);

  // --- 2D (pixels, bottom-left origin) ---
  // Switches to 2D: coordinates span width x height units over the whole viewport (the
  // viewport's own size for pixels; half of it draws a layout at twice the resolution).
  // Later 2D calls draw in call order.
  void Begin2D(int width, int height);
  // Antialiased rectangle with corners rounded by `cornerRadius` pixels.
  void DrawRect(Vec2 min, Vec2 max, Color color, float cornerRadius = 0);
  // The same shape with its edge blurred over `softness` pixels (drop shadows, glows).
  void DrawSoftRect(Vec2 min, Vec2 max, Color color, float cornerRadius, float softness);
  // A rectangle outline `thickness` pixels wide, inside the rectangle's edge.
  void DrawRectOutline(Vec2 min, Vec2 max, Color color, float thickness, float cornerRadius = 0);
  // Texture `texture` (multiplied by `tint`) over the rectangle; uv (0,0) is the picture's
  // top-left, (1,1) its bottom-right. An unknown id (or 0) draws a plain `tint` rectangle.
  void DrawImage(Vec2 min, Vec2 max, TextureId texture, Color tint, Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1},
                 float cornerRadius = 0);
  // Antialiased disc, centre and radius in pixels.
  void DrawCircle(Vec2 centre, float radius, Color color);
  // UTF-8 text at `pixelSize` pixels per em, placed around `anchor` by the two alignments;
  // '\n' breaks lines. Characters without a glyph draw nothing and are counted.
  void DrawText(std::string_view utf8, Vec2 anchor, float pixelSize, Color color,
                TextAlign horizontal = TextAlign::Left, VerticalAlign vertical = VerticalAlign::Bottom,
                bool bold = false);
  // The same with an outline `outlineWidth` pixels wide around each glyph (up to about a
  // seventh of the size), drawn beneath the fill.
  void DrawTextOutlined(std::string_view utf8, Vec2 anchor, float pixelSize, Color color, Color outlineColor,
                        float outlineWidth, TextAlign horizontal = TextAlign::Left,
                        VerticalAlign vertical = VerticalAlign::Bottom, bool bold = false);
  // Width of the widest line and height of all lines, pixels.
  Vec2 MeasureText(std::string_view utf8, float pixelSize, bool bold = false) const;
  // `utf8` with line breaks so each line fits `maxWidth` pixels where words allow.
  std::string WrapText(std::string_view utf8, float pixelSize, float maxWidth, bool bold = false) const;
  const Font& GetFont(bool bold) const;
  // Characters drawn so far that had no glyph (they drew nothing).
  int MissingGlyphCount() const { return missingGlyphs_; }

  // --- Textures ---
  // Loads a PNG once per path (later calls return the same id); 0 and a message on failure.
  TextureId LoadTexture(const std::filesystem::path& png, std::string* error);
  // Uploads `image` (rows top first) as a new texture.
  TextureId CreateTexture(const Image& image);
  void DeleteTexture(TextureId texture);
  // Size in texels, (0, 0) for an unknown id.
  Vec2 TextureSize(TextureId texture) const;

  // --- Pixels and targets ---
  // The bound target's pixels (after drawing what is batched), rows top first; for the
  // window, call it before Window::Swap.
  void ReadPixels(int width, int height, Image& out);
  // Offscreen target of w x h pixels; `samples` > 1 multisamples (resolved when read or
  // drawn). nullptr if the driver refuses the buffers.
  std::unique_ptr<Target> CreateTarget(int width, int height, int samples = 4);
  // Directs drawing to `target` (viewport: all of it), nullptr for the window (viewport: as
  // the last frame begun on the window).
  void BindTarget(Target* target);
  // The target's picture as a texture for DrawImage (valid while the target lives). It holds
  // colours multiplied by alpha where nothing opaque was drawn behind them.
  TextureId TargetTexture(Target& target);

 private:
  struct Impl;
  explicit GlBackend(std::unique_ptr<Impl> impl);
  void Flush2D();
  void PushQuad2D(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, float radius, float softness,
                  float mode, uint32_t texture, float outline = 0);
  void DrawMeshShaped(MeshKind kind, const Mat4& model, Color color, float radiusScale, float halfLength);

  std::unique_ptr<Impl> impl_;
  int missingGlyphs_ = 0;
};

}  // namespace platform
