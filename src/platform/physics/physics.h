// Rigid-body physics on Bullet: the world of one loaded scene.
#pragma once

namespace platform {

class Engine;

// One per scene load: a fresh world keeps runs deterministic.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Advances the simulation by one fixed step (seconds).
  void Step(float dt);
  // Calls OnCollisionEnter / OnTriggerEnter for the pairs that started touching in the last step.
  void DeliverContacts();

 private:
  Engine* engine_;
};

}  // namespace platform
