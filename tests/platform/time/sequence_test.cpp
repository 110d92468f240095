// Timed sequences: which clock each wait follows, the frame that resumes it, and when it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/time/sequence.h"
#include "testing/engine_fixture.h"

namespace {

using platform::Component;
using platform::Engine;
using platform::Sequence;
using testing::ElementsAre;

// Owns sequences and records the frames in which they move on.
class Waiter : public Component {
 public:
  std::vector<long long> resumedAtFrame;
  std::vector<double> resumedAtRealTime;
  int steps = 0;

  // Adds one entry to each list per step, so steps and both list sizes stay equal and index k
  // means the same resumption in each.
  void Note() {
    ++steps;
    resumedAtFrame.push_back(engine().time().frameCount());
    resumedAtRealTime.push_back(engine().time().realTime());
  }
};

// The coroutine keeps the reference, not a copy of the component, so the Waiter must be alive
// whenever this resumes. The seconds are copied into the coroutine's frame.
Sequence WaitGame(Waiter& w, double seconds) {
  co_await platform::WaitSeconds(seconds);
  w.Note();
}

Sequence WaitReal(Waiter& w, double seconds) {
  co_await platform::WaitRealSeconds(seconds);
  w.Note();
}

// Has no end of its own: it goes on until it is stopped from outside, by its owner's end, by
// deactivation or by StopAllSequences.
Sequence RealLoop(Waiter& w, double interval) {
  for (;;) {
    co_await platform::WaitRealSeconds(interval);
    w.Note();
  }
}

Sequence GameLoop(Waiter& w, double interval) {
  for (;;) {
    co_await platform::WaitSeconds(interval);
    w.Note();
  }
}

// Members are initialized in the order written, and each needs the one before it. The two
// references point into the engine's world, so they are of use only while the engine lives.
struct Rig {
  std::unique_ptr<Engine> engine = testing_support::MakePlatformEngine();
  platform::GameObject& object = engine->world().CreateObject("Waiter");
  Waiter& waiter = object.AddComponent<Waiter>();
};

TEST(Sequence, RunsAtOnceUpToItsFirstWait) {
  Rig s;
  bool ran = false;
  // The flag is a parameter and not a capture: a coroutine's frame holds its parameters, while
  // captures stay in the lambda object.
  auto body = [](bool& flag) -> Sequence {
    flag = true;
    co_await platform::WaitSeconds(1);
  };
  s.waiter.StartSequence(body(ran));
  EXPECT_TRUE(ran);
  // The body is still held at its wait, so the runner counts one sequence.
  EXPECT_EQ(s.engine->sequences().count(), 1u);
}

// At 60 frames a second the frame is seconds times 60, rounded up, and at least 1. So 0.5 s gives
// 30, 0.5001 s gives 30.006 and thus 31, and 0.4999 s gives 29.994 and thus 30.
struct BoundaryCase {
  const char* name;
  bool realClock;
  double seconds;
  long long frame;  // first 60 Hz frame whose clock reaches the deadline
};

class WaitBoundary : public testing::TestWithParam<BoundaryCase> {};

TEST_P(WaitBoundary, ResumesInTheFirstFrameAtOrAfterTheDeadlineAndNotBefore) {
  const BoundaryCase& c = GetParam();
  Rig s;
  s.waiter.StartSequence(c.realClock ? WaitReal(s.waiter, c.seconds) : WaitGame(s.waiter, c.seconds));
  // For a deadline in frame 1 this runs no frames at all, so the check below then shows that even
  // a wait of zero does not resume inside StartSequence.
  s.engine->RunFrames(static_cast<int>(c.frame) - 1);
  EXPECT_EQ(s.waiter.steps, 0) << "one frame early";
  s.engine->RunFrame();
  EXPECT_THAT(s.waiter.resumedAtFrame, ElementsAre(c.frame));
  EXPECT_EQ(s.engine->sequences().count(), 0u) << "a finished sequence is dropped";
}

INSTANTIATE_TEST_SUITE_P(Deadlines, WaitBoundary,
                         testing::Values(BoundaryCase{"game_half_second", false, 0.5, 30},
                                         BoundaryCase{"game_just_past_a_frame", false, 0.5001, 31},
                                         BoundaryCase{"game_one_frame", false, 1.0 / 60, 1},
                                         BoundaryCase{"game_zero", false, 0, 1},
                                         BoundaryCase{"real_half_second", true, 0.5, 30},
                                         BoundaryCase{"real_just_short_of_a_frame", true, 0.4999, 30},
                                         BoundaryCase{"real_two_seconds", true, 2.0, 120}),
                         [](const testing::TestParamInfo<BoundaryCase>& p) { return p.param.name; });

TEST(Sequence, AGameTimeWaitNeverResumesWhileTimeIsStopped) {
  Rig s;
  s.engine->time().SetTimeScale(0);
  s.waiter.StartSequence(WaitGame(s.waiter, 0.1));
  // Ten seconds of real time pass, far beyond the 0.1 s wait, but game time stands still.
  s.engine->RunFrames(600);
  EXPECT_EQ(s.waiter.steps, 0);
  s.engine->time().SetTimeScale(1);
  // 0.1 s is six frames at 60 Hz: the whole wait is still to come, as the stopped frames counted
  // for nothing.
  s.engine->RunFrames(6);
  EXPECT_EQ(s.waiter.steps, 1);
}

TEST(Sequence, ARealTimeWaitIgnoresTheTimeScale) {
  Rig s;
  s.engine->time().SetTimeScale(0);
  s.waiter.StartSequence(WaitReal(s.waiter, 0.5));
  s.engine->RunFrames(30);
  EXPECT_THAT(s.waiter.resumedAtFrame, ElementsAre(30));
}

TEST(Sequence, AGameTimeWaitFollowsAScaledClock) {
  Rig s;
  s.engine->time().SetTimeScale(0.5f);
  s.waiter.StartSequence(WaitGame(s.waiter, 0.5));
  // Each frame adds 1/120 s of game time, so after 59 frames the clock is at about 0.492 s, just
  // short of the deadline.
  s.engine->RunFrames(59);
  EXPECT_EQ(s.waiter.steps, 0);
  s.engine->RunFrame();
  EXPECT_EQ(s.waiter.steps, 1) << "half speed: 0.5 s of game time takes 60 frames";
}

TEST(Sequence, ARepeatingHalfSecondRealTimeLoopKeepsItsRhythmForAHundredSeconds) {
  Rig s;
  s.waiter.StartSequence(RealLoop(s.waiter, 0.5));
  // 70 ms frames never land on a multiple of 0.5 s for long: each wait is late by a
  // different amount, and a loop that counted from its late resumption would drift.
  const double frame = 0.07;
  while (s.engine->time().realTime() < 100.0 - 1e-9) s.engine->RunFrame(frame);

  // One resumption for each half second up to 100 s. Asserted first, so that the loop below checks
  // the full run and not a shorter one.
  ASSERT_EQ(s.waiter.steps, 200);
  for (size_t k = 0; k < s.waiter.resumedAtRealTime.size(); ++k) {
    // The due times are multiples of 0.5 s from the start, not from the last resumption. The first
    // wait ends at 0.56 s, in the eighth frame; the second is still due at 1.0 s and ends at 1.05
    // s. Counted from 0.56 s it would end only at 1.12 s.
    double due = 0.5 * static_cast<double>(k + 1);
    double late = s.waiter.resumedAtRealTime[k] - due;
    // The small allowance covers rounding in the clock, which is a sum of many frame lengths.
    EXPECT_GE(late, -1e-9) << "resumption " << k + 1 << " came early";
    EXPECT_LT(late, frame) << "resumption " << k + 1 << " is more than a frame late";
  }
}

TEST(Sequence, ARepeatingGameTimeLoopKeepsItsRhythmToo) {
  Rig s;
  s.waiter.StartSequence(GameLoop(s.waiter, 0.3));
  while (s.engine->time().time() < 30.0 - 1e-9) s.engine->RunFrame(0.045);
  // 30 s divided by 0.3 s. The 45 ms frames do not divide the interval evenly, so lateness that
  // added up would lose steps.
  EXPECT_EQ(s.waiter.steps, 100);
}

TEST(Sequence, EndsWhenItsOwnerIsDestroyed) {
  Rig s;
  s.waiter.StartSequence(GameLoop(s.waiter, 0.1));
  s.engine->RunFrames(12);
  // Twelve frames are 0.2 s, so the loop has resumed in frames 6 and 12. This proves it was
  // running before it is ended.
  ASSERT_EQ(s.waiter.steps, 2);
  s.engine->world().Destroy(s.waiter);
  s.engine->RunFrames(60);
  // Asks the runner and not the waiter: once destroyed, the component may be gone and its counter
  // must not be read.
  EXPECT_EQ(s.engine->sequences().count(), 0u);
}

TEST(Sequence, EndsWhenItsObjectIsDeactivatedAndStaysEndedWhenReactivated) {
  Rig s;
  s.waiter.StartSequence(GameLoop(s.waiter, 0.1));
  s.engine->RunFrames(12);
  ASSERT_EQ(s.waiter.steps, 2);
  s.object.SetActive(false);
  s.engine->RunFrames(30);
  // The frames after this show that the loop was ended and not merely paused; a paused one would
  // add steps again.
  s.object.SetActive(true);
  s.engine->RunFrames(30);
  EXPECT_EQ(s.waiter.steps, 2);
  EXPECT_EQ(s.engine->sequences().count(), 0u);
}

TEST(Sequence, EndsWhenAParentOfItsObjectIsDeactivated) {
  Rig s;
  platform::GameObject& parent = s.engine->world().CreateObject("Parent");
  s.object.transform().SetParent(&parent.transform());
  s.waiter.StartSequence(GameLoop(s.waiter, 0.1));
  // The child's own active flag is not touched; its sequence ends because an object above it went
  // inactive, before the first wait was due.
  parent.SetActive(false);
  s.engine->RunFrames(30);
  EXPECT_EQ(s.waiter.steps, 0);
  EXPECT_EQ(s.engine->sequences().count(), 0u);
}

TEST(Sequence, StopAllSequencesEndsOnlyThatComponentsSequences) {
  Rig s;
  // Both components sit on the same object, so stopping by object instead of by component would
  // end this one too.
  Waiter& other = s.object.AddComponent<Waiter>();
  s.waiter.StartSequence(GameLoop(s.waiter, 0.1));
  other.StartSequence(GameLoop(other, 0.1));
  s.waiter.StopAllSequences();
  s.engine->RunFrames(12);
  EXPECT_EQ(s.waiter.steps, 0);
  EXPECT_EQ(other.steps, 2);
}

// A sequence that, once due, stops the sequences of another component and its own.
Sequence StopOthers(Waiter& self, Waiter& victim, int& afterStop) {
  co_await platform::WaitSeconds(0.1);
  // Runs while the runner is going through its sequences, so stopping must not upset that pass,
  // even for the sequence being run.
  victim.StopAllSequences();
  self.StopAllSequences();
  ++afterStop;  // the running sequence goes on to its next wait, then ends
  co_await platform::WaitSeconds(0.1);
  ++afterStop;
}

TEST(Sequence, ASequenceMayStopSequencesWhileTheyAreBeingRun) {
  Rig s;
  Waiter& victim = s.object.AddComponent<Waiter>();
  Waiter& bystander = s.object.AddComponent<Waiter>();
  int afterStop = 0;
  // Started first, and due in frame 6 together with the victim's 0.1 s loop. Which of the two
  // resumes first is left open, hence at most one victim step below.
  s.waiter.StartSequence(StopOthers(s.waiter, victim, afterStop));
  victim.StartSequence(GameLoop(victim, 0.1));
  victim.StartSequence(GameLoop(victim, 0.25));
  bystander.StartSequence(GameLoop(bystander, 0.25));
  s.engine->RunFrames(6);
  EXPECT_EQ(afterStop, 1);
  EXPECT_LE(victim.steps, 1) << "stopped in the frame its first wait was also due";
  // Remembered because it may be 0 or 1; what matters is that it does not grow afterwards.
  int victimSteps = victim.steps;
  s.engine->RunFrames(60);

  EXPECT_EQ(afterStop, 1) << "stopped from inside, it never resumes";
  EXPECT_EQ(victim.steps, victimSteps);
  // 66 frames have run in all, 1.1 s, so the next resumption at 1.25 s is not yet due.
  EXPECT_EQ(bystander.steps, 4) << "untouched sequences run on: 0.25, 0.5, 0.75, 1.0 s";
  EXPECT_EQ(s.engine->sequences().count(), 1u);
}

// Sequences started by a sequence wait for the next tick.
Sequence Spawner(Waiter& w, Waiter& child, std::vector<long long>& childStarts) {
  co_await platform::WaitSeconds(0.05);
  for (int i = 0; i < 8; ++i) {
    childStarts.push_back(w.engine().time().frameCount());
    // Adds to the runner's sequences during its own pass. Eight in a row make it likely that a
    // list growing under the loop would show.
    child.StartSequence(WaitGame(child, 0));
  }
}

TEST(Sequence, SequencesStartedWhileTheRunnerTicksRunFromTheNextTick) {
  Rig s;
  Waiter& child = s.object.AddComponent<Waiter>();
  std::vector<long long> starts;
  s.waiter.StartSequence(Spawner(s.waiter, child, starts));
  // The 0.05 s wait ends in frame 3, so all eight children are started within that frame's tick.
  s.engine->RunFrames(3);
  ASSERT_EQ(starts.size(), 8u);
  // Their wait is zero and already over, yet none may run in the tick that started it; all eight
  // follow in the next frame, one after the recorded start.
  EXPECT_EQ(child.steps, 0);
  s.engine->RunFrame();
  EXPECT_EQ(child.steps, 8);
  EXPECT_THAT(child.resumedAtFrame, testing::Each(starts.front() + 1));
}

}  // namespace
