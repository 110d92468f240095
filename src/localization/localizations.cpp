/*
 * Picks the Russian or the English content once, in Awake: the device language goes through the
 * same IsRussian rule as the text table, and the result is written to a widget on the same object.
 * A missing widget is logged with the object's path.
 */
#include "localization/localizations.h"

#include "localization/localization_base.h"
#include "platform/engine/engine.h"
#include "platform/system/log.h"
#include "platform/system/system.h"
#include "platform/ui/widgets.h"

namespace game {

void Localizations::Awake() {
  language = engine().system().language();
  const bool russian = LocalizationBase::IsRussian(language);
  switch (mode) {
    case LocalizationType::Image:
      if (auto* image = gameObject().GetComponent<platform::UiImage>()) {
        image->SetSprite(russian ? russianSprite : englishSprite);
      } else {
        engine().log().Error(gameObject().Path() + ": Localizations in Image mode needs an Image on its object");
      }
      break;
    case LocalizationType::Text:
      if (auto* label = gameObject().GetComponent<platform::Text>()) {
        ReportEmptyField();
        label->SetText(russian ? russianText : englishText);
      } else {
        engine().log().Error(gameObject().Path() + ": Localizations in Text mode needs a Text on its object");
      }
      break;
  }
}

void Localizations::ReportEmptyField() const {
  // Both texts are checked whatever the device language, so an empty English text is logged on a
  // Russian device too.
  if (!russianText.empty() && !englishText.empty()) return;
  engine().log().Error(gameObject().Path() + " - Пустое поле локализации");
}

}  // namespace game
