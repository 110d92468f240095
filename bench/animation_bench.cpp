// Cost of one animation stage: 20 animators, each posing a 20-bone rig on two layers,
// cross-fading between a clip and a blend and firing events, as a busy scene would; and the
// cost of reading the game's own graph and clips.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"

namespace {

constexpr int kBones = 20;
constexpr int kAnimators = 20;

std::string BoneName(int i) { return "Bone" + std::to_string(i); }

// Every bone turns through a few keys; the first few also move.
std::string Clip(float length, float amplitude, const char* eventName) {
  std::string curves;
  for (int b = 0; b < kBones; ++b) {
    std::string keys;
    for (int k = 0; k <= 4; ++k) {
      float t = length * static_cast<float>(k) / 4;
      float x = amplitude * static_cast<float>((k + b) % 3 - 1);
      keys += (k ? ", [" : "[") + std::to_string(t) + ", " + std::to_string(x) + ", " + std::to_string(x / 2) + ", 0]";
    }
    curves += (b ? ", " : "") + std::string("{ \"bone\": \"") + BoneName(b) + "\", \"rotation\": [" + keys + "]";
    if (b < 3) curves += ", \"position\": [[0, 0, 0.1, 0], [" + std::to_string(length) + ", 0, 0.2, 0]]";
    curves += " }";
  }
  return "{ \"length\": " + std::to_string(length) + ", \"loop\": true, \"curves\": [" + curves +
         "], \"events\": [ { \"time\": " + std::to_string(length / 2) + ", \"name\": \"" + eventName + "\" } ] }";
}

class Scene {
 public:
  Scene() {
    std::string pattern = (std::filesystem::temp_directory_path() / "somersault-anim-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    std::filesystem::create_directories(dir_ / "animation");
    std::ofstream(dir_ / "animation/walk.json") << Clip(0.8f, 25, "Step");
    std::ofstream(dir_ / "animation/run.json") << Clip(0.5f, 45, "Step");
    std::ofstream(dir_ / "animation/wave.json") << Clip(1.2f, 30, "Wave");
    std::ofstream(dir_ / "animation/rig.json") << R"({
      "parameters": [ { "name": "Pace", "type": "float", "default": 0.3 } ],
      "layers": [
        { "name": "Base", "states": [
            { "name": "Walk", "clip": "animation/walk.json" },
            { "name": "Move", "blend": { "parameter": "Pace", "motions": [
                { "clip": "animation/walk.json", "threshold": 0 }, { "clip": "animation/run.json", "threshold": 1 } ] } } ],
          "transitions": [ { "from": "Walk", "to": "Move", "exitTime": 1, "duration": 0.25 },
                           { "from": "Move", "to": "Walk", "exitTime": 2, "duration": 0.25 } ] },
        { "name": "Upper", "weight": 0.6, "states": [ { "name": "Wave", "clip": "animation/wave.json" } ] } ] })";
    platform::EngineOptions o;
    o.assetsDir = dir_;
    o.echoLog = false;
    engine_ = std::make_unique<platform::Engine>(std::move(o));
    platform::World& w = engine_->world();
    for (int a = 0; a < kAnimators; ++a) {
      platform::GameObject& root = w.CreateObject("Rig" + std::to_string(a));
      platform::Transform* parent = &root.transform();
      for (int b = 0; b < kBones; ++b) {
        // A spine of five, then branches of three.
        platform::Transform* at = b < 5 ? parent : &root.transform().FindDeep(BoneName(b % 5))->gameObject().transform();
        platform::GameObject& bone = w.CreateObject(BoneName(b), at);
        if (b < 5) parent = &bone.transform();
      }
      auto& animator = root.AddComponent<platform::Animator>();
      animator.SetGraph({"animation/rig.json"});
      animator.SetSpeed(1 + 0.05f * static_cast<float>(a));
    }
  }
  ~Scene() {
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  platform::Engine& engine() { return *engine_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<platform::Engine> engine_;
};

void BM_AnimationUpdate20Rigs20Bones(benchmark::State& state) {
  Scene scene;
  platform::AnimationSystem& anim = scene.engine().animation();
  for (int i = 0; i < 60; ++i) anim.Update(1.0f / 60);  // load, resolve, warm the queues
  for (auto _ : state) anim.Update(1.0f / 60);
  state.counters["animators"] = kAnimators;
  state.counters["bones"] = kBones;
}
BENCHMARK(BM_AnimationUpdate20Rigs20Bones)->Unit(benchmark::kMicrosecond);

// Reading and checking the game's own animation: the standard mannequin's graph and its nine
// clips, as the first Animator of a fresh engine does (each file is read once per engine).
void BM_LoadTheMannequinGraphAndItsClips(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    platform::EngineOptions o;
    o.assetsDir = SOMERSAULT_SOURCE_ASSETS;
    o.echoLog = false;
    auto engine = std::make_unique<platform::Engine>(std::move(o));
    state.ResumeTiming();
    std::string error;
    if (!engine->animation().LoadGraph("animation/mannequin-standard.json", &error)) state.SkipWithError(error.c_str());
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadTheMannequinGraphAndItsClips)->Unit(benchmark::kMicrosecond);

}  // namespace
