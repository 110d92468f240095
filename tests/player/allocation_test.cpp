// The player's per-frame step allocates nothing (global operator new is counted for this
// test program; the other tests only pass through it).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "testing/allocation_counter.h"
#include "play_support.h"


namespace play_test {
namespace {

// Steps of the player alone, telling apart the ones that count a flip (those store the best
// count and rewrite the flip label, outside the player).
long long StepAllocations(Round& r, int steps, int* flipSteps) {
  long long steady = 0;
  for (int i = 0; i < steps; ++i) {
    const int flips = r.controller().FlipCount();
    const long long before = testing_support::AllocationCount();
    r.player().Update();
    const long long made = testing_support::AllocationCount() - before;
    if (r.controller().FlipCount() != flips) ++*flipSteps;
    else steady += made;
  }
  return steady;
}

TEST(Allocation, ThePlayersStepAllocatesNothingInTheCrouchOnTheGroundOrInTheAir) {
  Round r;
  r.player().jumpStrength = 60;
  int flipSteps = 0;
  EXPECT_EQ(StepAllocations(r, 50, &flipSteps), 0) << "standing";
  r.Press();
  ASSERT_TRUE(r.Until([&] { return r.player().jumpArmed(); }, 2));
  r.Frames(1);
  EXPECT_EQ(StepAllocations(r, 20, &flipSteps), 0) << "leaning in the crouch";
  r.Release();
  r.Frames(5);
  EXPECT_EQ(StepAllocations(r, 200, &flipSteps), 0) << "spinning, finger up";
  r.Press();
  r.Frames(5);
  EXPECT_EQ(StepAllocations(r, 400, &flipSteps), 0) << "spinning up, finger held";
  EXPECT_GT(flipSteps, 0) << "the spin went round";
}

}  // namespace
}  // namespace play_test
