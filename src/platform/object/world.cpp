/*
 * Creates objects, runs the lifecycle callbacks of their components and frees them again.
 * Activation runs Awake, then OnEnable, and queues a component for RunPendingStarts, which admits
 * it to the lists that RunUpdate and RunFixedUpdate walk. Switching on or off goes through
 * SetEnabledCalled and Refresh, which keep those sorted lists of raw pointers in step with
 * component state. Destroy queues a request that FlushDestroyed carries out; both it and
 * DestroyNow take a component out of the lists before freeing it. One counter numbers objects and
 * components and so fixes the walk order.
 */
#include "platform/object/world.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
// Bits of Component::inLists_. Type list k uses bit 2 + k, so the two hook bits and 30 type lists
// fill a uint32_t exactly.
constexpr uint32_t kUpdateBit = 1, kFixedBit = 2;
constexpr int kFirstTypeBit = 2;
constexpr size_t kMaxTypeLists = 30;
}  // namespace

World::World(Engine& engine) : engine_(&engine) {}

// Clearing in the destructor body lets OnDisable and OnDestroy run while the world's lists and
// queues still exist.
World::~World() { Clear(); }

Engine& GameObject::engine() const { return world_->engine(); }

GameObject& World::Create(std::string name, Transform* parent, bool live) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& ref = *object;
  ref.live_ = live;
  // Numbers only grow and objects are appended, so objects_ stays sorted by seq_; the walk order
  // relies on that.
  ref.seq_ = ++nextSeq_;
  objects_.push_back(std::move(object));
  if (parent) {
    ref.transform_.parent_ = parent;
    parent->children_.push_back(&ref.transform_);
  }
  return ref;
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
  return Create(std::move(name), parent, true);
}

GameObject& World::CreateDormantObject(std::string name, Transform* parent) {
  return Create(std::move(name), parent, false);
}

// Lists a parent before its children, depth first.
void World::CollectHierarchy(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (Transform* child : root.transform_.children()) CollectHierarchy(child->gameObject(), out);
}

void World::Activate(GameObject& root) { Activate(std::vector<GameObject*>{&root}); }

void World::DestroyImmediate(GameObject& root) {
  std::vector<GameObject*> doomed;
  CollectHierarchy(root, doomed);
  DestroyNow(doomed);
}

void World::Activate(const std::vector<GameObject*>& roots) {
  std::vector<GameObject*> all;
  for (GameObject* r : roots) CollectHierarchy(*r, all);
  for (GameObject* o : all) o->live_ = true;
  // Awake for every active component of the file first, then OnEnable: every
  // component can rely on the others having run Awake when it is enabled.
  std::vector<Component*> active;
  for (GameObject* o : all) {
    if (o->destroyed_ || !o->activeInHierarchy()) continue;
    for (auto& c : o->components_) active.push_back(c.get());
  }
  // The state is tested again at each call because an earlier Awake may have switched a later
  // object off or awoken a component already.
  for (Component* c : active)
    if (!c->awoken_ && !c->destroyed_ && c->owner_->activeInHierarchy()) NotifyAwake(*c);
  for (Component* c : active)
    if (!c->destroyed_ && c->enabled_ && !c->enabledCalled_ && c->owner_->activeInHierarchy())
      NotifyEnabledChanged(*c);
}

void World::NotifyAwake(Component& c) {
  // Set before the call, so an Activate nested inside Awake does not awaken the component twice.
  c.awoken_ = true;
  c.Awake();
}

// Acts only when the wanted state differs from enabledCalled_, so repeated calls do nothing and
// OnEnable and OnDisable alternate. The flag changes before the callback, so a nested call sees
// the new state.
void World::NotifyEnabledChanged(Component& c) {
  bool shouldRun = c.isActiveAndEnabled();
  if (shouldRun && !c.enabledCalled_) {
    SetEnabledCalled(c, true);
    c.OnEnable();
    // Switching on, off and on again before the next round queues the component twice;
    // RunPendingStarts skips the second entry by started_.
    if (!c.started_) pendingStart_.emplace_back(&c);
  } else if (!shouldRun && c.enabledCalled_) {
    SetEnabledCalled(c, false);
    c.OnDisable();
  }
}

// ------------------------------------------------------------------ active lists

void World::SetEnabledCalled(Component& c, bool value) {
  c.enabledCalled_ = value;
  Refresh(c);
}

// Cached twice: on the component while its epoch is current, then per dynamic type, so the casts
// run once per type and epoch. A type matching lists 0 and 2 gets 4 | 16 = 20.
uint32_t World::TypeMaskOf(Component& c) {
  if (c.maskEpoch_ == epoch_) return c.typeMask_;
  const std::type_info* type = &typeid(c);
  auto it = typeMasks_.find(type);
  if (it == typeMasks_.end()) {
    uint32_t mask = 0;
    for (size_t k = 0; k < typeLists_.size(); ++k)
      if (typeLists_[k]->matches(c)) mask |= 1u << (kFirstTypeBit + k);
    it = typeMasks_.emplace(type, mask).first;
  }
  c.typeMask_ = it->second;
  c.maskEpoch_ = epoch_;
  return c.typeMask_;
}

void World::Refresh(Component& c) {
  uint32_t want = 0;
  // Type lists need only OnEnable to have been called, while the update lists also wait for
  // started_. A destroyed component wants no list, which removes it everywhere.
  if (c.enabledCalled_ && !c.destroyed_) {
    want = TypeMaskOf(c);
    if (c.started_) {
      if (c.hooks_ & kUpdateHook) want |= kUpdateBit;
      if (c.hooks_ & kFixedUpdateHook) want |= kFixedBit;
    }
  }
  // Only differing bits touch a list. A component in type list 0 has inLists_ 4; once started with
  // an Update hook it wants 5, so change is 1 and only updaters_ is edited.
  uint32_t change = want ^ c.inLists_;
  if (!change) return;
  auto apply = [&](uint32_t bit, ActiveList& list) {
    if (!(change & bit)) return;
    if (want & bit) Insert(list, c);
    else Remove(list, c);
  };
  apply(kUpdateBit, updaters_);
  apply(kFixedBit, fixedUpdaters_);
  for (size_t k = 0; k < typeLists_.size(); ++k) apply(1u << (kFirstTypeBit + k), *typeLists_[k]);
  c.inLists_ = want;
}

void World::Insert(ActiveList& list, Component& c) {
  // Walk order: objects by creation, then the components of each by attach order.
  const uint64_t object = c.owner_->seq_, seq = c.seq_;
  // The searched value 0 is a dummy; the lambda compares with the captured numbers. Component 9 of
  // object 3 goes before component 6 of object 5, since the object's number decides first.
  auto at = std::lower_bound(list.items.begin(), list.items.end(), 0, [&](const Component* a, int) {
    return a->owner_->seq_ != object ? a->owner_->seq_ < object : a->seq_ < seq;
  });
  list.items.insert(at, &c);
  ++listVersion_;
}

void World::Remove(ActiveList& list, Component& c) {
  auto it = std::find(list.items.begin(), list.items.end(), &c);
  if (it != list.items.end()) list.items.erase(it);
  ++listVersion_;
}

// Callers may keep the returned reference while further lists are added, because typeLists_ holds
// pointers and the lists themselves do not move.
World::ActiveList& World::TypeList(const std::type_info& type, bool (*matches)(const Component&)) const {
  for (auto& list : typeLists_)
    if (*list->type == type) return *list;
  // One more list would shift its bit beyond the 32 of the mask.
  if (typeLists_.size() == kMaxTypeLists) {
    std::fprintf(stderr, "World: more than %zu component types are listed\n", kMaxTypeLists);
    std::abort();
  }
  auto list = std::make_unique<ActiveList>();
  list->type = &type;
  list->matches = matches;
  const uint32_t bit = 1u << (kFirstTypeBit + typeLists_.size());
  // Every cached mask misses the new list; what runs now joins it in walk order.
  ++epoch_;
  typeMasks_.clear();
  for (auto& o : objects_)
    for (auto& c : o->components_)
      if (c->enabledCalled_ && !c->destroyed_ && matches(*c)) {
        // Appending keeps the list sorted because objects_ is scanned in creation order. The bit
        // is set by hand so that the next Refresh does not insert the component again.
        list->items.push_back(c.get());
        c->inLists_ |= bit;
      }
  typeLists_.push_back(std::move(list));
  return *typeLists_.back();
}

template <class Fn>
void World::Walk(ActiveList& list, Fn&& fn) {
  // Index loop with a bookmark: a call may add or remove entries (switching objects on or
  // off, or destroying them at once by loading a scene); after a change the walk finds its
  // place again by the walk order of the last one called.
  uint64_t version = listVersion_;
  size_t i = 0;
  uint64_t lastObject = 0, lastSeq = 0;
  while (true) {
    if (version != listVersion_) {
      version = listVersion_;
      // With objects 1, 3 and 5 listed, the call for 3 leaves i at 2. If that call removes 1,
      // index 2 would miss 5; searching past 3 gives index 1, which is 5. Entries added before the
      // bookmark wait for the next walk.
      i = static_cast<size_t>(
          std::upper_bound(list.items.begin(), list.items.end(), 0,
                           [&](int, const Component* c) {
                             return c->owner_->seq_ != lastObject ? lastObject < c->owner_->seq_ : lastSeq < c->seq_;
                           }) -
          list.items.begin());
    }
    if (i >= list.items.size()) break;
    Component* c = list.items[i++];
    // Copied before the call, since the component may be freed during it.
    lastObject = c->owner_->seq_;
    lastSeq = c->seq_;
    fn(*c);
  }
}

void World::RunPendingStarts() {
  // Starts may instantiate objects whose components need a Start of their own
  // before the first Update; run rounds until nothing is pending.
  for (int round = 0; round < 64 && !pendingStart_.empty(); ++round) {
    // The pending list takes over the spare list's room (a scene's worth), so a load's
    // hundreds of components queue without growing it; a nested call finds no spare.
    std::vector<Ref<Component>> batch;
    // After both swaps batch holds the queue and pendingStart_ has the spare room, so Starts
    // queued during the loop do not disturb it.
    batch.swap(spareStarts_);
    batch.swap(pendingStart_);
    for (auto& ref : batch) {
      Component* c = ref.get();
      // A component that is switched off now loses its entry, but started_ stays false, so its
      // next enable queues it again.
      if (!c || c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      Refresh(*c);
      c->Start();
    }
    // Emptied before it can become the spare, which must hold no entries when the next round swaps
    // it in.
    batch.clear();
    if (batch.capacity() > spareStarts_.capacity()) spareStarts_.swap(batch);
  }
}

void World::ForEachActiveComponent(const std::function<void(Component&)>& fn) const {
  // Index loops: callbacks may create objects (appended, reached next frame).
  size_t count = objects_.size();
  for (size_t i = 0; i < count && i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (o->destroyed_ || !o->live_ || !o->activeInHierarchy()) continue;
    size_t n = o->components_.size();
    for (size_t k = 0; k < n && k < o->components_.size(); ++k) {
      Component* c = o->components_[k].get();
      if (c->destroyed_ || !c->enabled_ || !c->started_) continue;
      fn(*c);
      // The callback may have switched its own object off; the object's remaining components are
      // then passed over.
      if (!o->activeInHierarchy()) break;
    }
  }
}

void World::RunFixedUpdate() {
  Walk(fixedUpdaters_, [](Component& c) { c.FixedUpdate(); });
}

void World::RunUpdate() {
  Walk(updaters_, [](Component& c) { c.Update(); });
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (!o->destroyed_ && o->tag_ == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

GameObject* World::FindByPath(std::string_view path) const {
  if (path.empty()) return nullptr;
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& o : objects_) {
    if (o->destroyed_ || o->transform_.parent() || o->name_ != first) continue;
    Transform* t = &o->transform_;
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // "Canvas/Menu/Play" starts at root Canvas with rest "Menu/Play", then finds Menu, then Play.
    // If a step fails, the outer loop tries the next root of the same name.
    while (t && !rest.empty()) {
      size_t s = rest.find('/');
      t = t->Find(rest.substr(0, s));
      rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
    }
    if (t) return &t->gameObject();
  }
  return nullptr;
}

void World::Destroy(GameObject& object) {
  if (object.destroyRequested_ || object.destroyed_) return;
  // Keeps repeated requests out of the queue.
  object.destroyRequested_ = true;
  destroyQueue_.emplace_back(&object);
}

void World::Destroy(Component& component) {
  if (component.destroyRequested_ || component.destroyed_) return;
  component.destroyRequested_ = true;
  componentDestroyQueue_.emplace_back(&component);
}

// Expects whole hierarchies: a child left out would keep a pointer to its freed parent. The steps
// are OnDisable for everything, OnDestroy with marking, unlinking from parents that stay, and
// finally freeing.
void World::DestroyNow(std::vector<GameObject*>& doomed) {
  // Notify everything first, while the whole hierarchy still exists. Index loops: a
  // callback may add a component to an object that is going.
  for (GameObject* o : doomed) {
    if (o->destroyed_) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyed_) continue;
      if (c->enabledCalled_) {
        SetEnabledCalled(*c, false);
        c->OnDisable();
      }
    }
  }
  for (GameObject* o : doomed) {
    if (o->destroyed_) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyed_) continue;
      // A component that never ran Awake gets no OnDestroy. The token is cleared after the
      // callback, so a Ref to the component still works inside it.
      if (c->awoken_) c->OnDestroy();
      c->destroyed_ = true;
      c->token_->alive = false;
      Refresh(*c);
    }
    o->destroyed_ = true;
    o->token_->alive = false;
  }
  // Marked rather than gathered into a set: a scene's teardown is hundreds of objects.
  const uint64_t mark = ++markEpoch_;
  for (GameObject* o : doomed) o->mark_ = mark;
  for (GameObject* o : doomed) {
    Transform* parent = o->transform_.parent();
    // Only a parent outside the doomed set needs its child list mended; one inside is freed as
    // well.
    if (parent && parent->gameObject().mark_ != mark) {
      auto& siblings = parent->children_;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), &o->transform_), siblings.end());
    }
  }
  std::erase_if(objects_, [mark](const std::unique_ptr<GameObject>& o) { return o->mark_ == mark; });
}

void World::FlushDestroyed() {
  // A destroy may request more destroys; keep going until the queues are empty.
  for (int round = 0; round < 64; ++round) {
    if (destroyQueue_.empty() && componentDestroyQueue_.empty()) break;
    std::vector<Ref<Component>> comps;
    comps.swap(componentDestroyQueue_);
    for (auto& ref : comps) {
      Component* c = ref.get();
      if (!c || c->destroyed_) continue;
      if (c->enabledCalled_) {
        SetEnabledCalled(*c, false);
        c->OnDisable();
      }
      if (c->awoken_) c->OnDestroy();
      c->destroyed_ = true;
      c->token_->alive = false;
      // Must come before the erase below frees the component, or the active lists would keep a
      // dangling pointer.
      Refresh(*c);
      auto& list = c->owner_->components_;
      std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    std::vector<Ref<GameObject>> objs;
    objs.swap(destroyQueue_);
    std::vector<GameObject*> collected, doomed;
    for (auto& ref : objs)
      if (GameObject* o = ref.get()) CollectHierarchy(*o, collected);
    // Keep the order of the requests (determinism); drop repeats.
    const uint64_t seen = ++markEpoch_;
    // Requests for Play and then its parent Menu collect Play, Menu, Play; the mark reduces that
    // to Play, Menu. A fresh mark value per set saves resetting old ones.
    for (GameObject* o : collected)
      if (o->mark_ != seen) {
        o->mark_ = seen;
        doomed.push_back(o);
      }
    if (!doomed.empty()) DestroyNow(doomed);
  }
}

void World::DestroyAllButSurvivors() {
  std::vector<GameObject*> doomed;
  for (auto& o : objects_) {
    if (o->destroyed_) continue;
    Transform* root = &o->transform_;
    while (root->parent()) root = root->parent();
    // The root alone decides: a child marked to survive still goes when its root is not marked.
    if (!root->gameObject().survivesReload_) doomed.push_back(o.get());
  }
  // Waiting Starts are left queued: survivors still need theirs, and a Ref to a destroyed
  // component reads as empty.
  DestroyNow(doomed);
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
}

void World::Clear() {
  std::vector<GameObject*> all;
  for (auto& o : objects_) all.push_back(o.get());
  DestroyNow(all);
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
  pendingStart_.clear();
}

}  // namespace platform
