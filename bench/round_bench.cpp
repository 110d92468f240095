// A round of the game headless: the cost of one frame with the character in the air (held
// spin, the world of the main scene, the UI), one frame with the ragdoll falling, and the
// player's own per-frame step; heap allocations are counted (global operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "game_engine.h"
#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "player/player_controller.h"
#include "testing/allocation_counter.h"


namespace {

long long Allocations() { return testing_support::AllocationCount(); }

// The main scene in a round at the beach tower, the character launched and the finger held
// in the air. `strength` N*s: a big one keeps it flying for many seconds.
struct Round {
  explicit Round(float strength) {
    platform::EngineOptions o = bench_support::GameEngineOptions();
    auto store = std::make_unique<platform::MemoryPrefStore>();
    store->SetInt("RestartFlag", 1);
    store->SetInt("CurrentTrikPalaceNum", 2);
    // A player who has played before: the best count's key exists, so a flip overwrites it
    // (the first write ever of a key makes its entry, once per store, not per frame).
    store->SetInt("BestFlipCount", 0);
    // Past the privacy prompt, with no advert over the round.
    store->SetInt("PrivacyPolicyOnStart", 1);
    o.adNetwork = std::make_unique<platform::NullAdNetwork>();
    o.prefs = std::move(store);
    engine = std::make_unique<platform::Engine>(std::move(o));
    bench_support::LoadOrExit(*engine, "main", "round_bench");
    engine->RunFrame();
    player = game::GameManager::Instance().SpawnedCharacter()->GetComponent<game::PlayerController>();
    player->jumpStrength = strength;
    Pointer(platform::InputEvent::Kind::PointerDown);
    engine->RunFrames(3);
    Pointer(platform::InputEvent::Kind::PointerUp);  // a quick tap: take-off at the jump event
    while (!player->jumped()) engine->RunFrame();
    engine->RunFrames(6);
    Pointer(platform::InputEvent::Kind::PointerDown);
    engine->RunFrames(30);  // the spin and the meter are building, the air pose blended in
  }
  void Pointer(platform::InputEvent::Kind kind) {
    platform::InputEvent e;
    e.kind = kind;
    e.position = {270, 480};
    engine->QueueInput(e);
  }
  bool playing() { return game::GameController::Instance().State() == game::GameState::Playing; }

  std::unique_ptr<platform::Engine> engine;
  game::PlayerController* player = nullptr;
};

void FrameInTheAir(benchmark::State& state) {
  std::unique_ptr<Round> round;
  int left = 0;
  long long setupAllocations = 0, frames = 0;
  const long long start = Allocations();
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      long long before = Allocations();
      round.reset();
      round = std::make_unique<Round>(60);  // about 12 s in the air
      left = 400;
      setupAllocations += Allocations() - before;
      state.ResumeTiming();
    }
    round->engine->RunFrame();
    --left;
    ++frames;
  }
  if (!round->playing()) state.SkipWithError("the round ended while measuring");
  state.counters["allocs_per_frame"] =
      static_cast<double>(Allocations() - start - setupAllocations) / static_cast<double>(frames);
}
BENCHMARK(FrameInTheAir)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void FrameRagdollFalling(benchmark::State& state) {
  std::unique_ptr<Round> round;
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      round.reset();
      round = std::make_unique<Round>(8);  // the game's own jump, still rising
      round->player->BecomeRagdoll();
      round->engine->RunFrame();
      left = 50;  // the fall from near the top of the flight takes about a second
      state.ResumeTiming();
    }
    round->engine->RunFrame();
    --left;
  }
}
BENCHMARK(FrameRagdollFalling)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The player's step alone (held spin in the air), with the frames that count a flip told
// apart: those store the best count and rewrite the flip label, outside the player.
void PlayerStep(benchmark::State& state) {
  Round round(60);
  game::GameController& controller = game::GameController::Instance();
  long long steady = 0, steadySteps = 0, flipSteps = 0;
  for (auto _ : state) {
    const int flips = controller.FlipCount();
    const long long before = Allocations();
    round.player->Update();
    const long long made = Allocations() - before;
    if (controller.FlipCount() != flips) {
      ++flipSteps;
    } else {
      steady += made;
      ++steadySteps;
    }
  }
  state.counters["allocs_per_step"] = steadySteps ? static_cast<double>(steady) / static_cast<double>(steadySteps) : 0;
  state.counters["flip_steps"] = static_cast<double>(flipSteps);
}
BENCHMARK(PlayerStep)->Unit(benchmark::kNanosecond);

}  // namespace
