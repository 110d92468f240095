// A component that writes every lifecycle callback it gets into its engine's log,
// so a test can read back the whole ordered sequence of one or more frames.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/scene/field_visitor.h"
#include "platform/scene/registry.h"
#include "platform/system/log.h"
#include "platform/time/sequence.h"
#include "testing/engine_fixture.h"

namespace object_test {

inline constexpr std::string_view kProbePrefix = "probe: ";

class Probe : public platform::Component {
 public:
  std::string label = "probe";
  // Hooks a test sets on a probe it made in code; they run after the line is logged.
  std::function<void(Probe&)> onAwake, onStart, onUpdate, onFixedUpdate, onDestroy;

  void Fields(platform::FieldVisitor& v) override { v("label", label); }

  void Awake() override { Note("Awake", onAwake); }
  void OnEnable() override { Note("OnEnable", nullptr); }
  void OnDisable() override { Note("OnDisable", nullptr); }
  void Start() override { Note("Start", onStart); }
  void Update() override { Note("Update", onUpdate); }
  void FixedUpdate() override { Note("FixedUpdate", onFixedUpdate); }
  void OnDestroy() override { Note("OnDestroy", onDestroy); }

  // A line of the test's own in the same log (frame marks, sequence steps).
  void Say(const std::string& what) { engine().log().Info(std::string(kProbePrefix) + label + " " + what); }

 private:
  void Note(const char* what, const std::function<void(Probe&)>& hook) {
    Say(what);
    if (!hook) return;
    auto run = hook;  // a hook may clear itself
    run(*this);
  }
};

inline void RegisterProbe(platform::Engine& engine) { engine.registry().Register<Probe>("Probe"); }

inline std::unique_ptr<platform::Engine> MakeProbeEngine() {
  auto engine = testing_support::MakePlatformEngine();
  RegisterProbe(*engine);
  return engine;
}

inline void Mark(platform::Engine& engine, const std::string& text) {
  engine.log().Info(std::string(kProbePrefix) + text);
}

// The probe lines of the log, without their prefix, oldest first.
inline std::vector<std::string> Events(platform::Engine& engine) {
  std::vector<std::string> out;
  for (auto& line : engine.log().lines())
    if (line.text.rfind(kProbePrefix, 0) == 0) out.push_back(line.text.substr(kProbePrefix.size()));
  return out;
}

// Runs one frame with a "frame N" mark before it.
inline void MarkedFrame(platform::Engine& engine) {
  Mark(engine, "frame " + std::to_string(engine.time().frameCount() + 1));
  engine.RunFrame();
}

inline Probe& AddProbe(platform::GameObject& object, const std::string& label) {
  auto probe = std::make_unique<Probe>();
  probe->label = label;
  Probe& ref = *probe;
  object.AddComponent(std::move(probe));
  return ref;
}

}  // namespace object_test
