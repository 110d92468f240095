// What --report tells about the screen: active panels, shown texts, clickable buttons.
#include <gtest/gtest.h>

#include "app/report.h"
#include "ads/ads_support.h"
#include "ui/ui_game.h"

namespace {

using ui_game::Game;

// Sets up a game over an in-memory store, asks app::BuildReport for the JSON of its engine, and
// compares panels, labels, buttons and adverts with what should be on screen. The result describes
// the moment of the call, so it is built anew after each change to the game. Run moves the game's
// time forward, which the adverts need. The store is declared before the game that uses it and
// therefore outlives it.
TEST(ScreenReport, ListsTheActivePanelsTheShownTextsAndTheClickableButtons) {
  platform::MemoryPrefStore store;
  Game g(store);
  nlohmann::json r = app::BuildReport(g.e());
  EXPECT_EQ(r["panels"], nlohmann::json::array({"Menu"}));
  EXPECT_EQ(r["labels"]["Canvas/Menu/Play/Label"], "Play");
  EXPECT_EQ(r["labels"]["Canvas/Menu/Title"], "SOMERSAULT");
  EXPECT_FALSE(r["labels"].contains("Canvas/Play/Flips"));  // on a hidden panel
  // JSON arrays compare element by element, so the order of the buttons matters too.
  EXPECT_EQ(r["buttons"], nlohmann::json::array({"Canvas/Menu/Play", "Canvas/Menu/Characters", "Canvas/Menu/Tricks",
                                                  "Canvas/Menu/FirstLink", "Canvas/Menu/SecondLink",
                                                  "Canvas/Menu/Social/Facebook", "Canvas/Menu/Social/Twitter",
                                                  "Canvas/Menu/Restart", "Canvas/Menu/Sound"}));
  EXPECT_EQ(r["sounds"], nlohmann::json::array()) << "headless, nothing has played yet";

  g.OpenCharacters();
  g.SelectEntry(1);  // locked: the action button still takes clicks
  g.ButtonAt("Canvas/Chooser/Back").SetInteractable(false);
  r = app::BuildReport(g.e());
  EXPECT_EQ(r["panels"], nlohmann::json::array({"Chooser"}));
  EXPECT_EQ(r["labels"]["Canvas/Chooser/Action/Label"], "Unlock");
  EXPECT_EQ(r["labels"]["Canvas/Chooser/CharacterTitle"], "Choose a character");
  EXPECT_EQ(r["buttons"], nlohmann::json::array({"Canvas/Chooser/Home", "Canvas/Chooser/Action"}));
}

TEST(ScreenReport, TheAdOverlayCountsAsAPanelWhileAnInterstitialShows) {
  platform::MemoryPrefStore store;
  // The count goes in before the game is built, so it is there from the start.
  store.SetInt("GameLoseCount", 2);
  ads_test::Game g(store);
  // Gives the adverts time to load: the next test finds all three loaded after the same 0.6 s.
  g.Run(0.6);
  game::GameController::Instance().SetState(game::GameState::RoundOver);
  game::UIManager::Instance().RefreshPanels();
  nlohmann::json r = app::BuildReport(g.e());
  EXPECT_EQ(r["panels"], nlohmann::json::array({"Menu", "AdOverlay"}));
}

TEST(ScreenReport, TellsWhatTheAdvertsDidInThisRun) {
  platform::MemoryPrefStore store;
  ads_test::Game g(store);
  g.Run(0.6);
  // The whole object is compared, so a field added to the report must be added here as well.
  EXPECT_EQ(app::BuildReport(g.e())["ads"],
            (nlohmann::json{{"network", "simulated"}, {"started", true}, {"requested", 3}, {"loaded", 3},
                            {"failed", 0}, {"shown", {{"interstitial", 0}, {"rewarded", 0}}}, {"closed", 0},
                            {"rewarded", 0}, {"banner", true}, {"onScreen", nullptr}}));
  game::AdsManager::ShowRewarded({});
  // At this point the reward is already counted while the video is still on screen.
  g.Run(5.5);
  nlohmann::json ads = app::BuildReport(g.e())["ads"];
  EXPECT_EQ(ads["shown"]["rewarded"], 1);
  EXPECT_EQ(ads["rewarded"], 1);
  EXPECT_EQ(ads["onScreen"], "rewarded");
}

}  // namespace
