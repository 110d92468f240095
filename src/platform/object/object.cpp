/*
 * Implements how scene objects keep their place in the hierarchy and how changes to it reach their
 * components. Transforms store only local values and a parent pointer; world values are worked out
 * by walking up that chain, and world setters convert back through the parent. Activity is derived
 * the same way, so re-parenting and SetActive compare it before and after a change and let
 * PropagateActivation carry a real difference down the tree. The world is told through its Notify
 * calls, and these may run callbacks that change the same objects, so flags are read again after
 * them.
 */
#include "platform/object/object.h"

#include <algorithm>

#include "platform/object/world.h"

namespace platform {

namespace detail {
const std::shared_ptr<LifeToken>& TokenOf(const GameObject& object) { return object.token_; }
const std::shared_ptr<LifeToken>& TokenOf(const Component& component) { return component.token_; }
// A transform has no token of its own: it is a member of its GameObject and lives exactly as long.
const std::shared_ptr<LifeToken>& TokenOf(const Transform& transform) {
  return TokenOf(transform.gameObject());
}
}  // namespace detail

// ---------------------------------------------------------------- Transform

const std::string& Transform::name() const { return owner_->name(); }

Mat4 Transform::localToWorldMatrix() const {
  Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
  // Parent on the left: a point goes through the local matrix first, then up through each
  // ancestor.
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vec3 Transform::position() const {
  // An object's own rotation and scale do not move its origin, so the parent's matrix is enough.
  return parent_ ? parent_->localToWorldMatrix().TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
  return parent_ ? (parent_->rotation() * localRotation_).Normalized() : localRotation_;
}

Vec3 Transform::lossyScale() const {
  // A per-axis product up the chain; rotations between the levels are not taken into account.
  return parent_ ? Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->worldToLocalMatrix().TransformPoint(world) : world;
}

void Transform::SetRotation(Quat world) {
  // Solves parent * local = world for local, hence the inverse on the left.
  localRotation_ = parent_ ? (parent_->rotation().Inverse() * world).Normalized() : world.Normalized();
}

void Transform::SetPositionAndRotation(Vec3 world, Quat rotationWorld) {
  SetPosition(world);
  SetRotation(rotationWorld);
}

void Transform::Rotate(Vec3 eulerDegrees, Space relativeTo) {
  Quat turn = Quat::Euler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * turn);
  else
    SetRotation(turn * rotation());
}

void Transform::Rotate(Vec3 axis, float degrees, Space relativeTo) {
  Quat turn = Quat::AxisAngle(axis, degrees);
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * turn);
  else
    SetRotation(turn * rotation());
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (Transform* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // The world pose is read before parent_ changes, since all three values are derived through it.
  Vec3 pos = position();
  Quat rot = rotation();
  Vec3 scale = lossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  // Must be asked while parent_ still points to the old parent.
  bool wasActive = owner_->activeInHierarchy();
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
    // Divides out the new parent's scale: world scale 6 under a parent of 2 is stored as 3. An
    // axis where the parent is 0 cannot be divided, so the world value is stored as it is.
    localScale_ = {ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                   ps.z != 0 ? scale.z / ps.z : scale.z};
  }
  bool nowActive = owner_->activeInHierarchy();
  if (wasActive != nowActive) owner_->PropagateActivation(nowActive);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view childName) const {
  for (Transform* c : children_)
    if (c->name() == childName && !c->owner_->isDestroyed()) return c;
  return nullptr;
}

Transform* Transform::FindDeep(std::string_view descendantName) const {
  // Each child's whole subtree is searched before the next child, so a deep match under the first
  // child wins over a direct second child. A destroyed child hides its subtree too.
  for (Transform* c : children_) {
    if (c->owner_->isDestroyed()) continue;
    if (c->name() == descendantName) return c;
    if (Transform* t = c->FindDeep(descendantName)) return t;
  }
  return nullptr;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

int Transform::siblingIndex() const {
  // A root has no sibling list to search and reads as 0.
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// ---------------------------------------------------------------- Component

Component::~Component() { token_->alive = false; }

Transform& Component::transform() const { return owner_->transform(); }

Engine& Component::engine() const { return owner_->engine(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // On an inactive or not yet live object only the flag changes; PropagateActivation or Attach
  // reads it later.
  if (owner_ && owner_->live_ && owner_->activeInHierarchy() && !destroyed_)
    owner_->world().NotifyEnabledChanged(*this);
}

void Component::Destroy(GameObject& object) { object.world().Destroy(object); }
void Component::Destroy(Component& component) { component.gameObject().world().Destroy(component); }

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

GameObject::~GameObject() {
  token_->alive = false;
  // Members are destroyed after this body, so all the tokens are already dead when the first
  // component's destructor runs.
  for (auto& c : components_) c->token_->alive = false;
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  bool now = activeInHierarchy();
  // Under an inactive parent both readings are false, so only the flag is stored and no callback
  // runs.
  if (was != now && live_) PropagateActivation(now);
}

void GameObject::PropagateActivation(bool nowActive) {
  if (!live_ || destroyed_) return;
  // By index: a callback may add components (appended; removal waits for the end of
  // the frame), and toggling a widget every step must not allocate.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (nowActive) {
      if (!activeInHierarchy()) return;  // a callback switched us off again
      if (!c->awoken_) world_->NotifyAwake(*c);
      // enabledCalled_ keeps a component from being told twice, for instance when a callback has
      // already enabled it.
      if (c->enabled_ && !c->enabledCalled_) world_->NotifyEnabledChanged(*c);
    } else if (c->enabledCalled_) {
      world_->NotifyEnabledChanged(*c);
    }
  }
  // A copy, as a callback may re-parent children (no allocation for a leaf).
  Transform::Children kids = transform_.children();
  // A child switched off itself was inactive before and stays so; its subtree has nothing to
  // learn.
  for (Transform* k : kids)
    if (k->gameObject().activeSelf_) k->gameObject().PropagateActivation(nowActive);
}

void GameObject::MarkSurvivesReload() {
  // Only a whole hierarchy can survive a reload: mark its root.
  transform_.root()->gameObject().survivesReload_ = true;
  // The root carries the mark for the hierarchy; this object is marked as well so that its own
  // survivesReload() reads true.
  survivesReload_ = true;
}

std::string GameObject::Path() const {
  std::vector<const std::string*> names;
  // Collected from the object upwards, then joined in reverse: Hand, Arm, Body gives
  // "Body/Arm/Hand".
  for (const Transform* t = &transform_; t; t = t->parent()) names.push_back(&t->name());
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += **it;
  }
  return path;
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  // The owner is set before the world hears of the component, as transform() and engine() go
  // through it.
  c.owner_ = this;
  world_->NotifyAttached(c);
  // Only the pointer moves, so c stays valid. The component is in the list before its Awake, so
  // GetComponent finds it from there.
  components_.push_back(std::move(component));
  if (live_ && activeInHierarchy()) {
    world_->NotifyAwake(c);
    // Everything is checked again because Awake may have disabled or destroyed the component,
    // switched the object off, or already led to the enabling.
    if (c.enabled_ && !c.destroyed_ && activeInHierarchy() && !c.enabledCalled_)
      world_->NotifyEnabledChanged(c);
  }
  return c;
}

}  // namespace platform
