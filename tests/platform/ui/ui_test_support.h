// A headless engine with UI built in code or from a fixture scene, and a finger to press it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/engine_fixture.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace platform::ui_test {

// Records the authored calls that reach it ("Record" with a string argument).
class Probe : public Component {
 public:
  std::vector<std::string> calls;
  void Record(const std::string& what) { calls.push_back(what); }
};

inline void RegisterProbe(ComponentRegistry& r) {
  r.Register<Probe>("Probe");
  r.Method<Probe>("Record", &Probe::Record);
}

// Fresh folders come from the shared fixture.
using TempDir = testing_support::TempDir;

struct WidgetRect {
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  Vec2 position{};
  Vec2 sizeDelta{100, 100};
};

class UiFixture : public ::testing::Test {
 protected:
  // 540 x 960 pixels with the default 1080 x 1920 reference: half a pixel per canvas unit.
  explicit UiFixture(Vec2 screen = {540, 960}) {
    EngineOptions o;
    o.echoLog = false;
    o.screenSize = screen;
    o.assetsDir = assets_.path();
    o.registerGame = RegisterProbe;
    engine_ = std::make_unique<Engine>(std::move(o));
  }

  Engine& e() { return *engine_; }
  UiSystem& ui() { return engine_->ui(); }
  const std::filesystem::path& assetsDir() const { return assets_.path(); }

  GameObject& MakeCanvas(const std::string& name = "Canvas", int sortOrder = 0) {
    GameObject& o = e().world().CreateObject(name);
    o.AddComponent<RectTransform>();
    o.AddComponent<Canvas>().SetSortOrder(sortOrder);
    return o;
  }
  GameObject& MakeWidget(const std::string& name, GameObject& parent, const WidgetRect& s = {}) {
    GameObject& o = e().world().CreateObject(name, &parent.transform());
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchors(s.anchorMin, s.anchorMax);
    rt.SetPivot(s.pivot);
    rt.SetAnchoredPosition(s.position);
    rt.SetSizeDelta(s.sizeDelta);
    return o;
  }
  // A widget with an Image and a Button that counts its clicks in *clicks.
  Button& MakeButton(const std::string& name, GameObject& parent, const WidgetRect& s, int* clicks) {
    GameObject& o = MakeWidget(name, parent, s);
    o.AddComponent<UiImage>();
    Button& b = o.AddComponent<Button>();
    if (clicks) b.AddListener([clicks] { ++*clicks; });
    return b;
  }

  void LoadFixture(const std::string& file) {
    std::string error;
    ASSERT_TRUE(e().scenes().LoadFile(std::filesystem::path(SOMERSAULT_TEST_SCENES) / file, &error)) << error;
  }
  template <class T>
  T& Get(const std::string& path) {
    GameObject* o = e().world().FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    T* t = o ? o->GetComponent<T>() : nullptr;
    EXPECT_NE(t, nullptr) << path;
    return *t;
  }

  // One frame each: the finger's events are queued before the frame runs.
  void Send(InputEvent::Kind kind, Vec2 p) {
    InputEvent ev;
    ev.kind = kind;
    ev.position = p;
    e().QueueInput(ev);
    e().RunFrame();
  }
  void Press(Vec2 p) { Send(InputEvent::Kind::PointerDown, p); }
  void MoveTo(Vec2 p) { Send(InputEvent::Kind::PointerMove, p); }
  void Release(Vec2 p) { Send(InputEvent::Kind::PointerUp, p); }
  void Tap(Vec2 p) {
    Press(p);
    Release(p);
  }
  // Press, move by `delta` in `steps` frames, release.
  void DragBy(Vec2 from, Vec2 delta, int steps) {
    Press(from);
    for (int i = 1; i <= steps; ++i) MoveTo(from + delta * (static_cast<float>(i) / steps));
    Release(from + delta);
  }

  std::vector<UiDrawItem> DrawList() {
    std::vector<UiDrawItem> out;
    ui().CollectDrawList(out);
    return out;
  }

 private:
  TempDir assets_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace platform::ui_test
