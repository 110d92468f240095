#include "localization/localization_base.h"

#include "platform/engine/engine.h"
#include "platform/system/system.h"

namespace game {

void LocalizationBase::Awake() { instance = this; }

std::optional<std::string> LocalizationBase::GetText(std::string_view key) {
  const LocalizationBase* table = instance.get();
  if (!table) return std::nullopt;
  for (const LocElement& row : table->elements) {
    if (row.key != key) continue;
    // The language is read at every lookup, not cached.
    return IsRussian(table->engine().system().language()) ? row.rusText : row.engText;
  }
  return std::nullopt;
}

}  // namespace game
