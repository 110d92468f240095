// Canvas scaling and rect layout: anchors, pivot, size and scale to screen pixels.
#include <fstream>
#include <string>

#include "testing/allocation_counter.h"

#include "ui_test_support.h"

namespace platform::ui_test {
namespace {

constexpr float kEps = 1e-3f;

void ExpectRect(const UiRect& r, Vec2 min, Vec2 max) {
  EXPECT_NEAR(r.min.x, min.x, kEps);
  EXPECT_NEAR(r.min.y, min.y, kEps);
  EXPECT_NEAR(r.max.x, max.x, kEps);
  EXPECT_NEAR(r.max.y, max.y, kEps);
}

// One screen to scale a canvas for. A match of 0 follows the width, 1 the height, and values
// between blend the two.
struct ScaleCase {
  const char* name;
  Vec2 screen;
  float match;
  float scale;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

// UiFixture is already a test fixture, so the parameter comes in through WithParamInterface;
// deriving from TestWithParam as well would bring in a second Test base.
class CanvasScaling : public UiFixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaling, ScaleFactorAndCanvasSizeFollowTheScreen) {
  const ScaleCase& c = GetParam();
  e().SetScreenSize(c.screen);
  GameObject& root = MakeCanvas();
  Canvas& canvas = *root.GetComponent<Canvas>();
  canvas.SetMatchWidthOrHeight(c.match);
  EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-4f);
  // The canvas size is the screen divided by the scale, so it varies with the screen's shape: 1080
  // x 2400 at 1.118 gives about 966 x 2147 units. The tolerance is wider because dividing by the
  // rounded expected scale magnifies its error.
  EXPECT_NEAR(canvas.size().x, c.screen.x / c.scale, 0.01f);
  EXPECT_NEAR(canvas.size().y, c.screen.y / c.scale, 0.01f);
  // The canvas's own rect is the whole screen.
  ExpectRect(root.GetComponent<RectTransform>()->ScreenRect(), {0, 0}, c.screen);
}

// The scale is a weighted geometric mean of the width and height ratios to 1080 x 1920.
// TallerPhone has ratios 1 and 1.25, and at match 0.5 that is sqrt(1 * 1.25). LandscapeAveraged
// has 1.7778 and 0.5625, whose product is 1, so its scale is 1; an arithmetic mean would give
// about 1.17. The lambda's names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScaling,
    ::testing::Values(ScaleCase{"HalfSizePortrait", {540, 960}, 0.5f, 0.5f},
                      ScaleCase{"ReferencePortrait", {1080, 1920}, 0.5f, 1.0f},
                      ScaleCase{"TallerPhone", {1080, 2400}, 0.5f, 1.1180340f},  // sqrt(1.25)
                      ScaleCase{"LandscapeAveraged", {1920, 1080}, 0.5f, 1.0f},
                      ScaleCase{"LandscapeByWidth", {1920, 1080}, 0.0f, 1.7777778f},
                      ScaleCase{"LandscapeByHeight", {1920, 1080}, 1.0f, 0.5625f}),
    [](const auto& c) { return std::string(c.param.name); });

// A zero screen side would give a scale of 0, by which the canvas size is then divided, and a zero
// reference side would itself be a divisor. The fallback is exactly 1. ScaleFactor is static, so
// no engine is needed.
TEST(CanvasScaleFactor, DegenerateSizesScaleByOne) {
  EXPECT_EQ(Canvas::ScaleFactor({0, 960}, {1080, 1920}, 0.5f), 1);
  EXPECT_EQ(Canvas::ScaleFactor({540, 960}, {0, 1920}, 0.5f), 1);
}

// A widget placed directly on the canvas, with its layout in canvas units and the expected result
// in pixels, y counted upwards from the bottom.
struct RectCase {
  const char* name;
  WidgetRect rect;
  Vec2 min, max;  // expected screen pixels on 540 x 960 (0.5 px per unit)
};
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

class RectLayout : public UiFixture, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectLayout, AnchorsPivotAndSizeGiveTheScreenRect) {
  const RectCase& c = GetParam();
  GameObject& canvas = MakeCanvas();
  GameObject& w = MakeWidget("W", canvas, c.rect);
  ExpectRect(w.GetComponent<RectTransform>()->ScreenRect(), c.min, c.max);
}

// Size is added to the span between the anchors, and position moves the pivot. StretchWithInset:
// 1080 - 100 = 980 units wide, centred, so 50..1030 units or 25..515 px.
// TopRightCornerPivotTopRight: the top right corner lies at (1040, 1860) units, or (520, 930) px.
// StretchPivotOffCentre: 1080 - 40 = 1040 units wide from x = 20, so 10..530 px, and 300 units
// upwards from mid-height 960, so 480..630 px.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectLayout,
    ::testing::Values(
        RectCase{"CentredFixedSize", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {220, 455}, {320, 505}},
        RectCase{"CentredAndMoved", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -200}, {200, 100}}, {270, 355}, {370, 405}},
        RectCase{"BottomLeftCorner", {{0, 0}, {0, 0}, {0, 0}, {40, 60}, {200, 100}}, {20, 30}, {120, 80}},
        RectCase{"TopRightCornerPivotTopRight", {{1, 1}, {1, 1}, {1, 1}, {-40, -60}, {200, 100}}, {420, 880}, {520, 930}},
        RectCase{"FullStretch", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {0, 0}, {540, 960}},
        RectCase{"StretchWithInset", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}}, {25, 50}, {515, 910}},
        RectCase{"TopBarStretchedAcross", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 160}}, {0, 880}, {540, 960}},
        RectCase{"StretchPivotOffCentre", {{0, 0.5f}, {1, 0.5f}, {0, 0}, {20, 0}, {-40, 300}}, {10, 480}, {530, 630}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(UiFixture, ChildRectsNestInTheirParents) {
  GameObject& canvas = MakeCanvas();
  GameObject& panel = MakeWidget("Panel", canvas, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 600}});
  // Anchors and pivot at (1, 1) put the child's top right corner on the panel's, at (500, 700)
  // units. It covers 400..500 x 650..700 units, which is halved for the screen.
  GameObject& child = MakeWidget("Child", panel, {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 50}});
  // Panel: units 100..500 x 100..700; the child sits in its top-right corner.
  ExpectRect(child.GetComponent<RectTransform>()->ScreenRect(), {200, 325}, {250, 350});
  EXPECT_EQ(child.GetComponent<RectTransform>()->rect().size(), (Vec2{100, 50}));
}

TEST_F(UiFixture, ScaleEnlargesARectAboutItsPivotAndScalesItsChildren) {
  GameObject& canvas = MakeCanvas();
  GameObject& cell = MakeWidget("Cell", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {200, 100}});
  cell.transform().SetLocalScale({1.5f, 1.5f, 1});
  GameObject& inner = MakeWidget("Inner", cell, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 20}});
  // The pivot (bottom centre) stays at the screen centre; 300 x 150 units = 150 x 75 px.
  ExpectRect(cell.GetComponent<RectTransform>()->ScreenRect(), {195, 480}, {345, 555});
  // The child starts at the cell's bottom left corner and is enlarged with it: 20 units * 1.5 *
  // 0.5 = 15 px a side.
  ExpectRect(inner.GetComponent<RectTransform>()->ScreenRect(), {195, 480}, {210, 495});
  // The rect itself (canvas units, before scale) is unchanged.
  EXPECT_EQ(cell.GetComponent<RectTransform>()->rect().size(), (Vec2{200, 100}));
}

TEST_F(UiFixture, SetSizeGivesTheRectThatSizeWhateverTheAnchors) {
  GameObject& canvas = MakeCanvas();
  // Point anchors, full stretch and a partial stretch. As the size is added to the anchor span, a
  // width of 300 needs a different stored value in each: 300, 300 - 1080 = -780, and 300 - 540 =
  // -240.
  for (WidgetRect rect : {WidgetRect{{0.5f, 0.5f}, {0.5f, 0.5f}}, WidgetRect{{0, 0}, {1, 1}},
                          WidgetRect{{0.25f, 0}, {0.75f, 0.5f}}}) {
    GameObject& w = MakeWidget("W", canvas, rect);
    auto& rt = *w.GetComponent<RectTransform>();
    rt.SetSize({300, 120});
    EXPECT_NEAR(rt.rectWidth(), 300, kEps);
    EXPECT_NEAR(rt.rectHeight(), 120, kEps);
  }
}

TEST_F(UiFixture, LocalPositionInParentIsThePivotRelativeToTheParentPivot) {
  GameObject& canvas = MakeCanvas();
  // The content hangs on the canvas's left edge over its full height, with its pivot at the middle
  // of that edge, at (0, 960) units.
  GameObject& content = MakeWidget("Content", canvas, {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {2000, 0}});
  GameObject& cell = MakeWidget("Cell", content, {{0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {150, 0}, {300, 300}});
  auto& rt = *cell.GetComponent<RectTransform>();
  // Content's pivot is at its left edge, so the cell's centre is 150 units right of it.
  EXPECT_NEAR(rt.localPositionInParent().x, 150, kEps);
  EXPECT_NEAR(rt.localPositionInParent().y, 0, kEps);
  rt.SetLocalPositionInParent({700, 40});
  EXPECT_NEAR(rt.localPositionInParent().x, 700, kEps);
  EXPECT_NEAR(rt.localPositionInParent().y, 40, kEps);
  // The setter has to move the cell on screen too, not just echo the value back: 700 * 0.5 = 350
  // px, and (960 + 40) * 0.5 = 500 px.
  EXPECT_NEAR(rt.ScreenRect().center().x, 350, kEps);
  EXPECT_NEAR(rt.ScreenRect().center().y, 500, kEps);
}

TEST_F(UiFixture, AnObjectWithoutRectTransformFillsItsParent) {
  GameObject& canvas = MakeCanvas();
  GameObject& panel = MakeWidget("Panel", canvas, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 600}});
  // A bare object between two widgets. Layout has to pass the panel's rect through it, so the
  // stretched inner widget ends up with the panel's 100..500 x 100..700 units.
  GameObject& plain = e().world().CreateObject("Plain", &panel.transform());
  GameObject& inner = MakeWidget("Inner", plain, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  ExpectRect(inner.GetComponent<RectTransform>()->ScreenRect(), {50, 50}, {250, 350});
}

// Without a canvas above, the top object lays out on the whole screen at a pixel a unit.
TEST_F(UiFixture, WidgetsWithNoCanvasAboveLayOutOnTheScreen) {
  GameObject& top = e().world().CreateObject("Top");
  GameObject& panel = MakeWidget("Panel", top, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 300}});
  GameObject& inner = MakeWidget("Inner", panel, {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 40}});
  ExpectRect(panel.GetComponent<RectTransform>()->ScreenRect(), {100, 100}, {300, 400});
  // At one pixel a unit the panel's top right corner is at (300, 400), and the 50 x 40 child
  // reaches down and left from there.
  ExpectRect(inner.GetComponent<RectTransform>()->ScreenRect(), {250, 360}, {300, 400});
}

// Layout runs for every widget every frame: working out a deeply nested rect takes nothing
// from the heap.
TEST_F(UiFixture, LayingOutANestedWidgetAllocatesNothing) {
  GameObject& canvas = MakeCanvas();
  GameObject* parent = &canvas;
  // All twelve levels stretch over their parents, so the innermost rect is still the whole screen
  // and the expected result stays simple at full depth.
  for (int i = 0; i < 12; ++i) parent = &MakeWidget("Level" + std::to_string(i), *parent, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  auto& rt = *parent->GetComponent<RectTransform>();
  // The count is read after the widgets are built and the component is looked up, since building
  // them allocates. The results go into locals and are checked after the second reading, so the
  // rect checks cannot add to the count.
  const long long before = testing_support::AllocationCount();
  const UiRect screen = rt.ScreenRect();
  const Vec2 local = rt.ScreenPointToLocal({10, 10});
  EXPECT_EQ(testing_support::AllocationCount() - before, 0);
  ExpectRect(screen, {0, 0}, {540, 960});
  // Local points are measured from the pivot, here the centre: 10 px is 20 units, and 20 - 540 =
  // -520.
  EXPECT_NEAR(local.x, -520, kEps);
}

TEST_F(UiFixture, ScreenPointsConvertToLocalUnits) {
  GameObject& canvas = MakeCanvas();
  GameObject& w = MakeWidget("W", canvas, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 600}});
  // Undoes the layout: (100, 150) px is (200, 300) units on the canvas, less the pivot at (100,
  // 100).
  Vec2 local = w.GetComponent<RectTransform>()->ScreenPointToLocal({100, 150});
  EXPECT_NEAR(local.x, 100, kEps);
  EXPECT_NEAR(local.y, 200, kEps);
}

struct BadField {
  const char* name;
  const char* component;  // JSON of one component on the canvas's child
  const char* message;    // part of the load error
};
void PrintTo(const BadField& c, std::ostream* os) { *os << c.name; }

class BadUiFields : public UiFixture, public ::testing::WithParamInterface<BadField> {};

TEST_P(BadUiFields, AreRefusedNamingTheField) {
  TempDir dir;
  auto file = dir.path() / "bad.json";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before LoadFile reads it.
  std::ofstream(file) << R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "W", "components": [)"
                      << GetParam().component << "]}]}]}";
  std::string error;
  EXPECT_FALSE(e().scenes().LoadFile(file, &error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  EXPECT_NE(error.find("Canvas/W"), std::string::npos) << error;
  // A refused file must leave nothing behind: even the canvas, which is valid by itself, may not
  // stay in the world.
  EXPECT_EQ(e().world().FindByPath("Canvas"), nullptr);
}

// Where just the field name is expected, the rest of the message is free to change. The numeric
// cases lie outside the accepted range, and a font size of 0 shows that zero itself is refused.
// MissingSprite has a well-formed field whose file does not exist.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadUiFields,
    ::testing::Values(
        BadField{"Alignment", R"({"type": "Text", "alignment": "middle"})", "unknown alignment 'middle'"},
        BadField{"FontSize", R"({"type": "Text", "fontSize": 0})", "fontSize"},
        BadField{"MovementType", R"({"type": "ScrollRect", "movementType": "bouncy"})", "unknown movement type 'bouncy'"},
        BadField{"DecelerationRate", R"({"type": "ScrollRect", "decelerationRate": 1.5})", "decelerationRate"},
        BadField{"Match", R"({"type": "Canvas", "matchWidthOrHeight": 2})", "matchWidthOrHeight"},
        BadField{"CornerRadius", R"({"type": "Image", "cornerRadius": -4})", "cornerRadius"},
        BadField{"MissingSprite", R"({"type": "Image", "sprite": "pictures/none.png"})", "missing asset file"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace platform::ui_test
