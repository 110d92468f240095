// The UI part of a frame: the UI system's draw list painted over the scene, in order.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/render/gl_backend.h"

namespace platform {

class Log;
struct UiDrawItem;

// Where a text item's block is anchored inside its rect, by its alignments.
Vec2 TextAnchorIn(const UiDrawItem& item);

class UiPainter {
 public:
  // Pictures are PNG paths under `assetsDir`; a picture that cannot be read is named once
  // in `log` and drawn as a plain tinted rectangle.
  UiPainter(GlBackend& backend, std::filesystem::path assetsDir, Log* log);

  // Follows another engine: its assets folder and log (forgets pictures of another folder).
  void SetSource(const std::filesystem::path& assetsDir, Log* log);

  // Draws in 2D units of the current Begin2D area; returns the number of items drawn.
  int Draw(const std::vector<UiDrawItem>& items);
  // The texture for a picture path, loaded on first use (0 when it cannot be read).
  TextureId Texture(const std::string& path);

 private:
  GlBackend* backend_;
  std::filesystem::path assetsDir_;
  Log* log_;
  std::map<std::string, TextureId, std::less<>> textures_;
};

}  // namespace platform
