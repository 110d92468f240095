// OutcomeMoments: how the end of a round looks.
//
//   on the target   a short slow motion, the camera closing in, confetti
//   off the target  a small puff of dust at the feet
//   a fall          a puff of dust where the body hit
//
// They start on the frame after the round is decided, so nothing they do (the time scale
// included) can change how the round ended or what it counted. The slow motion and the
// zoom run on real time and are undone when the scene goes.
#pragma once

#include <algorithm>

#include "effects/round_watch.h"
#include "platform/object/object.h"
#include "platform/render/particles.h"
#include "platform/scene/field_visitor.h"
#include "platform/time/sequence.h"

namespace game {

class CameraController;

class OutcomeMoments : public platform::Component {
 public:
  platform::Ref<platform::ParticleSystem> confetti;
  platform::Ref<platform::ParticleSystem> dust;
  platform::ParticleBurst confettiBurst;
  platform::ParticleBurst dustBurst;        // a fall
  platform::ParticleBurst landingDustBurst; // an upright landing off the target
  // Off: a target landing has confetti but no slow motion (for comparisons; on by default).
  bool slowMotion = true;
  float slowMotionScale = 0.3f;     // time scale while it lasts
  float slowMotionSeconds = 0.8f;   // real seconds at that scale, then it eases back
  float easeBackSeconds = 0.35f;    // real seconds from the slow scale back to 1
  // The camera closes in to this share of its distance to the figure.
  float zoom = 0.72f;
  float zoomSeconds = 0.6f;         // real seconds for the move

  void Fields(platform::FieldVisitor& v) override;

  void Update() override;
  void OnDestroy() override;

  // Read-outs for tests: the moment is running.
  bool inSlowMotion() const { return slowing_; }
  float zoomProgress() const { return zoomAt_ < 0 ? 0 : std::min(zoomAt_ / std::max(zoomSeconds, 1e-3f), 1.0f); }

 private:
  void Celebrate(platform::Vec3 at);
  void PuffOfDust(const platform::ParticleBurst& burst, platform::Vec3 at);
  platform::Sequence SlowMotion();
  void StepZoom(float realDelta);
  void RestoreCamera();

  RoundWatch watch_;
  bool slowing_ = false;
  float zoomAt_ = -1;  // real seconds into the zoom; negative: none
  platform::Ref<CameraController> camera_;  // the one zoomed, while zoomed
  platform::Vec3 cameraOffset_{};           // its authored offset
};

// The lowest point of a character's bones (where a falling body meets the ground).
platform::Vec3 LowestBonePoint(platform::GameObject& character);

}  // namespace game
