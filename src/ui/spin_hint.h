// SpinHint: shows the in-play hint "hold in the air to spin" only while it helps: from the
// take-off until the player first holds the finger down in the air, or a flip is counted,
// and never to a player whose best count is already a flip or more. It sits on the in-play
// panel; the hint itself is authored hidden.
#pragma once

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace game {

class PlayerController;

class SpinHint : public platform::Component {
 public:
  platform::Ref<platform::GameObject> hint;  // shown and hidden here

  void Fields(platform::FieldVisitor& v) override { v("hint", hint); }

  void Update() override;
  void OnDisable() override;

  // Whether the hint should show in this frame (also for tests).
  bool Wanted();

 private:
  void Show(bool on);

  platform::Ref<PlayerController> player_;
  bool done_ = false;  // the player has held in the air this round: the hint has done its job
};

}  // namespace game
