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
    if (T* cached = instance_.get()) return *cached;
    platform::Engine& engine = *platform::Engine::Current();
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

  // The cached instance if it is alive, without searching or creating (reports, tests).
  static T* Cached() { return instance_.get(); }

 private:
  static inline platform::Ref<T> instance_;
};

}  // namespace game
