// SaveManager: every value the game persists goes through it, under the key
// prefix of the first store object of the run.
//
// Persisted keys (all 32-bit integers; n is a decimal index, no separator):
//   "RestartFlag"          1: the next scene load starts a round at once
//   "BestFlipCount"        best flip count ever
//   "GameLoseCount"        rounds ended since the last interstitial (0..2)
//   "CurrentSkinIndex"     chosen character
//   "CurrentTrickIndex"    chosen trick
//   "CurrentTrikPalaceNum" chosen place
//   "ItemCharacter"+n      present: character n is open
//   "ItemTrick"+n          present: trick n is open
//   "PrivacyPolicyOnStart" 1: privacy policy accepted
//   "IsView"               1: the rate prompt was shown (written past savingDisabled)
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/singleton.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/field_visitor.h"

namespace game {

// The types the store holds: ints, floats and strings (anything that reads as one).
// Any other type is refused when the code is compiled, instead of storing nothing.
template <class T>
concept StoredValue = std::same_as<T, int> || std::same_as<T, float> || std::convertible_to<const T&, std::string_view>;
// The types a stored value is read back as.
template <class T>
concept ReadValue = std::same_as<T, int> || std::same_as<T, float> || std::same_as<T, std::string>;

class SaveManager : public Singleton<SaveManager> {
 public:
  bool savingDisabled = false;  // when true, Set writes nothing
  std::string keyPrefix;        // put in front of every key; may be empty

  void Fields(platform::FieldVisitor& v) override {
    v("savingDisabled", savingDisabled);
    v("keyPrefix", keyPrefix);
  }

  // The first store object of the run keeps itself for the whole run; any later
  // one (the copy in a reloaded scene) removes itself.
  void Awake() override;

  static const std::string& KeyPrefix() { return Instance().keyPrefix; }

  static int Get(std::string_view key, int defaultValue);
  static float Get(std::string_view key, float defaultValue);
  static std::string Get(std::string_view key, const std::string& defaultValue);
  static std::string Get(std::string_view key, const char* defaultValue) { return Get(key, std::string(defaultValue)); }
  static bool HasKey(std::string_view key);
  static void Delete(std::string_view key);

  // Stores an int, a float or a string (a value of another type does not compile).
  template <StoredValue T>
  static void Set(std::string_view key, const T& value) {
    SaveManager& self = Instance();
    if (self.savingDisabled) return;
    self.Store(self.keyPrefix + std::string(key), value);
  }

  // Diagnostics: they use this object's own prefix and ignore savingDisabled.
  template <StoredValue T>
  void SetAndLog(std::string_view key, const T& value) {
    Store(keyPrefix + std::string(key), value);
    Log("Ключ создан");
  }
  template <ReadValue T>
  void LogValue(std::string_view key) {
    std::string full = keyPrefix + std::string(key);
    if (!engine().prefs().HasKey(full)) {
      Log("Такого ключа не существует");
      return;
    }
    if constexpr (std::is_same_v<T, int>) Log(std::to_string(engine().prefs().GetInt(full).value_or(0)));
    else if constexpr (std::is_same_v<T, float>) Log(FloatText(engine().prefs().GetFloat(full).value_or(0)));
    else Log(engine().prefs().GetString(full).value_or(""));
  }
  void DeleteAndLog(std::string_view key);

  // True once a store object has claimed the role in the running engine.
  static bool alreadyCreated();

 private:
  bool claimed_ = false;  // this object is the store of its engine
  template <StoredValue T>
  void Store(const std::string& fullKey, const T& value) {
    platform::PrefStore& prefs = engine().prefs();
    if constexpr (std::is_same_v<T, int>) prefs.SetInt(fullKey, value);
    else if constexpr (std::is_same_v<T, float>) prefs.SetFloat(fullKey, value);
    else prefs.SetString(fullKey, std::string_view(value));
  }
  void Log(const std::string& line);
  static std::string FloatText(float v);
};

}  // namespace game
