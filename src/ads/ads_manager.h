// AdsManager: the ad policy. Shows an interstitial when asked, and runs the reward gate: a
// request for a rewarded video whose callback runs only once the network reports the reward.
//
// Around the video it opens two authored panels through their Animators: the wait panel
// (with its child "Close", a button) at the request, and the reward panel at the reward.
// Opening a panel: local scale (1.6, 0.5, 1), then active, then the trigger "Show"; the wait
// panel closes on "Hide". With no video to show, the wait panel says so (text key
// "AdNoVideo") and keeps its "Close"; a video closed before its end says that too
// ("AdClosedEarly"). Every request replaces the one before: only the latest is paid.
//
// A scene without an ad policy or a running wrapper shows no adverts: nothing is made on
// demand for them.
#pragma once

#include <functional>
#include <memory>

#include "core/singleton.h"
#include "platform/animation/animation.h"
#include "platform/scene/field_visitor.h"

namespace game {

class AdsManager : public Singleton<AdsManager> {
 public:
  bool showWaitPanel = false;
  platform::Ref<platform::Animator> waitPanel;  // its object has a child "Close" with a Button
  bool showRewardPanel = false;
  platform::Ref<platform::Animator> rewardPanel;

  void Fields(platform::FieldVisitor& v) override {
    v("showWaitPanel", showWaitPanel);
    v("waitPanel", waitPanel);
    v("showRewardPanel", showRewardPanel);
    v("rewardPanel", rewardPanel);
  }

  void Start() override;

  static void ShowInterstitial();
  void ShowInterstitialAd();
  // An interstitial would show now if asked for (loaded, nothing else on screen).
  static bool InterstitialReady();

  static void ShowRewarded(std::function<void()> onRewarded);
  void ShowRewardedAd(std::function<void()> onRewarded);
  void FinishReward(const std::function<void()>& onRewarded);
  static void OpenPanel(platform::Animator* panel);

  // The ad policy of the current engine's scene, if it has one.
  static AdsManager* Find();

 private:
  // One reward request: what the reward runs, and whether it came.
  struct Request {
    std::function<void()> onRewarded;
    bool rewarded = false;
  };
  void SetWaitMessage(const char* key);
  void OnVideoClosed();

  std::shared_ptr<Request> request_;
};

}  // namespace game
