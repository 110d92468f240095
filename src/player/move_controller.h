// move_controller: puts a marker on the floor under the pointer and turns its own object
// with the mouse buttons.
//
// The screen maps onto a 25 x 25 square of the floor plane (y = 0) centred on the origin:
// screen right to +X, screen up to +Z. Held, the primary button turns the own object by
// +500 degrees a second about the world Y axis and the secondary one by -500, both in the
// same frame when both are held; either flattens its X and Z angles.
#pragma once

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace game {

class move_controller : public platform::Component {
 public:
  // Floor metres the screen's width and height each map onto.
  static constexpr float kFloorSpan = 25;
  // Turn rate of the mouse buttons, degrees a second.
  static constexpr float kTurnRate = 500;

  platform::Ref<platform::Transform> cursorTarget;  // the marker moved under the pointer

  void Fields(platform::FieldVisitor& v) override { v("cursorTarget", cursorTarget); }

  void Update() override;

 private:
  bool reported_ = false;  // the missing marker was logged
};

}  // namespace game
