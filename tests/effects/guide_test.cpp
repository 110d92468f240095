// The first round's guide: a pressing hand and "press and hold" until the first jump of the
// first round ever; the next step's words while the finger is down; never again after.
#include <gtest/gtest.h>

#include "feel_support.h"
#include "platform/ui/widgets.h"
#include "ui/first_round_guide.h"

namespace {

using feel_test::FeelRound;

struct GuideView {
  explicit GuideView(FeelRound& round) : r(round) {}
  platform::GameObject& Guide() { return *r.engine->world().FindByPath("Canvas/Play/FirstRound/Guide"); }
  std::string Words() {
    return r.engine->world().FindByPath("Canvas/Play/FirstRound/Guide/Pill/Words")->GetComponent<platform::Text>()->text();
  }
  float HandY() {
    return r.engine->world().FindByPath("Canvas/Play/FirstRound/Guide/Hand")->GetComponent<platform::RectTransform>()
        ->anchoredPosition().y;
  }
  FeelRound& r;
};

TEST(FirstRoundGuide, ShowsUntilTheFirstJumpThenNeverAgain) {
  {
    FeelRound r;
    GuideView g(r);
    r.Frames(1);
    ASSERT_TRUE(g.Guide().activeInHierarchy()) << "the first round opens with the guide";
    EXPECT_EQ(g.Words(), "Press and hold");
    // The hand presses, again and again.
    float lowest = g.HandY(), highest = g.HandY();
    for (int i = 0; i < 90; ++i) {
      r.Frames(1);
      lowest = std::min(lowest, g.HandY());
      highest = std::max(highest, g.HandY());
    }
    EXPECT_GT(highest - lowest, 20.0f) << "the hand moves down and up";

    r.Pointer(platform::InputEvent::Kind::PointerDown);
    r.Frames(5);
    EXPECT_TRUE(g.Guide().activeInHierarchy()) << "still there while the figure crouches";
    EXPECT_EQ(g.Words(), "Let go to jump!");
    r.Pointer(platform::InputEvent::Kind::PointerUp);
    r.Frames(2);
    EXPECT_FALSE(g.Guide().activeInHierarchy()) << "gone with the take-off";
    EXPECT_EQ(r.store.GetInt(game::FirstRoundGuide::kDoneKey), 1);

    // The same store, a retry and a new launch: no guide.
    for (int i = 0; i < 400 && !r.Ended(); ++i) r.Frames(1);
    r.store.SetInt("RestartFlag", 1);
    r.engine->ReloadActiveScene();
    r.Frames(3);
    ASSERT_TRUE(r.engine->world().FindByPath("Canvas/Play")->activeInHierarchy()) << "a round again";
    EXPECT_FALSE(g.Guide().activeInHierarchy());
  }
  // A new launch on a store that remembers it.
  FeelRound again;
  again.store.SetInt(game::FirstRoundGuide::kDoneKey, 1);
  again.store.SetInt("RestartFlag", 1);
  again.engine->ReloadActiveScene();
  again.Frames(3);
  EXPECT_FALSE(GuideView(again).Guide().activeInHierarchy()) << "a later launch shows no guide";
}

TEST(FirstRoundGuide, AFirstRoundLeftBeforeAnyJumpShowsTheGuideAgainNextTime) {
  FeelRound r;
  GuideView g(r);
  r.Frames(2);
  ASSERT_TRUE(g.Guide().activeInHierarchy());
  r.store.SetInt("RestartFlag", 1);  // a retry straight into the round again, no jump made
  r.engine->ReloadActiveScene();
  r.Frames(3);
  EXPECT_TRUE(g.Guide().activeInHierarchy());
  EXPECT_FALSE(r.store.HasKey(game::FirstRoundGuide::kDoneKey));
}

TEST(FirstRoundGuide, HoldingUntilTheFigureTipsOverCountsAsTheFirstJump) {
  FeelRound r;
  GuideView g(r);
  r.Pointer(platform::InputEvent::Kind::PointerDown);
  ASSERT_TRUE(r.Until([&] { return r.character().GetComponent<game::PlayerController>()->lateJump(); }, 4));
  r.Frames(2);
  EXPECT_FALSE(g.Guide().activeInHierarchy());
  EXPECT_EQ(r.store.GetInt(game::FirstRoundGuide::kDoneKey), 1);
}

}  // namespace
