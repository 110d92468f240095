// The success map drawn on the CPU into an RGBA picture: filled rectangles, and text from
// the font's distance-field atlas, so it needs no window and no GL.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/sweep.h"
#include "platform/render/font.h"

namespace app {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kPaper{250, 249, 246};
constexpr Rgb kInk{40, 40, 46};
constexpr Rgb kFaintInk{120, 120, 128};
constexpr Rgb kFall{221, 217, 209};
constexpr Rgb kGround{143, 179, 217};
constexpr Rgb kSome{236, 196, 84};
constexpr Rgb kUnfinished{194, 63, 194};
// Wins, darker the more flips they count: 0, 1, 2, 3 or more.
constexpr Rgb kWins[] = {{183, 226, 160}, {112, 196, 96}, {52, 150, 72}, {24, 98, 48}};

// Clamping keeps the index inside the four colours: 7 flips gives the same green as 3.
Rgb WinColour(int flips) { return kWins[std::clamp(flips, 0, 3)]; }

// Paints into an image whose rows run down from the top, while the font lays text out with y
// running up; Text converts between the two. The font is borrowed and must outlive the canvas. It
// may be null: then Text draws nothing and TextWidth is 0, but rectangles still appear.
class Canvas {
 public:
  Canvas(int width, int height, const platform::Font* font) : font_(font) {
    image_.width = width;
    image_.height = height;
    image_.rgba.assign(static_cast<size_t>(width) * height * 4, 255);
    Fill(0, 0, width, height, kPaper);
  }

  // The loops are trimmed to the picture, so a rectangle may hang over an edge, and one with no
  // width or height draws nothing.
  void Fill(int x, int y, int w, int h, Rgb c) {
    for (int row = std::max(0, y); row < std::min(image_.height, y + h); ++row)
      for (int col = std::max(0, x); col < std::min(image_.width, x + w); ++col) Put(col, row, c, 1);
  }

  // Text with its top-left (or top-centre, top-right) at x, y (pixels, rows from the top).
  void Text(const std::string& text, float x, float y, float size, Rgb c,
            platform::TextAlign align = platform::TextAlign::Left) {
    if (!font_) return;
    quads_.clear();
    const float height = static_cast<float>(image_.height);
    // The layout's y is the distance from the bottom edge, so a top at row y is passed as height -
    // y.
    font_->Layout(text, {x, height - y}, size, align, platform::VerticalAlign::Top, quads_);
    const float scale = size / platform::Font::kBakeSize;
    // Atlas values change by 128 / spread per pixel at bake size, so by this much per pixel here.
    const float unitsPerPixel = 128.0f / platform::Font::kSpread / scale;
    // Each quad is turned back into a range of rows and columns, rounded outwards so that partly
    // covered edge pixels are visited too.
    for (const platform::GlyphQuad& q : quads_) {
      const int top = static_cast<int>(std::floor(height - q.max.y));
      const int bottom = static_cast<int>(std::ceil(height - q.min.y));
      const int left = static_cast<int>(std::floor(q.min.x));
      const int right = static_cast<int>(std::ceil(q.max.x));
      for (int row = std::max(0, top); row < std::min(image_.height, bottom); ++row) {
        // How far down the quad the pixel's centre lies, from 0 at its top edge to 1 at its
        // bottom. The 0.5 picks the centre of the pixel instead of its corner; s does the same
        // across.
        const float t = (q.max.y - (height - (row + 0.5f))) / (q.max.y - q.min.y);
        const float v = q.uvMin.y + t * (q.uvMax.y - q.uvMin.y);
        for (int col = std::max(0, left); col < std::min(image_.width, right); ++col) {
          const float s = (col + 0.5f - q.min.x) / (q.max.x - q.min.x);
          const float u = q.uvMin.x + s * (q.uvMax.x - q.uvMin.x);
          const float d = Sample(u, v);
          // Coverage of the pixel: half at the outline, full a pixel inside it.
          const float ink = std::clamp(0.5f + (d - 128.0f) / unitsPerPixel, 0.0f, 1.0f);
          if (ink > 0) Put(col, row, c, ink);
        }
      }
    }
  }

  float TextWidth(const std::string& text, float size) const { return font_ ? font_->Measure(text, size).x : 0; }

  // Moves the pixels out, so this has to be the last call on the canvas.
  platform::Image Take() { return std::move(image_); }

 private:
  // Blends the colour over what is there: a = 1 replaces it, a = 0.5 lands midway. There is no
  // bounds check here; both callers trim their loops first.
  void Put(int x, int y, Rgb c, float a) {
    uint8_t* p = image_.Pixel(x, y);
    p[0] = static_cast<uint8_t>(std::lround(p[0] + (c.r - p[0]) * a));
    p[1] = static_cast<uint8_t>(std::lround(p[1] + (c.g - p[1]) * a));
    p[2] = static_cast<uint8_t>(std::lround(p[2] + (c.b - p[2]) * a));
    p[3] = 255;
  }

  // Bilinear read of the distance atlas at uv.
  float Sample(float u, float v) const {
    // Texel centres sit at half positions, so 0.5 is taken off before the whole and fractional
    // parts are split. The clamps here and on x1 and y1 keep all four reads inside the atlas,
    // repeating the border texel at the edges.
    const int w = font_->AtlasWidth(), h = font_->AtlasHeight();
    const float x = std::clamp(u * w - 0.5f, 0.0f, static_cast<float>(w - 1));
    const float y = std::clamp(v * h - 0.5f, 0.0f, static_cast<float>(h - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const float fx = x - x0, fy = y - y0;
    const auto& a = font_->Atlas();
    auto at = [&](int xx, int yy) { return static_cast<float>(a[static_cast<size_t>(yy) * w + xx]); };
    const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
    const float low = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
    return top + (low - top) * fy;
  }

  platform::Image image_;
  const platform::Font* font_;
  std::vector<platform::GlyphQuad> quads_;
};

std::string Seconds(double s) {
  std::string t = std::to_string(std::round(s * 100) / 100);
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

// Every how many cells a tick label goes: a round number of seconds, labels apart by at least `gap` pixels.
int LabelEvery(const HoldRange& range, int cell, int gap) {
  // A candidate must be a whole number of cells, or the labels would drift off the ticks. With a
  // step of 0.05, cells of 20 pixels and a gap of 44, 0.1 s is 2 cells or 40 pixels, too close;
  // 0.2 s is 4 cells or 80 pixels, so the answer is 4.
  for (double seconds : {0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0}) {
    double cells = seconds / range.step;
    if (std::fabs(cells - std::round(cells)) < 1e-6 && std::round(cells) * cell >= gap)
      return std::max(1, static_cast<int>(std::round(cells)));
  }
  // No round number fits: take the fewest cells that span the gap, rounded up. A gap of 44 with
  // cells of 20 gives 3.
  return std::max(1, (gap + cell - 1) / cell);
}

}  // namespace

// The map must hold at least one character, as front() and back() are read for the title; Sweep
// refuses an empty list. The layout is worked out first, because the canvas needs its final size
// before anything is drawn.
platform::Image DrawSuccessMap(const SweepMap& map, const platform::Font* font) {
  const SweepSettings& s = map.settings;
  const int columns = map.airCount(), rows = map.crouchCount();
  // 50 columns give cells of 20 pixels; 200 columns would give 5 and are held at 8, so the picture
  // grows wider instead.
  const size_t characters = map.characters.size();
  // Cells as large as fit about 1000 pixels across, never below 8 or above 32.
  const int cell = std::clamp(1000 / std::max(1, columns), 8, 32);
  const int left = 110, top = 130, right = 40;
  const int plotW = columns * cell, plotH = rows * cell;
  const int legendTop = top + plotH + 70;
  const int width = std::max(left + plotW + right, 900);
  const int height = legendTop + 120;
  Canvas canvas(width, height, font);

  std::string title = "Success map: place " + std::to_string(s.place);
  if (!map.placeName.empty()) title += " (" + map.placeName + ")";
  title += characters == 1 ? ", character " + std::to_string(map.characters[0])
                           : ", characters " + std::to_string(map.characters.front()) + " to " +
                                 std::to_string(map.characters.back());
  title += ", trick " + std::to_string(s.trick);
  canvas.Text(title, 20, 16, 24, kInk);
  const std::string how = "Press at " + Seconds(s.pressAt) + " s, hold the crouch, let go, press again " +
                          Seconds(s.airGap) + " s later and hold in the air. A cell wins when " +
                          (characters == 1 ? std::string("the character lands") : std::string("every character lands")) +
                          " upright on the target.";
  canvas.Text(font ? font->Wrap(how, 14, width - 40.0f) : how, 20, 50, 14, kFaintInk);

  // Cells, with a hairline of paper between them.
  const int gap = cell >= 12 ? 1 : 0;
  for (int c = 0; c < rows; ++c) {
    for (int a = 0; a < columns; ++a) {
      SweepCell sc = Summarise(map, c, a);
      Rgb colour = kFall;
      // The order decides the colour when a cell has mixed results: one unfinished round outranks
      // any wins, and a partial win outranks an upright landing off the target. CellMark in the
      // text map tests in the same order, so the two must change together.
      if (sc.unfinished) colour = kUnfinished;
      else if (sc.AllWin(characters)) colour = WinColour(sc.fewestFlips);
      else if (sc.wins > 0) colour = kSome;
      else if (sc.ground) colour = kGround;
      const int x = left + a * cell, y = top + c * cell;
      canvas.Fill(x, y, cell - gap, cell - gap, colour);
      // Small cells have no room for a digit. A partly won cell gets one as well, the fewest flips
      // among its winners.
      if (cell >= 14 && sc.wins > 0 && !sc.unfinished) {
        // The two darkest greens need light digits to be readable.
        const Rgb digitInk = sc.AllWin(characters) && sc.fewestFlips >= 2 ? kPaper : kInk;
        canvas.Text(std::to_string(sc.fewestFlips), x + (cell - gap) / 2.0f, y + cell * 0.12f, cell * 0.72f, digitInk,
                    platform::TextAlign::Center);
      }
    }
  }

  // Axes: air holds along the bottom, crouch holds down the left.
  const int airEvery = LabelEvery(s.air, cell, 44);
  for (int a = 0; a < columns; a += airEvery) {
    // Ticks point at the middle of the cell, not at its left edge, since a cell stands for one
    // hold time.
    const int x = left + a * cell + (cell - gap) / 2;
    canvas.Fill(x, top + plotH + 2, 1, 6, kInk);
    canvas.Text(Seconds(s.air.At(a)), static_cast<float>(x), top + plotH + 10.0f, 14, kInk, platform::TextAlign::Center);
  }
  canvas.Text("held in the air (s)", left + plotW / 2.0f, top + plotH + 32.0f, 16, kInk, platform::TextAlign::Center);
  const int crouchEvery = LabelEvery(s.crouch, cell, 20);
  for (int c = 0; c < rows; c += crouchEvery) {
    const int y = top + c * cell + (cell - gap) / 2;
    canvas.Fill(left - 8, y, 6, 1, kInk);
    canvas.Text(Seconds(s.crouch.At(c)), left - 12.0f, y - 8.0f, 14, kInk, platform::TextAlign::Right);
  }
  canvas.Text("crouch held (s)", 20, top - 26.0f, 16, kInk);

  // The colour key.
  struct Key {
    Rgb colour;
    std::string text;
  };
  std::vector<Key> keys = {{WinColour(0), "win, 0 flips"}, {WinColour(1), "win, 1 flip"}, {WinColour(2), "win, 2 flips"},
                           {WinColour(3), "win, 3 or more"}};
  // With one character there is no mix of winners and losers to explain, so the entry is left out.
  if (characters > 1) keys.push_back({kSome, "some characters win"});
  keys.push_back({kGround, "upright on the ground"});
  keys.push_back({kFall, "a fall"});
  keys.push_back({kUnfinished, "no end"});
  canvas.Text("Key (digits: the flips counted" + std::string(characters > 1 ? ", the fewest among the winners)" : ")"),
              20, static_cast<float>(legendTop), 15, kInk);
  float x = 20, y = legendTop + 28.0f;
  for (const Key& k : keys) {
    // 26 pixels for the swatch and its space, the text, then 26 before the next entry.
    const float w = 26 + canvas.TextWidth(k.text, 14) + 26;
    // Starts a new row when the entry would pass the right margin. The height keeps 120 pixels
    // below legendTop: rows start at 28, 56 and 84, and the third ends at 102, so three fit.
    if (x + w > width - 20) {
      x = 20;
      y += 28;
    }
    canvas.Fill(static_cast<int>(x), static_cast<int>(y), 18, 18, k.colour);
    canvas.Text(k.text, x + 26, y + 1, 14, kInk);
    x += w;
  }
  return canvas.Take();
}

}  // namespace app
