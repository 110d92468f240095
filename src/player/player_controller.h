// PlayerController: the one-touch input of a round, on the root of the character clone.
//
// A press starts the jump animation, which pauses in its crouch while the finger stays
// down; holding there leans the character back at 40 degrees a second (past 80 degrees it
// tips over without a take-off); a release throws it along its own, tilted, up axis;
// holding in the air spins it backwards faster and faster. The jump animation calls back
// through two events: "StopJumpAnim" at the bottom of the crouch, "JumpAnim" at take-off.
//
// Pitch: the X Euler angle of the world rotation, degrees in [0, 360); upright is 0 and a
// backward lean reads just below 360.
//
// Flips: every frame of a round the change of the character's orientation since the frame
// before is read, and its part about the character's own lateral (X) axis is added up as
// backward rotation from the standing pose, the crouch's lean included. Each time that
// total passes another full 360 degrees one flip is counted. Reading the orientation itself
// keeps the count right whatever turned the figure (lean, spin, physics), at any frame rate
// and any spin speed.
#pragma once

#include <vector>

#include "platform/math/math.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace platform {
class Animator;
class Rigidbody;
class Collider;
class CapsuleCollider;
}  // namespace platform

namespace game {

class PlayerController : public platform::Component {
 public:
  // N*s along the character's up axis at take-off (the root body's mass turns it into speed).
  float jumpStrength = 5;
  // The only colliders that stay on while the character is animated.
  platform::Ref<platform::CapsuleCollider> capsuleCollider;
  platform::Ref<platform::Collider> keptCollider;

  void Fields(platform::FieldVisitor& v) override;

  // Collects the ragdoll's bodies and colliders; gravity off, bone colliders off.
  void Start() override;
  // The input step of a frame.
  void Update() override;
  void OnAnimationEvent(std::string_view name) override;

  // The lose entry: while Playing, ends the round and lets the character fall limp.
  void BecomeRagdoll();
  // An upright landing: the state becomes Landed, whatever it was.
  void MarkLanded();
  // An upright landing finishes the turn it comes down in: a figure that lands less than
  // `toleranceDegrees` short of another whole backward turn has made it, and it counts.
  void FinishTurnOnLanding(double toleranceDegrees);
  // Animation events of the jump.
  void JumpAnim();
  void StopJumpAnim();

  // Read-outs for traces and tests.
  float Pitch() const;
  // Backward rotation about the own lateral axis since the standing pose, in turns
  // (forward rotation takes away); flips counted = the highest whole number it has passed.
  double Turns() const { return turnedBack_ / 360.0; }
  bool jumped() const { return jumped_; }
  bool jumpArmed() const { return jumpArmed_; }
  bool releasedEarly() const { return releasedEarly_; }
  bool lateJump() const { return lateJump_; }
  float spinMultiplier() const { return spinMultiplier_; }
  float trickMeter() const { return trickMeter_; }
  platform::Rigidbody* mainBody() const { return mainBody_.get(); }
  const std::vector<platform::Ref<platform::Rigidbody>>& ragdollBodies() const { return ragdollBodies_; }
  const std::vector<platform::Ref<platform::Collider>>& ragdollColliders() const { return ragdollColliders_; }

 private:
  void StartJump();
  void EarlyRelease();
  void Launch();
  void LeanBack();
  void Spin();
  // Gravity on, dynamic: the root body is handed to the simulation.
  void ReleaseMainBody();
  // Adds the backward turn since the last reading and counts each full turn passed.
  void TrackTurns();

  std::vector<platform::Ref<platform::Collider>> ragdollColliders_;
  std::vector<platform::Ref<platform::Rigidbody>> ragdollBodies_;
  platform::Ref<platform::Rigidbody> mainBody_;
  platform::Ref<platform::Animator> animationMachine_;
  bool jumped_ = false;
  bool jumpArmed_ = false;
  bool releasedEarly_ = false;
  bool lateJump_ = false;
  float spinMultiplier_ = 1;  // factor on 60 degrees a second, 1 to 15
  float trickMeter_ = 0;      // 0 to 1, "TrickMetr" of the animator
  platform::Quat lastRotation_;  // world rotation at the last reading
  double turnedBack_ = 0;        // degrees, backward positive
  int turnsCounted_ = 0;         // full turns already counted as flips
};

}  // namespace game
