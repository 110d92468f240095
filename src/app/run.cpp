#include "app/run.h"

#include <unistd.h>

#include <iostream>
#include <memory>

#include "app/bot.h"
#include "app/register_game.h"
#include "app/report.h"
#include "app/round_log.h"
#include "app/window_host.h"
#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/ads/simulated_network.h"
#include "platform/engine/engine.h"
#include "platform/input/script.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/scene.h"
#include "platform/render/window.h"
#include "platform/system/host.h"
#include "platform/system/log.h"
#include "platform/system/system.h"
#include "platform/system/printable.h"

namespace app {

namespace {

// In the window's title bar.
constexpr const char* kGameTitle = "Somersault";

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : p.parent_path();
}

// Where the store's messages go: kept until the engine's log exists, then written there as
// they come (a write that fails mid-game gets its line too).
class StoreMessages {
 public:
  platform::SqlitePrefStore::Options Options() {
    platform::SqlitePrefStore::Options o;
    o.onError = [this](std::string_view m) { Add(platform::LogLevel::Error, m); };
    o.onInfo = [this](std::string_view m) { Add(platform::LogLevel::Info, m); };
    return o;
  }
  void SendTo(platform::Log& log) {
    log_ = &log;
    for (auto& line : early_) Add(line.level, line.text);
    early_.clear();
  }
 private:
  void Add(platform::LogLevel level, std::string_view text) {
    if (!log_) return early_.push_back({level, std::string(text)});
    if (level == platform::LogLevel::Error) log_->Error(text);
    else log_->Info(text);
  }
  platform::Log* log_ = nullptr;
  std::vector<platform::LogLine> early_;
};

std::filesystem::path StorePath(const std::filesystem::path& dataDir) { return dataDir / "prefs.sqlite3"; }

// 0 when everything printed reached standard output, else 1 with a line saying so.
int Written(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return 0;
  err << "somersault: could not write to standard output (is it closed, or the disk full?)\n";
  return 1;
}

// Seconds a headless run lasts when neither --frames nor --seconds is given.
double DefaultHeadlessSeconds(const platform::Engine& engine) {
  // Long enough after the last scripted input to see the end-of-round screen.
  if (const auto* s = engine.script()) return s->endTime() + 4.0;
  return 5.0;
}

}  // namespace

std::filesystem::path FindAssets(const Options& options) {
  if (!options.assetsDir.empty()) return options.assetsDir;
  auto beside = ExecutableDir() / "assets";
  if (std::filesystem::exists(beside / "scenes")) return beside;
  return SOMERSAULT_SOURCE_ASSETS;
}

RoundStart StartInRound(platform::Engine& engine, std::optional<int> place, std::string* error) {
  auto* manager = engine.world().FindFirstActive<game::GameManager>();
  auto* controller = engine.world().FindFirstActive<game::GameController>();
  const std::string scene = engine.activeSceneName();
  if (!manager || !controller) {
    if (error) *error = "the scene '" + scene + "' has no round to start";
    return RoundStart::Refused;
  }
  if (place && (*place < 0 || *place >= manager->PlaceCount())) {
    const int count = manager->PlaceCount();
    const std::string has = count == 0   ? "no places"
                            : count == 1 ? "only place 0"
                                         : "places 0 to " + std::to_string(count - 1);
    if (error) *error = "--round " + std::to_string(*place) + ": the scene '" + scene + "' has " + has;
    return RoundStart::Refused;
  }
  if (place) manager->SetPlaceIndex(*place);
  controller->SetRestartFlag(1);
  std::string why;
  if (!engine.LoadScene(scene, &why)) {
    if (error) *error = "cannot start: " + why;
    return RoundStart::LoadFailed;
  }
  return RoundStart::Started;
}

int RunPrefs(const Options& options, std::ostream& out, std::ostream& err) {
  const std::filesystem::path dataDir = DataDir(options);
  platform::SqlitePrefStore::Options so;
  so.onError = so.onInfo = [&err](std::string_view m) { err << m << "\n"; };
  auto store = platform::SqlitePrefStore::Open(StorePath(dataDir), std::move(so));
  // Keys and values are whatever was stored: shown escaped, whole.
  auto shown = [](const std::string& text) { return platform::Printable(text, std::string::npos); };
  const auto& a = options.prefsArgs;
  if (a[0] == "list" || a[0] == "get") {
    if (!store->valuesKnown()) {
      err << "somersault prefs: could not read " << store->path().string() << " (" << store->lastError() << ")\n";
      return 1;
    }
    if (a[0] == "list") {
      for (auto& e : store->List()) out << shown(e.key) << " = " << shown(e.text) << "\n";
      return Written(out, err);
    }
    if (!store->HasKey(a[1])) {
      err << "somersault prefs: no key '" << platform::Printable(a[1]) << "'\n";
      return 1;
    }
    for (auto& e : store->List())
      if (e.key == a[1]) out << shown(e.text) << "\n";
    return Written(out, err);
  }
  if (a[0] == "set") store->SetInt(a[1], std::stoi(a[2]));
  else store->Delete(a[1]);
  // A busy file gets the same bounded wait the game gives it; then the tool says so.
  if (!store->Flush(platform::SqlitePrefStore::kBusyWindow)) {
    err << "somersault prefs: " << a[0] << " " << platform::Quoted(a[1]) << " was not written to "
        << store->path().string() << ": " << store->lastError() << "\n";
    return 1;
  }
  return 0;
}

int RunGame(const Options& options, std::ostream& out, std::ostream& err) {
  // Everything the run keeps lives here: in a browser the frame loop outlives this call.
  struct Session {
    std::unique_ptr<WindowSession> window;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<RoundLog> rounds;
  };
  auto session = std::make_shared<Session>();

  // Everything the command line names is checked before anything is written: a mistake
  // leaves the store (and the player's next launch) as it was.
  const bool headless = options.headless || options.botRounds;
  std::optional<platform::InputScript> script;
  if (!options.script.empty()) {
    // A headless run's length is known in advance; a window's frames are real time.
    double runEnd = platform::InputScript::kMaxSeconds;
    if (options.seconds) runEnd = *options.seconds;
    else if (options.frames && headless) runEnd = static_cast<double>(*options.frames) * platform::EngineOptions{}.frameDelta;
    std::string error;
    script = platform::InputScript::Load(options.script, &error, runEnd);
    if (!script) {
      err << error << "\n";
      return 2;
    }
  }
  session->rounds = std::make_unique<RoundLog>(out);
  RoundLog& rounds = *session->rounds;
  std::string error;
  if (!options.trace.empty() && !rounds.OpenTrace(options.trace.string(), &error)) {
    err << error << "\n";
    return 2;
  }

  // The scene's files are read on other threads while the store opens and the engine starts.
  const std::filesystem::path assetsDir = FindAssets(options);
  const std::shared_ptr<void> readAhead = platform::Scenes::ReadAhead(assetsDir, options.scene);

  const auto madeDataDir = MakeDataDir(options, err);
  if (!madeDataDir) return 1;
  const std::filesystem::path& dataDir = *madeDataDir;
  StoreMessages storeMessages;
  auto store = platform::SqlitePrefStore::Open(StorePath(dataDir), storeMessages.Options());
  // The engine owns it from here on; a pointer, as the run may outlive this call (a browser).
  platform::SqlitePrefStore* savedTo = store.get();
  // The window comes first: the engine starts at its drawable size.
  // The bot plays headless frames as fast as it can.
  const WindowLibrary* library = nullptr;
  if (!headless) {
    std::string why;
    platform::WindowOptions wo;
    wo.title = kGameTitle;
    library = LoadWindowLibrary(&why);
    if (library) session->window = library->open(wo, &why);
    if (!session->window) err << "No window (" << why << "): playing headless." << std::endl;
  }
  WindowSession* window = session->window.get();

  platform::EngineOptions eo;
  eo.assetsDir = assetsDir;
  eo.dataDir = dataDir;
  eo.prefs = std::move(store);
  eo.language = options.language;
  // The desktop's language either way; its browser only for a game on screen.
  eo.system = std::make_unique<platform::DesktopSystemDevice>(/*openAddresses=*/window != nullptr);
  eo.debugDraw = options.debugDraw;
  if (window) eo.screenSize = window->DrawableSize();
  // Sound only where someone can hear it: a window run. Headless runs keep the null device.
  std::string noSound;
  if (window) eo.audio = library->openAudio(&noSound);
  eo.registerGame = game::RegisterGameComponents;
  if (options.adsOff) eo.adNetwork = std::make_unique<platform::NullAdNetwork>();
  else eo.adNetwork = std::make_unique<platform::SimulatedAdNetwork>(options.adSettings);
  session->engine = std::make_unique<platform::Engine>(std::move(eo));
  platform::Engine& engine = *session->engine;
  engine.log().SetLevel(options.logLevel);
  storeMessages.SendTo(engine.log());
  if (!noSound.empty()) engine.log().Info(noSound + "; playing without sound");

  if (script) engine.SetScript(std::move(*script));

  if (!engine.LoadScene(options.scene, &error)) {
    err << "cannot start: " << error << "\n";
    return 1;
  }
  if (options.round || options.botRounds) {
    const RoundStart start = StartInRound(engine, options.round, &error);
    if (start != RoundStart::Started) {
      err << error << "\n";
      // A place the scene lacks is a fault of the command line, like any other option.
      return start == RoundStart::Refused ? 2 : 1;
    }
  }

  // Pointers, not references: in a browser these run after this function has returned.
  platform::Engine* live = &engine;
  RoundLog* liveRounds = &rounds;
  // Weak: the report hook must not keep the run alive once it has ended.
  platform::host::SetReportSource([run = std::weak_ptr<Session>(session)] {
    auto alive = run.lock();
    return alive ? BuildReport(*alive->engine).dump() : std::string("null");
  });

  const bool report = options.report;
  auto finish = [session, savedTo, report, &out, &err] {
    platform::Engine& e = *session->engine;
    if (!e.sceneLoadError().empty()) {
      err << "stopped: " << e.sceneLoadError() << "\n";
      return 1;
    }
    if (report) out << BuildReport(e).dump() << std::endl;
    for (auto& p : e.scriptProblems()) err << p << "\n";
    int code = e.scriptProblems().empty() ? 0 : 3;
    // Output that did not reach its file is a failed run, whatever else went well.
    std::string why;
    if (!session->rounds->CloseTrace(&why)) {
      err << why << "\n";
      code = std::max(code, 1);
    }
    out.flush();
    if (!out) {
      err << "could not write the round lines or the report to standard output (is it closed, or the disk full?)\n";
      code = std::max(code, 1);
    }
    // A change the store could not save by the end (it has named each one) fails the run.
    if (!savedTo->Flush(platform::SqlitePrefStore::kBusyWindow)) code = std::max(code, 1);
    return code;
  };

  if (options.botRounds) {
    const nlohmann::json summary = RunBot(engine, {*options.botRounds, options.seed, options.round}, rounds);
    out << summary.dump() << std::endl;
    if (summary.contains("stopped")) {
      err << "the bot played " << summary["rounds"].get<int>() << " of " << *options.botRounds
          << " rounds: " << summary["stopped"].get<std::string>() << "\n";
      return std::max(1, finish());
    }
  } else if (window) {
    return window->Run(engine, {options.frames, options.seconds},
                       [live, liveRounds](long long frame) {
                         if (frame > 0) liveRounds->AfterFrame(*live);
                       },
                       [live, liveRounds, finish] {
                         liveRounds->AfterFrame(*live);
                         return finish();
                       });
  } else {
    RunWatched(engine, options.frames, options.seconds ? *options.seconds : DefaultHeadlessSeconds(engine), rounds);
  }
  return finish();
}

}  // namespace app
