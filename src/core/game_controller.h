// GameController: the game's state and its counters. A passive holder that never calls
// up into the screen: changes go out as signals, which the UI manager listens to.
//
// Setting the state notifies nobody (the order of the game's steps depends on it); whoever
// changes it and wants the screen to follow calls AnnounceState afterwards, at the moment
// the screen should follow.
#pragma once

#include "core/game_state.h"
#include "core/singleton.h"
#include "platform/object/signal.h"

namespace game {

class GameController : public Singleton<GameController> {
 public:
  bool inputEnabled = false;  // gate for the player's touch input; opened, never closed
  GameState state = GameState::Menu;

  // Raised by AnnounceState, with the state (the panels follow it).
  platform::Signal<GameState> stateChanged;
  // Raised by every SetFlipCount, with the new count, after the best count is kept (the
  // flip label follows it).
  platform::Signal<int> flipCountChanged;
  // Raised when a finished round makes the round counter restart: the moment for an
  // interstitial (the ad overlay comes up).
  platform::Signal<> interstitialDue;

  void Fields(platform::FieldVisitor& v) override {
    v("inputEnabled", inputEnabled);
    v("state", state);
  }

  // Reads the stored counters and starts in Menu, or in Playing after a restart.
  void Awake() override;

  GameState State() const { return state; }
  // A plain store: no check, no signal.
  void SetState(GameState value) { state = value; }
  // Tells the listeners of stateChanged that the state is set: the screen follows it now.
  void AnnounceState() { stateChanged.Emit(state); }
  // An upright landing: Playing becomes Landed; any other state is left alone.
  void LandIfPlaying();

  int FlipCount() const { return flipCount; }
  // Counts a flip: keeps the best count and raises flipCountChanged.
  void SetFlipCount(int value);
  int BestFlipCount() const { return bestFlipCount; }
  // Raises and stores the best count (an equal count is written again).
  void SetBestFlipCount(int value);
  int LoseCount() const { return loseCount; }
  // Counts finished rounds; at the third the counter restarts and interstitialDue is raised.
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
