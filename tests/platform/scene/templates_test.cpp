// Templates and copies: placement, references local to each copy, and references kept outside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scene_support.h"

namespace scene_test {
namespace {

using platform::GameObject;
using platform::Quat;
using platform::Vec3;
using testing::HasSubstr;

// Compares each axis within 1e-4, since poses that pass through rotations and parents do not come
// back bit for bit.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Borrowed pointers into one hierarchy, good only while its objects live. rootProbe, half and
// halfProbe may be null, so tests check them or go through ExpectSelfContained first.
struct Pair {
  GameObject* root;
  FieldProbe* rootProbe;
  GameObject* half;
  FieldProbe* halfProbe;
};

// Looks for the child by the name "Half"; when there is none, both half pointers stay null instead
// of the lookup failing the test here.
Pair Parts(GameObject& root) {
  Pair p{&root, root.GetComponent<FieldProbe>(), nullptr, nullptr};
  if (auto* t = root.transform().Find("Half")) {
    p.half = &t->gameObject();
    p.halfProbe = p.half->GetComponent<FieldProbe>();
  }
  return p;
}

// Every reference inside the copy points inside the same copy.
void ExpectSelfContained(const Pair& p) {
  // A failed ASSERT returns from this helper only, which is enough to keep the lines below from
  // reading through null; the calling test goes on. The target of halfProbe is left unchecked, so
  // a test may point it outside the copy.
  ASSERT_NE(p.rootProbe, nullptr);
  ASSERT_NE(p.halfProbe, nullptr);
  EXPECT_EQ(p.rootProbe->target.get(), p.half);
  EXPECT_EQ(p.rootProbe->partner.get(), p.halfProbe);
  EXPECT_EQ(p.halfProbe->partner.get(), p.rootProbe);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; each caller
// therefore asserts the returned pointer before it dereferences it.
std::shared_ptr<const platform::Template> PairTemplate(platform::Engine& engine) {
  std::string error;
  auto tmpl = engine.scenes().GetTemplate("templates/found_pair.json", &error);
  EXPECT_TRUE(tmpl) << error;
  return tmpl;
}

TEST(Templates, AnInstanceStandsAtTheGivenPoseAndWakesUp) {
  auto engine = MakeFixtureEngine();
  auto tmpl = PairTemplate(*engine);
  ASSERT_TRUE(tmpl);
  GameObject* o = engine->scenes().Instantiate(*tmpl, Vec3{1, 2, 3}, Quat::Euler(0, 90, 0));
  ASSERT_NE(o, nullptr);

  // The child's expected place differs from the root's by (1,3,3) - (1,2,3) = (0,1,0), straight
  // up, which a turn about the y axis leaves as it is.
  ExpectNear(o->transform().position(), {1, 2, 3});
  ExpectNear(o->transform().eulerAngles(), {0, 90, 0});
  // The child keeps its local offset, carried by the new pose.
  ExpectNear(o->transform().Find("Half")->position(), {1, 3, 3});
  // One line for the root's probe and one for Half's. The whole log is counted, so this also shows
  // that reading the template woke nothing.
  EXPECT_EQ(AwakeLines(*engine), 2u);
  EXPECT_EQ(Parts(*o).rootProbe->count, 2);
}

TEST(Templates, AnInstanceUnderAParentKeepsTheTemplatesLocalPlacement) {
  auto engine = MakeFixtureEngine();
  auto tmpl = PairTemplate(*engine);
  ASSERT_TRUE(tmpl);
  GameObject& parent = engine->world().CreateObject("Parent");
  parent.transform().SetPosition({10, 0, 0});
  GameObject* o = engine->scenes().Instantiate(*tmpl, &parent.transform());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->transform().parent(), &parent.transform());
  // No pose is passed here, so the template root's own (5,5,5) stays local; under a parent at
  // (10,0,0) that gives (15,5,5) in the world.
  ExpectNear(o->transform().localPosition(), {5, 5, 5});
  ExpectNear(o->transform().position(), {15, 5, 5});
}

// Both copies come from the same template and so carry the same ids. If ids were looked up across
// copies, a reference in one could land on an object of the other.
TEST(Templates, TwoInstancesEachResolveTheirOwnIds) {
  auto engine = MakeFixtureEngine();
  auto tmpl = PairTemplate(*engine);
  ASSERT_TRUE(tmpl);
  GameObject* a = engine->scenes().Instantiate(*tmpl, Vec3{0, 0, 0}, Quat::Identity());
  GameObject* b = engine->scenes().Instantiate(*tmpl, Vec3{4, 0, 0}, Quat::Identity());
  ASSERT_TRUE(a && b);
  ASSERT_NE(a, b);
  ExpectSelfContained(Parts(*a));
  ExpectSelfContained(Parts(*b));
  EXPECT_NE(Parts(*a).half, Parts(*b).half);
}

TEST(Templates, ATemplatePlacedInASceneTakesTheEntrysNameAndPlacement) {
  auto engine = MakeFixtureEngine();
  testing_support::LoadOrFail(*engine, "found_fields");
  GameObject* placed = engine->world().FindByPath("PlacedPair");
  ASSERT_NE(placed, nullptr);
  ExpectNear(placed->transform().position(), {0, 0, 9});
  ExpectSelfContained(Parts(*placed));
  // The entry's name replaces the template's instead of adding a second object, so nothing is
  // found under the other path.
  EXPECT_EQ(engine->world().FindByPath("Pair"), nullptr);
}

TEST(Templates, AreReadOnceAndRefusedOutsideTheAssetsFolder) {
  auto engine = MakeFixtureEngine();
  std::string error;
  auto first = engine->scenes().GetTemplate("templates/found_pair.json", &error);
  auto second = engine->scenes().GetTemplate("templates/found_pair.json", &error);
  // Compares the shared pointers, not the contents: the second request must hand back the very
  // same template object.
  EXPECT_EQ(first, second);
  // The same error string serves all the refusals below, so each message is checked right after
  // the call that wrote it.
  EXPECT_FALSE(engine->scenes().GetTemplate("../scenes/found_core.json", &error));
  EXPECT_THAT(error, HasSubstr("inside assets"));
  EXPECT_FALSE(engine->scenes().GetTemplate("templates/found_missing.json", &error));
  EXPECT_THAT(error, HasSubstr("templates/found_missing.json"));
  EXPECT_FALSE(engine->scenes().GetTemplate("templates/found_broken.json", &error));
  EXPECT_THAT(error, HasSubstr("'cuont'"));
  EXPECT_TRUE(engine->world().objects().empty()) << "checking a template leaves nothing behind";
}

TEST(Clone, RemapsReferencesInsideTheCopyAndKeepsTheOnesOutside) {
  auto engine = MakeFixtureEngine();
  testing_support::LoadOrFail(*engine, "found_fields");
  auto& world = engine->world();
  GameObject& original = *world.FindByPath("PlacedPair");
  GameObject& outside = *world.FindByPath("Other");
  Pair o = Parts(original);
  // One reference leaves the hierarchy; the rest stay inside it.
  o.halfProbe->target = &outside;
  // These changes are made after the load and before the copy, so a copy built from the file's
  // values would fail the checks below. Active and enabled state are changed too, as they are not
  // among the probe's Fields.
  o.rootProbe->title = "changed at run time";
  o.half->SetActive(false);
  o.rootProbe->SetEnabled(false);
  // Taken just before the copy, which adds two objects: the root and Half.
  size_t before = world.objects().size();

  GameObject* copied = engine->scenes().Clone(original, Vec3{0, 3, 0}, Quat::Euler(0, 180, 0));
  ASSERT_NE(copied, nullptr);
  GameObject& copy = *copied;

  EXPECT_EQ(world.objects().size(), before + 2);
  Pair c = Parts(copy);
  ASSERT_NE(c.half, nullptr);
  EXPECT_NE(c.half, o.half);
  // Passes even though one reference leads outside, because the helper does not look at
  // halfProbe's target; the next line checks that one by itself.
  ExpectSelfContained(c);
  EXPECT_EQ(c.halfProbe->target.get(), &outside) << "a reference outside the copy is kept";
  EXPECT_EQ(c.rootProbe->title, "changed at run time") << "the live values are copied, not the file's";
  EXPECT_EQ(c.rootProbe->count, 2);
  EXPECT_FALSE(c.half->activeSelf());
  EXPECT_FALSE(c.rootProbe->enabled());
  ExpectNear(copy.transform().position(), {0, 3, 0});
  ExpectNear(copy.transform().eulerAngles(), {0, 180, 0});
  // The original is untouched.
  ExpectSelfContained(o);
  // The copy's partner references were remapped; this and the line above show that the remapping
  // did not write into the source hierarchy.
  EXPECT_EQ(o.halfProbe->target.get(), &outside);
}

TEST(Clone, TheComponentShortHandCopiesUnderAParent) {
  auto engine = MakeFixtureEngine();
  testing_support::LoadOrFail(*engine, "found_fields");
  auto& world = engine->world();
  GameObject& original = *world.FindByPath("PlacedPair");
  GameObject& holder = *world.FindByPath("Holder");
  FieldProbe& probe = *holder.GetComponent<FieldProbe>();
  GameObject* copied = probe.Instantiate(original, Vec3{1, 1, 1}, Quat::Identity(), &holder.transform());
  ASSERT_NE(copied, nullptr);
  GameObject& copy = *copied;
  EXPECT_EQ(copy.transform().parent(), &holder.transform());
  // The position passed in is a world position even with a parent given, unlike the template
  // overload that takes only a parent and keeps the local placement.
  ExpectNear(copy.transform().position(), {1, 1, 1});
  EXPECT_EQ(copy.Path(), "Holder/PlacedPair");
  ExpectSelfContained(Parts(copy));
}


// A component type no scene file can name: a copy of its object cannot be built.
class Unlisted : public platform::Component {};

TEST(Clone, ACopyThatCannotBeBuiltLeavesNothingBehindAndSaysWhy) {
  auto engine = MakeFixtureEngine();
  testing_support::LoadOrFail(*engine, "found_fields");
  auto& world = engine->world();
  GameObject& original = *world.FindByPath("PlacedPair");
  // Unlisted is never registered with the engine, so the original can hold it at run time but the
  // copy has no name to build it from.
  original.AddComponent<Unlisted>();
  const size_t before = world.objects().size();
  const size_t errorsBefore = engine->log().lines().size();

  EXPECT_EQ(engine->scenes().Clone(original, Vec3{0, 1, 0}, Quat::Identity()), nullptr);
  // A frame runs before the count, so that work a failed copy put off until the next frame would
  // show up in it.
  engine->RunFrame();

  EXPECT_EQ(world.objects().size(), before);
  // Shows that a line was added since the load, so the last line read below is not one the scene
  // load left there.
  ASSERT_GT(engine->log().lines().size(), errorsBefore);
  EXPECT_THAT(engine->log().lines().back().text, HasSubstr("unknown component type"));
}

}  // namespace
}  // namespace scene_test
