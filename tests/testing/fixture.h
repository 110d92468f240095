// The game's test support: engines on small scenes with the game's components registered,
// over stores that outlive them. Everything of the engine's own support comes along.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/ad_network.h"
#include "platform/engine/engine.h"
#include "platform/input/script.h"
#include "platform/prefs/pref_store.h"
#include "testing/engine_fixture.h"

namespace testing_support {

// A store that reads as if the player had accepted the privacy policy on this device, while
// the store underneath holds what the test put there (and lists nothing more).
class ConsentGivenStore final : public platform::PrefStore {
 public:
  explicit ConsentGivenStore(std::unique_ptr<platform::PrefStore> inner) : inner_(std::move(inner)) {}
  std::optional<int> GetInt(std::string_view k) const override;
  std::optional<float> GetFloat(std::string_view k) const override { return inner_->GetFloat(k); }
  std::optional<std::string> GetString(std::string_view k) const override { return inner_->GetString(k); }
  bool HasKey(std::string_view k) const override { return IsConsent(k) || inner_->HasKey(k); }
  void SetInt(std::string_view k, int v) override { inner_->SetInt(k, v); }
  void SetFloat(std::string_view k, float v) override { inner_->SetFloat(k, v); }
  void SetString(std::string_view k, std::string_view v) override { inner_->SetString(k, v); }
  void Delete(std::string_view k) override { inner_->Delete(k); }
  std::vector<platform::PrefEntry> List() const override { return inner_->List(); }

 private:
  // The consent key, under whatever prefix the scene's store uses.
  static bool IsConsent(std::string_view key);
  std::unique_ptr<platform::PrefStore> inner_;
};

// A store that has the player's consent: a fresh in-memory one, or `borrowed` seen through.
std::unique_ptr<platform::PrefStore> StoreWithConsent(platform::PrefStore* borrowed = nullptr);

struct GameOptions {
  std::string language = "en";
  platform::PrefStore* store = nullptr;  // borrowed; empty: a fresh in-memory store
  platform::AudioDevice* audio = nullptr;  // borrowed; empty: the null device
  bool registerGame = true;
  double frameDelta = 1.0 / 60;  // seconds per headless frame
  // True: the store reads as it is, so a scene with the privacy prompt shows it, as at the
  // first start on a device. False (tests in general): the player has accepted already.
  bool freshInstall = false;
  // The ad network; empty: none at all (nothing ever loads).
  std::function<std::unique_ptr<platform::AdNetwork>()> adNetwork;
};

// An engine over the game's assets, with tests/scenes searched for scene names too.
std::unique_ptr<platform::Engine> MakeEngine(const GameOptions& options = {});

// An engine on `store` whose next scene load starts straight in a round, as the game's retry
// leaves it (at the stored place, with the stored character), at `frameDelta` seconds a frame.
std::unique_ptr<platform::Engine> MakeRetryEngine(platform::MemoryPrefStore& store, double frameDelta = 1.0 / 60);

// The demo timeline of a place (assets/demo/place-N.txt), failing the test when it does not load.
platform::InputScript DemoScript(int place);

// An engine whose next load of the main scene starts a round at `place` with character
// `skin`, as the game's retry leaves it, on a store the test keeps.
struct MainRound {
  explicit MainRound(int place, int skin = 0);
  // Plays the place's demo timeline.
  void Demo(int place) { engine->SetScript(DemoScript(place)); }
  platform::MemoryPrefStore store;
  std::unique_ptr<platform::Engine> engine;
};

}  // namespace testing_support
