// How soon the figure answers the finger: the lean within 0.1 s of a press, and the take-off
// within 0.15 s of the release of a quick tap, at the frame rates of slow and fast screens.
#include <gtest/gtest.h>

#include "play_support.h"

namespace play_test {
namespace {

struct Answer {
  const char* name;
  int fps;
  int holdFrames;      // frames the finger stays down (1: released on the next frame)
  double leanWithin;   // seconds from the press to the first frame that leans; 0: not checked
  double takeOffWithin;  // seconds from the release to the first frame the figure rises
};
// Named by its case in test listings, not dumped as bytes.
void PrintTo(const Answer& c, std::ostream* os) { *os << c.name; }

class Responsiveness : public testing::TestWithParam<Answer> {};

TEST_P(Responsiveness, TheFigureAnswersThePressAndTheReleaseInTime) {
  const Answer& c = GetParam();
  platform::MemoryPrefStore store;
  auto engine = testing_support::MakeRetryEngine(store, 1.0 / c.fps);
  testing_support::LoadOrFail(*engine, "play_flat");
  engine->RunFrame();
  auto& character = *game::GameManager::Instance().SpawnedCharacter();
  auto& player = *character.GetComponent<game::PlayerController>();
  const float standing = character.transform().position().y;
  auto pointer = [&](platform::InputEvent::Kind kind) {
    platform::InputEvent e;
    e.kind = kind;
    e.position = {270, 480};
    engine->QueueInput(e);
  };
  const double frame = 1.0 / c.fps;
  int leanedAt = -1, rose = -1;
  pointer(platform::InputEvent::Kind::PointerDown);
  for (int f = 0; f < 3 * c.fps && rose < 0; ++f) {
    if (f == c.holdFrames) pointer(platform::InputEvent::Kind::PointerUp);
    engine->RunFrame();
    if (leanedAt < 0 && player.Pitch() != 0) leanedAt = f;
    if (rose < 0 && character.transform().position().y > standing + 0.001f) rose = f;
  }
  if (c.leanWithin > 0) {
    ASSERT_GE(leanedAt, 0) << "it never leaned";
    EXPECT_LE(leanedAt * frame, c.leanWithin + 1e-9) << "leaned " << leanedAt << " frames after the press";
  }
  ASSERT_GE(rose, 0) << "it never took off";
  EXPECT_LE((rose - c.holdFrames) * frame, c.takeOffWithin + 1e-9)
      << "rose " << rose - c.holdFrames << " frames after the release";
  EXPECT_TRUE(player.jumped());
}

INSTANTIATE_TEST_SUITE_P(
    FrameRates, Responsiveness,
    testing::Values(
        // A tap let go on the next frame: no lean, the jump's own take-off.
        Answer{"TapAt30", 30, 1, 0, 0.15}, Answer{"TapAt60", 60, 1, 0, 0.15}, Answer{"TapAt144", 144, 1, 0, 0.15},
        // Held a third of a second: it leans at once and leaves as the finger lifts.
        Answer{"HoldAt30", 30, 10, 0.1, 0.05}, Answer{"HoldAt60", 60, 20, 0.1, 0.05},
        Answer{"HoldAt144", 144, 48, 0.1, 0.05}),
    [](const testing::TestParamInfo<Answer>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace play_test
