#include "app/report.h"

#include "app/round_log.h"
#include "core/game_controller.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/system/log.h"

namespace app {

nlohmann::json BuildReport(platform::Engine& engine) {
  nlohmann::json r;
  r["scene"] = engine.activeSceneName();
  r["frames"] = engine.time().frameCount();
  r["time"] = engine.time().time();
  // Found, not made: a report must not add a controller to a scene without one.
  auto* controller = engine.world().FindFirstActive<game::GameController>();
  if (controller) {
    r["state"] = std::string(game::GameStateName(controller->State()));
    r["inputEnabled"] = controller->inputEnabled;
    r["flipCount"] = controller->FlipCount();
    r["bestFlipCount"] = controller->BestFlipCount();
    r["loseCount"] = controller->LoseCount();
  } else {
    r["state"] = nullptr;
  }
  size_t errors = 0;
  for (auto& line : engine.log().lines()) errors += line.level == platform::LogLevel::Error;
  r["logErrors"] = errors;
  AddRoundOutcome(engine, r);
  if (!engine.scriptProblems().empty()) r["scriptProblems"] = engine.scriptProblems();
  return r;
}

}  // namespace app
