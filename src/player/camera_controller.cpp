/*
 * Picks a camera once at start, then places it relative to the target each frame.
 */
#include "player/camera_controller.h"

#include "platform/engine/engine.h"
#include "platform/object/world.h"

namespace game {

void CameraController::Start() {
  viewCamera = gameObject().GetComponent<platform::Camera>();
  if (viewCamera) return;
  platform::World& world = engine().world();
  if (platform::GameObject* tagged = world.FindWithTag("MainCamera"))
    viewCamera = tagged->GetComponent<platform::Camera>();
  // Reached also when the tagged object exists but carries no Camera.
  if (!viewCamera) viewCamera = world.FindFirstActive<platform::Camera>();
}

void CameraController::Update() {
  if (followTarget) MoveToTarget();
}

void CameraController::MoveToTarget() {
  platform::Transform* target = followTarget.get();
  platform::Camera* camera = viewCamera.get();
  if (!target || !camera) return;
  // A target at (0, 2, 0) with offset (0, -3, 5) puts the camera at (0, 5, -5).
  camera->transform().SetPosition(target->position() - followOffset);
}

}  // namespace game
