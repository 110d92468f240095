#include "player/player_controller.h"

#include <cmath>
#include <numbers>

#include "core/game_controller.h"
#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"

namespace game {

namespace {

constexpr float kLeanRate = 40;        // degrees a second while holding in the crouch
constexpr float kLeanLimit = 280;      // pitch at which the lean becomes a late jump (80 degrees)
constexpr float kSpinRate = 60;        // degrees a second at a multiplier of 1
constexpr float kMeterRate = 4;        // trick meter per second, up and down
constexpr float kSpinUpRate = 3;       // multiplier per second while holding
constexpr float kSpinDownRate = 2;     // multiplier per second after letting go
constexpr float kMaxSpin = 15;
constexpr double kFullTurn = 360;      // degrees of backward rotation per counted flip

void CollectBelow(platform::GameObject& object, std::vector<platform::Ref<platform::Rigidbody>>& bodies,
                  std::vector<platform::Ref<platform::Collider>>& colliders) {
  if (!object.activeInHierarchy()) return;
  for (auto& c : object.components()) {
    if (c->isDestroyed()) continue;
    if (auto* body = dynamic_cast<platform::Rigidbody*>(c.get())) bodies.emplace_back(body);
    if (auto* collider = dynamic_cast<platform::Collider*>(c.get())) colliders.emplace_back(collider);
  }
  for (platform::Transform* child : object.transform().children()) CollectBelow(child->gameObject(), bodies, colliders);
}

}  // namespace

void PlayerController::Fields(platform::FieldVisitor& v) {
  v("jumpStrength", jumpStrength);
  v("capsuleCollider", capsuleCollider);
  v("keptCollider", keptCollider);
}

void PlayerController::Start() {
  animationMachine_ = gameObject().GetComponent<platform::Animator>();
  mainBody_ = gameObject().GetComponent<platform::Rigidbody>();
  CollectBelow(gameObject(), ragdollBodies_, ragdollColliders_);
  for (auto& body : ragdollBodies_)
    if (body) body->SetUseGravity(false);
  for (auto& collider : ragdollColliders_) {
    platform::Collider* c = collider.get();
    if (!c || c == capsuleCollider.get() || c == keptCollider.get()) continue;
    c->SetEnabled(false);
  }
  if (auto* body = mainBody_.get()) body->SetUseGravity(false);
  if (auto* capsule = capsuleCollider.get()) capsule->SetEnabled(true);
  lastRotation_ = transform().rotation();
}

void PlayerController::Update() {
  GameController& controller = GameController::Instance();
  if (!controller.inputEnabled) return;
  const platform::Input& input = engine().input();
  if (input.KeyDown(platform::Key::R)) engine().ReloadActiveScene();
  if (controller.State() != GameState::Playing) return;

  if (input.PointerDown() && !jumped_) StartJump();
  if (input.PointerUp() && !jumped_ && jumpArmed_ && !lateJump_) Launch();
  if (input.PointerUp() && !jumpArmed_ && !lateJump_) EarlyRelease();
  if (input.PointerHeld() && jumpArmed_ && !lateJump_) LeanBack();
  if (jumped_ || lateJump_) Spin();
  TrackTurns();
}

void PlayerController::OnAnimationEvent(std::string_view name) {
  if (name == "JumpAnim") JumpAnim();
  else if (name == "StopJumpAnim") StopJumpAnim();
}

float PlayerController::Pitch() const { return transform().eulerAngles().x; }

void PlayerController::StartJump() {
  if (auto* animator = animationMachine_.get()) animator->SetTrigger("Jump");
}

void PlayerController::StopJumpAnim() {
  if (releasedEarly_) return;
  if (auto* animator = animationMachine_.get()) animator->SetSpeed(0);
  jumpArmed_ = true;
}

void PlayerController::EarlyRelease() {
  releasedEarly_ = true;
  if (auto* animator = animationMachine_.get()) animator->SetSpeed(1);
  jumpArmed_ = true;
}

void PlayerController::ReleaseMainBody() {
  if (auto* body = mainBody_.get()) {
    body->SetUseGravity(true);
    body->SetKinematic(false);
    // While it followed its transform the physics read a motion off the lean, sampled at
    // the fixed steps (33 or 67 degrees a second by the frame); the jump starts from rest.
    body->SetVelocity({});
    body->SetAngularVelocity({});
  }
}

void PlayerController::JumpAnim() {
  if (jumped_ || lateJump_) return;
  ReleaseMainBody();
  if (auto* body = mainBody_.get()) body->AddImpulse(transform().up() * jumpStrength);
  if (auto* animator = animationMachine_.get()) animator->SetSpeed(1);
  jumped_ = true;
}

void PlayerController::Launch() {
  if (auto* animator = animationMachine_.get()) animator->SetSpeed(1);
  jumped_ = true;
  ReleaseMainBody();
  if (auto* body = mainBody_.get()) body->AddImpulse(transform().up() * jumpStrength);
}

void PlayerController::LeanBack() {
  const float pitch = Pitch();
  const float dt = engine().time().deltaTime();
  if (pitch > kLeanLimit || pitch == 0) transform().Rotate(platform::Vec3{-kLeanRate * dt, 0, 0});
  if (pitch <= kLeanLimit && pitch != 0 && !jumped_) {
    // Leaned past 80 degrees: the character tips over from its spot, no take-off.
    ReleaseMainBody();
    lateJump_ = true;
    if (auto* animator = animationMachine_.get()) {
      animator->SetSpeed(1);
      animator->SetBool("Later", true);
      animator->Play("JumpLater", 1, 0);
      animator->SetSpeed(0);
    }
  }
}

void PlayerController::Spin() {
  const float dt = engine().time().deltaTime();
  const platform::Vec3 step{-kSpinRate * dt, 0, 0};
  if (!engine().input().PointerHeld() || lateJump_) {
    if (trickMeter_ > 0) {
      trickMeter_ -= kMeterRate * dt;
      if (trickMeter_ < 0) trickMeter_ = 0;
    }
    if (spinMultiplier_ > 1) spinMultiplier_ -= kSpinDownRate * dt;
    else spinMultiplier_ = 1;
  } else {
    if (trickMeter_ < 1) trickMeter_ += kMeterRate * dt;
    else trickMeter_ = 1;
    if (spinMultiplier_ < kMaxSpin) spinMultiplier_ += kSpinUpRate * dt;
    else spinMultiplier_ = kMaxSpin;
  }
  transform().Rotate(step * spinMultiplier_);
  if (auto* animator = animationMachine_.get()) animator->SetFloat("TrickMetr", trickMeter_);
}

void PlayerController::TrackTurns() {
  const platform::Quat now = transform().rotation();
  // The turn since the last reading, in the character's own frame: now = last * delta.
  const platform::Quat delta = lastRotation_.Conjugate() * now;
  lastRotation_ = now;
  // Its twist about the own X axis (what is left of it after any sideways swing), in
  // (-180, 180]: a frame never turns the figure by half a turn.
  double twist = 2 * std::atan2(static_cast<double>(delta.x), static_cast<double>(delta.w)) * (180 / std::numbers::pi);
  if (twist > 180) twist -= 360;
  if (twist <= -180) twist += 360;
  // A negative turn about X is backwards.
  turnedBack_ -= twist;
  GameController& controller = GameController::Instance();
  while (turnedBack_ >= (turnsCounted_ + 1) * kFullTurn) {
    ++turnsCounted_;
    controller.SetFlipCount(controller.FlipCount() + 1);
  }
}

void PlayerController::FinishTurnOnLanding(double toleranceDegrees) {
  // The contact comes in the fixed step, before this frame's reading of the turns.
  TrackTurns();
  if (turnedBack_ < (turnsCounted_ + 1) * kFullTurn - toleranceDegrees) return;
  ++turnsCounted_;
  GameController& controller = GameController::Instance();
  controller.SetFlipCount(controller.FlipCount() + 1);
}

void PlayerController::MarkLanded() { GameController::Instance().SetState(GameState::Landed); }

void PlayerController::BecomeRagdoll() {
  GameController& controller = GameController::Instance();
  if (controller.State() != GameState::Playing) return;
  controller.SetState(GameState::RoundOver);
  if (auto* animator = animationMachine_.get()) animator->SetEnabled(false);
  platform::Rigidbody* main = mainBody_.get();
  if (main) {
    main->SetUseGravity(false);
    main->SetVelocity({});
    main->SetAngularVelocity({});
  }
  for (auto& collider : ragdollColliders_)
    if (auto* c = collider.get()) c->SetEnabled(true);
  for (auto& body : ragdollBodies_)
    if (auto* b = body.get(); b && b != main) b->SetUseGravity(true);
  if (auto* capsule = capsuleCollider.get()) capsule->SetEnabled(false);
  controller.AnnounceState();
}

}  // namespace game
