// Cost of one fixed step with the chooser open: the snap scan over the cells and the
// action-bar refresh it raises, on the game's own canvas. Also counts heap allocations
// per step (global operator new is counted for the whole program).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "game_engine.h"
#include "core/game_controller.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/widgets.h"
#include "testing/allocation_counter.h"
#include "ui/block_content.h"
#include "ui/snap_scrolling.h"
#include "ui/ui_manager.h"


namespace {

// The fixture scene of the UI tests: store, controller, three places and the canvas.
class Chooser {
 public:
  explicit Chooser(bool tricks) {
    engine_ = std::make_unique<platform::Engine>(bench_support::GameEngineOptions("ru"));
    std::string error;
    if (!engine_->LoadScene("ui_game_flow", &error)) {
      error_ = error;
      return;
    }
    engine_->RunFrame();
    engine_->world().FindByPath(tricks ? "Canvas/Menu/Tricks" : "Canvas/Menu/Play")
        ->GetComponent<platform::Button>()->Click();
    engine_->RunFrame();
    list_ = engine_->world().FindByPath("Canvas/Chooser/List/Content")->GetComponent<game::SnapScrolling>();
    scroll_ = engine_->world().FindByPath("Canvas/Chooser/List")->GetComponent<platform::ScrollRect>();
  }

  bool Check(benchmark::State& state) {
    if (!error_.empty()) state.SkipWithError(error_.c_str());
    return error_.empty();
  }
  // A row left between two cells, slow enough to glide: the scan, the scaling, the glide
  // and one refresh per nearer cell all run.
  void Unsettle(int step) {
    const auto& p = list_->cellPositions;
    list_->content->SetAnchoredPosition({p[static_cast<size_t>(step) % p.size()].x - 230, 0});
    scroll_->SetVelocity({150, 0});
  }
  // The row resting on entry `index`, not moving.
  void Settle(int index) {
    list_->content->SetAnchoredPosition({list_->cellPositions[static_cast<size_t>(index)].x, 0});
    scroll_->SetVelocity({});
    for (int i = 0; i < 200; ++i) Step();
  }
  void Step() { list_->FixedUpdate(); }

 private:
  std::unique_ptr<platform::Engine> engine_;
  game::SnapScrolling* list_ = nullptr;
  platform::ScrollRect* scroll_ = nullptr;
  std::string error_;
};

// settledOn < 0: the row is moved between two cells before every step.
void ChooserStep(benchmark::State& state, bool tricks, int settledOn) {
  Chooser chooser(tricks);
  if (!chooser.Check(state)) return;
  if (settledOn >= 0) chooser.Settle(settledOn);
  long long steps = 0;
  const long long before = testing_support::AllocationCount();
  for (auto _ : state) {
    // Two stores, a few nanoseconds: cheaper to time with the step than to pause the clock.
    if (settledOn < 0) chooser.Unsettle(static_cast<int>(steps));
    chooser.Step();
    ++steps;
  }
  const long long allocations = testing_support::AllocationCount() - before;
  state.counters["allocs_per_step"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0;
}

// At rest on the open first entry: one refresh per step.
void BM_ChooserStepRestingOnOpenEntry(benchmark::State& state) { ChooserStep(state, false, 0); }
// At rest on a locked entry: the scan passes the open entry 0 first, so the lock mark
// goes off and on again in every step.
void BM_ChooserStepRestingOnLockedEntry(benchmark::State& state) { ChooserStep(state, false, 2); }
// Moving between cells, gliding: the usual step while the player browses.
void BM_ChooserStepMovingCharacters(benchmark::State& state) { ChooserStep(state, false, -1); }
// The same in trick mode, where every refresh also restarts the trick previews.
void BM_ChooserStepMovingTricks(benchmark::State& state) { ChooserStep(state, true, -1); }

#define CHOOSER_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true)
CHOOSER_BENCH(BM_ChooserStepRestingOnOpenEntry);
CHOOSER_BENCH(BM_ChooserStepRestingOnLockedEntry);
CHOOSER_BENCH(BM_ChooserStepMovingCharacters);
CHOOSER_BENCH(BM_ChooserStepMovingTricks);

}  // namespace
