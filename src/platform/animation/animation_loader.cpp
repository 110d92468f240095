// Reading and checking graph and clip files (the formats are described in animation.h).
//
// Each file is read in one pass by the scene's field reader into plain records (types,
// ranges and unknown keys are checked there, as for any component), then turned into the
// runtime graph or clip by one function per level, which checks what only the animation
// knows: names, orders, limits.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/scene/field_visitor.h"
#include "platform/scene/scene.h"
#include "platform/system/printable.h"

namespace platform {

namespace {

using json = nlohmann::json;
using Graph = AnimationGraph;
using Shape = FieldVisitor::Shape;

// Left out: a number field the file must give reads as this.
constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

// True for a key present in whatever shape, even a wrong one. The records use it where a value
// equal to the default must still be told apart from a key left out.
bool Given(const FieldVisitor& v, const char* name) { return v.Authored(name) != Shape::Absent; }

// ---------------------------------------------------------------- the files as written

using Keys = std::vector<std::vector<float>>;  // [[time, x, y, z], ...]

// Keys stay raw float rows here; that a row has four numbers and that times are in order is
// checked later, in BuildKeys.
struct CurveFields {
  std::string bone;
  Keys rotation, position, scale;
  void Fields(FieldVisitor& v) {
    v("bone", bone);
    v("rotation", rotation);
    v("position", position);
    v("scale", scale);
  }
};

struct EventFields {
  // Starts as NaN so that BuildEvent can tell a missing time from an event written at 0.
  float time = kUnset;  // seconds
  std::string name;
  void Fields(FieldVisitor& v) {
    v("time", time);
    v("name", name);
  }
};

struct ClipFields {
  // NaN means the key was left out, and BuildClip then takes the length from the latest key or
  // event.
  float length = kUnset;  // seconds
  bool loop = false;
  std::vector<CurveFields> curves;
  std::vector<EventFields> events;
  void Fields(FieldVisitor& v) {
    v("length", length);
    v("loop", loop);
    v("curves", curves);
    v("events", events);
  }
};

// A clip file path, or a clip written inline.
struct ClipSource {
  bool given = false;
  bool isInline = false;
  std::string path;
  ClipFields clip;
  // The shape is looked up before the value is read, because it decides which member is filled.
  // "clip": "run.json" fills `path`, while "clip": {...} fills `clip`. With the key absent both
  // stay empty and `given` is false, which BuildState and BuildBlend test before they use the
  // source.
  void Read(FieldVisitor& v, const char* name) {
    given = Given(v, name);
    isInline = v.Authored(name) == Shape::Record;
    if (isInline) v(name, clip);
    else v(name, path);
  }
};

struct ParameterFields {
  std::string name, type;
  bool flag = false;   // default of a trigger or bool
  float number = 0;    // default of an int or float
  void Fields(FieldVisitor& v) {
    v("name", name);
    v("type", type);
    // Works only because "type" has been read just above: the type picks whether "default" is read
    // as a bool or a number. An unknown type falls to the number branch and is refused later in
    // BuildParameter.
    if (type == "trigger" || type == "bool") v("default", flag);
    else v("default", number);
  }
};

struct MotionFields {
  ClipSource clip;
  float threshold = kUnset;
  void Fields(FieldVisitor& v) {
    clip.Read(v, "clip");
    v("threshold", threshold);
  }
};

struct BlendFields {
  std::string parameter;
  std::vector<MotionFields> motions;
  // Set by StateFields, which sees the enclosing record; a blend cannot tell from its own keys
  // whether it was written at all.
  bool given = false;
  void Fields(FieldVisitor& v) {
    v("parameter", parameter);
    v("motions", motions);
  }
};

struct StateFields {
  std::string name;
  ClipSource clip;
  BlendFields blend;
  float speed = 1;
  // `loopGiven` separates "loop": false from no "loop" at all. In the second case the state takes
  // the loop flag of its first clip.
  bool loop = false, loopGiven = false;
  void Fields(FieldVisitor& v) {
    v("name", name);
    clip.Read(v, "clip");
    blend.given = Given(v, "blend");
    v("blend", blend);
    v("speed", speed);
    loopGiven = Given(v, "loop");
    v("loop", loop);
  }
};

struct ConditionFields {
  std::string parameter;
  // The default lets a condition on a bool or trigger name just its parameter. A condition on an
  // int or float must give an op, since "if" is refused for numbers.
  std::string op = "if";
  float value = kUnset;
  // Needed beside the NaN in `value`, so that a flag condition can refuse a "value" key by its
  // presence.
  bool valueGiven = false;
  void Fields(FieldVisitor& v) {
    v("parameter", parameter);
    v("op", op);
    valueGiven = Given(v, "value");
    v("value", value);
  }
};

struct TransitionFields {
  std::string from, to;
  std::vector<ConditionFields> conditions;
  // Left as NaN, the transition has no exit time. That differs from 0, which is a valid exit time.
  float exitTime = kUnset;  // normalized
  float duration = 0;       // seconds
  void Fields(FieldVisitor& v) {
    v("from", from);
    v("to", to);
    v("conditions", conditions);
    v("exitTime", exitTime);
    v("duration", duration);
  }
};

struct LayerFields {
  std::string name, defaultState;
  float weight = 1;
  std::vector<StateFields> states;
  std::vector<TransitionFields> transitions;
  void Fields(FieldVisitor& v) {
    v("name", name);
    v("weight", weight);
    v("states", states);
    v("defaultState", defaultState);
    v("transitions", transitions);
  }
};

struct GraphFields {
  std::vector<ParameterFields> parameters;
  std::vector<LayerFields> layers;
  // Lets Build give separate messages for a missing "layers" key and an empty list.
  bool layersGiven = false;
  void Fields(FieldVisitor& v) {
    v("parameters", parameters);
    layersGiven = Given(v, "layers");
    v("layers", layers);
  }
};

// ---------------------------------------------------------------- refusals

// A refusal on its way up to the file's one message.
struct Refusal {
  std::string text;
  bool namesFile = false;  // the field reader's messages start with the file
};

// Throws from whatever depth the check sits at; ParseClip and ParseGraph catch it and put the
// file's label in front. An empty `where` stands for the file as a whole and adds no prefix. Being
// noreturn, it may end a function that has a return value.
[[noreturn]] void Refuse(const std::string& where, const std::string& what) {
  throw Refusal{where.empty() ? what : where + ": " + what};
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

void NeedName(const std::string& value, const char* key, const std::string& where) {
  if (value.empty()) Refuse(where, std::string("\"") + key + "\" must be a non-empty string");
}

// The file's whole text, or false with `folder` telling a folder from a missing file.
bool ReadFile(const std::filesystem::path& file, std::string& text, bool& folder) {
  std::error_code ec;
  // Tested before opening, because on some platforms a folder opens as a stream and fails only on
  // reading. The error_code overload keeps a failed lookup from throwing; it then counts as not a
  // folder.
  folder = std::filesystem::is_directory(file, ec);
  if (folder) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

// The file's text through the scene's reader into `fields`.
template <class Fields>
void ReadRecords(Scenes& scenes, std::string_view text, const std::string& label, Fields& fields) {
  json j;
  std::string why;
  // Syntax errors carry no file name, so they go up as a plain refusal and get the label later.
  // Errors from the field reader already start with it and are marked `true`, or the name would
  // appear twice.
  if (!ParseJsonText(text, j, &why)) Refuse("", why);
  if (!scenes.ReadFields(j, label, [&fields](FieldVisitor& v) { fields.Fields(v); }, &why)) throw Refusal{why, true};
}

// ---------------------------------------------------------------- clips, level by level

// Keys [[t, x, y, z], ...]: times not decreasing, each at or after 0. `where` and `kind`
// ("curve 'Hips'", "rotation") name them in a refusal; the name is only put together then.
void BuildKeys(const Keys& keys, const std::string& where, const char* kind, std::vector<float>& times,
               std::vector<Vec3>& values) {
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::vector<float>& k = keys[i];
    auto at = [&] { return where + " " + kind + " key " + std::to_string(i + 1); };
    // Must come first: the lines below index k[0] to k[3].
    if (k.size() != 4) Refuse(at(), "expected [time, x, y, z]");
    if (k[0] < 0) Refuse(at(), "time " + std::to_string(k[0]) + " is below 0");
    // Equal times pass, so a value can jump at one instant: times 0, 0.5, 0.5 are accepted, 0,
    // 0.5, 0.4 are refused at key 3. The test on `i` keeps back() off an empty list.
    if (i > 0 && k[0] < times.back())
      Refuse(at(), "time " + std::to_string(k[0]) + " comes before the previous key's " + std::to_string(times.back()));
    times.push_back(k[0]);
    values.push_back({k[1], k[2], k[3]});
  }
}

// Rotations as quaternions, each on the hemisphere of the one before, with the angle of
// every span worked out once.
void BuildRotations(const std::vector<Vec3>& eulers, AnimationClip::Curve& curve) {
  // n keys give n - 1 spans, so spanAngles[i] and spanInvSines[i] belong to the stretch from key i
  // to key i + 1. A single key gives no span.
  for (Vec3 e : eulers) {
    Quat q = Quat::Euler(e);
    if (!curve.rotations.empty()) {
      Quat prev = curve.rotations.back();
      // q and -q are the same rotation, but blending towards the one with a negative dot product
      // would take the long way round. The sign is chosen against the stored previous key, which
      // may itself have been flipped, so the whole chain stays consistent.
      if (Dot(prev, q) < 0) q = {-q.x, -q.y, -q.z, -q.w};
      float d = Dot(prev, q);
      // Two keys a quarter turn apart about one axis have a dot product of about 0.707, giving an
      // angle of 0.785 and an inverse sine of 1.414. Above 0.9995 (an angle under about 0.032) the
      // sine is too near 0 to divide by, so both stored values become 0, which marks the span as
      // nearly still.
      float angle = d > 0.9995f ? 0.0f : std::acos(std::min(d, 1.0f));
      curve.spanAngles.push_back(angle);
      curve.spanInvSines.push_back(angle > 0 ? 1.0f / std::sin(angle) : 0.0f);
    }
    curve.rotations.push_back(q);
  }
}

// `clip` is the clip under construction and holds the curves built so far, which is what the
// duplicate check compares with. The index serves just to name a curve whose bone name is missing.
AnimationClip::Curve BuildCurve(const CurveFields& f, size_t index, const AnimationClip& clip) {
  NeedName(f.bone, "bone", "curve " + std::to_string(index + 1));
  const std::string where = "curve " + Quoted(f.bone);
  for (auto& other : clip.curves)
    if (other.bone == f.bone) Refuse(where, "the bone has two curves; give it one");
  AnimationClip::Curve curve;
  curve.bone = f.bone;
  std::vector<Vec3> eulers;
  BuildKeys(f.rotation, where, "rotation", curve.rotationTimes, eulers);
  BuildRotations(eulers, curve);
  BuildKeys(f.position, where, "position", curve.positionTimes, curve.positions);
  BuildKeys(f.scale, where, "scale", curve.scaleTimes, curve.scales);
  // Counts the built keys, so "rotation": [] is treated like no rotation at all.
  if (curve.rotations.empty() && curve.positions.empty() && curve.scales.empty())
    Refuse(where, "no \"rotation\", \"position\" or \"scale\" keys");
  if (curve.bone == "." && (!curve.rotations.empty() || !curve.positions.empty()))
    Refuse(where, "the animator's own object takes only \"scale\" keys (no root motion)");
  return curve;
}

AnimationClip::Event BuildEvent(const EventFields& f, size_t index) {
  const std::string where = "event " + std::to_string(index + 1);
  // Has to be a test of its own: NaN < 0 is false, so a missing time would slip through the range
  // check below.
  if (std::isnan(f.time)) Refuse(where, "missing \"time\"");
  NeedName(f.name, "name", where);
  if (f.time < 0) Refuse(where + " " + Quoted(f.name), "time is below 0");
  return {f.time, f.name};
}

// The latest key or event time of a clip, seconds.
float LatestTime(const AnimationClip& clip) {
  float latest = 0;
  for (auto& c : clip.curves) {
    if (!c.rotationTimes.empty()) latest = std::max(latest, c.rotationTimes.back());
    if (!c.positionTimes.empty()) latest = std::max(latest, c.positionTimes.back());
    if (!c.scaleTimes.empty()) latest = std::max(latest, c.scaleTimes.back());
  }
  for (auto& e : clip.events) latest = std::max(latest, e.time);
  return latest;
}

AnimationClip BuildClip(const ClipFields& f, const std::string& label) {
  AnimationClip clip;
  clip.path = label;
  clip.loop = f.loop;
  for (size_t c = 0; c < f.curves.size(); ++c) clip.curves.push_back(BuildCurve(f.curves[c], c, clip));
  for (size_t e = 0; e < f.events.size(); ++e) clip.events.push_back(BuildEvent(f.events[e], e));
  // Events at the same time keep the order they have in the file; a plain sort could swap them.
  std::stable_sort(clip.events.begin(), clip.events.end(),
                   [](const AnimationClip::Event& a, const AnimationClip::Event& b) { return a.time < b.time; });
  const float latest = LatestTime(clip);
  if (std::isnan(f.length)) {
    // With a last key at 1.2 s and an event at 1.5 s the clip is 1.5 s long. A single pose at time
    // 0 gives 0 and is refused, so such a clip has to state its length.
    clip.length = latest;
    if (clip.length <= 0) Refuse("", "no \"length\", and no key or event after 0 s to take it from");
    return clip;
  }
  clip.length = f.length;
  if (clip.length <= 0) Refuse("", "\"length\" must be above 0 seconds");
  // A key exactly at the end is allowed. With "length": 2 and a last key at 1.5 s the clip keeps
  // its extra half second; with "length": 1 it is refused.
  if (latest > clip.length)
    Refuse("", "a key or event at " + std::to_string(latest) + " s lies past the length " +
                   std::to_string(clip.length) + " s");
  return clip;
}

// ---------------------------------------------------------------- graphs, level by level

class GraphBuilder {
 public:
  // Keeps references to the system and the label, so both must outlive the builder. ParseGraph
  // uses it as a temporary for one Build call.
  GraphBuilder(AnimationSystem& system, const std::string& label) : system_(system), label_(label) {}

  // The order matters. Parameters come first because blends and conditions look them up by name in
  // graph_, and bones come last because they are gathered from the finished motions. A refusal on
  // the way throws, so a half-built graph is never returned.
  std::shared_ptr<Graph> Build(const GraphFields& f) {
    graph_ = std::make_shared<Graph>();
    graph_->path = label_;
    for (size_t i = 0; i < f.parameters.size(); ++i) BuildParameter(f.parameters[i], i);
    if (!f.layersGiven) Refuse("", "missing \"layers\"");
    if (f.layers.empty()) Refuse("", "\"layers\" is empty");
    for (size_t i = 0; i < f.layers.size(); ++i) BuildLayer(f.layers[i], i);
    MapBones();
    // graph_ is a member and would otherwise be copied; the move leaves the builder empty.
    return std::move(graph_);
  }

 private:
  void BuildParameter(const ParameterFields& f, size_t index) {
    NeedName(f.name, "name", "parameter " + std::to_string(index + 1));
    const std::string where = "parameter " + Quoted(f.name);
    if (graph_->FindParameter(f.name) >= 0) Refuse(where, "declared twice");
    Graph::Parameter p;
    p.name = f.name;
    if (f.type == "trigger") p.type = Graph::ParamType::Trigger;
    else if (f.type == "bool") p.type = Graph::ParamType::Bool;
    else if (f.type == "int") p.type = Graph::ParamType::Int;
    else if (f.type == "float") p.type = Graph::ParamType::Float;
    else Refuse(where, "unknown type " + Quoted(f.type) + " (trigger, bool, int, float)");
    const bool flag = p.type == Graph::ParamType::Trigger || p.type == Graph::ParamType::Bool;
    // Every type keeps its default as a float: a bool that is true becomes 1, an int of 3 becomes
    // 3.0.
    p.defaultValue = flag ? (f.flag ? 1.0f : 0.0f) : f.number;
    // 2.5 floors to 2 and is refused; -2 floors to itself and passes.
    if (p.type == Graph::ParamType::Int && p.defaultValue != std::floor(p.defaultValue))
      Refuse(where, "an int's default must be a whole number");
    graph_->parameters.push_back(std::move(p));
  }

  void BuildLayer(const LayerFields& f, size_t index) {
    Graph::Layer layer;
    // A layer without a name is called by its position counted from 0, unlike the numbers in
    // messages for parameters, curves and keys, which count from 1.
    layer.name = f.name.empty() ? std::to_string(index) : f.name;
    const std::string where = "layer " + Quoted(layer.name);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!(f.weight >= 0 && f.weight <= 1)) Refuse(where, "\"weight\" must be within 0..1");
    layer.weight = f.weight;
    if (f.states.empty()) Refuse(where, "\"states\" is missing or empty");
    // BuildState gets the layer as it stands, holding the states before this one, for its
    // duplicate check and for numbering a state without a name.
    for (const StateFields& s : f.states) layer.states.push_back(BuildState(s, layer, where));
    if (!f.defaultState.empty()) {
      layer.defaultState = StateIndex(layer, f.defaultState, where, "\"defaultState\" names an unknown state");
    }
    // One list for each state, made before the transitions are built: BuildTransition indexes it
    // by the state a transition leaves.
    layer.stateTransitions.resize(layer.states.size());
    for (size_t t = 0; t < f.transitions.size(); ++t) BuildTransition(f.transitions[t], t, layer, where);
    graph_->layers.push_back(std::move(layer));
  }

  Graph::State BuildState(const StateFields& f, const Graph::Layer& layer, const std::string& layerWhere) {
    NeedName(f.name, "name", layerWhere + " state " + std::to_string(layer.states.size() + 1));
    const std::string where = layerWhere + " state " + Quoted(f.name);
    // A state with this name could not be told from the wildcard that BuildTransition looks for in
    // "from".
    if (f.name == "any") Refuse(where, "\"any\" is kept for transitions from any state");
    for (auto& other : layer.states)
      if (other.name == f.name) Refuse(where, "two states have this name");
    if (f.speed < 0) Refuse(where, "\"speed\" must not be below 0");
    // Equal flags mean both were given or neither was; past this line exactly one of them is set.
    if (f.clip.given == f.blend.given) Refuse(where, "give either \"clip\" or \"blend\"");
    Graph::State state;
    state.name = f.name;
    state.speed = f.speed;
    if (f.clip.given) {
      Graph::Motion m;
      m.clip = BuildClipSource(f.clip, where);
      state.motions.push_back(std::move(m));
    } else {
      BuildBlend(f.blend, state, where + " blend");
    }
    // front() is valid here: the clip branch has added one motion, and BuildBlend refuses an empty
    // list. In a blend whose clips disagree about looping, the first one decides.
    state.loop = f.loopGiven ? f.loop : state.motions.front().clip->loop;
    return state;
  }

  void BuildBlend(const BlendFields& f, Graph::State& state, const std::string& where) {
    NeedName(f.parameter, "parameter", where);
    // Stored as an index into the graph's parameters, so their order must not change once layers
    // are being built.
    state.blendParameter = graph_->FindParameter(f.parameter);
    if (state.blendParameter < 0) Refuse(where, "unknown parameter " + Quoted(f.parameter));
    const auto type = graph_->parameters[static_cast<size_t>(state.blendParameter)].type;
    if (type != Graph::ParamType::Float && type != Graph::ParamType::Int)
      Refuse(where, "parameter " + Quoted(f.parameter) + " is a " + Graph::TypeName(type) +
                        "; a blend needs a float or int");
    if (f.motions.empty()) Refuse(where, "\"motions\" is missing or empty");
    for (size_t i = 0; i < f.motions.size(); ++i) {
      const MotionFields& mf = f.motions[i];
      const std::string mwhere = where + " motion " + std::to_string(i + 1);
      if (!mf.clip.given) Refuse(mwhere, "missing \"clip\"");
      if (std::isnan(mf.threshold)) Refuse(mwhere, "missing \"threshold\"");
      // Strictly increasing, so the distance between neighbouring thresholds is never 0. 0, 2, 5
      // passes; 0, 2, 2 is refused at motion 3.
      if (!state.motions.empty() && mf.threshold <= state.motions.back().threshold)
        Refuse(mwhere, "thresholds must increase from one motion to the next");
      Graph::Motion m;
      m.threshold = mf.threshold;
      m.clip = BuildClipSource(mf.clip, mwhere);
      state.motions.push_back(std::move(m));
    }
  }

  std::shared_ptr<const AnimationClip> BuildClipSource(const ClipSource& source, const std::string& where) {
    if (source.isInline) {
      try {
        // An inline clip belongs to this one motion and is not put in the clip cache. Its path is
        // made of the graph's label and the place in the graph, so it can still be recognised.
        return std::make_shared<const AnimationClip>(BuildClip(source.clip, label_ + " " + where));
      } catch (const Refusal& r) {
        // BuildClip knows nothing of the graph around it, so its message is thrown again with the
        // layer and state in front.
        Refuse(where + " clip", r.text);
      }
    }
    NeedName(source.path, "clip", where);
    std::string fault;
    // Goes through the cache, so motions naming the same path share one clip. The fault already
    // names the clip's file, and the refusal adds where in the graph it was asked for.
    auto clip = system_.LoadClip(source.path, &fault);
    if (!clip) Refuse(where, fault);
    return clip;
  }

  void BuildTransition(const TransitionFields& f, size_t index, Graph::Layer& layer, const std::string& layerWhere) {
    std::string where = layerWhere + " transition " + std::to_string(index + 1);
    NeedName(f.from, "from", where);
    NeedName(f.to, "to", where);
    where += " (" + f.from + " -> " + f.to + ")";
    Graph::Transition t;
    // -1 stands for any state. "any" works only in "from"; in "to" it is looked up like a normal
    // name and fails, as no state may have it.
    t.from = f.from == "any" ? -1 : StateIndex(layer, f.from, where, "unknown state");
    t.to = StateIndex(layer, f.to, where, "unknown state");
    t.hasExitTime = !std::isnan(f.exitTime);
    t.exitTime = t.hasExitTime ? f.exitTime : 0;
    if (t.exitTime < 0) Refuse(where, "\"exitTime\" must not be below 0");
    if (f.duration < 0) Refuse(where, "\"duration\" must not be below 0 seconds");
    t.duration = f.duration;
    for (size_t c = 0; c < f.conditions.size(); ++c)
      t.conditions.push_back(BuildCondition(f.conditions[c], where + " condition " + std::to_string(c + 1)));
    // Without either, nothing would say when the transition is to be taken.
    if (t.conditions.empty() && !t.hasExitTime) Refuse(where, "needs \"conditions\" or an \"exitTime\"");
    // Taken before the push below, so it is the index this transition will have. The lists hold
    // indices into layer.transitions, in file order.
    const int at = static_cast<int>(layer.transitions.size());
    if (t.from < 0) layer.anyTransitions.push_back(at);
    else layer.stateTransitions[static_cast<size_t>(t.from)].push_back(at);
    layer.transitions.push_back(std::move(t));
  }

  Graph::Condition BuildCondition(const ConditionFields& f, const std::string& where) {
    NeedName(f.parameter, "parameter", where);
    Graph::Condition c;
    c.parameter = graph_->FindParameter(f.parameter);
    if (c.parameter < 0) Refuse(where, "unknown parameter " + Quoted(f.parameter));
    const auto type = graph_->parameters[static_cast<size_t>(c.parameter)].type;
    c.op = ParseOp(f.op, where);
    const bool flag = type == Graph::ParamType::Trigger || type == Graph::ParamType::Bool;
    const bool flagOp = c.op == Graph::Op::If || c.op == Graph::Op::IfNot;
    // Flags take flag ops and numbers take comparisons; a trigger is narrower still and takes just
    // "if". So a float with "if" is refused, and so is a trigger with "ifNot", while a bool with
    // "ifNot" passes.
    if (flag != flagOp || (type == Graph::ParamType::Trigger && c.op == Graph::Op::IfNot)) {
      Refuse(where, "op " + Quoted(f.op) + " does not apply to the " + Graph::TypeName(type) + " " +
                        Quoted(f.parameter) +
                        (type == Graph::ParamType::Trigger ? " (use if)"
                         : flag                             ? " (use if or ifNot)"
                                                            : " (use greater, less, equals or notEquals)"));
    }
    if (flag) {
      if (f.valueGiven) Refuse(where, "a " + std::string(Graph::TypeName(type)) + " condition takes no \"value\"");
      return c;
    }
    if (std::isnan(f.value)) Refuse(where, "missing \"value\"");
    c.value = f.value;
    if (type == Graph::ParamType::Int && c.value != std::floor(c.value))
      Refuse(where, "an int is compared with a whole number");
    return c;
  }

  static Graph::Op ParseOp(const std::string& op, const std::string& where) {
    if (op == "if") return Graph::Op::If;
    if (op == "ifNot") return Graph::Op::IfNot;
    if (op == "greater") return Graph::Op::Greater;
    if (op == "less") return Graph::Op::Less;
    if (op == "equals") return Graph::Op::Equals;
    if (op == "notEquals") return Graph::Op::NotEquals;
    Refuse(where, "unknown op " + Quoted(op) + " (if, ifNot, greater, less, equals, notEquals)");
  }

  static int StateIndex(const Graph::Layer& layer, const std::string& name, const std::string& where,
                        const char* fault) {
    for (size_t s = 0; s < layer.states.size(); ++s)
      if (layer.states[s].name == name) return static_cast<int>(s);
    // The list of known states is put together only after the search has failed, to make a
    // misspelt name easy to spot.
    std::string list;
    for (auto& s : layer.states) list += (list.empty() ? "" : ", ") + s.name;
    Refuse(where, std::string(fault) + " " + Quoted(name) + " (states: " + list + ")");
  }

  // One slot for each bone any clip animates; each motion maps its curves to slots.
  void MapBones() {
    for (auto& layer : graph_->layers)
      for (auto& state : layer.states)
        for (auto& motion : state.motions)
          for (auto& curve : motion.clip->curves) motion.curveBones.push_back(BoneSlot(curve));
  }

  int BoneSlot(const AnimationClip::Curve& curve) {
    auto at = std::find(graph_->bones.begin(), graph_->bones.end(), curve.bone);
    // Worked out before the push_back, which may invalidate `at`. For a new bone it equals the old
    // size, which is the slot it is about to get.
    const size_t b = static_cast<size_t>(at - graph_->bones.begin());
    if (at == graph_->bones.end()) {
      graph_->bones.push_back(curve.bone);
      // The three flag lists run parallel to `bones` and must grow with it, or the indexing below
      // would go out of range.
      graph_->bonesRotated.push_back(false);
      graph_->bonesPositioned.push_back(false);
      graph_->bonesScaled.push_back(false);
    }
    // Flags gather over all clips: if one clip rotates 'Hips' and another moves it, the slot ends
    // up with both set.
    if (!curve.rotations.empty()) graph_->bonesRotated[b] = true;
    if (!curve.positions.empty()) graph_->bonesPositioned[b] = true;
    if (!curve.scales.empty()) graph_->bonesScaled[b] = true;
    return static_cast<int>(b);
  }

  AnimationSystem& system_;
  const std::string& label_;
  std::shared_ptr<Graph> graph_;
};

}  // namespace

const char* AnimationGraph::TypeName(ParamType t) {
  switch (t) {
    case ParamType::Trigger: return "trigger";
    case ParamType::Bool: return "bool";
    case ParamType::Int: return "int";
    case ParamType::Float: return "float";
  }
  return "?";
}

// Returns the index that blends and conditions store, or -1. While a graph is being built it sees
// the parameters added so far, which is how BuildParameter finds a duplicate.
int AnimationGraph::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimationGraph::FindState(int layer, std::string_view name) const {
  // A layer out of range gives the same -1 as an unknown name, so callers need one check.
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<const AnimationClip> AnimationSystem::ParseClip(std::string_view text, const std::string& label,
                                                                std::string* error) {
  try {
    ClipFields fields;
    ReadRecords(engine_->scenes(), text, label, fields);
    return std::make_shared<const AnimationClip>(BuildClip(fields, label));
  } catch (const Refusal& r) {
    // `error` may be null, and the result is then just a null pointer. Other exceptions than a
    // Refusal pass through.
    if (error) *error = r.namesFile ? r.text : Printable(label, 200) + ": " + r.text;
  }
  return nullptr;
}

std::shared_ptr<const AnimationGraph> AnimationSystem::ParseGraph(std::string_view text, const std::string& label,
                                                                  std::string* error) {
  try {
    GraphFields fields;
    ReadRecords(engine_->scenes(), text, label, fields);
    return GraphBuilder(*this, label).Build(fields);
  } catch (const Refusal& r) {
    if (error) *error = r.namesFile ? r.text : Printable(label, 200) + ": " + r.text;
  }
  return nullptr;
}

std::shared_ptr<const AnimationClip> AnimationSystem::LoadClip(std::string_view path, std::string* error) {
  // The key is the path as written, so two spellings of one file are read and kept as two clips.
  auto it = clips_.find(path);
  if (it == clips_.end()) {
    ClipEntry entry;
    const std::string label(path);
    std::string text;
    bool folder = false;
    if (ReadFile(engine_->scenes().assetsDir() / label, text, folder)) entry.clip = ParseClip(text, label, &entry.error);
    else if (folder) entry.error = Printable(label, 200) + ": is a folder, not a clip file";
    else entry.error = Printable(label, 200) + ": clip file not found under " + engine_->scenes().assetsDir().string();
    // Failures are stored too, with their message. Asking again for a broken or missing file gives
    // the same error without touching the disk, for as long as the entry stays.
    it = clips_.emplace(label, std::move(entry)).first;
  }
  if (!it->second.clip && error) *error = it->second.error;
  return it->second.clip;
}

std::shared_ptr<const AnimationGraph> AnimationSystem::LoadGraph(std::string_view path, std::string* error) {
  auto it = graphs_.find(path);
  if (it == graphs_.end()) {
    GraphEntry entry;
    const std::string label(path);
    std::string text;
    bool folder = false;
    // Parsing a graph calls LoadClip for the clips it names, so loading one graph can also fill
    // clips_. graphs_ is not touched until the emplace below.
    if (ReadFile(engine_->scenes().assetsDir() / label, text, folder)) entry.graph = ParseGraph(text, label, &entry.error);
    else if (folder) entry.error = Printable(label, 200) + ": is a folder, not a graph file";
    else entry.error = Printable(label, 200) + ": graph file not found under " + engine_->scenes().assetsDir().string();
    it = graphs_.emplace(label, std::move(entry)).first;
  }
  // Written on failure alone; after a success the caller's string keeps what it had.
  if (!it->second.graph && error) *error = it->second.error;
  return it->second.graph;
}

}  // namespace platform
