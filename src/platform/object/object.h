// Scene objects: GameObject, Transform and the Component base class.
//
// Every object lives in the engine's World, which owns it. The game keeps
// Ref<T> to objects; a destroyed object reads as empty through every Ref.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math/math.h"
#include "platform/object/block_pool.h"
#include "platform/object/ref.h"

namespace platform {

inline std::shared_ptr<LifeToken> NewLifeToken() { return std::allocate_shared<LifeToken>(BlockAllocator<LifeToken>()); }

class Engine;
class World;
class FieldVisitor;
class GameObject;
class Collider;
struct Sequence;

enum class Space { Self, World };

// Position, rotation and scale of a GameObject, relative to its parent.
// World values are derived through the parent chain on every read.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }
  const std::string& name() const;

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  void SetLocalRotation(Quat r) { localRotation_ = r.Normalized(); }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  void SetPositionAndRotation(Vec3 world, Quat rotationWorld);
  // World Euler angles in degrees, each in [0, 360).
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }

  // Turns by Euler angles (degrees): about the own axes (Self) or the world axes.
  void Rotate(Vec3 eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(Vec3 axis, float degrees, Space relativeTo = Space::Self);

  Vec3 up() const { return rotation() * Vec3::Up(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 forward() const { return rotation() * Vec3::Forward(); }

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const { return localToWorldMatrix().InverseAffine(); }
  Vec3 TransformPoint(Vec3 local) const { return localToWorldMatrix().TransformPoint(local); }
  Vec3 InverseTransformPoint(Vec3 world) const { return worldToLocalMatrix().TransformPoint(world); }

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  // Kept in small blocks: a scene load makes hundreds of these short lists.
  using Children = std::vector<Transform*, BlockAllocator<Transform*>>;
  const Children& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  // The first direct child with this exact name, or nullptr.
  Transform* Find(std::string_view childName) const;
  // The first descendant (depth first, this one excluded) with this exact name.
  Transform* FindDeep(std::string_view descendantName) const;
  Transform* root();
  bool IsChildOf(const Transform& ancestor) const;
  int siblingIndex() const;

 private:
  friend class World;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  Children children_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
};

// Base of every behaviour attached to a GameObject.
//
// Lifecycle, driven by the engine (see Engine for the frame order):
//  - Awake: once, when the object is first active in the hierarchy (for a
//    scene, after every object of the file exists and every reference in it
//    is resolved). AddComponent on an active object runs it during the call.
//    Other components of the same object exist; nothing is known of their Awake.
//  - OnEnable / OnDisable: whenever the component becomes enabled and active in
//    the hierarchy, or stops being so (OnEnable right after Awake).
//  - Start: once, before the component's first Update, in the frame's start
//    stage; every component awoken at that moment has run its Awake.
//  - Update each frame; FixedUpdate each fixed step (0.02 s of game time).
//  - OnTriggerEnter / OnCollisionEnter after a physics step, OnAnimationEvent
//    during the animation stage.
//  - OnDestroy at the end of the frame in which Destroy was called, or when a
//    scene reload removes the object.
// No order is promised among components handled at the same moment.
class Component;

// Which per-frame hooks a component type overrides (the world only calls those).
enum ComponentHooks : uint8_t { kUpdateHook = 1, kFixedUpdateHook = 2, kAllHooks = 3 };

// A new component of type T that knows which hooks T overrides; AddComponent<T> and the
// scene registry make them this way. A component made otherwise gets every hook called.
template <class T, class... Args>
std::unique_ptr<T> MakeComponent(Args&&... args);

class Component {
 public:
  PLATFORM_POOLED_ALLOCATION
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Lists the authored fields once, for reading, writing and checking scene data.
  virtual void Fields(FieldVisitor&) {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnTriggerEnter(const struct Contact&) {}
  virtual void OnCollisionEnter(const struct Contact&) {}
  virtual void OnAnimationEvent(std::string_view) {}
  virtual void OnDestroy() {}

  // True for a component that poses its object's descendants (an enabled Animator):
  // physics then drives the bodies below it from their transforms.
  virtual bool DrivesDescendantPoses() const { return false; }

  // Runs a timed sequence owned by this component; it ends with the component.
  void StartSequence(Sequence&& sequence);
  void StopAllSequences();

  // Short-hands for the engine's object operations.
  // A copy of a live object (nullptr, logged, if it cannot be built).
  GameObject* Instantiate(GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
  void Destroy(GameObject& object);
  void Destroy(Component& component);

  bool started() const { return started_; }
  bool isDestroyed() const { return destroyed_; }
  // Destroy was called (it happens at the end of the frame), or it is gone already.
  bool destroyRequested() const { return destroyRequested_ || destroyed_; }

 private:
  friend class GameObject;
  friend class World;
  friend const std::shared_ptr<LifeToken>& detail::TokenOf(const Component&);
  template <class T, class... Args>
  friend std::unique_ptr<T> MakeComponent(Args&&... args);
  GameObject* owner_ = nullptr;
  uint64_t seq_ = 0;           // attach order in its world: with its object's, the walk order
  uint32_t inLists_ = 0;       // the world's active lists that hold it (bits)
  uint32_t typeMask_ = 0;      // the world's type lists its type belongs to (bits)
  uint32_t maskEpoch_ = 0;     // typeMask_ is valid while this equals the world's epoch
  uint8_t hooks_ = kAllHooks;
  std::shared_ptr<LifeToken> token_ = NewLifeToken();
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyRequested_ = false;
  bool destroyed_ = false;
};

class GameObject {
 public:
  PLATFORM_POOLED_ALLOCATION
  GameObject(World& world, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  World& world() const { return *world_; }
  Engine& engine() const;
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  // The static mark: the object is not expected to move (a hint for physics and drawing).
  bool isStatic() const { return static_; }
  void SetStatic(bool value) { static_ = value; }

  // Marked objects survive scene reloads (with their whole hierarchy).
  bool survivesReload() const { return survivesReload_; }
  void MarkSurvivesReload();

  // Names joined by "/" from the root of the hierarchy down to this object.
  std::string Path() const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = MakeComponent<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  Component& AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    GetComponents(out);
    return out;
  }
  // Depth first, this object first; inactive objects only with includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
      if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    GetComponents(out);
    for (Transform* child : transform_.children())
      child->gameObject().GetComponentsInChildren(out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }
  using Components = std::vector<std::unique_ptr<Component>, BlockAllocator<std::unique_ptr<Component>>>;
  const Components& components() const { return components_; }
  // Room for `count` components in all (for a builder that knows how many are coming).
  void ReserveComponents(size_t count) { components_.reserve(count); }

  bool isDestroyed() const { return destroyed_; }
  // Destroy was called on it (it goes with its children at the end of the frame), or it is gone.
  bool destroyRequested() const { return destroyRequested_ || destroyed_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  friend const std::shared_ptr<LifeToken>& detail::TokenOf(const GameObject&);
  Component& Attach(std::unique_ptr<Component> component);
  void PropagateActivation(bool nowActive);

  World* world_;
  uint64_t seq_ = 0;   // creation order in its world
  uint64_t mark_ = 0;  // the world's mark for a set of objects it is handling
  std::shared_ptr<LifeToken> token_ = NewLifeToken();
  std::string name_;
  std::string tag_;
  Transform transform_{*this};
  Components components_;
  bool activeSelf_ = true;
  bool static_ = false;
  bool survivesReload_ = false;
  bool destroyRequested_ = false;
  bool destroyed_ = false;
  // False while a scene file is being built: lifecycle calls wait for the whole file.
  bool live_ = true;
};

template <class T, class... Args>
std::unique_ptr<T> MakeComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  // An inherited hook still has Component's own type: T does not override it.
  uint8_t hooks = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) hooks |= kUpdateHook;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) hooks |= kFixedUpdateHook;
  component->hooks_ = hooks;
  return component;
}

}  // namespace platform
