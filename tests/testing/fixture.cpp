/*
 * Builds engines for the game's tests by taking the engine-only options and laying the game's
 * parts over them: a store that reads as consented, an ad network and the component registration.
 * MakeRetryEngine and MainRound go through the same path after seeding the store that the new
 * engine will read.
 */
#include "testing/fixture.h"

#include <gtest/gtest.h>

#include "app/register_game.h"

namespace testing_support {

bool ConsentGivenStore::IsConsent(std::string_view key) { return key.ends_with("PrivacyPolicyOnStart"); }

std::optional<int> ConsentGivenStore::GetInt(std::string_view k) const {
  // A stored value wins over the pretended consent, so a test that stores 0 reads 0.
  if (auto v = inner_->GetInt(k)) return v;
  if (IsConsent(k)) return 1;
  return std::nullopt;
}

std::unique_ptr<platform::PrefStore> StoreWithConsent(platform::PrefStore* borrowed) {
  std::unique_ptr<platform::PrefStore> inner;
  if (borrowed) inner = std::make_unique<BorrowedStore>(*borrowed);
  else inner = std::make_unique<platform::MemoryPrefStore>();
  return std::make_unique<ConsentGivenStore>(std::move(inner));
}

std::unique_ptr<platform::Engine> MakeEngine(const GameOptions& options) {
  platform::EngineOptions o = PlatformEngineOptions({options.language, options.store, options.audio, options.frameDelta});
  // Replaces the store PlatformEngineOptions chose; with none borrowed, that is a fresh in-memory
  // one.
  if (!options.freshInstall) o.prefs = StoreWithConsent(options.store);
  o.adNetwork = options.adNetwork ? options.adNetwork() : std::make_unique<platform::NullAdNetwork>();
  if (options.registerGame) o.registerGame = game::RegisterGameComponents;
  return std::make_unique<platform::Engine>(std::move(o));
}

platform::InputScript DemoScript(int place) {
  std::string error;
  auto script = platform::InputScript::Load(AssetsDir() / "demo" / ("place-" + std::to_string(place) + ".txt"), &error);
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void; a failed load
  // yields an empty script.
  EXPECT_TRUE(script.has_value()) << error;
  return script ? std::move(*script) : platform::InputScript{};
}

std::unique_ptr<platform::Engine> MakeRetryEngine(platform::MemoryPrefStore& store, double frameDelta) {
  store.SetInt("RestartFlag", 1);
  GameOptions options;
  options.store = &store;
  options.frameDelta = frameDelta;
  return MakeEngine(options);
}

MainRound::MainRound(int place, int skin) {
  store.SetInt("CurrentTrikPalaceNum", place);
  store.SetInt("CurrentSkinIndex", skin);
  engine = MakeRetryEngine(store);
}

}  // namespace testing_support
