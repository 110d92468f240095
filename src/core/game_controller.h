// GameController: the game's state and its counters. A passive holder: setting
// the state notifies nobody; whoever wants the screen to follow refreshes it.
#pragma once

#include "core/game_state.h"
#include "core/singleton.h"

namespace game {

class GameController : public Singleton<GameController> {
 public:
  bool inputEnabled = false;  // gate for the player's touch input; opened, never closed
  GameState state = GameState::Menu;

  void Fields(platform::FieldVisitor& v) override {
    v("inputEnabled", inputEnabled);
    v("state", state);
  }

  // Reads the stored counters and starts in Menu, or in Playing after a restart.
  void Awake() override;

  GameState State() const { return state; }
  void SetState(GameState value) { state = value; }
  // An upright landing: Playing becomes Landed; any other state is left alone.
  void LandIfPlaying();

  int FlipCount() const { return flipCount; }
  // Counts a flip: keeps the best count and rewrites the flip label.
  void SetFlipCount(int value);
  int BestFlipCount() const { return bestFlipCount; }
  // Raises and stores the best count (an equal count is written again).
  void SetBestFlipCount(int value);
  int LoseCount() const { return loseCount; }
  // Counts finished rounds; at the third the counter restarts and an interstitial is asked for.
  void SetLoseCount(int value);
  int RestartFlag() const { return restartFlag; }
  void SetRestartFlag(int value);

 private:
  int restartFlag = 0;
  int loseCount = 0;
  int flipCount = 0;
  int bestFlipCount = 0;
};

}  // namespace game
