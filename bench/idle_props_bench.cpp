// Frame cost against idle objects: the main scene in a round, the character in the air,
// with 0, 200 or 800 extra props that do nothing (a static object with a mesh, out of the
// way: most of a scene's objects are such decoration). A frame that walks the whole world
// grows with them; one that keeps lists of what needs it stays flat.
//
//   FrameWithIdleProps/N   a headless frame (input, logic, physics, animation)
//   FrameWithSolidProps/N  the same with a box collider on each prop: Bullet itself passes
//                          over every collision object a few times per step
//   GatherWithIdleProps/N  the same frame plus what a rendered frame does on the CPU before
//                          any GL call: gathering the scene's meshes and shadows and the
//                          UI's draw list. The props are drawn, so this part grows with them;
//                          the inactive props of InactivePropsGather/N must cost nothing.
//
//   idle_props_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game_engine.h"
#include "core/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/physics/physics.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/components.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_draw.h"
#include "platform/ui/ui.h"
#include "player/player_controller.h"

namespace {

// The CPU half of the window renderer: what it reads from the world each frame.
class GatherOnly final : public platform::Renderer {
 public:
  void RenderFrame(platform::Engine& engine) override {
    platform::GatherScene(engine.world(), 540.0f / 960.0f, scene_);
    items_.clear();
    engine.ui().CollectDrawList(items_);
    benchmark::DoNotOptimize(scene_.meshes.data());
    benchmark::DoNotOptimize(items_.data());
  }

 private:
  platform::SceneFrame scene_;
  std::vector<platform::UiDrawItem> items_;
};

struct Round {
  Round(int props, bool active, bool solid) {
    platform::EngineOptions o = bench_support::GameEngineOptions();
    auto store = std::make_unique<platform::MemoryPrefStore>();
    store->SetInt("RestartFlag", 1);
    store->SetInt("CurrentTrikPalaceNum", 0);
    o.prefs = std::move(store);
    engine = std::make_unique<platform::Engine>(std::move(o));
    bench_support::LoadOrExit(*engine, "main", "idle_props_bench");
    // A yard of crates well behind the places, each its own static object in one group.
    platform::GameObject& yard = engine->world().CreateObject("Yard");
    yard.SetActive(active);
    for (int i = 0; i < props; ++i) {
      platform::GameObject& crate = engine->world().CreateObject("Crate", &yard.transform());
      crate.SetStatic(true);
      crate.SetTag("Prop");
      crate.transform().SetLocalPosition({-60.0f + static_cast<float>(i % 40) * 3, 0.25f,
                                          80.0f + static_cast<float>(i / 40) * 3});
      if (solid) crate.AddComponent<platform::BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
      auto& mesh = crate.AddComponent<platform::MeshRenderer>();
      mesh.size = {0.5f, 0.5f, 0.5f};
      mesh.color = {0.6f, 0.45f, 0.3f, 1};
    }
    engine->RunFrame();
    player = game::GameManager::Instance().SpawnedCharacter()->GetComponent<game::PlayerController>();
    player->jumpStrength = 60;  // about 12 s in the air: every timed frame is a flying one
    Pointer(platform::InputEvent::Kind::PointerDown);
    engine->RunFrames(3);
    Pointer(platform::InputEvent::Kind::PointerUp);
    while (!player->jumped()) engine->RunFrame();
    engine->RunFrames(6);
    Pointer(platform::InputEvent::Kind::PointerDown);
    engine->RunFrames(30);
  }
  void Pointer(platform::InputEvent::Kind kind) {
    platform::InputEvent e;
    e.kind = kind;
    e.position = {270, 480};
    engine->QueueInput(e);
  }
  std::unique_ptr<platform::Engine> engine;
  game::PlayerController* player = nullptr;
};

void Frames(benchmark::State& state, bool gather, bool active, bool solid = false) {
  GatherOnly renderer;
  std::unique_ptr<Round> round;
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      round.reset();
      round = std::make_unique<Round>(static_cast<int>(state.range(0)), active, solid);
      if (gather) round->engine->SetRenderer(&renderer);
      left = 400;
      state.ResumeTiming();
    }
    round->engine->RunFrame();
    --left;
  }
  state.counters["objects"] = static_cast<double>(round->engine->world().objects().size());
}

void FrameWithIdleProps(benchmark::State& state) { Frames(state, false, true); }
BENCHMARK(FrameWithIdleProps)->Arg(0)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

void FrameWithSolidProps(benchmark::State& state) { Frames(state, false, true, true); }
BENCHMARK(FrameWithSolidProps)->Arg(0)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

void GatherWithIdleProps(benchmark::State& state) { Frames(state, true, true); }
BENCHMARK(GatherWithIdleProps)->Arg(0)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

void InactivePropsGather(benchmark::State& state) { Frames(state, true, false); }
BENCHMARK(InactivePropsGather)->Arg(0)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

}  // namespace
