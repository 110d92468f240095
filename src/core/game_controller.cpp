/*
 * Restores the restart flag, best flip count and lose count from SaveManager on waking, and stores
 * each of them again when its setter changes it. The state and the current flip count live only in
 * memory. A restart survives a scene reload as the stored flag, which Awake consumes to enter
 * Playing instead of Menu.
 */
#include "core/game_controller.h"

#include "ads/ads_manager.h"
#include "core/save_manager.h"

namespace game {

std::string_view GameStateName(GameState state) {
  switch (state) {
    case GameState::Menu: return "Menu";
    case GameState::Playing: return "Playing";
    case GameState::RoundOver: return "RoundOver";
    case GameState::Landed: return "Landed";
    case GameState::Choosing: return "Choosing";
    case GameState::Reserved: return "Reserved";
  }
  return "Unknown";
}

void GameController::Awake() {
  restartFlag = SaveManager::Get("RestartFlag", 0);
  bestFlipCount = SaveManager::Get("BestFlipCount", 0);
  loseCount = SaveManager::Get("GameLoseCount", 0);
  if (restartFlag < 1) {
    state = GameState::Menu;
  } else {
    // Clearing the stored flag makes one request start one round; left set, the next load would
    // skip the menu again.
    SetRestartFlag(0);
    inputEnabled = true;
    state = GameState::Playing;
  }
}

void GameController::LandIfPlaying() {
  if (state == GameState::Playing) state = GameState::Landed;
}

void GameController::SetFlipCount(int value) {
  flipCount = value;
  SetBestFlipCount(value);
  flipCountChanged.Emit(flipCount);
}

void GameController::SetBestFlipCount(int value) {
  if (bestFlipCount > value) return;
  bestFlipCount = value;
  SaveManager::Set("BestFlipCount", value);
}

void GameController::SetLoseCount(int value) {
  loseCount = value;
  // With 2 the value is simply stored; with 3 the counter is back at 0 before the signal goes out.
  if (value > 2) {
    loseCount = 0;
    // The screen's overlay follows the signal; the advert shows only if one is loaded.
    interstitialDue.Emit();
    AdsManager::ShowInterstitial();
  }
  SaveManager::Set("GameLoseCount", loseCount);
}

void GameController::SetRestartFlag(int value) {
  restartFlag = value;
  SaveManager::Set("RestartFlag", value);
}

}  // namespace game
