// The Bullet world of one scene: building bodies from components, stepping, writing poses
// back, and turning manifolds into contact events.
#include "platform/physics/physics_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/system/log.h"
#include "platform/time/time.h"

namespace platform::detail {

namespace {

constexpr float kMinExtent = 0.001f;       // metres: shapes never shrink below this
constexpr float kWorldHalfSize = 2000;     // metres: the broadphase's bounds
constexpr unsigned short kMaxObjects = 8000;  // collision objects a scene may hold
// Manifolds and collision algorithms held in the pools; Bullet takes more from the heap.
// A scene of the game keeps a few dozen pairs close: Bullet's default of 4,096 each costs
// milliseconds to set up.
constexpr int kPoolSize = 256;

btDefaultCollisionConstructionInfo SmallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kPoolSize;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kPoolSize;
  return info;
}
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kAll = btBroadphaseProxy::AllFilter;

struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  float volume = 0;   // m^3
  float minHalf = 0;  // metres
};

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

BuiltShape MakeShape(const Collider& c) {
  Vec3 s = Abs(c.transform().lossyScale());
  BuiltShape out;
  switch (c.shape()) {
    case Collider::Shape::Box: {
      Vec3 size = static_cast<const BoxCollider&>(c).size();
      btVector3 half(std::max(kMinExtent, size.x * s.x * 0.5f), std::max(kMinExtent, size.y * s.y * 0.5f),
                     std::max(kMinExtent, size.z * s.z * 0.5f));
      out.shape = std::make_unique<btBoxShape>(half);  // keeps its margin inside the box
      out.volume = 8 * half.x() * half.y() * half.z();
      out.minHalf = half[half.minAxis()];
      break;
    }
    case Collider::Shape::Sphere: {
      float r = std::max(kMinExtent, static_cast<const SphereCollider&>(c).radius() * std::max({s.x, s.y, s.z}));
      out.shape = std::make_unique<btSphereShape>(r);
      out.volume = 4.0f / 3.0f * kPi * r * r * r;
      out.minHalf = r;
      break;
    }
    case Collider::Shape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      int d = cap.direction();
      float along = d == 0 ? s.x : (d == 1 ? s.y : s.z);
      float across = d == 0 ? std::max(s.y, s.z) : (d == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
      float r = std::max(kMinExtent, cap.radius() * across);
      float cylinder = std::max(0.0f, cap.height() * along - 2 * r);
      if (d == 0) out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (d == 1) out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      else out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      out.volume = kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
      out.minHalf = r;
      break;
    }
  }
  return out;
}

btTransform ObjectFrame(const Transform& t) { return btTransform(ToBt(t.rotation()), ToBt(t.position())); }

// The body frame: the object's pose carried to the body's centre (its `offset`).
btTransform BodyFrame(Vec3 position, Quat rotation, const btTransform& offset) {
  return btTransform(ToBt(rotation), ToBt(position)) * offset;
}

// A collider's own pose in the world: its object's pose with the centre offset.
btTransform ColliderFrame(const Collider& c) {
  const Transform& t = c.transform();
  return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(c.center())));
}

// A world pose composed from the root down in one walk, without matrices (the engine's own
// reads build a matrix and normalise a rotation per level: most of a resting step). Physics
// only compares poses it computed this same way, so the arithmetic need only be repeatable.
struct Pose {
  Vec3 position{};
  Quat rotation{};
  Vec3 scale{1, 1, 1};
};

Pose Compose(const Pose& parent, const Transform& t) {
  Pose w;
  w.position = parent.position + parent.rotation * Scale(parent.scale, t.localPosition());
  w.rotation = parent.rotation * t.localRotation();
  w.scale = Scale(parent.scale, t.localScale());
  return w;
}

constexpr int kMaxChain = 64;

// The pose of t; also how many ancestors it has and whether one of them drives its
// descendants' poses (an enabled Animator), when asked.
Pose Walk(const Transform& t, int* depth = nullptr, bool* driven = nullptr) {
  const Transform* chain[kMaxChain];
  int n = 0, d = 0;
  bool drives = false;
  chain[n++] = &t;
  for (const Transform* a = t.parent(); a; a = a->parent()) {
    ++d;
    if (n < kMaxChain) chain[n++] = a;
    if (!driven || drives) continue;
    for (auto& c : a->gameObject().components())
      if (c->enabled() && !c->isDestroyed() && c->DrivesDescendantPoses()) {
        drives = true;
        break;
      }
  }
  if (depth) *depth = d;
  if (driven) *driven = drives;
  Pose w;
  if (const Transform* above = chain[n - 1]->parent())  // deeper than the chain: rare
    w = {above->position(), above->rotation(), above->lossyScale()};
  while (n > 0) w = Compose(w, *chain[--n]);
  return w;
}

float Divide(float a, float b) { return b != 0 ? a / b : a; }

// Damping Bullet applies per second, so that a step of dt shrinks v by 1 / (1 + drag * dt).
float BulletDamping(float drag) {
  if (drag <= 0) return 0;
  const float dt = Time::kFixedDelta;
  return Clamp01(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt));
}

// The joint frame in its object's space: cone-twist twists about X, a hinge turns about Z.
btMatrix3x3 JointBasis(const Joint& joint, bool hinge) {
  Vec3 a = joint.axis().Normalized();
  if (a.LengthSquared() == 0) a = Vec3::Right();
  Vec3 ref = std::fabs(Dot(a, Vec3::Right())) > 0.99f ? Vec3::Up() : Vec3::Right();
  Vec3 second = (ref - a * Dot(ref, a)).Normalized();
  Vec3 third = Cross(a, second);
  Vec3 c0 = hinge ? second : a, c1 = hinge ? third : second, c2 = hinge ? a : third;
  return btMatrix3x3(c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z);
}

bool DestroyPending(const GameObject& o) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (t->gameObject().destroyRequested()) return true;
  return false;
}

bool Reports(const Collider* c) {
  return c && c->isActiveAndEnabled() && !c->destroyRequested() && !DestroyPending(c->gameObject());
}

// Bullet calls this as a contact point is made: a pair uses the mean friction and bounce
// of its two colliders (per child of a compound, which Bullet itself cannot do).
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1) {
  ShapeRecord* a = PhysicsScene::Resolve(w0->getCollisionObject(), index0);
  ShapeRecord* b = PhysicsScene::Resolve(w1->getCollisionObject(), index1);
  if (a && b) {
    cp.m_combinedFriction = 0.5f * (a->friction + b->friction);
    cp.m_combinedRestitution = 0.5f * (a->bounciness + b->bounciness);
  }
  return false;
}

// Who owns a collision object for the "never with itself" rule: a body, or a static
// collider's object. Also gives the body, if any.
const void* OwnerOf(const btCollisionObject* o, BodyRecord** body) {
  *body = nullptr;
  if (o->getUserIndex() == kBodyObject) {
    *body = static_cast<BodyRecord*>(o->getUserPointer());
    return *body;
  }
  if (o->getUserIndex() == kShapeObject) {
    auto* s = static_cast<ShapeRecord*>(o->getUserPointer());
    *body = s->body;
    return s->body ? static_cast<const void*>(s->body) : static_cast<const void*>(s->object);
  }
  return o;
}

bool Joined(const BodyRecord* a, const BodyRecord* b) {
  return a && b && std::find(a->joined.begin(), a->joined.end(), b) != a->joined.end();
}

bool SameOwnerOrJoined(const ShapeRecord& a, const ShapeRecord& b) {
  const void* oa = a.body ? static_cast<const void*>(a.body) : static_cast<const void*>(a.object);
  const void* ob = b.body ? static_cast<const void*>(b.body) : static_cast<const void*>(b.object);
  return oa == ob || Joined(a.body, b.body);
}

}  // namespace

bool PhysicsScene::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  bool collides = (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                  (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
  return collides && MayPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                             static_cast<const btCollisionObject*>(p1->m_clientObject));
}

bool PhysicsScene::MayPair(const btCollisionObject* a, const btCollisionObject* b) {
  BodyRecord *ba, *bb;
  const void* oa = OwnerOf(a, &ba);
  const void* ob = OwnerOf(b, &bb);
  return oa != ob && !Joined(ba, bb);
}

ShapeRecord* PhysicsScene::Resolve(const btCollisionObject* object, int childIndex) {
  switch (object->getUserIndex()) {
    case kBodyObject: {
      auto* b = static_cast<BodyRecord*>(object->getUserPointer());
      if (childIndex >= 0 && childIndex < static_cast<int>(b->solids.size())) return b->solids[childIndex];
      return b->solids.size() == 1 ? b->solids[0] : nullptr;
    }
    case kShapeObject: return static_cast<ShapeRecord*>(object->getUserPointer());
    default: return nullptr;
  }
}

// ------------------------------------------------------------------ life

btBroadphaseProxy* SweepAndPrune::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                              void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                              btDispatcher* dispatcher) {
  btBroadphaseProxy* proxy = btAxisSweep3::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                                       collisionFilterMask, dispatcher);
  const auto index = static_cast<unsigned short>(static_cast<Handle*>(proxy) - m_pHandles);
  if (index > highest_) highest_ = index;
  return proxy;
}

void SweepAndPrune::resetPool(btDispatcher*) {
  if (m_numHandles != 0) return;  // as the base: only an empty one starts over
  // The order a new one gives them out in: 1, 2, ... and 0 after the last.
  m_firstFreeHandle = 1;
  for (unsigned i = 1; i <= highest_; ++i)
    m_pHandles[i].SetNextFree(i + 1 < m_maxHandles ? static_cast<unsigned short>(i + 1) : 0);
  highest_ = 0;
}

PhysicsShared::PhysicsShared()
    : config(SmallPools()),
      dispatcher(&config),
      broadphase(btVector3(-kWorldHalfSize, -kWorldHalfSize, -kWorldHalfSize),
                 btVector3(kWorldHalfSize, kWorldHalfSize, kWorldHalfSize), kMaxObjects, nullptr, true) {}

PhysicsScene::PhysicsScene(Engine& engine, PhysicsShared& shared)
    : engine_(&engine),
      config_(shared.config),
      dispatcher_(shared.dispatcher),
      broadphase_(shared.broadphase),
      world_(&dispatcher_, &broadphase_, &solver_, &config_) {
  // The last world left it empty: hand out its handles from the first again, as a new
  // broadphase would (pairs are ordered by them).
  broadphase_.resetPool(&dispatcher_);
  world_.setGravity(gravity_);
  // Sleeping and static objects keep their bounds; moved statics update theirs by hand.
  world_.setForceUpdateAllAabbs(false);
  world_.getPairCache()->setOverlapFilterCallback(&filter_);
  gContactAddedCallback = &CombineMaterials;
  fixedBody_ = std::make_unique<btRigidBody>(0, nullptr, nullptr);

  // Objects that survived a scene load bring their bodies, colliders and joints along.
  for (auto& o : engine.world().objects()) {
    if (o->isDestroyed() || !o->activeInHierarchy()) continue;
    for (auto& c : o->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) Register(*rb);
      else if (auto* col = dynamic_cast<Collider*>(c.get())) Register(*col);
      else if (auto* j = dynamic_cast<Joint*>(c.get())) Register(*j);
    }
  }
}

PhysicsScene::~PhysicsScene() {
  for (auto& j : joints_) {
    if (j->constraint) world_.removeConstraint(j->constraint.get());
    if (j->joint) j->joint->record_ = nullptr;
  }
  for (auto& s : shapes_) {
    RemoveShapeObject(*s);
    if (s->collider) s->collider->record_ = nullptr;
  }
  for (auto& b : bodies_) {
    if (b->rb) {
      // A surviving body keeps its motion into the next scene's world.
      if (b->rigid && !b->kinematic) {
        b->rb->velocity_ = FromBt(b->rigid->getLinearVelocity());
        b->rb->angularVelocity_ = FromBt(b->rigid->getAngularVelocity());
      }
      b->rb->body_ = nullptr;
    }
    if (b->rigid && b->inWorld) world_.removeRigidBody(b->rigid.get());
  }
  joints_.clear();
  bodies_.clear();
  shapes_.clear();
}

void PhysicsScene::Register(Rigidbody& rb) {
  if (rb.body_) return;
  auto b = std::make_unique<BodyRecord>();
  b->rb = &rb;
  b->seq = nextSeq_++;
  rb.body_ = b.get();
  bodies_.push_back(std::move(b));
  structureDirty_ = orderDirty_ = true;
}

void PhysicsScene::Unregister(Rigidbody& rb) {
  BodyRecord* b = rb.body_;
  if (!b) return;
  b->rb = nullptr;
  rb.body_ = nullptr;
  // Coming back (re-enabled, re-activated) starts from rest.
  rb.velocity_ = rb.angularVelocity_ = rb.pendingImpulse_ = rb.pendingForce_ = Vec3{};
  structureDirty_ = orderDirty_ = true;
}

void PhysicsScene::Register(Collider& c) {
  if (c.record_) return;
  auto s = std::make_unique<ShapeRecord>();
  s->collider = &c;
  s->object = &c.gameObject();
  s->seq = nextSeq_++;
  s->trigger = c.isTrigger();
  s->friction = c.friction();
  s->bounciness = c.bounciness();
  c.record_ = s.get();
  shapes_.push_back(std::move(s));
  structureDirty_ = true;
}

void PhysicsScene::Unregister(Collider& c) {
  ShapeRecord* s = c.record_;
  if (!s) return;
  s->collider = nullptr;
  c.record_ = nullptr;
  // Back in the world later, an overlap counts as a new contact.
  PurgePairsWith(s->seq);
  structureDirty_ = true;
}

void PhysicsScene::Register(Joint& joint) {
  if (joint.record_) return;
  auto j = std::make_unique<JointRecord>();
  j->joint = &joint;
  j->seq = nextSeq_++;
  joint.record_ = j.get();
  // The rest pose is the one the joint comes in with (before any animation moves the bones).
  CaptureJointFrames(*j, NearestBodyObject(joint));
  joints_.push_back(std::move(j));
  structureDirty_ = true;
}

void PhysicsScene::Unregister(Joint& joint) {
  JointRecord* j = joint.record_;
  if (!j) return;
  j->joint = nullptr;
  joint.record_ = nullptr;
  structureDirty_ = true;
}

void PhysicsScene::ShapeChanged(Collider& c) {
  if (!c.record_) return;
  c.record_->dirty = true;
  structureDirty_ = true;
}

void PhysicsScene::JointChanged(Joint& joint, bool recapture) {
  JointRecord* j = joint.record_;
  if (!j) return;
  if (recapture) CaptureJointFrames(*j, NearestBodyObject(joint));
  j->dirty = true;
  structureDirty_ = true;
}

int PhysicsScene::bodyCount() const {
  int n = 0;
  for (auto& b : bodies_)
    if (b->rb && b->inWorld) ++n;
  return n;
}

int PhysicsScene::colliderCount() const {
  int n = 0;
  for (auto& s : shapes_)
    if (s->collider) ++n;
  return n;
}

// ------------------------------------------------------------------ structure

BodyRecord* PhysicsScene::FindBody(GameObject& object) const {
  for (Transform* t = &object.transform(); t; t = t->parent())
    for (auto& c : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->body_) return rb->body_;
  return nullptr;
}

bool PhysicsScene::WantsKinematic(BodyRecord& b, int* depth) const {
  bool driven = false;
  Walk(b.rb->transform(), depth, &driven);
  return driven || b.rb->isKinematic_ || b.rb->gameObject().isStatic();
}

void PhysicsScene::SyncStructure() {
  structureDirty_ = false;
  orderDirty_ = true;

  // Joins as they were, to notice pairs that may collide again.
  std::vector<std::pair<uint32_t, uint32_t>> oldJoins;
  for (auto& b : bodies_)
    for (BodyRecord* o : b->joined)
      if (b->seq < o->seq) oldJoins.emplace_back(b->seq, o->seq);

  // 1. Which body each collider belongs to now; bodies whose colliders changed rebuild.
  for (auto& sp : shapes_) {
    ShapeRecord& s = *sp;
    if (!s.collider) {
      if (s.body) s.body->dirty = true;
      continue;
    }
    BodyRecord* want = FindBody(*s.object);
    bool trigger = s.collider->isTrigger();
    if (want != s.body || s.dirty || trigger != s.trigger) {
      if (s.body) s.body->dirty = true;
      if (want) want->dirty = true;
      s.body = want;
      s.trigger = trigger;
      s.dirty = true;
    }
  }

  // 2. Joints let go when they left or when one of their bodies changes.
  for (auto& jp : joints_) {
    JointRecord& j = *jp;
    if (!j.constraint) continue;
    bool keep = j.joint && !j.dirty;
    if (keep) {
      Rigidbody* conn = j.joint->connectedBody();
      keep = FindBody(j.joint->gameObject()) == j.own && (conn ? conn->body_ : nullptr) == j.other;
    }
    keep = keep && j.own->rb && !j.own->dirty && (!j.other || (j.other->rb && !j.other->dirty));
    if (!keep) DropJoint(j);
  }

  // 3. Out of Bullet: what goes and what rebuilds. Bullet leaves sleeping bodies asleep
  //    when their support goes, so anything solid leaving wakes them.
  bool wake = false;
  for (auto& b : bodies_)
    if (!b->rb || b->dirty) {
      wake = wake || b->inWorld;
      RemoveBodyFromWorld(*b);
    }
  for (auto& s : shapes_)
    if (!s->collider || s->dirty) {
      wake = wake || (s->inWorld && !s->body && !s->trigger);
      RemoveShapeObject(*s);
    }

  // 4. Forget what left.
  std::erase_if(joints_, [](const std::unique_ptr<JointRecord>& j) { return !j->joint; });
  std::erase_if(bodies_, [](const std::unique_ptr<BodyRecord>& b) { return !b->rb; });
  std::erase_if(shapes_, [](const std::unique_ptr<ShapeRecord>& s) { return !s->collider; });
  RebuildJoins();

  // 5. Rebuild, in creation order.
  for (auto& b : bodies_)
    if (b->dirty) RebuildBody(*b);
  for (auto& s : shapes_)
    if (!s->body && !s->object3d && s->dirty) CreateStatic(*s);
  for (auto& j : joints_)
    if (!j->constraint) CreateJoint(*j);

  if (wake)
    for (auto& b : bodies_)
      if (b->inWorld && !b->kinematic) b->rigid->activate(true);

  // 6. Bodies no longer joined may touch again: let the broadphase pair them afresh.
  for (auto [sa, sb] : oldJoins) {
    BodyRecord *a = nullptr, *b = nullptr;
    for (auto& r : bodies_) {
      if (r->seq == sa) a = r.get();
      if (r->seq == sb) b = r.get();
    }
    if (!a || !b || Joined(a, b)) continue;
    for (BodyRecord* r : {a, b}) {
      if (r->inWorld) world_.refreshBroadphaseProxy(r->rigid.get());
      for (ShapeRecord* t : r->triggers)
        if (t->inWorld) world_.refreshBroadphaseProxy(t->object3d.get());
    }
  }
}

void PhysicsScene::RebuildJoins() {
  for (auto& b : bodies_) b->joined.clear();
  for (auto& j : joints_) {
    if (!j->joint) continue;
    BodyRecord* own = FindBody(j->joint->gameObject());
    Rigidbody* conn = j->joint->connectedBody();
    BodyRecord* other = conn ? conn->body_ : nullptr;
    if (!own || !other || own == other || Joined(own, other)) continue;
    own->joined.push_back(other);
    other->joined.push_back(own);
  }
}

void PhysicsScene::RemoveBodyFromWorld(BodyRecord& b) {
  if (b.rigid && b.inWorld) world_.removeRigidBody(b.rigid.get());
  b.inWorld = false;
  for (ShapeRecord* t : b.triggers) RemoveShapeObject(*t);
}

void PhysicsScene::RemoveShapeObject(ShapeRecord& s) {
  if (s.object3d && s.inWorld) world_.removeCollisionObject(s.object3d.get());
  s.inWorld = false;
  s.object3d.reset();
}

namespace {
std::unique_ptr<btCollisionObject> MakeTrigger(ShapeRecord& s, const btTransform& frame) {
  auto o = std::make_unique<btCollisionObject>();
  o->setCollisionShape(s.shape.get());
  o->setWorldTransform(frame);
  o->setInterpolationWorldTransform(frame);
  // Reports overlaps, pushes nothing, never sleeps (it must see sleeping bodies arrive).
  o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  o->setUserPointer(&s);
  o->setUserIndex(kShapeObject);
  return o;
}
}  // namespace

bool PhysicsScene::HasRoom(const GameObject& object) {
  // The broadphase has a fixed number of handles; past it Bullet would corrupt itself.
  if (world_.getNumCollisionObjects() < kMaxObjects) return true;
  if (!warnedFull_)
    engine_->log().Error("physics: more than " + std::to_string(kMaxObjects) + " colliders in the scene; " +
                         object.Path() + " and any further ones are left out");
  warnedFull_ = true;
  return false;
}

void PhysicsScene::CreateStatic(ShapeRecord& s) {
  Collider& c = *s.collider;
  s.dirty = false;
  if (!HasRoom(c.gameObject())) return;
  s.shape = MakeShape(c).shape;
  btTransform frame = ColliderFrame(c);
  Pose pose = Walk(c.transform());
  s.lastPos = pose.position;
  s.lastRot = pose.rotation;
  if (s.trigger) {
    s.object3d = MakeTrigger(s, frame);
    world_.addCollisionObject(s.object3d.get(), kTriggerGroup, kAll);
    s.object3d->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    auto r = std::make_unique<btRigidBody>(0, nullptr, s.shape.get());
    r->setWorldTransform(frame);
    r->setInterpolationWorldTransform(frame);
    r->setUserPointer(&s);
    r->setUserIndex(kShapeObject);
    r->setCollisionFlags(r->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    world_.addRigidBody(r.get(), kStaticGroup, kAll ^ kStaticGroup);
    s.object3d = std::move(r);
  }
  s.inWorld = true;
}

void PhysicsScene::RebuildBody(BodyRecord& b) {
  Rigidbody& rb = *b.rb;
  Transform& t = rb.transform();
  Pose pose = Walk(t);
  Vec3 position = pose.position;
  Quat rotation = pose.rotation;
  btTransform toObject = btTransform(ToBt(rotation), ToBt(position)).inverse();

  b.solids.clear();
  b.triggers.clear();
  for (auto& s : shapes_)
    if (s->collider && s->body == &b) (s->trigger ? b.triggers : b.solids).push_back(s.get());

  // Shapes and their poses in the object's frame; mass spread by volume.
  std::vector<float> volumes;
  float totalVolume = 0;
  btVector3 weighted(0, 0, 0);
  float minHalf = 1e9f;
  for (ShapeRecord* s : b.solids) {
    BuiltShape built = MakeShape(*s->collider);
    s->shape = std::move(built.shape);
    s->local = toObject * ColliderFrame(*s->collider);
    volumes.push_back(built.volume);
    totalVolume += built.volume;
    weighted += s->local.getOrigin() * built.volume;
    minHalf = std::min(minHalf, built.minHalf);
  }
  for (ShapeRecord* s : b.triggers) {
    s->shape = MakeShape(*s->collider).shape;
    s->local = toObject * ColliderFrame(*s->collider);
  }
  b.minHalfExtent = b.solids.empty() ? 0.1f : minHalf;

  std::unique_ptr<btCompoundShape> compound;
  btCollisionShape* shape = nullptr;
  btVector3 inertia(0.1f, 0.1f, 0.1f);  // a body with no solid collider: a 1 m ball
  if (b.solids.size() == 1) {
    // One collider: the body is that shape, framed at it. Bullet's own inertia is exact
    // then, and swept collision works (Bullet sweeps convex shapes only).
    ShapeRecord* s = b.solids[0];
    b.offset = s->local;
    s->local.setIdentity();
    s->shape->calculateLocalInertia(1, inertia);
    shape = s->shape.get();
  } else {
    // Several: a compound about their volume-weighted centre. Its inertia sums the parts
    // on the object's axes (Bullet keeps only the diagonal).
    btVector3 com = totalVolume > 0 ? weighted / totalVolume : btVector3(0, 0, 0);
    b.offset = btTransform(btQuaternion::getIdentity(), com);
    if (!b.solids.empty()) inertia.setZero();
    compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    for (size_t i = 0; i < b.solids.size(); ++i) {
      ShapeRecord* s = b.solids[i];
      float m = volumes[i] / totalVolume;
      btVector3 own;
      s->shape->calculateLocalInertia(m, own);
      const btMatrix3x3& basis = s->local.getBasis();
      btVector3 d = s->local.getOrigin() - com;
      for (int a = 0; a < 3; ++a) {
        float rotated = 0;
        for (int k = 0; k < 3; ++k) rotated += basis[a][k] * basis[a][k] * own[k];
        inertia[a] += rotated + m * (d.length2() - d[a] * d[a]);
      }
      s->local.setOrigin(d);
      compound->addChildShape(s->local, s->shape.get());
    }
    shape = compound.get();
  }
  for (int a = 0; a < 3; ++a) inertia[a] = std::max(inertia[a], 1e-6f);
  b.unitInertia = inertia;
  btTransform fromBody = b.offset.inverse();
  for (ShapeRecord* s : b.triggers) s->local = fromBody * s->local;

  btTransform frame = BodyFrame(position, rotation, b.offset);
  b.motion.pose = frame;
  bool existed = b.rigid != nullptr;
  btVector3 v(0, 0, 0), w(0, 0, 0);
  if (!existed) {
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, &b.motion, shape, inertia * rb.mass_);
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserPointer(&b);
    b.rigid->setUserIndex(kBodyObject);
    b.rigid->setFlags(b.rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  } else {
    v = b.rigid->getLinearVelocity();
    w = b.rigid->getAngularVelocity();
    b.rigid->setCollisionShape(shape);
  }
  b.compound = std::move(compound);
  b.rigid->setCenterOfMassTransform(frame);
  b.rigid->setInterpolationWorldTransform(frame);

  int depth = 0;
  bool kinematic = WantsKinematic(b, &depth);
  b.depth = depth;
  AddBodyToWorld(b, kinematic);
  if (existed) {
    b.rigid->setLinearVelocity(v);
    b.rigid->setAngularVelocity(w);
  } else {
    b.rigid->setLinearVelocity(ToBt(rb.velocity_));
    b.rigid->setAngularVelocity(ToBt(rb.angularVelocity_));
    if (!kinematic) {
      b.rigid->applyCentralImpulse(ToBt(rb.pendingImpulse_));
      b.rigid->applyCentralForce(ToBt(rb.pendingForce_));
    }
    rb.velocity_ = rb.angularVelocity_ = rb.pendingImpulse_ = rb.pendingForce_ = Vec3{};
  }
  ApplySettings(b);

  for (ShapeRecord* s : b.triggers) {
    s->dirty = false;
    if (!HasRoom(*s->object)) continue;
    s->object3d = MakeTrigger(*s, frame * s->local);
    world_.addCollisionObject(s->object3d.get(), kTriggerGroup, kAll);
    s->object3d->forceActivationState(DISABLE_DEACTIVATION);
    s->inWorld = true;
  }
  for (ShapeRecord* s : b.solids) s->dirty = false;
  b.lastPos = position;
  b.lastRot = rotation;
  b.dirty = false;
}

void PhysicsScene::AddBodyToWorld(BodyRecord& b, bool kinematic) {
  b.inWorld = false;
  if (!HasRoom(b.rb->gameObject())) return;
  btRigidBody& r = *b.rigid;
  int flags = r.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (kinematic) {
    // Mass 0 and the kinematic flag: Bullet derives its velocity from the motion state.
    r.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    r.setMassProps(0, btVector3(0, 0, 0));
    r.updateInertiaTensor();
    // Held where it is until its transform says otherwise; its motion is measured from here.
    b.motion.pose = r.getWorldTransform();
    r.setInterpolationWorldTransform(r.getWorldTransform());
    world_.addRigidBody(&r, kStaticGroup, kAll ^ kStaticGroup);
    r.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Clearing the flag alone would leave it static: mass, inertia and activation too.
    r.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    float mass = b.rb->mass_;
    r.setMassProps(mass, b.unitInertia * mass);
    r.updateInertiaTensor();
    r.forceActivationState(ACTIVE_TAG);
    r.setDeactivationTime(0);
    world_.addRigidBody(&r, kDynamicGroup, kAll);
  }
  b.kinematic = kinematic;
  b.inWorld = true;
  ApplyGravity(b);
}

void PhysicsScene::SwitchMode(BodyRecord& b, bool kinematic) {
  // Switching needs the body out of the world; Bullet keeps the velocity it derived.
  world_.removeRigidBody(b.rigid.get());
  b.inWorld = false;
  AddBodyToWorld(b, kinematic);
  ApplySettings(b);
}

void PhysicsScene::UpdateMode(BodyRecord& b) {
  if (!b.rb || !b.rigid || !b.inWorld) return;
  int depth = 0;
  if (WantsKinematic(b, &depth) != b.kinematic) SwitchMode(b, !b.kinematic);
}

void PhysicsScene::ApplyGravity(BodyRecord& b) {
  if (!b.rigid || !b.rb) return;
  // Set after adding: addRigidBody would overwrite it (BT_DISABLE_WORLD_GRAVITY guards that too).
  b.rigid->setGravity(b.rb->useGravity_ ? gravity_ : btVector3(0, 0, 0));
  if (!b.kinematic) b.rigid->activate(true);  // a sleeping body ignores new gravity
}

void PhysicsScene::ApplySettings(BodyRecord& b) {
  if (!b.rigid || !b.rb) return;
  Rigidbody& rb = *b.rb;
  btRigidBody& r = *b.rigid;
  r.setDamping(BulletDamping(rb.drag_), BulletDamping(rb.angularDrag_));
  btVector3 linear(rb.freezePositionX_ ? 0.f : 1.f, rb.freezePositionY_ ? 0.f : 1.f, rb.freezePositionZ_ ? 0.f : 1.f);
  btVector3 angular(rb.freezeRotationX_ ? 0.f : 1.f, rb.freezeRotationY_ ? 0.f : 1.f, rb.freezeRotationZ_ ? 0.f : 1.f);
  r.setLinearFactor(linear);
  r.setAngularFactor(angular);
  if (!b.kinematic) {
    r.setLinearVelocity(r.getLinearVelocity() * linear);
    r.setAngularVelocity(r.getAngularVelocity() * angular);
    r.activate(true);
  }
  if (rb.continuous_) {
    r.setCcdMotionThreshold(b.minHalfExtent);
    r.setCcdSweptSphereRadius(0.8f * b.minHalfExtent);
  } else {
    r.setCcdMotionThreshold(0);
    r.setCcdSweptSphereRadius(0);
  }
}

void PhysicsScene::SetGravity(const btVector3& g) {
  gravity_ = g;
  world_.setGravity(g);
  for (auto& b : bodies_)
    if (b->rb && b->inWorld) ApplyGravity(*b);
}

// ------------------------------------------------------------------ joints

GameObject* PhysicsScene::NearestBodyObject(const Joint& joint) {
  for (const Transform* t = &joint.transform(); t; t = t->parent())
    if (t->gameObject().GetComponent<Rigidbody>()) return &t->gameObject();
  return nullptr;
}

void PhysicsScene::CaptureJointFrames(JointRecord& j, GameObject* ownObject) {
  Joint& joint = *j.joint;
  bool hinge = dynamic_cast<HingeJoint*>(&joint) != nullptr;
  const Transform& jt = joint.transform();
  btTransform world = btTransform(ToBt(jt.rotation()), ToBt(jt.TransformPoint(joint.anchor()))) *
                      btTransform(JointBasis(joint, hinge));
  j.ownObject = ownObject;
  j.frameInOwn = ownObject ? ObjectFrame(ownObject->transform()).inverse() * world : world;
  Rigidbody* conn = joint.connectedBody();
  j.otherObject = conn ? &conn->gameObject() : nullptr;
  j.frameInOther = conn ? ObjectFrame(conn->transform()).inverse() * world : world;
}

bool PhysicsScene::CreateJoint(JointRecord& j) {
  Joint& joint = *j.joint;
  BodyRecord* own = FindBody(joint.gameObject());
  Rigidbody* conn = joint.connectedBody();
  if (!own) {
    if (!j.warned) engine_->log().Error(joint.gameObject().Path() + ": joint has no Rigidbody on its object or above");
    j.warned = true;
    return false;
  }
  // A connected body that is gone or disabled: the joint waits (it never pins to the world).
  if (joint.connectedBody_.WasAssigned() && !conn) return false;
  BodyRecord* other = conn ? conn->body_ : nullptr;
  if (conn && !other) return false;
  if (other == own) {
    if (!j.warned) engine_->log().Error(joint.gameObject().Path() + ": joint is connected to its own body");
    j.warned = true;
    return false;
  }
  if (!own->rigid || (other && !other->rigid)) return false;

  // Frames taken relative to other objects (the bodies changed since): take them again now.
  GameObject* ownObject = &own->rb->gameObject();
  GameObject* otherObject = other ? &other->rb->gameObject() : nullptr;
  if (j.ownObject != ownObject || j.otherObject != otherObject) CaptureJointFrames(j, ownObject);

  btTransform inOwn = own->offset.inverse() * j.frameInOwn;
  btTransform inOther = other ? other->offset.inverse() * j.frameInOther : j.frameInOther;
  btRigidBody& parent = other ? *other->rigid : *fixedBody_;
  if (auto* cone = dynamic_cast<ConeTwistJoint*>(&joint)) {
    auto c = std::make_unique<btConeTwistConstraint>(parent, *own->rigid, inOther, inOwn);
    c->setLimit(cone->swingSpan1() * kDegToRad, cone->swingSpan2() * kDegToRad, cone->twistSpan() * kDegToRad);
    j.constraint = std::move(c);
  } else if (auto* hinge = dynamic_cast<HingeJoint*>(&joint)) {
    auto h = std::make_unique<btHingeConstraint>(parent, *own->rigid, inOther, inOwn, false);
    // Bullet's hinge angle is the parent's turn relative to the child: limits flip sign.
    if (hinge->upperLimit() - hinge->lowerLimit() < 360)
      h->setLimit(-hinge->upperLimit() * kDegToRad, -hinge->lowerLimit() * kDegToRad);
    else
      h->setLimit(1, -1);  // low above high: free
    j.constraint = std::move(h);
  } else {
    return false;
  }
  world_.addConstraint(j.constraint.get(), true);  // joined bodies do not collide
  j.own = own;
  j.other = other;
  j.dirty = false;
  own->rigid->activate(true);
  if (other && !other->kinematic) other->rigid->activate(true);
  return true;
}

void PhysicsScene::DropJoint(JointRecord& j) {
  if (j.constraint) world_.removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.own = j.other = nullptr;
}

// ------------------------------------------------------------------ stepping

void PhysicsScene::RebuildWriteOrder() {
  writeOrder_.clear();
  for (auto& b : bodies_)
    if (b->rb && b->rigid) writeOrder_.push_back(b.get());
  // Parents first: writing a parent moves its children's world poses.
  std::stable_sort(writeOrder_.begin(), writeOrder_.end(),
                   [](const BodyRecord* a, const BodyRecord* b) { return a->depth < b->depth; });
  orderDirty_ = false;
}

void PhysicsScene::Step(float dt) {
  if (structureDirty_) SyncStructure();
  bool reorder = orderDirty_;

  // Bodies: mode, kinematic targets, teleports; triggers follow their bodies.
  for (auto& bp : bodies_) {
    BodyRecord& b = *bp;
    if (!b.rb || !b.rigid || !b.inWorld) continue;
    int depth = 0;
    bool driven = false;
    Pose pose = Walk(b.rb->transform(), &depth, &driven);
    bool kinematic = driven || b.rb->isKinematic_ || b.rb->gameObject().isStatic();
    if (depth != b.depth) {
      b.depth = depth;
      reorder = true;
    }
    if (kinematic != b.kinematic) SwitchMode(b, kinematic);
    // Pushes given while the body was being released (see Rigidbody::AddImpulse).
    Rigidbody& rb = *b.rb;
    if (!kinematic && (rb.pendingImpulse_ != Vec3{} || rb.pendingForce_ != Vec3{})) {
      b.rigid->applyCentralImpulse(ToBt(rb.pendingImpulse_));
      b.rigid->applyCentralForce(ToBt(rb.pendingForce_));
      b.rigid->activate(true);
    }
    rb.pendingImpulse_ = rb.pendingForce_ = Vec3{};
    Vec3 p = pose.position;
    Quat q = pose.rotation;
    btTransform frame;
    if (kinematic) {
      frame = BodyFrame(p, q, b.offset);
      b.motion.pose = frame;
    } else if (p != b.lastPos || q != b.lastRot) {
      // Game code wrote the transform: teleport, keep the velocity.
      frame = BodyFrame(p, q, b.offset);
      b.rigid->setCenterOfMassTransform(frame);
      b.rigid->activate(true);
    } else {
      frame = b.rigid->getWorldTransform();
    }
    b.lastPos = p;
    b.lastRot = q;
    b.wasAsleep = !b.rigid->isActive();
    b.preVelocity = b.rigid->getLinearVelocity();
    b.preSpin = b.rigid->getAngularVelocity();
    for (ShapeRecord* s : b.triggers)
      if (s->inWorld) s->object3d->setWorldTransform(frame * s->local);
  }
  if (reorder) RebuildWriteOrder();

  // Static colliders follow their transforms when game code moves them.
  bool wake = false;
  for (auto& sp : shapes_) {
    ShapeRecord& s = *sp;
    if (s.body || !s.inWorld || !s.collider || s.object->isStatic()) continue;
    Pose pose = Walk(s.collider->transform());
    Vec3 p = pose.position;
    Quat q = pose.rotation;
    if (p == s.lastPos && q == s.lastRot) continue;
    s.lastPos = p;
    s.lastRot = q;
    btTransform frame = ColliderFrame(*s.collider);
    s.object3d->setWorldTransform(frame);
    s.object3d->setInterpolationWorldTransform(frame);
    world_.updateSingleAabb(s.object3d.get());
    if (!s.trigger) wake = true;
  }
  if (wake)
    for (auto& b : bodies_)
      if (b->rb && b->inWorld && !b->kinematic) b->rigid->activate(true);

  world_.stepSimulation(dt, 0, dt);
  ++steps_;

  // Dynamic bodies back to their transforms, parents first (a child's write must come
  // after its parent's), through local poses.
  for (BodyRecord* b : writeOrder_) {
    if (b->kinematic || !b->inWorld) continue;
    Transform& t = b->rb->transform();
    Pose parent = t.parent() ? Walk(*t.parent()) : Pose{};
    if (b->wasAsleep && !b->rigid->isActive()) {
      // Asleep all step: Bullet left it be; only a parent's write can have shifted it.
      Pose now = Compose(parent, t);
      if (now.position == b->lastPos && now.rotation == b->lastRot) continue;
    }
    btTransform object = b->rigid->getWorldTransform() * b->offset.inverse();
    Quat toParent = parent.rotation.Conjugate();
    Vec3 local = toParent * (FromBt(object.getOrigin()) - parent.position);
    t.SetLocalPosition({Divide(local.x, parent.scale.x), Divide(local.y, parent.scale.y),
                        Divide(local.z, parent.scale.z)});
    t.SetLocalRotation(toParent * FromBt(object.getRotation()));
    Pose written = Compose(parent, t);
    b->lastPos = written.position;
    b->lastRot = written.rotation;
  }

  CollectContacts();
}

void PhysicsScene::PurgePairsWith(uint32_t seq) {
  auto involves = [seq](uint64_t k) {
    return static_cast<uint32_t>(k >> 32) == seq || static_cast<uint32_t>(k) == seq;
  };
  std::erase_if(previousKeys_, involves);
  std::erase_if(previousNear_, [&involves](const NearPair& n) { return involves(n.key); });
}

void PhysicsScene::CollectContacts() {
  // Every pair with manifold points, near or touching: Bullet's solver starts acting on a
  // pair as soon as it has points, so its impact speed is the one from the step it came near.
  touching_.clear();
  int manifolds = dispatcher_.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      ShapeRecord* s0 = Resolve(o0, pt.m_index0);
      ShapeRecord* s1 = Resolve(o1, pt.m_index1);
      if (!s0 || !s1 || s0 == s1 || !s0->collider || !s1->collider) continue;
      if (SameOwnerOrJoined(*s0, *s1)) continue;
      bool swap = s1->seq < s0->seq;
      TouchingPair tp;
      tp.a = swap ? s1 : s0;
      tp.b = swap ? s0 : s1;
      tp.key = (static_cast<uint64_t>(tp.a->seq) << 32) | tp.b->seq;
      tp.point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
      tp.normalOnA = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      tp.distance = pt.getDistance();
      touching_.push_back(tp);
    }
  }
  // One entry per pair (its deepest point), in a fixed order.
  std::sort(touching_.begin(), touching_.end(), [](const TouchingPair& x, const TouchingPair& y) {
    return x.key != y.key ? x.key < y.key : x.distance < y.distance;
  });
  touching_.erase(std::unique(touching_.begin(), touching_.end(),
                              [](const TouchingPair& x, const TouchingPair& y) { return x.key == y.key; }),
                  touching_.end());

  currentKeys_.clear();
  currentNear_.clear();
  size_t p = 0, q = 0;
  for (const TouchingPair& tp : touching_) {
    // A's velocity relative to B at the point as a step began: kept from the step the pair
    // came near (the solver has slowed it since), or the fastest approach seen while near.
    bool trigger = tp.a->trigger || tp.b->trigger;
    btVector3 rel(0, 0, 0);
    if (!trigger) {
      auto velocityAt = [&tp](const ShapeRecord* s) {
        if (!s->body || !s->body->rigid) return btVector3(0, 0, 0);
        const BodyRecord& b = *s->body;
        return b.preVelocity + b.preSpin.cross(tp.point - b.rigid->getCenterOfMassPosition());
      };
      rel = velocityAt(tp.a) - velocityAt(tp.b);
      while (q < previousNear_.size() && previousNear_[q].key < tp.key) ++q;
      if (q < previousNear_.size() && previousNear_[q].key == tp.key &&
          previousNear_[q].relative.dot(tp.normalOnA) < rel.dot(tp.normalOnA))
        rel = previousNear_[q].relative;
      currentNear_.push_back({tp.key, rel});
    }
    if (tp.distance > 0) continue;
    currentKeys_.push_back(tp.key);
    while (p < previousKeys_.size() && previousKeys_[p] < tp.key) ++p;
    if (p < previousKeys_.size() && previousKeys_[p] == tp.key) continue;  // already touching
    PendingContact e;
    e.a = tp.a->collider;
    e.b = tp.b->collider;
    if (tp.a->body && tp.a->body->rb) e.aBody = &tp.a->body->rb->gameObject();
    if (tp.b->body && tp.b->body->rb) e.bBody = &tp.b->body->rb->gameObject();
    e.point = FromBt(tp.point);
    e.normalOnA = FromBt(tp.normalOnA);
    e.relativeVelocityOfA = FromBt(rel);
    e.trigger = trigger;
    pending_.push_back(std::move(e));
  }
  previousKeys_.swap(currentKeys_);
  previousNear_.swap(currentNear_);
}

void PhysicsScene::Notify(GameObject& object, const Contact& contact, bool trigger) {
  if (!object.activeInHierarchy() || DestroyPending(object)) return;
  const auto& components = object.components();
  // Index loop: a callback may add components (they wait for the next contact).
  size_t n = components.size();
  for (size_t k = 0; k < n && k < components.size(); ++k) {
    Component* c = components[k].get();
    if (!c->isActiveAndEnabled() || c->destroyRequested()) continue;
    if (trigger) c->OnTriggerEnter(contact);
    else c->OnCollisionEnter(contact);
    if (DestroyPending(object)) return;
  }
}

void PhysicsScene::DeliverContacts() {
  for (size_t i = 0; i < pending_.size(); ++i) {
    const PendingContact& e = pending_[i];
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? e.a.get() : e.b.get();
      Collider* other = side == 0 ? e.b.get() : e.a.get();
      // A collider disabled or destroyed by an earlier call reports nothing more.
      if (!Reports(self) || !Reports(other)) break;
      Contact contact;
      contact.other = other;
      contact.otherObject = &other->gameObject();
      contact.otherTag = other->gameObject().tag();
      contact.point = e.point;
      contact.normal = side == 0 ? e.normalOnA : -e.normalOnA;
      contact.relativeVelocity = side == 0 ? e.relativeVelocityOfA : -e.relativeVelocityOfA;
      GameObject& own = self->gameObject();
      GameObject* body = (side == 0 ? e.aBody : e.bBody).get();
      Notify(own, contact, e.trigger);
      if (body && body != &own) Notify(*body, contact, e.trigger);
    }
  }
  pending_.clear();
}

}  // namespace platform::detail
