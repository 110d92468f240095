#include "platform/render/scene_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <cstdint>

#include "platform/animation/animation.h"
#include "platform/debug/debug_draw.h"
#include "platform/object/world.h"
#include "platform/render/components.h"
#include "platform/render/gl_backend.h"

namespace platform {

namespace {

// Feet may sink a little into what they stand on and still count as standing on it, metres.
constexpr float kStandTolerance = 0.1f;
// Wider than this (half-width, metres) a blob no longer reads as a shadow but as a smudge:
// houses, hedges and platforms get none.
constexpr float kMaxCasterHalfWidth = 1.0f;
// Tops this close below the highest one carry the shadow with it, metres.
constexpr float kSameTop = 0.15f;
// A shadow squeezed smaller than this by the edge of what it lies on is left out, metres.
constexpr float kMinShadowRadius = 0.05f;
// Fog from this share of the far clip to that one: the ground melts into the sky's foot.
constexpr float kFogStart = 0.3f, kFogEnd = 0.9f;

MeshKind KindOf(MeshRenderer::Mesh mesh) {
  switch (mesh) {
    case MeshRenderer::Mesh::Box: return MeshKind::Box;
    case MeshRenderer::Mesh::Sphere: return MeshKind::Sphere;
    case MeshRenderer::Mesh::Capsule: return MeshKind::Capsule;
    case MeshRenderer::Mesh::Cylinder: return MeshKind::Cylinder;
    case MeshRenderer::Mesh::Plane: return MeshKind::Plane;
  }
  return MeshKind::Box;
}

// A character's bones share its shadow: the nearest Animator above the mesh holds them.
const GameObject* ShadowGroupOf(const GameObject& object) {
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    if (t->gameObject().GetComponent<Animator>()) return &t->gameObject();
  }
  return &object;
}

Mat4 ViewOf(const Transform& t) { return Mat4::TRS(t.position(), t.rotation(), Vec3::One()).InverseAffine(); }

}  // namespace

void MeshBounds(MeshKind kind, const Mat4& model, float capsuleRadius, float capsuleHeight, Vec3& min, Vec3& max) {
  Vec3 half{0.5f, 0.5f, 0.5f};
  if (kind == MeshKind::Plane) half.y = 0;
  if (kind == MeshKind::Capsule) half = {capsuleRadius, std::max(capsuleHeight * 0.5f, capsuleRadius), capsuleRadius};
  const Vec3 centre{model.m[3][0], model.m[3][1], model.m[3][2]};
  Vec3 extent;
  float* e = &extent.x;
  const float h[3] = {half.x, half.y, half.z};
  for (int row = 0; row < 3; ++row) {
    e[row] = std::abs(model.m[0][row]) * h[0] + std::abs(model.m[1][row]) * h[1] + std::abs(model.m[2][row]) * h[2];
  }
  min = centre - extent;
  max = centre + extent;
}

ViewVolume::ViewVolume(const Mat4& viewProjection) {
  // Each side of the clip volume is a sum or difference of the fourth row with one of the
  // others (m is column-major: m[column][row]).
  const Mat4& m = viewProjection;
  auto row = [&](int r) { return std::array<float, 4>{m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]}; };
  const std::array<float, 4> w = row(3);
  int k = 0;
  for (int r = 0; r < 3; ++r) {
    const std::array<float, 4> a = row(r);
    for (float sign : {1.0f, -1.0f}) {
      planes_[k++] = {w[0] + sign * a[0], w[1] + sign * a[1], w[2] + sign * a[2], w[3] + sign * a[3]};
    }
  }
}

bool ViewVolume::MayShow(Vec3 min, Vec3 max) const {
  for (const std::array<float, 4>& p : planes_) {
    // The box's corner furthest along the side's inward normal.
    const float x = p[0] >= 0 ? max.x : min.x, y = p[1] >= 0 ? max.y : min.y, z = p[2] >= 0 ? max.z : min.z;
    if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
  }
  return true;
}

void OrderForDrawing(SceneFrame& out) {
  out.translucent.clear();
  out.opaque.clear();
  // What lies wholly outside the view costs the driver its vertices and setup all the same.
  const ViewVolume volume(out.projection * out.view);
  for (uint32_t i = 0; i < out.meshes.size(); ++i) {
    const SceneMesh& m = out.meshes[i];
    if (m.color.a <= 0 || (out.hasCamera && !volume.MayShow(m.boundsMin, m.boundsMax))) continue;
    if (m.color.a >= 1) out.opaque.push_back(i);
    else out.translucent.push_back(i);
  }
  auto distance = [&](uint32_t i) {
    const SceneMesh& m = out.meshes[i];
    return ((m.boundsMin + m.boundsMax) * 0.5f - out.cameraPosition).LengthSquared();
  };
  // Nearest first by the point of its box nearest the camera, so a wall behind a character
  // is rejected where the character covers it. A mesh is put no nearer than its own size:
  // the ground's nearest point is under the camera, but most of it lies far off, behind
  // everything that stands on it, so it goes after them and shades only what they leave.
  auto nearest = [&](uint32_t i) {
    const SceneMesh& m = out.meshes[i];
    const Vec3 c = out.cameraPosition;
    const Vec3 p{Clamp(c.x, m.boundsMin.x, m.boundsMax.x), Clamp(c.y, m.boundsMin.y, m.boundsMax.y),
                 Clamp(c.z, m.boundsMin.z, m.boundsMax.z)};
    const Vec3 half = (m.boundsMax - m.boundsMin) * 0.5f;
    const float size = std::max({half.x, half.y, half.z});
    return std::max((p - c).LengthSquared(), size * size);
  };
  std::sort(out.opaque.begin(), out.opaque.end(), [&](uint32_t a, uint32_t b) {
    const float da = nearest(a), db = nearest(b);
    return da != db ? da < db : a < b;
  });
  // A mark, mat or ring lying on a top (its bottom at the top, its own top proud of it, its
  // footprint inside) goes just before what it lies on: it covers part of that top, and
  // drawn first it saves shading it twice. Its top is never level with the other's, so the
  // depth test, not the order, decides what shows. Each move puts a smaller footprint first,
  // so this ends.
  auto liesOn = [&](const SceneMesh& a, const SceneMesh& b) {
    constexpr float kTouch = 0.02f, kProud = 0.002f, kInside = 0.01f;
    return std::abs(a.boundsMin.y - b.boundsMax.y) <= kTouch && a.boundsMax.y >= b.boundsMax.y + kProud &&
           a.boundsMin.x >= b.boundsMin.x - kInside && a.boundsMax.x <= b.boundsMax.x + kInside &&
           a.boundsMin.z >= b.boundsMin.z - kInside && a.boundsMax.z <= b.boundsMax.z + kInside &&
           (a.boundsMax.x - a.boundsMin.x) * (a.boundsMax.z - a.boundsMin.z) <
               (b.boundsMax.x - b.boundsMin.x) * (b.boundsMax.z - b.boundsMin.z);
  };
  for (size_t p = 0; p < out.opaque.size(); ++p) {
    for (size_t q = p + 1; q < out.opaque.size(); ++q) {
      if (!liesOn(out.meshes[out.opaque[q]], out.meshes[out.opaque[p]])) continue;
      std::rotate(out.opaque.begin() + static_cast<std::ptrdiff_t>(p), out.opaque.begin() + static_cast<std::ptrdiff_t>(q),
                  out.opaque.begin() + static_cast<std::ptrdiff_t>(q) + 1);
      q = p;  // what now stands at p may have its own marks further on
    }
  }
  // Ties by index, so frames with the same scene draw the same way (std::sort: no buffer).
  std::sort(out.translucent.begin(), out.translucent.end(), [&](uint32_t a, uint32_t b) {
    const float da = distance(a), db = distance(b);
    return da != db ? da > db : a < b;
  });
}

void AddDebugShapes(const DebugDraw& shapes, SceneFrame& out) {
  for (const DebugDraw::Sphere& s : shapes.spheres()) {
    SceneMesh m;
    m.kind = MeshKind::Sphere;
    const float diameter = 2 * std::max(s.radius, 0.0f);
    m.model = Mat4::TRS(s.centre, Quat::Identity(), {diameter, diameter, diameter});
    m.color = s.color;
    MeshBounds(m.kind, m.model, 0, 0, m.boundsMin, m.boundsMax);
    out.meshes.push_back(m);
  }
  OrderForDrawing(out);
}

void GatherScene(const World& world, float aspect, SceneFrame& out) {
  out.meshes.clear();
  out.shadows.clear();
  out.translucent.clear();
  out.hasCamera = false;
  if (const Camera* camera = world.FirstEnabled<Camera>()) {
    const Transform& t = camera->transform();
    out.hasCamera = true;
    out.view = ViewOf(t);
    float nearClip = std::max(camera->nearClip, 0.001f);
    float farClip = std::max(camera->farClip, nearClip * 2);
    out.projection = Mat4::Perspective(Clamp(camera->fieldOfView, 1, 170), std::max(aspect, 0.01f), nearClip, farClip);
    out.cameraPosition = t.position();
    out.skyTop = camera->skyTop;
    out.skyBottom = camera->skyBottom;
    out.farClip = farClip;
  }
  SceneFrame defaults;
  out.towardsLight = defaults.towardsLight;
  out.lightColor = defaults.lightColor;
  out.ambientSky = defaults.ambientSky;
  out.ambientGround = defaults.ambientGround;
  if (const Light* light = world.FirstEnabled<Light>()) {
    out.towardsLight = -(light->transform().rotation() * Vec3::Forward());
    float k = std::max(light->intensity, 0.0f);
    out.lightColor = {light->color.r * k, light->color.g * k, light->color.b * k, 1};
    out.ambientSky = light->ambientSky;
    out.ambientGround = light->ambientGround;
  }

  for (const MeshRenderer* r : world.Enabled<MeshRenderer>()) {
    SceneMesh m;
    m.kind = KindOf(r->mesh);
    const Mat4 placement = r->transform().localToWorldMatrix() * Mat4::Translation(r->offset);
    if (m.kind == MeshKind::Capsule) {
      // Diameter from the wider of x and z, total height 2 x y: the unit capsule's proportions.
      m.model = placement;
      m.capsuleRadius = 0.5f * std::max(std::abs(r->size.x), std::abs(r->size.z));
      m.capsuleHeight = 2 * std::abs(r->size.y);
    } else {
      m.model = placement * Mat4::TRS({}, Quat::Identity(), r->size);
    }
    m.color = r->color;
    m.castShadow = r->castShadow;
    m.shadowGroup = ShadowGroupOf(r->gameObject());
    m.animated = m.shadowGroup != &r->gameObject() || r->gameObject().GetComponent<Animator>() != nullptr;
    MeshBounds(m.kind, m.model, m.capsuleRadius, m.capsuleHeight, m.boundsMin, m.boundsMax);
    out.meshes.push_back(m);
  }
  PlaceBlobShadows(out.meshes, out.shadowScratch, out.shadows);

  OrderForDrawing(out);
}

namespace {

// The receivers' grid: cells of this many metres; a receiver over more cells than the
// limit (the ground, a house) is tried for every caster instead.
constexpr float kCell = 2.0f;
constexpr int64_t kMaxCellsPerReceiver = 16;

bool CellOf(float x, float z, int64_t& ix, int64_t& iz) {
  constexpr float kLimit = 1e9f;
  const float fx = std::floor(x / kCell), fz = std::floor(z / kCell);
  if (!(std::fabs(fx) < kLimit) || !(std::fabs(fz) < kLimit)) return false;  // also NaN
  ix = static_cast<int64_t>(fx);
  iz = static_cast<int64_t>(fz);
  return true;
}

uint32_t Hash(int64_t ix, int64_t iz, uint32_t mask) {
  uint64_t h = static_cast<uint64_t>(ix) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(iz) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<uint32_t>(h >> 32) & mask;
}

uint32_t PointerSlot(const void* key, uint32_t mask) {
  uint64_t h = reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(h >> 32) & mask;
}

uint32_t PowerOfTwoAtLeast(size_t n) {
  uint32_t p = 16;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

void PlaceBlobShadows(const std::vector<SceneMesh>& meshes, ShadowScratch& scratch, std::vector<BlobShadow>& out) {
  out.clear();
  // Casting groups, in the order they are met.
  auto& groups = scratch.groups;
  groups.clear();
  const uint32_t slotCount = PowerOfTwoAtLeast(meshes.size() * 2);
  const uint32_t slotMask = slotCount - 1;
  scratch.slots.assign(slotCount, 0);
  for (const SceneMesh& m : meshes) {
    if (!m.castShadow || m.color.a <= 0) continue;
    uint32_t slot = PointerSlot(m.shadowGroup, slotMask);
    while (scratch.slots[slot] != 0 && groups[scratch.slots[slot] - 1].key != m.shadowGroup) slot = (slot + 1) & slotMask;
    if (scratch.slots[slot] == 0) {
      ShadowScratch::Group g;
      g.min = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
      g.max = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
               -std::numeric_limits<float>::max()};
      g.key = m.shadowGroup;
      groups.push_back(g);
      scratch.slots[slot] = static_cast<uint32_t>(groups.size());
    }
    ShadowScratch::Group& g = groups[scratch.slots[slot] - 1];
    g.animated = g.animated || m.animated;
    g.min = {std::min(g.min.x, m.boundsMin.x), std::min(g.min.y, m.boundsMin.y), std::min(g.min.z, m.boundsMin.z)};
    g.max = {std::max(g.max.x, m.boundsMax.x), std::max(g.max.y, m.boundsMax.y), std::max(g.max.z, m.boundsMax.z)};
  }
  if (groups.empty()) return;

  // Receivers by grid cell: count, then fill (a counting sort into one flat list).
  const uint32_t bucketCount = PowerOfTwoAtLeast(meshes.size() * 2);
  const uint32_t bucketMask = bucketCount - 1;
  scratch.bucketStart.assign(bucketCount + 1, 0);
  scratch.wide.clear();
  auto forCells = [&](const SceneMesh& m, auto&& fn) {
    int64_t x0, z0, x1, z1;
    if (!CellOf(m.boundsMin.x, m.boundsMin.z, x0, z0) || !CellOf(m.boundsMax.x, m.boundsMax.z, x1, z1) ||
        (x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCellsPerReceiver)
      return false;
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t z = z0; z <= z1; ++z) fn(Hash(x, z, bucketMask));
    return true;
  };
  for (uint32_t i = 0; i < meshes.size(); ++i) {
    if (meshes[i].color.a <= 0) continue;
    if (!forCells(meshes[i], [&](uint32_t b) { ++scratch.bucketStart[b + 1]; })) scratch.wide.push_back(i);
  }
  for (uint32_t b = 0; b < bucketCount; ++b) scratch.bucketStart[b + 1] += scratch.bucketStart[b];
  scratch.bucketItems.resize(scratch.bucketStart[bucketCount]);
  {
    // Fill from the back of each bucket, counting its start down.
    for (uint32_t i = static_cast<uint32_t>(meshes.size()); i-- > 0;) {
      if (meshes[i].color.a <= 0) continue;
      forCells(meshes[i], [&](uint32_t b) { scratch.bucketItems[--scratch.bucketStart[b + 1]] = i; });
    }
  }

  for (const ShadowScratch::Group& g : groups) {
    const float cx = (g.min.x + g.max.x) * 0.5f, cz = (g.min.z + g.max.z) * 0.5f;
    const float bottom = g.min.y;
    const float halfWidth = std::max(std::max(g.max.x - g.min.x, g.max.z - g.min.z) * 0.5f, 0.08f);
    if (halfWidth > kMaxCasterHalfWidth && !g.animated) continue;
    // The highest top under the centre that the group's lowest point has not sunk below.
    auto under = [&](const SceneMesh& m) {
      return m.shadowGroup != g.key && m.color.a > 0 && cx >= m.boundsMin.x && cx <= m.boundsMax.x &&
             cz >= m.boundsMin.z && cz <= m.boundsMax.z && m.boundsMax.y <= bottom + kStandTolerance;
    };
    // Everything that may lie under the centre: the wide receivers and the centre's cell.
    const uint32_t* cellBegin = nullptr;
    const uint32_t* cellEnd = nullptr;
    int64_t ix, iz;
    if (CellOf(cx, cz, ix, iz)) {
      const uint32_t b = Hash(ix, iz, bucketMask);
      cellBegin = scratch.bucketItems.data() + scratch.bucketStart[b + 1];
      cellEnd = scratch.bucketItems.data() + (b + 1 < bucketCount ? scratch.bucketStart[b + 2] : scratch.bucketItems.size());
    }
    auto forCandidates = [&](auto&& fn) {
      for (uint32_t i : scratch.wide) fn(meshes[i]);
      for (const uint32_t* p = cellBegin; p != cellEnd; ++p) fn(meshes[*p]);
    };
    bool found = false;
    float ground = 0;
    forCandidates([&](const SceneMesh& m) {
      if (!under(m)) return;
      if (!found || m.boundsMax.y > ground) ground = m.boundsMax.y;
      found = true;
    });
    if (!found) continue;
    const float height = std::max(bottom - ground, 0.0f);
    BlobShadow s;
    s.groundPoint = {cx, ground, cz};
    // Higher up, the shadow spreads and pales, which also tells how high the caster is.
    s.radius = halfWidth * (1.15f + 0.12f * height);
    s.strength = 0.55f / (1.0f + 0.35f * height);
    // A disc past the edge of what it lies on would hang in the air: keep it on the widest
    // top at about that height (a mat on a platform counts as the platform).
    float toEdge = 0;
    forCandidates([&](const SceneMesh& m) {
      if (!under(m) || m.boundsMax.y < ground - kSameTop) return;
      toEdge = std::max(toEdge, std::min({cx - m.boundsMin.x, m.boundsMax.x - cx, cz - m.boundsMin.z, m.boundsMax.z - cz}));
    });
    s.radius = std::min(s.radius, toEdge);
    if (s.radius < kMinShadowRadius) continue;
    out.push_back(s);
  }
}

std::vector<BlobShadow> PlaceBlobShadows(const std::vector<SceneMesh>& meshes) {
  ShadowScratch scratch;
  std::vector<BlobShadow> out;
  PlaceBlobShadows(meshes, scratch, out);
  return out;
}

int DrawScene(GlBackend& backend, const SceneFrame& frame, bool drawSky) {
  if (!frame.hasCamera) return 0;
  backend.SetCamera(frame.view, frame.projection, frame.cameraPosition);
  backend.SetLight(frame.towardsLight, frame.lightColor, frame.ambientSky, frame.ambientGround);
  const float fogStart = frame.farClip * kFogStart, fogEnd = frame.farClip * kFogEnd;
  backend.SetFog(frame.skyBottom, fogStart, fogEnd);

  auto draw = [&](const SceneMesh& m) {
    // Wholly nearer than where the fog begins, where it is exactly none: its pixels need not
    // work it out.
    const Vec3 c = frame.cameraPosition;
    const Vec3 far{std::max(std::abs(m.boundsMin.x - c.x), std::abs(m.boundsMax.x - c.x)),
                   std::max(std::abs(m.boundsMin.y - c.y), std::abs(m.boundsMax.y - c.y)),
                   std::max(std::abs(m.boundsMin.z - c.z), std::abs(m.boundsMax.z - c.z))};
    const bool clear = far.LengthSquared() < fogStart * fogStart;
    if (clear) backend.SetFog(frame.skyBottom, 0, 0);
    if (m.kind == MeshKind::Capsule) {
      backend.DrawCapsule(m.model, m.capsuleRadius, m.capsuleHeight, m.color);
    } else {
      backend.DrawMesh(m.kind, m.model, m.color);
    }
    if (clear) backend.SetFog(frame.skyBottom, fogStart, fogEnd);
  };
  int drawn = 0;
  for (uint32_t i : frame.opaque) {
    draw(frame.meshes[i]);
    ++drawn;
  }
  if (drawSky) backend.DrawSky(frame.skyTop, frame.skyBottom, backend.HorizonHeight());
  for (const BlobShadow& s : frame.shadows) backend.DrawShadow(s.groundPoint, s.radius, s.strength);
  for (uint32_t i : frame.translucent) {
    draw(frame.meshes[i]);
    ++drawn;
  }
  return drawn;
}

}  // namespace platform
