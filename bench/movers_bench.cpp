// Cost of the scene's movers: one spring step of the body follower (a frame of 1/60 s, and a
// long frame of 0.25 s that it cuts into sixtieths), a whole headless frame of the movers'
// showcase with the pointer moving, and a whole headless frame of the chooser on each list
// (the trick list adds the preview stand: its mannequins' animation and the turner). Also
// counts heap allocations per frame or step.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game_engine.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/ui/widgets.h"
#include "player/body.h"
#include "testing/allocation_counter.h"

namespace {

std::unique_ptr<platform::Engine> Load(const std::string& scene, std::string& error) {
  auto engine = std::make_unique<platform::Engine>(bench_support::GameEngineOptions());
  if (!engine->LoadScene(scene, &error)) return nullptr;
  engine->RunFrames(2);
  return engine;
}

template <class Body>
void Measure(benchmark::State& state, Body&& body) {
  long long n = 0;
  const long long before = testing_support::AllocationCount();
  for (auto _ : state) {
    body(n);
    ++n;
  }
  const long long allocations = testing_support::AllocationCount() - before;
  state.counters["allocs_per_iteration"] = n ? static_cast<double>(allocations) / static_cast<double>(n) : 0;
}

void SpringStep(benchmark::State& state, float frame) {
  std::string error;
  auto engine = Load("showcase", error);
  if (!engine) return state.SkipWithError(error.c_str());
  auto* spring = engine->world().FindByPath("Balloon")->GetComponent<game::body>();
  auto& cursor = engine->world().FindByPath("Cursor")->transform();
  Measure(state, [&](long long n) {
    cursor.SetPosition({static_cast<float>(n % 7), 0, static_cast<float>(n % 5)});
    spring->Step(frame);
  });
}
void BM_SpringStepSixtieth(benchmark::State& state) { SpringStep(state, 1.0f / 60); }
void BM_SpringStepLongFrame(benchmark::State& state) { SpringStep(state, 0.25f); }

void BM_ShowcaseFrame(benchmark::State& state) {
  std::string error;
  auto engine = Load("showcase", error);
  if (!engine) return state.SkipWithError(error.c_str());
  Measure(state, [&](long long n) {
    engine->QueueInput({platform::InputEvent::Kind::PointerMove,
                        {static_cast<float>(n % 540), static_cast<float>((n * 7) % 960)}, 0});
    engine->RunFrame();
  });
}

void ChooserFrame(benchmark::State& state, const char* button) {
  std::string error;
  auto engine = Load("ui_game_flow", error);
  if (!engine) return state.SkipWithError(error.c_str());
  engine->world().FindByPath(button)->GetComponent<platform::Button>()->Click();
  engine->RunFrames(30);
  Measure(state, [&](long long) { engine->RunFrame(); });
}
void BM_ChooserFrameCharacters(benchmark::State& state) { ChooserFrame(state, "Canvas/Menu/Characters"); }
void BM_ChooserFrameTricksWithPreview(benchmark::State& state) { ChooserFrame(state, "Canvas/Menu/Tricks"); }

#define MOVERS_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)
MOVERS_BENCH(BM_SpringStepSixtieth);
MOVERS_BENCH(BM_SpringStepLongFrame);
MOVERS_BENCH(BM_ShowcaseFrame);
MOVERS_BENCH(BM_ChooserFrameCharacters);
MOVERS_BENCH(BM_ChooserFrameTricksWithPreview);

}  // namespace
