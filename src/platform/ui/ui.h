// The UI service: pointer routing to widgets and the widgets' own per-frame work.
#pragma once

#include <optional>
#include <string_view>

#include "platform/math/math.h"

namespace platform {

class Engine;
class Input;

class UiSystem {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // Routes this frame's pointer to the topmost widget (clicks, drags).
  void ProcessInput(const Input& input);
  // Scrolling inertia and other widget motion, seconds of game time.
  void Update(float dt);
  // The screen point (pixels) at the centre of the widget at an object path, if it is shown.
  std::optional<Vec2> LocateWidget(std::string_view path) const;

 private:
  Engine* engine_;
};

}  // namespace platform
