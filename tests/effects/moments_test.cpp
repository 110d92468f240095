// How the end of a round looks: confetti, slow motion and the zoom on the target; dust for a
// fall or an upright landing off the target; none of it changing how the round came out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "app/round_log.h"
#include "effects/outcome_moments.h"
#include "feel_support.h"
#include "platform/render/particles.h"
#include "player/camera_controller.h"

namespace {

using feel_test::FeelRound;
using platform::Vec3;

constexpr Vec3 kOnTarget{0, 0.1f, -4};
constexpr Vec3 kOnGround{0, 0, 3};

platform::ParticleSystem& System(FeelRound& r, const char* name) {
  return *r.engine->world().FindByPath(std::string("Effects/") + name)->GetComponent<platform::ParticleSystem>();
}
game::OutcomeMoments& Moments(FeelRound& r) {
  return *r.engine->world().FindFirstActive<game::OutcomeMoments>();
}

struct MomentCase {
  const char* name;
  Vec3 spot;
  float pitch;
  int confetti, dust;  // particles thrown
  bool slowMotion;
};
// Named by its case in test listings, not dumped as bytes.
void PrintTo(const MomentCase& c, std::ostream* os) { *os << c.name; }

class OutcomeMoment : public testing::TestWithParam<MomentCase> {};

TEST_P(OutcomeMoment, EachEndingThrowsItsParticlesAndOnlyTheTargetSlowsTime) {
  const MomentCase& c = GetParam();
  FeelRound r;
  r.LowerOnto(c.spot, c.pitch);
  ASSERT_TRUE(r.Ended());
  r.Frames(2);
  EXPECT_EQ(System(r, "Confetti").aliveCount(), c.confetti);
  EXPECT_EQ(System(r, "Dust").aliveCount(), c.dust);
  EXPECT_EQ(Moments(r).inSlowMotion(), c.slowMotion);
  EXPECT_EQ(r.engine->time().timeScale() < 1, c.slowMotion);
}

INSTANTIATE_TEST_SUITE_P(Endings, OutcomeMoment,
                         testing::Values(MomentCase{"UprightOnTheTarget", kOnTarget, 0, 50, 0, true},
                                         MomentCase{"UprightOnTheGround", kOnGround, 0, 0, 5, false},
                                         MomentCase{"TiltedOnTheTarget", kOnTarget, 300, 0, 12, false}),
                         [](const testing::TestParamInfo<MomentCase>& p) { return std::string(p.param.name); });

TEST(SlowMotion, LastsItsRealSecondsThenEasesBackToFullSpeed) {
  FeelRound r;
  r.LowerOnto(kOnTarget, 0);
  r.Frames(2);
  ASSERT_TRUE(Moments(r).inSlowMotion());
  EXPECT_FLOAT_EQ(r.engine->time().timeScale(), 0.25f);
  const double gameBefore = r.engine->time().time();
  r.Frames(27);  // 0.45 real seconds into the half second
  EXPECT_FLOAT_EQ(r.engine->time().timeScale(), 0.25f);
  EXPECT_NEAR(r.engine->time().time() - gameBefore, 0.45 * 0.25, 0.02) << "game time crawls";
  r.Frames(9);  // past the half second: easing back
  const float easing = r.engine->time().timeScale();
  EXPECT_GT(easing, 0.25f);
  EXPECT_LT(easing, 1.0f);
  r.Frames(20);
  EXPECT_FLOAT_EQ(r.engine->time().timeScale(), 1);
  EXPECT_FALSE(Moments(r).inSlowMotion());
}

TEST(SlowMotion, AReloadInTheMiddleOfItLeavesTimeAtFullSpeed) {
  FeelRound r;
  r.LowerOnto(kOnTarget, 0);
  r.Frames(5);
  ASSERT_LT(r.engine->time().timeScale(), 1);
  r.engine->ReloadActiveScene();
  r.Frames(1);
  EXPECT_FLOAT_EQ(r.engine->time().timeScale(), 1);
}

TEST(Zoom, TheCameraClosesInAlongItsLineToTheFigureAndStaysThere) {
  FeelRound r;
  game::CameraController& camera = *r.manager().cameraController;
  const Vec3 offset = camera.followOffset;
  r.LowerOnto(kOnTarget, 0);
  r.Frames(2);
  const Vec3 figure = r.character().transform().position();
  r.Frames(40);  // longer than the zoom, in real time
  EXPECT_NEAR(Moments(r).zoomProgress(), 1, 1e-6f);
  const Vec3 now = camera.followOffset;
  EXPECT_NEAR(now.x, offset.x * 0.5f, 1e-4f);
  EXPECT_NEAR(now.y, offset.y * 0.5f, 1e-4f);
  EXPECT_NEAR(now.z, offset.z * 0.5f, 1e-4f);
  const Vec3 eye = camera.viewCamera->transform().position();
  EXPECT_NEAR((eye - (figure - now)).Length(), 0, 1e-4f) << "the follow stays a hard follow, only closer";
}

// The game's own scene, the winning timeline of every place: the same ending and the same
// count with the slow motion as without it.
class SlowMotionAndTheRound : public testing::TestWithParam<int> {};

nlohmann::json PlayDemo(int place, bool slowMotion) {
  testing_support::MainRound r(place);
  r.Demo(place);
  auto& engine = r.engine;
  testing_support::LoadOrFail(*engine, "main");
  engine->world().FindFirstActive<game::OutcomeMoments>()->slowMotion = slowMotion;
  std::ostringstream lines;
  app::RoundLog log(lines);
  bool slowed = false;
  engine->RunSeconds(10, [&] {
    log.AfterFrame(*engine);
    slowed = slowed || engine->time().timeScale() < 1;
  });
  EXPECT_EQ(slowed, slowMotion);
  EXPECT_EQ(log.roundsEnded(), 1);
  auto line = nlohmann::json::parse(lines.str(), nullptr, false);
  line.erase("time");  // the round's own clock: the same, but not part of the outcome
  return line;
}

TEST_P(SlowMotionAndTheRound, TheSameTimelineEndsTheSameWayWithAndWithoutIt) {
  const nlohmann::json with = PlayDemo(GetParam(), true), without = PlayDemo(GetParam(), false);
  EXPECT_EQ(with["ending"], "landing");
  EXPECT_EQ(with["roundFailed"], false);
  EXPECT_EQ(with, without);
}

INSTANTIATE_TEST_SUITE_P(Places, SlowMotionAndTheRound, testing::Values(0, 1, 2));

}  // namespace
