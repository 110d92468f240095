/*
 * Loads a TrueType font, bakes a distance field for each requested glyph into one atlas, and
 * measures, wraps and lays out UTF-8 text with it. Metrics stay in font units and are scaled by
 * pixelSize / unitsPerEm_ on use, while glyph boxes are in bake pixels and scale by pixelSize /
 * kBakeSize. Measure, Wrap and Layout share LineWidth and NextLine, so a measured block matches
 * the drawn one. FontMeasurer picks between a regular and a bold face and wraps when a width limit
 * is given.
 */
#include "platform/render/font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace platform {

// info keeps a raw pointer into fileBytes, so the bytes must stay unchanged and alive for as long
// as the font is used.
struct Font::Impl {
  std::vector<unsigned char> fileBytes;  // stb_truetype reads from these for kerning
  stbtt_fontinfo info{};
};

// Needs pos < text.size(). Moves pos by at least one byte, so callers' loops end on any input; a
// malformed sequence skips one byte and decoding resumes at the next.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  // Length comes from the lead byte's high bits; 0 marks a stray continuation byte or a lead of
  // 0xF8 and up.
  int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 1) {
    ++pos;
    return lead;
  }
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return kReplacementCharacter;
  }
  // The mask drops the length bits: for E2 82 AC it is 0x0F, leaving 2, and the two continuation
  // bytes add six bits each to give 0x20AC.
  char32_t codepoint = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacementCharacter;
    }
    codepoint = (codepoint << 6) | (next & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not characters.
  static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 80, for example, decodes to 0, below the two-byte minimum of 0x80, and is rejected; the 80
  // then yields a second replacement mark.
  if (codepoint < kSmallest[length] || (codepoint >= 0xD800 && codepoint <= 0xDFFF) || codepoint > 0x10FFFF) {
    ++pos;
    return kReplacementCharacter;
  }
  pos += length;
  return codepoint;
}

std::vector<char32_t> DefaultCharacterSet() {
  std::vector<char32_t> set;
  for (char32_t c = 32; c <= 126; ++c) set.push_back(c);
  for (char32_t c = 0x400; c <= 0x45F; ++c) set.push_back(c);
  // No-break space, © « ° · » ×, dashes, quotes, bullet, ellipsis, №, arrows, the reload arrow, stars,
  // the replacement mark.
  for (char32_t c : {0xA0, 0xA9, 0xAB, 0xB0, 0xB7, 0xBB, 0xD7, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C,
                     0x201D, 0x201E, 0x2022, 0x2026, 0x2116, 0x2190, 0x2191, 0x2192, 0x2193, 0x21BB, 0x2605,
                     0x2606, 0xFFFD}) {
    set.push_back(c);
  }
  return set;
}

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

// Returns null on failure and writes the reason to error unless that is null. Characters the font
// lacks are not a failure; they are left out of glyphs_.
std::unique_ptr<Font> Font::Load(const std::filesystem::path& ttf, std::string* error,
                                 const std::vector<char32_t>& characters) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "cannot load font " + ttf.string() + ": " + why;
    return nullptr;
  };
  std::unique_ptr<Font> font(new Font());
  {
    std::ifstream file(ttf, std::ios::binary);
    if (!file) return fail("cannot open the file");
    font->impl_->fileBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  auto& bytes = font->impl_->fileBytes;
  stbtt_fontinfo& info = font->impl_->info;
  int offset = bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info, bytes.data(), offset)) return fail("not a TrueType font");

  // The scale for a one-pixel em is 1 / unitsPerEm, so its inverse recovers the font's units per
  // em.
  font->unitsPerEm_ = 1.0f / stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  font->ascent_ = static_cast<float>(ascent);
  font->descent_ = static_cast<float>(descent);
  font->lineGap_ = static_cast<float>(lineGap);

  // Bake every distance field first, then pack them all at once.
  struct Baked {
    char32_t codepoint;
    Glyph glyph;
    unsigned char* field;
  };
  std::vector<Baked> baked;
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, kBakeSize);
  const unsigned char onEdge = 128;
  // Field values drop from 128 on the outline to 0 at kSpread bake pixels outside it.
  const float perPixel = static_cast<float>(onEdge) / kSpread;
  for (char32_t c : characters) {
    int index = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
    // Index 0 is the font's missing-glyph entry. The count check skips repeated characters, which
    // would otherwise be baked and packed twice.
    if (index == 0 || font->glyphs_.count(c)) continue;
    Glyph glyph;
    glyph.index = index;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    glyph.advance = static_cast<float>(advance);
    int xoff = 0, yoff = 0;
    unsigned char* field =
        stbtt_GetGlyphSDF(&info, scale, index, kSpread, onEdge, perPixel, &glyph.w, &glyph.h, &xoff, &yoff);
    if (!field) glyph.w = glyph.h = 0;  // blank glyphs such as the space
    glyph.offsetX = static_cast<float>(xoff);
    glyph.offsetY = static_cast<float>(yoff);
    // Blank glyphs are stored too, because their advance still moves the pen.
    font->glyphs_[c] = glyph;
    baked.push_back({c, glyph, field});
  }

  std::vector<stbrp_rect> rects;
  for (size_t i = 0; i < baked.size(); ++i) {
    if (!baked[i].field) continue;
    stbrp_rect r{};
    // Blank glyphs get no rectangle, so positions in rects and baked differ; the id leads back to
    // the baked entry.
    r.id = static_cast<int>(i);
    r.w = baked[i].glyph.w + 1;  // one texel of gutter so filtering never reads a neighbour
    r.h = baked[i].glyph.h + 1;
    rects.push_back(r);
  }
  bool packed = false;
  // Sizes are tried from the smallest up. The packer reports success only if all the rectangles
  // fit, and a retry overwrites the positions of the failed attempt.
  for (auto [w, h] : {std::pair{1024, 1024}, std::pair{2048, 1024}, std::pair{2048, 2048}}) {
    // With at least as many nodes as the atlas is wide, stb_rect_pack need not round widths up.
    std::vector<stbrp_node> nodes(static_cast<size_t>(w));
    stbrp_context context;
    stbrp_init_target(&context, w, h, nodes.data(), static_cast<int>(nodes.size()));
    if (stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()))) {
      font->atlasWidth_ = w;
      font->atlasHeight_ = h;
      packed = true;
      break;
    }
  }
  if (!packed) {
    for (auto& b : baked) stbtt_FreeSDF(b.field, nullptr);
    return fail("the glyphs do not fit a 2048x2048 atlas");
  }
  // Zero is the far-outside value of a distance field, so gutters and unused space read as empty.
  font->atlas_.assign(static_cast<size_t>(font->atlasWidth_) * font->atlasHeight_, 0);
  for (const stbrp_rect& r : rects) {
    Baked& b = baked[static_cast<size_t>(r.id)];
    // The atlas position goes into glyphs_, which Layout reads, and not into the temporary copy in
    // baked.
    Glyph& glyph = font->glyphs_[b.codepoint];
    glyph.x = r.x;
    glyph.y = r.y;
    for (int row = 0; row < glyph.h; ++row) {
      std::copy_n(b.field + static_cast<size_t>(row) * glyph.w, glyph.w,
                  font->atlas_.begin() + static_cast<size_t>(r.y + row) * font->atlasWidth_ + r.x);
    }
  }
  for (auto& b : baked) stbtt_FreeSDF(b.field, nullptr);
  return font;
}

// Descent is negative below the baseline, so subtracting it adds height: ascent 1900, descent
// -500, gap 0 and 2000 units per em give 24 at 20 pixels.
float Font::LineHeight(float pixelSize) const {
  return (ascent_ - descent_ + lineGap_) * pixelSize / unitsPerEm_;
}

float Font::Ascent(float pixelSize) const { return ascent_ * pixelSize / unitsPerEm_; }

// Here scale is pixels per font unit. Characters without a glyph add no width and leave previous
// as it was, exactly as in Layout, so both place the pen alike.
float Font::LineWidth(std::string_view line, float scale) const {
  float width = 0;
  int previous = 0;
  for (size_t pos = 0; pos < line.size();) {
    auto it = glyphs_.find(DecodeUtf8(line, pos));
    if (it == glyphs_.end()) continue;
    if (previous) width += static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, previous, it->second.index)) * scale;
    width += it->second.advance * scale;
    previous = it->second.index;
  }
  return width;
}

namespace {

// Lines of a text one at a time (text drawn every frame must not allocate): the line that
// starts at `start`, and `start` moved past its newline (to npos after the last line).
std::string_view NextLine(std::string_view text, size_t& start) {
  const size_t end = text.find('\n', start);
  std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  // After a trailing newline, start equals the text's size and the next call returns one empty
  // line, which agrees with LineCount.
  start = end == std::string_view::npos ? std::string_view::npos : end + 1;
  return line;
}

size_t LineCount(std::string_view text) { return 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

Vec2 Font::Measure(std::string_view utf8, float pixelSize) const {
  if (utf8.empty()) return {0, 0};
  const float scale = pixelSize / unitsPerEm_;
  float width = 0;
  for (size_t start = 0; start != std::string_view::npos;) width = std::max(width, LineWidth(NextLine(utf8, start), scale));
  // The line gap counts only between lines: three lines take two line heights plus one
  // ascent-to-descent span.
  float height = static_cast<float>(LineCount(utf8) - 1) * LineHeight(pixelSize) + (ascent_ - descent_) * scale;
  return {width, height};
}

// Appends to out without clearing it and returns how many characters had no glyph. Screen y grows
// upward, so later lines get smaller baselines.
int Font::Layout(std::string_view utf8, Vec2 anchor, float pixelSize, TextAlign horizontal,
                 VerticalAlign vertical, std::vector<GlyphQuad>& out) const {
  const float scale = pixelSize / unitsPerEm_;
  const float toScreen = pixelSize / kBakeSize;  // bake pixels to screen pixels
  const float invW = 1.0f / static_cast<float>(atlasWidth_), invH = 1.0f / static_cast<float>(atlasHeight_);
  const float blockHeight = static_cast<float>(LineCount(utf8) - 1) * LineHeight(pixelSize) + (ascent_ - descent_) * scale;
  // top is the upper edge of the block: with anchor y 100 and height 40 it is 100 for Top, 120 for
  // Middle and 140 otherwise.
  float top = vertical == VerticalAlign::Top      ? anchor.y
              : vertical == VerticalAlign::Middle ? anchor.y + blockHeight * 0.5f
                                                  : anchor.y + blockHeight;
  int missing = 0;
  size_t start = 0;
  for (size_t i = 0; start != std::string_view::npos; ++i) {
    std::string_view line = NextLine(utf8, start);
    float width = LineWidth(line, scale);
    float x = horizontal == TextAlign::Left ? anchor.x : horizontal == TextAlign::Center ? anchor.x - width * 0.5f : anchor.x - width;
    // Whole-pixel pen start and baseline keep horizontal strokes sharp.
    x = std::round(x);
    float baseline = std::round(top - ascent_ * scale - static_cast<float>(i) * LineHeight(pixelSize));
    int previous = 0;
    for (size_t pos = 0; pos < line.size();) {
      char32_t c = DecodeUtf8(line, pos);
      auto it = glyphs_.find(c);
      if (it == glyphs_.end()) {
        // A carriage return is not counted, so text with CRLF line ends does not report missing
        // glyphs for it.
        if (c != '\r') ++missing;
        continue;
      }
      const Glyph& g = it->second;
      if (previous) x += static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, previous, g.index)) * scale;
      previous = g.index;
      if (g.w > 0) {
        GlyphQuad q;
        // Bake offsets run downward from the baseline, hence the subtraction: offsetY -30 and
        // height 40 at toScreen 0.5 span from 5 below the baseline to 15 above. Atlas rows also
        // run downward, so uvMin.y belongs to the glyph's top, at max.y.
        q.min = {x + g.offsetX * toScreen, baseline - (g.offsetY + static_cast<float>(g.h)) * toScreen};
        q.max = {x + (g.offsetX + static_cast<float>(g.w)) * toScreen, baseline - g.offsetY * toScreen};
        q.uvMin = {static_cast<float>(g.x) * invW, static_cast<float>(g.y) * invH};
        q.uvMax = {static_cast<float>(g.x + g.w) * invW, static_cast<float>(g.y + g.h) * invH};
        out.push_back(q);
      }
      x += g.advance * scale;
    }
  }
  return missing;
}

// Fills lines greedily, breaking at spaces, and keeps the newlines already present. A break
// replaces its space, and a single word wider than maxWidth stays whole.
std::string Font::Wrap(std::string_view utf8, float pixelSize, float maxWidth) const {
  const float scale = pixelSize / unitsPerEm_;
  std::string result;
  bool first = true;
  for (size_t next = 0; next != std::string_view::npos;) {
    std::string_view paragraph = NextLine(utf8, next);
    if (!first) result += '\n';
    first = false;
    std::string line;
    size_t start = 0;
    // The <= lets an empty paragraph or a trailing space run once with an empty word; start then
    // passes the size and the loop ends.
    while (start <= paragraph.size()) {
      size_t end = paragraph.find(' ', start);
      if (end == std::string_view::npos) end = paragraph.size();
      std::string_view word = paragraph.substr(start, end - start);
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      // The whole candidate is measured so that spaces and kerning count. The empty check keeps an
      // overlong first word from producing a blank line before it.
      if (!line.empty() && LineWidth(candidate, scale) > maxWidth) {
        result += line;
        result += '\n';
        line = std::string(word);
      } else {
        line = std::move(candidate);
      }
      start = end + 1;
    }
    result += line;
  }
  return result;
}

Vec2 FontMeasurer::Measure(std::string_view utf8, float size, bool bold, float maxWidth) const {
  const Font& face = *faces_[bold ? 1 : 0];
  // A maxWidth of zero or less means no limit. Wrapped text is measured again, since its width
  // shrinks and its height grows.
  if (maxWidth > 0 && face.Measure(utf8, size).x > maxWidth) return face.Measure(face.Wrap(utf8, size, maxWidth), size);
  return face.Measure(utf8, size);
}

std::unique_ptr<FontMeasurer> FontMeasurer::Load(std::string* error) {
  auto out = std::make_unique<FontMeasurer>();
  out->faces_[0] = Font::Load(kRegular, error);
  // Bold is loaded only after regular succeeds, so error keeps the first failure. Measure
  // dereferences either face unchecked, which is why both are required here.
  if (out->faces_[0]) out->faces_[1] = Font::Load(kBold, error);
  if (!out->faces_[0] || !out->faces_[1]) return nullptr;
  return out;
}

}  // namespace platform
