// Deferred destruction, references that empty, and scene reloads with survivors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"

namespace object_test {
namespace {

using platform::GameObject;
using platform::Ref;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;
using testing::UnorderedElementsAre;

// A zero wait started during Update is due in the same frame's sequence stage.
platform::Sequence SayInSequenceStage(Probe& probe) {
  co_await platform::WaitSeconds(0);
  probe.Say("sequence");
}

// Held as Refs rather than pointers, so a test can still ask about each one after it has been
// destroyed.
struct Family {
  Ref<GameObject> parent, child, grandchild;
  Ref<Probe> parentProbe, childProbe;
};

// Builds Parent/Child/Grandchild. The grandchild carries no probe, so its end leaves no log line
// and shows only in its Ref.
Family MakeFamily(platform::Engine& engine) {
  auto& world = engine.world();
  GameObject& parent = world.CreateObject("Parent");
  GameObject& child = world.CreateObject("Child", &parent.transform());
  GameObject& grandchild = world.CreateObject("Grandchild", &child.transform());
  Family f;
  f.parent = parent;
  f.child = child;
  f.grandchild = grandchild;
  f.parentProbe = AddProbe(parent, "parent");
  f.childProbe = AddProbe(child, "child");
  return f;
}

TEST(Destroy, AnObjectStaysReachableForTheRestOfTheFrameAndIsGoneAfterIt) {
  auto engine = MakeProbeEngine();
  Family f = MakeFamily(*engine);
  bool seenAfterDestroy = false, refAfterDestroy = false;
  f.parentProbe->onUpdate = [&](Probe& self) {
    self.onUpdate = nullptr;
    // The request only queues the object: the lookup and the Ref check that follow run in the same
    // Update and must still find the child.
    self.Destroy(self.gameObject());
    seenAfterDestroy = self.engine().world().FindByPath("Parent/Child") != nullptr;
    refAfterDestroy = static_cast<bool>(f.child);
  };
  // One frame is enough: the request is made in its Update and carried out at its end, before
  // RunFrame returns.
  engine->RunFrame();

  EXPECT_TRUE(seenAfterDestroy);
  EXPECT_TRUE(refAfterDestroy);
  EXPECT_FALSE(f.parent);
  EXPECT_FALSE(f.child) << "children go with their parent";
  EXPECT_FALSE(f.grandchild);
  EXPECT_FALSE(f.parentProbe);
  // Tells a reference that was set and then emptied from one that never pointed at anything; both
  // read as false.
  EXPECT_TRUE(f.parentProbe.WasAssigned());
  EXPECT_EQ(engine->world().FindByPath("Parent"), nullptr);
  EXPECT_TRUE(engine->world().objects().empty());
  EXPECT_THAT(Events(*engine), Contains("child OnDestroy"));
}

TEST(Destroy, DestroyingTwiceOrDestroyingAChildAndItsParentIsHarmless) {
  auto engine = MakeProbeEngine();
  Family f = MakeFamily(*engine);
  engine->RunFrame();
  // The child is asked for on its own, again through its parent, and its probe a third time, while
  // the parent is asked for twice. All the requests meet at one frame end, and each callback must
  // still run once.
  engine->world().Destroy(*f.child);
  engine->world().Destroy(*f.parent);
  engine->world().Destroy(*f.parent);
  engine->world().Destroy(*f.childProbe);
  engine->RunFrame();
  // A further frame would show a request left in the queue being carried out again.
  engine->RunFrame();

  EXPECT_FALSE(f.parent);
  EXPECT_FALSE(f.grandchild);
  auto lines = Events(*engine);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "parent OnDestroy"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "child OnDestroy"), 1);
  // OnDisable is counted as well, since overlapping requests could switch the probe off more than
  // once even if OnDestroy ran once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "child OnDisable"), 1);
}

TEST(Destroy, ADestroyedComponentLeavesItsObjectInPlace) {
  auto engine = MakeProbeEngine();
  Family f = MakeFamily(*engine);
  engine->RunFrame();
  engine->world().Destroy(*f.childProbe);
  EXPECT_EQ(f.child->GetComponent<Probe>(), f.childProbe.get()) << "still there until the frame ends";
  engine->RunFrame();

  EXPECT_FALSE(f.childProbe);
  EXPECT_TRUE(f.child);
  EXPECT_EQ(f.child->GetComponent<Probe>(), nullptr);
  // The probe was the only component added to the child, so an empty list also shows that the
  // transform is not counted among components().
  EXPECT_TRUE(f.child->components().empty());
  EXPECT_THAT(Events(*engine), Not(Contains("parent OnDestroy")));
}

TEST(Destroy, AnObjectMadeAndDestroyedInOneFrameNeverUpdates) {
  auto engine = MakeProbeEngine();
  Probe& host = AddProbe(engine->world().CreateObject("Host"), "host");
  Ref<GameObject> made;
  host.onUpdate = [&](Probe& self) {
    self.onUpdate = nullptr;
    GameObject& o = self.engine().world().CreateObject("Brief");
    // The object is active, so the probe wakes inside this call, while its Start waits for the
    // next frame. That is why OnDestroy is expected below although Start is not.
    AddProbe(o, "brief");
    made = o;
    self.Destroy(o);
  };
  engine->RunFrame();
  // The second frame is the one in which the probe would have started and updated, had it outlived
  // the first.
  engine->RunFrame();

  EXPECT_FALSE(made);
  auto lines = Events(*engine);
  EXPECT_THAT(lines, Not(Contains("brief Start")));
  EXPECT_THAT(lines, Not(Contains("brief Update")));
  EXPECT_THAT(lines, Contains("brief OnDestroy"));
}

TEST(Destroy, ADestroyAskedForByOnDestroyIsCarriedOutAtTheSameFrameEnd) {
  auto engine = MakeProbeEngine();
  Probe& first = AddProbe(engine->world().CreateObject("First"), "first");
  Ref<GameObject> second = AddProbe(engine->world().CreateObject("Second"), "second").gameObject();
  // Runs while the frame end is already working through its removals, so the request joins a queue
  // that is being emptied. The second object must still be alive here, because the Ref is
  // dereferenced.
  first.onDestroy = [&](Probe& self) { self.Destroy(*second); };
  engine->RunFrame();
  engine->world().Destroy(first.gameObject());
  // No further frame follows, so a request put off to the next frame end would leave the second
  // object alive and fail the checks.
  engine->RunFrame();
  EXPECT_FALSE(second);
  EXPECT_TRUE(engine->world().objects().empty());
}

// The scene holds Keeper with KeeperChild and Gone with GoneChild. After the reload the two marked
// survivors stand beside four new objects, which gives the six counted below.
TEST(SceneReload, KeepsOnlyTheWholeHierarchyOfAMarkedObject) {
  auto engine = MakeProbeEngine();
  testing_support::LoadOrFail(*engine, "found_reload");
  auto& world = engine->world();
  Ref<GameObject> keeper = world.FindByPath("Keeper"), keeperChild = world.FindByPath("Keeper/KeeperChild");
  Ref<GameObject> gone = world.FindByPath("Gone"), goneChild = world.FindByPath("Gone/GoneChild");
  Ref<Probe> goneProbe = gone->GetComponent<Probe>();
  // Marking a child keeps its root, and with it the whole hierarchy.
  keeperChild->MarkSurvivesReload();
  engine->RunFrame();

  // Called between frames, the load takes effect at once: the checks that follow run without
  // another frame, and the old objects are already gone.
  testing_support::LoadOrFail(*engine, "found_reload");

  EXPECT_TRUE(keeper);
  EXPECT_TRUE(keeperChild);
  EXPECT_EQ(keeperChild->transform().parent(), &keeper->transform());
  EXPECT_FALSE(gone);
  EXPECT_FALSE(goneChild);
  EXPECT_FALSE(goneProbe);
  // The new copy of the scene is there beside the survivors.
  EXPECT_EQ(world.objects().size(), 6u);
  // The old Gone has been removed, so this path can only lead to the new copy.
  GameObject* newGone = world.FindByPath("Gone");
  ASSERT_NE(newGone, nullptr);
  EXPECT_NE(newGone->transform().Find("GoneChild"), nullptr);
  auto lines = Events(*engine);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "keeper OnDestroy"), 0);
  // Exactly one, from the old copy: the new child is alive and has not been destroyed.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "gone-child OnDestroy"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "keeper Awake"), 2) << "the survivor and the new copy";
}

TEST(SceneReload, ARequestedLoadWaitsForTheEndOfTheFrame) {
  auto engine = MakeProbeEngine();
  testing_support::LoadOrFail(*engine, "found_reload");
  engine->RunFrame();
  Probe& gone = *engine->world().FindByPath("Gone")->GetComponent<Probe>();
  Ref<Probe> goneRef = gone;
  // Taken after the first load, so the later comparison counts only the load that was requested.
  int loadsBefore = engine->sceneLoadCount();
  gone.onUpdate = [](Probe& self) {
    self.onUpdate = nullptr;
    // The sequence is started before the load is requested and resumes after Update. Its line
    // therefore shows whether the frame carried on past the request.
    self.StartSequence(SayInSequenceStage(self));
    self.engine().RequestSceneLoad("found_reload");
    self.Say("requested");
  };
  MarkedFrame(*engine);
  MarkedFrame(*engine);

  // Two frames have run but only one load is added: the request is used up once, and the new
  // copy's probe has no onUpdate to ask again.
  EXPECT_EQ(engine->sceneLoadCount(), loadsBefore + 1);
  EXPECT_FALSE(goneRef);
  auto lines = Events(*engine);
  auto requested = std::find(lines.begin(), lines.end(), "gone requested");
  auto sequence = std::find(lines.begin(), lines.end(), "gone sequence");
  auto destroyed = std::find(lines.begin(), lines.end(), "gone OnDestroy");
  // The search starts at the OnDestroy line because the first load already logged a "gone Awake".
  // If OnDestroy were missing, both iterators would be the end and the strict comparison below
  // would fail.
  auto awake = std::find(destroyed, lines.end(), "gone Awake");
  auto frame3 = std::find(lines.begin(), lines.end(), "frame 3");
  ASSERT_NE(sequence, lines.end()) << "the requesting frame runs to its end";
  EXPECT_LT(requested, sequence);
  EXPECT_LT(sequence, destroyed);
  EXPECT_LT(destroyed, awake) << "the new scene wakes after the old one is gone";
  EXPECT_LT(awake, frame3);
}

// Removes its own object as it wakes, as a duplicate of a single instance does.
class SelfRemover : public Probe {
 public:
  void Awake() override {
    // The base call comes first so that the wake is logged; the counts of "twin Awake" depend on
    // it.
    Probe::Awake();
    Destroy(gameObject());
  }
};

TEST(SceneReload, AnObjectThatRemovesItselfAsItWakesNeverStartsNorUpdates) {
  auto engine = MakeProbeEngine();
  // Registered ahead of the first load, so that the scene can make the component by this name.
  engine->registry().Register<SelfRemover>("SelfRemover");
  // Loaded between frames, and reloaded at the end of a frame as the game does.
  testing_support::LoadOrFail(*engine, "found_self_remover");
  MarkedFrame(*engine);
  // The first twin wakes between frames and goes at the end of the frame before this. The second
  // wakes at the end of the next frame, and the last frame shows that it does not start either.
  // That makes two Awakes and two OnDestroys.
  engine->RequestSceneLoad("found_self_remover");
  MarkedFrame(*engine);
  MarkedFrame(*engine);

  auto lines = Events(*engine);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "twin Awake"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "twin OnDestroy"), 2);
  EXPECT_THAT(lines, Not(Contains("twin Start")));
  EXPECT_THAT(lines, Not(Contains("twin FixedUpdate")));
  EXPECT_THAT(lines, Not(Contains("twin Update")));
  // Guards against an empty pass: the frames did run and did update components that stayed.
  EXPECT_THAT(lines, Contains("stays Update"));
  EXPECT_EQ(engine->world().FindByPath("Twin"), nullptr);
}


// Leaves something behind on its way out, the way a careless game component might.
class Litterer : public platform::Component {
 public:
  // Must be set before the object goes, as OnDestroy uses it unchecked. The Refs it collects let
  // the test see whether the late components were destroyed.
  std::vector<Ref<platform::Component>>* added = nullptr;
  void OnDestroy() override {
    // Enough to make the object's component list grow into new storage.
    for (int i = 0; i < 64; ++i) added->push_back(&gameObject().AddComponent<platform::Component>());
  }
};

TEST(Destroy, ComponentsAddedWhileTheirObjectGoesAreDestroyedWithIt) {
  auto engine = MakeProbeEngine();
  std::vector<Ref<platform::Component>> added;
  GameObject& object = engine->world().CreateObject("Going");
  object.AddComponent<Litterer>().added = &added;
  Ref<GameObject> ref = object;
  engine->world().Destroy(object);
  // The components are added while the object's own are being destroyed, so that pass must cope
  // with a list that grows and moves under it.
  engine->RunFrame();
  EXPECT_FALSE(ref);
  // Also shows that OnDestroy ran exactly once, since a second call would have made 128.
  ASSERT_EQ(added.size(), 64u);
  for (auto& c : added) EXPECT_FALSE(c);
  EXPECT_EQ(engine->world().FindByPath("Going"), nullptr);
}

}  // namespace
}  // namespace object_test
