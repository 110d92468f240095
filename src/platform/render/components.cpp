/*
 * Converts mesh shapes to and from the names used in component fields, poses objects in front of
 * the active camera, and registers the rendering components. MeshRenderer::Fields asks KnownMesh
 * first, because MeshFromName turns a bad name into Box without a sign. Follow keeps its camera
 * between calls and searches the world again only when that one is gone or inactive.
 */
#include "platform/render/components.h"

#include <cmath>

#include "platform/object/world.h"
#include "platform/render/particles.h"
#include "platform/scene/registry.h"

namespace platform {

const char* MeshRenderer::MeshName(Mesh m) {
  switch (m) {
    case Mesh::Box: return "box";
    case Mesh::Sphere: return "sphere";
    case Mesh::Capsule: return "capsule";
    case Mesh::Cylinder: return "cylinder";
    case Mesh::Plane: return "plane";
  }
  return "box";
}

MeshRenderer::Mesh MeshRenderer::MeshFromName(const std::string& name) {
  for (Mesh m : {Mesh::Box, Mesh::Sphere, Mesh::Capsule, Mesh::Cylinder, Mesh::Plane})
    if (name == MeshName(m)) return m;
  return Mesh::Box;
}

bool MeshRenderer::KnownMesh(const std::string& name) {
  for (Mesh m : {Mesh::Box, Mesh::Sphere, Mesh::Capsule, Mesh::Cylinder, Mesh::Plane})
    if (name == MeshName(m)) return true;
  return false;
}

void FollowCamera::Follow() {
  Camera* camera = camera_.get();
  if (!camera || !camera->isActiveAndEnabled()) camera_ = camera = gameObject().world().FindFirstActive<Camera>();
  if (!camera) return;
  const Transform& view = camera->transform();
  const Quat turn = view.rotation();
  Vec3 at = offset;
  // Size on screen goes with 1 / (z * tan(fov / 2)), so z shrinks as the lens widens: with a
  // reference of 60 degrees and a camera at 90, z 5 becomes about 2.89.
  if (referenceFieldOfView > 0 && camera->fieldOfView > 0)
    at.z *= std::tan(referenceFieldOfView * kDegToRad / 2) / std::tan(camera->fieldOfView * kDegToRad / 2);
  transform().SetPositionAndRotation(view.position() + turn * at, turn * Quat::Euler(rotation));
}

void RegisterRenderComponents(ComponentRegistry& registry) {
  registry.Register<Camera>("Camera");
  registry.Register<Light>("Light");
  registry.Register<MeshRenderer>("MeshRenderer");
  registry.Register<FollowCamera>("FollowCamera");
  RegisterParticleComponents(registry);
}

}  // namespace platform
