// Opening a locked chooser entry with a rewarded video, end to end through the chooser's
// button, the ad policy and the simulated network.
#include <gmock/gmock.h>

#include "ads_support.h"
#include "ui/block_content.h"
#include "ui/snap_scrolling.h"

namespace ads_test {
namespace {

// Takes the game to the chooser, moves to an entry and taps the action button, then either lets
// the video run to its end or closes it early. The outcome is read in two places: the stored key,
// such as ItemCharacter2 or ItemTrick2, and the button's caption with the lock mark. The store is
// declared before the game so that it outlives it, and a test can start a second game on what the
// first one saved.
class Unlock : public ::testing::Test {
 protected:
  void Start(GameSetup s = {}) {
    g = std::make_unique<Game>(store, s);
    g->Run(0.6);
    ASSERT_TRUE(g->Tap("Canvas/Menu/Play"));
    g->e().RunFrame();
  }
  game::SnapScrolling& List() { return *g->Find("Canvas/Chooser/List/Content").GetComponent<game::SnapScrolling>(); }
  // Puts the list where scrolling to the entry would leave it, then runs the list's fixed step by
  // hand, so the selection follows without waiting for frames. The index must be that of an
  // existing cell, as it is not checked.
  void Select(int index) {
    game::SnapScrolling& l = List();
    l.content->SetAnchoredPosition({l.cellPositions[static_cast<size_t>(index)].x, 0});
    l.FixedUpdate();
  }
  std::string Caption() { return g->Label("Canvas/Chooser/Action/Label"); }
  std::string WaitMessage() { return g->Label("AdPanels/WaitPanel/Card/Message"); }
  bool Locked() { return g->Active("Canvas/Chooser/LockMark"); }

  platform::MemoryPrefStore store;
  std::unique_ptr<Game> g;
};

TEST_F(Unlock, AWatchedVideoOpensTheEntryForGoodAndTheButtonSaysSelect) {
  Start();
  Select(2);
  ASSERT_EQ(Caption(), "Unlock");
  ASSERT_TRUE(g->Tap("Canvas/Chooser/Action"));
  g->Run(0.2);
  EXPECT_TRUE(g->FullScreen(platform::AdFormat::RewardedVideo));
  EXPECT_FALSE(store.HasKey("ItemCharacter2")) << "nothing before the reward";
  // With the 0.2 s before it this makes 5.4 s of viewing, enough for the reward to be earned.
  g->Run(5.2);
  ASSERT_TRUE(g->CloseAdvert());
  g->Run(0.5);
  EXPECT_EQ(store.GetInt("ItemCharacter2"), 1);
  EXPECT_EQ(Caption(), "Select");
  EXPECT_FALSE(Locked());
  EXPECT_TRUE(g->Active("AdPanels/RewardPanel"));
  // The next start of the game finds it open.
  g.reset();
  // Only the store is carried over, so the open entry must come from the saved key.
  Start();
  Select(2);
  EXPECT_EQ(Caption(), "Select");
}

TEST_F(Unlock, AVideoClosedBeforeItsEndLeavesTheEntryLockedAndSaysWhy) {
  Start();
  Select(1);
  ASSERT_TRUE(g->Tap("Canvas/Chooser/Action"));
  // Two seconds is short of the video's end, yet its close button can already be used. That is how
  // a player gives up the reward.
  g->Run(2);
  ASSERT_TRUE(g->CloseAdvert());
  g->Run(0.5);
  EXPECT_FALSE(store.HasKey("ItemCharacter1"));
  EXPECT_EQ(Caption(), "Unlock");
  EXPECT_TRUE(Locked());
  EXPECT_TRUE(g->Shown("AdPanels/WaitPanel/Close"));
  EXPECT_EQ(WaitMessage(), "Watch to the end to unlock");
  ASSERT_TRUE(g->Tap("AdPanels/WaitPanel/Close"));
  g->Run(0.5);
  EXPECT_FALSE(g->Active("AdPanels/WaitPanel"));
}

TEST_F(Unlock, WithNoVideoToShowThePlayerIsToldSoKeepsCloseAndTheEntryStaysLocked) {
  struct Case {
    const char* name;
    GameSetup setup;
  };
  GameSetup unfilled;
  unfilled.ads.fill = 0;
  GameSetup off;
  off.network = false;
  // The player gets the same message whether the network had nothing to offer or there is no
  // network.
  for (const Case& c : {Case{"nothing filled", unfilled}, Case{"adverts off", off}}) {
    SCOPED_TRACE(c.name);
    Start(c.setup);
    Select(3);
    ASSERT_TRUE(g->Tap("Canvas/Chooser/Action"));
    g->Run(1);
    EXPECT_FALSE(g->ads().fullScreenShowing());
    EXPECT_TRUE(g->Shown("AdPanels/WaitPanel/Close"));
    EXPECT_EQ(WaitMessage(), "No video right now. Try again later");
    // Nothing may be granted late. The wait also stays well below the 120 s at which the timer
    // asks for its first interstitial.
    g->Run(30);
    EXPECT_FALSE(store.HasKey("ItemCharacter3"));
    EXPECT_EQ(Caption(), "Unlock");
    ASSERT_TRUE(g->Tap("AdPanels/WaitPanel/Close"));
    g->Run(0.5);
    EXPECT_FALSE(g->Active("AdPanels/WaitPanel"));
  }
}

TEST_F(Unlock, TheRewardOpensTheEntryAskedForEvenAfterThePlayerScrolledAway) {
  Start();
  Select(1);
  ASSERT_TRUE(g->Tap("Canvas/Chooser/Action"));
  g->Run(0.2);
  // Moved on under the video (the list is not the advert's): the reward is for entry 1.
  Select(3);
  g->Run(5.2);
  ASSERT_TRUE(g->CloseAdvert());
  // The reward has to keep the entry that was asked for, 1, and not read the selection when it is
  // paid, which is 3 by then.
  g->Run(0.2);
  EXPECT_TRUE(store.HasKey("ItemCharacter1"));
  EXPECT_FALSE(store.HasKey("ItemCharacter3"));
  // The bar follows the entry selected now, which is still locked.
  EXPECT_EQ(Caption(), "Unlock");
  EXPECT_TRUE(Locked());
}

TEST_F(Unlock, ATrickOpensTheSameWay) {
  Start();
  ASSERT_TRUE(g->Tap("Canvas/Chooser/Action"));  // character 0 is open: on to the tricks
  g->e().RunFrame();
  // The same list and button now serve the tricks, so the index chosen next means a trick and no
  // longer a character.
  ASSERT_TRUE(List().showTricks);
  Select(2);
  ASSERT_TRUE(g->Tap("Canvas/Chooser/Action"));
  g->Run(5.4);
  ASSERT_TRUE(g->CloseAdvert());
  g->Run(0.2);
  EXPECT_TRUE(store.HasKey("ItemTrick2"));
  // Characters and tricks share index numbers but not keys: opening trick 2 must not open
  // character 2 as well.
  EXPECT_FALSE(store.HasKey("ItemCharacter2"));
  EXPECT_EQ(Caption(), "Select");
}

}  // namespace
}  // namespace ads_test
