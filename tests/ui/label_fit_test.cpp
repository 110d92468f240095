// Every label of the game's canvas fits its box in both languages, with room to spare: each
// text the label can show is measured with the renderer's own fonts and placed as it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "localization/localization_base.h"
#include "localization/localizations.h"
#include "platform/render/font.h"
#include "platform/ui/ui.h"
#include "ui_game.h"

namespace {

using platform::UiRect;
using platform::Vec2;

// Room left between a text and the edge of what it sits on: canvas units, at least, and a
// share of the font size (a bigger text needs more air).
constexpr float kMinPadding = 12;
constexpr float kPaddingPerEm = 0.25f;
// The ink of a line of capitals and lower case without descenders, around the line's middle.
constexpr float kInkHalfHeightPerEm = 0.36f;
// The widest number the code puts after a label's text.
constexpr const char* kNumber = "999";

struct Candidate {
  const platform::Text* label;
  std::string language;  // "ru", "en", or "both"
  std::string text;
};

class LabelFit : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    fonts = platform::FontMeasurer::Load(&error);
    ASSERT_TRUE(fonts) << error;
    g = std::make_unique<ui_game::Game>(store, "main");
    // One canvas unit to the pixel.
    g->e().SetScreenSize({1080, 1920});
    g->e().ui().SetTextMeasurer([this](std::string_view text, float size, bool bold, float maxWidth) {
      return fonts->Measure(text, size, bold, maxWidth);
    });
  }

  // Every text each label of the scene can show, by language.
  std::vector<Candidate> Candidates() {
    std::vector<platform::Text*> texts;
    g->e().world().FindAll(texts, /*includeInactive=*/true);
    const game::LocalizationBase* table = g->e().world().FindFirstActive<game::LocalizationBase>();
    auto row = [&](const std::string& key) -> const game::LocElement* {
      for (const auto& e : table->elements)
        if (e.key == key) return &e;
      return nullptr;
    };
    // Labels the code writes: a key's text, and for some a number after it.
    std::map<const platform::Text*, std::pair<std::vector<std::string>, bool>> coded;
    game::UIManager& ui = g->ui();
    coded[ui.flipsText.get()] = {{"FlipsCount"}, true};
    coded[ui.maxScoreText.get()] = {{"MaxScore"}, true};
    coded[ui.currentScoreText.get()] = {{"CurrentScore"}, true};
    coded[g->bar().actionLabel.get()] = {{"Select", "Open"}, false};

    std::vector<Candidate> out;
    for (const platform::Text* label : texts) {
      if (auto it = coded.find(label); it != coded.end()) {
        for (const std::string& key : it->second.first) {
          const game::LocElement* e = row(key);
          if (!e) continue;
          const std::string tail = it->second.second ? kNumber : "";
          out.push_back({label, "ru", e->rusText + tail});
          out.push_back({label, "en", e->engText + tail});
        }
      } else if (auto* loc = label->gameObject().GetComponent<game::Localizations>();
                 loc && loc->mode == game::Localizations::LocalizationType::Text) {
        out.push_back({label, "ru", loc->russianText});
        out.push_back({label, "en", loc->englishText});
      } else if (!label->text().empty()) {
        out.push_back({label, "both", label->text()});
      }
    }
    return out;
  }

  // Why a text does not fit where its label shows it, or nothing.
  std::optional<std::string> Misfit(const Candidate& c) {
    const platform::Text& label = *c.label;
    const auto* rt = label.gameObject().GetComponent<platform::RectTransform>();
    if (!rt) return std::nullopt;
    const UiRect box = rt->ScreenRect();
    const float scale = box.width() / std::max(rt->rectWidth(), 1e-3f);  // cells grow and shrink
    const float size = label.fontSize() * scale;
    // As drawn: broken into lines where it is wider than its box.
    const Vec2 measured = *g->e().ui().MeasureText(c.text, size, label.bold(), box.width());
    const float lineHeight = g->e().ui().MeasureText("A", size, label.bold())->y;
    std::ostringstream why;
    why << label.gameObject().Path() << " (" << c.language << ") '" << c.text << "' at " << size << ": ";
    if (measured.x > box.width() + 0.5f) {
      why << measured.x << " wide in a " << box.width() << " box, a word too long to break";
      return why.str();
    }
    if (measured.y > box.height() + 0.5f) {
      why << measured.y << " high in a " << box.height() << " box" << (measured.y > lineHeight + 1 ? " (broken into lines)" : "");
      return why.str();
    }
    // Where the ink sits, as the renderer anchors it.
    const int align = static_cast<int>(label.alignment());
    const int h = align % 3, v = align / 3;  // 0 upper/left, 1 middle/centre, 2 lower/right
    const float left = h == 0 ? box.min.x : h == 1 ? box.center().x - measured.x / 2 : box.max.x - measured.x;
    const float middle = v == 0 ? box.max.y - measured.y / 2 : v == 1 ? box.center().y : box.min.y + measured.y / 2;
    // The first line's top and the last line's foot carry no ink above the capitals or below the baseline.
    const float inkHalf = measured.y / 2 - (lineHeight / 2 - kInkHalfHeightPerEm * size);
    const UiRect ink{{left, middle - inkHalf}, {left + measured.x, middle + inkHalf}};
    // What the text is drawn on: the nearest picture at or above it.
    const platform::UiImage* under = nullptr;
    for (const platform::Transform* t = &label.transform(); t && !under; t = t->parent())
      for (auto* image : t->gameObject().GetComponents<platform::UiImage>())
        if (image->enabled() && image->color().a > 0.05f) under = image;
    if (!under) return std::nullopt;
    const auto* underRect = under->gameObject().GetComponent<platform::RectTransform>();
    if (!underRect) return std::nullopt;
    const UiRect shape = underRect->ScreenRect();
    const float pad = std::max(kMinPadding, kPaddingPerEm * size);
    const float radius = std::min({under->cornerRadius() * scale, shape.width() / 2, shape.height() / 2});
    // The picture's rounded rect shrunk by the padding; every corner of the ink inside it.
    const float hw = shape.width() / 2 - pad, hh = shape.height() / 2 - pad, r = std::max(radius - pad, 0.0f);
    for (Vec2 corner : {ink.min, ink.max, Vec2{ink.min.x, ink.max.y}, Vec2{ink.max.x, ink.min.y}}) {
      const float ax = std::abs(corner.x - shape.center().x), ay = std::abs(corner.y - shape.center().y);
      const bool inside = ax <= hw && ay <= hh &&
                          (ax <= hw - r || ay <= hh - r ||
                           std::hypot(ax - (hw - r), ay - (hh - r)) <= r);
      if (!inside) {
        why << "ink [" << ink.min.x << ", " << ink.max.x << "] x [" << ink.min.y << ", " << ink.max.y
            << "] leaves less than " << pad << " of " << under->gameObject().Path() << " ("
            << shape.width() << " x " << shape.height() << ", corners " << radius << ")";
        return why.str();
      }
    }
    return std::nullopt;
  }

  platform::MemoryPrefStore store;
  std::unique_ptr<platform::FontMeasurer> fonts;
  std::unique_ptr<ui_game::Game> g;
};

TEST_F(LabelFit, EveryLabelFitsWhatItSitsOnWithPaddingInBothLanguages) {
  const std::vector<Candidate> all = Candidates();
  ASSERT_GT(all.size(), 40u) << "the canvas's labels were not found";
  std::vector<std::string> misfits;
  for (const Candidate& c : all)
    if (auto why = Misfit(c)) misfits.push_back(*why);
  std::ostringstream list;
  for (const auto& m : misfits) list << "\n  " << m;
  EXPECT_TRUE(misfits.empty()) << misfits.size() << " of " << all.size() << " texts do not fit:" << list.str();
}

// The measure itself: the fonts the renderer draws with, and a hook that scales with the size.
TEST_F(LabelFit, TheMeasureHookGrowsWithTheTextAndItsSizeBreaksLinesAndBoldIsWider) {
  const Vec2 small = *g->e().ui().MeasureText("Hold in the air", 40, false);
  const Vec2 twice = *g->e().ui().MeasureText("Hold in the air", 80, false);
  EXPECT_NEAR(twice.x, 2 * small.x, 0.01f * small.x);
  // Too wide for its box: broken into lines, as it is drawn.
  const Vec2 broken = *g->e().ui().MeasureText("Hold in the air", 40, false, small.x * 0.7f);
  EXPECT_LE(broken.x, small.x * 0.7f);
  EXPECT_GT(broken.y, 1.8f * small.y);
  EXPECT_GT(g->e().ui().MeasureText("Hold in the air to spin", 40, false)->x, small.x);
  EXPECT_GT(g->e().ui().MeasureText("Hold in the air", 40, true)->x, small.x);
  EXPECT_GT(g->e().ui().MeasureText("Зажми в полёте", 40, false)->x, 0);
  g->e().ui().SetTextMeasurer({});
  EXPECT_FALSE(g->e().ui().MeasureText("x", 40, false).has_value());
}

}  // namespace
