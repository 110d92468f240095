#include "platform/scene/scene.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <system_error>
#include <sstream>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/scene/field_visitor.h"
#include "platform/scene/json_scan.h"
#include "platform/scene/registry.h"
#include "platform/system/log.h"
#include "platform/system/printable.h"
#include "platform/system/worker.h"

namespace platform {

using nlohmann::json;

namespace {

// Where a value sits, for messages: file, object path, component type, field. The object's
// path is made only when a message is: a load that succeeds never spells it out.
struct Where {
  const std::string* file = nullptr;
  const GameObject* objectPtr = nullptr;  // the object, once it exists
  const GameObject* parent = nullptr;     // until then: the parent it goes under, if any,
  std::string object;                     // and the name it will have
  std::string component;
};

std::string Describe(const Where& w, const std::string& field) {
  std::string s = Printable(*w.file, 200);
  std::string object = w.objectPtr                       ? w.objectPtr->Path()
                       : w.parent && w.object.empty() ? w.parent->Path()
                       : w.parent                     ? w.parent->Path() + "/" + w.object
                                                      : w.object;
  // Names, types and keys come from the file: escaped, so the message stays one line.
  if (!object.empty()) s += ": object '" + Printable(object) + "'";
  if (!w.component.empty()) s += ", component " + Printable(w.component);
  if (!field.empty()) s += ", field '" + Printable(field) + "'";
  return s;
}

// Field names met in one JSON object, for the unknown-field check. The names are the
// visitor's string literals; a short list beats a set of copies.
// The names a component's fields asked for, measured once: every key of its JSON object is
// looked for among them.
using Visited = std::vector<std::string_view>;

bool Contains(const Visited& visited, const std::string& key) {
  for (std::string_view v : visited)
    if (key == v) return true;
  return false;
}

std::string TypeName(const json& j) { return j.type_name(); }

// A number a float holds: JSON numbers past ±3.4e38 would turn into infinities.
bool ReadFloat(const json& j, float& out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  if (!(std::fabs(d) <= double{FLT_MAX})) return false;
  out = static_cast<float>(d);
  return true;
}

bool FitsInt(const json& j) {
  if (!j.is_number_integer()) return false;
  return j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t{INT_MAX}
                                : j.get<int64_t>() >= INT_MIN && j.get<int64_t>() <= INT_MAX;
}

// Nesting deeper than this is refused before anything walks the document (several walks
// recurse).
constexpr int kMaxJsonDepth = 128;
// Objects inside objects (children, template copies in templates) are built recursively.
constexpr int kMaxObjectDepth = 64;

// nlohmann's own document builder, with the nesting counted on the way.
class DepthLimitedBuilder {
 public:
  using Dom = nlohmann::detail::json_sax_dom_parser<json>;
  explicit DepthLimitedBuilder(json& root) : dom_(root, true) {}
  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return dom_.number_float(v, s); }
  bool string(json::string_t& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return Deeper() && dom_.start_object(n); }
  bool key(json::string_t& k) { return dom_.key(k); }
  bool end_object() { return --depth_, dom_.end_object(); }
  bool start_array(std::size_t n) { return Deeper() && dom_.start_array(n); }
  bool end_array() { return --depth_, dom_.end_array(); }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    return dom_.parse_error(position, token, e);  // throws it
  }
  bool tooDeep() const { return tooDeep_; }

 private:
  bool Deeper() {
    if (++depth_ <= kMaxJsonDepth) return true;
    tooDeep_ = true;
    return false;
  }
  Dom dom_;
  int depth_ = 0;
  bool tooDeep_ = false;
};

// An entry's "transform": 0 position, 1 rotation (Euler degrees), 2 scale.
void SetPlacement(Transform& t, int which, Vec3 v) {
  if (which == 0) t.SetLocalPosition(v);
  else if (which == 1) t.SetLocalEulerAngles(v);
  else t.SetLocalScale(v);
}

template <size_t N>
bool ReadFloats(const json& j, float (&out)[N]) {
  if (!j.is_array() || j.size() != N) return false;
  for (size_t i = 0; i < N; ++i)
    if (!ReadFloat(j[i], out[i])) return false;
  return true;
}

}  // namespace

// ------------------------------------------------------------------ build state

struct Scenes::Build {
  struct Target {
    GameObject* object = nullptr;
    Component* component = nullptr;
  };
  // Where a reference or call was authored, for its message. Spelt out at once for a path
  // (it may wait for an outer file, whose objects can be renamed meanwhile); for an id it is
  // spelt out only if it fails, in the same build, so the names are the same either way.
  struct Place {
    std::string where;  // spelt out
    Where at;           // or to spell out, with the field
    std::string field;
    std::string Text() const { return where.empty() ? Describe(at, field) : where; }
  };
  static Place PlaceOf(const std::string& id, const Where& at, std::string field) {
    if (!id.empty() && id[0] == '/') return {Describe(at, field), {}, {}};
    return {{}, at, std::move(field)};
  }
  struct Fixup {
    RefSlot slot;
    std::string id;
    Place place;
  };
  struct CallFixup {
    EventCall* call;
    std::string id;
    Place place;
  };
  std::string file;
  // References by scene path ("/World/Camera") wait for the file that holds this one.
  Build* outer = nullptr;
  bool dropPaths = false;  // a trial build of a template alone: paths are checked in use
  // Where entries built once are kept ready-built for later builds to copy: the loader's
  // own list when the document is one it keeps (a cached scene or template file), a list of
  // the trial build's own until its template is accepted, none for a passing document.
  Prototypes* kept = nullptr;
  // By id. A key points into a kept entry (which outlives every build of it) or at the
  // build's own copy of an id read from JSON.
  std::unordered_map<std::string_view, Target, std::hash<std::string_view>, std::equal_to<>,
                     BlockAllocator<std::pair<const std::string_view, Target>>>
      ids;
  std::deque<std::string> idTexts;
  std::string_view OwnId(std::string text) { return idTexts.emplace_back(std::move(text)); }
  std::vector<Fixup> fixups;
  std::vector<CallFixup> calls;
  std::string error;
  bool failed() const { return !error.empty(); }
  void Fail(std::string message) {
    if (error.empty()) error = std::move(message);
  }
};

// ------------------------------------------------------------------ ready-built entries

// What reading one component's fields from JSON did, in visiting order: the values it
// assigned, the fields it found absent, the references and calls it left to resolve. A
// later build of the same entry replays this instead of reading the JSON again.
struct FieldTape {
  enum class Kind : uint8_t {
    Absent, Bool, Int, Float, String, Vec, Color, Template, Asset, Events, Ref, Shape, Record, RecordEnd, List, ListEnd
  };
  struct Call {
    std::string method;
    EventArg arg;
    std::string target;  // the id, resolved as the reader's calls are
  };
  // The rarer parts of an item, apart so that the common ones stay small to make and move.
  struct Extra {
    std::string field;  // field path, for messages about references and calls
    std::shared_ptr<const Template> tmpl;
    std::vector<Call> calls;
  };
  struct Item {
    Kind kind;
    const char* name;  // as the component passed it: the string literals of its Fields
    bool b = false;
    int i = 0;
    float f = 0;
    Vec3 vec{};
    Color color{};
    size_t count = 0;  // list size
    FieldVisitor::Shape shape = FieldVisitor::Shape::Absent;
    std::string text;  // string, asset or template path, reference id
    std::unique_ptr<Extra> extra;
    Extra& More() {
      if (!extra) extra = std::make_unique<Extra>();
      return *extra;
    }
  };
  std::vector<Item> items;
  Item& Add(Kind kind, const char* name) {
    items.push_back(Item{kind, name});
    return items.back();
  }
};

struct Scenes::Prototype {
  struct Part {
    std::string type;
    const std::function<std::unique_ptr<Component>()>* factory = nullptr;
    bool hasEnabled = false, enabled = true;
    std::string id;  // "#id", or empty
    const json* node = nullptr;
    FieldTape tape;
  };
  std::string name;
  std::shared_ptr<const Template> tmpl;
  bool hasTag = false, hasActive = false, active = true, hasStatic = false, isStatic = false;
  std::string tag;
  std::vector<std::pair<int, Vec3>> transform;  // 0 position, 1 rotation, 2 scale, as authored
  std::string id;
  std::vector<Part> parts;
  std::vector<const json*> children;
};

// ------------------------------------------------------------------ reader

namespace {

class JsonReader final : public FieldVisitor {
 public:
  JsonReader(Scenes& scenes, Scenes::Build& build, const json& node, Where where, FieldTape* tape = nullptr)
      : scenes_(scenes), build_(build), where_(std::move(where)), tape_(tape) {
    stack_.push_back({&node, nullptr, kNoIndex});
    if (tape_) tape_->items.reserve(16);
  }

  // Names of keys in the top node that no field claimed.
  void CheckUnknown(std::initializer_list<const char*> reserved) {
    CheckUnknownIn(*stack_.back().node, visitedTop_, reserved);
  }

  void Visit(const char* name, bool& v) override {
    if (auto* j = Node(name)) {
      if (!j->is_boolean()) return Wrong(name, "a boolean", *j);
      v = j->get<bool>();
      if (tape_) tape_->Add(FieldTape::Kind::Bool, name).b = v;
    } else {
      Absent(name);
    }
  }
  void Visit(const char* name, int& v) override {
    if (auto* j = Node(name)) {
      if (!j->is_number_integer()) return Wrong(name, "an integer", *j);
      if (!FitsInt(*j)) return Wrong(name, "a 32-bit integer", *j);
      v = j->get<int>();
      if (tape_) tape_->Add(FieldTape::Kind::Int, name).i = v;
    } else {
      Absent(name);
    }
  }
  void Visit(const char* name, float& v) override {
    if (auto* j = Node(name)) {
      if (!ReadFloat(*j, v)) return Wrong(name, "a number within ±3.4e38", *j);
      if (tape_) tape_->Add(FieldTape::Kind::Float, name).f = v;
    } else {
      Absent(name);
    }
  }
  void Visit(const char* name, std::string& v) override {
    if (auto* j = Node(name)) {
      if (j->is_null()) v.clear();
      else if (!j->is_string()) return Wrong(name, "a string", *j);
      else v = j->get<std::string>();
      if (tape_) tape_->Add(FieldTape::Kind::String, name).text = v;
    } else {
      Absent(name);
    }
  }
  void Visit(const char* name, Vec2& v) override {
    if (auto* j = Node(name)) {
      float f[2];
      if (!ReadFloats(*j, f)) return Wrong(name, "[x, y] (numbers within ±3.4e38)", *j);
      v = {f[0], f[1]};
      if (tape_) tape_->Add(FieldTape::Kind::Vec, name).vec = {v.x, v.y, 0};
    } else {
      Absent(name);
    }
  }
  void Visit(const char* name, Vec3& v) override {
    if (auto* j = Node(name)) {
      float f[3];
      if (!ReadFloats(*j, f)) return Wrong(name, "[x, y, z] (numbers within ±3.4e38)", *j);
      v = {f[0], f[1], f[2]};
      if (tape_) tape_->Add(FieldTape::Kind::Vec, name).vec = v;
    } else {
      Absent(name);
    }
  }
  void Visit(const char* name, Color& v) override {
    if (auto* j = Node(name)) {
      float f4[4];
      float f3[3];
      if (ReadFloats(*j, f4)) {
        v = {f4[0], f4[1], f4[2], f4[3]};
      } else if (ReadFloats(*j, f3)) {
        v = {f3[0], f3[1], f3[2], 1};
      } else if (j->is_string() && ParseHex(j->get<std::string>(), v)) {
      } else {
        return Wrong(name, "a colour ([r, g, b(, a)] or \"#rrggbb(aa)\")", *j);
      }
      if (tape_) tape_->Add(FieldTape::Kind::Color, name).color = v;
    } else {
      Absent(name);
    }
  }
  void Visit(const char* name, TemplateRef& v) override {
    if (auto* j = Node(name)) {
      if (j->is_null() || (j->is_string() && j->get<std::string>().empty())) {
        v = {};
      } else {
        if (!j->is_string()) return Wrong(name, "a template path", *j);
        v.path = j->get<std::string>();
        std::string err;
        v.asset = scenes_.GetTemplate(v.path, &err);
        if (!v.asset) return build_.Fail(Describe(where_, Field(name)) + ": " + err);
      }
      if (tape_) {
        auto& item = tape_->Add(FieldTape::Kind::Template, name);
        item.text = v.path;
        item.More().tmpl = v.asset;
      }
    } else {
      Absent(name);
    }
  }
  void Visit(const char* name, AssetPath& v) override {
    if (auto* j = Node(name)) {
      if (j->is_null()) {
        v.path.clear();
      } else {
        if (!j->is_string()) return Wrong(name, "an asset path", *j);
        v.path = j->get<std::string>();
        if (!v.path.empty() && !scenes_.AssetExists(v.path)) {
          std::error_code ec;  // a name too long for the file system, say: simply no file
          const bool folder = std::filesystem::is_directory(scenes_.assetsDir() / v.path, ec);
          return build_.Fail(Describe(where_, Field(name)) + (folder ? ": '" : ": missing asset file '") +
                             Printable(v.path) + (folder ? "' is a folder, not a file" : "'"));
        }
      }
      if (tape_) tape_->Add(FieldTape::Kind::Asset, name).text = v.path;
    } else {
      Absent(name);
    }
  }
  void Visit(const char* name, EventBinding& v) override {
    auto* j = Node(name);
    if (!j) return Absent(name);
    FieldTape::Item* item = tape_ ? &tape_->Add(FieldTape::Kind::Events, name) : nullptr;
    if (!j->is_array()) return Wrong(name, "a list of calls", *j);
    v.calls.clear();
    v.calls.resize(j->size());
    for (size_t i = 0; i < j->size(); ++i) {
      const json& c = (*j)[i];
      std::string here = Field(name) + "[" + std::to_string(i) + "]";
      if (!c.is_object() || !c.contains("target") || !c["target"].is_string() || !c.contains("method") ||
          !c["method"].is_string()) {
        build_.Fail(Describe(where_, here) + ": expected {\"target\": \"#id\", \"method\": name, \"arg\": value}");
        return;
      }
      EventCall& call = v.calls[i];
      call.method = c["method"].get<std::string>();
      if (c.contains("arg")) {
        const json& a = c["arg"];
        float f = 0;
        if (a.is_boolean()) call.arg = a.get<bool>();
        else if (FitsInt(a)) call.arg = a.get<int>();
        else if (!a.is_number_integer() && ReadFloat(a, f)) call.arg = f;
        else if (a.is_string()) call.arg = a.get<std::string>();
        else if (!a.is_null()) {
          build_.Fail(Describe(where_, here) + ": 'arg' must be a boolean, a 32-bit integer, a number within " +
                      "±3.4e38 or a string");
          return;
        }
      }
      std::string target = c["target"].get<std::string>();
      Scenes::Build::Place place = Scenes::Build::PlaceOf(target, where_, std::move(here));
      build_.calls.push_back({&call, std::move(target), std::move(place)});
      if (item) item->More().calls.push_back({call.method, call.arg, build_.calls.back().id});
    }
    if (item) item->More().field = Field(name);
  }
  void VisitRef(const char* name, RefSlot slot) override {
    auto* j = Node(name);
    if (!j || j->is_null()) return Absent(name);
    if (!j->is_string()) return Wrong(name, "a reference \"#id\"", *j);
    std::string id = j->get<std::string>();
    if (id.empty()) return Absent(name);
    if (tape_) {
      auto& item = tape_->Add(FieldTape::Kind::Ref, name);
      item.text = id;
      item.More().field = Field(name);
    }
    Scenes::Build::Place place = Scenes::Build::PlaceOf(id, where_, Field(name));
    build_.fixups.push_back({std::move(slot), std::move(id), std::move(place)});
  }
  void Reject(const char* name, const std::string& reason) override {
    build_.Fail(Describe(where_, Field(name)) + ": " + reason);
  }
  bool reading() const override { return true; }
  Shape Authored(const char* name) const override {
    const Shape shape = ShapeOf(name);
    if (tape_) tape_->Add(FieldTape::Kind::Shape, name).shape = shape;
    return shape;
  }
  void VisitRecord(const char* name, const std::function<void(FieldVisitor&)>& fields) override {
    auto* j = Node(name);
    if (!j) return Absent(name);
    if (!j->is_object()) return Wrong(name, "an object", *j);
    if (tape_) tape_->Add(FieldTape::Kind::Record, name);
    stack_.push_back({j, name, kNoIndex});
    Visited saved = SpareVisited();
    saved.swap(visitedTop_);
    fields(*this);
    CheckUnknownIn(*j, visitedTop_, {});
    visitedTop_.swap(saved);
    spareVisited_.push_back(std::move(saved));
    stack_.pop_back();
    if (tape_) tape_->Add(FieldTape::Kind::RecordEnd, name);
  }
  void VisitList(const char* name, ListAccess& list) override {
    auto* j = Node(name);
    if (!j) return Absent(name);
    if (!j->is_array()) return Wrong(name, "a list", *j);
    if (tape_) tape_->Add(FieldTape::Kind::List, name).count = j->size();
    list.resize(j->size());
    for (size_t i = 0; i < j->size() && !build_.failed(); ++i) {
      stack_.push_back({&(*j)[i], name, i});
      Visited saved = SpareVisited();
      saved.swap(visitedTop_);
      list.VisitElement(i, *this);
      visitedTop_.swap(saved);
      spareVisited_.push_back(std::move(saved));
      stack_.pop_back();
    }
    if (tape_) tape_->Add(FieldTape::Kind::ListEnd, name);
  }

 private:
  // A node on the way down. Its field path ("curves[2].bone") is only spelled out for a
  // message: most reads never need it.
  static constexpr size_t kNoIndex = static_cast<size_t>(-1);
  struct Frame {
    const json* node;
    const char* name;  // the field it is (or the list it is an element of); null: the parent's own node
    size_t index;      // element of that list, or kNoIndex
  };
  static void Join(std::string& path, const char* name) {
    if (!name) return;
    if (!path.empty()) path += '.';
    path += name;
  }
  // The field path of the top node, "" at the component.
  std::string Path() const {
    std::string path;
    for (size_t k = 1; k < stack_.size(); ++k) {
      Join(path, stack_[k].name);
      if (stack_[k].index != kNoIndex) path += "[" + std::to_string(stack_[k].index) + "]";
    }
    return path;
  }

  void Absent(const char* name) {
    if (tape_) tape_->Add(FieldTape::Kind::Absent, name);
  }
  Shape ShapeOf(const char* name) const {
    const json& top = *stack_.back().node;
    if (!name || !top.is_object()) return Shape::Absent;
    auto it = top.find(name);
    if (it == top.end()) return Shape::Absent;
    switch (it->type()) {
      case json::value_t::null: return Shape::Null;
      case json::value_t::boolean: return Shape::Boolean;
      case json::value_t::string: return Shape::String;
      case json::value_t::array: return Shape::List;
      case json::value_t::object: return Shape::Record;
      default: return Shape::Number;
    }
  }

  // The JSON value of a field, or nullptr when it is not authored.
  const json* Node(const char* name) {
    const json& top = *stack_.back().node;
    if (!name) return &top;
    const std::string_view key(name);
    visitedTop_.push_back(key);
    if (!top.is_object()) return nullptr;
    auto it = top.find(key);  // a measured key: the map's comparisons need no strlen
    return it == top.end() ? nullptr : &*it;
  }
  std::string Field(const char* name) const {
    std::string path = Path();
    Join(path, name);
    return path;
  }
  void Wrong(const char* name, const char* expected, const json& got) {
    build_.Fail(Describe(where_, Field(name)) + ": expected " + expected + ", got " + TypeName(got) + " " +
                got.dump().substr(0, 60));
  }
  void CheckUnknownIn(const json& node, const Visited& visited, std::initializer_list<const char*> reserved) {
    if (!node.is_object()) return;
    for (auto it = node.begin(); it != node.end(); ++it) {
      const std::string& key = it.key();
      bool known = Contains(visited, key);
      for (const char* r : reserved) known = known || key == r;
      if (!known) {
        const std::string path = Path();
        build_.Fail(Describe(where_, path.empty() ? key : path + "." + key) + ": unknown field");
        return;
      }
    }
  }
  static bool ParseHex(const std::string& s, Color& out) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
      try {
        v[i] = static_cast<unsigned>(std::stoul(s.substr(1 + i * 2, 2), nullptr, 16));
      } catch (...) {
        return false;
      }
    }
    out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
  }

  Scenes& scenes_;
  Scenes::Build& build_;
  Where where_;
  FieldTape* tape_;
  // An empty list of names for a nested record, with the room an earlier one grew.
  Visited SpareVisited() {
    if (spareVisited_.empty()) return {};
    Visited v = std::move(spareVisited_.back());
    spareVisited_.pop_back();
    v.clear();
    return v;
  }

  std::vector<Frame> stack_;
  Visited visitedTop_;
  std::vector<Visited> spareVisited_;
};

// Replays a field tape into a fresh component of the same type. Should the component visit
// its fields otherwise than when the tape was made, the replay stops at the first
// difference and says so (mismatched()): the caller then reads the JSON instead.
class TapeReader final : public FieldVisitor {
 public:
  TapeReader(const FieldTape& tape, Scenes::Build& build, const Where& where)
      : items_(tape.items), build_(build), where_(where) {}

  bool mismatched() const { return mismatched_ || at_ != items_.size(); }

  void Visit(const char* name, bool& v) override {
    if (auto* i = Take(name, FieldTape::Kind::Bool)) v = i->b;
  }
  void Visit(const char* name, int& v) override {
    if (auto* i = Take(name, FieldTape::Kind::Int)) v = i->i;
  }
  void Visit(const char* name, float& v) override {
    if (auto* i = Take(name, FieldTape::Kind::Float)) v = i->f;
  }
  void Visit(const char* name, std::string& v) override {
    if (auto* i = Take(name, FieldTape::Kind::String)) v = i->text;
  }
  void Visit(const char* name, Vec2& v) override {
    if (auto* i = Take(name, FieldTape::Kind::Vec)) v = {i->vec.x, i->vec.y};
  }
  void Visit(const char* name, Vec3& v) override {
    if (auto* i = Take(name, FieldTape::Kind::Vec)) v = i->vec;
  }
  void Visit(const char* name, Color& v) override {
    if (auto* i = Take(name, FieldTape::Kind::Color)) v = i->color;
  }
  void Visit(const char* name, TemplateRef& v) override {
    if (auto* i = Take(name, FieldTape::Kind::Template)) {
      v.path = i->text;
      v.asset = i->extra ? i->extra->tmpl : nullptr;
    }
  }
  void Visit(const char* name, AssetPath& v) override {
    if (auto* i = Take(name, FieldTape::Kind::Asset)) v.path = i->text;
  }
  void Visit(const char* name, EventBinding& v) override {
    auto* i = Take(name, FieldTape::Kind::Events);
    if (!i) return;
    const FieldTape::Extra& more = *i->extra;
    v.calls.clear();
    v.calls.resize(more.calls.size());
    for (size_t n = 0; n < more.calls.size(); ++n) {
      EventCall& call = v.calls[n];
      call.method = more.calls[n].method;
      call.arg = more.calls[n].arg;
      build_.calls.push_back({&call, more.calls[n].target,
                              Scenes::Build::PlaceOf(more.calls[n].target, where_, more.field + "[" + std::to_string(n) + "]")});
    }
  }
  void VisitRef(const char* name, RefSlot slot) override {
    if (auto* i = Take(name, FieldTape::Kind::Ref))
      build_.fixups.push_back({std::move(slot), i->text, Scenes::Build::PlaceOf(i->text, where_, i->extra->field)});
  }
  void Reject(const char* name, const std::string& reason) override {
    // Values that were accepted once are accepted again; a component that refuses them now
    // depends on more than its data, so the JSON decides.
    (void)name, (void)reason;
    mismatched_ = true;
  }
  bool reading() const override { return true; }
  Shape Authored(const char* name) const override {
    auto* i = Take(name, FieldTape::Kind::Shape, false);
    return i ? i->shape : Shape::Absent;
  }
  void VisitRecord(const char* name, const std::function<void(FieldVisitor&)>& fields) override {
    if (!Take(name, FieldTape::Kind::Record)) return;
    fields(*this);
    Take(name, FieldTape::Kind::RecordEnd, false);
  }
  void VisitList(const char* name, ListAccess& list) override {
    auto* i = Take(name, FieldTape::Kind::List);
    if (!i) return;
    list.resize(i->count);
    for (size_t n = 0; n < i->count && !mismatched_; ++n) list.VisitElement(n, *this);
    Take(name, FieldTape::Kind::ListEnd, false);
  }

 private:
  static bool SameName(const FieldTape::Item& item, const char* name) {
    return item.name == name || (item.name && name && std::strcmp(item.name, name) == 0);
  }
  // The next item when it is this field of this kind; nullptr when the field was absent
  // (`absentAllowed`) or the replay has gone astray.
  const FieldTape::Item* Take(const char* name, FieldTape::Kind kind, bool absentAllowed = true) const {
    if (mismatched_ || at_ >= items_.size() || !SameName(items_[at_], name)) {
      mismatched_ = true;
      return nullptr;
    }
    const FieldTape::Item& item = items_[at_];
    if (item.kind == kind) return ++at_, &item;
    if (absentAllowed && item.kind == FieldTape::Kind::Absent) return ++at_, nullptr;
    mismatched_ = true;
    return nullptr;
  }

  const std::vector<FieldTape::Item>& items_;
  Scenes::Build& build_;
  const Where& where_;
  mutable size_t at_ = 0;
  mutable bool mismatched_ = false;
};

// ------------------------------------------------------------------ writer

class JsonWriter final : public FieldVisitor {
 public:
  using IdOf = std::function<std::string(GameObject*, Component*)>;
  JsonWriter(json& out, IdOf idOf) : idOf_(std::move(idOf)) { stack_.push_back(&out); }

  void Visit(const char* name, bool& v) override { Put(name, v); }
  void Visit(const char* name, int& v) override { Put(name, v); }
  void Visit(const char* name, float& v) override { Put(name, v); }
  void Visit(const char* name, std::string& v) override { Put(name, v); }
  void Visit(const char* name, Vec2& v) override { Put(name, json::array({v.x, v.y})); }
  void Visit(const char* name, Vec3& v) override { Put(name, json::array({v.x, v.y, v.z})); }
  void Visit(const char* name, Color& v) override { Put(name, json::array({v.r, v.g, v.b, v.a})); }
  void Visit(const char* name, TemplateRef& v) override { Put(name, v.path); }
  void Visit(const char* name, AssetPath& v) override { Put(name, v.path); }
  void Visit(const char* name, EventBinding& v) override {
    json list = json::array();
    for (auto& c : v.calls) {
      Component* t = c.target.get();
      if (!t) continue;
      json e = {{"target", idOf_(&t->gameObject(), t)}, {"method", c.method}};
      std::visit(
          [&e](auto&& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (!std::is_same_v<A, std::monostate>) e["arg"] = a;
          },
          c.arg);
      list.push_back(std::move(e));
    }
    Put(name, std::move(list));
  }
  void VisitRef(const char* name, RefSlot slot) override {
    auto [o, c] = slot.current();
    Put(name, o ? json(idOf_(o, c)) : json(nullptr));
  }
  void VisitRecord(const char* name, const std::function<void(FieldVisitor&)>& fields) override {
    json sub = json::object();
    stack_.push_back(&sub);
    fields(*this);
    stack_.pop_back();
    Put(name, std::move(sub));
  }
  void VisitList(const char* name, ListAccess& list) override {
    json arr = json::array();
    for (size_t i = 0; i < list.size(); ++i) {
      json element;
      stack_.push_back(&element);
      list.VisitElement(i, *this);
      stack_.pop_back();
      arr.push_back(std::move(element));
    }
    Put(name, std::move(arr));
  }

 private:
  void Put(const char* name, json value) {
    json& top = *stack_.back();
    if (!name)
      top = std::move(value);
    else
      top[name] = std::move(value);
  }
  IdOf idOf_;
  std::vector<json*> stack_;
};

}  // namespace

// ------------------------------------------------------------------ Scenes

bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string* error) {
  out = nullptr;
  if (kJsonScan) {
    DepthLimitedBuilder quick(out);
    if (ScanJson(text, quick)) return true;
    out = nullptr;  // not the plain form: read again below, for nlohmann's own message
  }
  try {
    DepthLimitedBuilder builder(out);
    if (json::sax_parse(text, &builder)) return true;
    if (error) *error = builder.tooDeep() ? "invalid JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"
                                          : "invalid JSON";
  } catch (const json::exception& e) {
    // Parse errors, and numbers beyond what a double holds.
    if (error) *error = std::string("invalid JSON: ") + e.what();
  }
  out = nullptr;
  return false;
}

Scenes::Scenes(Engine& engine, std::filesystem::path assetsDir, const ComponentRegistry& registry,
               std::vector<std::filesystem::path> extraSceneDirs)
    : engine_(&engine),
      assetsDir_(std::move(assetsDir)),
      extraSceneDirs_(std::move(extraSceneDirs)),
      registry_(&registry) {}

// Template files read ahead on other threads while the scene builds (or even before the
// engine exists: ReadAhead): the build meets its
// templates one after another and checks each at once, and reading the JSON is about half of
// a first load. Every string naming a file under templates/ in a document read is taken as a
// template to come (the files referenced by those too); a file that cannot be read here is
// read again, and its fault reported, when it is asked for.
class Scenes::Prefetch {
 public:
  // The cores are counted once (each count reads a file under /sys).
  explicit Prefetch(std::filesystem::path assetsDir)
      : assetsDir_(std::move(assetsDir)),
        readers_(std::min<size_t>(kWorkers, std::max(1u, std::thread::hardware_concurrency()))) {}
  ~Prefetch() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
      queue_.clear();
    }
    work_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void WantReferencedBy(const json& doc) {
    std::vector<std::string> paths;
    Collect(doc, paths, 0);
    for (auto& p : paths) Want(p);
  }

  // The document read ahead for this path, or nullptr (not asked for, or unreadable).
  std::shared_ptr<json> Take(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = docs_.find(path);
    if (it == docs_.end()) return nullptr;
    Doc& doc = it->second;
    done_.wait(lock, [&] { return doc.done; });
    return std::move(doc.parsed);  // taken once: a second ask reads the file itself
  }

 private:
  // A few readers, not one a file: each thread costs its stack and its own heap's pages.
  static constexpr size_t kWorkers = 3;
  struct Doc {
    bool done = false;
    std::shared_ptr<json> parsed;
  };

  static void Collect(const json& j, std::vector<std::string>& out, int depth) {
    if (depth > kMaxJsonDepth) return;
    if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      if (s.rfind("templates/", 0) == 0 && s.size() > 5 && s.compare(s.size() - 5, 5, ".json") == 0 &&
          s.find("..") == std::string::npos)
        out.push_back(s);
    } else if (j.is_structured()) {
      for (const json& v : j) Collect(v, out, depth + 1);
    }
  }

  void Want(const std::string& path) {
#ifndef __EMSCRIPTEN__
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_ || docs_.count(path)) return;
    if (workers_.size() < readers_) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        if (workers_.empty()) return;  // no thread to be had: the file is read when asked for
      }
    }
    docs_[path];
    queue_.push_back(path);
    work_.notify_one();
#else
    (void)path;
#endif
  }

  void Work() {
    for (;;) {
      std::string path;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
        if (stopped_) return;
        path = std::move(queue_.front());
        queue_.pop_front();
      }
      auto doc = std::make_shared<json>();
      if (ParseFile(assetsDir_ / path, path, *doc, nullptr)) WantReferencedBy(*doc);
      else doc.reset();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        Doc& d = docs_[path];
        d.parsed = std::move(doc);
        d.done = true;
      }
      done_.notify_all();
    }
  }

  const std::filesystem::path assetsDir_;
  const size_t readers_;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<std::string> queue_;
  std::map<std::string, Doc> docs_;
  std::vector<std::thread> workers_;
  bool stopped_ = false;
};

Scenes::~Scenes() = default;

struct Scenes::EarlyRead {
  std::string file;  // the scene file's path
  std::filesystem::path assetsDir;
  SceneDoc::Stamp stamp;
  uintmax_t size = 0;
  json doc;
  std::unique_ptr<Prefetch> prefetch;
};

namespace {
// The read begun by ReadAhead, until the first scene load takes it or its handle goes.
std::mutex g_earlyMutex;
std::weak_ptr<Scenes::EarlyRead> g_early;

// A file's last-written time and size, in one call; false when it cannot be read.
bool StampOf(const std::filesystem::path& file, int64_t& seconds, int64_t& nanoseconds, uintmax_t& size) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return false;
  seconds = static_cast<int64_t>(status.st_mtim.tv_sec);
  nanoseconds = static_cast<int64_t>(status.st_mtim.tv_nsec);
  size = static_cast<uintmax_t>(status.st_size);
  return true;
}
}  // namespace

std::shared_ptr<void> Scenes::ReadAhead(const std::filesystem::path& assetsDir, std::string_view name) {
  if (!kThreads || name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
    return nullptr;
  auto early = std::make_shared<EarlyRead>();
  const std::filesystem::path file = assetsDir / "scenes" / (std::string(name) + ".json");
  // Faults are the load's to report, with its own messages: here a file that does not read
  // is simply not read ahead.
  if (!StampOf(file, early->stamp.seconds, early->stamp.nanoseconds, early->size)) return nullptr;
  if (!ParseFile(file, file.string(), early->doc, nullptr)) return nullptr;
  early->file = file.string();
  early->assetsDir = assetsDir;
  early->prefetch = std::make_unique<Prefetch>(assetsDir);
  early->prefetch->WantReferencedBy(early->doc);
  std::lock_guard<std::mutex> lock(g_earlyMutex);
  g_early = early;
  return early;
}

bool Scenes::ParseFile(const std::filesystem::path& file, const std::string& label, json& out, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    if (error) *error = label + ": is a folder, not a file";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = label + ": cannot open file";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return ParseText(text.str(), label, out, error);
}

bool Scenes::ParseText(std::string_view text, const std::string& label, json& out, std::string* error) {
  std::string why;
  if (!ParseJsonText(text, out, &why)) {
    if (error) *error = label + ": " + why;
    return false;
  }
  if (!out.is_object() || !out.contains("objects") || !out["objects"].is_array()) {
    if (error) *error = label + ": expected an object with an \"objects\" list";
    return false;
  }
  return true;
}

bool Scenes::LoadText(std::string_view text, const std::string& label, std::string* error) {
  json doc;
  if (!ParseText(text, label, doc, error)) return false;
  std::vector<GameObject*> roots;
  if (!BuildFile(doc, label, roots, error)) return false;
  engine_->world().Activate(roots);
  return true;
}

bool Scenes::ReadFields(const json& node, const std::string& file, const std::function<void(FieldVisitor&)>& fields,
                        std::string* error) {
  Build build;
  build.file = file;
  JsonReader reader(*this, build, node, Where{&file, nullptr, nullptr, "", ""});
  if (!node.is_object()) {
    build.Fail(file + ": expected an object {...}");
  } else {
    fields(reader);
    if (!build.failed()) reader.CheckUnknown({});
  }
  if (build.failed() && error) *error = build.error;
  return !build.failed();
}

bool Scenes::Load(std::string_view name, std::string* error) {
  if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos) {
    if (error) *error = "scene name '" + Printable(name) + "' is not a plain name";
    return false;
  }
  std::filesystem::path file = assetsDir_ / "scenes" / (std::string(name) + ".json");
  std::error_code ec;
  bool found = std::filesystem::exists(file, ec);
  for (auto& dir : extraSceneDirs_) {
    if (found) break;
    file = dir / (std::string(name) + ".json");
    found = std::filesystem::exists(file, ec);
  }
  if (!found) {
    if (error) {
      *error = "scenes/" + std::string(name) + ".json: no such scene in " + (assetsDir_ / "scenes").string();
      for (auto& dir : extraSceneDirs_) *error += " or " + dir.string();
      *error += " (the assets folder is " + assetsDir_.string() + ")";
    }
    return false;
  }
  if (!LoadFile(file, error)) return false;
  activeName_ = std::string(name);
  return true;
}

bool Scenes::AssetExists(const std::string& path) {
  if (existingAssets_.count(path)) return true;
  // A folder is no asset: the loaders behind these fields read files.
  std::error_code ec;  // a name too long for the file system, say, is no file either
  if (!std::filesystem::is_regular_file(assetsDir_ / path, ec)) return false;
  existingAssets_.insert(path);
  return true;
}

bool Scenes::LoadFile(const std::filesystem::path& file, std::string* error) {
  std::string label = file.lexically_relative(assetsDir_).string();
  if (label.empty() || label.rfind("..", 0) == 0) label = file.string();
  // A reload builds from the document read last time, unless the file has changed since
  // (its time and size, read in one call).
  SceneDoc::Stamp stamp;
  uintmax_t size = 0;
  const bool statError = !StampOf(file, stamp.seconds, stamp.nanoseconds, size);
  auto cached = sceneDocs_.find(file.string());
  if (statError || cached == sceneDocs_.end() || cached->second.stamp != stamp || cached->second.size != size) {
    json doc;
    // Only the first load may take what was read before the engine existed, and only for the
    // very file, unchanged since.
    std::shared_ptr<EarlyRead> early;
    {
      std::lock_guard<std::mutex> lock(g_earlyMutex);
      early = g_early.lock();
      g_early.reset();
    }
    if (early && early->prefetch && !statError && early->file == file.string() && early->assetsDir == assetsDir_ &&
        early->stamp == stamp && early->size == size) {
      doc = std::move(early->doc);
      prefetch_ = std::move(early->prefetch);
    } else {
      if (early) early->prefetch.reset();  // not this load's: its readers stop now
      if (!ParseFile(file, label, doc, error)) return false;
      // Read ahead for this build only: a file read now is not taken for a later one.
      prefetch_ = std::make_unique<Prefetch>(assetsDir_);
      prefetch_->WantReferencedBy(doc);
    }
    SceneDoc entry{std::make_shared<const json>(std::move(doc)), stamp, size};
    if (cached != sceneDocs_.end()) prototypes_.clear();  // some point into the old document
    if (statError) entry.stamp = {-1, -1};  // never matches: read again next time
    cached = sceneDocs_.insert_or_assign(file.string(), std::move(entry)).first;
  }
  std::shared_ptr<const json> doc = cached->second.doc;  // kept alive through the build
  std::vector<GameObject*> roots;
  struct EndPrefetch {
    ~EndPrefetch() { prefetch.reset(); }
    std::unique_ptr<Prefetch>& prefetch;
  } endPrefetch{prefetch_};
  if (!BuildFile(*doc, label, roots, error, true)) return false;
  engine_->world().Activate(roots);
  if (activeName_.empty() || file.stem() != activeName_) activeName_ = file.stem().string();
  return true;
}

bool Scenes::BuildFile(const json& doc, const std::string& file, std::vector<GameObject*>& roots, std::string* error,
                       bool keep) {
  Build build;
  build.file = file;
  if (keep) build.kept = &prototypes_;
  for (const json& entry : doc["objects"]) {
    GameObject* o = BuildEntry(build, entry, nullptr);
    if (o) roots.push_back(o);
    if (build.failed()) break;
  }
  if (!build.failed()) Resolve(build);
  if (build.failed()) {
    Discard(roots);
    if (error) *error = build.error;
    return false;
  }
  return true;
}

void Scenes::Discard(std::vector<GameObject*>& roots) {
  for (GameObject* r : roots) engine_->world().DestroyImmediate(*r);
  roots.clear();
}

GameObject* Scenes::BuildEntry(Build& build, const json& entry, Transform* parent) {
  Where where{&build.file, nullptr, parent ? &parent->gameObject() : nullptr, "", ""};
  // Children, template copies and the trial builds of templates all nest here.
  struct Nesting {
    explicit Nesting(int& d) : depth(++d) {}
    ~Nesting() { --depth; }
    int& depth;
  };
  if (build.kept)
    if (auto it = build.kept->find(&entry); it != build.kept->end()) {
      // Its JSON passed every check of its own before: only the depth depends on the place.
      Nesting nesting(buildDepth_);
      if (buildDepth_ > kMaxObjectDepth) {
        build.Fail(Describe(where, "") + ": objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        return nullptr;
      }
      return BuildFrom(build, *it->second, parent);
    }
  if (!entry.is_object()) {
    build.Fail(Describe(where, "") + ": an object entry must be a JSON object");
    return nullptr;
  }
  static constexpr const char* kKeys[] = {"id",        "name",       "tag",      "active",  "static",
                                          "transform", "components", "children", "template"};
  if (entry.contains("name") && !entry["name"].is_string()) {
    build.Fail(Describe(where, "name") + ": expected a string");
    return nullptr;
  }
  Nesting nesting(buildDepth_);
  if (buildDepth_ > kMaxObjectDepth) {
    build.Fail(Describe(where, "") + ": objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    return nullptr;
  }
  // Built from the JSON; what it took is kept when the entry builds whole.
  std::unique_ptr<Prototype> proto = build.kept ? std::make_unique<Prototype>() : nullptr;
  struct Keep {
    ~Keep() {
      if (proto && !build.failed()) (*build.kept)[&entry] = std::move(proto);
    }
    Build& build;
    const json& entry;
    std::unique_ptr<Prototype>& proto;
  } keep{build, entry, proto};
  const std::string name = entry.value("name", std::string{});
  if (proto) proto->name = name;
  // Until the object exists, messages name the object this entry makes.
  std::string shown = name;
  if (shown.empty())
    shown = entry.contains("template") && entry["template"].is_string() ? entry["template"].get<std::string>() : "Object";
  where.object = shown;

  GameObject* object = nullptr;
  if (entry.contains("template")) {
    if (!entry["template"].is_string()) {
      build.Fail(Describe(where, "template") + ": expected a template path");
      return nullptr;
    }
    std::string err;
    auto tmpl = GetTemplate(entry["template"].get<std::string>(), &err);
    if (!tmpl) {
      build.Fail(Describe(where, "template") + ": " + err);
      return nullptr;
    }
    if (proto) proto->tmpl = tmpl;
    // The template's ids are its own: build it in a scope of its own.
    Build inner;
    inner.file = tmpl->path;
    inner.outer = &build;
    inner.dropPaths = build.dropPaths;
    inner.kept = &prototypes_;  // a template once accepted is kept for the engine's life
    object = BuildEntry(inner, *tmpl->root, parent);
    if (!inner.failed()) Resolve(inner);
    if (inner.failed()) {
      build.Fail(inner.error);
      return object;
    }
    if (!name.empty()) object->SetName(name);
  } else {
    object = &engine_->world().CreateDormantObject(name.empty() ? "Object" : name, parent);
  }
  where.objectPtr = object;

  for (auto it = entry.begin(); it != entry.end(); ++it)
    if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; })) {
      build.Fail(Describe(where, it.key()) + ": unknown key");
      return object;
    }
  if (entry.contains("tag")) {
    if (!entry["tag"].is_string()) return build.Fail(Describe(where, "tag") + ": expected a string"), object;
    object->SetTag(entry["tag"].get<std::string>());
    if (proto) proto->hasTag = true, proto->tag = object->tag();
  }
  if (entry.contains("active")) {
    if (!entry["active"].is_boolean()) return build.Fail(Describe(where, "active") + ": expected a boolean"), object;
    object->SetActive(entry["active"].get<bool>());
    if (proto) proto->hasActive = true, proto->active = entry["active"].get<bool>();
  }
  if (entry.contains("static")) {
    if (!entry["static"].is_boolean()) return build.Fail(Describe(where, "static") + ": expected a boolean"), object;
    object->SetStatic(entry["static"].get<bool>());
    if (proto) proto->hasStatic = true, proto->isStatic = entry["static"].get<bool>();
  }
  if (entry.contains("transform")) {
    const json& t = entry["transform"];
    if (!t.is_object()) return build.Fail(Describe(where, "transform") + ": expected an object"), object;
    for (auto it = t.begin(); it != t.end(); ++it) {
      float f[3];
      if (!ReadFloats(it.value(), f)) {
        build.Fail(Describe(where, "transform." + it.key()) + ": expected [x, y, z] (numbers within ±3.4e38)");
        return object;
      }
      const int which = it.key() == "position" ? 0 : it.key() == "rotation" ? 1 : it.key() == "scale" ? 2 : -1;
      if (which < 0) {
        build.Fail(Describe(where, "transform." + it.key()) + ": unknown key");
        return object;
      }
      SetPlacement(object->transform(), which, {f[0], f[1], f[2]});
      if (proto) proto->transform.push_back({which, {f[0], f[1], f[2]}});
    }
  }
  if (entry.contains("id")) {
    if (!entry["id"].is_string()) return build.Fail(Describe(where, "id") + ": expected a string"), object;
    std::string id = entry["id"].get<std::string>();
    if (!build.ids.emplace(build.OwnId("#" + id), Build::Target{object, nullptr}).second)
      return build.Fail(Describe(where, "id") + ": duplicate id '" + Printable(id) + "'"), object;
    if (proto) proto->id = "#" + id;
  }
  if (entry.contains("components")) {
    const json& list = entry["components"];
    if (!list.is_array()) return build.Fail(Describe(where, "components") + ": expected a list"), object;
    for (const json& c : list) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        build.Fail(Describe(where, "components") + ": each component needs a \"type\"");
        return object;
      }
      std::string type = c["type"].get<std::string>();
      where.component = type;
      auto component = registry_->Create(type);
      if (!component) {
        build.Fail(Describe(where, "") + ": unknown component type");
        return object;
      }
      if (c.contains("enabled")) {
        if (!c["enabled"].is_boolean()) return build.Fail(Describe(where, "enabled") + ": expected a boolean"), object;
        component->SetEnabled(c["enabled"].get<bool>());
      }
      Prototype::Part* part = nullptr;
      if (proto) {
        part = &proto->parts.emplace_back();
        part->type = type;
        part->factory = registry_->FindFactory(type);
        part->hasEnabled = c.contains("enabled");
        part->enabled = component->enabled();
        part->node = &c;
      }
      Component& added = object->AddComponent(std::move(component));
      if (c.contains("id")) {
        if (!c["id"].is_string()) return build.Fail(Describe(where, "id") + ": expected a string"), object;
        std::string id = c["id"].get<std::string>();
        if (!build.ids.emplace(build.OwnId("#" + id), Build::Target{object, &added}).second)
          return build.Fail(Describe(where, "id") + ": duplicate id '" + Printable(id) + "'"), object;
        if (part) part->id = "#" + id;
      }
      JsonReader reader(*this, build, c, where, part ? &part->tape : nullptr);
      added.Fields(reader);
      if (!build.failed()) reader.CheckUnknown({"type", "id", "enabled"});
      if (build.failed()) return object;
    }
    where.component.clear();
  }
  if (entry.contains("children")) {
    const json& kids = entry["children"];
    if (!kids.is_array()) return build.Fail(Describe(where, "children") + ": expected a list"), object;
    for (const json& k : kids) {
      if (proto) proto->children.push_back(&k);
      BuildEntry(build, k, &object->transform());
      if (build.failed()) return object;
    }
  }
  return object;
}

// An entry built before, again: the same steps as from its JSON, with the values taken then.
GameObject* Scenes::BuildFrom(Build& build, const Prototype& proto, Transform* parent) {
  Where where{&build.file, nullptr, parent ? &parent->gameObject() : nullptr, "", ""};
  GameObject* object = nullptr;
  if (proto.tmpl) {
    Build inner;
    inner.file = proto.tmpl->path;
    inner.outer = &build;
    inner.dropPaths = build.dropPaths;
    inner.kept = &prototypes_;
    object = BuildEntry(inner, *proto.tmpl->root, parent);
    if (!inner.failed()) Resolve(inner);
    if (inner.failed()) {
      build.Fail(inner.error);
      return object;
    }
    if (!proto.name.empty()) object->SetName(proto.name);
  } else {
    object = &engine_->world().CreateDormantObject(proto.name.empty() ? "Object" : proto.name, parent);
  }
  where.objectPtr = object;
  if (proto.hasTag) object->SetTag(proto.tag);
  if (proto.hasActive) object->SetActive(proto.active);
  if (proto.hasStatic) object->SetStatic(proto.isStatic);
  for (const auto& [which, value] : proto.transform) SetPlacement(object->transform(), which, value);
  if (!proto.id.empty() && !build.ids.emplace(proto.id, Build::Target{object, nullptr}).second)
    return build.Fail(Describe(where, "id") + ": duplicate id '" + proto.id.substr(1) + "'"), object;
  object->ReserveComponents(object->components().size() + proto.parts.size());
  for (const Prototype::Part& part : proto.parts) {
    where.component = part.type;
    auto component = part.factory ? (*part.factory)() : registry_->Create(part.type);
    if (part.hasEnabled) component->SetEnabled(part.enabled);
    Component& added = object->AddComponent(std::move(component));
    if (!part.id.empty() && !build.ids.emplace(part.id, Build::Target{object, &added}).second)
      return build.Fail(Describe(where, "id") + ": duplicate id '" + part.id.substr(1) + "'"), object;
    const size_t fixups = build.fixups.size(), calls = build.calls.size();
    TapeReader replay(part.tape, build, where);
    added.Fields(replay);
    if (replay.mismatched()) {
      // The component read its fields otherwise this time: what the replay queued goes, and
      // the JSON is read as on the first build.
      build.fixups.erase(build.fixups.begin() + static_cast<std::ptrdiff_t>(fixups), build.fixups.end());
      build.calls.erase(build.calls.begin() + static_cast<std::ptrdiff_t>(calls), build.calls.end());
      JsonReader reader(*this, build, *part.node, where);
      added.Fields(reader);
      if (!build.failed()) reader.CheckUnknown({"type", "id", "enabled"});
      if (build.failed()) return object;
    }
  }
  for (const json* k : proto.children) {
    BuildEntry(build, *k, &object->transform());
    if (build.failed()) return object;
  }
  return object;
}

bool Scenes::Resolve(Build& build) {
  auto isPath = [](const std::string& id) { return !id.empty() && id[0] == '/'; };
  auto byPath = [this](const std::string& id) -> GameObject* {
    return engine_->world().FindByPath(std::string_view(id).substr(1));
  };
  for (auto& f : build.fixups) {
    if (isPath(f.id)) {
      if (build.dropPaths) continue;
      if (build.outer) {
        build.outer->fixups.push_back(f);
        continue;
      }
      GameObject* o = byPath(f.id);
      if (!o) {
        build.Fail(f.place.Text() + ": no object at path '" + Printable(f.id) + "'");
        return false;
      }
      if (!f.slot.assign(o, nullptr)) {
        build.Fail(f.place.Text() + ": '" + Printable(f.id) + "' is not of the expected type");
        return false;
      }
      continue;
    }
    auto it = build.ids.find(f.id);
    if (it == build.ids.end()) {
      build.Fail(f.place.Text() + ": unknown id '" + Printable(f.id) + "'");
      return false;
    }
    if (!f.slot.assign(it->second.object, it->second.component)) {
      build.Fail(f.place.Text() + ": '" + Printable(f.id) + "' is not of the expected type");
      return false;
    }
  }
  for (auto& c : build.calls) {
    Build::Target found;
    if (isPath(c.id)) {
      if (build.dropPaths) continue;
      if (build.outer) {
        build.outer->calls.push_back(c);
        continue;
      }
      found.object = byPath(c.id);
      if (!found.object) {
        build.Fail(c.place.Text() + ": no object at path '" + Printable(c.id) + "'");
        return false;
      }
    } else {
      auto it = build.ids.find(c.id);
      if (it == build.ids.end()) {
        build.Fail(c.place.Text() + ": unknown id '" + Printable(c.id) + "'");
        return false;
      }
      found = it->second;
    }
    Component* target = found.component;
    const ComponentRegistry::Invoker* invoker = nullptr;
    if (target) {
      invoker = registry_->FindMethod(*target, c.call->method);
    } else {
      // An object id: the first of its components that offers the method.
      for (auto& comp : found.object->components())
        if ((invoker = registry_->FindMethod(*comp, c.call->method))) {
          target = comp.get();
          break;
        }
    }
    if (!invoker) {
      build.Fail(c.place.Text() + ": '" + Printable(c.id) + "' has no method '" + Printable(c.call->method) + "'");
      return false;
    }
    c.call->target = target;
    c.call->invoke = *invoker;
  }
  return true;
}

bool Scenes::CheckTemplate(const Template& tmpl, std::string* error) {
  // A trial build, thrown away, finds every fault of the file at load time.
  Build build;
  build.file = tmpl.path;
  build.dropPaths = true;
  // What the trial builds is kept once the template is accepted: its first copy replays it.
  Prototypes trial;
  build.kept = &trial;
  std::vector<GameObject*> roots;
  if (GameObject* o = BuildEntry(build, *tmpl.root, nullptr)) roots.push_back(o);
  if (!build.failed()) Resolve(build);
  Discard(roots);
  if (build.failed()) {
    if (error) *error = build.error;
    return false;
  }
  for (auto& [node, proto] : trial) prototypes_.insert_or_assign(node, std::move(proto));
  return true;
}

std::shared_ptr<const Template> Scenes::GetTemplate(std::string_view path, std::string* error) {
  if (auto it = templates_.find(path); it != templates_.end()) return it->second;
  std::string p(path);
  if (p.find("..") != std::string::npos || (!p.empty() && p[0] == '/')) {
    if (error) *error = "template path '" + Printable(p) + "' must stay inside assets/";
    return nullptr;
  }
  // The path comes from a scene file: shown escaped.
  const std::string shown = Printable(p);
  if (checking_.count(p)) {
    if (error) *error = shown + ": template contains itself";
    return nullptr;
  }
  json doc;
  if (std::shared_ptr<json> early = prefetch_ ? prefetch_->Take(p) : nullptr) doc = std::move(*early);
  else if (!ParseFile(assetsDir_ / p, shown, doc, error)) return nullptr;
  if (doc["objects"].size() != 1) {
    if (error) *error = shown + ": a template holds exactly one root object";
    return nullptr;
  }
  auto tmpl = std::make_shared<Template>();
  tmpl->path = p;
  tmpl->root = std::make_shared<json>(std::move(doc["objects"][0]));
  checking_.insert(p);
  bool ok = CheckTemplate(*tmpl, error);
  checking_.erase(p);
  if (!ok) return nullptr;
  templates_.emplace(p, tmpl);
  return tmpl;
}

GameObject* Scenes::BuildTemplate(const Template& tmpl, Transform* parent, std::string* error) {
  Build build;
  build.file = tmpl.path;
  // Only the loader's own templates live as long as what is kept of them.
  auto known = templates_.find(tmpl.path);
  if (known != templates_.end() && known->second.get() == &tmpl) build.kept = &prototypes_;
  std::vector<GameObject*> roots;
  GameObject* o = BuildEntry(build, *tmpl.root, parent);
  if (o) roots.push_back(o);
  if (!build.failed()) Resolve(build);
  if (build.failed()) {
    Discard(roots);
    if (error) *error = build.error;
    engine_->log().Error(build.error);
    return nullptr;
  }
  return o;
}

GameObject* Scenes::Instantiate(const Template& tmpl, Transform* parent, std::string* error) {
  GameObject* o = BuildTemplate(tmpl, parent, error);
  if (o) engine_->world().Activate(*o);
  return o;
}

GameObject* Scenes::Instantiate(const Template& tmpl, Vec3 position, Quat rotation, Transform* parent,
                                std::string* error) {
  GameObject* o = BuildTemplate(tmpl, parent, error);
  if (!o) return nullptr;
  o->transform().SetPositionAndRotation(position, rotation);
  engine_->world().Activate(*o);
  return o;
}

json Scenes::Save(GameObject& root) const {
  // Ids for everything inside the hierarchy; references to the outside get
  // "@" ids that only Clone understands.
  std::map<const void*, std::string> ids;
  std::vector<GameObject*> all;
  std::function<void(GameObject&)> collect = [&](GameObject& o) {
    all.push_back(&o);
    for (Transform* c : o.transform().children()) collect(c->gameObject());
  };
  collect(root);
  int n = 0;
  for (GameObject* o : all) {
    ids[o] = "o" + std::to_string(n++);
    for (auto& c : o->components()) ids[c.get()] = "c" + std::to_string(n++);
  }
  auto idOf = [&](GameObject* o, Component* c) -> std::string {
    const void* key = c ? static_cast<const void*>(c) : static_cast<const void*>(o);
    auto it = ids.find(key);
    if (it != ids.end()) return "#" + it->second;
    std::ostringstream s;
    s << "@" << (c ? "c" : "o") << key;
    return s.str();
  };
  std::function<json(GameObject&)> write = [&](GameObject& o) {
    json e;
    e["id"] = ids[&o];
    e["name"] = o.name();
    if (!o.tag().empty()) e["tag"] = o.tag();
    if (!o.activeSelf()) e["active"] = false;
    if (o.isStatic()) e["static"] = true;
    Vec3 p = o.transform().localPosition(), r = o.transform().localEulerAngles(), s = o.transform().localScale();
    e["transform"] = {{"position", {p.x, p.y, p.z}}, {"rotation", {r.x, r.y, r.z}}, {"scale", {s.x, s.y, s.z}}};
    json comps = json::array();
    for (auto& c : o.components()) {
      if (c->isDestroyed()) continue;
      json cj = json::object();
      JsonWriter writer(cj, idOf);
      c->Fields(writer);
      cj["type"] = std::string(registry_->NameOf(*c));
      cj["id"] = ids[c.get()];
      if (!c->enabled()) cj["enabled"] = false;
      comps.push_back(std::move(cj));
    }
    e["components"] = std::move(comps);
    json kids = json::array();
    for (Transform* k : o.transform().children())
      if (!k->gameObject().isDestroyed()) kids.push_back(write(k->gameObject()));
    if (!kids.empty()) e["children"] = std::move(kids);
    return e;
  };
  return write(root);
}

GameObject* Scenes::Clone(GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
  json entry = Save(original);
  // Outside references keep pointing at their targets.
  Build build;
  build.file = "copy of '" + original.Path() + "'";
  for (auto& o : engine_->world().objects()) {
    std::ostringstream so;
    so << "@o" << static_cast<const void*>(o.get());
    build.ids.emplace(build.OwnId(so.str()), Build::Target{o.get(), nullptr});
    for (auto& c : o->components()) {
      std::ostringstream sc;
      sc << "@c" << static_cast<const void*>(c.get());
      build.ids.emplace(build.OwnId(sc.str()), Build::Target{o.get(), c.get()});
    }
  }
  std::vector<GameObject*> roots;
  GameObject* o = BuildEntry(build, entry, parent);
  if (o) roots.push_back(o);
  if (!build.failed()) Resolve(build);
  if (build.failed()) {
    // Nothing half-built wakes up.
    Discard(roots);
    engine_->log().Error(build.error);
    return nullptr;
  }
  o->transform().SetPositionAndRotation(position, rotation);
  engine_->world().Activate(roots);
  return o;
}

}  // namespace platform
