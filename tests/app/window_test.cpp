// Playing in a window: window events become the game's input, the clock is real time and
// stands still while minimised, closing ends the run. The last test opens a real X window
// under Xvfb and plays the game program itself.
#include "app/window_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/render/image.h"
#include "testing/fixture.h"

namespace app {
namespace {

using platform::Key;
using platform::InputEvent;
using platform::Vec2;
using platform::WindowEvent;

// ---------------------------------------------------------------- events to input

struct EventCase {
  // Doubles as the test's suffix through the lambda at the end of the instantiation, so it may
  // hold only letters, digits and underscores, and two cases cannot share one.
  const char* name;
  WindowEvent event;
  // Empty means the event must produce no input at all.
  std::optional<InputEvent::Kind> expect;
};
// Named by its case in test listings, not dumped as bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

// Builds an event from just the fields a case cares about. The defaults matter: a key event made
// without a key carries Key::Unknown, and button 0 is what the pointer cases go in with.
WindowEvent Event(WindowEvent::Kind kind, Vec2 position = {}, Key key = Key::Unknown, bool repeat = false,
                  int button = 0) {
  WindowEvent e;
  e.kind = kind;
  e.position = position;
  e.key = key;
  e.repeat = repeat;
  e.button = button;
  return e;
}

class WindowEventToInput : public ::testing::TestWithParam<EventCase> {};

// The expected values for position, key and button come from the event itself, so the conversion
// must pass them through unchanged. RightButton, for example, goes in with (5, 5) and button 1 and
// must come out with both.
TEST_P(WindowEventToInput, CarriesKindPositionButtonAndKey) {
  const EventCase& c = GetParam();
  auto input = ToInputEvent(c.event);
  // Has to be fatal: past this line both optionals are full or both are empty, which is what lets
  // the code below dereference c.expect.
  ASSERT_EQ(input.has_value(), c.expect.has_value());
  // A dropped event has no fields left to compare.
  if (!input) return;
  EXPECT_EQ(input->kind, *c.expect);
  EXPECT_EQ(input->position, c.event.position);
  EXPECT_EQ(input->key, c.event.key);
  EXPECT_EQ(input->button, c.event.button);
}

// The pairs to watch are the key presses: Space pressed gives KeyDown, the same event with repeat
// set gives nothing, and so does a press of Key::Unknown. Quit, Minimized and Resized change the
// window rather than the input; Resized carries (300, 400) in its position and still must not turn
// into a pointer event.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowEventToInput,
    ::testing::Values(
        EventCase{"PointerDown", Event(WindowEvent::Kind::PointerDown, {10, 20}), InputEvent::Kind::PointerDown},
        EventCase{"PointerMove", Event(WindowEvent::Kind::PointerMove, {11, 21}), InputEvent::Kind::PointerMove},
        EventCase{"PointerUp", Event(WindowEvent::Kind::PointerUp, {12, 22}), InputEvent::Kind::PointerUp},
        EventCase{"RightButton", Event(WindowEvent::Kind::MouseButtonDown, {5, 5}, Key::Unknown, false, 1),
                  InputEvent::Kind::MouseDown},
        EventCase{"ButtonUp", Event(WindowEvent::Kind::MouseButtonUp, {5, 5}, Key::Unknown, false, 2), InputEvent::Kind::MouseUp},
        EventCase{"KeyDown", Event(WindowEvent::Kind::KeyDown, {}, Key::Space), InputEvent::Kind::KeyDown},
        EventCase{"KeyUp", Event(WindowEvent::Kind::KeyUp, {}, Key::R), InputEvent::Kind::KeyUp},
        EventCase{"KeyRepeatIsNoNewPress", Event(WindowEvent::Kind::KeyDown, {}, Key::Space, true), std::nullopt},
        EventCase{"AKeyTheEngineDoesNotNameIsNothing", Event(WindowEvent::Kind::KeyDown, {}, Key::Unknown), std::nullopt},
        EventCase{"Quit", Event(WindowEvent::Kind::Quit), std::nullopt},
        EventCase{"Minimized", Event(WindowEvent::Kind::Minimized), std::nullopt},
        EventCase{"Resized", Event(WindowEvent::Kind::Resized, {300, 400}), std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- the loop, offscreen

class WindowLoopTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, but TearDown still runs, so it has to cope with
  // an engine that was never made; resetting an empty pointer does nothing.
  void SetUp() override {
    platform::WindowOptions options;
    options.offscreen = true;  // no display needed: SDL draws into memory through EGL
    options.vsync = false;
    std::string why;
    window = GameWindow::Open(options, &why);
    ASSERT_TRUE(window) << "no window: " << why;
    auto o = testing_support::GameOptions{.registerGame = false};
    engine = testing_support::MakeEngine(o);
  }
  // The engine goes first, while the window it was stepped with still exists.
  void TearDown() override {
    engine.reset();
    window.reset();
  }
  // Real seconds pass between frames.
  static void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

  // Declared before the engine so that plain member destruction, which runs backwards, would keep
  // the same order as TearDown.
  std::unique_ptr<GameWindow> window;
  std::unique_ptr<platform::Engine> engine;
};

// Injected events wait until the next Step, so the first Step only gets the loop going and the
// second is the one that must show the touch and the key as new.
TEST_F(WindowLoopTest, TouchesAndKeysReachTheGameInTheNextFrame) {
  ASSERT_TRUE(window->Step(*engine));
  window->window().InjectFinger(platform::Window::FingerPhase::Down, 7, 0.5f, 0.25f);
  window->window().InjectKey(platform::Key::Space, true);
  ASSERT_TRUE(window->Step(*engine));
  EXPECT_TRUE(engine->input().PointerDown());
  EXPECT_TRUE(engine->input().KeyDown(platform::Key::Space));
  const Vec2 size = window->DrawableSize();
  // The finger's position is a fraction of the window measured from the top, the game's is in
  // pixels measured from the bottom. In a 540 by 960 window (0.5, 0.25) becomes x = 270 and y =
  // 960 * (1 - 0.25) = 720.
  EXPECT_EQ(engine->input().PointerPosition(), Vec2(size.x * 0.5f, size.y * 0.75f));
  // The key repeats while held: still held, no second press.
  window->window().InjectKey(platform::Key::Space, true, /*repeat=*/true);
  ASSERT_TRUE(window->Step(*engine));
  EXPECT_TRUE(engine->input().KeyHeld(platform::Key::Space));
  EXPECT_FALSE(engine->input().KeyDown(platform::Key::Space));
}

// One Step is enough for the engine to learn the size; nothing here sets it by hand.
TEST_F(WindowLoopTest, ScreenSizeIsTheDrawableSize) {
  ASSERT_TRUE(window->Step(*engine));
  EXPECT_EQ(engine->input().screenSize(), window->DrawableSize());
  EXPECT_EQ(window->DrawableSize(), Vec2(540, 960)) << "the default window is portrait";
}

// The first Step gives the clock a moment to measure from. The waits then bracket the cap: 0.02 s
// passes through as it is, while 0.3 s is longer than kMaxFrameDelta and must be cut to it.
// Raising the cap above 0.3 would call for a longer stall here.
TEST_F(WindowLoopTest, FrameDeltaIsRealTimeCappedAfterAStall) {
  ASSERT_TRUE(window->Step(*engine));
  Wait(0.02);
  ASSERT_TRUE(window->Step(*engine));
  // Only a lower bound, with some slack: a sleep may last longer than asked on a busy machine, so
  // an upper bound would fail at random.
  EXPECT_GE(engine->time().deltaTime(), 0.015f);
  Wait(0.3);
  ASSERT_TRUE(window->Step(*engine));
  EXPECT_FLOAT_EQ(engine->time().deltaTime(), static_cast<float>(GameWindow::kMaxFrameDelta));
}

// The frozen time is read after the Step that handles the minimising, so that frame's own share of
// time is already in it. From there frames go on being counted while time must not move.
TEST_F(WindowLoopTest, ClockStandsStillWhileMinimisedAndResumesWithoutAJump) {
  ASSERT_TRUE(window->Step(*engine));
  window->window().InjectChange(platform::Window::Change::Minimized);
  ASSERT_TRUE(window->Step(*engine));
  const double frozen = engine->time().time();
  const auto framesBefore = engine->time().frameCount();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(window->Step(*engine));
  // Exact equality on purpose: even a tiny delta per minimised frame would add up over a long
  // absence.
  EXPECT_EQ(engine->time().time(), frozen);
  EXPECT_EQ(engine->time().frameCount(), framesBefore + 3) << "the rest of the frame still runs";
  Wait(0.3);
  window->window().InjectChange(platform::Window::Change::Restored);
  ASSERT_TRUE(window->Step(*engine));
  // The first frame back advances by the fixed first-frame step, not by the 0.3 s just slept and
  // not by the capped delta either.
  EXPECT_NEAR(engine->time().time() - frozen, GameWindow::kFirstFrameDelta, 1e-6)
      << "the time away is not played out";
}

// The quit event is queued between two runs. The second run must notice it before showing
// anything, so the total stays at 3 instead of climbing towards its limit of 100; the same total
// also shows that Run does not set the counter back.
TEST_F(WindowLoopTest, ClosingTheWindowEndsTheRun) {
  window->Run(*engine, {.frames = 3});
  EXPECT_EQ(window->framesShown(), 3);
  window->window().InjectChange(platform::Window::Change::Quit);
  window->Run(*engine, {.frames = 100});
  EXPECT_EQ(window->framesShown(), 3);
  EXPECT_FALSE(window->Step(*engine)) << "a closed window stays closed";
}

// Frame numbers passed to the callback start at 0, so a quit asked for in frame 4 makes five
// frames. That frame is still finished and shown, which is why both counts are 5.
TEST_F(WindowLoopTest, GameQuitEndsTheRunAfterThatFrame) {
  int frames = 0;
  window->Run(*engine, {.frames = 100}, [&](long long frame) {
    frames = static_cast<int>(frame) + 1;
    if (frame == 4) engine->RequestQuit();
  });
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(window->framesShown(), 5);
}

// The limit is checked between frames, so a run can overshoot by one frame, and a frame is never
// longer than kMaxFrameDelta. The 1e-6 only absorbs rounding.
TEST_F(WindowLoopTest, SecondsLimitCountsRealTime) {
  window->Run(*engine, {.seconds = 0.2});
  EXPECT_GE(engine->time().realTime(), 0.2 - 1e-6);
  EXPECT_LT(engine->time().realTime(), 0.2 + GameWindow::kMaxFrameDelta + 1e-6);
}

// ---------------------------------------------------------------- a real window under Xvfb

bool OnPath(const std::string& program) {
  // The shell's own lookup answers through its exit status, 0 when the program is found; its
  // output is thrown away.
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that cannot be opened reads as an empty string, so this can be used in failure messages
// before knowing whether the program wrote anything.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The display variables are removed so that a developer's own desktop session cannot give the
// program a window. Report and messages go to separate files, since the report has to parse as
// JSON on its own.
TEST(NoDisplay, GameSaysSoInOneLineAndPlaysHeadless) {
  testing_support::TempDir dir;
  const auto out = dir.path() / "out.txt", err = dir.path() / "err.txt";
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(SOMERSAULT_TEST_BINARY) +
                        " --frames 30 --report --data " + (dir.path() / "data").string() + " >" + out.string() +
                        " 2>" + err.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(err);
  const std::string errors = ReadAll(err);
  EXPECT_NE(errors.find("playing headless"), std::string::npos) << errors;
  // Counting line ends catches extra driver noise as well as a missing message.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  // With false as the last argument a bad parse gives a discarded value instead of throwing, so
  // the next line can fail with the raw output in its message.
  auto report = nlohmann::json::parse(ReadAll(out), nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << ReadAll(out);
  EXPECT_EQ(report["frames"], 30);
  // 30 frames / 60 per second = 0.5 s, independent of how long the run really took.
  EXPECT_DOUBLE_EQ(report["time"].get<double>(), 0.5) << "headless frames of 1/60 s";
}

TEST(NoDisplay, ToolsDrawOffscreenWhateverTheVideoDriverSays) {
  testing_support::TempDir dir;
  const auto err = dir.path() / "err.txt";
  // A driver that cannot work here: the picture tool asks for offscreen drawing itself.
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " + std::string(SOMERSAULT_TEST_BINARY) +
                        " render-pictures " + (dir.path() / "pictures").string() + " >/dev/null 2>" + err.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(err);
  // The exit status alone would not show that something was drawn.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "pictures" / "character-0.png")) << ReadAll(err);
}

// Runs the program as a player would have it, then judges it by three traces: its exit status, its
// report and the screenshot it saved. The virtual screen is 1024 high so that the 960 high window
// fits.
TEST(RealWindow, GameOpensAWindowUnderXvfbPlaysAScriptAndExits) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
  testing_support::TempDir dir;
  const auto script = dir.path() / "script.txt";
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before the program starts.
  std::ofstream(script) << "at 0.2 key space\nat 0.3 down\nat 0.4 up\n";
  const auto out = dir.path() / "out.txt", err = dir.path() / "err.txt";
  // The X server's own driver, not the offscreen one the other tests use.
  std::string command = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 xvfb-run -a -s \"-screen 0 1280x1024x24\" " +
                        std::string(SOMERSAULT_TEST_BINARY) + " --frames 90 --report --data " +
                        (dir.path() / "data").string() + " --script " + script.string() + " >" + out.string() + " 2>" +
                        err.string();
  // Under a heavily loaded machine xvfb-run can hand over before its server takes
  // connections; that is the harness, not the game, so such a start is tried again.
  int status = 0;
  std::string errors;
  // Only the message about the missing X server leads to another try. Any other outcome, good or
  // bad, leaves the loop at once, so a real failure of the game is not hidden by repeating it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    status = std::system(command.c_str());
    errors = ReadAll(err);
    if (errors.find("x11 not available") == std::string::npos) break;
    // A fresh data folder for the next try keeps the screenshot count below about one run only.
    std::filesystem::remove_all(dir.path() / "data");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ASSERT_EQ(status, 0) << errors;
  // A headless run would also exit with 0 and report 90 frames, so the fallback has to be ruled
  // out separately.
  EXPECT_EQ(errors.find("playing headless"), std::string::npos) << "it fell back to headless: " << errors;
  auto report = nlohmann::json::parse(ReadAll(out), nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << ReadAll(out);
  EXPECT_EQ(report["frames"], 90);
  // The space key saved a screenshot of the real window, at twice its size.
  std::vector<std::filesystem::path> shots;
  // Iterating over a missing folder throws; with the check, a missing screenshot shows up as a
  // count of 0 together with the program's messages.
  if (std::filesystem::exists(dir.path() / "data" / "screenshots"))
    for (auto& e : std::filesystem::directory_iterator(dir.path() / "data" / "screenshots")) shots.push_back(e.path());
  // The script presses space once, so one file is expected, and shots[0] below relies on it.
  ASSERT_EQ(shots.size(), 1u) << errors;
  platform::Image shot;
  std::string why;
  ASSERT_TRUE(platform::LoadPng(shots[0], shot, &why)) << why;
  // Twice the default portrait window: 1080 by 1920.
  EXPECT_EQ(shot.width, 2 * 540);
  EXPECT_EQ(shot.height, 2 * 960);
}

}  // namespace
}  // namespace app
