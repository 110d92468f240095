// What the scene tells the renderer: cameras, lights and primitive meshes.
#pragma once

#include <string>

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace platform {

class ComponentRegistry;

// A view into the scene from its object's transform, looking down its +Z.
class Camera : public Component {
 public:
  float fieldOfView = 55;  // vertical, degrees
  float nearClip = 0.1f;   // metres
  float farClip = 200;     // metres
  Color skyTop{0.42f, 0.66f, 0.93f, 1};
  Color skyBottom{0.93f, 0.95f, 0.98f, 1};
  void Fields(FieldVisitor& v) override {
    v("fieldOfView", fieldOfView);
    v("nearClip", nearClip);
    v("farClip", farClip);
    v("skyTop", skyTop);
    v("skyBottom", skyBottom);
  }
};

// A directional light shining along its object's +Z.
class Light : public Component {
 public:
  Color color{1, 0.97f, 0.92f, 1};
  float intensity = 1;
  Color ambientSky{0.55f, 0.62f, 0.75f, 1};
  Color ambientGround{0.35f, 0.32f, 0.30f, 1};
  void Fields(FieldVisitor& v) override {
    v("color", color);
    v("intensity", intensity);
    v("ambientSky", ambientSky);
    v("ambientGround", ambientGround);
  }
};

// One primitive mesh drawn at its object's transform (unit size, scaled by the transform).
class MeshRenderer : public Component {
 public:
  enum class Mesh { Box, Sphere, Capsule, Cylinder, Plane };
  Mesh mesh = Mesh::Box;
  Color color = Color::White();
  Vec3 offset{};          // metres, in the object's space
  Vec3 size{1, 1, 1};     // scale of the unit mesh, before the transform's
  bool castShadow = true; // a soft blob on the ground below
  void Fields(FieldVisitor& v) override {
    std::string name = MeshName(mesh);
    v("mesh", name);
    if (v.reading() && !KnownMesh(name)) v.Reject("mesh", "unknown mesh '" + name + "' (box, sphere, capsule, cylinder, plane)");
    mesh = MeshFromName(name);
    v("color", color);
    v("offset", offset);
    v("size", size);
    v("castShadow", castShadow);
  }
  static const char* MeshName(Mesh m);
  static Mesh MeshFromName(const std::string& name);  // unknown names read as Box
  static bool KnownMesh(const std::string& name);
};

// Keeps its object at a fixed pose in the view of the scene's camera (the first active one,
// as the renderer draws): for 3D things that belong to a screen rather than to the world,
// such as a preview stand in a menu. It follows in OnEnable and every Update; a camera moved
// later in the same frame is caught up with in the next one.
class FollowCamera : public Component {
 public:
  Vec3 offset{0, 0, 5};  // metres in the camera's own axes: x right, y up, z ahead
  Vec3 rotation{};       // Euler degrees, relative to the camera's orientation
  // The lens the offset was set for, degrees (0: none). Under a wider or narrower lens the
  // distance ahead scales so the thing keeps its size and its place on screen.
  float referenceFieldOfView = 0;
  void Fields(FieldVisitor& v) override {
    v("offset", offset);
    v("rotation", rotation);
    v("referenceFieldOfView", referenceFieldOfView);
  }
  void OnEnable() override { Follow(); }
  void Update() override { Follow(); }
  void Follow();

 private:
  Ref<Camera> camera_;
};

void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace platform
