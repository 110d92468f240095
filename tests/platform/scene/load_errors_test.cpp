// Broken scene files: the load fails whole, with one line naming the file, the object and the field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "scene_support.h"

namespace scene_test {
namespace {

using testing::AllOf;
using testing::HasSubstr;

struct BrokenScene {
  const char* scene;  // tests/scenes/found_bad_<scene>.json
  // Each piece is looked for separately, so their order in the message is not checked.
  std::vector<const char*> named;  // what the message must name besides the file
};

// Names the case by its scene in gtest's output instead of printing the struct's bytes.
void PrintTo(const BrokenScene& b, std::ostream* os) { *os << b.scene; }

class BrokenSceneFile : public testing::TestWithParam<BrokenScene> {};

TEST_P(BrokenSceneFile, FailsToLoadNamingWhereAndLeavesNothingBehind) {
  auto engine = MakeFixtureEngine();
  const std::string name = std::string("found_bad_") + GetParam().scene;
  std::string error;
  EXPECT_FALSE(engine->LoadScene(name, &error));

  EXPECT_THAT(error, HasSubstr(name + ".json"));
  // The pieces are fragments, not whole messages: wording around them may change, but the object's
  // path, the field and the reason must stay.
  for (const char* part : GetParam().named) EXPECT_THAT(error, HasSubstr(part));
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  EXPECT_TRUE(engine->world().objects().empty()) << "a failed load leaves no object behind";
  EXPECT_EQ(AwakeLines(*engine), 0u) << "nothing of a failed file ever wakes";
  // The engine is new and has loaded nothing else, so the name must still be empty.
  EXPECT_EQ(engine->activeSceneName(), "");
}

// The misspelt keys, such as 'cuont' and 'wieght', match the scene files and must stay as they
// are. "\\x0a" is the four characters \x0a, the shown form of a newline, not a newline itself. The
// last argument names each test after its scene, so a scene name must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSceneFile,
    testing::Values(
        BrokenScene{"json", {"invalid JSON", "line 3"}},
        BrokenScene{"component", {"'Root/Child'", "NoSuchThing", "unknown component type"}},
        BrokenScene{"field", {"'Root/Child'", "FieldProbe", "'cuont'", "unknown field"}},
        BrokenScene{"field_type", {"'Root'", "'count'", "expected an integer", "\"three\""}},
        BrokenScene{"nested_field", {"'Root'", "'items[1].wieght'", "unknown field"}},
        BrokenScene{"vector", {"'Root'", "'offset'", "[x, y, z]"}},
        BrokenScene{"dangling", {"'Root/Child'", "'target'", "unknown id '#nowhere'"}},
        BrokenScene{"ref_type", {"'Root'", "'partner'", "'#plain'", "not of the expected type"}},
        BrokenScene{"duplicate", {"'Root/Second'", "'id'", "duplicate id 'twin'"}},
        BrokenScene{"template", {"'Root/Spawner'", "'template'", "templates/found_missing.json"}},
        BrokenScene{"template_inner", {"templates/found_broken.json", "'cuont'", "unknown field"}},
        BrokenScene{"template_folder", {"'Root/Spawner'", "'template'", "templates: is a folder, not a file"}},
        BrokenScene{"template_control", {"'template'", "templates/found\\x0apair.json: cannot open file"}},
        BrokenScene{"template_field", {"'Root'", "'spawn'", "templates/found_missing.json"}},
        BrokenScene{"asset", {"'Root'", "'picture'", "missing asset file 'pictures/found_missing.png'"}},
        BrokenScene{"asset_folder", {"'Root'", "'picture'", "'pictures' is a folder, not a file"}},
        // A name longer than the file system allows is simply not there.
        BrokenScene{"asset_long", {"'Root'", "'picture'", "missing asset file 'pictures/aaa", "..."}},
        BrokenScene{"int_range", {"'Root'", "'count'", "4294967296"}},
        BrokenScene{"transform", {"'Root'", "'transform.position'", "[x, y, z]"}},
        BrokenScene{"object_key", {"'Root'", "'compnents'", "unknown key"}},
        // Names and keys with control characters are shown escaped: the message stays one line.
        BrokenScene{"control_key", {"'Ro\\x0aot'", "'tr\\x0asform'", "unknown key"}},
        BrokenScene{"no_objects", {"\"objects\""}},
        BrokenScene{"name", {"'name'", "expected a string"}},
        BrokenScene{"number", {"invalid JSON", "1e999"}},
        BrokenScene{"float_range", {"'Root'", "'speed'", "within ±3.4e38", "1e+300"}},
        BrokenScene{"transform_range", {"'Root'", "'transform.position'", "within ±3.4e38"}},
        BrokenScene{"call_arg", {"'Root'", "'onClick[0]'", "32-bit integer"}}),
    [](const testing::TestParamInfo<BrokenScene>& p) { return std::string(p.param.scene); });

// Objects nested `levels` deep under "Root", the innermost holding `innermost` (JSON text
// of one more object entry, or nothing).
std::string NestedObjects(int levels, const std::string& innermost = "") {
  // Two levels give L0 with L1 among its children, and `innermost` among the children of L1. Each
  // level adds two levels of JSON, the object and its list, so depth in objects and depth in JSON
  // have separate limits.
  std::string text;
  for (int i = 0; i < levels; ++i) text += R"({ "name": "L)" + std::to_string(i) + R"(", "children": [ )";
  text += innermost;
  for (int i = 0; i < levels; ++i) text += " ] }";
  return text;
}

// A scene and templates written for the test, loaded by an engine over their folder.
class WrittenScene : public testing::Test {
 protected:
  void Write(const std::string& relative, const std::string& text) {
    // The folder must exist first, since ofstream does not create it.
    std::filesystem::create_directories((dir_.path() / relative).parent_path());
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before Load reads it. Opening it also empties an older file, which lets each case
    // overwrite written.json.
    std::ofstream(dir_.path() / relative) << text;
  }
  bool Load(std::string* error) {
    platform::EngineOptions o;
    o.assetsDir = dir_.path();
    o.echoLog = false;
    // A new engine for each call, so no case sees the objects or kept entries of the one before.
    // It stays in the member for the test to look into after Load returns.
    engine_ = std::make_unique<platform::Engine>(std::move(o));
    // Must come before the load: an unregistered component type is itself an error and would hide
    // the one expected.
    engine_->registry().Register<FieldProbe>("FieldProbe");
    return engine_->LoadScene("written", error);
  }
  // Declared before `engine_`, so it is destroyed after it and the folder outlasts the engine that
  // reads from it.
  testing_support::TempDir dir_;
  std::unique_ptr<platform::Engine> engine_;
};

TEST_F(WrittenScene, NestingIsRefusedPastItsLimitWithAMessageInsteadOfRunningOutOfStack) {
  struct Case {
    const char* name;
    std::string scene;
    std::map<std::string, std::string> templates;
    const char* refusal;  // nullptr: it loads
  };
  // A chain of templates, each 20 objects deep with the next one innermost.
  std::map<std::string, std::string> chain;
  // t0 leads to t1, and so on to t3, whose innermost object has no children and ends the chain.
  for (int t = 0; t < 4; ++t) {
    std::string next = t < 3 ? R"({ "template": "templates/t)" + std::to_string(t + 1) + R"(.json" })" : "";
    chain["templates/t" + std::to_string(t) + ".json"] = R"({ "objects": [ )" + NestedObjects(20, next) + " ] }";
  }
  // The first case has 2 + 40 * 2 = 82 levels of JSON, under the limit of 128. In the last one
  // each template has only about 43, so every file passes that check alone; it is the 4 * 20 = 80
  // objects, counted across the templates, that exceed 64. The limit on objects therefore has to
  // be followed through templates and not just within one file.
  const Case cases[] = {
      {"objects 40 deep", R"({ "objects": [ )" + NestedObjects(40) + " ] }", {}, nullptr},
      {"objects 100,000 deep", R"({ "objects": [ )" + NestedObjects(100'000) + " ] }", {},
       "nested deeper than 128 levels"},
      {"a field value 100,000 lists deep",
       R"({ "objects": [ { "name": "Root", "components": [ { "type": "FieldProbe", "speed": )" +
           std::string(100'000, '[') + std::string(100'000, ']') + " } ] } ] }",
       {}, "nested deeper than 128 levels"},
      {"templates inside templates, 80 objects deep in all",
       R"({ "objects": [ { "name": "Root", "children": [ { "template": "templates/t0.json" } ] } ] })", chain,
       "objects nested deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    // All cases share one test, so this puts the case's name into any failure.
    SCOPED_TRACE(c.name);
    Write("scenes/written.json", c.scene);
    for (const auto& [path, text] : c.templates) Write(path, text);
    std::string error;
    const bool loaded = Load(&error);
    if (!c.refusal) {
      EXPECT_TRUE(loaded) << error;
      continue;
    }
    // Reaching this line at all is part of the test, as unchecked recursion on 100,000 levels
    // could exhaust the stack and end the program.
    EXPECT_FALSE(loaded);
    EXPECT_THAT(error, HasSubstr("written.json"));
    EXPECT_THAT(error, HasSubstr(c.refusal));
    EXPECT_TRUE(engine_->world().objects().empty());
  }
}

TEST(SceneLoad, AnUnknownSceneNameIsNamed) {
  auto engine = MakeFixtureEngine();
  std::string error;
  EXPECT_FALSE(engine->LoadScene("found_no_such_scene", &error));
  EXPECT_THAT(error, HasSubstr("found_no_such_scene.json"));
  // A scene is asked for by its bare name, without folder or extension. A path is refused for its
  // form, with another message than a name that has no file.
  EXPECT_FALSE(engine->LoadScene("../scenes/found_core", &error));
  EXPECT_THAT(error, HasSubstr("not a plain name"));
}

TEST(SceneLoad, AFailedReloadDuringPlayStopsTheRunWithTheMessage) {
  auto engine = MakeFixtureEngine();
  testing_support::LoadOrFail(*engine, "found_fields");
  // The request only notes the scene; the load takes place during RunFrame, where no caller is
  // waiting for a result. The failure is therefore found in the engine's state: a request to quit,
  // the kept message, and the same message in the log.
  engine->RequestSceneLoad("found_bad_field");
  engine->RunFrame();
  EXPECT_TRUE(engine->quitRequested());
  EXPECT_THAT(engine->sceneLoadError(), AllOf(HasSubstr("found_bad_field.json"), HasSubstr("'cuont'")));
  EXPECT_TRUE(engine->log().Contains(engine->sceneLoadError()));
}

TEST(SceneLoad, ReadsEveryKindOfField) {
  auto engine = MakeFixtureEngine();
  testing_support::LoadOrFail(*engine, "found_fields");
  auto& world = engine->world();
  FieldProbe& p = *world.FindByPath("Holder")->GetComponent<FieldProbe>();
  EXPECT_EQ(p.count, 3);
  EXPECT_FLOAT_EQ(p.speed, 1.5f);
  EXPECT_EQ(p.title, "hello");
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.offset, (platform::Vec3{1, 2, 3}));
  // References are compared by address: they must lead to the very object in this world, not to
  // one that looks the same.
  EXPECT_EQ(p.target.get(), world.FindByPath("Other"));
  // The same object is named here, but the field holds its component and not the object.
  EXPECT_EQ(p.partner.get(), world.FindByPath("Other")->GetComponent<FieldProbe>());
  // The reference must be usable, not only carry the path that was written in the scene.
  ASSERT_TRUE(p.spawn);
  EXPECT_EQ(p.spawn.path, "templates/found_pair.json");
  EXPECT_EQ(p.picture.path, "pictures/found_dot.png");
  // ASSERT rather than EXPECT, because items[1] is read next.
  ASSERT_EQ(p.items.size(), 2u);
  EXPECT_EQ(p.items[1].name, "b");
  EXPECT_FLOAT_EQ(p.items[1].weight, 2.5f);
  EXPECT_EQ(engine->activeSceneName(), "found_fields");
}

}  // namespace
}  // namespace scene_test
