#include "platform/render/scene_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/animation/animation.h"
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

void GatherScene(const World& world, float aspect, SceneFrame& out) {
  out.meshes.clear();
  out.shadows.clear();
  out.hasCamera = false;
  if (const Camera* camera = world.FindFirstActive<Camera>()) {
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
  if (const Light* light = world.FindFirstActive<Light>()) {
    out.towardsLight = -(light->transform().rotation() * Vec3::Forward());
    float k = std::max(light->intensity, 0.0f);
    out.lightColor = {light->color.r * k, light->color.g * k, light->color.b * k, 1};
    out.ambientSky = light->ambientSky;
    out.ambientGround = light->ambientGround;
  }

  std::vector<MeshRenderer*> renderers;
  world.FindAll(renderers);
  for (const MeshRenderer* r : renderers) {
    if (!r->enabled()) continue;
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
  out.shadows = PlaceBlobShadows(out.meshes);
}

std::vector<BlobShadow> PlaceBlobShadows(const std::vector<SceneMesh>& meshes) {
  struct Group {
    Vec3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
             -std::numeric_limits<float>::max()};
    int order = 0;
    bool animated = false;
  };
  std::map<const GameObject*, Group> groups;
  for (const SceneMesh& m : meshes) {
    if (!m.castShadow || m.color.a <= 0) continue;
    auto [it, added] = groups.try_emplace(m.shadowGroup);
    if (added) it->second.order = static_cast<int>(groups.size());
    Group& g = it->second;
    g.animated = g.animated || m.animated;
    g.min = {std::min(g.min.x, m.boundsMin.x), std::min(g.min.y, m.boundsMin.y), std::min(g.min.z, m.boundsMin.z)};
    g.max = {std::max(g.max.x, m.boundsMax.x), std::max(g.max.y, m.boundsMax.y), std::max(g.max.z, m.boundsMax.z)};
  }
  std::vector<std::pair<int, BlobShadow>> placed;
  for (const auto& [key, g] : groups) {
    const float cx = (g.min.x + g.max.x) * 0.5f, cz = (g.min.z + g.max.z) * 0.5f;
    const float bottom = g.min.y;
    const float halfWidth = std::max(std::max(g.max.x - g.min.x, g.max.z - g.min.z) * 0.5f, 0.08f);
    if (halfWidth > kMaxCasterHalfWidth && !g.animated) continue;
    // The highest top under the centre that the group's lowest point has not sunk below.
    // A copy of the key: clang 14 cannot capture a structured binding in a lambda.
    auto under = [&, group = key](const SceneMesh& m) {
      return m.shadowGroup != group && m.color.a > 0 && cx >= m.boundsMin.x && cx <= m.boundsMax.x &&
             cz >= m.boundsMin.z && cz <= m.boundsMax.z && m.boundsMax.y <= bottom + kStandTolerance;
    };
    bool found = false;
    float ground = 0;
    for (const SceneMesh& m : meshes) {
      if (!under(m)) continue;
      if (!found || m.boundsMax.y > ground) ground = m.boundsMax.y;
      found = true;
    }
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
    for (const SceneMesh& m : meshes) {
      if (!under(m) || m.boundsMax.y < ground - kSameTop) continue;
      toEdge = std::max(toEdge, std::min({cx - m.boundsMin.x, m.boundsMax.x - cx, cz - m.boundsMin.z, m.boundsMax.z - cz}));
    }
    s.radius = std::min(s.radius, toEdge);
    if (s.radius < kMinShadowRadius) continue;
    placed.emplace_back(g.order, s);
  }
  // In the order the groups were met, so frames with the same scene draw the same way.
  std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<BlobShadow> out;
  for (auto& p : placed) out.push_back(p.second);
  return out;
}

int DrawScene(GlBackend& backend, const SceneFrame& frame, bool drawSky) {
  if (!frame.hasCamera) return 0;
  backend.SetCamera(frame.view, frame.projection, frame.cameraPosition);
  if (drawSky) backend.DrawSky(frame.skyTop, frame.skyBottom, backend.HorizonHeight());
  backend.SetLight(frame.towardsLight, frame.lightColor, frame.ambientSky, frame.ambientGround);
  backend.SetFog(frame.skyBottom, frame.farClip * kFogStart, frame.farClip * kFogEnd);

  auto draw = [&](const SceneMesh& m) {
    if (m.kind == MeshKind::Capsule) {
      backend.DrawCapsule(m.model, m.capsuleRadius, m.capsuleHeight, m.color);
    } else {
      backend.DrawMesh(m.kind, m.model, m.color);
    }
  };
  int drawn = 0;
  std::vector<const SceneMesh*> translucent;
  for (const SceneMesh& m : frame.meshes) {
    if (m.color.a <= 0) continue;
    if (m.color.a < 1) {
      translucent.push_back(&m);
      continue;
    }
    draw(m);
    ++drawn;
  }
  for (const BlobShadow& s : frame.shadows) backend.DrawShadow(s.groundPoint, s.radius, s.strength);
  auto distance = [&](const SceneMesh* m) { return ((m->boundsMin + m->boundsMax) * 0.5f - frame.cameraPosition).LengthSquared(); };
  std::sort(translucent.begin(), translucent.end(),
            [&](const SceneMesh* a, const SceneMesh* b) { return distance(a) > distance(b); });
  for (const SceneMesh* m : translucent) {
    draw(*m);
    ++drawn;
  }
  return drawn;
}

}  // namespace platform
