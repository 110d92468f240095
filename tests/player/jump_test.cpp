// The touch input of a round through the real frame loop: press, crouch, lean, take-off,
// the late jump and the air spin.
#include <gtest/gtest.h>

#include "play_support.h"

namespace play_test {
namespace {

using game::GameState;
using platform::Vec3;

TEST(Jump, AQuickTapTakesOffFromTheJumpEventNotFromTheRelease) {
  Round r;
  const float standing = r.character().transform().position().y;
  r.Press();
  r.Release();  // on the next frame: before the crouch's bottom
  EXPECT_TRUE(r.player().releasedEarly());
  EXPECT_TRUE(r.player().jumpArmed());
  EXPECT_FALSE(r.player().jumped()) << "the release itself gives no impulse";
  EXPECT_EQ(r.animator().speed(), 1);

  int frames = 0;
  ASSERT_TRUE(r.Until([&] { return ++frames, r.player().jumped(); }, 2));
  double sincePress = (frames + 1) * kFrame;
  EXPECT_NEAR(sincePress, 0.12, 0.03) << "take-off at the event of the jump animation";
  EXPECT_FLOAT_EQ(r.character().transform().position().y, standing) << "nothing moved before the event";

  r.Frames(3);
  Vec3 v = r.mainBody().velocity();
  EXPECT_GT(v.y, 0.8f * r.player().jumpStrength) << "upright: straight up, jumpStrength / 1 kg";
  EXPECT_NEAR(v.x, 0, 1e-3);
  EXPECT_NEAR(v.z, 0, 1e-3);
  EXPECT_GT(r.character().transform().position().y, standing + 0.1f);
}

TEST(Jump, HoldingThroughTheCrouchFreezesItLeansBackAndTheReleaseLaunchesAlongTheTiltedUpAxis) {
  Round r;
  r.Press();
  int frames = 1;
  ASSERT_TRUE(r.Until([&] { return ++frames, r.player().jumpArmed(); }, 2));
  EXPECT_LE(frames * kFrame, 0.1) << "the pause at the bottom of the crouch, within a tenth of a second";
  EXPECT_EQ(r.animator().speed(), 0);
  EXPECT_FALSE(r.player().releasedEarly());

  r.Frames(1);  // the first held frame of the pause leans already
  const Vec3 hips = r.bone("Hips").localPosition();
  const Vec3 knee = r.bone("LeftLeg").position() - r.character().transform().position();
  const float before = r.player().Pitch();
  r.Frames(30);
  const float after = r.player().Pitch();
  EXPECT_NEAR(before - after, 40.0f * 30 / 60, 0.01f) << "40 degrees a second backwards";
  EXPECT_GT(after, 280);
  EXPECT_EQ(r.bone("Hips").localPosition(), hips) << "the crouch holds while leaning";
  EXPECT_GT(platform::Dot(r.bone("LeftLeg").position() - r.character().transform().position() - knee,
                          Vec3{0, 0, 1}),
            0.0f)
      << "the lean turns the crouched figure back, so its knees swing forwards";
  EXPECT_TRUE(r.mainBody().followsTransform()) << "still on its spot";

  const Vec3 up = r.character().transform().up();
  r.Release();
  EXPECT_TRUE(r.player().jumped());
  EXPECT_EQ(r.animator().speed(), 1);
  r.Frames(2);
  const Vec3 v = r.mainBody().velocity();
  EXPECT_LT(Angle(v, up), 2.0f) << "launched along its own, leaned-back up axis";
  EXPECT_LT(v.z, -1.0f) << "the lean sends it backwards";
  EXPECT_NEAR(v.Length(), r.player().jumpStrength, 0.5f);

  // The take-off event of the animation comes later and gives no second push.
  const float backwards = v.z;
  r.Seconds(0.4);
  EXPECT_NEAR(r.mainBody().velocity().z, backwards, 0.05f);
}

TEST(Jump, HoldingToEightyDegreesTipsOverWithNoImpulseAndAnEasingSpin) {
  Round r;
  r.Press();
  ASSERT_TRUE(r.Until([&] { return r.player().lateJump(); }, 4));
  EXPECT_LE(r.player().Pitch(), 280.0f);
  EXPECT_GT(r.player().Pitch(), 270.0f);
  EXPECT_FALSE(r.player().jumped());
  EXPECT_TRUE(r.animator().GetBool("Later"));
  EXPECT_EQ(r.animator().speed(), 0);
  r.Frames(1);
  EXPECT_EQ(r.animator().currentState(1), "JumpLater");

  // Still holding: the spin eases anyway, no meter builds.
  r.Frames(10);
  EXPECT_EQ(r.player().spinMultiplier(), 1);
  EXPECT_EQ(r.player().trickMeter(), 0);
  Vec3 v = r.mainBody().velocity();
  EXPECT_LT(v.y, 0) << "it falls from its spot";
  EXPECT_NEAR(v.x, 0, 1e-3);
  EXPECT_NEAR(v.z, 0, 1e-3) << "no take-off impulse";

  r.Release();
  r.Frames(3);
  EXPECT_FALSE(r.player().jumped()) << "neither the release nor the animation launch it";
  EXPECT_LT(r.mainBody().velocity().y, 0);
  EXPECT_TRUE(r.Until([&] { return r.Ended(); }, 3)) << "it ends on the ground";
}

TEST(Jump, HoldingInTheAirFillsTheTrickMeterInAQuarterSecondAndSpinsUpToFifteen) {
  Round r;
  r.player().jumpStrength = 80;  // a flight long enough for the whole spin-up
  r.Press();
  r.Release();
  ASSERT_TRUE(r.Until([&] { return r.player().jumped(); }, 2));
  r.Frames(2);
  r.Press();
  r.Frames(14);  // 15 held frames: 15 x 4/60
  EXPECT_NEAR(r.player().trickMeter(), 1, 1e-4);
  r.Frames(2);
  EXPECT_EQ(r.player().trickMeter(), 1);
  r.Frames(1);  // the animator reads the parameter at its stage
  EXPECT_EQ(r.animator().GetFloat("TrickMetr"), 1);

  r.Seconds(4.7 - 18 * kFrame);
  EXPECT_NEAR(r.player().spinMultiplier(), 15, 3.0f / 60 + 1e-3) << "3 a second from 1";
  r.Seconds(0.2);
  EXPECT_EQ(r.player().spinMultiplier(), 15);
  const float before = r.player().Pitch();
  r.Frames(1);
  float turned = before - r.player().Pitch();
  if (turned < 0) turned += 360;
  if (turned > 180) turned = 360 - turned;
  EXPECT_GE(turned, 14.0f) << "900 degrees a second is 15 a frame";

  r.Release();  // the release frame eases already
  r.Frames(16);
  EXPECT_EQ(r.player().trickMeter(), 0) << "empties in a quarter second";
  EXPECT_NEAR(r.player().spinMultiplier(), 15 - 2 * 17.0f / 60, 1e-3) << "2 a second back towards 1";
}

TEST(Jump, ASecondPressBeforeTheTakeOffFiresTheJumpTriggerAgain) {
  Round r;
  r.Press();
  r.Frames(1);
  ASSERT_EQ(r.animator().currentState(), "Jump");
  EXPECT_FALSE(r.animator().IsTriggerSet("Jump")) << "the first press was used by the crouch";
  r.Release();
  ASSERT_TRUE(r.player().releasedEarly());
  ASSERT_FALSE(r.player().jumped());
  r.Press();
  EXPECT_TRUE(r.animator().IsTriggerSet("Jump"));
  EXPECT_FALSE(r.player().jumped()) << "the press launches nothing by itself";

  // Once airborne a press only spins.
  ASSERT_TRUE(r.Until([&] { return r.player().jumped(); }, 2));
  r.animator().ResetTrigger("Jump");
  r.Release();
  r.Press();
  EXPECT_FALSE(r.animator().IsTriggerSet("Jump"));
}

TEST(Jump, HoldingAgainInTheAirLeansFortyDegreesASecondOnTopOfTheSpinUntilEightyDegrees) {
  Round r;
  r.player().jumpStrength = 80;  // a long flight
  r.Press();
  ASSERT_TRUE(r.Until([&] { return r.player().jumpArmed(); }, 2));
  r.Release();
  ASSERT_TRUE(r.player().jumped());
  r.Frames(3);
  // Back upright (pitch exactly 0, which leans too), then held again.
  r.character().transform().SetRotation(platform::Quat::Identity());
  r.Press();
  // Degrees turned in one frame, and the spin alone would turn (a multiplier of m turns m
  // degrees a frame at 60 frames a second; it grows 3 a second while held).
  auto turnedThisFrame = [&] {
    const platform::Quat before = r.character().transform().rotation();
    r.Frames(1);
    const float d = std::fabs(platform::Dot(before, r.character().transform().rotation()));
    return 2 * std::acos(std::min(d, 1.0f)) * platform::kRadToDeg;
  };
  for (int i = 0; i < 10; ++i) {
    const float spin = r.player().spinMultiplier() + 3.0f / 60;
    ASSERT_GT(r.player().Pitch(), 280.0f);
    EXPECT_NEAR(turnedThisFrame(), spin + 40.0f / 60, 0.02f) << "frame " << i;
  }
  // Leaned back 90 degrees (a pitch of 270): only the spin turns it, and no late jump starts in the air.
  r.character().transform().SetRotation(platform::Quat::AxisAngle({1, 0, 0}, -90));
  const float spin = r.player().spinMultiplier() + 3.0f / 60;
  EXPECT_NEAR(turnedThisFrame(), spin, 0.02f);
  EXPECT_FALSE(r.player().lateJump());
}

TEST(Jump, WithTheInputGateClosedNothingReactsNotEvenTheReloadKey) {
  Round r("play_flat", /*playing=*/false);
  ASSERT_EQ(r.controller().State(), GameState::Menu);
  ASSERT_FALSE(r.controller().inputEnabled);
  const int loads = r.engine->sceneLoadCount();
  r.Press();
  platform::InputEvent key;
  key.kind = platform::InputEvent::Kind::KeyDown;
  key.key = platform::Key::R;
  r.engine->QueueInput(key);
  r.Frames(30);
  EXPECT_EQ(r.engine->sceneLoadCount(), loads);
  EXPECT_EQ(r.animator().currentState(), "Idle");
}

TEST(Jump, InTheMenuWithTheGateOpenOnlyTheReloadKeyActs) {
  Round r("play_flat", /*playing=*/false);
  r.controller().inputEnabled = true;
  r.Press();
  r.Frames(30);
  EXPECT_EQ(r.animator().currentState(), "Idle") << "a press starts nothing outside a round";
  const int loads = r.engine->sceneLoadCount();
  platform::InputEvent key;
  key.kind = platform::InputEvent::Kind::KeyDown;
  key.key = platform::Key::R;
  r.engine->QueueInput(key);
  r.Frames(1);
  EXPECT_EQ(r.engine->sceneLoadCount(), loads + 1) << "R reloads the scene";
}

TEST(Jump, AfterMarkLandedTheStepStops) {
  Round r;
  r.player().OnAnimationEvent("JumpAnim");
  r.Frames(3);
  r.player().MarkLanded();
  EXPECT_EQ(r.controller().State(), GameState::Landed);
  const float pitch = r.player().Pitch();
  r.Frames(10);
  EXPECT_EQ(r.player().Pitch(), pitch) << "no more spin";
}

TEST(Jump, ACharacterTiltedForwardGoesStraightIntoTheLateJumpOnTheFirstHeldFrameOfThePause) {
  Round r;
  // A little above its spot, so the tilted feet stay clear of the ground.
  r.character().transform().SetPositionAndRotation({0, 0.9f, 0}, platform::Quat::Euler(10, 0, 0));
  r.Press();
  ASSERT_TRUE(r.Until([&] { return r.player().jumpArmed(); }, 2));
  r.Frames(1);
  EXPECT_TRUE(r.player().lateJump());
  EXPECT_NEAR(r.player().Pitch(), 9, 0.01f) << "no lean; only the first frame of the spin, 1 degree back";
}

}  // namespace
}  // namespace play_test
