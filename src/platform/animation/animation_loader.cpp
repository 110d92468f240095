// Reading and checking graph and clip files (the formats are described in animation.h).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"

namespace platform {

namespace {

using json = nlohmann::json;
using Graph = AnimationGraph;

// A refusal on its way up to the file's one message.
struct Refusal {
  std::string text;
};

[[noreturn]] void Refuse(const std::string& where, const std::string& what) {
  throw Refusal{where.empty() ? what : where + ": " + what};
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

void CheckObject(const json& j, const std::string& where, std::initializer_list<const char*> allowed) {
  if (!j.is_object()) Refuse(where, "expected an object {...}");
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* a : allowed) known = known || it.key() == a;
    if (known) continue;
    std::string list;
    for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    Refuse(where, "unknown key " + Quoted(it.key()) + " (known: " + list + ")");
  }
}

float Number(const json& j, const char* key, const std::string& where, float fallback, bool required = false) {
  auto it = j.find(key);
  if (it == j.end()) {
    if (required) Refuse(where, std::string("missing \"") + key + "\"");
    return fallback;
  }
  if (!it->is_number()) Refuse(where, std::string("\"") + key + "\" must be a number");
  float v = it->get<float>();
  if (!std::isfinite(v)) Refuse(where, std::string("\"") + key + "\" must be a finite number");
  return v;
}

bool Bool(const json& j, const char* key, const std::string& where, bool fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_boolean()) Refuse(where, std::string("\"") + key + "\" must be true or false");
  return it->get<bool>();
}

std::string String(const json& j, const char* key, const std::string& where, bool required = true) {
  auto it = j.find(key);
  if (it == j.end()) {
    if (required) Refuse(where, std::string("missing \"") + key + "\"");
    return {};
  }
  if (!it->is_string() || it->get<std::string>().empty())
    Refuse(where, std::string("\"") + key + "\" must be a non-empty string");
  return it->get<std::string>();
}

const json* Array(const json& j, const char* key, const std::string& where, bool required = false) {
  auto it = j.find(key);
  if (it == j.end()) {
    if (required) Refuse(where, std::string("missing \"") + key + "\"");
    return nullptr;
  }
  if (!it->is_array()) Refuse(where, std::string("\"") + key + "\" must be a list [...]");
  return &*it;
}

// Keys [[t, x, y, z], ...]: times not decreasing, each within the clip.
void ReadKeys(const json& keys, const std::string& where, std::vector<float>& times, std::vector<Vec3>& values) {
  float last = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    const json& k = keys[i];
    std::string at = where + " key " + std::to_string(i + 1);
    if (!k.is_array() || k.size() != 4) Refuse(at, "expected [time, x, y, z]");
    float v[4];
    for (size_t n = 0; n < 4; ++n) {
      if (!k[n].is_number()) Refuse(at, "expected [time, x, y, z] numbers");
      v[n] = k[n].get<float>();
      if (!std::isfinite(v[n])) Refuse(at, "numbers must be finite");
    }
    if (v[0] < 0) Refuse(at, "time " + std::to_string(v[0]) + " is below 0");
    if (i > 0 && v[0] < last)
      Refuse(at, "time " + std::to_string(v[0]) + " comes before the previous key's " + std::to_string(last));
    last = v[0];
    times.push_back(v[0]);
    values.push_back({v[1], v[2], v[3]});
  }
}

AnimationClip ParseClip(const json& j, const std::string& label) {
  AnimationClip clip;
  clip.path = label;
  CheckObject(j, "", {"length", "loop", "curves", "events"});
  clip.loop = Bool(j, "loop", "", false);
  float latest = 0;
  if (const json* curves = Array(j, "curves", "")) {
    for (size_t c = 0; c < curves->size(); ++c) {
      const json& cj = (*curves)[c];
      std::string where = "curve " + std::to_string(c + 1);
      CheckObject(cj, where, {"bone", "rotation", "position"});
      AnimationClip::Curve curve;
      curve.bone = String(cj, "bone", where);
      where = "curve " + Quoted(curve.bone);
      for (auto& other : clip.curves)
        if (other.bone == curve.bone) Refuse(where, "the bone has two curves; give it one");
      std::vector<Vec3> eulers;
      if (const json* rot = Array(cj, "rotation", where)) ReadKeys(*rot, where + " rotation", curve.rotationTimes, eulers);
      for (Vec3 e : eulers) {
        Quat q = Quat::Euler(e);
        // The angle of each span is fixed: work it out once, and keep neighbours on one hemisphere.
        if (!curve.rotations.empty()) {
          Quat prev = curve.rotations.back();
          if (Dot(prev, q) < 0) q = {-q.x, -q.y, -q.z, -q.w};
          float d = Dot(prev, q);
          float angle = d > 0.9995f ? 0.0f : std::acos(std::min(d, 1.0f));
          curve.spanAngles.push_back(angle);
          curve.spanInvSines.push_back(angle > 0 ? 1.0f / std::sin(angle) : 0.0f);
        }
        curve.rotations.push_back(q);
      }
      if (const json* pos = Array(cj, "position", where))
        ReadKeys(*pos, where + " position", curve.positionTimes, curve.positions);
      if (curve.rotations.empty() && curve.positions.empty()) Refuse(where, "no \"rotation\" or \"position\" keys");
      if (!curve.rotationTimes.empty()) latest = std::max(latest, curve.rotationTimes.back());
      if (!curve.positionTimes.empty()) latest = std::max(latest, curve.positionTimes.back());
      clip.curves.push_back(std::move(curve));
    }
  }
  if (const json* events = Array(j, "events", "")) {
    for (size_t e = 0; e < events->size(); ++e) {
      std::string where = "event " + std::to_string(e + 1);
      const json& ej = (*events)[e];
      CheckObject(ej, where, {"time", "name"});
      AnimationClip::Event ev;
      ev.time = Number(ej, "time", where, 0, true);
      ev.name = String(ej, "name", where);
      if (ev.time < 0) Refuse(where + " " + Quoted(ev.name), "time is below 0");
      latest = std::max(latest, ev.time);
      clip.events.push_back(std::move(ev));
    }
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationClip::Event& a, const AnimationClip::Event& b) { return a.time < b.time; });
  }
  if (j.contains("length")) {
    clip.length = Number(j, "length", "", 0);
    if (clip.length <= 0) Refuse("", "\"length\" must be above 0 seconds");
    if (latest > clip.length)
      Refuse("", "a key or event at " + std::to_string(latest) + " s lies past the length " +
                     std::to_string(clip.length) + " s");
  } else {
    clip.length = latest;
    if (clip.length <= 0) Refuse("", "no \"length\", and no key or event after 0 s to take it from");
  }
  return clip;
}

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

namespace {

std::string StateList(const Graph::Layer& layer) {
  std::string list;
  for (auto& s : layer.states) list += (list.empty() ? "" : ", ") + s.name;
  return list;
}

bool ReadFile(const std::filesystem::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

// nlohmann's message without its "[json.exception...]" prefix.
std::string JsonFault(const json::exception& e) {
  std::string what = e.what();
  auto close = what.find("] ");
  return "bad JSON: " + (close == std::string::npos ? what : what.substr(close + 2));
}

}  // namespace

int AnimationGraph::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimationGraph::FindState(int layer, std::string_view name) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<const AnimationClip> AnimationSystem::LoadClip(std::string_view path, std::string* error) {
  auto it = clips_.find(path);
  if (it == clips_.end()) {
    ClipEntry entry;
    std::string text;
    std::string label(path);
    if (!ReadFile(engine_->scenes().assetsDir() / label, text)) {
      entry.error = label + ": clip file not found under " + engine_->scenes().assetsDir().string();
    } else {
      try {
        json j = json::parse(text);
        entry.clip = std::make_shared<const AnimationClip>(ParseClip(j, label));
      } catch (const json::exception& e) {
        entry.error = label + ": " + JsonFault(e);
      } catch (const Refusal& r) {
        entry.error = label + ": " + r.text;
      }
    }
    it = clips_.emplace(label, std::move(entry)).first;
  }
  if (!it->second.clip && error) *error = it->second.error;
  return it->second.clip;
}

std::shared_ptr<const AnimationGraph> AnimationSystem::LoadGraph(std::string_view path, std::string* error) {
  auto found = graphs_.find(path);
  if (found != graphs_.end()) {
    if (!found->second.graph && error) *error = found->second.error;
    return found->second.graph;
  }
  std::string label(path);
  GraphEntry entry;
  auto graph = std::make_shared<Graph>();
  graph->path = label;
  std::string text;
  try {
    if (!ReadFile(engine_->scenes().assetsDir() / label, text))
      Refuse("", "graph file not found under " + engine_->scenes().assetsDir().string());
    json j;
    try {
      j = json::parse(text);
    } catch (const json::exception& e) {
      Refuse("", JsonFault(e));
    }
    CheckObject(j, "", {"parameters", "layers"});

    if (const json* params = Array(j, "parameters", "")) {
      for (size_t i = 0; i < params->size(); ++i) {
        const json& pj = (*params)[i];
        std::string where = "parameter " + std::to_string(i + 1);
        CheckObject(pj, where, {"name", "type", "default"});
        Graph::Parameter p;
        p.name = String(pj, "name", where);
        where = "parameter " + Quoted(p.name);
        if (graph->FindParameter(p.name) >= 0) Refuse(where, "declared twice");
        std::string type = String(pj, "type", where);
        if (type == "trigger") p.type = Graph::ParamType::Trigger;
        else if (type == "bool") p.type = Graph::ParamType::Bool;
        else if (type == "int") p.type = Graph::ParamType::Int;
        else if (type == "float") p.type = Graph::ParamType::Float;
        else Refuse(where, "unknown type " + Quoted(type) + " (trigger, bool, int, float)");
        if (p.type == Graph::ParamType::Trigger || p.type == Graph::ParamType::Bool) {
          p.defaultValue = Bool(pj, "default", where, false) ? 1.0f : 0.0f;
        } else {
          p.defaultValue = Number(pj, "default", where, 0);
          if (p.type == Graph::ParamType::Int && p.defaultValue != std::floor(p.defaultValue))
            Refuse(where, "an int's default must be a whole number");
        }
        graph->parameters.push_back(std::move(p));
      }
    }

    const json* layers = Array(j, "layers", "", true);
    if (layers->empty()) Refuse("", "\"layers\" is empty");
    for (size_t li = 0; li < layers->size(); ++li) {
      const json& lj = (*layers)[li];
      std::string where = "layer " + std::to_string(li + 1);
      CheckObject(lj, where, {"name", "weight", "states", "defaultState", "transitions"});
      Graph::Layer layer;
      layer.name = String(lj, "name", where, false);
      if (layer.name.empty()) layer.name = std::to_string(li);
      where = "layer " + Quoted(layer.name);
      layer.weight = Number(lj, "weight", where, 1);
      if (layer.weight < 0 || layer.weight > 1) Refuse(where, "\"weight\" must be within 0..1");

      const json* states = Array(lj, "states", where, true);
      if (states->empty()) Refuse(where, "\"states\" is empty");
      for (size_t si = 0; si < states->size(); ++si) {
        const json& sj = (*states)[si];
        std::string swhere = where + " state " + std::to_string(si + 1);
        CheckObject(sj, swhere, {"name", "clip", "blend", "speed", "loop"});
        Graph::State state;
        state.name = String(sj, "name", swhere);
        swhere = where + " state " + Quoted(state.name);
        if (state.name == "any") Refuse(swhere, "\"any\" is kept for transitions from any state");
        for (auto& other : layer.states)
          if (other.name == state.name) Refuse(swhere, "two states have this name");
        state.speed = Number(sj, "speed", swhere, 1);
        if (state.speed < 0) Refuse(swhere, "\"speed\" must not be below 0");

        auto readClip = [&](const json& cj, const std::string& cwhere) -> std::shared_ptr<const AnimationClip> {
          if (cj.is_string()) {
            std::string fault;
            auto clip = LoadClip(cj.get<std::string>(), &fault);
            if (!clip) Refuse(cwhere, fault);
            return clip;
          }
          if (cj.is_object()) {
            try {
              return std::make_shared<const AnimationClip>(ParseClip(cj, label + " " + cwhere));
            } catch (const Refusal& r) {
              Refuse(cwhere + " clip", r.text);
            }
          }
          Refuse(cwhere, "\"clip\" must be a clip file path or a clip object");
        };

        bool hasClip = sj.contains("clip"), hasBlend = sj.contains("blend");
        if (hasClip == hasBlend) Refuse(swhere, "give either \"clip\" or \"blend\"");
        if (hasClip) {
          Graph::Motion m;
          m.clip = readClip(sj["clip"], swhere);
          state.motions.push_back(std::move(m));
        } else {
          const json& bj = sj["blend"];
          std::string bwhere = swhere + " blend";
          CheckObject(bj, bwhere, {"parameter", "motions"});
          std::string param = String(bj, "parameter", bwhere);
          state.blendParameter = graph->FindParameter(param);
          if (state.blendParameter < 0) Refuse(bwhere, "unknown parameter " + Quoted(param));
          auto type = graph->parameters[static_cast<size_t>(state.blendParameter)].type;
          if (type != Graph::ParamType::Float && type != Graph::ParamType::Int)
            Refuse(bwhere, "parameter " + Quoted(param) + " is a " + Graph::TypeName(type) + "; a blend needs a float or int");
          const json* motions = Array(bj, "motions", bwhere, true);
          if (motions->empty()) Refuse(bwhere, "\"motions\" is empty");
          for (size_t mi = 0; mi < motions->size(); ++mi) {
            const json& mj = (*motions)[mi];
            std::string mwhere = bwhere + " motion " + std::to_string(mi + 1);
            CheckObject(mj, mwhere, {"clip", "threshold"});
            if (!mj.contains("clip")) Refuse(mwhere, "missing \"clip\"");
            Graph::Motion m;
            m.threshold = Number(mj, "threshold", mwhere, 0, true);
            if (!state.motions.empty() && m.threshold <= state.motions.back().threshold)
              Refuse(mwhere, "thresholds must increase from one motion to the next");
            m.clip = readClip(mj["clip"], mwhere);
            state.motions.push_back(std::move(m));
          }
        }
        state.loop = Bool(sj, "loop", swhere, state.motions.front().clip->loop);
        layer.states.push_back(std::move(state));
      }

      if (lj.contains("defaultState")) {
        std::string name = String(lj, "defaultState", where);
        layer.defaultState = -1;
        for (size_t s = 0; s < layer.states.size(); ++s)
          if (layer.states[s].name == name) layer.defaultState = static_cast<int>(s);
        if (layer.defaultState < 0)
          Refuse(where, "\"defaultState\" names an unknown state " + Quoted(name) + " (states: " + StateList(layer) + ")");
      }

      auto stateIndex = [&](const std::string& name, const std::string& twhere) {
        for (size_t s = 0; s < layer.states.size(); ++s)
          if (layer.states[s].name == name) return static_cast<int>(s);
        Refuse(twhere, "unknown state " + Quoted(name) + " (states: " + StateList(layer) + ")");
      };
      layer.stateTransitions.resize(layer.states.size());
      if (const json* transitions = Array(lj, "transitions", where)) {
        for (size_t ti = 0; ti < transitions->size(); ++ti) {
          const json& tj = (*transitions)[ti];
          std::string twhere = where + " transition " + std::to_string(ti + 1);
          CheckObject(tj, twhere, {"from", "to", "conditions", "exitTime", "duration"});
          Graph::Transition t;
          std::string from = String(tj, "from", twhere);
          std::string to = String(tj, "to", twhere);
          twhere += " (" + from + " -> " + to + ")";
          t.from = from == "any" ? -1 : stateIndex(from, twhere);
          t.to = stateIndex(to, twhere);
          t.hasExitTime = tj.contains("exitTime");
          t.exitTime = Number(tj, "exitTime", twhere, 0);
          if (t.exitTime < 0) Refuse(twhere, "\"exitTime\" must not be below 0");
          t.duration = Number(tj, "duration", twhere, 0);
          if (t.duration < 0) Refuse(twhere, "\"duration\" must not be below 0 seconds");
          if (const json* conds = Array(tj, "conditions", twhere)) {
            for (size_t ci = 0; ci < conds->size(); ++ci) {
              const json& cj = (*conds)[ci];
              std::string cwhere = twhere + " condition " + std::to_string(ci + 1);
              CheckObject(cj, cwhere, {"parameter", "op", "value"});
              std::string param = String(cj, "parameter", cwhere);
              Graph::Condition c;
              c.parameter = graph->FindParameter(param);
              if (c.parameter < 0) Refuse(cwhere, "unknown parameter " + Quoted(param));
              auto type = graph->parameters[static_cast<size_t>(c.parameter)].type;
              std::string op = cj.contains("op") ? String(cj, "op", cwhere) : "if";
              bool flag = type == Graph::ParamType::Trigger || type == Graph::ParamType::Bool;
              if (op == "if") c.op = Graph::Op::If;
              else if (op == "ifNot") c.op = Graph::Op::IfNot;
              else if (op == "greater") c.op = Graph::Op::Greater;
              else if (op == "less") c.op = Graph::Op::Less;
              else if (op == "equals") c.op = Graph::Op::Equals;
              else if (op == "notEquals") c.op = Graph::Op::NotEquals;
              else Refuse(cwhere, "unknown op " + Quoted(op) + " (if, ifNot, greater, less, equals, notEquals)");
              bool flagOp = c.op == Graph::Op::If || c.op == Graph::Op::IfNot;
              if (flag != flagOp || (type == Graph::ParamType::Trigger && c.op == Graph::Op::IfNot)) {
                Refuse(cwhere, "op " + Quoted(op) + " does not apply to the " + Graph::TypeName(type) + " " + Quoted(param) +
                                   (type == Graph::ParamType::Trigger ? " (use if)"
                                    : flag                             ? " (use if or ifNot)"
                                                                       : " (use greater, less, equals or notEquals)"));
              }
              if (flag) {
                if (cj.contains("value")) Refuse(cwhere, "a " + std::string(Graph::TypeName(type)) + " condition takes no \"value\"");
              } else {
                c.value = Number(cj, "value", cwhere, 0, true);
                if (type == Graph::ParamType::Int && c.value != std::floor(c.value))
                  Refuse(cwhere, "an int is compared with a whole number");
              }
              t.conditions.push_back(c);
            }
          }
          if (t.conditions.empty() && !t.hasExitTime) Refuse(twhere, "needs \"conditions\" or an \"exitTime\"");
          int index = static_cast<int>(layer.transitions.size());
          if (t.from < 0) layer.anyTransitions.push_back(index);
          else layer.stateTransitions[static_cast<size_t>(t.from)].push_back(index);
          layer.transitions.push_back(std::move(t));
        }
      }
      graph->layers.push_back(std::move(layer));
    }

    // Bones: one slot for each name any clip animates; each motion maps its curves to slots.
    for (auto& layer : graph->layers) {
      for (auto& state : layer.states) {
        for (auto& motion : state.motions) {
          for (auto& curve : motion.clip->curves) {
            auto at = std::find(graph->bones.begin(), graph->bones.end(), curve.bone);
            size_t b = static_cast<size_t>(at - graph->bones.begin());
            if (at == graph->bones.end()) {
              graph->bones.push_back(curve.bone);
              graph->bonesRotated.push_back(false);
              graph->bonesPositioned.push_back(false);
            }
            if (!curve.rotations.empty()) graph->bonesRotated[b] = true;
            if (!curve.positions.empty()) graph->bonesPositioned[b] = true;
            motion.curveBones.push_back(static_cast<int>(b));
          }
        }
      }
    }
    entry.graph = std::move(graph);
  } catch (const Refusal& r) {
    entry.error = label + ": " + r.text;
  }
  auto it = graphs_.emplace(label, std::move(entry)).first;
  if (!it->second.graph && error) *error = it->second.error;
  return it->second.graph;
}

}  // namespace platform
