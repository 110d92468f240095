// FollowCamera: a 3D thing kept at a fixed place in the camera's view.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/object/world.h"
#include "platform/render/components.h"
#include "testing/engine_fixture.h"

namespace {

using platform::Quat;
using platform::Vec3;

// A quaternion and its negation are the same rotation, so the sign of the dot product is dropped
// before comparing with 1. For unit quaternions the dot is the cosine of half the angle between
// them, so 1e-4 here lets through a difference of about 1.6 degrees.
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
  // With the camera turned 90 degrees, the offset's 5 ahead runs along world +X: 10 + 5, 2 + 1 and
  // -3 + 0 give (15, 3, -3). The turns about Y add up too, 90 + 180 = 270.
  EXPECT_LT((stand.transform().position() - Vec3{15, 3, -3}).Length(), 1e-4f);
  EXPECT_TRUE(SameTurn(stand.transform().rotation(), Quat::Euler({0, 270, 0})));

  cameraObject.transform().SetPosition({0, 0, 0});
  cameraObject.transform().SetEulerAngles({0, 0, 0});
  // Moving the camera does not by itself place the stand again in this test; the frame does. With
  // the camera at the origin and unturned, offset and rotation come out unchanged as world values.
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

TEST(FollowCamera, UnderAnotherLensItKeepsItsSizeAndPlaceOnScreen) {
  auto engine = testing_support::MakePlatformEngine();
  auto& camera = engine->world().CreateObject("Camera").AddComponent<platform::Camera>();
  auto& stand = engine->world().CreateObject("Stand");
  auto& follow = stand.AddComponent<platform::FollowCamera>();
  follow.offset = {0.5f, 1, 5};
  follow.referenceFieldOfView = 55;
  // Where the stand's centre lands on screen (y over depth, in units of the lens) and how big
  // a metre there looks.
  auto seen = [&](float fov) {
    camera.fieldOfView = fov;
    engine->RunFrame();
    const Vec3 p = stand.transform().position();
    const float t = std::tan(fov * platform::kDegToRad / 2);
    // The camera stays at the origin unturned, so p.z is the depth. At 55 degrees t is about 0.521
    // and p.z * t about 2.60, so the three values are about 0.19, 0.38 and 0.38. Keeping the third
    // means keeping p.z * t: at 40 degrees the stand has to move out to about 7.15, at 70 in to
    // about 3.72, with x and y as they were.
    return std::array<float, 3>{p.x / (p.z * t), p.y / (p.z * t), 1 / (p.z * t)};
  };
  const auto designed = seen(55);
  EXPECT_LT((stand.transform().position() - Vec3{0.5f, 1, 5}).Length(), 1e-4f) << "at its own lens, the offset as it is";
  for (float fov : {40.0f, 70.0f}) {
    SCOPED_TRACE(fov);
    const auto other = seen(fov);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(other[static_cast<size_t>(i)], designed[static_cast<size_t>(i)], 1e-4f);
  }
}

}  // namespace
