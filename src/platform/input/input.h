// Input as the game reads it: the primary pointer (first finger, or the left
// mouse button), mouse buttons and keys, each frame.
//
// Positions are pixels with the origin at the bottom-left of the screen.
// Key names are lower case: "space", "r", "escape", "a".
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"

namespace platform {

struct InputEvent {
  enum class Kind { PointerDown, PointerUp, PointerMove, MouseDown, MouseUp, KeyDown, KeyUp };
  Kind kind = Kind::PointerMove;
  Vec2 position{};
  int button = 0;  // mouse: 0 left, 1 right, 2 middle
  std::string key;
};

class Input {
 public:
  // The primary pointer went down / up during this frame.
  bool PointerDown() const { return !blocked_ && pointerDown_; }
  bool PointerUp() const { return !blocked_ && pointerUp_; }
  // Pressed, and not released during this frame.
  bool PointerHeld() const { return !blocked_ && RawPointerHeld(); }
  Vec2 PointerPosition() const { return pointerPosition_; }

  bool MouseButton(int button) const { return !blocked_ && button >= 0 && button < 3 && mouseHeld_[button]; }
  bool MouseButtonDown(int button) const { return !blocked_ && button >= 0 && button < 3 && mouseDown_[button]; }

  bool KeyDown(std::string_view key) const { return !blocked_ && keysDown_.count(std::string(key)) > 0; }
  bool KeyHeld(std::string_view key) const { return !blocked_ && keysHeld_.count(std::string(key)) > 0; }
  bool KeyUp(std::string_view key) const { return !blocked_ && keysUp_.count(std::string(key)) > 0; }

  // While blocked (a full-screen advert covers the game) the game reads no pointer, mouse
  // button or key; the UI still routes the pointer, from the raw readings below.
  void SetBlocked(bool blocked) { blocked_ = blocked; }
  bool blocked() const { return blocked_; }
  bool RawPointerDown() const { return pointerDown_; }
  bool RawPointerUp() const { return pointerUp_; }
  bool RawPointerHeld() const { return pointerPressed_ && !pointerUp_; }

  // Size of the screen in pixels.
  Vec2 screenSize() const { return screenSize_; }
  void SetScreenSize(Vec2 size) { screenSize_ = size; }

  // Starts a frame: clears the "this frame" readings and applies the events in order.
  void BeginFrame(const std::vector<InputEvent>& events);

 private:
  bool pointerDown_ = false, pointerUp_ = false, pointerPressed_ = false;
  Vec2 pointerPosition_{};
  bool mouseHeld_[3] = {}, mouseDown_[3] = {};
  std::set<std::string, std::less<>> keysDown_, keysHeld_, keysUp_;
  Vec2 screenSize_{540, 960};
  bool blocked_ = false;
};

}  // namespace platform
