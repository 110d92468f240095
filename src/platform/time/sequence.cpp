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

bool SequenceRunner::Resume(Handle h, const Component* owner) {
  active_.push_back({h, owner, false});
  h.resume();
  bool stopped = active_.back().stop;
  active_.pop_back();
  if (h.done() || stopped) {
    h.destroy();
    return false;
  }
  return true;
}

bool SequenceRunner::IsActive(Handle h) const {
  for (const Active& a : active_)
    if (a.handle == h) return true;
  return false;
}

void SequenceRunner::Start(Component& owner, Sequence&& sequence) {
  auto h = sequence.handle;
  if (!h) return;
  sequence.handle = {};
  h.promise().time = time_;
  if (Resume(h, &owner)) running_.push_back({h, Ref<Component>(owner)});  // up to the first wait
}

void SequenceRunner::StopAll(const Component& owner) {
  // A sequence that is running right now (it may be the caller) cannot be destroyed under
  // its own feet: it ends when it next waits.
  for (Active& a : active_)
    if (a.owner == &owner) a.stop = true;
  for (Running& r : running_) {
    if (!r.handle || r.owner.get() != &owner || IsActive(r.handle)) continue;
    r.handle.destroy();
    r.handle = {};
  }
  if (!ticking_) std::erase_if(running_, [](const Running& r) { return !r.handle; });
}

bool SequenceRunner::OwnerGone(const Running& r) const {
  Component* c = r.owner.get();
  return !c || c->isDestroyed() || !c->gameObject().activeInHierarchy();
}

void SequenceRunner::Tick() {
  // Sequences started during this tick wait for the next one; stopped ones are only
  // emptied here and erased at the end, so indices stay valid.
  ticking_ = true;
  size_t count = running_.size();
  for (size_t i = 0; i < count; ++i) {
    Handle h = running_[i].handle;
    if (!h) continue;
    if (OwnerGone(running_[i])) {
      h.destroy();
      running_[i].handle = {};
      continue;
    }
    if (!h.promise().Due()) continue;
    h.promise().woke = true;
    if (!Resume(h, running_[i].owner.get())) {
      running_[i].handle = {};
      continue;
    }
    h.promise().woke = false;
  }
  ticking_ = false;
  std::erase_if(running_, [](const Running& r) { return !r.handle; });
}

}  // namespace platform
