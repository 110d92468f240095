// The lose entry: the character goes limp and really falls onto the ground.
#include <gtest/gtest.h>

#include "play_support.h"

namespace play_test {
namespace {

using game::GameState;
using platform::Vec3;

// The two colliders left on are matched by pointer, not by name, so the check holds whatever their
// objects are called.
TEST(Ragdoll, BeforeTheFirstFrameOnlyTheCapsuleAndTheFeetTriggerAreOnAndNothingFeelsGravity) {
  Round r;
  for (auto& c : r.player().ragdollColliders()) {
    bool kept = c.get() == r.player().capsuleCollider.get() || c.get() == r.player().keptCollider.get();
    EXPECT_EQ(c->enabled(), kept) << c->gameObject().name();
  }
  EXPECT_GE(r.player().ragdollBodies().size(), 14u) << "every bone has a body";
  for (auto& b : r.player().ragdollBodies()) EXPECT_FALSE(b->useGravity()) << b->gameObject().name();
  EXPECT_TRUE(r.mainBody().isKinematic()) << "placed on its spot";
}

TEST(Ragdoll, TheCharacterCollapsesOntoTheGroundAndComesToRest) {
  Round r;
  r.player().BecomeRagdoll();
  EXPECT_EQ(r.controller().State(), GameState::RoundOver);
  EXPECT_FALSE(r.animator().enabled());
  EXPECT_FALSE(r.player().capsuleCollider->enabled());
  EXPECT_FALSE(r.mainBody().useGravity());
  // Taken after the character goes limp and before any frame runs, so the last check measures only
  // drift during the fall.
  const Vec3 root = r.character().transform().position();
  // At 1/60 s a frame this runs 360 frames, time for the fall and for the limbs to settle.
  r.Seconds(6);

  // The seeds lie outside the expected ranges, so the first bone measured replaces them.
  float highest = -1, lowest = 10, spread = 0, fastest = 0;
  const Vec3 hips = r.bone("Hips").position();
  for (auto& b : r.player().ragdollBodies()) {
    // The root body stays at the spot where the character went limp, so counting it would distort
    // the heights and the spread of the fallen limbs.
    if (b.get() == r.player().mainBody() || b->gameObject().name() == "Feet") continue;
    Vec3 p = b->transform().position();
    highest = std::max(highest, p.y);
    lowest = std::min(lowest, p.y);
    spread = std::max(spread, (p - hips).Length());
    fastest = std::max(fastest, b->velocity().Length());
  }
  EXPECT_LT(hips.y, 0.35f) << "the hips lie low";
  EXPECT_LT(highest, 0.6f) << "nothing stays standing";
  EXPECT_GT(lowest, -0.05f) << "nothing sinks through the ground";
  EXPECT_LT(spread, 1.1f) << "the joints hold the limbs together";
  EXPECT_LT(fastest, 0.3f) << "at rest";
  EXPECT_LT((r.character().transform().position() - root).Length(), 1e-4f) << "the root body stays put";
}

TEST(Ragdoll, AFallFromAFlightKeepsTheSpinAndStillComesToRest) {
  Round r;
  // Press and Release each run a frame of their own: the finger is down for 51 frames (0.85 s), up
  // for 21, then down again for 21 when the character goes limp in the air.
  r.Press();
  r.Frames(50);
  r.Release();
  r.Frames(20);
  r.Press();
  r.Frames(20);
  r.player().BecomeRagdoll();
  Vec3 spin{};
  r.Frames(2);
  for (auto& b : r.player().ragdollBodies())
    if (b->gameObject().name() == "mixamorig:Spine1") spin = b->angularVelocity();
  EXPECT_GT(spin.Length(), 1.5f) << "the bones start with the motion of the animated flight";
  r.Seconds(6);
  EXPECT_LT(r.bone("Hips").position().y, 0.35f);
  EXPECT_GT(r.bone("Head").position().y, -0.05f);
}

TEST(Ragdoll, TheRootBodyStopsDeadWhereItIsWhenTheCharacterGoesLimpInFlight) {
  Round r;
  r.Press();
  r.Release();
  // The release does not lift the figure at once; waiting for the jump flag keeps the next six
  // frames (0.1 s) inside the flight.
  ASSERT_TRUE(r.Until([&] { return r.player().jumped(); }, 2));
  r.Frames(6);
  ASSERT_GT(r.mainBody().velocity().Length(), 2.0f) << "on its way up";
  // A spin set by hand gives the angular check below something to clear.
  r.mainBody().SetAngularVelocity({3, 0, 0});
  r.player().BecomeRagdoll();
  // No frame has run since the call, so BecomeRagdoll itself must have zeroed both velocities.
  EXPECT_EQ(r.mainBody().velocity(), Vec3{});
  EXPECT_EQ(r.mainBody().angularVelocity(), Vec3{});
  const Vec3 at = r.character().transform().position();
  const Vec3 hips = r.bone("Hips").position();
  r.Seconds(1);
  EXPECT_LT((r.character().transform().position() - at).Length(), 1e-4f) << "no gravity, no motion: it hangs there";
  EXPECT_GT((r.bone("Hips").position() - hips).Length(), 0.5f) << "while the limbs fly on and fall";
}

TEST(Ragdoll, OnlyARoundInPlayCanEndAndASecondCallDoesNothing) {
  Round menu("play_flat", /*playing=*/false);
  menu.player().BecomeRagdoll();
  EXPECT_EQ(menu.controller().State(), GameState::Menu);
  EXPECT_TRUE(menu.animator().enabled());
  EXPECT_TRUE(menu.player().capsuleCollider->enabled());

  Round r;
  r.player().BecomeRagdoll();
  // The first call switched the capsule off. Switching it back on makes it a probe: a second call
  // that did the work again would turn it off.
  r.player().capsuleCollider->SetEnabled(true);
  r.player().BecomeRagdoll();
  EXPECT_TRUE(r.player().capsuleCollider->enabled()) << "the second call changed nothing";
}

}  // namespace
}  // namespace play_test
