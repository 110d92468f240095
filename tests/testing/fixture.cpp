#include "testing/fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "app/register_game.h"
#include "testing/audio_device.h"

namespace testing_support {

std::filesystem::path AssetsDir() { return SOMERSAULT_SOURCE_ASSETS; }
std::filesystem::path TestScenesDir() { return SOMERSAULT_TEST_SCENES; }

std::unique_ptr<platform::Engine> MakeEngine(const GameOptions& options) {
  platform::EngineOptions o;
  o.assetsDir = AssetsDir();
  o.extraSceneDirs = {TestScenesDir()};
  o.language = options.language;
  o.echoLog = false;
  o.frameDelta = options.frameDelta;
  if (options.store) o.prefs = std::make_unique<BorrowedStore>(*options.store);
  if (options.audio) o.audio = std::make_unique<BorrowedAudioDevice>(*options.audio);
  if (options.registerGame) o.registerGame = game::RegisterGameComponents;
  return std::make_unique<platform::Engine>(std::move(o));
}

void LoadOrFail(platform::Engine& engine, const std::string& scene) {
  std::string error;
  ASSERT_TRUE(engine.LoadScene(scene, &error)) << error;
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("somersault-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

platform::InputScript Script(const std::string& text) {
  std::string error;
  auto s = platform::InputScript::Parse(text, "test script", &error);
  EXPECT_TRUE(s.has_value()) << error;
  return s ? std::move(*s) : platform::InputScript{};
}

}  // namespace testing_support
