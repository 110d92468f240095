#include "platform/engine/engine.h"

#include "platform/ads/ads.h"
#include "platform/ads/simulated_network.h"
#include "platform/animation/animation.h"
#include "platform/object/world.h"
#include "platform/physics/physics.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "platform/system/system.h"
#include "platform/time/sequence.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {
Engine* g_current = nullptr;
// Every engine alive, oldest first: when the current one ends, the newest left takes over.
std::vector<Engine*> g_alive;
// Fixed steps due within this much of the frame time still run (float sums).
constexpr double kStepSlack = 1e-7;
}  // namespace

Engine* Engine::Current() { return g_current; }

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  g_alive.push_back(this);
  g_current = this;
  log_ = std::make_unique<Log>(options_.echoLog);
  registry_ = std::make_unique<ComponentRegistry>();
  RegisterPlatformComponents(*registry_);
  if (options_.registerGame) options_.registerGame(*registry_);
  prefs_ = options_.prefs ? std::move(options_.prefs) : std::make_unique<MemoryPrefStore>();
  device_ = options_.system ? std::move(options_.system) : std::make_unique<NullSystemDevice>();
  system_ = std::make_unique<SystemServices>(SystemServices::Options{options_.language, options_.dataDir}, *device_,
                                             *log_);
  nullRenderer_ = std::make_unique<NullRenderer>();
  SetRenderer(options_.renderer);
  audio_ = std::make_unique<Audio>(std::move(options_.audio), *log_);
  input_.SetScreenSize(options_.screenSize);
  debugDraw_.SetEnabled(options_.debugDraw);
  sequences_ = std::make_unique<SequenceRunner>(time_);
  world_ = std::make_unique<World>(*this);
  scenes_ = std::make_unique<Scenes>(*this, options_.assetsDir, *registry_, options_.extraSceneDirs);
  physics_ = std::make_unique<PhysicsWorld>(*this);
  animation_ = std::make_unique<AnimationSystem>(*this);
  ui_ = std::make_unique<UiSystem>(*this);
  ads_ = std::make_unique<Ads>(
      options_.adNetwork ? std::move(options_.adNetwork) : std::make_unique<SimulatedAdNetwork>(), time_, input_);
  if (options_.analytics) {
    analytics_ = std::move(options_.analytics);
  } else {
    LocalAnalytics::Options a;
    if (!options_.dataDir.empty()) a.file = options_.dataDir / "analytics.jsonl";
    a.localTicks = [this] { return system_->LocalTicks(); };
    a.log = log_.get();
    analytics_ = std::make_unique<LocalAnalytics>(std::move(a));
  }
}

Engine::~Engine() {
  Engine* wasCurrent = g_current;
  g_current = this;  // OnDestroy calls reach their own engine
  // Objects go first, while every service they may call in OnDestroy still exists.
  world_->Clear();
  sequences_.reset();
  ui_.reset();
  animation_.reset();
  physics_.reset();
  scenes_.reset();
  world_.reset();
  // After the objects: adverts the game held are gone, and nothing is left to hear events.
  ads_.reset();
  audio_.reset();
  if (prefs_) prefs_->Checkpoint();
  std::erase(g_alive, this);
  g_current = wasCurrent != this ? wasCurrent : g_alive.empty() ? nullptr : g_alive.back();
}

bool Engine::LoadScene(std::string_view name, std::string* error) {
  g_current = this;  // the new scene's Awake calls reach this engine
  world_->DestroyAllButSurvivors();
  // A fresh simulation (results must not depend on what ran before); the engine's first
  // load keeps the untouched one it was made with.
  physics_->Renew();
  ++sceneLoads_;
  if (!scenes_->Load(name, error)) return false;
  // What woke up only to remove itself (a reloaded duplicate) goes now, before any
  // Start or Update of the new scene.
  world_->FlushDestroyed();
  return true;
}

void Engine::SetRenderer(Renderer* renderer) { renderer_ = renderer ? renderer : nullRenderer_.get(); }

void Engine::RequestSceneLoad(std::string_view name) { pendingLoad_ = std::string(name); }

void Engine::ReloadActiveScene() { RequestSceneLoad(scenes_->activeName()); }

const std::string& Engine::activeSceneName() const { return scenes_->activeName(); }

void Engine::DoSceneLoad(const std::string& name) {
  std::string error;
  if (!LoadScene(name, &error)) {
    sceneLoadError_ = error;
    log_->Error(error);
    quit_ = true;
  }
}

bool Engine::quitRequested() const {
  return quit_ || system_->quitRequested() || (script_ && script_->quitRequested());
}

void Engine::Post(std::function<void()> fn) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(fn));
}

void Engine::RunFrame(double realDelta) {
  g_current = this;
  if (realDelta < 0) realDelta = 0;

  // Clocks.
  time_.unscaledDelta_ = static_cast<float>(realDelta);
  const double scale = time_.paused() ? 0.0 : time_.timeScale_;
  time_.deltaTime_ = static_cast<float>(realDelta * scale);
  time_.realTime_ += realDelta;
  time_.time_ += realDelta * scale;
  ++time_.frameCount_;

  // 1. Input.
  frameEvents_.clear();
  frameEvents_.swap(queuedInput_);
  if (script_) {
    script_->Emit(
        time_.realTime_, input_.screenSize(),
        [this](std::string_view path) { return ui_->LocateWidget(path); }, frameEvents_, scriptProblems_);
  }
  input_.BeginFrame(frameEvents_);
  ui_->ProcessInput(input_);
  debugDraw_.Clear();

  // 2. Start.
  world_->RunPendingStarts();

  // 3. Fixed steps.
  int steps = 0;
  while (time_.fixedTime_ + Time::kFixedDelta <= time_.time_ + kStepSlack) {
    if (steps == Time::kMaxFixedStepsPerFrame) {
      // A slow frame: drop the backlog instead of spiralling.
      time_.fixedTime_ = time_.time_;
      break;
    }
    time_.fixedTime_ += Time::kFixedDelta;
    time_.inFixedStep_ = true;
    world_->RunFixedUpdate();
    physics_->Step(Time::kFixedDelta);
    physics_->DeliverContacts();
    time_.inFixedStep_ = false;
    ++steps;
  }

  // 4. The ad network's events, handed over from its thread; its banner's strip kept clear.
  ads_->Pump();
  ui_->SetReservedBottom(ads_->BannerHeightOnScreen(input_.screenSize()));
  // Work posted from other threads.
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(postedMutex_);
    posted.swap(posted_);
  }
  for (auto& fn : posted) fn();

  // 5. Update.
  world_->RunUpdate();
  ui_->Update(time_.deltaTime_);

  // 6. Timed sequences.
  sequences_->Tick();

  // 7. Animation.
  animation_->Update(time_.deltaTime_);

  // 8. Render.
  renderer_->RenderFrame(*this);

  // 9. End of frame.
  world_->FlushDestroyed();
  prefs_->WritePending();
  if (pendingLoad_) {
    std::string name = *pendingLoad_;
    pendingLoad_.reset();
    DoSceneLoad(name);
  }
}

void Engine::RunFrames(long long count, const std::function<void()>& afterFrame) {
  for (long long i = 0; i < count && !quitRequested(); ++i) {
    RunFrame();
    if (afterFrame) afterFrame();
  }
}

void Engine::RunSeconds(double seconds, const std::function<void()>& afterFrame) {
  while (time_.realTime_ + 1e-9 < seconds && !quitRequested()) {
    RunFrame();
    if (afterFrame) afterFrame();
  }
}

// ------------------------------------------------------------------ Component short-hands

void Component::StartSequence(Sequence&& sequence) { engine().sequences().Start(*this, std::move(sequence)); }

void Component::StopAllSequences() { engine().sequences().StopAll(*this); }

GameObject* Component::Instantiate(GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
  return engine().scenes().Clone(original, position, rotation, parent);
}

}  // namespace platform
