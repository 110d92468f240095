/*
 * Every frame this moves a simulated point toward the anchor, writes it to the follower and then
 * turns the follower's lag into a lean. Point and velocity carry over between frames, so the
 * motion depends on earlier steps. LagInTiltSpace reads the transforms, not the simulated point,
 * so it has to run after the follower is placed.
 */
#include "player/body.h"

#include <cmath>
#include <string>

#include "platform/engine/engine.h"
#include "platform/system/log.h"

namespace game {

using platform::Vec3;

void body::OnEnable() { simulatedPosition = transform().position(); }

void body::Update() { Step(engine().time().deltaTime()); }

void body::Step(float dt) {
  platform::Transform* anchor = anchorTransform.get();
  platform::Transform* follower = followerTransform.get();
  platform::Transform* tilt = tiltTransform.get();
  if (!anchor || !follower || !tilt) {
    if (!reported_) {
      reported_ = true;
      std::string missing;
      for (auto [ref, name] : {std::pair{anchor, "anchorTransform"}, std::pair{follower, "followerTransform"},
                               std::pair{tilt, "tiltTransform"}})
        if (!ref) missing += (missing.empty() ? "" : ", ") + std::string(name);
      engine().log().Error(gameObject().Path() + ": body has no " + missing + "; it does not move");
    }
    return;
  }
  const float k = intensity;
  const Vec3 a = anchor->position();
  Vec3 p = simulatedPosition;
  Vec3 v = velocity;
  if (dt > 0) {
    // Rounds up so that no sub-step exceeds kMaxStep: 0.04 s is 2.4 sub-steps, hence 3 of about
    // 0.0133 s. The small subtraction keeps a frame of exactly 1/60 s from becoming two through
    // float rounding.
    const int steps = static_cast<int>(std::ceil(dt / kMaxStep - 1e-4f));
    const float h = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
      p = platform::Lerp(p, a, 3 * h * k);
      p = p + v * (10 * k * h);
      v = platform::Lerp(v, a - p, 5 * h);
    }
  }
  simulatedPosition = p;
  velocity = v;
  follower->SetPosition(p);
  const Vec3 lag = LagInTiltSpace();
  tilt->SetLocalEulerAngles({kLeanPerMetre * k * lag.z, 0, -kLeanPerMetre * k * lag.x});
}

Vec3 body::LagInTiltSpace() const {
  platform::Transform* anchor = anchorTransform.get();
  platform::Transform* follower = followerTransform.get();
  platform::Transform* tilt = tiltTransform.get();
  if (!anchor || !follower || !tilt) return {};
  const Vec3 f = follower->position(), a = anchor->position();
  // Subtracting two transformed points cancels the parent's translation and leaves its rotation
  // and scale.
  if (platform::Transform* space = tilt->parent()) return space->InverseTransformPoint(f) - space->InverseTransformPoint(a);
  return f - a;
}

}  // namespace game
