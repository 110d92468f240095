// The chooser: the snap-scrolling list and its action bar.
#include <gtest/gtest.h>

#include <cmath>

#include "core/save_manager.h"
#include "platform/animation/animation.h"
#include "platform/input/input.h"
#include "ui_game.h"

namespace {

using game::GameState;
using game::SnapScrolling;
using ui_game::Game;

// One fixed step, 0.02 s; the expected glide and scale values below are worked out from it.
constexpr float kStep = platform::Time::kFixedDelta;

// Opens the character list for each test and then drives the snapping by hand, one fixed step at a
// time, so positions can be compared exactly instead of depending on how many steps a frame
// happens to run.
class SnapList : public ::testing::Test {
 protected:
  void SetUp() override { g.OpenCharacters(); }

  // Declared before the game, so it is built first and destroyed last; the game works on it by
  // reference.
  platform::MemoryPrefStore store;
  Game g{store};

  SnapScrolling& list() { return g.list(); }
  float X() { return list().content->anchoredPosition().x; }
  void SetX(float x) { list().content->SetAnchoredPosition({x, 0}); }
  // One snap step with the scroll view moving at `speed` canvas units per second.
  void Step(float speed) {
    // The velocity is set immediately before the step, and FixedUpdate is called directly, so no
    // engine frame runs in between to move the row or change the speed.
    g.scroll().SetVelocity({speed, 0});
    list().FixedUpdate();
  }
};

TEST_F(SnapList, BuildsOneCellPerPictureSpacedByTheTemplateWidth) {
  SnapScrolling& l = list();
  // The first cell sits on the content's own position: a fresh row shows it centred.
  EXPECT_FLOAT_EQ(l.cellPositions[0].x, 0);
  ASSERT_EQ(l.cells.size(), l.characterImages.size());
  ASSERT_EQ(l.cellPositions.size(), l.cells.size());
  ASSERT_EQ(l.cellScales.size(), l.cells.size());
  auto* first = l.cells[0]->GetComponent<platform::RectTransform>();
  // The template is wider than cellSize: the spacing uses the template's own width.
  const float pitch = 560 + l.cellSpacing;
  for (size_t i = 0; i < l.cells.size(); ++i) {
    auto* rect = l.cells[i]->GetComponent<platform::RectTransform>();
    EXPECT_FLOAT_EQ(rect->localPositionInParent().x, first->localPositionInParent().x + pitch * i) << i;
    EXPECT_FLOAT_EQ(rect->rectWidth(), l.cellSize.x);
    // A cell position is the content position that centres the cell, hence the minus sign: with a
    // spacing of 50 the pitch is 610 and the positions run 0, -610, -1220. Later tests rely on X
    // falling as the index rises.
    EXPECT_FLOAT_EQ(l.cellPositions[i].x, -rect->localPositionInParent().x);
    EXPECT_EQ(l.cells[i]->GetComponent<platform::RawImage>()->texture(), l.characterImages[i]);
    EXPECT_EQ(&l.cells[i]->transform().parent()->gameObject(), &l.gameObject());
  }
}

TEST_F(SnapList, ARebuildReplacesTheOldCells) {
  // Copies the references, not the objects, so the test can still ask about the old cells once the
  // list has dropped them; a reference to a destroyed object reads as false.
  std::vector<platform::Ref<platform::GameObject>> old = list().cells;
  g.Click("Canvas/Chooser/Back");  // character mode: back to the menu
  g.Click("Canvas/Menu/Tricks");
  g.e().RunFrame();
  for (auto& cell : old) EXPECT_FALSE(cell) << "an old cell survived the rebuild";
  // Counting the children catches leftovers that are no longer in the cells vector but still hang
  // under the list.
  EXPECT_EQ(list().gameObject().transform().childCount(), static_cast<int>(list().trickImages.size()));
  EXPECT_EQ(list().cells[0]->GetComponent<platform::RawImage>()->texture(), list().trickImages[0]);
}

TEST_F(SnapList, TheNearestCellIsSelected) {
  const auto& p = list().cellPositions;
  // X is -1180 here: 40 from cell 2 and 570 from cell 1. The next position, -810, is 200 from cell
  // 1 and 410 from cell 2.
  SetX(p[2].x + 40);
  Step(0);
  EXPECT_EQ(list().SelectedIndex(), 2);
  SetX(p[1].x - 200);
  Step(0);
  EXPECT_EQ(list().SelectedIndex(), 1);
  // There is no upper distance limit: a row thrown far past the end still selects the last cell,
  // so the index stays within the list.
  SetX(p.back().x - 5000);  // far past the last cell
  Step(0);
  EXPECT_EQ(list().SelectedIndex(), static_cast<int>(p.size()) - 1);
}

TEST_F(SnapList, OnATieTheLowerIndexWins) {
  const auto& p = list().cellPositions;
  // Halfway is -915, 305 from both cells. The check below makes sure the two distances are equal
  // to the last bit, since any rounding difference would decide the winner and the test would no
  // longer cover a tie.
  SetX((p[1].x + p[2].x) / 2);
  ASSERT_EQ(std::abs(X() - p[1].x), std::abs(X() - p[2].x));
  Step(0);
  EXPECT_EQ(list().SelectedIndex(), 1);
}

TEST_F(SnapList, SelectionChangedIsRaisedInEveryStepAndEndsOnTheNearest) {
  std::vector<int> seen;
  // The listener reads the index during the raise, so the index must already be updated when the
  // signal fires. Listeners also have to cope with passing values within a step.
  list().selectionChanged.Connect([&] { seen.push_back(list().SelectedIndex()); });
  // Seen from cell 3 the distances are 1830, 1220, 610 and 0, each smaller than the one before, so
  // four raises follow. From cell 0 the first distance is already the smallest, and one raise is
  // left.
  SetX(list().cellPositions[3].x);
  Step(0);
  // Each strictly nearer cell raises it; the last raise carries the nearest.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  seen.clear();
  SetX(list().cellPositions[0].x);
  Step(0);
  EXPECT_EQ(seen, (std::vector<int>{0}));
}

// One speed and what a single step must do at it, starting with inertia on. The two results are
// separate because their limits differ at exactly 400: inertia goes off only below it, while the
// glide still runs at it.
struct SpeedCase {
  float speed;
  bool inertiaAfter;
  bool glides;
};

class SnapSpeed : public SnapList, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SnapSpeed, TheRowGlidesOnlyAtOrBelowTheSnapSpeed) {
  // 100 units to the right of cell 1 and well inside both ends, so the rule that turns inertia off
  // past the ends cannot interfere. With a pitch of 610 the start is -510, and one gliding step
  // moves it 10.4 units to -520.4.
  const float start = list().cellPositions[1].x + 100;
  SetX(start);
  g.scroll().SetInertia(true);
  Step(GetParam().speed);
  EXPECT_EQ(g.scroll().inertia(), GetParam().inertiaAfter);
  if (GetParam().glides) {
    // Smooth-step over dt * 10 of the way: 10.4 % of the distance per 0.02 s step.
    const float t = kStep * 10, e = 3 * t * t - 2 * t * t * t;
    EXPECT_NEAR(X(), start + (list().cellPositions[1].x - start) * e, 1e-3);
  } else {
    EXPECT_EQ(X(), start);
  }
}

// The negative speeds show that the magnitude counts: -400 behaves as 400 does, and -3000 is too
// fast to glide.
INSTANTIATE_TEST_SUITE_P(Speeds, SnapSpeed,
                         ::testing::Values(SpeedCase{0, false, true}, SpeedCase{399.9f, false, true},
                                           // exactly 400: inertia left alone, the glide still runs
                                           SpeedCase{400, true, true}, SpeedCase{-400, true, true},
                                           SpeedCase{400.1f, true, false}, SpeedCase{-3000, true, false}));

TEST_F(SnapList, WhileDraggingTheRowNeverGlidesAndInertiaStaysOnButCellsStillScale) {
  // A drag owns the row: the step may neither pull it to a cell nor switch off inertia, although
  // speed 0 would otherwise cause both.
  list().SetScrolling(true);
  EXPECT_TRUE(g.scroll().inertia());
  const float start = list().cellPositions[2].x + 130;
  SetX(start);
  const platform::Vec3 scaleBefore = list().cells[2]->transform().localScale();
  for (int i = 0; i < 50; ++i) Step(0);
  EXPECT_EQ(X(), start);
  EXPECT_TRUE(g.scroll().inertia());
  EXPECT_NE(list().cells[2]->transform().localScale().x, scaleBefore.x);

  list().SetScrolling(false);
  // The first step after the release already does both things the drag held back.
  Step(0);
  EXPECT_FALSE(g.scroll().inertia());
  EXPECT_NE(X(), start);
}

TEST_F(SnapList, PastEitherEndInertiaGoesOffWhateverTheSpeed) {
  const auto& p = list().cellPositions;
  // The right end is the larger X, so +1 lies past the first cell and -1 past the last. The end
  // positions themselves are included, so resting exactly on an end cell counts as being past it.
  for (float x : {p[0].x + 1, p[0].x, p.back().x, p.back().x - 1}) {
    SCOPED_TRACE(x);
    SetX(x);
    g.scroll().SetInertia(true);
    // 5000 is far above the snap speed, where inertia would otherwise be left alone, so only the
    // end rule can have turned it off.
    Step(5000);
    EXPECT_FALSE(g.scroll().inertia());
    EXPECT_EQ(X(), x);  // too fast to glide
  }
  // Not while a drag is on.
  list().SetScrolling(true);
  SetX(p[0].x + 300);
  Step(5000);
  EXPECT_TRUE(g.scroll().inertia());
}

TEST_F(SnapList, CellsGrowTheNearerTheyAre) {
  SetX(list().cellPositions[1].x);
  // Starts the cells from a known scale, since opening the list may already have scaled them. One
  // step should then give 1 + 0.6 * 0.104 = 1.0624 for the centred cell and 1 + 0.1 * 0.104 =
  // 1.0104 for its neighbour.
  for (auto& cell : list().cells) cell->transform().SetLocalScale({1, 1, 1});
  // One step from scale 1 toward 1.6 (distance 0) and toward 1.1 (a whole pitch away).
  const float t = kStep * 10, e = 3 * t * t - 2 * t * t * t;
  Step(0);
  EXPECT_NEAR(list().cellScales[1].x, 1 + (1.6f - 1) * e, 1e-5);
  EXPECT_NEAR(list().cellScales[0].x, 1 + (1.1f - 1) * e, 1e-5);
  // Each step leaves 89.6 % of the remaining gap, so after 200 steps practically nothing is left
  // and the scales can be compared with their targets.
  for (int i = 0; i < 200; ++i) Step(0);
  EXPECT_NEAR(list().cells[1]->transform().localScale().x, 1.6f, 1e-4);
  EXPECT_NEAR(list().cells[1]->transform().localScale().y, 1.6f, 1e-4);
  EXPECT_NEAR(list().cells[0]->transform().localScale().x, 1.1f, 1e-4);
  // The cellScales array and the transforms must agree, because the tests read either one as the
  // current scale.
  EXPECT_EQ(list().cellScales[1].x, list().cells[1]->transform().localScale().x);
}

TEST_F(SnapList, TheScalingRuleGivesOnePointSixWithinTwoThirdsOfASpacing) {
  // s = clamp(2 / (d / 50), 1, 1.5) + 0.1: d = 80 aims at 1.35.
  SetX(list().cellPositions[2].x + 80);
  // Holds the row 80 units off the cell; without a drag, steps at speed 0 would glide it home and
  // the distance would shrink. At 80 the rule gives 2 / 1.6 = 1.25, plus 0.1. The upper clamp of
  // 1.5 applies only up to about 66.7 units.
  list().SetScrolling(true);
  for (int i = 0; i < 300; ++i) Step(0);
  EXPECT_NEAR(list().cellScales[2].x, 1.35f, 1e-4);
}

TEST_F(SnapList, SmoothStepEasesAndClamps) {
  EXPECT_FLOAT_EQ(SnapScrolling::SmoothStep(0, 10, 0), 0);
  EXPECT_FLOAT_EQ(SnapScrolling::SmoothStep(0, 10, 0.5f), 5);
  EXPECT_FLOAT_EQ(SnapScrolling::SmoothStep(0, 10, 1), 10);
  // The fraction is clamped to 0..1 before the curve is applied, so a long step lands on the
  // target instead of overshooting it.
  EXPECT_FLOAT_EQ(SnapScrolling::SmoothStep(0, 10, 7), 10);
  EXPECT_FLOAT_EQ(SnapScrolling::SmoothStep(0, 10, -1), 0);
  // 3 * 0.04 - 2 * 0.008 = 0.104, the share of the way that one fixed step covers.
  EXPECT_NEAR(SnapScrolling::SmoothStep(0, 1, 0.2f), 0.104f, 1e-6);
}

TEST_F(SnapList, TheBackButtonHasOneListenerAfterEveryBuild) {
  platform::Button& back = g.ButtonAt("Canvas/Chooser/Back");
  EXPECT_EQ(back.listenerCount(), 1);
  for (int i = 0; i < 3; ++i) {
    // Showing the chooser builds the list again, and each build has to replace the Back listener.
    // Were it added instead, one click would go back several times after a few openings.
    g.Find("Canvas/Chooser").SetActive(false);
    g.Find("Canvas/Chooser").SetActive(true);
    EXPECT_EQ(back.listenerCount(), 1);
  }
  // Switching modes through the UI must keep the count at one as well.
  g.ui().ShowTrickChooser();
  EXPECT_EQ(back.listenerCount(), 1);
  g.ui().BackToCharacterChooser();
  EXPECT_EQ(back.listenerCount(), 1);
}

TEST_F(SnapList, BackFromTheTrickListGoesToTheCharacterListAndFromThereToTheMenu) {
  g.ui().ShowTrickChooser();
  ASSERT_TRUE(list().showTricks);
  // The same button has two meanings: in trick mode it returns to the characters, in character
  // mode it leaves for the menu.
  g.Click("Canvas/Chooser/Back");
  EXPECT_FALSE(list().showTricks);
  EXPECT_EQ(g.controller().State(), GameState::Choosing);
  EXPECT_TRUE(g.Active("Canvas/Chooser/CharacterTitle"));
  EXPECT_FALSE(g.Active("Canvas/Chooser/TrickTitle"));
  g.Click("Canvas/Chooser/Back");
  EXPECT_EQ(g.controller().State(), GameState::Menu);
  EXPECT_FALSE(g.Active("Canvas/Chooser"));
  EXPECT_TRUE(g.Active("Canvas/Menu"));
  // Hidden, the list shows neither mode title.
  EXPECT_FALSE(g.Find("Canvas/Chooser/CharacterTitle").activeSelf());
  EXPECT_FALSE(g.Find("Canvas/Chooser/TrickTitle").activeSelf());
}

TEST_F(SnapList, AfterAModeSwitchTheListOpensOnItsOwnEntryAtOnceNotWhereTheOtherWasLeft) {
  g.SelectEntry(3);
  ASSERT_EQ(list().SelectedIndex(), 3);
  // The mode is flipped while the chooser is hidden, so showing it again builds the list for the
  // new mode.
  g.Find("Canvas/Chooser").SetActive(false);
  list().showTricks = true;
  g.Find("Canvas/Chooser").SetActive(true);
  // No snap step yet: the build itself selects and centres the chosen trick (the first).
  EXPECT_EQ(list().SelectedIndex(), 0);
  EXPECT_FLOAT_EQ(X(), list().cellPositions[0].x);
  // A step after the build must agree with it; if only the index were set and the row left at the
  // old place, this step would select another cell.
  Step(0);
  EXPECT_EQ(list().SelectedIndex(), 0);
}

TEST_F(SnapList, AScriptedDragMovesTheRowAndItSettlesOnTheNearestCell) {
  // Drag left by a little more than one pitch of cells, in screen pixels (half a unit
  // each), slowly enough that the release does not coast.
  const float pitchPx = (560 + 50) * 0.5f;
  g.e().SetScript(testing_support::Script("at 0.5 drag Canvas/Chooser/List " +
                                          std::to_string(-pitchPx - 40) + " 0 2\n"));
  bool sawScrolling = false;
  // The drag starts at 0.5 and takes 2 seconds, so running to 2.6 covers the release too. The flag
  // is collected over the frames because it is false again by the end.
  while (g.e().time().time() < 2.6) {
    g.e().RunFrame();
    sawScrolling |= list().isScrolling;
  }
  EXPECT_TRUE(sawScrolling);
  EXPECT_FALSE(list().isScrolling);
  // About 150 fixed steps, ample for the glide to close the last 80 units.
  g.RunSeconds(3);
  EXPECT_EQ(list().SelectedIndex(), 1);
  EXPECT_NEAR(X(), list().cellPositions[1].x, 1.0);
  EXPECT_TRUE(g.e().scriptProblems().empty());
}

// ---------------------------------------------------------------- action bar

class ActionBar : public ::testing::Test {
 protected:
  platform::MemoryPrefStore store;
  // Created by Open rather than with the fixture, so that a test can put keys into the store
  // first, pick the scene, or drop the game and open another on the same store.
  std::unique_ptr<Game> g;
  void Open(const std::string& scene = "ui_game_flow") {
    g = std::make_unique<Game>(store, scene);
    g->OpenCharacters();
  }
  std::string Caption() { return g->Label("Canvas/Chooser/Action/Label"); }
  bool Locked() { return g->Active("Canvas/Chooser/LockMark"); }
  // Changes the mode without going through the UI manager; the list rebuilds when the chooser is
  // shown again.
  void SwitchToTricks() {
    g->Find("Canvas/Chooser").SetActive(false);
    g->list().showTricks = true;
    g->Find("Canvas/Chooser").SetActive(true);
  }
};

TEST_F(ActionBar, AFreshInstallOffersOnlyTheFirstEntryOfEachList) {
  Open();
  for (bool tricks : {false, true}) {
    if (tricks) SwitchToTricks();
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE((tricks ? "trick " : "character ") + std::to_string(i));
      g->SelectEntry(i);
      EXPECT_EQ(Caption(), i == 0 ? "Select" : "Unlock");
      EXPECT_EQ(Locked(), i != 0);
      // A locked entry keeps its button usable, because that same button offers the unlocking.
      EXPECT_TRUE(g->ButtonAt("Canvas/Chooser/Action").interactable());
      EXPECT_EQ(g->ButtonAt("Canvas/Chooser/Action").listenerCount(), 1);
    }
  }
  // The first entries are open because the game stores their keys itself, for both lists, not
  // because index 0 is treated as an exception.
  EXPECT_TRUE(store.HasKey("ItemCharacter0"));
  EXPECT_TRUE(store.HasKey("ItemTrick0"));
}

TEST_F(ActionBar, EachRefreshLeavesTheButtonOnlyItsOwnListenerForTheEntryInView) {
  Open();
  auto& action = g->ButtonAt("Canvas/Chooser/Action");
  g->SelectEntry(0);
  // A listener added from outside goes at the next refresh, while the row rests on the entry.
  int strangerCalls = 0;
  // A refresh clears the listeners and adds its own, so it cannot pile up duplicates, but foreign
  // listeners do not last either.
  action.AddListener([&] { ++strangerCalls; });
  EXPECT_EQ(action.listenerCount(), 2);
  g->bar().RefreshAction();
  EXPECT_EQ(action.listenerCount(), 1);
  // Its own, removed from outside, comes back.
  action.RemoveAllListeners();
  g->bar().RefreshAction();
  ASSERT_EQ(action.listenerCount(), 1);
  // Clicking shows that the restored listener is the right one for the entry, which the count
  // alone would not tell.
  action.Click();
  EXPECT_EQ(strangerCalls, 0);
  EXPECT_TRUE(g->list().showTricks) << "the character in view was chosen: on to the tricks";
}

TEST_F(ActionBar, AnyStoredValueOpensAnEntry) {
  // The presence of the key opens the entry, not its value: even a stored 0 counts as unlocked.
  store.SetInt("ItemCharacter2", 0);
  store.SetString("ItemCharacter3", "");
  Open();
  g->SelectEntry(2);
  EXPECT_EQ(Caption(), "Select");
  EXPECT_FALSE(Locked());
  g->SelectEntry(3);
  EXPECT_EQ(Caption(), "Select");
  g->SelectEntry(1);
  EXPECT_EQ(Caption(), "Unlock");
  EXPECT_TRUE(Locked());
}

TEST_F(ActionBar, KeysAreWrittenUnderTheStorePrefix) {
  Open();
  // The flag picks the list and the index follows as a plain decimal number, without padding.
  EXPECT_EQ(game::BlockContent::EntryKey(false, 12), "ItemCharacter12");
  EXPECT_EQ(game::BlockContent::EntryKey(true, 0), "ItemTrick0");
}

TEST_F(ActionBar, UnlockingOpensTheEntrySelectedNowInTheModeOfNow) {
  Open();
  // Leaves a character selected before the switch, so an unlock that remembered the old mode or
  // the old index would write one of the character keys checked below.
  g->SelectEntry(1);
  SwitchToTricks();
  g->SelectEntry(2);
  g->bar().UnlockSelectedEntry();
  EXPECT_TRUE(store.HasKey("ItemTrick2"));
  EXPECT_FALSE(store.HasKey("ItemCharacter1"));
  EXPECT_FALSE(store.HasKey("ItemCharacter2"));
  EXPECT_EQ(Caption(), "Select");
  EXPECT_FALSE(Locked());
  EXPECT_EQ(g->ButtonAt("Canvas/Chooser/Action").listenerCount(), 1);
}

TEST_F(ActionBar, AnOpenedEntryStaysOpenAfterAReload) {
  Open();
  g->SelectEntry(3);
  g->bar().UnlockSelectedEntry();
  // The old game has to go before Open makes the next one: assigning over it would construct the
  // new game while the old one is still alive, and the controller is reached through a single
  // Instance().
  g.reset();
  Open();
  g->SelectEntry(3);
  EXPECT_EQ(Caption(), "Select");
}

TEST_F(ActionBar, OpenWithoutAnAdPolicyLeavesTheEntryLocked) {
  Open();
  g->SelectEntry(2);
  g->Click("Canvas/Chooser/Action");
  g->e().RunFrames(10);
  // Selecting the entry again brings the caption and lock mark up to date after the frames in
  // which an unlock could have arrived.
  g->SelectEntry(2);
  EXPECT_FALSE(store.HasKey("ItemCharacter2"));
  EXPECT_EQ(Caption(), "Unlock");
  EXPECT_TRUE(Locked());
  EXPECT_EQ(g->controller().State(), GameState::Choosing);
}

TEST_F(ActionBar, WithSavingDisabledNothingOpensNotEvenTheFirstEntry) {
  Open("ui_game_nosave");
  // Even the first entry depends on its stored key, so with nothing written it reads as locked
  // like the rest.
  g->SelectEntry(0);
  EXPECT_EQ(Caption(), "Unlock");
  EXPECT_TRUE(Locked());
  g->bar().UnlockSelectedEntry();
  EXPECT_EQ(Caption(), "Unlock");
  // Neither the opening of the lists nor the explicit unlock may leave any key behind.
  EXPECT_TRUE(store.List().empty());
}

TEST_F(ActionBar, SelectingACharacterStoresItAndMovesOnToTheTricksNeverIntoPlay) {
  // Stored before opening, so the button offers Select for character 2 instead of Unlock.
  store.SetInt("ItemCharacter2", 1);
  Open();
  g->SelectEntry(2);
  g->Click("Canvas/Chooser/Action");
  EXPECT_EQ(store.GetInt("CurrentSkinIndex"), 2);
  EXPECT_EQ(g->controller().State(), GameState::Choosing);
  EXPECT_TRUE(g->list().showTricks);
  EXPECT_TRUE(g->Active("Canvas/Chooser"));
  EXPECT_TRUE(g->Active("Canvas/Chooser/TrickTitle"));
  // The player's input stays closed, because choosing a character only leads to the second list.
  EXPECT_FALSE(g->controller().inputEnabled);
  EXPECT_EQ(g->list().cells.size(), g->list().trickImages.size());
}

TEST_F(ActionBar, SelectingATrickStartsTheRound) {
  store.SetInt("ItemTrick1", 1);
  Open();
  g->ui().ShowTrickChooser();
  g->SelectEntry(1);
  g->Click("Canvas/Chooser/Action");
  EXPECT_EQ(store.GetInt("CurrentTrickIndex"), 1);
  // In trick mode the same button ends the choosing: the index is stored and the round begins.
  EXPECT_EQ(g->controller().State(), GameState::Playing);
  EXPECT_TRUE(g->Active("Canvas/Play"));
  EXPECT_FALSE(g->Active("Canvas/Chooser"));
}

TEST_F(ActionBar, EachListOpensOnItsOwnChosenEntryWithItsOwnCaption) {
  // Character 2 and trick 1 were chosen in an earlier session; characters 3 and tricks 3 are locked.
  for (const char* key : {"ItemCharacter2", "ItemTrick1"}) store.SetInt(key, 1);
  store.SetInt("CurrentSkinIndex", 2);
  store.SetInt("CurrentTrickIndex", 1);
  Open();
  struct Expect {
    const char* moment;
    bool tricks;
    int index;
  };
  // Checks that the index, the row position and the caption agree right after a list opens. The
  // ASSERT leaves only this lambda, so later moments are still checked after a failure.
  auto check = [&](const Expect& e) {
    SCOPED_TRACE(e.moment);
    ASSERT_EQ(g->list().showTricks, e.tricks);
    EXPECT_EQ(g->list().SelectedIndex(), e.index);
    EXPECT_FLOAT_EQ(g->list().content->anchoredPosition().x, g->list().cellPositions[static_cast<size_t>(e.index)].x);
    EXPECT_EQ(Caption(), "Select");
    EXPECT_FALSE(Locked());
  };
  check({"the character list opens on the chosen character", false, 2});
  // Looking at an entry does not choose it: the stored character stays 2, and that is where the
  // list must return, not to 3.
  g->SelectEntry(3);  // a locked character, left there
  ASSERT_TRUE(Locked());
  g->ui().ShowTrickChooser();
  check({"the trick list opens on the chosen trick", true, 1});
  // The preview of the chosen trick already plays, without any further selection.
  EXPECT_TRUE(g->bar().trickPreviews[1]->GetBool("TrickPlay"));
  g->SelectEntry(3);
  g->Click("Canvas/Chooser/Back");
  check({"back on the characters: the chosen one again", false, 2});
}

TEST_F(ActionBar, AChosenIndexBeyondTheListOpensOnItsLastEntry) {
  // A stored index can exceed the list, so it is limited to the last entry before it is used to
  // look up a cell.
  store.SetInt("CurrentTrickIndex", 40);
  Open();
  g->ui().ShowTrickChooser();
  EXPECT_EQ(g->list().SelectedIndex(), static_cast<int>(g->list().trickImages.size()) - 1);
}

TEST_F(ActionBar, RussianCaptionsAndBackLabel) {
  store.SetInt("ItemTrick2", 1);
  // Built directly because Open takes no language.
  g = std::make_unique<Game>(store, "ui_game_flow", "ru");
  g->OpenCharacters();
  struct Case {
    bool tricks;
    int entry;
    const char* caption;
  };
  for (const Case& c : {Case{false, 0, "Выбрать"}, Case{false, 1, "Открыть"}, Case{true, 2, "Выбрать"},
                        Case{true, 3, "Открыть"}}) {
    SCOPED_TRACE((c.tricks ? "trick " : "character ") + std::to_string(c.entry));
    // The cases list the characters first, since the loop only ever switches toward the tricks.
    if (c.tricks && !g->list().showTricks) SwitchToTricks();
    g->SelectEntry(c.entry);
    EXPECT_EQ(Caption(), c.caption);
  }
  EXPECT_EQ(g->Label("Canvas/Chooser/Back/Label"), "Назад");
}

TEST_F(ActionBar, UnderAStorePrefixEveryEntryKeyCarriesItAndBareKeysOpenNothing) {
  // A bare key, as a store shared with an unprefixed copy of the game would hold.
  store.SetInt("ItemCharacter2", 1);
  store.SetInt("player2.ItemCharacter3", 1);
  Open("ui_game_prefixed");
  // The keys the game writes for the first entries carry the prefix too.
  EXPECT_TRUE(store.HasKey("player2.ItemCharacter0"));
  EXPECT_TRUE(store.HasKey("player2.ItemTrick0"));
  EXPECT_FALSE(store.HasKey("ItemCharacter0"));
  EXPECT_FALSE(store.HasKey("ItemTrick0"));
  g->SelectEntry(2);
  EXPECT_TRUE(Locked()) << "a key without the prefix belongs to someone else";
  g->SelectEntry(3);
  EXPECT_FALSE(Locked());
  // Unlocking must write under the same prefix that the lock check reads, or the entry would stay
  // locked.
  g->SelectEntry(1);
  g->bar().UnlockSelectedEntry();
  EXPECT_TRUE(store.HasKey("player2.ItemCharacter1"));
  EXPECT_FALSE(store.HasKey("ItemCharacter1"));
  EXPECT_FALSE(Locked());
}

TEST_F(ActionBar, TheSelectedTrickPlaysItsPreviewAndTheOthersStop) {
  Open();
  std::vector<platform::Animator*> previews;
  for (auto& p : g->bar().trickPreviews) previews.push_back(p.get());
  ASSERT_EQ(previews.size(), g->list().trickImages.size());
  // Character mode leaves them alone.
  previews[3]->SetBool("TrickPlay", true);
  g->SelectEntry(1);
  EXPECT_TRUE(previews[3]->GetBool("TrickPlay"));

  SwitchToTricks();
  g->SelectEntry(2);
  // Preview i belongs to trick i; exactly one plays, and its number parameter is the trick's
  // index.
  for (size_t i = 0; i < previews.size(); ++i) EXPECT_EQ(previews[i]->GetBool("TrickPlay"), i == 2) << i;
  EXPECT_EQ(previews[2]->GetInteger("TrickNumber"), 2);
  g->e().RunFrames(30);  // the graphs accept both parameters: no errors about them
  // A complaint from the animation graph would name one of these words, so the whole log is
  // searched for them.
  for (auto& line : g->e().log().lines())
    for (const char* word : {"TrickPlay", "TrickNumber", "trick-preview"})
      EXPECT_EQ(line.text.find(word), std::string::npos) << line.text;
}

TEST_F(ActionBar, OnlyTheSelectedTricksMannequinStandsOnThePreviewStand) {
  Open();
  SwitchToTricks();
  const platform::Vec3 stand = g->Find("Canvas/Chooser/TrickTitle/Stand").transform().position();
  for (int selected = 0; selected < 4; ++selected) {
    SCOPED_TRACE("trick " + std::to_string(selected));
    g->SelectEntry(selected);
    // The positions only change when a frame runs, so comparing straight after the selection would
    // measure the previous pose.
    g->e().RunFrame();  // the animation stage moves the figures
    for (int i = 0; i < 4; ++i) {
      platform::Transform* hips =
          g->Find("Canvas/Chooser/TrickTitle/Stand/Preview" + std::to_string(i)).transform().FindDeep("mixamorig:Hips");
      ASSERT_NE(hips, nullptr);
      // The hips show where the animation has put the figure: within 3 units of the stand for the
      // selected trick, farther away for the others.
      EXPECT_EQ((hips->position() - stand).Length() < 3, i == selected) << "preview " << i;
    }
  }
}

// ---------------------------------------------------------------- into play

// Counts the pointer as the player reads it: only while the input gate is open.
class PointerProbe : public platform::Component {
 public:
  int seen = 0;
  void Update() override {
    if (!game::GameController::Instance().inputEnabled) return;
    const platform::Input& in = engine().input();
    // Adds at most one per frame, however many of the three pointer states hold.
    seen += in.PointerDown() || in.PointerUp() || in.PointerHeld();
  }
};

TEST(IntoPlay, InputOpensATenthOfASecondAfterTheTrickIsChosenAndTheChoosingClickNeverReachesThePlayer) {
  platform::MemoryPrefStore store;
  Game g(store);
  auto& probe = g.e().world().CreateObject("Probe").AddComponent<PointerProbe>();
  // Opening the game has already used up some time, so the script is scheduled relative to now.
  // The clicks open the chooser, choose the character and then choose the trick.
  const double t0 = g.e().time().time();
  g.e().SetScript(testing_support::Script("at " + std::to_string(t0 + 0.2) + " click Canvas/Menu/Play\n" +
                                          "at " + std::to_string(t0 + 0.6) + " click Canvas/Chooser/Action\n" +
                                          "at " + std::to_string(t0 + 1.0) + " click Canvas/Chooser/Action\n"));
  double chosenAt = -1;
  while (g.e().time().time() < t0 + 1.5) {
    g.e().RunFrame();
    if (chosenAt < 0 && g.controller().State() == GameState::Playing) chosenAt = g.e().time().time();
    if (chosenAt >= 0) {
      const double since = g.e().time().time() - chosenAt;
      // The small margin keeps rounding from counting a frame at the delay itself as early, when
      // the gate may already be open.
      if (since < game::UIManager::kInputEnableDelay - 1e-9) {
        EXPECT_FALSE(g.controller().inputEnabled) << since;
      }
    }
  }
  // Without this the loop could have checked nothing and the test would still pass.
  ASSERT_GE(chosenAt, 0) << "the trick was never chosen";
  EXPECT_TRUE(g.controller().inputEnabled);
  // The gate is open by now, yet the probe saw no press, hold or release: the choosing click was
  // over before it opened.
  EXPECT_EQ(probe.seen, 0);
  EXPECT_TRUE(g.e().scriptProblems().empty());
  EXPECT_EQ(store.GetInt("CurrentSkinIndex"), 0);
  EXPECT_EQ(store.GetInt("CurrentTrickIndex"), 0);
}

TEST(IntoPlay, TheInputGateOpensOnTheFirstFrameAtOrPastATenthOfASecond) {
  platform::MemoryPrefStore store;
  Game g(store);
  const double start = g.e().time().time();
  g.ui().EnableInputSoon();
  // Runs only the frames that end short of the delay. At 1/60 s a frame, five frames stay closed
  // and the sixth lands on 0.1 s and opens the gate; the margin keeps rounding from pulling that
  // sixth frame into the loop.
  while (g.e().time().time() + g.e().options().frameDelta < start + 0.1 - 1e-9) {
    g.e().RunFrame();
    EXPECT_FALSE(g.controller().inputEnabled);
  }
  g.e().RunFrame();
  EXPECT_TRUE(g.controller().inputEnabled);
}

}  // namespace
