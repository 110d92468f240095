// Steady-state physics steps allocate nothing, neither in our code nor inside Bullet.
//
// This program counts the global operator new (testing/allocation_counter.cpp) and routes
// Bullet's own allocator through a counting one too.
#include <atomic>
#include <cstdlib>

#include "physics_fixture.h"
#include "testing/allocation_counter.h"

// Bullet's hook for its allocations (LinearMath/btAlignedAllocator.h; Bullet's headers are
// private to the engine library).
void btAlignedAllocSetCustom(void* (*allocFunc)(size_t), void (*freeFunc)(void*));

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_bulletAllocations{0};

void* CountingBulletAlloc(size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_bulletAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void BulletFree(void* p) { std::free(p); }
}  // namespace


namespace platform::physicstest {
namespace {

// Counts contacts without storing anything.
class Tally : public Component {
 public:
  int hits = 0;
  void OnTriggerEnter(const Contact&) override { ++hits; }
  void OnCollisionEnter(const Contact&) override { ++hits; }
};

// Sweeps its object to and fro along X (a kinematic body pushing things about).
class Sweeper : public Component {
 public:
  float t = 0;
  void FixedUpdate() override {
    t += Time::kFixedDelta;
    transform().SetPosition({3 * std::sin(t), 0.5f, 3});
  }
};

using Allocation = PhysicsTest;

TEST_F(Allocation, SteadyStateStepsWithContactsStartingAndEndingAllocateNothing) {
  btAlignedAllocSetCustom(&CountingBulletAlloc, &BulletFree);
  Ground().AddComponent<Tally>();
  // A ball bouncing for ever through a trigger: contacts start and end every bounce.
  Rigidbody& ball = Ball("Ball", {0, 2, 0}, 0.3f);
  ball.gameObject().GetComponent<SphereCollider>()->SetBounciness(1);
  Tally& ballTally = ball.gameObject().AddComponent<Tally>();
  engine->world().FindByPath("Ground")->GetComponent<BoxCollider>()->SetBounciness(1);
  GameObject& zone = Object("Zone", {0, 1, 0});
  auto& trig = zone.AddComponent<BoxCollider>();
  trig.SetTrigger(true);
  trig.SetSize({2, 0.2f, 2});
  // A kinematic sweeper shoving a crate about, and a joined pair hanging off a fixed point.
  GameObject& sweeper = Object("Sweeper", {0, 0.5f, 3});
  sweeper.AddComponent<Rigidbody>().SetKinematic(true);
  sweeper.AddComponent<BoxCollider>();
  sweeper.AddComponent<Sweeper>();
  Box("Crate", {1.5f, 0.5f, 3}, {0.5f, 0.5f, 0.5f});
  Rigidbody& upper = Ball("Upper", {-4, 3, 0}, 0.2f);
  upper.gameObject().AddComponent<ConeTwistJoint>().SetAnchor({0, 0.5f, 0});
  Rigidbody& lower = Ball("Lower", {-4, 2, 0}, 0.2f);
  auto& j = lower.gameObject().AddComponent<ConeTwistJoint>();
  j.SetConnectedBody(&upper);
  j.SetAnchor({0, 0.5f, 0});
  lower.SetVelocity({3, 0, 0});

  Steps(400);  // bodies built, pair caches and pools grown
  int before = ballTally.hits;
  g_bulletAllocations = 0;
  g_counting = true;
  const long long allocationsBefore = testing_support::AllocationCount();
  for (int i = 0; i < 500; ++i) {
    sweeper.GetComponent<Sweeper>()->FixedUpdate();
    physics().Step(Time::kFixedDelta);
    physics().DeliverContacts();
  }
  g_counting = false;
  EXPECT_EQ(testing_support::AllocationCount() - allocationsBefore, 0);
  EXPECT_EQ(g_bulletAllocations.load(), 0);
  EXPECT_GT(ballTally.hits - before, 10) << "contacts kept starting while counting";
  EXPECT_FALSE(ball.isSleeping());
}

}  // namespace
}  // namespace platform::physicstest
