// The privacy prompt at the first start, and nothing of the adverts or the analytics before
// the player has accepted it.
#include <gmock/gmock.h>

#include "ads_support.h"
#include "platform/system/system.h"

namespace ads_test {
namespace {

using platform::AdFormat;

// Sets up a start on which the prompt has not been answered by the fixture. Whether it then
// appears is up to the store: the tests use this same setup for later starts, where an Accept
// saved by an earlier game keeps the prompt away.
GameSetup FirstStart(const std::string& scene = "main") {
  GameSetup s;
  s.scene = scene;
  s.freshInstall = true;
  return s;
}

const platform::LocalAnalytics& Analytics(Game& g) {
  return dynamic_cast<const platform::LocalAnalytics&>(g.e().analytics());
}

TEST(PrivacyPrompt, AtTheFirstStartItCoversTheGameAndNoAdvertOrAnalyticsLineComesBeforeAccept) {
  platform::MemoryPrefStore store;
  Game g(store, FirstStart());
  // Ten seconds unanswered, when 0.6 s after Accept is enough to bring the banner up. Anything
  // that leaked past the prompt would have shown by now.
  g.Run(10);
  EXPECT_TRUE(g.Shown("Privacy/Card/Accept"));
  EXPECT_TRUE(g.spy->calls.empty()) << "the network was never touched";
  EXPECT_TRUE(Analytics(g).lines().empty());
  EXPECT_EQ(g.e().analytics().initializeCalls(), 0);
  // The prompt takes the pointer: the menu's play button beneath it is not reached.
  auto play = g.e().ui().LocateWidget("Canvas/Menu/Play");
  ASSERT_TRUE(play);
  // LocateWidget finds the button although it is covered, so a ray cast at its position tells who
  // would really get the tap. The hit has to be something within the Privacy object.
  EXPECT_TRUE(g.e().ui().Raycast(*play)->transform().IsChildOf(g.Find("Privacy").transform()));

  ASSERT_TRUE(g.Tap("Privacy/Card/Accept"));
  EXPECT_EQ(store.GetInt("PrivacyPolicyOnStart"), 1);
  EXPECT_FALSE(g.Active("Privacy"));
  g.Run(0.6);
  // The format given here does not matter: the spy's Calls ignores it for "initialize", which
  // belongs to no advert.
  EXPECT_EQ(g.spy->Count("initialize", AdFormat::Banner), 1);
  EXPECT_NE(g.ads().screen().banner, 0u) << "the banner shows once it has loaded";
  ASSERT_FALSE(Analytics(g).lines().empty());
  EXPECT_THAT(Analytics(g).lines()[0], testing::HasSubstr("\"event\":\"session_start\""));
}

TEST(PrivacyPrompt, OnceAcceptedTheNextStartGoesStraightToTheMenuWithAdvertsAndAnalytics) {
  platform::MemoryPrefStore store;
  {
    // The block ends the first game before the next one starts. The store outlives both and is all
    // that passes between them.
    Game first(store, FirstStart());
    ASSERT_TRUE(first.Tap("Privacy/Card/Accept"));
  }
  // The setup still says fresh install, so only the stored answer can be what keeps the prompt
  // closed.
  Game next(store, FirstStart());
  EXPECT_FALSE(next.Active("Privacy"));
  EXPECT_EQ(next.spy->Count("initialize", AdFormat::Banner), 1);
  EXPECT_EQ(next.e().analytics().initializeCalls(), 1);
}

TEST(PrivacyPrompt, DecliningQuitsStoresNothingAndTheNextStartAsksAgain) {
  platform::MemoryPrefStore store;
  {
    Game g(store, FirstStart());
    ASSERT_TRUE(g.Tap("Privacy/Card/Decline"));
    EXPECT_TRUE(g.e().quitRequested());
    // Declining leaves no key at all, not even a zero, so the next start is the same as the first.
    EXPECT_FALSE(store.HasKey("PrivacyPolicyOnStart"));
    EXPECT_TRUE(g.spy->calls.empty());
    EXPECT_TRUE(Analytics(g).lines().empty());
  }
  Game again(store, FirstStart());
  EXPECT_TRUE(again.Shown("Privacy/Card/Accept"));
}

TEST(PrivacyPrompt, AnyStoredValueButZeroCountsAsAccepted) {
  struct Case {
    int stored;
    bool prompt;
  };
  // The stored 0 shows that having the key is not enough, and -1 that the value need not be
  // positive. What counts is that it differs from zero.
  for (Case c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.stored);
    platform::MemoryPrefStore store;
    store.SetInt("PrivacyPolicyOnStart", c.stored);
    Game g(store, FirstStart());
    EXPECT_EQ(g.Active("Privacy"), c.prompt);
    // The adverts follow the same reading of the value as the prompt: they start at once, or not
    // until it is answered.
    EXPECT_EQ(g.spy->Count("initialize", AdFormat::Banner), c.prompt ? 0 : 1);
  }
}

TEST(PrivacyPrompt, ThePolicyLinkOpensThePageAndLeavesThePromptUp) {
  platform::MemoryPrefStore store;
  Game g(store, FirstStart());
  ASSERT_TRUE(g.Tap("Privacy/Card/Policy"));
  EXPECT_THAT(g.e().system().openedUrls(), testing::ElementsAre("https://somersault.example/privacy"));
  EXPECT_TRUE(g.Shown("Privacy/Card/Accept"));
  // Reading the policy is not an answer, so nothing may be stored by it.
  EXPECT_FALSE(store.HasKey("PrivacyPolicyOnStart"));
}

TEST(PrivacyPrompt, WithSavingOffAcceptStartsThisRunOnlyAndThePromptComesBack) {
  platform::MemoryPrefStore store;
  {
    // In this scene Accept writes nothing, so the agreement lives only in the running game and
    // ends with it.
    Game g(store, FirstStart("ads_game_nosave"));
    ASSERT_TRUE(g.Tap("Privacy/Card/Accept"));
    EXPECT_FALSE(g.Active("Privacy"));
    g.Run(0.6);
    EXPECT_EQ(g.spy->Count("initialize", AdFormat::Banner), 1) << "the player did agree, for this run";
    EXPECT_TRUE(store.List().empty());
  }
  Game next(store, FirstStart("ads_game_nosave"));
  EXPECT_TRUE(next.Shown("Privacy/Card/Accept"));
  EXPECT_TRUE(next.spy->calls.empty());
}

TEST(PrivacyPrompt, ARoundStartedFromTheCommandLinePlaysOnUnderItWhileAdvertsWait) {
  // As the demo timelines run on a fresh data folder: the round is the player's, the
  // adverts and the analytics are what the prompt holds back.
  platform::MemoryPrefStore store;
  // The flag is stored before the game is made because it is the start of the scene that has to
  // find it.
  store.SetInt("RestartFlag", 1);
  Game g(store, FirstStart());
  EXPECT_TRUE(g.Shown("Privacy/Card/Accept"));
  // The prompt is on screen, yet the engine's input stays open, or the round beneath could not be
  // played.
  EXPECT_FALSE(g.e().input().blocked());
  g.Run(3);
  EXPECT_TRUE(g.spy->calls.empty());
  EXPECT_EQ(g.e().analytics().initializeCalls(), 0);
}

}  // namespace
}  // namespace ads_test
