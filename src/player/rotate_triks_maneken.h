// RotateTriksManeken: turns the trick chooser's preview mannequin while its trick is
// selected. The action bar sets the animator's bool "TrickPlay" on the selected preview and
// clears it on the others: a playing preview turns backwards about its own X axis at 80
// degrees a second; any other snaps back to the world angles it had before its first frame.
// The preview's graph holds the trick's pose and does not turn it, so nothing turns twice.
#pragma once

#include "platform/animation/animation.h"
#include "platform/math/math.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace game {

class RotateTriksManeken : public platform::Component {
 public:
  // Turn rate while playing, degrees a second (backwards: negative about local X).
  static constexpr float kTurnRate = 80;

  platform::Ref<platform::Animator> previewAnimator;  // on this object, found before the first frame
  platform::Vec3 initialAngles{};                     // world Euler degrees before the first frame

  void Start() override;
  void Update() override;

 private:
  bool reported_ = false;  // the missing animator was logged
};

}  // namespace game
