/*
 * Runs the adverts' life from consent to clean-up. Awake decides which copy stays, and StartAds
 * runs once both Start and the player's consent have come, in either order. After that, network
 * events and ReloadLoop work together through one Reload record per advert: requests mark it as
 * loading, the Loaded and Failed handlers settle it, and Due reads it to decide whether a pass may
 * ask again. The banner has no such record and is requested once.
 */
#include "ads/admob_background.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/system/log.h"

namespace game {

using platform::AdEventArgs;
using platform::AdFailedToLoadArgs;
using platform::AdRequest;
using platform::AdReward;
using platform::Advert;

AdmobBackground* AdmobBackground::Running() { return Cached(); }

void AdmobBackground::Awake() {
  if (AdmobBackground* first = engine().instances().Get<AdmobBackground>(); first && first != this) {
    // The run's wrapper lives on from an earlier load: this copy would start a second
    // network, banner and reload loop.
    Destroy(gameObject());
    return;
  }
  Claim(*this);
}

void AdmobBackground::Start() {
  // Awake may have marked this copy for removal. Leaving before started_ is set also keeps a later
  // OnConsentGiven from starting the network on it.
  if (destroyRequested() || gameObject().destroyRequested()) return;
  started_ = true;
  gameObject().MarkSurvivesReload();
  platform::Log& log = engine().log();
  if (appId.empty()) log.Error("appId is empty");
  if (adUnitIdInterstitial.empty()) log.Error("adUnitIdInterstitial is empty");
  if (adUnitIdRewarded.empty()) log.Error("adUnitIdRewarded is empty");
  if (adUnitIdBanner.empty()) log.Error("adUnitIdBanner is empty");
  // Nothing reaches the network before the player has agreed to the privacy policy.
  if (consentGiven_ || PrivacyPolicyOnStart::ConsentStored()) StartAds();
}

// Consent that comes before Start is only remembered, and Start acts on it. Consent that comes
// after Start starts the adverts here, and running_ makes a repeated call harmless.
void AdmobBackground::OnConsentGiven() {
  consentGiven_ = true;
  if (started_ && !running_) StartAds();
}

void AdmobBackground::StartAds() {
  running_ = true;
  platform::Ads& ads = engine().ads();
  ads.Initialize(appId);
  if (showBanner) {
    RequestBanner();
    SubscribeBannerEvents();
  }
  RequestInterstitial();
  SubscribeInterstitialEvents();
  rewardedVideo = &ads.RewardedVideo();
  RequestRewardedVideo();
  SubscribeVideoEvents();
  StartSequence(ReloadLoop());
}

double AdmobBackground::Now() const { return engine().time().realTime(); }

void AdmobBackground::RequestBanner() {
  bannerView_ = engine().ads().CreateBanner(adUnitIdBanner, platform::BannerSize::Smart,
                                            platform::BannerPosition::Bottom);
  bannerView_->Load(AdRequest{});
}

void AdmobBackground::SubscribeBannerEvents() {
  Advert& ad = *bannerView_;
  ad.loaded.Connect(*this, [this](Advert& s, const AdEventArgs& a) { BannerLoaded.Emit(s, a); });
  ad.failedToLoad.Connect(*this, [this](Advert& s, const AdFailedToLoadArgs& a) { BannerFailedToLoad.Emit(s, a); });
  ad.opening.Connect(*this, [this](Advert& s, const AdEventArgs& a) { BannerOpening.Emit(s, a); });
  ad.closed.Connect(*this, [this](Advert& s, const AdEventArgs& a) { BannerClosed.Emit(s, a); });
  ad.leavingApplication.Connect(*this,
                                [this](Advert& s, const AdEventArgs& a) { BannerLeavingApplication.Emit(s, a); });
}

void AdmobBackground::RequestInterstitial() {
  // The one replaced is released, not left behind at the network.
  if (interstitial) interstitial->Destroy();
  interstitial = engine().ads().CreateInterstitial(adUnitIdInterstitial);
  interstitial->Load(AdRequest{});
  // Holds Due back until Loaded or Failed clears it, so the half-second passes don't pile up
  // requests.
  interstitialLoad_.loading = true;
}

void AdmobBackground::SubscribeInterstitialEvents() {
  Advert& ad = *interstitial;
  ad.loaded.Connect(*this, [this](Advert& s, const AdEventArgs& a) {
    // The record is settled before the signal goes out, so a listener already sees the load as
    // finished.
    Loaded(interstitialLoad_);
    InterstitialLoaded.Emit(s, a);
  });
  ad.failedToLoad.Connect(*this, [this](Advert& s, const AdFailedToLoadArgs& a) {
    Failed(interstitialLoad_);
    InterstitialFailedToLoad.Emit(s, a);
  });
  ad.opening.Connect(*this, [this](Advert& s, const AdEventArgs& a) {
    // Counted when the advert opens, not when Show is called, so a request that opens nothing is
    // not recorded.
    engine().analytics().Record("ad_shown", {{"format", "interstitial"}});
    InterstitialOpening.Emit(s, a);
  });
  ad.closed.Connect(*this, [this](Advert& s, const AdEventArgs& a) { InterstitialClosed.Emit(s, a); });
  ad.leavingApplication.Connect(
      *this, [this](Advert& s, const AdEventArgs& a) { InterstitialLeavingApplication.Emit(s, a); });
}

void AdmobBackground::RequestRewardedVideo() {
  // The same object is loaded again each time, with the unit id passed per load, so the handlers
  // connected in StartAds keep serving it.
  rewardedVideo->Load(AdRequest{}, adUnitIdRewarded);
  videoLoad_.loading = true;
}

void AdmobBackground::SubscribeVideoEvents() {
  Advert& ad = *rewardedVideo;
  ad.loaded.Connect(*this, [this](Advert& s, const AdEventArgs& a) {
    Loaded(videoLoad_);
    VideoLoaded.Emit(s, a);
  });
  ad.failedToLoad.Connect(*this, [this](Advert& s, const AdFailedToLoadArgs& a) {
    Failed(videoLoad_);
    VideoFailedToLoad.Emit(s, a);
  });
  ad.opening.Connect(*this, [this](Advert& s, const AdEventArgs& a) {
    engine().analytics().Record("ad_shown", {{"format", "rewarded"}});
    VideoOpening.Emit(s, a);
  });
  ad.started.Connect(*this, [this](Advert& s, const AdEventArgs& a) { VideoStarted.Emit(s, a); });
  ad.rewarded.Connect(*this, [this](Advert& s, const AdReward& r) {
    engine().analytics().Record("reward_paid", {{"type", r.type}, {"amount", r.amount}});
    VideoRewarded.Emit(s, r);
  });
  ad.closed.Connect(*this, [this](Advert& s, const AdEventArgs& a) { VideoClosed.Emit(s, a); });
  ad.leavingApplication.Connect(*this,
                                [this](Advert& s, const AdEventArgs& a) { VideoLeavingApplication.Emit(s, a); });
}

// Forgetting the failures makes the next one wait 0.5 s again, and a retryAt of 0 is already past.
void AdmobBackground::Loaded(Reload& r) {
  r.loading = false;
  r.failures = 0;
  r.retryAt = 0;
}

void AdmobBackground::Failed(Reload& r) {
  r.loading = false;
  ++r.failures;
  // The first failure gives 0.5 * 2^0 = 0.5 s, the fourth 4 s, and the eighth 64 s, which is cut
  // to 60. However many failures follow, the wait stays at 60.
  const double wait = std::min(kFirstRetry * std::pow(2.0, r.failures - 1), kLongestRetry);
  r.retryAt = Now() + wait;
}

bool AdmobBackground::Due(const Reload& r, const Advert* ad) const {
  if (!ad || ad->IsLoaded() || r.loading) return false;
  // The advert on screen is not replaced under the player's eyes.
  if (engine().ads().screen().fullScreen == ad->id()) return false;
  // The tiny tolerance absorbs rounding in the added times. With retryAt at 10.5, a pass at
  // 10.4999999999 counts as due instead of waiting another half second.
  return Now() + 1e-9 >= r.retryAt;
}

platform::Sequence AdmobBackground::ReloadLoop() {
  for (;;) {
    // The wait comes first because StartAds has just requested both adverts. A retry happens on
    // the first pass at or after retryAt, not at that exact moment.
    co_await platform::WaitRealSeconds(kReloadPeriod);
    if (Due(interstitialLoad_, interstitial.get())) {
      RequestInterstitial();
      // Each interstitial is a new object without handlers. Unsubscribed, its result would never
      // clear the loading mark and no further one would be requested.
      SubscribeInterstitialEvents();
    }
    if (Due(videoLoad_, rewardedVideo)) RequestRewardedVideo();
  }
}

void AdmobBackground::ShowInterstitialIfLoaded() {
  if (InterstitialReady()) interstitial->Show();
}

void AdmobBackground::ShowRewardedVideoIfLoaded() {
  if (RewardedVideoReady()) rewardedVideo->Show();
}

// The rewarded video is borrowed from the engine's ads and is left alone. The checks cover a copy
// that goes before it created any advert.
void AdmobBackground::OnDestroy() {
  if (bannerView_) bannerView_->Destroy();
  if (interstitial) interstitial->Destroy();
}

}  // namespace game
