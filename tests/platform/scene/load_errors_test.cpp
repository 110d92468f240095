// Broken scene files: the load fails whole, with one line naming the file, the object and the field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scene_support.h"

namespace scene_test {
namespace {

using testing::AllOf;
using testing::HasSubstr;

struct BrokenScene {
  const char* scene;  // tests/scenes/found_bad_<scene>.json
  std::vector<const char*> named;  // what the message must name besides the file
};

void PrintTo(const BrokenScene& b, std::ostream* os) { *os << b.scene; }

class BrokenSceneFile : public testing::TestWithParam<BrokenScene> {};

TEST_P(BrokenSceneFile, FailsToLoadNamingWhereAndLeavesNothingBehind) {
  auto engine = MakeFixtureEngine();
  const std::string name = std::string("found_bad_") + GetParam().scene;
  std::string error;
  EXPECT_FALSE(engine->LoadScene(name, &error));

  EXPECT_THAT(error, HasSubstr(name + ".json"));
  for (const char* part : GetParam().named) EXPECT_THAT(error, HasSubstr(part));
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  EXPECT_TRUE(engine->world().objects().empty()) << "a failed load leaves no object behind";
  EXPECT_EQ(AwakeLines(*engine), 0u) << "nothing of a failed file ever wakes";
  EXPECT_EQ(engine->activeSceneName(), "");
}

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
        BrokenScene{"template_field", {"'Root'", "'spawn'", "templates/found_missing.json"}},
        BrokenScene{"asset", {"'Root'", "'picture'", "missing asset file 'pictures/found_missing.png'"}},
        BrokenScene{"int_range", {"'Root'", "'count'", "4294967296"}},
        BrokenScene{"transform", {"'Root'", "'transform.position'", "[x, y, z]"}},
        BrokenScene{"object_key", {"'Root'", "'compnents'", "unknown key"}},
        BrokenScene{"no_objects", {"\"objects\""}}),
    [](const testing::TestParamInfo<BrokenScene>& p) { return std::string(p.param.scene); });

TEST(SceneLoad, AnUnknownSceneNameIsNamed) {
  auto engine = MakeFixtureEngine();
  std::string error;
  EXPECT_FALSE(engine->LoadScene("found_no_such_scene", &error));
  EXPECT_THAT(error, HasSubstr("found_no_such_scene.json"));
  EXPECT_FALSE(engine->LoadScene("../scenes/found_core", &error));
  EXPECT_THAT(error, HasSubstr("not a plain name"));
}

TEST(SceneLoad, AFailedReloadDuringPlayStopsTheRunWithTheMessage) {
  auto engine = MakeFixtureEngine();
  testing_support::LoadOrFail(*engine, "found_fields");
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
  EXPECT_EQ(p.target.get(), world.FindByPath("Other"));
  EXPECT_EQ(p.partner.get(), world.FindByPath("Other")->GetComponent<FieldProbe>());
  ASSERT_TRUE(p.spawn);
  EXPECT_EQ(p.spawn.path, "templates/found_pair.json");
  EXPECT_EQ(p.picture.path, "pictures/found_dot.png");
  ASSERT_EQ(p.items.size(), 2u);
  EXPECT_EQ(p.items[1].name, "b");
  EXPECT_FLOAT_EQ(p.items[1].weight, 2.5f);
  EXPECT_EQ(engine->activeSceneName(), "found_fields");
}

}  // namespace
}  // namespace scene_test
