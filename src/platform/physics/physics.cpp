// The physics components: authored fields, settings, and the calls into the Bullet scene.
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/physics/physics_scene.h"
#include "platform/scene/field_visitor.h"
#include "platform/scene/registry.h"

namespace platform {

namespace {

// Looked up afresh on each call, because PhysicsWorld::Renew replaces the scene; a reference kept
// across a scene load would dangle.
detail::PhysicsScene& SceneOf(const Component& c) { return c.engine().physics().scene(); }

void RejectNegative(FieldVisitor& v, const char* name, float value) {
  // Written as !(value >= 0) rather than value < 0 so that NaN is rejected too.
  if (v.reading() && !(value >= 0)) v.Reject(name, "must not be negative");
}

}  // namespace

// ------------------------------------------------------------------ Rigidbody

void Rigidbody::Fields(FieldVisitor& v) {
  v("mass", mass_);  // kg
  if (v.reading() && !(mass_ > 0)) v.Reject("mass", "must be above 0 kg");
  v("useGravity", useGravity_);
  v("isKinematic", isKinematic_);
  v("drag", drag_);  // 1/s
  RejectNegative(v, "drag", drag_);
  v("angularDrag", angularDrag_);  // 1/s
  RejectNegative(v, "angularDrag", angularDrag_);
  v("freezePositionX", freezePositionX_);
  v("freezePositionY", freezePositionY_);
  v("freezePositionZ", freezePositionZ_);
  v("freezeRotationX", freezeRotationX_);
  v("freezeRotationY", freezeRotationY_);
  v("freezeRotationZ", freezeRotationZ_);
  v("continuous", continuous_);
}

void Rigidbody::OnEnable() { SceneOf(*this).Register(*this); }

// Unregistering also clears the stored velocity, impulse and force, so a body enabled again starts
// from rest.
void Rigidbody::OnDisable() {
  if (body_) SceneOf(*this).Unregister(*this);
}

namespace {
// Null from enabling until the next step builds the body, and while it is out of the world.
// Setters then change only the fields, which RebuildBody reads later.
btRigidBody* Built(detail::BodyRecord* b) { return b && b->rigid && b->inWorld ? b->rigid.get() : nullptr; }
}  // namespace

void Rigidbody::SetMass(float kg) {
  // NaN fails the comparison as well and becomes 0.001.
  mass_ = kg > 0.001f ? kg : 0.001f;
  // A kinematic body has mass 0 in Bullet and must keep it; AddBodyToWorld reads mass_ when the
  // body turns dynamic.
  if (btRigidBody* r = Built(body_); r && !body_->kinematic) {
    // unitInertia is the inertia for 1 kg, so it scales directly: 0.1 at 5 kg gives 0.5.
    r->setMassProps(mass_, body_->unitInertia * mass_);
    r->updateInertiaTensor();
    r->activate(true);
  }
}

void Rigidbody::SetUseGravity(bool value) {
  useGravity_ = value;
  if (Built(body_)) SceneOf(*this).ApplyGravity(*body_);
}

// Clearing the flag does not always make the body dynamic: UpdateMode keeps it kinematic while an
// ancestor drives it or its object is static.
void Rigidbody::SetKinematic(bool value) {
  isKinematic_ = value;
  // At once, so that velocities and impulses given next reach the body in its new mode.
  if (Built(body_)) SceneOf(*this).UpdateMode(*body_);
}

void Rigidbody::SetDrag(float perSecond) {
  // ApplySettings turns this into Bullet's per-second damping. A drag of 1 at a 0.02 s step
  // divides the velocity by 1.02 each step, which is a damping of about 0.63.
  drag_ = std::max(0.0f, perSecond);
  if (Built(body_)) SceneOf(*this).ApplySettings(*body_);
}

void Rigidbody::SetAngularDrag(float perSecond) {
  angularDrag_ = std::max(0.0f, perSecond);
  if (Built(body_)) SceneOf(*this).ApplySettings(*body_);
}

void Rigidbody::SetContinuous(bool value) {
  continuous_ = value;
  // The sweep is sized from the thinnest solid collider: a smallest half extent of 0.5 m gives a
  // motion threshold of 0.5 and a swept radius of 0.4.
  if (Built(body_)) SceneOf(*this).ApplySettings(*body_);
}

Rigidbody::Constraints Rigidbody::constraints() const {
  uint32_t m = 0;
  // The order must match the bits of RigidbodyConstraints. Freezing position Y and rotation Z sets
  // bits 1 and 5, giving 0x22.
  const bool flags[6] = {freezePositionX_, freezePositionY_, freezePositionZ_,
                         freezeRotationX_, freezeRotationY_, freezeRotationZ_};
  for (int i = 0; i < 6; ++i)
    if (flags[i]) m |= 1u << i;
  return static_cast<Constraints>(m);
}

// Replaces the whole set: an axis missing from c is released. On a dynamic body, ApplySettings
// also zeroes the velocity along newly frozen axes.
void Rigidbody::SetConstraints(Constraints c) {
  freezePositionX_ = HasAny(c, Constraints::FreezePositionX);
  freezePositionY_ = HasAny(c, Constraints::FreezePositionY);
  freezePositionZ_ = HasAny(c, Constraints::FreezePositionZ);
  freezeRotationX_ = HasAny(c, Constraints::FreezeRotationX);
  freezeRotationY_ = HasAny(c, Constraints::FreezeRotationY);
  freezeRotationZ_ = HasAny(c, Constraints::FreezeRotationZ);
  ApplyConstraints();
}

void Rigidbody::ApplyConstraints() {
  if (Built(body_)) SceneOf(*this).ApplySettings(*body_);
}

Vec3 Rigidbody::velocity() const {
  if (btRigidBody* r = Built(body_)) return detail::FromBt(r->getLinearVelocity());
  // A staging value: RebuildBody hands it to the new Bullet body and then zeroes it.
  return velocity_;
}

void Rigidbody::SetVelocity(Vec3 v) {
  if (btRigidBody* r = Built(body_)) {
    // The factor is 0 on frozen axes and 1 elsewhere, so (3, 2, 1) with Y frozen becomes (3, 0,
    // 1).
    r->setLinearVelocity(detail::ToBt(v) * r->getLinearFactor());
    r->activate(true);
  } else {
    velocity_ = v;
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (btRigidBody* r = Built(body_)) return detail::FromBt(r->getAngularVelocity());
  return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (btRigidBody* r = Built(body_)) {
    r->setAngularVelocity(detail::ToBt(w) * r->getAngularFactor());
    r->activate(true);
  } else {
    angularVelocity_ = w;
  }
}

// A dynamic body takes the impulse at once: 6 N*s on 2 kg adds 3 m/s. A built body with
// isKinematic set ignores it. Otherwise it adds up in pendingImpulse_, which the next step applies
// or drops.
void Rigidbody::AddImpulse(Vec3 impulse) {
  btRigidBody* r = Built(body_);
  if (r && !body_->kinematic) {
    r->activate(true);
    r->applyCentralImpulse(detail::ToBt(impulse));
  } else if (!r || !isKinematic_) {
    // Not in Bullet yet, or following its transform only until the next step (its driver
    // just stopped): kept for that step, dropped if it still follows its transform then.
    pendingImpulse_ += impulse;
  }
}

// Same three cases as AddImpulse. Several calls before a step add up, both in Bullet and in
// pendingForce_.
void Rigidbody::AddForce(Vec3 force) {
  btRigidBody* r = Built(body_);
  if (r && !body_->kinematic) {
    r->activate(true);
    r->applyCentralForce(detail::ToBt(force));
  } else if (!r || !isKinematic_) {
    pendingForce_ += force;
  }
}

void Rigidbody::WakeUp() {
  if (btRigidBody* r = Built(body_)) r->activate(true);
}

bool Rigidbody::isSleeping() const {
  btRigidBody* r = Built(body_);
  // Bullet's intermediate state, wanting to deactivate, does not count as asleep.
  return r && !body_->kinematic && r->getActivationState() == ISLAND_SLEEPING;
}

bool Rigidbody::followsTransform() const {
  // Once built, the answer is the mode Bullet is using now; before that it comes from the flag and
  // the static mark alone.
  if (Built(body_)) return body_->kinematic;
  return isKinematic_ || gameObject().isStatic();
}

Vec3 Rigidbody::worldCenterOfMass() const {
  // Bullet places a body's origin at its centre of mass, which BodyRecord::offset separates from
  // the object's own origin.
  if (btRigidBody* r = Built(body_)) return detail::FromBt(r->getCenterOfMassPosition());
  return transform().position();
}

// ------------------------------------------------------------------ Colliders

void Collider::CommonFields(FieldVisitor& v) {
  v("center", center_);  // metres, object space
  v("isTrigger", isTrigger_);
  v("friction", friction_);
  RejectNegative(v, "friction", friction_);
  v("bounciness", bounciness_);
  RejectNegative(v, "bounciness", bounciness_);
}

// Only records the collider; its Bullet shape is made when the next step syncs the structure.
void Collider::OnEnable() { SceneOf(*this).Register(*this); }

void Collider::OnDisable() {
  if (record_) SceneOf(*this).Unregister(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // Walks upward from the collider's own object, so the nearest body wins; a disabled Rigidbody is
  // passed over and the search goes on above it.
  for (const Transform* t = &transform(); t; t = t->parent())
    for (auto& c : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

void Collider::ShapeChanged() {
  // Only marks the record dirty, so several setters called between two steps cost one rebuild.
  if (record_) SceneOf(*this).ShapeChanged(*this);
}

void Collider::SetCenter(Vec3 value) {
  center_ = value;
  ShapeChanged();
}

void Collider::SetTrigger(bool value) {
  // A real change rebuilds the body, since triggers add no mass and the centre of mass may move;
  // setting the same value skips that.
  if (isTrigger_ == value) return;
  isTrigger_ = value;
  ShapeChanged();
}

void Collider::SetFriction(float value) {
  friction_ = std::max(0.0f, value);
  // No rebuild needed: CombineMaterials reads the record as contact points are made. Frictions 0.6
  // and 0.2 give 0.4 for the pair.
  if (record_) record_->friction = friction_;
}

void Collider::SetBounciness(float value) {
  bounciness_ = std::max(0.0f, value);
  if (record_) record_->bounciness = bounciness_;
}

void BoxCollider::Fields(FieldVisitor& v) {
  CommonFields(v);
  v("size", size_);  // metres, edge lengths
  if (v.reading() && !(size_.x >= 0 && size_.y >= 0 && size_.z >= 0)) v.Reject("size", "must not be negative");
}

void BoxCollider::SetSize(Vec3 value) {
  // Zero is allowed here; MakeShape raises each half extent to at least 0.001 m.
  size_ = {std::max(0.0f, value.x), std::max(0.0f, value.y), std::max(0.0f, value.z)};
  ShapeChanged();
}

void SphereCollider::Fields(FieldVisitor& v) {
  CommonFields(v);
  v("radius", radius_);  // metres
  RejectNegative(v, "radius", radius_);
}

void SphereCollider::SetRadius(float value) {
  radius_ = std::max(0.0f, value);
  ShapeChanged();
}

void CapsuleCollider::Fields(FieldVisitor& v) {
  CommonFields(v);
  v("radius", radius_);  // metres
  RejectNegative(v, "radius", radius_);
  v("height", height_);  // metres, end to end
  RejectNegative(v, "height", height_);
  v("direction", direction_);  // 0 = X, 1 = Y, 2 = Z
  if (v.reading() && (direction_ < 0 || direction_ > 2)) v.Reject("direction", "must be 0 (X), 1 (Y) or 2 (Z)");
}

void CapsuleCollider::SetRadius(float value) {
  radius_ = std::max(0.0f, value);
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float value) {
  // MakeShape takes both round ends off the height. At scale 1 with radius 0.5, height 2 leaves a
  // cylinder of 1 m, and height 1 or less leaves a plain sphere.
  height_ = std::max(0.0f, value);
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  // Out-of-range axes are clamped here (5 becomes 2), whereas Fields rejects them on reading.
  direction_ = std::clamp(axis, 0, 2);
  ShapeChanged();
}

// ------------------------------------------------------------------ Joints

void Joint::JointFields(FieldVisitor& v) {
  v("connectedBody", connectedBody_);
  v("anchor", anchor_);  // metres, own object space
  v("axis", axis_);
  if (v.reading() && axis_.LengthSquared() == 0) v.Reject("axis", "must not be zero");
}

// Unlike bodies and colliders, a joint captures its rest pose right here, so the objects must
// already be posed when it is enabled.
void Joint::OnEnable() { SceneOf(*this).Register(*this); }

void Joint::OnDisable() {
  if (record_) SceneOf(*this).Unregister(*this);
}

void Joint::Changed() {
  // False keeps the captured rest pose: the constraint is remade with new limits, but the zero
  // angle stays where it was.
  if (record_) SceneOf(*this).JointChanged(*this, false);
}

void Joint::SetConnectedBody(Rigidbody* body) {
  connectedBody_ = body;
  // True captures the frames again from the current poses, so the pose at this moment becomes the
  // new rest pose.
  if (record_) SceneOf(*this).JointChanged(*this, true);
}

void Joint::SetAnchor(Vec3 value) {
  anchor_ = value;
  if (record_) SceneOf(*this).JointChanged(*this, true);
}

void Joint::SetAxis(Vec3 value) {
  // A zero vector gives no direction, so the old axis stays. Any other length will do, as
  // JointBasis normalises it.
  if (value.LengthSquared() == 0) return;
  axis_ = value;
  if (record_) SceneOf(*this).JointChanged(*this, true);
}

void ConeTwistJoint::Fields(FieldVisitor& v) {
  JointFields(v);
  v("swingSpan1", swingSpan1_);  // degrees
  RejectNegative(v, "swingSpan1", swingSpan1_);
  v("swingSpan2", swingSpan2_);  // degrees
  RejectNegative(v, "swingSpan2", swingSpan2_);
  v("twistSpan", twistSpan_);  // degrees
  RejectNegative(v, "twistSpan", twistSpan_);
}

void ConeTwistJoint::SetLimits(float swingSpan1, float swingSpan2, float twistSpan) {
  swingSpan1_ = std::max(0.0f, swingSpan1);
  swingSpan2_ = std::max(0.0f, swingSpan2);
  twistSpan_ = std::max(0.0f, twistSpan);
  Changed();
}

void HingeJoint::Fields(FieldVisitor& v) {
  JointFields(v);
  v("lowerLimit", lowerLimit_);  // degrees
  v("upperLimit", upperLimit_);  // degrees
  if (v.reading() && !(lowerLimit_ <= upperLimit_)) v.Reject("upperLimit", "must not be below lowerLimit");
}

void HingeJoint::SetLimits(float lower, float upper) {
  // Limits given in reverse are put in order: (30, -10) becomes -10 to 30. CreateJoint relies on
  // lower <= upper when it negates and swaps them for Bullet.
  lowerLimit_ = std::min(lower, upper);
  upperLimit_ = std::max(lower, upper);
  Changed();
}

// ------------------------------------------------------------------ PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(&engine),
      shared_(std::make_unique<detail::PhysicsShared>()),
      scene_(std::make_unique<detail::PhysicsScene>(engine, *shared_)) {}

// The scene takes its objects out of the shared dispatcher and broadphase, so it must go while
// shared_ is still alive.
PhysicsWorld::~PhysicsWorld() { scene_.reset(); }

void PhysicsWorld::Renew() {
  if (scene_->pristine()) return;
  // The old world goes first: its objects give the shared pieces back.
  scene_.reset();
  // The constructor registers the surviving components again. That works only because the old
  // scene's destructor cleared their record pointers; Register returns early when one is set.
  scene_ = std::make_unique<detail::PhysicsScene>(*engine_, *shared_);
}

// Contacts found here are only queued; callbacks run in DeliverContacts, so game code never runs
// in the middle of a step.
void PhysicsWorld::Step(float dt) { scene_->Step(dt); }
void PhysicsWorld::DeliverContacts() { scene_->DeliverContacts(); }
Vec3 PhysicsWorld::gravity() const { return detail::FromBt(scene_->gravity()); }
// Also sets gravity on each body in the world and wakes the dynamic ones, since a sleeping body
// would ignore the change.
void PhysicsWorld::SetGravity(Vec3 g) { scene_->SetGravity(detail::ToBt(g)); }
int64_t PhysicsWorld::stepCount() const { return scene_->stepCount(); }
// A newly enabled body counts only after the next step has built it, while colliderCount includes
// a collider as soon as it registers.
int PhysicsWorld::bodyCount() const { return scene_->bodyCount(); }
int PhysicsWorld::colliderCount() const { return scene_->colliderCount(); }

// Only the concrete types are listed. A new shape also needs a case in MakeShape, and a new joint
// a branch in CreateJoint.
void RegisterPhysicsComponents(ComponentRegistry& registry) {
  registry.Register<Rigidbody>("Rigidbody");
  registry.Register<BoxCollider>("BoxCollider");
  registry.Register<SphereCollider>("SphereCollider");
  registry.Register<CapsuleCollider>("CapsuleCollider");
  registry.Register<ConeTwistJoint>("ConeTwistJoint");
  registry.Register<HingeJoint>("HingeJoint");
}

}  // namespace platform
