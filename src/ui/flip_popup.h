// FlipPopup: a "+1" that pops up by the flip counter for each counted flip, bigger and
// warmer with every flip of the round; it springs in, floats up and fades (real time, so a
// slow motion does not stretch it).
#pragma once

#include <vector>

#include "effects/round_watch.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"
#include "platform/ui/widgets.h"

namespace game {

class FlipPopup : public platform::Component {
 public:
  // Taken in turn, one per counted flip (three are plenty: flips come 0.4 s apart at most).
  std::vector<platform::Ref<platform::Text>> labels;
  float seconds = 0.9f;        // how long one shows
  float rise = 150;            // canvas units it floats up meanwhile
  float growPerFlip = 0.22f;   // scale added per flip of the round
  float maxScale = 2.2f;
  platform::Color firstColor{1.0f, 0.78f, 0.25f, 1};  // the round's first flip
  platform::Color hotColor{1.0f, 0.33f, 0.22f, 1};    // from the fifth on
  std::string text = "+1";

  void Fields(platform::FieldVisitor& v) override {
    v("labels", labels);
    v("seconds", seconds);
    v("rise", rise);
    v("growPerFlip", growPerFlip);
    v("maxScale", maxScale);
    v("firstColor", firstColor);
    v("hotColor", hotColor);
    v("text", text);
  }

  void Awake() override;
  void Update() override;

  // Shows the pop-up of the round's `count`-th flip.
  void Show(int count);
  // The pop-ups showing now (tests).
  int showing() const;

 private:
  struct Pop {
    float age = -1;  // real seconds; negative: hidden
    float scale = 1;
    platform::Vec2 start{};
  };
  void Animate(size_t i, float dt);
  std::vector<Pop> pops_;
  size_t next_ = 0;
  RoundWatch watch_;
};

}  // namespace game
