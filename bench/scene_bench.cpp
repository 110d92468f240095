// Cost of loading the main scene: into a fresh engine (the game's start) and again on the
// same engine (every retry, next place and return to the menu is such a reload). The retry
// is timed whole too: the old scene's teardown, the new scene's load and its first frame,
// in which the character is placed.
//
//   scene_bench --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "game_engine.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"

namespace {

std::unique_ptr<platform::Engine> MakeEngine() {
  return std::make_unique<platform::Engine>(bench_support::GameEngineOptions());
}

void Load(benchmark::State& state, platform::Engine& engine) {
  std::string error;
  if (!engine.LoadScene("main", &error)) state.SkipWithError(error.c_str());
}

double SecondsOf(const std::function<void()>& fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Only the load is timed: making and shutting down the engine are not.
void BM_LoadMainSceneIntoAFreshEngine(benchmark::State& state) {
  for (auto _ : state) {
    auto engine = MakeEngine();
    state.SetIterationTime(SecondsOf([&] { Load(state, *engine); }));
  }
}
BENCHMARK(BM_LoadMainSceneIntoAFreshEngine)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A reload replaces everything but the survivors, as the game's own reloads do.
void BM_ReloadMainScene(benchmark::State& state) {
  auto engine = MakeEngine();
  Load(state, *engine);
  engine->RunFrame();
  for (auto _ : state) {
    state.SetIterationTime(SecondsOf([&] { Load(state, *engine); }));
    engine->RunFrame();  // untimed: the reloaded twins remove themselves, as in play
  }
}
BENCHMARK(BM_ReloadMainScene)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What the retry button costs: the restart flag is set, the scene reloads and its first
// frame runs (the round starts: the character is cloned at its place).
void BM_RetryWithFirstFrame(benchmark::State& state) {
  auto engine = MakeEngine();
  Load(state, *engine);
  engine->RunFrame();
  for (auto _ : state) {
    engine->prefs().SetInt("RestartFlag", 1);
    state.SetIterationTime(SecondsOf([&] {
      Load(state, *engine);
      engine->RunFrame();
    }));
  }
}
BENCHMARK(BM_RetryWithFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
