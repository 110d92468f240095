// Signal<Args...>: one event, many listeners, each connection bound to the component
// that owns it.
//
//   platform::Signal<int> flipCountChanged;                       // in the raising class
//   flipCountChanged.Connect(*this, [this](int n) { Show(n); });  // in the listener: `this` is safe
//   flipCountChanged.Connect(*this, &Label::Show);                // the same, as a member
//   flipCountChanged.Emit(3);
//
// The rules every signal of the engine and the game keeps:
//  - Bound to the owner's life. A connection made with an owner holds a Ref to it: once
//    the owner is destroyed the connection is skipped, even in the middle of an emit, and
//    dropped. The owner's enabled or active state plays no part.
//  - Re-entry. Connects and disconnects made while the signal emits take effect when that
//    emit has ended (the outermost one, when emits nest): a listener connected during an
//    emit is first called by the next one; a listener disconnected during an emit is still
//    called by it when its turn comes.
//  - Order. Listeners are called in the order they were connected.
//  - Lifetime. A listener may destroy the signal's own object, or reload the scene: the
//    emit in progress still calls the listeners it began with (those whose owner lives).
//  - Main thread only, like everything the game sees.
//
// Emit allocates nothing; a connect allocates only when the list outgrows its capacity
// (or the closure outgrows std::function's small buffer).
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/object/object.h"

namespace platform {

// Names one connection of one signal, for Disconnect; 0 is none.
struct SignalConnection {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

template <class... Args>
class Signal {
 public:
  using Listener = std::function<void(Args...)>;

 private:
  struct Slot;
  struct State;

 public:
  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  Signal(Signal&&) noexcept = default;
  Signal& operator=(Signal&&) noexcept = default;

  // A listener bound to `owner`: called while the owner lives, dropped once it is destroyed.
  SignalConnection Connect(Component& owner, Listener listener) {
    return Add(Ref<Component>(owner), true, std::move(listener));
  }
  // A member function of the owner.
  template <class C>
    requires std::derived_from<C, Component>
  SignalConnection Connect(C& owner, void (C::*method)(Args...)) {
    return Connect(owner, [target = &owner, method](Args... args) { (target->*method)(args...); });
  }
  // Unbound: for code that is no component (the app, tools, tests). It lives until it is
  // disconnected or the signal ends; a component always passes itself instead.
  SignalConnection Connect(Listener listener) { return Add(Ref<Component>(), false, std::move(listener)); }

  // Removes one connection (nothing when it is gone already).
  void Disconnect(SignalConnection connection) {
    RemoveIf([&](const Slot& s) { return s.id == connection.id; });
  }
  // Removes every connection bound to `owner`, and only those: a component disconnects its own.
  void DisconnectAll(const Component& owner) {
    RemoveIf([&](const Slot& s) { return s.bound && s.owner.get() == &owner; });
  }
  // Removes every connection, whoever made it.
  void DisconnectAll() { RemoveIf([](const Slot&) { return true; }); }

  // Whether `connection` would be called by the next emit (not disconnected, its owner alive).
  bool connected(SignalConnection connection) const {
    if (!state_ || !connection) return false;
    for (const auto* list : {&state_->slots, &state_->pending})
      for (const Slot& s : *list)
        if (s.id == connection.id) return !s.removed && s.Alive();
    return false;
  }

  // The connections the next emit would call (bound ones whose owner lives, and unbound ones).
  int connectionCount() const {
    if (!state_) return 0;
    int n = 0;
    for (const Slot& s : state_->slots) n += !s.removed && s.Alive();
    for (const Slot& s : state_->pending) n += !s.removed && s.Alive();
    return n;
  }
  bool emitting() const { return state_ && state_->emitting > 0; }

  // Calls every listener, in connection order.
  void Emit(Args... args) { Hold().Emit(args...); }

  // Takes hold of the listeners now, for an emit that comes after calls which may destroy
  // this signal (a button runs its authored calls first). Connects and disconnects made
  // while the result lives take effect once it is gone, as during an emit.
  class Held {
   public:
    explicit Held(std::shared_ptr<State> state) : state_(std::move(state)) {
      if (state_) ++state_->emitting;
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
      if (state_ && --state_->emitting == 0) state_->Settle();
    }
    void Emit(Args... args) {
      if (!state_) return;
      // Indexed: nothing is added to `slots` while an emit is on, so the count stays put.
      auto& slots = state_->slots;
      for (size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        if (!slot.Alive()) {
          state_->dirty = true;  // a destroyed owner: skipped now, dropped when the emit ends
          continue;
        }
        slot.listener(args...);
      }
    }

   private:
    std::shared_ptr<State> state_;
  };
  Held Hold() { return Held(state_); }

 private:
  struct Slot {
    uint64_t id = 0;
    Ref<Component> owner;
    bool bound = false;    // made with an owner
    bool removed = false;  // disconnected during an emit: dropped when it ends
    Listener listener;
    bool Alive() const { return !bound || owner.get() != nullptr; }
  };

  // Shared by the signal and the emits in progress, so that a listener may destroy the signal.
  struct State {
    std::vector<Slot> slots;
    std::vector<Slot> pending;  // connected during an emit
    int emitting = 0;
    bool dirty = false;  // something to drop when the emit ends
    uint64_t nextId = 1;

    // The end of the outermost emit: the changes made during it take effect.
    void Settle() {
      if (dirty) std::erase_if(slots, [](const Slot& s) { return s.removed || !s.Alive(); });
      dirty = false;
      for (Slot& s : pending)
        if (!s.removed) slots.push_back(std::move(s));
      pending.clear();
    }
  };

  SignalConnection Add(Ref<Component> owner, bool bound, Listener listener) {
    if (!state_) state_ = std::make_shared<State>();
    State& st = *state_;
    Slot slot{st.nextId++, std::move(owner), bound, false, std::move(listener)};
    SignalConnection connection{slot.id};
    if (st.emitting > 0) {
      st.pending.push_back(std::move(slot));
    } else {
      // Connections of destroyed owners go before the list can grow on their account.
      std::erase_if(st.slots, [](const Slot& s) { return !s.Alive(); });
      st.slots.push_back(std::move(slot));
    }
    return connection;
  }

  template <class Pred>
  void RemoveIf(Pred pred) {
    if (!state_) return;
    State& st = *state_;
    if (st.emitting > 0) {
      for (Slot& s : st.slots)
        if (pred(s)) s.removed = st.dirty = true;
      for (Slot& s : st.pending)
        if (pred(s)) s.removed = true;
      return;
    }
    std::erase_if(st.slots, [&](const Slot& s) { return pred(s) || !s.Alive(); });
  }

  std::shared_ptr<State> state_;  // made by the first connect
};

}  // namespace platform
