// The World owns every GameObject of the running game and drives their lifecycle.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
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

 private:
  friend class GameObject;
  GameObject& Create(std::string name, Transform* parent, bool live);
  void CollectHierarchy(GameObject& root, std::vector<GameObject*>& out);
  void DestroyNow(std::vector<GameObject*>& doomed);

  Engine* engine_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
};

}  // namespace platform
