/*
 * Keeps factories by name, names by type, and invokers by type and method name. Registration fills
 * these maps; scene building and saving look things up in them. Lookups that take a component use
 * its exact runtime type, so methods registered for a base class are not found.
 */
#include "platform/scene/registry.h"

namespace platform {

void ComponentRegistry::Add(std::string name, const std::type_info& type, Factory factory) {
  // Copied before the next line moves the name away; a type registered under two names reports the
  // later one.
  nameByType_[std::type_index(type)] = name;
  byName_.insert_or_assign(std::move(name), Entry{std::move(factory), std::type_index(type)});
}

void ComponentRegistry::AddMethod(const std::type_info& type, std::string name, Invoker invoker) {
  methods_[{std::type_index(type), std::move(name)}] = std::move(invoker);
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) return nullptr;
  return it->second.factory();
}

const ComponentRegistry::Factory* ComponentRegistry::FindFactory(std::string_view name) const {
  auto it = byName_.find(name);
  // Map entries never move, so later registrations leave this pointer valid.
  return it == byName_.end() ? nullptr : &it->second.factory;
}

std::string_view ComponentRegistry::NameOf(const Component& component) const {
  auto it = nameByType_.find(std::type_index(typeid(component)));
  return it == nameByType_.end() ? std::string_view{} : std::string_view(it->second);
}

const ComponentRegistry::Invoker* ComponentRegistry::FindMethod(const Component& component,
                                                                std::string_view method) const {
  auto it = methods_.find({std::type_index(typeid(component)), std::string(method)});
  return it == methods_.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [name, entry] : byName_) out.push_back(name);
  return out;
}

}  // namespace platform
