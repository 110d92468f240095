// FootController: on the character's feet, it decides a round from their trigger contacts.
// An upright landing on the target or the ground swaps the character for its standing
// landing figure; a tilted landing or a touch of a prop lets it fall as a ragdoll.
#pragma once

#include <vector>

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace platform {
class Rigidbody;
}

namespace game {

class PlayerController;

class FootController : public platform::Component {
 public:
  // Degrees either side of upright (pitch 0) that still count as landing on the feet.
  static constexpr float kUprightTolerance = 30;

  // The first active PlayerController of the scene, found before the first frame.
  platform::Ref<PlayerController> player;
  // The body on the root of the animated figure (the object with the animator and the
  // direct child bone "mixamorig:Hips").
  platform::Ref<platform::Rigidbody> playerBody;
  // Frozen in place at the swap, only when both are set.
  platform::Ref<platform::Rigidbody> pinnedBodyA;
  platform::Ref<platform::Rigidbody> pinnedBodyB;
  // Stopped and left free of gravity and of kinematic control at the swap.
  std::vector<platform::Ref<platform::Rigidbody>> weightlessBodies;

  void Fields(platform::FieldVisitor& v) override;

  void Start() override;
  void OnTriggerEnter(const platform::Contact& contact) override;

  // Replaces the animated figure by a clone of the chosen character's landing figure.
  void ReplaceWithLandingFigure(platform::Rigidbody& figureBody);

  // The landing figure the last swap made (empty before a swap).
  platform::GameObject* landingFigure() const { return landingFigure_.get(); }

 private:
  platform::Ref<platform::GameObject> landingFigure_;
};

}  // namespace game
