/*
 * Stands between game code that wants an advert and the AdmobBackground wrapper, adding the panels
 * around a rewarded video. The static calls find a manager and do nothing without one. A rewarded
 * request opens the wait panel, then ends either in FinishReward, which pays out, or in
 * OnVideoClosed, which changes the panel's message. Both outcomes meet in the shared Request,
 * whose rewarded flag tells them apart.
 */
#include "ads/ads_manager.h"

#include "ads/admob_background.h"
#include "localization/localization_base.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/ui/widgets.h"

namespace game {

AdsManager* AdsManager::Find() {
  if (AdsManager* cached = Cached()) return cached;
  platform::Engine* engine = platform::Engine::Current();
  return engine ? engine->world().FindFirstActive<AdsManager>() : nullptr;
}

void AdsManager::Start() {
  // A video closed before its end leaves the wait panel up: it says why nothing opened.
  if (AdmobBackground* wrapper = AdmobBackground::Running())
    wrapper->VideoClosed.Connect(*this, [this](platform::Advert&, const platform::AdEventArgs&) { OnVideoClosed(); });
}

void AdsManager::ShowInterstitial() {
  if (AdsManager* manager = Find()) manager->ShowInterstitialAd();
}

void AdsManager::ShowInterstitialAd() {
  if (AdmobBackground* wrapper = AdmobBackground::Running()) wrapper->ShowInterstitialIfLoaded();
}

bool AdsManager::InterstitialReady() {
  AdmobBackground* wrapper = AdmobBackground::Running();
  // Asks for a manager too, because ShowInterstitial does nothing without one.
  return Find() && wrapper && wrapper->InterstitialReady() && !wrapper->engine().ads().fullScreenShowing();
}

void AdsManager::ShowRewarded(std::function<void()> onRewarded) {
  if (AdsManager* manager = Find()) manager->ShowRewardedAd(std::move(onRewarded));
}

void AdsManager::ShowRewardedAd(std::function<void()> onRewarded) {
  // Shared by the reward handler and request_, so OnVideoClosed can see whether this request was
  // paid. A newer request replaces request_, while the handler keeps its own hold.
  auto request = std::make_shared<Request>();
  request->onRewarded = std::move(onRewarded);
  request_ = request;
  AdmobBackground* wrapper = AdmobBackground::Running();
  bool videoShown = false;
  if (wrapper) {
    // Only this request hears the next reward; a reward after a reload reaches nobody gone.
    wrapper->VideoRewarded.DisconnectAll();
    wrapper->VideoRewarded.Connect(*this, [this, request](platform::Advert&, const platform::AdReward&) {
      // Set before anything else, so a close event that follows the reward leaves the wait message
      // as it is.
      request->rewarded = true;
      FinishReward(request->onRewarded);
    });
    // Read before the show call, which can change both answers: a video on screen would itself
    // count as full screen.
    videoShown = wrapper->RewardedVideoReady() && !engine().ads().fullScreenShowing();
    wrapper->ShowRewardedVideoIfLoaded();
  }
  if (!showWaitPanel) return;
  platform::Animator* panel = waitPanel.get();
  OpenPanel(panel);
  if (!panel) return;
  // Nothing to watch: the player is told so, keeps "Close", and the entry stays locked.
  SetWaitMessage(videoShown ? "AdWatch" : "AdNoVideo");
  if (platform::Transform* close = panel->transform().Find("Close"))
    if (auto* button = close->gameObject().GetComponent<platform::Button>()) {
      // The panel is reused between requests, so without this each one would add another Close
      // listener.
      button->RemoveAllListeners();
      platform::Ref<platform::Animator> target(panel);
      button->AddListener(*this, [target] {
        if (platform::Animator* p = target.get()) p->SetTrigger("Hide");
      });
    }
}

// The callback runs last, after the panels have switched, and does so even when both panels are
// turned off or missing. An empty callback is skipped, since calling an empty std::function
// throws.
void AdsManager::FinishReward(const std::function<void()>& onRewarded) {
  if (showWaitPanel)
    if (platform::Animator* panel = waitPanel.get(); panel && panel->enabled() && panel->gameObject().activeInHierarchy())
      panel->SetTrigger("Hide");
  if (showRewardPanel) OpenPanel(rewardPanel.get());
  if (onRewarded) onRewarded();
}

void AdsManager::OpenPanel(platform::Animator* panel) {
  if (!panel) return;
  // The starting scale is set before activation, so a panel that was inactive does not appear at
  // its old size.
  panel->transform().SetLocalScale({1.6f, 0.5f, 1});
  panel->gameObject().SetActive(true);
  panel->SetTrigger("Show");
}

void AdsManager::SetWaitMessage(const char* key) {
  platform::Animator* panel = waitPanel.get();
  if (!panel) return;
  platform::Transform* message = panel->transform().FindDeep("Message");
  auto* text = message ? message->gameObject().GetComponent<platform::Text>() : nullptr;
  // A key without a text clears the message, so the one from an earlier request doesn't stay.
  if (text) text->SetText(LocalizationBase::GetText(key).value_or(std::string()));
}

void AdsManager::OnVideoClosed() {
  if (!request_ || request_->rewarded || !showWaitPanel) return;
  platform::Animator* panel = waitPanel.get();
  // A panel the player has already closed is not touched.
  if (panel && panel->gameObject().activeInHierarchy()) SetWaitMessage("AdClosedEarly");
}

}  // namespace game
