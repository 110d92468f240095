// The World owns every GameObject of the running game and drives their lifecycle.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/object/object.h"

namespace platform {

class World {
 public:
  explicit World(Engine& engine);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Engine& engine() const { return *engine_; }

  // A new, active, empty object at the origin (lifecycle runs as components are added).
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Built objects wait until Activate: used by loaders so a whole file exists before any Awake.
  GameObject& CreateDormantObject(std::string name, Transform* parent = nullptr);
  // Wakes a dormant hierarchy: Awake and OnEnable for everything active in it.
  void Activate(GameObject& root);
  void Activate(const std::vector<GameObject*>& roots);
  // Removes a hierarchy at once (a loader discarding what it built; engine shut-down).
  void DestroyImmediate(GameObject& root);

  // Deferred to the end of the frame; the object and its children go together.
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  // Carries out the deferred destroys; called by the engine at the end of the frame.
  void FlushDestroyed();
  // Destroys at once every object not marked to survive reloads (scene change).
  void DestroyAllButSurvivors();
  // Destroys everything at once (engine shut-down).
  void Clear();

  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // The first enabled component of type T on an active object, in creation order.
  template <class T>
  T* FindFirstActive() const {
    for (auto& o : objects_) {
      if (o->destroyed_ || !o->activeInHierarchy()) continue;
      for (auto& c : o->components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->enabled() && !c->destroyed_) return t;
    }
    return nullptr;
  }
  template <class T>
  void FindAll(std::vector<T*>& out, bool includeInactive = false) const {
    for (auto& o : objects_) {
      if (o->destroyed_ || (!includeInactive && !o->activeInHierarchy())) continue;
      o->GetComponents(out);
    }
  }
  // Every enabled component of type T (or a type derived from it) on an object active in
  // the hierarchy, in creation order. The world keeps this list as components come and go,
  // so reading it each frame costs nothing for objects that are not in it. The list may
  // change under a callback: copy it before calling anything that can switch objects.
  template <class T>
  class View {
   public:
    explicit View(const std::vector<Component*>& items) : items_(&items) {}
    struct iterator {
      std::vector<Component*>::const_iterator at;
      T* operator*() const { return static_cast<T*>(*at); }
      iterator& operator++() {
        ++at;
        return *this;
      }
      bool operator!=(const iterator& other) const { return at != other.at; }
      bool operator==(const iterator& other) const { return at == other.at; }
    };
    iterator begin() const { return {items_->begin()}; }
    iterator end() const { return {items_->end()}; }
    size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }
    T* operator[](size_t i) const { return static_cast<T*>((*items_)[i]); }

   private:
    const std::vector<Component*>* items_;
  };
  template <class T>
  View<T> Enabled() const {
    return View<T>(TypeList(typeid(T), &IsA<T>).items);
  }
  // The first entry of Enabled<T>(), or nullptr.
  template <class T>
  T* FirstEnabled() const {
    const auto& list = Enabled<T>();
    return list.empty() ? nullptr : list[0];
  }

  // The first active object with the tag, or nullptr.
  GameObject* FindWithTag(std::string_view tag) const;
  // An object by its path of names from a root ("Canvas/Menu/Play"), active or not.
  GameObject* FindByPath(std::string_view path) const;

  // Frame stages, called by the engine in its frame order.
  void RunPendingStarts();
  void RunFixedUpdate();
  void RunUpdate();
  // Calls fn for each live component of each active object.
  void ForEachActiveComponent(const std::function<void(Component&)>& fn) const;

  // Called by GameObject and Component as their activation changes.
  void NotifyAwake(Component& component);
  void NotifyEnabledChanged(Component& component);
  // Called by GameObject as a component joins it.
  void NotifyAttached(Component& component) { component.seq_ = ++nextSeq_; }

 private:
  friend class GameObject;
  // Components that run now (enabled, active, OnEnable called), sorted by walk order.
  struct ActiveList {
    const std::type_info* type = nullptr;  // a type list; null for the hook lists
    bool (*matches)(const Component&) = nullptr;
    std::vector<Component*> items;
  };
  template <class T>
  static bool IsA(const Component& c) {
    return dynamic_cast<const T*>(&c) != nullptr;
  }
  ActiveList& TypeList(const std::type_info& type, bool (*matches)(const Component&)) const;
  uint32_t TypeMaskOf(Component& c);
  // Brings the component's place in the active lists in line with its state.
  void Refresh(Component& c);
  void SetEnabledCalled(Component& c, bool value);
  void Insert(ActiveList& list, Component& c);
  void Remove(ActiveList& list, Component& c);
  // Calls fn for each component of an active list in walk order, including those that
  // join it behind the one being called (as a walk of the whole world would).
  template <class Fn>
  void Walk(ActiveList& list, Fn&& fn);

  GameObject& Create(std::string name, Transform* parent, bool live);
  void CollectHierarchy(GameObject& root, std::vector<GameObject*>& out);
  void DestroyNow(std::vector<GameObject*>& doomed);

  Engine* engine_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> spareStarts_;  // empty; its room goes to pendingStart_ at each round
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;

  uint64_t nextSeq_ = 0;      // objects and components, in creation order
  uint64_t markEpoch_ = 0;    // GameObject::mark_ values given out (sets of objects)
  uint64_t listVersion_ = 0;  // grows with every change to an active list
  // Type lists are made on first use (a const read), hence mutable.
  mutable uint32_t epoch_ = 1;  // grows when a type list is added: cached type masks are stale
  ActiveList updaters_, fixedUpdaters_;
  mutable std::vector<std::unique_ptr<ActiveList>> typeLists_;  // at most kMaxTypeLists
  mutable std::unordered_map<const std::type_info*, uint32_t> typeMasks_;  // by dynamic type
};

}  // namespace platform
