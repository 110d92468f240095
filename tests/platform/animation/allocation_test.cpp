// Steady-state animation updates allocate nothing: every buffer is sized when a graph binds.
//
// This program counts the global operator new (testing/allocation_counter.cpp).
#include "anim_fixture.h"
#include "testing/allocation_counter.h"

namespace platform::animtest {
namespace {

// Counts events without storing them.
class Counter : public Component {
 public:
  // A plain count, because storing names as EventLog does would allocate inside the measured loop.
  int events = 0;
  void OnAnimationEvent(std::string_view) override { ++events; }
};

using Allocation = AnimTest;

TEST_F(Allocation, UpdatesWithFadesBlendsLayersAndEventsAllocateNothing) {
  Write("animation/walk.json", RampClip("Hips", 0, 30, 0.5f, true, R"([ { "time": 0.1, "name": "Step" } ])"));
  Write("animation/run.json", RampClip("Spine", -10, 30, 0.75f, true, R"([ { "time": 0.2, "name": "Step" } ])"));
  Write("animation/wave.json", RampClip("Arm", 0, 60, 1, true));
  // Walk and Move lead back to each other on exit times alone, with no condition to set, so fades
  // keep coming during the measured updates.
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
  // 120 updates of 1/60 s give 2 s of warm-up. Whatever is sized on first use must be paid for
  // here, before the count is read.
  for (int i = 0; i < 120; ++i) anim.Update(1.0f / 60);  // graphs load, bones resolve, queues grow
  int fades = 0;
  const long long before = testing_support::AllocationCount();
  for (int i = 0; i < 600; ++i) {
    // Pace steps from 0 to 0.9 and starts again, so the first rig's blend keeps changing. The
    // other four stay at the default 0.4.
    rigs[0]->SetFloat("Pace", static_cast<float>(i % 10) / 10);
    anim.Update(1.0f / 60);
    fades += rigs[0]->IsInTransition() ? 1 : 0;
  }
  EXPECT_EQ(testing_support::AllocationCount() - before, 0);
  // An animator that did nothing would allocate nothing too. These two checks show that the work
  // took place: fades counts measured updates spent in a transition, while events also includes
  // the warm-up.
  EXPECT_GT(fades, 0);
  EXPECT_GT(rigs[0]->gameObject().GetComponent<Counter>()->events, 20);
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

}  // namespace
}  // namespace platform::animtest
