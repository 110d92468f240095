// Euler angle readings: degrees in [0, 360), Z then X then Y, X kept in [-90, 90] before wrapping.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>

#include "platform/math/math.h"
#include "platform/object/world.h"
#include "probe.h"

namespace platform {
// Must live in the namespace of Vec3: GoogleTest finds PrintTo through the argument's namespace,
// and would otherwise not use this one when it prints a failure.
inline void PrintTo(const Vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace platform

namespace object_test {
namespace {

using platform::Quat;
using platform::Vec3;

// Distance between two angles on the circle, degrees.
float AngleGap(float a, float b) {
  // The remainder drops whole turns, and the smaller way round is then taken: 359 and 1 differ by
  // 358, which gives min(358, 2) = 2.
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

// Compares each angle on the circle, so 359.999 and 0 count as close. Angles that differ but
// describe the same rotation do not match here; SameRotation is for those.
bool SameAngles(Vec3 a, Vec3 b, float tolerance) {
  return AngleGap(a.x, b.x) <= tolerance && AngleGap(a.y, b.y) <= tolerance && AngleGap(a.z, b.z) <= tolerance;
}

// Two rotations are the same when they carry the axes to the same places.
bool SameRotation(Quat a, Quat b, float tolerance) {
  // Comparing moved axes rather than quaternion components matters because q and -q are the same
  // rotation with opposite signs.
  for (Vec3 axis : {Vec3::Right(), Vec3::Up(), Vec3::Forward()})
    if (((a * axis) - (b * axis)).Length() > tolerance) return false;
  return true;
}

// A NaN in any angle also fails, because every comparison with NaN is false.
bool InRange(Vec3 e) {
  return e.x >= 0 && e.x < 360 && e.y >= 0 && e.y < 360 && e.z >= 0 && e.z < 360;
}

// Tells -0.0 from 0.0, which compare equal as floats but differ in the sign bit.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(EulerAngles, AnIdentityRotationReadsExactlyZeroBitForBit) {
  auto engine = MakeProbeEngine();
  platform::GameObject& parent = engine->world().CreateObject("Parent");
  platform::GameObject& child = engine->world().CreateObject("Child", &parent.transform());
  // Covers the negated identity, which is the same rotation with w = -1 and could bring in
  // negative zeros, and a child's world reading, which also involves its parent.
  for (Vec3 e : {Quat::Identity().EulerAngles(), Quat::Euler(0, 0, 0).EulerAngles(),
                 Quat{0, 0, 0, -1}.EulerAngles(), child.transform().eulerAngles(),
                 child.transform().localEulerAngles()}) {
    EXPECT_EQ(Bits(e.x), 0u) << e.x;
    EXPECT_EQ(Bits(e.y), 0u) << e.y;
    EXPECT_EQ(Bits(e.z), 0u) << e.z;
  }
}

struct WrapCase {
  float degrees;
  float wrapped;
};

class WrapDegrees : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapDegrees, LandsInZeroTo360WithNoNegativeZero) {
  // The qualifier is needed: inside this test the plain name means the fixture class.
  float w = platform::WrapDegrees(GetParam().degrees);
  EXPECT_GE(w, 0.0f);
  EXPECT_LT(w, 360.0f);
  // Compared by bits because the case of -0.0 would pass a float comparison even if the sign
  // survived.
  EXPECT_EQ(Bits(w), Bits(GetParam().wrapped)) << w;
}

// A tiny negative angle would round up to exactly 360 after adding a turn.
INSTANTIATE_TEST_SUITE_P(Angles, WrapDegrees,
                         testing::Values(WrapCase{-1e-6f, 0}, WrapCase{-1e-7f, 0}, WrapCase{-0.0f, 0},
                                         WrapCase{360, 0}, WrapCase{-90, 270}, WrapCase{720.5f, 0.5f},
                                         WrapCase{-360, 0}, WrapCase{359.5f, 359.5f}));

class EulerRoundTrip : public testing::TestWithParam<Vec3> {};

TEST_P(EulerRoundTrip, ReadsBackTheAnglesItWasBuiltFrom) {
  Vec3 angles = GetParam();
  Vec3 read = Quat::Euler(angles).EulerAngles();
  EXPECT_TRUE(InRange(read)) << testing::PrintToString(read);
  EXPECT_TRUE(SameAngles(read, angles, 2e-3f)) << "read " << testing::PrintToString(read);
}

// Every X here is within 90 degrees of level, counted either way round: 271 stands for -89, for
// example. Such angles are already in canonical form, so they must come back as they went in;
// others belong to EulerOutOfRange.
INSTANTIATE_TEST_SUITE_P(InRangeAngles, EulerRoundTrip,
                         testing::Values(Vec3{10, 20, 30}, Vec3{45, 0, 0}, Vec3{0, 45, 0}, Vec3{0, 0, 45},
                                         Vec3{350, 10, 5}, Vec3{300, 200, 100}, Vec3{89, 10, 20},
                                         Vec3{271, 359, 1}, Vec3{30, 180, 180}, Vec3{0, 359.5f, 0},
                                         Vec3{12, 0, 0}, Vec3{0.5f, 0.5f, 0.5f}, Vec3{275, 90, 270}));

struct EquivalentCase {
  Vec3 built;
  Vec3 read;  // the canonical reading: X in [-90, 90] before wrapping
};

class EulerOutOfRange : public testing::TestWithParam<EquivalentCase> {};

TEST_P(EulerOutOfRange, ReadsTheCanonicalEquivalent) {
  Vec3 read = Quat::Euler(GetParam().built).EulerAngles();
  EXPECT_TRUE(SameAngles(read, GetParam().read, 2e-3f)) << "read " << testing::PrintToString(read);
}

// An X beyond 90 is read as 180 - X with half a turn added to Y and Z. So (200, 10, 20) gives X =
// -20, wrapped to 340, then Y = 190 and Z = 200. The other cases only wrap.
INSTANTIATE_TEST_SUITE_P(
    Angles, EulerOutOfRange,
    testing::Values(EquivalentCase{{100, 0, 0}, {80, 180, 180}}, EquivalentCase{{180, 0, 0}, {0, 180, 180}},
                    EquivalentCase{{-30, 0, 0}, {330, 0, 0}}, EquivalentCase{{0, -90, 0}, {0, 270, 0}},
                    EquivalentCase{{0, 0, 370}, {0, 0, 10}}, EquivalentCase{{200, 10, 20}, {340, 190, 200}}));

// Expected X while turning backwards about the own X axis by `turned` degrees.
float BackwardTurnX(int turned) {
  // Expects 1 to 360. X falls to -90, climbs through 0 to 90 and falls back to 0: 100 steps give
  // -80, read as 280, 200 give 20, and 300 give 60.
  if (turned <= 90) return platform::WrapDegrees(static_cast<float>(-turned));      // 359 .. 270
  if (turned <= 180) return platform::WrapDegrees(static_cast<float>(turned - 180));  // 271 .. 0 (head-down)
  if (turned <= 270) return static_cast<float>(turned - 180);                         // 1 .. 90
  return static_cast<float>(360 - turned);                                            // 89 .. 0 (upright)
}

TEST(EulerAngles, ABackwardTurnAboutTheOwnXAxisPassesZeroNearHeadDownAndNearUpright) {
  auto engine = MakeProbeEngine();
  platform::Transform& t = engine->world().CreateObject("Turner").transform();
  std::vector<int> inFlipWindow;  // steps whose X lies strictly between 0 and 4 degrees
  for (int turned = 1; turned <= 360; ++turned) {
    // One degree per step about the object's own axis. Rounding builds up over 360 products, hence
    // tolerances of 0.05 degrees instead of exact values.
    t.Rotate(Vec3{-1, 0, 0});
    Vec3 e = t.eulerAngles();
    ASSERT_TRUE(InRange(e)) << "after " << turned << ": " << testing::PrintToString(e);
    EXPECT_LE(AngleGap(e.x, BackwardTurnX(turned)), 0.05f) << "after " << turned << "° X reads " << e.x;
    EXPECT_TRUE(SameRotation(Quat::Euler(e), t.rotation(), 1e-3f)) << "after " << turned;
    // Steps 90 and 270 are left out: there X is straight up or down, and Y and Z are no longer
    // fixed separately.
    if (turned > 90 && turned < 270) {
      EXPECT_LE(AngleGap(e.y, 180), 0.05f) << "after " << turned << ": upside down, facing back";
      EXPECT_LE(AngleGap(e.z, 180), 0.05f) << "after " << turned;
    }
    if (e.x > 0 && e.x < 4) inFlipWindow.push_back(turned);
  }
  ASSERT_FALSE(inFlipWindow.empty());
  std::vector<int> headDown, upright;
  for (int s : inFlipWindow) {
    // One step wider than the 181 to 183 that must appear. After 180 and 184 steps X should be 0
    // and 4, right on the limits, so rounding decides whether they are listed. The same holds for
    // 360 and 356 at the upright end, hence the superset checks.
    if (s >= 180 && s <= 184) headDown.push_back(s);
    else if (s >= 356 && s <= 360) upright.push_back(s);
    else ADD_FAILURE() << "X in (0, 4) after " << s << "°, away from head-down and upright";
  }
  EXPECT_THAT(headDown, testing::IsSupersetOf({181, 182, 183}));
  EXPECT_THAT(upright, testing::IsSupersetOf({357, 358, 359}));
}

struct GimbalCase {
  Vec3 built;
  float x;  // 90 (looking down) or 270 (looking up)
};

class EulerGimbal : public testing::TestWithParam<GimbalCase> {};

// With X straight up or down, Y and Z turn about the same line, so many pairs give one rotation.
// The reading puts the whole turn into Y and leaves Z zero; that is why the result is checked as a
// rotation and not against the built Y and Z.
TEST_P(EulerGimbal, GivesTheSharedTurnToYAndReadsTheSameAgain) {
  Quat q = Quat::Euler(GetParam().built);
  Vec3 read = q.EulerAngles();
  EXPECT_TRUE(InRange(read)) << testing::PrintToString(read);
  EXPECT_LE(AngleGap(read.x, GetParam().x), 1e-3f) << read.x;
  EXPECT_EQ(read.z, 0.0f);
  EXPECT_TRUE(SameRotation(Quat::Euler(read), q, 1e-3f)) << testing::PrintToString(read);
  // Reading a rotation rebuilt from the reading gives the same reading: no flip-flop.
  Vec3 again = Quat::Euler(read).EulerAngles();
  EXPECT_TRUE(SameAngles(again, read, 1e-2f)) << testing::PrintToString(again);
}

// The last case is a ten-thousandth of a degree short of straight down, and must still read as 90
// within the tolerance.
INSTANTIATE_TEST_SUITE_P(StraightUpOrDown, EulerGimbal,
                         testing::Values(GimbalCase{{90, 0, 0}, 90}, GimbalCase{{90, 30, 40}, 90},
                                         GimbalCase{{90, 200, 10}, 90}, GimbalCase{{270, 0, 0}, 270},
                                         GimbalCase{{-90, 30, 40}, 270}, GimbalCase{{270, 350, 100}, 270},
                                         GimbalCase{{89.9999f, 45, 0}, 90}));

}  // namespace
}  // namespace object_test
