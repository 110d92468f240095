// The advertising network behind the engine's Ads service: what any network (the built-in
// simulated one, or none at all) has to offer. The game never sees this interface; it talks
// to Ads (ads.h), which hands every event over to the main thread.
//
// Every call comes from the main thread and is stamped with the engine's real time, so a
// network can keep time by the frame loop's clock (headless runs stay deterministic). A
// network may do its work and raise its events on a thread of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// One advert object of the network, numbered by the Ads service (never 0).
using AdId = uint32_t;

enum class AdFormat : uint8_t { Banner, Interstitial, RewardedVideo };
const char* AdFormatName(AdFormat format);  // "banner", "interstitial", "rewarded"

enum class AdEventKind : uint8_t { Loaded, FailedToLoad, Opening, Started, Rewarded, Closed, LeavingApplication };
const char* AdEventName(AdEventKind kind);  // "loaded", "failedToLoad", ...

// What the network pays for a watched rewarded video.
struct AdReward {
  std::string type;
  double amount = 0;
};

struct AdEvent {
  AdId ad = 0;
  AdEventKind kind = AdEventKind::Loaded;
  std::string message;  // FailedToLoad: why
  AdReward reward;      // Rewarded
};

// Where a network's events go; called on whatever thread the network raises them.
class AdEventSink {
 public:
  virtual void OnAdEvent(AdEvent event) = 0;

 protected:
  ~AdEventSink() = default;
};

// What the network has on screen, as the main thread reads it between frames.
struct AdScreenState {
  AdId fullScreen = 0;  // the interstitial or rewarded video on screen; 0: none
  AdFormat fullScreenFormat = AdFormat::Interstitial;
  double shownAt = 0;     // real seconds
  double closableAt = 0;  // the close button is offered from then on
  double rewardAt = 0;    // rewarded video: the reward is paid then, if still on screen
  bool rewardPaid = false;
  AdId banner = 0;        // the loaded banner on screen; 0: none
  bool bannerAtTop = false;
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;

  // Where events go; called once, before anything else.
  virtual void Connect(AdEventSink& sink) = 0;
  virtual void Initialize(std::string_view appId, double now) = 0;
  // A new, unloaded advert for an ad unit; its number is chosen by the caller.
  virtual void Create(AdId ad, AdFormat format, std::string_view unitId, bool bannerAtTop, double now) = 0;
  virtual void Load(AdId ad, std::string_view unitId, double now) = 0;
  // Ready to show: false while a load is in progress and once the advert has been shown.
  virtual bool IsLoaded(AdId ad) const = 0;
  virtual void Show(AdId ad, double now) = 0;
  // The player's close button on the full-screen advert (ignored before it is offered).
  virtual void Close(AdId ad, double now) = 0;
  // The player taps the advert itself (its call to action, or the banner).
  virtual void Click(AdId ad, double now) = 0;
  virtual void Destroy(AdId ad, double now) = 0;
  // The frame loop's clock: the work due by `now` is done, and its events are raised,
  // before this returns.
  virtual void Advance(double now) = 0;
  virtual AdScreenState Screen() const = 0;
  // Seconds a rewarded video plays before it pays (for the progress shown on screen).
  virtual double watchSeconds() const { return 0; }
  // What it is, for reports: "simulated", "none", ...
  virtual const char* name() const = 0;
};

// No network at all (adverts off, and tests): nothing ever loads and nothing is raised.
class NullAdNetwork final : public AdNetwork {
 public:
  void Connect(AdEventSink&) override {}
  void Initialize(std::string_view, double) override {}
  void Create(AdId, AdFormat, std::string_view, bool, double) override {}
  void Load(AdId, std::string_view, double) override {}
  bool IsLoaded(AdId) const override { return false; }
  void Show(AdId, double) override {}
  void Close(AdId, double) override {}
  void Click(AdId, double) override {}
  void Destroy(AdId, double) override {}
  void Advance(double) override {}
  AdScreenState Screen() const override { return {}; }
  const char* name() const override { return "none"; }
};

}  // namespace platform
