/*
 * Walks the UI's draw list in order and turns each visible item into a backend draw call. Pictures
 * go through a cache from path to texture, kept until the assets folder changes. Text wider than
 * its rect is wrapped before it is anchored by its alignments.
 */
#include "platform/render/ui_draw.h"

#include "platform/system/log.h"
#include "platform/ui/ui.h"

namespace platform {

// y grows upwards, so top alignment takes max.y: a rect from (0, 0) to (100, 40) with hAlign 1 and
// vAlign 0 gives (50, 40).
Vec2 TextAnchorIn(const UiDrawItem& item) {
  float x = item.hAlign == 0 ? item.min.x : item.hAlign == 1 ? (item.min.x + item.max.x) * 0.5f : item.max.x;
  float y = item.vAlign == 0 ? item.max.y : item.vAlign == 1 ? (item.min.y + item.max.y) * 0.5f : item.min.y;
  return {x, y};
}

UiPainter::UiPainter(GlBackend& backend, std::filesystem::path assetsDir, Log* log)
    : backend_(&backend), assetsDir_(std::move(assetsDir)), log_(log) {}

void UiPainter::SetSource(const std::filesystem::path& assetsDir, Log* log) {
  log_ = log;
  if (assetsDir == assetsDir_) return;
  assetsDir_ = assetsDir;
  textures_.clear();
}

TextureId UiPainter::Texture(const std::string& path) {
  if (auto it = textures_.find(path); it != textures_.end()) return it->second;
  std::string error;
  TextureId id = backend_->LoadTexture(assetsDir_ / path, &error);
  if (!id && log_) log_->Error("UI picture '" + path + "' not shown: " + error);
  // A failed load is stored as 0 too, so later frames neither retry it nor log it again.
  textures_.emplace(path, id);
  return id;
}

int UiPainter::Draw(const std::vector<UiDrawItem>& items) {
  int drawn = 0;
  for (const UiDrawItem& item : items) {
    if (item.color.a <= 0) continue;
    switch (item.kind) {
      case UiDrawItem::Rect:
        backend_->DrawRect(item.min, item.max, item.color, item.cornerRadius);
        break;
      case UiDrawItem::Image:
        backend_->DrawImage(item.min, item.max, item.texture.empty() ? 0 : Texture(item.texture), item.color,
                            item.uvMin, item.uvMax, item.cornerRadius);
        break;
      case UiDrawItem::Text: {
        // This continues the item loop, so the skipped text is not counted.
        if (item.text.empty() || item.fontSize <= 0) continue;
        const float width = item.max.x - item.min.x;
        std::string_view text = item.text;
        // Declared outside the block below because text may become a view into it, which DrawText
        // still reads.
        std::string wrapped;
        if (width > 0 && backend_->MeasureText(text, item.fontSize, item.bold).x > width) {
          wrapped = backend_->WrapText(text, item.fontSize, width, item.bold);
          text = wrapped;
        }
        auto h = item.hAlign == 0 ? TextAlign::Left : item.hAlign == 1 ? TextAlign::Center : TextAlign::Right;
        auto v = item.vAlign == 0 ? VerticalAlign::Top : item.vAlign == 1 ? VerticalAlign::Middle : VerticalAlign::Bottom;
        backend_->DrawText(text, TextAnchorIn(item), item.fontSize, item.color, h, v, item.bold);
        break;
      }
    }
    ++drawn;
  }
  return drawn;
}

}  // namespace platform
