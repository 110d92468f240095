// A scene and its templates read before the engine exists: the first load takes them when
// it loads that very file, unchanged; the world and every message are as without.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/worker.h"
#include "scene_support.h"

namespace scene_test {
namespace {

using testing::HasSubstr;

class ReadAhead : public testing::Test {
 protected:
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((dir_.path() / relative).parent_path());
    std::ofstream(dir_.path() / relative) << text;
  }
  std::unique_ptr<platform::Engine> Engine() {
    platform::EngineOptions o;
    o.assetsDir = dir_.path();
    o.echoLog = false;
    auto engine = std::make_unique<platform::Engine>(std::move(o));
    engine->registry().Register<FieldProbe>("FieldProbe");
    return engine;
  }
  // Every object's path and its probe's title, in the world's order.
  static std::vector<std::string> WorldOf(platform::Engine& engine) {
    std::vector<std::string> out;
    for (const auto& o : engine.world().objects()) {
      std::string line = o->Path();
      if (auto* p = o->GetComponent<FieldProbe>()) line += " " + p->title + " " + std::to_string(p->count);
      out.push_back(line);
    }
    return out;
  }
  testing_support::TempDir dir_;
};

constexpr const char* kScene = R"({ "objects": [
  { "name": "Root", "components": [ { "type": "FieldProbe", "title": "root", "spawn": "templates/part.json" } ],
    "children": [ { "template": "templates/part.json", "name": "Placed" } ] } ] })";
constexpr const char* kPart = R"({ "objects": [ { "name": "Part",
  "components": [ { "type": "FieldProbe", "title": "part", "count": 3 } ],
  "children": [ { "template": "templates/inner.json" } ] } ] })";
constexpr const char* kInner = R"({ "objects": [ { "name": "Inner", "components": [ { "type": "FieldProbe", "title": "inner" } ] } ] })";

TEST_F(ReadAhead, TheFirstLoadBuildsTheSameWorldWithOrWithoutIt) {
  Write("scenes/main.json", kScene);
  Write("templates/part.json", kPart);
  Write("templates/inner.json", kInner);
  auto plain = Engine();
  std::string error;
  ASSERT_TRUE(plain->LoadScene("main", &error)) << error;

  auto handle = platform::Scenes::ReadAhead(dir_.path(), "main");
  if (platform::kThreads) {
    EXPECT_NE(handle, nullptr);
  }
  auto early = Engine();
  ASSERT_TRUE(early->LoadScene("main", &error)) << error;
  EXPECT_EQ(WorldOf(*early), WorldOf(*plain));
  EXPECT_THAT(WorldOf(*early), testing::Contains("Root/Placed/Inner inner 0"));
  // A later load (a reload) reads as always.
  ASSERT_TRUE(early->LoadScene("main", &error)) << error;
  EXPECT_EQ(WorldOf(*early), WorldOf(*plain));
}

TEST_F(ReadAhead, ABrokenTemplateFailsTheLoadWithTheSameMessage) {
  Write("scenes/main.json", kScene);
  Write("templates/part.json", R"({ "objects": [ { "name": "Part", "components": [ { "type": "FieldProbe", "cuont": 3 } ] } ] })");
  std::string plainError, earlyError;
  EXPECT_FALSE(Engine()->LoadScene("main", &plainError));
  auto handle = platform::Scenes::ReadAhead(dir_.path(), "main");
  EXPECT_FALSE(Engine()->LoadScene("main", &earlyError));
  EXPECT_THAT(plainError, HasSubstr("'cuont'"));
  EXPECT_EQ(earlyError, plainError);
}

TEST_F(ReadAhead, IsLeftWhenTheSceneFileChangedOrAnotherSceneLoadsFirst) {
  Write("scenes/main.json", kScene);
  Write("scenes/other.json", R"({ "objects": [ { "name": "Other" } ] })");
  Write("templates/part.json", kPart);
  Write("templates/inner.json", kInner);
  std::string error;
  {
    auto handle = platform::Scenes::ReadAhead(dir_.path(), "main");
    // Rewritten since (another size): the load reads the file as it is now.
    Write("scenes/main.json", R"({ "objects": [ { "name": "Rewritten", "children": [ { "template": "templates/inner.json" } ] } ] })");
    auto engine = Engine();
    ASSERT_TRUE(engine->LoadScene("main", &error)) << error;
    EXPECT_EQ(WorldOf(*engine), (std::vector<std::string>{"Rewritten", "Rewritten/Inner inner 0"}));
  }
  {
    auto handle = platform::Scenes::ReadAhead(dir_.path(), "other");
    auto engine = Engine();
    ASSERT_TRUE(engine->LoadScene("main", &error)) << error;
    EXPECT_EQ(WorldOf(*engine).front(), "Rewritten");
    // Only the first load may take it: the scene it was for, loaded next, reads for itself.
    ASSERT_TRUE(engine->LoadScene("other", &error)) << error;
    EXPECT_EQ(WorldOf(*engine), std::vector<std::string>{"Other"});
  }
  // Names a load would refuse are not read at all.
  for (const char* name : {"", "../main", "a/b", "missing"}) {
    EXPECT_EQ(platform::Scenes::ReadAhead(dir_.path(), name), nullptr) << name;
  }
}

}  // namespace
}  // namespace scene_test
