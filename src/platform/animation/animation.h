// Animation: the Animator component (a state machine of keyframed bone clips) and the
// service that advances every enabled Animator once per frame.
//
// Both files are JSON under assets/, written by hand. Every path inside them is a path
// under assets/ too, like the rest of the game's data. Unknown keys are refused, so a typo
// never passes silently.
//
// ---- Clip file (e.g. assets/animation/mannequin/jump.json)
//
//   { "length": 1.2,                 // seconds; optional, default: the last key or event time
//     "loop": false,                 // optional, default false; a state may override it
//     "curves": [
//       { "bone": "mixamorig:Hips",
//         "rotation": [ [0, 0, 0, 0], [0.5, -25, 0, 0], [1.2, 0, 0, 0] ],  // [time s, x, y, z] degrees
//         "position": [ [0, 0, 1, 0], [0.5, 0, 0.8, 0] ] },                 // optional, [time s, x, y, z] metres
//       { "bone": "mixamorig:Spine", "rotation": [ [0, 10, 0, 0] ] },
//       { "bone": ".", "scale": [ [0, 1.6, 0.5, 1], [0.25, 1, 1, 1] ] } ],    // optional, [time s, x, y, z] factors
//     "events": [ { "time": 0.5, "name": "StopJumpAnim" }, { "time": 0.9, "name": "JumpAnim" } ] }
//
// Rotations are local Euler angles in degrees, applied Z, then X, then Y (as Quat::Euler);
// positions are local, in metres; scales are local factors. The bone "." is the Animator's
// own object, which takes scale keys only (a panel popping open; no root motion). Keys are in increasing time within [0, length]; between
// keys the value is interpolated (Slerp, so consecutive keys should turn less than 180
// degrees apart), before the first key it holds the first one, after the last the last one.
// One key is a fixed pose. A bone with no position keys keeps its own position.
//
// ---- Graph file (e.g. assets/animation/mannequin.json)
//
//   { "parameters": [
//       { "name": "Jump", "type": "trigger" },
//       { "name": "Later", "type": "bool", "default": false },
//       { "name": "TrickNumber", "type": "int", "default": 0 },
//       { "name": "TrickMetr", "type": "float", "default": 0 } ],
//     "layers": [
//       { "name": "Base", "weight": 1, "defaultState": "Idle",
//         "states": [
//           { "name": "Idle", "clip": "animation/mannequin/idle.json", "loop": true },
//           { "name": "Jump", "clip": "animation/mannequin/jump.json", "speed": 1 },
//           { "name": "Air", "blend": { "parameter": "TrickMetr", "motions": [
//               { "clip": "animation/mannequin/tuck.json", "threshold": 0 },
//               { "clip": "animation/mannequin/pike.json", "threshold": 1 } ] } } ],
//         "transitions": [
//           { "from": "Idle", "to": "Jump", "conditions": [ { "parameter": "Jump" } ], "duration": 0.1 },
//           { "from": "Jump", "to": "Air", "exitTime": 1, "duration": 0.2 },
//           { "from": "any", "to": "Idle",
//             "conditions": [ { "parameter": "TrickNumber", "op": "equals", "value": 3 } ] } ] },
//       { "name": "Arms", "weight": 0, "states": [ { "name": "JumpLater", "clip": "animation/mannequin/later.json" } ] } ] }
//
// Parameters: type trigger | bool | int | float; "default" is optional (false / 0).
// Events: each fires when playback passes its time (every pass, for a loop), also while its
//   state fades out; the Animator's object gets them after every animator has posed.
// States: "clip" is a clip file path, or a clip object written inline; or "blend" mixes the
//   clips of its motions by a float (or int) parameter: at a threshold that clip alone,
//   between two thresholds both, beyond the ends the nearest one. Thresholds increase.
//   "speed" (default 1) multiplies the playback; "loop" defaults to the (first) clip's own.
//   A blend lasts the weighted mean of its clips' lengths and fires the events of the clip
//   that weighs most.
// Layers: layer 0 is the base; each higher layer overrides the layers below, bone by bone,
//   only for the bones its current clips animate, by its weight (0..1, default 1). The
//   default state is the first one unless "defaultState" names another. A bone that some
//   clip of the graph animates but no current state does goes back to its rest pose (the
//   local pose it had when the Animator first posed it).
// Transitions: "from" is a state of the same layer or "any" (any state but the target).
//   Conditions all hold: op "if" (default) / "ifNot" for bools, "if" for triggers;
//   "greater" | "less" | "equals" | "notEquals" with "value" for ints and floats.
//   "exitTime" (normalized, 1 = end of the first play): a looping state may leave each
//   time its playback passes exitTime + k, a one-shot state any time after exitTime.
//   "duration" is the cross-fade in seconds (default 0: a cut). A transition needs
//   conditions or an exitTime. "any" transitions are tried first, then the current state's,
//   each list in file order; the first that holds fires, and the triggers it tests are
//   consumed. A layer does not start a new transition while it is cross-fading.
//
// A broken file (bad JSON, a missing clip file, an unknown parameter or state, keys out of
// order) is refused with one message naming the file and the fault; its Animator logs that
// once and stays inert.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"

namespace platform {

class ComponentRegistry;
class AnimationSystem;

// ---------------------------------------------------------------- loaded assets (read-only)

struct AnimationClip {
  struct Curve {
    std::string bone;
    std::vector<float> rotationTimes;  // seconds, increasing
    std::vector<Quat> rotations;       // each in the same hemisphere as the one before
    std::vector<float> spanAngles;     // per pair of keys: the Slerp angle (radians; 0: nearly equal)
    std::vector<float> spanInvSines;   // per pair of keys: 1 / sin(angle)
    std::vector<float> positionTimes;  // seconds, increasing
    std::vector<Vec3> positions;       // metres, local
    std::vector<float> scaleTimes;     // seconds, increasing
    std::vector<Vec3> scales;          // local factors
  };
  struct Event {
    float time;  // seconds
    std::string name;
  };
  std::string path;  // as referenced, or "<graph>: state 'X'" for an inline clip
  float length = 0;  // seconds, > 0
  bool loop = false;
  std::vector<Curve> curves;
  std::vector<Event> events;  // by time
};

struct AnimationGraph {
  enum class ParamType { Trigger, Bool, Int, Float };
  // "trigger", "bool", "int" or "float", as graph files write them.
  static const char* TypeName(ParamType type);
  struct Parameter {
    std::string name;
    ParamType type = ParamType::Float;
    float defaultValue = 0;  // bools and triggers: 0 or 1
  };
  struct Motion {
    std::shared_ptr<const AnimationClip> clip;
    float threshold = 0;
    std::vector<int> curveBones;  // graph bone index of each curve of the clip
  };
  struct State {
    std::string name;
    std::vector<Motion> motions;  // one, or the motions of a blend
    int blendParameter = -1;      // parameter index, -1 for a plain clip
    float speed = 1;
    bool loop = false;
  };
  enum class Op { If, IfNot, Greater, Less, Equals, NotEquals };
  struct Condition {
    int parameter = 0;
    Op op = Op::If;
    float value = 0;
  };
  struct Transition {
    int from = -1;  // state index; -1: any state
    int to = 0;
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 0;  // normalized
    float duration = 0;  // seconds
  };
  struct Layer {
    std::string name;
    float weight = 1;
    std::vector<State> states;
    int defaultState = 0;
    std::vector<Transition> transitions;
    std::vector<int> anyTransitions;                // indices into transitions
    std::vector<std::vector<int>> stateTransitions;  // per state, indices into transitions
  };
  std::string path;
  std::vector<Parameter> parameters;
  std::vector<Layer> layers;
  std::vector<std::string> bones;     // every bone any clip of the graph animates
  std::vector<bool> bonesRotated;     // per bone: some clip has rotation keys for it
  std::vector<bool> bonesPositioned;  // per bone: some clip has position keys for it
  std::vector<bool> bonesScaled;      // per bone: some clip has scale keys for it

  int FindParameter(std::string_view name) const;
  int FindState(int layer, std::string_view name) const;
};

// ---------------------------------------------------------------- Animator

// Plays an animation graph on the bones below its object, found by name (the object itself
// never moves). Disabled, it neither advances nor poses; enabled again, it resumes where it
// stopped. Parameter and Play calls take effect at the next animation stage of the frame.
class Animator : public Component {
 public:
  Animator() = default;
  ~Animator() override;

  void Fields(FieldVisitor& v) override {
    v("graph", graph_);
    v("speed", speed_);
  }

  const AssetPath& graphPath() const { return graph_; }
  // Switches to another graph (path under assets/); every layer starts at its default state.
  void SetGraph(AssetPath path);
  // True when the graph loaded; false with no graph or a refused one (the Animator is inert).
  bool hasGraph();

  // Parameters. An unknown name or a wrong type is ignored (one error line per name);
  // getters then read false / 0.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  // True while a trigger is set and no transition has used it yet.
  bool IsTriggerSet(std::string_view name);
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name);
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name);
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name);

  // Jumps to a state of a layer at a normalized time (0 = start), with no cross-fade; the
  // next animation stage poses exactly that time. Events the jump skips do not fire.
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0);

  // Playback speed (1 normal; 0 holds the pose exactly, fires no events and starts no
  // transitions; below 0 counts as 0).
  float speed() const { return speed_; }
  void SetSpeed(float value) { speed_ = value; }

  int layerCount();
  float GetLayerWeight(int layer);
  void SetLayerWeight(int layer, float weight);  // clamped to 0..1

  // The state a layer is in, or is cross-fading into ("" when inert or no such layer).
  std::string_view currentState(int layer = 0);
  // Normalized time of that state (1.5: halfway through the second loop).
  float normalizedTime(int layer = 0);
  bool IsInTransition(int layer = 0);

  bool DrivesDescendantPoses() const override { return enabled() && gameObject().activeInHierarchy(); }

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  friend class AnimationSystem;

  struct Playback {
    int state = -1;
    double time = 0;     // normalized, grows past 1 as it plays
    bool fresh = true;   // not yet advanced: events at its very start still fire
  };
  struct LayerRun {
    Playback current;
    Playback from;       // the state fading out
    bool fading = false;
    float fadeElapsed = 0;   // seconds
    float fadeDuration = 0;  // seconds
    float weight = 1;
    bool hold = false;       // just jumped by Play: pose this frame without advancing
  };
  struct ParamValue {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  // Per bone: a blended value and how much of it the sources covered (0..1).
  struct PoseBuffer {
    std::vector<Quat> rotations;
    std::vector<Vec3> positions;
    std::vector<Vec3> scales;
    std::vector<float> rotationWeights;
    std::vector<float> positionWeights;
    std::vector<float> scaleWeights;
    void Resize(size_t bones);
    void Clear();
  };

  // Loads the graph when the path changed since the last load; false when inert.
  bool EnsureGraph();
  void Bind(std::shared_ptr<const AnimationGraph> graph);
  void ResolveBones();
  bool BonesStale() const;
  int Param(std::string_view name, AnimationGraph::ParamType type, const char* wanted);
  bool Holds(const AnimationGraph::Condition& c) const;

  // One animation stage: advance (crossed events are queued on the service) and pose the bones.
  void Step(float dt);
  void Advance(LayerRun& run, int layer, float dt);
  void AdvancePlayback(Playback& p, int layer, float dt);
  bool ExitTimeReached(const AnimationGraph::Transition& t, const AnimationGraph::State& s, const Playback& p,
                       double before, bool inclusive) const;
  void TryTransitions(LayerRun& run, int layer, double before, bool inclusive);
  void Fire(LayerRun& run, const AnimationGraph::Transition& t);
  void Pose();
  void SampleState(const Playback& p, int layer, float weight);
  void SampleClip(const AnimationGraph::Motion& m, float seconds, float weight);
  // Weights of the two motions of a blend around the parameter value.
  void BlendPair(const AnimationGraph::State& s, int& a, int& b, float& toB) const;
  float StateLength(const AnimationGraph::State& s) const;

  AssetPath graph_;
  float speed_ = 1;

  AnimationSystem* system_ = nullptr;
  std::string loadedPath_;
  bool loadTried_ = false;
  std::shared_ptr<const AnimationGraph> data_;
  std::vector<ParamValue> params_;
  std::vector<LayerRun> layers_;

  std::vector<Ref<Transform>> bones_;  // per graph bone; empty Ref: not found
  std::vector<Quat> restRotations_;
  std::vector<Vec3> restPositions_;
  std::vector<Vec3> restScales_;
  bool bonesResolved_ = false;
  PoseBuffer layerPose_;
  std::vector<Quat> finalRotations_;
  std::vector<Vec3> finalPositions_;
  std::vector<Vec3> finalScales_;
};

// ---------------------------------------------------------------- the service

class AnimationSystem {
 public:
  explicit AnimationSystem(Engine& engine);
  ~AnimationSystem();
  AnimationSystem(const AnimationSystem&) = delete;
  AnimationSystem& operator=(const AnimationSystem&) = delete;

  // Advances the animators by `dt` seconds of game time and poses their bones; then
  // delivers the events they crossed as OnAnimationEvent to every active, enabled
  // component of each animator's own object, in component order.
  void Update(float dt);

  // A graph or clip by its path under assets/, parsed once per engine (a refusal too).
  // On failure returns null and *error names the file and the fault.
  std::shared_ptr<const AnimationGraph> LoadGraph(std::string_view path, std::string* error);
  std::shared_ptr<const AnimationClip> LoadClip(std::string_view path, std::string* error);
  // The same from text in memory, not cached (tools and fuzzing); `label` names it in
  // messages. Clip files a graph refers to are still loaded by path.
  std::shared_ptr<const AnimationGraph> ParseGraph(std::string_view text, const std::string& label, std::string* error);
  std::shared_ptr<const AnimationClip> ParseClip(std::string_view text, const std::string& label, std::string* error);

  size_t animatorCount() const { return animators_.size(); }

 private:
  friend class Animator;
  struct PendingEvent {
    Ref<Animator> animator;
    const std::string* name;
  };
  struct GraphEntry {
    std::shared_ptr<const AnimationGraph> graph;
    std::string error;
  };
  struct ClipEntry {
    std::shared_ptr<const AnimationClip> clip;
    std::string error;
  };
  void Add(Animator& animator);
  void Remove(Animator& animator);
  // True the first time a (scope, name) pair is reported: error lines go out once.
  bool FirstReport(std::string_view scope, std::string_view name);

  Engine* engine_;
  std::vector<Animator*> animators_;
  std::vector<PendingEvent> pending_;
  std::vector<PendingEvent> delivering_;
  std::map<std::string, GraphEntry, std::less<>> graphs_;
  std::map<std::string, ClipEntry, std::less<>> clips_;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> reported_;
};

// Switches its object off when the animation event it names reaches the object: the end of
// a panel's closing animation, say.
class DeactivateOnAnimationEvent : public Component {
 public:
  std::string eventName = "Hidden";
  void Fields(FieldVisitor& v) override { v("eventName", eventName); }
  void OnAnimationEvent(std::string_view name) override {
    if (name == eventName) gameObject().SetActive(false);
  }
};

void RegisterAnimationComponents(ComponentRegistry& registry);

}  // namespace platform
