// The game's canvas on a real headless engine: the fixture scene with the store, the
// game controller, a game manager with three places and the canvas template.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/time/sequence.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "testing/fixture.h"
#include "ui/block_content.h"
#include "ui/snap_scrolling.h"
#include "ui/ui_manager.h"

namespace ui_game {

inline const std::vector<std::string> kPanels = {"Menu", "GameOver", "Play", "Chooser", "Reserved"};

class Game {
 public:
  // A fresh engine on `store` (kept by the caller, so a reload or a "restart" keeps it).
  explicit Game(platform::PrefStore& store, const std::string& scene = "ui_game_flow",
                const std::string& language = "en") {
    testing_support::GameOptions o;
    o.language = language;
    o.store = &store;
    engine = testing_support::MakeEngine(o);
    testing_support::LoadOrFail(*engine, scene);
    engine->RunFrame();
  }

  platform::Engine& e() { return *engine; }
  game::GameController& controller() { return game::GameController::Instance(); }
  game::GameManager& manager() { return game::GameManager::Instance(); }
  game::UIManager& ui() { return game::UIManager::Instance(); }
  game::SnapScrolling& list() { return *Find("Canvas/Chooser/List/Content").GetComponent<game::SnapScrolling>(); }
  game::BlockContent& bar() { return *Find("Canvas/Chooser/List/Content").GetComponent<game::BlockContent>(); }
  platform::ScrollRect& scroll() { return *Find("Canvas/Chooser/List").GetComponent<platform::ScrollRect>(); }

  platform::GameObject& Find(const std::string& path) {
    platform::GameObject* o = engine->world().FindByPath(path);
    if (!o) ADD_FAILURE() << "no object at " << path;
    return *o;
  }
  bool Active(const std::string& path) { return Find(path).activeInHierarchy(); }
  std::string Label(const std::string& path) { return Find(path).GetComponent<platform::Text>()->text(); }
  platform::Button& ButtonAt(const std::string& path) { return *Find(path).GetComponent<platform::Button>(); }
  // A click through the button itself, as the pointer's release on it would give.
  void Click(const std::string& path) { ButtonAt(path).Click(); }

  // Which of the five panels are active, by name.
  std::map<std::string, bool> Panels() {
    std::map<std::string, bool> out;
    for (auto& p : kPanels) out[p] = Find("Canvas/" + p).activeSelf();
    return out;
  }

  void RunSeconds(double seconds) { engine->RunSeconds(engine->time().time() + seconds); }
  // Runs frames until the end-of-frame scene load a button asked for has happened.
  void RunUntilReloaded() {
    int loads = engine->sceneLoadCount();
    for (int i = 0; i < 5 && engine->sceneLoadCount() == loads; ++i) engine->RunFrame();
    ASSERT_GT(engine->sceneLoadCount(), loads) << "the scene was not reloaded";
    engine->RunFrame();  // the reloaded scene's Starts
  }

  // Menu -> chooser on the character list, as the play button does.
  void OpenCharacters() {
    Click("Canvas/Menu/Play");
    engine->RunFrame();
  }
  // Moves the list to entry `index` and lets one fixed step select it.
  void SelectEntry(int index) {
    game::SnapScrolling& l = list();
    l.content->SetAnchoredPosition({l.cellPositions[static_cast<size_t>(index)].x, 0});
    l.FixedUpdate();
  }

  std::unique_ptr<platform::Engine> engine;
};

}  // namespace ui_game
