/*
 * Keeps a fixed pool of particles and moves them on the frame's time. Awake sizes the pool, Emit
 * overwrites slots in it, and Update passes the time step to Advance, which ages and moves
 * whatever is alive. Being alive is just age < life, so particles die without being removed and
 * their slots become free by themselves. Size and colour are worked out from the age on request
 * and never stored back.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/scene/registry.h"

namespace platform {

namespace {

constexpr int kMaxCapacity = 8192;
// The last share of a life over which a particle fades out.
constexpr float kFadeShare = 1.0f / 3.0f;

// Leaves `out` unchanged for an unknown name. The names must match those of ParticleLookName, or a
// look written by Fields could not be read again.
bool LookFromName(const std::string& name, ParticleSystem::Look& out) {
  if (name == "flake") out = ParticleSystem::Look::Flake;
  else if (name == "puff") out = ParticleSystem::Look::Puff;
  else if (name == "dot") out = ParticleSystem::Look::Dot;
  else return false;
  return true;
}

// Two unit vectors square to `d` and to each other.
void Basis(Vec3 d, Vec3& a, Vec3& b) {
  // Near the vertical, +Y would be almost parallel to `d` and the cross product close to zero, so
  // X is used instead. `d` must have length 1; then `b` needs no normalizing.
  Vec3 up = std::abs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  a = Cross(up, d).Normalized();
  b = Cross(d, a);
}

}  // namespace

const char* ParticleLookName(ParticleSystem::Look look) {
  switch (look) {
    case ParticleSystem::Look::Flake: return "flake";
    case ParticleSystem::Look::Puff: return "puff";
    case ParticleSystem::Look::Dot: return "dot";
  }
  return "flake";
}

float ParticleSystem::Particle::SizeNow() const {
  const float t = life > 0 ? Clamp01(age / life) : 1;
  return size + (endSize - size) * t;
}

Color ParticleSystem::Particle::ColorNow() const {
  Color c = color;
  if (fadeOut && life > 0) {
    // With a life of 1.5 s, alpha is full until 1.0 s; at 1.25 s a sixth of the life is left,
    // which gives half alpha.
    const float left = 1 - Clamp01(age / life);
    c.a *= Clamp01(left / kFadeShare);
  }
  return c;
}

void ParticleSystem::Fields(FieldVisitor& v) {
  v("capacity", capacity);
  if (v.reading() && (capacity < 1 || capacity > kMaxCapacity))
    v.Reject("capacity", "capacity " + std::to_string(capacity) + " is outside 1.." + std::to_string(kMaxCapacity));
  v("gravity", gravity);
  v("drag", drag);
  std::string name = ParticleLookName(look);
  v("look", name);
  if (v.reading() && !LookFromName(name, look)) v.Reject("look", "unknown look '" + name + "' (flake, puff, dot)");
}

void ParticleSystem::Awake() {
  // Clamped again because code can set `capacity` without passing through Fields. New slots have
  // age and life 0, so they start dead. A later change of `capacity` does not resize the pool.
  pool_.assign(static_cast<size_t>(std::clamp(capacity, 1, kMaxCapacity)), Particle{});
}

void ParticleSystem::Update() { Advance(engine().time().deltaTime()); }

float ParticleSystem::Random() {
  // xorshift32: cheap, and its own, so particles never draw from anything the game uses.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24, so the result can be
  // 0 but never reaches 1.
  return static_cast<float>(seed_ >> 8) / 16777216.0f;
}

// Needs a pool that is not empty, which Emit checks first.
ParticleSystem::Particle& ParticleSystem::FreeSlot() {
  Particle* oldest = &pool_[0];
  for (Particle& p : pool_) {
    if (!p.alive()) return p;
    if (p.born < oldest->born) oldest = &p;
  }
  return *oldest;
}

int ParticleSystem::Emit(const ParticleBurst& burst, Vec3 point) {
  if (pool_.empty() || burst.count <= 0 || burst.lifetime <= 0) return 0;
  // Beyond the pool's size, a burst would start to overwrite its own particles: 300 into 256 slots
  // places 256.
  const int count = std::min(burst.count, static_cast<int>(pool_.size()));
  Vec3 dir = burst.direction.LengthSquared() > 0 ? burst.direction.Normalized() : Vec3{0, 1, 0};
  Vec3 a, b;
  Basis(dir, a, b);
  const float spread = std::clamp(burst.spread, 0.0f, 180.0f) * kPi / 180;
  for (int i = 0; i < count; ++i) {
    Particle& p = FreeSlot();
    p = Particle{};
    // Uniform over the spherical cap of the spread around the direction.
    const float cosMax = std::cos(spread);
    // Equal steps of the cosine cover equal areas of the sphere, so picking the angle itself
    // evenly would crowd the middle. At 45 degrees `c` runs from about 0.71 to 1.
    const float c = 1 - Random() * (1 - cosMax);
    const float s = std::sqrt(std::max(0.0f, 1 - c * c));
    const float turn = Random() * 2 * kPi;
    const Vec3 way = dir * c + a * (s * std::cos(turn)) + b * (s * std::sin(turn));
    const float speed = burst.speed * (1 + burst.speedJitter * (2 * Random() - 1));
    // A jitter above 1 can make the speed negative; the floor stops such particles from flying
    // backwards.
    p.velocity = way * std::max(speed, 0.0f);
    p.position = point + Vec3{(Random() - 0.5f) * burst.area.x, (Random() - 0.5f) * burst.area.y,
                              (Random() - 0.5f) * burst.area.z};
    p.life = burst.lifetime * (1 + burst.lifetimeJitter * (2 * Random() - 1));
    // Without the floor, a large jitter could give a life of 0 or less and the particle would be
    // born dead.
    p.life = std::max(p.life, 0.01f);
    p.size = burst.size;
    p.endSize = burst.endSize;
    p.spin = burst.spin * (2 * Random() - 1);
    p.phase = Random() * 2 * kPi;
    if (!burst.colors.empty()) {
      size_t k = std::min(static_cast<size_t>(Random() * static_cast<float>(burst.colors.size())), burst.colors.size() - 1);
      p.color = burst.colors[k];
    }
    p.fadeOut = burst.fadeOut;
    p.born = ++births_;
  }
  return count;
}

void ParticleSystem::Clear() {
  for (Particle& p : pool_) p.age = p.life = 0;
}

void ParticleSystem::Advance(float dt) {
  // Written this way round so that NaN is turned away along with zero and negative steps.
  if (!(dt > 0)) return;
  // The exponential makes the drag's shrinking independent of the frame rate: at drag 0.6, one
  // step of 0.5 s or two of 0.25 s both keep about 74%.
  const float keep = std::exp(-std::max(drag, 0.0f) * dt);
  for (Particle& p : pool_) {
    if (!p.alive()) continue;
    p.age += dt;
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position = p.position + p.velocity * dt;
    p.phase += p.spin * dt;
  }
}

int ParticleSystem::aliveCount() const {
  return static_cast<int>(std::count_if(pool_.begin(), pool_.end(), [](const Particle& p) { return p.alive(); }));
}

void RegisterParticleComponents(ComponentRegistry& registry) { registry.Register<ParticleSystem>("ParticleSystem"); }

}  // namespace platform
