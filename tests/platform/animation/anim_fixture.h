// A headless engine over a temp assets folder, a small rig and helpers to write clips.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/system/log.h"
#include "testing/engine_fixture.h"

namespace platform::animtest {

// Records every animation event it receives, in order.
class EventLog : public Component {
 public:
  std::vector<std::string> names;
  void OnAnimationEvent(std::string_view name) override { names.emplace_back(name); }
  int Count(std::string_view name) const {
    int n = 0;
    for (auto& s : names) n += s == name;
    return n;
  }
};

// Angle in degrees between two rotations.
inline float AngleBetween(Quat a, Quat b) {
  float d = std::fabs(Dot(a.Normalized(), b.Normalized()));
  return 2.0f * std::acos(std::min(1.0f, d)) * kRadToDeg;
}

// A clip holding one bone at a fixed X turn (degrees).
inline std::string HoldClip(const std::string& bone, float xDegrees, float length = 1, bool loop = false) {
  return R"({ "length": )" + std::to_string(length) + R"(, "loop": )" + (loop ? "true" : "false") +
         R"(, "curves": [ { "bone": ")" + bone + R"(", "rotation": [ [0, )" + std::to_string(xDegrees) +
         R"(, 0, 0] ] } ] })";
}

// A clip turning one bone about X from `from` to `to` degrees over `length` seconds.
inline std::string RampClip(const std::string& bone, float from, float to, float length = 1, bool loop = false,
                            const std::string& events = "[]") {
  return R"({ "length": )" + std::to_string(length) + R"(, "loop": )" + (loop ? "true" : "false") +
         R"(, "curves": [ { "bone": ")" + bone + R"(", "rotation": [ [0, )" + std::to_string(from) + R"(, 0, 0], [)" +
         std::to_string(length) + ", " + std::to_string(to) + R"(, 0, 0] ] } ], "events": )" + events + " }";
}

class AnimTest : public ::testing::Test {
 protected:
  // A folder of its own per test (two checkouts may run the suite at once).
  void SetUp() override {
    dir = temp_.path();
    std::filesystem::create_directories(dir / "animation");
  }
  void TearDown() override { engine.reset(); }
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative) << text;
  }

  // 1/16 s frames: clip times land on exact binary fractions.
  Engine& Start(double frameDelta = 1.0 / 16) {
    EngineOptions o;
    o.assetsDir = dir;
    o.echoLog = false;
    o.frameDelta = frameDelta;
    engine = std::make_unique<Engine>(std::move(o));
    return *engine;
  }

  // Root (with the Animator) / Hips / Spine, and Root / Arm. The graph is loaded on first use.
  Animator& Rig(const std::string& graph, const std::string& name = "Root") {
    if (!engine) Start();
    World& w = engine->world();
    GameObject& root = w.CreateObject(name);
    GameObject& hips = w.CreateObject("Hips", &root.transform());
    w.CreateObject("Spine", &hips.transform());
    w.CreateObject("Arm", &root.transform());
    Animator& a = root.AddComponent<Animator>();
    a.SetGraph({graph});
    return a;
  }
  static Transform& Bone(Animator& a, const char* name) { return *a.transform().FindDeep(name); }
  // X turn of a bone in degrees, in (-180, 180].
  static float BoneX(Animator& a, const char* name) {
    float x = Bone(a, name).localEulerAngles().x;
    return x > 180 ? x - 360 : x;
  }
  int Errors() const {
    int n = 0;
    for (auto& l : engine->log().lines()) n += l.level == LogLevel::Error;
    return n;
  }
  // Log lines that hold `piece` anywhere.
  int LinesWith(std::string_view piece) const {
    int n = 0;
    for (auto& l : engine->log().lines()) n += l.text.find(piece) != std::string::npos;
    return n;
  }
  std::string ErrorText() const {
    std::string all;
    for (auto& l : engine->log().lines())
      if (l.level == LogLevel::Error) all += l.text + "\n";
    return all;
  }

  testing_support::TempDir temp_;
  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;
};

}  // namespace platform::animtest
