// The debug view: shapes the game adds during a frame for people reading the scene (markers,
// anchors), drawn over the world when the view is on (--debug-draw) and never otherwise.
//
// Shapes last one frame: the engine clears them as each frame begins, so whoever wants a
// shape on screen adds it every frame (in Update). With the view off, adding does nothing.
#pragma once

#include <vector>

#include "platform/math/math.h"

namespace platform {

class DebugDraw {
 public:
  struct Sphere {
    Vec3 centre;   // world metres
    float radius;  // metres
    Color color;
  };

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }

  // A solid sphere in this frame's view.
  void DrawSphere(Vec3 centre, float radius, Color color) {
    if (enabled_) spheres_.push_back({centre, radius, color});
  }
  const std::vector<Sphere>& spheres() const { return spheres_; }

  // Called by the engine at the start of every frame (keeps the storage: no allocation).
  void Clear() { spheres_.clear(); }

 private:
  bool enabled_ = false;
  std::vector<Sphere> spheres_;
};

}  // namespace platform
