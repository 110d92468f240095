// A headless engine with helpers to build small physics setups in code and step them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/physics/physics.h"
#include "platform/prefs/pref_store.h"
#include "platform/system/log.h"

namespace platform::physicstest {

// Every contact call an object's components get, in order.
class ContactLog : public Component {
 public:
  struct Entry {
    bool trigger;
    // Names and tags are copied as strings, so an entry stays readable after the other object is
    // gone.
    std::string otherObject;
    std::string otherTag;
    // A plain pointer that keeps nothing alive: compare it freely, but follow it only while the
    // collider still exists.
    Collider* other;
    Vec3 normal;
    Vec3 relativeVelocity;
    int64_t step;
  };
  std::vector<Entry> entries;
  // Borrowed and optional. The vector must outlive this component, since each contact appends to
  // it.
  std::vector<std::string>* shared = nullptr;  // a log several recorders append to, "Self<-Other"

  void OnTriggerEnter(const Contact& c) override { Record(true, c); }
  void OnCollisionEnter(const Contact& c) override { Record(false, c); }

  int Count(bool trigger) const {
    int n = 0;
    for (auto& e : entries) n += e.trigger == trigger;
    return n;
  }
  int CountFrom(const std::string& object) const {
    int n = 0;
    for (auto& e : entries) n += e.otherObject == object;
    return n;
  }

 private:
  void Record(bool trigger, const Contact& c) {
    // A contact may come without an object, and then the name is stored as an empty string.
    entries.push_back({trigger, c.otherObject ? c.otherObject->name() : "", c.otherTag, c.other.get(), c.normal,
                       c.relativeVelocity, engine().physics().stepCount()});
    if (shared) shared->push_back(gameObject().name() + "<-" + entries.back().otherObject);
  }
};

inline std::filesystem::path TestAssets() { return std::filesystem::path(SOMERSAULT_TEST_SCENES).parent_path(); }

inline std::unique_ptr<Engine> MakeEngine() {
  EngineOptions opts;
  opts.assetsDir = TestAssets();
  opts.echoLog = false;
  return std::make_unique<Engine>(std::move(opts));
}

class PhysicsTest : public ::testing::Test {
 protected:
  std::unique_ptr<Engine> engine = MakeEngine();

  World& world() { return engine->world(); }
  PhysicsWorld& physics() { return engine->physics(); }

  // Runs whole frames until `count` more physics steps have been taken.
  void Steps(int count) {
    // Counted from the step the world is at now: called at step 20, Steps(5) runs until the count
    // is 25 or more. The loop looks at the count between frames, so a frame that takes several
    // steps can pass the target.
    int64_t target = physics().stepCount() + count;
    while (physics().stepCount() < target) engine->RunFrame();
  }

  GameObject& Object(const std::string& name, Vec3 position, Transform* parent = nullptr) {
    GameObject& o = world().CreateObject(name, parent);
    o.transform().SetPosition(position);
    return o;
  }
  // A static box whose top face is at y = 0.
  GameObject& Ground(const std::string& name = "Ground", Vec3 size = {40, 1, 40}) {
    // The object's position is the box's centre, so it goes half a height down: a height of 1 puts
    // the centre at -0.5 and the faces at -1 and 0. With no Rigidbody added, the box stays static.
    GameObject& g = Object(name, {0, -size.y / 2, 0});
    g.AddComponent<BoxCollider>().SetSize(size);
    return g;
  }
  // The position is the centre, so a box of the default size rests on Ground at y = 0.5.
  Rigidbody& Box(const std::string& name, Vec3 position, Vec3 size = {1, 1, 1}, float mass = 1) {
    GameObject& o = Object(name, position);
    Rigidbody& rb = o.AddComponent<Rigidbody>();
    rb.SetMass(mass);
    o.AddComponent<BoxCollider>().SetSize(size);
    return rb;
  }
  Rigidbody& Ball(const std::string& name, Vec3 position, float radius = 0.5f, float mass = 1) {
    GameObject& o = Object(name, position);
    Rigidbody& rb = o.AddComponent<Rigidbody>();
    rb.SetMass(mass);
    o.AddComponent<SphereCollider>().SetRadius(radius);
    return rb;
  }

  // Counts from the engine's log as a whole, including lines written while the test was being set
  // up.
  int Errors() const {
    int n = 0;
    for (auto& l : engine->log().lines()) n += l.level == LogLevel::Error;
    return n;
  }
};

// Angle in degrees between two rotations.
inline float AngleBetween(Quat a, Quat b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped. Rounding can lift
  // it just above 1, where acos gives NaN, hence the clamp. For a quarter turn the dot is about
  // 0.7071, acos gives 45 degrees, and doubling gives 90.
  float d = std::fabs(Dot(a.Normalized(), b.Normalized()));
  return 2.0f * std::acos(std::min(1.0f, d)) * kRadToDeg;
}

}  // namespace platform::physicstest
