// FootController: on the character's feet, it decides a round from their trigger contacts.
// An upright landing on the target or the ground swaps the character for its standing
// landing figure; a tilted landing or a touch of a prop lets it fall as a ragdoll.
// Once the round has failed (the body hit something first), no later contact can land
// or win: whatever the feet touch then lets the character fall.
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
  // Largest angle between the character's up direction and world up, degrees, that
  // still counts as landing on the feet (whatever way it leans, rolls or has turned).
  static constexpr float kUprightTolerance = 30;
  // True when `character` stands within kUprightTolerance of upright.
  static bool IsUpright(const platform::Transform& character);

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
  // Ends the round as failed when the player or its body is missing: one error line
  // naming this object and the field, then the end-of-round screen as after a fall.
  void EndUnjudged(const char* missing);

  platform::Ref<platform::GameObject> landingFigure_;
};

}  // namespace game
