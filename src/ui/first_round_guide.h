// FirstRoundGuide: the first round's how-to. An animated hand pressing and "press and hold"
// show while the round waits for its first jump; while the finger is down the words change to
// the next step ("let go to jump"); at the first take-off (or tip-over) the guide goes for
// good: "GuideDone" is stored and no later round shows it.
#pragma once

#include <string>

#include "effects/round_watch.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"
#include "platform/ui/widgets.h"

namespace game {

class FirstRoundGuide : public platform::Component {
 public:
  static constexpr const char* kDoneKey = "GuideDone";

  platform::Ref<platform::GameObject> guide;     // what shows; its children below
  platform::Ref<platform::RectTransform> hand;   // pressed down and up again, and again
  platform::Ref<platform::UiImage> ring;         // a ripple where the finger lands
  platform::Ref<platform::Text> words;
  std::string pressKey = "GuidePress";           // "press and hold"
  std::string holdKey = "GuideRelease";          // "let go to jump", while held
  float period = 1.4f;                           // seconds of one press, real time
  float pressDepth = 36;                         // canvas units the hand moves down

  void Fields(platform::FieldVisitor& v) override {
    v("guide", guide);
    v("hand", hand);
    v("ring", ring);
    v("words", words);
    v("pressKey", pressKey);
    v("holdKey", holdKey);
    v("period", period);
    v("pressDepth", pressDepth);
  }

  void Start() override;
  void Update() override;

  bool showing() const;

 private:
  void Show(bool show);
  void SetWords(const std::string& key);
  void Animate(float dt, bool held);

  RoundWatch watch_;
  bool done_ = false;
  bool held_ = false;
  float clock_ = 0;
  platform::Vec2 handRest_{};
};

}  // namespace game
