#include "app/bot.h"

#include <optional>
#include <random>

#include "app/round_log.h"
#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/ui/ui.h"

namespace app {

namespace {

RoundPlan Draw(std::mt19937_64& random) {
  auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  RoundPlan p;
  p.press = uniform(0.2, 0.8);
  // From quick taps through the crouch hold to past the late-jump lean.
  p.release = p.press + uniform(0.05, 2.6);
  p.airPress = p.release + uniform(0.05, 0.6);
  p.airRelease = p.airPress + uniform(0.0, 2.0);
  return p;
}

void Pointer(platform::Engine& engine, platform::InputEvent::Kind kind) {
  platform::InputEvent e;
  e.kind = kind;
  e.position = engine.input().screenSize() * 0.5f;
  engine.QueueInput(e);
}

// The end-of-round screen's retry button, and how long it may take to show (seconds).
constexpr const char* kRetryButton = "Canvas/GameOver/Card/Restart";
constexpr double kEndScreenWait = 4;

bool Tap(platform::Engine& engine, RoundLog& log, const char* path);

// What covers the game until a player answers it: the privacy prompt of a first start
// (accepted) and an advert on screen (closed as soon as its close button shows).
constexpr const char* kCovers[] = {"Privacy/Card/Accept", "Adverts/Interstitial/Close", "Adverts/Rewarded/Close"};

// Taps the first cover's button that shows; false when none does.
bool ClearCovers(platform::Engine& engine, RoundLog& log) {
  for (const char* path : kCovers)
    if (engine.ui().LocateWidget(path)) return Tap(engine, log, path);
  return false;
}

// Real seconds a cover (an advert before its close button) may add to a wait.
constexpr double kCoverAllowance = 30;

// Runs frames until the widget at `path` is shown; false if it never is within `seconds` of
// game time. Covers that come up meanwhile are answered; an advert stops the game's clock,
// so the wait also ends after that much real time and the cover allowance.
bool WaitForWidget(platform::Engine& engine, RoundLog& log, const char* path, double seconds) {
  const double until = engine.time().time() + seconds;
  const double realUntil = engine.time().realTime() + seconds + kCoverAllowance;
  while (!engine.ui().LocateWidget(path)) {
    if (engine.quitRequested() || engine.time().time() >= until || engine.time().realTime() >= realUntil)
      return false;
    if (ClearCovers(engine, log)) continue;
    engine.RunFrame();
    log.AfterFrame(engine);
  }
  return true;
}

// Presses and releases the pointer on the widget's centre, one frame each, as a finger would.
bool Tap(platform::Engine& engine, RoundLog& log, const char* path) {
  std::optional<platform::Vec2> at = engine.ui().LocateWidget(path);
  if (!at) return false;
  for (auto kind : {platform::InputEvent::Kind::PointerDown, platform::InputEvent::Kind::PointerUp}) {
    platform::InputEvent e;
    e.kind = kind;
    e.position = *at;
    engine.QueueInput(e);
    engine.RunFrame();
    log.AfterFrame(engine);
  }
  return true;
}

}  // namespace

std::optional<RoundOutcome> PlayRound(platform::Engine& engine, const RoundPlan& plan, RoundLog& log, double limit) {
  const double frame = engine.options().frameDelta;
  const bool airHold = plan.airRelease > plan.airPress;
  bool pressed = false, released = false, airPressed = false, airReleased = false;
  std::optional<RoundOutcome> outcome;
  while (!engine.quitRequested()) {
    // Whatever covers the round is answered first; under an advert the game's clock stands
    // still until it closes, so the plan waits with it.
    if (ClearCovers(engine, log)) continue;
    if (engine.input().blocked()) {
      engine.RunFrame();
      log.AfterFrame(engine);
      continue;
    }
    const double t = log.roundTime(engine);
    // One change of the finger a frame, as a real finger gives.
    if (!pressed && t + frame / 2 >= plan.press) pressed = true, Pointer(engine, platform::InputEvent::Kind::PointerDown);
    else if (pressed && !released && t + frame / 2 >= plan.release)
      released = true, Pointer(engine, platform::InputEvent::Kind::PointerUp);
    else if (airHold && released && !airPressed && t + frame / 2 >= plan.airPress)
      airPressed = true, Pointer(engine, platform::InputEvent::Kind::PointerDown);
    else if (airPressed && !airReleased && t + frame / 2 >= plan.airRelease)
      airReleased = true, Pointer(engine, platform::InputEvent::Kind::PointerUp);
    engine.RunFrame();
    log.AfterFrame(engine);
    if (log.endedThisFrame()) {
      outcome = log.endedThisFrame();
      break;
    }
    if (t > plan.press + limit) break;
  }
  if ((pressed && !released) || (airPressed && !airReleased)) Pointer(engine, platform::InputEvent::Kind::PointerUp);
  return outcome;
}

nlohmann::json RunBot(platform::Engine& engine, const BotOptions& options, RoundLog& log) {
  std::mt19937_64 random(options.seed);
  int landings = 0, targetLandings = 0, ragdolls = 0, unfinished = 0;
  int played = 0;
  std::string stopped;  // why the bot ended before its rounds were played

  while (played < options.rounds && !engine.quitRequested()) {
    // Wait for the round to begin (the scene starts in play after a restart).
    int guard = 0;
    while (!log.roundStarted() && !engine.quitRequested() && guard++ < 600) {
      if (ClearCovers(engine, log)) continue;
      engine.RunFrame();
      log.AfterFrame(engine);
    }
    if (!log.roundStarted()) {
      if (!engine.quitRequested()) stopped = "round " + std::to_string(played + 1) + " did not begin within 600 frames";
      break;
    }
    if (auto* manager = engine.world().FindFirstActive<game::GameManager>(); manager && !options.place) {
      // It reads the stored place and character in its Start: a scene loaded this frame has not run it yet.
      if (!manager->started()) {
        engine.RunFrame();
        log.AfterFrame(engine);
      }
      // The places in turn, then the next character.
      int count = static_cast<int>(manager->trickPlaces.size());
      if (count > 0) {
        int wantPlace = played % count;
        int wantSkin = static_cast<int>((played / count) % std::max<size_t>(1, manager->characterTemplates.size()));
        if (manager->PlaceIndex() != wantPlace || manager->SkinIndex() != wantSkin) {
          manager->SetPlaceIndex(wantPlace);
          manager->SetSkinIndex(wantSkin);
          game::GameController::Instance().SetRestartFlag(1);
          engine.ReloadActiveScene();
          engine.RunFrame();
          log.AfterFrame(engine);
          continue;
        }
      }
    }

    RoundPlan plan = Draw(random);
    std::optional<RoundOutcome> outcome = PlayRound(engine, plan, log, options.roundLimit);
    const bool ended = outcome.has_value();
    if (ended) {
      if (outcome->ending == "landing") {
        ++landings;
        if (!outcome->roundFailed) ++targetLandings;
      } else {
        ++ragdolls;
      }
    }
    if (!ended) {
      ++unfinished;
      nlohmann::json stuck = {{"event", "stuck"}, {"place", 0}, {"press", plan.press}, {"release", plan.release},
                              {"airPress", plan.airPress}, {"airRelease", plan.airRelease}};
      if (auto* manager = engine.world().FindFirstActive<game::GameManager>()) stuck["place"] = manager->PlaceIndex();
      log.Print(stuck);
    }
    ++played;
    // A finished round shows the end-of-round screen; the next round starts from its retry
    // button. A stuck round has no such screen and restarts the way the button would.
    const bool endScreen = ended && WaitForWidget(engine, log, kRetryButton, kEndScreenWait);
    if (ended && !endScreen) log.Print({{"event", "noEndScreen"}, {"button", kRetryButton}});
    if (played < options.rounds) {
      const int loads = engine.sceneLoadCount();
      if (!endScreen || !Tap(engine, log, kRetryButton) || engine.sceneLoadCount() == loads) {
        game::GameController::Instance().SetRestartFlag(1);
        engine.ReloadActiveScene();
        engine.RunFrame();
        log.AfterFrame(engine);
      }
    }
  }
  nlohmann::json summary = {{"event", "bot"},         {"rounds", played},         {"landings", landings},
                             {"targetLandings", targetLandings}, {"ragdolls", ragdolls}, {"unfinished", unfinished},
                             {"seed", options.seed}};
  if (played < options.rounds) {
    if (stopped.empty() && !engine.sceneLoadError().empty()) stopped = engine.sceneLoadError();
    if (stopped.empty()) stopped = "the game asked to quit";
    summary["stopped"] = stopped;
  }
  return summary;
}

}  // namespace app
