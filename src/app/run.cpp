#include "app/run.h"

#include <unistd.h>

#include <iostream>

#include "app/bot.h"
#include "app/report.h"
#include "app/round_log.h"
#include "app/window_runner.h"
#include "core/game_controller.h"
#include "core/game_manager.h"
#include "core/register_game.h"
#include "platform/engine/engine.h"
#include "platform/input/script.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/system/log.h"
#include "platform/system/system.h"

namespace app {

namespace {

// In the window's title bar.
constexpr const char* kGameTitle = "Somersault";

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : p.parent_path();
}

// Opens the store in the data folder; damage found on the way is reported, not fatal.
std::unique_ptr<platform::SqlitePrefStore> OpenStore(const std::filesystem::path& dataDir,
                                                     std::vector<std::string>& problems) {
  return platform::SqlitePrefStore::Open(dataDir / "prefs.sqlite3",
                                         [&problems](std::string_view m) { problems.emplace_back(m); });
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
  std::filesystem::path dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  std::vector<std::string> problems;
  auto store = OpenStore(dataDir, problems);
  for (auto& p : problems) err << p << "\n";
  if (!store) return 1;
  const auto& a = options.prefsArgs;
  if (a[0] == "list") {
    for (auto& e : store->List()) out << e.key << " = " << e.text << "\n";
  } else if (a[0] == "get") {
    if (!store->HasKey(a[1])) {
      err << "no key '" << a[1] << "'\n";
      return 1;
    }
    for (auto& e : store->List())
      if (e.key == a[1]) out << e.text << "\n";
  } else if (a[0] == "set") {
    store->SetInt(a[1], std::stoi(a[2]));
  } else if (a[0] == "delete") {
    store->Delete(a[1]);
  }
  return 0;
}

int RunGame(const Options& options, std::ostream& out, std::ostream& err) {
  std::filesystem::path dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    err << "cannot create the data folder " << dataDir << ": " << ec.message() << "\n";
    return 1;
  }
  std::vector<std::string> storeProblems;
  auto store = OpenStore(dataDir, storeProblems);
  if (!store) {
    for (auto& p : storeProblems) err << p << "\n";
    return 1;
  }
  // The window comes first: the engine starts at its drawable size.
  std::unique_ptr<GameWindow> window;
  // The bot plays headless frames as fast as it can.
  if (!options.headless && !options.botRounds) {
    std::string why;
    platform::WindowOptions wo;
    wo.title = kGameTitle;
    window = GameWindow::Open(wo, &why);
    if (!window) err << "No window (" << why << "): playing headless." << std::endl;
  }

  platform::EngineOptions eo;
  eo.assetsDir = FindAssets(options);
  eo.dataDir = dataDir;
  eo.prefs = std::move(store);
  eo.language = options.language;
  // The desktop's language either way; its browser only for a game on screen.
  eo.system = std::make_unique<platform::DesktopSystemDevice>(/*openAddresses=*/window != nullptr);
  if (window) eo.screenSize = window->DrawableSize();
  eo.registerGame = game::RegisterGameComponents;
  platform::Engine engine(std::move(eo));
  engine.log().SetLevel(options.logLevel);
  for (auto& p : storeProblems) engine.log().Error(p);

  if (!options.script.empty()) {
    std::string error;
    auto script = platform::InputScript::Load(options.script, &error);
    if (!script) {
      err << error << "\n";
      return 2;
    }
    engine.SetScript(std::move(*script));
  }

  std::string error;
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

  RoundLog rounds(out);
  if (!options.trace.empty() && !rounds.OpenTrace(options.trace.string(), &error)) {
    err << error << "\n";
    return 2;
  }
  if (options.botRounds) {
    out << RunBot(engine, {*options.botRounds, options.seed, options.round}, rounds).dump() << std::endl;
  } else if (window) {
    window->Run(engine, {options.frames, options.seconds}, [&](long long frame) {
      if (frame > 0) rounds.AfterFrame(engine);
    });
    rounds.AfterFrame(engine);
  } else {
    RunWatched(engine, options.frames, options.seconds ? *options.seconds : DefaultHeadlessSeconds(engine), rounds);
  }

  if (!engine.sceneLoadError().empty()) {
    err << "stopped: " << engine.sceneLoadError() << "\n";
    return 1;
  }
  if (options.report) out << BuildReport(engine).dump() << std::endl;
  for (auto& p : engine.scriptProblems()) err << p << "\n";
  return engine.scriptProblems().empty() ? 0 : 3;
}

}  // namespace app
