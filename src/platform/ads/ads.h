// Adverts: the engine's advertising service, as the game sees it.
//
//   Ads& ads = engine().ads();
//   ads.Initialize(appId);                                   // once, before any advert
//   auto banner = ads.CreateBanner(unit, BannerSize::Smart, BannerPosition::Bottom);
//   banner->loaded.Connect(*this, [this](Advert&, const AdEventArgs&) { ... });
//   banner->Load(AdRequest{});                                // shows itself once loaded
//   auto interstitial = ads.CreateInterstitial(unit);
//   interstitial->Load(AdRequest{});
//   if (interstitial->IsLoaded()) interstitial->Show();      // full screen until closed
//   RewardedVideoAd& video = ads.RewardedVideo();            // one shared object
//   video.Load(AdRequest{}, unit);
//
// The network behind it (EngineOptions::adNetwork) may raise its events on a thread of its
// own; every event is handed over to the main thread and is raised, as the advert's signal,
// in the frame loop's main-queue stage, before Update. Listeners are bound to their owners.
//
// A full-screen advert pauses the game: from its opening to its closing game time stands
// still (whatever the time scale is set to meanwhile) and the game reads no input (the UI still routes the pointer, to the advert's buttons).
// A banner on screen keeps the game's canvases clear of its strip.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/math/math.h"
#include "platform/object/signal.h"

namespace platform {

class Ads;
class Component;
class Input;
class Time;

// One request for one load; the game asks for no targeting, so it is the default request.
struct AdRequest {};

// The arguments of the events that carry none.
struct AdEventArgs {};
struct AdFailedToLoadArgs {
  std::string message;
};

enum class BannerSize { Smart };  // the full screen width; the network chooses the height
enum class BannerPosition { Top, Bottom };

// An advert object of the network: a banner view, an interstitial or the rewarded video.
// Dropping the last reference to it destroys it at the network.
class Advert {
 public:
  virtual ~Advert();
  Advert(const Advert&) = delete;
  Advert& operator=(const Advert&) = delete;

  AdFormat format() const { return format_; }
  const std::string& unitId() const { return unitId_; }
  AdId id() const { return id_; }

  // Ready to show: false while a load is in progress and once it has been shown.
  bool IsLoaded() const;
  // Removes and releases it at the network; it raises nothing more. Later calls do nothing.
  void Destroy();
  bool destroyed() const { return destroyed_; }

  // Its events, raised on the main thread with the advert itself as the sender. `started`
  // and `rewarded` come only from rewarded videos.
  Signal<Advert&, const AdEventArgs&> loaded;
  Signal<Advert&, const AdFailedToLoadArgs&> failedToLoad;
  Signal<Advert&, const AdEventArgs&> opening;
  Signal<Advert&, const AdEventArgs&> started;
  Signal<Advert&, const AdReward&> rewarded;
  Signal<Advert&, const AdEventArgs&> closed;
  Signal<Advert&, const AdEventArgs&> leavingApplication;

 protected:
  Advert(Ads& ads, AdId id, AdFormat format, std::string unitId);
  void LoadUnit(std::string_view unitId);
  void ShowFullScreen();

 private:
  friend class Ads;
  void Deliver(const AdEvent& event);
  void DisconnectAll();

  Ads* ads_;
  AdId id_;
  AdFormat format_;
  std::string unitId_;
  bool destroyed_ = false;
};

class BannerView final : public Advert {
 public:
  BannerView(Ads& ads, AdId id, std::string unitId) : Advert(ads, id, AdFormat::Banner, std::move(unitId)) {}
  // The network shows the banner once it has loaded; the game never shows or hides it.
  void Load(const AdRequest&) { LoadUnit(unitId()); }
};

class InterstitialAd final : public Advert {
 public:
  InterstitialAd(Ads& ads, AdId id, std::string unitId)
      : Advert(ads, id, AdFormat::Interstitial, std::move(unitId)) {}
  void Load(const AdRequest&) { LoadUnit(unitId()); }
  // Full screen until the player closes it; nothing when it is not loaded.
  void Show() { ShowFullScreen(); }
};

class RewardedVideoAd final : public Advert {
 public:
  RewardedVideoAd(Ads& ads, AdId id) : Advert(ads, id, AdFormat::RewardedVideo, {}) {}
  // Each load names the ad unit it is for.
  void Load(const AdRequest&, std::string_view unitId) { LoadUnit(unitId); }
  // Full screen; pays its reward after the watch time unless closed before; nothing when
  // it is not loaded.
  void Show() { ShowFullScreen(); }
};

class Ads final : private AdEventSink {
 public:
  // What this run's adverts did, for reports.
  struct Stats {
    int requested = 0;  // loads asked for, every format
    int loaded = 0;
    int failed = 0;
    int shownInterstitials = 0;
    int shownVideos = 0;
    int closed = 0;    // full-screen adverts closed
    int rewarded = 0;  // rewards paid
  };

  Ads(std::unique_ptr<AdNetwork> network, Time& time, Input& input);
  ~Ads();
  Ads(const Ads&) = delete;
  Ads& operator=(const Ads&) = delete;

  // Starts the network with the app's identifier; adverts made before it fail to load.
  void Initialize(std::string_view appId);
  bool initialized() const { return initialized_; }

  std::shared_ptr<BannerView> CreateBanner(std::string_view unitId, BannerSize size, BannerPosition position);
  std::shared_ptr<InterstitialAd> CreateInterstitial(std::string_view unitId);
  // The one rewarded-video object, the same every time.
  RewardedVideoAd& RewardedVideo();

  // The frame loop's main-queue stage: the network's clock, then its events to their handlers.
  void Pump();

  // What is on screen (as of the last Pump).
  const AdScreenState& screen() const { return screen_; }
  bool fullScreenShowing() const { return screen_.fullScreen != 0; }
  // The close button and the call to action of the full-screen advert; a tap on the banner.
  void CloseFullScreen();
  void ClickFullScreen();
  void ClickBanner();
  double watchSeconds() const { return network_->watchSeconds(); }

  // The smart banner's height in pixels on a screen of this size: 32, 50 or 90 density
  // points by the screen's height, a short side of 360 points taken as the density.
  static float SmartBannerHeight(Vec2 screenPixels);
  // The banner strip on screen now, pixels (0 when none shows).
  float BannerHeightOnScreen(Vec2 screenPixels) const;

  const Stats& stats() const { return stats_; }
  AdNetwork& network() { return *network_; }
  // Handlers are called on this thread only.
  bool OnMainThread() const;

 private:
  friend class Advert;
  void OnAdEvent(AdEvent event) override;
  double Now() const;
  AdId NextId() { return nextId_++; }
  void Forget(AdId id) { live_.erase(id); }
  void Dispatch(const AdEvent& event);
  void Pause(AdId id);
  void Resume();

  std::unique_ptr<AdNetwork> network_;
  Time* time_;
  Input* input_;
  bool initialized_ = false;
  AdId nextId_ = 1;
  std::unordered_map<AdId, std::weak_ptr<Advert>> live_;
  std::unordered_map<AdId, AdFormat> formats_;
  std::shared_ptr<RewardedVideoAd> rewarded_;

  std::mutex queueMutex_;
  std::vector<AdEvent> queue_;       // filled on the network's thread
  std::vector<AdEvent> delivering_;  // the main thread's batch
  AdScreenState screen_;
  AdId pausedBy_ = 0;
  Stats stats_;
  std::thread::id mainThread_;
};

}  // namespace platform
