// AdmobBackground: the game's one contact with the advertising network.
//
// Before its first frame it marks itself to survive reloads, checks its four identifiers
// (one error line for each empty one) and, once the player has accepted the privacy policy
// (at once on later starts, at "Accept" on the first), initialises the network, creates the
// banner (optional), the interstitial and the shared rewarded video, and starts ReloadLoop.
// Every network event is raised again, unchanged, as one of its 17 signals, on the main
// thread. It decides nothing about when adverts show: that is AdsManager's business.
//
// One wrapper per run: a reloaded scene's copy removes itself before it starts anything.
// ReloadLoop (every 0.5 s of real time) asks for an interstitial or a video only when none
// is loaded or loading; after a failure it waits 0.5 s, then twice as long after each
// further one, at most 60 s. A replaced interstitial is destroyed.
#pragma once

#include <memory>
#include <string>

#include "core/singleton.h"
#include "platform/ads/ads.h"
#include "platform/object/signal.h"
#include "platform/scene/field_visitor.h"
#include "platform/time/sequence.h"
#include "screens/privacy_policy_on_start.h"

namespace game {

class AdmobBackground : public Singleton<AdmobBackground>, public ConsentListener {
 public:
  using EventArgsSignal = platform::Signal<platform::Advert&, const platform::AdEventArgs&>;
  using FailedToLoadSignal = platform::Signal<platform::Advert&, const platform::AdFailedToLoadArgs&>;
  using RewardSignal = platform::Signal<platform::Advert&, const platform::AdReward&>;

  // Seconds of real time between two passes of ReloadLoop.
  static constexpr double kReloadPeriod = 0.5;
  // Seconds before the first retry after a failed load; doubled after each further failure.
  static constexpr double kFirstRetry = 0.5;
  static constexpr double kLongestRetry = 60;

  std::string appId;
  std::string adUnitIdInterstitial;
  std::string adUnitIdRewarded;
  std::string adUnitIdBanner;
  bool showBanner = true;

  EventArgsSignal BannerLoaded;
  FailedToLoadSignal BannerFailedToLoad;
  EventArgsSignal BannerOpening;
  EventArgsSignal BannerClosed;
  EventArgsSignal BannerLeavingApplication;
  EventArgsSignal InterstitialLoaded;
  FailedToLoadSignal InterstitialFailedToLoad;
  EventArgsSignal InterstitialOpening;
  EventArgsSignal InterstitialClosed;
  EventArgsSignal InterstitialLeavingApplication;
  EventArgsSignal VideoLoaded;
  FailedToLoadSignal VideoFailedToLoad;
  EventArgsSignal VideoOpening;
  EventArgsSignal VideoStarted;
  RewardSignal VideoRewarded;
  EventArgsSignal VideoClosed;
  EventArgsSignal VideoLeavingApplication;

  void Fields(platform::FieldVisitor& v) override {
    v("appId", appId);
    v("adUnitIdInterstitial", adUnitIdInterstitial);
    v("adUnitIdRewarded", adUnitIdRewarded);
    v("adUnitIdBanner", adUnitIdBanner);
    v("showBanner", showBanner);
  }

  // A second wrapper (a reloaded scene's) removes its whole object at once.
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnConsentGiven() override;

  // Show a loaded advert; nothing (no message) when none is loaded.
  void ShowInterstitialIfLoaded();
  void ShowRewardedVideoIfLoaded();

  bool InterstitialReady() const { return interstitial && interstitial->IsLoaded(); }
  bool RewardedVideoReady() const { return rewardedVideo && rewardedVideo->IsLoaded(); }
  // The network was started (consent given, start-up done).
  bool running() const { return running_; }
  // The wrapper that claimed the current engine's run, while it lives (never made on
  // demand; a reload's copy finds it and goes).
  static AdmobBackground* Running();

  platform::BannerView* bannerView() const { return bannerView_.get(); }
  platform::InterstitialAd* currentInterstitial() const { return interstitial.get(); }

 private:
  // Load state the reload loop goes by, per advert.
  struct Reload {
    bool loading = false;
    int failures = 0;
    double retryAt = 0;  // real seconds
  };

  void StartAds();
  void RequestBanner();
  void SubscribeBannerEvents();
  void RequestInterstitial();
  void SubscribeInterstitialEvents();
  void RequestRewardedVideo();
  void SubscribeVideoEvents();
  platform::Sequence ReloadLoop();
  bool Due(const Reload& r, const platform::Advert* ad) const;
  void Loaded(Reload& r);
  void Failed(Reload& r);
  double Now() const;

  std::shared_ptr<platform::BannerView> bannerView_;
  std::shared_ptr<platform::InterstitialAd> interstitial;
  platform::RewardedVideoAd* rewardedVideo = nullptr;
  Reload interstitialLoad_, videoLoad_;
  bool started_ = false;
  bool consentGiven_ = false;
  bool running_ = false;
};

}  // namespace game
