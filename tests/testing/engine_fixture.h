// The engine's own test support: engines on small scenes, with stores that outlive them,
// and no game code at all (the engine's test programs link this alone; the game's tests
// add testing/fixture.h, which registers the game).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/input/script.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"

namespace testing_support {

// A store seen through another one, so a test can keep its values across engines
// (a "process restart" is a new engine on the same store).
class BorrowedStore final : public platform::PrefStore {
 public:
  explicit BorrowedStore(platform::PrefStore& target) : t_(target) {}
  std::optional<int> GetInt(std::string_view k) const override { return t_.GetInt(k); }
  std::optional<float> GetFloat(std::string_view k) const override { return t_.GetFloat(k); }
  std::optional<std::string> GetString(std::string_view k) const override { return t_.GetString(k); }
  bool HasKey(std::string_view k) const override { return t_.HasKey(k); }
  void SetInt(std::string_view k, int v) override { t_.SetInt(k, v); }
  void SetFloat(std::string_view k, float v) override { t_.SetFloat(k, v); }
  void SetString(std::string_view k, std::string_view v) override { t_.SetString(k, v); }
  void Delete(std::string_view k) override { t_.Delete(k); }
  std::vector<platform::PrefEntry> List() const override { return t_.List(); }

 private:
  platform::PrefStore& t_;
};

struct EngineSetup {
  std::string language = "en";
  platform::PrefStore* store = nullptr;    // borrowed; empty: a fresh in-memory store
  platform::AudioDevice* audio = nullptr;  // borrowed; empty: the null device
  double frameDelta = 1.0 / 60;            // seconds per headless frame
};

// An engine over the game's assets, with tests/scenes searched for scene names too, and
// the engine's own components only.
std::unique_ptr<platform::Engine> MakePlatformEngine(const EngineSetup& setup = {});
// The options MakePlatformEngine builds its engine from.
platform::EngineOptions PlatformEngineOptions(const EngineSetup& setup);

// Loads a scene by name (tests/scenes or assets/scenes) and fails the test with the message if it cannot.
void LoadOrFail(platform::Engine& engine, const std::string& scene);

// The game's assets folder and the fixture scenes folder.
std::filesystem::path AssetsDir();
std::filesystem::path TestScenesDir();

// A fresh, empty temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Input timelines from text, failing the test on a parse error.
platform::InputScript Script(const std::string& text);

}  // namespace testing_support
