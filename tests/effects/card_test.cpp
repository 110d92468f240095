// The in-play "+1" pop-ups and the end-of-round card that says how the round ended.
#include <gtest/gtest.h>

#include "feel_support.h"
#include "platform/ui/widgets.h"
#include "ui/flip_popup.h"
#include "ui/round_result.h"

namespace {

using feel_test::FeelRound;
using platform::Vec3;

// The spot and pitch decide the ending: LowerOnto brings the figure down there at that tilt, where
// 0 is upright. The title is the exact text expected in the given language.
struct CardCase {
  const char* name;
  Vec3 spot;
  float pitch;
  const char* language;
  const char* title;
};
// Named by its case in test listings, not dumped as bytes.
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }

class EndOfRoundCard : public testing::TestWithParam<CardCase> {};

TEST_P(EndOfRoundCard, SaysHowTheRoundEnded) {
  const CardCase& c = GetParam();
  FeelRound r("feel_flat", true, c.language);
  r.LowerOnto(c.spot, c.pitch);
  ASSERT_TRUE(r.Ended());
  platform::GameObject* card = r.engine->world().FindByPath("Canvas/GameOver");
  // The card may open some time after the round ends, so it is polled for up to 6 seconds, which
  // is 360 frames.
  ASSERT_TRUE(r.Until([&] { return card->activeInHierarchy(); }, 6));
  auto* title = r.engine->world().FindByPath("Canvas/GameOver/Card/Title")->GetComponent<platform::Text>();
  EXPECT_EQ(title->text(), c.title);
}

// The last case uses the same spot as the perfect landings, so the tilt of 300 alone turns a win
// into a fall. The English crash is upright, at another spot.
INSTANTIATE_TEST_SUITE_P(
    Endings, EndOfRoundCard,
    testing::Values(CardCase{"PerfectEn", {0, 0.1f, -4}, 0, "en", "Perfect landing!"},
                    CardCase{"MissedEn", {0, 0, 3}, 0, "en", "Missed the target"},
                    CardCase{"CrashedEn", {4, 1, 0}, 0, "en", "Crashed!"},
                    CardCase{"PerfectRu", {0, 0.1f, -4}, 0, "ru", "Точно в цель!"},
                    CardCase{"MissedRu", {0, 0, 3}, 0, "ru", "Мимо цели"},
                    CardCase{"CrashedRu", {0, 0.1f, -4}, 300, "ru", "Падение!"}),
    [](const testing::TestParamInfo<CardCase>& p) { return std::string(p.param.name); });

// Sharing the fixture's name is no clash, since the parameterized tests are registered under
// "Endings/EndOfRoundCard".
TEST(EndOfRoundCard, AKeyTheTableLacksFallsBackToTheRoundOverWords) {
  FeelRound r;
  auto& result = *r.engine->world().FindByPath("Canvas/GameOver/Card/Title")->GetComponent<game::RoundResult>();
  // Changed after the scene has loaded but before the landing, so the key must be looked up when
  // the round ends. An upright landing on the target is the ending that uses it.
  result.perfectKey = "NoSuchKey";
  r.LowerOnto({0, 0.1f, -4}, 0);
  platform::GameObject* card = r.engine->world().FindByPath("Canvas/GameOver");
  ASSERT_TRUE(r.Until([&] { return card->activeInHierarchy(); }, 6));
  EXPECT_EQ(r.engine->world().FindByPath("Canvas/GameOver/Card/Title")->GetComponent<platform::Text>()->text(),
            "Round over");
}

TEST(FlipPopups, EachCountedFlipPopsUpBiggerThanTheLastAndFadesAway) {
  FeelRound r;
  auto& popup = *r.engine->world().FindFirstActive<game::FlipPopup>();
  auto label = [&](int i) {
    return r.engine->world().FindByPath("Canvas/Play/FlipPops/Pop" + std::to_string(i))->GetComponent<platform::Text>();
  };
  EXPECT_EQ(popup.showing(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(label(i)->gameObject().activeSelf()) << "hidden until a flip counts";
  // The count is set directly, with no real flip, so the moment each pop-up starts is known to the
  // frame.
  game::GameController::Instance().SetFlipCount(1);
  r.Frames(12);  // past the spring-in
  EXPECT_EQ(popup.showing(), 1);
  EXPECT_TRUE(label(0)->gameObject().activeSelf());
  EXPECT_EQ(label(0)->text(), "+1");
  // Read 12 frames after its own flip, as the second scale is. At equal age the spring-in cancels
  // out, and the difference comes from the flip count.
  const float first = label(0)->transform().localScale().x;
  game::GameController::Instance().SetFlipCount(2);
  r.Frames(12);
  EXPECT_EQ(popup.showing(), 2) << "the first still floats away while the second pops";
  const float second = label(1)->transform().localScale().x;
  EXPECT_GT(second, first * 1.1f) << "the second flip's pop-up is bigger";
  // By the end of this wait the first pop-up is 84 frames old (12 + 12 + 60) and the second 72.
  r.Frames(60);  // a second: both are gone
  EXPECT_EQ(popup.showing(), 0);
  EXPECT_FALSE(label(0)->gameObject().activeSelf());
  EXPECT_FALSE(label(1)->gameObject().activeSelf());
}

}  // namespace
