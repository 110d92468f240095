// An engine whose assets folder is tests/scenes, so fixture templates and asset files
// resolve there, and a component with one field of every kind the visitor knows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/scene/field_visitor.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "testing/engine_fixture.h"

namespace scene_test {

// Entry type of FieldProbe::items; its own Fields gives the visitor the names inside each list
// entry.
struct Item {
  std::string name;
  float weight = 0;  // kg
  void Fields(platform::FieldVisitor& v) {
    v("name", name);
    v("weight", weight);
  }
};

class FieldProbe : public platform::Component {
 public:
  int count = 0;
  float speed = 0;  // m/s
  std::string title;
  bool flag = false;
  platform::Vec3 offset{};
  platform::Ref<platform::GameObject> target;
  platform::Ref<FieldProbe> partner;
  platform::TemplateRef spawn;
  platform::AssetPath picture;
  std::vector<Item> items;

  // These strings are the keys a scene or template file uses, so a misspelt one such as 'cuont'
  // matches none of them, and the tests expect the load to fail naming it.
  void Fields(platform::FieldVisitor& v) override {
    v("count", count);
    v("speed", speed);
    v("title", title);
    v("flag", flag);
    v("offset", offset);
    v("target", target);
    v("partner", partner);
    v("spawn", spawn);
    v("picture", picture);
    v("items", items);
  }
  // AwakeLines searches for exactly this prefix; change both together.
  void Awake() override { engine().log().Info("awake " + title); }
};

inline std::unique_ptr<platform::Engine> MakeFixtureEngine() {
  platform::EngineOptions o;
  o.assetsDir = testing_support::TestScenesDir();
  o.extraSceneDirs = {testing_support::TestScenesDir()};
  o.echoLog = false;
  auto engine = std::make_unique<platform::Engine>(std::move(o));
  // Files name the component by this string, so it is registered before a caller can load
  // anything.
  engine->registry().Register<FieldProbe>("FieldProbe");
  return engine;
}

inline size_t AwakeLines(platform::Engine& engine) {
  size_t n = 0;
  // rfind from position 0 can match only at the start, so this is a prefix test; the bool adds 0
  // or 1.
  for (auto& l : engine.log().lines()) n += l.text.rfind("awake ", 0) == 0;
  return n;
}

}  // namespace scene_test
