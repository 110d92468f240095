// The field visitor: each component lists its authored fields once,
//
//   void Fields(FieldVisitor& v) {
//     v("jumpStrength", jumpStrength);   // float, impulse in N*s
//     v("capsuleCollider", capsuleCollider);
//   }
//
// and the same list serves the JSON reader, the JSON writer and the checks
// that name an unknown field.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/math/math.h"
#include "platform/object/object.h"

namespace platform {

struct Template;

// A template (prefab) file under assets/, e.g. "templates/mannequin-red.json".
struct TemplateRef {
  std::string path;
  std::shared_ptr<const Template> asset;  // resolved by the loader
  explicit operator bool() const { return asset != nullptr; }
};

// Any other asset file under assets/ (a picture, an animation graph); checked to exist at load.
struct AssetPath {
  std::string path;
  bool empty() const { return path.empty(); }
  bool operator==(const AssetPath&) const = default;
};

// An authored call: target component, method name, fixed argument.
using EventArg = std::variant<std::monostate, bool, int, float, std::string>;
struct EventCall {
  Ref<Component> target;
  std::string method;
  EventArg arg;
  std::function<void(Component&, const EventArg&)> invoke;  // resolved by the loader
};
// Calls every authored call whose target still exists.
struct EventBinding {
  std::vector<EventCall> calls;
  void Invoke() const {
    for (auto& c : calls)
      if (Component* t = c.target.get(); t && c.invoke) c.invoke(*t, c.arg);
  }
};

// How a Ref<T> field is read and written without the visitor knowing T.
struct RefSlot {
  const std::type_info* type = nullptr;
  // Gets the object an id names, and the component when the id names one.
  // Returns false when nothing of type T can be taken from them.
  std::function<bool(GameObject* object, Component* component)> assign;
  // The current target, for writing: the component, or else the object.
  std::function<std::pair<GameObject*, Component*>()> current;
};

class FieldVisitor;

template <class R>
concept FieldRecord = requires(R& r, FieldVisitor& v) { r.Fields(v); };

// One list field seen from the visitor: resize it, visit one element.
class ListAccess {
 public:
  virtual ~ListAccess() = default;
  virtual size_t size() const = 0;
  virtual void resize(size_t n) = 0;
  virtual void VisitElement(size_t index, FieldVisitor& visitor) = 0;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  // A null name means "the value itself" (list elements).
  virtual void Visit(const char* name, bool& value) = 0;
  virtual void Visit(const char* name, int& value) = 0;
  virtual void Visit(const char* name, float& value) = 0;
  virtual void Visit(const char* name, std::string& value) = 0;
  virtual void Visit(const char* name, Vec2& value) = 0;
  virtual void Visit(const char* name, Vec3& value) = 0;
  virtual void Visit(const char* name, Color& value) = 0;
  virtual void Visit(const char* name, TemplateRef& value) = 0;
  virtual void Visit(const char* name, AssetPath& value) = 0;
  virtual void Visit(const char* name, EventBinding& value) = 0;
  virtual void VisitRef(const char* name, RefSlot slot) = 0;
  virtual void VisitRecord(const char* name, const std::function<void(FieldVisitor&)>& fields) = 0;
  virtual void VisitList(const char* name, ListAccess& list) = 0;
  // A component refuses a value it read (an unknown mesh name): the load fails with this reason.
  virtual void Reject(const char* name, const std::string& reason) { (void)name, (void)reason; }
  // True while reading authored data (as opposed to writing or listing it).
  virtual bool reading() const { return false; }
  // While reading: the shape of the data under `name` (Absent when it is left out, and
  // always when writing or listing). Lets a field take one of two shapes (a path or an
  // inline record) and tells a field left out from one given its default value.
  enum class Shape { Absent, Null, Boolean, Number, String, List, Record };
  virtual Shape Authored(const char* name) const { return (void)name, Shape::Absent; }

  void operator()(const char* name, bool& v) { Visit(name, v); }
  void operator()(const char* name, int& v) { Visit(name, v); }
  void operator()(const char* name, float& v) { Visit(name, v); }
  void operator()(const char* name, std::string& v) { Visit(name, v); }
  void operator()(const char* name, Vec2& v) { Visit(name, v); }
  void operator()(const char* name, Vec3& v) { Visit(name, v); }
  void operator()(const char* name, Color& v) { Visit(name, v); }
  void operator()(const char* name, TemplateRef& v) { Visit(name, v); }
  void operator()(const char* name, AssetPath& v) { Visit(name, v); }
  void operator()(const char* name, EventBinding& v) { Visit(name, v); }

  // Enumerations are stored as their integer value.
  template <class E>
    requires std::is_enum_v<E>
  void operator()(const char* name, E& value) {
    int i = static_cast<int>(value);
    Visit(name, i);
    value = static_cast<E>(i);
  }

  template <class T>
  void operator()(const char* name, Ref<T>& ref) {
    RefSlot slot;
    slot.type = &typeid(T);
    slot.assign = [&ref](GameObject* object, Component* component) -> bool {
      if constexpr (std::is_same_v<T, GameObject>) {
        ref = component ? &component->gameObject() : object;
        return ref.get() != nullptr;
      } else if constexpr (std::is_same_v<T, Transform>) {
        GameObject* o = component ? &component->gameObject() : object;
        if (!o) return false;
        ref = &o->transform();
        return true;
      } else {
        T* t = component ? dynamic_cast<T*>(component) : (object ? object->GetComponent<T>() : nullptr);
        ref = t;
        return t != nullptr;
      }
    };
    slot.current = [&ref]() -> std::pair<GameObject*, Component*> {
      T* t = ref.get();
      if (!t) return {nullptr, nullptr};
      if constexpr (std::is_same_v<T, GameObject>)
        return {t, nullptr};
      else if constexpr (std::is_same_v<T, Transform>)
        return {&t->gameObject(), nullptr};
      else
        return {&t->gameObject(), t};
    };
    VisitRef(name, std::move(slot));
  }

  template <FieldRecord R>
  void operator()(const char* name, R& record) {
    VisitRecord(name, [&record](FieldVisitor& v) { record.Fields(v); });
  }

  template <class T>
  void operator()(const char* name, std::vector<T>& list) {
    struct Access final : ListAccess {
      explicit Access(std::vector<T>& l) : items(l) {}
      size_t size() const override { return items.size(); }
      void resize(size_t n) override { items.resize(n); }
      void VisitElement(size_t index, FieldVisitor& v) override { v(nullptr, items[index]); }
      std::vector<T>& items;
    } access(list);
    VisitList(name, access);
  }
};

}  // namespace platform
