// BodyController: on a direct child of the character root, it ends the round when the
// character's body hits the ground or the target.
#pragma once

#include "platform/object/object.h"

namespace game {

class PlayerController;

class BodyController : public platform::Component {
 public:
  // The PlayerController on the parent object, found before the first frame.
  platform::Ref<PlayerController> player;

  void Start() override;
  void OnCollisionEnter(const platform::Contact& contact) override;
};

}  // namespace game
