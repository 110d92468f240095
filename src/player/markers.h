// Scene markers: components that mark objects for people reading the scene.
//
// TargetController marks a landing target with two corner points; it notes once that both
// are set and nothing reads that. TrickController marks where a trick starts and does
// nothing. SelectedGO shows its object as a solid sphere in the debug view (--debug-draw)
// and nowhere else.
#pragma once

#include "platform/math/math.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace game {

class TargetController : public platform::Component {
 public:
  platform::Ref<platform::Transform> pointA;
  platform::Ref<platform::Transform> pointB;
  bool pointsAssigned = false;  // only ever goes from false to true

  void Fields(platform::FieldVisitor& v) override {
    v("pointA", pointA);
    v("pointB", pointB);
  }
  void Update() override;
};

class TrickController : public platform::Component {};

class SelectedGO : public platform::Component {
 public:
  platform::Color color{1, 0.2f, 0.6f, 1};
  float radius = 0.25f;  // metres

  void Fields(platform::FieldVisitor& v) override {
    v("color", color);
    v("radius", radius);
  }
  // Adds its sphere to the frame's debug shapes while the debug view is on.
  void Update() override;
};

}  // namespace game
