// The movers' showcase scene (assets/scenes/showcase.json, `--scene showcase`): the pointer
// carries a marker over the board, a balloon trails it on a spring, the mouse buttons turn
// the turntable, and the corners and the cursor are marked for the debug view.
#include <gtest/gtest.h>

#include "platform/debug/debug_draw.h"
#include "player/body.h"
#include "testing/fixture.h"

namespace play_test {
namespace {

using platform::InputEvent;
using platform::Vec3;

TEST(Showcase, ThePointerLeadsTheMarkerAndTheBalloonFollowsItOnItsSpring) {
  auto engine = testing_support::MakeEngine();
  testing_support::LoadOrFail(*engine, "showcase");
  engine->RunFrames(30);
  platform::GameObject& cursor = *engine->world().FindByPath("Cursor");
  platform::GameObject& balloon = *engine->world().FindByPath("Balloon");
  // A quarter of the screen right of and above the centre: a quarter of 25 m along X and Z.
  engine->QueueInput({InputEvent::Kind::PointerMove, {405, 720}, 0});
  engine->RunFrame();
  const Vec3 spot{6.25f, 0, 6.25f};
  EXPECT_LT((cursor.transform().position() - spot).Length(), 1e-4f);
  const Vec3 above = spot + Vec3{0, 3, 0};
  EXPECT_GT((balloon.transform().position() - above).Length(), 1.0f) << "the balloon lags behind";
  engine->RunSeconds(engine->time().realTime() + 4);
  EXPECT_LT((balloon.transform().position() - above).Length(), 0.05f) << "and settles over the marker";
}

TEST(Showcase, TheMouseButtonsTurnTheTurntableAndTheDebugViewMarksTheCornersAndTheCursor) {
  auto engine = testing_support::MakeEngine();
  engine->debugDraw().SetEnabled(true);
  testing_support::LoadOrFail(*engine, "showcase");
  engine->RunFrames(2);
  EXPECT_EQ(engine->debugDraw().spheres().size(), 5u);
  platform::Transform& table = engine->world().FindByPath("Turntable")->transform();
  engine->QueueInput({InputEvent::Kind::MouseDown, {}, 0});
  engine->RunFrames(6);
  EXPECT_NEAR(table.eulerAngles().y, 6 * 500.0f / 60, 0.05f);
  engine->QueueInput({InputEvent::Kind::MouseUp, {}, 0});
  engine->QueueInput({InputEvent::Kind::MouseDown, {}, 1});
  engine->RunFrames(3);
  EXPECT_NEAR(table.eulerAngles().y, 3 * 500.0f / 60, 0.05f);
}

}  // namespace
}  // namespace play_test
