// Scenes and templates loaded from JSON files under assets/.
//
// A scene file is {"objects": [ ... ]}; a template file holds one object the
// same way, {"objects": [ { ... } ]}. Each object entry:
//
//   { "id": "cam", "name": "Main Camera", "tag": "MainCamera", "active": true, "static": false,
//     "transform": { "position": [0, 2.5, -6], "rotation": [12, 0, 0], "scale": [1, 1, 1] },
//     "components": [ { "type": "Camera", "id": "camera", "enabled": true, "fieldOfView": 55 } ],
//     "children": [ ... ] }
//
// or { "template": "templates/x.json", "name": ..., "transform": ..., "active": ... } for a
// copy of a template with its placement overridden. Rotations are Euler degrees. A field
// that references an object or component holds "#id" (ids are local to their file);
// "/Root/Child" names an object by its path in the scene being loaded (so a
// template can point into another one); templates and other assets are given by
// their path under assets/.
//
// Loading is all or nothing: every object and component is built, every id resolved,
// and only then does anything wake up. Any fault (bad JSON, unknown component or
// field, dangling id, wrong type, missing file) leaves nothing behind and is
// reported as one line naming the file, the object path and the field.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "platform/object/object.h"

namespace platform {

class ComponentRegistry;
class FieldVisitor;

// Parses authored JSON text (scenes, templates, animation files): false with the reason for
// bad JSON, a number past the range of a double, or nesting deeper than 128 levels.
bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string* error);

struct Template {
  std::string path;                    // as referenced, relative to assets/
  std::shared_ptr<nlohmann::json> root;  // the one object entry
};

class Scenes {
 public:
  Scenes(Engine& engine, std::filesystem::path assetsDir, const ComponentRegistry& registry,
         std::vector<std::filesystem::path> extraSceneDirs = {});
  ~Scenes();

  const std::filesystem::path& assetsDir() const { return assetsDir_; }

  // Builds assets/scenes/<name>.json (or <extra dir>/<name>.json) into the world and wakes it. On failure nothing of
  // the file stays in the world, and *error names the file, object path and field.
  bool Load(std::string_view name, std::string* error);
  // Builds a scene from a file path (tests and tools).
  bool LoadFile(const std::filesystem::path& file, std::string* error);
  // Builds scene text from memory into the world, as Load does, without naming an active
  // scene (tools and fuzzing); `label` names it in messages.
  bool LoadText(std::string_view text, const std::string& label, std::string* error);
  const std::string& activeName() const { return activeName_; }

  // Reads the authored fields of one JSON object (another asset's records) the way
  // component fields are read: types and ranges checked, unknown fields refused. False with
  // one line naming `file` and the field path.
  bool ReadFields(const nlohmann::json& node, const std::string& file, const std::function<void(FieldVisitor&)>& fields,
                  std::string* error);
  // Whether a file exists under assets/ (a file once found is taken to stay).
  bool AssetExists(const std::string& path);

  // A template by its path under assets/, parsed once and checked once.
  std::shared_ptr<const Template> GetTemplate(std::string_view path, std::string* error);

  // A new copy of a template at a world pose (under parent when given).
  GameObject* Instantiate(const Template& tmpl, Vec3 position, Quat rotation, Transform* parent = nullptr,
                          std::string* error = nullptr);
  // A new copy keeping the template's own local placement, under parent.
  GameObject* Instantiate(const Template& tmpl, Transform* parent, std::string* error = nullptr);
  // A copy of a live object and its children; references into the copied hierarchy
  // point at the copies, references elsewhere are kept. nullptr (logged) if it cannot be built.
  GameObject* Clone(GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);

  // The scene data of a hierarchy, in the file format (what Clone copies).
  nlohmann::json Save(GameObject& root) const;

  // Starts reading the scene file `name` under `assetsDir` (scenes/<name>.json) and the
  // template files it names, on other threads, before any engine exists: a program calls it
  // as soon as it knows its scene, and the reading goes on while its store opens and its
  // engine starts. The process's first scene load takes what was read if it loads that very
  // file, unchanged since; any other load reads for itself, as always. The reading lasts
  // while the returned handle lives (letting it go waits for the readers); nullptr where no
  // thread can be started.
  static std::shared_ptr<void> ReadAhead(const std::filesystem::path& assetsDir, std::string_view name);

 public:
  struct Build;      // state of one file being built (internal)
  struct Prototype;  // an entry as built once from its JSON (internal)
  class Prefetch;    // template files read ahead (internal)
  struct EarlyRead;  // a scene file and its templates read before the engine exists (internal)
  using Prototypes = std::unordered_map<const nlohmann::json*, std::unique_ptr<Prototype>>;

 private:
  // `keep`: the document outlives the build (the loader keeps it), so its entries are kept built.
  bool BuildFile(const nlohmann::json& doc, const std::string& file, std::vector<GameObject*>& roots,
                 std::string* error, bool keep = false);
  static bool ParseFile(const std::filesystem::path& file, const std::string& label, nlohmann::json& out,
                        std::string* error);
  static bool ParseText(std::string_view text, const std::string& label, nlohmann::json& out, std::string* error);
  bool CheckTemplate(const Template& tmpl, std::string* error);
  GameObject* BuildEntry(Build& build, const nlohmann::json& entry, Transform* parent);
  GameObject* BuildFrom(Build& build, const Prototype& proto, Transform* parent);
  // A dormant copy of a template, or nullptr (logged) when it cannot be built.
  GameObject* BuildTemplate(const Template& tmpl, Transform* parent, std::string* error);
  bool Resolve(Build& build);
  void Discard(std::vector<GameObject*>& roots);
  bool ResolveAsset(std::string_view path, std::string* error) const;

  Engine* engine_;
  std::filesystem::path assetsDir_;
  std::vector<std::filesystem::path> extraSceneDirs_;
  const ComponentRegistry* registry_;
  std::string activeName_;
  std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates_;
  std::set<std::string, std::less<>> checking_;  // templates being checked (cycles)
  int buildDepth_ = 0;  // objects being built inside each other, across files
  struct SceneDoc {
    std::shared_ptr<const nlohmann::json> doc;
    struct Stamp {
      int64_t seconds = 0, nanoseconds = 0;  // last written
      bool operator==(const Stamp&) const = default;
    } stamp;
    uintmax_t size = 0;
  };
  std::map<std::string, SceneDoc, std::less<>> sceneDocs_;  // by file path
  std::set<std::string, std::less<>> existingAssets_;
  // Entries of the kept documents (scene files, templates) as built the first time, by their
  // JSON node; dropped with the document they point into.
  Prototypes prototypes_;
  std::unique_ptr<Prefetch> prefetch_;  // last: it reads through this object until it goes
};

}  // namespace platform
