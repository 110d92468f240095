// The component registry: the names scene files use for component types, and
// the methods that authored event bindings may call. Filled explicitly by
// RegisterPlatformComponents and the game's RegisterGameComponents.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace platform {

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  using Invoker = std::function<void(Component&, const EventArg&)>;

  template <class T>
  void Register(std::string name) {
    Add(std::move(name), typeid(T), [] { return std::unique_ptr<Component>(MakeComponent<T>()); });
  }

  // A method that scene data may bind to an event, with no or one fixed argument.
  template <class T>
  void Method(std::string name, void (T::*fn)()) {
    AddMethod(typeid(T), std::move(name), [fn](Component& c, const EventArg&) { (static_cast<T&>(c).*fn)(); });
  }
  template <class T, class A>
  void Method(std::string name, void (T::*fn)(A)) {
    using Plain = std::remove_cvref_t<A>;
    AddMethod(typeid(T), std::move(name), [fn](Component& c, const EventArg& arg) {
      if (auto* v = std::get_if<Plain>(&arg)) (static_cast<T&>(c).*fn)(*v);
      else (static_cast<T&>(c).*fn)(Plain{});
    });
  }

  std::unique_ptr<Component> Create(std::string_view name) const;
  // The factory registered under `name` (stays valid while the registry lives), or nullptr.
  const Factory* FindFactory(std::string_view name) const;
  bool Has(std::string_view name) const { return byName_.count(std::string(name)) > 0; }
  // The registered name of a component's type, or "" when it is not registered.
  std::string_view NameOf(const Component& component) const;
  // The invoker for a method registered on the component's own type.
  const Invoker* FindMethod(const Component& component, std::string_view method) const;
  std::vector<std::string> Names() const;

 private:
  void Add(std::string name, const std::type_info& type, Factory factory);
  void AddMethod(const std::type_info& type, std::string name, Invoker invoker);

  struct Entry {
    Factory factory;
    std::type_index type;
  };
  std::map<std::string, Entry, std::less<>> byName_;
  std::map<std::type_index, std::string> nameByType_;
  std::map<std::pair<std::type_index, std::string>, Invoker> methods_;
};

// Every component type the engine itself offers (camera, light, meshes, physics, animation, UI).
void RegisterPlatformComponents(ComponentRegistry& registry);

}  // namespace platform
