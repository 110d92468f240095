// The round's sounds: what plays, in what order, for every way a round ends; mute; clicks.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/game_sounds.h"
#include "effects/round_watch.h"
#include "feel_support.h"
#include "platform/ui/ui.h"
#include "ui/ui_game.h"

namespace {

using feel_test::FeelRound;
using feel_test::Names;
using play_test::kFrame;
using platform::Vec3;

// One row lowers the figure onto `spot` at `pitch` and lists the complete sounds expected, in
// order. The lists are compared whole, so an extra sound fails a case just as a missing one does.
// No pointer event is sent here, which is why no row contains a press, a whoosh or a take-off.
struct EndingCase {
  const char* name;
  Vec3 spot;  // on feel_flat
  float pitch;
  game::RoundEnding ending;
  Names sounds;
};
// Named by its case in test listings, not dumped as bytes.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class EndingSounds : public testing::TestWithParam<EndingCase> {};

TEST_P(EndingSounds, EveryEndingThudsAndATargetLandingCheersWhileAFallCrashes) {
  const EndingCase& c = GetParam();
  FeelRound r;
  r.LowerOnto(c.spot, c.pitch);
  ASSERT_TRUE(r.Ended());
  r.Frames(2);
  EXPECT_EQ(game::CurrentRoundEnding(), c.ending);
  EXPECT_EQ(r.Played(), c.sounds);
  // Sixty more frames against the same list catch an ending that fires again while the figure lies
  // still.
  r.Frames(60);
  EXPECT_EQ(r.Played(), c.sounds) << "an ending sounds once";
}

// The first and third rows share a spot and differ only in pitch: 0 gives Perfect, 300 gives
// Crashed. Touching the target is therefore not enough to win. The prop row shows the reverse, an
// upright figure that still crashes because of what it lands on.
INSTANTIATE_TEST_SUITE_P(
    Endings, EndingSounds,
    testing::Values(EndingCase{"UprightOnTheTarget", {0, 0.1f, -4}, 0, game::RoundEnding::Perfect, {"thud", "cheer"}},
                    EndingCase{"UprightOnTheGround", {0, 0, 3}, 0, game::RoundEnding::Missed, {"thud"}},
                    EndingCase{"TiltedOnTheTarget", {0, 0.1f, -4}, 300, game::RoundEnding::Crashed, {"thud", "crash"}},
                    EndingCase{"OnAProp", {4, 1, 0}, 0, game::RoundEnding::Crashed, {"thud", "crash"}}),
    [](const testing::TestParamInfo<EndingCase>& p) { return std::string(p.param.name); });

TEST(RoundSounds, HoldingUntilTheFigureTipsOverPlaysThePressAndTheWhooshButNoTakeOff) {
  FeelRound r;
  r.Pointer(platform::InputEvent::Kind::PointerDown);
  // The cap of 600 frames turns a round that never ends into a failed assertion below instead of a
  // test that hangs.
  for (int i = 0; i < 600 && !r.Ended(); ++i) r.Frames(1);
  ASSERT_TRUE(r.Ended());
  r.Frames(2);
  EXPECT_EQ(r.Played(), (Names{"press", "whoosh", "thud", "crash"}));
}

TEST(RoundSounds, TheWhooshLoopFollowsTheFlightAndStopsWithTheRound) {
  FeelRound r;
  r.Pointer(platform::InputEvent::Kind::PointerDown);
  r.Frames(30);
  r.Pointer(platform::InputEvent::Kind::PointerUp);
  r.Frames(6);
  // Confirms that the release led to a jump, so the voice count that follows is taken in flight
  // and not on the ground.
  ASSERT_TRUE(r.character().GetComponent<game::PlayerController>()->jumped());
  // At least one rather than exactly one, because a short sound such as the take-off may still
  // overlap the loop.
  EXPECT_GE(r.device.mixer()->activeVoices(), 1) << "the whoosh sounds in the air";
  for (int i = 0; i < 600 && !r.Ended(); ++i) r.Frames(1);
  ASSERT_TRUE(r.Ended());
  // Turns three seconds into a number of frames. One-shot ending sounds count as active voices
  // too, so they must run out before a count of zero can prove that the loop has stopped.
  r.Frames(static_cast<int>(3.0 / kFrame));  // the longest ending sound has played out
  EXPECT_EQ(r.device.mixer()->activeVoices(), 0) << "no loop is left behind";
  EXPECT_EQ(r.device.Peak(800), 0.0f) << "silence after the round";
}

TEST(RoundSounds, AReloadStopsTheWhooshMidFlight) {
  FeelRound r;
  r.Pointer(platform::InputEvent::Kind::PointerDown);
  r.Frames(20);
  r.Pointer(platform::InputEvent::Kind::PointerUp);
  r.Frames(10);
  ASSERT_GE(r.device.mixer()->activeVoices(), 1);
  // The round is still running here, so the whoosh cannot have been stopped by an ending; the
  // reload itself has to do it.
  r.engine->ReloadActiveScene();
  r.Frames(60);
  EXPECT_EQ(r.device.mixer()->activeVoices(), 0);
}

// The game's own scene: the whole winning round of the first place, in order.
TEST(RoundSounds, AWinningRoundSoundsPressTakeOffWhooshAFlipPerFlipThenThudAndCheer) {
  platform::MemoryPrefStore store;
  auto engine = testing_support::MakeRetryEngine(store);
  engine->SetScript(testing_support::DemoScript(0));
  testing_support::LoadOrFail(*engine, "main");
  engine->RunSeconds(8);
  ASSERT_EQ(game::CurrentRoundEnding(), game::RoundEnding::Perfect);
  // The number of flips is read from the controller, not fixed, so the expected list follows the
  // round. Two flips would give press, takeoff, whoosh, flip, flip, thud, cheer.
  const int flips = game::GameController::Instance().FlipCount();
  ASSERT_GE(flips, 1);
  Names expected{"press", "takeoff", "whoosh"};
  expected.insert(expected.end(), static_cast<size_t>(flips), "flip");
  expected.insert(expected.end(), {"thud", "cheer"});
  EXPECT_EQ(engine->audio().PlayedNames(), expected);
}

// Both calls of `menuClick` build their own engine over one shared store, so the store alone
// carries the choice from one to the other. Their order matters: the first call leaves the key at
// 1, and the second starts from that and leaves it at 0.
TEST(Mute, SilencesEverySoundAndTheChoiceOutlivesTheEngine) {
  platform::MemoryPrefStore store;
  auto menuClick = [&](bool expectMutedAfter) {
    testing_support::GameOptions options;
    options.store = &store;
    auto engine = testing_support::MakeEngine(options);
    engine->SetScript(testing_support::Script("at 0.2 click Canvas/Menu/Sound\nat 0.5 click Canvas/Menu/Tricks\n"));
    testing_support::LoadOrFail(*engine, "main");
    engine->RunSeconds(1);
    // A click whose path finds no button should show up here, rather than as a puzzling difference
    // in the sounds.
    EXPECT_TRUE(engine->scriptProblems().empty());
    EXPECT_EQ(engine->audio().muted(), expectMutedAfter);
    EXPECT_EQ(store.GetInt(game::GameSounds::kMutedKey), expectMutedAfter ? 1 : 0);
    return engine->audio().PlayedNames();
  };
  // Unmuted, the click on the sound button clicks (before it mutes); the next click is silent.
  EXPECT_EQ(menuClick(true), (Names{"click"}));
  // A new launch starts muted; clicking unmutes, and the next button clicks again.
  EXPECT_EQ(menuClick(false), (Names{"click"}));

  // Muted from the store, a whole round makes no sound at all.
  store.SetInt(game::GameSounds::kMutedKey, 1);
  auto engine = testing_support::MakeRetryEngine(store);
  engine->SetScript(testing_support::DemoScript(0));
  testing_support::LoadOrFail(*engine, "main");
  engine->RunSeconds(8);
  // An empty list of sounds would also come from a round that never got going, so the end of the
  // round is checked first.
  EXPECT_EQ(game::GameController::Instance().State(), game::GameState::RoundOver);
  EXPECT_TRUE(engine->audio().muted());
  EXPECT_TRUE(engine->audio().PlayedNames().empty());
}

TEST(Clicks, EveryButtonThePointerClicksClicksAndTouchesElsewhereDoNot) {
  platform::MemoryPrefStore store;
  testing_support::GameOptions options;
  options.store = &store;
  auto engine = testing_support::MakeEngine(options);
  // Three touches give two expected clicks. The second button exists on the chooser that the first
  // one opens, so the steps must stay in this order.
  engine->SetScript(testing_support::Script(
      "at 0.2 down 20 900\nat 0.25 up\n"            // the sky: no button
      "at 0.4 click Canvas/Menu/Play\n"             // menu -> chooser
      "at 0.8 click Canvas/Chooser/Home\n"));       // chooser -> menu
  testing_support::LoadOrFail(*engine, "main");
  engine->RunSeconds(1.2);
  EXPECT_TRUE(engine->scriptProblems().empty());
  EXPECT_EQ(engine->audio().PlayedNames(), (Names{"click", "click"}));
}

TEST(Unlock, OpeningAChooserEntryForGoodPlaysTheUnlockSound) {
  platform::MemoryPrefStore store;
  ui_game::Game g(store, "main");
  g.OpenCharacters();
  g.SelectEntry(1);  // locked
  // Copied after the chooser is open and the entry selected, so whatever those steps played is
  // left out and only the unlock is measured.
  const Names before = g.e().audio().PlayedNames();
  g.bar().UnlockSelectedEntry();
  Names after = g.e().audio().PlayedNames();
  // Stops the test before `back()` can be called on an empty list.
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back(), "unlock");
}

}  // namespace
