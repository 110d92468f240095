// The rate prompt, the social links and the restart utility, on a small fixture screen
// (tests/scenes/screens_side.json) and where the game's own canvas puts them.
#include <gtest/gtest.h>

#include "core/game_controller.h"
#include "platform/prefs/pref_store.h"
#include "platform/system/log.h"
#include "platform/system/system.h"
#include "screens/rate.h"
#include "screens/social_link.h"
#include "screens/utilitie_restart.h"
#include "testing/fixture.h"
#include "ui/ui_game.h"

namespace game {
namespace {

using platform::Color;

// The address that the fixture screen's prompts are expected to open. The tests in the game's
// canvas read it from the Rate component instead.
constexpr const char* kStore = "https://somersault.example/store";

// Tests call Load themselves rather than through SetUp, so that they can put marks and flags in
// the store first. A second Load stands for a new start of the program: the engine is replaced and
// the store keeps its contents.
class SideScreens : public ::testing::Test {
 protected:
  void Load() {
    testing_support::GameOptions o;
    o.store = &store;
    engine = testing_support::MakeEngine(o);
    testing_support::LoadOrFail(*engine, "screens_side");
    engine->RunFrame();
  }
  platform::GameObject& Find(const std::string& path) {
    platform::GameObject* o = engine->world().FindByPath(path);
    if (!o) ADD_FAILURE() << "no object at " << path;
    return *o;
  }
  // Shows a prompt as its panel would, and returns it.
  Rate& Show(const std::string& name) {
    // Activating is what makes the prompt mark itself as seen and wire its buttons. With the mark
    // already in the store the object is inactive again when this returns, but can still be found
    // by its path.
    Find("Screen/" + name).SetActive(true);
    return *Find("Screen/" + name).GetComponent<Rate>();
  }
  // Stars are counted from 0 in the fixture, so tapping star i gives a rating of i + 1.
  platform::Button& Star(const std::string& prompt, int i) {
    return *Find("Screen/" + prompt + "/Stars/Star" + std::to_string(i)).GetComponent<platform::Button>();
  }
  platform::Button& Submit(const std::string& prompt) {
    return *Find("Screen/" + prompt + "/Submit").GetComponent<platform::Button>();
  }
  // A colour that is neither of the two fails the test and then counts as unlit.
  bool Lit(const std::string& prompt, int i) {
    const Color c = Star(prompt, i).gameObject().GetComponent<platform::UiImage>()->color();
    EXPECT_TRUE((c == Color{0, 0, 0, 1}) || (c == Color::White())) << "star " << i << " is neither black nor white";
    return c == Color::White();
  }
  // Belongs to the current engine: the reference is no longer valid after another Load.
  const std::vector<std::string>& Opened() { return engine->system().openedUrls(); }
  // Counts the lines instead of just finding one, so that tests can tell a message given once from
  // one repeated every frame.
  size_t ErrorLinesWith(const std::string& part) {
    size_t n = 0;
    for (auto& line : engine->log().lines())
      n += line.level == platform::LogLevel::Error && line.text.find(part) != std::string::npos;
    return n;
  }

  // Declared before the engine so that it is destroyed after it, since the engine's options are
  // only given a pointer to it.
  platform::MemoryPrefStore store;
  std::unique_ptr<platform::Engine> engine;
};

// ---------------------------------------------------------------- rate prompt

class RateSubmit : public SideScreens, public ::testing::WithParamInterface<int> {};

// The limit lies between 3 and 4: three stars (Star2) close the prompt and open nothing, four
// (Star3) also open the store page.
TEST_P(RateSubmit, MoreThanThreeStarsOpensTheStorePageAndAnyRatingClosesThePrompt) {
  Load();
  Show("Five");
  const int stars = GetParam();
  Star("Five", stars - 1).Click();
  Submit("Five").Click();
  EXPECT_EQ(Opened(), stars > 3 ? std::vector<std::string>{kStore} : std::vector<std::string>{});
  EXPECT_FALSE(Find("Screen/Five").activeSelf());
}

// The end of Range is exclusive, so this runs ratings 1 to 5.
INSTANTIATE_TEST_SUITE_P(Ratings, RateSubmit, ::testing::Range(1, 6),
                         [](const auto& param) { return std::to_string(param.param) + "Stars"; });

TEST_F(SideScreens, ATapLightsTheStarsUpToItAndAnotherTapReplacesTheRating) {
  Load();
  Rate& rate = Show("Five");
  EXPECT_FALSE(Submit("Five").interactable()) << "nothing to submit before a star is tapped";
  Star("Five", 4).Click();
  EXPECT_EQ(rate.rating, 5);
  EXPECT_TRUE(Submit("Five").interactable());
  // Going down from 5 to 2 must also darken stars 2, 3 and 4, which the first tap had lit.
  Star("Five", 1).Click();
  EXPECT_EQ(rate.rating, 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Lit("Five", i), i < 2) << "star " << i;
}

TEST_F(SideScreens, WithSevenStarsTheLastGivesSevenAndTheStoreThresholdStaysAtFour) {
  Load();
  Rate& rate = Show("Seven");
  ASSERT_EQ(rate.starButtons.size(), 7u);
  Star("Seven", 6).Click();
  EXPECT_EQ(rate.rating, 7);
  // The limit is a fixed number, not a share of the stars shown: 4 of 7 is enough. Only the last
  // tap counts at Submit, so the page opens once.
  Star("Seven", 3).Click();
  Submit("Seven").Click();
  EXPECT_EQ(Opened(), std::vector<std::string>{kStore});
}

TEST_F(SideScreens, ThePromptIsMarkedSeenTheMomentItShowsAndNeverComesBack) {
  Load();
  Show("Five");
  EXPECT_EQ(store.GetInt("IsView"), 1) << "marked before the player answers";
  // Left without an answer (the scene goes), then a new start on the same store.
  Load();
  // The store is all that carries over from the first prompt. The mark makes this one close itself
  // at once, before it wires a button.
  Rate& again = Show("Five");
  EXPECT_FALSE(Find("Screen/Five").activeSelf());
  EXPECT_TRUE(again.starButtons.empty()) << "a prompt already seen wires nothing";
  EXPECT_EQ(Star("Five", 0).listenerCount(), 0);
  EXPECT_EQ(Submit("Five").listenerCount(), 0);
}

TEST_F(SideScreens, AnyNonZeroMarkCountsAsSeen) {
  store.SetInt("IsView", 7);
  Load();
  Show("Five");
  EXPECT_FALSE(Find("Screen/Five").activeSelf());
  // Still 7, not 1: the prompt tests the mark for zero and does not write it again once it is set.
  EXPECT_EQ(store.GetInt("IsView"), 7);
}

TEST_F(SideScreens, APromptWithoutItsStarsAndSubmitChildrenSaysSoAndStaysHarmless) {
  Load();
  Rate& rate = Show("Short");
  EXPECT_EQ(ErrorLinesWith("Screen/Short: Rate needs"), 1u);
  // Called directly, as this prompt has no wired buttons to click. The argument is the star's
  // index, so 3 means four stars, enough to open the store page.
  rate.SelectStars(3);
  rate.Submit();
  EXPECT_EQ(Opened(), std::vector<std::string>{kStore});
  EXPECT_FALSE(Find("Screen/Short").activeSelf());
}

// ---------------------------------------------------------------- social links

TEST_F(SideScreens, EachSocialButtonOpensItsOwnPageWithOneListenerAddedBeforeTheFirstFrame) {
  Load();
  // Several frames, so that a listener added on each one would push the counts above 1.
  engine->RunFrames(5);
  auto& own = *Find("Screen/Links/Own").GetComponent<platform::Button>();
  auto& other = *Find("Screen/Links/Other").GetComponent<platform::Button>();
  EXPECT_EQ(own.listenerCount(), 1);
  EXPECT_EQ(other.listenerCount(), 1);
  // A default-built component supplies the expected addresses; the fixture screen's links must
  // therefore keep the defaults.
  const SocialLink defaults;
  // Clicked in the reverse of the order in which they were looked up: Other must give the Twitter
  // page and Own the Facebook page, so a swapped pair would fail.
  other.Click();
  own.Click();
  EXPECT_EQ(Opened(), (std::vector<std::string>{defaults.twitterUrl, defaults.facebookUrl}));
}

TEST_F(SideScreens, AuthoredFileAndScriptAddressesAreRefusedWithOneLineEach) {
  Load();
  Find("Screen/Authored/A1").GetComponent<platform::Button>()->Click();
  Find("Screen/Authored/A2").GetComponent<platform::Button>()->Click();
  // The click itself is refused, with no frame run in between: nothing reaches the list of opened
  // pages and the log names the address.
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(ErrorLinesWith("refused to open 'file:///etc/passwd'"), 1u);
  EXPECT_EQ(ErrorLinesWith("refused to open 'javascript:alert(1)'"), 1u);
}

TEST_F(SideScreens, AMissingSocialButtonIsNamedOnceAndTheOtherStillWorks) {
  Load();
  engine->RunFrames(3);
  // Still one line after the frames above, so the gap is not reported again on each frame.
  EXPECT_EQ(ErrorLinesWith("Screen/HalfWired: SocialLink has no facebookButton"), 1u);
  Find("Screen/HalfWired/H2").GetComponent<platform::Button>()->Click();
  EXPECT_EQ(Opened(), std::vector<std::string>{"https://somersault.example/only"});
}

// ---------------------------------------------------------------- restart utility

struct RestartCase {
  const char* name;
  int flagAtClick;       // the persisted restart flag when the button is pressed
  GameState reloadedIn;  // the state the reloaded scene starts in
};
void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class RestartButton : public SideScreens, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartButton, ReloadsTheSceneAndLeavesTheRestartFlagAsItWas) {
  // A round under way: started by the flag, which the load consumed.
  store.SetInt("RestartFlag", 1);
  Load();
  // The round must really be under way, or ending in the menu would prove nothing in the first
  // case.
  ASSERT_EQ(GameController::Instance().State(), GameState::Playing);
  ASSERT_EQ(store.GetInt("RestartFlag"), 0);
  // Set again after the load has used up the first flag, so this value alone decides how the next
  // load starts.
  store.SetInt("RestartFlag", GetParam().flagAtClick);
  const int loads = engine->sceneLoadCount();
  Find("Screen/Restart").GetComponent<platform::Button>()->Click();
  // Must be checked before the next frame: the reload happens there and would turn a flag of 1
  // back to 0.
  EXPECT_EQ(store.GetInt("RestartFlag"), GetParam().flagAtClick) << "the button itself writes no flag";
  engine->RunFrame();
  EXPECT_EQ(engine->sceneLoadCount(), loads + 1);
  EXPECT_EQ(GameController::Instance().State(), GetParam().reloadedIn);
}

// With flag 0 the reload drops the round and shows the menu; with flag 1 it starts a new round
// directly.
INSTANTIATE_TEST_SUITE_P(Flags, RestartButton,
                         ::testing::Values(RestartCase{"MidRoundBackToTheMenu", 0, GameState::Menu},
                                           RestartCase{"FlagSetStraightIntoPlay", 1, GameState::Playing}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SideScreens, RestartOnAnObjectWithoutAButtonIsNamedAndReloadsNothing) {
  Load();
  engine->RunFrames(3);
  EXPECT_EQ(ErrorLinesWith("Screen/NotAButton: UtilitieRestart has no Button"), 1u);
  // The one load is the fixture's own.
  EXPECT_EQ(engine->sceneLoadCount(), 1);
}

// ---------------------------------------------------------------- in the game's canvas

class InTheGame : public ::testing::Test {
 protected:
  // Each test builds its games on this store, so a second game on it acts as a new start by the
  // same player.
  platform::MemoryPrefStore store;

  // A round at place 0 that ends as given, up to its end-of-round card.
  static void EndRound(ui_game::Game& g, bool onTarget) {
    // Sets the states directly instead of playing. Passing through Playing first lets the same
    // game end one round after another, and roundFailed must be set before RoundOver, whose
    // refresh leads to the card.
    g.controller().SetState(GameState::Playing);
    g.ui().RefreshPanels();
    g.manager().roundFailed = !onTarget;
    g.controller().SetState(GameState::RoundOver);
    g.ui().RefreshPanels();
    // The card appears only after the delay, so the time run goes a little past it.
    g.RunSeconds(game::UIManager::kGameOverDelay + 0.1);
  }
  static bool PromptShown(ui_game::Game& g) { return g.Active("Canvas/GameOver/Card/NextPlace/Rate"); }
};

TEST_F(InTheGame, ThePromptWaitsForTheFirstLandingOnTheTargetAndThenNeverShowsAgain) {
  {
    ui_game::Game g(store);
    EndRound(g, false);
    EXPECT_FALSE(PromptShown(g)) << "not after a failed round";
    // HasKey and not GetInt, because a written 0 should fail here too.
    EXPECT_FALSE(store.HasKey("IsView"));
    EndRound(g, true);
    EXPECT_TRUE(PromptShown(g));
    EXPECT_EQ(store.GetInt("IsView"), 1);
    // While it shows, the card's buttons underneath take no press.
    auto retry = g.e().ui().LocateWidget("Canvas/GameOver/Card/Restart");
    ASSERT_TRUE(retry.has_value());
    // The topmost widget at Retry's position must lie inside the prompt, not on the card beneath
    // it.
    EXPECT_TRUE(g.e().ui().Raycast(*retry)->transform().IsChildOf(g.Find("Canvas/GameOver/Card/NextPlace/Rate").transform()));
    g.e().SetScript(testing_support::Script("at " + std::to_string(g.e().time().realTime() + 0.05) +
                                            " click Canvas/GameOver/Card/Restart\n"));
    g.e().RunFrames(10);
    // Retry reloads the scene, so a count still at the first load shows that the click did not get
    // through.
    EXPECT_EQ(g.e().sceneLoadCount(), 1) << "the retry under the prompt was pressed";
    // Declining closes the prompt alone: the card's page stays and no store page opens.
    g.Click("Canvas/GameOver/Card/NextPlace/Rate/NotNow");
    EXPECT_FALSE(PromptShown(g));
    EXPECT_TRUE(g.Active("Canvas/GameOver/Card/NextPlace"));
    EXPECT_TRUE(g.e().system().openedUrls().empty());
  }
  // The first game is gone by the end of the block above; only the mark in the store can keep the
  // prompt away now.
  ui_game::Game again(store);
  EndRound(again, true);
  EXPECT_TRUE(again.Active("Canvas/GameOver/Card/NextPlace"));
  EXPECT_FALSE(PromptShown(again));
}

TEST_F(InTheGame, FourStarsFromTheCardOpenTheStorePage) {
  ui_game::Game g(store);
  EndRound(g, true);
  g.Click("Canvas/GameOver/Card/NextPlace/Rate/Stars/Star4");
  g.Click("Canvas/GameOver/Card/NextPlace/Rate/Submit");
  const auto* rate = g.Find("Canvas/GameOver/Card/NextPlace/Rate").GetComponent<Rate>();
  EXPECT_EQ(g.e().system().openedUrls(), std::vector<std::string>{rate->storeUrl});
  EXPECT_FALSE(PromptShown(g));
}

TEST_F(InTheGame, TheSeenMarkIsWrittenUnderThePrefixEvenWithSavingDisabled) {
  {
    ui_game::Game g(store, "ui_game_nosave");
    EndRound(g, true);
    ASSERT_TRUE(PromptShown(g));
    // The prompt's mark is the single entry, so it bypasses the setting that keeps the rest from
    // being saved.
    ASSERT_EQ(store.List().size(), 1u) << "nothing else is saved";
    EXPECT_EQ(store.GetInt("IsView"), 1);
  }
  // A fresh store is needed: the first already holds the mark without a prefix, which would make
  // the last check fail.
  platform::MemoryPrefStore other;
  ui_game::Game g(other, "ui_game_prefixed");
  EndRound(g, true);
  EXPECT_EQ(other.GetInt("player2.IsView"), 1);
  EXPECT_FALSE(other.HasKey("IsView"));
}

TEST_F(InTheGame, TheMenuCarriesBothSocialButtonsAndTheRestartButton) {
  ui_game::Game g(store);
  const auto* links = g.Find("Canvas/Menu/Social").GetComponent<SocialLink>();
  ASSERT_NE(links, nullptr);
  g.Click("Canvas/Menu/Social/Facebook");
  g.Click("Canvas/Menu/Social/Twitter");
  EXPECT_EQ(g.e().system().openedUrls(), (std::vector<std::string>{links->facebookUrl, links->twitterUrl}));
  // rfind with position 0 can match only at the start, so this asks whether the address begins
  // with https.
  for (const std::string& url : g.e().system().openedUrls()) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  g.Click("Canvas/Menu/Restart");
  g.RunUntilReloaded();
  // No restart flag was set, so the reload comes back to the menu.
  EXPECT_EQ(g.controller().State(), GameState::Menu);
}

}  // namespace
}  // namespace game
