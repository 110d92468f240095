// The game's own frames, drawn offscreen: the menu as the layout places it, its labels in
// both languages, and the screenshot key through the real renderer.
#include "game_frames.h"

namespace game {
namespace {

TEST_F(GameFrameTest, MenuShowsThePlayButtonWhereTheLayoutPutsIt) {
  ASSERT_NO_FATAL_FAILURE(Start("en"));
  if (HasFatalFailure() || IsSkipped()) return;
  const UiRect play = RectOf("Canvas/Menu/Play");
  ASSERT_GT(play.width(), 50);
  auto* image = engine->world().FindByPath("Canvas/Menu/Play")->GetComponent<platform::UiImage>();
  ASSERT_NE(image, nullptr);
  const platform::Color colour = image->color();
  Image frame = Frame();
  // Left and right of the label, half-way up: the button's own colour.
  const float y = play.center().y;
  for (float share : {0.12f, 0.88f}) {
    const Vec2 p{play.min.x + play.width() * share, y};
    EXPECT_TRUE(Near(At(frame, p), colour, 10)) << "at " << share << " of the button: " << Describe(At(frame, p));
  }
  // Just outside the button: something else.
  EXPECT_FALSE(Near(At(frame, {play.center().x, play.min.y - 8}), colour, 30))
      << "below the button " << Describe(At(frame, {play.center().x, play.min.y - 8}));
  EXPECT_FALSE(Near(At(frame, {play.center().x, play.max.y + 8}), colour, 30))
      << "above the button " << Describe(At(frame, {play.center().x, play.max.y + 8}));
}

class MenuLabelTest : public GameFrameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MenuLabelTest, PlayLabelDrawsEveryLetterInWhiteInk) {
  ASSERT_NO_FATAL_FAILURE(Start(GetParam()));
  if (HasFatalFailure() || IsSkipped()) return;
  auto* label = engine->world().FindByPath("Canvas/Menu/Play/Label")->GetComponent<platform::Text>();
  ASSERT_NE(label, nullptr);
  ASSERT_FALSE(label->text().empty());
  if (std::string(GetParam()) == "ru") {
    // Cyrillic letters take two bytes each in UTF-8, starting 0xD0 or 0xD1.
    EXPECT_TRUE(label->text().find('\xD0') != std::string::npos || label->text().find('\xD1') != std::string::npos)
        << label->text();
  }
  const int missingBefore = gl->backend->MissingGlyphCount();
  Image frame = Frame();
  EXPECT_EQ(gl->backend->MissingGlyphCount(), missingBefore) << "letters without a glyph in '" << label->text() << "'";
  const UiRect play = RectOf("Canvas/Menu/Play");
  int ink = 0;
  for (int y = static_cast<int>(play.min.y); y < static_cast<int>(play.max.y); ++y)
    for (int x = static_cast<int>(play.min.x); x < static_cast<int>(play.max.x); ++x) {
      const uint8_t* p = At(frame, {static_cast<float>(x), static_cast<float>(y)});
      ink += p[0] > 235 && p[1] > 235 && p[2] > 235;
    }
  // Each letter about 20 x 30 pixels of white, at least half of it solid.
  const int letters = static_cast<int>(label->text().size()) / (std::string(GetParam()) == "ru" ? 2 : 1);
  EXPECT_GT(ink, letters * 80) << ink << " white pixels for '" << label->text() << "'";
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuLabelTest, ::testing::Values("en", "ru"),
                         [](const auto& test) { return std::string(test.param); });

TEST_F(GameFrameTest, HeldSpaceSavesOneScreenshotAtTwiceTheScreenSize) {
  ASSERT_NO_FATAL_FAILURE(Start("en"));
  if (HasFatalFailure() || IsSkipped()) return;
  engine->SetRenderer(gl->renderer.get());
  const size_t savedBefore = gl->renderer->savedScreenshots().size();
  engine->QueueInput({InputEvent::Kind::KeyDown, {}, 0, platform::Key::Space});
  engine->RunFrames(8);
  engine->QueueInput({InputEvent::Kind::KeyUp, {}, 0, platform::Key::Space});
  engine->RunFrames(2);
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(data.path() / "screenshots")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(gl->renderer->savedScreenshots().size(), savedBefore + 1);
  EXPECT_EQ(files[0].filename().string().rfind("screenshot", 0), 0u) << files[0];
  Image shot;
  std::string error;
  ASSERT_TRUE(platform::LoadPng(files[0], shot, &error)) << error;
  EXPECT_EQ(shot.width, 2 * kW);
  EXPECT_EQ(shot.height, 2 * kH);
  // The same menu, twice as large: the play button's colour at twice its place.
  const UiRect play = RectOf("Canvas/Menu/Play");
  auto* image = engine->world().FindByPath("Canvas/Menu/Play")->GetComponent<platform::UiImage>();
  const Vec2 p{(play.min.x + play.width() * 0.12f) * 2, play.center().y * 2};
  EXPECT_TRUE(Near(At(shot, p), image->color(), 10)) << Describe(At(shot, p));
}

}  // namespace
}  // namespace game
