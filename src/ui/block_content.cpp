/*
 * Keeps an action bar in step with a list. RefreshAction runs at Start, on each selection change
 * and after an unlock, and works everything out again from the selected index and the save store.
 * A click then either selects the entry, which leads on to the trick chooser or into play, or asks
 * for a rewarded video whose callback unlocks the entry and refreshes the bar.
 */
#include "ui/block_content.h"

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "ads/ads_manager.h"
#include "ads/analytics_background.h"
#include "core/save_manager.h"
#include "effects/game_sounds.h"
#include "localization/localization_base.h"
#include "platform/animation/animation.h"
#include "platform/ui/widgets.h"
#include "ui/snap_scrolling.h"
#include "ui/ui_manager.h"

namespace game {

std::string BlockContent::EntryKey(bool trick, int index) {
  return (trick ? "ItemTrick" : "ItemCharacter") + std::to_string(index);
}

void BlockContent::Start() {
  // Both keys are set before the refresh below, which tests the selected entry's key.
  SaveManager::Set(EntryKey(true, 0), 1);
  SaveManager::Set(EntryKey(false, 0), 1);
  chooserList = gameObject().GetComponent<SnapScrolling>();
  if (SnapScrolling* list = chooserList.get()) list->selectionChanged.Connect(*this, [this] { RefreshAction(); });
  RefreshAction();
}

void BlockContent::RefreshAction() {
  SnapScrolling* list = chooserList.get();
  if (!list) return;
  const int i = list->SelectedIndex();
  if (list->showTricks) PlaySelectedTrickPreview();
  const bool open = SaveManager::HasKey(EntryKey(list->showTricks, i));

  if (auto* mark = lockedMark.get()) mark->SetActive(!open);
  if (auto* label = actionLabel.get()) {
    // A missing key leaves the caption empty.
    std::optional<std::string> caption = LocalizationBase::GetText(open ? "Select" : "Open");
    label->SetText(caption ? *caption : std::string());
  }
  if (auto* button = actionButton.get()) {
    button->SetInteractable(true);
    // What a click does, as of this refresh: select an open entry, or ask to open it.
    actionOpens_ = !open;
    // The button's one code listener is this bar's; any other goes.
    const bool wired = wiredButton_.get() == button && button->listenerCount() == 1 &&
                       button->clicked.connected(wiredListener_);
    // Rewires when the button reference has changed, when a second listener has been added or when
    // this bar's own has been dropped.
    if (!wired) {
      button->RemoveAllListeners();
      // The lambda reads actionOpens_ at click time, so moving from an open entry to a locked one
      // changes the click without a new listener.
      wiredListener_ = button->AddListener(*this, [this] {
        if (actionOpens_) OpenSelectedEntry();
        else SelectEntry();
      });
      wiredButton_ = button;
    }
  }
}

void BlockContent::PlaySelectedTrickPreview() {
  // Cleared before the index is checked, so an index outside the previews leaves none of them
  // playing.
  for (auto& preview : trickPreviews)
    if (auto* animator = preview.get()) animator->SetBool("TrickPlay", false);
  SnapScrolling* list = chooserList.get();
  if (!list) return;
  const int i = list->SelectedIndex();
  if (i < 0 || i >= static_cast<int>(trickPreviews.size())) return;
  if (auto* animator = trickPreviews[i].get()) {
    // The number goes in before the bool, so the animator already has the trick when it is told to
    // play.
    animator->SetInteger("TrickNumber", i);
    animator->SetBool("TrickPlay", true);
  }
}

void BlockContent::SelectEntry() {
  SnapScrolling* list = chooserList.get();
  if (!list) return;
  const int i = list->SelectedIndex();
  if (list->showTricks) {
    GameManager::Instance().SetTrickIndex(i);
    GameController::Instance().SetState(GameState::Playing);
    GameController::Instance().AnnounceState();
    UIManager::Instance().EnableInputSoon();
    GameManager::Instance().ApplyTrickNumber();
  } else {
    GameManager::Instance().SetSkinIndex(i);
    UIManager::Instance().ShowTrickChooser();
  }
}

void BlockContent::OpenSelectedEntry() {
  SnapScrolling* list = chooserList.get();
  if (!list) return;
  // The entry asked for, not the one selected when the reward comes: the player may have
  // scrolled on meanwhile.
  const bool trick = list->showTricks;
  // If entry 3 is asked for and the list has moved to 5 when the reward comes, 3 is unlocked and
  // the bar is redrawn for 5.
  const int index = list->SelectedIndex();
  // The callback can come later, so it holds a Ref and checks it instead of relying on this.
  platform::Ref<BlockContent> self(this);
  AdsManager::ShowRewarded([self, trick, index] {
    if (BlockContent* bar = self.get()) bar->UnlockEntry(trick, index);
  });
}

void BlockContent::UnlockSelectedEntry() {
  SnapScrolling* list = chooserList.get();
  if (!list) return;
  UnlockEntry(list->showTricks, list->SelectedIndex());
}

void BlockContent::UnlockEntry(bool trick, int index) {
  SaveManager::Set(EntryKey(trick, index), 1);
  AnalyticsBackground::RecordUnlock(trick, index);
  if (GameSounds* sounds = GameSounds::Find(engine())) sounds->PlayUnlock();
  // Needed because an unlock does not change the selection: if this entry is the selected one, its
  // lock mark goes and the next click selects it.
  RefreshAction();
}

}  // namespace game
