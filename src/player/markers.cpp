/*
 * Both components poll in Update: one latches a flag, the other submits its sphere again every
 * frame.
 */
#include "player/markers.h"

#include "platform/debug/debug_draw.h"
#include "platform/engine/engine.h"

namespace game {

void TargetController::Update() {
  if (pointA && pointB && !pointsAssigned) pointsAssigned = true;
}

void SelectedGO::Update() { engine().debugDraw().DrawSphere(transform().position(), radius, color); }

}  // namespace game
