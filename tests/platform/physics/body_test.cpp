// Bodies: gravity, kinematic switches, velocities, impulses, freezes, teleports, shapes.
#include "physics_fixture.h"

namespace platform::physicstest {
namespace {

using Bodies = PhysicsTest;

// Moves its object along a fixed velocity every fixed step (game code driving a kinematic body).
class Mover : public Component {
 public:
  Vec3 velocity{};
  void FixedUpdate() override { transform().SetPosition(transform().position() + velocity * Time::kFixedDelta); }
};

struct GravityCase {
  const char* name;
  bool useGravity;
  bool kinematic;
  bool falls;
};
// GoogleTest finds this overload by the argument's namespace and prints the case's name in
// failures instead of its raw bytes.
void PrintTo(const GravityCase& c, std::ostream* os) { *os << c.name; }

class GravityPerBody : public PhysicsTest, public testing::WithParamInterface<GravityCase> {};

TEST_P(GravityPerBody, PullsOnlyDynamicBodiesThatUseIt) {
  Rigidbody& subject = Ball("Subject", {0, 10, 0});
  subject.SetUseGravity(GetParam().useGravity);
  subject.SetKinematic(GetParam().kinematic);
  Rigidbody& witness = Ball("Witness", {5, 10, 0});  // always falls: gravity is per body
  Steps(25);
  // Semi-implicit Euler over n steps: g dt^2 n (n + 1) / 2.
  const float drop = 9.81f * 0.02f * 0.02f * 25 * 26 / 2;
  // 25 steps give a drop of 9.81 * 0.0004 * 325, about 1.275 m, so the witness ends near 8.725.
  EXPECT_NEAR(witness.transform().position().y, 10 - drop, 0.01f);
  if (GetParam().falls)
    EXPECT_NEAR(subject.transform().position().y, 10 - drop, 0.01f);
  else
    EXPECT_EQ(subject.transform().position().y, 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, GravityPerBody,
                         testing::Values(GravityCase{"DynamicWithGravity", true, false, true},
                                         GravityCase{"DynamicWithoutGravity", false, false, false},
                                         GravityCase{"Kinematic", true, true, false}),
                         [](const testing::TestParamInfo<GravityCase>& i) { return std::string(i.param.name); });

TEST_F(Bodies, TurningGravityOnLaterWakesAndPullsTheBody) {
  Rigidbody& b = Ball("B", {0, 5, 0});
  b.SetUseGravity(false);
  Steps(200);  // long enough to fall asleep
  EXPECT_EQ(b.transform().position().y, 5.0f);
  b.SetUseGravity(true);
  // A sleeping body is not moved by Bullet, so SetUseGravity has to wake it. Ten steps then drop
  // it about 0.22 m, to 4.78.
  Steps(10);
  EXPECT_LT(b.transform().position().y, 4.9f);
}

TEST_F(Bodies, WorldGravityChangesReachEveryBodyThatUsesGravity) {
  Rigidbody& a = Ball("A", {0, 5, 0});
  Rigidbody& off = Ball("Off", {3, 5, 0});
  off.SetUseGravity(false);
  physics().SetGravity({2, 0, 0});
  // 0.2 s at 2 m/s^2 make about 0.4 m/s along X; the old downward pull must be gone, not added to.
  Steps(10);
  EXPECT_GT(a.velocity().x, 0.3f);
  EXPECT_NEAR(a.velocity().y, 0, 1e-5f);
  EXPECT_EQ(off.velocity().x, 0.0f);
}

TEST_F(Bodies, AKinematicBodyFollowsItsTransformAndPushesDynamicBodies) {
  Ground();
  Rigidbody& pusher = Box("Pusher", {-3, 0.5f, 0});
  pusher.SetKinematic(true);
  pusher.gameObject().AddComponent<Mover>().velocity = {2, 0, 0};
  Rigidbody& crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 1);
  Steps(100);  // 2 s at 2 m/s: the pusher goes from -3 to +1
  EXPECT_NEAR(pusher.transform().position().x, 1.0f, 1e-3f);
  EXPECT_NEAR(pusher.transform().position().y, 0.5f, 1e-6f);
  EXPECT_GT(crate.transform().position().x, 1.9f) << "pushed ahead of the pusher";
  EXPECT_NEAR(pusher.velocity().x, 2.0f, 0.05f) << "Bullet derives the velocity of a moved kinematic body";
}

TEST_F(Bodies, SwitchingKinematicToDynamicKeepsTheVelocityItWasMovedWith) {
  Rigidbody& b = Box("B", {0, 5, 0});
  b.SetKinematic(true);
  b.SetUseGravity(false);
  Mover& m = b.gameObject().AddComponent<Mover>();
  m.velocity = {3, 0, -1};
  Steps(10);
  EXPECT_TRUE(b.followsTransform());
  // No step runs between stopping the mover and clearing kinematic, so the last motion seen is
  // still the mover's. A step with the transform at rest would have left nothing to carry over.
  m.SetEnabled(false);
  b.SetKinematic(false);
  Steps(1);
  EXPECT_FALSE(b.followsTransform());
  EXPECT_NEAR(b.velocity().x, 3.0f, 0.01f);
  EXPECT_NEAR(b.velocity().z, -1.0f, 0.01f);
  float x = b.transform().position().x;
  Steps(10);
  EXPECT_NEAR(b.transform().position().x, x + 3.0f * 0.2f, 0.02f) << "it keeps moving on its own";
}

TEST_F(Bodies, SwitchingDynamicToKinematicHoldsTheBodyAtItsTransform) {
  Rigidbody& b = Ball("B", {0, 10, 0});
  Steps(20);
  b.SetKinematic(true);
  Steps(1);
  // Read one step after the switch, so the exact comparison below starts from a pose the body
  // already holds as kinematic.
  float y = b.transform().position().y;
  Steps(30);
  EXPECT_EQ(b.transform().position().y, y);
  b.SetKinematic(false);
  Steps(10);
  EXPECT_LT(b.transform().position().y, y - 0.05f) << "dynamic again, it falls";
}

struct ImpulseCase {
  float mass;
  Vec3 impulse;
};

class Impulses : public PhysicsTest, public testing::WithParamInterface<ImpulseCase> {};

TEST_P(Impulses, ChangeVelocityByImpulseOverMassAtOnce) {
  Rigidbody& b = Ball("B", {0, 5, 0}, 0.5f, GetParam().mass);
  b.SetUseGravity(false);
  b.SetAngularDrag(0);
  // Lets the body join Bullet first, so the impulse acts on a live body; the case before the first
  // step has its own test.
  Steps(1);
  b.AddImpulse(GetParam().impulse);
  // Checked with no step in between: 4 kg given (-8, 2, 0) must read (-2, 0.5, 0) straight away.
  Vec3 expected = GetParam().impulse / GetParam().mass;
  EXPECT_NEAR(b.velocity().x, expected.x, 1e-5f);
  EXPECT_NEAR(b.velocity().y, expected.y, 1e-5f);
  EXPECT_NEAR(b.velocity().z, expected.z, 1e-5f);
  Vec3 before = b.transform().position();
  Steps(5);
  Vec3 moved = b.transform().position() - before;
  EXPECT_NEAR(moved.x, expected.x * 0.1f, 1e-4f);
  EXPECT_NEAR(moved.y, expected.y * 0.1f, 1e-4f);
  EXPECT_LT(b.angularVelocity().Length(), 1e-6f) << "at the centre of mass: no spin";
}

INSTANTIATE_TEST_SUITE_P(Masses, Impulses,
                         testing::Values(ImpulseCase{1, {2, 0, 0}}, ImpulseCase{0.5f, {0, 3, 1}},
                                         ImpulseCase{4, {-8, 2, 0}}));

TEST_F(Bodies, AnImpulseAndAVelocityGivenBeforeTheFirstStepAreKept) {
  Rigidbody& b = Ball("B", {0, 5, 0}, 0.5f, 2);
  b.SetUseGravity(false);
  b.SetVelocity({1, 0, 0});
  b.AddImpulse({0, 0, 4});  // the body joins Bullet at the next step
  EXPECT_EQ(b.velocity().x, 1.0f);
  Steps(1);
  EXPECT_NEAR(b.velocity().x, 1.0f, 1e-5f);
  // 4 over 2 kg is 2 m/s, along an axis the set velocity leaves at zero, so the effects of both
  // calls can be told apart.
  EXPECT_NEAR(b.velocity().z, 2.0f, 1e-5f);
}

TEST_F(Bodies, AVelocityAndAnImpulseRightAfterClearingKinematicApply) {
  Rigidbody& b = Box("B", {0, 5, 0}, {1, 1, 1}, 2);
  b.SetKinematic(true);
  b.SetUseGravity(false);
  Steps(3);
  b.SetKinematic(false);
  b.SetVelocity({});
  b.AddImpulse({0, 6, 0});
  // 6 over 2 kg is 3 m/s, read before a step. The impulse would have had no effect had the body
  // still counted as kinematic.
  EXPECT_NEAR(b.velocity().y, 3, 1e-5f) << "dynamic at once";
  Steps(1);
  EXPECT_NEAR(b.velocity().y, 3, 1e-5f);
}

TEST_F(Bodies, AnImpulseDoesNotMoveAKinematicBody) {
  Rigidbody& b = Box("B", {0, 5, 0});
  b.SetKinematic(true);
  Steps(1);
  b.AddImpulse({10, 0, 0});
  Steps(5);
  EXPECT_EQ(b.transform().position().x, 0.0f);
}

TEST_F(Bodies, AForceActsForOneStepAsForceTimesStepOverMass) {
  Rigidbody& b = Ball("B", {0, 5, 0}, 0.5f, 2);
  b.SetUseGravity(false);
  Steps(1);
  b.AddForce({10, 0, 0});
  Steps(1);
  EXPECT_NEAR(b.velocity().x, 10 * 0.02f / 2, 1e-5f);
  Steps(3);
  EXPECT_NEAR(b.velocity().x, 10 * 0.02f / 2, 1e-5f) << "the force is gone after its step";
}

TEST_F(Bodies, ChangingTheMassChangesTheResponseToImpulses) {
  Rigidbody& b = Ball("B", {0, 5, 0});
  b.SetUseGravity(false);
  Steps(1);
  b.SetMass(5);
  b.AddImpulse({10, 0, 0});
  // 10 over the new 5 kg is 2 m/s, read with no step in between, so a mass change must not wait
  // for the next step.
  EXPECT_NEAR(b.velocity().x, 2.0f, 1e-5f);
  EXPECT_EQ(b.mass(), 5.0f);
}

TEST_F(Bodies, DragSlowsABodyByOneOverOnePlusDragTimesStepEachStep) {
  Rigidbody& b = Ball("B", {0, 5, 0});
  b.SetUseGravity(false);
  b.SetDrag(2);
  b.SetVelocity({10, 0, 0});
  Steps(10);
  // Ten steps leave 10 / 1.04^10, about 6.756 m/s. Multiplying by 1 - 0.04 each step would give
  // about 6.648, far outside the tolerance, so the test pins the formula.
  EXPECT_NEAR(b.velocity().x, 10 * std::pow(1 / (1 + 2 * 0.02f), 10.0f), 1e-3f);
}

struct FreezeCase {
  const char* name;
  RigidbodyConstraints freeze;
  Vec3 velocity;
  Vec3 spin;
  Vec3 heldAxes;    // 1 where the position must not change
  // True also where nothing tries to turn the body, as in PositionXZ, which has no spin.
  bool holdsRotation;
};
void PrintTo(const FreezeCase& c, std::ostream* os) { *os << c.name; }

class Freezes : public PhysicsTest, public testing::WithParamInterface<FreezeCase> {};

TEST_P(Freezes, HoldTheFrozenAxesWhileTheOthersMove) {
  const FreezeCase& c = GetParam();
  Rigidbody& b = Box("B", {0, 10, 0});
  b.SetConstraints(c.freeze);
  EXPECT_EQ(b.constraints(), c.freeze);
  // The start pose is read after this step, so its bit of fall does not count as movement.
  Steps(1);
  b.SetVelocity(c.velocity);
  b.SetAngularVelocity(c.spin);
  Vec3 p0 = b.transform().position();
  Quat r0 = b.transform().rotation();
  Steps(20);
  Vec3 p = b.transform().position();
  const float held[3] = {c.heldAxes.x, c.heldAxes.y, c.heldAxes.z};
  const float start[3] = {p0.x, p0.y, p0.z}, now[3] = {p.x, p.y, p.z};
  for (int a = 0; a < 3; ++a) {
    // Frozen axes must stay put. A free axis is checked when something moves it: Y by gravity, X
    // and Z if given a velocity. In the Rotation case X travels 0.4 m in 20 steps, Y falls about
    // 0.82 m, and Z is not checked.
    if (held[a] != 0) {
      EXPECT_NEAR(now[a], start[a], 1e-5f) << "axis " << a;
    } else if (a == 1 || (a == 0 && c.velocity.x != 0) || (a == 2 && c.velocity.z != 0)) {
      EXPECT_GT(std::fabs(now[a] - start[a]), 0.1f) << "axis " << a << " is free";
    }
  }
  // In degrees. The PositionY case spins at 2 rad/s for 0.4 s, roughly 46 degrees, well over the 5
  // asked for.
  float turned = AngleBetween(r0, b.transform().rotation());
  if (c.holdsRotation)
    EXPECT_LT(turned, 0.01f);
  else
    EXPECT_GT(turned, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Freezes,
    testing::Values(
        FreezeCase{"PositionY", RigidbodyConstraints::FreezePositionY, {1, 0, 0}, {0, 2, 0}, {0, 1, 0}, false},
        FreezeCase{"PositionXZ", RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ,
                   {2, 0, 2}, {0, 0, 0}, {1, 0, 1}, true},
        FreezeCase{"Rotation", RigidbodyConstraints::FreezeRotation, {1, 0, 0}, {3, 2, 1}, {0, 0, 0}, true},
        FreezeCase{"All", RigidbodyConstraints::FreezeAll, {1, 2, 3}, {3, 2, 1}, {1, 1, 1}, true}),
    [](const testing::TestParamInfo<FreezeCase>& i) { return std::string(i.param.name); });

TEST_F(Bodies, FreezeFlagsReadFromTheSceneAreTheConstraints) {
  Rigidbody& b = Box("B", {0, 10, 0});
  b.FreezeAll();
  EXPECT_EQ(b.constraints(), RigidbodyConstraints::FreezeAll);
  // SetConstraints replaces the flags instead of adding to them, so the position freezes set by
  // FreezeAll are gone.
  b.SetConstraints(RigidbodyConstraints::FreezeRotationY);
  EXPECT_EQ(b.constraints(), RigidbodyConstraints::FreezeRotationY);
  EXPECT_FALSE(HasAny(b.constraints(), RigidbodyConstraints::FreezePosition));
}

TEST_F(Bodies, WritingTheTransformOfADynamicBodyTeleportsItAndKeepsItsVelocity) {
  Rigidbody& b = Ball("B", {0, 50, 0});
  b.SetVelocity({4, 0, 0});
  Steps(10);
  Vec3 v = b.velocity();
  b.transform().SetPosition({-20, 30, 5});
  Steps(1);
  Vec3 p = b.transform().position();
  // The step starts at the written position and adds one step of motion: -20 + 4 * 0.02 is -19.92.
  EXPECT_NEAR(p.x, -20 + v.x * 0.02f, 1e-3f);
  EXPECT_NEAR(p.z, 5.0f, 1e-5f);
  // Gravity is added to the velocity first and the move uses the new velocity, so Y goes from 30
  // to about 29.957.
  EXPECT_NEAR(p.y, 30 + (v.y - 9.81f * 0.02f) * 0.02f, 1e-3f);
  EXPECT_NEAR(b.velocity().x, v.x, 1e-4f) << "velocity survives the teleport";
  EXPECT_NEAR(b.velocity().y, v.y - 9.81f * 0.02f, 1e-3f);
}

TEST_F(Bodies, RotatingADynamicBodyByItsTransformTurnsIt) {
  Rigidbody& b = Box("B", {0, 5, 0});
  b.SetUseGravity(false);
  Steps(2);
  Quat turned = Quat::Euler(0, 90, 0);
  b.transform().SetRotation(turned);
  Steps(3);
  EXPECT_LT(AngleBetween(b.transform().rotation(), turned), 0.01f);
}

TEST_F(Bodies, ABoxComesToRestOnTheGroundAndSleepsUntilWoken) {
  Ground();
  Rigidbody& b = Box("B", {0, 2, 0});
  Steps(300);
  EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
  EXPECT_TRUE(b.isSleeping());
  b.WakeUp();
  EXPECT_FALSE(b.isSleeping());
}

TEST_F(Bodies, AStaticColliderFollowsItsTransformAndWakesTheBodiesOnIt) {
  GameObject& ground = Ground();
  Rigidbody& b = Box("B", {0, 0.5f, 0});
  Steps(200);
  // The sleep is a precondition: an awake box would fall by itself, and the test would not show
  // that moving the ground wakes it.
  ASSERT_TRUE(b.isSleeping());
  ground.transform().SetPosition(ground.transform().position() - Vec3{0, 2, 0});
  Steps(100);
  EXPECT_NEAR(b.transform().position().y, -1.5f, 0.03f) << "fell onto the moved ground";
}

TEST_F(Bodies, AStaticMarkedBodyHoldsStillUntilTheMarkIsCleared) {
  Rigidbody& b = Ball("B", {0, 5, 0});
  b.gameObject().SetStatic(true);
  Steps(20);
  EXPECT_EQ(b.transform().position().y, 5.0f);
  // The static mark makes the body follow its transform just as kinematic does, so gravity does
  // not reach it.
  EXPECT_TRUE(b.followsTransform());
  b.gameObject().SetStatic(false);
  Steps(10);
  EXPECT_LT(b.transform().position().y, 4.9f);
}

TEST_F(Bodies, ShapesAreScaledByTheirObjectsLossyScale) {
  Ground();
  GameObject& parent = Object("Parent", {0, 0, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  GameObject& ball = Object("Ball", {0, 3, 0}, &parent.transform());
  ball.AddComponent<Rigidbody>();
  ball.AddComponent<SphereCollider>().SetRadius(0.25f);  // 0.5 m once scaled
  GameObject& box = Object("Box", {4, 3, 0});
  box.transform().SetLocalScale({1, 0.5f, 1});
  box.AddComponent<Rigidbody>();
  box.AddComponent<BoxCollider>().SetSize({1, 2, 1});  // 1 m tall once scaled
  // With the scale ignored, the ball would rest at 0.25 and the box at 1, so 0.5 for both shows it
  // was applied.
  Steps(150);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
}

TEST_F(Bodies, ACapsuleLiesAlongItsDirection) {
  Ground();
  for (int d = 0; d < 3; ++d) {
    GameObject& o = Object("Capsule" + std::to_string(d), {3.0f * d, 2, 0});
    // Frozen so that the capsules hang at y = 2 as dynamic bodies and take the hit without moving.
    o.AddComponent<Rigidbody>().FreezeAll();
    auto& c = o.AddComponent<CapsuleCollider>();
    c.SetRadius(0.2f);
    // The height counts the round ends: standing along Y the capsule reaches 1 m up from its
    // centre, not 1.2.
    c.SetHeight(2);
    c.SetDirection(d);
  }
  // A body dropped onto each capsule from above lands on its top: 0.2 m radius up, unless
  // the capsule stands along Y (1 m up).
  std::vector<Rigidbody*> probes;
  // The sphere's own radius of 0.1 comes on top, so the centres rest at 3.1 over the standing
  // capsule and at 2.3 over the others.
  for (int d = 0; d < 3; ++d) probes.push_back(&Ball("Probe" + std::to_string(d), {3.0f * d, 4, 0}, 0.1f));
  Steps(60);
  for (int d = 0; d < 3; ++d)
    EXPECT_NEAR(probes[d]->transform().position().y, 2 + (d == 1 ? 1.0f : 0.2f) + 0.1f, 0.03f) << "direction " << d;
}

TEST_F(Bodies, SeveralCollidersUnderOneBodyFormOneCompound) {
  Ground();
  GameObject& root = Object("Root", {0, 3, 0});
  Rigidbody& rb = root.AddComponent<Rigidbody>();
  ContactLog& rootLog = root.AddComponent<ContactLog>();
  // Two legs, overlapping each other: one body, so they never report each other.
  for (float x : {-0.3f, 0.3f}) {
    GameObject& leg = Object(x < 0 ? "LeftLeg" : "RightLeg", {x, 2, 0}, &root.transform());
    // 0.8 m wide at x = -0.3 and 0.3, the legs overlap by 0.2 m around the middle. Their centres
    // lie 1 m below the root, whose own object is given no collider.
    leg.AddComponent<BoxCollider>().SetSize({0.8f, 1, 0.5f});
    leg.AddComponent<ContactLog>();
  }
  // The collider finds the body on its parent, which is what joins both legs into it.
  EXPECT_EQ(root.transform().Find("LeftLeg")->gameObject().GetComponent<BoxCollider>()->attachedRigidbody(), &rb);
  Steps(200);
  // The legs reach 1.5 m below the body's origin; they stand on the ground.
  EXPECT_NEAR(root.transform().position().y, 1.5f, 0.03f);
  EXPECT_NEAR(rb.worldCenterOfMass().y, 0.5f, 0.03f) << "mass sits in the legs";
  for (auto& e : rootLog.entries) EXPECT_EQ(e.otherObject, "Ground");
  EXPECT_EQ(rootLog.CountFrom("Ground"), 2) << "each leg's landing reaches the body's object";
}

TEST_F(Bodies, ContinuousCollisionStopsAFastSmallBodyAThinWallWouldMiss) {
  for (bool continuous : {false, true}) {
    // A fresh engine for each setting, so the second run shares no body or step count with the
    // first.
    auto e = MakeEngine();
    GameObject& wall = e->world().CreateObject("Wall");
    wall.AddComponent<BoxCollider>().SetSize({10, 0.05f, 10});
    GameObject& o = e->world().CreateObject("Bullet");
    // At 150 m/s a step covers 3 m, so the ball is at about 3.4, 0.4 and -2.6 in turn. With a
    // radius of 0.05 it touches the 0.05 m wall at y = 0 in none of these places.
    o.transform().SetPosition({0, 3.4f, 0});
    Rigidbody& rb = o.AddComponent<Rigidbody>();
    rb.SetContinuous(continuous);
    o.AddComponent<SphereCollider>().SetRadius(0.05f);
    rb.SetVelocity({0, -150, 0});
    while (e->physics().stepCount() < 10) e->RunFrame();
    if (continuous)
      EXPECT_GT(o.transform().position().y, -0.5f) << "stopped at the wall";
    else
      EXPECT_LT(o.transform().position().y, -5.0f) << "without it, 3 m per step skips the wall";
  }
}

TEST_F(Bodies, ADisabledRigidbodyLeavesItsCollidersStatic) {
  Ground();
  Rigidbody& b = Box("B", {0, 3, 0});
  Steps(5);
  EXPECT_EQ(physics().bodyCount(), 1);
  b.SetEnabled(false);
  float y = b.transform().position().y;
  Steps(20);
  EXPECT_EQ(physics().bodyCount(), 0);
  EXPECT_EQ(b.transform().position().y, y);
  // The collider stays but no longer belongs to a body, so it keeps its place as static geometry.
  EXPECT_EQ(b.gameObject().GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
  b.SetEnabled(true);
  // Enabled again, the body falls anew: 20 steps give at least about 0.82 m, more than the 0.3
  // asked for.
  Steps(20);
  EXPECT_LT(b.transform().position().y, y - 0.3f);
  EXPECT_EQ(physics().bodyCount(), 1);
}

}  // namespace
}  // namespace platform::physicstest
