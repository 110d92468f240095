/*
 * Each frame Update passes the answer of Wanted to Show, and disabling the component hides the
 * hint regardless. done_ is only ever set, not cleared, so once the hint has served it stays off
 * for the life of this component.
 */
#include "ui/spin_hint.h"

#include "core/game_controller.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/object/world.h"
#include "player/player_controller.h"

namespace game {

bool SpinHint::Wanted() {
  GameController& controller = GameController::Instance();
  if (controller.State() != GameState::Playing || controller.BestFlipCount() > 0) return false;
  PlayerController* player = player_.get();
  // The lookup is repeated each frame until a tagged player turns up, and the reference is kept
  // from then on.
  if (!player) {
    if (platform::GameObject* tagged = engine().world().FindWithTag("Player"))
      player_ = player = tagged->GetComponent<PlayerController>();
  }
  // Has to come before the pointer test: a press made on the ground must not set done_.
  if (!player || !player->jumped()) return false;
  if (engine().input().PointerHeld() || controller.FlipCount() > 0) done_ = true;
  return !done_;
}

void SpinHint::Update() { Show(Wanted()); }

void SpinHint::OnDisable() { Show(false); }

void SpinHint::Show(bool on) {
  platform::GameObject* shown = hint.get();
  if (shown && shown->activeSelf() != on) shown->SetActive(on);
}

}  // namespace game
