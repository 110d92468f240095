// What the screens show as they come and go: no frame draws a label without its text.
#include <gtest/gtest.h>

#include "platform/prefs/pref_store.h"
#include "ui_game.h"

namespace {

using game::GameState;
using ui_game::Game;

// The object paths of the labels that are on screen (active under an active canvas,
// visible ink) with no text at all.
std::vector<std::string> EmptyShownLabels(platform::Engine& engine) {
  std::vector<platform::Text*> texts;
  engine.world().FindAll(texts);
  std::vector<std::string> empty;
  for (platform::Text* text : texts)
    if (text->enabled() && text->color().a > 0 && text->text().empty()) empty.push_back(text->gameObject().Path());
  return empty;
}

class NoEmptyLabel : public ::testing::TestWithParam<const char*> {};

// Every frame from the menu through both lists into a round and on to the end-of-round
// card, as the renderer would see it after the frame.
TEST_P(NoEmptyLabel, InAnyFrameFromTheMenuToTheEndOfRoundCard) {
  platform::MemoryPrefStore store;
  Game g(store, "ui_game_flow", GetParam());
  auto check = [&](const char* moment) {
    EXPECT_EQ(EmptyShownLabels(g.e()), std::vector<std::string>{})
        << moment << " (frame " << g.e().time().frameCount() << ")";
  };
  check("first frame");
  g.e().SetScript(testing_support::Script("at 0.2 click Canvas/Menu/Play\n"
                                          "at 0.6 click Canvas/Chooser/Action\n"
                                          "at 1.0 click Canvas/Chooser/Action\n"));
  while (g.controller().State() != GameState::Playing && g.e().time().time() < 3) {
    g.e().RunFrame();
    check("through the chooser");
  }
  ASSERT_EQ(g.controller().State(), GameState::Playing);
  g.e().RunFrames(10);
  check("in play");

  // A landing on the target: the card with its next-place button too.
  g.manager().roundFailed = false;
  g.controller().SetState(GameState::RoundOver);
  g.ui().RefreshPanels();
  const double end = g.e().time().time() + game::UIManager::kGameOverDelay + 0.2;
  bool cardShown = false;
  while (g.e().time().time() < end) {
    g.e().RunFrame();
    check("around the end-of-round card");
    cardShown |= g.Active("Canvas/GameOver/Card/NextPlace");
  }
  EXPECT_TRUE(cardShown);
}

INSTANTIATE_TEST_SUITE_P(Languages, NoEmptyLabel, ::testing::Values("en", "ru"),
                         [](const auto& param) { return std::string(param.param); });

// The card's fixed labels are written when the card is switched on, not a frame later.
TEST(NoEmptyLabelAtOnce, APanelSwitchedOnMidFrameHasItsLocalisedTextsBeforeItIsDrawn) {
  platform::MemoryPrefStore store;
  Game g(store);
  g.Find("Canvas/GameOver").SetActive(true);
  EXPECT_EQ(g.Label("Canvas/GameOver/Card/Title"), "Round over");
  EXPECT_EQ(g.Label("Canvas/GameOver/Card/Restart/Label"), "Retry");
}

}  // namespace
