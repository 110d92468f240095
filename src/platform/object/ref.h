// Ref<T>: the weak reference the game keeps to any engine object.
//
// A Ref reads as empty once its target has been destroyed (at the end of the
// frame in which Destroy was called, or by a scene reload). It never dangles.
#pragma once

#include <memory>

namespace platform {

// Shared by an object and every Ref to it; cleared when the object is destroyed.
struct LifeToken {
  bool alive = true;
};

class GameObject;
class Component;
class Transform;

namespace detail {
const std::shared_ptr<LifeToken>& TokenOf(const GameObject& object);
const std::shared_ptr<LifeToken>& TokenOf(const Component& component);
const std::shared_ptr<LifeToken>& TokenOf(const Transform& transform);
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  Ref(T& target) { Reset(&target); }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : token_(other.token_), ptr_(other.ptr_) {}

  void Reset(T* target = nullptr) {
    if (target) {
      token_ = detail::TokenOf(*target);
      ptr_ = target;
    } else {
      token_.reset();
      ptr_ = nullptr;
    }
  }

  // The target, or nullptr when unset or destroyed.
  T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // True when the reference was set once, even if the target is gone since.
  bool WasAssigned() const { return token_ != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<LifeToken> token_;
  T* ptr_ = nullptr;
};

}  // namespace platform
