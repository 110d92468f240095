// How a round ends: the feet's trigger contacts (upright or tilted, target, ground, prop),
// the body's contacts, and the swap to the landing figure.
#include <gtest/gtest.h>

#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "play_support.h"
#include "ui/ui_manager.h"

namespace play_test {
namespace {

using game::GameState;
using platform::Quat;
using platform::Vec3;

enum class Surface { Target, Ground, Prop };

// Where each surface of play_flat is, and the height of its top.
Vec3 Above(Surface s) {
  // LowerOnto measures its drop from the y given here, so a wrong height shifts the whole path.
  // The target's z of -4 is the middle of its mat, which spans -5 to -3, so an upright figure
  // comes down away from the edges.
  switch (s) {
    case Surface::Target: return {0, 0.1f, -4};
    case Surface::Ground: return {0, 0, 3};
    case Surface::Prop: return {4, 1, 0};
  }
  return {};
}

// Holds the character still above a surface at a rotation and lowers it a centimetre a
// frame (it follows its transform) until the round ends or 60 cm have gone by.
void LowerOnto(Round& r, Vec3 top, Quat rotation) {
  // A kinematic body ignores gravity and contact forces, so the figure keeps exactly the height
  // and angle it is given. The body stays kinematic afterwards; a later free fall has to switch
  // that off again, as DropHeadFirst does.
  r.mainBody().SetKinematic(true);
  for (int i = 0; i < 60 && !r.Ended(); ++i) {
    // The origin starts 0.95 m above the surface and is 0.36 m above it on the sixtieth frame.
    // Over the target, whose top is at 0.1, that is from 1.05 down to 0.46. If nothing ends the
    // round by then the loop just stops, so callers check Ended() themselves.
    r.character().transform().SetPositionAndRotation({top.x, top.y + 0.95f - 0.01f * i, top.z}, rotation);
    r.Frames(1);
  }
}
void LowerOnto(Round& r, Surface s, Quat rotation) { LowerOnto(r, Above(s), rotation); }

// True when the figure has gone over to its ragdoll: the animation is off, the standing capsule is
// off and the limb colliders are on, with the left leg checked for the rest. The character must
// still be active, which tells a fall from a landing, where it is hidden.
bool Limp(Round& r) {
  return !r.animator().enabled() && r.character().activeSelf() && !r.player().capsuleCollider->enabled() &&
         r.bone("LeftLeg").gameObject().GetComponent<platform::CapsuleCollider>()->enabled();
}

// The diagnostic line, written at debug level (hidden unless asked for).
bool DebugLine(Round& r, const std::string& text) {
  // The text must match the whole line, and the first match decides: if that one was written at
  // another level the result is false, even if a debug line with the same text follows.
  for (auto& line : r.engine->log().lines())
    if (line.text == text) return line.level == platform::LogLevel::Debug;
  return false;
}

struct LandingCase {
  const char* name;
  Surface surface;
  float pitch;  // degrees, exactly as read
  // Kept apart from roundFailed because the two can both be true: coming down upright on the
  // ground gives a landing figure and still fails the round.
  bool landing; // else a ragdoll
  bool roundFailed;
  const char* line;  // the log line that names the outcome, or ""
};

class FeetContact : public testing::TestWithParam<LandingCase> {};

// The real trigger contact is used here, made by lowering the figure through the physics, so the
// colliders, tags and angle test are exercised together.
TEST_P(FeetContact, EndsTheRoundByTheTagAndTheAngle) {
  const LandingCase& c = GetParam();
  Round r;
  LowerOnto(r, c.surface, PitchedExactly(c.pitch));
  ASSERT_TRUE(r.Ended());
  EXPECT_EQ(r.manager().roundFailed, c.roundFailed);
  if (c.landing) {
    EXPECT_FALSE(r.character().activeSelf()) << "the animated figure goes";
    EXPECT_EQ(r.Count("Landing "), 1) << "one landing figure stands in";
    // "Win" goes with the landing figure, not with success: the upright case on the ground expects
    // this line and a failed round as well.
    EXPECT_TRUE(DebugLine(r, "Win"));
  } else {
    EXPECT_TRUE(Limp(r));
    EXPECT_EQ(r.Count("Landing "), 0);
    EXPECT_FALSE(r.engine->log().Contains("Win"));
  }
  if (*c.line) {
    EXPECT_TRUE(DebugLine(r, c.line));
  }
}

// Backward leans are written as 330 and 329.5, which are -30 and -30.5 degrees. Exactly 30 either
// way still lands, and half a degree more does not. On a prop the angle makes no difference:
// upright or tilted, the figure goes limp and the round fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeetContact,
    testing::Values(LandingCase{"UprightOnTheTarget", Surface::Target, 0, true, false, "False"},
                    LandingCase{"UprightOnTheGround", Surface::Ground, 0, true, true, "True"},
                    LandingCase{"ExactlyThirtyForwardOnTheTarget", Surface::Target, 30, true, false, "False"},
                    LandingCase{"ExactlyThirtyBackOnTheTarget", Surface::Target, 330, true, false, "False"},
                    LandingCase{"ThirtyAndAHalfForwardOnTheTarget", Surface::Target, 30.5f, false, true, ""},
                    LandingCase{"ThirtyAndAHalfBackOnTheTarget", Surface::Target, 329.5f, false, true, ""},
                    LandingCase{"ThirtyAndAHalfBackOnTheGround", Surface::Ground, 329.5f, false, true, ""},
                    LandingCase{"UprightOnAProp", Surface::Prop, 0, false, true, ""},
                    LandingCase{"TiltedOnAProp", Surface::Prop, 300, false, true, ""}),
    [](const testing::TestParamInfo<LandingCase>& p) { return p.param.name; });

// Fills in a contact by hand so that a test can call a handler directly, with no simulation and no
// dependence on where the objects are. The tag is copied, so it stays readable even if the
// collider reference is cleared later.
platform::Contact Touching(platform::GameObject& other) {
  platform::Contact c;
  c.other = other.GetComponent<platform::Collider>();
  c.otherObject = &other;
  c.otherTag = other.tag();
  return c;
}

struct PoseCase {
  const char* name;
  Quat rotation;
  bool upright;
};

class FeetOnTheTargetAt : public testing::TestWithParam<PoseCase> {};

// The angle test is asked directly first, then through the trigger handler, so a mismatch shows
// whether the angle or the handling of the outcome is wrong. The figure is only turned, not moved,
// since the contact is made up.
TEST_P(FeetOnTheTargetAt, LandsOnlyWithinThirtyDegreesOfUprightWhateverTheAxis) {
  const PoseCase& c = GetParam();
  Round r;
  r.character().transform().SetRotation(c.rotation);
  EXPECT_EQ(game::FootController::IsUpright(r.character().transform()), c.upright);
  r.feet().OnTriggerEnter(Touching(r.object("Target")));
  ASSERT_TRUE(r.Ended());
  EXPECT_EQ(r.manager().roundFailed, !c.upright);
  EXPECT_EQ(r.Count("Landing "), c.upright ? 1 : 0);
  if (!c.upright) {
    EXPECT_TRUE(Limp(r));
  }
}

Quat Rolled(float degrees) { return Quat::AxisAngle({0, 0, 1}, degrees); }
// Negative so that a positive argument leans the figure backwards. Angles past 180 are allowed:
// 380 ends up as a 20-degree lean, and 540 as upside down.
Quat TurnedBack(float degrees) { return Quat::AxisAngle({1, 0, 0}, -degrees); }

// These poses rule out an angle test that looks at one axis. A pure roll leaves the pitch at zero.
// Leaning and rolling 25 degrees each tilts the up axis by about 34.8, since cos 25 x cos 25 is
// 0.821. A turn of 150 back has the same sine as one of 30, so a pitch taken from the sine alone
// would pass it.
INSTANTIATE_TEST_SUITE_P(
    Poses, FeetOnTheTargetAt,
    testing::Values(PoseCase{"Standing", Quat::Identity(), true},
                    PoseCase{"FacingAnyWay", Quat::Euler(0, 135, 0), true},
                    PoseCase{"LeaningBackTwentyWhileFacingSideways", Quat::Euler(-20, 90, 0), true},
                    PoseCase{"RolledTwentyFive", Rolled(25), true},
                    PoseCase{"RolledFortyFive", Rolled(45), false},
                    PoseCase{"RolledSixty", Rolled(60), false},
                    PoseCase{"RolledSeventy", Rolled(70), false},
                    PoseCase{"LyingOnItsSide", Rolled(90), false},
                    PoseCase{"RolledAndLeaningTwentyFiveEach", Quat::AxisAngle({1, 0, 0}, -25) * Rolled(25), false},
                    PoseCase{"TurnedBackHalfway", TurnedBack(150), false},
                    PoseCase{"NearlyHeadDown", TurnedBack(170), false},
                    PoseCase{"ATurnAndAHalfBack", TurnedBack(540), false},
                    PoseCase{"AFullTurnAndTwentyBack", TurnedBack(380), true}),
    [](const testing::TestParamInfo<PoseCase>& p) { return p.param.name; });

// Upside down and falling: the head comes first, the feet never touch.
void DropHeadFirst(Round& r, Vec3 over) {
  r.character().transform().SetPositionAndRotation({over.x, over.y + 1.4f, over.z}, Quat::Euler(0, 0, 180));
  // The body has to be dynamic with gravity on for this fall, whatever an earlier LowerOnto left
  // behind. The wait ends as soon as the round does; where a contact ends nothing, it runs to its
  // limit.
  r.mainBody().SetKinematic(false);
  r.mainBody().SetUseGravity(true);
  r.Until([&] { return r.Ended(); }, 1.5);
}

struct BodyCase {
  const char* name;
  // The top of the surface to fall on; the drop starts 1.4 m above it.
  Vec3 over;
  bool ends;
};

class BodyContact : public testing::TestWithParam<BodyCase> {};

// A fall on the body fails the round in every case, the target included. What differs is whether
// the round also ends: after the crate the figure is still animated and play goes on.
TEST_P(BodyContact, EndsTheRoundOnTheGroundOrTheTargetAndSpoilsItOnAnythingElse) {
  const BodyCase& c = GetParam();
  Round r;
  DropHeadFirst(r, c.over);
  EXPECT_TRUE(r.manager().roundFailed);
  EXPECT_TRUE(r.engine->log().Contains("Game Over"));
  if (c.ends) {
    EXPECT_TRUE(r.Ended());
    EXPECT_TRUE(Limp(r));
  } else {
    EXPECT_EQ(r.controller().State(), GameState::Playing);
    EXPECT_TRUE(r.animator().enabled());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BodyContact,
                         testing::Values(BodyCase{"Ground", {0, 0, 3}, true}, BodyCase{"Target", {0, 0.1f, -4}, true},
                                         BodyCase{"UntaggedCrate", {-4, 1, 0}, false}),
                         [](const testing::TestParamInfo<BodyCase>& p) { return p.param.name; });

// The first hit is handed to the handler directly and the second is a real fall. Ground contact
// alone would end the round, as the BodyContact cases show, so staying in Playing proves that the
// earlier hit switched that off.
TEST(Contacts, AfterAnUntaggedBodyContactALaterBodyContactWithTheGroundEndsNothing) {
  Round r;
  auto& body = *r.character().transform().Find("Body")->gameObject().GetComponent<game::BodyController>();
  body.OnCollisionEnter(Touching(r.object("Crate")));
  EXPECT_TRUE(r.manager().roundFailed);
  EXPECT_EQ(r.engine->log().Count("Game Over"), 1u);
  EXPECT_TRUE(DebugLine(r, "Game Over"));

  DropHeadFirst(r, Above(Surface::Ground));
  EXPECT_EQ(r.controller().State(), GameState::Playing) << "a later body contact with the ground ends nothing";
  // Still one line: the second contact does not report the failure again.
  EXPECT_EQ(r.engine->log().Count("Game Over"), 1u);
}

// The end-of-round screen two seconds after the round ended: shown, and whether it offers
// the next place.
struct EndScreen {
  bool shown = false;
  bool nextPlace = false;
};

EndScreen EndScreenOf(Round& r) {
  // The extra tenth of a second puts the check clearly past the delay instead of on its edge. The
  // clock moves on here, so this is called once the round has ended, and the round must use
  // play_screens for the canvas paths to be found.
  r.Seconds(game::UIManager::kGameOverDelay + 0.1);
  EndScreen s;
  s.shown = r.object("Canvas/GameOver").activeSelf();
  s.nextPlace = r.object("Canvas/GameOver/Card/NextPlace").activeSelf();
  return s;
}

struct SpoilCase {
  const char* name;
  const char* hit;  // what the body touches first
  Surface then;     // where the feet then come down, upright
};

class AfterTheBodyHit : public testing::TestWithParam<SpoilCase> {};

// Upright feet on the target would win in a fresh round, and on the ground they would at least
// bring the landing figure. After a body hit neither happens: the feet end the round, but as a
// ragdoll fall.
TEST_P(AfterTheBodyHit, FeetComingDownUprightEndTheRoundAsAFailedOneWithNoNextPlace) {
  const SpoilCase& c = GetParam();
  Round r("play_screens");
  auto& body = *r.character().transform().Find("Body")->gameObject().GetComponent<game::BodyController>();
  body.OnCollisionEnter(Touching(r.object(c.hit)));
  ASSERT_TRUE(r.manager().roundFailed);
  // Checked before lowering because LowerOnto does nothing once the round is over; the test would
  // then pass on the hit alone.
  ASSERT_EQ(r.controller().State(), GameState::Playing) << "the hit alone ends nothing";

  LowerOnto(r, c.then, Quat::Identity());
  ASSERT_TRUE(r.Ended());
  EXPECT_TRUE(r.manager().roundFailed) << "nothing after the hit can win";
  EXPECT_EQ(r.Count("Landing "), 0) << "nor land";
  EXPECT_TRUE(Limp(r));
  EXPECT_FALSE(r.engine->log().Contains("Win"));
  EndScreen screen = EndScreenOf(r);
  EXPECT_TRUE(screen.shown);
  EXPECT_FALSE(screen.nextPlace);
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterTheBodyHit,
                         testing::Values(SpoilCase{"UntaggedCrateThenTarget", "Crate", Surface::Target},
                                         SpoilCase{"PropThenTarget", "Prop", Surface::Target},
                                         SpoilCase{"PropThenGround", "Prop", Surface::Ground}),
                         [](const testing::TestParamInfo<SpoilCase>& p) { return p.param.name; });

TEST(Contacts, AFigureComingDownLyingFlatAcrossTheTargetsEdgeFallsWithNoNextPlace) {
  Round r("play_screens");
  // On its side, the hips over the target's front edge (the mat spans z -5 to -3).
  const Quat onItsSide = Quat::AxisAngle({0, 0, 1}, 90);
  // The half metre is taken off because a figure on its side does not have its legs below it. The
  // origin goes from 0.55 down to -0.04, through the mat's top at 0.1; with the upright numbers it
  // would stop at 0.46.
  LowerOnto(r, {0.3f, 0.1f - 0.5f, -3}, onItsSide);
  ASSERT_TRUE(r.Ended());
  EXPECT_TRUE(r.manager().roundFailed);
  EXPECT_EQ(r.Count("Landing "), 0);
  EXPECT_TRUE(Limp(r));
  EndScreen screen = EndScreenOf(r);
  EXPECT_TRUE(screen.shown);
  EXPECT_FALSE(screen.nextPlace);
}

// The counterpart of the tests that expect no next place: it shows that the button does appear
// after a success, so their check is not met by a button that stays hidden.
TEST(Contacts, AnUprightLandingOnTheTargetOffersTheNextPlace) {
  Round r("play_screens");
  LowerOnto(r, Surface::Target, Quat::Identity());
  ASSERT_TRUE(r.Ended());
  EndScreen screen = EndScreenOf(r);
  EXPECT_TRUE(screen.shown);
  EXPECT_TRUE(screen.nextPlace);
}

struct MissingCase {
  const char* name;
  // Does two jobs: it picks which reference the test clears, and it is the name the error line
  // must contain.
  const char* field;
  bool limp;  // the character still falls as a ragdoll (its player is there)
};

class FeetWithout : public testing::TestWithParam<MissingCase> {};

// The pose and place are those of a winning landing, so the failure can only come from the cleared
// reference. The round must still end and bring up its screen, or the player would be left in a
// round with no way out.
TEST_P(FeetWithout, ReferenceAnUprightLandingEndsTheRoundAsFailedWithOneErrorNamingIt) {
  const MissingCase& c = GetParam();
  Round r("play_screens");
  if (std::string(c.field) == "player") r.feet().player.Reset();
  else r.feet().playerBody.Reset();
  LowerOnto(r, Surface::Target, Quat::Identity());
  ASSERT_TRUE(r.Ended()) << "never stuck";
  EXPECT_TRUE(r.manager().roundFailed);
  EXPECT_EQ(r.Count("Landing "), 0);
  EXPECT_EQ(Limp(r), c.limp);
  int errors = 0;
  for (auto& line : r.engine->log().lines()) {
    if (line.level != platform::LogLevel::Error) continue;
    ++errors;
    EXPECT_NE(line.text.find(r.feet().gameObject().Path()), std::string::npos) << line.text;
    // The spaces on both sides matter: without them a search for "player" would also be met by a
    // line that names "playerBody".
    EXPECT_NE(line.text.find(std::string(" ") + c.field + " "), std::string::npos) << line.text;
  }
  EXPECT_EQ(errors, 1);
  EndScreen screen = EndScreenOf(r);
  EXPECT_TRUE(screen.shown) << "the end-of-round screen always comes";
  EXPECT_FALSE(screen.nextPlace);
}

INSTANTIATE_TEST_SUITE_P(References, FeetWithout,
                         testing::Values(MissingCase{"Player", "player", false},
                                         MissingCase{"PlayerBody", "playerBody", true}),
                         [](const testing::TestParamInfo<MissingCase>& p) { return p.param.name; });

class OutsideARound : public testing::TestWithParam<GameState> {};

// One after another the feet meet the target, the feet meet a prop and the body falls on the
// ground, the contacts that would win or fail a round in play. The state must come out as it went
// in, with no failure, landing figure or ragdoll.
TEST_P(OutsideARound, ContactsChangeNothing) {
  Round r;
  r.controller().SetState(GetParam());
  LowerOnto(r, Surface::Target, Quat::Identity());
  LowerOnto(r, Surface::Prop, Quat::Identity());
  DropHeadFirst(r, Above(Surface::Ground));
  EXPECT_EQ(r.controller().State(), GetParam());
  EXPECT_FALSE(r.manager().roundFailed);
  EXPECT_TRUE(r.character().activeSelf());
  EXPECT_TRUE(r.animator().enabled());
  EXPECT_EQ(r.Count("Landing "), 0);
}

INSTANTIATE_TEST_SUITE_P(States, OutsideARound,
                         testing::Values(GameState::Menu, GameState::Choosing, GameState::RoundOver),
                         [](const testing::TestParamInfo<GameState>& p) {
                           return std::string(game::GameStateName(p.param));
                         });

TEST(Contacts, AContactWithADestroyedColliderIsIgnored) {
  Round r;
  platform::Contact gone = Touching(r.object("Prop"));
  // Only the collider reference is cleared; the object and the tag are still filled in. Upright
  // feet on a prop would otherwise fail the round, so the handler has to check the reference
  // before it acts on the tag.
  gone.other.Reset();
  r.feet().OnTriggerEnter(gone);
  EXPECT_EQ(r.controller().State(), GameState::Playing);
  EXPECT_FALSE(r.manager().roundFailed);
}

TEST(LandingSwap, PutsOneLandingFigureAtThePlayersPlaceWithItsSpineTurnedAndHipsAligned) {
  Round r;
  platform::Rigidbody& loose = *r.object("Pin A").GetComponent<platform::Rigidbody>();
  r.feet().weightlessBodies = {&loose};
  loose.SetVelocity({1, 2, 3});
  // Fifteen degrees back is within the limit, so this still lands, and it differs from no rotation
  // at all, so a figure placed without the player's rotation would be caught.
  const Quat leaning = Quat::Euler(-15, 0, 0);
  LowerOnto(r, Surface::Target, leaning);
  ASSERT_TRUE(r.Ended());
  // Counted before the reference copy is made further down, so that copy cannot add to the number.
  ASSERT_EQ(r.Count("Landing "), 1);
  platform::GameObject& figure = *r.feet().landingFigure();
  platform::Transform& player = r.character().transform();

  EXPECT_FALSE(r.character().activeSelf());
  EXPECT_EQ(figure.transform().position(), player.position()) << "at the player's place";
  EXPECT_LT(Angle(figure.transform().up(), player.up()), 0.01f) << "and its rotation";
  Vec3 hips = figure.transform().Find("mixamorig:Hips")->position();
  Vec3 playerHips = player.Find("mixamorig:Hips")->position();
  EXPECT_LT((hips - playerHips).Length(), 1e-4f) << "hips where the player's hips were";

  // The same figure as authored, at the same pose: its spine turned 80 degrees further.
  platform::GameObject* reference = r.engine->scenes().Instantiate(
      *r.manager().LandingFigureTemplate().asset, player.position(), player.rotation());
  ASSERT_NE(reference, nullptr);
  Vec3 authored = reference->transform().FindDeep("mixamorig:Spine")->eulerAngles();
  Vec3 turned = figure.transform().FindDeep("mixamorig:Spine")->eulerAngles();
  // Wrapped because the sum can pass a full turn: an authored 350 would become 70, not 430. The
  // other two axes must stay as authored.
  EXPECT_NEAR(turned.x, platform::WrapDegrees(authored.x + 80), 0.01f);
  EXPECT_NEAR(turned.y, authored.y, 0.01f);
  EXPECT_NEAR(turned.z, authored.z, 0.01f);

  auto* figureAnimator = figure.GetComponent<platform::Animator>();
  ASSERT_NE(figureAnimator, nullptr);
  // A running animator could pose the bones again and undo the turned spine.
  EXPECT_FALSE(figureAnimator->enabled());
  EXPECT_FALSE(r.animator().enabled());
  EXPECT_TRUE(r.mainBody().isKinematic());
  EXPECT_FALSE(r.mainBody().useGravity());
  // The opposite of a fall: the player is hidden with its ragdoll asleep, colliders off and bodies
  // kinematic.
  for (auto& c : r.player().ragdollColliders()) EXPECT_FALSE(c->enabled());
  for (auto& b : r.player().ragdollBodies()) EXPECT_TRUE(b->isKinematic());
  // A weightless body loses the speed it was given above and its gravity but stays dynamic, so
  // other things can still push it.
  EXPECT_EQ(loose.velocity(), Vec3{});
  EXPECT_FALSE(loose.useGravity());
  EXPECT_FALSE(loose.isKinematic());
  EXPECT_EQ(r.controller().State(), GameState::RoundOver);
}

TEST(LandingSwap, FreezesBothPinnedBodiesOnlyWhenBothAreSet) {
  // The first pass sets only A and the second sets both, each in a new Round so that nothing
  // carries over. Both bodies are checked each time: with only A set, A itself must stay untouched
  // too.
  for (int set = 1; set <= 2; ++set) {
    SCOPED_TRACE(set == 2 ? "both set" : "only one set");
    Round r;
    platform::Rigidbody& a = *r.object("Pin A").GetComponent<platform::Rigidbody>();
    platform::Rigidbody& b = *r.object("Pin B").GetComponent<platform::Rigidbody>();
    // Gravity starts off because pinning turns it on; left on, the check could not tell a pinned
    // body from an untouched one.
    a.SetUseGravity(false);
    b.SetUseGravity(false);
    r.feet().pinnedBodyA = &a;
    if (set == 2) r.feet().pinnedBodyB = &b;
    LowerOnto(r, Surface::Target, Quat::Identity());
    ASSERT_EQ(r.Count("Landing "), 1);
    for (platform::Rigidbody* body : {&a, &b}) {
      bool pinned = set == 2;
      EXPECT_EQ(body->constraints() == platform::RigidbodyConstraints::FreezeAll, pinned);
      EXPECT_EQ(body->useGravity(), pinned);
      EXPECT_EQ(body->mass(), pinned ? 100.0f : 1.0f);
      EXPECT_EQ(body->gameObject().isStatic(), pinned);
    }
  }
}

}  // namespace
}  // namespace play_test
