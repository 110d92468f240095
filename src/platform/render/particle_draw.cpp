#include "platform/render/particle_draw.h"

#include <algorithm>
#include <cmath>

#include "platform/object/world.h"
#include "platform/render/gl_backend.h"
#include "platform/render/particles.h"
#include "platform/render/scene_draw.h"

namespace platform {

namespace {
// A particle closer than this to the lens, metres, is not drawn (it would fill the screen).
constexpr float kNearest = 0.25f;
// A flake seen edge-on keeps this share of its width, so it never vanishes mid-flutter.
constexpr float kEdgeOn = 0.15f;
}  // namespace

bool ProjectToScreen(const SceneFrame& frame, Vec3 world, Vec2 size, Vec2& screen, float& depth) {
  if (!frame.hasCamera) return false;
  const Vec3 v = frame.view.TransformPoint(world);
  const float (&p)[4][4] = frame.projection.m;
  const float cx = p[0][0] * v.x + p[1][0] * v.y + p[2][0] * v.z + p[3][0];
  const float cy = p[0][1] * v.x + p[1][1] * v.y + p[2][1] * v.z + p[3][1];
  const float cw = p[0][3] * v.x + p[1][3] * v.y + p[2][3] * v.z + p[3][3];
  depth = v.z;
  if (cw <= 1e-6f) return false;
  screen = {(cx / cw * 0.5f + 0.5f) * size.x, (cy / cw * 0.5f + 0.5f) * size.y};
  return true;
}

float ScreenLength(const SceneFrame& frame, float metres, float depth, Vec2 size) {
  if (depth <= 1e-6f) return 0;
  // The projection's y scale is 1 / tan(fov / 2): half the picture's height per unit of y / z.
  return metres * frame.projection.m[1][1] * 0.5f * size.y / depth;
}

int DrawParticles(GlBackend& backend, const World& world, const SceneFrame& frame, Vec2 size) {
  if (!frame.hasCamera) return 0;
  int drawn = 0;
  for (const ParticleSystem* system : world.Enabled<ParticleSystem>()) {
    const ParticleSystem::Look look = system->look;
    for (const ParticleSystem::Particle& particle : system->particles()) {
      if (!particle.alive()) continue;
      Vec2 at;
      float depth;
      if (!ProjectToScreen(frame, particle.position, size, at, depth) || depth < kNearest) continue;
      const Color color = particle.ColorNow();
      if (color.a <= 0.003f) continue;
      const float px = ScreenLength(frame, particle.SizeNow(), depth, size);
      if (px < 0.5f) continue;
      const float half = px * 0.5f;
      switch (look) {
        case ParticleSystem::Look::Flake: {
          // Turning about its own axis, a flat bit of paper narrows and widens.
          const float width = half * std::max(std::abs(std::cos(particle.phase)), kEdgeOn);
          const float height = half * std::max(std::abs(std::sin(particle.phase * 0.7f + 1.3f)), 0.55f);
          backend.DrawRect({at.x - width, at.y - height}, {at.x + width, at.y + height}, color, half * 0.15f);
          break;
        }
        case ParticleSystem::Look::Puff:
          backend.DrawSoftRect({at.x - half, at.y - half}, {at.x + half, at.y + half}, color, half, half * 0.8f);
          break;
        case ParticleSystem::Look::Dot:
          backend.DrawCircle(at, half, color);
          break;
      }
      ++drawn;
    }
  }
  return drawn;
}

}  // namespace platform
