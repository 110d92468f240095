// Lifecycle callbacks and the frame order, read back from a probe's log lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "probe.h"

namespace object_test {
namespace {

using platform::GameObject;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsSupersetOf;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

// The text is taken by value because the coroutine outlives the call and keeps its own copy. The
// probe is held by reference, so it has to be alive when the wait ends.
platform::Sequence SayAfter(Probe& probe, double seconds, std::string what) {
  co_await platform::WaitSeconds(seconds);
  probe.Say(what);
}

// The path must lead to an object that carries a Probe, since both are dereferenced to form the
// result.
Probe& ProbeAt(platform::Engine& engine, std::string_view path) {
  GameObject* object = engine.world().FindByPath(path);
  EXPECT_NE(object, nullptr) << path;
  return *object->GetComponent<Probe>();
}

// Index of the first line equal to `line`, or -1.
long IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() ? -1 : it - lines.begin();
}

// The lines after the mark "frame N" and before the next frame mark.
std::vector<std::string> FrameLines(const std::vector<std::string>& lines, int frame) {
  // An absent mark gives an empty list. Lines logged between two frames, marks from Mark included,
  // count towards the earlier frame, because only a line starting with "frame " ends the range.
  long start = IndexOf(lines, "frame " + std::to_string(frame));
  std::vector<std::string> out;
  if (start < 0) return out;
  for (size_t i = static_cast<size_t>(start) + 1; i < lines.size() && lines[i].rfind("frame ", 0) != 0; ++i)
    out.push_back(lines[i]);
  return out;
}

TEST(Lifecycle, OneProbeSeesTheWholeOrderedSequenceOverSevenFrames) {
  auto engine = MakeProbeEngine();
  testing_support::LoadOrFail(*engine, "found_lifecycle");
  Probe& p = ProbeAt(*engine, "Root/P");
  GameObject& root = *engine->world().FindByPath("Root");
  // Kept as a Ref because p and its object are gone after frame 7; from then on p must not be
  // used.
  platform::Ref<GameObject> probeObject = &p.gameObject();
  // Started in frame 1 (t = 1/60 s), due at 1/60 + 0.05 s: frame 4, after its Update.
  p.onStart = [](Probe& self) { self.StartSequence(SayAfter(self, 0.05, "Resume")); };

  // The load has already logged Awake and OnEnable, but Start waits for the first frame, so the
  // onStart set above is still in time.
  for (int i = 0; i < 4; ++i) MarkedFrame(*engine);
  Mark(*engine, "deactivate Root");
  root.SetActive(false);
  MarkedFrame(*engine);
  Mark(*engine, "activate Root");
  root.SetActive(true);
  MarkedFrame(*engine);
  // Set between frames 6 and 7, so it first runs in frame 7. The object finishes that Update and
  // gets OnDisable before OnDestroy at the frame end.
  p.onUpdate = [](Probe& self) { self.Destroy(self.gameObject()); };
  MarkedFrame(*engine);
  EXPECT_FALSE(probeObject);
  MarkedFrame(*engine);

  // Frame 7 has no FixedUpdate: the fifth step fell due at 0.10 s, the end of frame 6, and the
  // sixth is due at 0.12 s, after frame 7 ends at about 0.117 s. The step that passed in frame 5
  // while Root was inactive is not made up later.
  EXPECT_THAT(Events(*engine), ElementsAreArray<std::string>({
                                   "p Awake", "p OnEnable",                                //
                                   "frame 1", "p Start", "p Update",                       // no fixed step yet
                                   "frame 2", "p FixedUpdate", "p Update",                 //
                                   "frame 3", "p FixedUpdate", "p Update",                 //
                                   "frame 4", "p FixedUpdate", "p Update", "p Resume",     // sequences after Update
                                   "deactivate Root", "p OnDisable",                       //
                                   "frame 5",                                              // inactive: nothing
                                   "activate Root", "p OnEnable",                          //
                                   "frame 6", "p FixedUpdate", "p Update",                 // no second Start
                                   "frame 7", "p Update", "p OnDisable", "p OnDestroy",    // destroyed at frame end
                                   "frame 8",                                              //
                               }));
}

TEST(Lifecycle, FixedStepsOfTwentyMillisecondsFallIntoSixtyHertzFramesAsTheClockDictates) {
  auto engine = MakeProbeEngine();
  GameObject& object = engine->world().CreateObject("Stepper");
  Probe& p = AddProbe(object, "s");
  std::vector<int> stepsPerFrame;
  std::vector<float> fixedDeltas, updateDeltas;
  int steps = 0;
  // Counts steps since the last Update, which resets the counter. This works because a frame runs
  // its fixed steps before Update. The same deltaTime() must read the step length here and the
  // frame length in Update.
  p.onFixedUpdate = [&](Probe& self) {
    ++steps;
    fixedDeltas.push_back(self.engine().time().deltaTime());
  };
  p.onUpdate = [&](Probe& self) {
    stepsPerFrame.push_back(steps);
    steps = 0;
    updateDeltas.push_back(self.engine().time().deltaTime());
  };
  // Twelve frames make 0.2 s, so ten steps in all: by frame k, floor(5k / 6) steps have run.
  // Frames 6 and 7 both give five, which is why the seventh entry is 0.
  engine->RunFrames(12);

  // Frame k ends at k/60 s; steps are due at every 0.02 s reached by then.
  EXPECT_THAT(stepsPerFrame, ElementsAre(0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1));
  for (float d : fixedDeltas) EXPECT_EQ(d, 0.02f);
  for (float d : updateDeltas) EXPECT_FLOAT_EQ(d, 1.0f / 60);
}

// The expected count is the scale times one second divided by 0.02 s: 0.5 gives 25 steps, and 0
// stops them altogether.
struct ScaleCase {
  float timeScale;
  int expectedSteps;  // over one second of real time
};

class FixedStepsUnderTimeScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(FixedStepsUnderTimeScale, FollowGameTimeNotRealTime) {
  auto engine = MakeProbeEngine();
  Probe& p = AddProbe(engine->world().CreateObject("Stepper"), "s");
  int steps = 0;
  p.onFixedUpdate = [&](Probe&) { ++steps; };
  engine->time().SetTimeScale(GetParam().timeScale);
  // Sixty frames of 1/60 s. Even at scale 2 a frame holds under two steps, far below the limit per
  // frame, so no step is dropped and the counts come out whole.
  engine->RunFrames(60);
  EXPECT_EQ(steps, GetParam().expectedSteps);
}

INSTANTIATE_TEST_SUITE_P(Scales, FixedStepsUnderTimeScale,
                         testing::Values(ScaleCase{1.0f, 50}, ScaleCase{0.5f, 25}, ScaleCase{0.0f, 0},
                                         ScaleCase{2.0f, 100}));

TEST(Lifecycle, ASlowFrameRunsAtMostEightFixedStepsAndDropsTheBacklog) {
  auto engine = MakeProbeEngine();
  Probe& p = AddProbe(engine->world().CreateObject("Stepper"), "s");
  int steps = 0;
  p.onFixedUpdate = [&](Probe&) { ++steps; };
  // Eight of the fifty due steps run and the other 42 are dropped. The next is then due at 1.02 s,
  // so the frame ending near 1.017 s has none and the one ending near 1.033 s has one.
  engine->RunFrame(1.0);  // fifty steps' worth
  EXPECT_EQ(steps, platform::Time::kMaxFixedStepsPerFrame);
  steps = 0;
  engine->RunFrame(1.0 / 60);
  EXPECT_EQ(steps, 0) << "the dropped backlog must not come back";
  engine->RunFrame(1.0 / 60);
  EXPECT_EQ(steps, 1);
}

TEST(Lifecycle, AComponentAddedDuringStartGetsItsOwnStartBeforeAnyUpdate) {
  auto engine = MakeProbeEngine();
  GameObject& object = engine->world().CreateObject("Host");
  Probe& p = AddProbe(object, "p");
  // q wakes and is enabled inside this call, in the middle of the frame's Start stage, and that
  // stage must still pick it up before Update begins.
  p.onStart = [](Probe& self) { AddProbe(self.gameObject(), "q"); };
  MarkedFrame(*engine);
  MarkedFrame(*engine);

  auto lines = Events(*engine);
  auto frame1 = FrameLines(lines, 1);
  // An assertion and not an expectation, because the slices below step four lines into the list.
  // Six lines are four from starting and two updates; the first frame has no fixed step.
  ASSERT_EQ(frame1.size(), 6u) << testing::PrintToString(frame1);
  EXPECT_THAT(std::vector<std::string>(frame1.begin(), frame1.begin() + 4),
              ElementsAre("p Start", "q Awake", "q OnEnable", "q Start"));
  // Which of the two components updates first is left open, so only the set is checked.
  EXPECT_THAT(std::vector<std::string>(frame1.begin() + 4, frame1.end()), UnorderedElementsAre("p Update", "q Update"));
  EXPECT_THAT(FrameLines(lines, 2),
              UnorderedElementsAre("p FixedUpdate", "q FixedUpdate", "p Update", "q Update"));
}

TEST(Lifecycle, AComponentAddedDuringUpdateStartsInTheNextFrameBeforeItsFirstUpdate) {
  auto engine = MakeProbeEngine();
  GameObject& object = engine->world().CreateObject("Host");
  Probe& p = AddProbe(object, "p");
  p.onUpdate = [](Probe& self) {
    self.onUpdate = nullptr;
    AddProbe(self.gameObject(), "q");
  };
  MarkedFrame(*engine);
  MarkedFrame(*engine);

  auto lines = Events(*engine);
  // Awake and OnEnable happen at once inside Update, but the Start stage of frame 1 is already
  // over. So q gets neither Start nor Update until frame 2.
  EXPECT_THAT(FrameLines(lines, 1), ElementsAre("p Start", "p Update", "q Awake", "q OnEnable"));
  auto frame2 = FrameLines(lines, 2);
  ASSERT_FALSE(frame2.empty());
  EXPECT_EQ(frame2.front(), "q Start");
  EXPECT_THAT(frame2, UnorderedElementsAre("q Start", "p FixedUpdate", "q FixedUpdate", "p Update", "q Update"));
}

TEST(Lifecycle, EveryActiveComponentOfASceneFileAwakensBeforeAnyIsEnabled) {
  auto engine = MakeProbeEngine();
  testing_support::LoadOrFail(*engine, "found_lifecycle_many");
  auto lines = Events(*engine);

  EXPECT_THAT(lines, UnorderedElementsAreArray<std::string>({"a Awake", "a1 Awake", "a2 Awake", "b Awake",
                                                             "b-off Awake", "a OnEnable", "a1 OnEnable",
                                                             "a2 OnEnable", "b OnEnable"}))
      << "the inactive object and its child wait; the disabled component wakes but is not enabled";
  // Comparing the last Awake with the first OnEnable covers every pair at once. The starting
  // values are the ends of the range, so the first match of either kind replaces them.
  long lastAwake = -1, firstEnable = static_cast<long>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].ends_with(" Awake")) lastAwake = static_cast<long>(i);
    if (lines[i].ends_with(" OnEnable")) firstEnable = std::min(firstEnable, static_cast<long>(i));
  }
  EXPECT_LT(lastAwake, firstEnable);
}

TEST(Lifecycle, AnInactiveObjectWakesWhenFirstActivatedAndStartsInTheNextFrame) {
  auto engine = MakeProbeEngine();
  testing_support::LoadOrFail(*engine, "found_lifecycle_many");
  MarkedFrame(*engine);
  Mark(*engine, "activate Hidden");
  engine->world().FindByPath("Hidden")->SetActive(true);
  Mark(*engine, "enable b-off");
  // The cast relies on every component of B being a Probe. Both share the object, so the label is
  // what picks out the disabled one.
  for (auto& c : engine->world().FindByPath("B")->components())
    if (static_cast<Probe&>(*c).label == "b-off") c->SetEnabled(true);
  MarkedFrame(*engine);

  auto lines = Events(*engine);
  EXPECT_THAT(FrameLines(lines, 1), IsSupersetOf({"a Start", "a1 Start", "a2 Start", "b Start"}));
  EXPECT_EQ(IndexOf(FrameLines(lines, 1), "b-off Start"), -1);
  long activate = IndexOf(lines, "activate Hidden"), enable = IndexOf(lines, "enable b-off");
  // Protects the iterator arithmetic below, where a missing mark would give an index of -1.
  ASSERT_GE(activate, 0);
  // SetActive wakes and enables the object and its child before it returns: all four lines are
  // logged before the next mark, with no frame in between.
  EXPECT_THAT(std::vector<std::string>(lines.begin() + activate + 1, lines.begin() + enable),
              UnorderedElementsAre("h Awake", "h OnEnable", "h1 Awake", "h1 OnEnable"));
  // There is no Awake here, because the disabled component already woke when the scene was loaded.
  EXPECT_EQ(lines[static_cast<size_t>(enable) + 1], "b-off OnEnable");
  auto frame2 = FrameLines(lines, 2);
  for (const char* label : {"h", "h1", "b-off"}) {
    std::string who = label;
    long start = IndexOf(frame2, who + " Start"), update = IndexOf(frame2, who + " Update");
    // Needed beside the order check: a missing Start has index -1, which would pass as earlier
    // than the Update.
    EXPECT_GE(start, 0) << who;
    EXPECT_LT(start, update) << who;
  }
}

TEST(Lifecycle, SwitchingAParentOffAndOnTogglesItsDescendantsButNotAChildSwitchedOffItself) {
  auto engine = MakeProbeEngine();
  testing_support::LoadOrFail(*engine, "found_lifecycle_many");
  // Gets the Start calls out of the way. No frame runs after this, so the lines between the marks
  // come from SetActive alone.
  engine->RunFrame();
  GameObject& a = *engine->world().FindByPath("A");
  GameObject& a1 = *engine->world().FindByPath("A/A1");

  Mark(*engine, "A off");
  a.SetActive(false);
  Mark(*engine, "A1 off");
  a1.SetActive(false);
  Mark(*engine, "A on");
  a.SetActive(true);
  Mark(*engine, "A1 on");
  a1.SetActive(true);
  Mark(*engine, "end");

  auto lines = Events(*engine);
  // Gives the lines strictly between two marks. Both must be in the log, in this order. IndexOf
  // compares whole lines, so "A on" does not match "A1 on".
  auto between = [&](const std::string& from, const std::string& to) {
    return std::vector<std::string>(lines.begin() + IndexOf(lines, from) + 1, lines.begin() + IndexOf(lines, to));
  };
  EXPECT_THAT(between("A off", "A1 off"), UnorderedElementsAre("a OnDisable", "a1 OnDisable", "a2 OnDisable"));
  EXPECT_THAT(between("A1 off", "A on"), ElementsAre()) << "already inactive in the hierarchy";
  // A1's own switch is still off, so turning its parent on brings back a alone; a1 and a2 wait
  // until A1 itself is switched on.
  EXPECT_THAT(between("A on", "A1 on"), ElementsAre("a OnEnable"));
  EXPECT_THAT(between("A1 on", "end"), UnorderedElementsAre("a1 OnEnable", "a2 OnEnable"));
  EXPECT_TRUE(a1.activeInHierarchy());
}

TEST(Lifecycle, MovingAnObjectUnderAnInactiveParentDisablesItAndBackEnablesIt) {
  auto engine = MakeProbeEngine();
  auto& world = engine->world();
  GameObject& off = world.CreateObject("Off");
  off.SetActive(false);
  GameObject& mover = world.CreateObject("Mover");
  AddProbe(mover, "m");
  Mark(*engine, "under Off");
  // The callbacks come from the change of parent itself: no frame runs in this test, which is also
  // why the log has no Start.
  mover.transform().SetParent(&off.transform());
  Mark(*engine, "back to the root");
  mover.transform().SetParent(nullptr);
  Mark(*engine, "end");
  EXPECT_THAT(Events(*engine), ElementsAre("m Awake", "m OnEnable", "under Off", "m OnDisable", "back to the root",
                                           "m OnEnable", "end"));
}

TEST(Lifecycle, ADisabledComponentGetsNoUpdatesUntilEnabledAndNoSecondStart) {
  auto engine = MakeProbeEngine();
  Probe& p = AddProbe(engine->world().CreateObject("Host"), "p");
  MarkedFrame(*engine);
  // Called between frames, so its OnDisable is logged at once and lands after frame 1's Update, in
  // that frame's lines. In the same way OnEnable is the only line of frame 2.
  p.SetEnabled(false);
  MarkedFrame(*engine);
  p.SetEnabled(true);
  MarkedFrame(*engine);

  auto lines = Events(*engine);
  EXPECT_THAT(FrameLines(lines, 1), ElementsAre("p Start", "p Update", "p OnDisable"));
  EXPECT_THAT(FrameLines(lines, 2), ElementsAre("p OnEnable"));
  // One FixedUpdate, as for any third frame: the step missed while the component was disabled in
  // frame 2 is not repeated.
  EXPECT_THAT(FrameLines(lines, 3), ElementsAre("p FixedUpdate", "p Update"));
}

}  // namespace
}  // namespace object_test
