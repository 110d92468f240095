/*
 * Mirrors the advert service's screen state onto authored widgets. Start binds the buttons to
 * calls on the service; Update then compares the state left by the last Pump with the clock to
 * choose cards, timers and the progress bar. A tap changes no widget directly: it goes to the
 * service, and the widgets follow once the state says so.
 */
#include "platform/ads/ad_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/ads.h"
#include "platform/engine/engine.h"
#include "platform/scene/registry.h"
#include "platform/system/system.h"

namespace platform {

namespace {

// An object already in the wanted state is left alone, so calling this every frame toggles
// nothing.
void Show(GameObject* object, bool on) {
  if (object && object->activeSelf() != on) object->SetActive(on);
}

// Rounds up, so 2.1 seconds left reads 3 and 0.3 reads 1; the 1e-9 keeps rounding noise just above
// a whole number from adding a second. A time already past gives 0.
int SecondsLeft(double until, double now) { return std::max(0, static_cast<int>(std::ceil(until - now - 1e-9))); }

}  // namespace

void AdScreenView::Fields(FieldVisitor& v) {
  v("banner", banner);
  v("interstitial", interstitial);
  v("interstitialTimer", interstitialTimer);
  v("interstitialClose", interstitialClose);
  v("rewarded", rewarded);
  v("rewardedTimer", rewardedTimer);
  v("rewardedProgress", rewardedProgress);
  v("rewardedClose", rewardedClose);
  v("actionButtons", actionButtons);
  v("closeInEn", closeInEn);
  v("closeInRu", closeInRu);
  v("rewardInEn", rewardInEn);
  v("rewardInRu", rewardInRu);
  v("rewardEarnedEn", rewardEarnedEn);
  v("rewardEarnedRu", rewardEarnedRu);
}

void AdScreenView::Start() {
  Ads& ads = engine().ads();
  if (auto* b = interstitialClose.get()) b->AddListener(*this, [&ads] { ads.CloseFullScreen(); });
  if (auto* b = rewardedClose.get()) b->AddListener(*this, [&ads] { ads.CloseFullScreen(); });
  for (auto& action : actionButtons)
    if (auto* b = action.get()) b->AddListener(*this, [&ads] { ads.ClickFullScreen(); });
  if (auto* strip = banner.get())
    if (auto* b = strip->gameObject().GetComponent<Button>()) b->AddListener(*this, [&ads] { ads.ClickBanner(); });
  Update();
}

bool AdScreenView::russian() const { return engine().system().language() == "ru"; }

void AdScreenView::ShowText(Text* text, const std::string& en, const std::string& ru, int seconds) {
  const std::string& format = russian() ? ru : en;
  // The format is compared by address, not by content: each wording is its own member string, so a
  // new address means another wording or language.
  if (!text || (shownText_ == &format && shownSeconds_ == seconds)) return;
  shownText_ = &format;
  shownSeconds_ = seconds;
  std::string value = format;
  if (size_t at = value.find("{}"); at != std::string::npos) value.replace(at, 2, std::to_string(seconds));
  text->SetText(value);
}

void AdScreenView::Update() {
  Ads& ads = engine().ads();
  const AdScreenState& s = ads.screen();
  const double now = engine().time().realTime();

  if (RectTransform* strip = banner.get()) {
    const bool on = s.banner != 0;
    Show(&strip->gameObject(), on);
    if (on) {
      const Canvas* canvas = nullptr;
      // The nearest Canvas at or above the strip sets the scale: a 150-pixel banner under a scale
      // factor of 1.5 becomes 100 canvas units.
      for (Transform* t = &strip->transform(); t && !canvas; t = t->parent()) canvas = t->gameObject().GetComponent<Canvas>();
      const float scale = canvas ? canvas->scaleFactor() : 1.0f;
      const float height = Ads::SmartBannerHeight(engine().input().screenSize()) / (scale > 0 ? scale : 1.0f);
      if (strip->sizeDelta().y != height) strip->SetSizeDelta({strip->sizeDelta().x, height});
    }
  }

  const bool interstitialUp = s.fullScreen != 0 && s.fullScreenFormat == AdFormat::Interstitial;
  const bool videoUp = s.fullScreen != 0 && s.fullScreenFormat == AdFormat::RewardedVideo;
  Show(interstitial.get(), interstitialUp);
  Show(rewarded.get(), videoUp);
  if (interstitialUp) {
    const bool closable = now >= s.closableAt;
    if (auto* b = interstitialClose.get()) Show(&b->gameObject(), closable);
    if (auto* t = interstitialTimer.get()) {
      Show(&t->gameObject(), !closable);
      if (!closable) ShowText(t, closeInEn, closeInRu, SecondsLeft(s.closableAt, now));
    }
  }
  if (videoUp) {
    // Shown at 10 with the reward at 40, the bar is half full at 25. A watch time of zero or less
    // gives a full bar instead of a division by zero.
    const double watch = s.rewardAt - s.shownAt;
    const float progress =
        s.rewardPaid || watch <= 0 ? 1.0f : static_cast<float>(std::clamp((now - s.shownAt) / watch, 0.0, 1.0));
    if (auto* fill = rewardedProgress.get(); fill && fill->anchorMax().x != progress)
      fill->SetAnchorMax({progress, fill->anchorMax().y});
    if (auto* t = rewardedTimer.get()) {
      if (s.rewardPaid) ShowText(t, rewardEarnedEn, rewardEarnedRu, 0);
      else ShowText(t, rewardInEn, rewardInRu, SecondsLeft(s.rewardAt, now));
    }
  }
  // Both timers share one memory of the last text, so it is forgotten between adverts and the next
  // card writes its label afresh.
  if (!interstitialUp && !videoUp) shownText_ = nullptr;
}

void RegisterAdsComponents(ComponentRegistry& registry) { registry.Register<AdScreenView>("AdScreenView"); }

}  // namespace platform
