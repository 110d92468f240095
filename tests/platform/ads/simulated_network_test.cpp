// The built-in ad network on its own: its clock, fill, show, close and reward rules, and the
// thread its events come from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/simulated_network.h"

namespace {

using platform::AdEvent;
using platform::AdEventKind;
using platform::AdFormat;
using platform::SimulatedAdNetwork;
using platform::SimulatedAdSettings;

// Every event with the clock value of the Advance that raised it.
struct Recorder final : platform::AdEventSink {
  struct Entry {
    double at;
    platform::AdId ad;
    AdEventKind kind;
    std::string message;
    platform::AdReward reward;
    std::thread::id thread;
  };
  // Runs on whichever thread raises the event, hence the lock around the append and the recorded
  // thread id. The time comes from `now`, which the rig sets before it advances the network.
  void OnAdEvent(AdEvent e) override {
    std::lock_guard lock(mutex);
    entries.push_back({now, e.ad, e.kind, e.message, e.reward, std::this_thread::get_id()});
  }
  // "3 loaded" style lines, in order.
  std::vector<std::string> Lines() const {
    // The message and the reward are added only where they apply, giving lines such as "1
    // failedToLoad 'Nothing to show'" or "1 rewarded coins 1". The amount is cut to a whole
    // number.
    std::vector<std::string> out;
    for (auto& e : entries) {
      std::string line = std::to_string(e.ad) + " " + platform::AdEventName(e.kind);
      if (!e.message.empty()) line += " '" + e.message + "'";
      if (e.kind == AdEventKind::Rewarded) line += " " + e.reward.type + " " + std::to_string(int(e.reward.amount));
      out.push_back(line);
    }
    return out;
  }
  std::mutex mutex;
  double now = 0;
  std::vector<Entry> entries;
};

// A network driven by hand in steps of one 60th of a second, as the headless frame loop does.
struct Rig {
  // The recorder is connected before the network is initialised, so it is in place before anything
  // can be raised. `threaded` picks the worker and changes nothing else in the set-up.
  explicit Rig(SimulatedAdSettings s = {}, bool threaded = true)
      : net(std::move(s), threaded ? platform::MakeThreadAdWorker() : platform::MakeInlineAdWorker()) {
    net.Connect(events);
    net.Initialize("app", 0);
  }
  void RunTo(double t) {
    // Adding 1/60 over and over leaves a small rounding error. The slack keeps a clock that is a
    // hair short of `t` from taking one step too many, so 0.5 is reached in 30 steps. A target
    // between two steps is overshot by less than one step.
    while (now + 1e-9 < t) {
      now += 1.0 / 60;
      events.now = now;
      net.Advance(now);
    }
  }
  double now = 0;
  // Declared before `net` on purpose: members are destroyed in reverse order, so the network goes
  // while the recorder it reports to still exists.
  Recorder events;
  SimulatedAdNetwork net;
};

TEST(SimulatedSettings, ParsesEveryKeyAndNamesWhatIsWrong) {
  struct Case {
    const char* text;
    bool ok;
    const char* errorPart;
  };
  // An empty `errorPart` matches any text, so the accepted rows check the result alone. "fail="
  // has a key without a value, while "fill" and the empty text have no equals sign at all; these
  // are separate errors.
  const Case cases[] = {
      {"fill=0.5,latency=2,watch=7,fail=Network down", true, ""},
      {"latency=0", true, ""},
      {"fill=1.5", false, "fill takes a share from 0 to 1"},
      {"fill=-0.1", false, "fill takes"},
      {"latency=-1", false, "latency takes seconds"},
      {"watch=soon", false, "watch takes seconds"},
      {"fail=", false, "fail takes a message"},
      {"colour=red", false, "unknown advert setting 'colour'"},
      {"fill", false, "not KEY=VALUE"},
      {"", false, "not KEY=VALUE"},
  };
  for (const Case& c : cases) {
    SimulatedAdSettings s;
    std::string error;
    EXPECT_EQ(SimulatedAdSettings::Parse(c.text, s, &error), c.ok) << c.text;
    EXPECT_THAT(error, testing::HasSubstr(c.errorPart)) << c.text;
  }
  SimulatedAdSettings s;
  // The error pointer may be null, at least for text that parses.
  ASSERT_TRUE(SimulatedAdSettings::Parse("fill=0.5,latency=2,watch=7,fail=Network down", s, nullptr));
  EXPECT_EQ(s.fill, 0.5);
  EXPECT_EQ(s.latency, 2);
  EXPECT_EQ(s.watch, 7);
  EXPECT_EQ(s.failMessage, "Network down");
}

TEST(SimulatedNetwork, ALoadEndsAfterItsLatencyAndIsLoadedOnlyUntilShown) {
  SimulatedAdSettings s;
  s.latency = 0.8;
  Rig r(s);
  r.net.Create(1, AdFormat::Interstitial, "unit", false, 0);
  r.net.Load(1, "unit", 0);
  // Stops at step 45; the load falls due at step 48, which is 0.8 s.
  r.RunTo(0.75);
  EXPECT_FALSE(r.net.IsLoaded(1)) << "still loading";
  EXPECT_TRUE(r.events.entries.empty());
  r.RunTo(0.8);
  EXPECT_TRUE(r.net.IsLoaded(1));
  ASSERT_EQ(r.events.Lines(), std::vector<std::string>{"1 loaded"});
  // Events are raised as the clock advances, so the time recorded may be off by up to one step.
  EXPECT_NEAR(r.events.entries[0].at, 0.8, 1.0 / 60 + 1e-9);
  r.net.Show(1, r.now);
  // Slightly more than one step, so the network is advanced at least once after the show.
  r.RunTo(r.now + 0.02);
  EXPECT_FALSE(r.net.IsLoaded(1)) << "a shown advert is used up";
}

TEST(SimulatedNetwork, FillSpreadsLoadsEvenlyAndUnfilledOnesReportTheMessage) {
  SimulatedAdSettings s;
  s.fill = 0.5;
  s.failMessage = "Nothing to show";
  Rig r(s);
  r.net.Create(1, AdFormat::RewardedVideo, "", false, 0);
  // The half-second wait outlasts the default latency, so a load ends before the next begins and
  // none replaces another. A fill of 0.5 is a fixed alternation that starts with a filled load,
  // not a matter of chance, so the exact list can be expected.
  for (int i = 0; i < 4; ++i) {
    r.net.Load(1, "video", r.now);
    r.RunTo(r.now + 0.5);
  }
  EXPECT_EQ(r.events.Lines(), (std::vector<std::string>{"1 loaded", "1 failedToLoad 'Nothing to show'", "1 loaded",
                                                        "1 failedToLoad 'Nothing to show'"}));
}

TEST(SimulatedNetwork, LoadsThatCannotSucceedSayWhy) {
  Rig r;
  r.net.Create(1, AdFormat::Interstitial, "", false, 0);
  // The unit id is empty both here and at creation. Other tests create a video with an empty id
  // and load it with "video", which works, so an id given with the load is enough.
  r.net.Load(1, "", 0);
  // Connected and advanced like the rig's network but without `Initialize`, so that is the one
  // reason left for its load to fail.
  SimulatedAdNetwork cold;  // never initialised
  Recorder coldEvents;
  cold.Connect(coldEvents);
  cold.Create(1, AdFormat::Interstitial, "unit", false, 0);
  cold.Load(1, "unit", 0);
  cold.Advance(1);
  r.RunTo(1);
  EXPECT_EQ(r.events.Lines(), std::vector<std::string>{"1 failedToLoad 'Invalid request: no ad unit id'"});
  EXPECT_EQ(coldEvents.Lines(), std::vector<std::string>{"1 failedToLoad 'The ad network was not initialised'"});
}

TEST(SimulatedNetwork, ALoadAskedForAgainWhileLoadingStartsOverAndTheFirstRequestIsDropped) {
  SimulatedAdSettings s;
  s.latency = 0.8;
  Rig r(s);
  r.net.Create(1, AdFormat::RewardedVideo, "", false, 0);
  // A load every half second, each before the one before it could end: nothing ever loads.
  for (int i = 0; i < 6; ++i) {
    // Loads start at 0, 0.5 and so on up to 2.5, and each would need 0.8 s. The clock stands at
    // 3.0 after the loop, and the last load is due at 3.3, so running on to 3.4 yields exactly one
    // event.
    r.net.Load(1, "video", r.now);
    r.RunTo(r.now + 0.5);
  }
  EXPECT_TRUE(r.events.entries.empty());
  r.RunTo(r.now + 0.4);
  EXPECT_EQ(r.events.Lines(), std::vector<std::string>{"1 loaded"});
}

TEST(SimulatedNetwork, AnInterstitialStaysUntilClosedAndItsCloseButtonComesAfterTheCountdown) {
  Rig r;
  r.net.Create(1, AdFormat::Interstitial, "unit", false, 0);
  r.net.Load(1, "unit", 0);
  r.RunTo(0.5);
  r.net.Show(1, r.now);
  r.RunTo(r.now + 1.0 / 60);
  // Read back from the network instead of assumed, since the times below count from the moment it
  // recorded for the show.
  const double shown = r.net.Screen().shownAt;
  EXPECT_EQ(r.net.Screen().fullScreen, 1u);
  EXPECT_DOUBLE_EQ(r.net.Screen().closableAt, shown + 3);
  // An early close is dropped, not kept for later: the advert is still up long after the countdown
  // has ended, and it takes the second request to close it.
  r.net.Close(1, shown + 2.9);  // before the countdown is over: no close button yet
  r.RunTo(shown + 2.95);
  EXPECT_EQ(r.net.Screen().fullScreen, 1u);
  r.RunTo(shown + 60);
  EXPECT_EQ(r.net.Screen().fullScreen, 1u) << "it never closes by itself";
  r.net.Close(1, r.now);
  r.RunTo(r.now + 1.0 / 60);
  EXPECT_EQ(r.net.Screen().fullScreen, 0u);
  EXPECT_EQ(r.events.Lines(), (std::vector<std::string>{"1 loaded", "1 opening", "1 closed"}));
}

TEST(SimulatedNetwork, ARewardedVideoPaysAfterItsWatchTimeUnlessClosedFirst) {
  struct Case {
    const char* name;
    double closeAfter;  // seconds after the show
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"watched", 6, {"1 loaded", "1 opening", "1 started", "1 rewarded coins 1", "1 closed"}},
      {"closed early", 4.9, {"1 loaded", "1 opening", "1 started", "1 closed"}},
      // Closed in the very frame the reward falls due: the reward was earned first.
      {"closed at the end", 5, {"1 loaded", "1 opening", "1 started", "1 rewarded coins 1", "1 closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.net.Create(1, AdFormat::RewardedVideo, "", false, 0);
    r.net.Load(1, "video", 0);
    r.RunTo(0.5);
    r.net.Show(1, 0.5);
    // The close is handed over at once with a time in the future, and the network acts on it when
    // its clock gets there. With the show at 0.5 the reward is due at 5.5: a close at 5.4 loses
    // it, while one at 5.5 or 6.5 comes after it.
    r.net.Close(1, 0.5 + c.closeAfter);
    r.RunTo(0.5 + c.closeAfter + 0.1);
    EXPECT_EQ(r.events.Lines(), c.expected);
  }
}

TEST(SimulatedNetwork, ShowingWhatIsNotLoadedOrASecondFullScreenAdvertDoesNothing) {
  Rig r;
  r.net.Create(1, AdFormat::Interstitial, "unit", false, 0);
  r.net.Create(2, AdFormat::RewardedVideo, "", false, 0);
  // This request is not remembered. The advert loads later without opening, and the single "1
  // opening" comes from the second request.
  r.net.Show(1, 0);  // nothing loaded yet
  r.net.Load(1, "unit", 0);
  r.net.Load(2, "video", 0);
  r.RunTo(0.5);
  r.net.Show(1, r.now);
  // The refused show must not use the video up, which is why it is still loaded at the end.
  r.net.Show(2, r.now);  // the interstitial is on screen
  r.RunTo(1);
  EXPECT_EQ(r.events.Lines(), (std::vector<std::string>{"1 loaded", "2 loaded", "1 opening"}));
  EXPECT_TRUE(r.net.IsLoaded(2)) << "the video is still there for later";
}

TEST(SimulatedNetwork, ALoadedBannerShowsItselfAndATapOnItLeavesAndComesBack) {
  Rig r;
  r.net.Create(1, AdFormat::Banner, "banner", false, 0);
  r.net.Load(1, "banner", 0);
  r.RunTo(0.5);
  // `Screen()` gives the id of the advert in each place, with 0 for none. The banner got there
  // without a call to `Show`.
  EXPECT_EQ(r.net.Screen().banner, 1u);
  r.net.Click(1, r.now);
  r.RunTo(1);
  EXPECT_EQ(r.events.Lines(),
            (std::vector<std::string>{"1 loaded", "1 opening", "1 leavingApplication", "1 closed"}));
  r.net.Destroy(1, r.now);
  r.RunTo(1.1);
  EXPECT_EQ(r.net.Screen().banner, 0u);
}

TEST(SimulatedNetwork, ADestroyedAdvertRaisesNothingMore) {
  Rig r;
  r.net.Create(1, AdFormat::Interstitial, "unit", false, 0);
  r.net.Load(1, "unit", 0);
  // The load needs 0.25 s by default, so the advert is destroyed while its request is still open.
  r.net.Destroy(1, 0.1);
  r.RunTo(1);
  EXPECT_TRUE(r.events.entries.empty());
  EXPECT_FALSE(r.net.IsLoaded(1));
}

TEST(SimulatedNetwork, EventsComeFromTheNetworksOwnThreadAndInTheSameFramesInline) {
  // Plays one fixed scenario with either kind of worker, so that the two recordings can be
  // compared event by event.
  auto play = [](bool threaded) {
    SimulatedAdSettings s;
    s.fill = 0.5;
    s.latency = 0.3;
    Rig r(s, threaded);
    r.net.Create(1, AdFormat::Interstitial, "unit", false, 0);
    r.net.Create(2, AdFormat::RewardedVideo, "", false, 0);
    for (int i = 0; i < 5; ++i) {
      r.net.Load(1, "unit", r.now);
      r.net.Load(2, "video", r.now);
      r.RunTo(r.now + 0.4);
      r.net.Show(2, r.now);
      // Long enough for a video that did open to pay its reward before it is closed.
      r.RunTo(r.now + 6);
      r.net.Close(2, r.now);
    }
    r.RunTo(r.now + 0.1);
    // The entries are a member of a local object, which a plain return would copy; the move hands
    // them over before the rig is destroyed.
    return std::move(r.events.entries);
  };
  auto threaded = play(true);
  auto inlined = play(false);
  ASSERT_EQ(threaded.size(), inlined.size());
  // Without this, two empty recordings would agree and the loop would check nothing.
  ASSERT_FALSE(threaded.empty());
  for (size_t i = 0; i < threaded.size(); ++i) {
    EXPECT_NE(threaded[i].thread, std::this_thread::get_id()) << "event " << i;
    EXPECT_EQ(inlined[i].thread, std::this_thread::get_id()) << "event " << i;
    // Exact equality works because both runs add up the same steps in the same order, so an equal
    // time means the same frame.
    EXPECT_EQ(threaded[i].at, inlined[i].at) << "event " << i;
    EXPECT_EQ(threaded[i].kind, inlined[i].kind) << "event " << i;
    EXPECT_EQ(threaded[i].ad, inlined[i].ad) << "event " << i;
  }
}

}  // namespace
