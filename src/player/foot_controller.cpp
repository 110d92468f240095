#include "player/foot_controller.h"

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/animation/animation.h"
#include "platform/object/contact.h"
#include "platform/object/world.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "player/player_controller.h"
#include "ui/ui_manager.h"

namespace game {

namespace {

constexpr float kSpineTurn = 80;  // degrees added to the landing figure's spine X angle
constexpr float kPinnedMass = 100;  // kg

void Stop(platform::Rigidbody& body, bool kinematic) {
  body.SetVelocity({});
  body.SetAngularVelocity({});
  body.SetUseGravity(false);
  body.SetKinematic(kinematic);
}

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

void FootController::Start() { player = engine().world().FindFirstActive<PlayerController>(); }

void FootController::OnTriggerEnter(const platform::Contact& contact) {
  GameController& controller = GameController::Instance();
  if (controller.State() != GameState::Playing) return;
  if (!contact.other) return;
  GameManager& manager = GameManager::Instance();
  platform::Log& log = engine().log();
  PlayerController* p = player.get();

  if (contact.otherTag == "Target" || contact.otherTag == "Ground") {
    const float pitch = p ? p->Pitch() : 0;
    const bool upright = pitch >= 360 - kUprightTolerance || pitch <= kUprightTolerance;
    if (upright) {
      if (contact.otherTag == "Target") {
        manager.roundFailed = false;
        log.Info("False");
      } else {
        manager.roundFailed = true;
        log.Info("True");
      }
      log.Info("Win");
      if (p) p->MarkLanded();
      controller.LandIfPlaying();
      if (platform::Rigidbody* body = playerBody.get()) ReplaceWithLandingFigure(*body);
      return;
    }
    manager.roundFailed = true;
    if (p) p->BecomeRagdoll();
    return;
  }
  if (contact.otherTag == "Prop") {
    manager.roundFailed = true;
    if (p) p->BecomeRagdoll();
  }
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
  for (auto& ref : weightlessBodies)
    if (platform::Rigidbody* b = ref.get()) Stop(*b, false);

  platform::TemplateRef landing = GameManager::Instance().LandingFigureTemplate();
  platform::Transform& from = figure.transform();
  platform::GameObject* clone = nullptr;
  if (landing.asset) clone = engine().scenes().Instantiate(*landing.asset, from.position(), from.rotation());
  landingFigure_ = clone;
  if (clone) {
    if (auto* animator = clone->GetComponent<platform::Animator>()) animator->SetEnabled(false);
    TurnSpines(clone->transform());
    platform::Transform* hips = clone->transform().Find("mixamorig:Hips");
    platform::Transform* playerHips = from.Find("mixamorig:Hips");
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
  GameController::Instance().SetState(GameState::RoundOver);
  UIManager::Instance().RefreshPanels();
  figure.SetActive(false);
}

}  // namespace game
