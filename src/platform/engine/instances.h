// InstanceSlots: per engine, one slot per component type for the components a game reaches
// without a reference (its single instances). Each slot is a Ref, so a destroyed component
// reads as absent; each engine has its own slots, so engines alive side by side, or one
// after another, never see each other's components.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/object/object.h"

namespace platform {

class InstanceSlots {
 public:
  // The component in T's slot, or nullptr when none was set or it has been destroyed.
  template <class T>
  T* Get() const {
    const size_t slot = SlotOf<T>();
    if (slot >= slots_.size()) return nullptr;
    return static_cast<T*>(slots_[slot].get());
  }
  // Puts `instance` (nullptr: nothing) in T's slot.
  template <class T>
  void Set(T* instance) {
    const size_t slot = SlotOf<T>();
    if (slot >= slots_.size()) slots_.resize(slot + 1);
    slots_[slot] = Ref<Component>(static_cast<Component*>(instance));
  }

 private:
  // Each type's index, the same in every engine, handed out on first use.
  template <class T>
  static size_t SlotOf() {
    static const size_t slot = NextSlot();
    return slot;
  }
  static size_t NextSlot();

  std::vector<Ref<Component>> slots_;
};

}  // namespace platform
