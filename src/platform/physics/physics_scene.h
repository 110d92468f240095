// The Bullet side of the physics service: records of bodies, shapes and joints, and the
// world that steps them. Included by the physics sources only (game code never sees Bullet).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/physics.h"

namespace platform::detail {

class PhysicsScene;

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Bullet pulls a kinematic body's pose from here each step. Dynamic poses are read from the
// body itself after the step, so writes are ignored.
struct TargetMotionState final : btMotionState {
  btTransform pose = btTransform::getIdentity();
  void getWorldTransform(btTransform& t) const override { t = pose; }
  void setWorldTransform(const btTransform&) override {}
};

// What a Bullet collision object's user pointer holds (told apart by its user index).
enum ObjectKind : int { kNoKind = 0, kBodyObject = 1, kShapeObject = 2 };

struct BodyRecord;

// One enabled collider.
struct ShapeRecord {
  Collider* collider = nullptr;   // null once it left the world; the record goes at the next sync
  GameObject* object = nullptr;   // its object: the owner of a static collider
  uint32_t seq = 0;               // creation order in this world: the stable id of contact pairs
  BodyRecord* body = nullptr;     // null: static
  bool trigger = false;
  bool dirty = true;              // geometry or kind changed: rebuild
  float friction = 0.6f;
  float bounciness = 0;
  std::unique_ptr<btCollisionShape> shape;
  // Its own collision object: a static solid (a mass-0 body) or a trigger. A body's solid
  // colliders have none: they are children of the body's compound.
  std::unique_ptr<btCollisionObject> object3d;
  bool inWorld = false;
  btTransform local = btTransform::getIdentity();  // pose in its body's frame
  Vec3 lastPos{};                 // static: its object's pose when last placed
  Quat lastRot{};
};

// One enabled Rigidbody.
struct BodyRecord {
  Rigidbody* rb = nullptr;        // null once it left the world
  uint32_t seq = 0;
  TargetMotionState motion;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rigid;
  std::vector<ShapeRecord*> solids;    // by compound child index
  std::vector<ShapeRecord*> triggers;
  std::vector<BodyRecord*> joined;     // bodies linked to this one by a joint
  // The body frame (centre of mass and principal axes as Bullet sees them) in the object's
  // unscaled frame: at the collider of a one-collider body, else at the colliders' centre.
  btTransform offset = btTransform::getIdentity();
  btVector3 preVelocity{0, 0, 0};      // velocities as the last step began (impact speeds)
  btVector3 preSpin{0, 0, 0};
  btVector3 unitInertia{0.1f, 0.1f, 0.1f};  // diagonal inertia for 1 kg
  float minHalfExtent = 0.1f;          // metres, for swept collision
  bool inWorld = false;
  bool kinematic = false;              // the mode Bullet has now
  bool dirty = true;                   // colliders changed: rebuild the compound
  int depth = 0;                       // ancestors of its object (write-back order)
  bool wasAsleep = false;              // asleep as the last step began
  Vec3 lastPos{};                      // its object's world pose as last read or written
  Quat lastRot{};
};

// One enabled joint.
struct JointRecord {
  Joint* joint = nullptr;
  uint32_t seq = 0;
  bool dirty = true;
  BodyRecord* own = nullptr;
  BodyRecord* other = nullptr;         // null: the world
  std::unique_ptr<btTypedConstraint> constraint;
  // The joint frame relative to each body's object, taken when the joint came in.
  GameObject* ownObject = nullptr;
  GameObject* otherObject = nullptr;   // null: world
  btTransform frameInOwn = btTransform::getIdentity();
  btTransform frameInOther = btTransform::getIdentity();
  bool warned = false;
};

// A pair of colliders touching after a step.
struct TouchingPair {
  uint64_t key = 0;  // lower seq in the high half
  ShapeRecord* a = nullptr;
  ShapeRecord* b = nullptr;
  btVector3 point{0, 0, 0};
  btVector3 normalOnA{0, 0, 0};  // from b towards a
  float distance = 0;
};

// A pair with manifold points, and A's velocity relative to B as it came near.
struct NearPair {
  uint64_t key = 0;
  btVector3 relative{0, 0, 0};
};

// A pair that started touching, waiting for delivery.
struct PendingContact {
  Ref<Collider> a, b;
  Ref<GameObject> aBody, bBody;  // the objects of their bodies, if any
  Vec3 point{};
  Vec3 normalOnA{};
  Vec3 relativeVelocityOfA{};
  bool trigger = false;
};

// Sweep and prune that remembers the highest handle it has given out since its free list was
// last put in order, so that putting it in order again (resetPool, once empty) relinks only
// those: every handle above was never taken since and still points at the next one. The
// whole list is thousands of handles, most of a megabyte to walk at every load.
class SweepAndPrune final : public btAxisSweep3 {
 public:
  using btAxisSweep3::btAxisSweep3;
  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void resetPool(btDispatcher* dispatcher) override;

 private:
  unsigned short highest_ = 0;
};

// What one scene's world may take over from the last one without changing a single
// result: the collision configuration (its pools of manifolds and algorithms, free again
// once the old world is gone), the broadphase (its handles, given out again in the
// order of a new one once it is empty) and the dispatcher (once the old world's pairs are
// gone it holds no manifold: only its tables of pair algorithms, the same for every
// world). Building them is most of a world's cost.
struct PhysicsShared {
  PhysicsShared();
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  // Sweep and prune over fixed bounds: its handles are allocated once, where the tree
  // broadphase allocates nodes as bodies move. Objects beyond the bounds still collide.
  SweepAndPrune broadphase;
};

class PhysicsScene {
 public:
  PhysicsScene(Engine& engine, PhysicsShared& shared);
  ~PhysicsScene();
  PhysicsScene(const PhysicsScene&) = delete;
  PhysicsScene& operator=(const PhysicsScene&) = delete;

  void Step(float dt);
  void DeliverContacts();

  void Register(Rigidbody& rb);
  void Unregister(Rigidbody& rb);
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void Register(Joint& joint);
  void Unregister(Joint& joint);
  void ShapeChanged(Collider& collider);
  void JointChanged(Joint& joint, bool recapture);

  // Puts a built body in the mode it should have now (kinematic or dynamic).
  void UpdateMode(BodyRecord& b);
  // Rigidbody settings applied to a built body.
  void ApplySettings(BodyRecord& b);
  void ApplyGravity(BodyRecord& b);
  btVector3 gravity() const { return gravity_; }
  void SetGravity(const btVector3& g);

  int64_t stepCount() const { return steps_; }
  // Nothing has been added to it nor stepped: a new world would be the same.
  bool pristine() const { return nextSeq_ == 1 && steps_ == 0 && gravity_ == btVector3(0, -9.81f, 0); }
  int bodyCount() const;
  int colliderCount() const;

  // The collider a collision object (and compound child index) stands for.
  static ShapeRecord* Resolve(const btCollisionObject* object, int childIndex);
  // Whether two collision objects may touch at all (same body, same static object, joined).
  static bool MayPair(const btCollisionObject* a, const btCollisionObject* b);

 private:
  void SyncStructure();
  BodyRecord* FindBody(GameObject& object) const;
  void RebuildBody(BodyRecord& b);
  void AddBodyToWorld(BodyRecord& b, bool kinematic);
  void SwitchMode(BodyRecord& b, bool kinematic);
  void RemoveBodyFromWorld(BodyRecord& b);
  bool HasRoom(const GameObject& object);
  void CreateStatic(ShapeRecord& s);
  void RemoveShapeObject(ShapeRecord& s);
  static GameObject* NearestBodyObject(const Joint& joint);
  void CaptureJointFrames(JointRecord& j, GameObject* ownObject);
  bool CreateJoint(JointRecord& j);
  void DropJoint(JointRecord& j);
  void RebuildJoins();
  void RebuildWriteOrder();
  bool WantsKinematic(BodyRecord& b, int* depth) const;
  void CollectContacts();
  void Notify(GameObject& object, const Contact& contact, bool trigger);
  void PurgePairsWith(uint32_t seq);

  Engine* engine_;
  btDefaultCollisionConfiguration& config_;
  btCollisionDispatcher& dispatcher_;
  SweepAndPrune& broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_;
  struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  } filter_;
  std::unique_ptr<btRigidBody> fixedBody_;  // the world end of joints with no connected body
  btVector3 gravity_{0, -9.81f, 0};

  std::vector<std::unique_ptr<BodyRecord>> bodies_;
  std::vector<std::unique_ptr<ShapeRecord>> shapes_;
  std::vector<std::unique_ptr<JointRecord>> joints_;
  std::vector<BodyRecord*> writeOrder_;  // dynamic write-back: parents before children
  std::vector<TouchingPair> touching_;
  std::vector<uint64_t> previousKeys_;
  std::vector<uint64_t> currentKeys_;
  std::vector<NearPair> previousNear_;
  std::vector<NearPair> currentNear_;
  std::vector<PendingContact> pending_;
  uint32_t nextSeq_ = 1;
  bool structureDirty_ = false;
  bool orderDirty_ = true;
  int64_t steps_ = 0;
  bool warnedFull_ = false;
};

}  // namespace platform::detail
