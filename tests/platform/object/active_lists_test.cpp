// The world's lists of running components: who gets Update and FixedUpdate, in which
// order, as components come, go and switch each other mid-frame; and the per-type lists
// the renderer and the UI read each frame instead of walking every object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe.h"

namespace object_test {
namespace {

using platform::Component;
using platform::GameObject;
using testing::ElementsAre;

// The Update lines ("label Update") of an engine's log, read a stretch at a time.
struct UpdateLines {
  platform::Engine& engine;
  size_t from = 0;
  // The lines logged since the last call.
  std::vector<std::string> Next() {
    std::vector<std::string> events = Events(engine), out;
    for (size_t i = from; i < events.size(); ++i)
      if (events[i].size() > 7 && events[i].compare(events[i].size() - 7, 7, " Update") == 0) out.push_back(events[i]);
    from = events.size();
    return out;
  }
};

TEST(ActiveLists, UpdatesFollowCreationOrderOfObjectsThenAttachOrder) {
  auto engine = testing_support::MakePlatformEngine();
  UpdateLines updates{*engine};
  GameObject& a = engine->world().CreateObject("A");
  GameObject& b = engine->world().CreateObject("B");
  AddProbe(b, "b1");
  AddProbe(a, "a1");
  AddProbe(b, "b2");
  AddProbe(a, "a2");  // attached last, still runs with its object, before B's
  engine->RunFrame();
  EXPECT_THAT(updates.Next(), ElementsAre("a1 Update", "a2 Update", "b1 Update", "b2 Update"));
}

TEST(ActiveLists, SwitchesDuringTheWalkTakeEffectLikeAWalkOfTheWorld) {
  auto engine = testing_support::MakePlatformEngine();
  UpdateLines updates{*engine};
  GameObject& first = engine->world().CreateObject("First");
  GameObject& middle = engine->world().CreateObject("Middle");
  GameObject& last = engine->world().CreateObject("Last");
  Probe& early = AddProbe(first, "early");
  Probe& switcher = AddProbe(middle, "switcher");
  Probe& late = AddProbe(last, "late");
  engine->RunFrame();  // every probe has started

  // Off and on again behind the switcher: each is seen in its state at its turn.
  early.SetEnabled(false);
  switcher.onUpdate = [&](Probe&) {
    early.SetEnabled(true);  // already passed this frame
    late.SetEnabled(false);
  };
  updates.Next();
  engine->RunFrame();
  EXPECT_THAT(updates.Next(), ElementsAre("switcher Update"));

  switcher.onUpdate = [&](Probe&) { late.SetEnabled(true); };
  updates.Next();
  engine->RunFrame();
  EXPECT_THAT(updates.Next(), ElementsAre("early Update", "switcher Update", "late Update"))
      << "switched on behind the one calling, it still runs this frame";
}

TEST(ActiveLists, ObjectSwitchedOffMidWalkStopsItsOtherComponents) {
  auto engine = testing_support::MakePlatformEngine();
  UpdateLines updates{*engine};
  GameObject& o = engine->world().CreateObject("O");
  AddProbe(o, "one").onUpdate = [&](Probe&) { o.SetActive(false); };
  AddProbe(o, "two");
  engine->RunFrame();
  EXPECT_THAT(updates.Next(), ElementsAre("one Update"));
  o.SetActive(true);
  updates.Next();
  engine->RunFrame();
  EXPECT_THAT(updates.Next(), ElementsAre("one Update"));
}

TEST(ActiveLists, ComponentDestroyedAtOnceDuringTheWalkIsNotCalled) {
  auto engine = testing_support::MakePlatformEngine();
  UpdateLines updates{*engine};
  GameObject& a = engine->world().CreateObject("A");
  GameObject& b = engine->world().CreateObject("B");
  GameObject& c = engine->world().CreateObject("C");
  AddProbe(a, "a").onUpdate = [&](Probe&) { engine->world().DestroyImmediate(b); };
  AddProbe(b, "b");
  AddProbe(c, "c");
  engine->RunFrame();
  EXPECT_THAT(updates.Next(), ElementsAre("a Update", "c Update"));
}

// A hook overridden in a base class (not in the type itself) must still be called.
class Stepper : public Component {
 public:
  int updates = 0, fixedSteps = 0;
  void Update() override { ++updates; }
  void FixedUpdate() override { ++fixedSteps; }
};
class QuietStepper : public Stepper {};
class UpdateOnly : public Component {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

TEST(ActiveLists, HooksInheritedFromABaseClassAreCalled) {
  auto engine = testing_support::MakePlatformEngine();
  GameObject& o = engine->world().CreateObject("O");
  auto& quiet = o.AddComponent<QuietStepper>();
  auto& only = o.AddComponent<UpdateOnly>();
  engine->RunFrames(6);  // 0.1 s: five fixed steps
  EXPECT_EQ(quiet.updates, 6);
  EXPECT_EQ(quiet.fixedSteps, 5);
  EXPECT_EQ(only.updates, 6);
}

class Shape : public Component {};
class Round : public Shape {};

std::vector<std::string> NamesOf(platform::World::View<Shape> view) {
  std::vector<std::string> out;
  for (Shape* s : view) out.push_back(s->gameObject().name());
  return out;
}

TEST(ActiveLists, TypeListHoldsEnabledComponentsOnActiveObjectsInCreationOrder) {
  auto engine = testing_support::MakePlatformEngine();
  platform::World& world = engine->world();
  GameObject& parent = world.CreateObject("Parent");
  GameObject& square = world.CreateObject("Square", &parent.transform());
  square.AddComponent<Shape>();
  // Made before the first look at the list: it is picked up with what exists.
  ASSERT_THAT(NamesOf(world.Enabled<Shape>()), ElementsAre("Square"));

  GameObject& circle = world.CreateObject("Circle");
  Round& round = circle.AddComponent<Round>();
  GameObject& off = world.CreateObject("Off");
  off.SetActive(false);
  off.AddComponent<Shape>();
  EXPECT_THAT(NamesOf(world.Enabled<Shape>()), ElementsAre("Square", "Circle")) << "derived types count";
  EXPECT_EQ(world.FirstEnabled<Round>(), &round);

  parent.SetActive(false);
  round.SetEnabled(false);
  EXPECT_TRUE(world.Enabled<Shape>().empty()) << "an inactive parent and a disabled component leave the list";
  off.SetActive(true);
  parent.SetActive(true);
  round.SetEnabled(true);
  EXPECT_THAT(NamesOf(world.Enabled<Shape>()), ElementsAre("Square", "Circle", "Off"))
      << "back in creation order, wherever they were switched on";

  world.Destroy(square);
  engine->RunFrame();
  EXPECT_THAT(NamesOf(world.Enabled<Shape>()), ElementsAre("Circle", "Off"));
  EXPECT_EQ(world.FirstEnabled<Round>(), &round);
}

TEST(ActiveLists, ObjectsOfAFileBeingLoadedJoinOnlyWhenTheyWake) {
  auto engine = testing_support::MakePlatformEngine();
  platform::World& world = engine->world();
  EXPECT_TRUE(world.Enabled<Shape>().empty());
  GameObject& dormant = world.CreateDormantObject("Dormant");
  dormant.AddComponent<Shape>();
  EXPECT_TRUE(world.Enabled<Shape>().empty());
  world.Activate(dormant);
  EXPECT_EQ(world.Enabled<Shape>().size(), 1u);
}

}  // namespace
}  // namespace object_test
