// Steady-state animation updates allocate nothing: every buffer is sized when a graph binds.
//
// This program replaces the global operator new with a counting one over malloc; GCC then
// sees free() meet "new" once it inlines both, which is intended here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <atomic>
#include <cstdlib>
#include <new>

#include "anim_fixture.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace platform::animtest {
namespace {

// Counts events without storing them.
class Counter : public Component {
 public:
  int events = 0;
  void OnAnimationEvent(std::string_view) override { ++events; }
};

using Allocation = AnimTest;

TEST_F(Allocation, UpdatesWithFadesBlendsLayersAndEventsAllocateNothing) {
  Write("animation/walk.json", RampClip("Hips", 0, 30, 0.5f, true, R"([ { "time": 0.1, "name": "Step" } ])"));
  Write("animation/run.json", RampClip("Spine", -10, 30, 0.75f, true, R"([ { "time": 0.2, "name": "Step" } ])"));
  Write("animation/wave.json", RampClip("Arm", 0, 60, 1, true));
  Write("animation/g.json", R"({ "parameters": [ { "name": "Pace", "type": "float", "default": 0.4 } ],
    "layers": [
      { "states": [
          { "name": "Walk", "clip": "animation/walk.json" },
          { "name": "Move", "blend": { "parameter": "Pace", "motions": [
              { "clip": "animation/walk.json", "threshold": 0 }, { "clip": "animation/run.json", "threshold": 1 } ] } } ],
        "transitions": [ { "from": "Walk", "to": "Move", "exitTime": 1.5, "duration": 0.3 },
                         { "from": "Move", "to": "Walk", "exitTime": 2, "duration": 0.2 } ] },
      { "name": "Arms", "weight": 0.5, "states": [ { "name": "Wave", "clip": "animation/wave.json" } ] } ] })");
  Start(1.0 / 60);
  std::vector<Animator*> rigs;
  for (int i = 0; i < 5; ++i) {
    Animator& a = Rig("animation/g.json", "Rig" + std::to_string(i));
    a.gameObject().AddComponent<Counter>();
    rigs.push_back(&a);
  }
  AnimationSystem& anim = engine->animation();
  for (int i = 0; i < 120; ++i) anim.Update(1.0f / 60);  // graphs load, bones resolve, queues grow
  int fades = 0;
  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 600; ++i) {
    rigs[0]->SetFloat("Pace", static_cast<float>(i % 10) / 10);
    anim.Update(1.0f / 60);
    fades += rigs[0]->IsInTransition() ? 1 : 0;
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_GT(fades, 0);
  EXPECT_GT(rigs[0]->gameObject().GetComponent<Counter>()->events, 20);
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

}  // namespace
}  // namespace platform::animtest
