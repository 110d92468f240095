// The world of a scene: determinism, a fresh world per load, survivors, authored data.
#include <gmock/gmock.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include "physics_fixture.h"
#include "platform/scene/scene.h"

namespace platform::physicstest {
namespace {

using testing::HasSubstr;

// FNV-1a over the bits of every object's world pose, in creation order.
uint64_t PoseHash(Engine& e) {
  uint64_t h = 1469598103934665603ull;
  // Feeds the float's exact bits in, lowest byte first, so the smallest difference between two
  // runs changes the hash. Even 0.0 and -0.0 count as different. Taking bytes by shifting keeps
  // the order independent of the machine's byte order.
  auto mix = [&h](float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  for (auto& o : e.world().objects()) {
    Vec3 p = o->transform().position();
    Quat q = o->transform().rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
  }
  return h;
}

// The target is an absolute step count, unlike the fixture's Steps. A world already at or past it
// runs no frame, so calling this twice with 300 steps only once unless a scene load in between
// starts the count at 0 again.
void RunSteps(Engine& e, int64_t steps) {
  while (e.physics().stepCount() < steps) e.RunFrame();
}

uint64_t GoldenRun(Engine& e) {
  std::string error;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
  // used in a function that returns one.
  EXPECT_TRUE(e.LoadScene("physics_golden", &error)) << error;
  RunSteps(e, 300);
  return PoseHash(e);
}

TEST(PhysicsDeterminism, TheGoldenSceneGivesTheSameHashOnEveryRun) {
  auto first = MakeEngine();
  // The hash of the scene as loaded, before any step. Without it, a scene in which nothing moves
  // would give equal hashes on every run and pass the test.
  uint64_t start = [&] {
    std::string error;
    EXPECT_TRUE(first->LoadScene("physics_golden", &error)) << error;
    return PoseHash(*first);
  }();
  uint64_t a = GoldenRun(*first);
  // Loading the scene again restarts the step count, so this is another full run of 300 steps. It
  // would differ if anything in the engine that affects poses leaked from the first run.
  uint64_t reloaded = GoldenRun(*first);  // the same engine, a fresh world
  auto second = MakeEngine();
  uint64_t b = GoldenRun(*second);
  EXPECT_NE(a, start) << "the scene moved";
  EXPECT_EQ(a, reloaded) << std::hex << "first run " << a << ", after a reload " << reloaded;
  EXPECT_EQ(a, b) << std::hex << "first engine " << a << ", second engine " << b;
  std::cout << "[ golden  ] physics_golden after 300 steps: " << std::hex << a << std::dec << "\n";

  // What the scene is for actually happened: the stack stands, the capsule slid, the ragdoll lies.
  World& w = second->world();
  EXPECT_NEAR(w.FindByPath("Stack/Box3")->transform().position().y, 2.5f, 0.1f);
  EXPECT_LT(w.FindByPath("Capsule")->transform().position().y, 1.0f);
  EXPECT_LT(w.FindByPath("Ragdoll/Pelvis/Spine/Head")->transform().position().y, 0.5f);
  EXPECT_EQ(second->physics().bodyCount(), 7);
}

TEST(PhysicsWorldLife, EachSceneLoadBuildsAFreshWorld) {
  auto e = MakeEngine();
  std::string error;
  ASSERT_TRUE(e->LoadScene("physics_golden", &error)) << error;
  RunSteps(*e, 40);
  // Used only up to the next load. The later checks ask the engine for its world again, because by
  // then it is a different one.
  PhysicsWorld* old = &e->physics();
  EXPECT_EQ(old->bodyCount(), 7);
  ASSERT_TRUE(e->LoadScene("physics_small", &error)) << error;
  EXPECT_EQ(e->physics().stepCount(), 0);
  EXPECT_EQ(e->physics().colliderCount(), 2) << "nothing of the old scene is left in it";
  RunSteps(*e, 1);
  EXPECT_EQ(e->physics().bodyCount(), 1);
}

TEST(PhysicsWorldLife, BodiesOfSurvivingObjectsCarryOnInTheNewWorld) {
  auto e = MakeEngine();
  GameObject& keeper = e->world().CreateObject("Keeper");
  keeper.transform().SetPosition({20, 50, 0});
  Rigidbody& rb = keeper.AddComponent<Rigidbody>();
  keeper.AddComponent<SphereCollider>();
  keeper.MarkSurvivesReload();
  RunSteps(*e, 20);
  Vec3 v = rb.velocity();
  std::string error;
  ASSERT_TRUE(e->LoadScene("physics_small", &error)) << error;
  // The two colliders of physics_small and the keeper's own.
  EXPECT_EQ(e->physics().colliderCount(), 3);
  float y = keeper.transform().position().y;
  RunSteps(*e, 1);
  EXPECT_EQ(e->physics().bodyCount(), 2);
  // One step of 0.02 s under gravity adds 9.81 * 0.02 = 0.1962 downwards. Had the load reset the
  // velocity, the result would be about -0.196 whatever v.y was, far outside the tolerance after
  // 20 steps of falling.
  EXPECT_NEAR(rb.velocity().y, v.y - 9.81f * 0.02f, 1e-3f) << "it keeps falling as it was";
  EXPECT_LT(keeper.transform().position().y, y);
}

TEST(PhysicsScene, AuthoredFieldsAreReadFromTheScene) {
  auto e = MakeEngine();
  std::string error;
  ASSERT_TRUE(e->LoadScene("physics_small", &error)) << error;
  GameObject* ball = e->world().FindByPath("Ball");
  ASSERT_NE(ball, nullptr);
  Rigidbody* rb = ball->GetComponent<Rigidbody>();
  SphereCollider* sc = ball->GetComponent<SphereCollider>();
  EXPECT_EQ(rb->mass(), 0.5f);
  EXPECT_EQ(rb->drag(), 0.1f);
  EXPECT_TRUE(rb->continuous());
  EXPECT_EQ(rb->constraints(), RigidbodyConstraints::FreezeRotationX);
  EXPECT_EQ(sc->radius(), 0.25f);
  EXPECT_EQ(sc->bounciness(), 0.5f);
  EXPECT_EQ(sc->friction(), 0.4f);
  EXPECT_EQ(sc->attachedRigidbody(), rb);
  // A collider with no Rigidbody to belong to reports null, which makes the floor static.
  EXPECT_EQ(e->world().FindByPath("Floor")->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
  RunSteps(*e, 100);
  // A ball of radius 0.25 resting on a surface at y = 0 has its centre at 0.25. If the offset of
  // the floor's collider were ignored, the ball would settle at another height.
  EXPECT_NEAR(ball->transform().position().y, 0.25f, 0.03f) << "the floor's centre offset counts";
}

TEST(PhysicsScene, ACopyOfABodyKeepsItsAuthoredFields) {
  auto e = MakeEngine();
  std::string error;
  ASSERT_TRUE(e->LoadScene("physics_golden", &error)) << error;
  GameObject* spine = e->world().FindByPath("Ragdoll/Pelvis/Spine");
  nlohmann::json saved = e->scenes().Save(*spine);
  // dump() without an indent writes no spaces, and the substrings below rely on that. They match
  // as prefixes, so 2 and 2.0 both pass for the mass.
  std::string text = saved.dump();
  EXPECT_THAT(text, HasSubstr("\"swingSpan1\":30"));
  EXPECT_THAT(text, HasSubstr("\"mass\":2"));
  GameObject* copied = e->scenes().Clone(*e->world().FindByPath("Ragdoll"), {10, 3, 0}, Quat::Identity());
  ASSERT_NE(copied, nullptr);
  GameObject& copy = *copied;
  RunSteps(*e, 100);
  // FindDeep may return null, so its result is tested before gameObject() is called on it, and the
  // ASSERT below then ends the test cleanly.
  GameObject* head = copy.transform().FindDeep("Head") ? &copy.transform().FindDeep("Head")->gameObject() : nullptr;
  ASSERT_NE(head, nullptr);
  // The seven bodies of the golden scene plus three for the copied ragdoll.
  EXPECT_EQ(e->physics().bodyCount(), 10);
  EXPECT_LT(head->transform().position().y, 1.0f) << "the copy falls as a ragdoll of its own";
  // The copy was placed at x = 10. Staying beyond 8 shows that its joints hold it to its own parts
  // and do not drag it back to the original.
  EXPECT_GT(head->transform().position().x, 8.0f);
}

struct BadField {
  const char* scene;
  // Pieces of text that must each appear somewhere in the error, in any order.
  std::vector<const char*> named;
};
// GoogleTest finds this by argument lookup and prints the scene name for a failing case instead of
// the struct's raw bytes.
void PrintTo(const BadField& b, std::ostream* os) { *os << b.scene; }

class BadPhysicsField : public testing::TestWithParam<BadField> {};

TEST_P(BadPhysicsField, StopsTheLoadNamingTheObjectAndField) {
  auto e = MakeEngine();
  std::string error;
  // The case "mass" loads physics_bad_mass and expects physics_bad_mass.json in the message.
  std::string name = std::string("physics_bad_") + GetParam().scene;
  EXPECT_FALSE(e->LoadScene(name, &error));
  EXPECT_THAT(error, HasSubstr(name + ".json"));
  for (const char* part : GetParam().named) EXPECT_THAT(error, HasSubstr(part));
  EXPECT_EQ(e->physics().colliderCount(), 0) << "nothing of a failed file joins the world";
}

// The last argument turns the scene into the test's name suffix, so a scene name here may hold
// only letters, digits and underscores, and must be unique.
INSTANTIATE_TEST_SUITE_P(Files, BadPhysicsField,
                         testing::Values(BadField{"mass", {"Root/Crate", "mass", "above 0"}},
                                         BadField{"direction", {"Root", "direction", "0 (X)"}},
                                         BadField{"axis", {"'B'", "axis", "zero"}},
                                         BadField{"hinge", {"Door", "upperLimit", "lowerLimit"}},
                                         BadField{"size", {"Wall", "size", "negative"}},
                                         BadField{"body_ref", {"Arm", "connectedBody", "#plain"}}),
                         [](const testing::TestParamInfo<BadField>& i) { return std::string(i.param.scene); });

TEST(PhysicsScene, CollidersBeyondWhatTheWorldHoldsAreLeftOutWithOneMessage) {
  auto e = MakeEngine();
  GameObject& faller = e->world().CreateObject("Faller");
  faller.transform().SetPosition({-10, 5, 0});
  faller.AddComponent<Rigidbody>();
  faller.AddComponent<SphereCollider>();
  for (int i = 0; i < 8010; ++i) {
    GameObject& o = e->world().CreateObject("Pebble" + std::to_string(i));
    // A grid 100 wide with a spacing of 2, so pebble 250 lies at x = 100, z = 4. With a radius of
    // 0.1 no two pebbles touch, and the faller at x = -10 has nothing below it.
    o.transform().SetPosition({static_cast<float>(i % 100) * 2, 0, static_cast<float>(i / 100) * 2});
    o.AddComponent<SphereCollider>().SetRadius(0.1f);
  }
  RunSteps(*e, 10);
  int messages = 0;
  for (auto& line : e->log().lines()) messages += line.text.find("colliders in the scene") != std::string::npos;
  EXPECT_EQ(messages, 1);
  // Ten steps of 0.02 s are 0.2 s of free fall, about 0.2 units, which leaves y near 4.8.
  EXPECT_LT(faller.transform().position().y, 4.9f) << "the world goes on";
}

TEST(PhysicsScene, AJointWithoutABodyIsNamedInTheLogOnce) {
  auto e = MakeEngine();
  GameObject& o = e->world().CreateObject("Loose");
  o.AddComponent<HingeJoint>();
  // Several steps, so that a message repeated on each step would push the count above one.
  RunSteps(*e, 5);
  EXPECT_EQ(e->log().Count("Loose: joint has no Rigidbody on its object or above"), 1u);
}

}  // namespace
}  // namespace platform::physicstest
