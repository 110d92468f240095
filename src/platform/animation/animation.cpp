/*
 * Plays animation graphs onto transforms. Each frame AnimationSystem::Update steps the active
 * animators: Step loads the graph and finds the bones when needed, advances every layer's playback
 * and transitions, and Pose then samples the clips, stacks the layers over the rest pose and
 * writes the result. Playback time is normalized, with 1 for one pass through the state, and it
 * keeps growing in loops. Events crossed on the way are queued in the system and delivered after
 * all animators have stepped. Problems with graphs, bones and names are logged once each through
 * FirstReport.
 */
#include "platform/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/scene/registry.h"
#include "platform/system/log.h"

namespace platform {

namespace {

using Graph = AnimationGraph;

// Clip seconds at a normalized state time.
float ClipSeconds(double normalized, bool loop, float length) {
  // A loop keeps the fraction, so 2.25 in a clip of 2 seconds is 0.5 seconds; a one-shot stays on
  // its last frame after 1.
  double n = loop ? normalized - std::floor(normalized) : std::min(normalized, 1.0);
  return static_cast<float>(n * length);
}

// The key pair around t in increasing times, and how far t is from the first to the second.
void Around(const std::vector<float>& times, float t, size_t& a, size_t& b, float& f) {
  // Needs at least one key, which the callers check. For times 0, 1, 3 and t = 2 this finds the
  // key at 3, giving a = 1, b = 2 and f = 0.5. Outside the keys a equals b, which tells the caller
  // to take that key as it is.
  auto it = std::upper_bound(times.begin(), times.end(), t);
  if (it == times.begin()) {
    a = b = 0;
    f = 0;
    return;
  }
  if (it == times.end()) {
    a = b = times.size() - 1;
    f = 0;
    return;
  }
  b = static_cast<size_t>(it - times.begin());
  a = b - 1;
  float span = times[b] - times[a];
  f = span > 0 ? (t - times[a]) / span : 1;
}

// Slerp between keys i and i + 1 with the span's angle worked out at load.
Quat SpanSlerp(const AnimationClip::Curve& c, size_t i, float t) {
  const Quat& a = c.rotations[i];
  const Quat& b = c.rotations[i + 1];
  float angle = c.spanAngles[i];
  // At angle 0 both sines below are 0 and give no usable weights, so the span is blended linearly
  // and normalized.
  if (angle == 0) {
    Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return r.Normalized();
  }
  float wa = std::sin((1 - t) * angle) * c.spanInvSines[i];
  float wb = std::sin(t * angle) * c.spanInvSines[i];
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// Folds one more source into a bone's running blend; the weights add up.
void AddRotation(Quat& value, float& total, Quat q, float w) {
  // A total of 0 means that value is left over from an earlier use, so the first source replaces
  // it outright.
  if (total <= 0) {
    value = q;
    total = w;
    return;
  }
  total += w;
  value = Slerp(value, q, w / total);
}
void AddPosition(Vec3& value, float& total, Vec3 p, float w) {
  if (total <= 0) {
    value = p;
    total = w;
    return;
  }
  total += w;
  // The share w / total keeps a weighted mean. Position 0 at weight 0.5 followed by 3 at 0.25
  // moves a third of the way, to 1, which is 0.75 / 0.75.
  value = Lerp(value, p, w / total);
}

// Events crossed in a frame before each one of them fires; bounds a tiny looping clip at a huge step.
constexpr int kMaxEventsPerPlayback = 256;

}  // namespace

// ---------------------------------------------------------------- Animator

void Animator::PoseBuffer::Resize(size_t bones) {
  rotations.assign(bones, Quat::Identity());
  positions.assign(bones, Vec3{});
  scales.assign(bones, Vec3{1, 1, 1});
  rotationWeights.assign(bones, 0);
  positionWeights.assign(bones, 0);
  scaleWeights.assign(bones, 0);
}

void Animator::PoseBuffer::Clear() {
  // Only the weights are reset; AddRotation and AddPosition overwrite a value whose weight is 0.
  std::fill(rotationWeights.begin(), rotationWeights.end(), 0.0f);
  std::fill(positionWeights.begin(), positionWeights.end(), 0.0f);
  std::fill(scaleWeights.begin(), scaleWeights.end(), 0.0f);
}

Animator::~Animator() {
  // OnDestroy clears system_, so this matters only when the animator goes away without that call.
  if (system_) system_->Remove(*this);
}

void Animator::Awake() {
  system_ = &engine().animation();
  system_->Add(*this);
}

void Animator::OnEnable() {
  // Bones may have been added or removed while it was off.
  bonesResolved_ = false;
}

void Animator::OnDestroy() {
  if (system_) system_->Remove(*this);
  system_ = nullptr;
}

void Animator::SetGraph(AssetPath path) {
  graph_ = std::move(path);
  // Loading waits for the next EnsureGraph, even for the same path. Until then the old graph stays
  // bound; binding the new one resets all parameters to their defaults.
  loadTried_ = false;
}

bool Animator::hasGraph() { return EnsureGraph(); }

bool Animator::EnsureGraph() {
  // A failed attempt is remembered as well, so a missing graph is not loaded again on every frame.
  if (loadTried_ && loadedPath_ == graph_.path) return data_ != nullptr;
  loadTried_ = true;
  loadedPath_ = graph_.path;
  std::shared_ptr<const AnimationGraph> graph;
  if (!graph_.path.empty()) {
    std::string error;
    AnimationSystem& anim = engine().animation();
    graph = anim.LoadGraph(graph_.path, &error);
    if (!graph && anim.FirstReport("graph", graph_.path))
      engine().log().Error("Animator on '" + gameObject().Path() + "': " + error);
  }
  // Runs for a failed load too, so the parameters and layers of the old graph do not linger.
  Bind(std::move(graph));
  return data_ != nullptr;
}

void Animator::Bind(std::shared_ptr<const AnimationGraph> graph) {
  data_ = std::move(graph);
  params_.clear();
  layers_.clear();
  // Emptied, not just resized, so that ResolveBones treats each bone as new and takes its rest
  // pose.
  bones_.clear();
  bonesResolved_ = false;
  if (!data_) return;
  for (auto& p : data_->parameters) {
    ParamValue v;
    // The default fills all three forms and the parameter's type decides which is read: 1.5
    // becomes 1.5, 1 and true.
    v.f = p.defaultValue;
    v.i = static_cast<int>(p.defaultValue);
    v.b = p.defaultValue != 0;
    params_.push_back(v);
  }
  for (auto& l : data_->layers) {
    LayerRun run;
    run.current.state = l.defaultState;
    run.weight = l.weight;
    layers_.push_back(run);
  }
  // All the pose arrays share the bone index of the graph's bone list, so they have to be sized
  // together.
  size_t n = data_->bones.size();
  bones_.resize(n);
  restRotations_.assign(n, Quat::Identity());
  restPositions_.assign(n, Vec3{});
  restScales_.assign(n, Vec3{1, 1, 1});
  layerPose_.Resize(n);
  finalRotations_.assign(n, Quat::Identity());
  finalPositions_.assign(n, Vec3{});
  finalScales_.assign(n, Vec3{1, 1, 1});
}

void Animator::ResolveBones() {
  bonesResolved_ = true;
  std::string missing;
  for (size_t b = 0; b < bones_.size(); ++b) {
    // Read before the Reset below, to tell a bone found again from a new one.
    Transform* before = bones_[b].get();
    // "." names the animator's own transform.
    Transform* found = data_->bones[b] == "." ? &transform() : transform().FindDeep(data_->bones[b]);
    bones_[b].Reset(found);
    if (!found) {
      missing += (missing.empty() ? "'" : ", '") + data_->bones[b] + "'";
      continue;
    }
    // A bone found again keeps its rest pose; a new one lends its own.
    if (found != before) {
      // Reading a known bone again would take its currently animated pose for the rest pose.
      restRotations_[b] = found->localRotation();
      restPositions_[b] = found->localPosition();
      restScales_[b] = found->localScale();
    }
  }
  if (!missing.empty() && engine().animation().FirstReport("bones " + data_->path, gameObject().Path())) {
    engine().log().Error("Animator on '" + gameObject().Path() + "': no bone " + missing + " below it (" +
                         data_->path + "); those curves are skipped");
  }
}

// True once a bone that was assigned no longer resolves, for instance after it was destroyed; Step
// then looks up all the bones again.
bool Animator::BonesStale() const {
  for (auto& b : bones_)
    if (b.WasAssigned() && !b) return true;
  return false;
}

// The single gate for the parameter setters and getters. It returns an index into params_, or -1
// if the graph, the name or the type does not fit; setters then do nothing and getters return
// false or 0.
int Animator::Param(std::string_view name, AnimationGraph::ParamType type, const char* wanted) {
  if (!EnsureGraph()) {
    // A graph that has a path but failed to load was already reported by EnsureGraph.
    if (graph_.path.empty() && engine().animation().FirstReport("no graph", name))
      engine().log().Error("Animator on '" + gameObject().Path() + "' has no graph; parameter '" + std::string(name) +
                           "' ignored");
    return -1;
  }
  int index = data_->FindParameter(name);
  if (index < 0) {
    if (engine().animation().FirstReport(data_->path, name))
      engine().log().Error("Animator on '" + gameObject().Path() + "': no parameter '" + std::string(name) + "' in " +
                           data_->path);
    return -1;
  }
  auto actual = data_->parameters[static_cast<size_t>(index)].type;
  if (actual != type) {
    if (engine().animation().FirstReport(data_->path, name))
      engine().log().Error("Animator on '" + gameObject().Path() + "': parameter '" + std::string(name) + "' is a " +
                           Graph::TypeName(actual) + ", not a " + wanted + " (" + data_->path + ")");
    return -1;
  }
  return index;
}

void Animator::SetTrigger(std::string_view name) {
  int i = Param(name, Graph::ParamType::Trigger, "trigger");
  // Stays set until a transition that lists it fires, or until ResetTrigger.
  if (i >= 0) params_[static_cast<size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
  int i = Param(name, Graph::ParamType::Trigger, "trigger");
  if (i >= 0) params_[static_cast<size_t>(i)].b = false;
}

bool Animator::IsTriggerSet(std::string_view name) {
  int i = Param(name, Graph::ParamType::Trigger, "trigger");
  return i >= 0 && params_[static_cast<size_t>(i)].b;
}

void Animator::SetBool(std::string_view name, bool value) {
  int i = Param(name, Graph::ParamType::Bool, "bool");
  if (i >= 0) params_[static_cast<size_t>(i)].b = value;
}

bool Animator::GetBool(std::string_view name) {
  int i = Param(name, Graph::ParamType::Bool, "bool");
  return i >= 0 && params_[static_cast<size_t>(i)].b;
}

void Animator::SetInteger(std::string_view name, int value) {
  int i = Param(name, Graph::ParamType::Int, "int");
  if (i >= 0) params_[static_cast<size_t>(i)].i = value;
}

int Animator::GetInteger(std::string_view name) {
  int i = Param(name, Graph::ParamType::Int, "int");
  return i >= 0 ? params_[static_cast<size_t>(i)].i : 0;
}

void Animator::SetFloat(std::string_view name, float value) {
  int i = Param(name, Graph::ParamType::Float, "float");
  if (i >= 0) params_[static_cast<size_t>(i)].f = value;
}

float Animator::GetFloat(std::string_view name) {
  int i = Param(name, Graph::ParamType::Float, "float");
  return i >= 0 ? params_[static_cast<size_t>(i)].f : 0.0f;
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  if (!EnsureGraph()) return;
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) {
    if (engine().animation().FirstReport(data_->path, "layer " + std::to_string(layer)))
      engine().log().Error("Animator on '" + gameObject().Path() + "': Play(\"" + std::string(state) + "\") on layer " +
                           std::to_string(layer) + ", which " + data_->path + " does not have");
    return;
  }
  int s = data_->FindState(layer, state);
  if (s < 0) {
    if (engine().animation().FirstReport(data_->path, "state " + std::string(state)))
      engine().log().Error("Animator on '" + gameObject().Path() + "': Play of an unknown state '" + std::string(state) +
                           "' on layer " + std::to_string(layer) + " (" + data_->path + ")");
    return;
  }
  LayerRun& run = layers_[static_cast<size_t>(layer)];
  // Play cuts straight to the state and abandons a running fade.
  run.fading = false;
  // Negative and non-finite start times become 0. The final true marks a fresh playback, for which
  // an event exactly at the start time still counts.
  run.current = Playback{s, std::isfinite(normalizedTime) ? std::max(0.0, double(normalizedTime)) : 0.0, true};
  // Makes the next Step skip advancing this layer, so the requested moment is posed exactly once
  // before time moves on.
  run.hold = true;
}

int Animator::layerCount() { return EnsureGraph() ? static_cast<int>(layers_.size()) : 0; }

float Animator::GetLayerWeight(int layer) {
  if (!EnsureGraph() || layer < 0 || layer >= static_cast<int>(layers_.size())) return 0;
  return layers_[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (!EnsureGraph() || layer < 0 || layer >= static_cast<int>(layers_.size())) return;
  // Clamped to 0..1; a non-finite weight turns the layer off.
  layers_[static_cast<size_t>(layer)].weight = std::isfinite(weight) ? Clamp01(weight) : 0.0f;
}

std::string_view Animator::currentState(int layer) {
  if (!EnsureGraph() || layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
  // During a fade, current is already the state being entered.
  const LayerRun& run = layers_[static_cast<size_t>(layer)];
  return data_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(run.current.state)].name;
}

float Animator::normalizedTime(int layer) {
  if (!EnsureGraph() || layer < 0 || layer >= static_cast<int>(layers_.size())) return 0;
  // Not wrapped for loops: 2.25 is a quarter of the way through the third pass.
  return static_cast<float>(layers_[static_cast<size_t>(layer)].current.time);
}

bool Animator::IsInTransition(int layer) {
  if (!EnsureGraph() || layer < 0 || layer >= static_cast<int>(layers_.size())) return false;
  return layers_[static_cast<size_t>(layer)].fading;
}

// ---- playback

void Animator::BlendPair(const AnimationGraph::State& s, int& a, int& b, float& toB) const {
  // Picks the two neighbouring motions and the share of the second. The motions have to be in
  // rising threshold order. With thresholds 0, 2, 6 and a value of 3 the result is motions 1 and 2
  // with toB = 0.25. Without a blend parameter the first motion plays alone.
  a = b = 0;
  toB = 0;
  if (s.blendParameter < 0 || s.motions.size() < 2) return;
  const ParamValue& pv = params_[static_cast<size_t>(s.blendParameter)];
  float v = data_->parameters[static_cast<size_t>(s.blendParameter)].type == Graph::ParamType::Int
                ? static_cast<float>(pv.i)
                : pv.f;
  int last = static_cast<int>(s.motions.size()) - 1;
  // The negated form also sends NaN to the first motion.
  if (!(v > s.motions.front().threshold)) return;
  if (v >= s.motions.back().threshold) {
    a = b = last;
    return;
  }
  for (int i = 0; i < last; ++i) {
    float lo = s.motions[static_cast<size_t>(i)].threshold, hi = s.motions[static_cast<size_t>(i + 1)].threshold;
    // Here v is at least lo and below hi, so the division never sees a zero span, even when other
    // thresholds are equal.
    if (v < hi) {
      a = i;
      b = i + 1;
      toB = (v - lo) / (hi - lo);
      return;
    }
  }
}

float Animator::StateLength(const AnimationGraph::State& s) const {
  int a, b;
  float f;
  BlendPair(s, a, b, f);
  float la = s.motions[static_cast<size_t>(a)].clip->length, lb = s.motions[static_cast<size_t>(b)].clip->length;
  return la + (lb - la) * f;
}

void Animator::AdvancePlayback(Playback& p, int layer, float dt) {
  const Graph::State& s = data_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(p.state)];
  double before = p.time;
  // A step of 0.1 seconds at speed 2 in a state of 0.5 seconds moves the normalized time by 0.4.
  double after = before + double(dt) * s.speed / StateLength(s);
  bool inclusive = p.fresh;
  // With no forward movement the playback stays fresh, so an event at its start is still due
  // later.
  if (after <= before) return;
  p.time = after;
  p.fresh = false;

  int a, b;
  float f;
  BlendPair(s, a, b, f);
  // Only the clip with the larger share fires events, with a tie going to the second; otherwise
  // two similar clips would each send theirs.
  const AnimationClip& clip = *s.motions[static_cast<size_t>(f < 0.5f ? a : b)].clip;
  if (clip.events.empty()) return;
  auto& queue = engine().animation().pending_;
  int fired = 0;
  // Cycle k of the playback runs over normalized [k, k + 1); a one-shot only has cycle 0.
  long first = s.loop ? std::max(0L, static_cast<long>(std::floor(before)) - 1) : 0;
  long last = s.loop ? static_cast<long>(std::floor(after)) : 0;
  for (long k = first; k <= last; ++k) {
    for (auto& e : clip.events) {
      double at = double(k) + double(e.time) / clip.length;
      // The start of the step is excluded and its end included, so an event on a frame boundary
      // fires once. Only a fresh playback includes its start, which lets an event at time 0 fire.
      bool crossed = (inclusive ? at >= before : at > before) && at <= after;
      if (!crossed) continue;
      if (++fired > kMaxEventsPerPlayback) return;
      queue.push_back({Ref<Animator>(this), &e.name});
    }
  }
}

bool Animator::ExitTimeReached(const AnimationGraph::Transition& t, const AnimationGraph::State& s,
                               const Playback& p, double before, bool inclusive) const {
  double e = t.exitTime;
  if (p.time < e) return false;
  // A one-shot may leave at any time after its exit time, so a condition that becomes true late
  // still works.
  if (!s.loop) return true;
  // A loop may leave at exitTime + k: the latest such point must lie in this frame's step.
  double at = e + std::floor(p.time - e);
  // With exit time 0.75, a step from 1.6 to 1.8 passes 1.75 and may leave. The following step from
  // 1.8 to 2.0 finds the same 1.75 behind it and has to wait for 2.75.
  return inclusive ? at >= before : at > before;
}

bool Animator::Holds(const AnimationGraph::Condition& c) const {
  const ParamValue& v = params_[static_cast<size_t>(c.parameter)];
  switch (data_->parameters[static_cast<size_t>(c.parameter)].type) {
    case Graph::ParamType::Trigger:
      // The operator is not consulted for triggers.
      return v.b;
    case Graph::ParamType::Bool:
      return c.op == Graph::Op::IfNot ? !v.b : v.b;
    case Graph::ParamType::Int: {
      // The graph stores the value as a float; the fraction is cut off, so 2.7 compares as 2.
      int x = static_cast<int>(c.value);
      switch (c.op) {
        case Graph::Op::Greater: return v.i > x;
        case Graph::Op::Less: return v.i < x;
        case Graph::Op::Equals: return v.i == x;
        case Graph::Op::NotEquals: return v.i != x;
        default: return false;
      }
    }
    case Graph::ParamType::Float:
      switch (c.op) {
        case Graph::Op::Greater: return v.f > c.value;
        case Graph::Op::Less: return v.f < c.value;
        case Graph::Op::Equals: return v.f == c.value;
        case Graph::Op::NotEquals: return v.f != c.value;
        default: return false;
      }
  }
  return false;
}

void Animator::Fire(LayerRun& run, const AnimationGraph::Transition& t) {
  // Consumes every trigger the transition lists, so one SetTrigger does not fire it again on a
  // later step.
  for (auto& c : t.conditions)
    if (data_->parameters[static_cast<size_t>(c.parameter)].type == Graph::ParamType::Trigger)
      params_[static_cast<size_t>(c.parameter)].b = false;
  // A duration of 0 switches at once. Because fading is set only for positive durations, Pose can
  // divide by fadeDuration.
  if (t.duration > 0) {
    run.from = run.current;
    run.fading = true;
    run.fadeElapsed = 0;
    run.fadeDuration = t.duration;
  }
  // Comes after the copy into from, which still needs the state being left. The new playback is
  // fresh, so its events at time 0 count.
  run.current = Playback{t.to, 0, true};
}

void Animator::TryTransitions(LayerRun& run, int layer, double before, bool inclusive) {
  const Graph::Layer& l = data_->layers[static_cast<size_t>(layer)];
  // before and inclusive describe the step just made, which the exit time test needs to find out
  // what was crossed.
  auto eligible = [&](const Graph::Transition& t) {
    if (t.hasExitTime && !ExitTimeReached(t, l.states[static_cast<size_t>(run.current.state)], run.current, before,
                                          inclusive))
      return false;
    for (auto& c : t.conditions)
      if (!Holds(c)) return false;
    return true;
  };
  // Transitions from any state are tried before the state's own, each in list order. The first
  // eligible one wins, and at most one fires per step.
  for (int i : l.anyTransitions) {
    const Graph::Transition& t = l.transitions[static_cast<size_t>(i)];
    // Skipping the current state keeps a condition that stays true from restarting it on each
    // step.
    if (t.to != run.current.state && eligible(t)) return Fire(run, t);
  }
  for (int i : l.stateTransitions[static_cast<size_t>(run.current.state)]) {
    const Graph::Transition& t = l.transitions[static_cast<size_t>(i)];
    if (eligible(t)) return Fire(run, t);
  }
}

void Animator::Advance(LayerRun& run, int layer, float dt) {
  // The state being left keeps moving during the fade, and its events still fire.
  if (run.fading) AdvancePlayback(run.from, layer, dt);
  // Saved first, since AdvancePlayback overwrites both the time and the fresh mark.
  double before = run.current.time;
  bool inclusive = run.current.fresh;
  AdvancePlayback(run.current, layer, dt);
  // No transition is tried during a fade, nor in the step that ends it. A trigger set meanwhile
  // stays set and is looked at afterwards.
  if (run.fading) {
    run.fadeElapsed += dt;
    if (run.fadeElapsed >= run.fadeDuration) run.fading = false;
    return;
  }
  TryTransitions(run, layer, before, inclusive);
}

// Adds one clip to layerPose_ at the given weight. Rotation, position and scale have their own key
// times; a channel without keys adds no weight, so whatever lies below it shows through.
void Animator::SampleClip(const AnimationGraph::Motion& m, float seconds, float weight) {
  const auto& curves = m.clip->curves;
  for (size_t c = 0; c < curves.size(); ++c) {
    const AnimationClip::Curve& curve = curves[c];
    // Curves are numbered per clip and bones per graph; curveBones translates between them.
    size_t b = static_cast<size_t>(m.curveBones[c]);
    size_t i, j;
    float f;
    if (!curve.rotations.empty()) {
      Around(curve.rotationTimes, seconds, i, j, f);
      Quat q = i == j ? curve.rotations[i] : SpanSlerp(curve, i, f);
      AddRotation(layerPose_.rotations[b], layerPose_.rotationWeights[b], q, weight);
    }
    if (!curve.positions.empty()) {
      Around(curve.positionTimes, seconds, i, j, f);
      Vec3 p = i == j ? curve.positions[i] : Lerp(curve.positions[i], curve.positions[j], f);
      AddPosition(layerPose_.positions[b], layerPose_.positionWeights[b], p, weight);
    }
    if (!curve.scales.empty()) {
      Around(curve.scaleTimes, seconds, i, j, f);
      Vec3 s = i == j ? curve.scales[i] : Lerp(curve.scales[i], curve.scales[j], f);
      // Scales are blended by the same running mean as positions.
      AddPosition(layerPose_.scales[b], layerPose_.scaleWeights[b], s, weight);
    }
  }
}

void Animator::SampleState(const Playback& p, int layer, float weight) {
  if (weight <= 0) return;
  const Graph::State& s = data_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(p.state)];
  int a, b;
  float f;
  BlendPair(s, a, b, f);
  const Graph::Motion& ma = s.motions[static_cast<size_t>(a)];
  const Graph::Motion& mb = s.motions[static_cast<size_t>(b)];
  // Each motion is sampled by its own length, so at normalized 0.5 clips of 1 and 2 seconds are
  // read at 0.5 and 1 second.
  if (f < 1) SampleClip(ma, ClipSeconds(p.time, s.loop, ma.clip->length), weight * (1 - f));
  // BlendPair returns the same motion twice outside the thresholds; it must not be added a second
  // time.
  if (a != b && f > 0) SampleClip(mb, ClipSeconds(p.time, s.loop, mb.clip->length), weight * f);
}

void Animator::Pose() {
  // Starting from the rest pose every frame keeps the previous result from leaking into bones that
  // no layer covers now.
  std::copy(restRotations_.begin(), restRotations_.end(), finalRotations_.begin());
  std::copy(restPositions_.begin(), restPositions_.end(), finalPositions_.begin());
  std::copy(restScales_.begin(), restScales_.end(), finalScales_.begin());
  size_t n = bones_.size();
  for (size_t l = 0; l < layers_.size(); ++l) {
    const LayerRun& run = layers_[l];
    if (run.weight <= 0) continue;
    layerPose_.Clear();
    int layer = static_cast<int>(l);
    if (run.fading) {
      // A tenth of a second into a fade of 0.4 gives 0.25: the old state weighs 0.75 and the new
      // one 0.25.
      float f = Clamp01(run.fadeElapsed / run.fadeDuration);
      SampleState(run.from, layer, 1 - f);
      SampleState(run.current, layer, f);
    } else {
      SampleState(run.current, layer, 1);
    }
    // A layer covers a bone as far as its sources animate it; the layers below show through the rest.
    for (size_t b = 0; b < n; ++b) {
      // Layer weight times coverage. If just one side of a fade animates the bone, at 0.5, and the
      // layer weighs 0.5, the bone moves a quarter of the way from the layers below.
      float rw = run.weight * layerPose_.rotationWeights[b];
      if (rw >= 1) finalRotations_[b] = layerPose_.rotations[b];
      else if (rw > 0) finalRotations_[b] = Slerp(finalRotations_[b], layerPose_.rotations[b], rw);
      float pw = run.weight * layerPose_.positionWeights[b];
      if (pw >= 1) finalPositions_[b] = layerPose_.positions[b];
      else if (pw > 0) finalPositions_[b] = Lerp(finalPositions_[b], layerPose_.positions[b], pw);
      float sw = run.weight * layerPose_.scaleWeights[b];
      if (sw >= 1) finalScales_[b] = layerPose_.scales[b];
      else if (sw > 0) finalScales_[b] = Lerp(finalScales_[b], layerPose_.scales[b], sw);
    }
  }
  for (size_t b = 0; b < n; ++b) {
    Transform* t = bones_[b].get();
    // A bone that was not found, or is gone, is passed over without disturbing the others.
    if (!t) continue;
    // Channels the graph does not mark are left alone, so other code can go on driving them.
    if (data_->bonesRotated[b]) t->SetLocalRotation(finalRotations_[b]);
    if (data_->bonesPositioned[b]) t->SetLocalPosition(finalPositions_[b]);
    if (data_->bonesScaled[b]) t->SetLocalScale(finalScales_[b]);
  }
}

void Animator::Step(float dt) {
  if (!EnsureGraph()) return;
  // Has to come before Pose, which reads the rest arrays filled by ResolveBones.
  if (!bonesResolved_ || BonesStale()) ResolveBones();
  float scaled = dt * speed_;
  // A negative or NaN speed counts as standing still.
  if (!(scaled > 0)) scaled = 0;
  for (size_t l = 0; l < layers_.size(); ++l) {
    LayerRun& run = layers_[l];
    if (run.hold) {
      run.hold = false;
      continue;
    }
    if (scaled > 0) Advance(run, static_cast<int>(l), scaled);
  }
  // Runs even when no time passes, so changed layer weights and blend parameters still show.
  Pose();
}

// ---------------------------------------------------------------- AnimationSystem

AnimationSystem::AnimationSystem(Engine& engine) : engine_(&engine) {
  // The two lists trade places each frame, so both get their capacity up front.
  pending_.reserve(64);
  delivering_.reserve(64);
}

AnimationSystem::~AnimationSystem() = default;

void AnimationSystem::Add(Animator& animator) {
  if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end()) animators_.push_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) {
  // An animator that is not listed is ignored, so removing one twice does no harm.
  auto it = std::find(animators_.begin(), animators_.end(), &animator);
  if (it != animators_.end()) animators_.erase(it);
}

// True the first time a scope and name pair is seen and false ever after, so a mistake repeated
// every frame is logged once.
bool AnimationSystem::FirstReport(std::string_view scope, std::string_view name) {
  auto it = reported_.find(scope);
  if (it == reported_.end()) it = reported_.emplace(std::string(scope), std::set<std::string, std::less<>>{}).first;
  if (it->second.find(name) != it->second.end()) return false;
  it->second.emplace(name);
  return true;
}

void AnimationSystem::Update(float dt) {
  pending_.clear();
  // The size is read on each pass, so animators added at the end during the loop are stepped as
  // well.
  for (size_t i = 0; i < animators_.size(); ++i) {
    Animator* a = animators_[i];
    if (a->isActiveAndEnabled()) a->Step(dt);
  }
  // Handlers run after every pose is written; what they change takes effect next frame.
  std::swap(pending_, delivering_);
  for (auto& ev : delivering_) {
    Animator* a = ev.animator.get();
    // An earlier handler may have destroyed or disabled the animator; its remaining events are
    // then dropped.
    if (!a || !a->isActiveAndEnabled()) continue;
    for (size_t i = 0;; ++i) {
      // A handler may destroy the object at once (a scene load): look again each time.
      a = ev.animator.get();
      if (!a) break;
      const auto& components = a->gameObject().components();
      // The count is checked on each pass because a handler may add or remove components.
      if (i >= components.size()) break;
      Component* c = components[i].get();
      // Goes to every active component on the animator's own object, but not to its children.
      if (c->isActiveAndEnabled()) c->OnAnimationEvent(*ev.name);
    }
  }
  delivering_.clear();
}

void RegisterAnimationComponents(ComponentRegistry& registry) {
  registry.Register<Animator>("Animator");
  registry.Register<DeactivateOnAnimationEvent>("DeactivateOnAnimationEvent");
}

}  // namespace platform
