// Localizations: gives the text label or image on its own object the content of the
// device language, once, before the first frame. It does not use the text table.
// The content is written when the object first becomes active (Awake), not a frame
// later at Start: a panel switched on mid-frame is drawn with its texts already there.
#pragma once

#include <string>

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace game {

class Localizations : public platform::Component {
 public:
  enum class LocalizationType : int32_t {
    Text = 0,   // the Text beside it; russianText / englishText
    Image = 1,  // the Image beside it; russianSprite / englishSprite
  };

  LocalizationType mode = LocalizationType::Text;
  std::string russianText;
  std::string englishText;
  platform::AssetPath russianSprite;
  platform::AssetPath englishSprite;

  void Fields(platform::FieldVisitor& v) override {
    v("mode", mode);
    v("russianText", russianText);
    v("englishText", englishText);
    v("russianSprite", russianSprite);
    v("englishSprite", englishSprite);
  }

  void Awake() override;

 private:
  // Logs "<object path> - Пустое поле локализации" when either text is empty.
  void ReportEmptyField() const;

  std::string language;
};

}  // namespace game
