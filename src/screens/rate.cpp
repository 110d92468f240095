/*
 * Runs a star-rating prompt in two stages. Awake checks the one-time mark and either hides the
 * object or finds the buttons by child position and wires them; from then on clicks drive it.
 * SelectStars keeps the choice in rating, which Submit reads before hiding the prompt.
 */
#include "screens/rate.h"

#include "core/save_manager.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/system/log.h"
#include "platform/system/system.h"

namespace game {

namespace {

// Null when the reference is empty or the button's object has no image; both callers skip such a
// star.
platform::UiImage* StarImage(const platform::Ref<platform::Button>& star) {
  platform::Button* button = star.get();
  return button ? button->gameObject().GetComponent<platform::UiImage>() : nullptr;
}

}  // namespace

std::string Rate::SeenKey() { return SaveManager::KeyPrefix() + "IsView"; }

void Rate::Awake() {
  // Read and written past SaveManager::Set: the mark must stick even when saving is off.
  platform::PrefStore& store = engine().prefs();
  const std::string key = SeenKey();
  if (store.GetInt(key).value_or(0) != 0) {
    gameObject().SetActive(false);
    return;
  }
  // Written before the layout check below, so a prompt that stops there still counts as shown.
  store.SetInt(key, 1);

  platform::Transform& own = transform();
  if (own.childCount() < 3) {
    engine().log().Error(gameObject().Path() + ": Rate needs the stars as child 1 and the submit button as child 2");
    return;
  }
  submitButton = own.GetChild(2)->gameObject().GetComponent<platform::Button>();
  promptAnimator = gameObject().GetComponent<platform::Animator>();
  starsParent = own.GetChild(1);
  starButtons.clear();
  // Children without a Button are skipped, so a star's index counts buttons, not children.
  for (platform::Transform* star : own.GetChild(1)->children())
    if (auto* button = star->gameObject().GetComponent<platform::Button>()) starButtons.emplace_back(button);
  for (size_t i = 0; i < starButtons.size(); ++i) {
    platform::Button* button = starButtons[i].get();
    button->RemoveAllListeners();
    // i is captured by value, so each listener keeps its own star: the third button calls
    // SelectStars(2), which gives rating 3.
    button->AddListener(*this, [this, i] { SelectStars(static_cast<int>(i)); });
  }
  if (platform::Button* submit = submitButton.get()) {
    submit->AddListener(*this, [this] { Submit(); });
  } else {
    engine().log().Error(gameObject().Path() + ": Rate finds no button on child 2");
  }
}

void Rate::SelectStars(int index) {
  rating = index + 1;
  // Blackening all stars first lets the choice go down: after 5 stars, tapping the second leaves
  // just two white.
  ClearStars();
  if (platform::Button* submit = submitButton.get()) submit->SetInteractable(true);
  for (int i = 0; i <= index && i < static_cast<int>(starButtons.size()); ++i)
    if (platform::UiImage* image = StarImage(starButtons[static_cast<size_t>(i)])) image->SetColor(platform::Color::White());
}

void Rate::ClearStars() {
  for (auto& star : starButtons)
    if (platform::UiImage* image = StarImage(star)) image->SetColor({0, 0, 0, 1});
}

void Rate::Submit() {
  // Strictly above: 4 opens the page, while 3, or 0 with no star tapped, only hides the prompt.
  if (rating > kStoreRating) engine().system().OpenUrl(storeUrl);
  gameObject().SetActive(false);
}

void Rate::Close() { gameObject().SetActive(false); }

}  // namespace game
