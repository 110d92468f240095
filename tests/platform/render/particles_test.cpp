// Particles: the pool, how bursts are thrown and move, the authored fields, and drawing them.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/render/components.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/particle_draw.h"
#include "platform/render/particles.h"
#include "platform/render/scene_draw.h"
#include "testing/allocation_counter.h"
#include "testing/engine_fixture.h"
#include "testing/gl_context.h"

namespace platform {
namespace {

// Checks particle bursts first as plain numbers and then as projected points and drawn pixels.
// Pool drives a ParticleSystem by hand through Emit and Advance without GL, while Screen adds a
// camera in front of the particles. Both set the capacity before calling Awake, and both keep a
// raw pointer to a component that lives in their engine's world, so the engine has to outlive its
// use. Straight supplies a burst with no randomness, and a test then puts back just the variation
// it is about.
struct Pool {
  explicit Pool(int capacity = 16) {
    engine = testing_support::MakePlatformEngine();
    GameObject& o = engine->world().CreateObject("Particles");
    system = &o.AddComponent<ParticleSystem>();
    system->capacity = capacity;
    system->Awake();  // the pool is sized when the component wakes
  }
  std::unique_ptr<Engine> engine;
  ParticleSystem* system = nullptr;
};

// Zero spread and jitter make all particles of a burst alike, so exact results can be predicted.
// With a lifetime of 1, seconds elapsed are also the fraction of life used.
ParticleBurst Straight(int count, Vec3 direction, float speed) {
  ParticleBurst b;
  b.count = count;
  b.direction = direction;
  b.spread = 0;
  b.speed = speed;
  b.speedJitter = 0;
  b.lifetime = 1;
  b.lifetimeJitter = 0;
  return b;
}

TEST(Particles, ABurstIsThrownWithinItsSpreadAndSpeedsFromItsPoint) {
  Pool p(200);
  ParticleBurst b = Straight(150, {1, 0, 0}, 5);
  b.spread = 30;
  b.speedJitter = 0.2f;
  EXPECT_EQ(p.system->Emit(b, {2, 3, 4}), 150);
  EXPECT_EQ(p.system->aliveCount(), 150);
  float widest = 0;
  for (const auto& particle : p.system->particles()) {
    if (!particle.alive()) continue;
    EXPECT_EQ(particle.position, Vec3(2, 3, 4));
    const float speed = particle.velocity.Length();
    // A speed of 5 with jitter 0.2 ranges from 5 x 0.8 = 4 to 5 x 1.2 = 6.
    EXPECT_GE(speed, 4.0f - 1e-4f);
    EXPECT_LE(speed, 6.0f + 1e-4f);
    // The throw is along x, so x / speed is the cosine of the angle off course. Rounding can push
    // it just past 1, where acos gives NaN, hence the clamp.
    const float angle = std::acos(std::clamp(particle.velocity.x / speed, -1.0f, 1.0f)) * kRadToDeg;
    EXPECT_LE(angle, 30.01f);
    widest = std::max(widest, angle);
  }
  // Without this, a burst that ignored its spread would pass, since angles of 0 also satisfy the
  // upper bound.
  EXPECT_GT(widest, 20.0f) << "the throw fills its spread";
}

TEST(Particles, APoolThatIsFullGivesTheOldestSlotsToANewBurst) {
  Pool p(10);
  p.system->Emit(Straight(6, {0, 1, 0}, 1), {0, 0, 0});
  // Ages the first six, so that they are older than the four that fill the pool next.
  p.system->Advance(0.1f);
  p.system->Emit(Straight(4, {0, 1, 0}, 1), {5, 0, 0});
  EXPECT_EQ(p.system->Emit(Straight(3, {0, 1, 0}, 1), {9, 0, 0}), 3) << "a full pool still takes the burst";
  int fromFirst = 0, fromLast = 0;
  // The throws go straight up, so x keeps its starting value of 0, 5 or 9 and tells which burst a
  // slot belongs to.
  for (const auto& particle : p.system->particles()) {
    fromFirst += particle.position.x < 1;
    fromLast += particle.position.x == 9;
  }
  EXPECT_EQ(fromFirst, 3) << "three of the first, oldest burst made room";
  EXPECT_EQ(fromLast, 3);
  EXPECT_EQ(p.system->Emit(Straight(50, {0, 1, 0}, 1), {}), 10) << "never more than the pool";
}

TEST(Particles, GravityAndDragMoveThemAndTheyFadeAndDieAtTheEndOfTheirLife) {
  Pool p;
  p.system->gravity = {0, -10, 0};
  p.system->drag = 0;
  ParticleBurst b = Straight(1, {0, 1, 0}, 10);
  b.size = 0.1f;
  b.endSize = 0.3f;
  p.system->Emit(b, {});
  for (int i = 0; i < 50; ++i) p.system->Advance(0.01f);  // half a second: at the top
  // The reference stays on this slot, and nothing is emitted into the pool afterwards, so the
  // later checks read the same particle as it ages.
  const auto& particle = *std::find_if(p.system->particles().begin(), p.system->particles().end(),
                                       [](const auto& q) { return q.alive(); });
  EXPECT_NEAR(particle.velocity.y, 5, 1e-3f) << "10 m/s less half a second of 10 m/s^2";
  // Updating speed before position in 50 steps gives 0.01 x (500 - 0.1 x 1275) = 3.725. The exact
  // curve gives 3.75, which the tolerance also admits.
  EXPECT_NEAR(particle.position.y, 3.725f, 0.03f);
  EXPECT_NEAR(particle.SizeNow(), 0.2f, 1e-5f) << "half way from its birth size to its end size";
  EXPECT_FLOAT_EQ(particle.ColorNow().a, 1) << "no fading before the last third";
  for (int i = 0; i < 40; ++i) p.system->Advance(0.01f);
  // Fading takes the last third of life, so with 0.1 left alpha is 0.1 / (1/3) = 0.3.
  EXPECT_NEAR(particle.ColorNow().a, 0.3f, 0.02f) << "a tenth of its life left: fading";
  // Brings the total to 1.01 s, one step past the lifetime, so rounding in the summed steps cannot
  // leave it alive.
  for (int i = 0; i < 11; ++i) p.system->Advance(0.01f);
  EXPECT_EQ(p.system->aliveCount(), 0);

  Pool dragged;
  dragged.system->gravity = {};
  dragged.system->drag = 2;
  dragged.system->Emit(Straight(1, {1, 0, 0}, 4), {});
  dragged.system->Advance(0.5f);
  // Drag decays speed exponentially: 4 x e^(-2 x 0.5), about 1.47, even in one large step.
  EXPECT_NEAR(dragged.system->particles()[0].velocity.x, 4 * std::exp(-1.0f), 1e-4f);
}

TEST(Particles, EmptyOrDeadBurstsThrowNothing) {
  Pool p;
  EXPECT_EQ(p.system->Emit(Straight(0, {0, 1, 0}, 1), {}), 0);
  ParticleBurst lifeless = Straight(5, {0, 1, 0}, 1);
  lifeless.lifetime = 0;
  EXPECT_EQ(p.system->Emit(lifeless, {}), 0);
  ParticleBurst noWay = Straight(5, {0, 0, 0}, 1);
  EXPECT_EQ(p.system->Emit(noWay, {}), 5) << "no direction: straight up";
  EXPECT_GT(p.system->particles()[0].velocity.y, 0.99f);
  p.system->Clear();
  EXPECT_EQ(p.system->aliveCount(), 0);
}

TEST(Particles, ThrowingAndMovingAllocateNothing) {
  Pool p(300);
  ParticleBurst b = Straight(120, {0, 1, 0}, 3);
  b.colors = {Color::White(), Color::Black()};
  // Counting starts after the pool and the colour list are built, so their allocations are left
  // out.
  const long long before = testing_support::AllocationCount();
  for (int frame = 0; frame < 200; ++frame) {
    // A burst comes every third of a second and lives for one, so three overlap. They ask for 360
    // slots out of 300, which makes the loop cover reuse of live slots too.
    if (frame % 20 == 0) p.system->Emit(b, {});
    p.system->Advance(1.0f / 60);
  }
  EXPECT_EQ(testing_support::AllocationCount() - before, 0);
}

TEST(Particles, AuthoredFieldsAreReadAndBadOnesNamed) {
  auto engine = testing_support::MakePlatformEngine();
  std::string error;
  ASSERT_TRUE(engine->LoadScene("render_particles", &error)) << error;
  auto* system = engine->world().FindFirstActive<ParticleSystem>();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->look, ParticleSystem::Look::Puff);
  EXPECT_EQ(system->particles().size(), 12u);
  EXPECT_EQ(system->gravity, Vec3(0, -2, 0));
  struct Bad {
    const char* scene;
    const char* says;
  };
  // A fresh engine per scene keeps one failed load from affecting the next. The message has to
  // hold both the reason and the scene's name.
  for (const Bad& bad : {Bad{"render_bad_particle_look", "unknown look 'glitter' (flake, puff, dot)"},
                         Bad{"render_bad_particle_capacity", "capacity 0 is outside 1..8192"}}) {
    SCOPED_TRACE(bad.scene);
    auto other = testing_support::MakePlatformEngine();
    EXPECT_FALSE(other->LoadScene(bad.scene, &error));
    EXPECT_NE(error.find(bad.says), std::string::npos) << error;
    EXPECT_NE(error.find(bad.scene), std::string::npos) << error;
  }
}

// ---------------------------------------------------------------- on screen

constexpr int kW = 270, kH = 480;

struct Screen {
  Screen() {
    engine = testing_support::MakePlatformEngine();
    engine->SetScreenSize({kW, kH});
    GameObject& cam = engine->world().CreateObject("Camera");
    cam.transform().SetPosition({0, 1, -5});
    cam.AddComponent<Camera>().fieldOfView = 50;
    GameObject& o = engine->world().CreateObject("Particles");
    system = &o.AddComponent<ParticleSystem>();
    system->capacity = 4;
    system->Awake();
  }
  SceneFrame Frame() {
    SceneFrame frame;
    // The cast matters: 270 / 480 in integers would give an aspect ratio of 0.
    GatherScene(engine->world(), static_cast<float>(kW) / kH, frame);
    return frame;
  }
  std::unique_ptr<Engine> engine;
  ParticleSystem* system = nullptr;
};

TEST(ParticlesOnScreen, APointProjectsWhereTheCameraSeesIt) {
  Screen s;
  SceneFrame frame = s.Frame();
  Vec2 at;
  float depth;
  ASSERT_TRUE(ProjectToScreen(frame, {0, 1, 0}, {kW, kH}, at, depth));
  EXPECT_NEAR(at.x, kW / 2.0f, 1e-3f);
  EXPECT_NEAR(at.y, kH / 2.0f, 1e-3f);
  EXPECT_NEAR(depth, 5, 1e-4f);
  // A metre tall at 5 m, through a 50 degree lens: kH / (2 tan 25 x 5) pixels.
  EXPECT_NEAR(ScreenLength(frame, 1, 5, {kW, kH}), kH / (2 * std::tan(25 * kDegToRad) * 5), 1e-2f);
  ASSERT_TRUE(ProjectToScreen(frame, {1, 2, 0}, {kW, kH}, at, depth));
  EXPECT_GT(at.x, kW / 2.0f) << "right of the view is right on screen";
  EXPECT_GT(at.y, kH / 2.0f) << "above is up (y counts from the bottom)";
  EXPECT_FALSE(ProjectToScreen(frame, {0, 1, -6}, {kW, kH}, at, depth)) << "behind the camera";
}

TEST(ParticlesOnScreen, EachLookIsDrawnWhereItsParticleIsAndFadedOnesAreNot) {
  auto& gl = testing_support::SharedGl();
  ASSERT_TRUE(gl.backend) << "no OpenGL context: " << gl.error;
  for (ParticleSystem::Look look : {ParticleSystem::Look::Flake, ParticleSystem::Look::Puff, ParticleSystem::Look::Dot}) {
    SCOPED_TRACE(ParticleLookName(look));
    Screen s;
    s.system->look = look;
    s.system->gravity = {};
    ParticleBurst b = Straight(1, {1, 0, 0}, 0);
    // At 5 m a metre covers about 103 pixels, so 0.8 m is about 82 pixels wide: well over the
    // centre and far from the corner.
    b.size = b.endSize = 0.8f;
    b.spin = 0;
    b.colors = {Color{0.9f, 0.1f, 0.1f, 1}};
    s.system->Emit(b, {0, 1, 0});
    GlRenderer renderer(*gl.backend);
    Image image;
    ASSERT_TRUE(renderer.RenderToImage(*s.engine, kW, kH, image, {.sky = false}));
    EXPECT_EQ(renderer.lastFrameStats().particles, 1);
    const uint8_t* centre = image.Pixel(kW / 2, kH / 2);
    EXPECT_GT(centre[0], centre[1] + 80) << testing_support::Describe(centre);
    const uint8_t* corner = image.Pixel(5, 5);
    EXPECT_LT(std::abs(corner[0] - corner[1]), 20) << "nothing red far from it " << testing_support::Describe(corner);

    // The particle is still alive here with alpha near 0.003, so this tests fading and not
    // removal.
    s.system->Advance(0.999f);  // all but faded out
    ASSERT_TRUE(renderer.RenderToImage(*s.engine, kW, kH, image, {.sky = false}));
    centre = image.Pixel(kW / 2, kH / 2);
    EXPECT_LT(centre[0], centre[1] + 20) << "faded away " << testing_support::Describe(centre);
  }
}

}  // namespace
}  // namespace platform
