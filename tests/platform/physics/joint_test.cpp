// Joints: they keep bodies together, within their limits, and joined bodies never collide.
#include <algorithm>

#include "physics_fixture.h"

namespace platform::physicstest {
namespace {

// Turn of `child` relative to `parent` about `axis` (world), degrees, from the rest pose.
float TurnAbout(Quat parent, Quat child, Vec3 axis) {
  // The child's rotation as seen from the parent. The axis is therefore read in the parent's
  // frame, which matches the world here because the parent keeps its unrotated pose.
  Quat rel = parent.Inverse() * child;
  float along = Dot(Vec3{rel.x, rel.y, rel.z}, axis);
  // Takes only the part of the turn about the axis, which must have unit length. For 30 degrees,
  // along is sin 15 = 0.259 and w is cos 15 = 0.966; atan2 gives 15 and doubling gives 30. The
  // sign follows the right-hand rule.
  return 2 * std::atan2(along, rel.w) * kRadToDeg;
}

class Joints : public PhysicsTest {
 protected:
  // Both stay null until Limb() or the test sets them, and AnchorGap() needs both.
  Rigidbody* parent = nullptr;
  Rigidbody* child = nullptr;

  // A fixed parent at y = 5 and a 1 m limb hanging from it, joined at y = 4.5.
  template <class J>
  J& Limb() {
    parent = &Box("Parent", {0, 5, 0}, {0.5f, 0.5f, 0.5f});
    // Kinematic, so neither gravity nor the pull of the joint moves it, and every measured angle
    // is the child's own doing.
    parent->SetKinematic(true);
    GameObject& c = Object("Child", {0, 4, 0});
    child = &c.AddComponent<Rigidbody>();
    // Without drag the kick keeps its spin until a limit stops it.
    child->SetAngularDrag(0);
    auto& cap = c.AddComponent<CapsuleCollider>();
    cap.SetRadius(0.1f);
    cap.SetHeight(1);
    J& j = c.AddComponent<J>();
    j.SetConnectedBody(parent);
    // In the child's own space: 4 + 0.5 = 4.5, the same height as the parent's point 0.5 below its
    // centre.
    j.SetAnchor({0, 0.5f, 0});
    return j;
  }
  // Distance between the joint's point as each body carries it. Both are at y = 4.5 in the rest
  // pose, so the result is 0 until the joint gives way.
  float AnchorGap() const {
    return (child->transform().TransformPoint({0, 0.5f, 0}) - parent->transform().TransformPoint({0, -0.5f, 0})).Length();
  }
};

// limit repeats whichever of swing1, swing2 or twist the kick should run into, so a row states
// which span governs which direction.
struct ConeCase {
  const char* name;
  float swing1, swing2, twist;  // degrees
  Vec3 kick;          // rad/s, world
  bool measureTwist;  // the twist about the limb instead of the swing
  float limit;        // the span the kick runs into
};
void PrintTo(const ConeCase& c, std::ostream* os) { *os << c.name; }

class ConeTwist : public Joints, public testing::WithParamInterface<ConeCase> {};

// Spins the hanging limb once and follows it for 150 steps. The largest angle must land near the
// limit from both sides: a joint that ignored its limits would pass it, and one that was stiff
// would never get there.
TEST_P(ConeTwist, KeepsTheLimbAttachedAndWithinItsSpans) {
  ConeTwistJoint& j = Limb<ConeTwistJoint>();
  j.SetAxis({0, -1, 0});  // along the limb, downwards
  j.SetLimits(GetParam().swing1, GetParam().swing2, GetParam().twist);
  // With gravity on, the limb's weight would pull it back towards hanging and could keep it short
  // of the limit.
  child->SetUseGravity(false);
  Steps(1);
  child->SetAngularVelocity(GetParam().kick);
  float maxGap = 0, maxAngle = 0;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    // Maxima over all steps, since the limb can bounce off the limit and be far from it by the
    // end.
    maxGap = std::max(maxGap, AnchorGap());
    Quat pr = parent->transform().rotation(), cr = child->transform().rotation();
    // Swing is the angle between the two up directions, which a twist about the limb leaves
    // unchanged. The clamp is needed because rounding can push the dot product just past 1, where
    // acos gives NaN.
    float angle = GetParam().measureTwist ? std::fabs(TurnAbout(pr, cr, Vec3::Up()))
                                   : std::acos(std::clamp(Dot(pr * Vec3::Up(), cr * Vec3::Up()), -1.0f, 1.0f)) * kRadToDeg;
    maxAngle = std::max(maxAngle, angle);
  }
  EXPECT_LT(maxGap, 0.02f);
  EXPECT_LT(maxAngle, GetParam().limit + 4) << "limits overshoot by a few degrees at most";
  // For a limit of 30 the largest angle must fall between 26 and 34. In the rows with spans 20 and
  // 50 the windows are 16 to 24 and 46 to 54, so swapped spans would fail.
  EXPECT_GT(maxAngle, GetParam().limit - 4) << "the kick reaches the limit";
}

INSTANTIATE_TEST_SUITE_P(Kicks, ConeTwist,
                         // The limb hangs along -Y with axis (0, -1, 0): the second frame axis is
                         // the object's right (X), the third its forward (Z).
                         testing::Values(ConeCase{"SwingSideways", 30, 30, 20, {0, 0, 6}, false, 30},
                                         ConeCase{"SwingForward", 30, 30, 20, {6, 0, 0}, false, 30},
                                         ConeCase{"Twist", 30, 30, 20, {0, 4, 0}, true, 20},
                                         ConeCase{"SpanOneLimitsTurnsAboutTheThirdAxis", 20, 50, 20, {0, 0, 6}, false, 20},
                                         ConeCase{"SpanTwoLimitsTurnsAboutTheSecondAxis", 20, 50, 20, {6, 0, 0}, false, 50}),
                         [](const testing::TestParamInfo<ConeCase>& i) { return std::string(i.param.name); });

// lower must not be above 0 nor upper below it, as the limb starts at angle 0. The sign of kick
// picks the limit that has to be reached.
struct HingeCase {
  const char* name;
  float lower, upper;
  float kick;  // rad/s about +X
};
void PrintTo(const HingeCase& c, std::ostream* os) { *os << c.name; }

class Hinge : public Joints, public testing::WithParamInterface<HingeCase> {};

TEST_P(Hinge, TurnsOnlyAboutItsAxisBetweenItsLimits) {
  const HingeCase& c = GetParam();
  HingeJoint& j = Limb<HingeJoint>();
  j.SetAxis({1, 0, 0});
  j.SetLimits(c.lower, c.upper);
  child->SetUseGravity(false);
  Steps(1);
  child->SetAngularVelocity({c.kick, 0, 0.5f});  // a little off-axis spin the hinge must take out
  // All start from the rest angle, so lo never rises above 0 and hi never drops below it.
  float lo = 0, hi = 0, offAxis = 0;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    Quat pr = parent->transform().rotation(), cr = child->transform().rotation();
    float a = TurnAbout(pr, cr, Vec3::Right());
    lo = std::min(lo, a);
    hi = std::max(hi, a);
    offAxis = std::max(offAxis, std::fabs(TurnAbout(pr, cr, Vec3::Forward())));
  }
  EXPECT_LT(AnchorGap(), 0.02f);
  EXPECT_GT(lo, c.lower - 3);
  EXPECT_LT(hi, c.upper + 3);
  // Only the limit in the kick's direction must be reached. For "Up", hi has to lie between 57 and
  // 63, while lo merely has to stay above -13.
  if (c.kick > 0)
    EXPECT_GT(hi, c.upper - 3) << "a positive turn about the axis runs into the upper limit";
  else
    EXPECT_LT(lo, c.lower + 3) << "a negative turn runs into the lower limit";
  EXPECT_LT(offAxis, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Kicks, Hinge,
                         testing::Values(HingeCase{"Up", -10, 60, 6}, HingeCase{"Down", -45, 20, -6}),
                         [](const testing::TestParamInfo<HingeCase>& i) { return std::string(i.param.name); });

// The world pivot is the anchor at the starting pose, (0, 4, 0) + (1, 0, 0). The parent pointer
// stays null here, so the gap is worked out by hand instead of with AnchorGap().
TEST_F(Joints, AJointWithNoConnectedBodyHoldsItsBodyToTheWorld) {
  GameObject& c = Object("Pendulum", {0, 4, 0});
  child = &c.AddComponent<Rigidbody>();
  c.AddComponent<SphereCollider>().SetRadius(0.2f);
  auto& j = c.AddComponent<ConeTwistJoint>();
  j.SetAnchor({1, 0, 0});  // a pivot 1 m to the side: it swings down under it
  j.SetLimits(90, 90, 90);
  Steps(100);
  Vec3 pivot{1, 4, 0};
  EXPECT_NEAR((c.transform().TransformPoint({1, 0, 0}) - pivot).Length(), 0, 0.02f);
  // A body in free fall would pass this too; only together with the pivot check does it show a
  // swing.
  EXPECT_LT(c.transform().position().y, 3.8f) << "it swung down";
}

// The boxes overlap by half from the start and have no gravity, so a collision between them would
// both log an enter and push them apart.
TEST_F(Joints, JoinedBodiesDoNotCollideWithEachOther) {
  Rigidbody& a = Box("A", {0, 5, 0});
  Rigidbody& b = Box("B", {0, 5.5f, 0});  // half inside A
  a.SetUseGravity(false);
  b.SetUseGravity(false);
  ContactLog& logA = a.gameObject().AddComponent<ContactLog>();
  auto& j = b.gameObject().AddComponent<HingeJoint>();
  j.SetConnectedBody(&a);
  j.SetAxis({0, 0, 1});
  // Triggers of joined bodies do not report each other either.
  GameObject& sensor = Object("Sensor", {0, 5.5f, 0}, &b.transform());
  auto& s = sensor.AddComponent<SphereCollider>();
  s.SetTrigger(true);
  ContactLog& sensorLog = sensor.AddComponent<ContactLog>();
  Steps(30);
  EXPECT_TRUE(logA.entries.empty());
  EXPECT_TRUE(sensorLog.entries.empty());
  EXPECT_NEAR(b.transform().position().y - a.transform().position().y, 0.5f, 1e-3f) << "nothing pushed them apart";
}

TEST_F(Joints, BodiesCollideAgainOnceTheirJointIsGone) {
  Rigidbody& a = Box("A", {0, 5, 0});
  Rigidbody& b = Box("B", {0, 5.5f, 0});
  a.SetUseGravity(false);
  b.SetUseGravity(false);
  auto& j = b.gameObject().AddComponent<HingeJoint>();
  j.SetConnectedBody(&a);
  // These steps run while the joint still keeps the pair from colliding, so the test covers
  // lifting that rule from a living pair, not just boxes that never had a joint.
  Steps(10);
  j.SetEnabled(false);
  Steps(30);
  EXPECT_GT(b.transform().position().y - a.transform().position().y, 0.9f) << "pushed apart";
}

TEST_F(Joints, AChainOfBonesStaysTogetherWhileItFallsOntoTheGround) {
  Ground();
  GameObject& pelvis = Object("Pelvis", {0, 3, 0});
  // The tilt makes the chain land unevenly, which loads the joints more than a straight drop.
  pelvis.transform().SetRotation(Quat::Euler(0, 0, 30));
  Rigidbody& p = pelvis.AddComponent<Rigidbody>();
  p.SetMass(3);
  auto& pc = pelvis.AddComponent<CapsuleCollider>();
  pc.SetRadius(0.15f);
  pc.SetHeight(0.5f);
  pc.SetDirection(0);
  std::vector<GameObject*> bones{&pelvis};
  for (int i = 0; i < 2; ++i) {
    GameObject& bone = Object(i == 0 ? "Spine" : "Head", {0, 0, 0}, &bones.back()->transform());
    // Replaces the world position given above with one relative to the parent bone, so the tilted
    // chain is built straight along its own axis.
    bone.transform().SetLocalPosition({0, 0.45f, 0});
    bone.AddComponent<Rigidbody>();
    auto& cc = bone.AddComponent<CapsuleCollider>();
    // Shifts the capsule up from the bone's origin, where the joint sits; it spans about -0.03 to
    // 0.43 of the 0.45 m to the next bone.
    cc.SetCenter({0, 0.2f, 0});
    cc.SetRadius(0.12f);
    cc.SetHeight(0.45f);
    auto& j = bone.AddComponent<ConeTwistJoint>();
    // The new bone is not in the list yet, so back() is still its parent.
    j.SetConnectedBody(bones.back()->GetComponent<Rigidbody>());
    j.SetAxis({0, 1, 0});
    j.SetLimits(35, 35, 20);
    bones.push_back(&bone);
  }
  float maxGap = 0;
  for (int i = 0; i < 200; ++i) {
    Steps(1);
    // Starts at 1, because the pelvis has no joint to a bone before it.
    for (size_t k = 1; k < bones.size(); ++k) {
      // Each joint sits at its bone's origin, 0.45 m above its parent's origin.
      Vec3 atChild = bones[k]->transform().position();
      Vec3 atParent = bones[k - 1]->transform().TransformPoint({0, 0.45f, 0});
      maxGap = std::max(maxGap, (atChild - atParent).Length());
    }
  }
  EXPECT_LT(maxGap, 0.05f);
  // The head starts near y = 3.8, so this also shows that the chain fell, and the check below that
  // it did not sink through the ground.
  EXPECT_LT(bones[2]->transform().position().y, 0.6f) << "the chain lies on the ground";
  EXPECT_GT(bones[2]->transform().position().y, 0.0f);
}

}  // namespace
}  // namespace platform::physicstest
