/*
 * Checks the geometry of the built-in primitives without drawing anything. Each case builds its
 * mesh with BuildMesh, moves the vertices through Placed to where they would stand at unit size,
 * and then tests either the outer bounds or the triangles one by one. Both tests run over the same
 * list of cases, so a new row there is covered by both.
 */
#include "platform/render/meshes.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct MeshCase {
  const char* name;
  MeshKind kind;
  Vec3 halfExtent;  // of the unit primitive
  // Rows that leave this out get the full segment count.
  int roundSegments = kRoundSegments;
};

class MeshShapeTest : public ::testing::TestWithParam<MeshCase> {
 protected:
  // Where the shader puts a vertex of the unit primitive (capsule halves 0.5 apart from the centre).
  static Vec3 Placed(const MeshVertex& v, MeshKind kind) {
    // The capsule's halves are stored unseparated: a vertex at y 0.5 with capEnd 1 lands at 1.0,
    // the half height its case expects. Measuring raw positions would make the capsule too short.
    return v.position + Vec3{0, kind == MeshKind::Capsule ? v.capEnd * 0.5f : 0.0f, 0};
  }
};

TEST_P(MeshShapeTest, FillsItsUnitSizeExactly) {
  const auto& c = GetParam();
  MeshData mesh = BuildMesh(c.kind, c.roundSegments);
  // The bounds start inside out, so the first vertex replaces both.
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const auto& v : mesh.vertices) {
    Vec3 p = Placed(v, c.kind);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  for (int axis = 0; axis < 3; ++axis) {
    float want = (&c.halfExtent.x)[axis];
    EXPECT_NEAR((&hi.x)[axis], want, 1e-4f) << "axis " << axis;
    // The same extent is expected on both sides, which also checks that the mesh is centred on the
    // origin. For the plane both y bounds must be 0.
    EXPECT_NEAR((&lo.x)[axis], -want, 1e-4f) << "axis " << axis;
  }
}

TEST_P(MeshShapeTest, EveryTriangleFacesOutwardWithUnitNormals) {
  const auto& c = GetParam();
  MeshData mesh = BuildMesh(c.kind, c.roundSegments);
  ASSERT_FALSE(mesh.indices.empty());
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  for (const auto& v : mesh.vertices) EXPECT_NEAR(v.normal.Length(), 1, 1e-4f);
  for (size_t i = 0; i < mesh.indices.size(); i += 3) {
    // This has to stop the test, since the next lines use the indices to reach into the vertices.
    ASSERT_LT(std::max({mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]}), mesh.vertices.size());
    const MeshVertex &a = mesh.vertices[mesh.indices[i]], &b = mesh.vertices[mesh.indices[i + 1]],
                     &d = mesh.vertices[mesh.indices[i + 2]];
    Vec3 pa = Placed(a, c.kind), pb = Placed(b, c.kind), pd = Placed(d, c.kind);
    // The cross product points to the side from which a, b, d run counter-clockwise, and its
    // length is twice the triangle's area. A triangle with no area has no direction, so that is
    // ruled out before the facing checks.
    Vec3 face = Cross(pb - pa, pd - pa);
    ASSERT_GT(face.Length(), 1e-7f) << "degenerate triangle " << i / 3;
    // All primitives are convex around the origin (the plane faces +Y).
    Vec3 out = c.kind == MeshKind::Plane ? Vec3::Up() : (pa + pb + pd) / 3.0f;
    // From the origin, the triangle's centre serves as the outward direction; only the sign of the
    // dot product matters, so neither vector is normalised.
    EXPECT_GT(Dot(face, out), 0) << "triangle " << i / 3 << " faces inwards";
    EXPECT_GT(Dot(face, a.normal + b.normal + d.normal), 0) << "triangle " << i / 3 << " disagrees with its normals";
  }
}

// The coarser round shapes must fill the same size as the full ones. That holds only if their
// rings still have vertices at both ends of X and of Z, so a segment count that misses those
// points fails the bounds test.
INSTANTIATE_TEST_SUITE_P(AllKinds, MeshShapeTest,
                         ::testing::Values(MeshCase{"Box", MeshKind::Box, {0.5f, 0.5f, 0.5f}},
                                           MeshCase{"Sphere", MeshKind::Sphere, {0.5f, 0.5f, 0.5f}},
                                           MeshCase{"Capsule", MeshKind::Capsule, {0.5f, 1.0f, 0.5f}},
                                           MeshCase{"Cylinder", MeshKind::Cylinder, {0.5f, 0.5f, 0.5f}},
                                           MeshCase{"Plane", MeshKind::Plane, {0.5f, 0.0f, 0.5f}},
                                           MeshCase{"SphereWithFewerSegments", MeshKind::Sphere, {0.5f, 0.5f, 0.5f},
                                                    kFewerRoundSegments},
                                           MeshCase{"CapsuleWithFewerSegments", MeshKind::Capsule, {0.5f, 1.0f, 0.5f},
                                                    kFewerRoundSegments},
                                           MeshCase{"CylinderWithFewerSegments", MeshKind::Cylinder, {0.5f, 0.5f, 0.5f},
                                                    kFewerRoundSegments}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace platform
