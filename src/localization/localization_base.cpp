#include "localization/localization_base.h"

#include "core/singleton.h"
#include "platform/engine/engine.h"
#include "platform/system/system.h"

namespace game {

void LocalizationBase::Awake() { Singleton<LocalizationBase>::Claim(*this); }

std::optional<std::string> LocalizationBase::GetText(std::string_view key) {
  // Never made on demand: with no table alive there is nothing to read.
  const LocalizationBase* table = Singleton<LocalizationBase>::Cached();
  if (!table) return std::nullopt;
  for (const LocElement& row : table->elements) {
    if (row.key != key) continue;
    // The language is read at every lookup, not cached.
    return IsRussian(table->engine().system().language()) ? row.rusText : row.engText;
  }
  return std::nullopt;
}

}  // namespace game
