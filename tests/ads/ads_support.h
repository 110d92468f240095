// The game's adverts on a real headless engine: the simulated network behind a spy that
// notes what the game asks of it, and a game on the ads fixture scene (or the main scene).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/admob_background.h"
#include "ads/ads_manager.h"
#include "platform/ads/ad_view.h"
#include "platform/ads/ads.h"
#include "platform/ads/simulated_network.h"
#include "platform/analytics/analytics.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "testing/fixture.h"

namespace ads_test {

// The simulated network, with every call the game makes noted (main thread) and every
// event it raises noted with the thread it came from.
class SpyNetwork final : public platform::AdNetwork, private platform::AdEventSink {
 public:
  struct Call {
    std::string what;  // "initialize", "create", "load", "show", "close", "click", "destroy"
    platform::AdId ad;
    platform::AdFormat format;
    double at;
  };
  explicit SpyNetwork(platform::SimulatedAdSettings s = {}) : inner_(std::move(s)) {}

  void Connect(platform::AdEventSink& sink) override {
    sink_ = &sink;
    inner_.Connect(*this);
  }
  void Initialize(std::string_view appId, double now) override {
    Note("initialize", 0, now);
    inner_.Initialize(appId, now);
  }
  void Create(platform::AdId ad, platform::AdFormat format, std::string_view unit, bool top, double now) override {
    formats_.resize(std::max<size_t>(formats_.size(), ad + 1));
    formats_[ad] = format;
    Note("create", ad, now);
    inner_.Create(ad, format, unit, top, now);
  }
  void Load(platform::AdId ad, std::string_view unit, double now) override {
    Note("load", ad, now);
    inner_.Load(ad, unit, now);
  }
  bool IsLoaded(platform::AdId ad) const override { return inner_.IsLoaded(ad); }
  void Show(platform::AdId ad, double now) override {
    Note("show", ad, now);
    inner_.Show(ad, now);
  }
  void Close(platform::AdId ad, double now) override {
    Note("close", ad, now);
    inner_.Close(ad, now);
  }
  void Click(platform::AdId ad, double now) override {
    Note("click", ad, now);
    inner_.Click(ad, now);
  }
  void Destroy(platform::AdId ad, double now) override {
    Note("destroy", ad, now);
    inner_.Destroy(ad, now);
  }
  void Advance(double now) override { inner_.Advance(now); }
  platform::AdScreenState Screen() const override { return inner_.Screen(); }
  double watchSeconds() const override { return inner_.watchSeconds(); }
  const char* name() const override { return "simulated"; }

  // The calls of one kind for one format, in order.
  std::vector<Call> Calls(const std::string& what, platform::AdFormat format) const {
    std::vector<Call> out;
    for (auto& c : calls)
      if (c.what == what && (c.what == "initialize" || c.format == format)) out.push_back(c);
    return out;
  }
  int Count(const std::string& what, platform::AdFormat format) const {
    return static_cast<int>(Calls(what, format).size());
  }
  // Adverts of a format made and not destroyed.
  int Alive(platform::AdFormat format) const { return Count("create", format) - Count("destroy", format); }

  std::vector<Call> calls;
  std::vector<std::thread::id> eventThreads;

 private:
  void Note(const char* what, platform::AdId ad, double at) {
    platform::AdFormat f = ad < formats_.size() ? formats_[ad] : platform::AdFormat::Banner;
    calls.push_back({what, ad, f, at});
  }
  void OnAdEvent(platform::AdEvent e) override {
    {
      std::lock_guard lock(mutex_);
      eventThreads.push_back(std::this_thread::get_id());
    }
    sink_->OnAdEvent(std::move(e));
  }
  platform::SimulatedAdNetwork inner_;
  platform::AdEventSink* sink_ = nullptr;
  std::vector<platform::AdFormat> formats_;
  std::mutex mutex_;
};

// Notes what reaches it, with the thread: a listener for the wrapper's signals.
class Probe : public platform::Component {
 public:
  std::vector<std::string> heard;
  std::vector<std::thread::id> threads;
  void Note(std::string what) {
    heard.push_back(std::move(what));
    threads.push_back(std::this_thread::get_id());
  }
  int Count(const std::string& what) const { return static_cast<int>(std::count(heard.begin(), heard.end(), what)); }
};

struct GameSetup {
  std::string scene = "ads_game";
  platform::SimulatedAdSettings ads;
  bool network = true;       // false: no ad network at all (adverts off)
  bool freshInstall = false;  // the privacy prompt has not been answered
  std::string language = "en";
  bool firstFrame = true;  // false: the scene loaded, before its first frame (as authored data leaves it)
};

// A game on `store` (kept by the caller, so a new Game on it is the next start of the app).
class Game {
 public:
  Game(platform::PrefStore& store, GameSetup setup = {}) {
    testing_support::GameOptions o;
    o.store = &store;
    o.language = setup.language;
    o.freshInstall = setup.freshInstall;
    if (setup.network) o.adNetwork = [s = setup.ads] { return std::make_unique<SpyNetwork>(s); };
    engine = testing_support::MakeEngine(o);
    spy = dynamic_cast<SpyNetwork*>(&engine->ads().network());
    testing_support::LoadOrFail(*engine, setup.scene);
    if (setup.firstFrame) engine->RunFrame();
  }

  platform::Engine& e() { return *engine; }
  platform::Ads& ads() { return engine->ads(); }
  game::AdmobBackground* wrapper() { return game::AdmobBackground::Running(); }
  platform::GameObject& Find(const std::string& path) {
    platform::GameObject* o = engine->world().FindByPath(path);
    if (!o) ADD_FAILURE() << "no object at " << path;
    return *o;
  }
  bool Active(const std::string& path) {
    platform::GameObject* o = engine->world().FindByPath(path);
    return o && o->activeInHierarchy();
  }
  bool Shown(const std::string& path) { return engine->ui().LocateWidget(path).has_value(); }
  std::string Label(const std::string& path) { return Find(path).GetComponent<platform::Text>()->text(); }
  // Seconds of real time (the adverts' clock; the game's stops under a full-screen advert).
  void Run(double seconds) { engine->RunSeconds(engine->time().realTime() + seconds); }
  // A finger's press and release on the widget, as a player taps it (nothing if it is not shown).
  bool Tap(const std::string& path) {
    auto at = engine->ui().LocateWidget(path);
    if (!at) return false;
    for (auto kind : {platform::InputEvent::Kind::PointerDown, platform::InputEvent::Kind::PointerUp}) {
      platform::InputEvent ev;
      ev.kind = kind;
      ev.position = *at;
      engine->QueueInput(ev);
      engine->RunFrame();
    }
    return true;
  }
  // A finger on the middle of the screen, down or up, taken in the next frame.
  void Finger(platform::InputEvent::Kind kind) {
    platform::InputEvent ev;
    ev.kind = kind;
    ev.position = engine->input().screenSize() * 0.5f;
    engine->QueueInput(ev);
  }
  // Frames until `realTime`, with `eachFrame` after each.
  void RunUntil(double realTime, const std::function<void()>& eachFrame = {}) {
    while (engine->time().realTime() < realTime) {
      engine->RunFrame();
      if (eachFrame) eachFrame();
    }
  }
  // From the main scene's menu into a round: Play, then the chooser's button for the
  // character and for the trick selected.
  void StartRound() {
    for (const char* path : {"Canvas/Menu/Play", "Canvas/Chooser/Action", "Canvas/Chooser/Action"}) {
      EXPECT_TRUE(Tap(path)) << path;
      Run(0.3);
    }
  }
  // The round's jump from `at` (real time): half a second in the crouch, the release, then a
  // hold of `hold` seconds in the air.
  void Jump(double at, double hold, const std::function<void()>& eachFrame = {}) {
    using Kind = platform::InputEvent::Kind;
    for (auto [t, kind] : {std::pair{at, Kind::PointerDown}, {at + 0.5, Kind::PointerUp},
                           {at + 0.6, Kind::PointerDown}, {at + 0.6 + hold, Kind::PointerUp}}) {
      RunUntil(t, eachFrame);
      Finger(kind);
    }
  }
  // Frames until the end-of-round card offers its retry button (adverts on the way closed as
  // a player would); false if it never does within 40 s.
  bool ReachEndOfRoundCard(const std::function<void()>& eachFrame = {}) {
    for (int frame = 0; frame < 60 * 40; ++frame) {
      if (Shown("Canvas/GameOver/Card/Restart")) return true;
      if (Shown("Adverts/Interstitial/Close")) Tap("Adverts/Interstitial/Close");
      RunUntil(engine->time().realTime() + 1.0 / 60, eachFrame);
    }
    return false;
  }
  bool FullScreen(platform::AdFormat format) {
    const auto& s = ads().screen();
    return s.fullScreen != 0 && s.fullScreenFormat == format;
  }
  // Runs until the close button of the advert on screen is offered, then taps it.
  bool CloseAdvert() {
    const char* paths[] = {"Adverts/Interstitial/Close", "Adverts/Rewarded/Close"};
    for (int i = 0; i < 600; ++i) {
      for (const char* p : paths)
        if (Shown(p)) return Tap(p);
      engine->RunFrame();
    }
    return false;
  }

  std::unique_ptr<platform::Engine> engine;
  SpyNetwork* spy = nullptr;
};

}  // namespace ads_test
