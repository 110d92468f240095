// Whole frames of the game at 540x960 through the window renderer, on whatever GL the
// machine has (Mesa llvmpipe without a GPU; SDL's offscreen driver unless told otherwise):
// the menu, the chooser, and a round with the character in the air. Each frame is the
// game's frame (input, logic, physics, animation, drawing) plus reading one pixel back,
// which waits for the drawing to finish. "median_ms" is the median single frame;
// "peak_rss_MB" the process's peak resident memory so far; "allocs_per_frame" the heap
// allocations through operator new per steady frame, "first_frame_allocs" those of the
// first frame drawn (the game's and the engine's, and the driver's shader compiler, which is
// C++ and goes through the same operator new; the driver's malloc is not counted);
// "main_cpu_ms" the CPU time of the game's thread per frame, "driver_threads_cpu_ms" that of
// every other thread of the process (llvmpipe's rasterising threads), per frame.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game_engine.h"
#include "app/window_runner.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/image.h"
#include "platform/ui/widgets.h"
#include "testing/allocation_counter.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr double kFrame = 1.0 / 60;

app::GameWindow* SharedWindow() {
  static std::unique_ptr<app::GameWindow> window = [] {
    platform::WindowOptions options;
    // Offscreen unless SDL_VIDEODRIVER asks for a real display.
    options.offscreen = std::getenv("SDL_VIDEODRIVER") == nullptr;
    options.width = kWidth;
    options.height = kHeight;
    options.vsync = false;
    options.hidden = true;
    std::string why;
    auto w = app::GameWindow::Open(options, &why);
    if (!w) fprintf(stderr, "frame_bench: no window: %s\n", why.c_str());
    return w;
  }();
  return window.get();
}

std::unique_ptr<platform::Engine> MakeEngine(bool startInARound) {
  platform::EngineOptions o = bench_support::GameEngineOptions();
  o.screenSize = {kWidth, kHeight};
  auto store = std::make_unique<platform::MemoryPrefStore>();
  // Past the privacy prompt, with no advert over the frames measured here.
  store->SetInt("PrivacyPolicyOnStart", 1);
  o.adNetwork = std::make_unique<platform::NullAdNetwork>();
  if (startInARound) {
    // As the game's retry does: the scene starts in a round at place 0.
    store->SetInt("RestartFlag", 1);
    store->SetInt("CurrentTrikPalaceNum", 0);
  }
  o.prefs = std::move(store);
  auto engine = std::make_unique<platform::Engine>(std::move(o));
  std::string error;
  if (!engine->LoadScene("main", &error)) {
    fprintf(stderr, "frame_bench: %s\n", error.c_str());
    return nullptr;
  }
  return engine;
}

bool Shown(platform::Engine& engine, const char* path) {
  auto* o = engine.world().FindByPath(path);
  return o && o->activeInHierarchy();
}

// Headless frames (nothing drawn) until `done`, at most `seconds` of game time.
template <class Done>
bool RunUntil(platform::Engine& engine, double seconds, Done done) {
  for (int i = 0; i < static_cast<int>(seconds / kFrame) && !done(); ++i) engine.RunFrame(kFrame);
  return done();
}

void TimeFrames(benchmark::State& state, app::GameWindow& window, platform::Engine& engine) {
  engine.SetRenderer(&window.renderer());
  std::vector<double> frames;
  frames.reserve(static_cast<size_t>(state.max_iterations));
  platform::Image pixel;
  window.backend().ReadPixels(1, 1, pixel);  // the read-back buffer exists before counting
  // The first frame drawn for an engine makes its lists and loads its pictures; the
  // steady frames after it are the ones counted per frame.
  long long firstFrameAllocations = 0, steadyAllocations = 0;
  auto cpuSeconds = [](clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  const double processCpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double threadCpuBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (auto _ : state) {
    const long long allocationsBefore = testing_support::AllocationCount();
    auto start = std::chrono::steady_clock::now();
    engine.RunFrame(kFrame);
    window.backend().ReadPixels(1, 1, pixel);
    window.window().Swap();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long allocations = testing_support::AllocationCount() - allocationsBefore;
    (frames.empty() ? firstFrameAllocations : steadyAllocations) += allocations;
    state.SetIterationTime(seconds);
    frames.push_back(seconds);
  }
  // The driver's own threads (llvmpipe rasterises on them) against this one, per frame.
  const double threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpuBefore;
  const double otherCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuBefore - threadCpu;
  engine.SetRenderer(nullptr);
  if (!frames.empty()) {
    state.counters["main_cpu_ms"] = threadCpu * 1000 / static_cast<double>(frames.size());
    state.counters["driver_threads_cpu_ms"] = otherCpu * 1000 / static_cast<double>(frames.size());
  }
  state.counters["first_frame_allocs"] = static_cast<double>(firstFrameAllocations);
  if (frames.size() > 1)
    state.counters["allocs_per_frame"] = static_cast<double>(steadyAllocations) / static_cast<double>(frames.size() - 1);
  std::sort(frames.begin(), frames.end());
  if (!frames.empty()) state.counters["median_ms"] = frames[frames.size() / 2] * 1000;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
  state.counters["ui_items"] = window.renderer().lastFrameStats().uiItems;
  state.counters["meshes"] = window.renderer().lastFrameStats().meshes;
}

void BM_MenuFrame(benchmark::State& state) {
  auto* window = SharedWindow();
  auto engine = window ? MakeEngine(false) : nullptr;
  if (!engine || !RunUntil(*engine, 10, [&] { return Shown(*engine, "Canvas/Menu"); })) {
    state.SkipWithError("no menu");
    return;
  }
  TimeFrames(state, *window, *engine);
}
BENCHMARK(BM_MenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120)->Repetitions(3);

void BM_ChooserFrame(benchmark::State& state) {
  auto* window = SharedWindow();
  auto engine = window ? MakeEngine(false) : nullptr;
  if (!engine || !RunUntil(*engine, 10, [&] { return Shown(*engine, "Canvas/Menu"); })) {
    state.SkipWithError("no menu");
    return;
  }
  auto* characters = engine->world().FindByPath("Canvas/Menu/Characters");
  auto* button = characters ? characters->GetComponent<platform::Button>() : nullptr;
  if (button) button->Click();
  if (!RunUntil(*engine, 3, [&] { return Shown(*engine, "Canvas/Chooser"); })) {
    state.SkipWithError("no chooser");
    return;
  }
  engine->RunFrames(30);  // the list settles on its cell
  TimeFrames(state, *window, *engine);
}
BENCHMARK(BM_ChooserFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120)->Repetitions(3);

// A fresh round each repetition: crouch, let go, and time the frames while the character flies.
void BM_RoundInTheAirFrame(benchmark::State& state) {
  auto* window = SharedWindow();
  auto engine = window ? MakeEngine(true) : nullptr;
  if (!engine || !RunUntil(*engine, 10, [&] { return Shown(*engine, "Canvas/Play"); })) {
    state.SkipWithError("no round");
    return;
  }
  const platform::Vec2 centre{kWidth / 2.0f, kHeight / 2.0f};
  engine->RunFrames(30);
  engine->QueueInput({platform::InputEvent::Kind::PointerDown, centre, 0});
  engine->RunFrames(24);
  engine->QueueInput({platform::InputEvent::Kind::PointerUp, centre, 0});
  engine->RunFrames(12);
  // Held again: the character spins while the frames are timed.
  engine->QueueInput({platform::InputEvent::Kind::PointerDown, centre, 0});
  TimeFrames(state, *window, *engine);
}
BENCHMARK(BM_RoundInTheAirFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(5);

}  // namespace
