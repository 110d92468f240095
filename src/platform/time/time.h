// Game time and real time, as the frame loop advances them.
#pragma once

#include <cstdint>

namespace platform {

class Time {
 public:
  // Length of one fixed step, seconds of game time.
  static constexpr float kFixedDelta = 0.02f;
  // At most this many fixed steps catch up in one slow frame (the rest is dropped).
  static constexpr int kMaxFixedStepsPerFrame = 8;

  // Seconds of game time this frame covers (scaled); inside FixedUpdate, the fixed step.
  float deltaTime() const { return inFixedStep_ ? kFixedDelta : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDelta_; }
  float fixedDeltaTime() const { return kFixedDelta; }
  // Game seconds since the engine started (scaled by timeScale).
  double time() const { return time_; }
  // Real seconds since the engine started (not scaled, not paused by timeScale).
  double realTime() const { return realTime_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  // Game time stands still while paused (a full-screen advert), whatever the time scale is
  // set to meanwhile; each Pause is ended by one Resume.
  void Pause() { ++pauses_; }
  void Resume() { pauses_ = pauses_ > 0 ? pauses_ - 1 : 0; }
  bool paused() const { return pauses_ > 0; }
  int64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

 private:
  friend class Engine;
  float deltaTime_ = 0;
  float unscaledDelta_ = 0;
  double time_ = 0;
  double realTime_ = 0;
  double fixedTime_ = 0;  // game time reached by the fixed steps
  float timeScale_ = 1;
  int pauses_ = 0;
  int64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace platform
