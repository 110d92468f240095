// The in-play hint "hold in the air to spin": where it shows (never over the figure or the
// target, as the camera sees them) and when (from the take-off until the player holds in the
// air, and never to a player who has flipped before). A real round on the game's main scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/render/scene_draw.h"
#include "platform/ui/widgets.h"
#include "player/player_controller.h"
#include "ui_game.h"

namespace {

using game::GameState;
using platform::UiRect;
using platform::Vec3;

constexpr const char* kHint = "Canvas/Play/HintPill";

// The screen rectangle (pixels, bottom-left origin) the camera sees a group of meshes in.
std::optional<UiRect> SeenAt(const platform::SceneFrame& frame, const platform::GameObject* group, platform::Vec2 screen) {
  const platform::Mat4 clip = frame.projection * frame.view;
  std::optional<UiRect> out;
  for (const platform::SceneMesh& m : frame.meshes) {
    if (m.shadowGroup != group) continue;
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 p{corner & 1 ? m.boundsMax.x : m.boundsMin.x, corner & 2 ? m.boundsMax.y : m.boundsMin.y,
                   corner & 4 ? m.boundsMax.z : m.boundsMin.z};
      const float x = clip.m[0][0] * p.x + clip.m[1][0] * p.y + clip.m[2][0] * p.z + clip.m[3][0];
      const float y = clip.m[0][1] * p.x + clip.m[1][1] * p.y + clip.m[2][1] * p.z + clip.m[3][1];
      const float w = clip.m[0][3] * p.x + clip.m[1][3] * p.y + clip.m[2][3] * p.z + clip.m[3][3];
      if (w <= 0) continue;
      const platform::Vec2 s{(x / w + 1) / 2 * screen.x, (y / w + 1) / 2 * screen.y};
      if (!out) out = UiRect{s, s};
      out->min = {std::min(out->min.x, s.x), std::min(out->min.y, s.y)};
      out->max = {std::max(out->max.x, s.x), std::max(out->max.y, s.y)};
    }
  }
  return out;
}

bool Overlap(const UiRect& a, const UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

struct Watched {
  int shownFrames = 0;
  double firstShown = -1, lastShown = -1;  // seconds from the round's first frame
  std::vector<std::string> covered;         // what it was over, and when
};

// Plays the garden's winning timings from a retry-started round and watches the hint.
Watched PlayRound(platform::MemoryPrefStore& store, double airPress) {
  store.SetInt("RestartFlag", 1);
  store.SetInt("CurrentTrikPalaceNum", 0);
  ui_game::Game g(store, "main");
  EXPECT_EQ(g.controller().State(), GameState::Playing);
  const double t0 = g.e().time().realTime();
  auto at = [&](double t) { return "at " + std::to_string(t0 + t); };
  g.e().SetScript(testing_support::Script(at(0.5) + " down\n" + at(1.45) + " up\n" + at(airPress) + " down\n" +
                                          at(2.75) + " up\n"));
  platform::GameObject* target = g.e().world().FindByPath("World/Place 0 Garden/Target");
  EXPECT_NE(target, nullptr);
  Watched w;
  platform::SceneFrame frame;
  const platform::Vec2 screen = g.e().input().screenSize();
  while (g.e().time().realTime() - t0 < 6) {
    g.e().RunFrame();
    const double t = g.e().time().realTime() - t0;
    if (!g.Active(kHint)) continue;
    ++w.shownFrames;
    if (w.firstShown < 0) w.firstShown = t;
    w.lastShown = t;
    const UiRect hint = g.Find(kHint).GetComponent<platform::RectTransform>()->ScreenRect();
    platform::GatherScene(g.e().world(), screen.x / screen.y, frame);
    const platform::GameObject* player = g.e().world().FindWithTag("Player");
    for (auto [group, name] : {std::pair{player, "the figure"}, std::pair{static_cast<const platform::GameObject*>(target), "the target"}})
      if (auto seen = SeenAt(frame, group, screen); seen && Overlap(hint, *seen))
        w.covered.push_back(std::string(name) + " at " + std::to_string(t) + " s");
  }
  EXPECT_GE(g.controller().LoseCount(), 1) << "the round never ended";
  return w;
}

TEST(SpinHint, ShowsFromTheTakeOffUntilTheHoldInTheAirAndCoversNothing) {
  platform::MemoryPrefStore store;
  const Watched w = PlayRound(store, 1.7);
  ASSERT_GT(w.shownFrames, 0) << "a first round shows the hint";
  EXPECT_GT(w.firstShown, 1.45) << "not before the take-off";
  EXPECT_LT(w.lastShown, 1.7 + 0.02) << "gone from the frame the finger is down in the air";
  EXPECT_TRUE(w.covered.empty()) << w.covered.front();
}

TEST(SpinHint, AFigureLeftToFallWithoutAHoldKeepsTheHintToTheEndOfTheRoundOverNothing) {
  platform::MemoryPrefStore store;
  const Watched w = PlayRound(store, 9);  // no press in the air at all
  ASSERT_GT(w.shownFrames, 30);
  EXPECT_TRUE(w.covered.empty()) << w.covered.front();
}

TEST(SpinHint, APlayerWhoHasFlippedBeforeNeverSeesIt) {
  platform::MemoryPrefStore store;
  store.SetInt("BestFlipCount", 1);
  EXPECT_EQ(PlayRound(store, 1.7).shownFrames, 0);
}

}  // namespace
