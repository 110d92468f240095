// Entries kept built: a scene or template built again from what its first build took gives
// the same objects, fields, references and calls as a build from the JSON, and fails the same.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "scene_support.h"

namespace scene_test {
namespace {

using platform::FieldVisitor;
using platform::GameObject;

// The kinds of field FieldProbe leaves out: colours, 2D vectors, enumerations, records,
// calls, and a field that asks how it was authored.
class KeptProbe : public platform::Component {
 public:
  enum class Mode { Off, Slow, Fast };
  struct Look {
    platform::Color tint{};
    platform::Vec2 size{};
    void Fields(FieldVisitor& v) {
      v("tint", tint);
      v("size", size);
    }
  };
  platform::Color tint{};
  platform::Vec2 size{};
  Mode mode = Mode::Off;
  Look look;
  platform::EventBinding onPoke;
  bool shapeGiven = false;
  std::string shape;
  int poked = -1;

  void Fields(FieldVisitor& v) override {
    v("tint", tint);
    v("size", size);
    v("mode", mode);
    v("look", look);
    v("onPoke", onPoke);
    if (v.reading()) shapeGiven = v.Authored("shape") != FieldVisitor::Shape::Absent;
    v("shape", shape);
  }
  void Poke(int n) { poked = n; }
};

// Reads its two fields in turns of order, as a component whose reading depends on more
// than its data would: a build from a kept entry cannot follow it and reads the JSON.
class ShiftyProbe : public platform::Component {
 public:
  static inline int reads = 0;
  int first = 0, second = 0;
  void Fields(FieldVisitor& v) override {
    if (v.reading() && reads++ % 2) {
      v("second", second);
      v("first", first);
    } else {
      v("first", first);
      v("second", second);
    }
  }
};

std::unique_ptr<platform::Engine> MakeKeptEngine() {
  auto engine = MakeFixtureEngine();
  engine->registry().Register<KeptProbe>("KeptProbe");
  engine->registry().Method<KeptProbe>("Poke", &KeptProbe::Poke);
  engine->registry().Register<ShiftyProbe>("ShiftyProbe");
  return engine;
}

// Every root of the world in the file format, one text.
std::string Dump(platform::Engine& engine) {
  std::string text;
  for (auto& o : engine.world().objects())
    if (!o->transform().parent() && !o->isDestroyed()) text += engine.scenes().Save(*o).dump() + "\n";
  return text;
}

TEST(KeptEntries, AReloadBuildsTheSameWorldAsTheFirstLoad) {
  auto engine = MakeKeptEngine();
  testing_support::LoadOrFail(*engine, "found_kept");
  const std::string first = Dump(*engine);
  ASSERT_THAT(first, testing::HasSubstr("PlacedPair"));
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    testing_support::LoadOrFail(*engine, "found_kept");
    engine->RunFrame();  // what was replaced goes
    EXPECT_EQ(Dump(*engine), first);
  }
  // The copied values are live, not only written alike.
  GameObject* root = engine->world().FindByPath("Root");
  ASSERT_NE(root, nullptr);
  auto* kept = root->GetComponent<KeptProbe>();
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->enabled());
  EXPECT_EQ(kept->mode, KeptProbe::Mode::Fast);
  EXPECT_TRUE(kept->shapeGiven);
  EXPECT_FLOAT_EQ(kept->look.tint.g, 128 / 255.0f);
  kept->onPoke.Invoke();
  EXPECT_EQ(kept->poked, 3) << "the call is bound to its target and method again";
  auto* probe = root->GetComponent<FieldProbe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->target.get(), engine->world().FindByPath("Root/Kid"));
  EXPECT_EQ(probe->spawn.path, "templates/found_pair.json");
  EXPECT_TRUE(probe->spawn);
  ASSERT_EQ(probe->items.size(), 2u);
  EXPECT_FLOAT_EQ(probe->items[0].weight, 1.5f);
  GameObject* nest = engine->world().FindByPath("Nest");
  ASSERT_NE(nest, nullptr);
  EXPECT_FALSE(nest->activeSelf());
  auto* nestKept = nest->GetComponent<KeptProbe>();
  ASSERT_NE(nestKept, nullptr);
  nestKept->onPoke.Invoke();
  EXPECT_EQ(nestKept->poked, 0);
}

// A scene file edited between loads is read again: a change of time alone (same size) or of
// size alone (same time); an unchanged one is built from what was kept; a removed one fails.
TEST(KeptEntries, ASceneFileChangedOnDiskIsReadAgainAtTheNextLoad) {
  testing_support::TempDir dir;
  platform::EngineOptions o;
  o.assetsDir = testing_support::TestScenesDir();
  o.extraSceneDirs = {dir.path()};
  o.echoLog = false;
  platform::Engine engine(std::move(o));
  const auto file = dir.path() / "edited.json";
  auto write = [&](const std::string& name) {
    std::ofstream(file, std::ios::trunc) << R"({"objects": [{"name": ")" << name << R"("}]})";
  };
  auto only = [&](const char* name) {
    engine.RunFrame();
    EXPECT_NE(engine.world().FindByPath(name), nullptr) << name;
    EXPECT_EQ(engine.world().objects().size(), 1u);
  };
  write("Before");
  testing_support::LoadOrFail(engine, "edited");
  only("Before");
  const auto written = std::filesystem::last_write_time(file);
  write("Afterx");  // the same size
  std::filesystem::last_write_time(file, written + std::chrono::seconds(2));
  testing_support::LoadOrFail(engine, "edited");
  only("Afterx");
  write("A longer name");  // another size, the same time as the last read
  std::filesystem::last_write_time(file, written + std::chrono::seconds(2));
  testing_support::LoadOrFail(engine, "edited");
  only("A longer name");
  testing_support::LoadOrFail(engine, "edited");
  only("A longer name");
  std::filesystem::remove(file);
  std::string error;
  EXPECT_FALSE(engine.LoadScene("edited", &error));
  EXPECT_THAT(error, testing::HasSubstr("edited.json"));
}

TEST(KeptEntries, AComponentThatReadsOtherwiseIsReadFromItsJsonAgain) {
  auto engine = MakeKeptEngine();
  ShiftyProbe::reads = 0;
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE(load);
    testing_support::LoadOrFail(*engine, "found_kept_shifty");
    engine->RunFrame();
    GameObject* o = engine->world().FindByPath("Shifty");
    ASSERT_NE(o, nullptr);
    auto* shifty = o->GetComponent<ShiftyProbe>();
    ASSERT_NE(shifty, nullptr);
    EXPECT_EQ(shifty->first, 1);
    EXPECT_EQ(shifty->second, 2);
  }
  EXPECT_GT(ShiftyProbe::reads, 3) << "the later loads tried the kept build first";
}

// A reference by scene path is looked up at each build: a copy built from what was kept
// fails, when its target has gone, with the message a build from the JSON gives.
TEST(KeptEntries, AReferenceByPathThatNoLongerResolvesFailsAsFromTheJson) {
  auto failure = [](bool builtBefore) {
    auto engine = MakeKeptEngine();
    std::string error;
    auto tmpl = engine->scenes().GetTemplate("templates/found_kept_outside.json", &error);
    EXPECT_TRUE(tmpl) << error;
    if (!tmpl) return error;
    if (builtBefore) {
      GameObject& target = engine->world().CreateObject("Target");
      EXPECT_NE(engine->scenes().Instantiate(*tmpl, nullptr, &error), nullptr) << error;
      engine->world().DestroyImmediate(target);
    }
    error.clear();
    EXPECT_EQ(engine->scenes().Instantiate(*tmpl, nullptr, &error), nullptr);
    return error;
  };
  const std::string fromJson = failure(false);
  EXPECT_THAT(fromJson, testing::AllOf(testing::HasSubstr("templates/found_kept_outside.json"),
                                       testing::HasSubstr("'target'"), testing::HasSubstr("'/Target'")));
  EXPECT_EQ(failure(true), fromJson);
}

}  // namespace
}  // namespace scene_test
