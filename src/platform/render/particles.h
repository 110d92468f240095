// Particles: a small pool of flat bits (confetti, dust, sparks) thrown out in bursts,
// moved each frame on game time and drawn by the window's renderer facing the camera.
//
//   ParticleBurst b;  b.count = 80; b.speed = 5; b.colors = {...};
//   GetComponent<ParticleSystem>()->Emit(b, worldPoint);
//
// The pool is made once, when the component wakes (capacity particles); bursts reuse the
// slots of dead particles and, when none is free, the oldest ones. Nothing allocates per
// frame. Particles carry no colliders and touch nothing: they are for the eye only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace platform {

class ComponentRegistry;

// One throw of particles. Speeds in m/s, times in seconds, sizes in metres.
struct ParticleBurst {
  int count = 40;
  Vec3 direction{0, 1, 0};  // the middle of the throw
  float spread = 45;        // degrees from `direction` a particle may leave at
  float speed = 4;          // mean speed along its way
  float speedJitter = 0.4f; // 0..1: speeds vary by up to this share of `speed`
  Vec3 area{0, 0, 0};       // particles start anywhere in this box around the point (full sizes)
  float lifetime = 1.5f;
  float lifetimeJitter = 0.3f;  // 0..1 share
  float size = 0.08f;           // at birth
  float endSize = 0.08f;        // at death (dust grows as it thins)
  float spin = 8;               // radians a second of the flutter of flat bits, at most
  std::vector<Color> colors = std::vector<Color>(1, Color::White());  // each particle takes one at random
  bool fadeOut = true;          // alpha falls to 0 over the last third of its life

  void Fields(FieldVisitor& v) {
    v("count", count);
    v("direction", direction);
    v("spread", spread);
    v("speed", speed);
    v("speedJitter", speedJitter);
    v("area", area);
    v("lifetime", lifetime);
    v("lifetimeJitter", lifetimeJitter);
    v("size", size);
    v("endSize", endSize);
    v("spin", spin);
    v("colors", colors);
    v("fadeOut", fadeOut);
  }
};

class ParticleSystem : public Component {
 public:
  // How the renderer draws each particle: a flat bit that flutters (confetti), a soft
  // round puff (dust, smoke), or a small bright disc (sparks).
  enum class Look { Flake, Puff, Dot };

  struct Particle {
    Vec3 position, velocity;
    float age = 0, life = 0;  // seconds; dead once age >= life
    float size = 0, endSize = 0;
    float spin = 0, phase = 0;  // flutter: radians a second, radians now
    Color color;
    bool fadeOut = true;
    uint32_t born = 0;  // order of birth, for taking the oldest slot
    bool alive() const { return age < life; }
    // Size and colour now (alpha faded).
    float SizeNow() const;
    Color ColorNow() const;
  };

  int capacity = 256;
  Vec3 gravity{0, -9.81f, 0};  // m/s^2
  float drag = 0.6f;           // per second: velocity shrinks by e^(-drag x seconds)
  Look look = Look::Flake;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  // Advances every live particle by the frame's game time.
  void Update() override;

  // Throws `burst` out from `point` (world metres). Returns how many were placed.
  int Emit(const ParticleBurst& burst, Vec3 point);
  void Clear();
  // Moves the particles by `dt` seconds (Update does this each frame).
  void Advance(float dt);

  const std::vector<Particle>& particles() const { return pool_; }
  int aliveCount() const;

 private:
  Particle& FreeSlot();
  float Random();  // 0..1
  std::vector<Particle> pool_;
  uint32_t births_ = 0;
  uint32_t seed_ = 0x2545F491u;
};

const char* ParticleLookName(ParticleSystem::Look look);

void RegisterParticleComponents(ComponentRegistry& registry);

}  // namespace platform
