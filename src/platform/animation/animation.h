// Animation: advances every enabled Animator once per frame.
#pragma once

namespace platform {

class Engine;

class AnimationSystem {
 public:
  explicit AnimationSystem(Engine& engine);
  ~AnimationSystem();
  AnimationSystem(const AnimationSystem&) = delete;
  AnimationSystem& operator=(const AnimationSystem&) = delete;

  // Advances the animators by `dt` seconds of game time; events fire here.
  void Update(float dt);

 private:
  Engine* engine_;
};

}  // namespace platform
