// The screenshot key: one request per press of space, named from the local clock.
#include "screens/screen_shot.h"

#include <gtest/gtest.h>

#include "app/register_game.h"
#include "platform/system/system.h"
#include "testing/fixture.h"

namespace game {
namespace {

using platform::InputEvent;

// One case serves two suites: in ScreenShotHash fileName is just the word and the hash, in
// ScreenShotName it is the full name with the date and time.
struct NameCase {
  const char* name;
  int64_t ticks;
  std::string fileName;
};
// Named by its case in test listings, not dumped as bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ScreenShotHash : public ::testing::TestWithParam<NameCase> {};

// The hash part of the name: the word, the signed hash, nothing between them.
TEST_P(ScreenShotHash, FoldsTheHighHalfOfTheTicksIntoTheLowAndReadsItSigned) {
  // The two 32-bit halves are combined with exclusive or and read as a signed int. For (1LL << 32)
  // | 3 that is 1 ^ 3 = 2; 0xFFFFFFD6 has a zero high half and reads as -42; equal halves give 0.
  EXPECT_EQ("screenshot" + std::to_string(ScreenShot::TicksHash(GetParam().ticks)) + ".png", GetParam().fileName);
}

// The case name becomes part of the test's name, so it must be unique in the suite and hold no
// spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenShotHash,
    ::testing::Values(NameCase{"Small", 42, "screenshot42.png"},
                      NameCase{"LowBitsAloneNegative", 0xFFFFFFD6LL, "screenshot-42.png"},
                      NameCase{"HighBitsFoldIn", (1LL << 32) | 3, "screenshot2.png"},
                      NameCase{"HalvesCancel", 0x1234567812345678LL, "screenshot0.png"},
                      NameCase{"SmallestInt", 0x80000000LL, "screenshot-2147483648.png"},
                      NameCase{"ADayIn2024", 638500000000000000LL, "screenshot-238409635.png"},
                      NameCase{"Zero", 0, "screenshot0.png"}),
    [](const auto& test) { return std::string(test.param.name); });

class ScreenShotName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ScreenShotName, IsTheWordTheLocalTimeToTheMillisecondAndTheHash) {
  EXPECT_EQ(ScreenShot::FileNameFor(GetParam().ticks), GetParam().fileName);
}

// Ticks are 100 ns since 0001-01-01 00:00; the dates were worked out independently.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenShotName,
    ::testing::Values(
        NameCase{"TheFirstTick", 0, "screenshot_0001-01-01_00-00-00-000_0.png"},
        NameCase{"SevenMinutesIn", 0xFFFFFFD6LL, "screenshot_0001-01-01_00-07-09-496_-42.png"},
        NameCase{"ADayIn2024", 638500000000000000LL, "screenshot_2024-04-29_15-06-40-000_-238409635.png"},
        NameCase{"TheLastMillisecondOfALeapDay", 638448479999990000LL,
                 "screenshot_2024-02-29_23-59-59-999_" + std::to_string(ScreenShot::TicksHash(638448479999990000LL)) +
                     ".png"},
        NameCase{"TheFirstOfMarchOfACenturyLeapYear", 630874656000000000LL,
                 "screenshot_2000-03-01_00-00-00-000_" + std::to_string(ScreenShot::TicksHash(630874656000000000LL)) +
                     ".png"},
        NameCase{"TheEndOfYear9999", 3155378975999990000LL,
                 "screenshot_9999-12-31_23-59-59-999_" + std::to_string(ScreenShot::TicksHash(3155378975999990000LL)) +
                     ".png"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ScreenShotNames, SortInTheOrderTheShotsWereTaken) {
  // A second apart, a minute, a day, a year: the hashes jump about, the names must not.
  const std::vector<int64_t> moments = {638500000000000000LL, 638500000010000000LL, 638500000600000000LL,
                                        638500864000000000LL, 638816000000000000LL};
  // The names are compared as plain strings. The date and time come first, zero-padded and largest
  // unit first, so the signed hash of varying length at the end could only decide between shots of
  // the same millisecond.
  for (size_t i = 1; i < moments.size(); ++i)
    EXPECT_LT(ScreenShot::FileNameFor(moments[i - 1]), ScreenShot::FileNameFor(moments[i])) << i;
}

// An engine with no scene loaded, one ScreenShot added by hand and a clock that the test sets.
// Tests queue keys, run frames and then read the requests that the system recorded.
class ScreenShotKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EngineOptions o;
    o.assetsDir = testing_support::AssetsDir();
    o.echoLog = false;
    // The lambda reads the member each time the clock is asked, so a test can move time on between
    // frames by assigning ticks. It holds this, so the engine must not outlive the fixture.
    o.system = std::make_unique<platform::NullSystemDevice>([this] { return ticks; });
    o.registerGame = RegisterGameComponents;
    engine = std::make_unique<platform::Engine>(std::move(o));
    shot = &engine->world().CreateObject("Screenshots").AddComponent<ScreenShot>();
  }
  // Sends one change of the key, not a state per frame: after a down event the key stays held
  // until an up event is queued.
  void Key(platform::Key key, bool down) {
    engine->QueueInput({down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, {}, 0, key});
  }
  // The whole history since SetUp, oldest first, so comparing it with a full list also catches
  // surplus shots.
  std::vector<std::string> Requested() const {
    std::vector<std::string> names;
    for (const auto& r : engine->system().screenshotHistory()) names.push_back(r.fileName);
    return names;
  }
  int64_t ticks = 42;
  std::unique_ptr<platform::Engine> engine;
  // Not owned: the component belongs to the engine's world and goes with it.
  ScreenShot* shot = nullptr;
};

TEST_F(ScreenShotKeyTest, HoldingSpaceForManyFramesTakesOneShotAtTwiceTheSize) {
  Key(platform::Key::Space, true);
  engine->RunFrames(10);
  // Fatal on purpose: with an empty history the index below would read past the end.
  ASSERT_EQ(Requested(), std::vector<std::string>{ScreenShot::FileNameFor(42)});
  EXPECT_EQ(engine->system().screenshotHistory()[0].factor, 2);
  EXPECT_EQ(shot->shotCount, 1);
}

TEST_F(ScreenShotKeyTest, EachNewPressTakesAnotherNamedFromTheClockOfThatMoment) {
  Key(platform::Key::Space, true);
  engine->RunFrame();
  Key(platform::Key::Space, false);
  engine->RunFrame();
  // Changed only after the first shot was requested. The second name must follow the new value,
  // which shows that the clock is read at the press and not kept from the start.
  ticks = 0xFFFFFFD6LL;
  Key(platform::Key::Space, true);
  engine->RunFrame();
  EXPECT_EQ(Requested(),
            (std::vector<std::string>{ScreenShot::FileNameFor(42), ScreenShot::FileNameFor(0xFFFFFFD6LL)}));
  EXPECT_EQ(shot->shotCount, 2);
}

// At the end of this frame the key is already up again, so a check of the held state alone would
// miss the press.
TEST_F(ScreenShotKeyTest, PressAndReleaseWithinOneFrameStillCounts) {
  Key(platform::Key::Space, true);
  Key(platform::Key::Space, false);
  engine->RunFrame();
  EXPECT_EQ(Requested().size(), 1u);
}

TEST_F(ScreenShotKeyTest, OtherKeysAndThePointerTakeNone) {
  Key(platform::Key::S, true);
  Key(platform::Key::Return, true);
  engine->QueueInput({InputEvent::Kind::PointerDown, {10, 10}, 0});
  // More than one frame, so that a late reaction would show too.
  engine->RunFrames(3);
  EXPECT_TRUE(Requested().empty());
  EXPECT_EQ(shot->shotCount, 0);
}

TEST_F(ScreenShotKeyTest, DisabledComponentTakesNone) {
  shot->SetEnabled(false);
  Key(platform::Key::Space, true);
  engine->RunFrame();
  EXPECT_TRUE(Requested().empty());
}

TEST(ScreenShotInTheGame, MainSceneHasTheKeyAndItCountsFromZero) {
  auto engine = testing_support::MakeEngine();
  testing_support::LoadOrFail(*engine, "main");
  std::vector<ScreenShot*> found;
  engine->world().FindAll(found);
  // Two of them would each answer the same press. The check is fatal because found[0] is read
  // next.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->shotCount, 0);
}

}  // namespace
}  // namespace game
