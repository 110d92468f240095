#include "platform/input/input.h"

namespace platform {

void Input::BeginFrame(const std::vector<InputEvent>& events) {
  pointerDown_ = pointerUp_ = false;
  for (bool& d : mouseDown_) d = false;
  keysDown_.clear();
  keysUp_.clear();
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Kind::PointerDown:
        pointerDown_ = true;
        pointerPressed_ = true;
        // A press after a release in the same frame is held again.
        pointerUp_ = false;
        pointerPosition_ = e.position;
        break;
      case InputEvent::Kind::PointerUp:
        if (pointerPressed_) pointerUp_ = true;
        pointerPressed_ = false;
        pointerPosition_ = e.position;
        break;
      case InputEvent::Kind::PointerMove:
        pointerPosition_ = e.position;
        break;
      case InputEvent::Kind::MouseDown:
        if (e.button >= 0 && e.button < 3) mouseHeld_[e.button] = mouseDown_[e.button] = true;
        break;
      case InputEvent::Kind::MouseUp:
        if (e.button >= 0 && e.button < 3) mouseHeld_[e.button] = false;
        break;
      case InputEvent::Kind::KeyDown:
        if (!keysHeld_.count(e.key)) keysDown_.insert(e.key);
        keysHeld_.insert(e.key);
        break;
      case InputEvent::Kind::KeyUp:
        if (keysHeld_.erase(e.key)) keysUp_.insert(e.key);
        break;
    }
  }
}

}  // namespace platform
