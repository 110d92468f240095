// The engine's advert service: events handed over to the main thread, handlers bound to
// their owners, the pause of a full-screen advert and the banner's strip kept clear.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/ads/simulated_network.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

namespace {

using namespace platform;

// Hears every event of the adverts it subscribes to, with the frame and the thread.
class Listener : public Component {
 public:
  // Frame and thread are taken inside the handler, so they tell when and where the delivery really
  // happened, not when the test looked.
  struct Heard {
    std::string what;
    long long frame;
    std::thread::id thread;
  };
  std::vector<Heard> heard;

  // Each handler is connected with this component as its owner, and that is what ties the
  // subscription to the component's life.
  void Listen(Advert& ad) {
    // Builds a handler that keeps only the pointer to `what`. That holds for string literals,
    // which live as long as the program; a temporary string's buffer would be gone by the time of
    // the event.
    auto note = [this](const char* what) {
      return [this, what](Advert& sender, const AdEventArgs&) { Note(sender, what); };
    };
    ad.loaded.Connect(*this, note("loaded"));
    ad.opening.Connect(*this, note("opening"));
    ad.started.Connect(*this, note("started"));
    ad.closed.Connect(*this, note("closed"));
    ad.leavingApplication.Connect(*this, note("leavingApplication"));
    ad.failedToLoad.Connect(*this, [this](Advert& sender, const AdFailedToLoadArgs& a) {
      Note(sender, "failedToLoad " + a.message);
    });
    ad.rewarded.Connect(*this, [this](Advert& sender, const AdReward& r) {
      Note(sender, "rewarded " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
    });
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& h : heard) out.push_back(h.what);
    return out;
  }

 private:
  // Puts the advert's format before the event, so a rewarded video that pays one coin reads
  // "rewarded rewarded coins 1": format, event, reward type, amount.
  void Note(Advert& sender, std::string what) {
    heard.push_back({std::string(AdFormatName(sender.format())) + " " + what, engine().time().frameCount(),
                     std::this_thread::get_id()});
  }
};

class AdsService : public ::testing::Test {
 protected:
  // Runs with the simulated network's default settings unless others are passed. The waits in the
  // tests lean on those defaults: a load takes 0.25 s, an interstitial can be closed after 3 s and
  // a video pays after 5 s.
  explicit AdsService(SimulatedAdSettings settings = {}) { Make(std::move(settings)); }
  void Make(SimulatedAdSettings settings) {
    // The old engine goes before its successor is built, so the two are never alive together.
    // `listener` belongs to the old world and is invalid from here until it is set again below.
    engine_.reset();
    EngineOptions o;
    o.echoLog = false;
    o.adNetwork = std::make_unique<SimulatedAdNetwork>(std::move(settings));
    engine_ = std::make_unique<Engine>(std::move(o));
    listener = &engine_->world().CreateObject("listener").AddComponent<Listener>();
    ads().Initialize("app");
  }
  Engine& e() { return *engine_; }
  Ads& ads() { return engine_->ads(); }
  // Adds the span to the current real time, so the tests can give waits relative to now. Real time
  // is used because game time stands still under a full-screen advert.
  void Run(double seconds) { e().RunSeconds(e().time().realTime() + seconds); }

  std::unique_ptr<Engine> engine_;
  Listener* listener = nullptr;
};

TEST_F(AdsService, EventsRaisedOnTheNetworkThreadReachHandlersOnlyOnTheMainThreadBeforeUpdate) {
  auto ad = ads().CreateInterstitial("unit");
  listener->Listen(*ad);
  ad->Load(AdRequest{});
  Run(0.5);
  ad->Show();
  // Longer than the 3 s countdown, since a close asked for earlier would be ignored.
  Run(3.5);
  ads().CloseFullScreen();
  Run(0.1);
  // If the network raised its events on the main thread, the thread check below would pass without
  // proving a handover, so the test first makes sure that the network is threaded.
  auto* simulated = dynamic_cast<SimulatedAdNetwork*>(&ads().network());
  ASSERT_NE(simulated, nullptr);
  EXPECT_TRUE(simulated->threaded());
  ASSERT_EQ(listener->Names(), (std::vector<std::string>{"interstitial loaded", "interstitial opening",
                                                         "interstitial closed"}));
  for (auto& h : listener->heard) EXPECT_EQ(h.thread, std::this_thread::get_id()) << h.what;
  // Headless: the load's 0.25 s latency ends in frame 16 (frame 1 asked for it).
  EXPECT_EQ(listener->heard[0].frame, 16);
}

TEST_F(AdsService, AHandlerRunsOnlyWhileItsOwnerLives) {
  auto ad = ads().CreateInterstitial("unit");
  Listener& other = e().world().CreateObject("other").AddComponent<Listener>();
  listener->Listen(*ad);
  other.Listen(*ad);
  // The advert still exists and the second component had subscribed to it, so only the owner's end
  // can silence that handler. The first listener hearing the same event shows that it was raised.
  e().world().Destroy(other.gameObject());
  ad->Load(AdRequest{});
  Run(0.5);
  EXPECT_EQ(listener->Names(), std::vector<std::string>{"interstitial loaded"});
}

TEST_F(AdsService, AHandlerMayDropTheAdvertOrSubscribeAgainWhileItsEventIsDelivered) {
  auto ad = ads().CreateInterstitial("unit");
  int late = 0;
  // The new subscription has to come before the reset: once the last reference held here is gone,
  // `sender` may no longer be used. The delivery must survive both changes to what it is working
  // through.
  ad->loaded.Connect(*listener, [&](Advert& sender, const AdEventArgs&) {
    sender.loaded.Connect(*listener, [&](Advert&, const AdEventArgs&) { ++late; });
    ad.reset();  // the game's only reference goes inside its own event
  });
  ad->Load(AdRequest{});
  Run(0.5);
  EXPECT_EQ(ad, nullptr);
  EXPECT_EQ(late, 0) << "a handler added during an event hears the next one";
}

TEST_F(AdsService, AFullScreenAdvertPausesTheGamesTimeAndInputUntilItCloses) {
  RewardedVideoAd& video = ads().RewardedVideo();
  listener->Listen(video);
  video.Load(AdRequest{}, "video");
  Run(0.5);
  // A scale other than 1 makes it visible if the advert's pause were to write to the game's own
  // scale.
  e().time().SetTimeScale(0.5f);
  video.Show();
  Run(0.1);
  EXPECT_TRUE(e().time().paused());
  EXPECT_TRUE(e().input().blocked());
  // Taken once the pause has begun, so the later comparison can ask for exact equality instead of
  // allowing for a few frames.
  const double gameTime = e().time().time();
  InputEvent down;
  down.kind = InputEvent::Kind::PointerDown;
  e().QueueInput(down);
  e().RunFrame();
  EXPECT_FALSE(e().input().PointerDown()) << "the game hears no finger under the advert";
  EXPECT_TRUE(e().input().RawPointerDown()) << "the advert's own buttons still do";
  // Whatever sets the time scale meanwhile (a slow motion easing back) does not start it.
  e().time().SetTimeScale(1);
  // Six seconds take the video past its 5 s watch time, which is why the reward stands before the
  // close in the expected events.
  Run(6);
  EXPECT_EQ(e().time().time(), gameTime);
  e().time().SetTimeScale(0.5f);
  ads().CloseFullScreen();
  Run(0.1);
  EXPECT_FALSE(e().time().paused());
  EXPECT_EQ(e().time().timeScale(), 0.5f) << "the scale is the game's, untouched by the advert";
  EXPECT_GT(e().time().time(), gameTime);
  EXPECT_FALSE(e().input().blocked());
  EXPECT_EQ(listener->Names(), (std::vector<std::string>{"rewarded loaded", "rewarded opening", "rewarded started",
                                                         "rewarded rewarded coins 1", "rewarded closed"}));
}

TEST_F(AdsService, DestroyingTheAdvertOnScreenEndsThePause) {
  auto ad = ads().CreateInterstitial("unit");
  ad->Load(AdRequest{});
  Run(0.5);
  ad->Show();
  Run(0.1);
  ASSERT_TRUE(e().input().blocked());
  // No close is requested, and the countdown is far from over after 0.1 s. The destruction alone
  // has to give back both time and input.
  ad->Destroy();
  Run(0.1);
  EXPECT_FALSE(e().input().blocked());
  EXPECT_FALSE(e().time().paused());
  EXPECT_FALSE(ads().fullScreenShowing());
}

TEST_F(AdsService, StatsCountRequestsShowsClosesAndRewards) {
  RewardedVideoAd& video = ads().RewardedVideo();
  auto ad = ads().CreateInterstitial("unit");
  ad->Load(AdRequest{});
  video.Load(AdRequest{}, "video");
  Run(0.5);
  ad->Show();
  // The waits differ by format: 3.1 s just clears the interstitial's countdown and 5.1 s further
  // down just clears the video's watch time. The interstitial must be closed before the video is
  // shown, because a second full-screen advert would not open.
  Run(3.1);
  ads().CloseFullScreen();
  Run(0.1);
  video.Show();
  Run(5.1);
  ads().CloseFullScreen();
  Run(0.1);
  const Ads::Stats& s = ads().stats();
  EXPECT_EQ(s.requested, 2);
  EXPECT_EQ(s.loaded, 2);
  EXPECT_EQ(s.shownInterstitials, 1);
  EXPECT_EQ(s.shownVideos, 1);
  EXPECT_EQ(s.closed, 2);
  EXPECT_EQ(s.rewarded, 1);
  EXPECT_EQ(&video, &ads().RewardedVideo()) << "one shared rewarded video";
}

// Worked through for 540x960: the density is 540 / 360 = 1.5, the height is 960 / 1.5 = 640
// points, which gets a 50-point banner, or 75 pixels. For 1280x720 the density is 2 and the height
// 360 points, so 32 points give 64 pixels. For 768x1024, 50 points at 2.133 come to 106.7, rounded
// to 107.
TEST(SmartBanner, TheNetworkChoosesTheHeightByTheScreen) {
  struct Case {
    Vec2 screen;
    float height;
  };
  // A short side of 360 points sets the density; 32, 50 or 90 points by the height in points.
  const Case cases[] = {{{540, 960}, 75}, {{1080, 1920}, 150}, {{1280, 720}, 64}, {{768, 1024}, 107},
                        {{360, 1400}, 90}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(Ads::SmartBannerHeight(c.screen), c.height) << c.screen.x << "x" << c.screen.y;
}

TEST_F(AdsService, ABannerOnScreenKeepsTheGamesCanvasesAboveItsStrip) {
  GameObject& canvas = e().world().CreateObject("Canvas");
  canvas.AddComponent<RectTransform>();
  canvas.AddComponent<Canvas>();
  GameObject& button = e().world().CreateObject("Button", &canvas.transform());
  auto& rt = button.AddComponent<RectTransform>();
  // Anchors and pivot both sit at the bottom centre, so the button's lower edge marks the bottom
  // of the usable canvas: 0 without a banner, the strip's height with one.
  rt.SetAnchors({0.5f, 0}, {0.5f, 0});
  rt.SetPivot({0.5f, 0});
  rt.SetSizeDelta({600, 100});
  button.AddComponent<UiImage>();
  GameObject& cover = e().world().CreateObject("Cover");
  cover.AddComponent<RectTransform>();
  // This canvas opts out of the reserved strip and serves as the counterpart to the one with the
  // button.
  cover.AddComponent<Canvas>().SetCoversBanner(true);

  e().RunFrame();
  EXPECT_FLOAT_EQ(rt.ScreenRect().min.y, 0);
  auto banner = ads().CreateBanner("banner", BannerSize::Smart, BannerPosition::Bottom);
  banner->Load(AdRequest{});
  // The banner needs no call to show it; loading is enough.
  Run(0.5);
  const float strip = Ads::SmartBannerHeight(e().input().screenSize());
  EXPECT_FLOAT_EQ(e().ui().reservedBottom(), strip);
  EXPECT_GE(rt.ScreenRect().min.y, strip - 0.01f) << "the button sits above the banner";
  // Canvas units times the scale factor give screen pixels, so this asks for the full height of
  // 960 with the banner still up.
  EXPECT_FLOAT_EQ(cover.GetComponent<Canvas>()->size().y * cover.GetComponent<Canvas>()->scaleFactor(), 960);
  banner->Destroy();
  Run(0.1);
  EXPECT_FLOAT_EQ(rt.ScreenRect().min.y, 0) << "without a banner the strip is the game's again";
}

// Builds its own engine because the fixture installs the simulated network. Showing an advert that
// never loaded must neither raise an event nor begin a pause.
TEST(AdsNullNetwork, NothingEverLoadsAndNothingIsHeard) {
  EngineOptions o;
  o.echoLog = false;
  o.adNetwork = std::make_unique<NullAdNetwork>();
  Engine e(std::move(o));
  Listener& l = e.world().CreateObject("l").AddComponent<Listener>();
  e.ads().Initialize("app");
  auto ad = e.ads().CreateInterstitial("unit");
  l.Listen(*ad);
  ad->Load(AdRequest{});
  e.RunSeconds(5);
  ad->Show();
  e.RunSeconds(6);
  EXPECT_FALSE(ad->IsLoaded());
  EXPECT_TRUE(l.heard.empty());
  EXPECT_FALSE(e.ads().fullScreenShowing());
}

}  // namespace
