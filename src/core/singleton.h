// Singleton<T>: the one component of type T, found or made on first use.
//
// The instance is kept in the current engine's InstanceSlots, as a Ref: a component
// destroyed by a scene reload reads as absent and the next call finds the new scene's
// component, and an engine never sees another engine's. There is no duplicate check: the
// first active component found is used until it dies, unless a component claims the role.
//
// The same slots carry every single instance of the game: the store object's claim
// (SaveManager), the ad wrapper's claim of the run (AdmobBackground), and the text table's
// and the interstitial timer's registration (LocalizationBase and Ader, which are no
// Singleton but claim Singleton<LocalizationBase> and Singleton<Ader>).
#pragma once

#include <string>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/scene/registry.h"

namespace game {

template <class T>
class Singleton : public platform::Component {
 public:
  // The current engine's instance: the cached one, else the first active T of the scene,
  // else a new one on a new object named "(singleton) " and the type's name.
  static T& Instance() {
    platform::Engine& engine = *platform::Engine::Current();
    if (T* cached = engine.instances().Get<T>()) return *cached;
    T* found = engine.world().FindFirstActive<T>();
    if (!found) {
      platform::GameObject& object = engine.world().CreateObject("(singleton) ");
      found = &object.AddComponent<T>();
      std::string_view type = engine.registry().NameOf(*found);
      object.SetName("(singleton) " + std::string(type));
    }
    engine.instances().Set<T>(found);
    return *found;
  }

  // The current engine's cached instance if it is alive, without searching or creating
  // (reports, tests, and lookups that must not make anything).
  static T* Cached() {
    platform::Engine* engine = platform::Engine::Current();
    return engine ? engine->instances().Get<T>() : nullptr;
  }

  // Makes `self` the instance of its own engine, whatever was cached before.
  static void Claim(T& self) { self.engine().instances().template Set<T>(&self); }
};

}  // namespace game
