// The built-in ad network: behaves like a real one, without any server. Loads finish after a
// latency and fill or fail by a fill rate; an interstitial stays on screen until it is closed
// (its close button comes after a short countdown); a rewarded video pays its reward after
// its watch time unless it is closed first. The work runs on the network's own thread and
// the events are raised from there.
//
// Time is the frame loop's real-time clock, handed in with every call: headless runs (a
// fixed frame delta) give the same events in the same frames every time. The thread works
// only inside Advance, while the caller waits, so what IsLoaded and Screen read between
// frames is settled.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/ads/ad_worker.h"

namespace platform {

struct SimulatedAdSettings {
  double fill = 1;          // share of loads that get an advert, 0..1, spread evenly (not random)
  double latency = 0.25;    // seconds from a load to its loaded or failed event
  double watch = 5;         // seconds a rewarded video plays before it pays
  std::string failMessage = "No fill";  // what a load that gets no advert reports
  double interstitialCloseAfter = 3;    // seconds before an interstitial offers its close button
  AdReward reward{"coins", 1};

  // "fill=F,latency=S,watch=S,fail=MESSAGE", any of them in any order (a message holds no
  // comma). False, with *error naming the fault, for an unknown key or a bad value.
  static bool Parse(std::string_view text, SimulatedAdSettings& out, std::string* error);
};

class SimulatedAdNetwork final : public AdNetwork {
 public:
  explicit SimulatedAdNetwork(SimulatedAdSettings settings = {},
                              std::unique_ptr<AdWorker> worker = MakeThreadAdWorker());
  ~SimulatedAdNetwork() override;

  void Connect(AdEventSink& sink) override { sink_ = &sink; }
  void Initialize(std::string_view appId, double now) override;
  void Create(AdId ad, AdFormat format, std::string_view unitId, bool bannerAtTop, double now) override;
  void Load(AdId ad, std::string_view unitId, double now) override;
  bool IsLoaded(AdId ad) const override;
  void Show(AdId ad, double now) override;
  void Close(AdId ad, double now) override;
  void Click(AdId ad, double now) override;
  void Destroy(AdId ad, double now) override;
  void Advance(double now) override;
  AdScreenState Screen() const override { return screen_; }
  double watchSeconds() const override { return settings_.watch; }
  const char* name() const override { return "simulated"; }

  const SimulatedAdSettings& settings() const { return settings_; }
  bool threaded() const { return worker_->threaded(); }
  const std::string& appId() const { return appId_; }

 private:
  enum class Status : uint8_t { Idle, Loading, Loaded, Showing, Shown };
  struct Command {
    enum class Kind : uint8_t { Initialize, Create, Load, Show, Close, Click, Destroy };
    Kind kind;
    AdId ad = 0;
    AdFormat format = AdFormat::Banner;
    bool top = false;
    std::string text;  // the app or ad unit identifier
    double at = 0;
  };
  struct Ad {
    AdFormat format = AdFormat::Banner;
    std::string unit;
    bool top = false;
    Status status = Status::Idle;
    double loadDoneAt = 0;
    bool fills = false;
    std::string failure;  // the message of a load that fails
  };

  static void Job(void* self);
  // On the worker: the commands in order, each after the timers due before it, then the
  // timers due by now.
  void Process();
  void Apply(const Command& c);
  void RunTimers(double until);
  void Raise(AdId id, AdEventKind kind, std::string message = {});
  void TakeOffScreen(AdId id);
  bool NextFill(AdFormat format);
  double EarliestTimer() const;

  SimulatedAdSettings settings_;
  std::unique_ptr<AdWorker> worker_;
  AdEventSink* sink_ = nullptr;

  // Main thread: commands since the last Advance; the worker's batch while it runs.
  std::vector<Command> commands_, batch_;
  double now_ = 0;
  double nextDue_;  // earliest timer after the last job; written by the worker

  // Worker state, read by the main thread only between jobs.
  std::string appId_;
  bool initialized_ = false;
  std::map<AdId, Ad> ads_;
  AdScreenState screen_;
  long long loadsByFormat_[3] = {};
};

}  // namespace platform
