/*
 * Each frame either adds a small backward step to the current rotation or writes back the angles
 * captured in Start, so Start has to run before the first Update.
 */
#include "player/rotate_triks_maneken.h"

#include "platform/engine/engine.h"
#include "platform/system/log.h"

namespace game {

void RotateTriksManeken::Start() {
  initialAngles = transform().eulerAngles();
  previewAnimator = gameObject().GetComponent<platform::Animator>();
}

void RotateTriksManeken::Update() {
  platform::Animator* animator = previewAnimator.get();
  if (!animator) {
    if (!reported_) {
      reported_ = true;
      engine().log().Error(gameObject().Path() + ": RotateTriksManeken has no Animator on its object; it does not turn");
    }
    return;
  }
  if (animator->GetBool("TrickPlay")) {
    // Scaled by frame time, so the speed is the same at any frame rate: a 0.02 s frame turns it
    // 1.6 degrees.
    transform().Rotate({-kTurnRate * engine().time().deltaTime(), 0, 0}, platform::Space::Self);
  } else {
    transform().SetEulerAngles(initialAngles);
  }
}

}  // namespace game
