// CameraController: keeps the scene camera at a fixed offset from the character.
// Position only: no smoothing, no look-at; the camera's orientation is given by the
// place the character stands at (GameManager::SpawnCharacter).
#pragma once

#include "platform/object/object.h"
#include "platform/render/components.h"
#include "platform/scene/field_visitor.h"

namespace game {

class CameraController : public platform::Component {
 public:
  // Written by GameManager::SpawnCharacter; the camera does not move while it is empty.
  platform::Ref<platform::Transform> followTarget;
  // Metres, world axes: the camera stands at the target's position minus this.
  platform::Vec3 followOffset{};
  // The camera that is moved: the one on this object, else the scene's main camera.
  platform::Ref<platform::Camera> viewCamera;

  void Fields(platform::FieldVisitor& v) override {
    v("followTarget", followTarget);
    v("followOffset", followOffset);
  }

  void Start() override;
  void Update() override;

  void MoveToTarget();
};

}  // namespace game
