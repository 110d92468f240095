/*
 * Puts the store object's prefix in front of each key and passes the request to the engine's
 * preferences. The static calls reach the object through Instance(), which finds or makes one on
 * demand, while Awake settles which object keeps the role across scene reloads.
 */
#include "core/save_manager.h"

#include <sstream>

#include "platform/system/log.h"

namespace game {

bool SaveManager::alreadyCreated() {
  // Cached() is used so that asking never creates a store.
  SaveManager* store = Cached();
  return store && store->claimed_;
}

void SaveManager::Awake() {
  // The engine's single-instance slot is the claim: a store found there that has woken
  // before this one is the first of the run.
  SaveManager* current = engine().instances().Get<SaveManager>();
  // An early Get can put a store in the slot before its Awake has run; claimed_ tells that case
  // from a real claim.
  if (current && current != this && current->claimed_) {
    engine().world().Destroy(gameObject());
    return;
  }
  claimed_ = true;
  Claim(*this);
  gameObject().MarkSurvivesReload();
}

int SaveManager::Get(std::string_view key, int defaultValue) {
  SaveManager& self = Instance();
  // A missing key gives defaultValue, and nothing is written.
  return self.engine().prefs().GetInt(self.keyPrefix + std::string(key)).value_or(defaultValue);
}

float SaveManager::Get(std::string_view key, float defaultValue) {
  SaveManager& self = Instance();
  return self.engine().prefs().GetFloat(self.keyPrefix + std::string(key)).value_or(defaultValue);
}

std::string SaveManager::Get(std::string_view key, const std::string& defaultValue) {
  SaveManager& self = Instance();
  return self.engine().prefs().GetString(self.keyPrefix + std::string(key)).value_or(defaultValue);
}

bool SaveManager::HasKey(std::string_view key) {
  SaveManager& self = Instance();
  return self.engine().prefs().HasKey(self.keyPrefix + std::string(key));
}

void SaveManager::Delete(std::string_view key) {
  SaveManager& self = Instance();
  self.engine().prefs().Delete(self.keyPrefix + std::string(key));
}

void SaveManager::DeleteAndLog(std::string_view key) {
  std::string full = keyPrefix + std::string(key);
  if (!engine().prefs().HasKey(full)) {
    Log("Такого ключа не существует");
    return;
  }
  engine().prefs().Delete(full);
  Log("Ключ удалён");
}

void SaveManager::Log(const std::string& line) { engine().log().Info(line); }

std::string SaveManager::FloatText(float v) {
  std::ostringstream s;
  // Default stream formatting keeps six significant digits, so 1234567 reads 1.23457e+06.
  s << v;
  return s.str();
}

}  // namespace game
