// Pointer routing: which widget takes a press, when a press becomes a click, and locating widgets.
#include "ui_test_support.h"

namespace platform::ui_test {
namespace {

// ui_menu.json on 540 x 960: the Play button spans x 170..370, y 140..220; the list
// spans y 380..580 with cells at x 10..160 (Cell0) and 170..320 (Cell1).
constexpr Vec2 kPlay{270, 180};
// Outside both the Play button and the list, so a press here starts on no widget.
constexpr Vec2 kNowhere{500, 900};

// Loads the menu anew for each test. The accessors look their component up by path on each call
// instead of keeping a reference, so they still work after a test has destroyed and reloaded the
// scene.
class MenuTest : public UiFixture {
 protected:
  void SetUp() override { LoadFixture("ui_menu.json"); }
  Probe& probe() { return Get<Probe>("Probe"); }
  Button& play() { return Get<Button>("Canvas/Play"); }
};

TEST_F(MenuTest, PressAndReleaseOnAButtonClicksItOnce) {
  int clicks = 0;
  play().AddListener([&] { ++clicks; });
  Press(kPlay);
  EXPECT_EQ(clicks, 0) << "a press alone does not click";
  Release(kPlay);
  EXPECT_EQ(clicks, 1);
  // The button also has a call authored in the fixture file, which the Probe records as "play". A
  // click has to run that as well as the listener added in code.
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"play"}));
  // Further frames with no input must not repeat the click.
  e().RunFrames(3);
  EXPECT_EQ(clicks, 1);
}

TEST_F(MenuTest, PressAndReleaseWithinOneFrameClicks) {
  int clicks = 0;
  play().AddListener([&] { ++clicks; });
  InputEvent down{InputEvent::Kind::PointerDown, kPlay};
  InputEvent up{InputEvent::Kind::PointerUp, kPlay};
  // Both events are queued before the one frame runs, so the press and its release are handled in
  // the same update. Reading just the pointer's final state would miss the tap.
  e().QueueInput(down);
  e().QueueInput(up);
  e().RunFrame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(MenuTest, ReleasingOutsideTheButtonDoesNotClick) {
  int clicks = 0;
  play().AddListener([&] { ++clicks; });
  Press(kPlay);
  MoveTo(kNowhere);
  Release(kNowhere);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(probe().calls.empty());
}

TEST_F(MenuTest, PressingEmptySpaceAndReleasingOnAButtonDoesNotClick) {
  Press(kNowhere);
  // The release lands on the button, but the press did not start there, and a click needs both.
  MoveTo(kPlay);
  Release(kPlay);
  EXPECT_TRUE(probe().calls.empty());
}

TEST_F(MenuTest, SlidingOffAndBackOntoAButtonOutsideAScrollViewStillClicks) {
  Press(kPlay);
  // The pointer moves 60 px to x = 330, still within the button's 170..370. Travel over that
  // distance does not cancel the click here.
  MoveTo(kPlay + Vec2{60, 0});
  Release(kPlay + Vec2{60, 0});
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"play"}));
}

TEST_F(MenuTest, TheLabelOverAButtonLetsThePressThroughToIt) {
  // The label's Text is no raycast target, so the button's image under it takes the press.
  EXPECT_EQ(ui().Raycast(kPlay), e().world().FindByPath("Canvas/Play"));
}

TEST_F(MenuTest, ANonInteractableButtonDoesNotClick) {
  play().SetInteractable(false);
  Tap(kPlay);
  // Calling Click() directly must respect the flag too, not just the pointer's route to it. The
  // single "play" at the end comes from the tap after the button is enabled again.
  play().Click();
  EXPECT_TRUE(probe().calls.empty());
  play().SetInteractable(true);
  Tap(kPlay);
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"play"}));
}

TEST_F(MenuTest, AButtonUnderANonInteractableGroupDoesNotClick) {
  // The group sits on the canvas, and the button's own flag is left alone, so IsInteractable() has
  // to take the groups above it into account.
  auto& group = e().world().FindByPath("Canvas")->AddComponent<CanvasGroup>();
  group.SetInteractable(false);
  EXPECT_FALSE(play().IsInteractable());
  Tap(kPlay);
  EXPECT_TRUE(probe().calls.empty());
}

TEST_F(MenuTest, AGroupThatBlocksNoRaycastsLetsThePointerThrough) {
  e().world().FindByPath("Canvas/Play")->AddComponent<CanvasGroup>().SetBlocksRaycasts(false);
  Tap(kPlay);
  EXPECT_TRUE(probe().calls.empty());
  // With the button passed over, no other widget lies at this point, so the press counts as being
  // off the UI altogether.
  EXPECT_FALSE(ui().pointerOverUi());
}

TEST_F(MenuTest, RemoveAllListenersKeepsTheAuthoredCalls) {
  int clicks = 0;
  play().AddListener([&] { ++clicks; });
  play().AddListener([&] { ++clicks; });
  EXPECT_EQ(play().listenerCount(), 2);
  play().RemoveAllListeners();
  EXPECT_EQ(play().listenerCount(), 0);
  Tap(kPlay);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"play"}));
}

TEST_F(MenuTest, AListenerGoesWithTheComponentThatAddedIt) {
  std::vector<std::string> heard;
  GameObject& panel = e().world().CreateObject("Panel");
  // The two Probes serve here merely as components for listeners to be bound to; their recorded
  // calls are not looked at.
  Component& owner = panel.AddComponent<Probe>();
  Component& other = e().world().CreateObject("Other").AddComponent<Probe>();
  play().AddListener(owner, [&] { heard.push_back("owner"); });
  play().AddListener(other, [&] { heard.push_back("other"); });
  play().AddListener([&] { heard.push_back("unbound"); });
  Tap(kPlay);
  e().world().Destroy(panel);
  // The frame gives Destroy time to take effect before the listeners are counted.
  e().RunFrame();
  EXPECT_EQ(play().listenerCount(), 2);
  Tap(kPlay);
  play().RemoveListeners(other);
  Tap(kPlay);
  // The first tap reaches all three listeners. The second comes after the panel is gone and
  // reaches "other" and "unbound"; the third, after RemoveListeners, reaches "unbound" alone.
  EXPECT_EQ(heard, (std::vector<std::string>{"owner", "other", "unbound", "other", "unbound", "unbound"}));
}

TEST_F(MenuTest, ClickRunsAuthoredCallsBeforeCodeListeners) {
  // The listener appends to the same vector that the authored call writes to, so one list shows
  // the order in which the two ran.
  std::vector<std::string>* calls = &probe().calls;
  play().AddListener([calls] { calls->push_back("code"); });
  play().Click();
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"play", "code"}));
}

TEST_F(MenuTest, AListenerMayDestroyItsButtonMidClick) {
  int later = 0;
  GameObject* object = e().world().FindByPath("Canvas/Play");
  // The button dies while its own click is still running. Click() may therefore not touch the
  // button's members once a listener has run, and the second listener must still get its turn.
  play().AddListener([this, object] { e().world().DestroyImmediate(*object); });
  play().AddListener([&] { ++later; });
  Tap(kPlay);
  EXPECT_EQ(later, 1) << "the listeners were copied before the first ran";
  EXPECT_EQ(e().world().FindByPath("Canvas/Play"), nullptr);
  Tap(kPlay);
  EXPECT_EQ(later, 1);
}

TEST_F(MenuTest, AListenerMayReloadTheSceneMidClick) {
  int clicks = 0;
  // The listener replaces the whole scene, including the button being clicked and the Probe. Its
  // captures are locals of the test and the fixture, which outlive that.
  play().AddListener([&] {
    ++clicks;
    // What a scene change does, at once and from inside the click.
    e().world().DestroyAllButSurvivors();
    LoadFixture("ui_menu.json");
  });
  Tap(kPlay);
  EXPECT_EQ(clicks, 1);
  // The fresh copy of the menu works; the old listener went with the old button.
  Tap(kPlay);
  EXPECT_EQ(clicks, 1);
  // probe() finds the Probe of the reloaded scene, so its list holds just the second tap; the
  // first was recorded by the one since destroyed.
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"play"}));
}

TEST_F(MenuTest, PointerOverUiTellsWhetherThePressStartedOnAWidget) {
  Press(kPlay);
  EXPECT_TRUE(ui().pointerOverUi());
  Release(kPlay);
  EXPECT_TRUE(ui().pointerOverUi()) << "still so in the frame of the release";
  // The flag lasts through the release's own frame, so game code running in that frame can still
  // tell that the tap belonged to the UI. The next frame clears it.
  e().RunFrame();
  EXPECT_FALSE(ui().pointerOverUi());
  Press(kNowhere);
  EXPECT_FALSE(ui().pointerOverUi());
  Release(kNowhere);
}

TEST_F(MenuTest, TheButtonShowsPressedOnlyWhileHeldOverIt) {
  Press(kPlay);
  EXPECT_TRUE(play().isPressed());
  MoveTo(kNowhere);
  EXPECT_FALSE(play().isPressed());
  // Leaving the button does not end the hold: coming back with the pointer still down shows it
  // pressed again.
  MoveTo(kPlay);
  EXPECT_TRUE(play().isPressed());
  Release(kPlay);
  EXPECT_FALSE(play().isPressed());
}

TEST_F(MenuTest, TheScriptClicksAWidgetByItsPath) {
  std::string error;
  auto script = InputScript::Parse("at 0.1 click Canvas/Play\nat 0.3 click Canvas/List/Content/Cell1\n", "t", &error);
  ASSERT_TRUE(script) << error;
  e().SetScript(std::move(*script));
  // Half a second covers both script steps, at 0.1 and 0.3.
  e().RunSeconds(0.5);
  EXPECT_TRUE(e().scriptProblems().empty());
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"play", "cell1"}));
}

TEST_F(MenuTest, LocateWidgetGivesTheCentreOfAShownWidgetOnly) {
  auto at = ui().LocateWidget("Canvas/Play");
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->x, kPlay.x, 1e-3f);
  EXPECT_NEAR(at->y, kPlay.y, 1e-3f);

  // The changes from here on are not undone, so each check depends on the state left by those
  // before it.
  e().world().FindByPath("Canvas/Play")->SetActive(false);
  EXPECT_FALSE(ui().LocateWidget("Canvas/Play")) << "inactive object";
  EXPECT_FALSE(ui().LocateWidget("Canvas/Play/Label")) << "under an inactive object";
  EXPECT_FALSE(ui().LocateWidget("Canvas/Nothing"));
  EXPECT_FALSE(ui().LocateWidget("Probe")) << "not under a canvas";

  // Scrolled off the screen.
  Get<RectTransform>("Canvas/List/Content").SetAnchoredPosition({-1000, 0});
  // -1000 units is 500 px to the left, more than the 160 px at which Cell0 ends, so no part of the
  // cell is left on the screen.
  EXPECT_FALSE(ui().LocateWidget("Canvas/List/Content/Cell0"));

  Get<Canvas>("Canvas").SetEnabled(false);
  EXPECT_FALSE(ui().LocateWidget("Canvas/List")) << "the canvas is off";
}

TEST_F(MenuTest, ACopiedCellKeepsItsLayoutAndAuthoredCall) {
  GameObject& cell = *e().world().FindByPath("Canvas/List/Content/Cell0");
  // Passing the original's parent puts the copy into the same Content, where its anchored position
  // is measured as the original's is.
  GameObject* copied = e().scenes().Clone(cell, {}, {}, cell.transform().parent());
  ASSERT_NE(copied, nullptr);
  GameObject& copy = *copied;
  copy.SetName("Cell2");
  copy.GetComponent<RectTransform>()->SetAnchoredPosition({660, 0});
  EXPECT_EQ(copy.GetComponent<RectTransform>()->rect().size(), (Vec2{300, 360}));
  // Cell2 spans x 330..480 px.
  Tap({405, 480});
  // The copy has a new name but still reports "cell0": the authored call is copied with its
  // argument and does not follow the object's name.
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"cell0"}));
  EXPECT_EQ(ui().Raycast({405, 480}), &copy);
}

TEST_F(UiFixture, TheTopmostWidgetTakesThePress) {
  GameObject& low = MakeCanvas("Low", 0);
  GameObject& high = MakeCanvas("High", 5);
  // Made after "High" but sorted below it, so creation order and sort order disagree.
  GameObject& mid = MakeCanvas("Mid", 1);
  int lowBack = 0, lowFront = 0, midClicks = 0, highClicks = 0;
  WidgetRect centre{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}};
  WidgetRect right{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 0}, {200, 200}};
  WidgetRect left{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-300, 0}, {200, 200}};
  // On the low canvas, a later sibling overlaps an earlier one at the centre and the right.
  MakeButton("Back", low, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {150, 0}, {600, 200}}, &lowBack);
  // In pixels, Back spans x 195..495 and Front 220..320. Both contain the centre, and Front wins
  // as the later sibling.
  MakeButton("Front", low, centre, &lowFront);
  // The mid canvas covers the right; the high canvas (made before it) covers the left.
  MakeButton("B", mid, right, &midClicks);
  MakeButton("B", high, left, &highClicks);
  // Lies exactly under the high canvas's button and is made last, so it would take the press if
  // creation order counted for more than sort order.
  MakeButton("Under", low, left, nullptr);
  (void)high;

  Tap({270, 480});
  EXPECT_EQ(lowFront, 1);
  EXPECT_EQ(lowBack, 0);
  Tap({420, 480});
  EXPECT_EQ(midClicks, 1);
  EXPECT_EQ(lowBack, 0);
  Tap({120, 480});
  EXPECT_EQ(highClicks, 1);
  // x = 360 is past Front's edge at 320 and short of the mid button's at 370.
  Tap({360, 480});  // only the back button is there
  EXPECT_EQ(lowBack, 1);
}

TEST_F(UiFixture, ANestedButtonTakesThePressBeforeItsParentButton) {
  GameObject& canvas = MakeCanvas();
  int outer = 0, inner = 0;
  Button& o = MakeButton("Outer", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600}}, &outer);
  MakeButton("Inner", o.gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}}, &inner);
  Tap({270, 480});
  // The outer button spans x 120..420 and the inner one 245..295, so x = 370 hits the outer alone.
  // Its count of 1 shows that the first tap was not passed on from inner to outer.
  Tap({270 + 100, 480});
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(outer, 1);
}

TEST_F(UiFixture, AChildPictureWithoutItsOwnButtonClicksTheButtonAbove) {
  GameObject& canvas = MakeCanvas();
  int clicks = 0;
  Button& b = MakeButton("B", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}}, &clicks);
  // An icon that sticks out of the button still belongs to it.
  MakeWidget("Icon", b.gameObject(), {{1, 1}, {1, 1}, {0, 0}, {0, 0}, {100, 100}}).AddComponent<UiImage>();
  // The button ends at (320, 530) px and the icon covers 320..370 x 530..580 beyond that corner.
  // The tap at (340, 550) misses the button's own rect, so the click must come up from the child.
  Tap({270 + 70, 480 + 70});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, InactiveObjectsAndDisabledCanvasesTakeNoPress) {
  GameObject& canvas = MakeCanvas();
  int clicks = 0;
  Button& b = MakeButton("B", canvas, {}, &clicks);
  b.gameObject().SetActive(false);
  Tap({270, 480});
  EXPECT_EQ(ui().Raycast({270, 480}), nullptr);
  // The object is active again before the canvas is disabled, so each cause is tested by itself.
  b.gameObject().SetActive(true);
  canvas.GetComponent<Canvas>()->SetEnabled(false);
  Tap({270, 480});
  EXPECT_EQ(clicks, 0);
  canvas.GetComponent<Canvas>()->SetEnabled(true);
  Tap({270, 480});
  // The final tap is the one that counts; had either earlier tap got through, the total would be
  // higher.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace platform::ui_test
