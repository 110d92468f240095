// The draw list: order, sizes in pixels, tints and alpha, pictures and text.
#include "platform/render/image.h"
#include "ui_test_support.h"

namespace platform::ui_test {
namespace {

// Absolute tolerance for pixels, colour channels and UVs alike, so products such as 0.8 * 0.5 *
// 0.5 need not match to the last bit.
constexpr float kEps = 1e-3f;

// Flattens a draw list to one string an item, so a single comparison checks both the order and
// that nothing extra was drawn. Text items give their text; other kinds give their texture.
std::vector<std::string> Names(const std::vector<UiDrawItem>& items) {
  std::vector<std::string> names;
  for (auto& item : items) names.push_back(item.kind == UiDrawItem::Text ? item.text : item.texture);
  return names;
}

// Checks the channels one by one, so a failure shows which of them is off and the test goes on.
void ExpectColor(Color c, Color expected) {
  EXPECT_NEAR(c.r, expected.r, kEps);
  EXPECT_NEAR(c.g, expected.g, kEps);
  EXPECT_NEAR(c.b, expected.b, kEps);
  EXPECT_NEAR(c.a, expected.a, kEps);
}

// Both helpers add a child widget and return its component, so a test can nest further widgets
// through gameObject().
class DrawListTest : public UiFixture {
 protected:
  // An Image whose sprite path names it in the list.
  UiImage& Picture(const std::string& name, GameObject& parent, const WidgetRect& s = {}) {
    // The name serves as object name and sprite path alike. These tests compare the path as a
    // label in the list and write no picture file for it.
    auto& image = MakeWidget(name, parent, s).AddComponent<UiImage>();
    image.SetSprite({name});
    return image;
  }
  Text& Label(const std::string& text, GameObject& parent, const WidgetRect& s = {}) {
    auto& label = MakeWidget(text, parent, s).AddComponent<Text>();
    label.SetText(text);
    return label;
  }
};

// "Front" is made first but has the higher sort order, so creation order alone would give the
// wrong list. "footer" is a sibling of "panel" and must wait until the panel's whole subtree has
// been drawn.
TEST_F(DrawListTest, CanvasesDrawBySortOrderThenDepthFirstWithLaterSiblingsOnTop) {
  GameObject& front = MakeCanvas("Front", 1);
  GameObject& back = MakeCanvas("Back", 0);
  UiImage& panel = Picture("panel", front);
  Picture("icon", panel.gameObject());
  Label("caption", panel.gameObject());
  Picture("footer", front);
  Picture("backdrop", back);
  EXPECT_EQ(Names(DrawList()), (std::vector<std::string>{"backdrop", "panel", "icon", "caption", "footer"}));

  // Equal sort orders keep the order the canvases were made in.
  back.GetComponent<Canvas>()->SetSortOrder(1);
  // Both canvases now have order 1 and "Front" was made first, so "backdrop" moves from the start
  // of the list to its end.
  EXPECT_EQ(Names(DrawList()), (std::vector<std::string>{"panel", "icon", "caption", "footer", "backdrop"}));
}

TEST_F(DrawListTest, HiddenThingsAreLeftOut) {
  GameObject& canvas = MakeCanvas();
  UiImage& panel = Picture("panel", canvas);
  Picture("child", panel.gameObject());
  // From here each widget is hidden for a different reason: a disabled component, zero alpha,
  // empty text, and a canvas that is switched off.
  Picture("off", canvas).SetEnabled(false);
  Picture("clear", canvas).SetColor({1, 1, 1, 0});
  Label("", canvas);
  GameObject& otherCanvas = MakeCanvas("Other");
  Picture("elsewhere", otherCanvas);
  otherCanvas.GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(Names(DrawList()), (std::vector<std::string>{"panel", "child"}));
  // Deactivating the panel's object takes its child out too, although the child itself is still
  // active.
  panel.gameObject().SetActive(false);
  EXPECT_TRUE(DrawList().empty());
}

TEST_F(DrawListTest, AScaledCellDrawsBiggerAboutItsPivot) {
  GameObject& canvas = MakeCanvas();
  // The rect lists anchor min, anchor max, pivot, position and size. With both anchors and the
  // pivot at 0.5, the cell is centred on its canvas.
  UiImage& cell = Picture("cell", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
  cell.SetCornerRadius(20);
  // Anchors from 0 to 1 with zero size make the label as large as its parent, so its edges can be
  // compared with the cell's further down.
  Text& label = Label("7", cell.gameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  label.SetFontSize(40);

  auto plain = DrawList();
  ASSERT_EQ(plain.size(), 2u);
  // The canvas draws half a pixel a unit here: 200 units become 100 px, the corner radius 20
  // becomes 10 and the font size 40 becomes 20.
  EXPECT_NEAR(plain[0].max.x - plain[0].min.x, 100, kEps);
  EXPECT_NEAR(plain[0].cornerRadius, 10, kEps);
  EXPECT_NEAR(plain[1].fontSize, 20, kEps);

  cell.transform().SetLocalScale({1.5f, 1.5f, 1});
  auto scaled = DrawList();
  ASSERT_EQ(scaled.size(), 2u);
  // 200 x 100 units at half a pixel each, times 1.5, centred on the screen centre.
  EXPECT_NEAR(scaled[0].min.x, 270 - 75, kEps);
  EXPECT_NEAR(scaled[0].max.x, 270 + 75, kEps);
  EXPECT_NEAR(scaled[0].min.y, 480 - 37.5f, kEps);
  EXPECT_NEAR(scaled[0].max.y, 480 + 37.5f, kEps);
  // Radius and font size take both factors: 20 * 0.5 * 1.5 = 15 and 40 * 0.5 * 1.5 = 30. The label
  // has no scale of its own, so it must get the 1.5 from its parent.
  EXPECT_NEAR(scaled[0].cornerRadius, 15, kEps);
  EXPECT_NEAR(scaled[1].fontSize, 30, kEps);
  EXPECT_NEAR(scaled[1].min.x, scaled[0].min.x, kEps) << "the label fills the scaled cell";
  EXPECT_NEAR(scaled[1].max.y, scaled[0].max.y, kEps);
}

TEST_F(DrawListTest, TheMenuFixtureDrawsItsButtonLabelAndList) {
  LoadFixture("ui_menu.json");
  auto items = DrawList();
  // A fatal check, because the lines below index into the list and would read past its end if it
  // were shorter.
  ASSERT_EQ(items.size(), 5u);
  const UiDrawItem& play = items[0];
  EXPECT_EQ(play.kind, UiDrawItem::Rect);
  EXPECT_NEAR(play.min.x, 170, kEps);
  EXPECT_NEAR(play.max.y, 220, kEps);
  EXPECT_NEAR(play.cornerRadius, 12, kEps);
  ExpectColor(play.color, {0.2f, 0.6f, 1, 1});
  const UiDrawItem& label = items[1];
  EXPECT_EQ(label.kind, UiDrawItem::Text);
  EXPECT_EQ(label.text, "Play");
  EXPECT_NEAR(label.fontSize, 32, kEps);
  EXPECT_TRUE(label.bold);
  EXPECT_EQ(label.hAlign, 1);
  EXPECT_EQ(label.vAlign, 1);
  // Compared exactly, unlike the values above: the alpha has to reach the list without any
  // rounding on the way.
  EXPECT_EQ(items[2].color.a, 0.2f) << "the list's backdrop";
}

TEST_F(DrawListTest, ButtonStatesTintTheirTargetGraphic) {
  GameObject& canvas = MakeCanvas();
  Button& button = MakeButton("B", canvas, {}, nullptr);
  button.targetGraphic()->SetColor({0.5f, 1, 1, 1});
  // The colours are given in the order normal, pressed, disabled. Each is multiplied into the
  // graphic's own colour rather than replacing it.
  button.SetColors({1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 0.25f});
  ExpectColor(DrawList()[0].color, {0.5f, 1, 1, 1});
  Press({270, 480});
  // Channel by channel, graphic times pressed tint: 0.5 * 0.5 = 0.25, then 1 * 0.5 = 0.5 for green
  // and blue, and alpha 1 * 1 = 1.
  ExpectColor(DrawList()[0].color, {0.25f, 0.5f, 0.5f, 1});
  Release({270, 480});
  // The graphic's own colour must survive the press. If the tint were written back into it, red
  // would stay at 0.25 after the release.
  ExpectColor(DrawList()[0].color, {0.5f, 1, 1, 1});
  button.SetInteractable(false);
  ExpectColor(DrawList()[0].color, {0.5f, 1, 1, 0.25f});
}

TEST_F(DrawListTest, AButtonTintsAnAuthoredTargetOnAnotherObject) {
  GameObject& canvas = MakeCanvas();
  UiImage& frame = Picture("frame", canvas);
  GameObject& hit = MakeWidget("Hit", canvas);
  hit.AddComponent<UiImage>().SetColor({1, 1, 1, 0});  // invisible, takes the pointer
  Button& button = hit.AddComponent<Button>();
  button.SetTargetGraphic(&frame);
  button.SetInteractable(false);
  auto items = DrawList();
  // The button's own image has zero alpha and is left out, so the frame is the sole item.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].texture, "frame");
  // The frame's own colour is never set in this test, so the product is the bare disabled tint.
  ExpectColor(items[0].color, button.disabledColor());
}

TEST_F(DrawListTest, GroupAlphaMultipliesDownTheHierarchy) {
  GameObject& canvas = MakeCanvas();
  UiImage& panel = Picture("panel", canvas);
  panel.SetColor({1, 1, 1, 0.8f});
  Picture("child", panel.gameObject());
  panel.gameObject().AddComponent<CanvasGroup>().SetAlpha(0.5f);
  canvas.AddComponent<CanvasGroup>().SetAlpha(0.5f);
  auto items = DrawList();
  ASSERT_EQ(items.size(), 2u);
  // The panel's own 0.8 times both groups: 0.8 * 0.5 * 0.5 = 0.2.
  EXPECT_NEAR(items[0].color.a, 0.2f, kEps);
  // The child gets the two group alphas, 0.5 * 0.5 = 0.25, but not the 0.8 of its parent's image;
  // with that it would be 0.2. Image colour stays with its widget, while group alpha is passed
  // down.
  EXPECT_NEAR(items[1].color.a, 0.25f, kEps);
}

TEST_F(DrawListTest, PreserveAspectFitsTheSpriteInsideItsRect) {
  Image png;
  png.width = 200;
  png.height = 100;
  // Four bytes a pixel, all 255: an opaque white picture. What counts for the test is its 2:1
  // shape.
  png.rgba.assign(200 * 100 * 4, 255);
  std::filesystem::create_directories(assetsDir() / "pictures");
  std::string error;
  ASSERT_TRUE(SavePng(assetsDir() / "pictures/wide.png", png, &error)) << error;

  GameObject& canvas = MakeCanvas();
  UiImage& image = MakeWidget("Wide", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}})
                       .AddComponent<UiImage>();
  image.SetSprite({"pictures/wide.png"});
  auto stretched = DrawList();
  // Without the aspect flag the picture is stretched over the whole square rect, 100 units or 50
  // px high.
  EXPECT_NEAR(stretched[0].max.y - stretched[0].min.y, 50, kEps);
  image.SetPreserveAspect(true);
  auto fitted = DrawList();
  ASSERT_EQ(fitted.size(), 1u);
  EXPECT_EQ(fitted[0].kind, UiDrawItem::Image);
  EXPECT_EQ(fitted[0].texture, "pictures/wide.png");
  // A 2:1 picture in a 50 x 50 px square is limited by its width: 50 x 25 px, centred on (270,
  // 480). That gives x 245..295 and y 467.5..492.5.
  EXPECT_NEAR(fitted[0].min.x, 245, kEps);
  EXPECT_NEAR(fitted[0].max.x, 295, kEps);
  EXPECT_NEAR(fitted[0].min.y, 480 - 12.5f, kEps);
  EXPECT_NEAR(fitted[0].max.y, 480 + 12.5f, kEps);
}

TEST_F(DrawListTest, ARawImageShowsItsUvRectCountedFromTheTop) {
  GameObject& canvas = MakeCanvas();
  auto& raw = MakeWidget("Raw", canvas).AddComponent<RawImage>();
  raw.SetTexture({"pictures/atlas.png"});
  // The rect is x, y, width, height with y counted from the bottom, so it covers 0.5..0.75
  // upwards. The draw list counts from the top, which turns that into 1 - 0.75 = 0.25 to 1 - 0.5 =
  // 0.5. The x range 0.25..0.75 is not flipped.
  raw.SetUvRect({0.25f, 0.5f, 0.5f, 0.25f});
  auto items = DrawList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, UiDrawItem::Image);
  EXPECT_NEAR(items[0].uvMin.x, 0.25f, kEps);
  EXPECT_NEAR(items[0].uvMin.y, 0.25f, kEps);
  EXPECT_NEAR(items[0].uvMax.x, 0.75f, kEps);
  EXPECT_NEAR(items[0].uvMax.y, 0.5f, kEps);
}

TEST_F(DrawListTest, TextAlignmentNamesMapToTheRenderersAlignments) {
  struct Case {
    const char* name;
    int h, v;
  };
  // Horizontally 0, 1, 2 mean left, centre, right; vertically they mean upper, middle, lower. The
  // four corners and the centre would show the two axes being swapped or reversed.
  for (Case c : {Case{"upperLeft", 0, 0}, Case{"middleCenter", 1, 1}, Case{"lowerRight", 2, 2},
                 Case{"upperRight", 2, 0}, Case{"lowerLeft", 0, 2}}) {
    TextAnchor anchor;
    ASSERT_TRUE(TextAnchorFromName(c.name, anchor)) << c.name;
    EXPECT_STREQ(TextAnchorName(anchor), c.name);
    GameObject& canvas = MakeCanvas(c.name);
    Label("x", canvas).SetAlignment(anchor);
    // Canvases from earlier passes stay in the world, so the list grows by one label a pass. The
    // newest canvas draws last among equal sort orders, which is why back() is the label of this
    // case.
    auto items = DrawList();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().hAlign, c.h) << c.name;
    EXPECT_EQ(items.back().vAlign, c.v) << c.name;
  }
}

}  // namespace
}  // namespace platform::ui_test
