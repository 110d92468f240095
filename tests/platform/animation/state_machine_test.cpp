// Parameters, transitions, Play and playback speed.
#include <functional>

#include "anim_fixture.h"

namespace platform::animtest {
namespace {

// Shares the two-state rig that many of these tests drive. Tests that need other transitions write
// a graph of their own.
class StateMachine : public AnimTest {
 protected:
  // Idle (loops) -> Jump on the trigger; Jump (0.5 s) -> Idle at its end.
  Animator& JumpRig() {
    // Idle is a loop of one second and Jump a ramp of half a second, so a frame of 0.0625 s
    // advances Idle by 0.0625 and Jump by 0.125 in normalized time. Eight frames play a whole
    // jump.
    Write("animation/idle.json", HoldClip("Hips", 0, 1, true));
    Write("animation/jump.json", RampClip("Hips", 0, 40, 0.5f));
    // No transition reads "Later", "TrickNumber" or "TrickMetr"; changing them cannot move the
    // machine. Only the return from Jump has an exit time, and neither transition has a duration,
    // so both are cuts.
    Write("animation/jumper.json", R"({
      "parameters": [ { "name": "Jump", "type": "trigger" }, { "name": "Later", "type": "bool" },
                      { "name": "TrickNumber", "type": "int", "default": 2 },
                      { "name": "TrickMetr", "type": "float", "default": 0.5 } ],
      "layers": [ { "name": "Base", "states": [
          { "name": "Idle", "clip": "animation/idle.json" },
          { "name": "Jump", "clip": "animation/jump.json" } ],
        "transitions": [
          { "from": "Idle", "to": "Jump", "conditions": [ { "parameter": "Jump" } ] },
          { "from": "Jump", "to": "Idle", "exitTime": 1 } ] } ] })");
    return Rig("animation/jumper.json");
  }
};

TEST_F(StateMachine, StartsInTheDefaultStateWithAuthoredParameterDefaults) {
  Animator& a = JumpRig();
  engine->RunFrame();
  EXPECT_TRUE(a.hasGraph());
  // The graph names no starting state; Idle is the one listed first.
  EXPECT_EQ(a.currentState(), "Idle");
  EXPECT_EQ(a.GetInteger("TrickNumber"), 2);
  EXPECT_FLOAT_EQ(a.GetFloat("TrickMetr"), 0.5f);
  // A bool with no default in the graph starts as false.
  EXPECT_FALSE(a.GetBool("Later"));
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

TEST_F(StateMachine, TriggerMovesToItsStateAndIsConsumedOnce) {
  Animator& a = JumpRig();
  engine->RunFrame();
  a.SetTrigger("Jump");
  a.SetTrigger("Jump");  // set twice, still one jump
  // This frame uses up the trigger and enters Jump at time 0; the jump's own time starts to run
  // with the next frame.
  engine->RunFrame();
  EXPECT_EQ(a.currentState(), "Jump");
  // 8 * 0.125 = 1, exactly the exit time. As the way back is a cut, currentState() is Idle on that
  // same frame.
  engine->RunFrames(8);  // 0.5 s: the jump ends and leaves at exit time 1
  EXPECT_EQ(a.currentState(), "Idle");
  // A second press left pending would fire on the first of these frames. Twenty of them also take
  // Idle past the end of its loop.
  for (int i = 0; i < 20; ++i) {
    engine->RunFrame();
    ASSERT_EQ(a.currentState(), "Idle") << "frame " << i;
  }
}

TEST_F(StateMachine, TriggerSetWhereNoTransitionUsesItWaitsUntilOneDoes) {
  Animator& a = JumpRig();
  a.SetTrigger("Jump");
  engine->RunFrame();
  ASSERT_EQ(a.currentState(), "Jump");
  // The only transition out of Jump does not read this trigger, so nothing consumes it there.
  a.SetTrigger("Jump");  // a second press during the jump
  engine->RunFrames(8);
  ASSERT_EQ(a.currentState(), "Idle");
  // Returning to Idle and leaving it again take separate frames, which is why Idle is seen once
  // before the waiting trigger fires.
  engine->RunFrame();
  EXPECT_EQ(a.currentState(), "Jump");
}

TEST_F(StateMachine, ResetTriggerWithdrawsAPendingTrigger) {
  Animator& a = JumpRig();
  a.SetTrigger("Jump");
  engine->RunFrame();
  a.SetTrigger("Jump");
  // The first trigger was consumed by the jump already, so this withdraws the second.
  a.ResetTrigger("Jump");
  // Eight frames end the jump. A trigger still pending would start another on the ninth, and the
  // twelfth would find the machine in Jump.
  engine->RunFrames(12);
  EXPECT_EQ(a.currentState(), "Idle");
}

// One row of the table: the condition goes into the graph as text, `set` gives the parameter its
// value, and `fires` tells whether the machine should then move from A to B.
struct ConditionCase {
  const char* name;
  const char* condition;  // JSON of one condition
  std::function<void(Animator&)> set;
  bool fires;
};

TEST_F(StateMachine, EachConditionFiresOnlyOnItsSideOfTheThreshold) {
  // Rows come in pairs or more around the threshold, since a wrong comparison often shows at the
  // threshold alone: greater and less are strict, so 2 is neither above nor below 2. A bool
  // condition without "op" means "if". 0.5 is exact in binary, so the float "equals" rows need no
  // tolerance.
  const ConditionCase cases[] = {
      {"bool if, true", R"({ "parameter": "b" })", [](Animator& a) { a.SetBool("b", true); }, true},
      {"bool if, false", R"({ "parameter": "b", "op": "if" })", [](Animator& a) { a.SetBool("b", false); }, false},
      {"bool ifNot, false", R"({ "parameter": "b", "op": "ifNot" })", [](Animator& a) { a.SetBool("b", false); }, true},
      {"bool ifNot, true", R"({ "parameter": "b", "op": "ifNot" })", [](Animator& a) { a.SetBool("b", true); }, false},
      {"int greater, above", R"({ "parameter": "i", "op": "greater", "value": 2 })", [](Animator& a) { a.SetInteger("i", 3); }, true},
      {"int greater, at", R"({ "parameter": "i", "op": "greater", "value": 2 })", [](Animator& a) { a.SetInteger("i", 2); }, false},
      {"int less, below", R"({ "parameter": "i", "op": "less", "value": 2 })", [](Animator& a) { a.SetInteger("i", 1); }, true},
      {"int less, at", R"({ "parameter": "i", "op": "less", "value": 2 })", [](Animator& a) { a.SetInteger("i", 2); }, false},
      {"int equals, at", R"({ "parameter": "i", "op": "equals", "value": 2 })", [](Animator& a) { a.SetInteger("i", 2); }, true},
      {"int equals, below", R"({ "parameter": "i", "op": "equals", "value": 2 })", [](Animator& a) { a.SetInteger("i", 1); }, false},
      {"int equals, above", R"({ "parameter": "i", "op": "equals", "value": 2 })", [](Animator& a) { a.SetInteger("i", 3); }, false},
      {"int notEquals, above", R"({ "parameter": "i", "op": "notEquals", "value": 2 })", [](Animator& a) { a.SetInteger("i", 3); }, true},
      {"int notEquals, at", R"({ "parameter": "i", "op": "notEquals", "value": 2 })", [](Animator& a) { a.SetInteger("i", 2); }, false},
      {"float greater, just above", R"({ "parameter": "f", "op": "greater", "value": 0.5 })", [](Animator& a) { a.SetFloat("f", 0.51f); }, true},
      {"float greater, at", R"({ "parameter": "f", "op": "greater", "value": 0.5 })", [](Animator& a) { a.SetFloat("f", 0.5f); }, false},
      {"float less, just below", R"({ "parameter": "f", "op": "less", "value": 0.5 })", [](Animator& a) { a.SetFloat("f", 0.49f); }, true},
      {"float less, at", R"({ "parameter": "f", "op": "less", "value": 0.5 })", [](Animator& a) { a.SetFloat("f", 0.5f); }, false},
      {"float equals, at", R"({ "parameter": "f", "op": "equals", "value": 0.5 })", [](Animator& a) { a.SetFloat("f", 0.5f); }, true},
      {"float equals, off", R"({ "parameter": "f", "op": "equals", "value": 0.5 })", [](Animator& a) { a.SetFloat("f", 0.51f); }, false},
      {"float notEquals, off", R"({ "parameter": "f", "op": "notEquals", "value": 0.5 })", [](Animator& a) { a.SetFloat("f", 0.51f); }, true},
      {"float notEquals, at", R"({ "parameter": "f", "op": "notEquals", "value": 0.5 })", [](Animator& a) { a.SetFloat("f", 0.5f); }, false},
  };
  // The clips are the same for all rows and are written once; the loop rewrites just the graph.
  Write("animation/a.json", HoldClip("Hips", 0));
  Write("animation/b.json", HoldClip("Hips", 30));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row's condition is spliced between the two halves of the graph, so it must be a complete
    // JSON object by itself.
    Write("animation/cond.json", std::string(R"({
      "parameters": [ { "name": "b", "type": "bool" }, { "name": "i", "type": "int" }, { "name": "f", "type": "float" } ],
      "layers": [ { "states": [ { "name": "A", "clip": "animation/a.json" }, { "name": "B", "clip": "animation/b.json" } ],
        "transitions": [ { "from": "A", "to": "B", "conditions": [ )") + c.condition + " ] } ] } ] }");
    // A new engine per row keeps the previous row's animator and parameter values out of this one.
    // The graph is rewritten under the same path, so one loaded earlier must not be reused either.
    engine.reset();
    Start();
    Animator& a = Rig("animation/cond.json");
    // Set before the first frame, so that one frame is enough to decide: the machine starts in A
    // and either leaves at once or not.
    c.set(a);
    engine->RunFrame();
    EXPECT_EQ(a.currentState(), c.fires ? "B" : "A");
    EXPECT_EQ(Errors(), 0) << ErrorText();
  }
}

TEST_F(StateMachine, EveryConditionOfATransitionMustHold) {
  Write("animation/a.json", HoldClip("Hips", 0));
  // The trigger is listed before the bool. A check that consumed triggers while walking the list
  // would lose "Go" before finding that "Ready" fails.
  Write("animation/both.json", R"({
    "parameters": [ { "name": "Go", "type": "trigger" }, { "name": "Ready", "type": "bool" } ],
    "layers": [ { "states": [ { "name": "A", "clip": "animation/a.json" }, { "name": "B", "clip": "animation/a.json" } ],
      "transitions": [ { "from": "A", "to": "B",
                         "conditions": [ { "parameter": "Go" }, { "parameter": "Ready" } ] } ] } ] })");
  Animator& a = Rig("animation/both.json");
  a.SetTrigger("Go");
  // Three frames, so the pending trigger has to survive several failed attempts, not just one.
  engine->RunFrames(3);
  EXPECT_EQ(a.currentState(), "A");
  a.SetBool("Ready", true);
  engine->RunFrame();  // the trigger was not used up while the bool failed
  EXPECT_EQ(a.currentState(), "B");
}

TEST_F(StateMachine, AnyStateTransitionLeavesEveryOtherStateButNotItsTarget) {
  // All three states share one clip; these checks look at state names and time, not at the pose.
  Write("animation/a.json", HoldClip("Hips", 0, 1, true));
  Write("animation/any.json", R"({
    "parameters": [ { "name": "Next", "type": "trigger" }, { "name": "Home", "type": "bool" } ],
    "layers": [ { "states": [ { "name": "A", "clip": "animation/a.json" }, { "name": "B", "clip": "animation/a.json" },
                              { "name": "C", "clip": "animation/a.json" } ],
      "transitions": [
        { "from": "any", "to": "A", "conditions": [ { "parameter": "Home" } ] },
        { "from": "A", "to": "B", "conditions": [ { "parameter": "Next" } ] },
        { "from": "B", "to": "C", "conditions": [ { "parameter": "Next" } ] } ] } ] })");
  Animator& a = Rig("animation/any.json");
  a.SetTrigger("Next");
  engine->RunFrame();
  // Has to follow the frame that consumed the first one: setting a trigger twice before a frame
  // counts as one press, and the machine would stop at B.
  a.SetTrigger("Next");
  engine->RunFrame();
  ASSERT_EQ(a.currentState(), "C");
  // A bool, unlike a trigger, is not used up by the transition it fires. The condition therefore
  // keeps holding after the move to A.
  a.SetBool("Home", true);
  engine->RunFrame();
  EXPECT_EQ(a.currentState(), "A");
  // Home still holds: A keeps playing rather than restarting itself every frame.
  float before = a.normalizedTime();
  engine->RunFrames(4);
  EXPECT_EQ(a.currentState(), "A");
  // Four frames on a clip of one second add 0.25. Even one restart in between would break this
  // sum.
  EXPECT_FLOAT_EQ(a.normalizedTime(), before + 4 * 0.0625f);
}

TEST_F(StateMachine, ExitTimeOfAOneShotStateFiresOnTheFrameThatReachesIt) {
  Write("animation/a.json", RampClip("Hips", 0, 10, 1));
  Write("animation/exit.json", R"({ "layers": [ { "states": [
      { "name": "A", "clip": "animation/a.json" }, { "name": "B", "clip": "animation/a.json" } ],
    "transitions": [ { "from": "A", "to": "B", "exitTime": 0.75 } ] } ] })");
  Animator& a = Rig("animation/exit.json");
  // The transition has no conditions, so time alone decides: 11/16 = 0.6875 is still short of the
  // exit time, and the twelfth frame lands exactly on 0.75. Reaching the value is enough; it need
  // not be passed.
  engine->RunFrames(11);  // normalized 0.6875
  EXPECT_EQ(a.currentState(), "A");
  engine->RunFrame();  // 0.75
  EXPECT_EQ(a.currentState(), "B");
}

TEST_F(StateMachine, ExitTimeOfALoopWaitsForTheNextPassWhenItsConditionComesLate) {
  Write("animation/a.json", HoldClip("Hips", 0, 1, true));
  Write("animation/loopexit.json", R"({ "parameters": [ { "name": "Go", "type": "bool" } ],
    "layers": [ { "states": [ { "name": "A", "clip": "animation/a.json" }, { "name": "B", "clip": "animation/a.json" } ],
      "transitions": [ { "from": "A", "to": "B", "exitTime": 0.5, "conditions": [ { "parameter": "Go" } ] } ] } ] })");
  Animator& a = Rig("animation/loopexit.json");
  // 10/16 = 0.625. The exit point at 0.5 went by while "Go" was still false.
  engine->RunFrames(10);  // 0.625: past this loop's exit point
  a.SetBool("Go", true);
  // Treating the exit time as "at or after 0.5" would leave on the first of these frames. Instead
  // the loop has to come round: frame 23 is at 1.4375, and frame 24 reaches 0.5 of the second
  // pass.
  engine->RunFrames(13);  // 1.4375
  EXPECT_EQ(a.currentState(), "A");
  engine->RunFrame();  // 1.5
  EXPECT_EQ(a.currentState(), "B");
}

TEST_F(StateMachine, PlayJumpsToTheStateAndTimeAtOnce) {
  Animator& a = JumpRig();
  engine->RunFrames(3);
  // The arguments are the state, the layer and the normalized time to start from.
  a.Play("Jump", 0, 0.5f);
  // The first frame after Play shows the requested time without advancing it: half of the ramp
  // from 0 to 40 is 20 degrees.
  engine->RunFrame();
  EXPECT_EQ(a.currentState(), "Jump");
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0.5f);
  EXPECT_NEAR(BoneX(a, "Hips"), 20, 1e-3);
  // Time runs again from here, by 0.0625 s / 0.5 s = 0.125.
  engine->RunFrame();
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0.625f);
}

TEST_F(StateMachine, PlayCutsACrossFadeShort) {
  Write("animation/a.json", HoldClip("Hips", 0, 1, true));
  Write("animation/fade.json", R"({ "parameters": [ { "name": "Go", "type": "trigger" } ],
    "layers": [ { "states": [ { "name": "A", "clip": "animation/a.json" }, { "name": "B", "clip": "animation/a.json" } ],
      "transitions": [ { "from": "A", "to": "B", "duration": 1, "conditions": [ { "parameter": "Go" } ] } ] } ] })");
  Animator& a = Rig("animation/fade.json");
  a.SetTrigger("Go");
  // One frame to start the fade and one more into it, far short of its full second.
  engine->RunFrames(2);
  ASSERT_TRUE(a.IsInTransition());
  // A is the state being faded from, and currentState() is B by now. Play has to end the fade and
  // make A current, not merely let it continue.
  a.Play("A");
  engine->RunFrame();
  EXPECT_FALSE(a.IsInTransition());
  EXPECT_EQ(a.currentState(), "A");
}

TEST_F(StateMachine, SpeedZeroFreezesTimeAndTransitionsAndSpeedOneResumes) {
  Animator& a = JumpRig();
  a.SetTrigger("Jump");
  // The first frame enters Jump at 0, the next two add 0.125 each.
  engine->RunFrames(3);  // Jump at 0.25
  a.SetSpeed(0);
  // The values to hold are taken after a frame at speed zero, so they already come from the frozen
  // state.
  engine->RunFrame();
  Quat held = Bone(a, "Hips").localRotation();
  float t = a.normalizedTime();
  // Thirty frames are 1.875 s, more than enough to finish the jump and return to Idle if time
  // leaked through. The comparisons below are exact, so the pose may not drift either.
  for (int i = 0; i < 30; ++i) engine->RunFrame();
  EXPECT_EQ(Bone(a, "Hips").localRotation(), held);
  EXPECT_EQ(a.normalizedTime(), t);
  EXPECT_EQ(a.currentState(), "Jump");
  a.SetSpeed(1);
  engine->RunFrame();
  // One ordinary frame's advance: the frozen time is not caught up.
  EXPECT_FLOAT_EQ(a.normalizedTime(), t + 0.125f);
}

TEST_F(StateMachine, AnimatorSpeedAndStateSpeedMultiply) {
  Write("animation/a.json", HoldClip("Hips", 0, 1, true));
  Write("animation/speeds.json", R"({ "layers": [ { "states": [
      { "name": "Slow", "clip": "animation/a.json", "speed": 0.5 } ] } ] })");
  Animator& a = Rig("animation/speeds.json");
  a.SetSpeed(2);
  // 2 * 0.5 = 1, so these four frames pass at normal speed and reach 0.25.
  engine->RunFrames(4);
  EXPECT_FLOAT_EQ(a.normalizedTime(), 4 * 0.0625f);
  a.SetSpeed(4);
  // 4 * 0.5 = 2, so four frames add 0.5 to the 0.25 already played: 0.75, or three times the first
  // stretch. A new speed applies from then on and does not rescale time already played.
  engine->RunFrames(4);
  EXPECT_FLOAT_EQ(a.normalizedTime(), 4 * 0.0625f * 3);
}

TEST_F(StateMachine, UnknownOrMistypedParametersAreIgnoredWithOneErrorEach) {
  Animator& a = JumpRig();
  // Each round repeats the same five mistakes: the names "Jmp", "Nope" and "Missing", a bool set
  // on the trigger "Jump", and an unknown state. Reading and writing "Nope" count as one mistake,
  // so three rounds give 5 errors, not 15 or more.
  for (int i = 0; i < 3; ++i) {
    a.SetTrigger("Jmp");
    a.SetBool("Nope", true);
    EXPECT_FALSE(a.GetBool("Nope"));
    EXPECT_EQ(a.GetInteger("Missing"), 0);
    a.SetBool("Jump", true);  // a trigger, not a bool
    a.Play("NoSuchState");
    engine->RunFrame();
  }
  // Shows too that the mistyped SetBool did not set the trigger, which would have started a jump.
  EXPECT_EQ(a.currentState(), "Idle");
  EXPECT_EQ(Errors(), 5) << ErrorText();
  EXPECT_EQ(LinesWith("'Jmp'"), 1);
  EXPECT_EQ(LinesWith("'Jump' is a trigger, not a bool"), 1);
  EXPECT_EQ(LinesWith("animation/jumper.json"), 5);  // each names the graph
  EXPECT_EQ(LinesWith("NoSuchState"), 1);
}

TEST_F(StateMachine, AnimatorWithoutAGraphIsInertAndSaysSoOnce) {
  Animator& a = Rig("");
  a.SetTrigger("Jump");
  // The repeated trigger, the Play call and both frames must share a single error, so the log does
  // not fill up when game code keeps calling an animator that has no graph.
  a.SetTrigger("Jump");
  a.Play("Idle");
  engine->RunFrames(2);
  EXPECT_FALSE(a.hasGraph());
  EXPECT_EQ(a.currentState(), "");
  EXPECT_EQ(a.layerCount(), 0);
  EXPECT_EQ(Errors(), 1) << ErrorText();
}

}  // namespace
}  // namespace platform::animtest
