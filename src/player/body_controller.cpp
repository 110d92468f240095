#include "player/body_controller.h"

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/object/contact.h"
#include "platform/system/log.h"
#include "player/player_controller.h"

namespace game {

void BodyController::Start() {
  platform::Transform* parent = transform().parent();
  player = parent ? parent->gameObject().GetComponent<PlayerController>() : nullptr;
}

void BodyController::OnCollisionEnter(const platform::Contact& contact) {
  if (GameController::Instance().State() != GameState::Playing) return;
  GameManager& manager = GameManager::Instance();
  if (manager.roundFailed) return;
  if (contact.otherTag == "Ground" || contact.otherTag == "Target") {
    if (PlayerController* p = player.get()) p->BecomeRagdoll();
  }
  // Any body contact spoils the round; from here on the feet alone can end it.
  manager.roundFailed = true;
  engine().log().Debug("Game Over");
}

}  // namespace game
