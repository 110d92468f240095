/*
 * Gathers the state of a running engine into one JSON object: time and scene, the game's counters,
 * the finished round, sounds, what is on screen and what the adverts did. BuildReport starts the
 * object and passes it by reference to AddRoundOutcome, AddScreen and AddAdverts, which each add
 * their own keys. It reads the engine as it stands at the call, so it describes the last frame
 * run.
 */
#include "app/report.h"

#include "app/round_log.h"
#include "platform/ads/ads.h"
#include "core/game_controller.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/system/log.h"
#include "platform/ui/widgets.h"
#include "ui/ui_manager.h"

namespace app {

namespace {

// What the screen shows: the active panels, every shown text and every button that takes a click.
void AddScreen(platform::Engine& engine, nlohmann::json& r) {
  // Stays an empty array, not null, when the scene has no active UIManager.
  nlohmann::json panels = nlohmann::json::array();
  if (auto* ui = engine.world().FindFirstActive<game::UIManager>()) {
    // The order of this list is the order of the names in the report. A panel may be unset, hence
    // the null check before its state is read.
    for (auto* panel : {&ui->menuPanel, &ui->gameOverPanel, &ui->playPanel, &ui->chooserPanel, &ui->reservedPanel,
                        &ui->adOverlay})
      if (platform::GameObject* o = panel->get(); o && o->activeInHierarchy()) panels.push_back(o->name());
  }
  r["panels"] = std::move(panels);
  nlohmann::json labels = nlohmann::json::object();
  std::vector<platform::Text*> texts;
  // Labels are keyed by object path, so of two shown texts with the same path only the later one
  // found is kept. Buttons go into an array, where such a pair appears twice.
  engine.world().FindAll(texts);
  for (platform::Text* text : texts)
    if (text->isActiveAndEnabled()) labels[text->gameObject().Path()] = text->text();
  r["labels"] = std::move(labels);
  nlohmann::json buttons = nlohmann::json::array();
  std::vector<platform::Button*> all;
  engine.world().FindAll(all);
  for (platform::Button* button : all)
    if (button->IsInteractable()) buttons.push_back(button->gameObject().Path());
  r["buttons"] = std::move(buttons);
}

// What the adverts did in this run.
void AddAdverts(platform::Engine& engine, nlohmann::json& r) {
  platform::Ads& ads = engine.ads();
  const platform::Ads::Stats& s = ads.stats();
  const platform::AdScreenState& screen = ads.screen();
  // Remains JSON null unless a full-screen advert is up; a banner is told by its own key below.
  nlohmann::json onScreen = nullptr;
  if (screen.fullScreen) onScreen = platform::AdFormatName(screen.fullScreenFormat);
  // In nlohmann::json a braced list of pairs that each begin with a string becomes an object, so
  // "shown" is a nested object with two counts.
  r["ads"] = {{"network", ads.network().name()},
              {"started", ads.initialized()},
              {"requested", s.requested},
              {"loaded", s.loaded},
              {"failed", s.failed},
              {"shown", {{"interstitial", s.shownInterstitials}, {"rewarded", s.shownVideos}}},
              {"closed", s.closed},
              {"rewarded", s.rewarded},
              {"banner", screen.banner != 0},
              {"onScreen", onScreen}};
}

}  // namespace

nlohmann::json BuildReport(platform::Engine& engine) {
  nlohmann::json r;
  r["scene"] = engine.activeSceneName();
  r["frames"] = engine.time().frameCount();
  r["time"] = engine.time().time();
  // Found, not made: a report must not add a controller to a scene without one.
  auto* controller = engine.world().FindFirstActive<game::GameController>();
  // The counters exist only with a controller. Without one, "state" is null and inputEnabled and
  // the counts are left out, so a reader should check "state" first.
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
  // The comparison adds 0 or 1: the levels Info, Error, Error give 2.
  for (auto& line : engine.log().lines()) errors += line.level == platform::LogLevel::Error;
  r["logErrors"] = errors;
  AddRoundOutcome(engine, r);
  r["sounds"] = engine.audio().PlayedNames();
  AddScreen(engine, r);
  AddAdverts(engine, r);
  // This key is present only when there is a problem to list.
  if (!engine.scriptProblems().empty()) r["scriptProblems"] = engine.scriptProblems();
  return r;
}

}  // namespace app
