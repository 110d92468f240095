// The engine: owns the world of objects and every service, and runs the frame loop.
//
// Frame order (each RunFrame):
//   1. input          window events and the scripted timeline; UI pointer routing;
//                     last frame's debug shapes cleared
//   2. start          pending Start calls (repeated while Starts create new objects)
//   3. fixed steps    per 0.02 s of game time: FixedUpdate, physics step, contact events
//   4. main queue     the ad network's events, then work posted from other threads
//   5. update         Update, then the UI's own update (scrolling, layout)
//   6. sequences      timed sequences whose wait is due
//   7. animation      animators advance; bones follow; animation events fire
//   8. render         (none when headless)
//   9. end of frame   deferred destroys, a retry of store writes that wait, then a requested scene load
//
// Headless runs use a fixed frame delta and a clock made of it, so the same
// inputs give the same frames, bit for bit.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/audio.h"
#include "platform/debug/debug_draw.h"
#include "platform/engine/instances.h"
#include "platform/input/input.h"
#include "platform/input/script.h"
#include "platform/object/object.h"
#include "platform/prefs/pref_store.h"
#include "platform/system/system.h"
#include "platform/time/time.h"

namespace platform {

class World;
class Scenes;
class ComponentRegistry;
class Log;
class PhysicsWorld;
class AnimationSystem;
class UiSystem;
class SequenceRunner;
class Renderer;
class Ads;

// How an engine is made. Every service is an interface the engine holds, plugged in here;
// a slot left empty gets the engine's null (or local) one, so a test or a headless run
// needs no device. A new service follows the same pattern: its interface in its folder
// under platform/, a null implementation, a slot here, and an accessor on Engine.
struct EngineOptions {
  std::filesystem::path assetsDir = "assets";
  std::vector<std::filesystem::path> extraSceneDirs;  // searched after assets/scenes (test fixtures)
  std::filesystem::path dataDir;               // prefs, screenshots; may be empty in tests

  // --- Services.
  std::unique_ptr<PrefStore> prefs;            // the store; empty: an in-memory one
  std::unique_ptr<SystemDevice> system;        // language, browser, local clock; empty: NullSystemDevice
  // Draws the frames. Borrowed: it belongs to the window whose GL context holds its objects,
  // and must outlive the engine (or be swapped out with SetRenderer). Empty: draws nothing.
  Renderer* renderer = nullptr;
  std::unique_ptr<AdNetwork> adNetwork;        // empty: the built-in simulated network
  // Empty: JSON lines in <dataDir>/analytics.jsonl (kept in memory without a data folder).
  std::unique_ptr<AnalyticsProvider> analytics;
  std::unique_ptr<AudioDevice> audio;          // empty: the null device (nothing is heard)

  std::string language;                        // "ru", "en"; empty: the device's
  bool echoLog = true;                         // log lines also go to standard error
  double frameDelta = 1.0 / 60;                // seconds per headless frame
  Vec2 screenSize{540, 960};                   // pixels
  std::function<void(ComponentRegistry&)> registerGame;  // the game's component types
  bool debugDraw = false;                      // draw the debug view's shapes over the world
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine the game's static accessors go through: the one that ran or was made
  // last, while it lives; then the newest one left alive (nullptr when none is).
  static Engine* Current();

  World& world() { return *world_; }
  Scenes& scenes() { return *scenes_; }
  ComponentRegistry& registry() { return *registry_; }
  Time& time() { return time_; }
  Input& input() { return input_; }
  PrefStore& prefs() { return *prefs_; }
  Audio& audio() { return *audio_; }
  Log& log() { return *log_; }
  SystemServices& system() { return *system_; }
  PhysicsWorld& physics() { return *physics_; }
  AnimationSystem& animation() { return *animation_; }
  UiSystem& ui() { return *ui_; }
  DebugDraw& debugDraw() { return debugDraw_; }
  SequenceRunner& sequences() { return *sequences_; }
  // The game's single instances in this engine (see InstanceSlots).
  InstanceSlots& instances() { return instances_; }
  Ads& ads() { return *ads_; }
  AnalyticsProvider& analytics() { return *analytics_; }
  const EngineOptions& options() const { return options_; }

  // Loads a scene now, replacing everything not marked to survive. Objects destroyed
  // during the new scene's Awake are gone when it returns. On failure the message
  // names the file, object and field, and the world holds no part of it.
  bool LoadScene(std::string_view name, std::string* error);
  // Loads a scene at the end of this frame (the game's reload).
  void RequestSceneLoad(std::string_view name);
  void ReloadActiveScene();
  const std::string& activeSceneName() const;
  // Set when a scene load requested during play failed; the run should stop.
  const std::string& sceneLoadError() const { return sceneLoadError_; }
  int sceneLoadCount() const { return sceneLoads_; }

  // Input sources: a timeline (headless) and/or events from a window.
  void SetScript(InputScript script) { script_ = std::move(script); }
  bool hasScript() const { return script_.has_value(); }
  const InputScript* script() const { return script_ ? &*script_ : nullptr; }
  void QueueInput(const InputEvent& event) { queuedInput_.push_back(event); }
  void SetScreenSize(Vec2 size) { input_.SetScreenSize(size); }
  // Problems met while playing the timeline (a widget path that shows nothing).
  const std::vector<std::string>& scriptProblems() const { return scriptProblems_; }

  // Swaps the renderer while running (the window draws nothing while minimised); nullptr
  // puts the null one back. Borrowed, as EngineOptions::renderer.
  void SetRenderer(Renderer* renderer);
  Renderer& renderer() const { return *renderer_; }

  // One frame of `realDelta` seconds (headless: the fixed frame delta).
  void RunFrame(double realDelta);
  void RunFrame() { RunFrame(options_.frameDelta); }
  // afterFrame, when given, runs after each frame (reports, traces).
  void RunFrames(long long count, const std::function<void()>& afterFrame = {});
  // Runs headless frames until real time (frames x frame delta) reaches `seconds`, or a quit;
  // real time, so a paused game clock (time scale 0) cannot make it run forever.
  void RunSeconds(double seconds, const std::function<void()>& afterFrame = {});

  // Runs fn on the main thread before the next Update. Safe from any thread.
  void Post(std::function<void()> fn);

  // A quit was asked for (by the game, the timeline or the window).
  bool quitRequested() const;
  void RequestQuit() { quit_ = true; }

 private:
  void DoSceneLoad(const std::string& name);

  EngineOptions options_;
  std::unique_ptr<Log> log_;
  std::unique_ptr<ComponentRegistry> registry_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<SystemDevice> device_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<SystemServices> system_;
  Time time_;
  Input input_;
  DebugDraw debugDraw_;
  InstanceSlots instances_;
  std::unique_ptr<SequenceRunner> sequences_;
  std::unique_ptr<World> world_;
  std::unique_ptr<Scenes> scenes_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<AnimationSystem> animation_;
  std::unique_ptr<UiSystem> ui_;
  std::unique_ptr<Ads> ads_;
  std::unique_ptr<AnalyticsProvider> analytics_;
  std::unique_ptr<Renderer> nullRenderer_;
  Renderer* renderer_ = nullptr;  // never null: the plugged one or nullRenderer_

  std::optional<InputScript> script_;
  std::vector<InputEvent> queuedInput_;
  std::vector<InputEvent> frameEvents_;
  std::vector<std::string> scriptProblems_;
  std::optional<std::string> pendingLoad_;
  std::string sceneLoadError_;
  int sceneLoads_ = 0;
  bool quit_ = false;

  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
};

}  // namespace platform
