// The camera follow: position only, at the target less the offset.
#include <gtest/gtest.h>

#include "player/camera_controller.h"
#include "testing/fixture.h"

namespace play_test {
namespace {

using platform::Vec3;

// Loads the scene afresh for each test and runs one frame, so tests start from a scene already in
// motion. Objects are looked up by path and dereferenced, so a path must exist in the scene.
struct CameraScene {
  CameraScene() {
    engine = testing_support::MakeEngine();
    testing_support::LoadOrFail(*engine, "play_camera");
    engine->RunFrame();
  }
  platform::GameObject& object(const char* path) { return *engine->world().FindByPath(path); }
  game::CameraController& controller(const char* path) { return *object(path).GetComponent<game::CameraController>(); }
  std::unique_ptr<platform::Engine> engine;
};

TEST(CameraFollow, StandsAtTheTargetLessTheOffset) {
  CameraScene s;
  game::CameraController& own = s.controller("Own Camera");
  own.followTarget = &s.object("Runner").transform();
  s.engine->RunFrame();
  // The runner stands at (1, 1, 1) and the offset is (0, -2, 5): 1 - 0, 1 + 2, 1 - 5.
  EXPECT_EQ(s.object("Own Camera").transform().position(), (Vec3{1, 3, -4}));

  s.object("Runner").transform().SetPosition({-2, 0.5f, 7});
  s.engine->RunFrame();
  EXPECT_EQ(s.object("Own Camera").transform().position(), (Vec3{-2, 2.5f, 2})) << "every frame, no smoothing";
}

TEST(CameraFollow, TurningTheTargetDoesNotTurnTheCamera) {
  CameraScene s;
  game::CameraController& own = s.controller("Own Camera");
  own.followTarget = &s.object("Runner").transform();
  const platform::Quat before = s.object("Own Camera").transform().rotation();
  // Turned about all three axes, so a rotation copied from any of them would show.
  s.object("Runner").transform().SetEulerAngles({40, 90, 10});
  s.engine->RunFrame();
  EXPECT_EQ(s.object("Own Camera").transform().rotation(), before);
}

TEST(CameraFollow, AControllerWithoutACameraMovesTheMainCamera) {
  CameraScene s;
  game::CameraController& rig = s.controller("Rig");
  // The controller has taken the main camera by itself; the test assigns only the target.
  EXPECT_EQ(rig.viewCamera.get(), s.object("Main Camera").GetComponent<platform::Camera>());
  rig.followTarget = &s.object("Runner").transform();
  s.engine->RunFrame();
  EXPECT_EQ(s.object("Main Camera").transform().position(), (Vec3{1, 3, -4}));
  // The camera moves, while the object holding the controller stays put.
  EXPECT_EQ(s.object("Rig").transform().position(), (Vec3{0, 0, 0}));
}

TEST(CameraFollow, WithoutATargetOrWithADestroyedOneTheCameraStays) {
  CameraScene s;
  s.engine->RunFrames(3);
  // With no target set, the camera keeps its place from the scene.
  EXPECT_EQ(s.object("Own Camera").transform().position(), (Vec3{3, 3, 3}));
  game::CameraController& own = s.controller("Own Camera");
  own.followTarget = &s.object("Runner").transform();
  s.engine->RunFrame();
  // followTarget is not cleared here, so the controller has to notice by itself that its target is
  // gone.
  s.engine->world().Destroy(s.object("Runner"));
  s.engine->RunFrames(2);
  // It stays where it last followed the runner and does not return to (3, 3, 3).
  EXPECT_EQ(s.object("Own Camera").transform().position(), (Vec3{1, 3, -4}));
}

}  // namespace
}  // namespace play_test
