// Bodies below a component that poses its descendants follow their transforms, and fall
// with their last driven velocity once it stops.
#include "physics_fixture.h"

namespace platform::physicstest {
namespace {

// Stands in for an Animator: while enabled it poses its children, moving them each fixed
// step along `velocity` and turning them about Y at `spin` degrees per second.
class Puppeteer : public Component {
 public:
  // In the parent's space, in metres per second. The rig in Build is neither turned nor scaled, so
  // there it is the world velocity as well.
  Vec3 velocity{};
  float spin = 0;
  // Tied to enabled(), so SetEnabled is how the tests start and stop the driving.
  bool DrivesDescendantPoses() const override { return enabled(); }
  void FixedUpdate() override {
    for (Transform* child : transform().children()) {
      child->SetLocalPosition(child->localPosition() + velocity * Time::kFixedDelta);
      child->SetLocalRotation(child->localRotation() * Quat::AxisAngle(Vec3::Up(), spin * Time::kFixedDelta));
    }
  }
};

class Driven : public PhysicsTest {
 protected:
  GameObject* rig = nullptr;
  Puppeteer* puppeteer = nullptr;
  Rigidbody* bone = nullptr;

  // Rig and bone start at the same world point, so the bone's local position begins at zero and
  // shows just what the driver added. Angular drag is off so that the spin left at release does
  // not fade.
  void Build(bool kinematicBone = false) {
    rig = &Object("Rig", {0, 10, 0});
    puppeteer = &rig->AddComponent<Puppeteer>();
    puppeteer->velocity = {2, 0, 1};
    puppeteer->spin = 90;
    GameObject& b = Object("Bone", {0, 10, 0}, &rig->transform());
    bone = &b.AddComponent<Rigidbody>();
    bone->SetKinematic(kinematicBone);
    bone->SetAngularDrag(0);
    b.AddComponent<CapsuleCollider>().SetRadius(0.2f);
  }
};

TEST_F(Driven, ABodyBelowAnEnabledDriverFollowsItsTransformWhateverItsOwnSetting) {
  Build();
  Steps(30);
  EXPECT_TRUE(bone->followsTransform());
  Vec3 p = bone->transform().localPosition();
  EXPECT_NEAR(p.x, 2 * 0.6f, 1e-4f);
  EXPECT_NEAR(p.y, 0, 1e-6f) << "gravity does not pull a driven body";
  EXPECT_NEAR(p.z, 0.6f, 1e-4f);
  EXPECT_NEAR(bone->velocity().x, 2, 0.01f) << "its velocity is that of its driven motion";
}

TEST_F(Driven, WhenTheDriverStopsTheBodyFallsStartingWithItsLastDrivenVelocity) {
  Build();
  Steps(30);
  puppeteer->SetEnabled(false);
  Vec3 before = bone->transform().position();
  Steps(1);
  EXPECT_FALSE(bone->followsTransform());
  EXPECT_NEAR(bone->velocity().x, 2, 0.01f);
  EXPECT_NEAR(bone->velocity().z, 1, 0.01f);
  // The first free step already adds gravity: -9.81 * 0.02 is about -0.196 m/s on top of a driven
  // velocity with no Y part.
  EXPECT_NEAR(bone->velocity().y, -9.81f * 0.02f, 0.01f);
  EXPECT_NEAR(bone->angularVelocity().y, 90 * kDegToRad, 0.02f) << "and keeps turning";
  Vec3 moved = bone->transform().position() - before;
  EXPECT_NEAR(moved.x, 2 * 0.02f, 1e-3f);
  Steps(25);
  EXPECT_LT(bone->transform().position().y, before.y - 1) << "simulated with its own settings: it falls";
}

TEST_F(Driven, PushesGivenAsTheDriverStopsReachTheBodyAtTheNextStep) {
  Build();
  bone->SetUseGravity(false);
  Steps(10);
  puppeteer->SetEnabled(false);
  // Without this the body would start with the driven 2 and 1 m/s along X and Z. These calls come
  // after the driver is off and before the next step, which is what makes them count.
  bone->SetVelocity({});       // game code overrides the driven motion
  bone->SetAngularVelocity({});
  bone->AddImpulse({0, 5, 0});  // 1 kg: +5 m/s
  Steps(1);
  EXPECT_NEAR(bone->velocity().x, 0, 1e-4f);
  EXPECT_NEAR(bone->velocity().y, 5, 1e-4f);
}

TEST_F(Driven, PushesGivenWhileStillDrivenAreDropped) {
  Build();
  bone->SetUseGravity(false);
  Steps(5);
  bone->AddImpulse({0, 5, 0});
  // The driver stays on for three more steps, so the impulse is long past when the body is
  // released; kept, it would show as 5 m/s.
  Steps(3);
  puppeteer->SetEnabled(false);
  Steps(1);
  EXPECT_NEAR(bone->velocity().y, 0, 1e-3f) << "no kick stored up while it followed its transform";
}

TEST_F(Driven, AKinematicBodyStaysKinematicWhenTheDriverStops) {
  Build(true);
  Steps(10);
  puppeteer->SetEnabled(false);
  Vec3 p = bone->transform().position();
  Steps(10);
  EXPECT_TRUE(bone->followsTransform());
  EXPECT_EQ(bone->transform().position().y, p.y);
}

TEST_F(Driven, DrivingStartsAgainWhenTheDriverComesBack) {
  Build();
  Steps(10);
  puppeteer->SetEnabled(false);
  Steps(10);
  float y = bone->transform().localPosition().y;
  EXPECT_LT(y, -0.1f);
  // The Puppeteer adds to the current local position and has no Y velocity, so it holds the height
  // the bone has fallen to instead of lifting it back to 0.
  puppeteer->SetEnabled(true);
  Steps(10);
  EXPECT_TRUE(bone->followsTransform());
  EXPECT_NEAR(bone->transform().localPosition().y, y, 1e-5f) << "held where the driver keeps it";
}

TEST_F(Driven, OnlyAStrictAncestorDrives) {
  GameObject& o = Object("Self", {0, 10, 0});
  // Driver and body sit on the same object, so gravity rules: 20 steps drop it about 0.82 m, to
  // 9.18.
  o.AddComponent<Puppeteer>();
  Rigidbody& rb = o.AddComponent<Rigidbody>();
  o.AddComponent<SphereCollider>();
  Steps(20);
  EXPECT_FALSE(rb.followsTransform());
  EXPECT_LT(rb.transform().position().y, 9.5f);
}

TEST_F(Driven, ADriverHigherUpTheHierarchyDrivesTheWholeChain) {
  GameObject& top = Object("Top", {0, 10, 0});
  // Its velocity and spin stay zero, so the driver holds mid and, through it, leaf in place. leaf
  // is a grandchild of Top, yet follows.
  Puppeteer& p = top.AddComponent<Puppeteer>();
  GameObject& mid = Object("Mid", {0, 10, 0}, &top.transform());
  GameObject& leaf = Object("Leaf", {0, 9, 0}, &mid.transform());
  Rigidbody& a = mid.AddComponent<Rigidbody>();
  mid.AddComponent<SphereCollider>().SetRadius(0.2f);
  Rigidbody& b = leaf.AddComponent<Rigidbody>();
  leaf.AddComponent<SphereCollider>().SetRadius(0.2f);
  Steps(10);
  EXPECT_TRUE(a.followsTransform());
  EXPECT_TRUE(b.followsTransform());
  EXPECT_EQ(leaf.transform().position().y, 9.0f);
  p.SetEnabled(false);
  Steps(20);
  EXPECT_LT(leaf.transform().position().y, 8.5f);
  EXPECT_LT(mid.transform().position().y, 9.5f);
  // Both fall alike: the child's written pose is not undone by its parent's write.
  EXPECT_NEAR(mid.transform().position().y - leaf.transform().position().y, 1.0f, 1e-3f);
}

}  // namespace
}  // namespace platform::physicstest
