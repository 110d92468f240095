// Animation events: when they fire, who receives them, and handlers that change things.
#include "anim_fixture.h"

namespace platform::animtest {
namespace {

class Events : public AnimTest {
 protected:
  // One looping 1 s state with events at 0, 0.25 and 0.75.
  Animator& LoopRig() {
    // Start is listed last although its time is 0, so a test that expects time order also covers
    // events written out of order.
    Write("animation/step.json", RampClip("Hips", 0, 10, 1, true,
                                          R"([ { "time": 0.25, "name": "A" }, { "time": 0.75, "name": "B" },
                                               { "time": 0, "name": "Start" } ])"));
    Write("animation/loop.json", R"({ "layers": [ { "states": [ { "name": "Walk", "clip": "animation/step.json" } ] } ] })");
    return Rig("animation/loop.json");
  }
  // A one-shot 1 s state with events at 0.25 and 0.75.
  Animator& OneShotRig() {
    Write("animation/once.json", RampClip("Hips", 0, 10, 1, false,
                                          R"([ { "time": 0.25, "name": "E1" }, { "time": 0.75, "name": "E2" } ])"));
    Write("animation/oneshot.json", R"({ "layers": [ { "states": [
        { "name": "S", "clip": "animation/once.json" }, { "name": "Other", "clip": "animation/once.json" } ] } ] })");
    return Rig("animation/oneshot.json");
  }
};

// 32 frames of 1/16 s end exactly at 2 s. The seventh entry is the Start of the third pass, which
// fires in the frame that lands on the wrap. The Start at time 0 fires as playback begins.
TEST_F(Events, LoopFiresEachEventOncePerPassInTimeOrder) {
  Animator& a = LoopRig();
  auto& log = a.gameObject().AddComponent<EventLog>();
  engine->RunFrames(16 * 2);  // exactly two loops
  std::vector<std::string> expected = {"Start", "A", "B", "Start", "A", "B", "Start"};
  EXPECT_EQ(log.names, expected);
}

struct SpeedCase {
  float speed;
  int a, b, start;  // over 3 s of game time
};

// The counts follow from the passes made: 3 s at speed 2 is 6 passes, so A and B fire 6 times
// each. Start fires once more than that, because both the beginning and the final wrap count. At
// speed 20 one frame covers 20/16 = 1.25 s of clip, so whole passes lie inside a single step and
// their events must still be found.
TEST_F(Events, FastPlaybackStillFiresEveryCrossingExactlyOnce) {
  // At speed 20 a frame wraps the 1 s loop more than once.
  const SpeedCase cases[] = {{1, 3, 3, 4}, {2, 6, 6, 7}, {20, 60, 60, 61}};
  for (const auto& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    // Each speed gets a new engine, so no rig or clip time carries over from the case before.
    engine.reset();
    Start();
    Animator& a = LoopRig();
    auto& log = a.gameObject().AddComponent<EventLog>();
    a.SetSpeed(c.speed);
    engine->RunFrames(16 * 3);
    EXPECT_EQ(log.Count("A"), c.a);
    EXPECT_EQ(log.Count("B"), c.b);
    EXPECT_EQ(log.Count("Start"), c.start);
  }
}

// 48 frames are 3 s, three times the clip's length. The 2 s spent holding the end must not count
// as passing E1 or E2 again.
TEST_F(Events, OneShotFiresOnceAndNotAgainWhileItHoldsItsEnd) {
  Animator& a = OneShotRig();
  auto& log = a.gameObject().AddComponent<EventLog>();
  engine->RunFrames(16 * 3);
  EXPECT_EQ(log.names, (std::vector<std::string>{"E1", "E2"}));
}

TEST_F(Events, SpeedZeroFiresNothingAndSpeedOneFiresWhatComesNext) {
  Animator& a = OneShotRig();
  auto& log = a.gameObject().AddComponent<EventLog>();
  engine->RunFrames(3);  // 0.1875
  // Stopped one frame short of E1. The 32 frames at speed 0 must leave the clip time at 0.1875, so
  // that a single frame at speed 1 reaches exactly 0.25.
  a.SetSpeed(0);
  engine->RunFrames(32);
  EXPECT_TRUE(log.names.empty());
  a.SetSpeed(1);
  engine->RunFrame();  // 0.25
  EXPECT_EQ(log.names, (std::vector<std::string>{"E1"}));
}

TEST_F(Events, PlayToATimeSkipsTheEventsBeforeIt) {
  Animator& a = OneShotRig();
  auto& log = a.gameObject().AddComponent<EventLog>();
  a.Play("S", 0, 0.5f);
  engine->RunFrames(16);
  EXPECT_EQ(log.names, (std::vector<std::string>{"E2"}));
}

// In normal playback an event fires in the frame that arrives at its time. After a jump, the first
// step must therefore include its own starting point: here it runs from 0.75 to 0.8125 and has to
// fire E2, which would otherwise be lost.
TEST_F(Events, PlayExactlyOntoAnEventStillFiresItAsPlaybackLeaves) {
  Animator& a = OneShotRig();
  auto& log = a.gameObject().AddComponent<EventLog>();
  a.Play("S", 0, 0.75f);
  engine->RunFrame();
  EXPECT_TRUE(log.names.empty());  // the jump's own frame only poses
  engine->RunFrame();
  EXPECT_EQ(log.names, (std::vector<std::string>{"E2"}));
}

TEST_F(Events, StateFadingOutStillFiresItsEvents) {
  Write("animation/tick.json", RampClip("Hips", 0, 10, 1, true, R"([ { "time": 0.5, "name": "Tick" } ])"));
  Write("animation/quiet.json", HoldClip("Hips", 40, 1, true));
  Write("animation/fadeout.json", R"({ "parameters": [ { "name": "Go", "type": "trigger" } ],
    "layers": [ { "states": [ { "name": "A", "clip": "animation/tick.json" }, { "name": "B", "clip": "animation/quiet.json" } ],
      "transitions": [ { "from": "A", "to": "B", "duration": 1, "conditions": [ { "parameter": "Go" } ] } ] } ] })");
  Animator& a = Rig("animation/fadeout.json");
  auto& log = a.gameObject().AddComponent<EventLog>();
  a.SetTrigger("Go");
  engine->RunFrame();  // A at 0.0625 starts fading out
  ASSERT_EQ(a.currentState(), "B");
  engine->RunFrames(7);  // A reaches 0.5 while fading
  EXPECT_TRUE(a.IsInTransition());
  EXPECT_EQ(log.Count("Tick"), 1);
  // 40 frames have now run, or 2.5 s. Had A gone on playing after its 1 s fade, it would have
  // passed 0.5 again at 1.5 s and the count would be higher.
  engine->RunFrames(32);  // the fade is over: A no longer plays
  EXPECT_EQ(log.Count("Tick"), 1);
}

// Appends its label to a shared list for each event it gets.
class Labelled : public Component {
 public:
  // The list is borrowed, not owned, and must outlive every frame in which an event can arrive.
  // Sharing one list between components is what makes their relative order visible.
  Labelled(std::vector<std::string>* out, std::string label) : out_(out), label_(std::move(label)) {}
  void OnAnimationEvent(std::string_view name) override { out_->push_back(label_ + ":" + std::string(name)); }

 private:
  std::vector<std::string>* out_;
  std::string label_;
};

TEST_F(Events, DeliveredToEveryActiveEnabledComponentOfTheAnimatorsObjectInOrder) {
  Animator& a = OneShotRig();
  std::vector<std::string> got;
  GameObject& root = a.gameObject();
  root.AddComponent<Labelled>(&got, "first");
  root.AddComponent<Labelled>(&got, "off").SetEnabled(false);
  root.AddComponent<Labelled>(&got, "second");
  // Hips is moved by the animator but is not its object, so its component must get nothing.
  Bone(a, "Hips").gameObject().AddComponent<Labelled>(&got, "child");
  engine->RunFrames(4);  // 0.25
  EXPECT_EQ(got, (std::vector<std::string>{"first:E1", "second:E1"}));
}

// Both rigs play the same clip in step, so at 0.25 s each Hips stands at 0.25 * 10 = 2.5 degrees.
// If E1 were delivered before Other was posed, the handler would read 1.875, the angle of the
// frame before.
TEST_F(Events, AreNotDeliveredDuringTheAnimationUpdateOfOtherAnimators) {
  // A handler that reads another animator's bones sees this frame's pose already written.
  Animator& a = OneShotRig();
  Animator& other = Rig("animation/oneshot.json", "Other");
  struct Peek : Component {
    Animator* watched = nullptr;
    // An angle that the clip never produces, so a handler that was not called also fails the
    // check.
    float seen = -1;
    void OnAnimationEvent(std::string_view) override { seen = watched->transform().FindDeep("Hips")->localEulerAngles().x; }
  };
  auto& peek = a.gameObject().AddComponent<Peek>();
  peek.watched = &other;
  engine->RunFrames(4);
  EXPECT_NEAR(peek.seen, 2.5f, 1e-3);
}

// Reacts to an event by changing the animator it came from.
class Meddler : public Component {
 public:
  enum class Act { Stop, Disable, DestroyLater, DestroyNow, JumpAway };
  explicit Meddler(Act act) : act_(act) {}
  void OnAnimationEvent(std::string_view name) override {
    ++calls;
    // Acts on E1 alone, so a later E2 cannot repeat the action and hide what the first one did.
    if (name != "E1") return;
    Animator* a = gameObject().GetComponent<Animator>();
    switch (act_) {
      case Act::Stop: a->SetSpeed(0); break;
      case Act::Disable: a->SetEnabled(false); break;
      case Act::DestroyLater: Destroy(gameObject()); break;
      // Destroys the object that owns this component while its handler is still running. Nothing
      // after the switch may touch a member, and the caller must cope with a receiver that has
      // gone.
      case Act::DestroyNow: gameObject().world().DestroyImmediate(gameObject()); break;
      case Act::JumpAway: a->Play("Other"); break;
    }
  }
  int calls = 0;

 private:
  Act act_;
};

// The log is added after the Meddler and still gets E1: stopping playback does not cut short the
// delivery under way. The next 20 frames cover 1.25 s, enough to pass E2 if the clip were still
// moving, and the rotation is compared exactly.
TEST_F(Events, HandlerStoppingPlaybackHoldsThePoseFromThen) {
  Animator& a = OneShotRig();
  a.gameObject().AddComponent<Meddler>(Meddler::Act::Stop);
  auto& log = a.gameObject().AddComponent<EventLog>();
  engine->RunFrames(4);  // E1 at 0.25
  Quat held = Bone(a, "Hips").localRotation();
  engine->RunFrames(20);
  EXPECT_EQ(Bone(a, "Hips").localRotation(), held);
  EXPECT_EQ(log.names, (std::vector<std::string>{"E1"}));
}

TEST_F(Events, HandlerDisablingTheAnimatorStopsItsPoseAndLaterEvents) {
  Animator& a = OneShotRig();
  a.gameObject().AddComponent<Meddler>(Meddler::Act::Disable);
  auto& log = a.gameObject().AddComponent<EventLog>();
  engine->RunFrames(4);
  Quat held = Bone(a, "Hips").localRotation();
  engine->RunFrames(20);
  EXPECT_FALSE(a.enabled());
  EXPECT_EQ(Bone(a, "Hips").localRotation(), held);
  EXPECT_EQ(log.Count("E2"), 0);
}

TEST_F(Events, HandlerDestroyingTheObjectEndsDeliverySafely) {
  for (auto act : {Meddler::Act::DestroyLater, Meddler::Act::DestroyNow}) {
    engine.reset();
    Start();
    Animator& a = OneShotRig();
    // A Ref reads as empty once its object is destroyed, which a plain reference cannot show.
    // Neither a nor its object may be used after the frames have run.
    Ref<GameObject> root = &a.gameObject();
    a.gameObject().AddComponent<Meddler>(act);
    Rig("animation/oneshot.json", "Bystander").gameObject().AddComponent<EventLog>();
    EventLog* bystander = engine->world().FindByPath("Bystander")->GetComponent<EventLog>();
    // One second takes the second rig past both 0.25 and 0.75, so its full list shows that the
    // destruction in the middle did not disturb delivery to others.
    engine->RunFrames(16);
    EXPECT_FALSE(root);
    EXPECT_EQ(bystander->names, (std::vector<std::string>{"E1", "E2"}));
  }
}

// Both states use the same clip, so only the angle tells a restart from playing on: the fifth
// frame would show 0.3125 * 10 = 3.125 degrees without the jump and shows 0 with it.
TEST_F(Events, HandlerJumpingToAnotherStateTakesEffectNextFrame) {
  Animator& a = OneShotRig();
  a.gameObject().AddComponent<Meddler>(Meddler::Act::JumpAway);
  engine->RunFrames(4);
  EXPECT_EQ(a.currentState(), "Other");
  engine->RunFrame();  // Other posed at its start
  EXPECT_NEAR(BoneX(a, "Hips"), 0, 1e-3);
}

}  // namespace
}  // namespace platform::animtest
