// RoundResult: the end-of-round card's title, saying how the round ended: a perfect landing,
// upright but off the target, or a fall. Each has its text key and its colour; it is set when
// the card is shown, so the card never shows a frame of the wrong words.
#pragma once

#include <string>

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"
#include "platform/ui/widgets.h"

namespace game {

class RoundResult : public platform::Component {
 public:
  platform::Ref<platform::Text> title;  // empty: the Text on this object
  std::string perfectKey = "Perfect";
  std::string missedKey = "Missed";
  std::string crashedKey = "Crashed";
  std::string overKey = "RoundOver";  // a round that ended some other way
  platform::Color perfectColor{1.0f, 0.82f, 0.3f, 1};
  platform::Color missedColor{1, 1, 1, 1};
  platform::Color crashedColor{1.0f, 0.5f, 0.42f, 1};

  void Fields(platform::FieldVisitor& v) override {
    v("title", title);
    v("perfectKey", perfectKey);
    v("missedKey", missedKey);
    v("crashedKey", crashedKey);
    v("overKey", overKey);
    v("perfectColor", perfectColor);
    v("missedColor", missedColor);
    v("crashedColor", crashedColor);
  }

  void OnEnable() override { Refresh(); }
  void Refresh();
};

}  // namespace game
