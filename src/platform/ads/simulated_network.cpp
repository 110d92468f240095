/*
 * Simulates an ad network on the caller's clock. The public calls only append commands stamped
 * with their time; Advance hands the collected batch to the worker, where Process applies the
 * commands in order and raises events to the connected sink. There is no timer queue: due times
 * live in the loading ads and in the screen state, and RunTimers and EarliestTimer derive them by
 * scanning. IsLoaded and Screen therefore show the effect of a call only after the next Advance.
 */
#include "platform/ads/simulated_network.h"

#include <cmath>
#include <limits>

#include "platform/system/numbers.h"

namespace platform {

const char* AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::RewardedVideo: return "rewarded";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "?";
}

const char* AdEventName(AdEventKind kind) {
  switch (kind) {
    case AdEventKind::Loaded: return "loaded";
    case AdEventKind::FailedToLoad: return "failedToLoad";
    case AdEventKind::Opening: return "opening";
    case AdEventKind::Started: return "started";
    case AdEventKind::Rewarded: return "rewarded";
    case AdEventKind::Closed: return "closed";
    case AdEventKind::LeavingApplication: return "leavingApplication";
  }
  return "?";
}

// ------------------------------------------------------------------ settings

namespace {

// Writes out only on success. The finite check matters because an infinite latency would give a
// load that never completes.
bool ParseSeconds(std::string_view key, std::string_view value, double& out, std::string* error) {
  double v = 0;
  if (!ParseNumber(value, v) || !std::isfinite(v) || v < 0) {
    if (error) *error = std::string(key) + " takes seconds (0 or more), not '" + std::string(value) + "'";
    return false;
  }
  out = v;
  return true;
}

// Infinity compares later than any finite time, so "no timer" needs no special case in the
// comparisons.
constexpr double kNever = std::numeric_limits<double>::infinity();

}  // namespace

// Works on a copy of out, so keys missing from the text keep their values and a failure leaves out
// untouched. A repeated key takes its last value. Empty text or a trailing comma yields an empty
// item, which is an error.
bool SimulatedAdSettings::Parse(std::string_view text, SimulatedAdSettings& out, std::string* error) {
  SimulatedAdSettings s = out;
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string_view item = text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    // One past the size ends the loop; the size itself would allow one more pass with an empty
    // item.
    at = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      if (error) *error = "'" + std::string(item) + "' is not KEY=VALUE (fill, latency, watch, fail)";
      return false;
    }
    // Only the first '=' splits, so "fail=a=b" gives the message "a=b".
    std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
    if (key == "fill") {
      double f = 0;
      // Written as a negated range so that NaN is refused too.
      if (!ParseNumber(value, f) || !(f >= 0 && f <= 1)) {
        if (error) *error = "fill takes a share from 0 to 1, not '" + std::string(value) + "'";
        return false;
      }
      s.fill = f;
    } else if (key == "latency") {
      if (!ParseSeconds(key, value, s.latency, error)) return false;
    } else if (key == "watch") {
      if (!ParseSeconds(key, value, s.watch, error)) return false;
    } else if (key == "fail") {
      if (value.empty()) {
        if (error) *error = "fail takes a message";
        return false;
      }
      s.failMessage = std::string(value);
    } else {
      if (error) *error = "unknown advert setting '" + std::string(key) + "' (fill, latency, watch, fail)";
      return false;
    }
  }
  out = std::move(s);
  return true;
}

// ------------------------------------------------------------------ main thread side

SimulatedAdNetwork::SimulatedAdNetwork(SimulatedAdSettings settings, std::unique_ptr<AdWorker> worker)
    : settings_(std::move(settings)), worker_(std::move(worker)), nextDue_(kNever) {
  // Advance uses worker_ without a check, so a null argument is replaced here.
  if (!worker_) worker_ = MakeInlineAdWorker();
}

SimulatedAdNetwork::~SimulatedAdNetwork() = default;

void SimulatedAdNetwork::Initialize(std::string_view appId, double now) {
  // The text is copied because the command is applied later, when the caller's view may be gone.
  // Apply ignores the format and the flag for this kind.
  commands_.push_back({Command::Kind::Initialize, 0, AdFormat::Banner, false, std::string(appId), now});
}

void SimulatedAdNetwork::Create(AdId ad, AdFormat format, std::string_view unitId, bool bannerAtTop, double now) {
  commands_.push_back({Command::Kind::Create, ad, format, bannerAtTop, std::string(unitId), now});
}

void SimulatedAdNetwork::Load(AdId ad, std::string_view unitId, double now) {
  commands_.push_back({Command::Kind::Load, ad, AdFormat::Banner, false, std::string(unitId), now});
}

// False for an unknown ad, and false again once the ad is on screen: a load is good for one
// showing.
bool SimulatedAdNetwork::IsLoaded(AdId ad) const {
  auto it = ads_.find(ad);
  return it != ads_.end() && it->second.status == Status::Loaded;
}

void SimulatedAdNetwork::Show(AdId ad, double now) {
  commands_.push_back({Command::Kind::Show, ad, AdFormat::Banner, false, {}, now});
}

void SimulatedAdNetwork::Close(AdId ad, double now) {
  commands_.push_back({Command::Kind::Close, ad, AdFormat::Banner, false, {}, now});
}

void SimulatedAdNetwork::Click(AdId ad, double now) {
  commands_.push_back({Command::Kind::Click, ad, AdFormat::Banner, false, {}, now});
}

void SimulatedAdNetwork::Destroy(AdId ad, double now) {
  commands_.push_back({Command::Kind::Destroy, ad, AdFormat::Banner, false, {}, now});
}

void SimulatedAdNetwork::Advance(double now) {
  // Idle frames cost a comparison: nothing asked for and nothing due.
  if (commands_.empty() && now < nextDue_) return;
  // batch_ was cleared after the previous job, so the swap leaves commands_ empty. A command
  // issued by an event handler lands there and waits for the next Advance.
  batch_.swap(commands_);
  now_ = now;
  // Run has to finish the job before it returns, because the batch is cleared straight after.
  worker_->Run(&SimulatedAdNetwork::Job, this);
  batch_.clear();
}

void SimulatedAdNetwork::Job(void* self) { static_cast<SimulatedAdNetwork*>(self)->Process(); }

// ------------------------------------------------------------------ the network's own thread

void SimulatedAdNetwork::Process() {
  // Timers go first so that a command sees the state of its own moment. With latency 0.25, a load
  // at 1.0 and a show at 1.3 in one batch work: the load completes at 1.25, before the show is
  // applied.
  for (const Command& c : batch_) {
    RunTimers(c.at);
    Apply(c);
  }
  RunTimers(now_);
  nextDue_ = EarliestTimer();
}

bool SimulatedAdNetwork::NextFill(AdFormat format) {
  // The k-th load fills when the running share steps up: fill 0.5 fills the first, third, ...
  long long& k = loadsByFormat_[static_cast<int>(format)];
  // With fill 0.5 the rounded-up shares run 0, 1, 1, 2, so loads one and three fill and load two
  // does not. The small subtraction stops a product that lands a hair above a whole number from
  // being rounded up to the next one.
  bool fills = std::ceil(static_cast<double>(k + 1) * settings_.fill - 1e-9) >
               std::ceil(static_cast<double>(k) * settings_.fill - 1e-9);
  ++k;
  return fills;
}

void SimulatedAdNetwork::Apply(const Command& c) {
  using Kind = Command::Kind;
  if (c.kind == Kind::Initialize) {
    appId_ = c.text;
    initialized_ = true;
    return;
  }
  if (c.kind == Kind::Create) {
    // A repeated id replaces format, unit and placement but keeps the status and any load in
    // progress.
    Ad& ad = ads_[c.ad];
    ad.format = c.format;
    ad.unit = c.text;
    ad.top = c.top;
    return;
  }
  auto it = ads_.find(c.ad);
  if (it == ads_.end()) return;  // destroyed, or never made
  Ad& ad = it->second;
  switch (c.kind) {
    case Kind::Load:
      if (ad.status == Status::Showing) return;  // the advert on screen stays; load another object
      // An empty unit id in the load keeps the one given at creation.
      if (!c.text.empty() || ad.unit.empty()) ad.unit = c.text;
      // A new load replaces one still in progress: the earlier request is dropped.
      ad.status = Status::Loading;
      // Counted from the time of the call, so the length of a frame does not stretch the latency.
      ad.loadDoneAt = c.at + settings_.latency;
      ad.failure.clear();
      if (!initialized_) ad.failure = "The ad network was not initialised";
      else if (ad.unit.empty()) ad.failure = "Invalid request: no ad unit id";
      // The outcome is settled now but reported only when the timer fires. The short circuit keeps
      // an invalid request from using up a turn in the fill sequence.
      ad.fills = ad.failure.empty() && NextFill(ad.format);
      if (!ad.fills && ad.failure.empty()) ad.failure = settings_.failMessage;
      return;
    case Kind::Show:
      // Id 0 means that nothing is on screen, so real ads need nonzero ids.
      if (ad.format == AdFormat::Banner || ad.status != Status::Loaded || screen_.fullScreen != 0) return;
      ad.status = Status::Showing;
      screen_.fullScreen = c.ad;
      screen_.fullScreenFormat = ad.format;
      screen_.shownAt = c.at;
      screen_.closableAt = ad.format == AdFormat::Interstitial ? c.at + settings_.interstitialCloseAfter : c.at;
      screen_.rewardAt = ad.format == AdFormat::RewardedVideo ? c.at + settings_.watch : 0;
      screen_.rewardPaid = false;
      Raise(c.ad, AdEventKind::Opening);
      if (ad.format == AdFormat::RewardedVideo) Raise(c.ad, AdEventKind::Started);
      return;
    case Kind::Close:
      // An early close is dropped, not postponed. Timers up to this moment have already run, so a
      // video closed exactly at its reward time still pays.
      if (screen_.fullScreen != c.ad || c.at < screen_.closableAt) return;
      TakeOffScreen(c.ad);
      Raise(c.ad, AdEventKind::Closed);
      return;
    case Kind::Click:
      if (ad.format == AdFormat::Banner) {
        if (screen_.banner != c.ad) return;
        // The banner's page opens over the game, the player leaves for it and comes back.
        Raise(c.ad, AdEventKind::Opening);
        Raise(c.ad, AdEventKind::LeavingApplication);
        Raise(c.ad, AdEventKind::Closed);
      } else if (screen_.fullScreen == c.ad) {
        Raise(c.ad, AdEventKind::LeavingApplication);
      }
      return;
    case Kind::Destroy:
      // No Closed event is raised here. An id left on screen would block later full-screen ads and
      // could still earn a reward.
      TakeOffScreen(c.ad);
      ads_.erase(it);
      return;
    default: return;
  }
}

void SimulatedAdNetwork::TakeOffScreen(AdId id) {
  auto it = ads_.find(id);
  if (screen_.fullScreen == id) {
    screen_.fullScreen = 0;
    // Shown is not Loaded, so the ad needs another load before it can be shown again.
    if (it != ads_.end()) it->second.status = Status::Shown;
  }
  if (screen_.banner == id) screen_.banner = 0;
}

// Has to consider the same timers as RunTimers; one left out here would be skipped by Advance's
// idle check.
double SimulatedAdNetwork::EarliestTimer() const {
  double due = kNever;
  for (const auto& [id, ad] : ads_)
    if (ad.status == Status::Loading && ad.loadDoneAt < due) due = ad.loadDoneAt;
  if (screen_.fullScreen != 0 && screen_.fullScreenFormat == AdFormat::RewardedVideo && !screen_.rewardPaid &&
      screen_.rewardAt < due)
    due = screen_.rewardAt;
  return due;
}

void SimulatedAdNetwork::RunTimers(double until) {
  // Fires one timer per pass and scans again, since firing changes the state. It ends because each
  // firing takes an ad out of Loading or marks the reward as paid.
  for (;;) {
    // The earliest due timer first; a load and a reward due together: the reward, then by number.
    double due = kNever;
    AdId which = 0;
    bool reward = false;
    if (screen_.fullScreen != 0 && screen_.fullScreenFormat == AdFormat::RewardedVideo && !screen_.rewardPaid &&
        screen_.rewardAt <= until) {
      due = screen_.rewardAt;
      reward = true;
    }
    for (const auto& [id, ad] : ads_) {
      // The strict comparison with due gives the tie order: an equal time does not displace the
      // reward, and the map visits lower ids first.
      if (ad.status == Status::Loading && ad.loadDoneAt <= until && ad.loadDoneAt < due) {
        due = ad.loadDoneAt;
        which = id;
        reward = false;
      }
    }
    if (reward) {
      // Marked before the next scan, which would otherwise find the same reward again. The video
      // stays on screen until it is closed.
      screen_.rewardPaid = true;
      if (sink_) {
        AdEvent e;
        e.ad = screen_.fullScreen;
        e.kind = AdEventKind::Rewarded;
        e.reward = settings_.reward;
        sink_->OnAdEvent(std::move(e));
      }
      continue;
    }
    if (which == 0) return;
    Ad& ad = ads_[which];
    if (ad.fills) {
      ad.status = Status::Loaded;
      // A loaded banner shows itself; a newer one takes the place of the one before.
      if (ad.format == AdFormat::Banner) {
        // The displaced banner keeps its Loaded status and gets no event.
        screen_.banner = which;
        screen_.bannerAtTop = ad.top;
      }
      Raise(which, AdEventKind::Loaded);
    } else {
      // Back to Idle, from where the ad can be loaded again.
      ad.status = Status::Idle;
      Raise(which, AdEventKind::FailedToLoad, ad.failure);
    }
  }
}

void SimulatedAdNetwork::Raise(AdId id, AdEventKind kind, std::string message) {
  // Without a sink the events are lost, but the state changes around them still happen.
  if (!sink_) return;
  AdEvent e;
  e.ad = id;
  e.kind = kind;
  e.message = std::move(message);
  sink_->OnAdEvent(std::move(e));
}

}  // namespace platform
