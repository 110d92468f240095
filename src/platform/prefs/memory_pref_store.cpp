/*
 * Keeps preferences in an ordered map for the life of the object: typed reads share one lookup
 * helper, and a write replaces the whole variant, so a key changes type along with its value.
 */
#include "platform/prefs/pref_store.h"

#include "platform/prefs/prefs_internal.h"

namespace platform {

namespace {

// Nothing is converted: after SetInt("a", 1), GetFloat("a") is empty while HasKey("a") is true.
template <typename T>
std::optional<T> Find(const std::map<std::string, prefs_internal::PrefValue, std::less<>>& values,
                      std::string_view key) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  if (const T* value = std::get_if<T>(&it->second)) return *value;
  return std::nullopt;
}

}  // namespace

std::optional<int> MemoryPrefStore::GetInt(std::string_view key) const { return Find<int>(values_, key); }

std::optional<float> MemoryPrefStore::GetFloat(std::string_view key) const { return Find<float>(values_, key); }

std::optional<std::string> MemoryPrefStore::GetString(std::string_view key) const {
  return Find<std::string>(values_, key);
}

bool MemoryPrefStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void MemoryPrefStore::SetInt(std::string_view key, int value) { values_.insert_or_assign(std::string(key), value); }

void MemoryPrefStore::SetFloat(std::string_view key, float value) {
  values_.insert_or_assign(std::string(key), value);
}

void MemoryPrefStore::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}

void MemoryPrefStore::Delete(std::string_view key) {
  // The transparent comparator lets find take a string_view; erasing by iterator then avoids
  // building a std::string key.
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

std::vector<PrefEntry> MemoryPrefStore::List() const {
  std::vector<PrefEntry> entries;
  entries.reserve(values_.size());
  for (const auto& [key, value] : values_) {
    // A stored float has variant index 1, which casts to PrefType::Float; reordering either list
    // alone would mislabel entries. Map order supplies the sorting.
    entries.push_back({key, static_cast<PrefType>(value.index()), prefs_internal::PrintValue(value)});
  }
  return entries;
}

}  // namespace platform
