// body: a damped spring follower. A simulated point chases the anchor, overshoots by the
// velocity it carries and settles; the follower is put on that point each frame, and the
// tilt transform leans into the follower's lag (6 degrees per metre at intensity 1: about X
// by the lag along Z, about Z by minus the lag along X).
//
// Spring step, per sub-step of h seconds with k = intensity, a = the anchor's world position:
//   p := lerp(p, a, 3 h k);  p := p + v * 10 k h;  v := lerp(v, a - p, 5 h)
// A frame is cut into sub-steps of at most 1/60 s, so a long frame cannot make the spring
// grow without bound (one step of 0.2 s at intensity 1 would). Stable for intensities up
// to about 100.
#pragma once

#include "platform/math/math.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace game {

class body : public platform::Component {
 public:
  // Longest sub-step of the spring, seconds.
  static constexpr float kMaxStep = 1.0f / 60;
  // Lean per metre of lag at intensity 1, degrees.
  static constexpr float kLeanPerMetre = 6;

  platform::Ref<platform::Transform> tiltTransform;      // leans, by its local Euler angles
  platform::Ref<platform::Transform> followerTransform;  // put on the simulated point
  platform::Ref<platform::Transform> anchorTransform;    // what the point follows
  platform::Vec3 simulatedPosition{};  // world metres; set to the own position when enabled
  platform::Vec3 velocity{};           // world metres per second; survives a disable
  float intensity = 1;                 // scales the follow rate, the velocity step and the lean

  void Fields(platform::FieldVisitor& v) override {
    v("tiltTransform", tiltTransform);
    v("followerTransform", followerTransform);
    v("anchorTransform", anchorTransform);
    v("intensity", intensity);
  }

  void OnEnable() override;
  void Update() override;

  // One frame of dt seconds (sub-stepped).
  void Step(float dt);
  // The follower's offset from the anchor, metres, in the tilt transform's parent space:
  // the lean's input. It equals the difference of the two local positions when the
  // follower, the anchor and the tilt transform share a parent.
  platform::Vec3 LagInTiltSpace() const;

 private:
  bool reported_ = false;  // the missing references were logged
};

}  // namespace game
