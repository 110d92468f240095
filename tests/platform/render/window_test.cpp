// Input from SDL events: the primary pointer from fingers or the left mouse button, in
// drawable pixels with the origin at the bottom-left.
#include <gtest/gtest.h>

#include "testing/gl_context.h"

namespace platform {
namespace {

using Kind = WindowEvent::Kind;
using Phase = Window::FingerPhase;

// Every test drives the one window that SharedGl keeps for the whole test program, so queued
// events and a held pointer would carry over from test to test. A test injects input, calls Poll
// once to drain the queue, and compares the kinds in order of arrival.
class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& gl = testing_support::SharedGl();
    // A failed ASSERT returns from SetUp at once, leaving `window` null; gtest then skips the test
    // body but still runs TearDown.
    ASSERT_TRUE(gl.window) << "no window: " << gl.error;
    window = gl.window.get();
    // Events queued before the test, by window creation for instance, are thrown away here,
    // because the tests compare whole event lists.
    Poll();
  }
  void TearDown() override {
    // Null when SetUp gave up early.
    if (!window) return;
    // Leave no pointer held for the next test.
    for (long long finger : {1, 2, 3}) window->InjectFinger(Phase::Up, finger, 0, 0);
    // The releases may themselves queue events, so the Poll after them has to come last.
    window->InjectMouseButton(0, false, 0, 0);
    Poll();
  }
  std::vector<WindowEvent> Poll() {
    std::vector<WindowEvent> events;
    window->PollEvents(events);
    return events;
  }
  static std::vector<Kind> Kinds(const std::vector<WindowEvent>& events) {
    std::vector<Kind> kinds;
    for (const auto& e : events) kinds.push_back(e.kind);
    return kinds;
  }
  Window* window = nullptr;
};

TEST_F(WindowEventsTest, FirstFingerIsThePointerInPixelsFromTheBottomLeft) {
  window->InjectFinger(Phase::Down, 1, 0.5f, 0.25f);
  window->InjectFinger(Phase::Move, 1, 0.25f, 1.0f);
  window->InjectFinger(Phase::Up, 1, 0.25f, 1.0f);
  auto events = Poll();
  ASSERT_EQ(Kinds(events), (std::vector{Kind::PointerDown, Kind::PointerMove, Kind::PointerUp}));
  const float w = static_cast<float>(window->DrawableWidth()), h = static_cast<float>(window->DrawableHeight());
  // Fingers come as fractions of the window with y counted from the top, so y = 0.25 becomes 1 -
  // 0.25 = 0.75 of the height, and y = 1.0 becomes 0. Halves and quarters are exact in a float,
  // which allows an exact comparison.
  EXPECT_EQ(events[0].position, Vec2(w * 0.5f, h * 0.75f));
  EXPECT_EQ(events[1].position, Vec2(w * 0.25f, 0));
}

TEST_F(WindowEventsTest, LaterFingersAreIgnoredUntilTheFirstLifts) {
  window->InjectFinger(Phase::Down, 1, 0.1f, 0.1f);
  window->InjectFinger(Phase::Down, 2, 0.9f, 0.9f);
  window->InjectFinger(Phase::Move, 2, 0.8f, 0.8f);
  window->InjectFinger(Phase::Up, 2, 0.8f, 0.8f);
  window->InjectFinger(Phase::Up, 1, 0.1f, 0.1f);
  // Finger 2 leads only through a new press after finger 1 has lifted; its earlier press, move and
  // lift left no events.
  window->InjectFinger(Phase::Down, 2, 0.5f, 0.5f);  // now it may lead
  EXPECT_EQ(Kinds(Poll()), (std::vector{Kind::PointerDown, Kind::PointerUp, Kind::PointerDown}));
}

TEST_F(WindowEventsTest, LeftMouseButtonIsThePointerAndEveryButtonIsReported) {
  // One left press gives two events, the button first and then the pointer. The other button gives
  // only its own event.
  window->InjectMouseButton(0, true, 10, 20);
  window->InjectMouseMotion(30, 40);
  window->InjectMouseButton(1, true, 30, 40);
  window->InjectMouseButton(0, false, 30, 40);
  auto events = Poll();
  ASSERT_EQ(Kinds(events), (std::vector{Kind::MouseButtonDown, Kind::PointerDown, Kind::PointerMove,
                                        Kind::MouseButtonDown, Kind::MouseButtonUp, Kind::PointerUp}));
  EXPECT_EQ(events[0].button, 0);
  EXPECT_EQ(events[3].button, 1);
  // Mouse positions are in window units, while events are in drawable pixels. The centre of the
  // unit is taken, hence the added half: with a height of 100 and a scale of 2, (10, 20) becomes x
  // = 10.5 * 2 = 21 and y = (100 - 20.5) * 2 = 159.
  const float scale = static_cast<float>(window->DrawableHeight()) / static_cast<float>(window->Height());
  EXPECT_FLOAT_EQ(events[1].position.x, 10.5f * scale);
  EXPECT_FLOAT_EQ(events[1].position.y, (static_cast<float>(window->Height()) - 20.5f) * scale);
}

TEST_F(WindowEventsTest, OnePressIsNeverCountedTwice) {
  // A mouse press that SDL also reports as a touch, then a touch it also reports as a mouse press.
  window->InjectMouseButton(0, true, 10, 10);
  window->InjectFinger(Phase::Down, 1, 0.1f, 0.1f, /*fromMouse=*/true);
  window->InjectFinger(Phase::Up, 1, 0.1f, 0.1f, /*fromMouse=*/true);
  window->InjectMouseButton(0, false, 10, 10);
  // This finger is still down when the test ends, which is why TearDown lifts finger 3 too.
  window->InjectFinger(Phase::Down, 3, 0.5f, 0.5f);
  window->InjectMouseButton(0, true, 270, 480, /*fromTouch=*/true);
  EXPECT_EQ(Kinds(Poll()), (std::vector{Kind::MouseButtonDown, Kind::PointerDown, Kind::MouseButtonUp,
                                        Kind::PointerUp, Kind::PointerDown}));
}

TEST_F(WindowEventsTest, MouseDoesNotTakeThePointerFromAFinger) {
  window->InjectFinger(Phase::Down, 1, 0.5f, 0.5f);
  // The mouse buttons are still reported while the finger leads, but without pointer events, and
  // the motion gives nothing at all.
  window->InjectMouseButton(0, true, 10, 10);
  window->InjectMouseMotion(20, 20);
  window->InjectMouseButton(0, false, 20, 20);
  window->InjectFinger(Phase::Up, 1, 0.5f, 0.5f);
  EXPECT_EQ(Kinds(Poll()), (std::vector{Kind::PointerDown, Kind::MouseButtonDown, Kind::MouseButtonUp,
                                        Kind::PointerUp}));
}

TEST_F(WindowEventsTest, KeysArriveAsTheEnginesKeysWithTheirRepeatFlag) {
  window->InjectKey(Key::Space, true);
  window->InjectKey(Key::Space, true, /*repeat=*/true);
  // A release is passed on even though no press of R came before it.
  window->InjectKey(Key::R, false);
  window->InjectKey(Key::Escape, true);
  auto events = Poll();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, Kind::KeyDown);
  EXPECT_EQ(events[0].key, Key::Space);
  EXPECT_FALSE(events[0].repeat);
  EXPECT_TRUE(events[1].repeat);
  EXPECT_EQ(events[2].kind, Kind::KeyUp);
  EXPECT_EQ(events[2].key, Key::R);
  EXPECT_EQ(events[3].key, Key::Escape);
}

TEST_F(WindowEventsTest, EveryKeyOfTheEngineArrivesAsItself) {
  // Value 0 is not tried. A key added below kKeyCount is covered without a change here.
  for (int i = 1; i < kKeyCount; ++i) {
    const auto key = static_cast<Key>(i);
    window->InjectKey(key, true);
    window->InjectKey(key, false);
    // Polling for each key keeps the list at two events, so a failure names the key at fault.
    auto events = Poll();
    ASSERT_EQ(events.size(), 2u) << KeyName(key);
    EXPECT_EQ(events[0].key, key) << KeyName(key);
    EXPECT_EQ(events[1].key, key) << KeyName(key);
  }
}

TEST_F(WindowEventsTest, MinimiseRestoreAndQuitAreReportedOnce) {
  window->InjectChange(Window::Change::Minimized);
  window->InjectChange(Window::Change::Hidden);
  // Hidden on top of Minimized adds no second event; likewise Shown after Restored below.
  EXPECT_EQ(Kinds(Poll()), std::vector{Kind::Minimized});
  EXPECT_TRUE(window->Minimized());
  window->InjectChange(Window::Change::Restored);
  window->InjectChange(Window::Change::Shown);
  window->InjectChange(Window::Change::Quit);
  EXPECT_EQ(Kinds(Poll()), (std::vector{Kind::Restored, Kind::Quit}));
  EXPECT_FALSE(window->Minimized());
}

}  // namespace
}  // namespace platform
