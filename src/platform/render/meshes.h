// The primitive meshes, built on the CPU once and uploaded by the backend.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/math.h"

namespace platform {

// Unit sizes: box 1x1x1 centred; sphere diameter 1; capsule diameter 1 and height 2 along Y;
// cylinder diameter 1 and height 1 along Y, centred; plane 1x1 in XZ facing +Y.
enum class MeshKind { Box, Sphere, Capsule, Cylinder, Plane };
inline constexpr int kMeshKindCount = 5;

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  // Capsule caps only: -1 for the lower half, +1 for the upper half, 0 elsewhere. The shader
  // moves these vertices apart by the cylinder's half length, so a capsule of any height
  // keeps round caps.
  float capEnd = 0;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles; seen from outside, the cross product of (b-a, c-a) points out
};

// Round primitives (sphere, capsule, cylinder) go `roundSegments` times round, and a
// sphere or a capsule's caps half as many times from pole to pole (rounded down to a
// multiple of 4, at least 8). kRoundSegments keeps silhouettes round at the largest sizes
// the game shows them (a tree's crown, a head); kFewerRoundSegments is as round on screen
// up to kFewerRoundSegmentsUpTo pixels of radius, at a third of the triangles.
inline constexpr int kRoundSegments = 28;
inline constexpr int kFewerRoundSegments = 16;
// Where 16 segments stray half a pixel from the true outline: r (1 - cos(pi / 16)) = 0.5.
inline constexpr float kFewerRoundSegmentsUpTo = 26;
MeshData BuildMesh(MeshKind kind, int roundSegments = kRoundSegments);

}  // namespace platform
