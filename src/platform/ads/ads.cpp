/*
 * Carries adverts between the game and the network. Calls go straight down, stamped with real
 * time; events come back through OnAdEvent into a locked queue, and Pump drains it on the main
 * thread, where Dispatch updates the counts and the pause and then lets the advert emit its
 * signal. live_ holds weak references, so the game's own pointers decide how long a banner or
 * interstitial lives, while the service keeps the rewarded video itself. The clock and the input
 * must outlive the service, whose destructor may still use them.
 */
#include "platform/ads/ads.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/object/object.h"
#include "platform/time/time.h"

namespace platform {

// ------------------------------------------------------------------ Advert

Advert::Advert(Ads& ads, AdId id, AdFormat format, std::string unitId)
    : ads_(&ads), id_(id), format_(format), unitId_(std::move(unitId)) {}

Advert::~Advert() { Destroy(); }

bool Advert::IsLoaded() const { return !destroyed_ && ads_ && ads_->network_->IsLoaded(id_); }

void Advert::Destroy() {
  if (destroyed_) return;
  // Set first, so a nested call returns at once and no event is delivered during the teardown.
  destroyed_ = true;
  DisconnectAll();
  if (!ads_) return;
  ads_->network_->Destroy(id_, ads_->Now());
  // The game is released here rather than left waiting for a closing event from an advert being
  // removed.
  if (ads_->pausedBy_ == id_) ads_->Resume();
  ads_->Forget(id_);
}

void Advert::DisconnectAll() {
  loaded.DisconnectAll();
  failedToLoad.DisconnectAll();
  opening.DisconnectAll();
  started.DisconnectAll();
  rewarded.DisconnectAll();
  closed.DisconnectAll();
  leavingApplication.DisconnectAll();
}

void Advert::LoadUnit(std::string_view unitId) {
  if (destroyed_ || !ads_) return;
  if (format_ == AdFormat::RewardedVideo) unitId_ = std::string(unitId);
  ++ads_->stats_.requested;
  ads_->network_->Load(id_, unitId, ads_->Now());
}

void Advert::ShowFullScreen() {
  if (destroyed_ || !ads_ || !IsLoaded()) return;
  ads_->network_->Show(id_, ads_->Now());
}

void Advert::Deliver(const AdEvent& event) {
  if (destroyed_) return;
  switch (event.kind) {
    case AdEventKind::Loaded: loaded.Emit(*this, AdEventArgs{}); break;
    case AdEventKind::FailedToLoad: failedToLoad.Emit(*this, AdFailedToLoadArgs{event.message}); break;
    case AdEventKind::Opening: opening.Emit(*this, AdEventArgs{}); break;
    case AdEventKind::Started: started.Emit(*this, AdEventArgs{}); break;
    case AdEventKind::Rewarded: rewarded.Emit(*this, event.reward); break;
    case AdEventKind::Closed: closed.Emit(*this, AdEventArgs{}); break;
    case AdEventKind::LeavingApplication: leavingApplication.Emit(*this, AdEventArgs{}); break;
  }
}

// ------------------------------------------------------------------ Ads

Ads::Ads(std::unique_ptr<AdNetwork> network, Time& time, Input& input)
    : network_(network ? std::move(network) : std::make_unique<NullAdNetwork>()),
      time_(&time),
      input_(&input),
      mainThread_(std::this_thread::get_id()) {
  network_->Connect(*this);
}

Ads::~Ads() {
  Resume();
  // Adverts still held somewhere outlive the service: they go quiet.
  for (auto& [id, weak] : live_)
    if (auto ad = weak.lock()) {
      // Marked destroyed and cut loose, so that the advert's own destructor later returns early
      // instead of reaching into a service that is gone.
      ad->destroyed_ = true;
      ad->ads_ = nullptr;
      ad->DisconnectAll();
    }
  if (rewarded_) {
    rewarded_->destroyed_ = true;
    rewarded_->ads_ = nullptr;
  }
}

double Ads::Now() const { return time_->realTime(); }

bool Ads::OnMainThread() const { return std::this_thread::get_id() == mainThread_; }

void Ads::Initialize(std::string_view appId) {
  network_->Initialize(appId, Now());
  initialized_ = true;
}

std::shared_ptr<BannerView> Ads::CreateBanner(std::string_view unitId, BannerSize, BannerPosition position) {
  AdId id = NextId();
  auto banner = std::make_shared<BannerView>(*this, id, std::string(unitId));
  network_->Create(id, AdFormat::Banner, unitId, position == BannerPosition::Top, Now());
  live_[id] = banner;
  formats_[id] = AdFormat::Banner;
  return banner;
}

std::shared_ptr<InterstitialAd> Ads::CreateInterstitial(std::string_view unitId) {
  AdId id = NextId();
  auto ad = std::make_shared<InterstitialAd>(*this, id, std::string(unitId));
  network_->Create(id, AdFormat::Interstitial, unitId, false, Now());
  live_[id] = ad;
  formats_[id] = AdFormat::Interstitial;
  return ad;
}

RewardedVideoAd& Ads::RewardedVideo() {
  if (!rewarded_) {
    AdId id = NextId();
    rewarded_ = std::make_shared<RewardedVideoAd>(*this, id);
    network_->Create(id, AdFormat::RewardedVideo, {}, false, Now());
    live_[id] = rewarded_;
    formats_[id] = AdFormat::RewardedVideo;
  }
  return *rewarded_;
}

void Ads::OnAdEvent(AdEvent event) {
  std::lock_guard lock(queueMutex_);
  queue_.push_back(std::move(event));
}

void Ads::Pump() {
  network_->Advance(Now());
  {
    // Swapped, not copied: both batches keep their room, so quiet frames allocate nothing.
    std::lock_guard lock(queueMutex_);
    delivering_.swap(queue_);
  }
  // Runs without the lock: events raised by a handler's own calls land in queue_ and wait for the
  // next Pump, so this batch does not change while it is walked.
  for (const AdEvent& e : delivering_) Dispatch(e);
  delivering_.clear();
  screen_ = network_->Screen();
}

void Ads::Dispatch(const AdEvent& e) {
  // formats_ keeps its entry after Forget, so a late Closed from a destroyed advert is still
  // counted.
  auto format = formats_.find(e.ad);
  const bool fullScreen = format != formats_.end() && format->second != AdFormat::Banner;
  switch (e.kind) {
    case AdEventKind::Loaded: ++stats_.loaded; break;
    case AdEventKind::FailedToLoad: ++stats_.failed; break;
    case AdEventKind::Opening:
      if (!fullScreen) break;
      if (format->second == AdFormat::Interstitial) ++stats_.shownInterstitials;
      else ++stats_.shownVideos;
      Pause(e.ad);
      break;
    case AdEventKind::Closed:
      if (!fullScreen) break;
      ++stats_.closed;
      if (pausedBy_ == e.ad) Resume();
      break;
    case AdEventKind::Rewarded: ++stats_.rewarded; break;
    default: break;
  }
  // Counts and pause are settled before the handlers run, so a closed handler already finds the
  // game resumed if its advert had paused it.
  auto it = live_.find(e.ad);
  if (it == live_.end()) return;  // destroyed meanwhile: nobody hears it
  // Held for the call: a handler may drop the game's last reference to it.
  std::shared_ptr<Advert> ad = it->second.lock();
  if (ad) ad->Deliver(e);
}

void Ads::Pause(AdId id) {
  // The first advert to open holds the pause; a second opening is ignored, which keeps one Pause
  // matched by one Resume on the clock and the input.
  if (pausedBy_ != 0) return;
  pausedBy_ = id;
  time_->Pause();
  input_->Block();
}

void Ads::Resume() {
  if (pausedBy_ == 0) return;
  pausedBy_ = 0;
  time_->Resume();
  input_->Unblock();
}

void Ads::CloseFullScreen() {
  // The id comes from the last Pump's snapshot; 0 means nothing is up, and the tap is dropped.
  if (screen_.fullScreen) network_->Close(screen_.fullScreen, Now());
}

void Ads::ClickFullScreen() {
  if (screen_.fullScreen) network_->Click(screen_.fullScreen, Now());
}

void Ads::ClickBanner() {
  if (screen_.banner) network_->Click(screen_.banner, Now());
}

// A 1080 by 1920 screen has density 3 and is 640 points high, so it gets 50 points, or 150 pixels;
// turned sideways it is 360 points high and gets 32, or 96 pixels. The short side is at least 1,
// which keeps the density above zero.
float Ads::SmartBannerHeight(Vec2 screen) {
  const float shortSide = std::max(1.0f, std::min(screen.x, screen.y));
  const float density = shortSide / 360.0f;
  const float heightPoints = screen.y / density;
  const float points = heightPoints <= 400 ? 32.0f : heightPoints <= 720 ? 50.0f : 90.0f;
  return std::round(points * density);
}

float Ads::BannerHeightOnScreen(Vec2 screen) const {
  // A banner at the top counts as 0 too.
  return screen_.banner != 0 && !screen_.bannerAtTop ? SmartBannerHeight(screen) : 0.0f;
}

}  // namespace platform
