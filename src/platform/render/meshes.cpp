/*
 * Builds vertex and index lists for the unit primitives. BuildMesh settles the segment count and
 * picks a builder, which adds vertices first and then joins them by index. That order matters,
 * since AddTriangle reads the stored positions to decide the winding. Round shapes store their
 * first column of vertices again at the end of the turn, so that quads at the seam need no
 * wrap-around. Where flat faces meet at an edge, each has its own vertices, because a vertex
 * carries a single normal.
 */
#include "platform/render/meshes.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

uint32_t AddVertex(MeshData& mesh, Vec3 position, Vec3 normal, float capEnd = 0) {
  mesh.vertices.push_back({position, normal, capEnd});
  return static_cast<uint32_t>(mesh.vertices.size() - 1);
}

// Adds the triangle with the winding that faces `outward`.
void AddTriangle(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
  Vec3 pa = mesh.vertices[a].position, pb = mesh.vertices[b].position, pc = mesh.vertices[c].position;
  // For an outward of +Y, the corners (0,0,0), (1,0,0), (0,0,1) have a cross product along -Y, so
  // b and c are swapped. A triangle without area gives 0 and keeps the order it came in, whichever
  // way that faces.
  if (Dot(Cross(pb - pa, pc - pa), outward) < 0) std::swap(b, c);
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// `u` and `v` are half edges, so the quad spans twice their length. The corners run round the
// edge, and both triangles share the diagonal from a to c.
void AddQuad(MeshData& mesh, Vec3 centre, Vec3 u, Vec3 v, Vec3 normal) {
  uint32_t a = AddVertex(mesh, centre - u - v, normal);
  uint32_t b = AddVertex(mesh, centre + u - v, normal);
  uint32_t c = AddVertex(mesh, centre + u + v, normal);
  uint32_t d = AddVertex(mesh, centre - u + v, normal);
  AddTriangle(mesh, a, b, c, normal);
  AddTriangle(mesh, a, c, d, normal);
}

MeshData Box() {
  MeshData mesh;
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    // The remainder picks the other two axes: for Y (1), u is Z and v is X. Six faces of four
    // vertices make 24.
    Vec3 n = axes[axis], u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
    AddQuad(mesh, n * 0.5f, u * 0.5f, v * 0.5f, n);
    AddQuad(mesh, n * -0.5f, u * 0.5f, v * 0.5f, -n);
  }
  return mesh;
}

// The result has length 1, so it serves as the normal and, halved, as the position. Ring 0 is (0,
// 1, 0) and ring `rings` is the bottom pole.
Vec3 OnSphere(int ring, int rings, int segment, int segments) {
  float polar = kPi * static_cast<float>(ring) / static_cast<float>(rings);  // 0 at the top
  float azimuth = 2 * kPi * static_cast<float>(segment) / static_cast<float>(segments);
  return {std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)};
}

// A grid of rings from the top pole down.
MeshData Sphere(int segments) {
  const int rings = segments / 2;
  MeshData mesh;
  for (int ring = 0; ring <= rings; ++ring) {
    for (int segment = 0; segment <= segments; ++segment) {
      Vec3 n = OnSphere(ring, rings, segment, segments);
      AddVertex(mesh, n * 0.5f, n);
    }
  }
  const uint32_t row = segments + 1;
  for (int ring = 0; ring < rings; ++ring) {
    for (int segment = 0; segment < segments; ++segment) {
      // a and b are neighbours on one ring, c and d lie below them on the next. With 28 segments a
      // row has 29 vertices, so ring 1, segment 0 gives a = 29, b = 30, c = 58, d = 59.
      uint32_t a = ring * row + segment, b = a + 1, c = a + row, d = c + 1;
      Vec3 outward = (OnSphere(ring, rings, segment, segments) + OnSphere(ring + 1, rings, segment + 1, segments)).Normalized();
      // At the top pole a and b coincide, and at the bottom pole c and d do, so one triangle of
      // the quad has no area there and is left out.
      if (ring != 0) AddTriangle(mesh, a, b, d, outward);
      if (ring != rings - 1) AddTriangle(mesh, a, d, c, outward);
    }
  }
  return mesh;
}

// The equator is doubled: one ring for each half, so the shader can pull them apart into a
// cylinder wall with the same normals as the caps' edge.
MeshData Capsule(int segments) {
  // Relies on `segments` being a multiple of 4: only then is the number of sphere rings even, with
  // a ring exactly on the equator. For 28 segments there are 14 sphere rings and `half` is 7.
  const int sphereRings = segments / 2;
  const int rings = sphereRings + 1;  // an even sphere plus the doubled equator
  const int half = sphereRings / 2;
  MeshData mesh;
  for (int ring = 0; ring <= rings; ++ring) {
    // With `half` at 7, rings 7 and 8 both map to sphere ring 7; the first belongs to the upper
    // half, the second to the lower. Later rings stay shifted by one.
    int sphereRing = ring <= half ? ring : ring - 1;
    float end = ring <= half ? 1.0f : -1.0f;
    for (int segment = 0; segment <= segments; ++segment) {
      Vec3 n = OnSphere(sphereRing, sphereRings, segment, segments);
      AddVertex(mesh, n * 0.5f, n, end);
    }
  }
  const uint32_t row = segments + 1;
  for (int ring = 0; ring < rings; ++ring) {
    for (int segment = 0; segment < segments; ++segment) {
      uint32_t a = ring * row + segment, b = a + 1, c = a + row, d = c + 1;
      int sphereRing = ring <= half ? ring : ring - 1;
      Vec3 outward = OnSphere(sphereRing, sphereRings, segment, segments) + OnSphere(sphereRing, sphereRings, segment + 1, segments);
      outward = (ring == half ? Vec3{outward.x, 0, outward.z} : outward).Normalized();
      // The wall quad's two rings sit at the same place in the unit mesh; the winding is
      // decided with the rings pulled apart.
      if (ring == half) {
        // Lifts the upper ring only for the winding test, since the flat quad would give a cross
        // product of no use. The vertices are shared with the neighbouring quads, so they must be
        // put back afterwards.
        mesh.vertices[a].position.y += 1; mesh.vertices[b].position.y += 1;
        AddTriangle(mesh, a, b, d, outward);
        AddTriangle(mesh, a, d, c, outward);
        mesh.vertices[a].position.y -= 1; mesh.vertices[b].position.y -= 1;
        continue;
      }
      if (ring != 0) AddTriangle(mesh, a, b, d, outward);
      if (ring != rings - 1) AddTriangle(mesh, a, d, c, outward);
    }
  }
  return mesh;
}

MeshData Cylinder(int segments) {
  MeshData mesh;
  auto rim = [&](int segment) {
    float azimuth = 2 * kPi * static_cast<float>(segment) / static_cast<float>(segments);
    return Vec3{std::cos(azimuth), 0, std::sin(azimuth)};
  };
  // Wall.
  for (int segment = 0; segment <= segments; ++segment) {
    Vec3 n = rim(segment);
    AddVertex(mesh, n * 0.5f + Vec3{0, 0.5f, 0}, n);
    AddVertex(mesh, n * 0.5f - Vec3{0, 0.5f, 0}, n);
  }
  for (int segment = 0; segment < segments; ++segment) {
    // Wall vertices alternate top and bottom: segment 3 has a = 6 (top), b = 7 (bottom), and the
    // next pair c = 8, d = 9.
    uint32_t a = segment * 2, b = a + 1, c = a + 2, d = a + 3;
    Vec3 outward = (rim(segment) + rim(segment + 1)).Normalized();
    AddTriangle(mesh, a, b, d, outward);
    AddTriangle(mesh, a, d, c, outward);
  }
  // Flat caps.
  for (float side : {1.0f, -1.0f}) {
    Vec3 n{0, side, 0};
    uint32_t centre = AddVertex(mesh, n * 0.5f, n);
    uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    // The rim is added again with the cap's flat normal; sharing the wall's vertices would shade
    // the edge as if it were rounded.
    for (int segment = 0; segment <= segments; ++segment) AddVertex(mesh, rim(segment) * 0.5f + n * 0.5f, n);
    for (int segment = 0; segment < segments; ++segment) {
      AddTriangle(mesh, centre, first + segment, first + segment + 1, n);
    }
  }
  return mesh;
}

MeshData Plane() {
  MeshData mesh;
  AddQuad(mesh, {0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 1, 0});
  return mesh;
}

}  // namespace

MeshData BuildMesh(MeshKind kind, int roundSegments) {
  // Rounds down to a multiple of 4 and at least 8: 30 becomes 28, and 5 becomes 8. Capsule depends
  // on this. Box and Plane ignore the count.
  const int segments = std::max(roundSegments / 4, 2) * 4;
  switch (kind) {
    case MeshKind::Box: return Box();
    case MeshKind::Sphere: return Sphere(segments);
    case MeshKind::Capsule: return Capsule(segments);
    case MeshKind::Cylinder: return Cylinder(segments);
    case MeshKind::Plane: return Plane();
  }
  return {};
}

}  // namespace platform
