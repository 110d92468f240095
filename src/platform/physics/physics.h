// Rigid-body physics on Bullet: bodies, colliders, joints and contact events.
//
//   Rigidbody        a simulated body; the colliders on its object and below it (down to
//                    the next Rigidbody) make up its shape
//   BoxCollider, SphereCollider, CapsuleCollider
//                    shapes; a collider with no Rigidbody above it is static (fixed in the
//                    world, following its transform when game code moves it)
//   ConeTwistJoint, HingeJoint
//                    link the body on their object to a connected (parent) body; joined
//                    bodies do not collide with each other
//
// Every fixed step (0.02 s) the world reads the transforms of kinematic bodies (they follow
// them), teleports dynamic bodies whose transform game code wrote since the last step
// (keeping their velocity), simulates, writes dynamic bodies back to their transforms, and
// then calls OnCollisionEnter / OnTriggerEnter for the pairs of colliders that started
// touching. A body below an object whose component poses its descendants (an enabled
// Animator) is driven from its transform like a kinematic one; once that stops it is
// simulated again, starting with the velocity of its last driven motion.
//
// Units: metres, kilograms, seconds; velocities m/s, angular velocities rad/s about world
// axes; angles of joint limits in degrees.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/math/math.h"
#include "platform/object/contact.h"
#include "platform/object/object.h"
#include "platform/object/ref.h"

namespace platform {

class Engine;
class ComponentRegistry;

namespace detail {
class PhysicsScene;
struct PhysicsShared;  // the Bullet world behind PhysicsWorld
struct BodyRecord;
struct ShapeRecord;
struct JointRecord;
}  // namespace detail

// Axes a body may not move along or turn about (world axes, not the body's own).
enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 0,
  FreezePositionY = 1u << 1,
  FreezePositionZ = 1u << 2,
  FreezeRotationX = 1u << 3,
  FreezeRotationY = 1u << 4,
  FreezeRotationZ = 1u << 5,
  FreezePosition = 0x07,
  FreezeRotation = 0x38,
  FreezeAll = 0x3f,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flags)) != 0;
}

// A simulated body. Its frame is its object's transform; the centre of mass sits at the
// volume-weighted middle of its solid colliders (triggers weigh nothing). Where the
// colliders sit within the body is taken when it is built: moving a collider's child
// object later counts once a collider of the body is enabled, disabled or changed.
//
// A body is kinematic (moved only by its transform, pushing dynamic bodies aside) while
// isKinematic is set, while an ancestor's component drives descendant poses, or while its
// object carries the static mark; otherwise it is dynamic.
class Rigidbody : public Component {
 public:
  using Constraints = RigidbodyConstraints;

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  float mass() const { return mass_; }
  void SetMass(float kg);                 // above 0; smaller values are raised to 0.001 kg
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool value);
  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool value);          // at once: a velocity or impulse given next applies
  float drag() const { return drag_; }
  void SetDrag(float perSecond);          // linear: v shrinks by 1 / (1 + drag * dt) per step
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float perSecond);
  bool continuous() const { return continuous_; }
  // Swept collision for fast, small bodies. Bullet sweeps convex shapes only: it works for a
  // body of one solid collider, not for one made of several.
  void SetContinuous(bool value);

  Constraints constraints() const;
  void SetConstraints(Constraints constraints);
  void FreezeAll() { SetConstraints(Constraints::FreezeAll); }

  // Velocity of the centre of mass, m/s.
  Vec3 velocity() const;
  void SetVelocity(Vec3 metresPerSecond);
  // rad/s about world axes.
  Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 radiansPerSecond);
  // N*s at the centre of mass: the velocity changes by impulse / mass at once. Ignored while
  // isKinematic; on a body driven from above (or static-marked) it waits for the next step
  // and applies if the body is dynamic by then (its driver was just disabled).
  void AddImpulse(Vec3 impulse);
  // N, acting during the next step only.
  void AddForce(Vec3 force);
  void WakeUp();
  bool isSleeping() const;
  // True while the body moves with its transform (kinematic, driven or static-marked);
  // decided at each step.
  bool followsTransform() const;
  // World position of the centre of mass.
  Vec3 worldCenterOfMass() const;

 private:
  friend class detail::PhysicsScene;
  void ApplyConstraints();

  float mass_ = 1;            // kg
  bool useGravity_ = true;
  bool isKinematic_ = false;
  float drag_ = 0;            // 1/s
  float angularDrag_ = 0.05f; // 1/s
  bool freezePositionX_ = false, freezePositionY_ = false, freezePositionZ_ = false;
  bool freezeRotationX_ = false, freezeRotationY_ = false, freezeRotationZ_ = false;
  bool continuous_ = false;

  detail::BodyRecord* body_ = nullptr;  // set while the body is in a physics world
  // Kept here until the body exists in Bullet (the step after it is enabled).
  Vec3 velocity_{};
  Vec3 angularVelocity_{};
  Vec3 pendingImpulse_{};
  Vec3 pendingForce_{};
};

// Base of the collider shapes. Disabled colliders are out of the world and report nothing.
class Collider : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

  // The body this collider belongs to: the nearest enabled Rigidbody on its object or an
  // ancestor; nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;

  Vec3 center() const { return center_; }  // metres, in the object's space
  void SetCenter(Vec3 value);
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool value);
  float friction() const { return friction_; }      // 0..1; a pair uses the mean of both
  void SetFriction(float value);
  float bounciness() const { return bounciness_; }  // 0..1; a pair uses the mean of both
  void SetBounciness(float value);

  enum class Shape { Box, Sphere, Capsule };
  virtual Shape shape() const = 0;

 protected:
  void CommonFields(FieldVisitor& v);
  // Rebuilds the shape at the next step (geometry changed at run time).
  void ShapeChanged();

 private:
  friend class detail::PhysicsScene;
  Vec3 center_{};
  bool isTrigger_ = false;
  float friction_ = 0.6f;
  float bounciness_ = 0;
  detail::ShapeRecord* record_ = nullptr;
};

// A box, scaled by its object's scale.
class BoxCollider : public Collider {
 public:
  void Fields(FieldVisitor& v) override;
  Shape shape() const override { return Shape::Box; }
  Vec3 size() const { return size_; }  // metres, full edge lengths
  void SetSize(Vec3 value);

 private:
  Vec3 size_{1, 1, 1};
};

// A sphere; its radius is scaled by the largest axis of its object's scale.
class SphereCollider : public Collider {
 public:
  void Fields(FieldVisitor& v) override;
  Shape shape() const override { return Shape::Sphere; }
  float radius() const { return radius_; }  // metres
  void SetRadius(float value);

 private:
  float radius_ = 0.5f;
};

// A capsule along one of its object's axes.
class CapsuleCollider : public Collider {
 public:
  void Fields(FieldVisitor& v) override;
  Shape shape() const override { return Shape::Capsule; }
  float radius() const { return radius_; }  // metres
  void SetRadius(float value);
  float height() const { return height_; }  // metres, end to end (at least 2 * radius)
  void SetHeight(float value);
  int direction() const { return direction_; }  // axis: 0 = X, 1 = Y, 2 = Z
  void SetDirection(int axis);

 private:
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

// Base of the joints. A joint sits on the object of the child body and links that body to
// connectedBody (the parent bone's body), or to a fixed point in the world when empty. The
// rest pose is the pose of both bodies when the joint first comes into the world.
//
// The joint frame: its first axis is `axis`; the second is the object's right axis made
// perpendicular to it (its up axis when `axis` lies along right); the third is
// perpendicular to both.
class Joint : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  void SetConnectedBody(Rigidbody* body);
  Vec3 anchor() const { return anchor_; }  // metres, in the own object's space
  void SetAnchor(Vec3 value);
  Vec3 axis() const { return axis_; }      // direction in the own object's space
  void SetAxis(Vec3 value);

 protected:
  void JointFields(FieldVisitor& v);
  // Rebuilds the joint at the next step (its settings changed at run time).
  void Changed();

 private:
  friend class detail::PhysicsScene;
  Ref<Rigidbody> connectedBody_;
  Vec3 anchor_{};
  Vec3 axis_{1, 0, 0};
  detail::JointRecord* record_ = nullptr;
};

// A ball joint with a cone of swing around its axis and a limited twist about it (a
// shoulder, a hip, a spine segment). Limits overshoot by a couple of degrees under load.
class ConeTwistJoint : public Joint {
 public:
  void Fields(FieldVisitor& v) override;
  // Degrees: swing about the third frame axis, about the second, and twist about `axis`.
  float swingSpan1() const { return swingSpan1_; }
  float swingSpan2() const { return swingSpan2_; }
  float twistSpan() const { return twistSpan_; }
  void SetLimits(float swingSpan1, float swingSpan2, float twistSpan);

 private:
  float swingSpan1_ = 45;  // degrees
  float swingSpan2_ = 45;  // degrees
  float twistSpan_ = 30;   // degrees
};

// A hinge about `axis` (an elbow, a knee). The angle is the turn of the own body relative
// to the connected body about `axis` (positive by the same rule as Quat::AxisAngle),
// zero at the rest pose. Limits spanning 360 degrees or more leave it free.
class HingeJoint : public Joint {
 public:
  void Fields(FieldVisitor& v) override;
  float lowerLimit() const { return lowerLimit_; }  // degrees
  float upperLimit() const { return upperLimit_; }  // degrees
  void SetLimits(float lower, float upper);

 private:
  float lowerLimit_ = -90;  // degrees
  float upperLimit_ = 90;   // degrees
};

// The physics of one loaded scene. The engine makes a fresh one on every scene load
// (recreating a Bullet world is deterministic; resetting one in place is not); bodies
// and colliders of objects that survive the load join the new world, keeping their motion.
// The broadphase covers 2 km on each side of the origin (things beyond still collide, only
// slower) and holds up to 8000 colliders.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Advances the simulation by one fixed step (seconds).
  void Step(float dt);
  // Calls OnCollisionEnter / OnTriggerEnter for the pairs that started touching in the last
  // step, in a fixed order, to active and enabled components only.
  void DeliverContacts();

  Vec3 gravity() const;        // m/s^2, default (0, -9.81, 0)
  void SetGravity(Vec3 metresPerSecondSquared);
  int64_t stepCount() const;   // steps taken by this world
  int bodyCount() const;       // bodies in the simulation
  int colliderCount() const;   // enabled colliders in the world

  detail::PhysicsScene& scene() { return *scene_; }

  // A fresh simulation for a new scene: everything of the old one leaves it, and whatever
  // survived the load comes into the new one. An untouched world is kept as it is.
  void Renew();

 private:
  Engine* engine_;
  std::unique_ptr<detail::PhysicsShared> shared_;
  std::unique_ptr<detail::PhysicsScene> scene_;
};

// Registers Rigidbody, the colliders and the joints under their own names.
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace platform
