// Contact events: triggers, collisions, who hears them, in which order, and what they carry.
#include <algorithm>

#include "physics_fixture.h"

namespace platform::physicstest {
namespace {

using Contacts = PhysicsTest;

// Static leaves the trigger without a Rigidbody above it. Body puts it on a child of a "Host"
// body, so the trigger collider belongs to that body.
enum class Host { Static, Body };
// SolidOfSameBody needs Host::Body, because the test parents the other object to the host.
enum class Other { StaticSolid, StaticTrigger, DynamicBody, KinematicBody, SolidOfSameBody };

// One row of the trigger table. The single expected count is checked on both logs, so a row can
// only describe pairs where both sides hear the same.
struct TriggerCase {
  const char* name;
  Host host;
  Other other;
  bool triggerEnabled;
  bool otherEnabled;
  int expected;  // enter calls on each side
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class TriggerPairs : public PhysicsTest, public testing::WithParamInterface<TriggerCase> {};

// Builds the pair from the row, lets it overlap for 50 steps and counts enters. A trigger that
// reported on every overlapping step would give about 50 instead of 1.
TEST_P(TriggerPairs, ReportOnceOnTheFirstStepTheyOverlap) {
  const TriggerCase& c = GetParam();
  GameObject* host = nullptr;
  if (c.host == Host::Body) {
    host = &Object("Host", {0, 0, 0});
    // With gravity on, the host would carry the trigger away from the other object during the 50
    // steps.
    host->AddComponent<Rigidbody>().SetUseGravity(false);
  }
  GameObject& trigger = Object("Trigger", {0, 0, 0}, host ? &host->transform() : nullptr);
  auto& tc = trigger.AddComponent<BoxCollider>();
  // The box reaches 1 m from the origin on each axis, so the other object's centre at (0.5, 0.2,
  // 0) lies inside it from the start.
  tc.SetSize({2, 2, 2});
  tc.SetTrigger(true);
  tc.SetEnabled(c.triggerEnabled);
  ContactLog& triggerLog = trigger.AddComponent<ContactLog>();

  GameObject& other = Object("Other", {0.5f, 0.2f, 0}, c.other == Other::SolidOfSameBody ? &host->transform() : nullptr);
  auto& oc = other.AddComponent<BoxCollider>();
  oc.SetTrigger(c.other == Other::StaticTrigger);
  if (c.other == Other::DynamicBody || c.other == Other::KinematicBody) {
    Rigidbody& rb = other.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetKinematic(c.other == Other::KinematicBody);
  }
  // Set before the first step, so a row with a disabled collider never has an enabled overlap that
  // could report.
  oc.SetEnabled(c.otherEnabled);
  ContactLog& otherLog = other.AddComponent<ContactLog>();

  Steps(50);
  EXPECT_EQ(triggerLog.Count(true), c.expected);
  EXPECT_EQ(otherLog.Count(true), c.expected);
  EXPECT_EQ(triggerLog.Count(false) + otherLog.Count(false), 0) << "a trigger pair is never a collision";
  // Rows that expect 0 have empty logs, and reading entries[0] there would be out of range.
  if (c.expected > 0) {
    EXPECT_EQ(triggerLog.entries[0].step, 1) << "they overlap from the start";
    EXPECT_EQ(triggerLog.entries[0].otherObject, "Other");
    EXPECT_EQ(triggerLog.entries[0].other, &oc);
    EXPECT_EQ(otherLog.entries[0].otherObject, "Trigger");
  }
  EXPECT_LT(std::fabs(other.transform().position().x - 0.5f), 1e-4f) << "triggers push nothing";
}

// The same-body row differs from TriggerOnABodyAndAnotherBody only in who owns the other collider,
// so its 0 shows that colliders of one body do not report each other. The lambda turns the row
// name into the test name, which must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerPairs,
    testing::Values(TriggerCase{"StaticTriggerAndStaticSolid", Host::Static, Other::StaticSolid, true, true, 1},
                    TriggerCase{"StaticTriggerAndDynamicBody", Host::Static, Other::DynamicBody, true, true, 1},
                    TriggerCase{"StaticTriggerAndKinematicBody", Host::Static, Other::KinematicBody, true, true, 1},
                    TriggerCase{"TwoTriggers", Host::Static, Other::StaticTrigger, true, true, 1},
                    TriggerCase{"TriggerOnABodyAndStaticGround", Host::Body, Other::StaticSolid, true, true, 1},
                    TriggerCase{"TriggerOnABodyAndAnotherBody", Host::Body, Other::DynamicBody, true, true, 1},
                    TriggerCase{"DisabledOtherCollider", Host::Static, Other::DynamicBody, true, false, 0},
                    TriggerCase{"DisabledTrigger", Host::Static, Other::DynamicBody, false, true, 0},
                    TriggerCase{"ColliderOfTheSameBody", Host::Body, Other::SolidOfSameBody, true, true, 0}),
    [](const testing::TestParamInfo<TriggerCase>& i) { return std::string(i.param.name); });

// The ball covers 2 m in 100 steps at 1 m/s, so a step is 0.02 s. The 300 steps last 6 s and take
// it from x = -3 to about x = 3, well out of the gate's far side.
TEST_F(Contacts, ATriggerReportsAMovingBodyOnceOnTheStepThatFindsTheOverlapAndLetsItPass) {
  GameObject& gate = Object("Gate", {0, 0, 0});
  auto& box = gate.AddComponent<BoxCollider>();
  box.SetTrigger(true);
  ContactLog& log = gate.AddComponent<ContactLog>();
  Rigidbody& ball = Ball("Ball", {-3, 0, 0});
  ball.SetUseGravity(false);
  ball.SetVelocity({1, 0, 0});
  Steps(300);
  // An assertion rather than an expectation, since the lines below read entries[0].
  ASSERT_EQ(log.Count(true), 1);
  // Bullet finds contacts from the poses a step starts with: the ball's surface reaches the
  // gate (centre at x = -1) after step 100, so step 101 finds it.
  EXPECT_GE(log.entries[0].step, 101);
  // One step of slack: rounding may leave the ball just short of the gate after step 100, and then
  // step 102 is the one that finds it.
  EXPECT_LE(log.entries[0].step, 102);
  EXPECT_GT(ball.transform().position().x, 2.9f) << "passed straight through";
}

// The kinematic flags count only where the matching body flag is set; a side without a body is
// static.
struct CollisionCase {
  const char* name;
  bool aBody, aKinematic, bBody, bKinematic;
  int expected;
};
void PrintTo(const CollisionCase& c, std::ostream* os) { *os << c.name; }

class CollisionPairs : public PhysicsTest, public testing::WithParamInterface<CollisionCase> {};

// Puts two boxes 0.9 m apart, close enough to touch at once, and counts collision enters on both
// sides. Gravity is off, so contact comes from the placement alone and not from a fall.
TEST_P(CollisionPairs, ReportWhenAtLeastOneSideIsSimulated) {
  const CollisionCase& c = GetParam();
  // The collider goes on before the Rigidbody, so the body has to take over a collider that
  // already exists. Returns the log, the only part the checks need.
  auto make = [&](const char* name, float x, bool body, bool kinematic) -> ContactLog& {
    GameObject& o = Object(name, {x, 0, 0});
    o.AddComponent<BoxCollider>();
    if (body) {
      Rigidbody& rb = o.AddComponent<Rigidbody>();
      rb.SetUseGravity(false);
      rb.SetKinematic(kinematic);
    }
    return o.AddComponent<ContactLog>();
  };
  ContactLog& a = make("A", 0, c.aBody, c.aKinematic);
  ContactLog& b = make("B", 0.9f, c.bBody, c.bKinematic);
  Steps(20);
  EXPECT_EQ(a.Count(false), c.expected);
  EXPECT_EQ(b.Count(false), c.expected);
}

// The last two rows hold the rule: static and kinematic sides are not moved by contacts, so a pair
// made only of those reports nothing even though the boxes overlap.
INSTANTIATE_TEST_SUITE_P(Cases, CollisionPairs,
                         testing::Values(CollisionCase{"DynamicAndStatic", true, false, false, false, 1},
                                         CollisionCase{"DynamicAndDynamic", true, false, true, false, 1},
                                         CollisionCase{"KinematicAndDynamic", true, true, true, false, 1},
                                         CollisionCase{"KinematicAndStatic", true, true, false, false, 0},
                                         CollisionCase{"KinematicAndKinematic", true, true, true, true, 0}),
                         [](const testing::TestParamInfo<CollisionCase>& i) { return std::string(i.param.name); });

class WhoHears : public PhysicsTest, public testing::WithParamInterface<bool> {};

// With the collider on a child, two objects must hear the contact: the child and the body above
// it. With the collider on the body object, both roles fall to one object, which must still hear
// it once and not twice.
TEST_P(WhoHears, CollisionEnterReachesTheColliderObjectAndTheBodyObjectOnceEach) {
  const bool colliderOnChild = GetParam();
  GameObject& ground = Ground();
  ContactLog& groundLog = ground.AddComponent<ContactLog>();
  GameObject& body = Object("Body", {0, 0.49f, 0});  // already touching
  body.AddComponent<Rigidbody>();
  ContactLog& bodyLog = body.AddComponent<ContactLog>();
  // In the second placement foot is the body object itself and footLog is bodyLog, so the same
  // checks run for both placements without adding a second log.
  GameObject& foot = colliderOnChild ? Object("Foot", {0, 0.49f, 0}, &body.transform()) : body;
  foot.AddComponent<BoxCollider>();
  ContactLog& footLog = colliderOnChild ? foot.AddComponent<ContactLog>() : bodyLog;
  Steps(60);
  EXPECT_EQ(bodyLog.Count(false), 1);
  EXPECT_EQ(footLog.Count(false), 1);
  ASSERT_EQ(groundLog.Count(false), 1);
  EXPECT_EQ(groundLog.entries[0].otherObject, foot.name()) << "the other collider's own object";
  EXPECT_EQ(bodyLog.entries[0].otherObject, "Ground");
}

INSTANTIATE_TEST_SUITE_P(Placements, WhoHears, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "ColliderOnAChild" : "ColliderOnTheBodyObject");
                         });

// Drops a ball and compares the two sides of one contact. The ball's centre falls about 1.5 m
// before it touches, which under Earth gravity takes some 28 steps and ends near 5.4 m/s, so 60
// steps are enough.
TEST_F(Contacts, AContactCarriesTheOtherColliderItsTagANormalAndTheRelativeVelocity) {
  GameObject& ground = Ground();
  ground.SetTag("Floor");
  ContactLog& groundLog = ground.AddComponent<ContactLog>();
  Rigidbody& ball = Ball("Ball", {0, 2, 0});
  ball.gameObject().SetTag("Player");
  ContactLog& ballLog = ball.gameObject().AddComponent<ContactLog>();
  Steps(60);
  ASSERT_GE(ballLog.entries.size(), 1u);
  ASSERT_GE(groundLog.entries.size(), 1u);
  const auto& b = ballLog.entries[0];
  EXPECT_EQ(b.otherObject, "Ground");
  EXPECT_EQ(b.otherTag, "Floor");
  EXPECT_EQ(b.other, ground.GetComponent<BoxCollider>());
  EXPECT_NEAR(b.normal.y, 1, 1e-3f) << "from the other collider towards ours";
  // Holds only if the contact carries the velocity from before the impact was resolved; once the
  // ground has stopped the ball, the value would be near zero.
  EXPECT_LT(b.relativeVelocity.y, -4) << "ours minus theirs: falling onto it";
  // The ground's entry is the mirror image: same contact, with normal and relative velocity
  // negated.
  const auto& g = groundLog.entries[0];
  EXPECT_EQ(g.otherTag, "Player");
  EXPECT_NEAR(g.normal.y, -1, 1e-3f);
  EXPECT_NEAR(g.relativeVelocity.y, -b.relativeVelocity.y, 1e-4f);
}

// The balls are created as C, A, B and stand at x = 4, -4, 0, so neither sorting by name nor by
// position gives the expected order. Within a pair, the side whose collider was created first
// hears first.
TEST_F(Contacts, PairsAreDeliveredInTheOrderTheirCollidersWereCreated) {
  std::vector<std::string> order;
  GameObject& ground = Ground();
  // Every log appends "receiver<-other" to this one vector, which is what makes the order across
  // objects visible; separate logs would show only their own.
  ground.AddComponent<ContactLog>().shared = &order;
  for (const char* name : {"C", "A", "B"}) {
    float x = name[0] == 'C' ? 4.0f : (name[0] == 'A' ? -4.0f : 0.0f);
    Ball(name, {x, 0.49f, 0}).gameObject().AddComponent<ContactLog>().shared = &order;
  }
  // A single step, so all three pairs start together and only the delivery order can tell them
  // apart.
  Steps(1);
  EXPECT_EQ(order, (std::vector<std::string>{"Ground<-C", "C<-Ground", "Ground<-A", "A<-Ground", "Ground<-B",
                                             "B<-Ground"}));
}

// On its first contact, does one thing to the world.
class Meddler : public Component {
 public:
  // The first two acts hit a ContactLog on the Meddler's own object, the last two hit the opposite
  // side of the pair.
  enum class Act { DisableNextComponent, DestroyNextComponent, DisableOtherCollider, DestroyOtherObject };
  Act act = Act::DisableNextComponent;
  // Changes the world in the middle of delivery, while later calls for the same contact are still
  // due. The two component acts need a ContactLog on this object when the contact arrives.
  void OnCollisionEnter(const Contact& c) override {
    switch (act) {
      case Act::DisableNextComponent: gameObject().GetComponent<ContactLog>()->SetEnabled(false); break;
      case Act::DestroyNextComponent: Destroy(*gameObject().GetComponent<ContactLog>()); break;
      case Act::DisableOtherCollider: c.other->SetEnabled(false); break;
      case Act::DestroyOtherObject: Destroy(*c.otherObject); break;
    }
  }
};

struct MeddleCase {
  const char* name;
  Meddler::Act act;
  int groundHears;
  int ballHears;
};
void PrintTo(const MeddleCase& c, std::ostream* os) { *os << c.name; }

class EarlierCalls : public PhysicsTest, public testing::WithParamInterface<MeddleCase> {};

// The ground's Meddler is added before its log and the ground's side goes first, so the Meddler
// acts before either log has heard anything. Each later call must then check whether its receiver
// is still there and enabled.
TEST_P(EarlierCalls, SkipWhatTheyDisabledOrDestroyed) {
  std::vector<std::string> heard;  // outlives the logs a case destroys
  GameObject& ground = Ground();  // created first: its side of the pair goes first
  ground.AddComponent<Meddler>().act = GetParam().act;
  ground.AddComponent<ContactLog>().shared = &heard;
  Rigidbody& ball = Ball("Ball", {0, 0.49f, 0});
  ball.gameObject().AddComponent<ContactLog>().shared = &heard;
  Steps(1);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "Ground<-Ball"), GetParam().groundHears);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "Ball<-Ground"), GetParam().ballHears);
  Steps(5);  // and nothing breaks afterwards
}

// Acting on the ground's log silences that log alone: 0 and 1. Acting on the ball's side leaves
// the ground's log its call, as that side's delivery has already begun, but the ball hears
// nothing: 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, EarlierCalls,
    testing::Values(MeddleCase{"DisabledComponent", Meddler::Act::DisableNextComponent, 0, 1},
                    MeddleCase{"DestroyedComponent", Meddler::Act::DestroyNextComponent, 0, 1},
                    MeddleCase{"DisabledCollider", Meddler::Act::DisableOtherCollider, 1, 0},
                    MeddleCase{"DestroyedObject", Meddler::Act::DestroyOtherObject, 1, 0}),
    [](const testing::TestParamInfo<MeddleCase>& i) { return std::string(i.param.name); });

// Two logs stay silent for different reasons: bodyLog sits on the body's object but is disabled,
// while earLog is enabled but sits on a sibling of the collider's object.
TEST_F(Contacts, ComponentsOfAnInactiveObjectHearNothing) {
  Ground();
  GameObject& body = Object("Body", {0, 0.49f, 0});
  body.AddComponent<Rigidbody>();
  GameObject& foot = Object("Foot", {0, 0.49f, 0}, &body.transform());
  foot.AddComponent<SphereCollider>();
  GameObject& ear = Object("Ear", {0, 0.49f, 0}, &body.transform());
  ContactLog& earLog = ear.AddComponent<ContactLog>();
  ContactLog& bodyLog = body.AddComponent<ContactLog>();
  bodyLog.SetEnabled(false);
  Steps(5);
  EXPECT_EQ(bodyLog.Count(false), 0) << "disabled";
  EXPECT_EQ(earLog.Count(false), 0) << "neither the collider's object nor the body's";
}

// Resting contact for 30 steps counts once. Lifting the ball to y = 3 ends the contact, and the
// 2.5 m fall takes about 36 steps, so the second enter comes well within the 100.
TEST_F(Contacts, APairThatSeparatesReportsAgainWhenItTouchesAgain) {
  Ground();
  Rigidbody& ball = Ball("Ball", {0, 0.49f, 0});
  ContactLog& log = ball.gameObject().AddComponent<ContactLog>();
  Steps(30);
  EXPECT_EQ(log.Count(false), 1);
  ball.transform().SetPosition({0, 3, 0});
  Steps(100);
  EXPECT_EQ(log.Count(false), 2);
}

TEST_F(Contacts, ARenabledColliderStillOverlappingReportsANewEnter) {
  GameObject& zone = Object("Zone", {0, 0, 0});
  auto& trig = zone.AddComponent<SphereCollider>();
  trig.SetRadius(2);
  trig.SetTrigger(true);
  ContactLog& log = zone.AddComponent<ContactLog>();
  GameObject& crate = Object("Crate", {0.5f, 0, 0});
  auto& solid = crate.AddComponent<BoxCollider>();
  Steps(5);
  EXPECT_EQ(log.Count(true), 1);
  solid.SetEnabled(false);
  Steps(5);
  // Only the zone is left: a disabled collider leaves the physics world. That ends the pair, so
  // enabling it again starts a new one although nothing has moved.
  EXPECT_EQ(physics().colliderCount(), 1);
  solid.SetEnabled(true);
  Steps(5);
  EXPECT_EQ(log.Count(true), 2);
}

TEST_F(Contacts, DestroyingATouchingBodyOrTheGroundUnderItIsSafe) {
  GameObject& ground = Ground();
  ContactLog& groundLog = ground.AddComponent<ContactLog>();
  Rigidbody& gone = Ball("Gone", {-2, 0.49f, 0});
  Rigidbody& sleeper = Box("Sleeper", {2, 0.5f, 0});
  Steps(150);
  // The sleeper must really be asleep here, or its fall at the end would not show that removing
  // the ground woke it.
  ASSERT_TRUE(sleeper.isSleeping());
  EXPECT_EQ(groundLog.Count(false), 2);
  world().Destroy(gone.gameObject());
  Steps(5);
  EXPECT_EQ(physics().bodyCount(), 1);
  world().Destroy(ground);
  // 30 steps are 0.6 s, enough to fall about 1.8 m from y = 0.5. A body left asleep would still
  // hang at 0.5.
  Steps(30);
  EXPECT_LT(sleeper.transform().position().y, 0) << "woken when its support went";
}

// The feet start at y = 2.1 under a character at y = 3, so the sensor is centred on the lower tip
// of the 1.8 m capsule. It reaches 0.25 m below that tip and meets the ground before the capsule
// does.
TEST_F(Contacts, ATriggerOnACharacterSeesTheGroundItLandsOn) {
  Ground();
  GameObject& character = Object("Character", {0, 3, 0});
  // Keeps the capsule upright; if it tipped over, its centre would not come to rest at half its
  // height, 0.9.
  character.AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeRotation);
  auto& capsule = character.AddComponent<CapsuleCollider>();
  capsule.SetRadius(0.3f);
  capsule.SetHeight(1.8f);
  ContactLog& characterLog = character.AddComponent<ContactLog>();
  GameObject& feet = Object("Feet", {0, 2.1f, 0}, &character.transform());
  auto& sensor = feet.AddComponent<SphereCollider>();
  sensor.SetRadius(0.25f);
  sensor.SetTrigger(true);
  ContactLog& feetLog = feet.AddComponent<ContactLog>();
  Steps(100);
  EXPECT_NEAR(character.transform().position().y, 0.9f, 0.02f) << "stands on its capsule";
  EXPECT_EQ(feetLog.Count(true), 1);
  // Together with the count above, this shows that the sensor saw the ground and not the capsule
  // it overlaps on its own body.
  EXPECT_EQ(feetLog.CountFrom("Ground"), 1);
  EXPECT_EQ(characterLog.Count(true), 1) << "the body's object hears its trigger too";
  EXPECT_EQ(characterLog.Count(false), 1) << "and its own landing";
}

}  // namespace
}  // namespace platform::physicstest
