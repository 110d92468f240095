// The ad policy: interstitials every third finished round and on the real-time timer, and
// the reward gate with its two panels.
#include <gmock/gmock.h>

#include "ads/ader.h"
#include "ads_support.h"
#include "core/game_controller.h"
#include "platform/animation/animation.h"
#include "platform/system/log.h"
#include "ui/ui_manager.h"

namespace ads_test {
namespace {

using platform::AdFormat;

// Ends a round without playing it. The state is set first so that the refresh meets a finished
// round, and the frame afterwards lets the policy's result reach the screen before the caller
// looks.
void EndRound(Game& g) {
  game::GameController::Instance().SetState(game::GameState::RoundOver);
  game::UIManager::Instance().RefreshPanels();
  g.e().RunFrame();
}

TEST(InterstitialPolicy, EveryThirdFinishedRoundAcrossRunsShowsOneWithTheOverlayUntilItCloses) {
  platform::MemoryPrefStore store;
  std::vector<int> shownAt;
  // Seven rounds make two full cycles of three and one more, which shows that the count starts
  // over after each advert: 3 and 6, and nothing at 7.
  for (int round = 1; round <= 7; ++round) {
    Game g(store);  // each round in a run of its own: the count is persisted
    // The interstitial needs this time to load. A third round that finds none ready would show
    // nothing and still use up its turn.
    g.Run(0.6);
    EndRound(g);
    if (!g.FullScreen(AdFormat::Interstitial)) {
      EXPECT_FALSE(g.Active("Canvas/AdOverlay")) << "round " << round;
      continue;
    }
    shownAt.push_back(round);
    EXPECT_TRUE(g.Active("Canvas/AdOverlay")) << "round " << round;
    ASSERT_TRUE(g.CloseAdvert());
    g.Run(0.1);
    EXPECT_FALSE(g.Active("Canvas/AdOverlay")) << "the overlay goes with the advert";
  }
  EXPECT_THAT(shownAt, testing::ElementsAre(3, 6));
}

TEST(InterstitialPolicy, WithNoneLoadedTheThirdRoundShowsNothingNoOverlayAndCountsAgainFromZero) {
  // Two ways to have no advert: a network that never fills a request, and no network at all. The
  // second has no spy, so the checks below go through the engine's own advert state.
  for (bool network : {true, false}) {
    SCOPED_TRACE(network ? "nothing filled" : "adverts off");
    platform::MemoryPrefStore store;
    GameSetup s;
    s.ads.fill = 0;
    s.network = network;
    Game g(store, s);
    g.Run(0.6);
    for (int i = 0; i < 3; ++i) EndRound(g);
    g.Run(0.5);
    EXPECT_FALSE(g.ads().fullScreenShowing());
    EXPECT_FALSE(g.Active("Canvas/AdOverlay"));
    // The turn is spent even though nothing was shown. The next chance is three rounds on, not the
    // very next round.
    EXPECT_EQ(store.GetInt("GameLoseCount"), 0);
    EXPECT_EQ(g.ads().stats().shownInterstitials, 0);
  }
}

TEST(InterstitialTimer, AsksEvery120SecondsOfRealTimeFromTheFirstStartWhateverTheGameClock) {
  platform::MemoryPrefStore store;
  Game g(store);
  // At a quarter of the speed, 120 s of game time would take 480 real seconds, so a timer on the
  // wrong clock would show nothing in this test.
  g.e().time().SetTimeScale(0.25f);  // a slowed game clock does not slow the timer
  g.Run(119.9);
  EXPECT_EQ(g.spy->Count("show", AdFormat::Interstitial), 0);
  g.Run(0.2);
  auto shows = g.spy->Calls("show", AdFormat::Interstitial);
  ASSERT_EQ(shows.size(), 1u);
  // The first Ader started in the first frame.
  EXPECT_NEAR(shows[0].at, 120 + 1.0 / 60, 1.0 / 60 + 1e-9);
  ASSERT_TRUE(g.CloseAdvert());
  // Closing the advert took a number of frames not known here, so the rest is worked out from the
  // clock to stop at 240.1 s.
  g.Run(240.1 - g.e().time().realTime());
  shows = g.spy->Calls("show", AdFormat::Interstitial);
  ASSERT_EQ(shows.size(), 2u);
  // The second call is 120 s after the first, not after the advert was closed: time spent under an
  // advert does not push the schedule back.
  EXPECT_NEAR(shows[1].at, 240 + 1.0 / 60, 1.0 / 60 + 1e-9);
}

TEST(InterstitialTimer, ASecondTimerInAReloadedSceneRemovesOnlyItselfAndTheFirstRunsOnUndisturbed) {
  platform::MemoryPrefStore store;
  Game g(store);
  g.Run(60);
  g.e().ReloadActiveScene();
  g.Run(1);
  std::vector<game::Ader*> timers;
  g.e().world().FindAll(timers, true);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0], game::Ader::instance());
  int aderObjects = 0;
  // Destroyed objects can still be in the world's list, so they are left out of the count.
  for (auto& o : g.e().world().objects()) aderObjects += !o->isDestroyed() && o->name() == "Ader";
  EXPECT_EQ(aderObjects, 1);
  // The reload came at about 60 s. A timer restarted by it would not be due before about 180 s, so
  // stopping at 120.1 s tells the two apart.
  g.Run(120.1 - g.e().time().realTime());
  EXPECT_EQ(g.spy->Count("show", AdFormat::Interstitial), 1) << "still at 120 s, not 120 s after the reload";
}

TEST(InterstitialTimer, AnIntervalOfZeroOrLessIsOffWithOneLineAndTheIntervalIsReadAfreshPerWait) {
  for (float off : {0.0f, -5.0f}) {
    SCOPED_TRACE(off);
    platform::MemoryPrefStore store;
    // The scene is loaded but no frame has run, so the interval can be changed before the timer
    // starts, as if the scene had been authored with it.
    Game g(store, {.firstFrame = false});
    platform::Engine* engine = g.engine.get();
    SpyNetwork* spy = g.spy;
    engine->world().FindFirstActive<game::Ader>()->interval = off;
    engine->RunSeconds(30);
    EXPECT_EQ(spy->Count("show", AdFormat::Interstitial), 0);
    // std::to_string writes a float with six decimals, so the line reads "interval 0.000000 s" or
    // "interval -5.000000 s". It must appear once in the 30 s, not once per check.
    EXPECT_EQ(engine->log().Count("Ader: interval " + std::to_string(off) + " s is off: no timed interstitials"), 1u);
    game::Ader::instance()->interval = 5;
    // RunSeconds takes the clock time to run to, as Game::Run shows, so this is 7 s more and not
    // 37. That has room for one wait of 5 s but not for two.
    engine->RunSeconds(37);
    EXPECT_EQ(spy->Count("show", AdFormat::Interstitial), 1);
  }
}

// What a round's end-of-round card says, the round played on the main scene with its hold
// in the air across real second 120, the timer's first call.
struct RoundSeen {
  std::string title;
  // Stays -1 if the round was never read, which cannot be mistaken for a round without flips.
  int flips = -1;
  bool fullScreenDuringTheRound = false;
  int interstitialsShown = 0;
};

// Plays the same timed round with or without adverts, so that the two results can be compared
// field by field. The store is new each time: this is the first finished round on its count, not a
// third, so an interstitial seen here can only be the timer's.
RoundSeen PlayARoundAcrossTheTimersFirstCall(bool adverts) {
  platform::MemoryPrefStore store;
  GameSetup s;
  s.scene = "main";
  s.network = adverts;
  Game g(store, s);
  RoundSeen seen;
  auto watch = [&] {
    // Looks only while the round is being played. An advert after its end is expected and must not
    // set the flag.
    if (game::GameController::Instance().State() == game::GameState::Playing)
      seen.fullScreenDuringTheRound |= g.ads().fullScreenShowing();
  };
  g.RunUntil(118);
  g.StartRound();
  EXPECT_EQ(game::GameController::Instance().State(), game::GameState::Playing);
  g.Jump(119, 1.9, watch);  // in the air from 119.6 s to 121.5 s
  // Adverts met on the way are closed by this call, which is why the card can be reached in both
  // runs.
  EXPECT_TRUE(g.ReachEndOfRoundCard(watch));
  seen.title = g.Label("Canvas/GameOver/Card/Title");
  seen.flips = game::GameController::Instance().FlipCount();
  seen.interstitialsShown = g.ads().stats().shownInterstitials;
  return seen;
}

TEST(InterstitialTimer, OneDueInTheMiddleOfARoundWaitsForItsEndAndTheRoundPlaysAsWithoutAdverts) {
  RoundSeen without = PlayARoundAcrossTheTimersFirstCall(false);
  RoundSeen with = PlayARoundAcrossTheTimersFirstCall(true);
  // Without a flip in the undisturbed round, equal results would say little about whether an
  // advert had upset the jump.
  ASSERT_EQ(without.flips, 1) << "the hold makes one flip and a landing";
  EXPECT_EQ(with.flips, without.flips);
  EXPECT_EQ(with.title, without.title);
  EXPECT_FALSE(with.fullScreenDuringTheRound);
  EXPECT_EQ(with.interstitialsShown, 1) << "the timer's advert comes once the round is over";
}

// ------------------------------------------------------------------ the reward gate

class RewardGate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The wait after the start gives the rewarded video time to load, as the tests ask for it
    // straight away.
    g = std::make_unique<Game>(store);
    g->Run(0.6);
    manager = game::AdsManager::Find();
    ASSERT_NE(manager, nullptr);
  }
  platform::Animator& Panel(const char* name) { return *g->Find(std::string("AdPanels/") + name).GetComponent<platform::Animator>(); }
  // Watches until the reward is earned, closes the video and gives the game a moment to pay and to
  // change the panels. A failed assertion in here leaves this helper only, not the test that
  // called it.
  void WatchToTheEnd() {
    g->Run(5.5);
    ASSERT_TRUE(g->CloseAdvert());
    g->Run(0.1);
  }

  // Declared before the game, and so destroyed after it: the game is handed a pointer to this
  // store.
  platform::MemoryPrefStore store;
  std::unique_ptr<Game> g;
  game::AdsManager* manager = nullptr;
};

// The second request comes before the first has been paid. Its callback takes the place of the
// earlier one, so a single viewing makes a single payment.
TEST_F(RewardGate, OfTwoRequestsInARowOnlyTheLatestIsPaid) {
  std::vector<int> paid;
  game::AdsManager::ShowRewarded([&] { paid.push_back(1); });
  g->Run(0.1);
  game::AdsManager::ShowRewarded([&] { paid.push_back(2); });
  WatchToTheEnd();
  EXPECT_EQ(paid, std::vector<int>{2});
}

TEST_F(RewardGate, ThePanelFlagsDecideWhichPanelsOpenAndTheCallbackAlwaysRuns) {
  struct Case {
    bool wait, reward;
  };
  // The four cases share one game, so each has to finish with both panels closed and another video
  // loaded, or the next would start from the wrong state.
  for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(std::string("wait ") + (c.wait ? "on" : "off") + ", reward " + (c.reward ? "on" : "off"));
    manager->showWaitPanel = c.wait;
    manager->showRewardPanel = c.reward;
    int paid = 0;
    game::AdsManager::ShowRewarded([&] { ++paid; });
    g->Run(0.1);
    EXPECT_EQ(g->Active("AdPanels/WaitPanel"), c.wait) << "behind the video";
    WatchToTheEnd();
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(g->Active("AdPanels/RewardPanel"), c.reward);
    g->Run(2.5);  // the panels' own animations put them away
    EXPECT_FALSE(g->Active("AdPanels/WaitPanel"));
    EXPECT_FALSE(g->Active("AdPanels/RewardPanel"));
    g->Run(1);  // the next video loads
  }
}

TEST_F(RewardGate, OpeningAPanelSquashesItToExactlyOnePointSixByHalfThenItPopsToItsSize) {
  platform::Animator& panel = Panel("WaitPanel");
  game::AdsManager::OpenPanel(&panel);
  // Read before any frame has run, because from the next frame on the animation drives the scale.
  // The exact comparison holds only at this moment.
  const platform::Vec3 scale = panel.transform().localScale();
  EXPECT_EQ(scale, (platform::Vec3{1.6f, 0.5f, 1}));
  EXPECT_TRUE(panel.gameObject().activeSelf());
  g->e().RunFrame();
  EXPECT_EQ(panel.currentState(), "Showing");
  g->Run(1);
  EXPECT_EQ(panel.transform().localScale(), (platform::Vec3{1, 1, 1}));
  EXPECT_EQ(panel.currentState(), "Open");
}

TEST_F(RewardGate, ARewardWhileTheWaitPanelIsClosedLeavesItClosedForGoodAndTheNextRequestOpensIt) {
  int paid = 0;
  game::AdsManager::ShowRewarded([&] { ++paid; });
  g->Run(0.1);
  // Switches the object off directly, so when the reward arrives there is no open panel to put
  // away.
  Panel("WaitPanel").gameObject().SetActive(false);
  WatchToTheEnd();
  EXPECT_EQ(paid, 1);
  EXPECT_FALSE(g->Active("AdPanels/WaitPanel"));
  g->Run(1);
  // No "Hide" was left waiting for the panel's next opening.
  game::AdsManager::ShowRewarded({});
  g->Run(0.1);
  // Closed long before its end, this video pays nothing, so no reward puts the wait panel away. If
  // it were gone after 1.5 s, a "Hide" kept from the first reward would be the cause.
  ASSERT_TRUE(g->CloseAdvert());
  g->Run(1.5);
  EXPECT_TRUE(g->Active("AdPanels/WaitPanel"));
  EXPECT_EQ(Panel("WaitPanel").currentState(), "Open");
}

TEST_F(RewardGate, WithoutACallbackTheRewardOpensThePanelsOnly) {
  // Calling an empty std::function throws, so the gate has to check for a callback before it pays.
  game::AdsManager::ShowRewarded({});
  WatchToTheEnd();
  EXPECT_TRUE(g->Active("AdPanels/RewardPanel"));
}

TEST_F(RewardGate, TheCloseButtonHoldsOneHandlerHoweverManyRequestsAndClosesThePanel) {
  for (int i = 0; i < 4; ++i) {
    game::AdsManager::ShowRewarded({});
    g->Run(0.1);
    // A request made before the next video has loaded brings none up, so there is not always
    // something to close.
    if (g->ads().fullScreenShowing()) {
      ASSERT_TRUE(g->CloseAdvert());
    }
  }
  auto& close = *g->Find("AdPanels/WaitPanel/Close").GetComponent<platform::Button>();
  // The handler must not be added anew by each request: four of them still leave one.
  EXPECT_EQ(close.listenerCount(), 1);
  g->Run(0.5);
  ASSERT_TRUE(g->Tap("AdPanels/WaitPanel/Close"));
  g->Run(0.5);
  EXPECT_FALSE(g->Active("AdPanels/WaitPanel"));
}

}  // namespace
}  // namespace ads_test
