// What the camera shows at every place, drawn for real (offscreen GL): at the start the whole
// target and the start spot, with no UI over them or over the figure; in flight a figure at
// least 15% of the screen's height, with no UI over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/render/components.h"
#include "platform/render/gl_renderer.h"
#include "platform/ui/ui.h"
#include "player/player_controller.h"
#include "testing/fixture.h"
#include "testing/gl_context.h"

namespace {

constexpr int kW = 270, kH = 480;  // a 9:16 portrait screen, drawn small

struct Box {
  int x0 = kW, y0 = kH, x1 = -1, y1 = -1;  // pixels, y from the top; empty while x1 < x0
  int count = 0;
  bool empty() const { return x1 < x0; }
  int height() const { return empty() ? 0 : y1 - y0 + 1; }
  int width() const { return empty() ? 0 : x1 - x0 + 1; }
  void Add(int x, int y) {
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ++count;
  }
  bool Overlaps(const Box& o) const { return !empty() && !o.empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

// Pixels that differ between two pictures of the same frame.
Box Difference(const platform::Image& a, const platform::Image& b) {
  Box box;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const uint8_t *p = a.Pixel(x, y), *q = b.Pixel(x, y);
      if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24) box.Add(x, y);
    }
  return box;
}

// Every visible UI shape on screen, as pixel boxes (y from the top).
std::vector<Box> UiBoxes(platform::Engine& engine) {
  std::vector<platform::UiDrawItem> items;
  engine.ui().RefillDrawList(items);
  std::vector<Box> out;
  const platform::Vec2 screen = engine.input().screenSize();
  for (const auto& item : items) {
    if (item.color.a < 0.05f) continue;
    Box b;
    b.Add(static_cast<int>(item.min.x * kW / screen.x), static_cast<int>((screen.y - item.max.y) * kH / screen.y));
    b.Add(static_cast<int>(item.max.x * kW / screen.x), static_cast<int>((screen.y - item.min.y) * kH / screen.y));
    out.push_back(b);
  }
  return out;
}

std::string Describe(const Box& b) {
  return "x " + std::to_string(b.x0) + "-" + std::to_string(b.x1) + ", y " + std::to_string(b.y0) + "-" +
         std::to_string(b.y1);
}

struct PlaceRound {
  explicit PlaceRound(int place, const std::string& script = "") {
    store.SetInt("CurrentTrikPalaceNum", place);
    engine = testing_support::MakeRetryEngine(store);
    engine->SetScreenSize({kW, kH});
    if (!script.empty()) engine->SetScript(testing_support::Script(script));
    testing_support::LoadOrFail(*engine, "main");
    engine->RunFrame();
  }
  platform::Image Picture(platform::GlRenderer& renderer, const platform::FrameLook& look = {}) {
    platform::Image image;
    EXPECT_TRUE(renderer.RenderToImage(*engine, kW, kH, image, look));
    return image;
  }
  platform::GameObject& Character() { return *game::GameManager::Instance().SpawnedCharacter(); }
  platform::MemoryPrefStore store;
  std::unique_ptr<platform::Engine> engine;
};

// Only the meshes under `object` drawn, on a magenta background: where it would show, were
// nothing in front of it.
Box Alone(PlaceRound& r, platform::GlRenderer& renderer, platform::GameObject& object) {
  std::vector<platform::MeshRenderer*> others;
  for (platform::MeshRenderer* m : r.engine->world().Enabled<platform::MeshRenderer>()) {
    bool mine = false;
    for (const platform::Transform* t = &m->transform(); t && !mine; t = t->parent()) mine = t == &object.transform();
    if (!mine) others.push_back(m);
  }
  for (auto* m : others) m->SetEnabled(false);
  const platform::Image alone = r.Picture(renderer, {.sky = false, .ui = false, .clear = {1, 0, 1, 1}});
  for (auto* m : others) m->SetEnabled(true);
  Box box;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = alone.Pixel(x, y);
      if (!(p[0] > 240 && p[1] < 15 && p[2] > 240)) box.Add(x, y);
    }
  return box;
}

// What of `object` shows in the full frame (the pixels that change when it goes), against
// what would show of it alone: the share of it that nothing hides.
struct Sight {
  Box seen, alone;
  float share() const { return alone.count ? static_cast<float>(seen.count) / alone.count : 0; }
};
Sight Look(PlaceRound& r, platform::GlRenderer& renderer, platform::GameObject& object) {
  const platform::Image with = r.Picture(renderer);
  const bool was = object.activeSelf();
  object.SetActive(false);
  const platform::Image without = r.Picture(renderer);
  object.SetActive(was);
  return {Difference(with, without), Alone(r, renderer, object)};
}

// The game's places; a test below checks the scene has exactly these.
constexpr int kPlaces = 6;

TEST(Places, TheGameHasSixPlaces) {
  PlaceRound r(0);
  EXPECT_EQ(game::GameManager::Instance().PlaceCount(), kPlaces);
}

class Framing : public testing::TestWithParam<int> {};

TEST_P(Framing, AtTheStartTheWholeTargetAndTheSpotShowAndNoUiCoversThemOrTheFigure) {
  auto& gl = testing_support::SharedGl();
  ASSERT_TRUE(gl.backend) << "no OpenGL context: " << gl.error;
  platform::GlRenderer renderer(*gl.backend);
  PlaceRound r(GetParam());
  auto& manager = game::GameManager::Instance();
  platform::GameObject* target = manager.trickPlaces[static_cast<size_t>(GetParam())].target.get();
  ASSERT_NE(target, nullptr);
  const Sight targetSight = Look(r, renderer, *target);
  const Box& targetBox = targetSight.alone;
  ASSERT_FALSE(targetBox.empty()) << "the target is nowhere on screen";
  EXPECT_GT(targetBox.x0, 1);
  EXPECT_LT(targetBox.x1, kW - 2);
  EXPECT_GT(targetBox.y0, 1);
  EXPECT_LT(targetBox.y1, kH - 2) << "the whole target, not cut off by an edge: " << Describe(targetBox);
  EXPECT_GT(targetBox.count, kW * kH / 200) << "a mat of some size, not a speck: " << Describe(targetBox);
  EXPECT_GE(targetSight.share(), 0.8f) << "the start or the figure hides part of the target: " << targetSight.seen.count << " of " << targetSight.alone.count << " pixels show";

  platform::Transform* spot = manager.trickPlaces[static_cast<size_t>(GetParam())].trickSpawn->parent()->Find("Start Mark");
  ASSERT_NE(spot, nullptr);
  const Sight spotSight = Look(r, renderer, spot->gameObject());
  EXPECT_FALSE(spotSight.alone.empty()) << "the start spot is out of view";
  EXPECT_GE(spotSight.share(), 0.5f) << "the start spot hides behind the figure";

  const Box figureBox = Alone(r, renderer, r.Character());
  ASSERT_FALSE(figureBox.empty());
  for (const Box& ui : UiBoxes(*r.engine)) {
    EXPECT_FALSE(ui.Overlaps(targetBox)) << "UI at " << Describe(ui) << " covers the target at " << Describe(targetBox);
    EXPECT_FALSE(ui.Overlaps(figureBox)) << "UI at " << Describe(ui) << " covers the figure at " << Describe(figureBox);
  }
}

TEST_P(Framing, InFlightTheFigureIsAtLeastFifteenPercentOfTheScreenTallAndUncovered) {
  auto& gl = testing_support::SharedGl();
  ASSERT_TRUE(gl.backend) << "no OpenGL context: " << gl.error;
  platform::GlRenderer renderer(*gl.backend);
  std::string script;
  {
    std::ifstream in(testing_support::AssetsDir() / "demo" / ("place-" + std::to_string(GetParam()) + ".txt"));
    script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  PlaceRound r(GetParam(), script);
  auto& player = *r.Character().GetComponent<game::PlayerController>();
  int looked = 0;
  float smallest = 1;
  for (int frame = 0; frame < 60 * 8 && game::GameController::Instance().State() == game::GameState::Playing; ++frame) {
    r.engine->RunFrame();
    // Every fifth frame of the flight, well clear of the take-off and of the ground.
    if (!player.jumped() || frame % 5 != 0 || r.Character().transform().position().y < 1.5f) continue;
    const Box figure = Alone(r, renderer, r.Character());
    ASSERT_FALSE(figure.empty()) << "the figure is out of view at frame " << frame;
    const float share = static_cast<float>(std::max(figure.height(), figure.width())) / kH;
    smallest = std::min(smallest, share);
    for (const Box& ui : UiBoxes(*r.engine))
      EXPECT_FALSE(ui.Overlaps(figure)) << "frame " << frame << ": UI at " << Describe(ui) << " covers the figure at "
                                        << Describe(figure);
    ++looked;
  }
  EXPECT_GE(looked, 4) << "too short a flight to look at";
  EXPECT_GE(smallest, 0.15f) << "the figure shrank to " << smallest << " of the screen's height";
  std::cout << "place " << GetParam() << ": the flying figure is at least " << smallest << " of the screen's height\n";
}

INSTANTIATE_TEST_SUITE_P(Places, Framing, testing::Range(0, kPlaces));

}  // namespace
