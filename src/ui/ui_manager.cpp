/*
 * Most buttons take one of two routes: they set the game state and announce it, which returns
 * through stateChanged to RefreshPanels, or they store the restart flag and reload the scene.
 * Awake connects the controller's signals, and Start then wires the buttons and draws the current
 * state once. The chooser list builds itself when its panel is enabled, so each method that opens
 * it sets showTricks before announcing. The end of a round bypasses the panel table and finishes
 * in a timed sequence.
 */
#include "ui/ui_manager.h"

#include "ads/admob_background.h"
#include "ads/ads_manager.h"
#include "ads/analytics_background.h"
#include "core/game_controller.h"
#include "core/game_manager.h"
#include "localization/localization_base.h"
#include "platform/engine/engine.h"
#include "platform/system/system.h"
#include "platform/ui/widgets.h"
#include "ui/snap_scrolling.h"

namespace game {

namespace {

// An unset reference is skipped, so a scene may leave out any of these objects.
void SetActive(const platform::Ref<platform::GameObject>& object, bool active) {
  if (auto* o = object.get()) o->SetActive(active);
}

// The key's text immediately followed by the number; a missing key leaves the bare number.
void SetLabel(const platform::Ref<platform::Text>& label, std::string_view key, int number) {
  auto* text = label.get();
  if (!text) return;
  std::string value = LocalizationBase::GetText(key).value_or(std::string());
  // No separator is added, so it has to be part of the localised text: "Flips: " and 3 give
  // "Flips: 3".
  value += std::to_string(number);
  text->SetText(value);
}

// A click listener bound to the manager: it goes with the manager, never outlives it.
template <class Handler>
void Listen(platform::Component& owner, const platform::Ref<platform::Button>& button, Handler handler) {
  if (auto* b = button.get()) b->AddListener(owner, std::move(handler));
}

}  // namespace

void UIManager::Awake() {
  SetActive(startupObject, true);
  GameController& controller = GameController::Instance();
  controller.stateChanged.Connect(*this, [this](GameState) { RefreshPanels(); });
  controller.flipCountChanged.Connect(*this, [this](int) { RefreshFlipsText(); });
  controller.interstitialDue.Connect(*this, [this] { ShowAdOverlay(); });
}

void UIManager::ShowAdOverlay() {
  // Only with an interstitial to show, and only until it closes: never a dim screen alone.
  AdmobBackground* wrapper = AdmobBackground::Running();
  if (!wrapper || !AdsManager::InterstitialReady()) return;
  SetActive(adOverlay, true);
  // The overlay can be shown many times; dropping this manager's earlier connection first keeps
  // one handler on the signal instead of one more per showing.
  wrapper->InterstitialClosed.DisconnectAll(*this);
  wrapper->InterstitialClosed.Connect(*this, [this](platform::Advert&, const platform::AdEventArgs&) {
    SetActive(adOverlay, false);
  });
}

void UIManager::Start() {
  WireButtons();
  RefreshFlipsText();
  RefreshPanels();
}

void UIManager::WireButtons() {
  Listen(*this, secondLinkButton, [this] { OpenSecondLink(); });
  Listen(*this, firstLinkButton, [this] { OpenFirstLink(); });
  Listen(*this, playButton, [this] { OpenCharacterChooser(); });
  Listen(*this, restartButton, [this] { RestartRound(); });
  Listen(*this, charactersButton, [this] { OpenCharacterChooser(); });
  Listen(*this, tricksButton, [this] { OpenTrickChooser(); });
  Listen(*this, homeButton, [this] { ShowMenu(); });
  Listen(*this, menuButton, [this] { ReturnToMenu(); });
  Listen(*this, nextPlaceButton, [this] { PlayNextPlace(); });
}

void UIManager::RefreshPanels() {
  // One flag per panel, in the order they are switched below. Each state that reaches the
  // switching sets exactly one flag, so showing a panel also hides the other four; the cases that
  // return leave the screen as it is.
  struct Row {
    bool menu, gameOver, play, chooser, reserved;
  };
  Row row{};
  switch (GameController::Instance().State()) {
    case GameState::Menu: row = {true, false, false, false, false}; break;
    case GameState::Playing: row = {false, false, true, false, false}; break;
    case GameState::Choosing: row = {false, false, false, true, false}; break;
    case GameState::Reserved: row = {false, false, false, false, true}; break;
    case GameState::RoundOver: {
      GameController& controller = GameController::Instance();
      AnalyticsBackground::RecordRoundEnd();
      // Nothing here remembers that a round was counted: announcing RoundOver twice for one round
      // would add two to the count and start two sequences.
      controller.SetLoseCount(controller.LoseCount() + 1);
      StartSequence(ShowGameOverLater());
      return;
    }
    case GameState::Landed: return;
    default: return;  // a value outside the enumeration shows nothing new
  }
  SetActive(menuPanel, row.menu);
  SetActive(gameOverPanel, row.gameOver);
  SetActive(playPanel, row.play);
  SetActive(chooserPanel, row.chooser);
  SetActive(reservedPanel, row.reserved);
}

platform::Sequence UIManager::ShowGameOverLater() {
  co_await platform::WaitSeconds(kGameOverDelay);
  // The state is not looked at again: the panel follows the round that ended.
  SetActive(menuPanel, false);
  SetActive(gameOverPanel, true);
  SetActive(playPanel, false);
  GameManager& manager = GameManager::Instance();
  // roundFailed is read after the wait, not when the round ended, so it must keep its value until
  // the card is up.
  if (auto* next = nextPlaceButton.get()) next->gameObject().SetActive(!manager.roundFailed);
  // Past the last place "next" wraps to the first: the card says so rather than surprise.
  const bool lastPlace = manager.PlaceIndex() >= static_cast<int>(manager.trickPlaces.size()) - 1;
  // With five places the note can show from index 4 on. The size is cast to int before 1 is taken
  // off, so an empty list gives -1 instead of a huge unsigned number.
  SetActive(allPlacesDoneNote, !manager.roundFailed && lastPlace);
  RefreshScoreTexts();
}

void UIManager::EnableInputSoon() { StartSequence(EnableInputLater()); }

platform::Sequence UIManager::EnableInputLater() {
  co_await platform::WaitSeconds(kInputEnableDelay);
  // Opens the gate whatever the state has become during the wait.
  GameController::Instance().inputEnabled = true;
}

void UIManager::RefreshFlipsText() { SetLabel(flipsText, "FlipsCount", GameController::Instance().FlipCount()); }

void UIManager::RefreshScoreTexts() {
  SetLabel(maxScoreText, "MaxScore", GameController::Instance().BestFlipCount());
  SetLabel(currentScoreText, "CurrentScore", GameController::Instance().FlipCount());
}

void UIManager::OpenCharacterChooser() {
  // Comes before the announcement: that enables the chooser panel, and the list picks its pictures
  // by this flag as it builds.
  if (auto* list = chooserList.get()) list->showTricks = false;
  GameController::Instance().SetState(GameState::Choosing);
  GameController::Instance().AnnounceState();
}

void UIManager::OpenTrickChooser() {
  if (auto* list = chooserList.get()) list->showTricks = true;
  GameController::Instance().SetState(GameState::Choosing);
  GameController::Instance().AnnounceState();
}

void UIManager::ShowMenu() {
  GameController::Instance().SetState(GameState::Menu);
  GameController::Instance().AnnounceState();
}

void UIManager::OpenFirstLink() { engine().system().OpenUrl(firstLinkUrl); }
void UIManager::OpenSecondLink() { engine().system().OpenUrl(secondLinkUrl); }

void UIManager::RestartRound() {
  // The flag is what tells a restart from a return to the menu, as both reload the same scene; it
  // is therefore set before the reload.
  GameController::Instance().SetRestartFlag(1);
  engine().ReloadActiveScene();
}

void UIManager::ReturnToMenu() {
  GameController::Instance().SetRestartFlag(0);
  engine().ReloadActiveScene();
}

void UIManager::PlayNextPlace() {
  GameController::Instance().SetRestartFlag(1);
  GameManager& manager = GameManager::Instance();
  // There is no range check here: after the last of five places this passes 5 and relies on
  // GameManager to bring it back to the first.
  manager.SetPlaceIndex(manager.PlaceIndex() + 1);
  engine().ReloadActiveScene();
}

void UIManager::ShowTrickChooser() {
  // The panel is already on when the player moves from one list to the other. Switching it off
  // lets the announcement below enable it again, and that is what makes the list rebuild with the
  // new showTricks; otherwise the old cells would stay.
  SetActive(chooserPanel, false);
  GameManager::Instance().SpawnCharacter();
  if (auto* list = chooserList.get()) list->showTricks = true;
  GameController::Instance().SetState(GameState::Choosing);
  GameController::Instance().AnnounceState();
}

void UIManager::BackToCharacterChooser() {
  // The same off-and-on as in ShowTrickChooser, in the other direction. Going off also hides the
  // mode objects, so the trick one does not linger beside the character list.
  SetActive(chooserPanel, false);
  if (auto* list = chooserList.get()) list->showTricks = false;
  GameController::Instance().SetState(GameState::Choosing);
  GameController::Instance().AnnounceState();
}

}  // namespace game
