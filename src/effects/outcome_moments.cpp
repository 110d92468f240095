/*
 * Reacts to the ending its RoundWatch reports: a perfect landing gets confetti, slow motion and a
 * camera zoom, and other endings get dust at the figure's lowest bone. The slow motion runs as a
 * sequence, while the zoom is stepped from Update through zoomAt_. Both alter things outside this
 * component, the engine's time scale and the camera's offset, so OnDestroy puts them back.
 */
#include "effects/outcome_moments.h"

#include <algorithm>
#include <cmath>

#include "core/game_manager.h"
#include "platform/engine/engine.h"
#include "player/camera_controller.h"
#include "player/player_controller.h"

namespace game {

void OutcomeMoments::Fields(platform::FieldVisitor& v) {
  v("confetti", confetti);
  v("dust", dust);
  v("confettiBurst", confettiBurst);
  v("dustBurst", dustBurst);
  v("landingDustBurst", landingDustBurst);
  v("slowMotion", slowMotion);
  v("slowMotionScale", slowMotionScale);
  v("slowMotionSeconds", slowMotionSeconds);
  v("easeBackSeconds", easeBackSeconds);
  v("zoom", zoom);
  v("zoomSeconds", zoomSeconds);
}

platform::Vec3 LowestBonePoint(platform::GameObject& character) {
  platform::Vec3 lowest = character.transform().position();
  // An explicit stack walks the whole hierarchy without recursion. The root's own position is the
  // starting value, so a character without children still gives a valid point.
  std::vector<platform::Transform*> stack{&character.transform()};
  while (!stack.empty()) {
    platform::Transform* t = stack.back();
    stack.pop_back();
    if (t->position().y < lowest.y) lowest = t->position();
    for (platform::Transform* child : t->children()) stack.push_back(child);
  }
  return lowest;
}

void OutcomeMoments::Update() {
  const RoundWatch::Changes c = watch_.Look(engine());
  // Stepped before the early return, since the zoom must go on in the frames after the ending,
  // when nothing new is reported. A zoom begun below takes its first step in the next Update.
  if (zoomAt_ >= 0) StepZoom(engine().time().unscaledDeltaTime());
  if (c.ended == RoundEnding::None) return;
  platform::GameObject* character = GameManager::Instance().SpawnedCharacter();
  if (!character) return;
  switch (c.ended) {
    case RoundEnding::Perfect: Celebrate(character->transform().position()); break;
    case RoundEnding::Missed: PuffOfDust(landingDustBurst, LowestBonePoint(*character)); break;
    case RoundEnding::Crashed: PuffOfDust(dustBurst, LowestBonePoint(*character)); break;
    case RoundEnding::None: break;
  }
}

void OutcomeMoments::PuffOfDust(const platform::ParticleBurst& burst, platform::Vec3 at) {
  if (platform::ParticleSystem* system = dust.get()) system->Emit(burst, at);
}

void OutcomeMoments::Celebrate(platform::Vec3 at) {
  if (platform::ParticleSystem* system = confetti.get()) system->Emit(confettiBurst, at);
  // A scale of 0 or less, or of 1 or more, skips the slow motion altogether; zoom is held to the
  // same open range below.
  if (slowMotion && slowMotionScale > 0 && slowMotionScale < 1) StartSequence(SlowMotion());
  if (zoom > 0 && zoom < 1) zoomAt_ = 0;
}

platform::Sequence OutcomeMoments::SlowMotion() {
  platform::Time& time = engine().time();
  slowing_ = true;
  time.SetTimeScale(slowMotionScale);
  // The wait counts real seconds, as scaled time would stretch it by the very slowdown set above.
  co_await platform::WaitRealSeconds(slowMotionSeconds);
  // Back to full speed over a few frames: an instant jump reads as a hitch.
  const double start = time.realTime();
  while (time.realTime() - start < easeBackSeconds) {
    // With the defaults, halfway through the ease t is 0.5 and the scale 0.3 + 0.7 * 0.5 = 0.65.
    // An easeBackSeconds of 0 never enters the loop, so there is no division by zero.
    const float t = static_cast<float>((time.realTime() - start) / easeBackSeconds);
    time.SetTimeScale(slowMotionScale + (1 - slowMotionScale) * platform::SmoothStep(0, 1, t));
    co_await platform::WaitNextFrame();
  }
  time.SetTimeScale(1);
  slowing_ = false;
}

void OutcomeMoments::StepZoom(float realDelta) {
  // The offset is captured only when the camera is first taken. Each step scales this kept value,
  // because scaling the current offset would shrink it further every frame.
  if (!camera_) {
    camera_ = GameManager::Instance().cameraController.get();
    if (!camera_) {
      // Without a camera the zoom is called off, so Update stops trying.
      zoomAt_ = -1;
      return;
    }
    cameraOffset_ = camera_->followOffset;
  }
  CameraController* camera = camera_.get();
  zoomAt_ += realDelta;
  // The lower bound avoids dividing by a zero duration. At the default zoom of 0.72 the offset's
  // factor runs from 1 through 0.86 at the midpoint to 0.72. zoomAt_ is not reset at the end, so
  // the camera is held close until the component goes.
  const float t = platform::SmoothStep(0, 1, zoomAt_ / std::max(zoomSeconds, 1e-3f));
  // Closer along the line to the figure: it stays where it is on screen and grows.
  camera->followOffset = cameraOffset_ * (1 + (zoom - 1) * t);
  camera->MoveToTarget();
}

void OutcomeMoments::RestoreCamera() {
  // The reference may have emptied if the camera was destroyed first; then there is nothing to
  // restore.
  if (CameraController* camera = camera_.get()) camera->followOffset = cameraOffset_;
  camera_ = nullptr;
}

void OutcomeMoments::OnDestroy() {
  // The time scale belongs to the engine and outlives the scene: never leave it slowed.
  if (slowing_) engine().time().SetTimeScale(1);
  slowing_ = false;
  RestoreCamera();
}

}  // namespace game
