/*
 * Turns the round's current state into per-frame changes by comparing it with what the watch
 * remembered from the previous look. Look finds the player through the game manager, then fills
 * one Changes from the controller, the player and the input. Launch and end are latched and not
 * cleared here, so one watch reports one launch and one ending.
 */
#include "effects/round_watch.h"

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/engine.h"
#include "player/player_controller.h"

namespace game {

const char* RoundEndingName(RoundEnding ending) {
  switch (ending) {
    case RoundEnding::None: return "none";
    case RoundEnding::Perfect: return "perfect";
    case RoundEnding::Missed: return "missed";
    case RoundEnding::Crashed: return "crashed";
  }
  return "none";
}

RoundEnding CurrentRoundEnding() {
  if (GameController::Instance().State() != GameState::RoundOver) return RoundEnding::None;
  GameManager& manager = GameManager::Instance();
  platform::GameObject* character = manager.SpawnedCharacter();
  // The landing swap puts the flying figure away; a fall leaves it in the scene, limp.
  const bool landed = character && !character->activeSelf();
  // With no spawned character, landed is false too, so a finished round without one counts as
  // Crashed.
  if (!landed) return RoundEnding::Crashed;
  return manager.roundFailed ? RoundEnding::Missed : RoundEnding::Perfect;
}

RoundWatch::Changes RoundWatch::Look(platform::Engine& engine) {
  Changes c;
  GameController& controller = GameController::Instance();
  if (!player_) {
    if (platform::GameObject* character = GameManager::Instance().SpawnedCharacter())
      player_ = character->GetComponent<PlayerController>();
  }
  PlayerController* player = player_.get();
  c.player = player;
  const GameState state = controller.State();
  const bool playing = state == GameState::Playing;

  // The same test the player's own input step makes for a press that starts the jump.
  if (playing && controller.inputEnabled && player && player->isActiveAndEnabled() && !player->jumped() &&
      !player->lateJump() && engine.input().PointerDown())
    c.pressed = true;

  // jumped() wins when both flags are set, so tookOff and tippedOver are never true together.
  if (player && !launched_ && (player->jumped() || player->lateJump())) {
    launched_ = true;
    c.tookOff = player->jumped();
    c.tippedOver = !player->jumped();
  }

  c.flipCount = controller.FlipCount();
  // Going from 1 to 3 gives a gain of 2; a count that drops gives 0 and becomes the new baseline.
  if (c.flipCount > flips_) c.flipsGained = c.flipCount - flips_;
  flips_ = c.flipCount;

  if (!ended_ && state == GameState::RoundOver) {
    ended_ = true;
    c.ended = CurrentRoundEnding();
  }
  c.spinning = playing && launched_ && player && player->gameObject().activeInHierarchy();
  if (player) c.spin = player->spinMultiplier();
  return c;
}

}  // namespace game
