// Scroll views: dragging, the drag threshold, inertia, elastic and clamped ends, notifications.
#include <cmath>

#include "ui_test_support.h"

namespace platform::ui_test {
namespace {

// ui_menu.json on 540 x 960 (half a pixel per unit): the list's view spans x 0..540,
// y 380..580 px; its content is 3000 units (1500 px) wide, starting at the view's left
// edge, so it may move between -1920 and 0 units. Cell0's centre is at (85, 480).
constexpr Vec2 kCell0{85, 480};
// The view is 540 px, or 1080 units, wide, so 3000 units of content leave 3000 - 1080 = 1920 to
// travel.
constexpr float kContentTravel = 1920;

class ListTest : public UiFixture {
 protected:
  void SetUp() override {
    LoadFixture("ui_menu.json");
    // Connected only after the load, since list() finds its object by path in the loaded scene.
    list().dragStarted.Connect([this] { ++begins; });
    list().dragEnded.Connect([this] { ++ends; });
  }
  Probe& probe() { return Get<Probe>("Probe"); }
  ScrollRect& list() { return Get<ScrollRect>("Canvas/List"); }
  // In canvas units, while the pointer helpers take pixels: a 1 px move of the finger is 2 units
  // here.
  float contentX() { return Get<RectTransform>("Canvas/List/Content").anchoredPosition().x; }
  // Press on Cell0 and move `dx` pixels in `steps` frames, still held.
  void HoldAndMove(float dx, int steps) {
    Press(kCell0);
    // Each position is worked out from the press point, so the last frame lands on exactly `dx`:
    // -200 in 10 steps goes -20, -40, ... -200. Pass ReleaseAt the same `dx`, or the release
    // itself brings a further move.
    for (int i = 1; i <= steps; ++i) MoveTo(kCell0 + Vec2{dx * static_cast<float>(i) / steps, 0});
  }
  void ReleaseAt(float dx) { Release(kCell0 + Vec2{dx, 0}); }

  int begins = 0, ends = 0;
};

TEST_F(ListTest, DraggingMovesTheContentWithThePointerAndClicksNothing) {
  HoldAndMove(-200, 10);
  EXPECT_TRUE(list().isDragging());
  // 200 px at half a pixel per unit.
  EXPECT_FLOAT_EQ(contentX(), -400);
  ReleaseAt(-200);
  EXPECT_FALSE(list().isDragging());
  // The whole list is compared, so a "cell0" click from the press on Cell0 would fail here too.
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"begin", "end"}));
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
}

struct ThresholdCase {
  const char* name;
  Vec2 move;  // pixels from the press
  bool drags;
};
// GoogleTest finds this by its name and signature and prints the case's name in failures instead
// of its raw bytes.
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

class DragThreshold : public ListTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(DragThreshold, SmallMovesStillClickAndLargerOnesDrag) {
  const ThresholdCase& c = GetParam();
  Press(kCell0);
  MoveTo(kCell0 + c.move);
  Release(kCell0 + c.move);
  // A press gives either the drag pair or the click, not both; a click must also leave the content
  // unmoved.
  if (c.drags) {
    EXPECT_EQ(probe().calls, (std::vector<std::string>{"begin", "end"}));
  } else {
    EXPECT_EQ(probe().calls, (std::vector<std::string>{"cell0"}));
    EXPECT_FLOAT_EQ(contentX(), 0);
  }
}

// The limit lies between 10 and 11 px, and a move of exactly 10 still clicks. {-6, 8} is 10 px in
// a straight line but 14 if the axes were added, so it would catch a sum of the two.
INSTANTIATE_TEST_SUITE_P(Moves, DragThreshold,
                         ::testing::Values(ThresholdCase{"NineLeft", {-9, 0}, false},
                                           ThresholdCase{"TenDiagonal", {-6, 8}, false},
                                           ThresholdCase{"ElevenLeft", {-11, 0}, true},
                                           // Off the list's axis still counts as a drag of the list.
                                           ThresholdCase{"ElevenUp", {0, 11}, true}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(ListTest, DragVelocityIsInCanvasUnitsPerSecond) {
  // 10 px a frame at 60 frames a second: 1200 units a second.
  HoldAndMove(-600, 60);
  // The drag covers 1200 of the 1920 units of travel, so the end of the list does not disturb the
  // speed. The tolerance is one percent.
  EXPECT_NEAR(list().velocity().x, -1200, 12);
  EXPECT_EQ(list().velocity().y, 0) << "the list does not scroll vertically";
  ReleaseAt(-600);
}

TEST_F(ListTest, ReleasedWithInertiaTheContentGlidesAndSlowsDown) {
  HoldAndMove(-200, 10);
  ReleaseAt(-200);
  float last = contentX();
  // Infinity lets the first frame pass the "smaller than the last step" check, as there is no
  // earlier step to compare.
  float lastStep = INFINITY;
  float lastSpeed = std::fabs(list().velocity().x);
  EXPECT_GT(lastSpeed, 0);
  for (int frame = 0; frame < 30; ++frame) {
    e().RunFrame();
    float step = last - contentX();
    float speed = std::fabs(list().velocity().x);
    EXPECT_GT(step, 0) << "frame " << frame << ": still gliding left";
    EXPECT_LT(step, lastStep) << "frame " << frame;
    EXPECT_LT(speed, lastSpeed) << "frame " << frame;
    last = contentX(), lastStep = step, lastSpeed = speed;
  }
  EXPECT_LT(contentX(), -400);
  e().RunSeconds(e().time().time() + 8);
  // Exactly zero, not merely small: decay by a factor alone would leave a remainder and keep the
  // content creeping.
  EXPECT_EQ(list().velocity().x, 0);
  float rest = contentX();
  e().RunFrames(5);
  EXPECT_EQ(contentX(), rest);
  EXPECT_GE(rest, -kContentTravel);
}

TEST_F(ListTest, TheSpeedDecaysByTheDecelerationRatePerSecond) {
  // Without ends, only the deceleration acts on the speed, neither a spring nor a clamp.
  list().SetMovementType(ScrollRect::MovementType::Unrestricted);
  list().SetVelocity({-3000, 0});
  e().RunFrames(60);  // one second
  // 0.135 is the share of speed left after a second: -3000 becomes -405, give or take 4.05.
  EXPECT_NEAR(list().velocity().x, -3000 * 0.135f, 3000 * 0.135f * 0.01f);
}

TEST_F(ListTest, WithoutInertiaTheContentStopsWhereItWasReleased) {
  list().SetInertia(false);
  EXPECT_FALSE(list().inertia());
  HoldAndMove(-200, 10);
  ReleaseAt(-200);
  // Half a second in which any leftover motion would show.
  e().RunFrames(30);
  EXPECT_FLOAT_EQ(contentX(), -400);
  EXPECT_EQ(list().velocity(), (Vec2{}));
}

TEST_F(ListTest, AFingerOnAGlidingListStopsIt) {
  HoldAndMove(-200, 10);
  ReleaseAt(-200);
  e().RunFrames(5);
  // Another spot inside the view than the one first pressed; the press alone must stop the glide,
  // before any move.
  Press({300, 480});
  EXPECT_EQ(list().velocity(), (Vec2{}));
  float held = contentX();
  e().RunFrames(10);
  EXPECT_EQ(contentX(), held);
  Release({300, 480});
  // Both counts stay at 1 from the first drag.
  EXPECT_EQ(begins, 1) << "holding still is no drag";
  EXPECT_EQ(ends, 1);
}

TEST_F(ListTest, DraggedPastTheStartItResistsAndSpringsBack) {
  HoldAndMove(400, 20);
  // The pointer moved 800 units; rubber banding shows much less of it.
  float stretched = contentX();
  EXPECT_GT(stretched, 0);
  EXPECT_LT(stretched, 400);
  ReleaseAt(400);
  // One second is enough for the spring to bring the content back within half a unit and the speed
  // to exactly zero.
  e().RunFrames(60);
  EXPECT_NEAR(contentX(), 0, 0.5f);
  EXPECT_EQ(list().velocity().x, 0);
}

TEST_F(ListTest, FlungPastTheEndItComesBackInside) {
  list().SetVelocity({-20000, 0});
  // The leftward extreme is kept because the overshoot is brief and the final position no longer
  // shows it.
  float furthest = 0;
  for (int frame = 0; frame < 120; ++frame) {
    e().RunFrame();
    furthest = std::min(furthest, contentX());
  }
  EXPECT_LT(furthest, -kContentTravel) << "the fling overshoots the end";
  EXPECT_NEAR(contentX(), -kContentTravel, 0.5f);
}

TEST_F(ListTest, ClampedContentNeverLeavesItsBounds) {
  list().SetMovementType(ScrollRect::MovementType::Clamped);
  HoldAndMove(300, 10);
  EXPECT_FLOAT_EQ(contentX(), 0);
  ReleaseAt(300);
  // 2000 px asks for 4000 units, over twice the travel, and takes the pointer far off the screen's
  // left edge.
  HoldAndMove(-2000, 20);
  EXPECT_FLOAT_EQ(contentX(), -kContentTravel);
  ReleaseAt(-2000);
  for (int frame = 0; frame < 60; ++frame) {
    e().RunFrame();
    // Checked after each frame, as a passing overshoot would be missed at the end; the 1e-3 allows
    // for rounding.
    ASSERT_GE(contentX(), -kContentTravel - 1e-3f);
  }
}

TEST_F(ListTest, AListSwitchedOffMidDragEndsItsDragOnce) {
  HoldAndMove(-100, 5);
  EXPECT_EQ(begins, 1);
  // Switched off between frames with the finger still down, so the end must come without a
  // release; the later release must not add a second.
  e().world().FindByPath("Canvas/List")->SetActive(false);
  MoveTo(kCell0 + Vec2{-150, 0});
  EXPECT_EQ(ends, 1);
  ReleaseAt(-150);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(UiFixture, AVerticalListScrollsAlongY) {
  GameObject& canvas = MakeCanvas();
  // The view fills the canvas, 1920 units high. The content hangs from its top edge and is 5000
  // high, leaving 3080 units to scroll.
  GameObject& view = MakeWidget("View", canvas, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  view.AddComponent<UiImage>();
  GameObject& content = MakeWidget("Content", view, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 5000}});
  auto& scroll = view.AddComponent<ScrollRect>();
  scroll.SetContent(content.GetComponent<RectTransform>());
  scroll.SetHorizontal(false);
  scroll.SetVertical(true);
  scroll.SetInertia(false);
  // The 40 px sideways must be ignored, while 100 px along y gives 200 units. With inertia off,
  // the release adds nothing to that.
  DragBy({270, 300}, {40, 100}, 5);
  auto& rt = *content.GetComponent<RectTransform>();
  EXPECT_FLOAT_EQ(rt.anchoredPosition().x, 0);
  EXPECT_FLOAT_EQ(rt.anchoredPosition().y, 200);
}

}  // namespace
}  // namespace platform::ui_test
