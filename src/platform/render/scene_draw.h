// The 3D part of a frame: what the scene holds (camera, light, meshes) gathered into plain
// data, the blob shadows placed on the ground below their casters, and drawing it all.
#pragma once

#include <array>
#include <vector>

#include "platform/math/math.h"
#include "platform/render/meshes.h"

namespace platform {

class DebugDraw;
class GameObject;
class GlBackend;
class World;

// One MeshRenderer as drawn this frame.
struct SceneMesh {
  MeshKind kind = MeshKind::Box;
  // World matrix of the unit mesh. Capsules leave their size out: it is carried by
  // capsuleRadius and capsuleHeight so the caps stay round.
  Mat4 model;
  float capsuleRadius = 0, capsuleHeight = 0;  // metres, in the model's space
  Color color;
  bool castShadow = false;
  // Meshes of one group share one shadow (a character is one Animator's hierarchy).
  const GameObject* shadowGroup = nullptr;
  bool animated = false;  // the group is a character: it casts a shadow whatever its size
  Vec3 boundsMin, boundsMax;  // world-space box around the mesh
};

struct BlobShadow {
  Vec3 groundPoint;  // on the top of whatever is below the caster
  float radius = 0;  // metres
  float strength = 0;  // 0..1, darkness at the centre
};

// What placing shadows needs from frame to frame, kept so that a frame allocates nothing
// once the scene has been seen.
struct ShadowScratch {
  struct Group {
    Vec3 min, max;
    const GameObject* key = nullptr;
    bool animated = false;
  };
  std::vector<Group> groups;          // in the order they were met
  std::vector<uint32_t> slots;        // group lookup by key: index + 1, 0 when free
  std::vector<uint32_t> bucketStart;  // receivers by grid cell (counting sort)
  std::vector<uint32_t> bucketItems;
  std::vector<uint32_t> wide;         // receivers too wide for the grid: tried for every group
};

struct SceneFrame {
  bool hasCamera = false;
  Mat4 view, projection;
  Vec3 cameraPosition;
  Color skyTop, skyBottom;
  float farClip = 200;  // metres
  Vec3 towardsLight{0.3f, 0.8f, -0.5f};
  Color lightColor{1, 0.97f, 0.92f, 1};
  Color ambientSky{0.55f, 0.62f, 0.75f, 1};
  Color ambientGround{0.35f, 0.32f, 0.30f, 1};
  std::vector<SceneMesh> meshes;
  std::vector<BlobShadow> shadows;
  std::vector<uint32_t> opaque;       // indices into meshes, near to far
  std::vector<uint32_t> translucent;  // indices into meshes, far to near
  ShadowScratch shadowScratch;
};

// Reads the first active Camera (its view for a target of `aspect` width / height), the
// first active Light, and every active MeshRenderer, then places the shadows and orders
// the translucent meshes. Reusing `out` frame after frame, it allocates nothing.
void GatherScene(const World& world, float aspect, SceneFrame& out);

// The camera's view volume as six planes: a box wholly outside it cannot show.
class ViewVolume {
 public:
  explicit ViewVolume(const Mat4& viewProjection);
  // False only when the box lies wholly outside one side (a box beyond a corner may still
  // pass: that only costs a draw).
  bool MayShow(Vec3 min, Vec3 max) const;

 private:
  std::array<std::array<float, 4>, 6> planes_{};
};

// Fills the frame's drawing order of the meshes the camera may see (opaque near to far,
// translucent far to near); GatherScene and AddDebugShapes call it after changing the meshes.
void OrderForDrawing(SceneFrame& out);

// The debug view's spheres as meshes of the frame, drawn like the others but casting no shadow.
void AddDebugShapes(const DebugDraw& shapes, SceneFrame& out);

// One shadow per group of casting meshes, straight below the group, on the highest top of
// the other meshes under its centre that does not rise above the group's lowest point.
// A group with nothing below it casts none, nor does a still one wider than a person with
// arms out (a house, a platform); shadows fade and widen with height.
// Linear in the meshes: what lies below a caster is looked up in a grid of the receivers.
void PlaceBlobShadows(const std::vector<SceneMesh>& meshes, ShadowScratch& scratch, std::vector<BlobShadow>& out);
std::vector<BlobShadow> PlaceBlobShadows(const std::vector<SceneMesh>& meshes);

// World-space box around a unit mesh of `kind` through `model`.
void MeshBounds(MeshKind kind, const Mat4& model, float capsuleRadius, float capsuleHeight, Vec3& min, Vec3& max);

// Opaque meshes near to far (what is hidden is rejected before it is shaded), the sky
// (when `drawSky`) where they left the picture empty, shadows, then translucent meshes far
// to near.
// Without a camera it draws nothing. Returns the number of meshes drawn.
int DrawScene(GlBackend& backend, const SceneFrame& frame, bool drawSky);

}  // namespace platform
