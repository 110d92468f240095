// Timed sequences: C++20 coroutines that wait in game time or real time.
//
//   Sequence ShowLater() {
//     co_await WaitSeconds(2);       // game time: stops with timeScale 0
//     panel->SetActive(true);
//   }
//   ...
//   StartSequence(ShowLater());     // runs at once up to its first wait
//
// A sequence belongs to the component that started it: it ends when that
// component is destroyed or its object is deactivated. Waits resume in the
// frame's sequence stage, the first frame at which the wait has elapsed. A
// wait that follows another one counts from the moment the first one was due,
// so repeating intervals never drift.
#pragma once

#include "platform/time/coroutine.h"
#include <exception>
#include <vector>

#include "platform/object/ref.h"

namespace platform {

class Time;
class Component;

enum class WaitClock { None, Game, Real, Frame };

struct WaitSeconds {
  explicit WaitSeconds(double s) : seconds(s) {}
  double seconds;
};
struct WaitRealSeconds {
  explicit WaitRealSeconds(double s) : seconds(s) {}
  double seconds;
};
struct WaitNextFrame {};

struct Sequence {
  struct promise_type {
    const Time* time = nullptr;
    WaitClock clock = WaitClock::None;
    double deadline = 0;
    long long frame = 0;
    bool woke = false;  // resumed by a wait that just became due
    double lastGameDeadline = 0, lastRealDeadline = 0;

    Sequence get_return_object() { return Sequence{coro::coroutine_handle<promise_type>::from_promise(*this)}; }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    struct Awaiter {
      promise_type* p;
      WaitClock clock;
      double seconds;
      bool await_ready() const noexcept { return false; }
      void await_suspend(coro::coroutine_handle<>) const noexcept { p->BeginWait(clock, seconds); }
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(WaitSeconds w) { return {this, WaitClock::Game, w.seconds}; }
    Awaiter await_transform(WaitRealSeconds w) { return {this, WaitClock::Real, w.seconds}; }
    Awaiter await_transform(WaitNextFrame) { return {this, WaitClock::Frame, 0}; }

    void BeginWait(WaitClock c, double seconds);
    bool Due() const;
  };

  explicit Sequence(coro::coroutine_handle<promise_type> h) : handle(h) {}
  Sequence(Sequence&& o) noexcept : handle(o.handle) { o.handle = {}; }
  Sequence& operator=(Sequence&&) = delete;
  Sequence(const Sequence&) = delete;
  ~Sequence() {
    if (handle) handle.destroy();
  }

  coro::coroutine_handle<promise_type> handle;
};

// Runs the sequences of one engine.
class SequenceRunner {
 public:
  explicit SequenceRunner(const Time& time) : time_(&time) {}
  ~SequenceRunner();
  SequenceRunner(const SequenceRunner&) = delete;
  SequenceRunner& operator=(const SequenceRunner&) = delete;

  void Start(Component& owner, Sequence&& sequence);
  void StopAll(const Component& owner);
  // Resumes every sequence whose wait is due; drops the ones whose owner is gone.
  void Tick();
  size_t count() const { return running_.size(); }

 private:
  using Handle = coro::coroutine_handle<Sequence::promise_type>;
  struct Running {
    Handle handle;
    Ref<Component> owner;
  };
  // A sequence between its resume and its next wait; a stop asked for meanwhile waits for that.
  struct Active {
    Handle handle;
    const Component* owner;
    bool stop;
  };
  bool OwnerGone(const Running& r) const;
  // Runs h up to its next wait; false (and h destroyed) when it finished or was stopped meanwhile.
  bool Resume(Handle h, const Component* owner);
  bool IsActive(Handle h) const;
  const Time* time_;
  std::vector<Running> running_;
  std::vector<Active> active_;  // nested when a running sequence starts another
  bool ticking_ = false;        // while true, running_ only grows (Tick walks it by index)
};

}  // namespace platform
