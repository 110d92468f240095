// AdScreenView: draws what the ad network has on screen, with authored widgets on a canvas
// of its own (one that covers the banner's strip and sits above every other canvas).
//
//  - the banner: a strip at the bottom, full width, the smart banner's height; a tap on it
//    is a tap on the advert;
//  - the interstitial: a full-screen card with a countdown, then its close button;
//  - the rewarded video: a full-screen card with a progress bar over the watch time, the
//    seconds left (then "reward earned") and a close button all along (closing early
//    forfeits the reward).
// Headless, the same widgets are timed states: a timeline can `click` the close buttons.
#pragma once

#include <string>
#include <vector>

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"
#include "platform/ui/widgets.h"

namespace platform {

class ComponentRegistry;

class AdScreenView : public Component {
 public:
  Ref<RectTransform> banner;          // its height is set to the smart banner's
  Ref<GameObject> interstitial;       // the card, shown while an interstitial is on screen
  Ref<Text> interstitialTimer;        // the countdown, until the close button is offered
  Ref<Button> interstitialClose;      // shown once the network offers it
  Ref<GameObject> rewarded;           // the card, shown while a rewarded video is on screen
  Ref<Text> rewardedTimer;            // seconds to the reward, then "reward earned"
  Ref<RectTransform> rewardedProgress;  // the bar's fill: its right anchor follows the watch
  Ref<Button> rewardedClose;
  std::vector<Ref<Button>> actionButtons;  // the adverts' calls to action

  // "{}" stands for the seconds.
  std::string closeInEn = "Close in {}", closeInRu = "Закрыть через {}";
  std::string rewardInEn = "Reward in {} s", rewardInRu = "Награда через {} с";
  std::string rewardEarnedEn = "Reward earned", rewardEarnedRu = "Награда получена";

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

 private:
  void ShowText(Text* text, const std::string& en, const std::string& ru, int seconds);
  bool russian() const;

  int shownSeconds_ = -1;   // what the timer says now, to rewrite it only when it changes
  const std::string* shownText_ = nullptr;
};

void RegisterAdsComponents(ComponentRegistry& registry);

}  // namespace platform
