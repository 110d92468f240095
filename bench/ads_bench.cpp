// Adverts: the cost of one event handed over from the network's thread to its listener on the
// main thread, and headless frames of the game with every advert loaded and nothing on screen.
//
// BM_AdEventHandOver: "us_per_event" is wall-clock time per event, from the network's sink to
// the listener (for the threaded case this includes waking the network's thread and waiting
// for it, since that is what the frame loop pays); "allocs_per_event" the heap allocations.
// BM_FrameWithAdvertsIdle / BM_FrameWithoutAdverts: the main scene on the menu after consent,
// with the simulated network (banner on screen, interstitial and video loaded, reload loop and
// timer running) and with no network at all; "allocs_per_frame" must stay 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "game_engine.h"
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
  // Warm: the thread is started and both event batches (queue and delivery) have their room.
  engine.ads().Pump();
  engine.ads().Pump();
  heard = 0;
  const long long before = testing_support::AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) engine.ads().Pump();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long long allocations = testing_support::AllocationCount() - before;
  state.SetItemsProcessed(heard);
  if (heard != static_cast<long long>(state.iterations()) * burst) state.SkipWithError("events were lost");
  state.counters["us_per_event"] = heard ? seconds * 1e6 / static_cast<double>(heard) : 0;
  state.counters["allocs_per_event"] = heard ? static_cast<double>(allocations) / static_cast<double>(heard) : 0;
}
BENCHMARK(BM_AdEventHandOver)
    ->ArgsProduct({{1, 64}, {1, 0}})
    ->ArgNames({"events", "thread"})
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// 100 s of frames after the first 2: the interstitial timer's first call (at 120 s) stays out
// of them, so nothing comes on screen.
constexpr long long kIdleFrames = 6000;

void TimeIdleFrames(benchmark::State& state, std::unique_ptr<platform::AdNetwork> network) {
  platform::EngineOptions o = bench_support::GameEngineOptions();
  o.screenSize = {540, 960};
  auto store = std::make_unique<platform::MemoryPrefStore>();
  store->SetInt("PrivacyPolicyOnStart", 1);
  o.prefs = std::move(store);
  const bool withAdverts = network != nullptr;
  o.adNetwork = withAdverts ? std::move(network) : std::make_unique<platform::NullAdNetwork>();
  platform::Engine engine(std::move(o));
  std::string error;
  if (!engine.LoadScene("main", &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine.RunSeconds(2);
  if (withAdverts && !engine.ads().screen().banner) {
    state.SkipWithError("the banner never loaded");
    return;
  }
  const auto statsBefore = engine.ads().stats();
  long long frames = 0;
  const long long before = testing_support::AllocationCount();
  for (auto _ : state) {
    engine.RunFrame();
    ++frames;
  }
  const long long allocations = testing_support::AllocationCount() - before;
  if (engine.ads().screen().fullScreen != 0 || engine.ads().stats().requested != statsBefore.requested)
    state.SkipWithError("the adverts were not idle: something was requested or shown");
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
  state.counters["allocs"] = static_cast<double>(allocations);
}

void BM_FrameWithAdvertsIdle(benchmark::State& state) {
  TimeIdleFrames(state, std::make_unique<platform::SimulatedAdNetwork>());
}
BENCHMARK(BM_FrameWithAdvertsIdle)->Iterations(kIdleFrames)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FrameWithoutAdverts(benchmark::State& state) { TimeIdleFrames(state, nullptr); }
BENCHMARK(BM_FrameWithoutAdverts)->Iterations(kIdleFrames)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
