// The UI manager: panels per state, the end-of-round sequence, the buttons and labels.
#include <gtest/gtest.h>

#include "core/save_manager.h"
#include "localization/localization_base.h"
#include "platform/prefs/pref_store.h"
#include "platform/system/system.h"
#include "ui_game.h"

namespace {

using game::GameState;
using ui_game::Game;

// Drives the headless fixture scene through states, frames and button clicks, then compares
// panels, labels, stored values and the raycast result with what a player should meet. Preferences
// have to be in the store before the Game is built, because its constructor loads the scene and
// runs the first frame. A state change is followed by RefreshPanels, and in RoundOver that call
// counts the round and starts the delayed sequence that brings up the card. Tests that need the
// card therefore run game time past the delay, and those that reload the scene wait for the new
// one before reading it.
struct PanelRow {
  GameState state;
  // menu, gameOver, play, chooser, reserved; for the rows that change nothing, the
  // pattern they must leave alone.
  std::map<std::string, bool> panels;
  // How far LoseCount must rise, not its final value. The count goes back to zero on the third
  // round, so a difference holds here because the store starts empty and one round at most is
  // counted.
  int roundsCounted;
};

class PanelTable : public ::testing::TestWithParam<PanelRow> {};

// SetState and RefreshPanels are separate steps: the count rises once for the pair, in
// RefreshPanels, and SetState alone adds nothing.
TEST_P(PanelTable, RefreshPanelsShowsThePanelsOfTheState) {
  platform::MemoryPrefStore store;
  Game g(store);
  // A pattern no row produces, so "unchanged" is visible.
  const std::map<std::string, bool> mixed = {
      {"Menu", true}, {"GameOver", true}, {"Play", false}, {"Chooser", false}, {"Reserved", true}};
  for (auto& [name, on] : mixed) g.Find("Canvas/" + name).SetActive(on);
  // Taken after the scene's first frame, so anything start-up does to the counter is not charged
  // to the refresh.
  const int lose = g.controller().LoseCount();

  g.controller().SetState(GetParam().state);
  g.ui().RefreshPanels();

  // An empty map in the row stands for "leave the panels alone"; the result must then equal the
  // mixed pattern set above, all five entries of it.
  const bool unchanged = GetParam().panels.empty();
  EXPECT_EQ(g.Panels(), unchanged ? mixed : GetParam().panels);
  EXPECT_EQ(g.controller().LoseCount(), lose + GetParam().roundsCounted);
  EXPECT_EQ(g.controller().State(), GetParam().state);
}

// Fills in an entry for each of the five panels, so comparing with it also proves that the other
// four are off. Only("Play") gives Play true and Menu, GameOver, Chooser and Reserved false.
std::map<std::string, bool> Only(const std::string& panel) {
  std::map<std::string, bool> m;
  for (auto& p : ui_game::kPanels) m[p] = p == panel;
  return m;
}

// RoundOver expects no panel change although it counts a round: its switch comes later, from the
// sequence, and no frame runs in this test.
INSTANTIATE_TEST_SUITE_P(States, PanelTable,
                         ::testing::Values(PanelRow{GameState::Menu, Only("Menu"), 0},
                                           PanelRow{GameState::Playing, Only("Play"), 0},
                                           PanelRow{GameState::RoundOver, {}, 1},
                                           PanelRow{GameState::Landed, {}, 0},
                                           PanelRow{GameState::Choosing, Only("Chooser"), 0},
                                           PanelRow{GameState::Reserved, Only("Reserved"), 0}),
                         [](const auto& param) { return std::string(game::GameStateName(param.param.state)); });

TEST(StartUp, AFreshSceneShowsTheMenuWithTheStartupObjectAndTheFlipLabel) {
  platform::MemoryPrefStore store;
  Game g(store);
  EXPECT_EQ(g.Panels(), Only("Menu"));
  EXPECT_TRUE(g.Active("Canvas/Startup"));
  EXPECT_FALSE(g.Active("Canvas/AdOverlay"));
  EXPECT_EQ(g.Label("Canvas/Play/Flips"), "Flips: 0");
}

// The flag takes the place of a click on the retry button: the scene reads it while loading, so
// setting it after the Game is built would leave the menu up.
TEST(StartUp, ASceneLoadedWithTheRestartFlagLandsOnTheInPlayPanel) {
  platform::MemoryPrefStore store;
  store.SetInt("RestartFlag", 1);
  Game g(store);
  EXPECT_EQ(g.Panels(), Only("Play"));
  EXPECT_TRUE(g.controller().inputEnabled);
}

// ---------------------------------------------------------------- end of round

class EndOfRound : public ::testing::Test {
 protected:
  platform::MemoryPrefStore store;
  // Must stay below the store: members are built in order and destroyed in reverse, and the engine
  // keeps a pointer to the store for its whole life.
  Game g{store};

  // Ends a round as the game does, and returns the game time at that moment.
  double EndRound(bool failed) {
    // Going through Playing first puts the in-play panel up, whatever the round before left on
    // screen, and counts nothing.
    g.controller().SetState(GameState::Playing);
    g.ui().RefreshPanels();
    // Set before the RoundOver refresh so that the sequence it starts finds this round's result,
    // not the previous one's.
    g.manager().roundFailed = failed;
    g.controller().SetState(GameState::RoundOver);
    g.ui().RefreshPanels();
    return g.e().time().time();
  }
  // Runs frames up to the last one before `deadline`.
  void RunUntilJustBefore(double deadline) {
    while (g.e().time().time() + g.e().options().frameDelta < deadline - 1e-9) g.e().RunFrame();
  }
};

TEST_F(EndOfRound, ThePanelAppearsTwoSecondsAfterTheRoundEndsAndNotBefore) {
  const double end = EndRound(true);
  // Stops at the last time t where one more frame would reach the deadline, so the single RunFrame
  // below is the one that crosses it.
  RunUntilJustBefore(end + game::UIManager::kGameOverDelay);
  EXPECT_FALSE(g.Active("Canvas/GameOver"));
  EXPECT_TRUE(g.Active("Canvas/Play"));  // the in-play panel stays for the wait
  g.e().RunFrame();
  // Checks the clock before the panel, so a wrong frame step is not mistaken for a late card. The
  // 1e-9 absorbs rounding in the summed frame times.
  ASSERT_GE(g.e().time().time(), end + game::UIManager::kGameOverDelay - 1e-9);
  EXPECT_TRUE(g.Active("Canvas/GameOver"));
  EXPECT_FALSE(g.Active("Canvas/Play"));
  EXPECT_FALSE(g.Active("Canvas/Menu"));
}

// The refresh for Choosing turns Chooser on and the rest off, but does not cancel the waiting
// sequence. When that fires it turns GameOver on and Menu and Play off, so Chooser and GameOver
// end up active together.
TEST_F(EndOfRound, ThePanelAppearsEvenIfTheStateChangedDuringTheWait) {
  EndRound(true);
  g.controller().SetState(GameState::Choosing);
  g.ui().RefreshPanels();
  g.RunSeconds(2.1);
  EXPECT_TRUE(g.Active("Canvas/GameOver"));
  EXPECT_FALSE(g.Active("Canvas/Menu"));
  EXPECT_FALSE(g.Active("Canvas/Play"));
  EXPECT_TRUE(g.Active("Canvas/Chooser"));  // the sequence switches only its three panels
}

TEST_F(EndOfRound, EachCallInRoundOverCountsOneRoundAndStartsOneSequence) {
  const size_t before = g.e().sequences().count();
  EndRound(true);
  // A second refresh in the same state is not ignored: EndRound gives count 1 and one sequence,
  // this call makes it 2 and two. No frame runs in between, so neither sequence can have finished
  // when they are counted.
  g.ui().RefreshPanels();
  EXPECT_EQ(g.controller().LoseCount(), 2);
  EXPECT_EQ(store.GetInt("GameLoseCount"), 2);
  EXPECT_EQ(g.e().sequences().count(), before + 2);
}

// The counter goes 1, 2, then 0 instead of 3, and the stored copy follows it.
TEST_F(EndOfRound, TheThirdRoundRestartsTheCounterAndWithNoAdvertToShowLeavesNoOverlay) {
  EndRound(true);
  EndRound(true);
  EXPECT_FALSE(g.Active("Canvas/AdOverlay"));
  EndRound(true);
  EXPECT_EQ(g.controller().LoseCount(), 0);
  EXPECT_EQ(store.GetInt("GameLoseCount"), 0);
  EXPECT_FALSE(g.Active("Canvas/AdOverlay"));
  // The overlay, when it shows, never takes the pointer from the end-of-round buttons.
  g.ui().adOverlay->SetActive(true);
  // Lets the pending sequences bring the card up; the restart button has to be on screen before it
  // can be located and hit.
  g.RunSeconds(2.1);
  auto at = g.e().ui().LocateWidget("Canvas/GameOver/Card/Restart");
  ASSERT_TRUE(at.has_value());
  platform::GameObject* hit = g.e().ui().Raycast(*at);
  ASSERT_NE(hit, nullptr);
  // The ray may stop on the button itself or on something inside it, such as its label; both
  // deliver the click to the button.
  EXPECT_TRUE(hit->transform().IsChildOf(g.Find("Canvas/GameOver/Card/Restart").transform()) ||
              hit == &g.Find("Canvas/GameOver/Card/Restart"));
}

TEST_F(EndOfRound, TheNextPlaceButtonShowsOnlyAfterALandingOnTheTarget) {
  // The three rounds share one scene, so the order matters: the button must disappear after a miss
  // and come back after the next landing. The third round also crosses the counter's reset, and
  // the card must still appear.
  for (bool failed : {false, true, false}) {
    SCOPED_TRACE(failed ? "round failed" : "landed on the target");
    EndRound(failed);
    g.RunSeconds(2.1);
    EXPECT_EQ(g.Active("Canvas/GameOver/Card/NextPlace"), !failed);
    EXPECT_TRUE(g.Active("Canvas/GameOver/Card/Restart"));
    EXPECT_TRUE(g.Active("Canvas/GameOver/Card/Menu"));
  }
}

TEST_F(EndOfRound, TheScoreLabelsAreTheTextFollowedByTheNumber) {
  g.controller().SetState(GameState::Playing);
  // Counts up one flip at a time, as a round does. With an empty store the best rises along with
  // it to 7, and EndRound's return to Playing must not clear the count.
  for (int i = 1; i <= 7; ++i) g.controller().SetFlipCount(i);
  EndRound(false);
  g.RunSeconds(2.1);
  EXPECT_EQ(g.Label("Canvas/GameOver/Card/CurrentScore"), "Flips this round: 7");
  EXPECT_EQ(g.Label("Canvas/GameOver/Card/MaxScore"), "Best: 7");
}

// ---------------------------------------------------------------- labels

TEST(Labels, TheFlipLabelFollowsEveryCountedFlip) {
  platform::MemoryPrefStore store;
  // A best above anything this test reaches: two flips leave it at 12, while the current score
  // shows 2.
  store.SetInt("BestFlipCount", 12);
  Game g(store);
  g.controller().SetFlipCount(1);
  // Read without running a frame, so the label has to be rewritten inside SetFlipCount itself.
  EXPECT_EQ(g.Label("Canvas/Play/Flips"), "Flips: 1");
  g.controller().SetFlipCount(2);
  EXPECT_EQ(g.Label("Canvas/Play/Flips"), "Flips: 2");
  g.controller().SetState(GameState::RoundOver);
  g.ui().RefreshPanels();
  g.RunSeconds(2.1);
  EXPECT_EQ(g.Label("Canvas/GameOver/Card/CurrentScore"), "Flips this round: 2");
  EXPECT_EQ(g.Label("Canvas/GameOver/Card/MaxScore"), "Best: 12");
}

TEST(Labels, RussianLabelsUseTheRussianRows) {
  platform::MemoryPrefStore store;
  Game g(store, "ui_game_flow", "ru");
  EXPECT_EQ(g.Label("Canvas/Play/Flips"), "Сальто: 0");
  EXPECT_EQ(g.Label("Canvas/Menu/Play/Label"), "Играть");
  g.controller().SetState(GameState::RoundOver);
  g.ui().RefreshPanels();
  g.RunSeconds(2.1);
  EXPECT_EQ(g.Label("Canvas/GameOver/Card/CurrentScore"), "Сальто за раунд: 0");
  EXPECT_EQ(g.Label("Canvas/GameOver/Card/MaxScore"), "Рекорд: 0");
}

TEST(Labels, AKeyMissingFromTheTableLeavesTheBareNumber) {
  platform::MemoryPrefStore store;
  Game g(store);
  auto* table = g.Find("Canvas/Texts").GetComponent<game::LocalizationBase>();
  // The row is removed after loading, since the table arrives with the scene. The label still
  // holds its old text until the refresh on the next line.
  std::erase_if(table->elements, [](const game::LocElement& row) { return row.key == "FlipsCount"; });
  g.ui().RefreshFlipsText();
  EXPECT_EQ(g.Label("Canvas/Play/Flips"), "0");
  g.controller().SetFlipCount(3);
  EXPECT_EQ(g.Label("Canvas/Play/Flips"), "3");
}

TEST(Labels, EveryKeyTheCodeAsksForHasBothTexts) {
  platform::MemoryPrefStore store;
  Game g(store);
  auto* table = g.Find("Canvas/Texts").GetComponent<game::LocalizationBase>();
  for (const char* key : {"FlipsCount", "MaxScore", "CurrentScore", "Select", "Open"}) {
    auto row = std::find_if(table->elements.begin(), table->elements.end(),
                            [&](const game::LocElement& r) { return r.key == key; });
    // Has to be an ASSERT: going on with the end iterator would dereference it in the next two
    // checks.
    ASSERT_NE(row, table->elements.end()) << key;
    EXPECT_FALSE(row->rusText.empty()) << key;
    EXPECT_FALSE(row->engText.empty()) << key;
  }
  // Every fixed label of the canvas is filled, in both languages: no empty-field lines.
  for (auto& line : g.e().log().lines()) EXPECT_EQ(line.text.find("Пустое поле"), std::string::npos) << line.text;
}

// ---------------------------------------------------------------- buttons

TEST(Buttons, PlayAndCharactersBothOpenTheCharacterList) {
  for (const char* button : {"Canvas/Menu/Play", "Canvas/Menu/Characters"}) {
    SCOPED_TRACE(button);
    platform::MemoryPrefStore store;
    Game g(store);
    // Set to the opposite of the expected value, so the false below proves that the button chose
    // the character list and did not merely find it there.
    g.list().showTricks = true;
    g.Click(button);
    EXPECT_EQ(g.controller().State(), GameState::Choosing);
    EXPECT_EQ(g.Panels(), Only("Chooser"));
    EXPECT_FALSE(g.list().showTricks);
    EXPECT_TRUE(g.Active("Canvas/Chooser/CharacterTitle"));
    EXPECT_FALSE(g.Active("Canvas/Chooser/TrickTitle"));
  }
}

TEST(Buttons, TricksOpensTheTrickList) {
  platform::MemoryPrefStore store;
  Game g(store);
  g.Click("Canvas/Menu/Tricks");
  EXPECT_EQ(g.controller().State(), GameState::Choosing);
  EXPECT_EQ(g.Panels(), Only("Chooser"));
  EXPECT_TRUE(g.list().showTricks);
  EXPECT_TRUE(g.Active("Canvas/Chooser/TrickTitle"));
  // One cell per trick picture, already built when the click returns, as no frame has run since.
  EXPECT_EQ(g.list().cells.size(), g.list().trickImages.size());
}

TEST(Buttons, TheLinkButtonsOpenTheirAddresses) {
  platform::MemoryPrefStore store;
  Game g(store);
  g.Click("Canvas/Menu/FirstLink");
  g.Click("Canvas/Menu/SecondLink");
  EXPECT_EQ(g.e().system().openedUrls(), (std::vector<std::string>{g.ui().firstLinkUrl, g.ui().secondLinkUrl}));
  EXPECT_EQ(g.controller().State(), GameState::Menu);
}

TEST(Buttons, HomeReturnsFromTheChooserToTheMenuWithoutReloading) {
  platform::MemoryPrefStore store;
  store.SetInt("CurrentSkinIndex", 1);
  store.SetInt("CurrentTrikPalaceNum", 2);
  Game g(store);
  g.Click("Canvas/Menu/Play");
  ASSERT_EQ(g.controller().State(), GameState::Choosing);
  // A Ref turns empty when its object is destroyed, so it still being set after the click shows
  // that the controller outlived the trip, which a reload would not allow.
  platform::Ref<game::GameController> sameController = &g.controller();
  const int loads = g.e().sceneLoadCount();
  g.Click("Canvas/Chooser/Home");
  // A scene load asked for by a button happens at the end of a frame; without these frames an
  // unwanted reload would go unnoticed.
  g.e().RunFrames(3);
  EXPECT_EQ(g.e().sceneLoadCount(), loads);
  EXPECT_TRUE(sameController);
  EXPECT_EQ(g.controller().State(), GameState::Menu);
  EXPECT_EQ(g.Panels(), Only("Menu"));
  EXPECT_EQ(store.GetInt("CurrentSkinIndex"), 1);
  EXPECT_EQ(store.GetInt("CurrentTrikPalaceNum"), 2);
}

struct ReloadCase {
  const char* button;
  GameState stateAfter;
  int placeAfter;  // starting from place 2 of 3
  bool inputAfter;
};

class ReloadButtons : public ::testing::TestWithParam<ReloadCase> {};

// After the click, state is read through the Game's accessors, which look the instances up anew. A
// reference taken before the reload would point into the scene that is gone.
TEST_P(ReloadButtons, ReloadTheSceneIntoTheirState) {
  platform::MemoryPrefStore store;
  store.SetInt("CurrentTrikPalaceNum", 2);
  Game g(store);
  g.controller().SetState(GameState::RoundOver);
  g.ui().RefreshPanels();
  g.RunSeconds(2.1);
  g.Click(std::string("Canvas/GameOver/Card/") + GetParam().button);
  g.RunUntilReloaded();
  EXPECT_EQ(g.controller().State(), GetParam().stateAfter);
  EXPECT_EQ(g.controller().inputEnabled, GetParam().inputAfter);
  EXPECT_EQ(g.manager().PlaceIndex(), GetParam().placeAfter);
  EXPECT_EQ(store.GetInt("CurrentTrikPalaceNum"), GetParam().placeAfter);
  // If the flag survived, the next load would open in play even when the player had asked for the
  // menu.
  EXPECT_EQ(store.GetInt("RestartFlag"), 0);  // consumed by the reloaded scene
  EXPECT_EQ(g.Panels(), Only(GetParam().stateAfter == GameState::Playing ? "Play" : "Menu"));
}

INSTANTIATE_TEST_SUITE_P(EndOfRoundButtons, ReloadButtons,
                         ::testing::Values(ReloadCase{"Restart", GameState::Playing, 2, true},
                                           // after the last of the three places comes the first
                                           ReloadCase{"NextPlace", GameState::Playing, 0, true},
                                           ReloadCase{"Menu", GameState::Menu, 2, false}),
                         [](const auto& param) { return std::string(param.param.button); });

// The plain step, from place 0 of an empty store to 1; the wrap from 2 to 0 is covered by the
// reload table.
TEST(Buttons, NextPlaceAdvancesOnePlace) {
  platform::MemoryPrefStore store;
  Game g(store);
  g.controller().SetState(GameState::RoundOver);
  g.ui().RefreshPanels();
  g.RunSeconds(2.1);
  g.Click("Canvas/GameOver/Card/NextPlace");
  g.RunUntilReloaded();
  EXPECT_EQ(g.manager().PlaceIndex(), 1);
  EXPECT_EQ(g.controller().State(), GameState::Playing);
}

struct LastPlaceCase {
  const char* name;
  int place;
  bool onTarget;
  bool note;  // "All places done — back to the first" on the card
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const LastPlaceCase& c, std::ostream* os) { *os << c.name; }

class AllPlacesDone : public ::testing::TestWithParam<LastPlaceCase> {};

TEST_P(AllPlacesDone, TheCardSaysSoWhenTheNextPlaceIsTheFirstAgain) {
  platform::MemoryPrefStore store;
  store.SetInt("CurrentTrikPalaceNum", GetParam().place);
  store.SetInt("IsView", 1);  // no rate prompt over the card
  Game g(store, "ui_game_flow", "ru");
  g.controller().SetState(GameState::Playing);
  g.manager().roundFailed = !GetParam().onTarget;
  g.controller().SetState(GameState::RoundOver);
  g.ui().RefreshPanels();
  g.RunSeconds(2.1);
  EXPECT_EQ(g.Active("Canvas/GameOver/Card/AllPlacesDone"), GetParam().note);
  // Cases without the note end here; the click below is for the landing on the last place, where
  // next means first.
  if (!GetParam().note) return;
  EXPECT_EQ(g.Label("Canvas/GameOver/Card/AllPlacesDone"), "Все места пройдены — снова с первого");
  g.Click("Canvas/GameOver/Card/NextPlace");
  g.RunUntilReloaded();
  EXPECT_EQ(g.manager().PlaceIndex(), 0) << "the wrap is kept";
}

// The note needs both conditions, the last place (index 2 of three) and a landing on the target:
// LastPlace has both, and each other row lacks one of them.
INSTANTIATE_TEST_SUITE_P(Places, AllPlacesDone,
                         ::testing::Values(LastPlaceCase{"FirstPlace", 0, true, false},
                                           LastPlaceCase{"MiddlePlace", 1, true, false},
                                           LastPlaceCase{"LastPlace", 2, true, true},
                                           LastPlaceCase{"LastPlaceMissed", 2, false, false}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
