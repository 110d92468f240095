// FollowCamera: a 3D thing kept at a fixed place in the camera's view.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/object/world.h"
#include "platform/render/components.h"
#include "testing/engine_fixture.h"

namespace {

using platform::Quat;
using platform::Vec3;

bool SameTurn(Quat a, Quat b) { return std::abs(std::abs(platform::Dot(a, b)) - 1) < 1e-4f; }

TEST(FollowCamera, StaysAtItsOffsetInTheViewAsTheCameraMovesAndTurns) {
  auto engine = testing_support::MakePlatformEngine();
  auto& world = engine->world();
  auto& cameraObject = world.CreateObject("Camera");
  cameraObject.AddComponent<platform::Camera>();
  cameraObject.transform().SetPosition({10, 2, -3});
  cameraObject.transform().SetEulerAngles({0, 90, 0});  // looking along world +X
  auto& stand = world.CreateObject("Stand");
  auto& follow = stand.AddComponent<platform::FollowCamera>();
  follow.offset = {0, 1, 5};
  follow.rotation = {0, 180, 0};
  // Placed the moment it is switched on, before any frame.
  stand.SetActive(false);
  stand.SetActive(true);
  EXPECT_LT((stand.transform().position() - Vec3{15, 3, -3}).Length(), 1e-4f);
  EXPECT_TRUE(SameTurn(stand.transform().rotation(), Quat::Euler({0, 270, 0})));

  cameraObject.transform().SetPosition({0, 0, 0});
  cameraObject.transform().SetEulerAngles({0, 0, 0});
  engine->RunFrame();
  EXPECT_LT((stand.transform().position() - Vec3{0, 1, 5}).Length(), 1e-4f);
  EXPECT_TRUE(SameTurn(stand.transform().rotation(), Quat::Euler({0, 180, 0})));
}

TEST(FollowCamera, WithoutACameraItStaysWhereItIs) {
  auto engine = testing_support::MakePlatformEngine();
  auto& stand = engine->world().CreateObject("Stand");
  stand.transform().SetPosition({1, 2, 3});
  stand.AddComponent<platform::FollowCamera>();
  engine->RunFrames(2);
  EXPECT_EQ(stand.transform().position(), (Vec3{1, 2, 3}));
}

}  // namespace
