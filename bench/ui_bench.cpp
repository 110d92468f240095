// Cost of the UI's per-frame work on a chooser-sized screen: a scroll list of N cells
// (picture, label, button each) under a canvas with a few other widgets.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui.h"

namespace {

using namespace platform;

// Adds the RectTransform and returns it, so that the caller can hand it on, as the scroll view's
// content is below.
RectTransform& Widget(GameObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
  auto& rt = o.AddComponent<RectTransform>();
  rt.SetAnchors(anchorMin, anchorMax);
  rt.SetPivot(pivot);
  rt.SetAnchoredPosition(position);
  rt.SetSizeDelta(size);
  return rt;
}

// Owns the engine that holds the screen. The constructor runs no frame, so a benchmark that needs
// one must run it itself.
struct ChooserScreen {
  explicit ChooserScreen(int cells) {
    EngineOptions o;
    o.echoLog = false;
    engine = std::make_unique<Engine>(std::move(o));
    World& w = engine->world();
    GameObject& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    for (int i = 0; i < 4; ++i) {
      GameObject& b = w.CreateObject("Button" + std::to_string(i), &canvas.transform());
      // Buttons are 160 high and start 200 apart, the first at 100 and the last at 700, so
      // neighbours leave a gap of 40.
      Widget(b, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 100.0f + 200 * i}, {400, 160});
      b.AddComponent<UiImage>();
      b.AddComponent<Button>();
    }
    GameObject& list = w.CreateObject("List", &canvas.transform());
    Widget(list, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {}, {0, 500});
    list.AddComponent<UiImage>();
    auto& scroll = list.AddComponent<ScrollRect>();
    GameObject& content = w.CreateObject("Content", &list.transform());
    // The content is 320 wide per cell, 6400 for 20 cells, and must grow with the cell spacing
    // used below.
    scroll.SetContent(&Widget(content, {0, 0}, {0, 1}, {0, 0.5f}, {}, {320.0f * cells, 0}));
    for (int i = 0; i < cells; ++i) {
      GameObject& cell = w.CreateObject("Cell" + std::to_string(i), &content.transform());
      // Cells are centred in their 320 slots: cell 0 is centred at 160 and, being 300 wide, covers
      // 10 to 310, which leaves 20 between neighbours.
      Widget(cell, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {160.0f + 320 * i, 0}, {300, 400});
      cell.AddComponent<UiImage>().SetCornerRadius(20);
      cell.AddComponent<Button>();
      GameObject& label = w.CreateObject("Label", &cell.transform());
      Widget(label, {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {0, 60});
      label.AddComponent<Text>().SetText("Cell " + std::to_string(i));
    }
  }
  std::unique_ptr<Engine> engine;
};

void BM_CollectDrawList(benchmark::State& state) {
  ChooserScreen screen(static_cast<int>(state.range(0)));
  std::vector<UiDrawItem> items;
  for (auto _ : state) {
    // Without this the items of every pass would pile up. Clearing keeps the vector's capacity, so
    // later passes can reuse its memory, and the counter below reports one pass.
    items.clear();
    screen.engine->ui().CollectDrawList(items);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_CollectDrawList)->Arg(20)->Arg(100);

void BM_Raycast(benchmark::State& state) {
  ChooserScreen screen(static_cast<int>(state.range(0)));
  // The point stays fixed while the cell count varies; DoNotOptimize keeps the otherwise unused
  // result from being dropped.
  for (auto _ : state) benchmark::DoNotOptimize(screen.engine->ui().Raycast({100, 480}));
}
BENCHMARK(BM_Raycast)->Arg(20)->Arg(100);

// A frame of a held drag across the list: routing, the drag and the scroll view's update.
void BM_DragFrame(benchmark::State& state) {
  ChooserScreen screen(static_cast<int>(state.range(0)));
  Engine& e = *screen.engine;
  // The press gets its own untimed frame before the first move, and no release is ever queued, so
  // the pointer stays down throughout the loop.
  e.QueueInput({InputEvent::Kind::PointerDown, {400, 480}});
  e.RunFrame();
  float x = 400;
  for (auto _ : state) {
    // Moves one unit left per frame, from 399 in the first iteration down to 100, then jumps back
    // to 400. The position therefore changes in every timed frame, however long the run.
    x = x > 100 ? x - 1 : 400;
    e.QueueInput({InputEvent::Kind::PointerMove, {x, 480}});
    e.RunFrame();
  }
}
BENCHMARK(BM_DragFrame)->Arg(20)->Arg(100);

}  // namespace
