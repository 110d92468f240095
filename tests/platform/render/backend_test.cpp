// Real frames through the GL backend, read back and checked in coarse terms: colours in
// regions, not exact pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/gl_context.h"

namespace platform {
namespace {

using testing_support::Describe;
using testing_support::Near;

constexpr int kW = 160, kH = 120;
// In bytes these are about 230, 26, 26 for red and 26 per channel for the background, so the two
// differ clearly only in the red channel.
constexpr Color kRed{0.9f, 0.1f, 0.1f, 1};
constexpr Color kBlue{0.1f, 0.2f, 0.9f, 1};
constexpr Color kBackground{0.1f, 0.1f, 0.1f, 1};

// The backend is shared between tests, while each test gets a target of its own with a frame
// already begun. A test draws first and then looks at pixels through At, which ends that frame.
class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& gl = testing_support::SharedGl();
    // A fatal failure here skips the test body, but gtest still calls TearDown, which is why that
    // checks the backend for null.
    ASSERT_TRUE(gl.backend) << "no OpenGL context: " << gl.error;
    backend = gl.backend.get();
    target = backend->CreateTarget(kW, kH, 1);
    ASSERT_NE(target, nullptr);
    backend->BindTarget(target.get());
    backend->BeginFrame(kW, kH, kBackground);
  }
  void TearDown() override {
    // The target is unbound before it is destroyed, so the shared backend does not go into the
    // next test still drawing to it.
    if (backend) backend->BindTarget(nullptr);
    target.reset();
  }
  // Camera at z = -5 looking down +Z, a white light from the camera's side.
  void LookForward(Vec3 towardsLight = {0, 0, -1}) {
    Vec3 eye{0, 0, -5};
    // The view matrix is the inverse of the camera's own placement: it moves the world by +5 along
    // Z, so the origin ends up 5 units in front of the eye.
    backend->SetCamera(Mat4::Translation(eye).InverseAffine(), Mat4::Perspective(50, float(kW) / kH, 0.1f, 100), eye);
    backend->SetLight(towardsLight, {0.7f, 0.7f, 0.7f, 1}, {0.3f, 0.3f, 0.3f, 1}, {0.2f, 0.2f, 0.2f, 1});
  }
  // The pixel at x, y counted from the bottom-left, as the 2D calls count.
  const uint8_t* At(int x, int y) {
    // The first call ends the frame and reads it back; later calls use the stored image. Anything
    // drawn after that stays unseen until `frame` is cleared, so drawing has to come before the
    // first look.
    if (frame.Empty()) {
      backend->EndFrame();
      backend->ReadPixels(kW, kH, frame);
    }
    // Image rows run from the top down, so y = 0 is row 119 and y = 119 is row 0.
    return frame.Pixel(x, kH - 1 - y);
  }
  // The sum of three channels, from 0 to 765.
  int Brightness(int x, int y) {
    const uint8_t* p = At(x, y);
    return p[0] + p[1] + p[2];
  }

  GlBackend* backend = nullptr;
  std::unique_ptr<GlBackend::Target> target;
  Image frame;
};

TEST_F(BackendTest, SkyRunsFromTheTopColourAtTheTopToTheBottomColourAtTheBottom) {
  const Color top{0.2f, 0.5f, 0.9f, 1}, bottom{0.95f, 0.9f, 0.7f, 1};
  backend->DrawSky(top, bottom);
  EXPECT_TRUE(Near(At(kW / 2, kH - 1), top, 8)) << Describe(At(kW / 2, kH - 1));
  EXPECT_TRUE(Near(At(kW / 2, 0), bottom, 8)) << Describe(At(kW / 2, 0));
  const uint8_t* middle = At(kW / 2, kH / 2);
  // Halfway up, red must lie clearly between the two ends: above 0.2 * 255 + 20 = 71 and below
  // 0.95 * 255 - 20 = 222.
  EXPECT_GT(middle[0], 0.2f * 255 + 20);
  EXPECT_LT(middle[0], 0.95f * 255 - 20);
}

TEST_F(BackendTest, SkyReachesTheBottomColourAtTheHorizonAndStaysBelowIt) {
  const Color top{0.2f, 0.5f, 0.9f, 1}, bottom{0.95f, 0.9f, 0.7f, 1};
  backend->DrawSky(top, bottom, 0.5f);
  EXPECT_TRUE(Near(At(kW / 2, kH - 1), top, 8)) << Describe(At(kW / 2, kH - 1));
  // Row 59 is the first one below the horizon at half the height. Row 5 then shows that the colour
  // stays put from there down.
  EXPECT_TRUE(Near(At(kW / 2, kH / 2 - 1), bottom, 8)) << Describe(At(kW / 2, kH / 2 - 1));
  EXPECT_TRUE(Near(At(kW / 2, 5), bottom, 8)) << Describe(At(kW / 2, 5));
}

struct HorizonCase {
  const char* name;
  float pitchDegrees;  // positive looks down
  float low, high;     // where the horizon must be, fraction of the height
};

class HorizonTest : public BackendTest, public ::testing::WithParamInterface<HorizonCase> {};

TEST_P(HorizonTest, HorizonSitsWhereTheCameraPitchPutsIt) {
  Vec3 eye{3, 2, -5};
  // The 30 degree turn and the raised, shifted eye should make no difference, since only pitch
  // moves the horizon. With a 50 degree view it sits at 0.5 + tan(pitch) / (2 * tan 25): about
  // 0.79 for 15 degrees and 0.21 for -15. At 89.9 degrees the formula runs far past the top, and
  // the result must be exactly 1.
  Quat turn = Quat::Euler(GetParam().pitchDegrees, 30, 0);
  backend->SetCamera(Mat4::TRS(eye, turn, Vec3::One()).InverseAffine(), Mat4::Perspective(50, float(kW) / kH, 0.1f, 100),
                     eye);
  EXPECT_GE(backend->HorizonHeight(), GetParam().low);
  EXPECT_LE(backend->HorizonHeight(), GetParam().high);
}

INSTANTIATE_TEST_SUITE_P(Cases, HorizonTest,
                         ::testing::Values(HorizonCase{"Level", 0, 0.49f, 0.51f},
                                           HorizonCase{"LookingDown", 15, 0.75f, 0.85f},
                                           HorizonCase{"LookingUp", -15, 0.15f, 0.25f},
                                           HorizonCase{"StraightDown", 89.9f, 1.0f, 1.0f}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(BackendTest, RectanglesFillTheirAreaInCallOrderAndRoundTheirCorners) {
  // The 2D space has the size of the target, so one unit is one pixel, counted from the
  // bottom-left.
  backend->Begin2D(kW, kH);
  backend->DrawRect({20, 20}, {140, 100}, kRed, 20);
  backend->DrawRect({100, 10}, {150, 40}, kBlue);  // drawn later, so on top
  EXPECT_TRUE(Near(At(80, 60), kRed)) << Describe(At(80, 60));
  EXPECT_TRUE(Near(At(40, 95), kRed)) << "inside the top edge " << Describe(At(40, 95));
  EXPECT_TRUE(Near(At(10, 60), kBackground)) << "left of the rectangle " << Describe(At(10, 60));
  EXPECT_TRUE(Near(At(80, 105), kBackground)) << "above the rectangle " << Describe(At(80, 105));
  // The corner's arc has its centre at (40, 80) and a radius of 20. This pixel is about 25 away
  // from it, so it is inside the rectangle's bounds but outside the rounding.
  EXPECT_TRUE(Near(At(22, 98), kBackground)) << "cut off by the rounded corner " << Describe(At(22, 98));
  EXPECT_TRUE(Near(At(120, 25), kBlue)) << "the later rectangle covers the earlier " << Describe(At(120, 25));
}

TEST_F(BackendTest, SquareRectangleCornersAreFilledAndTheEdgeIsAntialiased) {
  backend->Begin2D(kW, kH);
  // The left edge at 20.5 cuts pixel column 20 in half. Red there should be about midway between
  // 26 and 230, near 128, and the bounds of 80 and 190 leave room for differences between drivers.
  backend->DrawRect({20.5f, 20}, {60, 60}, kRed);
  EXPECT_TRUE(Near(At(21, 59), kRed)) << Describe(At(21, 59));
  // The column the edge crosses at its middle is half covered.
  const uint8_t* edge = At(20, 40);
  EXPECT_GT(edge[0], 80);
  EXPECT_LT(edge[0], 190);
}

TEST_F(BackendTest, CirclesAreRound) {
  backend->Begin2D(kW, kH);
  backend->DrawCircle({80, 60}, 30, kBlue);
  EXPECT_TRUE(Near(At(80, 60), kBlue));
  EXPECT_TRUE(Near(At(80, 88), kBlue));
  // (56, 84) is 24 across and 24 up from the centre, about 34 away, so it is outside the radius of
  // 30 although the bounding square contains it.
  EXPECT_TRUE(Near(At(56, 84), kBackground)) << "the bounding square's corner " << Describe(At(56, 84));
}

TEST_F(BackendTest, OutlinesLeaveTheInsideEmpty) {
  backend->Begin2D(kW, kH);
  backend->DrawRectOutline({20, 20}, {140, 100}, kRed, 4, 10);
  // Row 98 lies just inside the top edge at 100, while (80, 60) is 40 pixels from the nearest
  // edge, well beyond any line.
  EXPECT_TRUE(Near(At(80, 98), kRed)) << Describe(At(80, 98));
  EXPECT_TRUE(Near(At(80, 60), kBackground)) << Describe(At(80, 60));
}

TEST_F(BackendTest, LitBoxInFrontOfTheCameraCoversTheCentreOnly) {
  LookForward();
  backend->DrawMesh(MeshKind::Box, Mat4::Identity(), kRed);
  const uint8_t* centre = At(kW / 2, kH / 2);
  // Lighting changes the exact shade, so the test asks only for strong red and weak green instead
  // of a colour match.
  EXPECT_GT(centre[0], 150) << Describe(centre);
  EXPECT_LT(centre[1], 90) << Describe(centre);
  EXPECT_TRUE(Near(At(2, 2), kBackground)) << Describe(At(2, 2));
}

// Every primitive shows its outside: facing the light and the camera it is bright.
class MeshKindTest : public BackendTest, public ::testing::WithParamInterface<MeshKind> {};

// Indexes the names by the enum's value, so both must keep the same order and a new kind needs an
// entry here. gtest accepts only letters, digits and underscores in such names.
std::string MeshKindName(const ::testing::TestParamInfo<MeshKind>& test) {
  static const char* const kNames[] = {"Box", "Sphere", "Capsule", "Cylinder", "Plane"};
  return kNames[static_cast<int>(test.param)];
}

TEST_P(MeshKindTest, PrimitiveFacingTheLightIsBrightAtTheCentre) {
  LookForward({0, 0, -1});
  // Planes face +Y: tip it towards the camera.
  Quat turn = GetParam() == MeshKind::Plane ? Quat::Euler(-90, 0, 0) : Quat::Identity();
  backend->DrawMesh(GetParam(), Mat4::TRS({0, 0, 0}, turn, {1.5f, 1.5f, 1.5f}), {0.8f, 0.8f, 0.8f, 1});
  // Unshaded, the 0.8 grey is 204 per channel or 612 in all, so a bar of 600 leaves hardly any
  // room for a face that is turned away from the light.
  EXPECT_GT(Brightness(kW / 2, kH / 2), 3 * 200) << Describe(At(kW / 2, kH / 2));
}

INSTANTIATE_TEST_SUITE_P(AllKinds, MeshKindTest,
                         ::testing::Values(MeshKind::Box, MeshKind::Sphere, MeshKind::Capsule, MeshKind::Cylinder,
                                           MeshKind::Plane),
                         MeshKindName);

class RoundMeshKindTest : public BackendTest, public ::testing::WithParamInterface<MeshKind> {};

// Round primitives are shaded per pixel across their faces: no steps between the facets
// of the tessellation, which a face-by-face lighting would show.
TEST_P(RoundMeshKindTest, ShadingAcrossARoundPrimitiveHasNoSteps) {
  // The light comes mostly from the right and a little from above and the front, so brightness
  // changes across the middle row instead of being even.
  LookForward({1, 0.3f, -0.4f});
  if (GetParam() == MeshKind::Capsule) {
    backend->DrawCapsule(Mat4::Identity(), 1.4f, 3, {0.8f, 0.8f, 0.8f, 1});
  } else {
    backend->DrawMesh(GetParam(), Mat4::TRS({0, 0, 0}, Quat::Identity(), Vec3::One() * 2.8f), {0.8f, 0.8f, 0.8f, 1});
  }
  // Along the middle row, well inside the silhouette.
  int largestStep = 0, range = 0, darkest = 3 * 255, brightest = 0;
  // Covers columns 50 to 109 and compares each with its right-hand neighbour, so the silhouette,
  // where brightness jumps for good reason, stays out of it.
  for (int x = kW / 2 - 30; x < kW / 2 + 30; ++x) {
    largestStep = std::max(largestStep, std::abs(Brightness(x + 1, kH / 2) - Brightness(x, kH / 2)));
    darkest = std::min(darkest, Brightness(x, kH / 2));
    brightest = std::max(brightest, Brightness(x, kH / 2));
  }
  range = brightest - darkest;
  // Guards the next check: an evenly coloured shape would have no steps either and would pass
  // without showing any shading.
  EXPECT_GT(range, 150) << "lit from the side, it runs from light to dark";
  EXPECT_LT(largestStep, 15) << "over a range of " << range;
}

INSTANTIATE_TEST_SUITE_P(RoundKinds, RoundMeshKindTest,
                         ::testing::Values(MeshKind::Sphere, MeshKind::Capsule, MeshKind::Cylinder), MeshKindName);

TEST_F(BackendTest, SideFacingTheLightIsBrighterThanTheSideAway) {
  LookForward({1, 0, 0});  // light from +X: the right-hand face is lit
  // Turned by 45 degrees, the box points an edge at the camera, so one side face shows to the
  // right of the centre and another to the left. The samples 12 pixels either way fall on
  // different faces.
  backend->DrawMesh(MeshKind::Box, Mat4::TRS({0, 0, 0}, Quat::Euler(0, 45, 0), Vec3::One() * 1.5f),
                    {0.8f, 0.8f, 0.8f, 1});
  EXPECT_GT(Brightness(kW / 2 + 12, kH / 2), Brightness(kW / 2 - 12, kH / 2) + 60);
}

TEST_F(BackendTest, NearerMeshHidesAFartherOneWhateverTheDrawOrder) {
  LookForward();
  backend->DrawMesh(MeshKind::Box, Mat4::Identity(), kRed);
  // The farther box is larger and drawn last, so painting in call order alone would leave blue in
  // the centre. Only a depth test keeps the red one visible.
  backend->DrawMesh(MeshKind::Box, Mat4::TRS({0, 0, 3}, Quat::Identity(), Vec3::One() * 3), kBlue);
  const uint8_t* centre = At(kW / 2, kH / 2);
  EXPECT_GT(centre[0], centre[2]) << "the red box is nearer " << Describe(centre);
}

TEST_F(BackendTest, MirroredModelStillShowsItsOutside) {
  LookForward();
  // A negative scale on one axis reverses the winding of the triangles. Unless the backend allows
  // for that, culling would drop the outside and leave the inner faces.
  backend->DrawMesh(MeshKind::Sphere, Mat4::TRS({0, 0, 0}, Quat::Identity(), {-1.5f, 1.5f, 1.5f}),
                    {0.8f, 0.8f, 0.8f, 1});
  EXPECT_GT(Brightness(kW / 2, kH / 2), 3 * 200) << Describe(At(kW / 2, kH / 2));
}

TEST_F(BackendTest, LongCapsuleKeepsItsRadius) {
  LookForward();
  // Radius 0.25, height 3 along Y: tall and thin on screen.
  backend->DrawCapsule(Mat4::Identity(), 0.25f, 3, kRed);
  // 33 px up is 1.3 units: past the end of a unit capsule, inside this one's upper cap.
  EXPECT_TRUE(Near(At(kW / 2, kH / 2 + 33), kRed, 120)) << "up the shaft " << Describe(At(kW / 2, kH / 2 + 33));
  // At a distance of 5, 60 pixels cover 5 * tan 25 = 2.33 units. So 45 pixels up is 1.75 units,
  // past the end at 1.5, and 20 pixels sideways is 0.78, well beyond the radius of 0.25.
  EXPECT_TRUE(Near(At(kW / 2, kH / 2 + 45), kBackground)) << "past its end " << Describe(At(kW / 2, kH / 2 + 45));
  EXPECT_TRUE(Near(At(kW / 2 + 20, kH / 2), kBackground)) << "beside it " << Describe(At(kW / 2 + 20, kH / 2));
}

TEST_F(BackendTest, ShadowDarkensTheGroundBelowItsPointOnly) {
  Vec3 eye{0, 4, -4};
  // From 4 up and 4 back, a pitch of 45 degrees aims the middle of the picture at the origin,
  // which is where the shadow goes.
  backend->SetCamera(Mat4::TRS(eye, Quat::Euler(45, 0, 0), Vec3::One()).InverseAffine(),
                     Mat4::Perspective(50, float(kW) / kH, 0.1f, 100), eye);
  backend->SetLight({0, 1, 0}, {0.6f, 0.6f, 0.6f, 1}, {0.4f, 0.4f, 0.4f, 1}, {0.3f, 0.3f, 0.3f, 1});
  backend->DrawMesh(MeshKind::Plane, Mat4::TRS({0, 0, 0}, Quat::Identity(), Vec3::One() * 40), {0.8f, 0.8f, 0.8f, 1});
  int groundBefore = 0;
  {
    Image before;
    // Read directly and not through At, which would end the frame and store an image without the
    // shadow.
    backend->ReadPixels(kW, kH, before);
    groundBefore = before.Pixel(kW / 2, kH / 2)[0];
  }
  backend->DrawShadow({0, 0, 0}, 1, 0.8f);
  EXPECT_LT(At(kW / 2, kH / 2)[0], groundBefore - 60) << "below the point";
  EXPECT_NEAR(At(5, kH / 2)[0], groundBefore, 6) << "far to the side";
}

TEST_F(BackendTest, TextureDrawsUprightWithItsTopRowAtTheTop) {
  // 2x2: red, blue on the top row; white, black below.
  Image image{2, 2, {230, 25, 25, 255, 25, 50, 230, 255, 255, 255, 255, 255, 0, 0, 0, 255}};
  TextureId texture = backend->CreateTexture(image);
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(backend->TextureSize(texture), Vec2(2, 2));
  backend->Begin2D(kW, kH);
  // The picture is stretched over the target, so each of its four pixels covers 80 by 60. The
  // samples lie 10 pixels from the borders, away from the middle where neighbouring colours may
  // blend.
  backend->DrawImage({0, 0}, {kW, kH}, texture, Color::White());
  EXPECT_TRUE(Near(At(10, kH - 10), kRed)) << "top-left " << Describe(At(10, kH - 10));
  EXPECT_TRUE(Near(At(kW - 10, kH - 10), kBlue)) << "top-right " << Describe(At(kW - 10, kH - 10));
  EXPECT_TRUE(Near(At(kW - 10, 10), Color::Black())) << "bottom-right " << Describe(At(kW - 10, 10));
  backend->DeleteTexture(texture);
  // A deleted id reports a size of zero, so it cannot be mistaken for a live texture.
  EXPECT_EQ(backend->TextureSize(texture), Vec2(0, 0));
}

TEST_F(BackendTest, RenderedTargetDrawsUprightAsAPicture) {
  auto picture = backend->CreateTarget(40, 40, 4);
  ASSERT_NE(picture, nullptr);
  backend->BindTarget(picture.get());
  backend->BeginFrame(40, 40, {0, 0, 0, 1});
  backend->Begin2D(40, 40);
  // Filling only one half makes a picture that comes out upside down visible as red and black
  // swapped.
  backend->DrawRect({0, 20}, {40, 40}, kRed);  // the top half
  backend->EndFrame();
  TextureId texture = backend->TargetTexture(*picture);
  // Goes back to the test's own target, whose frame SetUp began. The 2D space has to be set again
  // because the last one was 40 by 40.
  backend->BindTarget(target.get());
  backend->Begin2D(kW, kH);
  backend->DrawImage({0, 0}, {kW, kH}, texture, Color::White());
  EXPECT_TRUE(Near(At(kW / 2, kH - 10), kRed)) << Describe(At(kW / 2, kH - 10));
  EXPECT_TRUE(Near(At(kW / 2, 10), Color::Black())) << Describe(At(kW / 2, 10));
}

TEST_F(BackendTest, PicturesLoadOncePerPathAndAMissingOneIsReported) {
  const auto path = std::filesystem::temp_directory_path() / "somersault-render-test-texture.png";
  Image image{1, 1, {10, 200, 30, 255}};
  std::string error;
  ASSERT_TRUE(SavePng(path, image, &error)) << error;
  TextureId first = backend->LoadTexture(path, &error);
  EXPECT_NE(first, 0u) << error;
  // Loading the path again must give the same id, not a second texture.
  EXPECT_EQ(backend->LoadTexture(path, &error), first);
  std::filesystem::remove(path);

  // Cleared so that the text checked below can only come from the failed load.
  error.clear();
  EXPECT_EQ(backend->LoadTexture("/nonexistent/picture.png", &error), 0u);
  EXPECT_NE(error.find("/nonexistent/picture.png"), std::string::npos) << error;
}

TEST_F(BackendTest, TargetOfTwiceTheSizeReadsBackAtTwiceTheSize) {
  auto big = backend->CreateTarget(2 * kW, 2 * kH, 4);
  ASSERT_NE(big, nullptr);
  backend->BindTarget(big.get());
  backend->BeginFrame(2 * kW, 2 * kH, kBackground);
  // The same 2D layout as on screen, drawn at twice the pixels.
  backend->Begin2D(kW, kH);
  // A quarter of the layout, up to (80, 60), becomes 160 by 120 pixels here. The probes at x = 155
  // and x = 165 sit on either side of that edge, both at a height of 115.
  backend->DrawRect({0, 0}, {kW / 2, kH / 2}, kRed);
  Image shot;
  // Read directly because At works with the normal size, not the doubled one.
  backend->ReadPixels(2 * kW, 2 * kH, shot);
  ASSERT_EQ(shot.width, 2 * kW);
  ASSERT_EQ(shot.height, 2 * kH);
  EXPECT_TRUE(Near(shot.Pixel(kW - 5, 2 * kH - 1 - (kH - 5)), kRed)) << "just inside the quarter";
  EXPECT_TRUE(Near(shot.Pixel(kW + 5, 2 * kH - 1 - (kH - 5)), kBackground)) << "just outside it";
}

TEST_F(BackendTest, WindowFramebufferReadsBackTheSky) {
  // A null target selects the window's own framebuffer, whose pixel size need not match the test
  // target, so it is asked for below.
  backend->BindTarget(nullptr);
  auto& window = *testing_support::SharedGl().window;
  const int w = window.DrawableWidth(), h = window.DrawableHeight();
  backend->BeginFrame(w, h);
  backend->DrawSky({0.1f, 0.3f, 0.8f, 1}, {0.9f, 0.8f, 0.3f, 1});
  backend->EndFrame();
  Image shot;
  backend->ReadPixels(w, h, shot);
  ASSERT_EQ(shot.width, w);
  EXPECT_TRUE(Near(shot.Pixel(w / 2, 0), {0.1f, 0.3f, 0.8f, 1}, 8)) << Describe(shot.Pixel(w / 2, 0));
  EXPECT_TRUE(Near(shot.Pixel(w / 2, h - 1), {0.9f, 0.8f, 0.3f, 1}, 8)) << Describe(shot.Pixel(w / 2, h - 1));
  // Swapping comes last because the content of the back buffer is undefined after a swap.
  window.Swap();
}

TEST_F(BackendTest, MissingFontStopsCreationWithItsName) {
  BackendOptions options;
  options.regularFont = "/nonexistent/regular.ttf";
  options.boldFont = "/nonexistent/bold.ttf";
  std::string error;
  EXPECT_EQ(GlBackend::Create(&error, options), nullptr);
  EXPECT_NE(error.find("/nonexistent/regular.ttf"), std::string::npos) << error;
  backend->BindTarget(target.get());  // the shared backend carries on
}

// ------------------------------------------------------------------ text

class TextDrawingTest : public BackendTest {
 protected:
  // Pixels clearly lighter than the background after drawing `text` in white.
  int Ink(std::string_view text, float size = 40, bool bold = false) {
    // Each call starts a frame of its own, so a test can measure several texts one after another.
    backend->BeginFrame(kW, kH, kBackground);
    backend->Begin2D(kW, kH);
    backend->DrawText(text, {kW / 2, kH / 2}, size, Color::White(), TextAlign::Center, VerticalAlign::Middle, bold);
    // Drops the image kept from the previous call; without this At would go on returning the old
    // pixels.
    frame = {};
    int ink = 0;
    for (int y = 0; y < kH; ++y) {
      // Green is about 26 in the background and 255 in the text, so a threshold of 128 counts the
      // letters and roughly the inner half of their smoothed edges.
      for (int x = 0; x < kW; ++x) ink += At(x, y)[1] > 128;
    }
    return ink;
  }
};

TEST_F(TextDrawingTest, CyrillicDrawsInkAndCountsNothingMissing) {
  // The shared backend keeps counting across tests, so only the difference from this value means
  // anything.
  int missingBefore = backend->MissingGlyphCount();
  EXPECT_GT(Ink("Привет"), 300);
  EXPECT_GT(Ink("П"), 50);
  EXPECT_EQ(backend->MissingGlyphCount(), missingBefore);
}

TEST_F(TextDrawingTest, MissingGlyphDrawsNothingAndIsCounted) {
  int missingBefore = backend->MissingGlyphCount();
  EXPECT_EQ(Ink("\u4E00"), 0);
  EXPECT_EQ(backend->MissingGlyphCount(), missingBefore + 1);
  // Between known glyphs it takes no space and the rest still draws.
  EXPECT_EQ(Ink("П\u4E00П"), Ink("ПП"));
}

TEST_F(TextDrawingTest, OutlineAddsInkAroundTheLetters) {
  const int plain = Ink("Ok", 40);
  backend->BeginFrame(kW, kH, kBackground);
  backend->Begin2D(kW, kH);
  backend->DrawTextOutlined("Ok", {kW / 2, kH / 2}, 40, Color::White(), {0, 0, 1, 1}, 3, TextAlign::Center,
                            VerticalAlign::Middle);
  frame = {};
  int fill = 0, outline = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      fill += At(x, y)[1] > 128;
      // The outline is pure blue, so strong blue with little green picks it out: white letters
      // fail on green and the background fails on blue. Counting green alone, as Ink does,
      // therefore still measures just the fill.
      outline += At(x, y)[2] > 128 && At(x, y)[1] < 64;
    }
  }
  EXPECT_NEAR(fill, plain, plain / 10) << "the fill stays on top";
  EXPECT_GT(outline, plain / 3);
}

TEST_F(TextDrawingTest, BoldDrawsMoreInkThanRegular) { EXPECT_GT(Ink("Hello", 40, true), Ink("Hello", 40, false) + 50); }

TEST_F(TextDrawingTest, InkGrowsWithTheSize) {
  int small = Ink("Ok", 20), large = Ink("Ok", 80);
  EXPECT_GT(small, 20);
  // Four times the size should give about sixteen times the ink. Asking for eight leaves room for
  // smoothing, which weighs more on small letters.
  EXPECT_GT(large, small * 8);  // area grows with the square of the size
}

struct AlignmentCase {
  const char* name;
  TextAlign horizontal;
  VerticalAlign vertical;
  float minX, maxX, minY, maxY;  // where the ink must lie relative to the anchor, pixels
};

class TextAlignmentTest : public TextDrawingTest, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(TextAlignmentTest, InkSitsOnTheAnchoredSide) {
  const AlignmentCase& c = GetParam();
  const Vec2 anchor{kW / 2, kH / 2};
  backend->Begin2D(kW, kH);
  backend->DrawText("HH", anchor, 30, Color::White(), c.horizontal, c.vertical);
  // The limits start inside out, so the first inked pixel sets all four. If there is none, maxX
  // stays at -1 and the ASSERT below stops the test.
  int minX = kW, maxX = -1, minY = kH, maxY = -1;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (At(x, y)[1] <= 128) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  ASSERT_GE(maxX, 0) << "no ink";
  // For the centred case, ink about 45 wide and 22 tall reaches some 22 pixels to either side and
  // 11 up and down, inside the allowed 25 and 15.
  EXPECT_GE(minX - anchor.x, c.minX);
  EXPECT_LE(maxX - anchor.x, c.maxX);
  EXPECT_GE(minY - anchor.y, c.minY);
  EXPECT_LE(maxY - anchor.y, c.maxY);
}

// "HH" at 30 px is about 45 px wide and its capitals 22 px tall.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextAlignmentTest,
    ::testing::Values(AlignmentCase{"LeftBottom", TextAlign::Left, VerticalAlign::Bottom, 0, 50, 5, 35},
                      AlignmentCase{"CenterMiddle", TextAlign::Center, VerticalAlign::Middle, -25, 25, -15, 15},
                      AlignmentCase{"RightTop", TextAlign::Right, VerticalAlign::Top, -50, 0, -35, -2}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace platform
