/*
 * Builds engines for tests from an EngineSetup, with the source assets, the test scenes and no log
 * echo, and adds helpers for loading scenes, temporary directories and input scripts.
 */
#include "testing/engine_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "testing/audio_device.h"

namespace testing_support {

std::filesystem::path AssetsDir() { return SOMERSAULT_SOURCE_ASSETS; }
std::filesystem::path TestScenesDir() { return SOMERSAULT_TEST_SCENES; }

platform::EngineOptions PlatformEngineOptions(const EngineSetup& setup) {
  platform::EngineOptions o;
  o.assetsDir = AssetsDir();
  o.extraSceneDirs = {TestScenesDir()};
  o.language = setup.language;
  o.echoLog = false;
  o.frameDelta = setup.frameDelta;
  // The engine owns only the wrapper, so the setup's store and audio device must outlive it.
  if (setup.store) o.prefs = std::make_unique<BorrowedStore>(*setup.store);
  if (setup.audio) o.audio = std::make_unique<BorrowedAudioDevice>(*setup.audio);
  return o;
}

std::unique_ptr<platform::Engine> MakePlatformEngine(const EngineSetup& setup) {
  return std::make_unique<platform::Engine>(PlatformEngineOptions(setup));
}

// A failed ASSERT returns from this helper only; the calling test runs on unless it checks for a
// fatal failure.
void LoadOrFail(platform::Engine& engine, const std::string& scene) {
  std::string error;
  ASSERT_TRUE(engine.LoadScene(scene, &error)) << error;
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // The random number keeps test programs running side by side apart, the counter the directories
  // within one program.
  path_ = std::filesystem::temp_directory_path() /
          ("somersault-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error is dropped, so a directory that cannot be removed does not throw from the
  // destructor.
  std::filesystem::remove_all(path_, ec);
}

platform::InputScript Script(const std::string& text) {
  std::string error;
  auto s = platform::InputScript::Parse(text, "test script", &error);
  EXPECT_TRUE(s.has_value()) << error;
  // After a parse error the test is marked failed but continues with an empty script.
  return s ? std::move(*s) : platform::InputScript{};
}

}  // namespace testing_support
