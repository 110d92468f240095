#include "ui/round_result.h"

#include "effects/round_watch.h"
#include "localization/localization_base.h"

namespace game {

void RoundResult::Refresh() {
  platform::Text* text = title.get();
  if (!text) text = gameObject().GetComponent<platform::Text>();
  if (!text) return;
  const std::string* key = &overKey;
  platform::Color color = missedColor;
  switch (CurrentRoundEnding()) {
    case RoundEnding::Perfect: key = &perfectKey, color = perfectColor; break;
    case RoundEnding::Missed: key = &missedKey, color = missedColor; break;
    case RoundEnding::Crashed: key = &crashedKey, color = crashedColor; break;
    case RoundEnding::None: break;
  }
  // A key the table lacks falls back to the plain "round over" words, never to nothing.
  std::optional<std::string> words = LocalizationBase::GetText(*key);
  if (!words) words = LocalizationBase::GetText(overKey);
  text->SetText(words.value_or(std::string()));
  text->SetColor(color);
}

}  // namespace game
