// Graph and clip files: refusals with a clear message, caching, inline clips, scene data.
#include "platform/scene/scene.h"

#include "anim_fixture.h"

namespace platform::animtest {
namespace {

using Files = AnimTest;

// One row of the table below: what is written to disk and what the refusal has to say.
struct BrokenCase {
  const char* name;
  std::string graph;  // the graph file's text
  // When null, nothing is written, and a c.json from an earlier row stays in the folder. The rows
  // that use null therefore must not name that file.
  const char* clip;   // animation/c.json, or null
  // Each piece is looked for on its own, so neither their order nor the words between them are
  // fixed.
  std::vector<std::string> message;  // pieces the one error line holds
};

// Checks two things for each fault: the graph is refused as a whole, with no state and no pose
// applied, and the user gets one line that leads to the mistake. A new kind of fault needs only a
// new row.
TEST_F(Files, BrokenGraphOrClipIsRefusedWithOneMessageNamingTheFileAndFault) {
  // A valid clip that turns Hips by 5 degrees, for rows whose fault lies in the graph. If such a
  // graph were accepted by mistake, the bone would leave identity.
  const char* okClip = R"({ "length": 1, "curves": [ { "bone": "Hips", "rotation": [ [0, 5, 0, 0] ] } ] })";
  // Two ways of counting appear in the expected text. Paths into the JSON count from zero, so
  // 'curves[1].rotation[1][2]' is the third number of the second key of the second curve. Phrases
  // such as "transition 1", "motion 2" and "key 2" count from one. Faults inside a clip file name
  // that file, and a control character in a path is expected as visible text, \x0a, so that the
  // message stays on one line. The nesting row opens 100000 brackets, far past the limit of 128,
  // so the reader has to stop at the limit instead of following them down.
  const std::vector<BrokenCase> cases = {
      {"bad JSON", R"({ "layers": [ )", nullptr, {"animation/g.json", "invalid JSON"}},
      {"missing clip file", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/none.json" } ] } ] })",
       nullptr, {"animation/g.json", "state 'S'", "animation/none.json", "not found"}},
      {"clip path naming a folder", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation" } ] } ] })",
       nullptr, {"animation/g.json", "state 'S'", "animation: is a folder, not a clip file"}},
      {"clip path with a control character",
       R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/n\u000aone.json" } ] } ] })", nullptr,
       {"animation/g.json", "animation/n\\x0aone.json: clip file not found"}},
      {"unknown parameter in a condition",
       R"({ "parameters": [ { "name": "Jump", "type": "trigger" } ],
            "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" }, { "name": "T", "clip": "animation/c.json" } ],
              "transitions": [ { "from": "S", "to": "T", "conditions": [ { "parameter": "Jmp" } ] } ] } ] })",
       okClip, {"animation/g.json", "transition 1 (S -> T)", "unknown parameter 'Jmp'"}},
      {"unknown state in a transition",
       R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ],
              "transitions": [ { "from": "S", "to": "Jmp", "exitTime": 1 } ] } ] })",
       okClip, {"animation/g.json", "unknown state 'Jmp'", "states: S"}},
      {"unknown default state",
       R"({ "layers": [ { "defaultState": "Idel", "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })",
       okClip, {"animation/g.json", "'Idel'"}},
      {"a key in a clip file that is not a number", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })",
       R"({ "length": 1, "curves": [ { "bone": "Hips" }, { "bone": "Spine", "rotation": [ [0, 5, 0, 0], [1, 6, "x", 0] ] } ] })",
       {"animation/c.json", "'curves[1].rotation[1][2]'", "expected a number", "\"x\""}},
      {"an unknown key in a clip file's curve", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })",
       R"({ "length": 1, "curves": [ { "bone": "Hips" }, { "bone": "Spine", "rotaton": [] } ] })",
       {"animation/c.json", "'curves[1].rotaton'", "unknown field"}},
      {"misspelt key", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json", "lopo": true } ] } ] })",
       okClip, {"animation/g.json", "'layers[0].states[0].lopo'", "unknown field"}},
      {"op that does not fit the type",
       R"({ "parameters": [ { "name": "n", "type": "int" } ],
            "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" }, { "name": "T", "clip": "animation/c.json" } ],
              "transitions": [ { "from": "S", "to": "T", "conditions": [ { "parameter": "n", "op": "if" } ] } ] } ] })",
       okClip, {"animation/g.json", "op 'if' does not apply to the int 'n'"}},
      {"transition that could never wait",
       R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ],
              "transitions": [ { "from": "any", "to": "S" } ] } ] })",
       okClip, {"animation/g.json", "needs \"conditions\" or an \"exitTime\""}},
      {"blend thresholds out of order",
       R"({ "parameters": [ { "name": "m", "type": "float" } ],
            "layers": [ { "states": [ { "name": "B", "blend": { "parameter": "m", "motions": [
              { "clip": "animation/c.json", "threshold": 1 }, { "clip": "animation/c.json", "threshold": 0 } ] } } ] } ] })",
       okClip, {"animation/g.json", "motion 2", "thresholds must increase"}},
      {"clip keys out of order", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })",
       R"({ "length": 1, "curves": [ { "bone": "Hips", "rotation": [ [0.5, 0, 0, 0], [0.2, 9, 0, 0] ] } ] })",
       {"animation/g.json", "animation/c.json", "curve 'Hips' rotation key 2", "comes before"}},
      {"clip key past its length", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })",
       R"({ "length": 1, "curves": [ { "bone": "Hips", "rotation": [ [0, 0, 0, 0], [2, 9, 0, 0] ] } ] })",
       {"animation/c.json", "past the length"}},
      {"a turn of the animator's own object", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })",
       R"({ "length": 1, "curves": [ { "bone": ".", "rotation": [ [0, 9, 0, 0] ], "scale": [ [0, 1, 1, 1] ] } ] })",
       {"animation/c.json", "curve '.'", "only \"scale\" keys"}},
      {"clip with bad JSON", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })",
       R"({ "length": 1, "curves": [ { "bone": "Hips" ] })", {"animation/c.json", "invalid JSON"}},
      {"number past the float range", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json", "speed": 1e39 } ] } ] })",
       okClip, {"animation/g.json", "'layers[0].states[0].speed'", "within ±3.4e38"}},
      {"field of the wrong type", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json", "loop": "yes" } ] } ] })",
       okClip, {"animation/g.json", "'layers[0].states[0].loop'", "expected a boolean"}},
      {"clip given as a number", R"({ "layers": [ { "states": [ { "name": "S", "clip": 7 } ] } ] })", nullptr,
       {"animation/g.json", "'layers[0].states[0].clip'", "expected a string"}},
      {"bool default given as a number",
       R"({ "parameters": [ { "name": "On", "type": "bool", "default": 1 } ],
            "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })",
       okClip, {"animation/g.json", "'parameters[0].default'", "expected a boolean"}},
      {"key with three numbers", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })",
       R"({ "length": 1, "curves": [ { "bone": "Hips", "rotation": [ [0, 5, 0] ] } ] })",
       {"animation/c.json", "curve 'Hips' rotation key 1", "[time, x, y, z]"}},
      {"key number past the float range", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })",
       R"({ "length": 1, "curves": [ { "bone": "Hips", "rotation": [ [0, 5e38, 0, 0] ] } ] })",
       {"animation/c.json", "'curves[0].rotation[0][1]'", "within ±3.4e38"}},
      {"nesting past the limit", R"({ "layers": )" + std::string(100000, '[') + std::string(100000, ']') + " }",
       nullptr, {"animation/g.json", "nested deeper than 128 levels"}},
      {"a value on a bool condition",
       R"({ "parameters": [ { "name": "On", "type": "bool" } ],
            "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" }, { "name": "T", "clip": "animation/c.json" } ],
              "transitions": [ { "from": "S", "to": "T", "conditions": [ { "parameter": "On", "value": 1 } ] } ] } ] })",
       okClip, {"animation/g.json", "condition 1", "takes no \"value\""}},
      {"inline clip without keys or length",
       R"({ "layers": [ { "states": [ { "name": "S", "clip": { "curves": [] } } ] } ] })", nullptr,
       {"animation/g.json", "state 'S' clip", "no \"length\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Graphs and clips are cached for the life of an engine, and g.json is rewritten under the
    // same name for each row. Without a new engine a row could get an earlier row's result, and
    // old log lines would add to the error count.
    engine.reset();
    Write("animation/g.json", c.graph);
    if (c.clip) Write("animation/c.json", c.clip);
    Start();
    Animator& a = Rig("animation/g.json");
    // Calls on an animator whose graph is refused must be harmless and must not log anything more.
    // They come before the first frame, so a graph loaded on first use may already be asked for
    // here. The count of one below covers these calls and both frames together.
    a.SetTrigger("Jump");
    a.Play("S");
    engine->RunFrames(2);
    EXPECT_FALSE(a.hasGraph());
    EXPECT_EQ(a.currentState(), "");
    EXPECT_EQ(a.transform().FindDeep("Hips")->localRotation(), Quat::Identity());
    // ErrorText joins all error lines, so only with exactly one error do the pieces below have to
    // come from the same message. A failure here ends the whole test, including the remaining
    // rows.
    ASSERT_EQ(Errors(), 1) << ErrorText();
    for (auto& piece : c.message) EXPECT_NE(ErrorText().find(piece), std::string::npos) << piece << " in " << ErrorText();
  }
}

TEST_F(Files, MissingGraphFileIsNamed) {
  Animator& a = Rig("animation/absent.json");
  engine->RunFrame();
  EXPECT_FALSE(a.hasGraph());
  // LinesWith ignores the level, so this also rules out the same text being repeated as a warning.
  EXPECT_EQ(LinesWith("animation/absent.json: graph file not found"), 1) << ErrorText();
}

// The refusal belongs to the file, not to each user of it. Three animators over two frames make up
// to six chances to report, and the single line names Rig0, the first one created.
TEST_F(Files, ManyAnimatorsOnOneBrokenGraphReportItOnce) {
  Write("animation/g.json", "{");
  for (int i = 0; i < 3; ++i) Rig("animation/g.json", "Rig" + std::to_string(i));
  engine->RunFrames(2);
  EXPECT_EQ(Errors(), 1) << ErrorText();
  EXPECT_EQ(LinesWith("Animator on 'Rig0'"), 1);
}

TEST_F(Files, GraphsAndClipsAreParsedOncePerEngine) {
  Write("animation/c.json", HoldClip("Hips", 5));
  Write("animation/g.json", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })");
  Start();
  std::string error;
  // Loaded directly, without an animator, so that the returned pointer can be compared with later
  // results.
  auto graph = engine->animation().LoadGraph("animation/g.json", &error);
  ASSERT_TRUE(graph) << error;
  // The text on disk is no longer valid JSON, so another read of it would fail. Getting the same
  // pointer back shows that the stored graph was used.
  Write("animation/g.json", "broken now");
  EXPECT_EQ(engine->animation().LoadGraph("animation/g.json", &error), graph);
  // Clips share one store whether they are asked for by path or through a graph: this must be the
  // very object that the state's motion holds, not an equal copy.
  EXPECT_EQ(engine->animation().LoadClip("animation/c.json", &error), graph->layers[0].states[0].motions[0].clip);
  // An animator created after the file was spoiled still works, as it takes the stored graph too.
  Animator& a = Rig("animation/g.json");
  engine->RunFrame();
  EXPECT_NEAR(BoneX(a, "Hips"), 5, 1e-3);
}

// The "clip" field takes an object in place of a path, with the same curves and events as a clip
// file. Keys read [time, x, y, z], so Arm rises from y = 0 to y = 1.
TEST_F(Files, ClipMayBeWrittenInsideTheGraph) {
  Write("animation/g.json", R"({ "layers": [ { "states": [ { "name": "Show",
      "clip": { "length": 0.5, "curves": [ { "bone": "Arm", "position": [ [0, 0, 0, 0], [0.5, 0, 1, 0] ] } ],
                "events": [ { "time": 0.5, "name": "Shown" } ] } } ] } ] })");
  Animator& a = Rig("animation/g.json");
  auto& log = a.gameObject().AddComponent<EventLog>();
  // 8 frames of 1/16 s end exactly at the clip's length of 0.5 s. The last key must be reached in
  // full and the event placed on the very end must fire. With no "loop" given the pose holds
  // there; a wrap would put Arm back at 0.
  engine->RunFrames(8);
  EXPECT_NEAR(Bone(a, "Arm").localPosition().y, 1, 1e-5);
  EXPECT_EQ(log.names, (std::vector<std::string>{"Shown"}));
}

// Builds the object, its Animator and its bone from scene data alone, without the Rig helper, so
// the component's fields have to arrive through the scene loader.
TEST_F(Files, SceneDataConfiguresTheAnimator) {
  Write("animation/c.json", RampClip("Hips", 0, 40, 1, true));
  Write("animation/g.json", R"({ "layers": [ { "states": [ { "name": "S", "clip": "animation/c.json" } ] } ] })");
  Write("scenes/rig.json", R"({ "objects": [ { "name": "Mannequin",
      "components": [ { "type": "Animator", "graph": "animation/g.json", "speed": 0.5 } ],
      "children": [ { "name": "Hips" } ] } ] })");
  Start();
  std::string error;
  // The scene is asked for by its bare name, which stands for scenes/rig.json in the assets
  // folder.
  ASSERT_TRUE(engine->LoadScene("rig", &error)) << error;
  Animator* a = engine->world().FindByPath("Mannequin")->GetComponent<Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->speed(), 0.5f);
  engine->RunFrames(8);  // 0.5 s at half speed
  // 8 frames are 0.5 s of game time and 0.25 s of clip time at speed 0.5, so the ramp stands at
  // 0.25 * 40 = 10 degrees. If the speed were read but not applied, the angle would be 20.
  EXPECT_NEAR(BoneX(*a, "Hips"), 10, 1e-3);
}

}  // namespace
}  // namespace platform::animtest
