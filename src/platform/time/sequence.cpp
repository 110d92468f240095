#include "platform/time/sequence.h"

#include "platform/object/object.h"
#include "platform/time/time.h"

namespace platform {

namespace {
// Float time sums can land a hair short of an exact deadline.
constexpr double kSlack = 1e-9;
}

void Sequence::promise_type::BeginWait(WaitClock c, double seconds) {
  bool chained = woke && clock == c;
  clock = c;
  if (c == WaitClock::Frame) {
    frame = time->frameCount();
    return;
  }
  double now = c == WaitClock::Game ? time->time() : time->realTime();
  double& last = c == WaitClock::Game ? lastGameDeadline : lastRealDeadline;
  // Chained waits count from the previous deadline, so a loop of waits keeps its rhythm.
  double base = chained && last <= now ? last : now;
  deadline = base + seconds;
  last = deadline;
}

bool Sequence::promise_type::Due() const {
  switch (clock) {
    case WaitClock::Game: return time->time() + kSlack >= deadline;
    case WaitClock::Real: return time->realTime() + kSlack >= deadline;
    case WaitClock::Frame: return time->frameCount() > frame;
    case WaitClock::None: return true;
  }
  return true;
}

SequenceRunner::~SequenceRunner() {
  for (auto& r : running_) r.handle.destroy();
}

void SequenceRunner::Start(Component& owner, Sequence&& sequence) {
  auto h = sequence.handle;
  if (!h) return;
  sequence.handle = {};
  h.promise().time = time_;
  h.resume();  // up to the first wait
  if (h.done()) {
    h.destroy();
    return;
  }
  running_.push_back({h, Ref<Component>(owner)});
}

void SequenceRunner::StopAll(const Component& owner) {
  std::erase_if(running_, [&](Running& r) {
    if (r.owner.get() != &owner) return false;
    r.handle.destroy();
    return true;
  });
}

bool SequenceRunner::OwnerGone(const Running& r) const {
  Component* c = r.owner.get();
  return !c || c->isDestroyed() || !c->gameObject().activeInHierarchy();
}

void SequenceRunner::Tick() {
  // Sequences started during this tick wait for the next one.
  size_t count = running_.size();
  for (size_t i = 0; i < count; ++i) {
    Running& r = running_[i];
    if (!r.handle) continue;
    if (OwnerGone(r)) {
      r.handle.destroy();
      r.handle = {};
      continue;
    }
    auto& p = r.handle.promise();
    if (!p.Due()) continue;
    p.woke = true;
    auto h = r.handle;  // running_ may grow during the resume
    h.resume();
    h.promise().woke = false;
    if (h.done()) {
      h.destroy();
      running_[i].handle = {};
    }
  }
  std::erase_if(running_, [](const Running& r) { return !r.handle; });
}

}  // namespace platform
