/*
 * Each frame maps the pointer to a floor position, then applies the button turns; a missing marker
 * or an empty screen does not stop the turning.
 */
#include "player/move_controller.h"

#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/system/log.h"

namespace game {

void move_controller::Update() {
  const platform::Input& input = engine().input();
  const platform::Vec2 pointer = input.PointerPosition();
  const platform::Vec2 screen = input.screenSize();
  // A screen with no width or height (a minimised window) has no centre to map from.
  if (screen.x > 0 && screen.y > 0) {
    if (platform::Transform* marker = cursorTarget.get()) {
      // On a screen 1000 wide, a pointer at x = 750 gives 25 * 250 / 1000 = 6.25 metres.
      marker->SetPosition({kFloorSpan * (pointer.x - screen.x / 2) / screen.x, 0,
                           kFloorSpan * (pointer.y - screen.y / 2) / screen.y});
    } else if (!reported_) {
      reported_ = true;
      engine().log().Error(gameObject().Path() + ": move_controller has no cursorTarget; no marker follows the pointer");
    }
  }
  const float dt = engine().time().deltaTime();
  platform::Transform& own = transform();
  if (input.MouseButton(0)) own.SetEulerAngles({0, own.eulerAngles().y + kTurnRate * dt, 0});
  // Reads the angle again after the primary button's turn, so holding both cancels out.
  if (input.MouseButton(1)) own.SetEulerAngles({0, own.eulerAngles().y - kTurnRate * dt, 0});
}

}  // namespace game
