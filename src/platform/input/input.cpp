/*
 * Translates keys to and from their names, and folds a frame's events into the flags that Input's
 * accessors read. BeginFrame clears the one-frame flags, then applies the events in order, so held
 * state carries over between frames. Both name lookups index one table by the Key value, so a new
 * key needs its name at the same position there.
 */
#include "platform/input/input.h"

#include <cctype>
#include <string>

namespace platform {

namespace {

// In the order of the enumeration.
constexpr std::string_view kKeyNames[kKeyCount] = {
    "",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "space", "return", "escape", "backspace", "tab", "delete",
    "left", "right", "up", "down",
    "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
};

}  // namespace

std::string_view KeyName(Key key) {
  const int i = static_cast<int>(key);
  return i >= 0 && i < kKeyCount ? kKeyNames[i] : std::string_view();
}

Key KeyFromName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Starts at 1 because entry 0 is Unknown's empty name.
  for (int i = 1; i < kKeyCount; ++i)
    if (kKeyNames[i] == lower) return static_cast<Key>(i);
  return Key::Unknown;
}

void Input::BeginFrame(const std::vector<InputEvent>& events) {
  pointerDown_ = pointerUp_ = false;
  for (bool& d : mouseDown_) d = false;
  keysDown_.reset();
  keysUp_.reset();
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
        // A release without a press before it raises no up flag, though it still moves the
        // pointer.
        if (pointerPressed_) pointerUp_ = true;
        pointerPressed_ = false;
        pointerPosition_ = e.position;
        break;
      case InputEvent::Kind::PointerMove:
        pointerPosition_ = e.position;
        break;
      case InputEvent::Kind::MouseDown:
        // A press and release in one frame leave mouseDown_ true and mouseHeld_ false, so the
        // click is still seen.
        if (e.button >= 0 && e.button < 3) mouseHeld_[e.button] = mouseDown_[e.button] = true;
        break;
      case InputEvent::Kind::MouseUp:
        if (e.button >= 0 && e.button < 3) mouseHeld_[e.button] = false;
        break;
      case InputEvent::Kind::KeyDown:
        if (e.key == Key::Unknown) break;
        // Repeated KeyDown events for a key already held do not count as new presses.
        if (!keysHeld_[Index(e.key)]) keysDown_[Index(e.key)] = true;
        keysHeld_[Index(e.key)] = true;
        break;
      case InputEvent::Kind::KeyUp:
        if (e.key == Key::Unknown) break;
        if (keysHeld_[Index(e.key)]) keysUp_[Index(e.key)] = true;
        keysHeld_[Index(e.key)] = false;
        break;
    }
  }
}

}  // namespace platform
