// Input as the game reads it: the primary pointer (first finger, or the left
// mouse button), mouse buttons and keys, each frame.
//
// Positions are pixels with the origin at the bottom-left of the screen.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/math.h"

namespace platform {

// The keys the game can read. Each has a name, used by scripted timelines ("key space"):
// the letter or digit itself, or the lower-case word ("space", "return", "left shift", "f1").
enum class Key : uint8_t {
  Unknown,  // a key the engine does not name: never reaches the game
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Return, Escape, Backspace, Tab, Delete,
  Left, Right, Up, Down,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
inline constexpr int kKeyCount = static_cast<int>(Key::F12) + 1;

// "a", "0", "space", "left shift"...; "" for Unknown.
std::string_view KeyName(Key key);
// The key of a name, in any letter case; Unknown for a name no key has.
Key KeyFromName(std::string_view name);

struct InputEvent {
  enum class Kind { PointerDown, PointerUp, PointerMove, MouseDown, MouseUp, KeyDown, KeyUp };
  Kind kind = Kind::PointerMove;
  Vec2 position{};
  int button = 0;  // mouse: 0 left, 1 right, 2 middle
  Key key = Key::Unknown;
};

class Input {
 public:
  // The primary pointer went down / up during this frame.
  bool PointerDown() const { return !blocked() && pointerDown_; }
  bool PointerUp() const { return !blocked() && pointerUp_; }
  // Pressed, and not released during this frame.
  bool PointerHeld() const { return !blocked() && RawPointerHeld(); }
  Vec2 PointerPosition() const { return pointerPosition_; }

  bool MouseButton(int button) const { return !blocked() && button >= 0 && button < 3 && mouseHeld_[button]; }
  bool MouseButtonDown(int button) const { return !blocked() && button >= 0 && button < 3 && mouseDown_[button]; }

  // Pressed this frame / down now / released this frame.
  bool KeyDown(Key key) const { return !blocked() && keysDown_[Index(key)]; }
  bool KeyHeld(Key key) const { return !blocked() && keysHeld_[Index(key)]; }
  bool KeyUp(Key key) const { return !blocked() && keysUp_[Index(key)]; }

  // While blocked (a full-screen advert covers the game) the game reads no pointer, mouse
  // button or key; the UI still routes the pointer, from the raw readings below. Each Block
  // is ended by one Unblock, so two covers never free each other's input.
  void Block() { ++blocks_; }
  void Unblock() { blocks_ = blocks_ > 0 ? blocks_ - 1 : 0; }
  bool blocked() const { return blocks_ > 0; }
  bool RawPointerDown() const { return pointerDown_; }
  bool RawPointerUp() const { return pointerUp_; }
  bool RawPointerHeld() const { return pointerPressed_ && !pointerUp_; }
  // A key whatever covers the game (the screenshot key).
  bool RawKeyDown(Key key) const { return keysDown_[Index(key)]; }

  // Size of the screen in pixels.
  Vec2 screenSize() const { return screenSize_; }
  void SetScreenSize(Vec2 size) { screenSize_ = size; }

  // Starts a frame: clears the "this frame" readings and applies the events in order.
  void BeginFrame(const std::vector<InputEvent>& events);

 private:
  bool pointerDown_ = false, pointerUp_ = false, pointerPressed_ = false;
  Vec2 pointerPosition_{};
  bool mouseHeld_[3] = {}, mouseDown_[3] = {};
  static size_t Index(Key key) { return static_cast<size_t>(key); }
  std::bitset<kKeyCount> keysDown_, keysHeld_, keysUp_;
  Vec2 screenSize_{540, 960};
  int blocks_ = 0;
};

}  // namespace platform
