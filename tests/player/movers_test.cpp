// The scene's movers and markers on a small fixture (tests/scenes/movers.json): the spring
// follower, the pointer mover, the trick preview turner and the markers.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animation/animation.h"
#include "platform/debug/debug_draw.h"
#include "platform/system/log.h"
#include "player/body.h"
#include "player/markers.h"
#include "player/move_controller.h"
#include "player/rotate_triks_maneken.h"
#include "testing/fixture.h"

namespace play_test {
namespace {

using platform::InputEvent;
using platform::Quat;
using platform::Vec2;
using platform::Vec3;

// The step the expected values are worked out with. The turning tests rely on one RunFrame
// advancing the clock by this much.
constexpr float kFrame = 1.0f / 60;

// Each test gets its own engine and a newly loaded scene, so objects it moves, switches on or
// destroys do not reach the next one. Several fixture objects start inactive and are enabled by
// the test that needs them.
class Movers : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing_support::MakeEngine();
    testing_support::LoadOrFail(*engine, "movers");
  }
  platform::GameObject& Find(const std::string& path) {
    platform::GameObject* o = engine->world().FindByPath(path);
    if (!o) ADD_FAILURE() << "no object at " << path;
    return *o;
  }
  template <class T>
  T& Get(const std::string& path) {
    return *Find(path).GetComponent<T>();
  }
  Vec3 At(const std::string& path) { return Find(path).transform().position(); }
  // Counts error lines only, so a test can require that a complaint is made exactly once however
  // many frames run.
  size_t ErrorLinesWith(const std::string& part) {
    size_t n = 0;
    for (auto& line : engine->log().lines())
      n += line.level == platform::LogLevel::Error && line.text.find(part) != std::string::npos;
    return n;
  }
  // Same orientation (either sign of the quaternion).
  static bool SameTurn(Quat a, Quat b, float tolerance = 1e-4f) {
    // The dot product of two unit quaternions is the cosine of half the angle between them, up to
    // sign. The default tolerance of 1e-4 therefore accepts a difference of about 1.6 degrees;
    // finer errors need a smaller one.
    return std::abs(std::abs(platform::Dot(a, b)) - 1) < tolerance;
  }

  std::unique_ptr<platform::Engine> engine;
};

// Copies both arguments first so that each is evaluated once, and compares by component so a
// failure shows which axis is off. The do-while makes it a single statement, usable after an if
// without braces.
#define EXPECT_VEC_NEAR(a, b, tol)        \
  do {                                    \
    const Vec3 va_ = (a), vb_ = (b);      \
    EXPECT_NEAR(va_.x, vb_.x, tol) << #a; \
    EXPECT_NEAR(va_.y, vb_.y, tol) << #a; \
    EXPECT_NEAR(va_.z, vb_.z, tol) << #a; \
  } while (0)

// ---------------------------------------------------------------- spring follower

TEST_F(Movers, TheSpringStartsFromItsOwnObjectWhenEnabledAndKeepsItsVelocity) {
  game::body& spring = Get<game::body>("Follower");
  EXPECT_EQ(spring.simulatedPosition, (Vec3{1, 1, 2}));
  spring.velocity = {0.5f, 0, 0};
  // A false value that enabling must overwrite. The object is then moved while inactive, so the
  // new point can only have been read at the moment it was enabled again.
  spring.simulatedPosition = {9, 9, 9};
  Find("Follower").SetActive(false);
  Find("Follower").transform().SetPosition({4, 0, 0});
  Find("Follower").SetActive(true);
  EXPECT_EQ(spring.simulatedPosition, (Vec3{4, 0, 0}));
  EXPECT_EQ(spring.velocity, (Vec3{0.5f, 0, 0}));
}

TEST_F(Movers, AtThreeStepsTimesIntensityOfOneThePointSnapsOntoTheAnchorBeforeTheVelocityIsAdded) {
  game::body& spring = Get<game::body>("Follower");
  spring.intensity = 20;  // 3 x (1/60) x 20 = 1
  spring.velocity = {0.3f, 0, -0.6f};
  spring.Step(kFrame);
  const Vec3 anchor{0, 1, 0};
  // The factor is 10 x 20 / 60, or 3.33, so the velocity carries the point by (1, 0, -2) from the
  // anchor. The starting velocity counts in full, so it must not be relaxed before it is added.
  const Vec3 carried = Vec3{0.3f, 0, -0.6f} * (10 * 20 * kFrame);
  EXPECT_VEC_NEAR(spring.simulatedPosition, anchor + carried, 1e-5f);
  EXPECT_VEC_NEAR(At("Follower"), anchor + carried, 1e-5f);
}

TEST_F(Movers, AtIntensityZeroThePointStaysAndNeverLeansWhileTheVelocityRelaxesTowardTheAnchor) {
  game::body& spring = Get<game::body>("Follower");
  spring.intensity = 0;
  spring.velocity = {};
  for (int i = 0; i < 30; ++i) spring.Step(kFrame);
  EXPECT_EQ(spring.simulatedPosition, (Vec3{1, 1, 2}));
  EXPECT_TRUE(SameTurn(Find("Tilt").transform().localRotation(), Quat::Identity()));
  // v relaxes toward the constant offset a - p by 5 dt a frame.
  const Vec3 offset = Vec3{0, 1, 0} - Vec3{1, 1, 2};
  // Each step keeps 11/12 of the remaining gap, and after 30 steps about 7.4 percent is left. The
  // offset is (-1, 0, -2), so the velocity should have reached roughly (-0.93, 0, -1.85).
  const float left = std::pow(1 - 5 * kFrame, 30.0f);
  EXPECT_VEC_NEAR(spring.velocity, offset * (1 - left), 1e-4f);
}

struct LongFrame {
  const char* name;
  float intensity;
  float frame;  // seconds
};
void PrintTo(const LongFrame& c, std::ostream* os) { *os << c.name; }

class SpringOnLongFrames : public Movers, public ::testing::WithParamInterface<LongFrame> {};

// Unstepped, each of these grows without bound; cut into sixtieths it settles.
TEST_P(SpringOnLongFrames, SettlesOnTheAnchorWithoutEverRunningAway) {
  game::body& spring = Get<game::body>("Follower");
  spring.intensity = GetParam().intensity;
  spring.velocity = {1, 0, 0.5f};  // moving, so a snap onto the anchor alone cannot settle it
  const Vec3 anchor{0, 1, 0};
  float farthest = 0;
  // Even the shortest frames here, 0.15 s, add up to six seconds, enough time to settle.
  for (int i = 0; i < 40; ++i) {
    spring.Step(GetParam().frame);
    farthest = std::max(farthest, (spring.simulatedPosition - anchor).Length());
    // Needed beside the distance check: std::max keeps its first argument when the second is not a
    // number, so farthest alone would hide a broken position.
    ASSERT_TRUE(std::isfinite(spring.simulatedPosition.x)) << "frame " << i;
  }
  EXPECT_LT(farthest, 4.0f) << "the start is 2.24 m away; the overshoot must stay bounded";
  EXPECT_LT((spring.simulatedPosition - anchor).Length(), 1e-3f);
}

// The frames are whole numbers of sixtieths: 12, 9, 30 and 60 steps.
INSTANTIATE_TEST_SUITE_P(Frames, SpringOnLongFrames,
                         ::testing::Values(LongFrame{"PointTwoSecondsAtOne", 1, 0.2f},
                                           LongFrame{"PointOneFiveAtTwo", 2, 0.15f},
                                           LongFrame{"HalfASecondAtTwo", 2, 0.5f},
                                           LongFrame{"ASecondAtThree", 3, 1.0f}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Movers, OneLongFrameMovesTheSpringAsTheSixtiethsItIsMadeOfWould) {
  game::body& spring = Get<game::body>("Follower");
  spring.velocity = {1, 0, 0};
  const Vec3 p0 = spring.simulatedPosition, v0 = spring.velocity;
  spring.Step(0.2f);
  const Vec3 once = spring.simulatedPosition, onceV = spring.velocity;
  // Both position and velocity go back to the start, since each feeds the next step. The twelve
  // single steps then cover the same 0.2 s.
  spring.simulatedPosition = p0;
  spring.velocity = v0;
  for (int i = 0; i < 12; ++i) spring.Step(kFrame);
  EXPECT_VEC_NEAR(once, spring.simulatedPosition, 1e-5f);
  EXPECT_VEC_NEAR(onceV, spring.velocity, 1e-5f);
}

TEST_F(Movers, WithSharedParentsTheLeanIsSixDegreesPerMetreOfLocalLag) {
  game::body& spring = Get<game::body>("Follower");
  spring.intensity = 1.5f;
  spring.Step(0);  // no time: the point stays where it started, 1 m right of and 2 m behind the anchor
  // The lag is (1, 0, 2) and the intensity 1.5, which gives 18 degrees about X from the lag along
  // Z, and -9 about Z from the lag along X.
  EXPECT_TRUE(SameTurn(Find("Tilt").transform().localRotation(), Quat::Euler({6 * 1.5f * 2, 0, -6 * 1.5f * 1})));
}

TEST_F(Movers, UnderDifferentParentsTheLeanFollowsTheWorldLagSeenFromTheTiltsParent) {
  // Enabled before the point is set, because enabling puts the point back on its own object and
  // would wipe out the 5 m lag.
  Find("Nested").SetActive(true);
  game::body& spring = Get<game::body>("Nested");
  // The follower 5 m along world +X of the anchor. The tilt's parent is turned -90 degrees
  // about Y, so that lag lies along its -Z: a lean of 6 x 2 x -5 about X. (The follower's
  // and the anchor's local positions, under their own parents, differ only along Y.)
  spring.simulatedPosition = At("Turned/Anchor") + Vec3{5, 0, 0};
  spring.Step(0);
  EXPECT_VEC_NEAR(spring.LagInTiltSpace(), (Vec3{0, 0, -5}), 1e-4f);
  EXPECT_TRUE(SameTurn(Find("Leaning/Tilt").transform().localRotation(), Quat::Euler({-60, 0, 0})));
}

// Both missing references are named in a single line, and ten frames must not repeat it. The point
// stays where it was instead of moving with half its wiring.
TEST_F(Movers, ASpringMissingItsReferencesSaysSoOnceAndStandsStill) {
  Find("Unwired").SetActive(true);
  engine->RunFrames(10);
  EXPECT_EQ(ErrorLinesWith("Unwired: body has no followerTransform, tiltTransform"), 1u);
  EXPECT_EQ(Get<game::body>("Unwired").simulatedPosition, (Vec3{0, 0, 0}));
}

// ---------------------------------------------------------------- pointer mover

struct PointerCase {
  const char* name;
  Vec2 screen;   // pixels
  Vec2 pointer;  // pixels from the bottom-left
  Vec3 marker;   // where the cursor target goes
};
void PrintTo(const PointerCase& c, std::ostream* os) { *os << c.name; }

class PointerMover : public Movers, public ::testing::WithParamInterface<PointerCase> {};

// Each axis is scaled by its own screen size and centred: (pointer / size - 0.5) x 25, with screen
// y going to world z. On the 1000 x 500 screen, 750 gives 0.25 x 25 = 6.25 and 125 gives -6.25.
TEST_P(PointerMover, MapsTheScreenOntoATwentyFiveMetreSquareOfTheFloor) {
  engine->SetScreenSize(GetParam().screen);
  engine->QueueInput({InputEvent::Kind::PointerMove, GetParam().pointer, 0});
  engine->RunFrame();
  EXPECT_VEC_NEAR(At("Cursor"), GetParam().marker, 1e-5f);
}

// The marker starts at (3, 3, 3), and a mapped pointer puts its height at 0, so a y of 3 in the
// last two cases shows that it was not written at all. Dividing by a zero size would give no
// usable position.
INSTANTIATE_TEST_SUITE_P(
    Points, PointerMover,
    ::testing::Values(PointerCase{"Centre", {540, 960}, {270, 480}, {0, 0, 0}},
                      PointerCase{"TopRightCorner", {540, 960}, {540, 960}, {12.5f, 0, 12.5f}},
                      PointerCase{"BottomLeftCorner", {540, 960}, {0, 0}, {-12.5f, 0, -12.5f}},
                      PointerCase{"AWideScreen", {1000, 500}, {750, 125}, {6.25f, 0, -6.25f}},
                      // No width or no height (a minimised window): the marker stays put.
                      PointerCase{"NoWidth", {0, 960}, {0, 100}, {3, 3, 3}},
                      PointerCase{"NoHeight", {540, 0}, {100, 0}, {3, 3, 3}}),
    [](const auto& param) { return std::string(param.param.name); });

struct ButtonCase {
  const char* name;
  bool primary, secondary;
  // At 500 degrees a second, one frame turns by about 8.33.
  float turn;  // degrees about world Y in one frame
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class MouseTurn : public Movers, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MouseTurn, HeldButtonsTurnTheObjectAboutWorldYAndFlattenIt) {
  // Run once with no button down, so the angles taken next are those the object rests at.
  engine->RunFrame();
  platform::Transform& table = Find("Turntable").transform();
  const Vec3 before = table.eulerAngles();
  if (GetParam().primary) engine->QueueInput({InputEvent::Kind::MouseDown, {}, 0});
  if (GetParam().secondary) engine->QueueInput({InputEvent::Kind::MouseDown, {}, 1});
  engine->RunFrame();
  const Vec3 after = table.eulerAngles();
  // With no button held the object keeps its tilt as well, so it is compared on all three axes and
  // the flattened result below does not apply.
  if (!GetParam().primary && !GetParam().secondary) {
    EXPECT_VEC_NEAR(after, before, 1e-3f);
    return;
  }
  // Only the heading survives, with x and z at zero. With both buttons down the turns cancel, but
  // the object is still flattened.
  EXPECT_TRUE(SameTurn(table.rotation(), Quat::Euler({0, before.y + GetParam().turn, 0})))
      << "now " << after.x << ", " << after.y << ", " << after.z;
}

INSTANTIATE_TEST_SUITE_P(Buttons, MouseTurn,
                         ::testing::Values(ButtonCase{"None", false, false, 0},
                                           ButtonCase{"Primary", true, false, 500 * kFrame},
                                           ButtonCase{"Secondary", false, true, -500 * kFrame},
                                           ButtonCase{"BothCancelButStillFlatten", true, true, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Movers, APointerMoverWithoutAMarkerSaysSoOnceAndStillTurns) {
  Find("Markerless").SetActive(true);
  engine->QueueInput({InputEvent::Kind::MouseDown, {}, 0});
  engine->RunFrames(5);
  EXPECT_EQ(ErrorLinesWith("Markerless: move_controller has no cursorTarget"), 1u);
  // The button is pressed once and stays held, so all five frames turn the object: 5 x 8.33 is
  // about 41.7 degrees.
  EXPECT_NEAR(Find("Markerless").transform().eulerAngles().y, 5 * 500 * kFrame, 1e-2f);
}

// ---------------------------------------------------------------- trick preview turner

TEST_F(Movers, APlayingPreviewTurnsBackwardsAboutItsOwnXAndSnapsBackTheFrameItStops) {
  engine->RunFrame();  // Start: the reference orientation
  auto& turner = Get<game::RotateTriksManeken>("Preview");
  EXPECT_VEC_NEAR(turner.initialAngles, (Vec3{0, 30, 0}), 1e-3f);
  auto& animator = Get<platform::Animator>("Preview");
  platform::Transform& hips = *Find("Preview").transform().FindDeep("mixamorig:Hips");
  animator.SetBool("TrickPlay", true);
  engine->RunFrames(10);
  // Taken early and compared twenty frames later: if the animation were still playing, the hips
  // would have moved on by then.
  const Quat poseAt10 = hips.localRotation();
  engine->RunFrames(20);
  // Thirty frames are half a second, so 80 degrees a second gives -40. The turn is multiplied on
  // the right of the starting rotation, which makes it go about the object's own X and not the
  // world's.
  EXPECT_TRUE(SameTurn(Find("Preview").transform().rotation(),
                       Quat::Euler({0, 30, 0}) * Quat::AxisAngle(Vec3{1, 0, 0}, -80 * 30 * kFrame)));
  EXPECT_TRUE(SameTurn(hips.localRotation(), poseAt10)) << "the graph holds the pose: only the object turns";
  // One frame after the stop the object must be exactly back; the 40 degrees are not eased out.
  animator.SetBool("TrickPlay", false);
  engine->RunFrame();
  EXPECT_TRUE(SameTurn(Find("Preview").transform().rotation(), Quat::Euler({0, 30, 0})));
}

TEST_F(Movers, APreviewTurnerWithoutAnAnimatorSaysSoOnce) {
  Find("Bare").SetActive(true);
  engine->RunFrames(5);
  EXPECT_EQ(ErrorLinesWith("Bare: RotateTriksManeken has no Animator"), 1u);
}

// ---------------------------------------------------------------- markers

TEST_F(Movers, ATargetNotesOnceThatBothItsPointsAreSetAndKeepsThatNote) {
  engine->RunFrame();
  EXPECT_TRUE(Get<game::TargetController>("Target").pointsAssigned);
  EXPECT_FALSE(Get<game::TargetController>("Half Target").pointsAssigned);
  // Destroying a corner after the note was taken shows that the flag is not worked out again. The
  // frames that follow give the target the chance to look once more.
  engine->world().Destroy(Find("Corner B"));
  engine->RunFrames(2);
  EXPECT_TRUE(Get<game::TargetController>("Target").pointsAssigned);
}

TEST_F(Movers, MarkersAreDrawnOnlyInTheDebugView) {
  engine->RunFrames(2);
  EXPECT_TRUE(engine->debugDraw().spheres().empty());
  // Switched on before the frame runs, because the markers draw during it.
  engine->debugDraw().SetEnabled(true);
  engine->RunFrame();
  // An assert, since the first sphere is read next and an empty list must stop the test here.
  ASSERT_EQ(engine->debugDraw().spheres().size(), 1u) << "one active marker; the hidden one draws nothing";
  const auto& sphere = engine->debugDraw().spheres()[0];
  EXPECT_EQ(sphere.centre, (Vec3{1, 2, 3}));
  EXPECT_EQ(sphere.radius, 0.4f);
  EXPECT_EQ(sphere.color, (platform::Color{0, 1, 0, 1}));
  // If shapes piled up, these three frames would leave several spheres where one is expected.
  engine->RunFrames(3);
  EXPECT_EQ(engine->debugDraw().spheres().size(), 1u) << "shapes last one frame";
}

}  // namespace
}  // namespace play_test
