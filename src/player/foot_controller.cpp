/*
 * Foot contacts are filtered by game state and tag, then take one of three ways out: the swap for
 * a landing figure, the ragdoll, or EndUnjudged when a reference is missing. Each way moves the
 * game out of Playing, which is what makes later contacts return early. The roundFailed flag lives
 * in GameManager and is shared with BodyController, so a crash of the body seen first closes the
 * landing path here.
 */
#include "player/foot_controller.h"

#include <cmath>
#include <numbers>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/animation/animation.h"
#include "platform/object/contact.h"
#include "platform/object/world.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "player/player_controller.h"

namespace game {

namespace {

constexpr float kSpineTurn = 80;  // degrees added to the landing figure's spine X angle
constexpr float kPinnedMass = 100;  // kg

// Clears motion and gravity; `kinematic` decides whether physics may still move the body
// afterwards.
void Stop(platform::Rigidbody& body, bool kinematic) {
  body.SetVelocity({});
  body.SetAngularVelocity({});
  body.SetUseGravity(false);
  body.SetKinematic(kinematic);
}

// Walks the whole hierarchy and does not stop at a match. The angle is added in world space,
// parents before children, so a matching bone below another would be turned on top of its parent's
// turn.
void TurnSpines(platform::Transform& t) {
  if (t.name() == "mixamorig:Spine") {
    platform::Vec3 e = t.eulerAngles();
    e.x += kSpineTurn;
    t.SetEulerAngles(e);
  }
  for (platform::Transform* child : t.children()) TurnSpines(*child);
}

}  // namespace

void FootController::Fields(platform::FieldVisitor& v) {
  v("playerBody", playerBody);
  v("pinnedBodyA", pinnedBodyA);
  v("pinnedBodyB", pinnedBodyB);
  v("weightlessBodies", weightlessBodies);
}

void FootController::Start() {
  // The character the feet belong to is the one in play; the walk over the world is the
  // fallback for feet set up elsewhere.
  auto* own = gameObject().GetComponentInParent<PlayerController>();
  // An own controller that is inactive or disabled is passed over for the first active one.
  player = own && own->isActiveAndEnabled() ? own : engine().world().FindFirstActive<PlayerController>();
}

bool FootController::IsUpright(const platform::Transform& character) {
  const platform::Vec3 up = character.up();
  // Compared as a cosine: up.y is cos(angle to world up) for a unit up direction. The
  // slack keeps a tilt authored as exactly 30 degrees upright through float rounding.
  const double length = up.Length();
  // A zero up vector has no direction; it counts as not upright and never reaches the division
  // below.
  if (length <= 0) return false;
  const double limit = std::cos((kUprightTolerance + 1e-3) * std::numbers::pi / 180);
  // A 20 degree tilt gives about 0.94 and passes the limit of about 0.866; 45 degrees gives about
  // 0.71 and fails. Turning about the world's vertical leaves up.y unchanged.
  return up.y / length >= limit;
}

void FootController::OnTriggerEnter(const platform::Contact& contact) {
  GameController& controller = GameController::Instance();
  if (controller.State() != GameState::Playing) return;
  if (!contact.other) return;
  const bool surface = contact.otherTag == "Target" || contact.otherTag == "Ground";
  if (!surface && contact.otherTag != "Prop") return;
  GameManager& manager = GameManager::Instance();
  PlayerController* p = player.get();
  if (!p) {
    EndUnjudged("player");
    return;
  }
  // An upright landing, and the round has not failed before it: the first decisive contact
  // decides, so a body that crashed first is never saved by the feet coming down after.
  if (surface && !manager.roundFailed && IsUpright(p->transform())) {
    platform::Rigidbody* body = playerBody.get();
    if (!body) {
      EndUnjudged("playerBody");
      return;
    }
    platform::Log& log = engine().log();
    if (contact.otherTag == "Target") {
      manager.roundFailed = false;
      log.Debug("False");
    } else {
      manager.roundFailed = true;
      log.Debug("True");
    }
    log.Debug("Win");
    // The tolerance lets an almost complete flip count: with none counted yet, 335 degrees of
    // backward turn passes the threshold of 360 - 30 = 330. This comes before the swap, while the
    // character still has its landing rotation.
    p->FinishTurnOnLanding(kUprightTolerance);
    p->MarkLanded();
    controller.LandIfPlaying();
    ReplaceWithLandingFigure(*body);
    return;
  }
  // Set before BecomeRagdoll, because that call announces the end of the round and the failure
  // should already be recorded by then.
  manager.roundFailed = true;
  p->BecomeRagdoll();
}

void FootController::EndUnjudged(const char* missing) {
  engine().log().Error("FootController on " + gameObject().Path() + ": " + missing +
                       " is not set; the round ends as failed");
  GameManager::Instance().roundFailed = true;
  if (PlayerController* p = player.get()) {
    p->BecomeRagdoll();
    // BecomeRagdoll has set and announced RoundOver itself; falling through would announce it
    // twice.
    return;
  }
  GameController::Instance().SetState(GameState::RoundOver);
  GameController::Instance().AnnounceState();
}

void FootController::ReplaceWithLandingFigure(platform::Rigidbody& figureBody) {
  platform::GameObject& figure = figureBody.gameObject();
  Stop(figureBody, true);
  std::vector<platform::Collider*> colliders;
  figure.GetComponentsInChildren(colliders);
  for (platform::Collider* c : colliders) c->SetEnabled(false);
  std::vector<platform::Rigidbody*> bodies;
  figure.GetComponentsInChildren(bodies);
  for (platform::Rigidbody* b : bodies) Stop(*b, true);
  // Runs after the loop above, so a body that is also part of the figure ends up non-kinematic.
  for (auto& ref : weightlessBodies)
    if (platform::Rigidbody* b = ref.get()) Stop(*b, false);

  platform::TemplateRef landing = GameManager::Instance().LandingFigureTemplate();
  platform::Transform& from = figure.transform();
  platform::GameObject* clone = nullptr;
  // Without a template there is no clone, yet the rest of the swap still runs and the round ends.
  if (landing.asset) clone = engine().scenes().Instantiate(*landing.asset, from.position(), from.rotation());
  landingFigure_ = clone;
  if (clone) {
    // Keeps the animator from overwriting the bone pose set next.
    if (auto* animator = clone->GetComponent<platform::Animator>()) animator->SetEnabled(false);
    TurnSpines(clone->transform());
    platform::Transform* hips = clone->transform().Find("mixamorig:Hips");
    platform::Transform* playerHips = from.Find("mixamorig:Hips");
    // Aligns the hips in world space after the spine turn, so the clone takes over where the
    // animated figure's hips were.
    if (hips && playerHips) hips->SetPosition(playerHips->position());
  }

  platform::Rigidbody* a = pinnedBodyA.get();
  platform::Rigidbody* b = pinnedBodyB.get();
  if (a && b) {
    a->FreezeAll();
    b->FreezeAll();
    a->SetUseGravity(true);
    b->SetUseGravity(true);
    a->SetMass(kPinnedMass);
    b->SetMass(kPinnedMass);
    a->gameObject().SetStatic(true);
    b->gameObject().SetStatic(true);
  }

  if (auto* animator = figure.GetComponent<platform::Animator>()) animator->SetEnabled(false);
  // The state is set before it is announced, and the figure is switched off only after its
  // transform and hips have been read.
  GameController::Instance().SetState(GameState::RoundOver);
  GameController::Instance().AnnounceState();
  figure.SetActive(false);
}

}  // namespace game
