// Singleton<T>: the one component of type T, found or made on first use.
//
// The cached instance is a Ref, so a component destroyed by a scene reload
// reads as absent and the next call finds the new scene's component. There is
// no duplicate check: the first active component found is used until it dies.
#pragma once

#include <string>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/scene/registry.h"

namespace game {

template <class T>
class Singleton : public platform::Component {
 public:
  static T& Instance() {
    platform::Engine& engine = *platform::Engine::Current();
    // One cache for all engines: a component of another engine alive beside this one is not ours.
    if (T* cached = instance_.get(); cached && &cached->engine() == &engine) return *cached;
    T* found = engine.world().FindFirstActive<T>();
    if (!found) {
      platform::GameObject& object = engine.world().CreateObject("(singleton) ");
      found = &object.AddComponent<T>();
      std::string_view type = engine.registry().NameOf(*found);
      object.SetName("(singleton) " + std::string(type));
    }
    instance_ = found;
    return *found;
  }

  // The cached instance if it is alive and the current engine's, without searching or
  // creating (reports, tests).
  static T* Cached() {
    T* cached = instance_.get();
    return cached && &cached->engine() == platform::Engine::Current() ? cached : nullptr;
  }

 private:
  static inline platform::Ref<T> instance_;
};

}  // namespace game
