// What the bones look like: keys, cross-fades, layers, blends, enable and disable.
#include "anim_fixture.h"

namespace platform::animtest {
namespace {

using Pose = AnimTest;

// The bone's two channels have their own key times: rotation is keyed at 0.5 s and 1 s, position
// at 0 s and 1 s, in a clip 1.5 s long. The checks fall before the first rotation key, between
// keys, and past the last key.
TEST_F(Pose, KeysInterpolateAndHoldBeyondTheirEnds) {
  Write("animation/move.json", R"({ "length": 1.5, "curves": [
      { "bone": "Hips", "rotation": [ [0.5, 0, 0, 0], [1, 40, 0, 0] ],
                        "position": [ [0, 0, 1, 0], [1, 0, 3, 2] ] } ] })");
  Write("animation/g.json", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/move.json" } ] } ] })");
  Animator& a = Rig("animation/g.json");
  // A frame of the fixture lasts 1/16 s (0.0625 s), so frame counts turn into exact binary times
  // here and in the tests below.
  engine->RunFrames(4);  // 0.25 s: before the first rotation key
  EXPECT_NEAR(BoneX(a, "Hips"), 0, 1e-3);
  // Position is already moving while rotation still holds its first key: y runs from 1 to 3 over
  // one second, so at 0.25 s it is 1 + 2 * 0.25 = 1.5.
  EXPECT_NEAR(Bone(a, "Hips").localPosition().y, 1.5f, 1e-5);
  // Twelve frames in total. 0.75 s is halfway between the rotation keys at 0.5 and 1, giving 20 of
  // 40 degrees, while z has covered 0.75 of the way from 0 to 2.
  engine->RunFrames(8);  // 0.75 s
  EXPECT_NEAR(BoneX(a, "Hips"), 20, 1e-3);
  EXPECT_NEAR(Bone(a, "Hips").localPosition().z, 1.5f, 1e-5);
  // 42 frames make 2.625 s, beyond both the last keys and the clip's length. The state does not
  // loop, so the last keys hold.
  engine->RunFrames(30);  // past the end
  EXPECT_NEAR(BoneX(a, "Hips"), 40, 1e-3);
  EXPECT_NEAR(Bone(a, "Hips").localPosition().y, 3, 1e-5);
}

TEST_F(Pose, RotationKeysAreEulerDegreesInZxyOrder) {
  // A rotation key is the time followed by the x, y and z angles. Three different non-zero angles
  // are needed here: with a single axis turned, any order of multiplication would give the same
  // result.
  Write("animation/turn.json", R"({ "length": 1, "curves": [ { "bone": "Hips", "rotation": [ [0, 10, 20, 30] ] } ] })");
  Write("animation/g.json", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/turn.json" } ] } ] })");
  Animator& a = Rig("animation/g.json");
  engine->RunFrame();
  EXPECT_LT(AngleBetween(Bone(a, "Hips").localRotation(), Quat::Euler(10, 20, 30)), 1e-3f);
}

TEST_F(Pose, UnanimatedChannelsKeepTheirOwnValuesAndTheAnimatorsObjectNeverMoves) {
  // Hips has a rotation curve but no position curve, and Spine has no curve, so whatever the test
  // sets on those channels must survive the frames.
  Write("animation/c.json", R"({ "length": 1, "curves": [ { "bone": "Hips", "rotation": [ [0, 30, 0, 0] ] },
                                                         { "bone": "Root", "rotation": [ [0, 90, 0, 0] ] } ] })");
  Write("animation/g.json", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })");
  Animator& a = Rig("animation/g.json");
  Bone(a, "Hips").SetLocalPosition({0, 0.9f, 0});
  Bone(a, "Spine").SetLocalEulerAngles({5, 0, 0});
  engine->RunFrames(3);
  EXPECT_NEAR(BoneX(a, "Hips"), 30, 1e-3);
  EXPECT_EQ(Bone(a, "Hips").localPosition(), (Vec3{0, 0.9f, 0}));
  EXPECT_NEAR(BoneX(a, "Spine"), 5, 1e-3);
  // The 90 degree curve for "Root" must not fall back onto the object that carries the animator.
  EXPECT_EQ(a.transform().localRotation(), Quat::Identity());
  // "Root" is not below the animator: reported once, the rest still plays.
  EXPECT_EQ(LinesWith("'Root'"), 1);
}

// A curve whose bone is "." addresses the animator's own object, which a curve by name does not
// reach.
TEST_F(Pose, ScaleKeysScaleABoneOrTheAnimatorsOwnObjectAndCrossFadeLikePositions) {
  // A panel that pops open: its own object squashed wide, then back to its size.
  Write("animation/pop.json", R"({ "length": 0.5, "curves": [
      { "bone": ".", "scale": [ [0, 1.6, 0.5, 1], [0.5, 1, 1, 1] ] },
      { "bone": "Arm", "scale": [ [0, 2, 2, 2] ] } ] })");
  Write("animation/rest.json", R"({ "length": 1, "curves": [ { "bone": ".", "scale": [ [0, 1, 1, 1] ] } ] })");
  // Entering Pop has no duration and is a cut. Leaving it starts at the clip's end and fades for
  // 0.25 s, which is four frames.
  Write("animation/g.json", R"({ "parameters": [ { "name": "Pop", "type": "trigger" } ],
      "layers": [ { "states": [ { "name": "Rest", "clip": "animation/rest.json", "loop": true },
                                { "name": "Pop", "clip": "animation/pop.json" } ],
        "transitions": [ { "from": "any", "to": "Pop", "conditions": [ { "parameter": "Pop" } ] },
                         { "from": "Pop", "to": "Rest", "exitTime": 1, "duration": 0.25 } ] } ] })");
  Animator& a = Rig("animation/g.json");
  engine->RunFrame();
  EXPECT_EQ(a.transform().localScale(), (Vec3{1, 1, 1}));
  a.transform().SetLocalScale({1.6f, 0.5f, 1});
  a.SetTrigger("Pop");
  engine->RunFrame();  // posed at the start of the pop
  EXPECT_NEAR(a.transform().localScale().x, 1.6f, 1e-5);
  EXPECT_NEAR(a.transform().localScale().y, 0.5f, 1e-5);
  EXPECT_EQ(Bone(a, "Arm").localScale(), (Vec3{2, 2, 2}));
  // Halfway through the 0.5 s clip: x goes from 1.6 to 1 and stands at 1.3, y goes from 0.5 to 1
  // and stands at 0.75.
  engine->RunFrames(4);  // 0.25 s: halfway
  EXPECT_NEAR(a.transform().localScale().x, 1.3f, 1e-5);
  EXPECT_NEAR(a.transform().localScale().y, 0.75f, 1e-5);
  // Scale curves write scale alone; the object's position stays where it was.
  EXPECT_EQ(a.transform().localPosition(), (Vec3{}));
  // Four of these frames finish the pop, four more cover the fade, and the rest are slack. Rest
  // has no curve for Arm, so its scale has to come back from 2 without a key telling it to.
  engine->RunFrames(12);  // faded back into the rest
  EXPECT_NEAR(a.transform().localScale().x, 1, 1e-5);
  EXPECT_EQ(Bone(a, "Arm").localScale(), (Vec3{1, 1, 1})) << "the arm's own rest scale again";
}

// State A animates Hips and Spine, state B only Hips. Without a rest pose to fall back on, Spine
// would stay stuck at A's last angle.
TEST_F(Pose, BoneLeftOutByTheNextStateReturnsToItsRestPose) {
  Write("animation/a.json", R"({ "length": 1, "curves": [ { "bone": "Hips", "rotation": [ [0, 30, 0, 0] ] },
                                                         { "bone": "Spine", "rotation": [ [0, 30, 0, 0] ] } ] })");
  Write("animation/b.json", HoldClip("Hips", 10));
  Write("animation/g.json", R"({ "parameters": [ { "name": "Go", "type": "trigger" } ],
    "layers": [ { "states": [ { "name": "A", "clip": "animation/a.json" }, { "name": "B", "clip": "animation/b.json" } ],
      "transitions": [ { "from": "A", "to": "B", "conditions": [ { "parameter": "Go" } ] } ] } ] })");
  Animator& a = Rig("animation/g.json");
  // Set before the first frame, so this is the pose the animator finds before it writes any bone.
  // An odd value such as -8 tells a return to the rest pose apart from a reset to zero.
  Bone(a, "Spine").SetLocalEulerAngles({-8, 0, 0});
  engine->RunFrame();
  ASSERT_NEAR(BoneX(a, "Spine"), 30, 1e-3);
  a.SetTrigger("Go");
  // The transition has no duration, so a single frame takes the trigger, switches to B and poses
  // it.
  engine->RunFrame();
  EXPECT_NEAR(BoneX(a, "Hips"), 10, 1e-3);
  EXPECT_NEAR(BoneX(a, "Spine"), -8, 1e-3);
}

TEST_F(Pose, CrossFadeIsHalfwayAtHalfItsDuration) {
  Write("animation/a.json", HoldClip("Hips", 0, 1, true));
  Write("animation/b.json", HoldClip("Hips", 60, 1, true));
  Write("animation/g.json", R"({ "parameters": [ { "name": "Go", "type": "trigger" } ],
    "layers": [ { "states": [ { "name": "A", "clip": "animation/a.json" }, { "name": "B", "clip": "animation/b.json" } ],
      "transitions": [ { "from": "A", "to": "B", "duration": 0.5, "conditions": [ { "parameter": "Go" } ] } ] } ] })");
  Animator& a = Rig("animation/g.json");
  a.SetTrigger("Go");
  // On this frame the target state has no weight yet, so Hips still shows A's 0 degrees, although
  // currentState() already names B.
  engine->RunFrame();  // the fade starts
  EXPECT_TRUE(a.IsInTransition());
  EXPECT_EQ(a.currentState(), "B");
  EXPECT_NEAR(BoneX(a, "Hips"), 0, 1e-3);
  // 0.25 s of a 0.5 s fade weighs both states by half: 0.5 * 0 + 0.5 * 60 = 30 degrees.
  engine->RunFrames(4);  // 0.25 s of 0.5
  EXPECT_TRUE(a.IsInTransition());
  EXPECT_NEAR(BoneX(a, "Hips"), 30, 1e-2);
  // Eight frames after the start make exactly 0.5 s, and the fade counts as over on the frame that
  // reaches its duration.
  engine->RunFrames(4);
  EXPECT_FALSE(a.IsInTransition());
  EXPECT_NEAR(BoneX(a, "Hips"), 60, 1e-3);
}

// A weight for the upper layer and the Spine angle it should give, which is 10 + weight * (50 -
// 10).
struct WeightCase {
  float weight;
  float spine;  // degrees
};

TEST_F(Pose, HigherLayerOverridesOnlyItsBonesByItsWeight) {
  Write("animation/base.json", R"({ "length": 1, "curves": [ { "bone": "Hips", "rotation": [ [0, 10, 0, 0] ] },
                                                            { "bone": "Spine", "rotation": [ [0, 10, 0, 0] ] } ] })");
  // The upper clip has a curve for Spine alone. Hips therefore belongs to the base layer whatever
  // the upper layer's weight.
  Write("animation/upper.json", HoldClip("Spine", 50));
  Write("animation/g.json", R"({ "layers": [
      { "name": "Base", "states": [ { "name": "Stand", "clip": "animation/base.json" } ] },
      { "name": "Upper", "weight": 0.25, "states": [ { "name": "Bend", "clip": "animation/upper.json" } ] } ] })");
  Animator& a = Rig("animation/g.json");
  engine->RunFrame();
  EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0.25f);  // the authored weight
  // 10 + 0.25 * 40 = 20 degrees, from the weight written in the graph before any call to
  // SetLayerWeight.
  EXPECT_NEAR(BoneX(a, "Spine"), 20, 1e-2);
  // The weights go down, up and down again on one animator. The mix must start afresh from the
  // base pose each frame; if it built on the last result, 0.5 after 1 would not give 30.
  for (WeightCase c : {WeightCase{0, 10}, WeightCase{1, 50}, WeightCase{0.5f, 30}}) {
    SCOPED_TRACE("weight " + std::to_string(c.weight));
    a.SetLayerWeight(1, c.weight);
    engine->RunFrame();
    EXPECT_NEAR(BoneX(a, "Spine"), c.spine, 1e-2);
    EXPECT_NEAR(BoneX(a, "Hips"), 10, 1e-3);
  }
}

// A parameter value and the Hips angle expected from the two clips around it.
struct BlendCase {
  float mix;
  float hips;  // degrees
};

TEST_F(Pose, BlendMixesNeighbouringClipsByTheParameter) {
  Write("animation/m0.json", HoldClip("Hips", 0, 1, true));
  Write("animation/m1.json", HoldClip("Hips", 40, 1, true));
  Write("animation/m3.json", HoldClip("Hips", 80, 1, true));
  Write("animation/g.json", R"({ "parameters": [ { "name": "Mix", "type": "float" } ],
    "layers": [ { "states": [ { "name": "Air", "blend": { "parameter": "Mix", "motions": [
        { "clip": "animation/m0.json", "threshold": 0 }, { "clip": "animation/m1.json", "threshold": 1 },
        { "clip": "animation/m3.json", "threshold": 3 } ] } } ] } ] })");
  Animator& a = Rig("animation/g.json");
  // The thresholds 0, 1 and 3 are unevenly spaced, so the share comes from the distance between
  // neighbours: 2 is halfway from 1 to 3 and gives 60. Values outside the range hold the end
  // clips, so -1 gives 0 and 7 gives 80.
  const BlendCase cases[] = {{-1, 0}, {0, 0}, {0.5f, 20}, {1, 40}, {2, 60}, {3, 80}, {7, 80}};
  for (BlendCase c : cases) {
    SCOPED_TRACE("mix " + std::to_string(c.mix));
    a.SetFloat("Mix", c.mix);
    engine->RunFrame();
    EXPECT_NEAR(BoneX(a, "Hips"), c.hips, 1e-2);
  }
}

TEST_F(Pose, BlendLastsTheWeightedMeanOfItsClips) {
  Write("animation/short.json", HoldClip("Hips", 0, 1, true));
  Write("animation/long.json", HoldClip("Hips", 40, 2, true));
  // The blend parameter is an int here, so an int must steer a blend just as a float does.
  Write("animation/g.json", R"({ "parameters": [ { "name": "Mix", "type": "int" } ],
    "layers": [ { "states": [ { "name": "Air", "blend": { "parameter": "Mix", "motions": [
        { "clip": "animation/short.json", "threshold": 0 }, { "clip": "animation/long.json", "threshold": 2 } ] } } ] } ] })");
  Animator& a = Rig("animation/g.json");
  // Threshold 0 and threshold 2 get half the weight each, and the lengths mix like the poses: 0.5
  // * 1 + 0.5 * 2 = 1.5 s. Hence 0.75 s is a normalized time of 0.5.
  a.SetInteger("Mix", 1);  // halfway: 1.5 s long
  engine->RunFrames(12);   // 0.75 s
  EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-6);
  EXPECT_NEAR(BoneX(a, "Hips"), 20, 1e-2);
}

TEST_F(Pose, DisabledAnimatorNeitherPosesNorAdvancesAndStopsDrivingBodies) {
  Write("animation/ramp.json", RampClip("Hips", 0, 40, 1));
  Write("animation/g.json", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/ramp.json" } ] } ] })");
  Animator& a = Rig("animation/g.json");
  EXPECT_TRUE(a.DrivesDescendantPoses());
  // Four frames bring the ramp to 0.25 of its second, which is 10 degrees.
  engine->RunFrames(4);
  a.SetEnabled(false);
  EXPECT_FALSE(a.DrivesDescendantPoses());
  Bone(a, "Hips").SetLocalEulerAngles({-5, 0, 0});  // physics owns the bones now
  engine->RunFrames(4);
  EXPECT_NEAR(BoneX(a, "Hips"), -5, 1e-3);
  // The four disabled frames must not count, so the time is still that of the first four.
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0.25f);
  a.SetEnabled(true);
  // Fifth counted frame: 5/16 of 40 degrees is 12.5. Had time run on while disabled, this would be
  // the ninth and give 22.5.
  engine->RunFrame();
  EXPECT_NEAR(BoneX(a, "Hips"), 12.5f, 1e-3);  // resumes where it stopped
}

TEST_F(Pose, InactiveObjectDoesNotDriveBodies) {
  Write("animation/ramp.json", RampClip("Hips", 0, 40, 1));
  Write("animation/g.json", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/ramp.json" } ] } ] })");
  Animator& a = Rig("animation/g.json");
  GameObject& parent = engine->world().CreateObject("Holder");
  a.transform().SetParent(&parent.transform());
  // The animator stays enabled; its object goes inactive through its parent, and that has to stop
  // it as well.
  parent.SetActive(false);
  EXPECT_FALSE(a.DrivesDescendantPoses());
  engine->RunFrames(4);
  // No frame has run with the object active, so the clip is still at its start.
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0);
  parent.SetActive(true);
  EXPECT_TRUE(a.DrivesDescendantPoses());
}

// An animator that keeps hold of its bones between frames has to notice that one was destroyed and
// look the name up again.
TEST_F(Pose, ReplacedBoneIsFoundAgain) {
  Write("animation/c.json", HoldClip("Spine", 30));
  Write("animation/g.json", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })");
  Animator& a = Rig("animation/g.json");
  engine->RunFrame();
  // The replacement must hang under the same parent as the old Spine, so Hips is fetched before
  // the change.
  Transform& hips = Bone(a, "Hips");
  engine->world().Destroy(Bone(a, "Spine").gameObject());
  engine->RunFrame();  // gone at the end of this frame
  // Created after the frame that removed the old one, so two bones called Spine never exist side
  // by side.
  GameObject& fresh = engine->world().CreateObject("Spine", &hips);
  engine->RunFrame();
  // Read from the new object itself rather than through a lookup by name, so the angle can come
  // from no other bone.
  EXPECT_NEAR(fresh.transform().localEulerAngles().x, 30, 1e-3);
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

TEST_F(Pose, TwoAnimatorsOnOneGraphPoseTheirOwnRigs) {
  Write("animation/ramp.json", RampClip("Hips", 0, 40, 1));
  Write("animation/g.json", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/ramp.json" } ] } ] })");
  // Both rigs load the same graph file. Playback time and bones must belong to the animator, not
  // to the shared graph.
  Animator& first = Rig("animation/g.json", "First");
  engine->RunFrames(8);
  // Started eight frames late on purpose: First ends at 12/16 of the ramp (30 degrees) and Second
  // at 4/16 (10 degrees).
  Animator& second = Rig("animation/g.json", "Second");
  engine->RunFrames(4);
  EXPECT_NEAR(BoneX(first, "Hips"), 30, 1e-3);
  EXPECT_NEAR(BoneX(second, "Hips"), 10, 1e-3);
  EXPECT_EQ(engine->animation().animatorCount(), 2u);
}

}  // namespace
}  // namespace platform::animtest
