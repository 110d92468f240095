// Adverts: the cost of one event handed over from the network's thread to its listener on the
// main thread, and a frame of the game with every advert loaded and nothing on screen.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/register_game.h"
#include "platform/ads/ads.h"
#include "platform/ads/simulated_network.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "testing/allocation_counter.h"

namespace {

// Raises `burst` events from its worker at every Advance: only the hand-over is measured.
class BurstNetwork final : public platform::AdNetwork {
 public:
  BurstNetwork(int burst, bool threaded)
      : burst_(burst), worker_(threaded ? platform::MakeThreadAdWorker() : platform::MakeInlineAdWorker()) {}
  void Connect(platform::AdEventSink& sink) override { sink_ = &sink; }
  void Initialize(std::string_view, double) override {}
  void Create(platform::AdId, platform::AdFormat, std::string_view, bool, double) override {}
  void Load(platform::AdId, std::string_view, double) override {}
  bool IsLoaded(platform::AdId) const override { return false; }
  void Show(platform::AdId, double) override {}
  void Close(platform::AdId, double) override {}
  void Click(platform::AdId, double) override {}
  void Destroy(platform::AdId, double) override {}
  void Advance(double) override { worker_->Run(&Job, this); }
  platform::AdScreenState Screen() const override { return {}; }
  const char* name() const override { return "burst"; }

 private:
  static void Job(void* self) {
    auto* n = static_cast<BurstNetwork*>(self);
    for (int i = 0; i < n->burst_; ++i) n->sink_->OnAdEvent({1, platform::AdEventKind::Loaded, {}, {}});
  }
  int burst_;
  std::unique_ptr<platform::AdWorker> worker_;
  platform::AdEventSink* sink_ = nullptr;
};

// range(0): events per pump; range(1): 1 on the network's own thread, 0 inline.
void BM_AdEventHandOver(benchmark::State& state) {
  const int burst = static_cast<int>(state.range(0));
  platform::EngineOptions o;
  o.echoLog = false;
  o.adNetwork = std::make_unique<BurstNetwork>(burst, state.range(1) != 0);
  platform::Engine engine(std::move(o));
  auto& owner = engine.world().CreateObject("listener").AddComponent<platform::Component>();
  auto ad = engine.ads().CreateInterstitial("unit");  // the first advert made is number 1
  long long heard = 0;
  ad->loaded.Connect(owner, [&heard](platform::Advert&, const platform::AdEventArgs&) { ++heard; });
  engine.ads().Pump();  // warm: the queues have their room
  heard = 0;
  const long long before = testing_support::AllocationCount();
  for (auto _ : state) engine.ads().Pump();
  const long long allocations = testing_support::AllocationCount() - before;
  state.SetItemsProcessed(heard);
  state.counters["us_per_event"] =
      benchmark::Counter(static_cast<double>(heard) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_event"] = heard ? static_cast<double>(allocations) / static_cast<double>(heard) : 0;
}
BENCHMARK(BM_AdEventHandOver)->ArgsProduct({{1, 64}, {1, 0}})->ArgNames({"events", "thread"});

// The main scene on the menu after the player's consent: banner on screen, interstitial and
// rewarded video loaded, the reload loop and the timer running, nothing shown.
void BM_FrameWithAdvertsIdle(benchmark::State& state) {
  platform::EngineOptions o;
  o.assetsDir = SOMERSAULT_SOURCE_ASSETS;
  o.echoLog = false;
  o.registerGame = game::RegisterGameComponents;
  auto store = std::make_unique<platform::MemoryPrefStore>();
  store->SetInt("PrivacyPolicyOnStart", 1);
  o.prefs = std::move(store);
  o.adNetwork = std::make_unique<platform::SimulatedAdNetwork>();
  platform::Engine engine(std::move(o));
  std::string error;
  if (!engine.LoadScene("main", &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine.RunSeconds(2);
  if (!engine.ads().screen().banner) {
    state.SkipWithError("the banner never loaded");
    return;
  }
  long long frames = 0;
  const long long before = testing_support::AllocationCount();
  for (auto _ : state) {
    engine.RunFrame();
    ++frames;
  }
  const long long allocations = testing_support::AllocationCount() - before;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_FrameWithAdvertsIdle)->MinTime(2.0);

}  // namespace
