// Text: a signed-distance atlas baked from a TrueType font with stb_truetype, UTF-8 input,
// line layout and measuring. The backend uploads the atlas and draws the quads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math/math.h"

namespace platform {

enum class TextAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Reads the code point starting at byte `pos` and moves `pos` past it. A malformed or cut
// sequence reads as U+FFFD and moves one byte, so bad text never stops the layout.
char32_t DecodeUtf8(std::string_view text, size_t& pos);

// The glyphs baked by default: ASCII 32-126, the Latin-1 and general punctuation a game's
// texts use (« » — – … „ “ ” ‘ ’ № ° ×, arrows, stars) and Cyrillic U+0400-U+045F.
std::vector<char32_t> DefaultCharacterSet();

// One glyph to draw: a screen rectangle (pixels, bottom-left origin) and its atlas area
// (uv, v = 0 at the atlas's top row, which is the glyph's top).
struct GlyphQuad {
  Vec2 min, max;
  Vec2 uvMin, uvMax;  // uvMin goes with the quad's top-left corner, uvMax with its bottom-right
};

class Font {
 public:
  // Size the glyphs are baked at, pixels per em; drawn larger or smaller from the distance field.
  static constexpr float kBakeSize = 56;
  // Distance covered by the field on each side of an outline, pixels at bake size.
  static constexpr int kSpread = 8;

  // Reads and bakes `ttf`; nullptr and a message naming the file if it is missing, is not a
  // font, or the glyphs do not fit the largest atlas.
  static std::unique_ptr<Font> Load(const std::filesystem::path& ttf, std::string* error,
                                    const std::vector<char32_t>& characters = DefaultCharacterSet());
  ~Font();

  bool HasGlyph(char32_t codepoint) const { return glyphs_.count(codepoint) != 0; }
  int GlyphCount() const { return static_cast<int>(glyphs_.size()); }

  // Quads for `utf8` laid out at `pixelSize` (pixels per em) around `anchor` (pixels,
  // bottom-left origin); '\n' starts a new line. Returns how many characters had no glyph
  // (they take no space and draw nothing).
  int Layout(std::string_view utf8, Vec2 anchor, float pixelSize, TextAlign horizontal,
             VerticalAlign vertical, std::vector<GlyphQuad>& out) const;
  // Width of the widest line and height of the block of lines, pixels.
  Vec2 Measure(std::string_view utf8, float pixelSize) const;
  // Breaks lines at spaces (and existing '\n') so none is wider than `maxWidth` pixels where
  // possible; a single word wider than that keeps its own line.
  std::string Wrap(std::string_view utf8, float pixelSize, float maxWidth) const;
  // Distance between baselines, and ascent above the baseline, pixels at `pixelSize`.
  float LineHeight(float pixelSize) const;
  float Ascent(float pixelSize) const;

  // The distance-field atlas: one byte per texel, rows top first; 128 is on the outline,
  // larger is inside.
  int AtlasWidth() const { return atlasWidth_; }
  int AtlasHeight() const { return atlasHeight_; }
  const std::vector<uint8_t>& Atlas() const { return atlas_; }

 private:
  struct Glyph {
    int index = 0;               // glyph index in the font, for kerning
    float advance = 0;           // em units
    int x = 0, y = 0, w = 0, h = 0;  // atlas rectangle, texels
    float offsetX = 0, offsetY = 0;  // bitmap's top-left from the pen, bake pixels, y down
  };
  struct Impl;
  Font();
  float LineWidth(std::string_view line, float scale) const;

  std::unique_ptr<Impl> impl_;
  std::unordered_map<char32_t, Glyph> glyphs_;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // em units
  float unitsPerEm_ = 1;
  int atlasWidth_ = 0, atlasHeight_ = 0;
  std::vector<uint8_t> atlas_;
};

// The renderer's two faces without a GL context, for measuring text (tests, tools): regular
// and bold DejaVu Sans, as the window draws with them. Measures are in the units of `size`.
class FontMeasurer {
 public:
  static constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  // nullptr and a message naming the file when a face cannot be read.
  static std::unique_ptr<FontMeasurer> Load(std::string* error);
  // As UiSystem::TextMeasurer: broken into lines no wider than maxWidth when it is above 0
  // and the text is wider, as the UI painter draws a label.
  Vec2 Measure(std::string_view utf8, float size, bool bold, float maxWidth = 0) const;

 private:
  std::unique_ptr<Font> faces_[2];
};

}  // namespace platform
