// UIManager: the panels of the screen, the menu and end-of-round buttons, the flip and
// score labels, and two short timed sequences.
//
// It never changes panels on its own: whoever changes the game state and wants the
// screen to follow announces it (GameController::AnnounceState); the manager listens to
// the controller from its creation and refreshes the panels then. It also follows the flip
// count, and shows the ad overlay when the controller says an interstitial is due.
// Panels per state, switched in the order menu, game over, play, chooser, reserved:
//   Menu: menu    Playing: play    Choosing: chooser    Reserved: reserved
//   RoundOver: panels unchanged; counts the round, and 2 s of game time later shows
//              the end-of-round panel (with the next-place button after a target landing)
//   Landed: nothing
// Labels are the localised text of their key immediately followed by the number.
#pragma once

#include <string>

#include "core/singleton.h"
#include "platform/object/object.h"
#include "platform/object/signal.h"
#include "platform/scene/field_visitor.h"
#include "platform/time/sequence.h"
#include "platform/ui/widgets.h"
#include "ui/snap_scrolling.h"

namespace game {

class UIManager : public Singleton<UIManager> {
 public:
  // Seconds of game time between the end of a round and the end-of-round panel.
  static constexpr double kGameOverDelay = 2.0;
  // Seconds of game time between choosing a trick and the player taking touches.
  static constexpr double kInputEnableDelay = 0.1;

  platform::Ref<platform::Text> flipsText;
  platform::Ref<platform::Button> playButton;
  platform::Ref<platform::Button> firstLinkButton;
  std::string firstLinkUrl;
  platform::Ref<platform::Button> secondLinkButton;
  std::string secondLinkUrl;
  platform::Ref<platform::Button> tricksButton;
  platform::Ref<platform::Button> charactersButton;
  platform::Ref<platform::Button> homeButton;
  platform::Ref<SnapScrolling> chooserList;
  platform::Ref<platform::Text> currentScoreText;
  platform::Ref<platform::Text> maxScoreText;
  platform::Ref<platform::Button> restartButton;
  platform::Ref<platform::Button> menuButton;
  platform::Ref<platform::Button> nextPlaceButton;
  platform::Ref<platform::GameObject> menuPanel;
  platform::Ref<platform::GameObject> playPanel;
  platform::Ref<platform::GameObject> gameOverPanel;
  platform::Ref<platform::GameObject> chooserPanel;
  platform::Ref<platform::GameObject> reservedPanel;
  platform::Ref<platform::GameObject> adOverlay;  // on while an interstitial of the round count shows
  platform::Ref<platform::GameObject> startupObject;
  // Optional: a line on the end-of-round card, shown with the next-place button after the
  // last place, where "next" goes back to the first.
  platform::Ref<platform::GameObject> allPlacesDoneNote;

  void Fields(platform::FieldVisitor& v) override {
    v("flipsText", flipsText);
    v("playButton", playButton);
    v("firstLinkButton", firstLinkButton);
    v("firstLinkUrl", firstLinkUrl);
    v("secondLinkButton", secondLinkButton);
    v("secondLinkUrl", secondLinkUrl);
    v("tricksButton", tricksButton);
    v("charactersButton", charactersButton);
    v("homeButton", homeButton);
    v("chooserList", chooserList);
    v("currentScoreText", currentScoreText);
    v("maxScoreText", maxScoreText);
    v("restartButton", restartButton);
    v("menuButton", menuButton);
    v("nextPlaceButton", nextPlaceButton);
    v("menuPanel", menuPanel);
    v("playPanel", playPanel);
    v("gameOverPanel", gameOverPanel);
    v("chooserPanel", chooserPanel);
    v("reservedPanel", reservedPanel);
    v("adOverlay", adOverlay);
    v("startupObject", startupObject);
    v("allPlacesDoneNote", allPlacesDoneNote);
  }

  // Shows the start-up object and starts listening to the game controller.
  void Awake() override;
  // Wires the buttons, writes the flip label and shows the panels of the state.
  void Start() override;

  // Shows the panels of the current state; in RoundOver counts one finished round
  // and starts the end-of-round sequence (once per call).
  void RefreshPanels();
  // flipsText := "FlipsCount" text followed by the flip count.
  void RefreshFlipsText();
  // Opens the player's input gate kInputEnableDelay from now.
  void EnableInputSoon();
  // From the character list to the trick list, placing the character just chosen.
  void ShowTrickChooser();
  // From the trick list back to the character list.
  void BackToCharacterChooser();

 private:
  // The round count asked for an interstitial: the overlay shows if one is about to.
  void ShowAdOverlay();
  void WireButtons();
  void RefreshScoreTexts();
  void OpenCharacterChooser();
  void OpenTrickChooser();
  void ShowMenu();
  void OpenFirstLink();
  void OpenSecondLink();
  void RestartRound();
  void ReturnToMenu();
  void PlayNextPlace();

  platform::Sequence ShowGameOverLater();
  platform::Sequence EnableInputLater();
};

}  // namespace game
