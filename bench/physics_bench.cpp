// Cost of one physics step: a 16-bone ragdoll (15 cone-twist joints) falling onto a ground
// box, and the same ragdoll once it has come to rest.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/physics/physics.h"
#include "platform/prefs/pref_store.h"

namespace {

using namespace platform;

// Selects the collider that RagdollScene adds, and with it how the three numbers of Bone::size are
// read.
enum class Kind { Capsule, Sphere, Box };

// One bone: its parent (index, -1 for the root), where it starts relative to the parent,
// its shape and mass, and its joint limits.
struct Bone {
  const char* name;
  int parent;
  Vec3 offset;     // metres from the parent bone's origin
  Kind kind;
  Vec3 size;       // capsule: radius, length, axis (0, 1, 2); sphere: radius; box: edges
  Vec3 center;     // shape centre in the bone's space
  float mass;      // kg
  // RagdollScene passes this one value for both swing limits of the joint. The root's zeros are
  // not read, since a bone without a parent gets no joint.
  float swing;     // degrees
  float twist;     // degrees
};

// Parents must stand before their children, because RagdollScene looks each parent up among the
// bones it has already made. The numbers are positions in this list: LeftFoot names 11, which is
// LeftLeg, so inserting or moving an entry means renumbering the parents after it.
const std::vector<Bone>& Skeleton() {
  static const std::vector<Bone> bones = {
      {"Hips", -1, {0, 0, 0}, Kind::Capsule, {0.14f, 0.36f, 0}, {0, 0, 0}, 10, 0, 0},
      {"Spine", 0, {0, 0.12f, 0}, Kind::Capsule, {0.13f, 0.34f, 0}, {0, 0.12f, 0}, 8, 25, 15},
      {"Chest", 1, {0, 0.25f, 0}, Kind::Capsule, {0.15f, 0.4f, 0}, {0, 0.12f, 0}, 10, 20, 15},
      {"Head", 2, {0, 0.3f, 0}, Kind::Sphere, {0.11f, 0, 0}, {0, 0.12f, 0}, 4, 40, 45},
      {"LeftArm", 2, {-0.2f, 0.22f, 0}, Kind::Capsule, {0.05f, 0.3f, 0}, {-0.13f, 0, 0}, 2, 70, 40},
      {"LeftForeArm", 4, {-0.28f, 0, 0}, Kind::Capsule, {0.045f, 0.27f, 0}, {-0.12f, 0, 0}, 1.5f, 60, 30},
      {"LeftHand", 5, {-0.25f, 0, 0}, Kind::Box, {0.1f, 0.03f, 0.08f}, {-0.05f, 0, 0}, 0.5f, 30, 20},
      {"RightArm", 2, {0.2f, 0.22f, 0}, Kind::Capsule, {0.05f, 0.3f, 0}, {0.13f, 0, 0}, 2, 70, 40},
      {"RightForeArm", 7, {0.28f, 0, 0}, Kind::Capsule, {0.045f, 0.27f, 0}, {0.12f, 0, 0}, 1.5f, 60, 30},
      {"RightHand", 8, {0.25f, 0, 0}, Kind::Box, {0.1f, 0.03f, 0.08f}, {0.05f, 0, 0}, 0.5f, 30, 20},
      {"LeftUpLeg", 0, {-0.1f, -0.05f, 0}, Kind::Capsule, {0.07f, 0.42f, 1}, {0, -0.2f, 0}, 7, 50, 20},
      {"LeftLeg", 10, {0, -0.42f, 0}, Kind::Capsule, {0.055f, 0.4f, 1}, {0, -0.19f, 0}, 4, 45, 10},
      {"LeftFoot", 11, {0, -0.4f, 0}, Kind::Capsule, {0.045f, 0.22f, 2}, {0, -0.04f, 0.05f}, 1, 25, 10},
      {"RightUpLeg", 0, {0.1f, -0.05f, 0}, Kind::Capsule, {0.07f, 0.42f, 1}, {0, -0.2f, 0}, 7, 50, 20},
      {"RightLeg", 13, {0, -0.42f, 0}, Kind::Capsule, {0.055f, 0.4f, 1}, {0, -0.19f, 0}, 4, 45, 10},
      {"RightFoot", 14, {0, -0.4f, 0}, Kind::Capsule, {0.045f, 0.22f, 2}, {0, -0.04f, 0.05f}, 1, 25, 10},
  };
  return bones;
}

// Builds the scene from Skeleton() in one pass, without stepping it. The caller owns the engine,
// and the world goes with it.
std::unique_ptr<Engine> RagdollScene() {
  EngineOptions opts;
  opts.echoLog = false;
  auto e = std::make_unique<Engine>(std::move(opts));
  World& w = e->world();
  GameObject& ground = w.CreateObject("Ground");
  ground.SetStatic(true);
  // The box is 1 m thick, so with its centre at -0.5 its top face lies at y = 0.
  ground.transform().SetPosition({0, -0.5f, 0});
  ground.AddComponent<BoxCollider>().SetSize({30, 1, 30});

  GameObject& rig = w.CreateObject("Ragdoll");
  // The rig has no body of its own; it only gives the bones their starting pose. Hips has a zero
  // offset, so it starts 3 m above the ground's top face, and the rotation below tilts the whole
  // skeleton around that point.
  rig.transform().SetPosition({0, 3, 0});
  rig.transform().SetRotation(Quat::Euler(25, 10, 15));
  // Holds bones in Skeleton() order, so a parent number indexes it directly.
  std::vector<GameObject*> made;
  for (const Bone& b : Skeleton()) {
    Transform* parent = b.parent < 0 ? &rig.transform() : &made[static_cast<size_t>(b.parent)]->transform();
    GameObject& o = w.CreateObject(b.name, parent);
    o.transform().SetLocalPosition(b.offset);
    Rigidbody& rb = o.AddComponent<Rigidbody>();
    rb.SetMass(b.mass);
    switch (b.kind) {
      case Kind::Capsule: {
        auto& c = o.AddComponent<CapsuleCollider>();
        c.SetRadius(b.size.x);
        c.SetHeight(b.size.y);
        c.SetDirection(static_cast<int>(b.size.z));
        c.SetCenter(b.center);
        break;
      }
      case Kind::Sphere: {
        auto& c = o.AddComponent<SphereCollider>();
        c.SetRadius(b.size.x);
        c.SetCenter(b.center);
        break;
      }
      case Kind::Box: {
        auto& c = o.AddComponent<BoxCollider>();
        c.SetSize(b.size);
        c.SetCenter(b.center);
        break;
      }
    }
    // The joint sits on the child and connects to the parent's Rigidbody, which an earlier pass of
    // this loop has already added. The 15 bones with a parent give the 15 joints.
    if (b.parent >= 0) {
      auto& j = o.AddComponent<ConeTwistJoint>();
      j.SetConnectedBody(made[static_cast<size_t>(b.parent)]->GetComponent<Rigidbody>());
      // The twist axis follows the line from the parent's origin to this bone, (-0.28, 0, 0) for
      // LeftForeArm. Up stands in for a zero offset, which has no direction.
      j.SetAxis(b.offset.LengthSquared() > 0 ? b.offset : Vec3::Up());
      j.SetLimits(b.swing, b.swing, b.twist);
    }
    made.push_back(&o);
  }
  return e;
}

// Drives physics directly rather than through RunFrame, so the timings hold the 0.02 s step and
// the delivery of its contacts, not a whole engine frame.
void Step(Engine& e) {
  e.physics().Step(0.02f);
  e.physics().DeliverContacts();
}

// Each run: the fall, the landing and the tumble (the first 100 steps, 2 s), in a fresh world.
void BM_RagdollFalling(benchmark::State& state) {
  std::unique_ptr<Engine> e;
  // Starting at the limit makes the first iteration build a scene.
  int steps = 100;
  for (auto _ : state) {
    if (steps == 100) {
      state.PauseTiming();
      // Destroys the old engine before the new one is made; the assignment alone would keep both
      // alive during construction.
      e.reset();
      e = RagdollScene();
      Step(*e);  // builds the bodies
      steps = 0;
      state.ResumeTiming();
    }
    Step(*e);
    ++steps;
  }
  state.counters["bodies"] = e->physics().bodyCount();
}
BENCHMARK(BM_RagdollFalling)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_RagdollAtRest(benchmark::State& state) {
  auto e = RagdollScene();
  // 600 steps of 0.02 s give the ragdoll 12 simulated seconds to settle, before timing starts.
  for (int i = 0; i < 600; ++i) Step(*e);
  for (auto _ : state) Step(*e);
  state.counters["bodies"] = e->physics().bodyCount();
}
BENCHMARK(BM_RagdollAtRest)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
