// Frames with the adverts idle (banner up, interstitial and video loaded, nothing on
// screen) allocate nothing: the network's clock, the hand-over queue, the reload loop, the
// timer and the advert view all run without touching the heap.
#include "ads_support.h"
#include "testing/allocation_counter.h"

namespace ads_test {
namespace {

TEST(AdvertsIdle, FramesOnTheMenuWithEveryAdvertLoadedAllocateNothing) {
  platform::MemoryPrefStore store;
  GameSetup s;
  s.scene = "main";
  Game g(store, s);
  g.Run(2);  // everything loaded, the banner on screen
  ASSERT_NE(g.ads().screen().banner, 0u);
  ASSERT_TRUE(g.wrapper()->InterstitialReady());
  ASSERT_TRUE(g.wrapper()->RewardedVideoReady());
  const long long before = testing_support::AllocationCount();
  g.e().RunFrames(600);  // 10 s: twenty passes of the reload loop
  EXPECT_EQ(testing_support::AllocationCount() - before, 0);
}

}  // namespace
}  // namespace ads_test
