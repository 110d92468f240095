// The ad wrapper: one per run, its start-up, its reload loop and the hand-over of the
// network's events to its signals on the main thread.
#include <gmock/gmock.h>

#include <cmath>
#include <utility>

#include "ads/ader.h"
#include "ads_support.h"
#include "platform/system/log.h"

namespace ads_test {
namespace {

using platform::AdFormat;
using testing::ElementsAre;

TEST(AdWrapper, OneWrapperStartsOneNetworkBannerAndLoopHoweverOftenTheSceneReloads) {
  platform::MemoryPrefStore store;
  Game g(store);
  for (int i = 0; i < 6; ++i) {
    g.e().ReloadActiveScene();
    g.Run(1);
  }
  std::vector<game::AdmobBackground*> wrappers;
  g.e().world().FindAll(wrappers, true);
  EXPECT_EQ(wrappers.size(), 1u);
  EXPECT_EQ(g.spy->Count("initialize", AdFormat::Banner), 1);
  EXPECT_EQ(g.spy->Count("create", AdFormat::Banner), 1);
  EXPECT_EQ(g.spy->Count("create", AdFormat::Interstitial), 1) << "loaded once, never asked for again";
  EXPECT_EQ(g.spy->Count("load", AdFormat::RewardedVideo), 1);
  // One advert canvas: the copy in each reloaded scene went with its wrapper.
  std::vector<platform::AdScreenView*> views;
  g.e().world().FindAll(views, true);
  EXPECT_EQ(views.size(), 1u);
}

// Two runs in one process (tests, tools): each engine's wrapper and timer are found through
// that engine alone, and a reload's copies give way only to their own engine's.
TEST(AdWrapper, WithTwoEnginesAliveEachFindsItsOwnWrapperAndTimerAcrossReloads) {
  platform::MemoryPrefStore storeA, storeB;
  Game a(storeA);
  Game b(storeB);
  auto found = [](Game& g) {
    g.e().RunFrame();  // the engine that ran last is the current one
    std::pair<game::AdmobBackground*, game::Ader*> both{game::AdmobBackground::Running(), game::Ader::instance()};
    EXPECT_TRUE(both.first && &both.first->engine() == &g.e());
    EXPECT_TRUE(both.second && &both.second->engine() == &g.e());
    return both;
  };
  const auto firstA = found(a), firstB = found(b);
  EXPECT_NE(firstA.first, firstB.first);
  EXPECT_NE(firstA.second, firstB.second);
  for (Game* g : {&a, &b}) {
    g->e().ReloadActiveScene();
    g->Run(1);
  }
  EXPECT_EQ(found(a), firstA);
  EXPECT_EQ(found(b), firstB);
  for (Game* g : {&a, &b}) {
    std::vector<game::AdmobBackground*> wrappers;
    std::vector<game::Ader*> timers;
    g->e().world().FindAll(wrappers, true);
    g->e().world().FindAll(timers, true);
    EXPECT_EQ(wrappers.size(), 1u);
    EXPECT_EQ(timers.size(), 1u);
    EXPECT_EQ(g->spy->Count("initialize", AdFormat::Banner), 1);
  }
}

TEST(AdWrapper, EmptyIdentifiersAreEachNamedInOrderAndStartUpGoesOnRegardless) {
  for (bool banner : {true, false}) {
    SCOPED_TRACE(banner ? "with a banner" : "without a banner");
    platform::MemoryPrefStore store;
    Game g(store, {.firstFrame = false});
    platform::Engine* engine = g.engine.get();
    SpyNetwork* spy = g.spy;
    // Before the first frame, as authored data would leave it.
    auto* w = engine->world().FindFirstActive<game::AdmobBackground>();
    w->appId = w->adUnitIdInterstitial = w->adUnitIdRewarded = w->adUnitIdBanner = "";
    w->showBanner = banner;
    engine->RunFrames(30);
    std::vector<std::string> errors;
    for (auto& l : engine->log().lines())
      if (l.level == platform::LogLevel::Error && l.text.ends_with(" is empty")) errors.push_back(l.text);
    EXPECT_THAT(errors, ElementsAre("appId is empty", "adUnitIdInterstitial is empty", "adUnitIdRewarded is empty",
                                    "adUnitIdBanner is empty"));
    EXPECT_EQ(spy->Count("initialize", AdFormat::Banner), 1);
    EXPECT_EQ(spy->Count("create", AdFormat::Banner), banner ? 1 : 0);
    EXPECT_EQ(spy->Count("load", AdFormat::Interstitial), 1);
    EXPECT_EQ(spy->Count("load", AdFormat::RewardedVideo), 1);
  }
}

TEST(AdWrapper, AnAdvertSlowerThanTheReloadLoopStillLoads) {
  // The loop passes every 0.5 s; a pass while a load is on must leave it alone.
  for (double latency : {0.3, 0.8, 2.0, 7.5}) {
    SCOPED_TRACE(latency);
    platform::MemoryPrefStore store;
    GameSetup s;
    s.ads.latency = latency;
    Game g(store, s);
    g.Run(latency + 0.6);
    ASSERT_NE(g.wrapper(), nullptr);
    EXPECT_TRUE(g.wrapper()->InterstitialReady());
    EXPECT_TRUE(g.wrapper()->RewardedVideoReady());
    EXPECT_EQ(g.spy->Count("create", AdFormat::Interstitial), 1);
    EXPECT_EQ(g.spy->Count("load", AdFormat::RewardedVideo), 1);
  }
}

TEST(AdWrapper, AfterAFailureTheLoopWaitsHalfASecondThenTwiceAsLongEachTimeUpToAMinute) {
  platform::MemoryPrefStore store;
  GameSetup s;
  s.ads.fill = 0;
  s.ads.latency = 0.1;
  Game g(store, s);
  g.Run(400);
  auto loads = g.spy->Calls("load", AdFormat::Interstitial);
  ASSERT_GE(loads.size(), 10u);
  std::vector<double> gaps;
  for (size_t i = 1; i < loads.size(); ++i) gaps.push_back(loads[i].at - loads[i - 1].at);
  // Each gap is the load's 0.1 s, the wait, and the rest of the loop's 0.5 s pass.
  const double waits[] = {0.5, 1, 2, 4, 8, 16, 32, 60, 60};
  for (size_t i = 0; i < std::size(waits); ++i) {
    EXPECT_GE(gaps[i], waits[i] + 0.1 - 1e-6) << "gap " << i;
    EXPECT_LE(gaps[i], waits[i] + 0.1 + 0.5 + 2.0 / 60) << "gap " << i;
  }
  // Every interstitial that failed was released before the next one was made.
  EXPECT_EQ(g.spy->Alive(AdFormat::Interstitial), 1);
  EXPECT_EQ(g.spy->Count("destroy", AdFormat::Interstitial), g.spy->Count("create", AdFormat::Interstitial) - 1);
  // The video backs off the same way; the banner is never asked again.
  EXPECT_EQ(g.spy->Count("load", AdFormat::RewardedVideo), static_cast<int>(loads.size()));
  EXPECT_EQ(g.spy->Count("load", AdFormat::Banner), 1);
}

TEST(AdWrapper, AShownInterstitialIsReplacedByAFreshOneAtTheNextPassAndReleased) {
  platform::MemoryPrefStore store;
  Game g(store);
  g.Run(0.6);
  g.wrapper()->ShowInterstitialIfLoaded();
  g.Run(1.5);
  EXPECT_TRUE(g.FullScreen(AdFormat::Interstitial));
  EXPECT_EQ(g.spy->Count("create", AdFormat::Interstitial), 1) << "not replaced under the player's eyes";
  ASSERT_TRUE(g.CloseAdvert());
  g.Run(0.6);
  EXPECT_EQ(g.spy->Count("create", AdFormat::Interstitial), 2);
  EXPECT_EQ(g.spy->Alive(AdFormat::Interstitial), 1);
  g.Run(0.3);
  EXPECT_TRUE(g.wrapper()->InterstitialReady());
}

TEST(AdWrapper, ShowingWhatIsNotLoadedShowsNothingSaysNothingAndRaisesNothing) {
  platform::MemoryPrefStore store;
  GameSetup s;
  s.ads.fill = 0;
  Game g(store, s);
  g.Run(0.6);
  const size_t lines = g.e().log().lines().size();
  const size_t calls = g.spy->calls.size();
  g.wrapper()->ShowInterstitialIfLoaded();
  g.wrapper()->ShowRewardedVideoIfLoaded();
  g.e().RunFrame();
  EXPECT_EQ(g.e().log().lines().size(), lines);
  EXPECT_EQ(g.spy->calls.size(), calls);
  EXPECT_FALSE(g.ads().fullScreenShowing());
}

TEST(AdWrapper, NetworkEventsAreRaisedFromItsThreadAndReachEverySignalOnTheMainThread) {
  platform::MemoryPrefStore store;
  Game g(store);
  Probe& probe = g.e().world().CreateObject("probe").AddComponent<Probe>();
  game::AdmobBackground& w = *g.wrapper();
  auto hear = [&probe](const char* what) {
    return [&probe, what](platform::Advert&, const platform::AdEventArgs&) { probe.Note(what); };
  };
  w.BannerLoaded.Connect(probe, hear("BannerLoaded"));
  w.InterstitialLoaded.Connect(probe, hear("InterstitialLoaded"));
  w.InterstitialOpening.Connect(probe, hear("InterstitialOpening"));
  w.InterstitialClosed.Connect(probe, hear("InterstitialClosed"));
  w.VideoLoaded.Connect(probe, hear("VideoLoaded"));
  w.VideoOpening.Connect(probe, hear("VideoOpening"));
  w.VideoStarted.Connect(probe, hear("VideoStarted"));
  w.VideoClosed.Connect(probe, hear("VideoClosed"));
  w.VideoRewarded.Connect(probe, [&probe](platform::Advert&, const platform::AdReward& r) {
    probe.Note("VideoRewarded " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
  });
  g.Run(0.6);
  w.ShowInterstitialIfLoaded();
  g.Run(0.1);
  ASSERT_TRUE(g.CloseAdvert());
  w.ShowRewardedVideoIfLoaded();
  g.Run(5.5);
  ASSERT_TRUE(g.CloseAdvert());
  g.Run(1);
  // The next interstitial loads while the video plays; the next video once it has closed.
  EXPECT_THAT(probe.heard,
              ElementsAre("BannerLoaded", "InterstitialLoaded", "VideoLoaded", "InterstitialOpening",
                          "InterstitialClosed", "VideoOpening", "VideoStarted", "InterstitialLoaded",
                          "VideoRewarded coins 1", "VideoClosed", "VideoLoaded"));
  for (auto id : probe.threads) EXPECT_EQ(id, std::this_thread::get_id());
  ASSERT_FALSE(g.spy->eventThreads.empty());
  for (auto id : g.spy->eventThreads) EXPECT_NE(id, std::this_thread::get_id()) << "raised on the network's thread";
}

TEST(AdWrapper, AListenerGoneWithAReloadIsSkippedAndTheOthersStillHear) {
  platform::MemoryPrefStore store;
  Game g(store);
  // One listener in the scene (gone at the reload), one that survives it.
  Probe& doomed = g.e().world().CreateObject("doomed").AddComponent<Probe>();
  platform::GameObject& keeper = g.e().world().CreateObject("keeper");
  keeper.MarkSurvivesReload();
  Probe& kept = keeper.AddComponent<Probe>();
  for (Probe* p : {&doomed, &kept})
    g.wrapper()->VideoRewarded.Connect(*p, [p](platform::Advert&, const platform::AdReward&) { p->Note("reward"); });
  g.e().ReloadActiveScene();
  g.Run(0.6);
  g.wrapper()->ShowRewardedVideoIfLoaded();
  g.Run(5.5);
  EXPECT_EQ(kept.Count("reward"), 1);
}

}  // namespace
}  // namespace ads_test
