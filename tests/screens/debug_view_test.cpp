// The debug view drawn for real (offscreen GL): scene markers show as solid spheres only
// when the view is on.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/render/image.h"
#include "testing/fixture.h"
#include "testing/gl_context.h"

namespace game {
namespace {

constexpr int kW = 200, kH = 200;

struct Centre {
  int r, g, b;
};

Centre CentreOfFrame(bool debugView) {
  testing_support::GlContext& gl = testing_support::SharedGl();
  auto engine = testing_support::MakeEngine();
  engine->SetScreenSize({kW, kH});
  engine->debugDraw().SetEnabled(debugView);
  testing_support::LoadOrFail(*engine, "debug_view");
  engine->RunFrames(2);
  platform::Image image;
  EXPECT_TRUE(gl.renderer->RenderToImage(*engine, kW, kH, image));
  const uint8_t* p = image.Pixel(kW / 2, kH / 2);
  return {p[0], p[1], p[2]};
}

TEST(DebugView, AMarkerIsASolidSphereOfItsColourOnlyWhenTheViewIsOn) {
  ASSERT_TRUE(testing_support::SharedGl().renderer) << "no OpenGL context: " << testing_support::SharedGl().error;
  const Centre off = CentreOfFrame(false);
  const Centre on = CentreOfFrame(true);
  // Off: the grey wall behind the marker. On: the marker's green, lit.
  EXPECT_LT(std::abs(off.r - off.g), 12) << off.r << " " << off.g << " " << off.b;
  EXPECT_GT(on.g, on.r + 60) << on.r << " " << on.g << " " << on.b;
  EXPECT_GT(on.g, on.b + 40) << on.r << " " << on.g << " " << on.b;
}

}  // namespace
}  // namespace game
