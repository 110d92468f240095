// The player's per-frame step allocates nothing (global operator new is counted for this
// test program; the other tests only pass through it).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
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

// The counter replaces every form of operator new, so none slips past it and none is
// freed by an allocator other than the one that made it.
TEST(Allocation, EveryFormOfOperatorNewIsCountedAndFreedByItsPair) {
  struct alignas(64) Wide {
    char bytes[100];
  };
  // Seen from outside, so the compiler cannot leave a new-delete pair out.
  static void* volatile seen;
  const auto counted = [](auto make) {
    const long long before = testing_support::AllocationCount();
    make();
    return testing_support::AllocationCount() - before;
  };
  EXPECT_EQ(counted([] { int* p = new int(1); seen = p; delete p; }), 1) << "plain";
  EXPECT_EQ(counted([] { int* p = new int[3]; seen = p; delete[] p; }), 1) << "array";
  EXPECT_EQ(counted([] { int* p = new (std::nothrow) int(1); seen = p; delete p; }), 1) << "nothrow";
  EXPECT_EQ(counted([] { Wide* p = new Wide; seen = p; delete p; }), 1) << "aligned";
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(seen) % 64, 0u) << "aligned as asked";
  EXPECT_EQ(counted([] { Wide* p = new Wide[2]; seen = p; delete[] p; }), 1) << "aligned array";
  EXPECT_EQ(counted([] { Wide* p = new (std::nothrow) Wide; seen = p; delete p; }), 1) << "aligned nothrow";
  EXPECT_EQ(counted([] {
              void* p = ::operator new(24, std::align_val_t{32});
              seen = p;
              ::operator delete(p, std::align_val_t{32});
            }),
            1)
      << "aligned new and delete called by name";
}

}  // namespace
}  // namespace play_test
