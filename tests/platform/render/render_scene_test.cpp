// The renderer over a real scene: what the scene holds is gathered and placed (no GL
// needed), then whole frames are drawn offscreen and checked in coarse terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "testing/gl_context.h"
#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/render/components.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/scene_draw.h"
#include "platform/system/log.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "testing/engine_fixture.h"

namespace platform {
namespace {

using testing_support::Describe;

// Tests rendering in stages, from plain data to finished pixels. Hand-built mesh boxes go through
// PlaceBlobShadows and OrderForDrawing, small worlds go through GatherScene, and whole frames are
// drawn by GlRenderer into an image or an offscreen window. The fixtures stack: SceneGatherTest
// owns the engine, FrameRenderTest adds the renderer over a shared GL backend, and UiRenderTest
// adds a canvas. Pixel tests gather the same world a second time and use Project to find where to
// sample, so the scene and aspect ratio must match those of the rendered frame. ScreenshotTest
// stands apart because it needs a data folder and goes through RunFrame.
constexpr int kW = 270, kH = 480;
constexpr Color kGround{0.35f, 0.62f, 0.35f, 1};
constexpr Color kRed{0.9f, 0.12f, 0.1f, 1};

// Log lines that mention `text` anywhere.
size_t LinesMentioning(const Log& log, std::string_view text) {
  size_t n = 0;
  // Adds a bool, so a line that holds the text twice still counts once.
  for (const auto& line : log.lines()) n += line.text.find(text) != std::string::npos;
  return n;
}

// ---------------------------------------------------------------- shadows, no GL

SceneMesh MeshWithBounds(Vec3 min, Vec3 max, bool castShadow, const GameObject* group) {
  SceneMesh m;
  m.boundsMin = min;
  m.boundsMax = max;
  m.castShadow = castShadow;
  m.shadowGroup = group;
  // White has alpha 1, which makes the mesh visible. With alpha 0 it would neither cast nor catch
  // a shadow.
  m.color = Color::White();
  return m;
}

// Stand-ins for the objects that group meshes; only their addresses matter.
const GameObject* Group(int n) { return reinterpret_cast<const GameObject*>(static_cast<uintptr_t>(0x1000 * n)); }

struct ShadowCase {
  const char* name;
  Vec3 casterMin, casterMax;
  bool withPlatform;       // a box from y 0 to 0.5 at x -1..1, z -1..1
  Vec3 platformOffset;     // moves the platform
  bool withGround;         // a plane at y 0 over x, z -50..50
  bool expectShadow;
  // Read only when expectShadow is true; cases without a shadow leave it at 0.
  float expectGroundY;
};
// Named by its case in test listings, not dumped as bytes.
void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

class BlobShadowPlacement : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(BlobShadowPlacement, ShadowLandsOnTheHighestTopBelowTheCaster) {
  const ShadowCase& c = GetParam();
  // The caster gets a group of its own, apart from the ground and the platform, so they count as
  // things beneath it and not as parts of it.
  std::vector<SceneMesh> meshes{MeshWithBounds(c.casterMin, c.casterMax, true, Group(1))};
  if (c.withGround) meshes.push_back(MeshWithBounds({-50, 0, -50}, {50, 0, 50}, false, Group(2)));
  if (c.withPlatform)
    meshes.push_back(MeshWithBounds(Vec3{-1, 0, -1} + c.platformOffset, Vec3{1, 0.5f, 1} + c.platformOffset, false,
                                    Group(3)));
  std::vector<BlobShadow> shadows = PlaceBlobShadows(meshes);
  if (!c.expectShadow) {
    // The message, with its shadows[0], is evaluated only when the check fails, and then there is
    // at least one shadow to index.
    EXPECT_TRUE(shadows.empty()) << shadows.size() << " shadows, the first at y " << shadows[0].groundPoint.y;
    return;
  }
  ASSERT_FALSE(shadows.empty());
  const BlobShadow& s = shadows[0];
  EXPECT_FLOAT_EQ(s.groundPoint.y, c.expectGroundY);
  // The shadow is centred under the middle of the caster's bounds, and only its height comes from
  // what lies below.
  EXPECT_FLOAT_EQ(s.groundPoint.x, (c.casterMin.x + c.casterMax.x) * 0.5f);
  EXPECT_FLOAT_EQ(s.groundPoint.z, (c.casterMin.z + c.casterMax.z) * 0.5f);
}

// The less obvious cases: FeetSunkALittle starts 0.05 below the ground and must still find it.
// BelowAPlatformTop has its feet at 0.1, under the platform's top at 0.5, so that top is passed
// over and the ground at 0 is used. AsWideAsAHouse is 6 x 4 m and casts nothing, even with ground
// below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlobShadowPlacement,
    ::testing::Values(
        ShadowCase{"StandingOnTheGround", {-0.3f, 0, -0.2f}, {0.3f, 1.8f, 0.2f}, false, {}, true, true, 0},
        ShadowCase{"HighInTheAir", {-0.3f, 4, -0.2f}, {0.3f, 5.8f, 0.2f}, false, {}, true, true, 0},
        ShadowCase{"FeetSunkALittle", {-0.3f, -0.05f, -0.2f}, {0.3f, 1.8f, 0.2f}, false, {}, true, true, 0},
        ShadowCase{"OnAPlatform", {-0.3f, 0.5f, -0.2f}, {0.3f, 2.3f, 0.2f}, true, {}, true, true, 0.5f},
        ShadowCase{"BesideAPlatform", {-0.3f, 0, -0.2f}, {0.3f, 1.8f, 0.2f}, true, {5, 0, 0}, true, true, 0},
        ShadowCase{"BelowAPlatformTop", {-0.3f, 0.1f, -0.2f}, {0.3f, 1.8f, 0.2f}, true, {}, true, true, 0},
        ShadowCase{"OverNothing", {-0.3f, 0, -0.2f}, {0.3f, 1.8f, 0.2f}, false, {}, false, false, 0},
        ShadowCase{"AsWideAsAHouse", {-3, 0, -2}, {3, 4, 2}, false, {}, true, false, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BlobShadows, HigherCastersCastWiderPalerShadows) {
  auto shadowAt = [](float height) {
    std::vector<SceneMesh> meshes{MeshWithBounds({-0.3f, height, -0.2f}, {0.3f, height + 1.8f, 0.2f}, true, Group(1)),
                                  MeshWithBounds({-50, 0, -50}, {50, 0, 50}, false, Group(2))};
    auto shadows = PlaceBlobShadows(meshes);
    EXPECT_EQ(shadows.size(), 1u);
    return shadows.empty() ? BlobShadow{} : shadows[0];
  };
  BlobShadow low = shadowAt(0), high = shadowAt(3);
  EXPECT_GT(high.radius, low.radius);
  EXPECT_LT(high.strength, low.strength);
  // Paler must not mean gone: at 3 m the shadow still has to show.
  EXPECT_GT(high.strength, 0);
}

TEST(BlobShadows, MeshesOfOneGroupShareOneShadowUnderThemAll) {
  // Together the two boxes span x -0.5 to 0.5, so one shared shadow is centred at 0, in the gap
  // between them, and needs a radius of at least 0.5.
  std::vector<SceneMesh> meshes{MeshWithBounds({-0.5f, 0, -0.1f}, {-0.3f, 1, 0.1f}, true, Group(1)),
                                MeshWithBounds({0.3f, 0, -0.1f}, {0.5f, 1, 0.1f}, true, Group(1)),
                                MeshWithBounds({-50, 0, -50}, {50, 0, 50}, false, Group(2))};
  auto shadows = PlaceBlobShadows(meshes);
  ASSERT_EQ(shadows.size(), 1u);
  EXPECT_NEAR(shadows[0].groundPoint.x, 0, 1e-6f);
  EXPECT_GE(shadows[0].radius, 0.5f);
}

TEST(BlobShadows, ShadowNearTheEdgeOfAPlatformStaysOnItsTop) {
  // The caster's centre is at x 0.8 and the platform ends at x 1, which leaves at most 0.2 for the
  // radius.
  std::vector<SceneMesh> meshes{MeshWithBounds({0.6f, 0.5f, -0.2f}, {1.0f, 2.3f, 0.2f}, true, Group(1)),
                                MeshWithBounds({-1, 0, -1}, {1, 0.5f, 1}, false, Group(3)),
                                MeshWithBounds({-50, 0, -50}, {50, 0, 50}, false, Group(2))};
  auto shadows = PlaceBlobShadows(meshes);
  ASSERT_EQ(shadows.size(), 1u);
  EXPECT_FLOAT_EQ(shadows[0].groundPoint.y, 0.5f);
  EXPECT_LE(shadows[0].groundPoint.x + shadows[0].radius, 1.0f + 1e-5f);
}

TEST(BlobShadows, MatOnAPlatformCarriesTheShadowAsFarAsThePlatformReaches) {
  // The mat is the highest top and sets the height, but it reaches only 0.1 from the centre. The
  // platform 2 cm lower has to count as the same surface, or the radius would shrink to 0.1.
  std::vector<SceneMesh> meshes{MeshWithBounds({-0.3f, 0.52f, -0.2f}, {0.3f, 2.3f, 0.2f}, true, Group(1)),
                                MeshWithBounds({-0.1f, 0.5f, -0.1f}, {0.1f, 0.52f, 0.1f}, false, Group(4)),
                                MeshWithBounds({-1, 0, -1}, {1, 0.5f, 1}, false, Group(3))};
  auto shadows = PlaceBlobShadows(meshes);
  ASSERT_EQ(shadows.size(), 1u);
  EXPECT_FLOAT_EQ(shadows[0].groundPoint.y, 0.52f) << "on the mat";
  EXPECT_GT(shadows[0].radius, 0.3f) << "not cut down to the small mat";
}

TEST(BlobShadows, CharacterLyingFlatStillCastsOne) {
  // Both meshes have the same 2.4 m wide bounds and are visible casters; it is the animated flag
  // that exempts the character from the width limit.
  SceneMesh lying = MeshWithBounds({-1.2f, 0, -0.3f}, {1.2f, 0.4f, 0.3f}, true, Group(1));
  SceneMesh bench = lying;
  bench.shadowGroup = Group(3);
  lying.animated = true;
  SceneMesh ground = MeshWithBounds({-50, 0, -50}, {50, 0, 50}, false, Group(2));
  EXPECT_EQ(PlaceBlobShadows({lying, ground}).size(), 1u);
  EXPECT_TRUE(PlaceBlobShadows({bench, ground}).empty()) << "a still thing that wide casts none";
}

TEST(BlobShadows, InvisibleMeshesNeitherCastNorCatch) {
  // It stands right under the raised caster with its top at 1.8, below the caster's feet at 2.
  // Were it counted, it would both cast a shadow and catch one.
  SceneMesh hidden = MeshWithBounds({-0.3f, 0, -0.2f}, {0.3f, 1.8f, 0.2f}, true, Group(1));
  hidden.color.a = 0;
  SceneMesh caster = MeshWithBounds({-0.3f, 2, -0.2f}, {0.3f, 3, 0.2f}, true, Group(3));
  SceneMesh invisibleFloor = MeshWithBounds({-50, 0, -50}, {50, 0, 50}, false, Group(2));
  invisibleFloor.color.a = 0;
  EXPECT_TRUE(PlaceBlobShadows({hidden, caster, invisibleFloor}).empty());
}

TEST(BlobShadows, ManyCastersEachFindTheirOwnStandInAGridOfStands) {
  // 20 x 20 stands of different heights, 1.5 m apart (so cells hold several, and stands
  // straddle cell edges), a caster on each, over a wide ground: each shadow lies on its
  // own stand. Reused scratch: the second placement gives the same result.
  std::vector<SceneMesh> meshes{MeshWithBounds({-100, 0, -100}, {100, 0, 100}, false, Group(1))};
  std::vector<float> tops;
  for (int i = 0; i < 400; ++i) {
    // The remainder picks the column and the integer division the row: i = 21 gives column 1, row
    // 1, so x and z are both -13.5.
    const float x = -15 + static_cast<float>(i % 20) * 1.5f, z = -15 + static_cast<float>(i / 20) * 1.5f;
    // Tops run from 0.2 to 0.56. Because 37 is not a multiple of the row length, stands next to
    // each other differ in height along both axes, so a shadow placed on a neighbour's top shows
    // up as a wrong y.
    const float top = 0.2f + 0.01f * static_cast<float>(i % 37);
    tops.push_back(top);
    // Stands use groups 10 to 409 and casters 1000 to 1399, so no two meshes here share a group by
    // accident.
    meshes.push_back(MeshWithBounds({x - 0.5f, 0, z - 0.5f}, {x + 0.5f, top, z + 0.5f}, false, Group(10 + i)));
    meshes.push_back(MeshWithBounds({x - 0.2f, top, z - 0.2f}, {x + 0.2f, top + 1, z + 0.2f}, true, Group(1000 + i)));
  }
  ShadowScratch scratch;
  std::vector<BlobShadow> shadows, again;
  PlaceBlobShadows(meshes, scratch, shadows);
  ASSERT_EQ(shadows.size(), 400u);
  // Relies on shadows coming back in the order of their casters, so that shadow i belongs to stand
  // i.
  for (size_t i = 0; i < shadows.size(); ++i) {
    const float x = -15 + static_cast<float>(i % 20) * 1.5f, z = -15 + static_cast<float>(i / 20) * 1.5f;
    EXPECT_FLOAT_EQ(shadows[i].groundPoint.x, x) << i;
    EXPECT_FLOAT_EQ(shadows[i].groundPoint.z, z) << i;
    EXPECT_FLOAT_EQ(shadows[i].groundPoint.y, tops[i]) << "caster " << i << " on its stand";
    // A stand is 1 m wide with its caster in the middle, so half a metre is the most that fits.
    EXPECT_LE(shadows[i].radius, 0.5f + 1e-5f) << "kept on the stand's top";
  }
  PlaceBlobShadows(meshes, scratch, again);
  ASSERT_EQ(again.size(), shadows.size());
  for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].groundPoint.y, shadows[i].groundPoint.y);
}

// ---------------------------------------------------------------- gathering the scene

class SceneGatherTest : public ::testing::Test {
 protected:
  void SetUp() override { engine = testing_support::MakePlatformEngine(); }
  GameObject& Add(const std::string& name, Vec3 position, Vec3 euler = {}) {
    GameObject& o = engine->world().CreateObject(name);
    o.transform().SetPosition(position);
    o.transform().SetEulerAngles(euler);
    return o;
  }
  // Returns the live component, so a test can still change its offset, flags or parent before the
  // scene is gathered.
  MeshRenderer& AddMesh(const std::string& name, MeshRenderer::Mesh mesh, Vec3 position, Vec3 size,
                        Color color = Color::White()) {
    auto& r = Add(name, position).AddComponent<MeshRenderer>();
    r.mesh = mesh;
    r.size = size;
    r.color = color;
    return r;
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(SceneGatherTest, CameraAndLightComeFromTheFirstActiveOnesAndTheLightShinesAlongItsForwardAxis) {
  // Created before the camera in use, so a search that took the first camera without looking at
  // its active state would pick this one.
  GameObject& off = Add("Off camera", {9, 9, 9});
  off.AddComponent<Camera>();
  off.SetActive(false);
  Add("Camera", {0, 2, -6}).AddComponent<Camera>().fieldOfView = 40;
  Add("Sun", {}, {90, 0, 0}).AddComponent<Light>().intensity = 0.5f;  // pointing straight down
  SceneFrame frame;
  GatherScene(engine->world(), 0.5f, frame);
  ASSERT_TRUE(frame.hasCamera);
  EXPECT_EQ(frame.cameraPosition, Vec3(0, 2, -6));
  // This vector points back at the light, opposite to the way it shines: a light pitched 90
  // degrees shines down, so y is +1.
  EXPECT_NEAR(frame.towardsLight.y, 1, 1e-5f);
  EXPECT_NEAR(frame.lightColor.r, 0.5f, 1e-5f);
  // A point straight ahead of the camera lands in the middle of the picture.
  Vec3 ahead = frame.view.TransformPoint({0, 2, 0});
  EXPECT_NEAR(ahead.x, 0, 1e-5f);
  EXPECT_NEAR(ahead.y, 0, 1e-5f);
  EXPECT_NEAR(ahead.z, 6, 1e-5f);
  // Vertical field of view of 40 degrees: the projection's y scale is 1 / tan(20 degrees).
  EXPECT_NEAR(frame.projection.m[1][1], 1 / std::tan(20 * kDegToRad), 1e-4f);
  // The horizontal scale is the vertical one divided by the aspect ratio: about 2.747 / 0.5 =
  // 5.495.
  EXPECT_NEAR(frame.projection.m[0][0], frame.projection.m[1][1] / 0.5f, 1e-4f);
}

TEST_F(SceneGatherTest, MeshesOfInactiveObjectsOrDisabledRenderersAreLeftOut) {
  AddMesh("Shown", MeshRenderer::Mesh::Box, {}, Vec3::One());
  // One mesh has its renderer switched off and the next its whole object; either alone must be
  // enough to leave it out.
  AddMesh("Disabled", MeshRenderer::Mesh::Box, {}, Vec3::One()).SetEnabled(false);
  AddMesh("Hidden", MeshRenderer::Mesh::Box, {}, Vec3::One()).gameObject().SetActive(false);
  SceneFrame frame;
  GatherScene(engine->world(), 1, frame);
  EXPECT_EQ(frame.meshes.size(), 1u);
}

TEST_F(SceneGatherTest, MeshBoundsFollowTheTransformTheOffsetAndTheSize) {
  MeshRenderer& box = AddMesh("Box", MeshRenderer::Mesh::Box, {1, 0, 0}, {2, 1, 1});
  box.offset = {0, 0.5f, 0};
  box.transform().SetLocalScale({1, 2, 1});
  // A capsule keeps the unit capsule's proportions: diameter from x (and z), height 2 x y.
  AddMesh("Capsule", MeshRenderer::Mesh::Capsule, {0, 3, 0}, {0.2f, 0.5f, 0.2f});
  SceneFrame frame;
  GatherScene(engine->world(), 1, frame);
  ASSERT_EQ(frame.meshes.size(), 2u);
  const SceneMesh& b = frame.meshes[0];
  // The box is 2 wide and centred at x 1, so it runs from 0 to 2.
  EXPECT_NEAR(b.boundsMin.x, 0, 1e-5f);
  EXPECT_NEAR(b.boundsMax.x, 2, 1e-5f);
  EXPECT_NEAR(b.boundsMin.y, 0, 1e-5f);  // offset 0.5 up, scaled by 2: centre at 1, half height 1
  EXPECT_NEAR(b.boundsMax.y, 2, 1e-5f);
  const SceneMesh& c = frame.meshes[1];
  EXPECT_NEAR(c.capsuleRadius, 0.1f, 1e-6f);
  EXPECT_NEAR(c.capsuleHeight, 1.0f, 1e-6f);
  // Centre at 3 less half the height of 1.0 gives 2.5.
  EXPECT_NEAR(c.boundsMin.y, 2.5f, 1e-5f);
  EXPECT_NEAR(c.boundsMax.x, 0.1f, 1e-5f);
}

// Names of the meshes in drawing order (opaque, then translucent), by their objects.
std::vector<std::string> DrawingOrder(const SceneFrame& frame) {
  std::vector<std::string> names;
  for (const auto* list : {&frame.opaque, &frame.translucent}) {
    // Without an Animator above it, a mesh's shadow group is its own object, which is what
    // supplies the name here. The pointer is followed unchecked, so hand-built meshes with a null
    // group must not be passed in.
    for (uint32_t i : *list) names.push_back(frame.meshes[i].shadowGroup->name());
  }
  return names;
}

TEST_F(SceneGatherTest, MeshesWhollyOutsideTheViewAreNotDrawnButStillGathered) {
  // Looking along +z from 2 m up: 40 degrees tall, half as wide as tall (portrait), 50 m deep.
  Camera& camera = Add("Camera", {0, 2, -6}).AddComponent<Camera>();
  camera.fieldOfView = 40;
  camera.farClip = 50;
  // This box is 10 m from the camera, where the view reaches tan 20 x 0.5 x 10, about 1.8 m, to
  // either side. A unit box at x -40 is therefore far outside, while one spanning -11 to -1
  // reaches in.
  AddMesh("Ahead", MeshRenderer::Mesh::Box, {0, 2, 4}, Vec3::One());
  AddMesh("Behind", MeshRenderer::Mesh::Sphere, {0, 2, -8}, Vec3::One());
  AddMesh("Far left", MeshRenderer::Mesh::Box, {-40, 2, 4}, Vec3::One());
  AddMesh("Above", MeshRenderer::Mesh::Capsule, {0, 30, 4}, {0.2f, 0.5f, 0.2f});
  // 66 m from the camera, beyond the far clip of 50.
  AddMesh("Past the far clip", MeshRenderer::Mesh::Box, {0, 2, 60}, Vec3::One());
  // Its box reaches into the view from beside it: it may show, so it is drawn.
  AddMesh("Across the left edge", MeshRenderer::Mesh::Box, {-6, 2, 4}, {10, 1, 1});
  // Alpha below 1 puts it in the translucent list, which comes after the opaque one whatever its
  // distance.
  AddMesh("Glass ahead", MeshRenderer::Mesh::Box, {1, 2, 8}, Vec3::One(), {1, 1, 1, 0.5f});
  AddMesh("Glass behind", MeshRenderer::Mesh::Box, {1, 2, -9}, Vec3::One(), {1, 1, 1, 0.5f});
  SceneFrame frame;
  GatherScene(engine->world(), 0.5f, frame);
  // Culling affects only the drawing lists. An object outside the picture can still throw a shadow
  // into it, so it has to stay among the gathered meshes.
  EXPECT_EQ(frame.meshes.size(), 8u) << "shadows still see every mesh";
  EXPECT_EQ(DrawingOrder(frame), (std::vector<std::string>{"Ahead", "Across the left edge", "Glass ahead"}));
}

TEST_F(SceneGatherTest, GroundIsDrawnAfterWhatStandsOnItAndNearMeshesBeforeFarOnes) {
  Add("Camera", {0, 2, -6}, {15, 0, 0}).AddComponent<Camera>();
  // It runs from z -100 to 300 with its top at y 0, so the camera is above it and its nearest
  // point is only 2 m away. Sorting by nearest point alone would draw it before the crates that
  // cover it.
  AddMesh("Ground", MeshRenderer::Mesh::Box, {0, -0.5f, 100}, {200, 1, 400});
  AddMesh("Far crate", MeshRenderer::Mesh::Box, {0, 0.5f, 12}, Vec3::One());
  AddMesh("Wall", MeshRenderer::Mesh::Box, {0, 3, 20}, {20, 6, 1});
  AddMesh("Near crate", MeshRenderer::Mesh::Box, {0, 0.5f, 0}, Vec3::One());
  SceneFrame frame;
  GatherScene(engine->world(), 0.5f, frame);
  EXPECT_EQ(DrawingOrder(frame), (std::vector<std::string>{"Near crate", "Far crate", "Wall", "Ground"}));
}

TEST(DrawingOrder, MarksLyingOnATopGoJustBeforeItAndLevelOnesKeepTheirPlace) {
  SceneFrame frame;
  frame.cameraPosition = {0, 3, -4};  // above and in front: the slab's nearest point is nearer than its marks'
  auto add = [&](Vec3 min, Vec3 max) {
    // The null group is fine here because ordering is checked by index and never by name.
    frame.meshes.push_back(MeshWithBounds(min, max, false, nullptr));
    return static_cast<uint32_t>(frame.meshes.size() - 1);
  };
  // Its nearest point is about 3.1 m from the camera and the mark's about 3.9 m, so distance alone
  // would put the slab first.
  const uint32_t slab = add({-1.4f, 1.2f, -1.4f}, {1.4f, 1.26f, 1.4f});
  const uint32_t mark = add({-0.5f, 1.261f, -0.5f}, {0.5f, 1.267f, 0.5f});      // 7 mm proud
  // Its underside at 1.264 is lower than the mark's top at 1.267. The two boxes overlap in height,
  // and it is the tops that tell which lies on which.
  const uint32_t inner = add({-0.4f, 1.264f, -0.4f}, {0.4f, 1.27f, 0.4f});      // on the mark, 3 mm proud of it
  const uint32_t level = add({0.8f, 1.2f, 0.8f}, {1.2f, 1.26f, 1.2f});          // level with the slab's top
  const uint32_t overhanging = add({1.2f, 1.26f, -0.2f}, {2.0f, 1.3f, 0.2f});   // reaches past its edge
  const uint32_t near = add({-0.2f, 1.0f, -3.2f}, {0.2f, 1.4f, -2.8f});         // nearer than all of them
  OrderForDrawing(frame);
  ASSERT_EQ(frame.opaque.size(), 6u);
  // Whatever covers something is drawn before it: the near box, then the inner mark, the outer
  // mark and finally the slab.
  EXPECT_EQ(std::vector<uint32_t>(frame.opaque.begin(), frame.opaque.begin() + 4),
            (std::vector<uint32_t>{near, inner, mark, slab}));
  // Neither of these lies on the slab: the nearest-first order alone places them, after it.
  const std::vector<uint32_t> rest(frame.opaque.begin() + 4, frame.opaque.end());
  // Only membership is checked, so the order of these two between themselves stays open.
  EXPECT_NE(std::find(rest.begin(), rest.end(), level), rest.end());
  EXPECT_NE(std::find(rest.begin(), rest.end(), overhanging), rest.end());
}

TEST_F(SceneGatherTest, BonesUnderAnAnimatorCastOneShadow) {
  // The ground only catches here, which keeps the expected count to the figure and the crate.
  AddMesh("Ground", MeshRenderer::Mesh::Plane, {}, {40, 1, 40}).castShadow = false;
  GameObject& figure = Add("Figure", {0, 0, 0});
  figure.AddComponent<Animator>();
  for (float x : {-0.2f, 0.2f}) {
    MeshRenderer& leg = AddMesh("Leg", MeshRenderer::Mesh::Capsule, {x, 0.5f, 0}, {0.15f, 0.25f, 0.15f});
    // The figure is at the origin without rotation or scale, so the legs' positions mean the same
    // before and after parenting.
    leg.transform().SetParent(&figure.transform());
  }
  AddMesh("Crate", MeshRenderer::Mesh::Box, {3, 0.5f, 0}, Vec3::One());
  SceneFrame frame;
  GatherScene(engine->world(), 1, frame);
  EXPECT_EQ(frame.shadows.size(), 2u) << "one for the figure, one for the crate";
}

// ---------------------------------------------------------------- whole frames

// Where a world point lands in a picture of kW x kH: pixels, x from the left, y from the bottom.
Vec2 Project(const SceneFrame& frame, Vec3 p) {
  // Matrices are indexed [column][row], with the translation in m[3]. Swapping the indices would
  // transpose the transform and move the sample points.
  Mat4 m = frame.projection * frame.view;
  float x = m.m[0][0] * p.x + m.m[1][0] * p.y + m.m[2][0] * p.z + m.m[3][0];
  float y = m.m[0][1] * p.x + m.m[1][1] * p.y + m.m[2][1] * p.z + m.m[3][1];
  float w = m.m[0][3] * p.x + m.m[1][3] * p.y + m.m[2][3] * p.z + m.m[3][3];
  // Dividing by w gives -1..1, which is mapped to pixels: 0 becomes x 135, y 240. The point must
  // lie in front of the camera, since a w of zero or less gives no meaningful position.
  return {(x / w * 0.5f + 0.5f) * kW, (y / w * 0.5f + 0.5f) * kH};
}

class FrameRenderTest : public SceneGatherTest {
 protected:
  void SetUp() override {
    auto& gl = testing_support::SharedGl();
    // A fatal failure in SetUp makes gtest skip the test body, so tests can use renderer without
    // checking it.
    ASSERT_TRUE(gl.backend) << "no OpenGL context: " << gl.error;
    SceneGatherTest::SetUp();
    // The UI is laid out for this size. It has to equal the size of the rendered image, or
    // draw-list positions would not match its pixels.
    engine->SetScreenSize({kW, kH});
    renderer = std::make_unique<GlRenderer>(*gl.backend);
  }
  // A camera a little above the ground looking slightly down, the sun behind it.
  void AddCameraAndSun() {
    camera = &Add("Camera", {0, 1.6f, -5}, {10, 0, 0}).AddComponent<Camera>();
    Add("Sun", {}, {50, 20, 0}).AddComponent<Light>();
    AddMesh("Ground", MeshRenderer::Mesh::Plane, {}, {60, 1, 60}, kGround).castShadow = false;
  }
  const uint8_t* At(const Image& image, Vec2 p) {
    int x = std::clamp(static_cast<int>(p.x), 0, kW - 1), y = std::clamp(static_cast<int>(p.y), 0, kH - 1);
    // Points count y from the bottom but image rows run from the top, so y 0 reads row 479.
    return image.Pixel(x, kH - 1 - y);
  }
  // Ranges from 0 to 765; alpha is left out.
  static int Brightness(const uint8_t* p) { return p[0] + p[1] + p[2]; }
  Image Render(const FrameLook& look = {}) {
    Image image;
    // ASSERT macros need a function that returns void, so a failed render is reported here and the
    // test goes on with whatever the image holds.
    EXPECT_TRUE(renderer->RenderToImage(*engine, kW, kH, image, look));
    return image;
  }
  // Uses the aspect ratio that Render draws with. Call it after the camera is in place, or
  // projected points will not match the picture.
  SceneFrame Gathered() {
    SceneFrame frame;
    GatherScene(engine->world(), static_cast<float>(kW) / kH, frame);
    return frame;
  }
  Camera* camera = nullptr;
  std::unique_ptr<GlRenderer> renderer;
};

TEST_F(FrameRenderTest, SkyIsAboveTheGroundAndALitBoxStandsBetween) {
  AddCameraAndSun();
  camera->skyTop = {0.2f, 0.45f, 0.9f, 1};
  AddMesh("Box", MeshRenderer::Mesh::Box, {0, 0.5f, 0}, Vec3::One(), kRed);
  Image image = Render();
  SceneFrame frame = Gathered();
  const uint8_t* sky = At(image, {kW / 2.0f, kH - 2.0f});
  EXPECT_GT(sky[2], sky[0] + 60) << "blue sky at the top " << Describe(sky);
  // Aims at the middle of the face turned to the camera, at z -0.5, not at the box's centre inside
  // it.
  const uint8_t* box = At(image, Project(frame, {0, 0.5f, -0.5f}));
  EXPECT_GT(box[0], box[1] + 80) << "the red box " << Describe(box);
  // Moved 2.5 m aside so that neither the box nor its shadow covers the sample.
  const uint8_t* ground = At(image, Project(frame, {2.5f, 0, -1}));
  EXPECT_GT(ground[1], ground[0] + 20) << "green ground " << Describe(ground);
  EXPECT_GT(renderer->lastFrameStats().meshes, 1);
}

TEST_F(FrameRenderTest, ShadowDarkensTheGroundBelowAFloatingBall) {
  AddCameraAndSun();
  MeshRenderer& ball = AddMesh("Ball", MeshRenderer::Mesh::Sphere, {0, 1, 0}, Vec3::One() * 0.6f, kRed);
  // Gathered once for both pictures: switching the shadow off moves neither the camera nor the
  // ground.
  SceneFrame frame = Gathered();
  const Vec2 below = Project(frame, {0, 0, 0}), aside = Project(frame, {2.5f, 0, 0});
  Image lit = Render();
  // The second picture differs only in this flag, so any darkening at the sample point comes from
  // the shadow and not from the ground's own shading.
  ball.castShadow = false;
  Image plain = Render();
  EXPECT_LT(Brightness(At(lit, below)), Brightness(At(plain, below)) * 0.85f)
      << "with shadow " << Describe(At(lit, below)) << ", without " << Describe(At(plain, below));
  EXPECT_NEAR(Brightness(At(lit, aside)), Brightness(At(plain, aside)), 6) << "no shadow away from the ball";
}

TEST_F(FrameRenderTest, WithoutACameraOnlyTheClearColourAndTheUiShow) {
  AddMesh("Box", MeshRenderer::Mesh::Box, {}, Vec3::One(), kRed);
  // The sky is asked for, yet without a camera the clear colour must still show.
  Image image = Render({.sky = true, .ui = true, .clear = {0.1f, 0.2f, 0.3f, 1}});
  EXPECT_TRUE(testing_support::Near(At(image, {kW / 2.0f, kH / 2.0f}), {0.1f, 0.2f, 0.3f, 1}, 3));
  EXPECT_EQ(renderer->lastFrameStats().meshes, 0);
}

TEST_F(FrameRenderTest, SeeThroughPictureKeepsTransparencyAroundTheScene) {
  AddMesh("Box", MeshRenderer::Mesh::Box, {0, 0.5f, 0}, Vec3::One(), kRed);
  Add("Camera", {0, 1.6f, -5}, {10, 0, 0}).AddComponent<Camera>();
  // The clear colour has alpha 0, so a pixel that nothing is drawn on stays fully transparent
  // while the opaque box writes 255.
  Image image = Render({.sky = false, .ui = false, .clear = {0, 0, 0, 0}});
  EXPECT_EQ(At(image, {2, kH - 2.0f})[3], 0) << "corner " << Describe(At(image, {2, kH - 2.0f}));
  EXPECT_EQ(At(image, Project(Gathered(), {0, 0.5f, -0.5f}))[3], 255);
}

// The UI over the scene: a canvas at a quarter of its reference size.
class UiRenderTest : public FrameRenderTest {
 protected:
  GameObject& AddUi(const std::string& name, Vec2 position, Vec2 size) {
    // The first call creates the canvas and later ones share it, so items from one test are laid
    // out together.
    if (!canvas) canvas = &engine->world().CreateObject("Canvas").AddComponent<Canvas>();
    GameObject& o = engine->world().CreateObject(name, &canvas->transform());
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchoredPosition(position);
    rt.SetSizeDelta(size);
    return o;
  }
  // Takes the position from the UI's own draw list instead of repeating the layout arithmetic. It
  // returns the first item of the kind, so a test should add just one of the kind it asks for.
  UiDrawItem DrawnItem(UiDrawItem::Kind kind) {
    std::vector<UiDrawItem> items;
    engine->ui().CollectDrawList(items);
    for (auto& item : items)
      if (item.kind == kind) return item;
    ADD_FAILURE() << "no such item in the draw list";
    // Lets the test run on after the recorded failure, with an empty item.
    return {};
  }
  Canvas* canvas = nullptr;
};

TEST_F(UiRenderTest, PanelsAreDrawnOverTheSceneWhereTheLayoutPutsThem) {
  AddCameraAndSun();
  AddUi("Panel", {0, 400}, {600, 300}).AddComponent<UiImage>().SetColor({0.95f, 0.55f, 0.1f, 1});
  UiDrawItem panel = DrawnItem(UiDrawItem::Rect);
  Image image = Render();
  const Vec2 centre = (panel.min + panel.max) * 0.5f;
  EXPECT_TRUE(testing_support::Near(At(image, centre), {0.95f, 0.55f, 0.1f, 1}, 4)) << Describe(At(image, centre));
  // Six pixels above the panel's upper edge. The wide tolerance of 30 makes sure the colour there
  // is clearly different and not just slightly off.
  EXPECT_FALSE(testing_support::Near(At(image, {centre.x, panel.max.y + 6}), {0.95f, 0.55f, 0.1f, 1}, 30))
      << "above the panel";
  EXPECT_GE(renderer->lastFrameStats().uiItems, 1);
}

TEST_F(UiRenderTest, MissingPictureIsNamedOnceAndDrawnAsItsTint) {
  AddUi("Badge", {0, 0}, {400, 400}).AddComponent<UiImage>().SetSprite({"pictures/no-such-picture.png"});
  UiDrawItem badge = DrawnItem(UiDrawItem::Image);
  Image first = Render();
  // The second frame is the point: a message written per draw would appear twice in the log.
  Render();
  EXPECT_EQ(LinesMentioning(engine->log(), "no-such-picture.png"), 1u);
  // No tint was set, so the badge is filled with white.
  EXPECT_TRUE(testing_support::Near(At(first, (badge.min + badge.max) * 0.5f), Color::White(), 3));
}

struct TextCase {
  const char* name;
  const char* text;
};
// Named by its case in test listings, not dumped as bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextRenderTest : public UiRenderTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextRenderTest, LabelsDrawInkForEveryLetter) {
  // A label just big enough for its word, so the letters fill a fair part of it.
  AddUi("Back", {0, 0}, {720, 200}).AddComponent<UiImage>();
  Text& label = AddUi("Label", {0, 0}, {720, 200}).AddComponent<Text>();
  label.SetText(GetParam().text);
  label.SetFontSize(160);
  UiDrawItem item = DrawnItem(UiDrawItem::Text);
  // The backend is shared with other tests and may already have counted missing glyphs, so only a
  // change during this render matters.
  const int missingBefore = renderer->backend().MissingGlyphCount();
  Image image = Render();
  EXPECT_EQ(renderer->backend().MissingGlyphCount(), missingBefore) << "a letter had no glyph";
  int ink = 0, total = 0;
  // Starts one pixel inside the item, away from its border. The inner loop's header also counts
  // total, so ink and total cover the same pixels.
  for (int y = static_cast<int>(item.min.y) + 1; y < static_cast<int>(item.max.y); ++y)
    for (int x = static_cast<int>(item.min.x) + 1; x < static_cast<int>(item.max.x); ++x, ++total)
      ink += Brightness(At(image, {static_cast<float>(x), static_cast<float>(y)})) < 200;
  // The letters cover a good part of the label and leave most of it white.
  EXPECT_GT(ink, total / 12) << ink << " of " << total;
  EXPECT_LT(ink, total / 2) << ink << " of " << total;
}

// Two scripts, so a font without Cyrillic letters fails even when Latin text is fine.
INSTANTIATE_TEST_SUITE_P(Languages, TextRenderTest,
                         ::testing::Values(TextCase{"Latin", "PLAY"}, TextCase{"Cyrillic", "ИГРАТЬ"}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- screenshots

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& gl = testing_support::SharedGl();
    ASSERT_TRUE(gl.backend) << "no OpenGL context: " << gl.error;
    EngineOptions o;
    o.assetsDir = testing_support::AssetsDir();
    // Screenshots are written below this folder. Being temporary, it gives each test an empty
    // place, so names taken in one do not affect another.
    o.dataDir = data.path();
    o.echoLog = false;
    o.screenSize = {kW, kH};
    engine = std::make_unique<Engine>(std::move(o));
    renderer = std::make_unique<GlRenderer>(*gl.backend);
    // An offscreen target plays the part of the window, so frames shown by RunFrame can be read
    // back.
    window = gl.backend->CreateTarget(kW, kH, 1);
    renderer->SetOutputTarget(window.get());
    engine->SetRenderer(renderer.get());
    engine->world().CreateObject("Camera").AddComponent<Camera>();
  }
  void TearDown() override {
    // TearDown also runs when SetUp failed, and then there may be no renderer. The target is
    // detached before it is destroyed, so the renderer is not left pointing at freed memory.
    if (renderer) renderer->SetOutputTarget(nullptr);
    window.reset();
  }
  std::filesystem::path Shot(const std::string& name) { return data.path() / "screenshots" / name; }
  static std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Members are destroyed in reverse order, so the folder, declared first, outlives the engine and
  // renderer that use it.
  testing_support::TempDir data;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<GlRenderer> renderer;
  std::unique_ptr<GlBackend::Target> window;
};

TEST_F(ScreenshotTest, CaptureIsSavedAtItsFactorTimesTheScreenSize) {
  // This only queues a request; the file is written while the next frame runs.
  engine->system().CaptureScreenshot("shot.png", 2);
  engine->RunFrame();
  ASSERT_EQ(renderer->savedScreenshots(), std::vector{Shot("shot.png")});
  Image saved;
  std::string error;
  ASSERT_TRUE(LoadPng(Shot("shot.png"), saved, &error)) << error;
  // A factor of 2 turns 270 x 480 into 540 x 960.
  EXPECT_EQ(saved.width, 2 * kW);
  EXPECT_EQ(saved.height, 2 * kH);
  EXPECT_EQ(saved.Pixel(saved.width / 2, 0)[3], 255) << "screenshots are opaque";
  EXPECT_TRUE(engine->system().TakeScreenshotRequests().empty()) << "the request was taken";
}

TEST_F(ScreenshotTest, TakenNamesGetASuffixAndTheFileThereIsKept) {
  // An empty name gives the folder itself. It has to exist first, as opening a file for writing
  // does not create its folder.
  std::filesystem::create_directories(Shot(""));
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // capture looks for a free name.
  std::ofstream(Shot("shot.png")) << "an older picture";
  engine->system().CaptureScreenshot("shot.png", 2);
  engine->system().CaptureScreenshot("shot.png", 2);  // the same name twice in one frame
  engine->RunFrame();
  EXPECT_EQ(Contents(Shot("shot.png")), "an older picture");
  // The first request avoids the old file and the second avoids the first one's new name as well,
  // giving -1 and then -2.
  EXPECT_EQ(renderer->savedScreenshots(), (std::vector{Shot("shot-1.png"), Shot("shot-2.png")}));
  Image saved;
  std::string error;
  EXPECT_TRUE(LoadPng(Shot("shot-2.png"), saved, &error)) << error;
}

TEST_F(ScreenshotTest, NameCannotLeadOutOfTheScreenshotsFolder) {
  // Only the last part of the name is kept.
  engine->system().CaptureScreenshot("../../escape.png", 1);
  engine->RunFrame();
  EXPECT_EQ(renderer->savedScreenshots(), std::vector{Shot("escape.png")});
  // Two steps up from the screenshots folder is the parent of the data folder, which is where the
  // name would lead if it were followed.
  EXPECT_FALSE(std::filesystem::exists(data.path().parent_path() / "escape.png"));
}

TEST_F(ScreenshotTest, CaptureDoesNotChangeTheFrameOnShow) {
  engine->world().CreateObject("Ball").AddComponent<MeshRenderer>().mesh = MeshRenderer::Mesh::Sphere;
  engine->RunFrame();
  Image before, after;
  // Binding the window's target makes ReadPixels read what is on show, whichever target was drawn
  // to last.
  renderer->backend().BindTarget(window.get());
  renderer->backend().ReadPixels(kW, kH, before);
  engine->system().CaptureScreenshot("shot.png", 2);
  engine->RunFrame();
  renderer->backend().BindTarget(window.get());
  renderer->backend().ReadPixels(kW, kH, after);
  // Nothing in the scene moves between the two frames, so every byte has to match, even though a
  // capture at twice the size was made in between.
  EXPECT_EQ(before.rgba, after.rgba);
}

TEST(ScreenshotWithoutDataFolder, IsRefusedWithAMessage) {
  auto& gl = testing_support::SharedGl();
  ASSERT_TRUE(gl.backend) << "no OpenGL context: " << gl.error;
  auto engine = testing_support::MakePlatformEngine();
  GlRenderer renderer(*gl.backend);
  auto target = gl.backend->CreateTarget(64, 64, 1);
  renderer.SetOutputTarget(target.get());
  engine->SetScreenSize({64, 64});
  engine->SetRenderer(&renderer);
  engine->system().CaptureScreenshot("shot.png", 2);
  engine->RunFrame();
  EXPECT_TRUE(renderer.savedScreenshots().empty());
  EXPECT_EQ(LinesMentioning(engine->log(), "no data folder"), 1u);
  // The target is declared after the renderer and is destroyed before it, so it is detached first.
  renderer.SetOutputTarget(nullptr);
}

}  // namespace
}  // namespace platform
